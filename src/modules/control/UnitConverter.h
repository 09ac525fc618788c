#pragma once
// Converts every input sample from one unit to another: milliseconds and
// samples, periods and frequencies, decibels and gains, MIDI notes and
// frequencies, cents and ratios, MIDI controller and normalised ranges. It
// renames itself after the chosen conversion when the user changes it.
//
// Threads: parameterUpdate writes the conversion, initialize and
// postDSPInfoChanged the two sample-rate factors (atomic words); the
// processing thread reads them once per block or value. The rename is
// posted to the GUI thread.

#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class UnitConverter : public Trunel
{
public:
    enum Parameters
    {
        ParameterOperator = 0
    };

    enum Conversion
    {
        MsToSamples = 0,
        SamplesToMs = 1,
        PeriodToMs = 2,
        MsToPeriod = 3,
        DecibelToLinear = 4,
        LinearToDecibel = 5,
        NoteToFrequency = 6,
        FrequencyToNote = 7,
        CentToRatio = 8,
        RatioToCent = 9,
        Midi7ToUnit = 10,
        UnitToMidi7 = 11,
        Midi14ToUnit = 12,
        Midi14ToBipolar = 13,
        UnitToMidi14 = 14,
        BipolarToMidi14 = 15,
        ConversionCount = 16
    };

    UnitConverter();

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void initialize() override;
    void postDSPInfoChanged() override;
    // Processing thread.
    void process() override;
    void computeValues() override;

    // One conversion as the value path computes it (0 and 1 in double
    // precision, 4 with the double power); the block path rounds the
    // factors of 0 and 1 to single precision and uses the single power for 4.
    static float convert(int32_t conversion, float x, double samplesPerMs, double msPerSample);

private:
    void updateFactors();

    std::atomic<int32_t> conversion{MsToSamples};
    std::atomic<double> samplesPerMs{0.0};
    std::atomic<double> msPerSample{0.0};
};

} // namespace zentor
