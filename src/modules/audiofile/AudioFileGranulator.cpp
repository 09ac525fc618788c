/*
 * Plays a file as alternating grains: process runs a four-state machine per sample, in which one
 * voice sounds alone, jumpVoice places the other and a crossfade swaps their roles.
 * parameterUpdate clamps incoming values into atomics, and process copies them once per block, so
 * a whole block works with one set. With the file choice claimed, process lets setUp take a new
 * file and takeFade a new fade length before the sample loop, because both reset state that the
 * loop reads.
 */
#include "modules/audiofile/AudioFileGranulator.h"

#include "engine_records/DSPInfo.h"
#include "engine_records/TrunelContext.h"
#include "foundation/AlignedMemory.h"
#include "foundation/Random.h"
#include "media/ZxAudioFile.h"
#include "model/parameters/Parameter.h"
#include "modules/common/NumberRows.h"

#include <algorithm>
#include <cmath>

namespace zentor
{

static_assert(SEGranYouL8::ParameterAudioFile == PoolFileModule::kFileParameter &&
              SEGranYouL8::ParameterMediaPoolShortcut == PoolFileModule::kShortcutParameter);

namespace
{
// Ids 2 to 10.
constexpr NumberRow kRanges[SEGranYouL8::ParameterCount] = {
    {"", 0.0, 0.0, 0.0, 0.0, 0, ""},
    {"", 0.0, 0.0, 1.0, 0.01, 3, ""},
    {"Min Static Length", 0.0, 0.0, 4000.0, 0.01, 0, ""},
    {"Max Static Length", 2000.0, 0.0, 4000.0, 0.01, 0, ""},
    {"Zero Percent", 0.5, 0.0, 1.0, 0.01, 3, ""},
    {"Min Pitch", -2.0, -2.0, 2.0, 0.01, 3, ""},
    {"Max Pitch", 0.0, -2.0, 2.0, 0.01, 3, ""},
    {"Change Pitch", 0.005, 0.0, 0.01, 0.0001, 3, ""},
    {"Stretch 1", 1.0, 0.0, 2.0, 0.01, 3, ""},
    {"Stretch 2", 0.005, 0.0, 0.01, 0.0001, 3, ""},
    {"Fade", 4000.0, 0.0, 4000.0, 1.0, 0, ""},
};

// The top bit of fadeWord, set while a new length waits. Lengths reach at most 4000, so the bit
// cannot be part of one.
constexpr uint32_t kFreshFade = 0x80000000u;
// Draws of a pitch step before the pitch is kept as it is.
constexpr int kPitchTries = 64;

// Entry k of the half raised-cosine table of that length.
float fadeEntry(int32_t k, int32_t length)
{
    // Rises from 0 and stops just short of 1: a length of 4 gives 0, 0.146, 0.5 and 0.854.
    return float(1.0 - (std::cos(double(k) * M_PI / double(length)) + 1.0) / 2.0);
}
} // namespace

SEGranYouL8::SEGranYouL8() : fadeWord(uint32_t(kMaxFade))
{
    setTypeName("Audio File Granulator");
    addAudioOutputs(2);
    declareFileParameters();
    for (int32_t id = ParameterMinStaticLength; id < ParameterCount; ++id)
    {
        declareNumberRow(addNumber(id, kRanges[id].name), kRanges[id]);
    }
    for (int32_t id = 0; id < ParameterCount; ++id)
        values[id].store(kRanges[id].defaultValue, std::memory_order_relaxed);
}

SEGranYouL8::~SEGranYouL8()
{
    idle.leave();
    alignedFree(fadeTable);
}

double SEGranYouL8::clampParameter(int32_t id, double value)
{
    const NumberRow& range = kRanges[id];
    // Infinity also takes the default, not the nearer limit: an infinite "Max Pitch" gives 0.0,
    // while 5.0 gives 2.0.
    if (!std::isfinite(value))
        return range.defaultValue;
    return std::min(std::max(value, range.min), range.max);
}

void SEGranYouL8::initialize()
{
    // Sized once for the longest fade, so a new length needs no allocation while processing runs.
    if (!fadeTable)
        fadeTable = static_cast<float*>(alignedAlloc(sizeof(float) * size_t(kMaxFade)));
    fadeFilled = 0;
    idle.join(*this);
}

void SEGranYouL8::readParameter(int32_t id)
{
    double value = kRanges[id].defaultValue;
    if (Parameter* parameter = getParameter(id))
        parameter->getValue(value);
    values[id].store(clampParameter(id, value), std::memory_order_relaxed);
}

void SEGranYouL8::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    const bool all = id == BuiltinParameter::ChannelsCreated;
    if (all || id == ParameterAudioFile)
    {
        std::string name;
        if (Parameter* file = getParameter(ParameterAudioFile))
            file->getValue(name);
        choice.choose(name);
    }
    if (all)
        for (int32_t i = ParameterMinStaticLength; i < ParameterCount; ++i)
            readParameter(i);
    else if (id >= ParameterMinStaticLength && id < ParameterCount)
        readParameter(id);
    // Has to follow the reads above, since the length comes from values[]. A fade of 250.7 is
    // stored as 250 with the flag set.
    if (all || id == ParameterFade)
    {
        // The integer part; 0 counts as 1.
        const int32_t length = std::max(int32_t(values[ParameterFade].load(std::memory_order_relaxed)), 1);
        fadeWord.store(uint32_t(length) | kFreshFade, std::memory_order_release);
    }
}

