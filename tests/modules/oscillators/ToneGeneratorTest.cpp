// The basic oscillator: the table path against sin, the band-limited rows and
// gains against the tables, the spectrum of a band-limited square, resets and
// restarts, the edges of the frequency range and the value path.

#include "modules/oscillators/ToneGenerator.h"
#include "foundation/LookupTables.h"
#include "model/parameters/Parameter.h"
#include "support/ModuleBench.h"
#include "support/SignalAnalysis.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// The numbers are the choice indexes of the wave parameter. They are passed to it unchanged and
// also index the table of enabled states further down, so their order cannot be altered here
// alone.
enum Wave
{
    Sine = 0,
    Triangular = 1,
    Saw = 2,
    Square = 3,
    Noise = 4,
    Ramp = 5
};

class ToneGeneratorTest : public ::testing::Test
{
protected:
    // An oscillator of the wave type at amplitude 1 and the frequency.
    ToneGenerator& make(ModuleBench& bench, int wave, bool bandLimited, float frequency)
    {
        // Phase reset and phase offset are left without a signal, which matters to tests comparing
        // a connected reset input with none. Amplitude 1 lets the output be compared with table
        // values directly. A test may set an input again afterwards to replace what is set here.
        auto& tone = dynamic_cast<ToneGenerator&>(bench.create("com.zentor.Oscillator"));
        bench.setParameter(ToneGenerator::ParameterWaveType, wave);
        bench.setParameter(ToneGenerator::ParameterBandLimited, bandLimited ? 1.0 : 0.0);
        bench.setAudioInput(ToneGenerator::InputFrequency, frequency);
        bench.setAudioInput(ToneGenerator::InputAmplitude, 1.0f);
        return tone;
    }
};

TEST_F(ToneGeneratorTest, SineStaysWithinTheInterpolationBoundOfSin)
{
    const double rate = 48000.0, frequency = 1000.0;
    ModuleBench bench(int(rate), 256);
    make(bench, Sine, true, float(frequency));
    bench.runFrames(48000);
    const std::vector<float>& out = bench.output(0);

    // Linear interpolation of sin over 512 points errs by at most
    // (2 pi / 512)^2 / 8; the table's and the output's floats add a little.
    const double bound = std::pow(2.0 * M_PI / 512.0, 2) / 8.0 + 2e-7;
    // The largest error over the whole second is collected first, because it is checked from both
    // sides.
    double worst = 0.0;
    for (size_t n = 0; n < 48000; ++n)
    {
        // Each frame reads the phase after its own advance.
        const double expected = std::sin(2.0 * M_PI * frequency * double(n + 1) / rate);
        worst = std::max(worst, std::abs(out[n] - expected));
    }
    // With 512 points the bound comes to about 1.9e-5.
    EXPECT_LE(worst, bound);
    // The lower limit catches an oscillator that calls sin directly: its error would be float
    // rounding, around 1e-7, far below a tenth of the bound.
    EXPECT_GT(worst, bound / 10) << "reads the table, not sin";
}

// The table sine written out: the phase P advances by f 512 / rate each frame
// (a frame above half the rate is silent and keeps it), a phase below 0
// folds back to |P mod 512|, one of 512 or more wraps to P mod 512, one that
// is no number restarts at 0; the frame reads sin(2 pi k / 512) at the point
// below P, interpolated linearly to the next one, times the amplitude.
std::vector<double> sineByTheFormula(const std::vector<float>& frequency, const std::vector<float>& amplitude,
                                     double rate)
{
    std::vector<double> out;
    double p = 0.0;
    for (size_t n = 0; n < frequency.size(); ++n)
    {
        // This test comes first, so a frame above half the rate leaves p alone. A frequency that
        // is no number compares false here, goes on into p and is caught by the finite check
        // below.
        if (frequency[n] > rate / 2.0)
        {
            out.push_back(0.0);
            continue;
        }
        // At 1000 Hz and 48000 frames a second the step is 1000 * 512 / 48000 = 10.67 points.
        p += double(frequency[n]) * 512.0 / rate;
        // At -3000 Hz the step is -32 points: a phase of 10 becomes -22 and folds to 22, not to
        // 490 as a wrap would give.
        if (p < 0.0)
            p = std::fabs(std::fmod(p, 512.0));
        else if (p >= 512.0)
            p = std::fmod(p, 512.0);
        // A phase that is no number fails both comparisons above and arrives here unchanged. It
        // must be replaced before the conversion to int, which is undefined for such a value.
        if (!std::isfinite(p))
            p = 0.0;
        // p is below 512 by now, so k is at most 511. The point above may be 512, which needs no
        // wrap because the sine repeats there.
        const int k = int(p);
        const double below = std::sin(2.0 * M_PI * k / 512.0);
        const double above = std::sin(2.0 * M_PI * (k + 1) / 512.0);
        out.push_back((below + (p - k) * (above - below)) * amplitude[n]);
    }
    return out;
}

