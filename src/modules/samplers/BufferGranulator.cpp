/*
 * While not frozen, copies input blocks into a ring and, frame by frame, mixes voices a and b read
 * from it at fractional positions. The state in phase runs 2 (a alone), 0 (fade to b), 3 (b
 * alone), 1 (fade to a) and back to 2. Values pass from readParameter to process through atomics,
 * and fade tables from publishFade to takePublishedFade through an exchange of table indices.
 * initialize has to allocate for the current block size first; until then process writes silence.
 */
#include "modules/samplers/BufferGranulator.h"

#include "engine_records/DSPInfo.h"
#include "foundation/AlignedMemory.h"
#include "foundation/Random.h"
#include "model/parameters/Parameter.h"
#include "modules/common/NumberRows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zentor
{

namespace
{

// Rows are indexed by parameter id, so their order must follow the enum. Freeze is a toggle and
// has no row.
constexpr NumberRow kRanges[BufferGranulator::ParameterFreeze] = {
    {"Min Static Length", 0.0, 0.0, 10.0, 0.01, 3, "buffers"},
    {"Max Static Length", 5.0, 0.0, 10.0, 0.01, 3, "buffers"},
    {"Zero Percent", 0.5, 0.0, 1.0, 0.01, 3, ""},
    {"Min Pitch", -2.0, -2.0, 2.0, 0.01, 3, "x"},
    {"Max Pitch", 0.0, -2.0, 2.0, 0.01, 3, "x"},
    {"Change Pitch", 0.005, 0.0, 0.01, 0.0001, 3, ""},
    {"Stretch 1", 1.0, 0.0, 2.0, 0.01, 3, ""},
    {"Stretch 2", 0.005, 0.0, 0.01, 0.0001, 3, ""},
    {"Fade", 100.0, 0.0, 100.0, 0.01, 3, "buffers"},
};

// Draws of a rate walk before the rate is kept as it is.
constexpr int kWalkTries = 64;

float* zeroedFloats(size_t count)
{
    auto* block = static_cast<float*>(alignedAlloc(count * sizeof(float)));
    if (block)
        std::memset(block, 0, count * sizeof(float));
    return block;
}

// One wrap into [0, length); anything still outside (NaN included) starts over at 0.
double wrap(double position, double length)
{
    if (position >= length)
        position -= length;
    else if (position < 0.0)
        position += length;
    // Adding length to a tiny negative position can round to length itself, as -1e-17 + 6399 does,
    // so both bounds are tested again after the wrap.
    return position >= 0.0 && position < length ? position : 0.0;
}

} // namespace

BufferGranulator::BufferGranulator()
{
    setTypeName("Buffer Granulator");
    addAudioInputs(2);
    addAudioOutputs(2);
    for (int32_t id = 0; id < ParameterFreeze; ++id)
    {
        declareNumberRow(addNumber(id, kRanges[id].name), kRanges[id]);
        // Stored here so that process finds defined values before the first parameterUpdate.
        values[id].store(kRanges[id].defaultValue, std::memory_order_relaxed);
    }
    addToggle(ParameterFreeze, "Freeze");
    values[ParameterFreeze].store(0.0, std::memory_order_relaxed);
}

BufferGranulator::~BufferGranulator()
{
    freeMemory();
}

double BufferGranulator::clampParameter(int32_t id, double value)
{
    if (id == ParameterFreeze)
        return value >= 0.5 ? 1.0 : 0.0;
    const NumberRow& range = kRanges[id];
    // Comparisons with NaN are false, so std::max and std::min would hand it through unchanged.
    if (!(value == value))
        return range.defaultValue;
    return std::min(std::max(value, range.min), range.max);
}

void BufferGranulator::freeMemory()
{
    alignedFree(historyLeft);
    alignedFree(historyRight);
    historyLeft = historyRight = nullptr;
    for (FadeTable& table : fades)
    {
        alignedFree(table.entries);
        table.entries = nullptr;
        table.length = 1;
    }
    fade = nullptr;
}

void BufferGranulator::initialize()
{
    freeMemory();
    block = getDSPInfo()->blockSize;
    // With blocks of 64 the history has 6404 floats and positions wrap at 6399. Interpolation then
    // reads index 6398 + 1 at most, inside the 6400 recorded samples.
    historySize = kHistoryBlocks * block + 4;
    historyLength = float(kHistoryBlocks * block - 1);
    staticMinimum = staticRange = zeroThreshold = 0;
    a = Voice();
    b = Voice();
    previousStart = 0.0;
    phase = 2;
    historyLeft = zeroedFloats(historySize);
    historyRight = zeroedFloats(historySize);
    slot = 0;
    for (FadeTable& table : fades)
        table.entries = zeroedFloats(kHistoryBlocks * block);
    inUse = 0;
    // Index 1 without kFresh means that no table waits to be taken. inUse, published and writing
    // must name three different tables at all times.
    published.store(1, std::memory_order_relaxed);
    writing = 2;
    FadeTable& first = fades[inUse];
    // The first table spans the full 100 blocks whatever "Fade" says; publishFade supplies the one
    // for the actual setting.
    first.length = kHistoryBlocks * block;
    if (first.entries)
        for (uint32_t j = 0; j < first.length; ++j)
            first.entries[j] = float(1.0 - (std::cos(M_PI * j / first.length) + 1.0) * 0.5);
    fade = first.entries;
    fadeLength = first.length;
    fadePosition = 0;
}

void BufferGranulator::postDSPInfoChanged()
{
    initialize();
    publishFade();
}

void BufferGranulator::readParameter(int32_t id)
{
    Parameter* parameter = getParameter(id);
    if (!parameter)
        return;
    double value = 0.0;
    if (id == ParameterFreeze)
    {
        bool on = false;
        parameter->getValue(on);
        value = on ? 1.0 : 0.0;
    }
    else
        parameter->getValue(value);
    values[id].store(clampParameter(id, value), std::memory_order_relaxed);
}

void BufferGranulator::publishFade()
{
    // The lock keeps two callers from filling the same spare table.
    std::lock_guard<std::mutex> hold(writers);
    FadeTable& table = fades[writing];
    if (!table.entries || block == 0)
        return;
    const double fadeBuffers = values[ParameterFade].load(std::memory_order_relaxed);
    // "Fade" at 100 with blocks of 64 gives 6400 entries, the whole allocation. At 0 the length is
    // raised to one entry of gain 0, so a crossfade lasts at least one frame.
    const uint32_t length = std::min(uint32_t(double(block) * fadeBuffers), kHistoryBlocks * block);
    table.length = std::max(length, 1u);
    for (uint32_t j = 0; j < table.length; ++j)
        table.entries[j] = float(1.0 - (std::cos(M_PI * j / table.length) + 1.0) * 0.5);
    // From writing = 2 and published = 1 this stores 6 and gets back 1 as the next spare. A second
    // call before the table is taken stores 5 and gets back 2, so an untaken table is reused.
    writing = published.exchange(writing | kFresh, std::memory_order_acq_rel) & 3u;
}

void BufferGranulator::takePublishedFade()
{
    if ((published.load(std::memory_order_acquire) & kFresh) == 0)
        return;
    // The old table goes back without kFresh and becomes the spare of the next publishFade.
    inUse = published.exchange(inUse, std::memory_order_acq_rel) & 3u;
    fade = fades[inUse].entries;
    fadeLength = fades[inUse].length;
    // A position from a longer table could lie past the end of this one.
    fadePosition = 0;
}

void BufferGranulator::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated)
        for (int32_t i = 0; i < ParameterCount; ++i)
            readParameter(i);
    else if (id >= 0 && id < ParameterCount)
        readParameter(id);
    if (id == BuiltinParameter::ChannelsCreated || id == ParameterFade)
        publishFade();
}

