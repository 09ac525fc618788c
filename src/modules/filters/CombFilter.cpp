/*
 * Delays a signal and feeds it back, in two families that share their outer loop and leave the
 * single frame to each filter. The millisecond modules read and overwrite one slot of a fixed
 * buffer, whose used length is the delay. The sample modules write into a ring and read it at a
 * fractional distance; when the ring is missing or too short they ask for another, and the idle
 * call serves the request. After each block or value, a non-finite result clears both the delay
 * memory and the filter state.
 */
#include "modules/filters/CombFilter.h"

#include "engine_records/DSPInfo.h"
#include "engine_records/TrunelContext.h"
#include "foundation/AlignedMemory.h"
#include "model/parameters/Parameter.h"
#include "modules/common/NyquistRange.h"
#include "modules/filters/Filters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zentor
{

namespace
{

// A length in samples as the sample modules take it: no number is 0, and
// it stays within the largest ring either way.
float limitedSamples(float d)
{
    // Without this, the later conversion of the length to an integer would be undefined for a NaN
    // or a huge value.
    if (std::isnan(d))
        return 0.0f;
    const float largest = float(DelayRing::kMaximumSize);
    return std::max(-largest, std::min(d, largest));
}

} // namespace

// --- Millisecond modules ---

MillisecondDelayFilter::MillisecondDelayFilter(bool isComb) : comb(isComb)
{
    addAudioInputs(2);
    addAudioOutputs(1);
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::OneSampleBlock);
}

MillisecondDelayFilter::~MillisecondDelayFilter()
{
    alignedFree(buffer);
}

void MillisecondDelayFilter::initialize()
{
    const DSPInfo& dsp = *getDSPInfo();
    samplesPerMs = static_cast<float>(dsp.sampleRate * 0.001);
    // The buffer holds one second, which covers the input's 1000 ms.
    length = int32_t(dsp.sampleRateInt);
    if (comb && length == 11025)
        length = 11028;
    alignedFree(buffer);
    buffer = static_cast<float*>(alignedAlloc(size_t(length) * sizeof(float)));
    // Without a buffer, process and computeValues put out 0 instead of touching it.
    if (buffer)
        std::memset(buffer, 0, size_t(length) * sizeof(float));
    index = 0;
    // A value outside the input's range, so that the next valid time counts as new and is
    // converted at the new rate.
    lastDelayTime = -1.0f;
    // A delay from a longer buffer stays inside this one.
    delay = std::max(2, std::min(delay, length - 1));
    clearState();
}

void MillisecondDelayFilter::nameChannels()
{
    nameInput(1, "delay time (ms) [0, 1000]");
}

void MillisecondDelayFilter::postDSPInfoChanged()
{
    alignedFree(buffer);
    // Has to be null before initialize, which frees buffer again; otherwise the same memory would
    // be freed twice.
    buffer = nullptr;
    initialize();
}

void MillisecondDelayFilter::start()
{
    Trunel::start();
    // Keeps samples of an earlier run from sounding again.
    if (buffer)
        std::memset(buffer, 0, size_t(length) * sizeof(float));
}

void MillisecondDelayFilter::readDelayTime(float time)
{
    // A NaN leaves the current delay in force, and an unchanged time skips the conversion.
    if (std::isnan(time) || time == lastDelayTime)
        return;
    const float samples = time * samplesPerMs;
    // The delay ends up between 2 and length - 1. At 48000 Hz, 10 ms gives 480 samples, 0.02 ms
    // (0.96 samples) gives 2, and 1000 ms reaches the length and gives 47999.
    if (!(samples > 0.0f) || samples < 1.0f)
        delay = 2;
    else if (samples >= float(length))
        delay = length - 1;
    else
        delay = std::max(2, int32_t(samples));
    // Keeps index below the delay when the delay gets shorter.
    if (index >= delay)
        index = 0;
    lastDelayTime = time;
}

