// The MIDI file family's registry rows.

#include "modules/midifiles/MIDIFiles.h"
#include "support/BuiltinFamilyCheck.h"

#include <gtest/gtest.h>

namespace zentor::test
{
namespace
{

TEST(MIDIFileModules, BoundRowsCreateTheirTypes)
{
    EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindMIDIFileModules), 5u);
    expectBuiltIntoTheProgram(bindMIDIFileModules);
}

} // namespace
} // namespace zentor::test
