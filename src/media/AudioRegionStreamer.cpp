/*
 * Turns one block's span in beats into runs of output samples. read lets setPosition cut the span
 * into per-segment pieces, maps each piece's start from beats to a source frame, picks a fade
 * state and passes the run, per channel, to resample or to that channel's StretchEngine. The fade
 * gains, the engines' voice positions and the last segment carry over between calls, so
 * consecutive blocks join without a step. Segments have to be set first; with none, read gives
 * silence. Changing them drops the cached search and the last segment.
 */
#include "media/AudioRegionStreamer.h"

#include "foundation/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <type_traits>

namespace zentor
{

namespace
{

// Repeated subtraction in setPosition can leave a tiny rest; at or below this it counts as used up
// and opens no further span.
constexpr double kSmallestSpan = 1e-8;
constexpr int64_t kMarginBefore = 2;
constexpr int64_t kMarginAfter = 39;
constexpr double kPi = 3.14159265358979323846;

// The gain factor per sample that brings a fade to 1 % after 6 ms: at 48000 Hz that is 288 samples
// and a factor of about 0.984.
float fadeCoefficientFor(double sampleRate)
{
    return float(std::exp(std::log(0.01) / (sampleRate * 0.006)));
}

// The taps around floor(x) that each kind reads.
struct Taps
{
    int64_t low;
    int64_t high;
};
// These offsets must cover what interpolated reads for the same kind, because resample drops its
// bounds checks on the strength of them. Rounding reads floor(x + 0.5), which is floor(x) or the
// frame after it, hence 0 to 1.
Taps tapsOf(int32_t kind)
{
    switch (kind)
    {
    case 1:
    case 2:
        return {0, 1};
    case 3:
    case 4:
        return {-1, 2};
    case 5:
        return {-2, 3};
    default:
        return {0, 0};
    }
}

// The source with 0 outside its margins.
struct BoundedSource
{
    const float* data;
    int64_t frames;
    float operator[](int64_t index) const
    {
        // With 100 frames, indices -2 to 138 are read from memory and the rest give 0.
        return index >= -kMarginBefore && index < frames + kMarginAfter ? data[index] : 0.0f;
    }
};

// A fade gain that has fallen below 1e-30 is 0, before it turns denormal.
float settledGain(float gain)
{
    return gain < 1e-30f ? 0.0f : gain;
}

// Not-a-number fails both comparisons and so is rejected too. The bound keeps the later conversion
// to a 64-bit integer defined.
bool finite(double x)
{
    return x > -1e15 && x < 1e15;
}

// The floor of a finite x within the 64-bit range, without a library call.
[[gnu::always_inline]] inline int64_t floorToInt(double x)
{
    // The cast truncates toward zero, so negative fractions need one less: -1.25 gives -1, which
    // is greater than x, and becomes -2.
    const auto i = int64_t(x);
    return i - (double(i) > x ? 1 : 0);
}

template <int32_t Kind, class Source>
[[gnu::always_inline]] inline float interpolated(const Source& source, double x)
{
    // The finite test runs for the bounded source only; with a plain pointer the caller has to
    // have checked the range already.
    if constexpr (std::is_same_v<Source, BoundedSource>)
        if (!finite(x))
            return 0.0f;
    const int64_t i = floorToInt(x);
    const double t = x - double(i);
    auto p = [&](int64_t k) { return double(source[i + k]); };
    // Halves round upward: x = 2.5 reads frame 3 and x = -0.5 reads frame 0.
    if constexpr (Kind == 1)
        return float(source[floorToInt(x + 0.5)]);
    else if constexpr (Kind == 2)
        return float((p(1) - p(0)) * t + p(0));
    else if constexpr (Kind == 3)
    {
        // The nested form yields b at t = 0 and c at t = 1, so neighbouring intervals meet without
        // a step.
        const double a = p(-1), b = p(0), c = p(1), d = p(2);
        const double P = 6.0 * (c - b) + 2.0 * (a - d);
        const double Q = 15.0 * (b - c) + 5.0 * (d - a) + P * t;
        const double R = Q * t + 9.0 * (c - b) + 3.0 * (a - d);
        const double S = R * t + (c - 2.0 * b + a);
        const double U = S * t + (c - a);
        return float(U * (t / 2.0) + b);
    }
    else if constexpr (Kind == 4)
    {
        // c1 is the slope at b, half the distance between its two neighbours; the cubic reaches c
        // at t = 1.
        const double a = p(-1), b = p(0), c = p(1), d = p(2);
        const double c1 = 0.5 * (c - a);
        const double c2 = a - 2.5 * b + 2.0 * c - 0.5 * d;
        const double c3 = 1.5 * (b - c) + 0.5 * (d - a);
        return float(((c3 * t + c2) * t + c1) * t + b);
    }
    else if constexpr (Kind == 5)
    {
        // Mind the names: e is the tap at -2 and f the one at 3, around a to d at -1 to 2. At t =
        // 1 the terms of inner sum to 24 (c - b), which the factor 1/24 turns into c, to within
        // rounding.
        const double e = p(-2), a = p(-1), b = p(0), c = p(1), d = p(2), f = p(3);
        const double inner =
            16.0 * (c - a) + 2.0 * (e - d) +
            t * (16.0 * (c + a) - e - 30.0 * b - d +
                 t * (66.0 * c - 70.0 * b - 33.0 * d + 39.0 * a + 7.0 * f - 9.0 * e +
                      t * (126.0 * b - 124.0 * c + 61.0 * d - 64.0 * a - 12.0 * f + 13.0 * e +
                           t * (25.0 * (a - d) + 50.0 * (c - b) + 5.0 * (f - e)))));
        return float(b + t * double(1.0f / 24.0f) * inner);
    }
    else
        return float(p(0));
}

// Calls run with the kind as a constant.
template <class Run> void withKind(int32_t kind, Run&& run)
{
    // The choice is made once per run, so the sample loop holds no switch. Kinds outside 1 to 5
    // run as truncation, matching the default of tapsOf.
    switch (kind)
    {
    case 1:
        run(std::integral_constant<int32_t, 1>());
        break;
    case 2:
        run(std::integral_constant<int32_t, 2>());
        break;
    case 3:
        run(std::integral_constant<int32_t, 3>());
        break;
    case 4:
        run(std::integral_constant<int32_t, 4>());
        break;
    case 5:
        run(std::integral_constant<int32_t, 5>());
        break;
    default:
        run(std::integral_constant<int32_t, 0>());
        break;
    }
}

// One run of the resampling read: fades out in state 2, else in from silence.
template <int32_t Kind, class Source>
void resampleRun(const Source& source, double x, double step, int32_t samples, float* out, bool fadeOut,
                 float& gain, float coefficient)
{
    // A local copy, since gain is a float reference that out might alias, which would force a load
    // and a store for each sample.
    float g = gain;
    int32_t k = 0;
    if (fadeOut)
        for (; k < samples; ++k, x += step)
        {
            out[k] = interpolated<Kind>(source, x) * g;
            g = settledGain(g * coefficient);
        }
    else
    {
        // The gain is what is still missing from full level: at 1 the output is silent, at 0 the
        // fade is over and the plain loop below takes the rest. A fade unfinished at the end of a
        // run goes on in the next through gain.
        for (; k < samples && g != 0.0f; ++k, x += step)
        {
            out[k] = interpolated<Kind>(source, x) * (1.0f - g);
            // Below 2^-26, 1 - g is 1 in single precision: the fade is over.
            g = g * coefficient;
            // Setting exactly 0 is what ends the loop above. From 1 at 48000 Hz this takes about
            // 1130 samples.
            if (g < 0x1p-26f)
                g = 0.0f;
        }
        for (; k < samples; ++k, x += step)
            out[k] = interpolated<Kind>(source, x);
    }
    gain = g;
}

void postNumberLine(char kind, const char* text, double number)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%g", number);
    postLogLine(kind, {text, buffer});
}

} // namespace