void MillisecondDelayFilter::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    float* out = getSampleOut(0);
    if (!buffer)
    {
        std::fill_n(out, frames, 0.0f);
        return;
    }
    const float* in = getSampleIn(0);
    const float* time = getSampleIn(1);
    bool finite = true;
    for (uint32_t n = 0; n < frames; ++n)
    {
        // The time is taken at every eighth frame, counted from the block's start, so a change can
        // act up to seven frames late.
        if (n % 8 == 0)
            readDelayTime(time[n]);
        out[n] = frame(in[n], false);
        finite = finite && std::isfinite(out[n]);
    }
    if (!finite || wroteNonFinite)
    {
        wroteNonFinite = false;
        // Feedback would bring a bad sample back on later passes, so the whole line goes, with the
        // filter state. Frames already written to the output stay.
        std::memset(buffer, 0, size_t(length) * sizeof(float));
        clearState();
    }
}

void MillisecondDelayFilter::computeValues()
{
    if (!buffer)
    {
        outputValue(0) = 0.0f;
        return;
    }
    // Unlike the block path, each value reads the time anew.
    readDelayTime(getInputValue(1));
    outputValue(0) = frame(getInputValue(0), true);
    if (!std::isfinite(outputValue(0)) || wroteNonFinite)
    {
        wroteNonFinite = false;
        std::memset(buffer, 0, size_t(length) * sizeof(float));
        clearState();
    }
}

CombFilter::CombFilter() : MillisecondDelayFilter(true)
{
    setTypeName("Comb Filter");
    addNumber(0, "Feedback").range(0.0, 1.0).step(0.01).decimals(3).unit("%").defaultValue(0.5);
    addNumber(1, "Dampening").range(0.0, 1.0).step(0.01).decimals(3).unit("%").defaultValue(0.5);
}

void CombFilter::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    const bool all = id == BuiltinParameter::ChannelsCreated;
    if (all || id == 0)
        feedback.store(limitedParameter(getParameterNumber(0), 0.0, 1.0, 0.0), std::memory_order_release);
    if (all || id == 1)
    {
        // The two words add up to 1: they weigh the old and the new part of the low pass in frame.
        const float damp = float(limitedParameter(getParameterNumber(1), 0.0, 1.0, 0.0));
        damp1.store(damp, std::memory_order_release);
        damp2.store(1.0f - damp, std::memory_order_release);
    }
}

float CombFilter::frame(float x, bool valuePath)
{
    float& slot = place();
    // Copied before the slot is overwritten, as it is both the output and the source of the
    // feedback.
    const float l = slot;
    const float d1 = damp1.load(std::memory_order_relaxed);
    const float d2 = damp2.load(std::memory_order_relaxed);
    const double g = feedback.load(std::memory_order_relaxed);
    // A one-pole low pass inside the loop. With dampening 0.25, feedback 0.5, l = 0.8, a store of
    // 0.4 and x = 1, the store becomes 0.7, the slot 0.25 + 0.35 = 0.6, and 0.8 is returned. The
    // value path differs in computing the slot in double and rounding once.
    filterStore = l * d2 + d1 * filterStore;
    if (valuePath)
        slot = static_cast<float>(double(d1) * x + g * filterStore);
    else
        slot = d1 * x + static_cast<float>(g) * filterStore;
    stepOn();
    // The store feeds itself, so a non-finite value would never leave it.
    if (!std::isfinite(filterStore))
        filterStore = 0.0f;
    return l;
}

AllpassFilter::AllpassFilter() : MillisecondDelayFilter(false)
{
    setTypeName("Allpass Filter");
    addNumber(0, "Allpass coefficient").range(0.0, 1.0).step(0.01).decimals(3).unit("%").defaultValue(0.5);
}

void AllpassFilter::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated || id == 0)
        coefficient.store(limitedParameter(getParameterNumber(0), 0.0, 1.0, 0.0), std::memory_order_release);
}

