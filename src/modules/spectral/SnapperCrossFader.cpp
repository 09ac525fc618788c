/*
 * Rewrites pairs of frequency and magnitude frames bin by bin, either rounding frequencies to
 * table notes or mixing two pairs into one. Both process methods work out their constants before
 * the frame loop, so the inner loops hold only per-bin arithmetic. Neither keeps anything from one
 * block to the next; the fader atomic is the only setting involved.
 */
#include "modules/spectral/SnapperCrossFader.h"

#include "engine_records/DSPInfo.h"
#include "foundation/Constants.h"
#include "foundation/LookupTables.h"
#include "model/parameters/Parameter.h"

#include <cmath>

namespace zentor
{

SpectralSnapizer::SpectralSnapizer()
{
    buildStartupTables();
    setTypeName("Spectral Snapizer");
    setName("Zorudeze");
    for (int32_t direction : {ChannelDirectionInput, ChannelDirectionOutput})
    {
        setChannelCount(direction, ChannelKindFrequency, 1);
        setChannelCount(direction, ChannelKindMagnitude, 1);
    }
    setEditorKind(EditorKindNone);
    setCapabilityFlags(getCapabilityFlags() & ~(TrunelFlags::RandomizeMutate | TrunelFlags::Presets));
}

void SpectralSnapizer::process()
{
    const DSPInfo& dsp = *getDSPInfo();
    const float* notes = noteFrequencies();
    // Dividing a natural logarithm by that of the semitone ratio counts semitones, and the
    // reciprocal turns the division into a multiplication per bin.
    const double perSemitone = 1.0 / std::log(1.0594630943592953);
    for (uint32_t f = 0; f < dsp.framesPerBlock; ++f)
    {
        const float* magnitudeIn = getMagnitudeIn(0)[f];
        const float* frequencyIn = getFrequencyIn(0)[f];
        float* magnitudeOut = getMagnitudeOut(0, int32_t(f));
        float* frequencyOut = getFrequencyOut(0, int32_t(f));
        for (uint32_t k = 0; k < dsp.bins; ++k)
        {
            magnitudeOut[k] = magnitudeIn[k];
            // Adding 0.5 before floor rounds to the nearest note. For 440 Hz the product is 64,
            // six octaves or 72 semitones, and 72 + 0.5 - 3 = 69.5 selects notes[69].
            const double x = frequencyIn[k];
            // Compared as a double first: no note for x <= 0, NaN or beyond note 127.
            const double n = std::floor(std::log(x * 0.14545454545454545) * perSemitone + 0.5 - 3.0);
            // A bin without a note keeps its own frequency.
            frequencyOut[k] = n >= 0.0 && n <= 127.0 ? notes[int(n)] : frequencyIn[k];
        }
    }
}

SpectralCrossFader::SpectralCrossFader()
{
    setTypeName("Spectral CrossFader");
    setName("CrossFader");
    setChannelCount(ChannelDirectionInput, ChannelKindFrequency, 2);
    setChannelCount(ChannelDirectionInput, ChannelKindMagnitude, 2);
    setChannelCount(ChannelDirectionOutput, ChannelKindFrequency, 1);
    setChannelCount(ChannelDirectionOutput, ChannelKindMagnitude, 1);
    addNumber(ParameterFader, "Fader").range(0, 1).step(0.01).decimals(3).defaultValue(0.5).mirror(fader);
}

void SpectralCrossFader::process()
{
    const DSPInfo& dsp = *getDSPInfo();
    const double position = fader.load(std::memory_order_relaxed);
    // Cosine and sine of one angle have squares that sum to 1, which keeps the combined power
    // level: at 0.5 both gains are about 0.707.
    const float theta = float(kHalfPi * position);
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    // Frequency weights must sum to 1 instead, so that two equal inputs come out unchanged. At
    // 0.5, 400 and 600 Hz give 500 Hz; the magnitude gains would give about 707 Hz.
    const float a = float(1.0 - position);
    const float b = float(position);
    for (uint32_t f = 0; f < dsp.framesPerBlock; ++f)
    {
        const float* magnitudeA = getMagnitudeIn(0)[f];
        const float* magnitudeB = getMagnitudeIn(1)[f];
        const float* frequencyA = getFrequencyIn(0)[f];
        const float* frequencyB = getFrequencyIn(1)[f];
        float* magnitudeOut = getMagnitudeOut(0, int32_t(f));
        float* frequencyOut = getFrequencyOut(0, int32_t(f));
        for (uint32_t k = 0; k < dsp.bins; ++k)
        {
            magnitudeOut[k] = c * magnitudeA[k] + s * magnitudeB[k];
            frequencyOut[k] = a * frequencyA[k] + b * frequencyB[k];
        }
    }
}

} // namespace zentor
