// The MIDI buffer family's registry rows.

#include "modules/midibuffers/MIDIBuffers.h"
#include "support/BuiltinFamilyCheck.h"

#include <gtest/gtest.h>

namespace zentor::test
{
namespace
{

TEST(MIDIBufferModules, BoundRowsCreateTheirTypes)
{
    EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindMIDIBuffers), 7u);
    expectBuiltIntoTheProgram(bindMIDIBuffers);
}

} // namespace
} // namespace zentor::test
