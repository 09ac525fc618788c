// The control family's bindings: every row it binds creates its class, and
// the program's own factory lists the same rows.

#include "modules/control/Control.h"
#include "support/BuiltinFamilyCheck.h"

#include <gtest/gtest.h>

namespace zentor::test
{
namespace
{

TEST(ControlModules, BoundRowsCreateTheirTypes)
{
    EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindControlModules), 10u);
    expectBuiltIntoTheProgram(bindControlModules);
}

} // namespace
} // namespace zentor::test
