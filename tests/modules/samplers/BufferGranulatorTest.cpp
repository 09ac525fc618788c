// The buffer granulator: crossfades between two interpolated history reads
// (checked against a reference of the grain chain where nothing is random),
// silent grains, freezing, stopping, and parameters from anywhere that never
// lead a read or the fade outside their arrays.

#include "modules/samplers/BufferGranulator.h"
#include "foundation/Random.h"
#include "model/parameters/Parameter.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

using G = BufferGranulator;

// Sets a parameter's raw value, unclamped, and fires its update as a link does.
void setRaw(Trunel& module, int32_t id, double value)
{
    Parameter* parameter = module.getParameter(id);
    // A fatal assertion in a helper leaves only the helper, so a missing parameter marks the test
    // as failed while its caller runs on.
    ASSERT_NE(parameter, nullptr);
    // The raw value must be stored before the update fires, so that whatever the update triggers
    // already finds it.
    parameter->setValue(value);
    module.fireParameterUpdate(parameter, true);
}

// Interpolates linearly in double precision and rounds to float once at the end. With h starting
// 0, 0.013 and p = 0.25 it gives 0.00325. p must not be negative, because the cast truncates
// toward zero.
float historyRead(const std::vector<float>& h, double p)
{
    const size_t i = size_t(p);
    return float(h[i] + (double(h[i + 1]) - h[i]) * (p - double(i)));
}

// The grain chain with the voices standing still (pitch 0, no jitter, equal
// static lengths S): A plays one frame, then every crossfade of F frames
// leads to the other voice, which plays S + 1 frames; each new grain starts
// (S + F) x Stretch 2 after the previous one (F alone for the first).
std::vector<float> standingChain(const std::vector<float>& h, int S, int F, double advance, size_t frames)
{
    std::vector<float> fade(static_cast<size_t>(F));
    // A raised cosine that starts at exactly 0 and stops short of 1: for F = 6 the weights run
    // from 0 through 0.5 at j = 3 to about 0.933 at j = 5. With F = 1 the only weight is 0, so
    // that fade frame still plays the outgoing voice.
    for (int j = 0; j < F; ++j)
        fade[size_t(j)] = float(1.0 - (std::cos(M_PI * j / F) + 1.0) * 0.5);
    std::vector<float> out;
    double outgoing = 0.0;
    double incoming = double(F) * advance;
    out.push_back(historyRead(h, outgoing));
    // The length is checked only once per grain, so the chain may overshoot and is cut to size
    // after the loop.
    while (out.size() < frames)
    {
        const float a = historyRead(h, outgoing), b = historyRead(h, incoming);
        for (int k = 0; k < F; ++k)
            out.push_back(a + (b - a) * fade[size_t(k)]);
        // The bound is inclusive, so a static length of 0 still plays one frame of the new voice
        // at full level.
        for (int n = 0; n <= S; ++n)
            out.push_back(b);
        outgoing = incoming;
        // With S = 64, F = 32 and an advance of 0.01, the grains stand at 0.32, 1.28, 2.24 and so
        // on.
        incoming += double(S + F) * advance;
    }
    out.resize(frames);
    return out;
}