// Clears only the recorded samples; slot, phase and the voices stay where they were.
void BufferGranulator::stop()
{
    Trunel::stop();
    if (historyLeft)
        std::memset(historyLeft, 0, historySize * sizeof(float));
    if (historyRight)
        std::memset(historyRight, 0, historySize * sizeof(float));
}

void BufferGranulator::readVoice(const Voice& voice, float& left, float& right) const
{
    if (voice.silent)
    {
        left = right = 0.0f;
        return;
    }
    const double p = voice.position;
    const uint32_t i = uint32_t(p);
    const double f = p - double(i);
    left = float(historyLeft[i] + (historyLeft[i + 1] - historyLeft[i]) * f);
    right = float(historyRight[i] + (historyRight[i + 1] - historyRight[i]) * f);
}

void BufferGranulator::advance(Voice& voice) const
{
    // Rates stay within -2 and 2, so one wrap is enough in either direction.
    voice.position = wrap(voice.position + voice.rate, double(historyLength));
}

// Draws a rate within half a walkStep of the old one and draws again if it leaves [low, high].
// With the default pitches -2 and 0 and "Change Pitch" 0.005, walkStep is 0.01, so one frame
// changes the rate by at most 0.005.
void BufferGranulator::walk(Voice& voice) const
{
    if (walkStep == 0.0)
        return;
    for (int tries = 0; tries < kWalkTries; ++tries)
    {
        const double candidate = randomDouble01() * walkStep + voice.rate - walkStep * 0.5;
        if (candidate >= low && candidate <= high)
        {
            voice.rate = candidate;
            return;
        }
    }
}