float AllpassFilter::frame(float x, bool valuePath)
{
    float& slot = place();
    // The old content gives the output, the new content the feedback. With g = 0.5, b = 0.4 and x
    // = 1 the slot becomes 1.2 and the output is -0.6; an empty line returns -x.
    const float b = slot;
    const double g = coefficient.load(std::memory_order_relaxed);
    if (valuePath)
        slot = static_cast<float>(b * g + x);
    else
        slot = b * static_cast<float>(g) + x;
    stepOn();
    return b - x;
}

// --- Sample modules ---

SampleDelayFilter::SampleDelayFilter()
{
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::OneSampleBlock);
}

SampleDelayFilter::~SampleDelayFilter()
{
    // Removes only what initialize registered.
    if (listening && getContext())
        getContext()->removeNonGuiIdleListener(this);
}

void SampleDelayFilter::initialize()
{
    rings.create();
    // The flag keeps a repeated initialize from registering the listener twice.
    if (!listening && getContext())
    {
        getContext()->addNonGuiIdleListener(this);
        listening = true;
    }
}

void SampleDelayFilter::onIdle()
{
    // Takes care of the sizes requested with ask, outside process and computeValues.
    rings.serve(getTypeName());
}

void SampleDelayFilter::start()
{
    Trunel::start();
    // Needed again because stop releases the rings.
    rings.create();
    clearState();
}

void SampleDelayFilter::stop()
{
    Trunel::stop();
    rings.release();
}

double SampleDelayFilter::outputTap(DelayRing& ring, float d)
{
    // At least 1, so that the nearest sample read, xm, is the one just written and not a slot
    // before it.
    const float dd = d >= 1.0f ? d : 1.0f;
    const int64_t o = int64_t(dd);
    if (uint64_t(o + 2) > ring.size())
        rings.ask(uint64_t(o + 2));
    // After the write the sample just written is at(1); x0 is o frames older.
    const double xm = ring.at(o), x0 = ring.at(o + 1), x1 = ring.at(o + 2), x2 = ring.at(o + 3);
    // A cubic through four neighbours, running from x0 at t = 0 to x1 at t = 1. A length of 10.25
    // reads at(10) to at(13) and lands a quarter of the way from at(11) to at(12); a whole length
    // returns x0 itself.
    const double t = double(dd) - double(o);
    return ((((x0 - x1) * 1.5 + (x2 - xm) * 0.5) * t + (xm - 2.5 * x0 + 2.0 * x1 - 0.5 * x2)) * t +
            (x1 - xm) * 0.5) *
               t +
           x0;
}

void SampleDelayFilter::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    float* out = getSampleOut(0);
    DelayRing* ring = rings.adopt();
    if (!ring)
    {
        // Until a ring can be adopted the output is silent, and the request is repeated at each
        // block.
        rings.ask(DelayRing::kInitialSize);
        std::fill_n(out, frames, 0.0f);
        return;
    }
    const float* in = getSampleIn(0);
    const float* lengths = getSampleIn(1);
    // The third input exists only in modules that added it; the two-input allpass gets 0 and
    // ignores it.
    const float* frequency =
        getChannelCount(ChannelDirectionInput, ChannelKindAudio) > 2 ? getSampleIn(2) : nullptr;
    for (uint32_t n = 0; n < frames; ++n)
        out[n] = frame(*ring, in[n], limitedSamples(lengths[n]), frequency ? frequency[n] : 0.0f);
    // The ring and the state are cleared together, as either could carry the bad value back into
    // the other.
    if (!stateFinite())
    {
        ring->clear();
        clearState();
    }
}

