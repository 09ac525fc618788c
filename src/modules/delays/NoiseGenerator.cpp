/*
 * Draws one noise value per sample or, in trigger mode, holds the last draw until the next
 * trigger. process and computeValues are the block and single-sample forms of the same work, and
 * both go through nextValue, which picks the kind. Pink noise sums rows refreshed at halving rates
 * from the shared generator state; the triangular kind differences uniform draws with the module's
 * own history.
 */
#include "modules/delays/NoiseGenerator.h"

#include "engine_records/DSPInfo.h"
#include "foundation/Random.h"
#include "foundation/TriggerSample.h"
#include "model/parameters/Parameter.h"

#include <algorithm>
#include <cmath>

namespace zentor
{

namespace
{

std::atomic<uint32_t> pinkState{PinkNoise::kInitialState};

// Keeps the top 24 bits with their sign: 0xFFFFFF00 gives -1 and 0x80000000 gives -8388608.
int32_t asSigned24(uint32_t state)
{
    return static_cast<int32_t>(state) >> 8;
}

int trailingZeros(uint32_t value)
{
    return __builtin_ctz(value);
}

} // namespace

uint32_t PinkNoise::stepShared()
{
    uint32_t state = pinkState.load(std::memory_order_relaxed);
    uint32_t next = stepState(state);
    // A failed exchange reloads state with the value now stored, so next has to be worked out anew
    // from it.
    while (!pinkState.compare_exchange_weak(state, next, std::memory_order_relaxed))
        next = stepState(state);
    return next;
}

uint32_t PinkNoise::sharedState()
{
    return pinkState.load(std::memory_order_relaxed);
}

void PinkNoise::setSharedState(uint32_t state)
{
    pinkState.store(state, std::memory_order_relaxed);
}

float PinkNoise::next()
{
    index = (index + 1) & 0xFFFF;
    // Index 0 has no set bit, and __builtin_ctz is undefined for 0, so this one step in 65536
    // changes no row.
    if (index != 0)
    {
        // Row n changes every 2^(n+1) steps: odd indexes refresh row 0, index 12 (binary 1100) row
        // 2, and only 32768 row 15.
        const int n = trailingZeros(static_cast<uint32_t>(index));
        const int32_t r = asSigned24(stepShared());
        // Within 16 rows of 24 bits and one white value the sum never overflows.
        runningSum += r - rows[n];
        rows[n] = r;
    }
    const int32_t w = asSigned24(stepShared());
    return static_cast<float>(runningSum + w) * scale();
}

NoiseGenerator::NoiseGenerator(int mode) : triggerMode(mode == 1 ? 1 : 0)
{
    setTypeName("Noise");
    setName("Noise");
    if (triggerMode == 1)
        addAudioInputs(1);
    addAudioOutputs(1);
    setWritesOutputsEveryBlock();
    addChoice(ParameterNoiseType, "Noise Type", {"White", "Pink", "HP Tri"}).mirrorInRange(noiseType);
    // A first draw, so that the first difference has a predecessor.
    u = randomFloat01();
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::OneSampleBlock);
}

void NoiseGenerator::initialize()
{
    if (!pink)
        pink = std::make_unique<PinkNoise>();
}

void NoiseGenerator::nameChannels()
{
    if (triggerMode == 1)
        nameInput(0, "Change value trigger");
}

float NoiseGenerator::nextValue(int32_t type)
{
    switch (type)
    {
    case Pink:
        // Gives 0 until initialize has made the rows.
        return pink ? 1.6f * pink->next() : 0.0f;
    case HighPassedTriangular:
    {
        uPrevious = u;
        u = randomFloat01();
        const float c = 2.0f * s1 - s2;
        s2 = s1;
        const float y = (u - uPrevious) + c;
        // This is minus the newest difference of draws, so y is a second difference of
        // differences: u0 - 3*u1 + 3*u2 - u3, newest first. With draws in [0, 1] that lies in [-4,
        // 4], which the 0.25 brings to [-1, 1].
        s1 = c - y;
        return 0.25f * y;
    }
    default:
        return randomFloatSigned();
    }
}

void NoiseGenerator::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    const int32_t type = noiseType.load(std::memory_order_acquire);
    float* out = getSampleOut(0);
    if (triggerMode == 0)
    {
        for (uint32_t i = 0; i < frames; ++i)
            out[i] = nextValue(type);
        return;
    }
    const float* trigger = getSampleIn(0);
    for (uint32_t i = 0; i < frames; ++i)
    {
        // held outlives the block, so a value lasts until the next trigger however many blocks
        // pass.
        if (isTriggerOneOrNaN(trigger[i]))
            held = nextValue(type);
        out[i] = held;
    }
}

void NoiseGenerator::computeValues()
{
    const int32_t type = noiseType.load(std::memory_order_acquire);
    if (triggerMode == 0)
    {
        outputValue(0) = nextValue(type);
        return;
    }
    const float trigger = getInputValue(0);
    if (isTriggerOneOrNaN(trigger))
        held = nextValue(type);
    outputValue(0) = held;
}

} // namespace zentor
