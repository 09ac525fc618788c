// The sequencer family's registry rows.

#include "modules/sequencers/Sequencers.h"
#include "support/BuiltinFamilyCheck.h"

#include <gtest/gtest.h>

namespace zentor::test
{
namespace
{

TEST(SequencerModules, BoundRowsCreateTheirTypes)
{
    EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindSequencers), 11u);
    expectBuiltIntoTheProgram(bindSequencers);
}

} // namespace
} // namespace zentor::test