// frequency is a plain function pointer, so the lambdas in the list cannot capture anything and
// depend on the frame number alone. The test relies on that when it calls the function a second
// time to work out the expected signal.
struct SineSweepCase
{
    // Used in messages and not required to be unique: two cases share a name and differ in block
    // size.
    const char* name;
    int blockSize;
    // Frequency of a frame; the amplitude moves on its own.
    float (*frequency)(uint64_t frame);
};

std::ostream& operator<<(std::ostream& out, const SineSweepCase& c)
{
    return out << c.name << " at block " << c.blockSize;
}

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class ToneGeneratorSweep : public ToneGeneratorTest, public ::testing::WithParamInterface<SineSweepCase>
{
};

// Frames on both sides of every edge of the frequency range: 0, half the
// rate, above it, below 0, no number; steady stretches and sweeps between
// them, and blocks that are not a multiple of 64 frames.
TEST_P(ToneGeneratorSweep, FollowsTheFormulaFrameByFrame)
{
    const SineSweepCase& c = GetParam();
    const double rate = 48000.0;
    constexpr size_t kFrames = 4096;
    ModuleBench bench(int(rate), c.blockSize);
    // The 0 Hz given here is a placeholder that the next line replaces with the function of the
    // case.
    make(bench, Sine, false, 0.0f);
    bench.setAudioInput(ToneGenerator::InputFrequency, c.frequency);
    // The amplitude moves between 0.25 and 1 and does not reach 0, so a wrong frame cannot hide
    // behind silence. It changes while the frequency is steady, so a run of equal frequencies
    // still needs its amplitude frame by frame.
    auto amplitude = [](uint64_t n) { return float(0.25 + 0.75 * std::fabs(std::sin(double(n) * 0.001))); };
    bench.setAudioInput(ToneGenerator::InputAmplitude, amplitude);
    bench.runFrames(kFrames);
    std::vector<float> frequencies, amplitudes;
    for (uint64_t n = 0; n < kFrames; ++n)
    {
        frequencies.push_back(c.frequency(n));
        amplitudes.push_back(amplitude(n));
    }
    const std::vector<double> expected = sineByTheFormula(frequencies, amplitudes, rate);
    const std::vector<float>& out = bench.output(0);
    // 4096 is not a multiple of 100 or 37, so the output may be longer than asked for; it must not
    // be shorter.
    ASSERT_GE(out.size(), kFrames);
    for (size_t n = 0; n < kFrames; ++n)
        ASSERT_NEAR(out[n], expected[n], 1e-6) << "frame " << n << ", frequency " << frequencies[n];
}

