// The looper: free play at the file's rate against a reference computed with
// numpy (looper_reference.py), speed and direction, the transport of a sync
// source, a change of file half-way, the gain ramps, and files from disk.

#include "modules/audiofile/AudioFileLooper.h"

#include "AudioFilePlayerFixtures.h"
#include "foundation/TimePosition.h"
#include "model/parameters/Parameter.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// The audio file itself is parameter 0, which most tests below pass as a plain 0.
constexpr int32_t kSpeed = AudioFileLooper::ParameterSpeed;
constexpr int32_t kAmplitude = AudioFileLooper::ParameterAmplitude;
constexpr int32_t kInterpolation = AudioFileLooper::ParameterInterpolation;

// s[k] = k / frames: the value tells the frame.
std::vector<std::vector<float>> indexRamp(uint32_t frames)
{
    // The quotient is taken in float, and the exact comparisons below repeat the same float
    // division. Values run from 0 to (frames - 1) / frames, so with 100 frames the last one is
    // 0.99.
    std::vector<float> s(frames);
    for (uint32_t k = 0; k < frames; ++k)
        s[k] = float(k) / float(frames);
    // One channel, which the looper plays on both outputs.
    return {s};
}

// The file runs at 48000 Hz in a 44100 Hz engine, so each output frame advances 48000 / 44100 =
// 1.0884 file frames. Output frame 58 would stand at 63.13, past the last frame 63, so the pass
// begins again there and again at 116 and 174. The first 64 values also carry the gain rising from
// 0, which is why frame 58 is 58/64 of frame 116.
TEST(AudioFileLooper, FreePlayStepsByTheRateRatioAndMatchesTheReference)
{
    const float reference[] = {
        0.0f,           0.00416191295f, 0.00848285668f, 0.0103835259f,  0.00419612369f, -0.00783490017f,
        -0.0170708373f, -0.0138877518f, 0.00507042278f, 0.032883212f,   0.0549991131f,  0.0577144213f,
        0.0375443883f,  0.00532428036f, -0.0183968581f, -0.014917572f,  0.0205822103f,  0.0741389915f,
        0.119201533f,   0.131345704f,   0.103337288f,   0.0513349138f,  0.00758970762f, 0.0028027771f,
        0.0478136055f,  0.125430897f,   0.198092327f,   0.228206471f,   0.200178429f,   0.131229401f,
        0.0637837052f,  0.042576503f,   0.0888563544f,  0.186560556f,   0.289243162f,   0.344951838f,
        0.325716317f,   0.24503696f,    0.152575314f,   0.107714847f,   0.146034569f,   0.257651627f,
        0.390544057f,   0.478199214f,   0.476874262f,   0.391561568f,   0.275338769f,   0.201393738f,
        0.222422928f,   0.339779437f,   0.500428915f,   0.624741197f,   0.650611758f,   0.569420993f,
        0.433003783f,   0.326561332f,   0.321681529f,   0.438019037f,   0.241390944f,   0.245552868f,
        0.254485697f,   0.211131692f,   0.0650399178f,  -0.0987197459f, -0.182088926f,  -0.126973733f,
        0.0405633822f,  0.233836174f,   0.351994336f,   0.335792989f,   0.200236738f,   0.026211841f,
        -0.0840999186f, -0.0636483058f, 0.0823288411f,  0.279111505f,   0.423827678f,   0.442427635f,
        0.330679327f,   0.156449258f,   0.0220791493f,  0.00779903168f, 0.127502948f,   0.321103096f,
        0.48761189f,    0.540933847f,   0.457550704f,   0.2896097f,     0.136071905f,   0.0878998786f,
        0.177712709f,   0.361814409f,   0.544457734f,   0.630769074f,   0.579051256f,   0.423847705f,
        0.256968945f,   0.176762819f,   0.233655319f,   0.402187914f,   0.595114768f,   0.711738348f,
        0.693635285f,   0.556887567f,   0.383080035f,   0.274238288f,   0.296563894f,   0.443793565f,
        0.640549004f,   0.783988953f,   0.800752938f,   0.687602699f,   0.513189673f,   0.379998654f,
        0.367636025f,   0.491810858f,   0.266362429f,   0.266362429f,   0.271451414f,   0.221515223f,
        0.067137979f,   -0.100286722f,  -0.182088926f,  -0.126973733f,  0.0405633822f,  0.233836174f,
        0.351994336f,   0.335792989f,   0.200236738f,   0.026211841f,   -0.0840999186f, -0.0636483058f,
        0.0823288411f,  0.279111505f,   0.423827678f,   0.442427635f,   0.330679327f,   0.156449258f,
        0.0220791493f,  0.00779903168f, 0.127502948f,   0.321103096f,   0.48761189f,    0.540933847f,
        0.457550704f,   0.2896097f,     0.136071905f,   0.0878998786f,  0.177712709f,   0.361814409f,
        0.544457734f,   0.630769074f,   0.579051256f,   0.423847705f,   0.256968945f,   0.176762819f,
        0.233655319f,   0.402187914f,   0.595114768f,   0.711738348f,   0.693635285f,   0.556887567f,
        0.383080035f,   0.274238288f,   0.296563894f,   0.443793565f,   0.640549004f,   0.783988953f,
        0.800752938f,   0.687602699f,   0.513189673f,   0.379998654f,   0.367636025f,   0.491810858f,
        0.266362429f,   0.266362429f,   0.271451414f,   0.221515223f,   0.067137979f,   -0.100286722f,
        -0.182088926f,  -0.126973733f,  0.0405633822f,  0.233836174f,   0.351994336f,   0.335792989f,
        0.200236738f,   0.026211841f,   -0.0840999186f, -0.0636483058f, 0.0823288411f,  0.279111505f,
    };
    // The reference values depend on this exact signal, so the two change together. The sine makes
    // neighbouring frames differ unevenly, which lets an error in the interpolation show.
    std::vector<float> s(64);
    for (int k = 0; k < 64; ++k)
        s[size_t(k)] = float(0.01 * k + 0.25 * std::sin(0.7 * k));
    // The pool file is declared before the bench in each test, so the bench and its looper go
    // first. The file's destructor expects to unload it, which fails while a looper still refers
    // to it.
    PoolFile file("/tmp/looper/reference.wav", 48000.0, {s, s});
    ModuleBench bench(44100, 64);
    bench.create("com.zentor.AudioFileLooper");
    bench.setParameterText(AudioFileLooper::ParameterAudioFile, file.name());
    bench.run(3);
    // Three blocks of 64 give the 192 reference values. The size is asserted first because the
    // loop indexes the output by the reference's length.
    ASSERT_EQ(bench.output(0).size(), std::size(reference));
    for (size_t i = 0; i < std::size(reference); ++i)
        ASSERT_NEAR(bench.output(0)[i], reference[i], 2e-7) << "frame " << i;
    EXPECT_EQ(bench.output(1), bench.output(0));
}

