#pragma once
// The looper: plays a media-pool file over and over on two outputs. Free, it
// steps through the file at the file's rate over the patch's times "Speed"
// (negative plays backwards, wrapping to the last frame). Following a sync
// source it plays while the transport plays, stretches the whole file over
// four quarter notes at the source's tempo and starts the file again at each
// bar start; "Speed" changes are not taken then. "Amplitude" is reached by
// a linear ramp over each block. A newly chosen file starts at the relative
// position the old one had reached.
//
// Threads: as the player's choice variant (MediaPoolFileChoice); the speed,
// the amplitude and the interpolation kind pass to the processing thread in
// atomics.

#include "model/editors/IdleSubscription.h"
#include "modules/audiofile/PoolFileModule.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace zentor
{

class ZxAudioFile;

class AudioFileLooper : public PoolFileModule
{
public:
    static constexpr int32_t ParameterAudioFile = 0;
    static constexpr int32_t ParameterMediaPoolShortcut = 1;
    static constexpr int32_t ParameterSpeed = 2;
    static constexpr int32_t ParameterAmplitude = 3;
    static constexpr int32_t ParameterInterpolation = 4;

    AudioFileLooper();
    ~AudioFileLooper() override;

    void initialize() override;
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void postDSPInfoChanged() override;
    // Processing thread.
    void process() override;

    // The speed in force (the last "Speed" taken).
    double getSpeed() const { return speed.load(std::memory_order_relaxed); }

private:
    void setUp(const ZxAudioFile* file) override;
    double readNumber(int32_t id, double fallback) const;

    std::atomic<int32_t> interpolation{5};
    std::atomic<double> speed{1.0};
    std::atomic<double> amplitude{1.0};
    NonGuiIdleSubscription idle;

    // With the choice's claim.
    const float* data[2] = {};
    bool mono = true;
    double loopEnd = 0.0;
    double loopEndInverse = 0.0;
    double rateRatio = 1.0;
    double position = 0.0;
    double normalised = 0.0;
    // Processing thread.
    double gain = 0.0;
};

} // namespace zentor