// Runs of 64 frames matter in many cases: one odd frame in the middle or at the end of a run, a
// change every 32 frames, and blocks of 37 or 100 that leave a shorter rest. The sweeps reach
// 24000 Hz at frame 4095, and (n * 7919) % 24001 stays within 0 to 24000, so these do not go above
// half the rate. Tests are named by index because the case names contain spaces and repeat.
INSTANTIATE_TEST_SUITE_P(
    Frequencies, ToneGeneratorSweep,
    ::testing::Values(
        SineSweepCase{"a steady tone", 64, [](uint64_t) { return 440.0f; }},
        SineSweepCase{"a sweep up to half the rate", 64,
                      [](uint64_t n) { return float(n) * (24000.0f / 4095.0f); }},
        SineSweepCase{"a sweep up to half the rate", 100,
                      [](uint64_t n) { return float(n) * (24000.0f / 4095.0f); }},
        SineSweepCase{"a sweep with frames above half the rate", 256,
                      [](uint64_t n) { return n % 97 == 13 ? 24001.0f : 5000.0f + float(n % 300); }},
        SineSweepCase{"a tone with frames below 0", 64,
                      [](uint64_t n) { return n % 150 == 70 ? -3000.0f : 1000.0f; }},
        SineSweepCase{"a tone with frames of no number", 256,
                      [](uint64_t n) { return n % 500 == 300 ? std::nanf("") : 2000.0f; }},
        SineSweepCase{"0 and half the rate in turn", 64,
                      [](uint64_t n) { return (n / 32) % 2 == 0 ? 0.0f : 24000.0f; }},
        SineSweepCase{"a steady tone just below half the rate", 256, [](uint64_t) { return 23999.37f; }},
        SineSweepCase{"a steady tone at half the rate", 64, [](uint64_t) { return 24000.0f; }},
        SineSweepCase{"a steady tone below a hertz", 128, [](uint64_t) { return 0.37f; }},
        SineSweepCase{"a steady tone in blocks of 37 frames", 37, [](uint64_t) { return 1234.5f; }},
        SineSweepCase{"a tone with one other frame inside each run", 64,
                      [](uint64_t n) { return n % 64 == 30 ? 1500.0f : 1000.0f; }},
        SineSweepCase{"a tone whose last frame of each run differs", 64,
                      [](uint64_t n) { return n % 64 == 63 ? 1500.0f : 1000.0f; }},
        SineSweepCase{"a block of 37 frames, the frequency stepping every frame", 37,
                      [](uint64_t n) { return float((n * 7919) % 24001); }},
        SineSweepCase{"a tone stepping up for the last quarter of each block", 256,
                      [](uint64_t n) { return n % 256 >= 192 ? 1700.0f : 1234.5f; }},
        SineSweepCase{"one tone a block, another each block", 64,
                      [](uint64_t n) { return 1000.0f + 333.0f * float((n / 64) % 3); }}),
    [](const ::testing::TestParamInfo<SineSweepCase>& info) { return "Case" + std::to_string(info.index); });

// The value a band-limited read should give at read position m (cycles),
// from the table rows: the two rows around H - 1 blended, or one row.
double expectedBandLimited(int table, double increment, double m)
{
    // The rows lie one after another, so row r starts at r * bandLimitedRowLength. The table must
    // have been built before this is called, which rendering with the wave does.
    const double* rows = bandLimitedWaveTable(table);
    // Both gain lists are indexed by table number. For the first two tables the gain depends on
    // whether rows are blended; for the third it is the same either way.
    const double blendGain[] = {1.0599058803578243, 1.0705491917353602, 0.8120640231275834};
    const double singleGain[] = {1.0, 1.0, 0.8120640231275834};
    // m has to be at least 0 and below 1, or k would leave the row. The last point has no
    // successor in its row and is interpolated towards point 0.
    const double x = bandLimitedRowLength * m;
    const int k = int(x);
    const int next = (k + 1) % bandLimitedRowLength;
    auto read = [&](int row)
    {
        const double* r = rows + size_t(row) * bandLimitedRowLength;
        return r[k] + (x - k) * (r[next] - r[k]);
    };
    // 0.5 / increment is H, half the rate divided by the frequency. 1000 Hz at 48000 gives 24 - 1
    // = 23: row 23 with weight 1 and row 24 with weight 0. 980 Hz gives about 23.49, so row 24
    // weighs 0.49. The increment must be above 0 and at most 0.5.
    const double c = 0.5 / increment - 1.0;
    // For 15000 Hz at 48000 c is 1.6 - 1 = 0.6, so row 0 is read alone and without the blend gain.
    if (c < 1.0)
        return read(int(c)) * singleGain[table];
    const int w = int(c);
    // Low frequencies ask for more rows than there are: 20 Hz at 44100 gives c = 1101.5. Checking
    // before the blend keeps w + 1 inside the table.
    if (w >= bandLimitedRowCount - 1)
        return read(bandLimitedRowCount - 1) * singleGain[table];
    return (read(w + 1) * (c - w) + read(w) * (1.0 - (c - w))) * blendGain[table];
}

// wave goes to the module and table picks the rows for the expected values, so the two must name
// the same waveform. The text in what tells which branch of the expected read the frequency is
// meant to take.
struct BandLimitedCase
{
    int wave;
    int table;
    float frequency;
    int sampleRate;
    const char* what;
};

std::ostream& operator<<(std::ostream& out, const BandLimitedCase& c)
{
    return out << c.what << " (" << c.frequency << " Hz at " << c.sampleRate << ")";
}

