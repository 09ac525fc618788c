// The crossfaders: nine gain curves, the fader texts and the ramp of a change.

#include "modules/mixers/CrossFaders.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zentor::test
{
namespace
{

const double halfPi = 2.0 * std::atan(1.0);
const double quarterPi = std::atan(1.0);

struct CurveCase
{
    // Row index in the table below and also the value written to the curve parameter, so the row
    // order has to follow the module's numbering.
    int curve;
    double x;
    // Expected gain of A as read on output 0, and of B as read on output 1.
    double a, b;
};

TEST(CrossFader, EveryCurveAtFourFaderPositions)
{
    std::vector<CurveCase> cases;
    for (double x : {0.0, quarterPi, 0.5, halfPi})
    {
        // Linear fader position in 0..1. A fader of 0.5 rad gives 0.5 / 1.5708 = 0.3183, so row 1
        // expects 0.6817 for A and 0.3183 for B.
        const double f = x / halfPi;
        // Cos/Sin gives A exactly 0 at the right end; Cos/Linear and Cos/Pow keep cos.
        const double c = x == halfPi ? 0.0 : std::cos(x), s = std::sin(x);
        const double cosine = std::cos(x);
        const double table[9][2] = {{c, s},
                                    {1 - f, f},
                                    {cosine, f},
                                    {1 - f, s},
                                    {std::sqrt(1 - f), std::sqrt(f)},
                                    {std::sqrt(1 - f), f},
                                    {std::sqrt(1 - f), s},
                                    {cosine, std::sqrt(f)},
                                    {1 - f, std::sqrt(f)}};
        for (int k = 0; k < 9; ++k)
            cases.push_back({k, x, table[k][0], table[k][1]});
    }
    for (const CurveCase& c : cases)
    {
        // A new bench for each case, so no ramp or curve from the case before can carry over.
        ModuleBench bench(44100, 64);
        bench.create("com.zentor.CrossFader");
        bench.setParameter(RampedCrossFader::ParameterFader, c.x);
        bench.setParameter(RampedCrossFader::ParameterCurve, c.curve);
        // A sounds on the left only and B on the right only, both at 1.0, so each output shows one
        // gain directly instead of a mix.
        bench.setAudioInput(0, 1.0f); // A left
        bench.setAudioInput(3, 1.0f); // B right
        // Eight blocks of 64 are 512 samples, well past the 256-sample ramp at 44100 Hz, so back()
        // reads the settled gain.
        bench.run(8);
        EXPECT_NEAR(bench.output(0).back(), c.a, 1e-6) << "curve " << c.curve << " at " << c.x;
        EXPECT_NEAR(bench.output(1).back(), c.b, 1e-6) << "curve " << c.curve << " at " << c.x;
    }
}

TEST(CrossFader, CosSinEndsAndTheFaderTexts)
{
    ModuleBench bench(44100, 64);
    Trunel& fader = bench.create("com.zentor.CrossFader");
    bench.setAudioInput(0, 0.25f);
    bench.setAudioInput(2, 0.5f);
    bench.run(8);
    // Nothing was set, so this checks the defaults: both gains are 0.70710677, and the two left
    // inputs sum to 0.17678 + 0.35355 = 0.53033. The comparison has no tolerance.
    EXPECT_EQ(bench.output(0).back(), 0.70710677f * 0.5f + 0.70710677f * 0.25f);
    bench.setParameter(RampedCrossFader::ParameterFader, halfPi);
    bench.run(8);
    EXPECT_EQ(bench.output(0).back(), 0.5f) << "exactly signal B";

    struct Text
    {
        double value;
        const char* text;
    };
    // The three named texts belong to the ends and the centre. Elsewhere the fader shows as value
    // / quarterPi - 1, which runs from -1 to 1: 0.5 / 0.785398 - 1 = -0.363380.
    const Text texts[] = {
        {0.0, "Left Signal"}, {quarterPi, "Both Signals"}, {halfPi, "Right Signal"}, {0.5, "-0.363380"}};
    for (const Text& t : texts)
    {
        Parameter* parameter = fader.getParameter(RampedCrossFader::ParameterFader);
        fader.setParameterDouble(parameter, t.value);
        std::string shown;
        fader.getDisplayValue(parameter, shown);
        EXPECT_EQ(shown, t.text);
    }
}

TEST(CrossFader, LinearLinearAtHalfARadian)
{
    ModuleBench bench(44100, 64);
    // The reverse routing: one input is shared out to two destinations, with the left sides on
    // outputs 0 and 2.
    bench.create("com.zentor.FaderCross");
    bench.setParameter(RampedCrossFader::ParameterFader, 0.5);
    bench.setParameter(RampedCrossFader::ParameterCurve, 1);
    bench.setAudioInput(0, 1.0f);
    bench.run(8);
    EXPECT_NEAR(bench.output(0).back(), 0.6817, 1e-4); // destination A
    EXPECT_NEAR(bench.output(2).back(), 0.3183, 1e-4); // destination B
}

TEST(CrossFader, ACurveChangeRampsOverTheRampLength)
{
    ModuleBench bench(48000, 64);
    bench.create("com.zentor.CrossFader");
    bench.setAudioInput(0, 1.0f);
    bench.run(8);
    // Drops the settled samples so that out[0] is the first sample after the curve change.
    bench.clearOutputs();
    bench.setParameter(RampedCrossFader::ParameterCurve, 1); // A: 0.70710677 -> 0.5
    bench.run(8);
    const std::vector<float>& out = bench.output(0);
    // The first sample still has the old gain and each later one moves by 1/279 of the difference;
    // sample 139 is expected near 0.6039.
    for (size_t i = 0; i < 279; ++i)
        ASSERT_NEAR(out[i], 0.70710677 + (0.5 - 0.70710677) * i / 279.0, 1e-5) << i;
    // Compared exactly: the ramp has to land on the target itself, not on a sum of steps that is
    // merely close to it.
    EXPECT_EQ(out[279], 0.5f);
}

TEST(BasicCrossFader, PowPowBeyondTheFadeRange)
{
    struct Case
    {
        float fade;
        double a, b;
    };
    // Only the value under the root is held at zero or above; gains over 1 are kept. A fade of 1.2
    // gives A sqrt(max(0, -0.2)) = 0 and B sqrt(1.2) = 1.095.
    const Case cases[] = {
        {1.2f, 0.0, std::sqrt(1.2)}, {-0.5f, std::sqrt(1.5), 0.0}, {0.25f, std::sqrt(0.75), 0.5}};
    for (const Case& c : cases)
    {
        ModuleBench bench(44100, 64);
        Trunel& fader = bench.create("com.zentor.BasicCrossFader");
        EXPECT_EQ(fader.getChannelList(ChannelDirectionInput)[4].name, "Fade value [0,1]");
        bench.setParameter(0, 4);
        bench.setAudioInput(0, 1.0f); // left signal L
        bench.setAudioInput(3, 1.0f); // right signal R
        bench.setAudioInput(4, c.fade);
        // Here the fade is a signal, not a ramped parameter, so sample 0 of the first block must
        // already carry the final gains.
        bench.run(1);
        EXPECT_NEAR(bench.output(0)[0], c.a, 1e-6) << c.fade;
        EXPECT_NEAR(bench.output(1)[0], c.b, 1e-6) << c.fade;
    }
}

} // namespace
} // namespace zentor::test