// Truncation returns stored samples unchanged, so the outputs can be compared exactly. At speed 1
// a pass takes 100 output frames, at speed 2 it takes 50. At speed -1 the step below 0 goes to the
// last frame, so the frames read are 0, 99, 98 and so on down to 1, then 0 again.
TEST(AudioFileLooper, SpeedSetsDirectionAndZeroHolds)
{
    const uint32_t n = 100;
    PoolFile file("/tmp/looper/ramp.wav", 44100.0, indexRamp(n));
    const struct
    {
        double speed;
        // The frame read at output frame i of the second block on.
        size_t (*frameAt)(size_t i);
    } cases[] = {
        {1.0, [](size_t i) { return i % 100; }},
        {-1.0, [](size_t i) { return (100 - i % 100) % 100; }},
        {2.0, [](size_t i) { return (2 * i) % 100 == 99 ? 0 : (2 * i) % 100; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.speed);
        ModuleBench bench(44100, 64);
        bench.create("com.zentor.AudioFileLooper");
        bench.setParameter(kInterpolation, 0);
        bench.setParameter(kSpeed, c.speed);
        bench.setParameterText(0, file.name());
        // Five blocks are 320 frames, enough for three full passes at speed 1 and so for several
        // crossings of the loop point.
        bench.run(5);
        const std::vector<float>& out = bench.output(0);
        // The first block is skipped because its gain is still rising from 0.
        for (size_t i = 64; i < out.size(); ++i)
            ASSERT_EQ(out[i], float(c.frameAt(i)) / float(n)) << "frame " << i;
    }
    // Speed 0 holds the sample the position reached.
    ModuleBench bench(44100, 64);
    bench.create("com.zentor.AudioFileLooper");
    bench.setParameter(kInterpolation, 0);
    bench.setParameterText(0, file.name());
    // One block of 64 leaves the position at frame 64 and the gain at 1, so the held value below
    // is 64/100 unscaled.
    bench.run(1);
    bench.setParameter(kSpeed, 0.0);
    // Drops the moving block, so only frames played at speed 0 are checked.
    bench.clearOutputs();
    bench.run(3);
    for (float y : bench.output(0))
        ASSERT_EQ(y, 64.0f / float(n));
}

// Covers a transport that starts between bars, bars that fall inside a block, a speed set while
// synced, a stop, and the return to free play.
TEST(AudioFileLooper, FollowsTheTransportAndRestartsAtEachBar)
{
    // One second of file over four quarter notes at 120 bpm: 88200 frames a pass.
    const uint32_t n = 44100;
    PoolFile file("/tmp/looper/second.wav", 44100.0, indexRamp(n));
    ModuleBench bench(44100, 256);
    AudioFileLooper& looper = static_cast<AudioFileLooper&>(bench.create("com.zentor.AudioFileLooper"));
    EXPECT_TRUE(looper.hasFlags(TrunelFlags::FollowsSync));
    // The step is about half a frame, so the expected straight line needs values between frames.
    // Truncation could read almost a whole frame low, about 2.3e-5, which is more than the 1e-5
    // allowed.
    bench.setParameter(kInterpolation, 2);
    bench.setParameterText(0, file.name());
    bench.follow(bench.scriptedSource());
    // Stopped for the first 16 blocks; bars start at 5000 + k * 88200.
    bench.scriptedSource().setScript(
        [](uint64_t stamp, TimePosition& t)
        {
            // 4096 is 16 * 256, so the transport starts exactly on a block edge.
            t.playing = stamp >= 4096 ? 1 : 0;
            t.tempo = 120.0;
            // The remainder of a negative number is negative in C++, so 88200 is added and the
            // remainder taken again to stay within 0 to 88199. At stamp 4864 this gives 136, a bar
            // in the middle of that block; at stamp 5120 it gives -120 + 88200 = 88080.
            t.samplesToNextBar = int32_t(((5000 - int64_t(stamp)) % 88200 + 88200) % 88200);
        });
    // The value must be ignored rather than kept for later: the speed still reads 1 after the
    // source is removed below.
    bench.setParameter(kSpeed, 0.5);
    EXPECT_EQ(looper.getSpeed(), 1.0) << "speed is not taken while synced";
    bench.runCycles(1200);
    const std::vector<float>& out = bench.output(0);
    for (size_t i = 0; i < 4096; ++i)
        ASSERT_EQ(out[i], 0.0f) << "stopped, frame " << i;
    // The pass is stretched from frame 0 to the last frame, 44099, over the 88200 frames of a bar,
    // a step just under one half.
    const double increment = double(n - 1) / 88200.0;
    const auto expected = [&](size_t frame, size_t start)
    { return double(frame - start) * increment / double(n); };
    // From the second playing block the gain is 1.
    for (size_t i = 4096 + 256; i < 5000; ++i)
        ASSERT_NEAR(out[i], expected(i, 4096), 1e-5) << "from the start when the transport starts, " << i;
    // The stride of 97 shares no factor with the block size of 256, so the checks fall on changing
    // offsets within the blocks. The minimum keeps the last bar inside what was recorded.
    for (size_t bar : {5000u, 5000u + 88200u, 5000u + 2 * 88200u})
        for (size_t i = bar; i < std::min(out.size(), bar + 88200); i += 97)
            ASSERT_NEAR(out[i], expected(i, bar), 1e-5) << "bar at " << bar << ", frame " << i;
    // At the bar's last output frame the position is about 44098.5, half a frame short of the end;
    // that is 1.1e-5 in value and well within the tolerance.
    EXPECT_NEAR(out[5000 + 88199], (n - 1.0) / n, 1e-4) << "one pass lasts the bar";

    // Stopping gives zeros from the first frame of the next block, with no ramp down.
    bench.scriptedSource().setScript([](uint64_t, TimePosition& t) { t.playing = 0; });
    bench.clearOutputs();
    bench.runCycles(2);
    for (float y : bench.output(0))
        ASSERT_EQ(y, 0.0f);
    // Without a source the looper takes its speed from the parameter again, but only from the next
    // time it is set.
    looper.setSource(nullptr);
    EXPECT_EQ(looper.getSpeed(), 1.0);
    bench.setParameter(kSpeed, 0.5);
    EXPECT_EQ(looper.getSpeed(), 0.5);
}

// The position is carried over as a fraction of the last frame index. The lengths 101 and 201 make
// those indices 100 and 200, so 64/100 becomes 128/200. The first sample after the change is
// already at full level, so a change of file does not restart the gain ramp.
TEST(AudioFileLooper, AFileChosenHalfWayStartsHalfWay)
{
    PoolFile first("/tmp/looper/first.wav", 44100.0, indexRamp(101));
    PoolFile second("/tmp/looper/second-file.wav", 44100.0, indexRamp(201));
    ModuleBench bench(44100, 64);
    bench.create("com.zentor.AudioFileLooper");
    bench.setParameter(kInterpolation, 0);
    bench.setParameterText(0, first.name());
    bench.run(1);
    bench.setParameterText(0, second.name());
    bench.clearOutputs();
    bench.run(1);
    // Position 64 of 100 becomes 128 of 200.
    EXPECT_EQ(bench.output(0)[0], 128.0f / 201.0f);
    // Playback goes on one frame at a time in the new file: 128 + 49 = 177.
    EXPECT_EQ(bench.output(0)[49], 177.0f / 201.0f);
    // The looper must let go of the old file when it takes the new one.
    EXPECT_EQ(first.references(), 0);
}

// A file of ones makes the output equal to the gain. Steps of 1/64 and 1/128 are exact in binary,
// so the ramps can be compared without a tolerance.
TEST(AudioFileLooper, AmplitudeRampsLinearlyOverEachBlockTheFirstFromZero)
{
    PoolFile file("/tmp/looper/one.wav", 44100.0, {std::vector<float>(1000, 1.0f)});
    ModuleBench bench(44100, 64);
    bench.create("com.zentor.AudioFileLooper");
    bench.setParameterText(0, file.name());
    bench.run(1);
    bench.setParameter(kAmplitude, 0.5);
    bench.run(2);
    const std::vector<float>& out = bench.output(0);
    for (size_t i = 0; i < 64; ++i)
    {
        ASSERT_EQ(out[i], float(i) / 64.0f) << i;
        // The ramp starts at the old gain and would reach the new one just after the block: its
        // last value is 1 - 0.5 * 63/64 = 0.5078, and the next block opens at 0.5.
        ASSERT_EQ(out[64 + i], float(1.0 - 0.5 * double(i) / 64.0)) << i;
        ASSERT_EQ(out[128 + i], 0.5f) << i;
    }
}

// Files made by sox and read from disk by the pool: stereo at 44.1 kHz,
// six channels at 22050 Hz, one and two frames.
TEST(AudioFileLooper, PlaysFilesFromDiskOfEveryShape)
{
    // Must come before the first load, since it sets up the library and the list of file types the
    // pool reads with.
    loadSndfile();
    TempFolder folder;
    const struct
    {
        const char* name;
        const char* format;
        const char* synthesis;
        // 0.01 seconds at 22050 Hz is 220.5 frames, of which 220 are stored. In the sox arguments
        // "1s" and "2s" are lengths in samples, not seconds.
        uint32_t frames;
    } cases[] = {
        {"stereo.wav", "-r 44100 -c 2 -b 16", "synth 0.01 sine 440 sine 660", 441},
        {"six.wav", "-r 22050 -c 6 -b 16", "synth 0.01 sine 300", 220},
        {"one.wav", "-r 44100 -c 1 -b 16", "synth 1s sine 1000 vol 0.5", 1},
        {"two.wav", "-r 44100 -c 2 -b 16", "synth 2s sine 1000 vol 0.5", 2},
    };
    MediaPool& pool = PoolFile::pool();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = soxFile(folder, c.name, c.format, c.synthesis);
        ASSERT_FALSE(path.empty());
        ASSERT_EQ(pool.load(path), MediaPool::kLoaded);
        // The pool owns the file, so this pointer and the channel pointers below hold only until
        // the unload at the end of the round.
        const ZxAudioFile* file = pool.getAudioFile(path);
        ASSERT_EQ(file->getNumFrames(), c.frames);
        {
            // The inner scope destroys the bench, and the looper's reference with it, before the
            // file is unloaded.
            ModuleBench bench(44100, 64);
            bench.create("com.zentor.AudioFileLooper");
            bench.setParameter(kInterpolation, 0);
            bench.setParameterText(0, pool.getName(path));
            bench.run(10);
            double step = 0.0;
            // Truncation at the position the looper keeps, with its gain ramp.
            const uint32_t channels = file->getNumChannels();
            const float* left = file->getChannelData(0);
            // A mono file feeds both outputs, and of six channels only the first two are heard.
            const float* right = file->getChannelData(channels > 1 ? 1 : 0);
            // Multiplying by the reciprocal can differ from a plain division in the last bit. Such
            // a difference adds up in the position, and truncation could then pick another frame
            // and break the exact comparison.
            const double increment = double(file->getSampleRate()) * (1.0 / 44100.0);
            const double loopEnd = double(c.frames) - 1.0;
            double position = 0.0, gain = 0.0;
            for (size_t i = 0; i < 640; ++i)
            {
                // Each block spreads the distance to the gain of 1 over its 64 frames. After the
                // first block that distance is 0, so the step is 0 from then on.
                if (i % 64 == 0)
                    step = (1.0 - gain) * (1.0 / 64.0);
                // Checked before the read, so the index never passes the last frame. With one
                // frame the loop end is 0 and every output reads frame 0.
                if (!(position <= loopEnd))
                    position = 0.0;
                const size_t k = size_t(position);
                ASSERT_EQ(bench.output(0)[i], float(double(left[k]) * gain)) << i;
                ASSERT_EQ(bench.output(1)[i], float(double(right[k]) * gain)) << i;
                position += increment;
                gain += step;
            }
        }
        EXPECT_TRUE(pool.unload(path));
    }
}

} // namespace
} // namespace zentor::test