class ToneGeneratorBandLimited : public ToneGeneratorTest,
                                 public ::testing::WithParamInterface<BandLimitedCase>
{
};

TEST_P(ToneGeneratorBandLimited, ReadsTheRowsAndGainsOfItsFrequency)
{
    const BandLimitedCase& c = GetParam();
    ModuleBench bench(c.sampleRate, 128);
    make(bench, c.wave, true, c.frequency);
    bench.runFrames(4096);
    const std::vector<float>& out = bench.output(0);

    // The increment is worked out in double precision; a float step would drift away from the
    // module's phase over 4096 frames.
    const double increment = double(c.frequency) / c.sampleRate;
    // The triangle starts three quarters into its period, where it crosses zero going up.
    double phase = c.table == BandLimitedTriangle ? 0.75 : 0.0;
    for (size_t n = 0; n < 4096; ++n)
    {
        // The value is read before the phase advances, so frame 0 shows the starting phase. The
        // table path does it the other way round.
        const double expected = expectedBandLimited(c.table, increment, phase);
        ASSERT_NEAR(out[n], expected, 1e-6) << "frame " << n;
        phase += increment;
        // Dropping the whole cycles keeps the phase below 1, as the expected read requires.
        phase -= std::trunc(phase);
    }
}

// The square cases cover each branch of the expected read: a blend with weight 0, a real blend,
// the last row and the first row. The saw and the triangle add their own tables and gains.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToneGeneratorBandLimited,
    ::testing::Values(BandLimitedCase{Square, BandLimitedSquare, 1000.0f, 48000, "rows 23 and 24, weight 0"},
                      BandLimitedCase{Square, BandLimitedSquare, 980.0f, 48000, "rows 23 and 24 blended"},
                      BandLimitedCase{Square, BandLimitedSquare, 20.0f, 44100, "row 399, gain 1"},
                      BandLimitedCase{Square, BandLimitedSquare, 15000.0f, 48000, "row 0 alone"},
                      BandLimitedCase{Saw, BandLimitedSaw, 3111.0f, 48000, "saw blended"},
                      BandLimitedCase{Triangular, BandLimitedTriangle, 1000.0f, 44100,
                                      "triangle from 0.75"}));

// Independent of the table rows: the expected signal is summed from sines. Half the rate is
// harmonic 24, which is even and so missing from a square, leaving 23 as the highest. The factor
// is the square's blend gain, which applies even though the second row has weight 0.
TEST_F(ToneGeneratorTest, SquareAt1000HzIsItsOddHarmonicsUpTo23)
{
    ModuleBench bench(48000, 256);
    make(bench, Square, true, 1000.0f);
    bench.runFrames(480);
    const std::vector<float>& out = bench.output(0);
    for (size_t n = 0; n < 480; ++n)
    {
        double sum = 0.0;
        for (int h = 1; h <= 23; h += 2)
            sum += std::sin(2.0 * M_PI * h * double(n) / 48.0) / h;
        ASSERT_NEAR(out[n], 1.0599058803578243 * sum, 1e-4) << "frame " << n;
    }
}

