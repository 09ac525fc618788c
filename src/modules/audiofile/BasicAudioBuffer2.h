#pragma once
// A RAM buffer of 1 to 10 channels that records its inputs under a record
// gate, plays back between its loop points with one of the six
// interpolation kinds under a play gate, and saves the loop (a take) to
// audio files that then join the media pool. The plain variant moves its own
// play position at the speed of an input and its own record index; the Ex
// variant takes both positions from inputs and reports the loop points on
// outputs. Gates and triggers count only at exactly 1.0.
//
// Loop points and positions are kept inside the storage when used: below 2
// samples nothing plays, records or saves; the points are limited to the
// buffer; a speed that leaves the loop is brought back modulo its length; a
// speed that is no number counts as 0.
//
// Threads: process try-locks the buffer lock once per block (busy: a silent
// block). Resizing, the deferred clear and saving run on the idle side (the
// GUI thread's timer), which waits for the lock by polling; saving reads the
// samples without it, as recording goes on. The waveform provider is told on
// the GUI thread; the processing side only raises flags.

#include "foundation/IdleListeners.h"
#include "foundation/Mutex.h"
#include "media/AudioDataProvider.h"
#include "media/WaveViewSource.h"
#include "model/editors/IdleSubscription.h"
#include "model/module/Trunel.h"
#include "modules/audiofile/BufferStorage.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zentor
{

class BasicAudioBuffer2 : public Trunel,
                          public NonGuiIdleListener,
                          public GuiIdleListener,
                          public WaveViewSource
{
public:
    static constexpr int32_t ParameterSize = 0;
    static constexpr int32_t ParameterInterpolation = 1;
    static constexpr int32_t ParameterInPoint = 2;
    static constexpr int32_t ParameterOutPoint = 3;
    static constexpr int32_t ParameterFile = 4;
    static constexpr int32_t ParameterSave = 5;
    static constexpr int32_t ParameterMonoFiles = 6;
    static constexpr int32_t ParameterImmediateClear = 7;
    static constexpr int32_t ParameterNeverOverwrite = 8;
    // Floats of the scratch block a take is written through.
    static constexpr uint32_t kScratchFloats = 32768;

    // The waveform view's source: the samples, and the play and record cursors.
    class Provider : public AudioDataProvider, public AudioContextProvider
    {
    public:
        explicit Provider(BasicAudioBuffer2& owner) : owner(owner) {}
        uint32_t getNumFrames() const override;
        uint32_t getNumChannels() const override;
        const float* getChannelData(uint32_t channel) const override;
        uint32_t getNumCursors() const override { return 2; }
        float getCursorPosition(uint32_t cursor) const override;

    private:
        BasicAudioBuffer2& owner;
    };

    explicit BasicAudioBuffer2(unsigned int channels, bool extended = false);
    ~BasicAudioBuffer2() override;

    void initialize() override;
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void postDSPInfoChanged() override;
    // A patch's loop points outlive the resize of the end of init.
    void postLoad() override;
    void nameChannels() override;
    void process() override;
    // Idle side: resize, clear, then save a pending take.
    void onIdle() override;
    // GUI thread: at most one refresh of the view per 50 ms.
    void onGuiIdle(double elapsedMs) override;

    void getOSCMethods(std::vector<std::string>& methods) override;
    bool getOSCMethodDescription(const std::string& method, std::string& help) override;
    void oscCallback(const std::string& address, const OSCArgumentList& arguments) override;

    Provider* getProvider() const { return provider.get(); }
    // GUI thread: the "WaveViewContained" panel from the panel factory.
    ContainedGUI* createGUI(wxWindow* window) override;
    AudioDataProvider* waveViewData() override { return provider.get(); }
    AudioContextProvider* waveViewContext() override { return provider.get(); }
    bool isWaveViewBuffer() const override { return true; }
    int32_t getSampleCount() const { return sampleCount.load(std::memory_order_acquire); }
    uint64_t getLoopStart() const { return loopStart.load(std::memory_order_acquire); }
    uint64_t getLoopEnd() const { return loopEnd.load(std::memory_order_acquire); }
    uint64_t getTakeCounter() const { return takeCounter; }
    void setTakeCounter(uint64_t counter) { takeCounter = counter; }
    Mutex& getBufferLock() { return bufferLock; }
    // The frames a take is written in, per chunk.
    uint32_t chunkFrames() const { return kScratchFloats / channelCount; }

    // The name a take of `text` gets: base + "_" + counter (4 digits) [+ "_" +
    // channel] [+ "_" + stamp] + "." + extension, split at the last "." of
    // the last path component ("wav" without one). channel < 0: none.
    static std::string takeName(const std::string& text, uint64_t counter, int32_t channel,
                                const std::string& stamp);

private:
    void resizeBuffer();
    void clearBuffer();
    void updateLoopPoints();
    void saveTake();
    // Writes frames [first, last] of the channels to one file; true when written.
    // A file refused or cut short (a full disk) posts an error box and is no take.
    bool writeTake(const std::string& path, const std::vector<uint32_t>& channels, uint64_t first,
                   uint64_t last, int32_t wavKind, std::vector<float>& scratch);
    void showTakeError(const std::string& text);
    // takeName, stamped (and counted after the stamp) when never overwrite finds the file.
    std::string unusedTakeName(const std::string& text, uint64_t counter, int32_t channel);
    // The loop points limited to a count of at least 2: first < last < count.
    void usedLoop(int32_t count, uint64_t& first, uint64_t& last) const;
    void processPlain(int32_t count);
    // The plain variant's block with the read of one kind.
    template <typename Read> void runPlain(int32_t count, Read read);
    void processExtended(int32_t count);
    // Zeroes every channel's whole allocation (processing side, under the lock).
    void clearNow();

    const uint32_t channelCount;
    const bool extended;
    BufferStorage storage;
    Mutex bufferLock;
    std::unique_ptr<Provider> provider;
    std::atomic<bool> resizePending{false};
    std::atomic<bool> clearPending{false};
    std::atomic<bool> savePending{false};
    std::atomic<int32_t> interpolation{4};
    std::atomic<int32_t> sampleCount{0};
    std::atomic<bool> immediateClear{false};
    std::atomic<bool> dataChanged{false};
    std::atomic<bool> contextChanged{false};
    std::atomic<uint64_t> loopStart{0};
    std::atomic<uint64_t> loopEnd{0};
    std::atomic<uint64_t> recordIndex{0};
    std::atomic<double> playPosition{0.0};
    std::atomic<float> recordActivity{0.0f};
    std::atomic<float> playActivity{0.0f};
    float allocatedMs = 0.0f;
    double idleElapsedMs = 0.0;
    bool restartPending = true;
    uint64_t takeCounter = 0;
    bool saveToMonoFiles = false;
    bool neverOverwrite = false;
    NonGuiIdleSubscription nonGuiIdle;
    GuiIdleSubscription guiIdle;
    // The points the end of init found, before its resize reset them.
    int32_t initialIn = 0;
    int32_t initialOut = 1;
    // Per-block record of what happened, processing side only.
    bool recorded = false;
    bool played = false;
};

} // namespace zentor