// Works on the bare pointer, so neither the range nor a non-finite x is checked here. For source
// values 0 and 10, x = 0.25 and kind 2 give 2.5.
float interpolateRegionSample(const float* source, double x, int32_t kind)
{
    float value = 0.0f;
    withKind(kind, [&](auto constant) { value = interpolated<decltype(constant)::value>(source, x); });
    return value;
}

StretchEngine::StretchEngine(double sampleRate)
    : windowStep(kPi / 800.0), fadeCoefficient(fadeCoefficientFor(sampleRate))
{
}

// Takes an even count of at least 2, as AudioRegionStreamer::setGrainSize provides. Voice B starts
// half a grain behind, so with 800 samples it first wraps at sample 1200, when voice A is at phase
// 400.
void StretchEngine::setGrainSize(int32_t samples)
{
    grain = samples;
    windowStep = kPi / samples;
    halfGrain = samples / 2;
    phaseB = -double(samples / 2);
    phaseA = 0.0;
    restart = true;
}

void StretchEngine::process(const RegionSegment& segment, int32_t channel, double x, double s,
                            int32_t samples, float* out, int32_t fade)
{
    const BoundedSource source{segment.channelData[channel], segment.sourceFrames};
    const double end = segment.sourceEnd;
    // The source distance between two grain starts of voice A: a stretch step of 1.5 with a grain
    // of 800 gives 1200 frames.
    const double advance = s * grain;
    if (restart || fade == 1)
    {
        restart = false;
        positionA = x;
        positionB = x - halfGrain + advance / 2.0;
        // A zero advance has no grain grid, so the index falls back to 0. With x = 3000 and an
        // advance of 1200 the index is 2, and the next grain starts at frame 3600.
        const double index = advance != 0.0 ? x / advance : 0.0;
        grainIndex = finite(index) ? int64_t(index) : 0;
    }
    // The voices move at the pitch's rate, not at s; s only sets how far apart the grains start.
    // This keeps pitch independent of tempo.
    const double step = readStep(segment.baseReadRate);
    auto linear = [&](double position)
    {
        if (!finite(position))
            return 0.0f;
        const double whole = std::floor(position);
        const auto i = int64_t(whole);
        const double t = position - whole;
        return float((double(source[i + 1]) - source[i]) * t + source[i]);
    };
    for (int32_t k = 0; k < samples; ++k)
    {
        // The weights sin² and 1 - sin² add up to 1, so the crossfade keeps the level of a steady
        // signal. Each voice jumps where its own weight is 0: A at phase 0, B when A is at half a
        // grain.
        const float window = std::sin(float(windowStep * phaseA));
        const float w = window * window;
        const float a = positionA <= end ? linear(positionA) * w : 0.0f;
        const float b = positionB <= end && positionB >= 0.0 ? linear(positionB) * (1.0f - w) : 0.0f;
        out[k] = (a + b) * (1.0f - fadeGain);
        fadeGain = settledGain(fadeGain * fadeCoefficient);
        positionA += step;
        positionB += step;
        phaseA += 1.0;
        if (phaseA >= grain)
        {
            phaseA = 0.0;
            ++grainIndex;
            // Computed from the index instead of added up, so rounding errors do not pile up over
            // many grains.
            positionA = double(grainIndex) * advance;
        }
        phaseB += 1.0;
        if (phaseB >= grain)
        {
            phaseB = 0.0;
            // Here voice A is half a grain in. At a read step of 1, taking off half a grain gives
            // A's grain start, and half the advance puts B midway to A's next one.
            positionB = positionA - halfGrain + advance / 2.0;
        }
    }
}

