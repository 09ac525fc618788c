// The mixing family: its registry rows.

#include "modules/mixers/Mixers.h"
#include "support/BuiltinFamilyCheck.h"

#include <gtest/gtest.h>

namespace zentor::test
{
namespace
{

TEST(Mixers, BoundRowsCreateTheirTypes)
{
    EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindMixers), 33u);
    expectBuiltIntoTheProgram(bindMixers);
}

} // namespace
} // namespace zentor::test
