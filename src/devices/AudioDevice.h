#pragma once
// The module that puts one audio device of the machine into a patch.
//
// Its audio outputs carry what the device records (one per device input)
// and its audio inputs what the device plays (one per device output). While
// it plays, the device's PortAudio callback stream drives processing: every
// callback runs one block of the whole patch (processBlock), which copies
// the recorded samples in, wakes the DSP workers, pulls what the patch sends
// to each device output, hands it to the device and measures the load.
//
// Threads. Construction, initialize, acquire, release, onPlay, onStop and
// parameter updates run on the GUI thread (onPlay waits up to 10 s for the
// first callback). processBlock, pullDeviceOutput, measureLoads and
// fetchOutput run on PortAudio's callback thread: they neither allocate
// (the load and deferred-link lists have room reserved), lock (the graph
// lock is only tried; the first callback of a start bumps the word onPlay
// sleeps on) nor do I/O: the error lines of a skipped or crashed block are
// posted for the GUI thread to write. onPlay gives the DSP workers the block
// timing before the stream starts; the first-callback line and the latency
// report of a start are made by onPlay once the first callback has come. The first-callback,
// crash and report-refresh flags are written by onPlay before the stream
// starts and by the callback thread afterwards.

#include "engine/DeviceModuleInterfaces.h"
#include "model/module/Trunel.h"

