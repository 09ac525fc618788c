// The Moog VCF against its transfer function, with and without feedback,
// and the ladder filter's small-signal cutoff and its hold at 0 Hz.

#include "FilterResponse.h"
#include "modules/filters/MoogVCF.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace zentor::test
{
namespace
{

// Feeds single impulses through the Moog VCF and the ladder filter and compares what comes out
// with formulas worked out in double precision. The Moog tests compare spectra with a transfer
// function, and the audio-input variant with the parameter variant. For the ladder, ladderImpulse
// and linearModelImpulse give responses of equal length, and cutoffOf reduces both to one
// frequency. The remaining tests cover what a stop does to the filter memories and how large the
// output may grow.
constexpr int kLadderRate = 48000;
constexpr int kSize = 65536;

TEST(MoogVCF, MatchesItsFourStageTransferFunction)
{
    for (double q : {0.0, 1.0, 2.5})
    {
        const double f = 0.58;
        ModuleBench bench(kLadderRate, 256);
        bench.create("com.zentor.MoogVCF");
        bench.setParameter(MoogVCF::ParameterCutoff, f);
        bench.setParameter(MoogVCF::ParameterResonance, q);
        bench.setAudioSamples(0, unitImpulse(1));
        bench.runFrames(kSize);
        const auto bins = spectrumOf(bench.output(0), kSize);
        // The reference uses the module's own coefficients, so this test covers the filter's
        // structure and not the mapping from cutoff and resonance to coefficients.
        const MoogVCF::Coefficients c = MoogVCF::coefficientsFor(f, q);
        const double g = 1.0 - c.f;
        double reference = 0.0;
        for (int k = 1; k < kSize / 2; k += 61)
        {
            const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * k / kSize);
            // One stage is y[n] = x[n] + 0.3 x[n-1] + g y[n-1]. The feedback takes the fourth
            // stage's output one sample late, hence the extra z1 in the denominator of h.
            const std::complex<double> stage = (1.0 + 0.3 * z1) / (1.0 - g * z1);
            const std::complex<double> four = stage * stage * stage * stage;
            const std::complex<double> h = c.k * four / (1.0 + c.k * c.fb * z1 * four);
            // Bin 1, close to 0 Hz, sets the level. Bins more than 60 dB below it are skipped, as
            // single-precision rounding would weigh too much there for a 0.05 dB limit.
            if (k == 1)
                reference = dB(std::abs(h));
            if (dB(std::abs(h)) < reference - 60.0)
                continue;
            ASSERT_NEAR(dB(std::abs(bins[size_t(k)])), dB(std::abs(h)), 0.05) << "q " << q << " bin " << k;
        }
    }
}

TEST(MoogVCF, AudioInputsMapCutoffAndResonance)
{
    // 0 Hz is f = 0.05; half the rate and above is 1.16; resonance above 1 is 1.
    struct Case
    {
        float cutoff;
        float resonance;
        double f;
        double q;
    };
    // The cutoff scales linearly to 1.16 at half the rate, so 12000 Hz gives 0.58, and the
    // resonance is multiplied by 4, so 0.5 gives 2. A resonance of NaN counts as 0.
    for (const Case& c : {Case{0.0f, 0.5f, 0.05, 2.0}, Case{24000.0f, 1.0f, 1.16, 4.0},
                          Case{90000.0f, 7.0f, 1.16, 4.0}, Case{12000.0f, NAN, 0.58, 0.0}})
    {
        ModuleBench audio(kLadderRate, 64);
        audio.create("com.zentor.BasicMoogVCF");
        audio.setAudioSamples(0, unitImpulse(1));
        audio.setAudioInput(1, c.cutoff);
        audio.setAudioInput(2, c.resonance);
        audio.run(4);
        ModuleBench parameters(kLadderRate, 64);
        parameters.create("com.zentor.MoogVCF");
        parameters.setParameter(MoogVCF::ParameterCutoff, c.f);
        parameters.setParameter(MoogVCF::ParameterResonance, c.q);
        parameters.setAudioSamples(0, unitImpulse(1));
        parameters.run(4);
        for (size_t n = 0; n < 256; ++n)
            ASSERT_NEAR(audio.output(0)[n], parameters.output(0)[n], 1e-6) << c.cutoff << " Hz, frame " << n;
    }
}

TEST(MoogVCF, StopClearsTheRinging)
{
    ModuleBench bench(kLadderRate, 64);
    bench.create("com.zentor.MoogVCF");
    bench.setAudioSamples(0, unitImpulse(1));
    bench.run(2);
    // Proves the filter still rings at the moment of the stop; without it the zeros below would
    // show nothing.
    EXPECT_NE(bench.output(0).back(), 0.0f);
    bench.stop();
    bench.start();
    bench.clearOutputs();
    bench.run(2);
    for (float v : bench.output(0))
        ASSERT_EQ(v, 0.0f);
}

// The -3 dB point of an impulse response.
double cutoffOf(const std::vector<float>& h)
{
    const auto bins = spectrumOf(h, kSize);
    const double dc = std::abs(bins[0]);
    // The crossing lies between bins k - 1 and k, so the midpoint is returned: a first low bin of
    // 100 gives 99.5 * 0.73, about 72.9 Hz. A response that never falls that far gives half the
    // rate.
    for (int k = 1; k < kSize / 2; ++k)
        if (std::abs(bins[size_t(k)]) < dc / std::sqrt(2.0))
            return (k - 0.5) * kLadderRate / double(kSize);
    return kLadderRate / 2.0;
}

std::vector<float> ladderImpulse(float cutoff)
{
    ModuleBench bench(kLadderRate, 256);
    bench.create("com.zentor.LadderFilter");
    bench.setAudioSamples(0, unitImpulse(1));
    bench.setAudioInput(1, cutoff);
    bench.runFrames(kSize);
    std::vector<float> h = bench.output(0);
    h.resize(kSize);
    return h;
}

// The small-signal model: four one-pole stages of coefficient 1 - e(c) run
// twice per sample on the held input, the output the mean of the two passes.
std::vector<float> linearModelImpulse(double cutoff)
{
    // At 1000 Hz phi is 0.0208, tuning 0.9855 and g about 0.0625. The exponent is halved because
    // the stages run twice per sample.
    const double phi = cutoff / kLadderRate;
    const double tuning = 1.873 * phi * phi * phi + 0.4955 * phi * phi - 0.649 * phi + 0.9988;
    const double g = 1.0 - std::exp(-2.0 * M_PI * tuning * phi / 2.0);
    double s[4] = {};
    std::vector<float> h(kSize);
    for (size_t n = 0; n < h.size(); ++n)
    {
        const double x = n == 0 ? 1.0 : 0.0;
        double outputs[2];
        for (double& out : outputs)
        {
            double in = x;
            // Each stage hands its updated value to the next within the same pass, and s carries
            // over from pass to pass and sample to sample.
            for (double& stage : s)
                in = stage += g * (in - stage);
            out = in;
        }
        h[n] = float((outputs[1] + outputs[0]) * 0.5);
    }
    return h;
}

TEST(LadderFilter, SmallSignalCutoffFollowsTheModel)
{
    for (float c : {200.0f, 1000.0f, 4000.0f, 8000.0f, 12000.0f})
        EXPECT_NEAR(cutoffOf(ladderImpulse(c)) / cutoffOf(linearModelImpulse(c)), 1.0, 0.03) << c << " Hz";
    // Low down the model is four matched poles at c, 3 dB down at
    // c sqrt(2^(1/4) - 1).
    const double stages = std::sqrt(std::pow(2.0, 0.25) - 1.0);
    // The factor is about 0.435, so a cutoff of 1000 Hz is 3 dB down near 435 Hz.
    for (float c : {200.0f, 1000.0f})
        EXPECT_NEAR(cutoffOf(ladderImpulse(c)) / (c * stages), 1.0, 0.03) << c << " Hz";
}

TEST(LadderFilter, ZeroHertzHoldsTheOutput)
{
    ModuleBench bench(kLadderRate, 64);
    bench.create("com.zentor.LadderFilter");
    bench.setAudioInput(0, [](uint64_t n) { return n < 256 ? 1.0f : -1.0f; });
    bench.setAudioInput(1, [](uint64_t n) { return n < 256 ? 2000.0f : 0.0f; });
    bench.setAudioInput(2, 0.5f);
    bench.run(8);
    // From frame 256 the cutoff is 0 and the input has jumped to -1. In the model above g is then
    // 0, so the stages stop moving and the comparison can be exact.
    const float held = bench.output(0)[256];
    for (size_t n = 257; n < 512; ++n)
        ASSERT_EQ(bench.output(0)[n], held) << n;
    bench.stop();
    bench.start();
    bench.clearOutputs();
    bench.run(1);
    EXPECT_EQ(bench.output(0)[0], held) << "a stop keeps the memories";
}

TEST(LadderFilter, StaysBoundedAtFullResonance)
{
    ModuleBench bench(kLadderRate, 64);
    bench.create("com.zentor.LadderFilter");
    // A square wave of 100 Hz at half scale, run for one second; the limit of 10 is twenty times
    // its level.
    bench.setAudioInput(0, [](uint64_t n) { return n % 480 < 240 ? 0.5f : -0.5f; });
    bench.setAudioInput(1, 1000.0f);
    bench.setAudioInput(2, 1.0f);
    bench.runFrames(48000);
    for (float v : bench.output(0))
        ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 10.0f);
}

} // namespace
} // namespace zentor::test
