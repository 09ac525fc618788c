// The band-limited impulse train: the table, impulse placement and level,
// the bipolar output's pulse, widths 0 and 1, and frequencies that silence.

#include "modules/delays/BLITGenerator.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace zentor::test
{
namespace
{

// Drives the generator at steady inputs and compares its two outputs with an impulse schedule
// worked out by hand. Each period holds two events, and each event plays a row of 16 taps that
// sums to one, so sums and running sums of the output can be predicted without knowing single
// taps. Output 0 adds both impulses, while output 1 gives them opposite signs. The later tests
// stop the schedule for a while and cut impulses at block ends to check the state kept between
// blocks.
TEST(BLITGenerator, EveryTableRowSumsToOne)
{
    // The table is flat, one row of kTaps values per phase. The unit sum has to hold for every
    // row, or the level of an impulse would change with its position between two samples.
    const double* table = BLITGenerator::impulseTable();
    for (int row = 0; row < BLITGenerator::kPhases; ++row)
    {
        double sum = 0.0;
        for (int k = 0; k < BLITGenerator::kTaps; ++k)
            sum += table[row * BLITGenerator::kTaps + k];
        ASSERT_NEAR(sum, 1.0, 1e-12) << row;
    }
}

// At 48000 / 1000 = 48 samples per period, and with the width input unconnected and so 0.5, events
// fall 24 samples apart starting at frame 0. The 16 taps end before the next event, so each window
// of 24 holds one whole impulse.
TEST(BLITGenerator, ImpulsesEveryHalfPeriodCentredAboutEightSamplesLate)
{
    const double rate = 48000.0, frequency = 1000.0;
    const float amplitude = 0.7f;
    ModuleBench bench(int(rate), 256);
    bench.create("com.zentor.BLIT");
    bench.setAudioInput(BLITGenerator::InputFrequency, float(frequency));
    bench.setAudioInput(BLITGenerator::InputAmplitude, amplitude);
    bench.runFrames(4800);
    const std::vector<float>& out = bench.output(0);
    // Each impulse: its 16 taps from its event on.
    for (size_t event = 0; event + 24 <= 4800; event += 24)
    {
        double sum = 0.0, moment = 0.0;
        for (size_t k = 0; k < 24; ++k)
        {
            sum += out[event + k];
            // The moment divided by the sum gives the impulse's centre of gravity in samples after
            // its event.
            moment += double(k) * out[event + k];
            if (k >= 16)
            {
                ASSERT_NEAR(out[event + k], 0.0f, 1e-7) << event + k;
            }
        }
        ASSERT_NEAR(sum, amplitude, 1e-6) << event;
        // Taps 7 and 8 share the step of the table: the centre is 7.5
        // samples after the event.
        ASSERT_NEAR(moment / sum, 7.5, 0.05) << event;
    }
    // 200 impulses of 0.7 over 4800 frames average about 0.02917, which is 2 * 1000 / 48000 * 0.7.
    double total = 0.0;
    for (size_t n = 0; n < 4800; ++n)
        total += out[n];
    EXPECT_NEAR(total / 4800.0, 2.0 * frequency / rate * amplitude, 1e-6);
}

TEST(BLITGenerator, TheBipolarRunningSumIsAPulseBetweenMinusOneAndZero)
{
    struct Case
    {
        double frequency;
        float width; // negative: unconnected
    };
    // The cases keep neighbouring edges more than 16 samples apart, with smallest gaps of 24,
    // about 27.2 and 32 samples. Closer edges would overlap and leave no settled frames to check.
    for (const Case& c : {Case{1000.0, -1.0f}, Case{441.0, 0.25f}, Case{300.0, 0.8f}})
    {
        ModuleBench bench(48000, 64);
        bench.create("com.zentor.BLIT");
        bench.setAudioInput(BLITGenerator::InputFrequency, float(c.frequency));
        bench.setAudioInput(BLITGenerator::InputAmplitude, 1.0f);
        if (c.width >= 0.0f)
            bench.setAudioInput(BLITGenerator::InputWidth, c.width);
        bench.runFrames(9600);
        const double period = 48000.0 / c.frequency;
        const double width = c.width >= 0.0f ? c.width : 0.5;
        // Falling edges at m T, rising ones (1 - width) T later; an edge's
        // impulse is whole 16 samples after it.
        std::vector<std::pair<double, double>> edges;
        // The edges must be stored in time order, since the scan below lets the last finished edge
        // decide the level. A width strictly between 0 and 1 ensures it: the rising edge falls
        // before the next period starts.
        for (double t = 0.0; t < 9600.0; t += period)
        {
            edges.emplace_back(t, -1.0);
            edges.emplace_back(t + (1.0 - width) * period, 0.0);
        }
        double sum = 0.0;
        int checked[2] = {0, 0};
        for (size_t n = 0; n < 9600; ++n)
        {
            // The sum is taken before any frame is skipped, because the skipped frames carry the
            // impulses themselves.
            sum += bench.output(1)[n];
            // 1.0 is not a real level and means that no edge has finished yet. At 1000 Hz frames 0
            // to 15 are skipped, 16 to 23 expect -1, 24 to 39 are skipped and 40 to 47 expect 0.
            double level = 1.0;
            bool settled = true;
            for (const auto& [time, after] : edges)
            {
                const double first = std::floor(time);
                if (first <= double(n) && first + 15.0 >= double(n))
                    settled = false;
                if (first + 15.0 < double(n))
                    level = after;
            }
            if (!settled || level > 0.5)
                continue;
            ASSERT_NEAR(sum, level, 1e-5) << c.frequency << " Hz width " << width << " frame " << n;
            ++checked[level < 0.0 ? 0 : 1];
        }
        // Guards against a test that passes because nearly every frame was skipped. The 1000 Hz
        // case checks 1600 frames at each level.
        EXPECT_GT(checked[0], 500);
        EXPECT_GT(checked[1], 500);
    }
}

TEST(BLITGenerator, WidthsZeroAndOneCancelInTheBipolarOutput)
{
    // -3 and 7 must behave like 0 and 1, so the width is held to that range.
    for (float width : {0.0f, 1.0f, -3.0f, 7.0f})
    {
        ModuleBench bench(48000, 64);
        bench.create("com.zentor.BLIT");
        bench.setAudioInput(BLITGenerator::InputFrequency, 1000.0f);
        bench.setAudioInput(BLITGenerator::InputAmplitude, 1.0f);
        bench.setAudioInput(BLITGenerator::InputWidth, width);
        bench.runFrames(4864);
        double unipolar = 0.0;
        for (size_t n = 0; n < 4864; ++n)
        {
            // Width 0 starts with the falling edge alone.
            if (n >= 16 || width >= 1.0f)
            {
                // Exact zero is expected because both impulses fall on the same event and their
                // taps cancel. With width 1 that holds from frame 0, while with width 0 the first
                // rising edge comes only at 48, with the second falling one.
                ASSERT_EQ(bench.output(1)[n], 0.0f) << width << " " << n;
            }
            // A hundred pairs of impulses, at 48 to 4800.
            if (n >= 40 && n < 4840)
                unipolar += bench.output(0)[n];
        }
        EXPECT_NEAR(unipolar / 4800.0, 2.0 * 1000.0 / 48000.0, 1e-6) << "both impulses add: " << width;
    }
}

TEST(BLITGenerator, FrequenciesThatCannotScheduleSilenceAndFreezeTheSchedule)
{
    const float stops[] = {0.0f, -50.0f, std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(), 1e30f};
    // Blocks 0..3 and 6..9 play; 4 and 5 have the frequency that stops.
    ModuleBench reference(48000, 64);
    reference.create("com.zentor.BLIT");
    reference.setAudioInput(BLITGenerator::InputFrequency, 700.0f);
    reference.setAudioInput(BLITGenerator::InputAmplitude, 1.0f);
    // Eight unbroken blocks, 512 frames, are what the interrupted run should play once its two
    // silent blocks are taken out of ten.
    reference.run(8);
    for (float stop : stops)
    {
        ModuleBench bench(48000, 64);
        auto& blit = dynamic_cast<BLITGenerator&>(bench.create("com.zentor.BLIT"));
        bench.setAudioInput(BLITGenerator::InputFrequency,
                            [stop](uint64_t frame) { return frame >= 256 && frame < 384 ? stop : 700.0f; });
        bench.setAudioInput(BLITGenerator::InputAmplitude, 1.0f);
        bench.run(4);
        // Read just before the stopping blocks and again after them, the next event must not have
        // moved.
        const double standing = blit.getNextEvent();
        bench.run(2);
        EXPECT_EQ(blit.getNextEvent(), standing) << stop;
        bench.run(4);
        for (size_t n = 0; n < 640; ++n)
        {
            for (int o = 0; o < 2; ++o)
            {
                const std::vector<float>& played = reference.output(o);
                // After the pause, frame 384 must match frame 256 of the reference, so the train
                // resumes where it stood.
                const float expected = n < 256 ? played[n] : n < 384 ? 0.0f : played[n - 128];
                ASSERT_EQ(bench.output(o)[n], expected) << stop << " output " << o << " frame " << n;
            }
        }
    }
}

TEST(BLITGenerator, AnImpulseAtTheEndOfABlockGoesOnInTheNext)
{
    // Blocks of 8: most impulses straddle two blocks; the train is the same
    // as in blocks of 256.
    std::vector<float> outputs[2];
    int index = 0;
    for (int block : {8, 256})
    {
        // A 16-tap impulse cannot fit in a block of 8, so its remaining taps have to be carried
        // over. At 1234.5 Hz events are about 19.44 samples apart, which also varies their
        // position between samples.
        ModuleBench bench(48000, block);
        bench.create("com.zentor.BLIT");
        bench.setAudioInput(BLITGenerator::InputFrequency, 1234.5f);
        bench.setAudioInput(BLITGenerator::InputAmplitude, 1.0f);
        bench.runFrames(2048);
        outputs[index] = bench.output(0);
        outputs[index++].resize(2048);
    }
    for (size_t n = 0; n < 2048; ++n)
        ASSERT_NEAR(outputs[0][n], outputs[1][n], 1e-6) << n;
}

} // namespace
} // namespace zentor::test