#include <portaudio.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zentor
{

class TrunelInstance;
struct InstanceState;

namespace platform
{
struct AsioStreamInfo;
class JackServerProbe;
class PortAudioStreams;
} // namespace platform

class AudioDevice : public Trunel, public AudioDeviceModule
{
public:
    // Parameter ids.
    static constexpr int32_t kLatencyDetails = 0;
    static constexpr int32_t kAsioControlPanel = 1;
    // How long onPlay waits for the first callback.
    static constexpr uint32_t kStartTimeoutMs = 10000;
    // Times onPlay reads the device's channel counts again after the ASIO
    // driver refused a channel count.
    static constexpr int kChannelCountRetries = 1;

    // name: the factory entry's name (also the type identifier). Reads the
    // device record of deviceNumber from the device manager.
    AudioDevice(const std::string& name, uint32_t deviceNumber, int32_t deviceInputCount,
                int32_t deviceOutputCount, int32_t deviceKind);
    ~AudioDevice() override;

    // --- Trunel ---
    void initialize() override;
    void postDSPInfoChanged() override;
    void acquire() override;
    void release() override;
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void channelConnectionChange(int32_t direction, int32_t index, bool disconnected) override;
    // The block processing does the module's work.
    void process() override {}
    void configChanged(const std::string&, const std::string&) override {}
    // Hands out the output buffer as processBlock filled it; never runs the
    // module. Callback thread.
    void fetchOutput(const ChannelEntry& out, CycleStamp stamp, float** audio, MIDIEventBuffer* midi,
                     float** magnitude, float** frequency) override;

    // --- AudioDeviceModule ---
    bool onPlay() override;
    // A stream whose device went away is left open (abandoned, logged);
    // another is closed within kCloseTimeoutMs or abandoned.
    bool onStop() override;
    bool deviceLost(std::string& message) override;
    // A JACK device whose server went away: true once the server (started
    // again) takes a client, asked off the GUI thread.
    bool deviceReturned() override;
    // How long a close may take before its stream is abandoned.
    static constexpr int kCloseTimeoutMs = 2000;
    // How long the callbacks may stay away, none running, before the device
    // counts as gone.
    static constexpr int kSilentDeviceMs = 1500;

    // Fills both stream-parameter records. GUI thread.
    void setIOParams();
    // Rebuilds the latency report in parameter 0.
    void refreshDevDetails();

    // The PortAudio stream callback; userData is the module.
    static int streamCallback(const void* input, void* output, unsigned long frameCount,
                              const PaStreamCallbackTimeInfo* timeInfo, PaStreamCallbackFlags statusFlags,
                              void* userData);
    // One block: paContinue, or paAbort after a crash. Callback thread.
    int processBlock(const float* const* inputs, float* const* outputs, unsigned long frameCount,
                     const PaStreamCallbackTimeInfo* timeInfo);

    // --- State, for the status bar and tests ---
    bool isPlaying() const { return playing; }
    bool hasCrashed() const { return crashed.load(std::memory_order_acquire); }
    bool isAsio() const { return asio; }
    const std::string& getLogName() const { return logName; }
    int32_t getDeviceInputCount() const { return int32_t(deviceInputCount); }
    int32_t getDeviceOutputCount() const { return int32_t(deviceOutputCount); }
    const PaStreamParameters& getInputParameters() const { return inputParameters; }
    const PaStreamParameters& getOutputParameters() const { return outputParameters; }
    bool isInputSelectionActive() const { return inputSelectionActive; }
    bool isOutputSelectionActive() const { return outputSelectionActive; }
    double getBlockRate() const { return blockRate; }
    // The running totals of the current play (callback thread writes them).
    uint64_t getSamplesProcessed() const { return samplesProcessed.load(std::memory_order_relaxed); }
    double getSecondsProcessed() const { return secondsProcessed.load(std::memory_order_relaxed); }

private:
    struct ChannelMatrix
    {
        float** rows = nullptr;
        float* block = nullptr;
    };

    void makeMatrices();
    void freeMatrices();
    static ChannelMatrix makeMatrix(uint32_t channels, uint32_t frames);
    static void freeMatrix(ChannelMatrix& matrix);
    void freeSelectors();
    void reportPaError(const std::string& operation, int error);
    // The configured rate refused: asks the instance to run at the device's
    // own rate (a JACK server's) when the device takes it; else one box
    // names the rates tried.
    void followDeviceRate(platform::PortAudioStreams& streams, double refusedRate, uint32_t blockSize);
    void postError(const std::string& text);
    // The stream-opening steps of onPlay; exceptions pass to the caller.
    bool openAndStart(platform::PortAudioStreams& streams, double sampleRate, uint32_t blockSize);

    void pullDeviceOutput(uint32_t channel, CycleStamp stamp, float* buffer);
    void measureLoads();

    TrunelInstance* instance = nullptr;
    bool playing = false;
    uint32_t deviceNumber = 0;
    int32_t deviceKind = 1;
    PaStream* stream = nullptr;
    PaStreamParameters inputParameters{};
    PaStreamParameters outputParameters{};
    bool asio = false;
    // On PortAudio's JACK host: a server that went away takes that host with it.
    bool jack = false;
    bool connectedOnly = false;
    bool inputSelectionActive = false;
    bool outputSelectionActive = false;
    std::vector<int> inputEnables;
    std::vector<int> outputEnables;
    std::unique_ptr<platform::AsioStreamInfo> inputSelectors;
    std::unique_ptr<platform::AsioStreamInfo> outputSelectors;
    std::vector<int> inputSelectorList;
    std::vector<int> outputSelectorList;
    int inputDevice = 0;
    int outputDevice = 0;
    // The counts the stream addresses; never above the module's channels.
    uint32_t deviceInputCount = 0;
    uint32_t deviceOutputCount = 0;
    // The counts the module's channels and matrices were made with.
    uint32_t builtInputCount = 0;
    uint32_t builtOutputCount = 0;
    ChannelMatrix inputMatrix;
    ChannelMatrix outputMatrix;
    bool firstCallback = true;
    std::atomic<bool> crashed{false};
    bool reportRefresh = true;
    // The instance's record in the device manager, taken by onPlay.
    InstanceState* cycleState = nullptr;
    std::string logName;
    std::string deviceName;
    std::vector<float> streamLoads;
    std::vector<const InputLink*> deferredLinks;
    // Counts first callbacks; onPlay sleeps on it until it changes.
    std::atomic<uint32_t> startCount{0};
    int32_t acquireCount = 0;
    std::atomic<uint64_t> samplesProcessed{0};
    // Set by the callback while it runs.
    std::atomic<bool> inCallback{false};
    // The device went away while it played (GUI thread).
    bool lost = false;
    // Asks whether a lost JACK device's server runs again.
    std::unique_ptr<platform::JackServerProbe> serverProbe;
    uint64_t lastSeenSamples = 0;
    double lastProgressSeconds = 0.0;
    std::atomic<double> secondsProcessed{0.0};
    double previousOutputTime = 0.0;
    double blockRate = 0.0;
    double cpuWarningLevel = 1.0;
    // The frames every matrix row holds.
    uint32_t matrixFrames = 0;
};

} // namespace zentor