// Called from process with the claim held. A null or empty file leaves left null, which process
// answers with silence.
void SEGranYouL8::setUp(const ZxAudioFile* file)
{
    left = right = nullptr;
    frameCount = 0;
    loopLength = -1.0;
    if (file && file->getNumFrames() > 0 && file->getNumChannels() > 0)
    {
        left = file->getChannelData(0);
        right = file->getChannelData(file->getNumChannels() > 1 ? 1 : 0);
        frameCount = int32_t(std::min<uint32_t>(file->getNumFrames(), INT32_MAX));
        // The last frame index, because read also takes frame i + 1: 1000 frames give 999, so a
        // position below 999 reads frames 998 and 999 at most.
        loopLength = double(float(frameCount - 1));
    }
    // The grains start again at the file's start with voice A.
    anchor = 0.0;
    // Voice B needs no position here, as jumpVoice places it before a crossfade reads it. With its
    // counter at 0, A sounds alone for one sample before the first fade.
    a.position = 0.0;
    a.silent = b.silent = false;
    a.counter = b.counter = 0;
    state = AAlone;
    fadeIndex = 0;
}

// The plain load spares most blocks the atomic write. fetch_and reads the length and clears the
// flag in one step, so a length stored afterwards sets the flag again and is taken by a later
// block.
void SEGranYouL8::takeFade()
{
    if ((fadeWord.load(std::memory_order_acquire) & kFreshFade) == 0)
        return;
    const uint32_t word = fadeWord.fetch_and(~kFreshFade, std::memory_order_acq_rel);
    fadeLength = std::clamp(int32_t(word & ~kFreshFade), 1, kMaxFade);
    fadeFilled = 0;
    fadeIndex = 0;
}

double SEGranYouL8::wrap(double position) const
{
    // fmod keeps the sign of its dividend, so steps below zero are lifted by one length: with 999,
    // -1 becomes 998 and 1000 becomes 1.
    position = std::fmod(position, loopLength);
    if (position < 0.0)
        position += loopLength;
    // No number, or a remainder that rounds up to the length, starts over.
    return position >= 0.0 && position < loopLength ? position : 0.0;
}

void SEGranYouL8::read(const Voice& voice, float& outLeft, float& outRight) const
{
    if (voice.silent)
    {
        outLeft = outRight = 0.0f;
        return;
    }
    const double x = voice.position;
    const int32_t i = int32_t(x);
    const double f = x - double(float(i));
    outLeft = float(left[i] + (double(left[i + 1]) - left[i]) * f);
    outRight = float(right[i] + (double(right[i + 1]) - right[i]) * f);
}

void SEGranYouL8::advance(Voice& voice) const
{
    voice.position = wrap(voice.position + voice.pitch);
}

// Draws evenly within half of pitchWidth on either side of the pitch and redraws whatever leaves
// the range. With the defaults the width is 2.0 * 0.005 = 0.01, so one step moves the pitch by at
// most 0.005.
void SEGranYouL8::stepPitch(Voice& voice) const
{
    for (int tries = 0; tries < kPitchTries; ++tries)
    {
        const double candidate = double(randomFloat01()) * pitchWidth + voice.pitch - pitchWidth / 2.0;
        if (candidate >= pitchLow && candidate <= pitchHigh)
        {
            voice.pitch = candidate;
            return;
        }
    }
}

