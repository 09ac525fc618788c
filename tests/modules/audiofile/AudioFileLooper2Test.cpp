// The beat looper: the segments it hands its streamer free and on a
// transport's bars, the beats that follow tempo and points, the amplitude
// ramps, free and synced play of a file whose value tells the beat, and the
// per-file loop settings: their "FileLoopInfos" text, malformed and hostile
// tables, a file's own loop chunk and a patch saved and opened again.

#include "modules/audiofile/AudioFileLooper2.h"

#include "AudioFilePlayerFixtures.h"
#include "foundation/TimePosition.h"
#include "model/parameters/Parameter.h"
#include "support/LogCapture.h"
#include "support/ModuleBench.h"
#include "support/PatchRoundTrip.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

using Looper = AudioFileLooper2;

// The cast is unchecked, so the type id given to the bench must create exactly the class that
// Looper names; change one and the other has to follow.
Looper& makeLooper(ModuleBench& bench)
{
    return static_cast<Looper&>(bench.create("com.zentor.AudioFileLooper2"));
}

// Sample k of the file is 0.1 * (its beat + 1) on channel 0 and the
// negative on channel 1: an output sample tells the beat it came from.
std::vector<std::vector<float>> beatChannels(uint32_t framesPerBeat, uint32_t beats, uint32_t channels)
{
    // The integer division k / framesPerBeat is what makes a beat one flat step: with 4410 frames
    // a beat, frames 8820 to 13229 all give 2, so channel 0 holds 0.3 there and each further
    // channel -0.3.
    std::vector<std::vector<float>> data(channels, std::vector<float>(size_t(framesPerBeat) * beats));
    for (uint32_t c = 0; c < channels; ++c)
        for (size_t k = 0; k < data[c].size(); ++k)
            data[c][k] = float((c == 0 ? 0.1 : -0.1) * double(k / framesPerBeat + 1));
    return data;
}

// A transport at the tempo and signature, playing from ppq on.
void playTransport(ModuleBench& bench, double tempo, int32_t numerator, int32_t denominator,
                   double start = 0.0)
{
    bench.follow(bench.scriptedSource());
    // The rate is read into a local because the script copies its captures and runs long after
    // this function has returned.
    const double rate = bench.dsp().sampleRate;
    bench.scriptedSource().setScript(
        [=](uint64_t stamp, TimePosition& t)
        {
            t.playing = 1;
            t.tempo = tempo;
            t.timeSigNumerator = numerator;
            t.timeSigDenominator = denominator;
            // Quarter notes since the start: at 44100 and 120 BPM, stamp 22050 is half a second,
            // so the position is start + 1.
            t.ppqPos = start + double(stamp) / rate * tempo / 60.0;
            // A bar in quarter notes, whatever the denominator: 6/8 gives 6 * 4 / 8 = 3.
            const double bar = numerator * 4.0 / denominator;
            // Rounding down to a whole bar: at position 13.25 in 4/4 the bar starts at 12.
            t.barStartPos = std::floor(t.ppqPos / bar) * bar;
        });
}

// A plain copy of the streamer's segment that the tables below can write as one brace list. Key
// and length are in quarter notes, first and last are frames of the file. Kind holds the muted
// value: 0 plays the file, and the silent rest of a bar shows up as 2.
struct Segment
{
    double key;
    int32_t kind;
    double length;
    double first;
    double last;
};

// Reads what the streamer holds at this moment and returns copies, so later blocks cannot change a
// list already taken. The looper must have its streamer by then.
std::vector<Segment> segmentsOf(const Looper& looper)
{
    std::vector<Segment> list;
    const AudioRegionStreamer& streamer = *looper.getStreamer();
    for (size_t i = 0; i < streamer.getSegmentCount(); ++i)
    {
        const RegionSegment& s = streamer.getSegment(i);
        list.push_back({s.start, s.muted, s.length, s.sourceStart, s.sourceEnd});
    }
    return list;
}

void expectSegments(const std::vector<Segment>& got, const std::vector<Segment>& expected)
{
    // A wrong count leaves this helper at once, before the loop could index past the shorter list;
    // the calling test still goes on to its next case.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(got[i].key, expected[i].key, 1e-9);
        EXPECT_EQ(got[i].kind, expected[i].kind);
        EXPECT_NEAR(got[i].length, expected[i].length, 1e-9);
        // Frames are compared only for segments that play. A muted one reads nothing from the
        // file, so its first and last carry no meaning.
        if (expected[i].kind == 0)
        {
            EXPECT_NEAR(got[i].first, expected[i].first, 1e-6);
            EXPECT_NEAR(got[i].last, expected[i].last, 1e-6);
        }
    }
}

