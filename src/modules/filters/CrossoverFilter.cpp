/*
 * Splits one input into a low and a high output by adding and subtracting allpass filters fed with
 * half the input. Blocks and single values run through the same frame functions, with the
 * coefficients brought up to date first. The first-order form recomputes its coefficient during
 * the block, the fifth-order form only when the frequency at the block's start differs from
 * lastFrequency. Both paths finish in endBlock, which checks the state they leave for the next
 * call.
 */
#include "modules/filters/CrossoverFilter.h"

#include "engine_records/DSPInfo.h"
#include "foundation/Constants.h"
#include "model/parameters/Parameter.h"
#include "modules/common/NyquistRange.h"
#include "modules/filters/Filters.h"

#include <algorithm>
#include <cmath>

namespace zentor
{

namespace
{
const double kRootOfFive = std::sqrt(5.0);
}

CrossoverFilter::CrossoverFilter()
{
    setTypeName("Crossover Filter");
    addAudioInputs(2);
    addAudioOutputs(2);
    addChoice(0, "Crossover Type", {"1-Pole, 1-Zero", "5th Order"}).mirror(type);
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::OneSampleBlock);
}

double CrossoverFilter::allpassCoefficient(double f, double samplePeriod, double halfRate)
{
    if (f >= halfRate)
        f = halfRate - 1.0;
    double d = f * 2.0 * samplePeriod;
    // The negated test also sends a frequency that is no number to 0.
    if (!(d > 0.0))
        d = 0.0;
    else if (d > 1.0)
        d = 1.0;
    const double u = d - 0.5;
    return (u * u * (u * u * 1.275082032 + 1.291928198) + 1.570796327) * u;
}

void CrossoverFilter::computeFifthOrder(double f)
{
    const DSPInfo& dsp = *getDSPInfo();
    // The tangent below has its pole at half the sample rate, so the frequency is held 1 Hz under
    // it.
    if (f >= dsp.nyquist)
        f = dsp.nyquist - 1.0;
    const double t = std::tan(kTwoPi * f * dsp.samplePeriod * 0.5);
    const double P = 1.0 + kRootOfFive;
    const double t2 = t * t, t3 = t2 * t;
    const double d1 = (t2 + t) * P + 2.0 + 2.0 * t3;
    c1 = (P * t2 - P * t - 6.0 + 6.0 * t3) / d1;
    c2 = (-P * (t2 + t) + 6.0 + 6.0 * t3) / d1;
    c3 = (-P * t2 + P * t - 2.0 + 2.0 * t3) / d1;
    const double d2 = P * t + 2.0 + 2.0 * t2;
    c4 = (4.0 * t2 - 4.0) / d2;
    c5 = (-P * t + 2.0 + 2.0 * t2) / d2;
}

void CrossoverFilter::clearState()
{
    h1 = y1 = 0.0;
    u1 = u2 = u3 = 0.0;
    p1 = p2 = p3 = 0.0;
    q1 = q2 = 0.0;
}

void CrossoverFilter::initialize()
{
    const DSPInfo& dsp = *getDSPInfo();
    a = allpassCoefficient(0.5, dsp.samplePeriod, dsp.nyquist);
    clearState();
    // followFrequency works with 0.25 or more, so 0 matches no frequency and its next call
    // computes new coefficients.
    lastFrequency = 0.0;
}

void CrossoverFilter::postDSPInfoChanged()
{
    initialize();
}

void CrossoverFilter::stop()
{
    Trunel::stop();
    clearState();
    lastFrequency = 0.0;
}

void CrossoverFilter::nameChannels()
{
    const DSPInfo* dsp = getDSPInfo();
    nameInput(0, "Sample Input");
    setChannelName(ChannelDirectionInput, 1,
                   withNyquistRange("Crossover Frequency Input (Hz)", dsp ? dsp->nyquist : 0.0));
    nameOutput(0, "LP Output");
    nameOutput(1, "HP Output");
}

void CrossoverFilter::firstOrderFrame(float x, float& low, float& high)
{
    const float h = x * 0.5f;
    // At a constant input y settles at h, so the low band carries the whole input and the high
    // band 0.
    const double y = (h - y1) * a + h1;
    h1 = h;
    y1 = y;
    low = static_cast<float>(h + y);
    high = static_cast<float>(h - y);
}

void CrossoverFilter::fifthOrderFrame(float x, float& low, float& high)
{
    const double u = double(x * 0.5f);
    // P and Q use their feedback coefficients in reverse order on the inputs, which makes both
    // allpasses. At a constant u both settle at u: low becomes 2u = x and high 0.
    const double P = c1 * (u2 - p1) + u3 + c2 * (u1 - p2) + c3 * (u - p3);
    const double Q = c4 * (u1 - q1) + u2 + c5 * (u - q2);
    // The oldest value is overwritten first; the opposite order would copy the newest one into
    // every place.
    p3 = p2, p2 = p1, p1 = P;
    q2 = q1, q1 = Q;
    u3 = u2, u2 = u1, u1 = u;
    low = static_cast<float>(Q + P);
    high = static_cast<float>(P - Q);
}

void CrossoverFilter::followFrequency(float input)
{
    // An input that is no number fails the comparison and becomes 0.25 as well.
    const double f = input >= 0.25f ? double(input) : 0.25;
    if (f == lastFrequency)
        return;
    computeFifthOrder(f);
    clearState();
    lastFrequency = f;
}

void CrossoverFilter::endBlock()
{
    // These values feed back into later frames, so a single infinite one would otherwise persist
    // in the output.
    const double state[] = {h1, y1, u1, u2, u3, p1, p2, p3, q1, q2};
    for (double v : state)
        if (!std::isfinite(v))
        {
            clearState();
            return;
        }
}

void CrossoverFilter::process()
{
    const DSPInfo& dsp = *getDSPInfo();
    const uint32_t frames = dsp.blockSize;
    const float* in = getSampleIn(0);
    const float* frequency = getSampleIn(1);
    float* low = getSampleOut(0);
    float* high = getSampleOut(1);
    if (type.load(std::memory_order_acquire) == FifthOrder)
    {
        followFrequency(frequency[0]);
        for (uint32_t n = 0; n < frames; ++n)
            fifthOrderFrame(in[n], low[n], high[n]);
    }
    else
    {
        // A block of 64 recomputes at frames 0, 8, up to 56, a block of 4 at frame 0 only. An
        // empty block makes group 0 but never reaches the remainder.
        const uint32_t group = frames < 8 ? frames : 8;
        for (uint32_t n = 0; n < frames; ++n)
        {
            if (n % group == 0)
                a = allpassCoefficient(frequency[n], dsp.samplePeriod, dsp.nyquist);
            firstOrderFrame(in[n], low[n], high[n]);
        }
    }
    endBlock();
}

void CrossoverFilter::computeValues()
{
    const DSPInfo& dsp = *getDSPInfo();
    if (type.load(std::memory_order_acquire) == FifthOrder)
    {
        followFrequency(getInputValue(1));
        fifthOrderFrame(getInputValue(0), outputValue(0), outputValue(1));
    }
    else
    {
        a = allpassCoefficient(getInputValue(1), dsp.samplePeriod, dsp.nyquist);
        firstOrderFrame(getInputValue(0), outputValue(0), outputValue(1));
    }
    endBlock();
}

} // namespace zentor
