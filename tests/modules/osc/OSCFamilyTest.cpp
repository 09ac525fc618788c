// The OSC family's registry rows, and what each type declares.

#include "model/Parameter.h"
#include "modules/osc/OSCModules.h"
#include "support/BuiltinFamilyCheck.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

namespace zentor::test
{
namespace
{

TEST(OSCModules, BoundRowsCreateTheirTypes)
{
    EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindOSCModules), 29u);
    expectBuiltIntoTheProgram(bindOSCModules);
}

} // namespace
} // namespace zentor::test
