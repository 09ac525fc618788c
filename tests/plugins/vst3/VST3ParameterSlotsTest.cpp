#include "plugins/vst3/VST3ParameterSlots.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace zentor::test
{
namespace
{

using Drained = std::vector<std::pair<vst3::ParamID, double>>;

Drained drainedFrom(VST3ParameterSlots& slots)
{
    Drained taken;
    slots.drain([&](vst3::ParamID id, double value) { taken.emplace_back(id, value); });
    return taken;
}

TEST(VST3ParameterSlots, EachSetSlotIsDrainedOnceWithItsLatestValueInIdOrder)
{
    // 200 ids over four mark words, given out of order and with a repeat.
    std::vector<vst3::ParamID> ids;
    for (vst3::ParamID id = 200; id > 0; --id)
        ids.push_back(id * 10);
    ids.push_back(50);
    VST3ParameterSlots slots;
    slots.assign(ids);
    EXPECT_EQ(slots.size(), 200u);
    EXPECT_TRUE(drainedFrom(slots).empty()) << "nothing set yet";

    EXPECT_FALSE(slots.set(55, 0.5)) << "an id without a slot";
    EXPECT_TRUE(drainedFrom(slots).empty());

    EXPECT_TRUE(slots.set(1990, 0.1));
    EXPECT_TRUE(slots.set(50, 0.2));
    EXPECT_TRUE(slots.set(1990, 0.3));
    EXPECT_TRUE(slots.set(10, 0.4));
    EXPECT_EQ(drainedFrom(slots), (Drained{{10, 0.4}, {50, 0.2}, {1990, 0.3}}));
    EXPECT_TRUE(drainedFrom(slots).empty()) << "drained once";

    // A value set after a drain waits for the next one.
    EXPECT_TRUE(slots.set(2000, 1.0));
    EXPECT_EQ(drainedFrom(slots), (Drained{{2000, 1.0}}));

    // Assigning again forgets what was set.
    EXPECT_TRUE(slots.set(20, 0.7));
    slots.assign({20, 30});
    EXPECT_TRUE(drainedFrom(slots).empty());
}

} // namespace
} // namespace zentor::test
