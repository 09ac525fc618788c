#pragma once
// The object that joins the mixer's blocks to the host program. Init picks
// the block size the program will run at, writes the hand-off file that
// tells the program that size and the sample rate, and makes the link
// client and the block adapter. Every mixer block is exchanged with the
// program directly when its size is the program's, else through the
// adapter. The launched and host-absent flags are read on both threads.
//
// Construction, init, idle, launch and destruction on the mixer's main
// thread (never while a drive runs); driveAudio and slaveCallback on its
// audio thread.

#include "rewire_device/HostLinkClient.h"
#include "rewire_device/SlaveAdapter.h"

#include <atomic>
#include <memory>

namespace zentor::rewire
{

class TrunelDevice : public SlaveAdapterListener
{
public:
    static constexpr int kMaxChannels = hostlink::kLinkMaxChannels;

    // names: where the link is looked for (the program's by default).
    TrunelDevice(int sampleRate, int mixerMaxBlockSize, int channelCount,
                 const LinkClientNames* names = nullptr);
    ~TrunelDevice() override;
    TrunelDevice(const TrunelDevice&) = delete;
    TrunelDevice& operator=(const TrunelDevice&) = delete;

    bool init();
    // Main thread: maps and connects the link when it is missing.
    void idle();

    // One mixer block; requested holds a flag per channel.
    void driveAudio(float** inputs, float** outputs, int frames, const EventList& midiIn, EventList& midiOut,
                    DeviceTime& transport, const bool* requested);
    void slaveCallback(float** inputs, float** outputs, int frames, const EventList& midiIn,
                       EventList& midiOut, DeviceTime& transport) override;

    // Starts the host program unless it is known to run; the launched flag.
    bool launchHost();
    bool isLaunched() const { return launched.load(std::memory_order_acquire); }
    bool isHostAbsent() const { return hostAbsent.load(std::memory_order_acquire); }
    void quitRequested();

    int hostBlockSize() const { return hostSize; }
    bool isDirect() const { return direct; }
    bool isAlwaysAdapter() const { return alwaysAdapter; }
    bool isInitialised() const { return initialised; }
    int adapterLatency() const { return adapter ? adapter->latency() : -1; }

private:
    void clean();
    void computeChannelPointers(hostlink::LinkDataBlock& block);
    void silence(float** outputs, int frames, const bool* requested) const;
    void lostHost();

    std::atomic<bool> hostAbsent{false};
    std::atomic<bool> launched{false};
    std::unique_ptr<SlaveAdapter> adapter;
    int history[3] = {0, 0, 0};
    bool direct = false;
    bool alwaysAdapter = false;
    bool initialised = false;
    int blockCounter = 0;
    int sampleRate;
    int mixerMaxBlock;
    int hostSize = 0;
    bool headerWritten = false;
    int channelCount;
    float* channelPointers[kMaxChannels] = {};
    ztr_ah_client* client = nullptr;
    LinkClientNames linkNames;
    bool customNames = false;
    const bool* requestedChannels = nullptr;
};

// The smallest power of two that is not below value (1 for value <= 1).
int nextPowerOfTwo(int value);

// The program's start: "<folder>/ZentorTrunel_x64" (or "ZentorTrunel") by
// posix_spawn, without arguments, reaped by a thread of its own. The pid,
// or -1 when nothing was started.
int runHostProgram(const std::string& path);

// The hand-off file of the program: "rewire", the rate and the block size.
bool writeHandOff(int sampleRate, int blockSize);
bool deleteHandOff();

} // namespace zentor::rewire