// The span list gets its full size here, so that setPosition can fill it without allocating.
AudioRegionStreamer::AudioRegionStreamer(double sampleRate)
    : spans(size_t(kMaxSpans)), engines{StretchEngine(sampleRate), StretchEngine(sampleRate)},
      fadeCoefficient(fadeCoefficientFor(sampleRate))
{
}

void AudioRegionStreamer::setSegments(const RegionSegments& given)
{
    segments.clear();
    segments.reserve(given.size());
    for (const auto& [key, segment] : given)
    {
        segments.push_back(segment);
        segments.back().start = key;
    }
    segmentsChanged();
}

void AudioRegionStreamer::reserveSegments(size_t count)
{
    segments.reserve(count);
}

void AudioRegionStreamer::setSegments(const RegionSegment* list, size_t count)
{
    // Staying within the capacity keeps assign from reallocating. The list must not point into
    // segments itself, which is overwritten here.
    segments.assign(list, list + std::min(count, segments.capacity()));
    segmentsChanged();
}

// Both setters must end here: spans and lastSegment point into the old contents. An index of
// size() forces a new search, and the null lastSegment makes the next read start with a fade.
// Spans are valid again only after the next setPosition.
void AudioRegionStreamer::segmentsChanged()
{
    found = after = segments.size();
    lastSegment = nullptr;
    regionLength = segments.empty() ? 0.0 : segments.back().start + segments.back().length;
}