// The maximum itself is not reached: with a range of 320, a draw of 16384 adds 160 and 32767 adds
// 319. The product is 64 bits wide because a large range would overflow 32.
int32_t BufferGranulator::drawStaticLength() const
{
    return staticMinimum + int32_t((int64_t(randomInt15()) * staticRange) >> 15);
}

// Places the grain relative to the previous start, whichever voice had it. With blocks of 64 and
// the defaults, spread is 640, so the start moves up to 320 either way, plus (staticLength + 6400)
// * 0.005, which is 32 for a zero length.
void BufferGranulator::startGrain(Voice& voice)
{
    const double spread = 10.0 * block * spreadFactor;
    double start = previousStart + randomDouble01() * spread - spread / 2.0 +
                   (double(voice.staticLength) + double(fadeLength)) * advanceFactor;
    start = wrap(start, double(historyLength));
    voice.position = start;
    previousStart = start;
}

void BufferGranulator::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    float* outLeft = getSampleOut(0);
    float* outRight = getSampleOut(1);
    if (!historyLeft || !historyRight || frames != block)
    {
        std::fill_n(outLeft, frames, 0.0f);
        std::fill_n(outRight, frames, 0.0f);
        return;
    }
    takePublishedFade();
    if (!fade)
    {
        std::fill_n(outLeft, frames, 0.0f);
        std::fill_n(outRight, frames, 0.0f);
        return;
    }
    double value[ParameterCount];
    for (int32_t i = 0; i < ParameterCount; ++i)
        value[i] = values[i].load(std::memory_order_relaxed);

    if (value[ParameterFreeze] < 0.5)
    {
        if (slot == kHistoryBlocks)
            slot = 0;
        std::copy_n(getSampleIn(0), block, historyLeft + size_t(slot) * block);
        std::copy_n(getSampleIn(1), block, historyRight + size_t(slot) * block);
        ++slot;
    }
    const int32_t first = int32_t(block * value[ParameterMinStaticLength]);
    const int32_t second = int32_t(block * value[ParameterMaxStaticLength]);
    // Taking the smaller value as the minimum lets the two settings stand in either order; low and
    // high do the same for pitch.
    staticMinimum = std::min(first, second);
    staticRange = std::abs(first - second);
    // A higher value makes silent grains rarer: 1.0 gives 32767, which a 15-bit draw cannot
    // exceed.
    zeroThreshold = int32_t(value[ParameterZeroPercent] * 32767.0);
    low = std::min(value[ParameterMinPitch], value[ParameterMaxPitch]);
    high = std::max(value[ParameterMinPitch], value[ParameterMaxPitch]);
    walkStep = (high - low) * value[ParameterChangePitch];
    // Both walks restart from the middle of the pitch range in each block, at -1 with the
    // defaults.
    a.rate = b.rate = (high + low) * 0.5;
    spreadFactor = value[ParameterStretch1];
    advanceFactor = value[ParameterStretch2];

    for (uint32_t f = 0; f < frames; ++f)
    {
        float left = 0.0f, right = 0.0f;
        switch (phase)
        {
        case 2:
        case 3:
        {
            Voice& alone = phase == 2 ? a : b;
            Voice& other = phase == 2 ? b : a;
            readVoice(alone, left, right);
            advance(alone);
            walk(alone);
            // The count is tested before it is lowered, so a length of n plays n + 1 frames alone.
            if (alone.staticLength-- == 0)
            {
                phase = phase == 2 ? 0 : 1;
                startGrain(other);
                fadePosition = 0;
                other.silent = randomInt15() > zeroThreshold;
            }
            break;
        }
        default:
        {
            float aLeft, aRight, bLeft, bRight;
            readVoice(a, aLeft, aRight);
            readVoice(b, bLeft, bRight);
            advance(a);
            advance(b);
            walk(a);
            walk(b);
            // The gain belongs to the incoming voice, which is b in phase 0 and a in phase 1.
            const float gain = fade[fadePosition];
            if (phase == 0)
            {
                left = aLeft + (bLeft - aLeft) * gain;
                right = aRight + (bRight - aRight) * gain;
            }
            else
            {
                left = bLeft + (aLeft - bLeft) * gain;
                right = bRight + (aRight - bRight) * gain;
            }
            // The incoming voice now plays alone and counts down its new length; the other voice's
            // length is used by its next startGrain.
            if (++fadePosition >= fadeLength)
            {
                phase = phase == 0 ? 3 : 2;
                a.staticLength = drawStaticLength();
                b.staticLength = drawStaticLength();
            }
            break;
        }
        }
        outLeft[f] = left;
        outRight[f] = right;
    }
}

} // namespace zentor
