// The biquad filter: the magnitude of every type against an independent
// reference (biquad_reference.py, numpy), the points a user checks, type
// changes, and coefficients or histories that are no numbers; sample by
// sample against sox's two-pole effects, which use the same formulas.

#include "FilterResponse.h"
#include "modules/filters/Filter.h"
#include "support/ModuleBench.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

namespace zentor::test
{
namespace
{

// One row of the table that the include below brings in, which is why the struct stands before it.
// Each magnitude belongs to the bin at the same index of kReferenceBins.
struct BiquadReferenceRow
{
    int type;
    double frequency;
    double bandwidth;
    double gain;
    // The exact recursion's |H|, and the spectrum of the recursion whose
    // history carries the rounded output, as the module's does.
    double magnitudeDb[28];
    double roundedDb[28];
};
#include "BiquadReference.inc"

constexpr int kRate = 48000;
// Bins of 48000 / 65536 = 0.73 Hz, fine enough to measure near low centre frequencies.
constexpr int kLength = 65536;

// Renders the response to a unit impulse with steady inputs. Each call makes its own bench, so no
// history carries over from one setting to the next.
std::vector<float> biquadImpulse(int type, float frequency, float bandwidth, float gain,
                                 size_t length = kLength)
{
    ModuleBench bench(kRate, 256);
    bench.create("com.zentor.BiquadFilter");
    bench.setParameter(Filter::ParameterType, type);
    bench.setAudioSamples(Filter::InputSample, unitImpulse(1));
    bench.setAudioInput(Filter::InputFrequency, frequency);
    bench.setAudioInput(Filter::InputBandwidth, bandwidth);
    bench.setAudioInput(Filter::InputGain, gain);
    bench.runFrames(length);
    std::vector<float> h = bench.output(0);
    // Makes the result exactly the length asked for, as the transform and the comparison by index
    // expect.
    h.resize(length);
    return h;
}

// Noise computed from the frame number alone, so a second bench can start anywhere in the same
// signal. The unsigned products wrap as intended; the low 16 bits map 0 to -1 and 65535 to 1.
float noiseAt(uint64_t frame)
{
    uint32_t x = uint32_t(frame) * 2654435761u + 97u;
    x ^= x >> 15;
    x *= 0x2c1b3c6du;
    x ^= x >> 12;
    return float(x & 0xFFFF) / 32767.5f - 1.0f;
}

TEST(BiquadFilter, EveryTypeMatchesTheReferenceMagnitude)
{
    static_assert(std::size(kReferenceRows) == 144, "8 types x 3 frequencies x 3 bandwidths x 2 gains");
    for (const BiquadReferenceRow& row : kReferenceRows)
    {
        const std::vector<std::complex<double>> bins = spectrumOf(
            biquadImpulse(row.type, float(row.frequency), float(row.bandwidth), float(row.gain)), kLength);
        for (size_t i = 0; i < std::size(kReferenceBins); ++i)
        {
            // At -60 dB a deviation of 0.01 dB is only about 1e-6 of the impulse, so quieter bins
            // are left out.
            if (row.magnitudeDb[i] <= -60.0)
                continue;
            const double measured = dB(std::abs(bins[size_t(kReferenceBins[i])]));
            // The tight check is against the recursion with rounded history, because that is what
            // the module computes; the exact one follows with its own tolerance.
            ASSERT_NEAR(measured, row.roundedDb[i], 0.01)
                << "type " << row.type << " f0 " << row.frequency << " bw " << row.bandwidth << " gain "
                << row.gain << " bin " << kReferenceBins[i];
            // The rounded history moves the stop band below a low f0; from
            // 1 kHz on the exact |H| holds to 0.01 dB.
            const double tolerance = row.frequency >= 1000.0 ? 0.01 : 0.4;
            ASSERT_NEAR(measured, row.magnitudeDb[i], tolerance)
                << "type " << row.type << " f0 " << row.frequency << " bw " << row.bandwidth << " gain "
                << row.gain << " bin " << kReferenceBins[i];
        }
    }
}

TEST(BiquadFilter, ImpulseResponsesMatchSoxSampleBySample)
{
    struct Case
    {
        int type;
        float frequency, bandwidth, gain;
        const char* effect;
    };
    // sox takes the width with its unit: o for octaves, s for the slope of a shelf. The shelves
    // here use 1 for both. The order of the arguments differs too: bass and treble want the gain
    // first.
    const Case cases[] = {
        {Filter::LowPass, 1000, 1, 0, "lowpass -2 1000 1o"},
        {Filter::LowPass, 3000, 2, 0, "lowpass -2 3000 2o"},
        {Filter::HighPass, 1000, 1, 0, "highpass -2 1000 1o"},
        {Filter::BandPass, 1000, 0.5f, 0, "bandpass 1000 0.5o"},
        {Filter::Notch, 1000, 1, 0, "bandreject 1000 1o"},
        {Filter::PeakingBand, 1000, 1, 6, "equalizer 1000 1o 6"},
        {Filter::LowShelf, 1000, 1, 6, "bass 6 1000 1s"},
        {Filter::HighShelf, 3000, 1, -6, "treble -6 3000 1s"},
        {Filter::Allpass, 1000, 1, 0, "allpass 1000 1o"},
    };
    constexpr size_t length = 2048;
    // A quarter-scale impulse keeps sox's fixed-point samples from clipping.
    constexpr float scale = 0.25f;
    TempFolder folder;
    std::vector<float> impulse(length, 0.0f);
    impulse[0] = scale;
    const std::string input =
        folder.write("impulse.f32", std::string(reinterpret_cast<const char*>(impulse.data()), length * 4));
    const std::string output = folder.path() + "/out.f32";
    // Raw files have no header, so format, rate and channel count are spelled out for the input
    // and again for the output.
    const std::string format = " -t raw -e floating-point -b 32 -r 48000 -c 1 ";
    for (const Case& c : cases)
    {
        // -D turns off sox's dither, whose noise would otherwise end up in the samples compared.
        const std::string command =
            "sox -D" + format + input + format + output + " " + c.effect + " 2>" + folder.path() + "/sox.log";
        // Needs sox on the path; without it the command fails and the test with it, showing what
        // was written to the log.
        ASSERT_EQ(std::system(command.c_str()), 0) << command << ": " << folder.read("sox.log");
        const std::string answer = folder.read("out.f32");
        // The size is asserted first, since the copy below takes as many bytes as the answer has.
        ASSERT_EQ(answer.size(), length * 4) << c.effect;
        std::vector<float> reference(length);
        std::memcpy(reference.data(), answer.data(), answer.size());
        // The module gets a full impulse and its answer is scaled afterwards, which is the same
        // thing for a linear filter.
        const std::vector<float> h = biquadImpulse(c.type, c.frequency, c.bandwidth, c.gain, length);
        for (size_t n = 0; n < length; ++n)
            ASSERT_NEAR(h[n] * scale, reference[n], 2e-7) << c.effect << ", sample " << n;
    }
}

TEST(BiquadFilter, PointsAtTheCentreAndTheEnds)
{
    const double f0 = 1000.0, bw = 1.0, gain = 6.0;
    auto at = [&](int type, double f)
    { return responseAt(biquadImpulse(type, float(f0), float(bw), float(gain)), f, kRate); };
    const double w0 = 2.0 * M_PI * f0 / kRate;
    // The Q that belongs to a bandwidth in octaves. Here w0 = 0.131 and Q = 1.41, and as a low
    // pass has the gain Q at its corner, 2.98 dB are expected there.
    const double q = 1.0 / (2.0 * std::sinh(std::log(2.0) / 2.0 * bw * w0 / std::sin(w0)));
    EXPECT_NEAR(dB(std::abs(at(Filter::PeakingBand, f0))), gain, 1e-4);
    EXPECT_NEAR(dB(std::abs(at(Filter::LowPass, f0))), 20.0 * std::log10(q), 1e-4);
    EXPECT_LT(dB(std::abs(at(Filter::Notch, f0))), -100.0);
    EXPECT_NEAR(dB(std::abs(at(Filter::BandPass, f0))), 0.0, 1e-4);
    // A low shelf reaches its full gain at 0 Hz and a high shelf at half the rate, so each is
    // measured at its own end.
    EXPECT_NEAR(dB(std::abs(at(Filter::LowShelf, 0.0))), gain, 1e-3);
    EXPECT_NEAR(dB(std::abs(at(Filter::HighShelf, kRate / 2.0))), gain, 1e-3);
    const std::vector<float> allpass = biquadImpulse(Filter::Allpass, float(f0), float(bw), float(gain));
    for (double f : {20.0, 300.0, 1000.0, 5000.0, 20000.0})
        EXPECT_NEAR(std::abs(responseAt(allpass, f, kRate)), 1.0, 1e-5) << f;
    // The phase sits where arg jumps between pi and -pi, so rounding may give either sign; the
    // magnitude takes both.
    EXPECT_NEAR(std::abs(std::arg(responseAt(allpass, f0, kRate))), M_PI, 1e-4) << "-180 degrees at f0";
}

TEST(BiquadFilter, UnconnectedInputsGiveAQuarterHertzOneOctaveAndNoGain)
{
    ModuleBench bench(kRate, 64);
    bench.create("com.zentor.BiquadFilter");
    bench.setParameter(Filter::ParameterType, Filter::PeakingBand);
    bench.setAudioInput(Filter::InputSample, noiseAt);
    bench.run(4);
    for (size_t n = 0; n < 256; ++n)
        ASSERT_NEAR(bench.output(0)[n], noiseAt(n), 1e-6) << "A = 1 passes the signal";
    Filter::Coefficients expected;
    // With 0 dB any frequency would pass the signal unchanged, so the output cannot show the
    // defaults of 0.25 Hz and one octave. The coefficients can.
    Filter::coefficientsFor(Filter::PeakingBand, 0.0, 0.25, 1.0, kRate, expected);
    auto& filter = dynamic_cast<Filter&>(bench.module());
    EXPECT_EQ(filter.getCoefficients().a1, expected.a1);
    EXPECT_EQ(filter.getCoefficients().a2, expected.a2);
}

// A sine through a low pass; the type changes at block 4.
std::vector<float> renderWithTypeChange(int from, int to)
{
    ModuleBench bench(kRate, 64);
    bench.create("com.zentor.BiquadFilter");
    bench.setParameter(Filter::ParameterType, from);
    bench.setAudioInput(Filter::InputSample, [](uint64_t n) { return std::sin(0.01f * float(n)); });
    bench.setAudioInput(Filter::InputFrequency, 500.0f);
    bench.run(4);
    // Set between two runs, so the new type holds from frame 256 on.
    bench.setParameter(Filter::ParameterType, to);
    bench.run(4);
    return bench.output(0);
}

TEST(BiquadFilter, ATypeChangeClearsTheHistoryOnce)
{
    const std::vector<float> changed = renderWithTypeChange(Filter::LowPass, Filter::HighPass);
    // The high pass from block 4 on, from silence.
    ModuleBench fresh(kRate, 64);
    fresh.create("com.zentor.BiquadFilter");
    fresh.setParameter(Filter::ParameterType, Filter::HighPass);
    // The shift by 256 frames gives the fresh filter the input the other one sees after its
    // change. Only a cleared history can then make the outputs equal to the bit.
    fresh.setAudioInput(Filter::InputSample, [](uint64_t n) { return std::sin(0.01f * float(n + 256)); });
    fresh.setAudioInput(Filter::InputFrequency, 500.0f);
    fresh.run(4);
    for (size_t n = 0; n < 256; ++n)
        ASSERT_EQ(changed[256 + n], fresh.output(0)[n]) << n;

    // Here the parameter is set again to the value it has. The steady bench never sets a type, so
    // the match also shows that the low pass is the default.
    const std::vector<float> same = renderWithTypeChange(Filter::LowPass, Filter::LowPass);
    ModuleBench steady(kRate, 64);
    steady.create("com.zentor.BiquadFilter");
    steady.setAudioInput(Filter::InputSample, [](uint64_t n) { return std::sin(0.01f * float(n)); });
    steady.setAudioInput(Filter::InputFrequency, 500.0f);
    steady.run(8);
    EXPECT_EQ(same, steady.output(0)) << "the same type keeps the history";
}

// The rate itself and a bandwidth that is no number make coefficients that
// are no numbers: a computation keeps the last finite ones. On the inputs
// these values, half the rate and a huge bandwidth are limited first, so the
// filter runs on, finite.
TEST(BiquadFilter, CoefficientsThatAreNoNumbersKeepTheLastFiniteOnes)
{
    struct Case
    {
        float frequency;
        float bandwidth;
        // Whether coefficientsFor, called directly with these values, is expected to fail and
        // return false.
        bool noNumbers;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c : {Case{24000.0f, 1.0f, false}, Case{48000.0f, 1.0f, true},
                          Case{1000.0f, 1e30f, false}, Case{1000.0f, nan, true}})
    {
        Filter::Coefficients fresh;
        EXPECT_EQ(Filter::coefficientsFor(Filter::LowPass, 0.0, c.frequency, c.bandwidth, kRate, fresh),
                  !c.noNumbers)
            << c.frequency << " Hz, " << c.bandwidth << " octaves";

        ModuleBench bench(kRate, 64);
        Filter& filter = static_cast<Filter&>(bench.create("com.zentor.BiquadFilter"));
        bench.setAudioInput(Filter::InputSample, noiseAt);
        // The odd value lasts from block 4 to block 7, with 1000 Hz before and after, so the
        // filter has a history when it comes and must also recover from it.
        bench.setAudioInput(Filter::InputFrequency,
                            [&](uint64_t n) { return n >= 256 && n < 512 ? c.frequency : 1000.0f; });
        bench.setAudioInput(Filter::InputBandwidth,
                            [&](uint64_t n) { return n >= 256 && n < 512 ? c.bandwidth : 1.0f; });
        bench.run(4);
        if (c.noNumbers)
        {
            const Filter::Coefficients kept = filter.getCoefficients();
            // Called directly, past the limits applied to the inputs, so that the values reach the
            // computation as they are.
            filter.computeCoefficients(0.0, c.frequency, c.bandwidth);
            EXPECT_EQ(filter.getCoefficients().b0, kept.b0);
            EXPECT_EQ(filter.getCoefficients().a1, kept.a1);
            EXPECT_EQ(filter.getCoefficients().a2, kept.a2);
            // Puts the ordinary coefficients back before the bench runs on.
            filter.computeCoefficients(0.0, 1000.0, 1.0);
        }
        bench.run(8);
        // Finite alone is not enough: the bound of 100 also catches a recursion that has become
        // unstable and is still growing.
        for (size_t n = 0; n < bench.output(0).size(); ++n)
            ASSERT_TRUE(std::isfinite(bench.output(0)[n]) && std::fabs(bench.output(0)[n]) < 100.0f)
                << c.frequency << " Hz, " << c.bandwidth << " octaves, frame " << n;
    }
}

TEST(BiquadFilter, AHistoryThatIsNoNumberIsClearedAtTheEndOfTheBlock)
{
    ModuleBench bench(kRate, 64);
    bench.create("com.zentor.BiquadFilter");
    bench.setAudioInput(Filter::InputSample,
                        [](uint64_t n) { return n >= 64 && n < 128 ? NAN : noiseAt(n); });
    bench.setAudioInput(Filter::InputFrequency, 2000.0f);
    bench.run(4);
    ModuleBench fresh(kRate, 64);
    fresh.create("com.zentor.BiquadFilter");
    // Starts at frame 128, right after the block of NaN. In a recursion a NaN feeds itself, so
    // without the clearing no later block would match.
    fresh.setAudioInput(Filter::InputSample, [](uint64_t n) { return noiseAt(n + 128); });
    fresh.setAudioInput(Filter::InputFrequency, 2000.0f);
    fresh.run(2);
    for (size_t n = 0; n < 128; ++n)
        ASSERT_EQ(bench.output(0)[128 + n], fresh.output(0)[n]) << "from silence: " << n;
}

// Steady inputs are not computed again: each block's coefficients must still
// be those of its own inputs and type, whichever of them changed, back to
// earlier values too.
TEST(BiquadFilter, EachBlockTakesTheCoefficientsOfItsOwnInputsAndType)
{
    struct Block
    {
        int type;
        float frequency;
        float bandwidth;
        float gain;
    };
    // The second block repeats the first; then frequency, bandwidth, gain and type change one at a
    // time, the type goes back, and the last block returns to the first settings in one step.
    const Block blocks[] = {
        {Filter::PeakingBand, 1000.0f, 1.0f, 3.0f},  {Filter::PeakingBand, 1000.0f, 1.0f, 3.0f},
        {Filter::PeakingBand, 2000.0f, 1.0f, 3.0f},  {Filter::PeakingBand, 2000.0f, 0.5f, 3.0f},
        {Filter::PeakingBand, 2000.0f, 0.5f, -6.0f}, {Filter::LowShelf, 2000.0f, 0.5f, -6.0f},
        {Filter::PeakingBand, 2000.0f, 0.5f, -6.0f}, {Filter::PeakingBand, 1000.0f, 1.0f, 3.0f}};
    constexpr uint64_t kFrames = 64;
    ModuleBench bench(kRate, int(kFrames));
    auto& filter = static_cast<Filter&>(bench.create("com.zentor.BiquadFilter"));
    // Finds the settings by frame: 130 / 64 gives block 2. The limit keeps frames past the end on
    // the last entry.
    auto of = [&](uint64_t n) { return blocks[std::min<size_t>(n / kFrames, std::size(blocks) - 1)]; };
    bench.setAudioInput(Filter::InputSample, noiseAt);
    bench.setAudioInput(Filter::InputFrequency, [&](uint64_t n) { return of(n).frequency; });
    bench.setAudioInput(Filter::InputBandwidth, [&](uint64_t n) { return of(n).bandwidth; });
    bench.setAudioInput(Filter::InputGain, [&](uint64_t n) { return of(n).gain; });
    for (size_t b = 0; b < std::size(blocks); ++b)
    {
        const Block& block = blocks[b];
        // The type is a parameter and not an input, so it is set by hand before its block runs,
        // while the other three follow the frame number.
        bench.setParameter(Filter::ParameterType, block.type);
        bench.run(1);
        Filter::Coefficients expected;
        ASSERT_TRUE(Filter::coefficientsFor(block.type, block.gain, block.frequency, block.bandwidth, kRate,
                                            expected));
        const Filter::Coefficients& k = filter.getCoefficients();
        // Compared for equality: kept coefficients have to be the very numbers a new computation
        // gives.
        EXPECT_EQ(k.b0, expected.b0) << "block " << b;
        EXPECT_EQ(k.b1, expected.b1) << "block " << b;
        EXPECT_EQ(k.b2, expected.b2) << "block " << b;
        EXPECT_EQ(k.a1, expected.a1) << "block " << b;
        EXPECT_EQ(k.a2, expected.a2) << "block " << b;
    }
}

TEST(BiquadFilter, ValuePathEqualsAudioPath)
{
    std::vector<float> outputs[2];
    for (int path = 0; path < 2; ++path)
    {
        // A new bench for each path, so both begin from silence. The output is copied out before
        // the bench goes.
        ModuleBench bench(kRate, 64);
        bench.create("com.zentor.BiquadFilter");
        bench.setParameter(Filter::ParameterType, Filter::PeakingBand);
        bench.setAudioInput(Filter::InputSample, noiseAt);
        bench.setAudioInput(Filter::InputFrequency, 3000.0f);
        bench.setAudioInput(Filter::InputBandwidth, 0.7f);
        bench.setAudioInput(Filter::InputGain, -4.0f);
        if (path == 0)
            bench.run(4);
        else
            bench.runValues(256);
        // 256 single values and 4 blocks of 64 give the same number of samples, so the vectors can
        // be compared whole.
        outputs[path] = bench.output(0);
    }
    EXPECT_EQ(outputs[1], outputs[0]);
}

} // namespace
} // namespace zentor::test
