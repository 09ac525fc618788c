#pragma once
// A stereo granulator over the last 100 blocks of its inputs: two read
// voices take turns, each playing alone for a random static length and then
// handing over to the other through a raised-cosine crossfade; each voice's
// rate wanders inside the pitch range and a new grain may be silent.
// "Freeze" stops the recording.
//
// Every parameter is clamped to its range when it is read (NaN takes the
// default), so read positions stay in [0, L) and the fade never runs past
// its table. Threads: parameterUpdate stores the clamped values in atomics
// and builds a new fade table in a spare one of three, which the processing
// thread takes at the start of its next block together with its length,
// restarting the crossfade. The history and the tables are allocated only
// in initialize and after a change of the DSP settings.

#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace zentor
{

class BufferGranulator : public Trunel
{
public:
    enum Parameters
    {
        ParameterMinStaticLength,
        ParameterMaxStaticLength,
        ParameterZeroPercent,
        ParameterMinPitch,
        ParameterMaxPitch,
        ParameterChangePitch,
        ParameterStretch1,
        ParameterStretch2,
        ParameterFade,
        ParameterFreeze,
        ParameterCount
    };
    static constexpr uint32_t kHistoryBlocks = 100;

    BufferGranulator();
    ~BufferGranulator() override;

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void postDSPInfoChanged() override;
    // Processing thread.
    void process() override;
    void stop() override;
    void initialize() override;

    // The parameter's value limited to its range; NaN gives the default.
    static double clampParameter(int32_t id, double value);

    // For tests: the fade length in use, the history and its length.
    uint32_t getFadeLength() const { return fadeLength; }
    const float* getHistory(int channel) const { return channel == 0 ? historyLeft : historyRight; }
    uint32_t getHistorySize() const { return historySize; }

private:
    struct Voice
    {
        double position = 0.0;
        double rate = 0.0;
        int32_t staticLength = 0;
        bool silent = false;
    };
    struct FadeTable
    {
        float* entries = nullptr;
        uint32_t length = 1;
    };

    void freeMemory();
    void readParameter(int32_t id);
    // Builds the table for the current "Fade" and publishes it.
    void publishFade();
    void takePublishedFade();
    void readVoice(const Voice& voice, float& left, float& right) const;
    void advance(Voice& voice) const;
    void walk(Voice& voice) const;
    int32_t drawStaticLength() const;
    void startGrain(Voice& voice);

    uint32_t block = 0;
    float* historyLeft = nullptr;
    float* historyRight = nullptr;
    uint32_t historySize = 0;
    uint32_t slot = 0;
    float historyLength = 0.0f;

    // Three fade tables: the processing thread's, the published one and the
    // writer's. `published` holds the index of the published table, with
    // kFresh set until the processing thread takes it.
    static constexpr uint32_t kFresh = 4;
    FadeTable fades[3];
    std::atomic<uint32_t> published{1};
    uint32_t inUse = 0;
    uint32_t writing = 2;
    std::mutex writers;
    const float* fade = nullptr;
    uint32_t fadeLength = 1;
    uint32_t fadePosition = 0;

    Voice a;
    Voice b;
    int32_t phase = 2;
    double previousStart = 0.0;

    // Clamped parameter values, read once per block.
    std::atomic<double> values[ParameterCount];
    // Per block.
    int32_t staticMinimum = 0;
    int32_t staticRange = 0;
    int32_t zeroThreshold = 0;
    double low = 0.0;
    double high = 0.0;
    double walkStep = 0.0;
    double spreadFactor = 0.0;
    double advanceFactor = 0.0;
};

} // namespace zentor