TEST_F(ToneGeneratorTest, BandLimitedSquareHasOnlyItsHarmonicsAndTheTableSquareAliases)
{
    const double rate = 48000.0, frequency = 3111.0;
    std::vector<double> harmonics;
    // Harmonic 7 is at 21777 Hz and harmonic 8 would be at 24888 Hz, so the list holds seven
    // frequencies.
    for (int h = 1; h * frequency < rate / 2; ++h)
        harmonics.push_back(h * frequency);

    auto render = [&](bool bandLimited)
    {
        ModuleBench bench(int(rate), 256);
        make(bench, Square, bandLimited, float(frequency));
        bench.runFrames(48000);
        // With the variable set, both renderings are also written out for listening; the checks do
        // not depend on it.
        if (const char* folder = std::getenv("TRUNEL_TEST_WAV_DIR"))
            bench.writeWav(
                std::string(folder) + (bandLimited ? "/square-bandlimited.wav" : "/square-table.wav"), 0);
        // The 32768 analysed frames start at 4096 and end at 36864, inside the 48000 rendered.
        return analyse(bench.output(0), 4096, 32768, rate);
    };

    const Spectrum limited = render(true);
    const double fundamental = limited.powerNear(frequency);
    // An ideal square has odd harmonics falling as 1 / h, here times the blend gain. The tolerance
    // shrinks by the same factor, so harmonic 7 is held to the same relative accuracy as the
    // first.
    for (int h = 1; h * frequency < rate / 2; h += 2)
        EXPECT_NEAR(limited.toneAmplitude(h * frequency), 1.0599058803578243 / h, 1e-4 / h)
            << "harmonic " << h;
    for (int h = 2; h * frequency < rate / 2; h += 2)
        EXPECT_LT(decibels(limited.powerNear(h * frequency), fundamental), -80.0) << "even harmonic " << h;
    // The list contains the even harmonics as well, so this measures what lies between harmonics:
    // noise and folded partials.
    EXPECT_LT(decibels(limited.powerAwayFrom(harmonics), fundamental), -60.0);

    const Spectrum table = render(false);
    const double tableFundamental = table.powerNear(frequency);
    // The counterpart of the check above: without band limiting, partials beyond half the rate
    // fold back between the harmonics, so this power has to be clearly present. It shows that the
    // switch has an effect and that the measurement can see aliasing.
    EXPECT_GT(decibels(table.powerAwayFrom(harmonics), tableFundamental), -40.0);
    // Harmonic 9 (27999 Hz) folds to 20001 Hz.
    EXPECT_GT(decibels(table.powerNear(rate - 9 * frequency), tableFundamental), -30.0);
}

TEST_F(ToneGeneratorTest, ChoosingAWaveGreysOutBandLimitedOnlyWhereItHasNoTable)
{
    ModuleBench bench(44100, 64);
    Trunel& tone = make(bench, Saw, true, 100.0f);
    Parameter* limited = tone.getParameter(ToneGenerator::ParameterBandLimited);
    // Indexed by wave number, so the entries stand for sine, triangular, saw, square, noise and
    // ramp.
    const bool enabled[] = {false, true, true, true, false, false};
    // The saw comes a second time at the end, after waves that grey the switch out, because the
    // rendering below needs it selected.
    for (int wave : {Sine, Triangular, Saw, Square, Noise, Ramp, Saw})
    {
        bench.setParameter(ToneGenerator::ParameterWaveType, wave);
        EXPECT_EQ(limited->isEnabled(), enabled[wave]) << "wave " << wave;
        bool on = false;
        limited->getValue(on);
        EXPECT_TRUE(on) << "the switch keeps its value";
    }
    // Back on "Saw" the kept value is used: the band-limited saw, not the table.
    bench.run(1);
    // Nothing was rendered before this block, so the saw starts at phase 0. Its 64 frames cover 64
    // * 100 / 44100 = 0.15 of a period, so n * increment stays below 1 and needs no wrapping.
    const std::vector<float>& out = bench.output(0);
    const double increment = 100.0 / 44100.0;
    for (size_t n = 0; n < 64; ++n)
        ASSERT_NEAR(out[n], expectedBandLimited(BandLimitedSaw, increment, double(n) * increment), 1e-6) << n;
}

TEST_F(ToneGeneratorTest, PhaseResetAtExactlyOne)
{
    struct Case
    {
        int wave;
        bool bandLimited;
    };
    // One case for each kind of read: the plain table, a band-limited wave starting at 0, and the
    // triangle, which has to restart at 0.75.
    for (Case c : {Case{Sine, false}, Case{Square, true}, Case{Triangular, true}})
    {
        SCOPED_TRACE("wave " + std::to_string(c.wave));
        ModuleBench bench(48000, 64);
        make(bench, c.wave, c.bandLimited, 700.0f);
        // Frame 100 lies inside the second block of 64, so the restart has to happen in the middle
        // of a block, not just at its edge.
        bench.setAudioInput(
            ToneGenerator::InputPhaseReset,
            ModuleBench::Signal([](uint64_t n) { return n == 100   ? 1.0f
                                                        : n == 150 ? 0.9999f
                                                                   : 0.0f; }));
        bench.run(4);
        const std::vector<float>& out = bench.output(0);

        // The same tone without a signal on the reset input serves as the reference for both
        // halves of the comparison.
        ModuleBench plain(48000, 64);
        make(plain, c.wave, c.bandLimited, 700.0f);
        plain.run(4);
        const std::vector<float>& free = plain.output(0);

        // With a reset input the sine reads the table frame by frame, without
        // one it may compute the same reads: equal to within 1e-6.
        const double tolerance = c.wave == Sine ? 1e-6 : 0.0;
        // Before the reset the two signals run together. For the band-limited waves the tolerance
        // is 0, so they must be equal.
        for (size_t n = 0; n < 100; ++n)
            ASSERT_NEAR(out[n], free[n], tolerance) << n;
        // 1.0 restarts at that frame; 0.9999 changes nothing.
        for (size_t n = 100; n < 256; ++n)
            ASSERT_NEAR(out[n], free[n - 100], tolerance) << n;
    }
}

