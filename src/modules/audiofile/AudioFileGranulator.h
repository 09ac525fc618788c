#pragma once
// The granulator of a media-pool file: two voices take turns, one sounding
// alone for a random static length while the other waits, then the waiting
// one jumps to a partly random place in the file and a raised-cosine
// crossfade of "Fade" samples hands over to it. Each voice reads the file at
// its own pitch (negative plays backwards), which wanders randomly inside
// ["Min Pitch", "Max Pitch"]; grain starts move through the file at the rate
// "Stretch 2" around a spread set by "Stretch 1"; "Zero Percent" decides how
// many grains sound.
//
// Parameters are clamped to their ranges as they are taken, and a value that
// is no number takes the default. Positions are brought into [0, L) (L the
// frame count less one) with fmod, so no jump leaves the file; a file of one
// frame has no loop and is silent.
//
// Threads: the file as the player's choice variant (MediaPoolFileChoice);
// taking a new file over restarts the grains at the file's start with voice
// A. parameterUpdate stores the values in atomics; a new "Fade" length is one
// word that the processing thread takes at the start of a block, where it
// restarts the fade index and begins its own fade table afresh for that
// length (each entry is filled when the fade first reaches it), so table,
// length and index always agree.

#include "model/editors/IdleSubscription.h"
#include "modules/audiofile/PoolFileModule.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace zentor
{

class ZxAudioFile;

class SEGranYouL8 : public PoolFileModule
{
public:
    enum Parameters
    {
        ParameterAudioFile,
        ParameterMediaPoolShortcut,
        ParameterMinStaticLength,
        ParameterMaxStaticLength,
        ParameterZeroPercent,
        ParameterMinPitch,
        ParameterMaxPitch,
        ParameterChangePitch,
        ParameterStretch1,
        ParameterStretch2,
        ParameterFade,
        ParameterCount
    };
    static constexpr int32_t kMaxFade = 4000;

    SEGranYouL8();
    ~SEGranYouL8() override;

    void initialize() override;
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    // Processing thread.
    void process() override;

    // The parameter's value limited to its range; no number gives the default.
    static double clampParameter(int32_t id, double value);

private:
    enum State
    {
        AAlone,
        AToB,
        BAlone,
        BToA
    };
    struct Voice
    {
        double position = 0.0;
        double pitch = 0.0;
        int32_t counter = 0;
        bool silent = false;
    };

    void readParameter(int32_t id);
    void setUp(const ZxAudioFile* file) override;
    void takeFade();
    void read(const Voice& voice, float& left, float& right) const;
    void advance(Voice& voice) const;
    void stepPitch(Voice& voice) const;
    void jumpVoice(Voice& voice);
    int32_t staticLength() const;
    double wrap(double position) const;

    std::atomic<double> values[ParameterCount];
    // The fade length with kFreshFade while the processing has not taken it.
    std::atomic<uint32_t> fadeWord;
    NonGuiIdleSubscription idle;

    // With the choice's claim.
    const float* left = nullptr;
    const float* right = nullptr;
    int32_t frameCount = 0;
    double loopLength = -1.0;
    float* fadeTable = nullptr;
    int32_t fadeLength = 4000;
    int32_t fadeIndex = 0;
    // Entries of the table filled for fadeLength.
    int32_t fadeFilled = 0;
    int32_t minimumStatic = 0;
    int32_t staticRange = 0;
    int32_t zeroThreshold = 0;
    double pitchLow = 0.0;
    double pitchHigh = 0.0;
    double pitchWidth = 0.0;
    double stretch1 = 0.0;
    double stretch2 = 0.0;
    Voice a;
    Voice b;
    double anchor = 0.0;
    State state = AToB;
};

} // namespace zentor
