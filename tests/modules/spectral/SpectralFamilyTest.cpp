// The spectral family's registry rows and what each type declares.

#include "model/Parameter.h"
#include "modules/spectral/Spectral.h"
#include "support/BuiltinFamilyCheck.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

namespace zentor::test
{
namespace
{

TEST(Spectral, BoundRowsCreateTheirTypes)
{
    EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindSpectral), 27u);
    expectBuiltIntoTheProgram(bindSpectral);
}

} // namespace
} // namespace zentor::test