TEST_F(ToneGeneratorTest, BandLimitedResetDuringASilencedFrameIsIgnored)
{
    // Both renderings silence frame 40, so the reset is the single difference between them.
    auto render = [this](bool reset)
    {
        ModuleBench bench(48000, 64);
        make(bench, Square, true, 700.0f);
        bench.setAudioInput(ToneGenerator::InputAmplitude,
                            ModuleBench::Signal([](uint64_t n) { return n == 40 ? 0.0f : 1.0f; }));
        bench.setAudioInput(
            ToneGenerator::InputPhaseReset,
            ModuleBench::Signal([reset](uint64_t n) { return reset && n == 40 ? 1.0f : 0.0f; }));
        bench.run(2);
        return bench.output(0);
    };
    const std::vector<float> reset = render(true), plain = render(false);
    EXPECT_EQ(reset[40], 0.0f);
    // All 128 frames must be equal. A reset that was obeyed, or kept until the next audible frame,
    // would shift the signal after frame 40.
    EXPECT_EQ(reset, plain);
}

TEST_F(ToneGeneratorTest, StopRestartsEveryPhaseAndTheTriangleAtARisingZeroCrossing)
{
    for (bool bandLimited : {false, true})
    {
        SCOPED_TRACE(bandLimited ? "band-limited" : "table");
        ModuleBench bench(44100, 64);
        ToneGenerator& tone = make(bench, Triangular, bandLimited, 441.0f);
        bench.run(3);
        // Copied, since the outputs are cleared before the second run.
        const std::vector<float> first = bench.output(0);
        bench.stop();
        // The table phase and the read states are checked in both modes, so stop() has to restart
        // those the current mode does not use as well.
        EXPECT_EQ(tone.getTablePhase(), 0.0);
        EXPECT_EQ(tone.getReadState(BandLimitedTriangle)->phase, 0.75);
        EXPECT_EQ(tone.getReadState(BandLimitedSquare)->phase, 0.0);
        bench.clearOutputs();
        bench.run(3);
        // Exact equality: the second run must begin from the same state as a fresh module.
        EXPECT_EQ(bench.output(0), first);
        // A rising zero crossing: small first values, going up.
        EXPECT_LT(std::abs(first[0]), 0.05f);
        // 441 Hz at 44100 is 100 frames a period, so a triangle between -1 and 1 climbs 4 / 100 =
        // 0.04 a frame. The limit of 0.05 above therefore holds even if the first frame is already
        // one step in.
        EXPECT_GT(first[1], first[0]);
        EXPECT_GT(first[2], first[1]);
    }
}

TEST_F(ToneGeneratorTest, FrequencyAtHalfTheSampleRate)
{
    // Band-limited: silent, the phase stands still.
    {
        ModuleBench bench(48000, 64);
        // The increment is exactly 0.5, the edge where the band-limited audio path stops playing.
        ToneGenerator& tone = make(bench, Saw, true, 24000.0f);
        bench.run(1);
        for (float v : bench.output(0))
            ASSERT_EQ(v, 0.0f);
        EXPECT_EQ(tone.getReadState(BandLimitedSaw)->phase, 0.0);
    }
    // Table: still played at half the sample rate, silent above it.
    {
        ModuleBench bench(48000, 64);
        ToneGenerator& tone = make(bench, Square, false, 24000.0f);
        bench.run(1);
        // The step is 24000 * 512 / 48000 = 256 points. Frame 0 moves to 256, the second half of
        // the square, and gives -1; frame 1 reaches 512, wraps to 0 and gives 1. After 64 frames,
        // an even number, the phase is back at 0.
        EXPECT_EQ(bench.output(0)[0], -1.0f);
        EXPECT_EQ(bench.output(0)[1], 1.0f);
        EXPECT_EQ(tone.getTablePhase(), 0.0);
        bench.setAudioInput(ToneGenerator::InputFrequency, 24001.0f);
        // The old block is cleared so that the loop sees just the frames rendered above the limit.
        bench.clearOutputs();
        bench.run(1);
        for (float v : bench.output(0))
            ASSERT_EQ(v, 0.0f);
        // A silenced frame does not advance the phase, so it is still where the last block left
        // it.
        EXPECT_EQ(tone.getTablePhase(), 0.0);
    }
}

