/*
 * Turns a running phase, counted in points of a 512-point sine table, into a pulse by dividing one
 * sine read by another. process renders a block and computeValues a single value; both go through
 * pulseValue and advance the same phase, but bring it back into the table differently. Each writes
 * its output before stepping, so the first value after stop, which zeroes the phase, is the
 * amplitude itself if at least one harmonic is asked for.
 */
#include "modules/oscillators/PulseGenerator.h"

#include "engine_records/DSPInfo.h"
#include "foundation/LookupTables.h"
#include "modules/common/NyquistRange.h"

#include <cmath>

namespace zentor
{

namespace
{

constexpr double tableLength = interpolationTableLength;

// Audio path: below 0 folds back to |x mod 512|, above 512 wraps to x mod 512.
// A phase that is no number any more restarts at 0.
double foldPhase(double x)
{
    if (x < 0.0)
        x = std::fabs(std::fmod(x, tableLength));
    else if (x > tableLength)
        x = std::fmod(x, tableLength);
    return std::isfinite(x) ? x : 0.0;
}

// Value path: into [0, 512] as adding 512 while below 0 and subtracting it
// while above 512 does.
double wrapPhase(double x)
{
    // Unlike foldPhase, this keeps the direction of travel: -100 becomes 412 here and 100 there.
    if (x < 0.0 || x > tableLength)
        x -= tableLength * std::floor(x / tableLength);
    return std::isfinite(x) && x >= 0.0 && x <= tableLength ? x : 0.0;
}

// The sine table read at q in [0, 512]; 512 reads point 0.
float sine(const WaveTablePoint* table, double q)
{
    int j = static_cast<int>(q);
    // Both folds let exactly 512 through, one past the last point, 511.
    if (j >= interpolationTableLength)
    {
        j = 0;
        q = 0.0;
    }
    return static_cast<float>(table[j].value + (q - j) * table[j].delta);
}

} // namespace

PulseGenerator::PulseGenerator()
{
    buildStartupTables();
    setTypeName("Pulse");
    setName("Pulse");
    addAudioInputs(3);
    addAudioOutputs(1);
    setEditorKind(EditorKindNone);
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::OneSampleBlock);
}

void PulseGenerator::nameChannels()
{
    const DSPInfo* dsp = getDSPInfo();
    setChannelName(ChannelDirectionInput, InputFrequency,
                   withNyquistRange("Frequency Input (Hz)", dsp ? dsp->nyquist : 0.0));
    nameInput(InputAmplitude, "Amplitude Input [0, 1]");
    nameInput(InputHarmonics, "Number of harmonics");
}

namespace
{

// One output value at phase p for n harmonics (n > 0).
template <double (*Wrap)(double)>
float pulseValue(const WaveTablePoint* table, double p, float n, float amplitude)
{
    const double x = Wrap((2.0 * n + 1.0) * p);
    const double y = Wrap(p);
    const float denominator = sine(table, y);
    // Near points 0, 256 and 512 the quotient tends to 2n + 1, so the expression below tends to
    // amplitude / (2n) * 2n, the amplitude; returning that avoids a division by zero.
    if (denominator >= -0.0002f && denominator <= 0.0002f)
        return amplitude;
    return amplitude / (2.0f * n) * (sine(table, x) / denominator - 1.0f);
}

} // namespace

void PulseGenerator::process()
{
    const DSPInfo& dsp = *getDSPInfo();
    const uint32_t frames = dsp.blockSize;
    const float* frequency = getSampleIn(InputFrequency);
    const float* amplitude = getSampleIn(InputAmplitude);
    const float* harmonics = getSampleIn(InputHarmonics);
    float* out = getSampleOut(0);
    const WaveTablePoint* table = interpolationWaveTable(WaveSine);
    // Half steps cover 256 points per cycle, from one zero of the denominator to the next, which
    // gives one peak per cycle.
    const double step = 0.5 * dsp.phaseStep512Double;

    double p = phase;
    for (uint32_t i = 0; i < frames; ++i)
    {
        const float n = std::trunc(harmonics[i]);
        // Negated so that NaN is silent too, as is 0.9, which truncates to 0. The phase stands
        // still for such frames.
        if (!(n > 0.0f))
        {
            out[i] = 0.0f;
            continue;
        }
        out[i] = pulseValue<foldPhase>(table, p, n, amplitude[i]);
        p = foldPhase(p + frequency[i] * step);
    }
    phase = p;
}

void PulseGenerator::computeValues()
{
    const float n = std::trunc(getInputValue(InputHarmonics));
    float& out = outputValue(0);
    if (!(n > 0.0f))
    {
        out = 0.0f;
        return;
    }
    out = pulseValue<wrapPhase>(interpolationWaveTable(WaveSine), phase, n, getInputValue(InputAmplitude));
    const float step = getInputValue(InputFrequency) * 0.5f * getDSPInfo()->phaseStep512;
    phase = wrapPhase(phase + step);
}

void PulseGenerator::stop()
{
    Trunel::stop();
    phase = 0.0;
}

} // namespace zentor
