// The matrix family's registry rows.

#include "modules/matrix/Matrices.h"
#include "support/BuiltinFamilyCheck.h"

#include <gtest/gtest.h>

namespace zentor::test
{
namespace
{

TEST(Matrices, BoundRowsCreateTheirTypes)
{
    EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindMatrices), 12u);
    expectBuiltIntoTheProgram(bindMatrices);
}

} // namespace
} // namespace zentor::test
