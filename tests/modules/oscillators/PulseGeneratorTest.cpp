// The pulse generator: N equal cosine harmonics in closed form.

#include "modules/oscillators/PulseGenerator.h"
#include "support/ModuleBench.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zentor::test
{
namespace
{

// The reference cast throws if the registry made another type, so a wrong row cannot go unnoticed.
// All three inputs are set, leaving none at a default.
PulseGenerator& makePulse(ModuleBench& bench, float frequency, float amplitude, float harmonics)
{
    auto& pulse = dynamic_cast<PulseGenerator&>(bench.create("com.zentor.Pulse"));
    bench.setAudioInput(PulseGenerator::InputFrequency, frequency);
    bench.setAudioInput(PulseGenerator::InputAmplitude, amplitude);
    bench.setAudioInput(PulseGenerator::InputHarmonics, harmonics);
    return pulse;
}

TEST(PulseGenerator, BelowOneHarmonicIsSilentAndThePhaseStandsStill)
{
    // A fraction is dropped, so 0.9 counts as 0 harmonics, and a negative number is treated like
    // 0.
    for (float harmonics : {0.0f, 0.9f, -3.0f})
    {
        ModuleBench bench(48000, 64);
        PulseGenerator& pulse = makePulse(bench, 1000.0f, 1.0f, harmonics);
        bench.run(2);
        for (float v : bench.output(0))
            ASSERT_EQ(v, 0.0f) << harmonics;
        EXPECT_EQ(pulse.getPhase(), 0.0);
    }
}

TEST(PulseGenerator, OneHarmonicIsACosine)
{
    ModuleBench bench(48000, 256);
    makePulse(bench, 1000.0f, 0.5f, 1.0f);
    bench.runFrames(4800);
    const std::vector<float>& out = bench.output(0);
    // Frame 0 reads phase 0 before advancing, and cos(0) is 1, so the match is exact. A period is
    // 48000 / 1000 = 48 frames.
    EXPECT_EQ(out[0], 0.5f) << "the amplitude itself at the start of a period";
    for (size_t n = 0; n < 4800; ++n)
        ASSERT_NEAR(out[n], 0.5 * std::cos(2.0 * M_PI * double(n) / 48.0), 1e-3) << n;
}

TEST(PulseGenerator, NHarmonicsOfAmplitudeAOverNAndNothingAbove)
{
    const double rate = 48000.0, frequency = 1000.0;
    ModuleBench bench(int(rate), 256);
    // 5.7 harmonics are 5.
    makePulse(bench, float(frequency), 1.0f, 5.7f);
    bench.runFrames(48000);
    const Spectrum spectrum = analyse(bench.output(0), 0, 32768, rate);
    const double fundamental = spectrum.powerNear(frequency);
    // Amplitude 1 shared by 5 harmonics gives 1 / 5 = 0.2 each. The second loop covers 6 to 23,
    // since 24 * 1000 Hz is no longer below half the rate.
    for (int h = 1; h <= 5; ++h)
        EXPECT_NEAR(spectrum.toneAmplitude(h * frequency), 0.2, 2e-3) << "harmonic " << h;
    for (int h = 6; h * frequency < rate / 2; ++h)
        EXPECT_LT(decibels(spectrum.powerNear(h * frequency), fundamental), -50.0) << "harmonic " << h;
}

TEST(PulseGenerator, StopRestartsThePhase)
{
    ModuleBench bench(44100, 64);
    PulseGenerator& pulse = makePulse(bench, 440.0f, 1.0f, 3.0f);
    bench.run(3);
    // A copy, because clearOutputs() follows. The 192 frames cover about 1.9 periods, so the phase
    // is well away from 0 when stop() is called.
    const std::vector<float> first = bench.output(0);
    EXPECT_GT(pulse.getPhase(), 0.0);
    bench.stop();
    EXPECT_EQ(pulse.getPhase(), 0.0);
    bench.clearOutputs();
    bench.run(3);
    EXPECT_EQ(bench.output(0), first);
}

TEST(PulseGenerator, ValuePathFollowsTheAudioPath)
{
    ModuleBench audio(48000, 64), values(48000, 64);
    makePulse(audio, 700.0f, 0.8f, 4.0f);
    makePulse(values, 700.0f, 0.8f, 4.0f);
    // 16 blocks of 64 frames give the same 1024 steps as the values. The two paths are held to
    // 1e-3, not to equality.
    audio.run(16);
    values.runValues(1024);
    for (size_t n = 0; n < 1024; ++n)
        ASSERT_NEAR(values.output(0)[n], audio.output(0)[n], 1e-3) << n;
}

} // namespace
} // namespace zentor::test