// Takes all randomness out of the module, then compares both channels frame by frame with the
// reference chain, for ordinary, shortest and longest fades.
TEST(BufferGranulator, CrossfadesBetweenTwoInterpolatedReadsOfTheHistory)
{
    // Fade and static length are given in blocks of 64 frames and truncated to whole frames: 0.1
    // gives 6.4, so 6. A fade of 0 still takes one frame.
    const struct
    {
        double fade;
        int fadeFrames;
        double staticBuffers;
        int staticFrames;
    } cases[] = {{0.5, 32, 1.0, 64}, {0.0, 1, 0.25, 16}, {0.1, 6, 0.0, 0}, {100.0, 6400, 1.0, 64}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fade);
        ModuleBench bench(44100, 64);
        Trunel& granulator = bench.create("com.zentor.BufferGranulator");
        // Equal minimum and maximum leave the random static length no room to vary.
        bench.setParameter(G::ParameterMinStaticLength, c.staticBuffers);
        bench.setParameter(G::ParameterMaxStaticLength, c.staticBuffers);
        bench.setParameter(G::ParameterMinPitch, 0.0);
        bench.setParameter(G::ParameterMaxPitch, 0.0);
        bench.setParameter(G::ParameterStretch1, 0.0);
        bench.setParameter(G::ParameterStretch2, 0.01);
        // At 1.0 no grain is silent; a silent one would break the match with the reference.
        bench.setParameter(G::ParameterZeroPercent, 1.0);
        bench.setParameter(G::ParameterFade, c.fade);
        // 6400 is 100 blocks of 64 frames, the length in force before any block has run.
        EXPECT_EQ(dynamic_cast<G&>(granulator).getFadeLength(), 6400u) << "taken with the next block";
        std::vector<float> left(64), right(64);
        for (size_t n = 0; n < 64; ++n)
        {
            // The small step on n % 3 bends the ramp, so that neighbouring slopes differ and a
            // read at the wrong position shows up.
            left[n] = float(n) * 0.01f + float(n % 3) * 0.003f;
            // Scaling and inverting the right channel exposes swapped or mixed channels.
            right[n] = -0.5f * left[n];
        }
        bench.setAudioSamples(0, left);
        bench.setAudioSamples(1, right);
        bench.run(4);
        EXPECT_EQ(dynamic_cast<G&>(granulator).getFadeLength(), uint32_t(c.fadeFrames));
        left.resize(65, 0.0f);
        right.resize(65, 0.0f);
        const std::vector<float> expectedLeft = standingChain(left, c.staticFrames, c.fadeFrames, 0.01, 256);
        const std::vector<float> expectedRight =
            standingChain(right, c.staticFrames, c.fadeFrames, 0.01, 256);
        for (size_t n = 0; n < 256; ++n)
        {
            ASSERT_FLOAT_EQ(bench.output(0)[n], expectedLeft[n]) << "frame " << n;
            ASSERT_FLOAT_EQ(bench.output(1)[n], expectedRight[n]) << "frame " << n;
        }
    }
}

TEST(BufferGranulator, ZeroPercentDecidesHowManyGrainsAreSilent)
{
    const struct
    {
        double zero;
        double least;
        double most;
    } cases[] = {{1.0, 0.0, 0.0}, {0.0, 0.95, 1.0}, {0.5, 0.3, 0.7}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.zero);
        // Both random sources are reseeded for each case, so a result does not depend on the cases
        // before it.
        seedRandomInt15(5);
        ModuleBench::seedRandom(5);
        ModuleBench bench(44100, 64);
        bench.create("com.zentor.BufferGranulator");
        // Static parts of about 3 to 6 frames pack many grains into the 6400 counted frames, which
        // steadies the measured share.
        bench.setParameter(G::ParameterMinStaticLength, 0.05);
        bench.setParameter(G::ParameterMaxStaticLength, 0.1);
        // The one-frame fade has weight 0, so no frame blends a silent grain with a sounding one
        // and each output is exactly 0 or 0.5.
        bench.setParameter(G::ParameterFade, 0.0);
        bench.setParameter(G::ParameterZeroPercent, c.zero);
        bench.setAudioInput(0, 0.5f);
        bench.setAudioInput(1, -0.5f);
        // The history fills first; afterwards every read gives 0.5.
        bench.run(100);
        bench.clearOutputs();
        bench.run(100);
        size_t silent = 0;
        for (size_t n = 0; n < bench.output(0).size(); ++n)
        {
            const float y = bench.output(0)[n];
            ASSERT_TRUE(y == 0.0f || y == 0.5f) << y;
            ASSERT_EQ(bench.output(1)[n], -y);
            silent += y == 0.0f;
        }
        const double share = double(silent) / double(bench.output(0).size());
        EXPECT_GE(share, c.least);
        EXPECT_LE(share, c.most);
    }
}

