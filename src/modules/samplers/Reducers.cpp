/*
 * Turns parameter changes into clamped, ready-to-use numbers that process loads once at the start
 * of a block, so a change takes effect from the next block on. ChannelsCreated derives them all
 * anew. Didarevirizud carries its hold counter and held pair over from block to block, so a hold
 * can span several blocks; Dither does the same with its last random draw and two past errors.
 * parameterUpdate does not touch those memories, which is why they are plain members.
 */
#include "modules/samplers/Reducers.h"

#include "engine_records/DSPInfo.h"
#include "foundation/Random.h"
#include "model/parameters/Parameter.h"

#include <algorithm>
#include <cmath>

namespace zentor
{

// --- Didarevirizud ---

Didarevirizud::Didarevirizud()
{
    setTypeName("Didarevirizud");
    addAudioInputs(2);
    addAudioOutputs(2);
    addNumber(ParameterSampleRate, "Sample Rate").range(0.0, 1.0).step(0.01).decimals(3).defaultValue(1.0);
    addNumber(ParameterBitDepth, "Bit Depth").range(0.0, 1.0).step(0.01).decimals(3).defaultValue(1.0);
}

void Didarevirizud::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    const bool all = id == BuiltinParameter::ChannelsCreated;
    // Values from links and OSC are not clamped: the hold stays within 0 .. 100
    // frames and the levels within 1 .. 1024.
    if (all || id == ParameterSampleRate)
    {
        double value = getParameterNumber(ParameterSampleRate, 1.0);
        // NaN alone differs from itself. It takes the default here, since fmax would turn it into
        // 0, the longest hold.
        value = value == value ? std::fmin(std::fmax(value, 0.0), 1.0) : 1.0;
        // Counts the repeats after a taken frame: 0.5 gives 50, so one frame in 51 is taken, and
        // 1.0 gives 0, so each one is.
        holdLength.store(int32_t((1.0 - value) * 100.0), std::memory_order_relaxed);
    }
    if (all || id == ParameterBitDepth)
    {
        double value = getParameterNumber(ParameterBitDepth, 1.0);
        value = value == value ? std::fmin(std::fmax(value, 0.0), 1.0) : 1.0;
        // The exponent is cut to a whole number: 0.55 gives 5 and so 32 levels. The float cast
        // first lifts a product lying a hair below a whole number onto it.
        const int32_t exponent = int32_t(float(value * 10.0));
        levels.store(std::max(1, 1 << exponent), std::memory_order_relaxed);
    }
}

void Didarevirizud::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    const float* inLeft = getSampleIn(0);
    const float* inRight = getSampleIn(1);
    float* outLeft = getSampleOut(0);
    float* outRight = getSampleOut(1);
    const int32_t hold = holdLength.load(std::memory_order_relaxed);
    const int32_t n = levels.load(std::memory_order_relaxed);
    const float scale = float(n);
    const float inverse = 1.0f / float(n);
    int32_t counter = holdCounter;
    float left = heldLeft, right = heldRight;
    uint32_t f = 0;
    if (hold == 0 && frames > 0)
    {
        // Every frame taken.
        for (; f < frames; ++f)
        {
            outLeft[f] = std::trunc(scale * inLeft[f] + 0.5f) * inverse;
            outRight[f] = std::trunc(scale * inRight[f] + 0.5f) * inverse;
        }
        // Kept for the next block: if a hold is set by then, it starts by repeating this last
        // output.
        left = outLeft[frames - 1];
        right = outRight[frames - 1];
        counter = 0;
    }
    while (f < frames)
    {
        // When the hold has been shortened since the last block, the counter may already be past
        // it, and a new frame is taken at once.
        if (counter < hold)
        {
            // The rest of the hold, or of the block, repeats the held values.
            const uint32_t run = std::min(uint32_t(hold - counter), frames - f);
            std::fill_n(outLeft + f, run, left);
            std::fill_n(outRight + f, run, right);
            counter += int32_t(run);
            f += run;
            continue;
        }
        // Rounds a positive input to the nearest level: with 4 levels, 0.3 becomes 1.7, is cut to
        // 1 and gives 0.25.
        left = std::trunc(scale * inLeft[f] + 0.5f) * inverse;
        right = std::trunc(scale * inRight[f] + 0.5f) * inverse;
        counter = 0;
        outLeft[f] = left;
        outRight[f] = right;
        ++f;
    }
    holdCounter = counter;
    heldLeft = left;
    heldRight = right;
}

