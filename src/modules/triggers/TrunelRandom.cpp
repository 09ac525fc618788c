/*
 * Produces random values at a rate and amplitude given by two inputs. Both process and
 * computeValues first ask isWhiteNoise: if so, they draw a fresh value per output and leave the
 * stepping state alone, otherwise they call step. That state (counter, target, start, slope and
 * samplesPerValue) is shared by both paths and carries on across blocks until stop resets it.
 */
#include "modules/triggers/TrunelRandom.h"

#include "engine_records/DSPInfo.h"
#include "foundation/Random.h"
#include "foundation/TextConversions.h"
#include "foundation/Translation.h"
#include "model/parameters/Parameter.h"

#include <cmath>

namespace zentor
{

namespace
{
// Samples per value: the quotient truncated toward zero; a quotient beyond
// 2^32 - 1 (a tiny frequency) or not a number holds the longest count.
uint64_t samplesPer(double sampleRate, float frequency)
{
    // 44100 Hz at a frequency of 10000 gives 4.41, so 4 samples per value.
    const double quotient = sampleRate / double(frequency);
    constexpr double longest = 4294967295.0;
    if (!(quotient < longest))
        return uint64_t(longest);
    return quotient > 0.0 ? uint64_t(quotient) : 0u;
}

bool isWhiteNoise(float frequency, double sampleRate)
{
    return std::isnan(frequency) || frequency == 0.0f || sampleRate <= std::fabs(double(frequency));
}
} // namespace

TrunelRandom::TrunelRandom()
{
    setTypeName("Random");
    setName("Random");
    addAudioInputs(2);
    addAudioOutputs(1);
    addToggle(ParameterInterpolate, "Interpolate between values").mirror(interpolate);
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::OneSampleBlock);
}

void TrunelRandom::nameChannels()
{
    const DSPInfo* dsp = getDSPInfo();
    // The upper bound in the name is the current sample rate, or 0 while there is no DSPInfo.
    setChannelName(ChannelDirectionInput, InputFrequency,
                   translate("Frequency Input (Hz)") + " [0, " + numberToText(dsp ? dsp->sampleRate : 0.0) +
                       "]");
    nameInput(InputAmplitude, "Amplitude Input [0, 1]");
}

float TrunelRandom::step(float e, float amplitude, bool interpolating)
{
    // The division is done only when a new positive frequency arrives, so a constant input costs
    // one comparison per sample.
    if (e != lastFrequency && e > 0.0f)
    {
        samplesPerValue = samplesPer(getDSPInfo()->sampleRate, e);
        lastFrequency = e;
    }
    float value;
    if (interpolating)
    {
        if (samplesPerValue < counter)
        {
            start = target;
            target = randomFloatSigned();
            // In a steady run the counter stands at samplesPerValue + 1 here. With 4 samples per
            // value the line rises in fifths of the distance, and the outputs lie at 1/5 to 4/5 of
            // it before the next line starts from target.
            slope = (target - start) / static_cast<float>(counter);
            counter = 1;
        }
        value = (static_cast<float>(counter) * slope + start) * amplitude;
    }
    else
    {
        // With 4 samples per value the counter runs from 1 to 4 on one target, and at 5 a new one
        // is drawn and the counter restarts at 1. From the initial state the target is 0, so the
        // first 4 samples are 0.
        if (samplesPerValue < counter)
        {
            target = randomFloatSigned();
            counter = 1;
        }
        value = target * amplitude;
    }
    ++counter;
    return value;
}

void TrunelRandom::process()
{
    const DSPInfo& dsp = *getDSPInfo();
    const uint32_t frames = dsp.blockSize;
    const float* frequency = getSampleIn(InputFrequency);
    const float* amplitude = getSampleIn(InputAmplitude);
    float* out = getSampleOut(0);
    if (isWhiteNoise(frequency[0], dsp.sampleRate))
    {
        for (uint32_t i = 0; i < frames; ++i)
            out[i] = randomFloatSigned() * amplitude[i];
        return;
    }
    const bool interpolating = interpolate.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < frames; ++i)
        out[i] = step(std::fabs(frequency[i]), amplitude[i], interpolating);
}

void TrunelRandom::computeValues()
{
    const float frequency = getInputValue(InputFrequency);
    const float amplitude = getInputValue(InputAmplitude);
    if (isWhiteNoise(frequency, getDSPInfo()->sampleRate))
        outputValue(0) = randomFloatSigned() * amplitude;
    else
        outputValue(0) = step(frequency, amplitude, interpolate.load(std::memory_order_relaxed));
}

void TrunelRandom::stop()
{
    Trunel::stop();
    counter = 1;
    samplesPerValue = 0;
    // No positive frequency equals -1, so the first one after a stop works out samplesPerValue
    // again, with the sample rate of that moment.
    lastFrequency = -1.0f;
    start = 0.0f;
    target = 0.0f;
}

} // namespace zentor