// Equal-tempered: 1200 cents double the ratio to 2, -1200 halve it to 0.5. Only the overlap-add
// read uses it.
void AudioRegionStreamer::setPitchShift(float cents)
{
    const float ratio = std::pow(2.0f, cents * (1.0f / 1200.0f));
    for (StretchEngine& engine : engines)
        engine.setPitchRatio(ratio);
}

void AudioRegionStreamer::setGrainSize(double samples)
{
    // Below 2 (or not a number) the window step would divide by zero.
    int32_t n = 2;
    // Not-a-number fails this test and keeps 2; the upper limit keeps the cast inside the 32-bit
    // range.
    if (samples >= 2.0)
        n = int32_t(std::min(std::trunc(samples), 1e8));
    // An even grain makes samples / 2 exact: 801.7 becomes 801, then 802 with halves of 401.
    if (n % 2 != 0)
        ++n;
    for (StretchEngine& engine : engines)
        engine.setGrainSize(n);
}

// Walks forward from position and wraps to the first segment after the last. With segments at 0
// and 4, both 4 beats long, position 7.5 and span 1 give half a beat of the second, then half a
// beat of the first from position 0.
int32_t AudioRegionStreamer::setPosition(double span, double position)
{
    if (segments.empty())
        return 0;
    // The segment of the last block usually holds this one's start too.
    const size_t none = segments.size();
    if (found == none || position < segments[found].start ||
        (after != none && position >= segments[after].start))
    {
        // With starts 0, 4 and 8, position 5 gives after = 2 and found = 1. A position before the
        // first start still uses segment 0.
        after = size_t(std::upper_bound(segments.begin(), segments.end(), position,
                                        [](double x, const RegionSegment& segment)
                                        { return x < segment.start; }) -
                       segments.begin());
        found = after;
        if (found != 0)
            --found;
        else
            after = found + 1;
    }
    // The walk moves a copy, so the cached segment stays the one where the block began.
    auto current = found;
    // Written as a negation so that a span that is not a number also yields no spans.
    if (!(span > kSmallestSpan))
        return 0;
    double remaining = span;
    int32_t count = 0;
    while (remaining > kSmallestSpan && count < kMaxSpans)
    {
        const RegionSegment& segment = segments[current];
        const double end = segment.start + segment.length;
        const bool endsInside = position + remaining <= end;
        // A position already past the segment's end gives a zero length, not a negative one, and
        // the walk goes on to the next segment.
        const double length = endsInside ? remaining : std::max(0.0, end - position);
        spans[size_t(count++)] = SegmentSpan{&segment, position, position == 0.0, length};
        position += length;
        remaining -= length;
        if (!endsInside && ++current == none)
        {
            current = 0;
            position = 0.0;
        }
    }
    // The list filled up first: a region of 0.01 beats would need 200 entries for a span of 2
    // beats. Returning 0 makes read output silence.
    if (remaining > kSmallestSpan)
    {
        postLogLine('E', {"AudioRegionStreamer::setPosition OUCH, too many segments"});
        return 0;
    }
    return count;
}

