// The envelope family: its registry rows and what each type declares.

#include "modules/envelopes/Envelopes.h"
#include "support/BuiltinFamilyCheck.h"

#include <gtest/gtest.h>

namespace zentor::test
{
namespace
{

TEST(Envelopes, BoundRowsCreateTheirTypes)
{
    EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindEnvelopes), 13u);
    expectBuiltIntoTheProgram(bindEnvelopes);
}

} // namespace
} // namespace zentor::test
