// The captures' registry rows, and every type under extreme values.

#include "model/Parameter.h"
#include "modules/spectral/SpectralCaptures.h"
#include "support/BuiltinFamilyCheck.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace zentor::test
{
namespace
{

TEST(SpectralCaptures, BoundRowsCreateTheirTypes)
{
    EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindSpectralCaptures), 11u);
    expectBuiltIntoTheProgram(bindSpectralCaptures);
}

} // namespace
} // namespace zentor::test