TEST(BufferGranulator, FreezeKeepsTheHistoryAndStopClearsIt)
{
    for (bool freeze : {false, true})
    {
        SCOPED_TRACE(freeze);
        ModuleBench bench(44100, 64);
        auto& granulator = dynamic_cast<G&>(bench.create("com.zentor.BufferGranulator"));
        bench.setParameter(G::ParameterFade, 0.2);
        bench.setParameter(G::ParameterMinPitch, 1.0);
        bench.setParameter(G::ParameterMaxPitch, 1.0);
        bench.setAudioInput(0, 0.25f);
        bench.run(2);
        // Freezing comes before the input changes, so no 0.75 can enter the frozen history.
        bench.setParameter(G::ParameterFreeze, freeze ? 1.0 : 0.0);
        bench.setAudioInput(0, 0.75f);
        bench.run(200);
        // This pointer is used again after the stop, so the history has to be cleared in place,
        // not reallocated.
        const float* history = granulator.getHistory(0);
        const float largest = *std::max_element(history, history + granulator.getHistorySize());
        const float loudest = *std::max_element(bench.output(0).begin(), bench.output(0).end());
        EXPECT_EQ(largest, freeze ? 0.25f : 0.75f);
        if (freeze)
            EXPECT_LE(loudest, 0.25f);
        else
            EXPECT_GT(loudest, 0.25f);
        // Without this check, a frozen module that had gone silent would also meet the upper limit
        // above.
        EXPECT_GT(loudest, 0.0f);

        bench.stop();
        EXPECT_EQ(*std::max_element(history, history + granulator.getHistorySize()), 0.0f);
    }
}

TEST(BufferGranulator, WildParametersReadNothingOutsideTheHistoryOrTheFade)
{
    ModuleBench::seedRandom(3);
    seedRandomInt15(3);
    std::mt19937 draw(17);
    const double wild[] = {std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           1e300,
                           -1e300,
                           150.0,
                           -3.0,
                           1e9};
    ModuleBench bench(44100, 32);
    auto& granulator = dynamic_cast<G&>(bench.create("com.zentor.BufferGranulator"));
    // Both inputs stay within -1 and 1. Interpolating and crossfading cannot leave that range, so
    // a larger or non-finite output betrays a read from elsewhere.
    bench.setAudioInput(0, [](uint64_t n) { return float(std::sin(double(n) * 0.05)); });
    bench.setAudioInput(1, [](uint64_t n) { return float(std::cos(double(n) * 0.03)); });

    // Another thread keeps changing the fade while blocks run.
    std::atomic<bool> done{false};
    std::thread fader(
        [&]
        {
            // The thread has its own generator because std::mt19937 must not be shared between
            // threads without locking.
            std::mt19937 own(23);
            while (!done.load())
            {
                setRaw(granulator, G::ParameterFade,
                       std::uniform_real_distribution<double>(-50.0, 200.0)(own));
                std::this_thread::yield();
            }
        });
    for (int block = 0; block < 3000; ++block)
    {
        // The remainder excludes ParameterFade itself, which leaves that parameter to the other
        // thread alone.
        const int32_t id = int32_t(draw() % G::ParameterFade);
        // About one value in three comes from the wild list, whose eight entries the index range
        // must match.
        const double value =
            draw() % 3 == 0 ? wild[draw() % 8] : std::uniform_real_distribution<double>(-20.0, 20.0)(draw);
        setRaw(granulator, id, value);
        bench.run(1);
        // The fade length must stay between 1 and 3200 frames, 100 blocks of 32, whatever the
        // other thread has just set.
        ASSERT_LE(granulator.getFadeLength(), 100u * 32u);
        ASSERT_GE(granulator.getFadeLength(), 1u);
    }
    // The flag must be set before joining, or the thread would loop forever.
    done.store(true);
    fader.join();
    for (int output = 0; output < 2; ++output)
        for (float y : bench.output(output))
            ASSERT_TRUE(std::isfinite(y) && std::fabs(y) <= 1.0f) << y;

    // Values beyond a limit land on the nearer one, NaN gives a fixed number for its parameter,
    // and 0.25 shows that a value in range passes unchanged.
    const struct
    {
        int32_t id;
        double value;
        double limited;
    } clamps[] = {{G::ParameterFade, 150.0, 100.0},
                  {G::ParameterFade, std::numeric_limits<double>::quiet_NaN(), 100.0},
                  {G::ParameterMinPitch, -7.0, -2.0},
                  {G::ParameterMaxPitch, std::numeric_limits<double>::quiet_NaN(), 0.0},
                  {G::ParameterStretch1, 1e9, 2.0},
                  {G::ParameterChangePitch, -1.0, 0.0},
                  {G::ParameterZeroPercent, 0.25, 0.25}};
    for (const auto& c : clamps)
        EXPECT_EQ(G::clampParameter(c.id, c.value), c.limited) << c.id << " " << c.value;
}

} // namespace
} // namespace zentor::test
