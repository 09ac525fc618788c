#pragma once
// The module that stands for one device of the link library in a patch: one
// audio output per device channel (the "AudioChannels" setting), as many
// MIDI inputs as MIDI outputs (the "MIDIChannels" setting), each pair tied to
// one of the device's event buses. Once per block it drives the device: the
// transport, the MIDI arriving at its inputs and the connected outputs go
// out; the rendered audio, the device's MIDI and its transport requests come
// back. As a sync source it runs its own transport, which the device may
// start, stop, move and loop; when it follows another source it passes that
// transport on.
//
// Threads. Construction, init, managerIdle and destruction run on the GUI
// thread; process and connectListeners on the processing thread (or the DSP
// worker the module is assigned to). The running flag (set by start, or by
// the first pull of a module that joined a playing patch) decides which of
// the two drives the device. The bus maps are atomic; what the processing side
// would log, the "MIDI Info" text the device asks to refresh and the
// overruns it counts are handed to managerIdle through atomics, so the drive
// never allocates, logs or locks.

#include "devices/ReWireLibrary.h"
#include "model/module/Trunel.h"
#include "model/services/ReWireChannelsModule.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zentor
{

class ReWireDevice : public Trunel, public SyncSource, public ReWireChannelsModule
{
public:
    static constexpr uint32_t kInputEvents = 1000;
    static constexpr int32_t kMIDIInfoParameter = 0;

    struct Transport
    {
        double position = 0.0;
        uint32_t tempo = 120000;
        uint16_t numerator = 4;
        uint16_t denominator = 4;
        int32_t loopStart = 0;
        int32_t loopEnd = 0;
        bool loopOn = false;
        bool playing = false;
        bool jumped = false;
    };

    ReWireDevice(const std::string& deviceName, uint32_t deviceIndex, const ReWireDeviceInfo* info,
                 ReWireDeviceHandle keptHandle);
    ~ReWireDevice() override;

    const std::string& getUID() const override { return Trunel::getUID(); }

    // --- ReWireChannelsModule ---
    void setChannelCounts(uint32_t audioOutputs, uint32_t midiPorts) override;

    // --- Trunel ---
    bool init(TrunelContext* context, DSPInfo* settings) override;
    void process() override;
    void start() override;
    void stop() override;
    void preDSPInfoChanged() override;
    void postDSPInfoChanged() override;
    void nameChannels() override;

    // --- SyncSource: publishes the transport; drives when no output pulls ---
    void connectListeners() override;

    // GUI idle, from the manager: drives while open and not running, and
    // does what the processing side handed over.
    void managerIdle();

    // --- State, for tests ---
    const Transport& getTransport() const { return transport; }
    void setTransport(const Transport& value) { transport = value; }
    bool isOpened() const { return opened; }
    bool isRunning() const { return running.load(std::memory_order_acquire); }
    ReWireDeviceHandle getHandle() const { return handle; }
    uint32_t getDeviceIndex() const { return deviceIndex; }
    uint32_t getBusOfPort(uint32_t port) const;
    uint32_t getPortOfBus(uint32_t bus) const;
    const ReWireDriveInput& getDriveInput() const { return driveInput; }
    // One exchange with the device (the block frames).
    void driveAudio(uint32_t frames);

private:
    void openDevice();
    void readMIDIInfo();
    void fillTransport(uint32_t frames);
    void receiveMIDIEvent(const ReWireEvent& event);
    void allocateBuffers();
    void freeBuffers();
    void closePanel();
    void postErrorText(const std::string& text);
    bool anyAudioConnected() const;

    std::string deviceName;
    uint32_t deviceIndex;
    const ReWireDeviceInfo* info;
    ReWireDeviceHandle handle;
    uint32_t deviceChannels = 0;
    uint32_t eventsPerBlock = 0;
    int32_t audioOutputs = 0;
    int32_t midiPorts = 0;
    // Output list index of each audio output.
    std::vector<int32_t> audioOutputIndex;
    std::unique_ptr<float[]> sampleBlock;
    std::vector<float*> deviceBuffers;
    bool slavedNow = false;
    bool slavedBefore = false;
    std::array<std::atomic<uint16_t>, kReWireMaxChannels> portToBus{};
    std::array<std::atomic<uint16_t>, kReWireMaxChannels> busToPort{};
    ReWireDriveInput driveInput{};
    std::unique_ptr<ReWireEvent[]> inputEvents;
    ReWireDriveOutput driveOutput{};
    std::unique_ptr<ReWireEvent[]> outputEvents;
    Transport transport;
    bool opened = false;
    std::atomic<bool> running{false};
    bool autoLaunch = true;
    uint32_t hadAudio[kReWireMaxChannels / 32] = {};
    // publishTransport drove this block; process leaves it.
    bool drivenBySync = false;

    // Handed from the processing side to managerIdle.
    std::atomic<int32_t> driveError{0};
    std::atomic<bool> infoChanged{false};
    std::atomic<uint32_t> overruns{0};
    std::atomic<int32_t> slavingChange{0};
};

} // namespace zentor
