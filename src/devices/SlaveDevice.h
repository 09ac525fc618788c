#pragma once
// The module that stands for the host mixer in the patch of a program run
// as its slave. Its audio inputs are the channels sent to the mixer, its
// MIDI inputs the ports sent to the mixer, its MIDI outputs the ports
// received from it; as a sync source it publishes the mixer's transport.
//
// While the instance plays, the host link drives processing: onPlay starts
// a link server, and each request of the mixer's device library runs one
// block of the whole patch on the link's thread (serverCallback,
// SlaveDeviceBlock.cpp). Each stop destroys the server and waits for its
// thread's end (client_dead).
//
// Threads. Construction, init, acquire, release, onPlay, onStop,
// killServer, idle and destruction run on the GUI thread; serverCallback
// and client_dead on the link thread. The flags they share are atomic. Each
// link has a small record that both threads hold: the block takes its lock
// only by trying (a block that finds it busy is given up), while onStop's
// silence, the end of the link and the destructor take it, so nothing
// writes into a view being unmapped and the link thread never calls into a
// module that is gone.

#include "devices/SlaveLinkServer.h"
#include "engine/DeviceModuleInterfaces.h"
#include "foundation/IdleListeners.h"
#include "model/module/Trunel.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zentor
{

class Semaphore;
class TrunelInstance;
struct InstanceState;

class SlaveDevice : public Trunel, public SyncSource, public NonGuiIdleListener, public SlaveDeviceModule
{
public:
    static constexpr uint32_t kStopTimeoutMs = 2500;
    static constexpr uint32_t kStartSleepMs = 100;

    // name: the type identifier; inputCount and outputCount: the record's
    // (the audio outputs take inputCount; the channels towards the mixer come
    // from "ReWireDevice.ReWireChannels", held to 1 .. 96).
    SlaveDevice(const std::string& name, uint32_t deviceNumber, int32_t inputCount, int32_t outputCount,
                int32_t kind, const std::string& masterName, bool master);
    ~SlaveDevice() override;

    // --- Trunel ---
    const std::string& getUID() const override { return Trunel::getUID(); }
    void postDSPInfoChanged() override;
    // Appends the MIDI received on a port this block; never processes.
    void fetchOutput(const ChannelEntry& out, CycleStamp stamp, float** audio, MIDIEventBuffer* midi,
                     float** magnitude, float** frequency) override;
    void process() override {}
    void acquire() override;
    void release() override;
    bool init(TrunelContext* context, DSPInfo* settings) override;

    // --- SlaveDeviceModule ---
    bool onPlay() override;
    bool onStop() override;
    bool killServer();

    // --- NonGuiIdleListener: the hand-off file check ---
    void onIdle() override { idle(); }
    void idle();

    // The link thread's callbacks; user is the link record.
    static void serverCallback(hostlink::LinkDataBlock* data, void* user);
    static void clientDead(void* user);

    // Where the next link publishes itself (tests); the defaults otherwise.
    void setLinkServerOptions(const LinkServerOptions& options)
    {
        linkOptions = options;
        linkOptionsSet = true;
    }

    // --- State, for tests and the status bar ---
    bool isPlaying() const { return playing.load(std::memory_order_acquire); }
    bool isServerRunning() const { return serverRunning.load(std::memory_order_acquire); }
    bool hasCrashed() const { return crashed.load(std::memory_order_acquire); }
    int32_t getChannelsToMixer() const { return channelsToMixer; }
    int32_t getMIDIPortCount() const { return midiPortCount; }
    const std::string& getMasterName() const { return masterName; }
    bool isMaster() const { return master; }
    double getBlocksPerSecond() const { return blocksPerSecond; }
    double getSmoothedLoad() const { return smoothedLoad.load(std::memory_order_relaxed); }
    // Blocks run through the patch since construction.
    uint64_t getProcessedBlocks() const { return processedBlocks.load(std::memory_order_relaxed); }

private:
    // What the module and the link thread share for one link. The module
    // owns it until attach succeeds; then the last of the two to let go
    // frees it.
    struct Link
    {
        std::mutex lock;
        // Null once the module has let go.
        SlaveDevice* device = nullptr;
        bool threadEnded = false;
    };

    // One block on the link thread, with the link's lock held.
    void runBlock(hostlink::LinkDataBlock& data);
    void firstBlock(hostlink::LinkDataBlock& data);
    bool checkClientFormat(const hostlink::LinkDataBlock& data);
    void processBlock(hostlink::LinkDataBlock& data);
    void client_dead();
    void gatherAudioOutput(int32_t channel, CycleStamp stamp, float* buffer);
    void gatherMIDIOutput(int32_t position, CycleStamp stamp, MIDIEventBuffer& list);
    // Calls read(link) for each link into input position, those from
    // worker-run sources last so that the workers' passes run meanwhile.
    template <typename Read> void readLinksAt(int32_t position, Read&& read);
    void measureLoads(double start);
    void clearOutputPointers();
    // Written by onPlay once the first block has come: the block's own lines.
    void logFirstBlock();
    void logSharedInfo(const hostlink::LinkDataBlock& data);
    void postErrorBox(const std::string& text);
    // The hand-off file's modification time in nanoseconds, when it exists.
    static std::optional<int64_t> handOffStamp();
    // Gives up the module's share of the current link record.
    void leaveLink();

    TrunelInstance* inst = nullptr;
    InstanceState* cycleState = nullptr;
    std::string masterName;
    bool master = false;
    uint32_t deviceNumber = 0;
    int32_t kind = 2;
    int32_t inputCount = 0;
    int32_t channelsToMixer = 16;
    int32_t midiPortCount = 1;
    std::vector<MIDIEventBuffer> midiPorts;
    MIDIEventBuffer outgoing;
    std::array<std::atomic<float*>, hostlink::kLinkMaxChannels> outputPointers{};
    double blocksPerSecond = 0.0;

    LinkServerOptions linkOptions;
    bool linkOptionsSet = false;
    ztr_ah_server* server = nullptr;
    Link* link = nullptr;

    std::atomic<bool> playing{false};
    std::atomic<bool> serverRunning{false};
    std::atomic<bool> firstCallback{false};
    std::atomic<bool> crashed{false};
    // Set by onStop with the silence: later blocks leave the outputs alone.
    std::atomic<bool> stopping{false};
    std::atomic<bool> unusableFormatLogged{false};
    bool resetRequested = false;
    std::optional<int64_t> handOffTime;
    std::unique_ptr<Semaphore> stopSemaphore;
    int32_t acquireCount = 0;

    std::atomic<double> smoothedLoad{0.0};
    double warningLevel = 1.0;
    std::vector<float> loads;
    std::vector<const InputLink*> deferredLinks;
    std::atomic<uint64_t> processedBlocks{0};
    // MIDI events that did not fit towards the mixer; logged on idle.
    std::atomic<uint64_t> droppedEvents{0};
    // What the first block drew and saw, for onPlay to log.
    std::array<double, 4> firstRandoms{};
    std::atomic<hostlink::LinkDataBlock*> sharedBlock{nullptr};
    // The block size the output pointers were set for.
    std::atomic<int32_t> pointerFrames{0};
};

} // namespace zentor
