// The looped region streamer against closed forms: the interpolators, the
// split of a block between spans, the fades, pitch and grain settings, and
// reads that stay inside the file's margins.

#include "media/AudioRegionStreamer.h"
#include "media/ZxAudioFile.h"
#include "support/LogCapture.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace zentor::test
{
namespace
{

// Checks the streamer's output sample by sample against formulas worked out here. Segments are
// keyed by their start in beats and point into a ZxAudioFile; setSegments hands them over, and
// read(left, right, frames, beats, position) renders a stretch of the loop. Most sources are
// constant 1, so the output is the gain itself and fades can be compared directly. Output buffers
// are often prefilled with 7 to prove that silence is written and not just left behind. The last
// two tests run the same calls inside a RealtimeSection, where an allocation or a lock would be
// counted.
constexpr double kRate = 48000.0;

double fadeCoefficient()
{
    // The coefficient is the 288th root of 0.01, as 48000 * 0.006 = 288: a fade has 1 percent left
    // after 288 samples. That makes it about 0.9841 per sample. The trip through float drops the
    // digits that single precision cannot hold before the powers are taken.
    return double(float(std::exp(std::log(0.01) / (kRate * 0.006))));
}

RegionSegment segmentOf(const ZxAudioFile& file, double length, double sourceStart, double sourceEnd)
{
    RegionSegment segment;
    segment.length = length;
    // A raw pointer into the file's own samples: the file has to outlive the segment and the
    // streamer that reads it. Only channel 0 is filled here; tests that need a second channel set
    // it themselves.
    segment.channelData[0] = file.getChannelData(0);
    segment.sourceFrames = file.getNumFrames();
    segment.sourceStart = sourceStart;
    segment.sourceEnd = sourceEnd;
    return segment;
}

TEST(AudioRegionStreamer, TheSixInterpolatorsMatchTheirClosedForms)
{
    // The ramp shows whether a kind reproduces a straight line. The impulse shows the weight that
    // the sample at the base position gets. Index 10 leaves neighbours on both sides for the kinds
    // that read more than two points.
    std::vector<float> line(64), impulse(64, 0.0f);
    for (size_t k = 0; k < line.size(); ++k)
        line[k] = float(k);
    impulse[10] = 1.0f;
    for (double t : {0.0, 0.25, 0.5, 0.99})
    {
        const double x = 10.0 + t;
        // Kind 0 takes the sample below and kind 1 the nearest, with 0.5 going up. The other four
        // must return x itself on a straight line.
        const double onLine[6] = {10.0, t < 0.5 ? 10.0 : 11.0, x, x, x, x};
        // The weight of sample 10 at offset t. For t = 0.5, kind 2 gives 0.5, kinds 3 and 4 both
        // give 0.5625 and kind 5 gives about 0.5859.
        const double onImpulse[6] = {
            1.0,
            t < 0.5 ? 1.0 : 0.0,
            1.0 - t,
            1.0 - t * t - 4.5 * t * t * t + 7.5 * std::pow(t, 4) - 3.0 * std::pow(t, 5),
            1.5 * t * t * t - 2.5 * t * t + 1.0,
            1.0 + (-30.0 * t * t - 70.0 * t * t * t + 126.0 * std::pow(t, 4) - 50.0 * std::pow(t, 5)) / 24.0,
        };
        for (int32_t kind = 0; kind < 6; ++kind)
        {
            // The tolerance is wider than for the impulse because values around 10 carry larger
            // float rounding than values up to 1.
            EXPECT_NEAR(interpolateRegionSample(line.data(), x, kind), onLine[kind], 2e-5)
                << kind << " at " << t;
            EXPECT_NEAR(interpolateRegionSample(impulse.data(), x, kind), onImpulse[kind], 1e-6)
                << kind << " at " << t;
        }
    }
}

TEST(AudioRegionStreamer, ABlockSplitsBetweenSpansWithTheRoundingCarried)
{
    const ZxAudioFile ones("/ars/ones", kRate, {std::vector<float>(1024, 1.0f)});
    RegionSegments segments;
    segments[0.0] = segmentOf(ones, 100.5, 0.0, 100.5);
    segments[100.5] = segmentOf(ones, 1000.0, 0.0, 1000.0);
    // Muted, so the split shows up as the sample where the output turns to exact zero.
    segments[100.5].muted = 1;
    AudioRegionStreamer streamer(kRate);
    streamer.setSegments(segments);
    EXPECT_DOUBLE_EQ(streamer.getLength(), 1100.5);
    std::vector<float> out(256, 7.0f);
    // 256 samples for 256 beats, so one beat is one sample and the lengths below can be read as
    // samples.
    streamer.read(out.data(), nullptr, 256, 256.0, 0.0);
    const double c = fadeCoefficient();
    // 100.5 samples round to 101. The half is carried over, so the next span gets 155 and not 156,
    // and the block adds up to 256. This span reaches the end of its segment within the block, so
    // it fades out from full level.
    for (size_t k = 0; k < 101; ++k)
        ASSERT_NEAR(out[k], std::pow(c, double(k)), 1e-5) << "the first part fades out, sample " << k;
    for (size_t k = 101; k < 256; ++k)
        ASSERT_EQ(out[k], 0.0f) << "the muted part has 155 samples, sample " << k;
    EXPECT_EQ(streamer.setPosition(256.0, 0.0), 2);
    // The spans keep their unrounded lengths in beats, 100.5 + 155.5 = 256; whole samples appear
    // only when the block is rendered.
    EXPECT_DOUBLE_EQ(streamer.getSpan(0).length, 100.5);
    EXPECT_DOUBLE_EQ(streamer.getSpan(1).length, 155.5);
}

TEST(AudioRegionStreamer, FadesAtTheStartASteadyBlockABoundaryAndTheWrap)
{
    const ZxAudioFile ones("/ars/ones", kRate, {std::vector<float>(1024, 1.0f)});
    RegionSegments segments;
    // Each segment maps 2 beats to 128 source frames. With 64 samples per beat the source advances
    // one frame per sample. The region is 4 beats long and wraps there.
    segments[0.0] = segmentOf(ones, 2.0, 0.0, 128.0);
    segments[2.0] = segmentOf(ones, 2.0, 128.0, 256.0);
    AudioRegionStreamer streamer(kRate);
    streamer.setInterpolation(4);
    streamer.setSegments(segments);
    const double c = fadeCoefficient();
    auto fadeIn = [&](int32_t k) { return 1.0 - std::pow(c, k); };
    auto fadeOut = [&](int32_t k) { return std::pow(c, k); };
    struct Case
    {
        const char* name;
        double position;
        std::function<double(int32_t)> expected;
    };
    // The rows share one streamer and run in this order. "steady" goes on at 64 + k after the 64
    // samples of the first block, and the last row goes on at 32 + k after the 32 samples played
    // behind the wrap. At the boundary the gain falls to about 0.61 at k = 31, then starts again
    // from 0 at k = 32.
    const std::vector<Case> cases = {
        {"region start", 0.0, fadeIn},
        {"steady", 1.0, [&](int32_t k) { return fadeIn(64 + k); }},
        {"boundary", 1.5, [&](int32_t k) { return k < 32 ? fadeOut(k) : fadeIn(k - 32); }},
        {"wrap", 3.5, [&](int32_t k) { return k < 32 ? fadeOut(k) : fadeIn(k - 32); }},
        {"back inside the first segment", 0.5, [&](int32_t k) { return fadeIn(32 + k); }},
    };
    for (const Case& block : cases)
    {
        std::vector<float> out(64, 7.0f);
        streamer.read(out.data(), nullptr, 64, 1.0, block.position);
        for (int32_t k = 0; k < 64; ++k)
            ASSERT_NEAR(out[size_t(k)], block.expected(k), 2e-5) << block.name << " sample " << k;
    }
}

TEST(AudioRegionStreamer, PitchAndGrainSettingsReachBothEngines)
{
    AudioRegionStreamer streamer(kRate);
    struct PitchCase
    {
        float cents;
        double step;
    };
    // The step is 2^(cents / 1200), so an octave up reads twice as fast and an octave down half as
    // fast.
    for (const PitchCase& c : {PitchCase{1200.0f, 2.0}, PitchCase{-1200.0f, 0.5}, PitchCase{0.0f, 1.0}})
    {
        streamer.setPitchShift(c.cents);
        for (int32_t channel : {0, 1})
            EXPECT_NEAR(streamer.getStretchEngine(channel).readStep(1.0), c.step, 1e-6) << c.cents;
    }
    struct GrainCase
    {
        double asked;
        double grain;
    };
    // The size is cut to a whole number, raised to the next even one and kept at 2 or more. So 801
    // becomes 802, 800.7 becomes 800, and 0.2 and -7 both end at 2. An even size gives a whole
    // half grain, such as 401 for 802.
    for (const GrainCase& c : {GrainCase{801.0, 802.0}, GrainCase{800.7, 800.0}, GrainCase{1.0, 2.0},
                               GrainCase{0.2, 2.0}, GrainCase{-7.0, 2.0}})
    {
        streamer.setGrainSize(c.asked);
        for (int32_t channel : {0, 1})
        {
            const StretchEngine& engine = streamer.getStretchEngine(channel);
            EXPECT_EQ(engine.getGrainSize(), c.grain) << c.asked;
            EXPECT_EQ(engine.getHalfGrain(), c.grain / 2) << c.asked;
            EXPECT_DOUBLE_EQ(engine.getWindowStep(), M_PI / c.grain) << c.asked;
        }
    }

    const ZxAudioFile ones("/ars/ones", kRate, {std::vector<float>(4096, 1.0f)});
    RegionSegments segments;
    segments[0.0] = segmentOf(ones, 4.0, 0.0, 4000.0);
    streamer.setSegments(segments);
    // The engines still have the grain of 2 from the last row above, the smallest they accept,
    // when the stretching starts.
    streamer.setStretchType(1);
    std::vector<float> left(64), right(64);
    // Each block covers 0.05 beats, which is 50 source frames for 64 samples, and starts where the
    // one before it ended.
    for (int block = 0; block < 8; ++block)
        streamer.read(left.data(), right.data(), 64, 0.05, 0.05 * block);
    for (size_t k = 0; k < 64; ++k)
        ASSERT_TRUE(std::isfinite(left[k]) && std::isfinite(right[k])) << "grain 2 divides nothing by 0";
}

TEST(AudioRegionStreamer, NoSpanOrTooManyWriteSilence)
{
    const ZxAudioFile ones("/ars/ones", kRate, {std::vector<float>(1024, 1.0f)});
    RegionSegments many;
    // Segments of one beat each, so a read from position 0 crosses as many spans as it has beats.
    for (int k = 0; k < 200; ++k)
        many[double(k)] = segmentOf(ones, 1.0, 0.0, 4.0);
    AudioRegionStreamer streamer(kRate);
    streamer.setSegments(many);
    struct Case
    {
        const char* name;
        double span;
        bool ouch;
    };
    // 101 beats need one span more than fit: the whole block is silent and a line is logged.
    // Lengths of 1e-8 and below give silence without a line.
    for (const Case& c : {Case{"101 segments", 101.0, true}, Case{"1e-8 beats", 1e-8, false},
                          Case{"less", 1e-9, false}, Case{"none", 0.0, false}})
    {
        LogCapture log;
        std::vector<float> left(64, 7.0f), right(64, 7.0f);
        streamer.read(left.data(), right.data(), 64, c.span, 0.0);
        EXPECT_EQ(left, std::vector<float>(64, 0.0f)) << c.name;
        EXPECT_EQ(right, std::vector<float>(64, 0.0f)) << c.name;
        EXPECT_EQ(log.contains("AudioRegionStreamer::setPosition OUCH, too many segments"), c.ouch) << c.name;
    }
    // From 0.5 to 100.0 there is half a segment and then 99 whole ones: exactly 100 spans.
    EXPECT_EQ(streamer.setPosition(99.5, 0.5), 100) << "100 spans still fit";
}

TEST(AudioRegionStreamer, PositionsFarPastTheSourceReadNothingOutsideTheFile)
{
    const ZxAudioFile small("/ars/small", kRate, {std::vector<float>(16, 1.0f)});
    struct Case
    {
        const char* name;
        double sourceStart, sourceEnd;
        bool logged;
    };
    // Position 0.5 lies halfway between the two source ends, so these rows read near 5000000,
    // -5000000 and 5000000 in a file of 16 frames.
    for (const Case& c :
         {Case{"far past the end", 0.0, 1e7, false}, Case{"before the start", 0.0, -1e7, true},
          Case{"end before start", 1e7, 0.0, true}})
        for (int32_t type : {0, 1})
            for (int32_t kind = 0; kind < 6; ++kind)
            {
                RegionSegments segments;
                segments[0.0] = segmentOf(small, 1.0, c.sourceStart, c.sourceEnd);
                // A new streamer for each combination, so no fade or grain from an earlier one can
                // colour the result.
                AudioRegionStreamer streamer(kRate);
                streamer.setSegments(segments);
                streamer.setStretchType(type);
                streamer.setInterpolation(kind);
                LogCapture log;
                std::vector<float> out(64, 7.0f);
                streamer.read(out.data(), nullptr, 64, 0.25, 0.5);
                EXPECT_EQ(out, std::vector<float>(64, 0.0f))
                    << c.name << " type " << type << " kind " << kind;
                // Only the two rows whose source end lies below its start are logged. The text
                // repeats the 0.25 beats and the position 0.5 of the read call.
                EXPECT_EQ(log.contains("ARS ramPos > ram->b len0.25 pos:0.5"), c.logged)
                    << c.name << log.text();
            }
}

TEST(AudioRegionStreamer, ReadingAllocatesAndLocksNothingOnAnyPath)
{
    const ZxAudioFile ones("/ars/ones", kRate,
                           {std::vector<float>(1024, 1.0f), std::vector<float>(1024, 0.5f)});
    RegionSegments segments;
    for (int k = 0; k < 150; ++k)
    {
        // Every third segment runs far past its 1024 frames, and every seventh is muted, so one
        // sweep meets ordinary, overrunning and muted spans side by side.
        RegionSegment& segment = segments[double(k)] = segmentOf(ones, 1.0, 0.0, k % 3 ? 64.0 : 1e7);
        segment.channelData[1] = ones.getChannelData(1);
        segment.muted = k % 7 == 0;
    }
    AudioRegionStreamer streamer(kRate);
    streamer.setSegments(segments);
    // Allocated before the section opens, as allocations inside it would be counted.
    std::vector<float> left(256), right(256);
    RealtimeGuard guard;
    for (int32_t type : {0, 1, 2})
        for (int32_t kind = 0; kind < 6; ++kind)
        {
            RealtimeSection section;
            streamer.setStretchType(type);
            streamer.setInterpolation(kind);
            // Steps of 0.7 shift the segment borders within the block, so spans of many different
            // lengths occur.
            for (double position = 0.0; position < 140.0; position += 0.7)
                streamer.read(left.data(), right.data(), 256, 2.5, position);
            // 120 segments are more than the 100 that fit, so the refusal is held to the same
            // rule, here with one channel only.
            streamer.read(left.data(), nullptr, 256, 120.0, 0.0);
        }
    EXPECT_TRUE(guard.takeCounts().clean());
}

TEST(AudioRegionStreamer, TheListFormReplacesTheSegmentsWithoutAllocating)
{
    const ZxAudioFile ones("/ars/ones", kRate,
                           {std::vector<float>(1024, 1.0f), std::vector<float>(1024, 1.0f)});
    std::vector<RegionSegment> list;
    for (int k = 0; k < 6; ++k)
    {
        list.push_back(segmentOf(ones, 1.5, 0.0, 512.0));
        // The list has no map key, so each segment has to carry its own start.
        list.back().start = 1.5 * k;
        list.back().channelData[1] = ones.getChannelData(1);
    }
    AudioRegionStreamer streamer(kRate);
    // Making room belongs outside the section; the list calls inside it must manage with these
    // four places.
    streamer.reserveSegments(4);
    std::vector<float> left(256), right(256);
    RealtimeGuard guard;
    {
        RealtimeSection section;
        streamer.setSegments(list.data(), 3);
        streamer.read(left.data(), right.data(), 256, 2.0, 0.0);
        streamer.setSegments(list.data(), list.size());
        // Beats 4 to 6 lie in the third and fourth segments, the last two that were kept.
        streamer.read(left.data(), right.data(), 256, 2.0, 4.0);
    }
    EXPECT_TRUE(guard.takeCounts().clean());
    // The first four of six stay: 4 * 1.5 gives the length 6, and the fourth starts at 3 * 1.5 =
    // 4.5.
    ASSERT_EQ(streamer.getSegmentCount(), 4u) << "more than the room are dropped";
    EXPECT_DOUBLE_EQ(streamer.getLength(), 6.0);
    EXPECT_DOUBLE_EQ(streamer.getSegment(3).start, 4.5);

    // Both channels fade in alike, block after block.
    streamer.setSegments(list.data(), 1);
    for (int block = 0; block < 4; ++block)
    {
        streamer.read(left.data(), right.data(), 256, 0.25, 0.25 * block);
        ASSERT_EQ(left, right) << "block " << block;
    }
    // left[0] is now sample 768 of the fade, where 0.01^(768 / 288) leaves about 0.000005 to go.
    // Float can still tell that from 1.
    EXPECT_LT(left[0], 1.0f) << "still fading in after 768 samples";
}

} // namespace
} // namespace zentor::test