// Only the lone voice counts down, so the waiting voice still holds the static length drawn after
// the last fade. A counter of 2000 and a fade of 4000 at a "Stretch 2" of 0.005 move the start on
// by 30 frames, besides the random offset. The result becomes the anchor for the next jump.
void SEGranYouL8::jumpVoice(Voice& voice)
{
    const double spread = double(frameCount) * stretch1;
    const double start = anchor + double(randomFloat01()) * spread - spread / 2.0 +
                         (double(voice.counter) + double(fadeLength)) * stretch2;
    voice.position = anchor = wrap(start);
}

// Scales a 15-bit draw: 16384 with a range of 2000 gives 1000 above the minimum. The range is at
// most 4000, so the product fits 32 bits.
int32_t SEGranYouL8::staticLength() const
{
    return ((randomInt15() * staticRange) >> 15) + minimumStatic;
}

void SEGranYouL8::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    float* outLeft = getSampleOut(0);
    float* outRight = getSampleOut(1);
    // The table is tested first, so without it no claim is taken that this exit would have to
    // release.
    if (!fadeTable || !choice.claimForBlock())
    {
        std::fill_n(outLeft, frames, 0.0f);
        std::fill_n(outRight, frames, 0.0f);
        return;
    }
    if (choice.takePending())
        setUp(choice.current());
    takeFade();
    // A file of one frame has no loop to granulate.
    if (!left || !(loopLength > 0.0))
    {
        std::fill_n(outLeft, frames, 0.0f);
        std::fill_n(outRight, frames, 0.0f);
        choice.releaseClaim();
        return;
    }
    double value[ParameterCount];
    for (int32_t id = 0; id < ParameterCount; ++id)
        value[id] = values[id].load(std::memory_order_relaxed);
    const int32_t first = int32_t(value[ParameterMinStaticLength]);
    const int32_t second = int32_t(value[ParameterMaxStaticLength]);
    minimumStatic = std::min(first, second);
    staticRange = std::max(first, second) - minimumStatic;
    // Compared with a 15-bit draw at each jump, a larger draw making the grain silent: 0.5 gives
    // 16383, about half of them, and 1.0 gives 32767, which no draw exceeds.
    zeroThreshold = int32_t(value[ParameterZeroPercent] * 32767.0);
    pitchLow = std::min(value[ParameterMinPitch], value[ParameterMaxPitch]);
    pitchHigh = std::max(value[ParameterMinPitch], value[ParameterMaxPitch]);
    // Both voices begin each block in the middle of the range, -1.0 by default, so stepPitch
    // starts inside the current bounds even after they have changed.
    a.pitch = b.pitch = (pitchLow + pitchHigh) / 2.0;
    pitchWidth = (pitchHigh - pitchLow) * value[ParameterChangePitch];
    stretch1 = value[ParameterStretch1];
    stretch2 = value[ParameterStretch2];
    for (uint32_t n = 0; n < frames; ++n)
    {
        float l = 0.0f, r = 0.0f;
        switch (state)
        {
        case AAlone:
        case BAlone:
        {
            Voice& alone = state == AAlone ? a : b;
            Voice& waiting = state == AAlone ? b : a;
            read(alone, l, r);
            advance(alone);
            stepPitch(alone);
            // Tested before the decrement, so a counter of c lasts c + 1 samples.
            if (alone.counter-- == 0)
            {
                state = state == AAlone ? AToB : BToA;
                jumpVoice(waiting);
                fadeIndex = 0;
                waiting.silent = randomInt15() > zeroThreshold;
            }
            break;
        }
        case AToB:
        case BToA:
        {
            Voice& old = state == AToB ? a : b;
            Voice& next = state == AToB ? b : a;
            float oldLeft, oldRight, newLeft, newRight;
            read(old, oldLeft, oldRight);
            read(next, newLeft, newRight);
            advance(a);
            advance(b);
            stepPitch(a);
            stepPitch(b);
            // The table is filled as the fade first reaches each entry.
            if (fadeIndex >= fadeFilled)
            {
                fadeTable[fadeIndex] = fadeEntry(fadeIndex, fadeLength);
                fadeFilled = fadeIndex + 1;
            }
            const float gain = fadeTable[fadeIndex];
            l = oldLeft + (newLeft - oldLeft) * gain;
            r = oldRight + (newRight - oldRight) * gain;
            if (++fadeIndex >= fadeLength)
            {
                state = state == AToB ? BAlone : AAlone;
                // Both are drawn: one times the voice now alone, the other enters the next
                // jumpVoice.
                a.counter = staticLength();
                b.counter = staticLength();
            }
            break;
        }
        }
        outLeft[n] = l;
        outRight[n] = r;
    }
    choice.releaseClaim();
}

} // namespace zentor