void AudioRegionStreamer::resample(const RegionSegment& segment, int32_t channel, double x, double step,
                                   int32_t samples, float* out, int32_t fade)
{
    float& gain = fadeGain[channel ? 1 : 0];
    // State 1 then starts from silence and state 2 from full level; state 0 keeps the gain where
    // the previous run left it.
    if (fade == 1 || fade == 2)
        gain = 1.0f;
    const float* data = segment.channelData[channel];
    const Taps taps = tapsOf(interpolation);
    const double last = x + double(samples > 0 ? samples - 1 : 0) * step;
    // Ordered here because the step is negative when a segment's source end lies before its start.
    const double low = std::min(x, last), high = std::max(x, last);
    // One sample of slack for the accumulated steps.
    const bool inside = finite(low) && finite(high) &&
                        int64_t(std::floor(low)) + taps.low - 1 >= -kMarginBefore &&
                        int64_t(std::floor(high)) + taps.high + 1 < segment.sourceFrames + kMarginAfter;
    // Both sources give the same samples inside the margins; the plain pointer only saves the test
    // per tap. At x = 0 and a positive step, kind 4 needs index -2 with the slack and may pass,
    // while kind 5 needs -3 and takes this one.
    const BoundedSource bounded{data, segment.sourceFrames};
    withKind(interpolation,
             [&](auto constant)
             {
                 constexpr int32_t kind = decltype(constant)::value;
                 if (inside)
                     resampleRun<kind>(data, x, step, samples, out, fade == 2, gain, fadeCoefficient);
                 else
                     resampleRun<kind>(bounded, x, step, samples, out, fade == 2, gain, fadeCoefficient);
             });
}

void AudioRegionStreamer::read(float* left, float* right, int32_t frames, double span, double position)
{
    float* outputs[2] = {left, right};
    const int32_t count = setPosition(span, position);
    int32_t done = 0;
    double carry = 0.0;
    for (int32_t i = 0; i < count; ++i)
    {
        const SegmentSpan& entry = spans[size_t(i)];
        const RegionSegment& segment = *entry.segment;
        // When the block reaches a second span, the first run fades out from its first sample and
        // the following one fades in.
        if (i == 0 && count >= 2)
            fadeState = 2;
        else if (entry.atRegionStart || &segment != lastSegment || stretchType != lastStretchType)
            fadeState = 1;
        else
            fadeState = 0;
        lastSegment = &segment;
        lastStretchType = stretchType;

        const double exact = double(frames) * entry.length / span;
        // The carry hands the last rounding error to the next span. 100 frames over three equal
        // spans of 33.33 give 33, 34 and 33.
        auto samples = int32_t(std::max(0.0, std::floor(exact + 0.5 + carry)));
        carry = exact - samples;
        // Without this cut a rounded-up run would write past the end of the outputs.
        if (done + samples > frames)
        {
            postNumberLine('I', "CORRECTING:", double(done + samples - frames));
            samples = frames - done;
        }
        if (segment.muted || (stretchType != 0 && stretchType != 1))
        {
            for (float* out : outputs)
                if (out)
                    std::fill(out + done, out + done + samples, 0.0f);
        }
        else
        {
            const double sourceLength = segment.sourceEnd - segment.sourceStart;
            // Beats map linearly to frames: in a segment at 4 with length 4 and source 0 to 96000,
            // position 5 gives frame 24000.
            const double x = segment.length > 0.0 ? segment.sourceStart + (entry.position - segment.start) /
                                                                              segment.length * sourceLength
                                                  : segment.sourceStart;
            readPosition = x;
            if (x > segment.sourceEnd)
            {
                char text[96];
                std::snprintf(text, sizeof(text), "%g pos:%g", span, position);
                postLogLine('E', {"ARS ramPos > ram->b len", text});
            }
            // Divides by the exact sample count, not the rounded one, so that the pitch does not
            // waver with the rounding from span to span.
            const double step = exact > 0.0 && segment.length > 0.0
                                    ? sourceLength * entry.length / segment.length / exact
                                    : 0.0;
            for (int32_t channel = 0; channel < 2; ++channel)
            {
                float* out = outputs[channel];
                if (!out)
                    continue;
                if (!segment.channelData[channel])
                    std::fill(out + done, out + done + samples, 0.0f);
                else if (stretchType == 0)
                    resample(segment, channel, x, step, samples, out + done, fadeState);
                else
                    engines[channel].process(segment, channel, x, step, samples, out + done, fadeState);
            }
        }
        done += samples;
    }
    // Covers the whole block when there were no spans, and otherwise any samples that rounding
    // left over.
    for (float* out : outputs)
        if (out && done < frames)
            std::fill(out + done, out + frames, 0.0f);
}

} // namespace zentor