// --- Dither ---

Dither::Dither() : random(randomFloat01())
{
    setTypeName("Dither");
    addAudioInputs(1);
    addAudioOutputs(1);
    addChoice(ParameterFinalBitDepth, "Final Bit Depth",
              {"1 bit", "2 bits", "4 bits", "6 bits", "8 bits", "10 bits", "12 bits", "14 bits", "16 bits",
               "18 bits", "20 bits", "22 bits", "24 bits"})
        .decimals(0)
        .defaultValue(12.0);
    addNumber(ParameterNoiseShaping, "Noise Shaping")
        .range(0.0, 1.0)
        .step(0.01)
        .decimals(3)
        .defaultValue(0.5)
        .mirror(shaping);
    addToggle(ParameterTruncateOnly, "No Dither (truncate only)").mirror(truncateOnly);
    // Each entry is the reciprocal of the scale process computes from bitsOf: index 4 means 8
    // bits, a scale of 128 and a step of 1/128.
    for (int32_t i = 0; i < 13; ++i)
        steps[i] = float(1.0 / std::ldexp(1.0, i == 0 ? 0 : 2 * i - 1));
}

void Dither::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    const bool all = id == BuiltinParameter::ChannelsCreated;
    if (all || id == ParameterFinalBitDepth)
    {
        const double value = getParameterNumber(ParameterFinalBitDepth, 12.0);
        // The step table has 13 entries, whatever a link sets.
        const int32_t index = value == value ? int32_t(std::fmin(std::fmax(value, 0.0), 12.0)) : 12;
        choice.store(index, std::memory_order_relaxed);
    }
}

void Dither::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    const float* in = getSampleIn(0);
    float* out = getSampleOut(0);
    const int32_t c = choice.load(std::memory_order_relaxed);
    const int32_t bits = bitsOf(c);
    double power = 1.0;
    for (int32_t i = 1; i < bits; ++i)
        power *= 2.0;
    const float s = float(power);
    const float q = steps[c];
    if (truncateOnly.load(std::memory_order_relaxed))
    {
        // Rounds downward: at 8 bits 0.3 becomes 38.4, then 38 steps, or 0.296875. The random draw
        // and the error memories stay as they were.
        for (uint32_t f = 0; f < frames; ++f)
            out[f] = std::floor(s * in[f]) * q;
        return;
    }
    const double k = shaping.load(std::memory_order_relaxed);
    const float u = 1.0f / s;
    for (uint32_t f = 0; f < frames; ++f)
    {
        previousRandom = random;
        random = randomFloat01();
        // Feeds back the last two errors. At full shaping the error reaches the output as its
        // second difference, which moves the noise toward high frequencies; at 0 nothing is fed
        // back.
        const float v = in[f] + float(double(error1 * 2.0f - error2) * k);
        // Each draw is added in its own frame and subtracted in the next, which gives the
        // triangular spread. The half step makes the floor below round to nearest.
        const float m = ((random - previousRandom) * u + (v + u * 0.5f)) * s;
        const float n = std::floor(m);
        error2 = error1;
        error1 = v - n * u;
        const float y = n * q;
        // Clips without a branch: 1.5 gives (2.5 - 0.5) / 2 = 1, while 0.25 gives (1.25 - 0.75) /
        // 2 and stays 0.25.
        out[f] = (std::fabs(y + 1.0f) - std::fabs(y - 1.0f)) * 0.5f;
    }
    // The error memories stay finite whatever came in.
    if (!std::isfinite(error1) || !std::isfinite(error2))
        error1 = error2 = 0.0f;
}

} // namespace zentor