TEST_F(ToneGeneratorTest, NegativeFrequency)
{
    // Band-limited: played like its magnitude.
    {
        ModuleBench negative(48000, 64), positive(48000, 64);
        make(negative, Saw, true, -1000.0f);
        make(positive, Saw, true, 1000.0f);
        negative.run(2);
        positive.run(2);
        // Both signals come from the same path with the same step size, so they must match
        // exactly.
        EXPECT_EQ(negative.output(0), positive.output(0));
    }
    // Table: the phase folds back at 0, so it goes up and down one step.
    {
        ModuleBench bench(48000, 64);
        // The step is -10.67 points. Frame 0 goes from 0 to -10.67 and folds to 10.67, which reads
        // sin(2 pi / 48); frame 1 steps back to 0. The output therefore alternates between that
        // value and 0.
        make(bench, Sine, false, -1000.0f);
        bench.run(1);
        const std::vector<float>& out = bench.output(0);
        const float up = float(std::sin(2.0 * M_PI / 48.0));
        for (size_t n = 0; n < 64; ++n)
            ASSERT_NEAR(out[n], n % 2 == 0 ? up : 0.0f, 2e-5) << n;
    }
}

TEST_F(ToneGeneratorTest, PhaseOffsetAndAmplitudeInputs)
{
    ModuleBench bench(48000, 64);
    make(bench, Sine, false, 1000.0f);
    bench.setAudioInput(ToneGenerator::InputAmplitude, 0.5f);
    // A quarter of a period turns the sine into a cosine. The n + 1 below is there because the
    // table path advances before it reads, and 2e-5 leaves room for the interpolation error.
    bench.setAudioInput(ToneGenerator::InputPhaseOffset, 0.25f);
    bench.run(2);
    const std::vector<float>& out = bench.output(0);
    for (size_t n = 0; n < 128; ++n)
        ASSERT_NEAR(out[n], 0.5 * std::cos(2.0 * M_PI * double(n + 1) / 48.0), 2e-5) << n;
}

TEST_F(ToneGeneratorTest, NoiseIsAFreshUniformValueTimesTheAmplitude)
{
    // The module is set up by hand because make() would set amplitude 1.
    auto render = []
    {
        ModuleBench bench(44100, 256);
        bench.create("com.zentor.Oscillator");
        bench.setParameter(ToneGenerator::ParameterWaveType, Noise);
        bench.setAudioInput(ToneGenerator::InputFrequency, 440.0f);
        bench.setAudioInput(ToneGenerator::InputAmplitude, 0.25f);
        // Seeding comes directly before run(), so random numbers drawn while the module was made
        // or set up cannot shift the sequence.
        ModuleBench::seedRandom(1234);
        bench.run(40);
        return bench.output(0);
    };
    const std::vector<float> out = render();
    double sum = 0.0, squares = 0.0;
    int repeats = 0;
    for (size_t n = 0; n < out.size(); ++n)
    {
        // The amplitude scales a value between -1 and 1, so 0.25 is a hard limit.
        ASSERT_LE(std::abs(out[n]), 0.25f);
        sum += out[n];
        squares += double(out[n]) * out[n];
        // The test for n > 0 comes first and keeps out[n - 1] inside the vector. A generator that
        // held its value over several frames would raise this count.
        repeats += n > 0 && out[n] == out[n - 1];
    }
    const double count = double(out.size());
    // Over 40 * 256 = 10240 values the mean of such noise scatters by about 0.0014, so 0.01 leaves
    // ample room.
    EXPECT_NEAR(sum / count, 0.0, 0.01);
    // A uniform value in [-0.25, 0.25] has the mean square 0.25^2 / 3.
    EXPECT_NEAR(squares / count, 0.0625 / 3.0, 0.001);
    EXPECT_EQ(repeats, 0);
    EXPECT_EQ(render(), out) << "the seed fixes the noise";
}