TEST(AudioFileLooper2, DeclaresItsRowParametersAndFlags)
{
    ModuleBench bench(44100, 64);
    Looper& looper = makeLooper(bench);
    EXPECT_EQ(looper.getTypeName(), "Looper");
    EXPECT_TRUE(looper.hasFlags(TrunelFlags::FollowsSync));
    EXPECT_FALSE(looper.hasFlags(TrunelFlags::Presets));
    const char* names[] = {"Audio File",    "MediaPool Shortcut", "Master Amplitude",   "File Amplitude",
                           "Interpolation", "time sig num",       "time sig denom",     "Number of beats",
                           "Orig.BPM",      "In Point",           "Out Point",          "Meter Adaptation",
                           "Stretch Type",  "Pitch Shift",        "Stretch Grain Size", "Update loop points"};
    // The id is the index into the names, so this fixes the order of the parameters as well as
    // their text. The null check must be an ASSERT because the next line dereferences the result.
    for (int32_t id = 0; id < 16; ++id)
    {
        ASSERT_NE(looper.getParameter(id), nullptr) << id;
        EXPECT_EQ(looper.getParameter(id)->getName(), names[id]);
    }
    EXPECT_EQ(looper.getParameter(Looper::ParameterInPoint)->getKind(), ParameterKind::Int);
    EXPECT_DOUBLE_EQ(looper.getParameter(Looper::ParameterNumberOfBeats)->getMin(),
                     16.666666666666668 / 44100.0);
    EXPECT_EQ(looper.getParameter(Looper::ParameterTimeSigNum)->getChoices().size(), 64u);
    EXPECT_EQ(looper.getParameter(Looper::ParameterTimeSigDenom)->getChoices(),
              (std::vector<std::string>{"1", "2", "4", "8", "16", "32"}));
    // "Stretch Type" "None" disables the stretch settings; "CHEAP-OLA" enables them.
    EXPECT_FALSE(looper.getParameter(Looper::ParameterPitchShift)->isEnabled());
    // The two stretch settings are checked again after each change of the type, so that enabling
    // has to work in both directions and not just at construction.
    EXPECT_FALSE(looper.getParameter(Looper::ParameterStretchGrainSize)->isEnabled());
    bench.setParameter(Looper::ParameterStretchType, 1);
    EXPECT_TRUE(looper.getParameter(Looper::ParameterPitchShift)->isEnabled());
    EXPECT_TRUE(looper.getParameter(Looper::ParameterStretchGrainSize)->isEnabled());
    bench.setParameter(Looper::ParameterStretchType, 0);
    EXPECT_FALSE(looper.getParameter(Looper::ParameterPitchShift)->isEnabled());
    EXPECT_TRUE(looper.hasPlayPosition());
    EXPECT_EQ(looper.getPlayPosition(), 0.0f) << "no file";
}

TEST(AudioFileLooper2, SegmentsFreeAndOnTheTransportsBars)
{
    // 4410 frames a file beat; out point at the last frame, 0 .. 88199 for 20 beats.
    const uint32_t perBeat = 4410;
    PoolFile file("/tmp/looper2/segments.wav", 44100.0, beatChannels(perBeat, 20, 2));
    // With equal bars, 14 beats are 3.5 bars of 4, each taking 88199 / 3.5 frames; the last bar
    // has 2 beats of sound and 2 of silence. A 3/4 file under 4/4 plays its 3 beats and rests for
    // 1. A 4/4 file under 3/4 is cut: the first bar reads 0 to 33074.625, three quarters of
    // 44099.5, and the second starts again at 44099.5, skipping the fourth beat.
    const struct
    {
        const char* name;
        bool synced;
        int32_t meter;
        int32_t numerator;
        int32_t denominator;
        // Counted in notes of the file's denominator, while segment lengths are in quarters: 6
        // beats in 6/8 make a segment of length 3.
        double beats;
        int32_t transportNumerator;
        std::vector<Segment> expected;
    } cases[] = {
        {"free", false, 1, 4, 4, 8.0, 4, {{0, 0, 8, 0, 88199}}},
        {"free in 6/8", false, 1, 6, 8, 6.0, 4, {{0, 0, 3, 0, 88199}}},
        {"synced without adaptation", true, 0, 4, 4, 8.0, 3, {{0, 0, 8, 0, 88199}}},
        {"equal bars, 14 beats",
         true,
         1,
         4,
         4,
         14.0,
         4,
         {{0, 0, 4, 0, 88199 / 3.5},
          {4, 0, 4, 88199 / 3.5, 2 * 88199 / 3.5},
          {8, 0, 4, 2 * 88199 / 3.5, 3 * 88199 / 3.5},
          {12, 0, 2, 3 * 88199 / 3.5, 88199},
          {14, 2, 2, 0, 0}}},
        {"file in 3/4, transport in 4/4",
         true,
         1,
         3,
         4,
         6.0,
         4,
         {{0, 0, 3, 0, 88199 / 2.0}, {3, 2, 1, 0, 0}, {4, 0, 3, 88199 / 2.0, 88199}, {7, 2, 1, 0, 0}}},
        {"file in 4/4, transport in 3/4",
         true,
         1,
         4,
         4,
         8.0,
         3,
         {{0, 0, 3, 0, 88199 / 2.0 * 0.75}, {3, 0, 3, 88199 / 2.0, 88199 / 2.0 * 1.75}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ModuleBench bench(44100, 64);
        Looper& looper = makeLooper(bench);
        bench.setParameterText(Looper::ParameterAudioFile, file.name());
        // The points go in before the beats, because a change of a point recomputes the beats from
        // the tempo and would overwrite the count set below.
        bench.setParameter(Looper::ParameterOutPoint, 88199);
        // Both signature parameters take the index of a choice and not the number itself. A
        // numerator of 6 is index 5, and a denominator of 8 is log2(8) = 3 in the list 1, 2, 4, 8,
        // 16, 32.
        bench.setParameter(Looper::ParameterTimeSigNum, c.numerator - 1);
        bench.setParameter(Looper::ParameterTimeSigDenom, std::log2(c.denominator));
        bench.setParameter(Looper::ParameterNumberOfBeats, c.beats);
        bench.setParameter(Looper::ParameterMeterAdaptation, c.meter);
        if (c.synced)
            playTransport(bench, 120.0, c.transportNumerator, 4);
        // The bar length comes from the transport, so blocks have to run before the segments can
        // be compared.
        bench.runCycles(2);
        expectSegments(segmentsOf(looper), c.expected);
    }
}

TEST(AudioFileLooper2, BeatsFollowTempoAndPointsAndPointsOutOfTheFileAreLogged)
{
    // Three beats of 44100 frames give 132300 frames, so the last valid frame is 132299, the limit
    // that the log line and the segment show below.
    PoolFile file("/tmp/looper2/beats.wav", 44100.0, beatChannels(44100, 3, 1));
    ModuleBench bench(44100, 64);
    Looper& looper = makeLooper(bench);
    bench.setParameterText(Looper::ParameterAudioFile, file.name());
    bench.setParameter(Looper::ParameterOutPoint, 88200);
    // Beats are the length in seconds times tempo / 60: 88200 frames at 44100 are 2 s, and at 60
    // BPM that is 2 beats. Halving the out point then halves the beats.
    bench.setParameter(Looper::ParameterOrigBPM, 60.0);
    double beats = 0.0;
    looper.getParameter(Looper::ParameterNumberOfBeats)->getValue(beats);
    EXPECT_DOUBLE_EQ(beats, 2.0);
    bench.setParameter(Looper::ParameterOutPoint, 44100);
    looper.getParameter(Looper::ParameterNumberOfBeats)->getValue(beats);
    EXPECT_DOUBLE_EQ(beats, 1.0);
    EXPECT_DOUBLE_EQ(looper.getLoopInfos().at(file.name()).beats, 1.0) << "the entry follows";

    // Equal points would leave an empty region, so the record moves its out point one frame on, to
    // 1001.
    bench.setParameter(Looper::ParameterInPoint, 1000);
    bench.setParameter(Looper::ParameterOutPoint, 1000);
    EXPECT_EQ(looper.getCurrentRecord().inPoint, 1000);
    EXPECT_EQ(looper.getCurrentRecord().outPoint, 1001);
    // In above out: swapped inside, the parameters keep their values.
    bench.setParameter(Looper::ParameterInPoint, 5000);
    // The out parameter still holds 1000 here, so the record is the ordered pair 1000 and 5000 of
    // two parameters that stand the other way round.
    EXPECT_EQ(looper.getCurrentRecord().inPoint, 1000);
    EXPECT_EQ(looper.getCurrentRecord().outPoint, 5000);
    int in = 0;
    looper.getParameter(Looper::ParameterInPoint)->getValue(in);
    EXPECT_EQ(in, 5000);

    // Beyond the file: logged, kept in the parameters, limited in the segments.
    LogCapture log;
    bench.setParameter(Looper::ParameterOutPoint, 500000);
    // The text starts with 10, the id of the out point in the row of parameters, then gives both
    // points and the file's last frame. The in point is 5000 again, since the parameters are back
    // in order and nothing is swapped.
    EXPECT_TRUE(log.contains("10 out of bound [5000;500000] :132299")) << log.text();
    EXPECT_EQ(looper.getCurrentRecord().outPoint, 500000);
    // The limit is applied to the segments and not to the record, so a block runs before they are
    // read.
    bench.run(2);
    const std::vector<Segment> segments = segmentsOf(looper);
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].first, 5000.0);
    EXPECT_EQ(segments[0].last, 132299.0) << "the file's last frame";
}

