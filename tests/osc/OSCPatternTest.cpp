#include "osc/OSCPatternMatch.h"

#include <gtest/gtest.h>

TEST(OSCPattern, Placeholder)
{
    zentor::OSCPatternBudget budget;
    EXPECT_TRUE(zentor::matchOSCPattern("p?ay", "play", budget));
}