void SampleDelayFilter::computeValues()
{
    DelayRing* ring = rings.adopt();
    if (!ring)
    {
        rings.ask(DelayRing::kInitialSize);
        outputValue(0) = 0.0f;
        return;
    }
    const bool withFrequency = getChannelCount(ChannelDirectionInput, ChannelKindAudio) > 2;
    outputValue(0) = frame(*ring, getInputValue(0), limitedSamples(getInputValue(1)),
                           withFrequency ? getInputValue(2) : 0.0f);
    if (!stateFinite())
    {
        ring->clear();
        clearState();
    }
}

CombFilter2::CombFilter2()
{
    setTypeName("Comb Filter 2");
    addAudioInputs(3);
    addAudioOutputs(1);
    addNumber(0, "Feedback").range(0.0, 1.0).step(0.01).decimals(3).unit("x").defaultValue(0.5);
}

void CombFilter2::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated || id == 0)
        feedback.store(limitedParameter(getParameterNumber(0), 0.0, 1.0, 0.0), std::memory_order_release);
}

void SampleDelayFilter::nameChannels()
{
    nameInput(1, "Delay Length (in samples) [0, 65535]");
}

void CombFilter2::nameChannels()
{
    const DSPInfo* dsp = getDSPInfo();
    SampleDelayFilter::nameChannels();
    setChannelName(ChannelDirectionInput, 2,
                   withNyquistRange("Filter Frequency Input (Hz)", dsp ? dsp->nyquist : 0.0));
}

bool CombFilter2::stateFinite() const
{
    return std::isfinite(y);
}

float CombFilter2::frame(DelayRing& ring, float x, float d, float f)
{
    const DSPInfo& dsp = *getDSPInfo();
    // Feedback tap, before this frame's write: e writes ago counting it.
    const int64_t e = d > 0.0f ? int64_t(d) : 0;
    if (uint64_t(e) > ring.size())
        ask(uint64_t(e));
    const double s = ring.at(e);
    const float v = static_cast<float>(s * feedback.load(std::memory_order_relaxed) + x);
    // The pole c^2 stays within the unit circle for f in [0, Fs]; 0, below
    // and NaN mean no damping.
    if (!(f > 0.0f))
        f = dsp.nyquistFloat;
    else if (double(f) > dsp.sampleRate)
        f = float(dsp.sampleRate);
    // At 48000 Hz, 12000 Hz gives c = 0.5 and p = 0.25, so y takes 75 % of the new value. At half
    // the rate c is 0 and y is v; above it p grows again, and 36000 Hz acts like 12000.
    const double c = 1.0 - f * 2.0 * dsp.samplePeriod;
    const double p = c * c;
    y = (1.0 - p) * v + p * y;
    // The damped value goes into the ring, so each pass through the loop is filtered again. It has
    // to be written before outputTap, which counts this write.
    ring.write(static_cast<float>(y));
    return static_cast<float>(outputTap(ring, d));
}

AllpassFilter2::AllpassFilter2()
{
    setTypeName("Allpass Filter 2");
    addAudioInputs(2);
    addAudioOutputs(1);
}

bool AllpassFilter2::stateFinite() const
{
    // Both are used by the next frame, so either one alone could spoil it.
    return std::isfinite(u) && std::isfinite(y);
}

float AllpassFilter2::frame(DelayRing& ring, float x, float d, float)
{
    ring.write(x);
    const float v = static_cast<float>(outputTap(ring, d));
    const double m = std::trunc(double(d));
    // The fraction plus 1, raised once more if below 0.5, as a negative length can cause. So r
    // lies in [0.5, 2) and a within a third of 0, well inside the unit circle. A length of 2.75
    // gives r = 1.75 and a = -0.273; a whole one gives a = 0, and the output is the previous tap.
    float r = static_cast<float>(d - m) + 1.0f;
    if (!(r >= 0.5f))
        r = r + 1.0f;
    const double a = (1.0 - r) / (1.0 + r);
    const float output = static_cast<float>(u - a * y + v * a);
    // Stored only now, because the output is computed from the previous tap u and the previous
    // output y.
    y = output;
    u = v;
    return output;
}

} // namespace zentor
