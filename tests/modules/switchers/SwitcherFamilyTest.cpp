// The selector and switcher family's registry rows and declarations.

#include "modules/switchers/Switchers.h"
#include "support/BuiltinFamilyCheck.h"

#include <gtest/gtest.h>

namespace zentor::test
{
namespace
{

TEST(Switchers, BoundRowsCreateTheirTypes)
{
    EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindSwitchers), 39u);
    expectBuiltIntoTheProgram(bindSwitchers);
}

} // namespace
} // namespace zentor::test
