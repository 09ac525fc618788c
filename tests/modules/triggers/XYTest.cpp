// The XY pad: its declarations, its two outputs, and the Y output measured
// from the bottom on every path while the origin is at the bottom.

#include "modules/triggers/XY.h"
#include "model/parameters/Parameter.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// The last sample of both outputs after one more block.
std::vector<float> outputsAfterABlock(ModuleBench& bench)
{
    bench.clearOutputs();
    bench.run(1);
    return {bench.output(0).back(), bench.output(1).back()};
}

TEST(XYPad, OutputsItsTwoValuesFromTheNextBlockOn)
{
    ModuleBench bench(48000, 64);
    Trunel& pad = bench.create("com.zentor.XY");
    EXPECT_FALSE(pad.hasFlags(TrunelFlags::Presets));
    EXPECT_FALSE(pad.hasFlags(TrunelFlags::OneSampleBlock));
    EXPECT_EQ(pad.getChannelList(ChannelDirectionOutput)[0].name, "X [0,1]");
    EXPECT_EQ(pad.getChannelList(ChannelDirectionOutput)[1].name, "Y [0,1]");
    EXPECT_EQ(pad.getParameter(XY::ParameterOriginAtBottom)->getName(), "Origin at bottom left");
    EXPECT_EQ(pad.getParameter(XY::ParameterX)->getMax(), 1.0);

    bench.run(1);
    for (int output : {0, 1})
        for (float sample : bench.output(output))
            ASSERT_EQ(sample, 0.5f) << "output " << output;

    bench.setParameter(XY::ParameterX, 0.25);
    bench.clearOutputs();
    bench.run(1);
    for (float sample : bench.output(0))
        ASSERT_EQ(sample, 0.25f);
}

TEST(XYPad, WithTheOriginAtTheBottomYIsMeasuredFromTheBottomOnEveryPath)
{
    ModuleBench bench(48000, 64);
    Trunel& pad = bench.create("com.zentor.XY");
    bench.setParameter(XY::ParameterY, 0.2);
    EXPECT_EQ(outputsAfterABlock(bench)[1], 0.2f);

    bench.setParameter(XY::ParameterOriginAtBottom, 1.0);
    EXPECT_EQ(outputsAfterABlock(bench)[1], float(1.0 - 0.2)) << "the switch";
    bench.setParameter(XY::ParameterY, 0.3);
    EXPECT_EQ(outputsAfterABlock(bench)[1], float(1.0 - 0.3)) << "a change of Y";

    // A load sets the values with the plain setters and reads them all.
    pad.setParameterDouble(pad.getParameter(XY::ParameterY), 0.9);
    pad.parameterUpdate(BuiltinParameter::ChannelsCreated, nullptr);
    EXPECT_EQ(outputsAfterABlock(bench)[1], float(1.0 - 0.9)) << "reading all";

    bench.setParameter(XY::ParameterOriginAtBottom, 0.0);
    EXPECT_EQ(outputsAfterABlock(bench), (std::vector<float>{0.5f, 0.9f}));
}

} // namespace
} // namespace zentor::test