namespace zentor::test
{
namespace
{

// The second block is measured both times, where the gain ramp is over. Even if the position
// carries on across the change, it stays below 400 of 1000 frames, so no loop point falsifies the
// difference.
TEST(AudioFileLooper, ANewEngineRateChangesTheStep)
{
    PoolFile file("/tmp/looper/rate.wav", 44100.0, indexRamp(1000));
    ModuleBench bench(44100, 64);
    bench.create("com.zentor.AudioFileLooper");
    bench.setParameter(kInterpolation, 0);
    bench.setParameterText(0, file.name());
    bench.run(2);
    EXPECT_NEAR(bench.output(0)[127] - bench.output(0)[126], 1.0 / 1000.0, 1e-6);
    bench.changeSettings(22050, 64, 512, 2, false);
    bench.clearOutputs();
    bench.run(2);
    const std::vector<float>& out = bench.output(0);
    EXPECT_NEAR(out[127] - out[126], 2.0 / 1000.0, 1e-6) << "a 44.1 kHz file at 22050 Hz steps two frames";
}

} // namespace
} // namespace zentor::test

namespace zentor::test
{
namespace
{

// At speed 2 the positions read are 0, 45.35 and 90.7, three outputs to a pass. After 48 frames
// the position waits at 136.05, beyond the last frame 99, when the direction turns.
TEST(AudioFileLooper, TurningBackwardsPastTheEndReadsInsideTheFile)
{
    // A step of 45 frames: a forward block ends up to 45 frames past the last.
    PoolFile file("/tmp/looper/fast.wav", 1000000.0, indexRamp(100));
    // Turning after 1 to 16 blocks catches the position at different points of the pass; it is
    // past the end whenever the number of blocks is a multiple of three.
    for (uint64_t turn = 0; turn < 16; ++turn)
    {
        SCOPED_TRACE(turn);
        ModuleBench bench(44100, 16);
        bench.create("com.zentor.AudioFileLooper");
        bench.setParameterText(0, file.name());
        bench.setParameter(kSpeed, 2.0);
        bench.runFrames(16 * (turn + 1));
        bench.setParameter(kSpeed, -2.0);
        bench.run(4);
        // The file's values lie between 0 and 0.99. The wider limits leave room for interpolation
        // to overshoot at the jump from end to start, while a wild read or a NaN still fails.
        for (float y : bench.output(0))
            ASSERT_TRUE(std::isfinite(y) && y > -0.5f && y < 1.5f) << y;
    }
}

} // namespace
} // namespace zentor::test