// The lines of the log that hold the text.
size_t linesWith(const LogCapture& log, const std::string& text)
{
    // Counts lines and not occurrences: a line that holds the text twice adds 1.
    size_t count = 0;
    for (const std::string& line : log.lines())
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// The fade of the streamer at the region's start: 1 - c^k.
double streamerFadeIn(double rate, uint32_t k)
{
    // The factor that brings the rest of the fade down to 0.01 in 6 ms. At 44100 that is 264.6
    // frames, after which the fade is 99% open. At k = 0 the result is exactly 0.
    const double c = double(float(std::exp(std::log(0.01) / (rate * 0.006))));
    return 1.0 - std::pow(c, double(k));
}

TEST(AudioFileLooper2, AmplitudesRampOverTheRampLength)
{
    for (int rate : {44100, 48000})
    {
        SCOPED_TRACE(rate);
        // The ramp keeps its time and not its frame count: 256 * 48000 / 44100 is 278.6, rounded
        // to 279, about 5.8 ms at either rate.
        const uint32_t expectedLength = rate == 44100 ? 256 : 279;
        // A constant 0.5 on both channels means that every change in the output comes from a gain
        // and none from the file's content.
        PoolFile file(
            "/tmp/looper2/half.wav", double(rate),
            {std::vector<float>(size_t(rate) * 4, 0.5f), std::vector<float>(size_t(rate) * 4, 0.5f)});
        ModuleBench bench(rate, 64);
        Looper& looper = makeLooper(bench);
        EXPECT_EQ(looper.getRampLength(), expectedLength);
        bench.setParameterText(Looper::ParameterAudioFile, file.name());
        bench.setParameter(Looper::ParameterNumberOfBeats, 8.0);
        // Twenty blocks of 64 frames are the 1280 frames that the loop below reads.
        bench.run(20);
        const std::vector<float>& first = bench.output(0);
        for (uint32_t k = 0; k < 1280; ++k)
        {
            const double ramp = k < expectedLength ? double(k) / expectedLength : 1.0;
            // The ramp is squared because master and file amplitude both rise from 0 at once and
            // multiply, and the streamer's own fade comes on top. At 44100 and k = 128 that is 0.5
            // * 0.5 * 0.5 * 0.892, about 0.112.
            ASSERT_NEAR(first[k], 0.5 * ramp * ramp * streamerFadeIn(rate, k), 2e-5) << "fade-in frame " << k;
            ASSERT_EQ(bench.output(1)[k], first[k]) << "both channels fade alike, frame " << k;
        }
        // Clearing first puts the start of the ramp down at index 0 of the output.
        bench.clearOutputs();
        bench.setParameter(Looper::ParameterMasterAmplitude, 0.0);
        // Six blocks are 384 frames, longer than both ramp lengths, so the end of the output shows
        // the settled gain.
        bench.run(6);
        const std::vector<float>& out = bench.output(0);
        for (uint32_t k = 0; k < out.size(); ++k)
        {
            // Only the master moves now, so the gain is linear and not squared. The streamer's
            // fade has long run out after 1280 frames and no longer counts.
            const double gain = k < expectedLength ? 1.0 - double(k) / expectedLength : 0.0;
            ASSERT_NEAR(out[k], 0.5 * gain, 2e-5) << "frame " << k;
            ASSERT_EQ(bench.output(1)[k], out[k]);
        }
        // The ramp has to land on zero itself; a tiny remainder would pass the tolerance above but
        // fail here.
        EXPECT_EQ(out.back(), 0.0f);
    }
}

TEST(AudioFileLooper2, FreePlayRepeatsEightQuarterNotesEveryFourSeconds)
{
    for (int rate : {44100, 48000})
    {
        SCOPED_TRACE(rate);
        // A beat is 22050 frames at 44100, half a second, so eight of them last 4 s. The file
        // keeps its rate while the bench also runs at 48000, which makes that pass depend on the
        // rate conversion.
        PoolFile file("/tmp/looper2/eight.wav", 44100.0, beatChannels(22050, 8, 2));
        ModuleBench bench(rate, 64);
        makeLooper(bench);
        bench.setParameter(Looper::ParameterInterpolation, 0);
        bench.setParameterText(Looper::ParameterAudioFile, file.name());
        bench.setParameter(Looper::ParameterNumberOfBeats, 8.0);
        // Nine seconds cover two full passes and the first two beats of a third, so the wrap is
        // crossed twice.
        bench.runFrames(uint64_t(rate) * 9);
        const std::vector<float>& left = bench.output(0);
        const std::vector<float>& right = bench.output(1);
        for (int half = 0; half < 17; ++half)
        {
            // Each beat is sampled in its middle, far from the steps between beats. Quarter 3 at
            // 44100 is 1.75 s, frame 77175, and expects 0.4; quarter 8 has wrapped and expects 0.1
            // again.
            const auto frame = size_t((half + 0.5) * 0.5 * rate);
            const float expected = float(0.1 * double(half % 8 + 1));
            EXPECT_NEAR(left[frame], expected, 1e-6) << "quarter " << half;
            EXPECT_NEAR(right[frame], -expected, 1e-6) << "quarter " << half;
        }
    }
}

TEST(AudioFileLooper2, SyncedFollowsJumpsStopsSilentAndMonoGivesBothSides)
{
    PoolFile file("/tmp/looper2/mono.wav", 48000.0, beatChannels(24000, 8, 1));
    ModuleBench bench(48000, 64);
    Looper& looper = makeLooper(bench);
    bench.setParameter(Looper::ParameterInterpolation, 0);
    bench.setParameterText(Looper::ParameterAudioFile, file.name());
    bench.setParameter(Looper::ParameterNumberOfBeats, 8.0);
    bench.setParameter(Looper::ParameterMeterAdaptation, 0);
    // These three are captured by reference: the test steers the transport by writing them between
    // cycles, and they must outlive every block the bench runs.
    double song = 0.0;
    uint8_t playing = 1;
    uint8_t changed = 0;
    bench.follow(bench.scriptedSource());
    bench.scriptedSource().setScript(
        [&](uint64_t, TimePosition& t)
        {
            t.playing = playing;
            t.tempo = 120.0;
            t.timeSigNumerator = t.timeSigDenominator = 4;
            t.changed = changed;
            t.ppqPos = song;
            t.barStartPos = std::floor(song / 4.0) * 4.0;
            // Advances by one block of 64 frames, 2 * 64 / 48000 quarters, after the position was
            // handed out. After a cycle, song therefore holds the start of the next block, which
            // is where the looper's own position must stand too.
            if (playing)
                song += 120.0 / 60.0 * 64.0 / 48000.0;
        });
    bench.runCycles(200);
    EXPECT_NEAR(looper.getPlayPositionBeats(), song, 1e-9);
    bench.clearOutputs();
    // A jump to 13.25 quarter notes: beat 5 of the 8-beat region.
    song = 13.25;
    changed = 1;
    bench.runCycles(20);
    // The first frame of the twentieth block, 1216 frames after the jump, which leaves the
    // transition behind.
    EXPECT_NEAR(bench.output(0)[size_t(64 * 19)], 0.6f, 1e-6);
    EXPECT_EQ(bench.output(0), bench.output(1)) << "a mono file plays on both outputs";
    // Stopped: silence, the position stands.
    playing = 0;
    // The block in which the stop arrives is run and cleared separately; the silence is demanded
    // of the ten blocks after it.
    bench.runCycles(1);
    const double stood = looper.getPlayPositionBeats();
    bench.clearOutputs();
    bench.runCycles(10);
    EXPECT_EQ(looper.getPlayPositionBeats(), stood);
    for (float sample : bench.output(0))
        ASSERT_EQ(sample, 0.0f);
}

TEST(AudioFileLooper2, BarLengthChangesRebuildWithoutAllocatingOnTheAudioThread)
{
    PoolFile file("/tmp/looper2/bars.wav", 48000.0, beatChannels(24000, 8, 2));
    ModuleBench bench(48000, 64);
    Looper& looper = makeLooper(bench);
    bench.setParameterText(Looper::ParameterAudioFile, file.name());
    bench.setParameter(Looper::ParameterNumberOfBeats, 8.0);
    int32_t numerator = 4;
    bench.follow(bench.scriptedSource());
    uint64_t cycles = 0;
    bench.scriptedSource().setScript(
        [&](uint64_t stamp, TimePosition& t)
        {
            t.playing = 1;
            t.tempo = 120.0;
            t.timeSigNumerator = numerator;
            t.timeSigDenominator = 4;
            // At 48000 and 120 BPM a quarter is 24000 frames. A hundred blocks reach about 0.27
            // quarters, so the bar start of 0 is right for every numerator used.
            t.ppqPos = double(stamp) / 24000.0;
            t.barStartPos = 0.0;
            // The numerator runs 4, 3, 5, 4 and changes every tenth call. It is written after the
            // position was filled in, so the new value shows from the next call on.
            if (++cycles % 10 == 0)
                numerator = numerator == 4 ? 3 : numerator == 3 ? 5 : 4;
        });
    bench.runCycles(100);
    // The guard has to stay at zero through all the bar changes, so each rebuild must manage with
    // memory that already exists.
    EXPECT_TRUE(bench.realtimeGuard().counts().clean()) << bench.realtimeGuard().describe();
    EXPECT_FALSE(segmentsOf(looper).empty());
}

TEST(AudioFileLooper2, SettingsChangedOnAnotherThreadReachTheBlocksWhole)
{
    PoolFile file("/tmp/looper2/threads.wav", 48000.0, beatChannels(4800, 8, 2));
    ModuleBench bench(48000, 64);
    Looper& looper = makeLooper(bench);
    bench.setParameterText(Looper::ParameterAudioFile, file.name());
    bench.setParameter(Looper::ParameterMeterAdaptation, 0);
    // Written by one thread and polled by the other, hence atomic. It is set after the last
    // update, so the polling loop ends only when every setting has been fired.
    std::atomic<bool> done{false};
    std::thread writer(
        [&]
        {
            Parameter* beats = looper.getParameter(Looper::ParameterNumberOfBeats);
            Parameter* master = looper.getParameter(Looper::ParameterMasterAmplitude);
            Parameter* in = looper.getParameter(Looper::ParameterInPoint);
            // The last round, i = 999, leaves the master amplitude at 0.9 and the in point at 99,
            // the value expected of the first segment.
            for (int i = 0; i < 1000; ++i)
            {
                looper.setParameterDouble(beats, i % 2 ? 2.0 : 8.0);
                looper.fireParameterUpdate(beats, true);
                looper.setParameterDouble(master, (i % 10) / 10.0);
                looper.fireParameterUpdate(master, true);
                looper.setParameterInt(in, i % 100);
                looper.fireParameterUpdate(in, true);
            }
            done = true;
        });
    // Keeps blocks running all the while the writer changes settings, so that both sides really
    // overlap.
    while (!done)
        bench.run(1);
    writer.join();
    // After the join nothing writes any more, and a few blocks let the last settings reach the
    // streamer.
    bench.run(4);
    // Compared with the record and not with the 2.0 set last, because the in point fired after it
    // recomputes the beats from the tempo.
    EXPECT_DOUBLE_EQ(looper.getStreamer()->getLength(), looper.getCurrentRecord().beats)
        << "the last settings are in force";
    EXPECT_EQ(looper.getStreamer()->getSegment(0).sourceStart, 99.0);
    for (float sample : bench.output(0))
        ASSERT_TRUE(std::isfinite(sample));
}

// Keeps the kind of every event in order of arrival, so a test can check both how many came and
// which.
struct ContextEvents : AudioContextProviderListener
{
    void audioContextEvent(const AudioProviderEvent& event) override { kinds.push_back(event.kind); }
    std::vector<int32_t> kinds;
};

TEST(AudioFileLooper2, TheWaveformViewIsToldOfThePlayPositionEveryFiftyMilliseconds)
{
    PoolFile file("/tmp/looper2/view.wav", 48000.0, beatChannels(24000, 8, 2));
    ModuleBench bench(48000, 64);
    Looper& looper = makeLooper(bench);
    ContextEvents events;
    looper.addListener(&events);
    bench.setParameterText(Looper::ParameterAudioFile, file.name());
    bench.setParameter(Looper::ParameterNumberOfBeats, 8.0);
    // One second is 48000 frames, two of the eight beats, hence the position of 0.25 expected
    // below.
    bench.runFrames(48000);
    bench.guiIdle(30.0);
    EXPECT_TRUE(events.kinds.empty()) << "not before 50 ms";
    // The two idle calls add up to 60 ms, which passes the 50 ms that the first alone does not.
    bench.guiIdle(30.0);
    EXPECT_EQ(events.kinds, std::vector<int32_t>{1});
    // One second of the eight-beat region read: a quarter of the file.
    EXPECT_NEAR(looper.getPlayPosition(), 0.25, 0.01);
    EXPECT_NEAR(looper.getCursorPosition(0), looper.getPlayPosition(), 1e-6);
    bench.guiIdle(60.0);
    EXPECT_EQ(events.kinds.size(), 1u) << "the position did not move";
    // Ten blocks move the position by 640 frames, enough for the next idle call to send a second
    // event.
    bench.run(10);
    bench.guiIdle(60.0);
    EXPECT_EQ(events.kinds.size(), 2u);
    // The listener is a local declared after the bench and so is destroyed before it; it has to be
    // taken off the looper first.
    looper.removeListener(&events);
}

// ---- loop information ----

// A 16-bit mono WAV with an "acid" chunk before its data.
void writeAcidWav(const std::string& path, int32_t rate, int32_t frames, uint32_t beats, uint16_t numerator,
                  uint16_t denominator, float tempo)
{
    std::string bytes;
    // The helpers append the number's bytes as they lie in memory. WAV is little-endian, so the
    // files are right only on a little-endian host.
    auto u32 = [&](uint32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { bytes.append(reinterpret_cast<const char*>(&v), 2); };
    auto f32 = [&](float v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
    const uint32_t dataBytes = uint32_t(frames) * 2;
    bytes += "RIFF";
    // The RIFF size counts everything after itself: "WAVE", then each chunk with its 8-byte
    // header. For 88200 frames that is 4 + 24 + 32 + 8 + 176400 = 176468.
    u32(4 + (8 + 16) + (8 + 24) + (8 + dataBytes));
    bytes += "WAVEfmt ";
    u32(16);
    // PCM, one channel, rate, bytes per second, 2 bytes a frame, 16 bits. The comma operator
    // evaluates from left to right, so the fields land in this order.
    u16(1), u16(1), u32(uint32_t(rate)), u32(uint32_t(rate) * 2), u16(2), u16(16);
    bytes += "acid";
    u32(24);
    // This line and the next write 12 bytes each, the 24 announced above. The denominator comes
    // before the numerator, the reverse of this function's parameters.
    u32(0x01), u16(60), u16(0x8000), f32(0.0f);
    u32(beats), u16(denominator), u16(numerator), f32(tempo);
    bytes += "data";
    u32(dataBytes);
    // A sawtooth that climbs from -10000 to 9900 every 200 frames. Going through int16_t keeps the
    // bit pattern of the negative samples.
    for (int32_t k = 0; k < frames; ++k)
        u16(uint16_t(int16_t((k % 200) * 100 - 10000)));
    // The stream is a temporary and closes at the end of the statement, so the whole file is on
    // disk before the pool loads it.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

class AudioFileLooper2Loop : public ::testing::Test
{
protected:
    void SetUp() override { loadSndfile(); }
    // The pool is a singleton that outlives the test, so what a test loads must leave it again.
    // This runs before the members are destroyed, while the folder still exists.
    void TearDown() override
    {
        for (const std::string& path : loaded)
            EXPECT_TRUE(Singleton<MediaPool>::instance().unload(path)) << path;
    }
    // A WAV with a loop chunk loaded into the pool; its pool name.
    std::string loadAcid(const std::string& name, int32_t frames, uint32_t beats, uint16_t numerator,
                         uint16_t denominator, float tempo)
    {
        const std::string path = folder.path() + "/" + name;
        writeAcidWav(path, 44100, frames, beats, numerator, denominator, tempo);
        MediaPool& pool = Singleton<MediaPool>::instance();
        EXPECT_EQ(pool.load(path), MediaPool::kLoaded);
        loaded.push_back(path);
        // The loop table is keyed by the pool's name, here "odd.wav" and not the full path.
        return pool.getName(path);
    }

    TempFolder folder;
    // Paths still in the pool. A test that unloads one itself has to erase it here, or TearDown
    // would try to unload it a second time.
    std::vector<std::string> loaded;
};

TEST_F(AudioFileLooper2Loop, AFilesLoopChunkEntersTheTableAndItsLineIsWritten)
{
    ModuleBench bench(44100, 64);
    Looper& looper = makeLooper(bench);
    const std::string loop = loadAcid("loop.wav", 88200, 8, 4, 4, 120.0f);
    // Seven eighths at 96: the chunk counts whole beats of the denominator's note.
    const std::string odd = loadAcid("odd.wav", 44100, 7, 7, 8, 96.0f);
    const FileLoopInfo& info = looper.getLoopInfos().at(odd);
    EXPECT_EQ(info.numerator, 7);
    EXPECT_EQ(info.denominator, 8);
    EXPECT_DOUBLE_EQ(info.beats, 7.0);
    EXPECT_DOUBLE_EQ(info.tempo, 96.0);
    EXPECT_EQ(info.outPoint, 44099);
    EXPECT_EQ(info.meterAdaptation, 1);
    EXPECT_EQ(info.interpolation, 5);
    EXPECT_FLOAT_EQ(info.grainSize, 800.0f);
    // Choosing the file sets the parameters from its entry.
    bench.setParameterText(Looper::ParameterAudioFile, odd);
    double value = 0.0;
    looper.getParameter(Looper::ParameterTimeSigDenom)->getValue(value);
    // Choice indices again: 8 is index 3 of the denominators, and 7 is index 6 of the numerators.
    EXPECT_EQ(value, 3.0);
    looper.getParameter(Looper::ParameterTimeSigNum)->getValue(value);
    EXPECT_EQ(value, 6.0);
    EXPECT_EQ(looper.getParameter(Looper::ParameterOutPoint)->getUserMax(), 44099.0);

    // A line holds name, file amplitude, interpolation, numerator, denominator, beats, tempo, in
    // point, out point, meter adaptation, stretch type, pitch shift and grain size, each ended by
    // a semicolon, and the line by a line feed.
    looper.preSave();
    EXPECT_EQ(looper.getCustomData(Looper::kCustomDataKey),
              "loop.wav;1;5;4;4;8;120;0;88199;1;0;0;800;\nodd.wav;1;5;7;8;7;96;0;44099;1;0;0;800;\n");
    // Read back exactly.
    const FileLoopInfoTable before = looper.getLoopInfos();
    looper.postLoad();
    for (const auto& [name, entry] : before)
    {
        FileLoopInfo expected = entry;
        // Key and loop flag are not part of the text, so an entry read back has 255 and 0 there
        // whatever it held before.
        expected.key = 255;
        expected.loopFlag = 0;
        EXPECT_TRUE(looper.getLoopInfos().at(name) == expected) << name;
    }
    // Unloading a file drops its line.
    ASSERT_TRUE(Singleton<MediaPool>::instance().unload(loaded[0]));
    loaded.erase(loaded.begin());
    looper.preSave();
    EXPECT_EQ(looper.getCustomData(Looper::kCustomDataKey), "odd.wav;1;5;7;8;7;96;0;44099;1;0;0;800;\n");
}

TEST(AudioFileLooper2, LinesComeInNameOrderAndNamesRoundTrip)
{
    // Loaded in the reverse of name order, so the order of the lines cannot come from the order of
    // loading.
    PoolFile b("/tmp/looper2/b.wav", 44100.0, rampChannels(1, 100));
    PoolFile a("/tmp/looper2/a.wav", 44100.0, rampChannels(1, 100));
    ModuleBench bench(44100, 64);
    Looper& looper = makeLooper(bench);
    looper.preSave();
    const std::string text = looper.getCustomData(Looper::kCustomDataKey);
    EXPECT_EQ(text.find("a.wav;"), 0u);
    EXPECT_NE(text.find("\nb.wav;"), std::string::npos);

    // These hold the characters that would break a line apart, the escape sign itself, a name that
    // already looks escaped, and an empty one. "%3B.wav" returns unchanged only because its
    // percent sign is escaped too; otherwise it would read back as ";.wav".
    const std::string names[] = {"semi;colon.wav", "line\nfeed\r.wav", "100%.wav",
                                 "%3B.wav",        "plain é.wav",      ""};
    for (const std::string& name : names)
    {
        EXPECT_EQ(Looper::unescapeName(Looper::escapeName(name)), name);
        const std::string escaped = Looper::escapeName(name);
        EXPECT_EQ(escaped.find_first_of(";\r\n"), std::string::npos);
    }
    EXPECT_EQ(Looper::escapeName("plain é.wav"), "plain é.wav");
    EXPECT_EQ(Looper::escapeName("a;b%\r\n"), "a%3Bb%25%0D%0A");
    // Decoding covers just the sequences that escaping writes, in upper case: %41 is none of them,
    // and %3b differs from %3B by its case.
    EXPECT_EQ(Looper::unescapeName("%41%3b"), "%41%3b") << "other sequences stay as they are";

    // Each piece differs from the value a fresh entry has, so a piece that was skipped or read in
    // the wrong place would show when the line is written again. No file of this name is in the
    // pool, yet its entry is kept and saved.
    looper.setCustomData(Looper::kCustomDataKey, "semi%3Bcolon.wav;0.5;2;3;4;5;90;10;20;0;1;100;500;\n");
    looper.postLoad();
    const FileLoopInfo& read = looper.getLoopInfos().at("semi;colon.wav");
    EXPECT_FLOAT_EQ(read.fileAmplitude, 0.5f);
    EXPECT_EQ(read.outPoint, 20);
    looper.preSave();
    // Searched for and not compared whole, since a.wav and b.wav have lines of their own in the
    // text.
    EXPECT_NE(looper.getCustomData(Looper::kCustomDataKey)
                  .find("semi%3Bcolon.wav;0.5;2;3;4;5;90;10;20;0;1;100;500;\n"),
              std::string::npos);
}

TEST(AudioFileLooper2, MalformedLinesReadAsTheirPiecesSay)
{
    // An amplitude that does not start with a number reads as 0, and one with a tail keeps its
    // number; both are logged. Pieces the line does not reach stay at their defaults, and those
    // past the grain size are ignored. Whole numbers are more lenient: "3x" gives 3 without a
    // message, and 2147483648 stops at 2147483647.
    const struct
    {
        const char* line;
        // An empty text means that the line must log nothing at all.
        const char* log;
        float fileAmplitude;
        int32_t numerator;
        double beats;
        int32_t outPoint;
        float grain;
    } cases[] = {
        {"x.wav;abc;", "AudioFileLooper2::postLoad()fileamp decoding", 0.0f, 4, 4.0, 1, 800.0f},
        {"x.wav;1.5x;", "AudioFileLooper2::postLoad()fileamp decoding", 1.5f, 4, 4.0, 1, 800.0f},
        {"x.wav", "", 0.0f, 4, 4.0, 1, 800.0f},
        {"x.wav;", "", 0.0f, 4, 4.0, 1, 800.0f},
        {"x.wav;1;5;3;4;6;120;0;99;1;0;0;900;7;8;9", "", 1.0f, 3, 6.0, 99, 900.0f},
        {"x.wav;1;5;3;4;;120;0;99", "AudioFileLooper2::postLoad()num_beats decoding", 1.0f, 3, 4.0, 99,
         800.0f},
        {"x.wav;1;5;3x;4;2;120;0;2147483648", "", 1.0f, 3, 2.0, 2147483647, 800.0f},
    };
    ModuleBench bench(44100, 64);
    Looper& looper = makeLooper(bench);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        // A fresh capture for each case, so the counts below belong to this line only. The looper
        // is shared, and postLoad() replaces the entry of the same name each time.
        LogCapture log;
        looper.setCustomData(Looper::kCustomDataKey, c.line);
        looper.postLoad();
        const FileLoopInfo& read = looper.getLoopInfos().at("x.wav");
        EXPECT_EQ(read.fileAmplitude, c.fileAmplitude);
        EXPECT_EQ(read.numerator, c.numerator);
        EXPECT_EQ(read.denominator, 4);
        EXPECT_EQ(read.beats, c.beats);
        EXPECT_EQ(read.tempo, 120.0);
        EXPECT_EQ(read.inPoint, 0);
        EXPECT_EQ(read.outPoint, c.outPoint);
        EXPECT_EQ(read.grainSize, c.grain);
        EXPECT_EQ(read.key, 255);
        if (*c.log)
            EXPECT_EQ(log.count(c.log), 1u) << log.text();
        else
            EXPECT_EQ(log.messages().size(), 0u) << log.text();
    }
}

TEST(AudioFileLooper2, HostileTablesAreLimitedAndEveryBlockEndsInsideTheFile)
{
    PoolFile file("/tmp/looper2/hostile.wav", 48000.0, beatChannels(4800, 10, 2));
    const std::string name = file.name();
    // Values out of range move to a valid neighbour: numerator 0 becomes 1, denominator 7 becomes
    // 4, tempo -5 becomes 1, and an out point of 1000000000 becomes 47999, the last of 48000
    // frames. A nan or infinite number counts as unreadable, so the tempo stays at 120 and nothing
    // is reported as limited.
    const struct
    {
        const char* pieces;
        int32_t numerator;
        int32_t denominator;
        int32_t outPoint;
        double tempo;
        // Lines and not pieces: the last case breaks nearly every range and still logs a single
        // line.
        size_t limited;
    } cases[] = {
        {";1;5;0;4;8;120;0;47999;1;0;0;800;", 1, 4, 47999, 120.0, 1},
        {";1;5;-3;4;8;120;0;47999;1;0;0;800;", 1, 4, 47999, 120.0, 1},
        {";1;5;4;0;8;120;0;47999;1;0;0;800;", 4, 1, 47999, 120.0, 1},
        {";1;5;4;4;8;120;0;1000000000;1;0;0;800;", 4, 4, 47999, 120.0, 1},
        {";1;5;4;4;8;nan;0;47999;1;0;0;800;", 4, 4, 47999, 120.0, 0},
        {";1;5;4;4;1e999;inf;0;47999;1;0;0;800;", 4, 4, 47999, 120.0, 0},
        {";1;9;4;7;1e9;-5;-7;1000000000;3;7;1e9;-1e9;", 4, 4, 47999, 1.0, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pieces);
        ModuleBench bench(48000, 64);
        Looper& looper = makeLooper(bench);
        bench.setParameterText(Looper::ParameterAudioFile, name);
        playTransport(bench, 140.0, 3, 4);
        // The loop is already running on the transport when the table arrives, so the new values
        // replace a live region and not a fresh one.
        bench.runCycles(2);
        LogCapture log;
        looper.setCustomData(Looper::kCustomDataKey, name + c.pieces);
        looper.postLoad();
        EXPECT_EQ(linesWith(log, "limited to their ranges"), c.limited) << log.text();
        const FileLoopInfo& read = looper.getLoopInfos().at(name);
        EXPECT_EQ(read.numerator, c.numerator);
        EXPECT_EQ(read.denominator, c.denominator);
        EXPECT_EQ(read.outPoint, c.outPoint);
        EXPECT_EQ(read.tempo, c.tempo);
        EXPECT_GE(read.interpolation, 0);
        EXPECT_LE(read.interpolation, 5);
        EXPECT_LE(read.beats, 256.0);
        const auto start = std::chrono::steady_clock::now();
        bench.runCycles(200);
        // A generous bound whose purpose is to catch a rebuild that loops without end or makes a
        // huge number of segments.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        EXPECT_LE(segmentsOf(looper).size(), Looper::kMaxSegments);
        for (const Segment& s : segmentsOf(looper))
            if (s.kind == 0)
            {
                EXPECT_GE(s.first, 0.0);
                EXPECT_LE(s.last, 47999.0);
            }
        for (float sample : bench.output(0))
            ASSERT_TRUE(std::isfinite(sample));
    }
}

TEST(AudioFileLooper2, AReopenedPatchRestoresTheChangedTempoForThatFileOnly)
{
    PoolFile one("/tmp/looper2/one.wav", 44100.0, beatChannels(44100, 2, 2));
    PoolFile two("/tmp/looper2/two.wav", 44100.0, beatChannels(44100, 2, 2));
    PatchRoundTrip patch;
    // The typed pointer is kept because add() returns the base class, which does not give access
    // to the loop table.
    auto* made = new AudioFileLooper2();
    made->setTypeId("com.zentor.AudioFileLooper2");
    Trunel& looper = patch.add(made);
    Parameter* file = looper.getParameter(Looper::ParameterAudioFile);
    // Without a bench, each value is set and then fired by hand; it is the update that carries it
    // on to the loop entry.
    looper.setParameterText(file, one.name());
    looper.fireParameterUpdate(file, true);
    Parameter* bpm = looper.getParameter(Looper::ParameterOrigBPM);
    looper.setParameterDouble(bpm, 97.123456);
    looper.fireParameterUpdate(bpm, true);
    // Tempo / 60 beats a second over 88199 frames, the region from 0 to the last frame: about
    // 3.2374 beats.
    const double beats = 97.123456 / 60.0 / 44100.0 * 88199.0;
    EXPECT_DOUBLE_EQ(made->getLoopInfos().at(one.name()).beats, beats);
    auto* copy = static_cast<AudioFileLooper2*>(patch.reopen());
    ASSERT_NE(copy, nullptr);
    const FileLoopInfo& restored = copy->getLoopInfos().at(one.name());
    // The text keeps six significant digits, so 97.123456 comes back as 97.1235. The tight
    // tolerance shows that the entry really went through the text.
    EXPECT_NEAR(restored.tempo, 97.1235, 1e-9);
    // A relative tolerance to suit the six digits: 3.23741 is about 0.0000018 away from the exact
    // value, within the 0.0000032 allowed.
    EXPECT_NEAR(restored.beats, beats, beats * 1e-6);
    double shown = 0.0;
    copy->getParameter(Looper::ParameterOrigBPM)->getValue(shown);
    EXPECT_NEAR(shown, 97.123456, 1e-4);
    copy->getParameter(Looper::ParameterNumberOfBeats)->getValue(shown);
    EXPECT_NEAR(shown, beats, beats * 1e-6);
    // The second file's entry still has the default tempo and 4 beats, so the change was stored
    // under the first file's name alone.
    EXPECT_EQ(copy->getLoopInfos().at(two.name()).tempo, 120.0) << "the other file keeps its own";
    EXPECT_EQ(copy->getLoopInfos().at(two.name()).beats, 4.0);
}

} // namespace
} // namespace zentor::test
