#pragma once
// Renders a looped region of segments of an in-memory audio file in musical
// time. The looper places each segment at a start and length in beats and
// calls read once a block with the block's span in beats; the streamer finds
// the spans the block covers and fills each from its segment by a resampling
// read (pitch follows tempo), a two-voice overlap-add (pitch kept, shiftable)
// or silence, smoothing segment changes with 6 ms exponential fades.
//
// Reads stay within the margins of the file's arrays (2 samples before the
// first frame, 39 after the last): a tap beyond them reads 0. Used by one
// looper, from its processing and its parameter handling; no lock. read
// allocates, locks and writes nothing but the outputs: its log lines are
// posted (foundation/Log.h).

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace zentor
{

struct RegionSegment
{
    int32_t muted = 0;
    // Beats inside the region.
    double length = 0.0;
    double start = 0.0;
    // The source samples of the two channels (the first real frame).
    const float* channelData[2] = {nullptr, nullptr};
    // The frames behind channelData; reads outside -2 .. frames + 38 give 0.
    int64_t sourceFrames = 0;
    // The part of the source the segment plays, in frames.
    double sourceStart = 0.0;
    double sourceEnd = 0.0;
    // Source frames per output sample at zero pitch shift (overlap-add).
    double baseReadRate = 1.0;
};

// Keyed by start position in beats.
using RegionSegments = std::map<double, RegionSegment>;

struct SegmentSpan
{
    const RegionSegment* segment = nullptr;
    double position = 0.0;
    bool atRegionStart = false;
    double length = 0.0;
};

// Interpolation kinds: 0 truncation, 1 rounding, 2 2-point linear,
// 3 4-point spline, 4 4-point hermite, 5 6-point spline. The value at x of
// source, which must hold the taps around x. Named apart from the modules'
// interpolateSample (modules/audiofile/SampleInterpolation.h), whose inline
// definitions it would otherwise replace at link time.
float interpolateRegionSample(const float* source, double x, int32_t kind);

// The overlap-add voices of one channel.
class StretchEngine
{
public:
    explicit StretchEngine(double sampleRate);

    void setGrainSize(int32_t samples);
    void setPitchRatio(float ratio) { pitchRatio = ratio; }
    double getGrainSize() const { return grain; }
    double getHalfGrain() const { return halfGrain; }
    double getWindowStep() const { return windowStep; }
    float getPitchRatio() const { return pitchRatio; }
    // Source frames a voice moves per output sample.
    double readStep(double baseReadRate) const { return baseReadRate * pitchRatio; }

    // samples outputs from source position x with stretch step s; voices
    // beyond end (or, voice B, below 0) are silent.
    void process(const RegionSegment& segment, int32_t channel, double x, double s, int32_t samples,
                 float* out, int32_t fadeState);

private:
    double grain = 800.0;
    double windowStep = 0.0;
    double halfGrain = 400.0;
    double phaseA = 0.0;
    int64_t grainIndex = 0;
    double phaseB = -400.0;
    float pitchRatio = 1.0f;
    double positionA = 0.0;
    double positionB = 0.0;
    bool restart = true;
    float fadeGain = 1.0f;
    float fadeCoefficient = 1.0f;
};

class AudioRegionStreamer
{
public:
    static constexpr int32_t kMaxSpans = 100;

    explicit AudioRegionStreamer(double sampleRate);
    AudioRegionStreamer(const AudioRegionStreamer&) = delete;
    AudioRegionStreamer& operator=(const AudioRegionStreamer&) = delete;

    // Copies the segments (not on the processing thread: it allocates),
    // rewrites each start from its key and sets the region length to the end
    // of the last one.
    void setSegments(const RegionSegments& segments);
    // Room for that many segments, so that the list form below allocates
    // nothing. Not on the processing thread.
    void reserveSegments(size_t count);
    // The list form: count segments in ascending order of their starts
    // (taken as given), at most the reserved room (more are dropped). The
    // region length is the end of the last one. Allocates nothing: usable on
    // the processing thread.
    void setSegments(const RegionSegment* list, size_t count);
    size_t getSegmentCount() const { return segments.size(); }
    const RegionSegment& getSegment(size_t index) const { return segments[index]; }
    double getLength() const { return regionLength; }
    double getReadPosition() const { return readPosition; }

    // 0 resampling read, 1 overlap-add, 2 silence.
    void setStretchType(int32_t type) { stretchType = type; }
    void setInterpolation(int32_t kind) { interpolation = kind; }
    void setPitchShift(float cents);
    // Truncated, made even, at least 2.
    void setGrainSize(double samples);
    const StretchEngine& getStretchEngine(int32_t channel) const { return engines[channel ? 1 : 0]; }

    // Fills the span list; the number of spans (0 for a span of 1e-8 beats
    // or less, or one needing more than 100).
    int32_t setPosition(double span, double position);
    const SegmentSpan& getSpan(int32_t index) const { return spans[size_t(index)]; }

    // Renders frames samples of the region from position (beats) over span
    // beats into left and right (either may be null); silence when no span.
    void read(float* left, float* right, int32_t frames, double span, double position);

private:
    void segmentsChanged();
    void resample(const RegionSegment& segment, int32_t channel, double x, double step, int32_t samples,
                  float* out, int32_t fadeState);

    int32_t stretchType = 0;
    int32_t interpolation = 0;
    double regionLength = 0.0;
    std::vector<SegmentSpan> spans;
    // In ascending order of their starts.
    std::vector<RegionSegment> segments;
    // The segment the last search found and the one after it (indices;
    // segments.size() for none).
    size_t found = 0;
    size_t after = 0;
    StretchEngine engines[2];
    const RegionSegment* lastSegment = nullptr;
    int32_t lastStretchType = -1;
    // One fade per channel: the channels are rendered one after the other.
    float fadeGain[2] = {1.0f, 1.0f};
    float fadeCoefficient = 1.0f;
    int32_t fadeState = 0;
    double readPosition = 0.0;
};

} // namespace zentor