TEST_F(ToneGeneratorTest, ValuePathFollowsTheAudioPathWithItsOwnEdges)
{
    struct Case
    {
        int wave;
        bool bandLimited;
        float frequency;
        double tolerance;
    };
    // The table path takes the phase step in single precision.
    for (Case c : {Case{Sine, false, 1000.0f, 1e-4}, Case{Square, true, 3111.0f, 0.0},
                   Case{Triangular, true, 440.0f, 0.0}})
    {
        // A tolerance of 0 makes ASSERT_NEAR demand equal values, which the band-limited waves
        // must reach on both paths.
        SCOPED_TRACE("wave " + std::to_string(c.wave));
        ModuleBench audio(48000, 64), values(48000, 64);
        make(audio, c.wave, c.bandLimited, c.frequency);
        make(values, c.wave, c.bandLimited, c.frequency);
        audio.run(16);
        values.runValues(1024);
        // One value comes out for each step asked for, so index n means the same moment as frame n
        // of the 16 audio blocks.
        ASSERT_EQ(values.output(0).size(), 1024u);
        for (size_t n = 0; n < 1024; ++n)
            ASSERT_NEAR(values.output(0)[n], audio.output(0)[n], c.tolerance) << n;
    }

    // A negative frequency: the band-limited value path is silent; the table
    // value path wraps the phase, so the sine runs backwards.
    ModuleBench limited(48000, 64), table(48000, 64);
    // These results differ from the audio path on purpose: there the band-limited saw plays at the
    // magnitude and the table sine folds at 0.
    ToneGenerator& limitedTone = make(limited, Saw, true, -1000.0f);
    make(table, Sine, false, -1000.0f);
    limited.runValues(64);
    table.runValues(64);
    for (size_t n = 0; n < 64; ++n)
    {
        ASSERT_EQ(limited.output(0)[n], 0.0f);
        // Wrapping takes the phase from -10.67 to 501.33 points, so each step moves backwards
        // through the period and the sine comes out negated.
        ASSERT_NEAR(table.output(0)[n], -std::sin(2.0 * M_PI * double(n + 1) / 48.0), 1e-4) << n;
    }
    // The silent values must not move the phase either.
    EXPECT_EQ(limitedTone.getReadState(BandLimitedSaw)->phase, 0.0);

    // Half the sample rate itself is computed on the band-limited value path
    // (H = 1: the fundamental alone), and silent on the audio path.
    for (bool valuePath : {true, false})
    {
        ModuleBench atNyquist(48000, 64);
        make(atNyquist, Square, true, 24000.0f);
        // The step is half a period. With the offset the fundamental is read at 0.25 and 0.75,
        // giving 1 and -1. Without it the reads would fall at 0 and 0.5, both zero, and could not
        // be told from silence.
        atNyquist.setAudioInput(ToneGenerator::InputPhaseOffset, 0.25f);
        if (valuePath)
            atNyquist.runValues(2);
        else
            atNyquist.run(1);
        EXPECT_NEAR(atNyquist.output(0)[0], valuePath ? 1.0f : 0.0f, 1e-6);
        EXPECT_NEAR(atNyquist.output(0)[1], valuePath ? -1.0f : 0.0f, 1e-6);
    }
}

TEST_F(ToneGeneratorTest, NoNumberInputsGiveSilenceOrRestartAndNeverLeaveTheTable)
{
    const float nan = std::nanf("");
    const float infinity = INFINITY;
    // The sine runs on the table path and the square on the band-limited one, because the third
    // argument to make() is true for the square alone.
    for (int wave : {Sine, Square})
        for (float frequency : {nan, -infinity, infinity})
        {
            SCOPED_TRACE("wave " + std::to_string(wave) + " frequency " + std::to_string(frequency));
            ModuleBench bench(44100, 64);
            make(bench, wave, wave == Square, frequency);
            // The offset is no number either, so a read position can go bad even where the phase
            // itself is good.
            bench.setAudioInput(ToneGenerator::InputPhaseOffset, nan);
            bench.run(2);
            // The check is for finite output, not for silence, since restarting the phase is also
            // allowed. A position that is no number must not be turned into a table index.
            for (float v : bench.output(0))
                ASSERT_TRUE(std::isfinite(v));
        }
}

} // namespace
} // namespace zentor::test
