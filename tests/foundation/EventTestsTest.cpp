// The event and trigger tests that the module families share: each name
// says which test it is, and the cases where the tests differ.

#include "foundation/MIDIEvent.h"
#include "foundation/TriggerSample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace zentor
{
namespace
{

TEST(MIDIEventTests, NoteOnStatusSoundingNoteOnAndRelease)
{
    struct Case
    {
        uint8_t status;
        uint8_t velocity;
        bool noteOnStatus;
        bool sounding;
        bool release;
    };
    const Case cases[] = {
        {0x90, 100, true, true, false},
        {0x9F, 1, true, true, false},
        // Velocity 0 ends the note, though the status says note-on.
        {0x93, 0, true, false, true},
        // Only the low seven bits are the velocity.
        {0x90, 0x80, true, false, true},
        {0x80, 64, false, false, true},
        {0x8A, 0, false, false, true},
        {0xB0, 100, false, false, false},
        {0xA0, 0, false, false, false},
        {0xF8, 0, false, false, false},
    };
    for (const Case& c : cases)
    {
        const MIDIEvent event = makeMIDIEvent(c.status, 60, c.velocity, 0);
        EXPECT_EQ(hasNoteOnStatus(event), c.noteOnStatus) << int(c.status) << " " << int(c.velocity);
        EXPECT_EQ(isSoundingNoteOn(event), c.sounding) << int(c.status) << " " << int(c.velocity);
        EXPECT_EQ(isNoteRelease(event), c.release) << int(c.status) << " " << int(c.velocity);
    }
    EXPECT_EQ(statusKind(makeMIDIEvent(0xE5, 0, 0, 0)), MIDIStatus::PitchBend);
}

TEST(TriggerSampleTests, TheThreeTestsDifferWhereTheyShould)
{
    struct Case
    {
        float sample;
        bool exactlyOne;
        bool oneOrNaN;
        bool truncatingToOne;
    };
    const Case cases[] = {
        {1.0f, true, true, true},
        {0.0f, false, false, false},
        {0.999f, false, false, false},
        {1.5f, false, false, true},
        {2.0f, false, false, false},
        {-1.0f, false, false, false},
        {std::nanf(""), false, true, false},
        {INFINITY, false, false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(isTriggerExactlyOne(c.sample), c.exactlyOne) << c.sample;
        EXPECT_EQ(isTriggerOneOrNaN(c.sample), c.oneOrNaN) << c.sample;
        EXPECT_EQ(isTriggerTruncatingToOne(c.sample), c.truncatingToOne) << c.sample;
    }
}

} // namespace
} // namespace zentor
