// Voice allocation: free slots, re-strike, stealing priorities, note
// protection, channel messages and mono retrigger.

#include "model/polyphony/VoiceAllocator.h"

#include "foundation/LookupTables.h"
#include "foundation/RealtimeSection.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentor
{
namespace
{

// Half of a sample rate of 44100.
constexpr float kNyquist = 22050.0f;
// Sample time of a test's first block. A note's start time is this stamp plus its frame within the
// block.
constexpr int64_t kStamp = 1000;

// Builds an event with a detune, which tells two notes of the same key apart.
MIDIEvent event(uint8_t status, uint8_t data1, uint8_t data2, int32_t frame = 0, float detune = 0.0f)
{
    MIDIEvent e = makeMIDIEvent(status, data1, data2, frame);
    e.detune = detune;
    return e;
}
MIDIEvent on(uint8_t note, uint8_t velocity = 100, int32_t frame = 0, float detune = 0.0f)
{
    return event(0x90, note, velocity, frame, detune);
}
// The detune has to match that of the note-on, or the note-off does not find its slot.
MIDIEvent off(uint8_t note, float detune = 0.0f)
{
    return event(0x80, note, 0, 0, detune);
}

// The note frequencies are built at program start.
class VoiceAllocation : public ::testing::Test
{
protected:
    // Without the tables the note frequencies would be missing, which stealing the closest note
    // and the frequency check below depend on.
    void SetUp() override { buildStartupTables(); }
};

// Notes the slots in the order in which the allocator starts their sinks.
class RecordingSinks : public VoiceSinkControl
{
public:
    void setVoiceSinksProcessing(int32_t slot) override { started.push_back(slot); }
    std::vector<int32_t> started;
};

// "slot:note:status" of every sounding slot, in slot order.
std::string sounding(const VoiceAllocator& a)
{
    std::string out;
    for (size_t i = 0; i < a.getSlotCount(); ++i)
    {
        const VoiceState& s = a.state(i);
        if (s.status == VoiceFree)
            continue;
        if (!out.empty())
            out += ' ';
        // Anything neither free nor held is written as "r", so a stolen voice and one released by
        // its note-off look alike.
        out += std::to_string(i) + ":" + std::to_string(s.note) + (s.status == VoiceHeld ? "h" : "r");
    }
    return out;
}

// Blocks of events given to a fresh allocator, one dispatch per block; the
// expected sounding slots after the last block.
struct AllocationCase
{
    // One more slot than `voices` exists, so a case with 2 voices can show slots 0 to 2.
    const char* name;
    uint64_t voices;
    int32_t protection;
    int32_t priority;
    std::vector<MIDIEventBuffer> blocks;
    std::string expected;
};

// Notes fill slots from the highest down, and the last free slot is kept for a note that steals.
// With lowest protection, 64 is in slot 2 and 60 in slot 1: 60 is protected, so 67 releases slot 2
// and starts in slot 0. With closest, 71 lies nearer to 72 in slot 1 than to 40 in slot 2, so slot
// 1 is released.
TEST_F(VoiceAllocation, TableOfAllocationAndStealing)
{
    // clang-format off
    const std::vector<AllocationCase> cases = {
        // A takes slot 2, B slot 1; C steals B (equal velocities, first in
        // slot order) and starts in slot 0; D is dropped.
        {"quietest ties go to the lowest slot", 2, NoteProtectionNone, StealingQuietest,
         {{on(60, 100), on(64, 100)}, {on(67, 100)}, {on(70, 100)}}, "0:67h 1:64r 2:60h"},
        {"quietest steals the lowest velocity", 2, NoteProtectionNone, StealingQuietest,
         {{on(60, 50), on(64, 100), on(67, 100)}}, "0:67h 1:64h 2:60r"},
        {"quietest with every velocity 127 drops the note", 2, NoteProtectionNone, StealingQuietest,
         {{on(60, 127), on(64, 127), on(67, 100)}}, "1:64h 2:60h"},
        {"lowest protection steals the other note", 2, NoteProtectionLowest, StealingNewest,
         {{on(64, 100, 5)}, {on(60, 100, 0)}, {on(67)}}, "0:67h 1:60h 2:64r"},
        {"highest protection steals the other note", 2, NoteProtectionHighest, StealingArbitrary,
         {{on(60), on(64), on(67)}}, "0:67h 1:64h 2:60r"},
        {"protection all drops the note", 2, NoteProtectionAll, StealingArbitrary,
         {{on(60), on(64), on(67)}}, "1:64h 2:60h"},
        {"closest steals the nearest frequency", 2, NoteProtectionNone, StealingClosest,
         {{on(40), on(72)}, {on(71)}}, "0:71h 1:72r 2:40h"},
        {"oldest within the current block drops the note", 2, NoteProtectionNone, StealingOldest,
         {{on(60), on(64), on(67)}}, "1:64h 2:60h"},
        {"newest steals the latest note-on", 2, NoteProtectionNone, StealingNewest,
         {{on(60, 100, 3), on(64, 100, 9), on(67)}}, "0:67h 1:64r 2:60h"},
        {"one candidate is stolen whatever the priority", 2, NoteProtectionLowest, StealingOldest,
         {{on(60), on(64), on(67)}}, "0:67h 1:64r 2:60h"},
        {"re-strike reuses the slot", 2, NoteProtectionNone, StealingQuietest,
         {{on(60, 90), off(60)}, {on(60, 30)}}, "2:60h"},
        {"velocity 0 is a note-off; unknown note-offs are ignored", 2, NoteProtectionNone, StealingQuietest,
         {{on(60), on(60, 0), off(61)}}, "2:60r"},
        {"detuned notes take their own slots", 2, NoteProtectionNone, StealingQuietest,
         {{on(60, 100, 0, 0.0f), on(60, 100, 0, 25.0f), off(60, 25.0f)}}, "1:60r 2:60h"},
        {"all notes off releases every sounding voice", 3, NoteProtectionNone, StealingQuietest,
         {{on(60), on(64), event(0xB0, 123, 0)}}, "2:64r 3:60r"},
        {"system messages reach no voice", 2, NoteProtectionNone, StealingQuietest,
         {{event(0xF8, 0, 0), event(0xF0, 0x90, 0x40), event(0x40, 60, 100)}}, ""},
    };
    // clang-format on
    for (const AllocationCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new allocator for each case, so no slot or setting carries over.
        VoiceAllocator allocator;
        allocator.setNoteProtection(c.protection);
        allocator.setVoiceStealingMode(c.priority);
        allocator.rebuild(c.voices);
        int64_t stamp = kStamp;
        for (const auto& block : c.blocks)
        {
            allocator.dispatch(block, stamp, kNyquist);
            // Blocks are 256 samples apart, so notes of different blocks differ in age, which the
            // oldest and newest priorities compare.
            stamp += 256;
        }
        EXPECT_EQ(sounding(allocator), c.expected);
    }
}

TEST_F(VoiceAllocation, AStolenVoiceGetsANoteOffAndTheSpareStarts)
{
    // Declared before the allocator that holds a pointer to it, so it is destroyed after it.
    RecordingSinks sinks;
    VoiceAllocator allocator(&sinks);
    allocator.setNoteProtection(NoteProtectionNone);
    allocator.rebuild(2);
    allocator.dispatch({on(60), on(64)}, kStamp, kNyquist);
    // Slot 2 is taken before slot 1, and each note-on starts the sinks of its slot.
    EXPECT_EQ(sinks.started, (std::vector<int32_t>{2, 1}));
    MIDIEvent c = on(67, 80, 12);
    // Channel nibble 3 on the new note, to see which channel the stolen voice's note-off is given.
    c.status = 0x93;
    allocator.dispatch({c}, kStamp + 256, kNyquist);

    // The note-off is built from both notes: channel, velocity 80 and frame 12 come from the new
    // one, the key 64 from the stolen voice. The old voice is thus released at the very frame
    // where the new one starts.
    const auto& stolen = allocator.state(1).events;
    ASSERT_EQ(stolen.size(), 1u);
    EXPECT_EQ(stolen[0].status, 0x83);
    EXPECT_EQ(stolen[0].data1, 64);
    EXPECT_EQ(stolen[0].data2, 80);
    EXPECT_EQ(stolen[0].frame, 12);
    ASSERT_EQ(allocator.state(0).events.size(), 1u);
    EXPECT_EQ(allocator.state(0).events[0].data1, 67);
    // 1000 + 256 + 12 = 1268.
    EXPECT_EQ(allocator.state(0).noteOnTime, kStamp + 256 + 12);
    // Key 67 lies two semitones below the 440 Hz of key 69, about 392 Hz.
    EXPECT_NEAR(allocator.state(0).frequency, 392.0f, 0.01f);
    // The steal used up the spare, so no slot is left for a further one.
    EXPECT_TRUE(allocator.getFreeVoices().empty());

    // A fourth note is dropped until a released voice is freed.
    allocator.dispatch({on(70)}, kStamp + 512, kNyquist);
    // Unchanged: with no free slot the note is dropped without stealing anything.
    EXPECT_EQ(sounding(allocator), "0:67h 1:64r 2:60h");
    // Slot 1 falls silent: its index is the one free, so the next note
    // steals again (the quietest tie goes to slot 0) and starts in slot 1.
    allocator.freeSlot(1);
    allocator.dispatch({on(70)}, kStamp + 768, kNyquist);
    // Slot 0 was struck at velocity 80 and slot 2 at 100, so slot 0 is released and the new note
    // starts in the freed slot 1.
    EXPECT_EQ(sounding(allocator), "0:67r 1:70h 2:60h");
}

TEST_F(VoiceAllocation, NewNotesStartWithTheLatestBendAndProgramAtTheirFrame)
{
    VoiceAllocator allocator;
    allocator.rebuild(4);
    // Key 60 takes slot 4 and receives the bend, the program change and the key pressure as they
    // come. Key 62 starts later in slot 3.
    allocator.dispatch(
        {on(60), event(0xE0, 0, 80, 2), event(0xC0, 7, 0, 3), event(0xA0, 60, 40), on(62, 100, 40)}, kStamp,
        kNyquist);
    const auto& first = allocator.state(4).events;
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[1].status, 0xE0);
    EXPECT_EQ(first[2].status, 0xC0);
    EXPECT_EQ(first[3].status, 0xA0);
    const auto& second = allocator.state(3).events;
    // The late voice missed the bend and program change, so both are put in front of its note-on
    // and moved to its frame 40. The key pressure for 60 is not passed to it.
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[0].status, 0xE0);
    EXPECT_EQ(second[0].frame, 40);
    EXPECT_EQ(second[1].status, 0xC0);
    EXPECT_EQ(second[1].frame, 40);
    EXPECT_EQ(second[2].status, 0x90);
    // Each block starts with empty event lists.
    allocator.dispatch({}, kStamp + 256, kNyquist);
    EXPECT_TRUE(allocator.state(4).events.empty());
}

TEST_F(VoiceAllocation, KeyPressureReachesEveryDetuneOfTheNote)
{
    VoiceAllocator allocator;
    allocator.rebuild(3);
    allocator.dispatch({on(60, 100, 0, 0.0f), on(60, 100, 0, 25.0f), on(61), event(0xA0, 60, 9)}, kStamp,
                       kNyquist);
    // Slots 3 and 2 hold key 60 with different detunes and both get the pressure. Slot 1 holds 61,
    // so its own note-on stays its last event.
    EXPECT_EQ(allocator.state(3).events.back().status, 0xA0);
    EXPECT_EQ(allocator.state(2).events.back().status, 0xA0);
    EXPECT_EQ(allocator.state(1).events.back().status, 0x90);
}

TEST_F(VoiceAllocation, MonoRetriggerSendsEveryNoteToSlotZero)
{
    RecordingSinks sinks;
    VoiceAllocator allocator(&sinks);
    // Set before rebuild, so the slots are made with the mode already chosen.
    allocator.setRetrigger(true);
    allocator.rebuild(1);
    allocator.dispatch({on(60), on(64), off(60)}, kStamp, kNyquist);
    EXPECT_EQ(allocator.state(0).events.size(), 3u);
    // The note-off for 60 releases the slot although 64 was struck after it.
    EXPECT_EQ(allocator.state(0).status, VoiceReleased);
    EXPECT_EQ(allocator.state(1).status, VoiceFree);
    // The second note restarts the sinks of slot 0 and does not move to slot 1.
    EXPECT_EQ(sinks.started, (std::vector<int32_t>{0, 0}));
    EXPECT_TRUE(allocator.runsSlot(0));
    EXPECT_FALSE(allocator.runsSlot(1));
    // Freed when silent; it stops being run until the next note.
    allocator.freeSlot(0);
    EXPECT_FALSE(allocator.runsSlot(0));
    EXPECT_EQ(allocator.getFreeVoices(), (std::vector<int32_t>{0, 1}));
}

TEST_F(VoiceAllocation, AReStrikeKeepsTheFirstVelocity)
{
    VoiceAllocator allocator;
    allocator.rebuild(2);
    allocator.dispatch({on(60, 90), off(60)}, kStamp, kNyquist);
    // Slots 0 and 1 are free, yet the same key returns to its released slot 2.
    allocator.dispatch({on(60, 30, 4)}, kStamp + 256, kNyquist);
    EXPECT_EQ(allocator.state(2).velocity, 90);
    // The start time does move on with the re-strike, to 1000 + 256 + 4 = 1260, unlike the
    // velocity.
    EXPECT_EQ(allocator.state(2).noteOnTime, kStamp + 256 + 4);
    EXPECT_EQ(allocator.getFreeVoices(), (std::vector<int32_t>{0, 1}));
}

TEST_F(VoiceAllocation, RebuildFreesEverySlot)
{
    VoiceAllocator allocator;
    allocator.rebuild(2);
    allocator.dispatch({on(60), on(64)}, kStamp, kNyquist);
    // Rebuilding with the same count still clears both held notes and returns all three slots.
    allocator.rebuild(2);
    EXPECT_EQ(sounding(allocator), "");
    EXPECT_EQ(allocator.getFreeVoices(), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(allocator.getSlotCount(), 3u);
}

// A slot takes at most kEventsPerSlot events in a block, made room for by
// rebuild: the rest are dropped and counted, and dispatching allocates nothing.
TEST_F(VoiceAllocation, EventsBeyondASlotsRoomAreDroppedAndCounted)
{
    VoiceAllocator allocator;
    allocator.rebuild(2);
    // Filled before the guard watches, as push_back allocates. The note comes first, so the 300
    // controllers have a sounding voice to go to.
    MIDIEventBuffer block{on(60)};
    for (int i = 0; i < 300; ++i)
        block.push_back(event(0xB0, 1, uint8_t(i % 128), i % 256));
    test::RealtimeGuard guard;
    {
        RealtimeSection section;
        allocator.dispatch(block, kStamp, kNyquist);
    }
    EXPECT_TRUE(guard.counts().clean()) << guard.describe();
    // Hides the function of the same name for the rest of this test.
    size_t sounding = 0;
    for (size_t i = 0; i < allocator.getSlotCount(); ++i)
        if (allocator.state(i).status != VoiceFree)
        {
            ++sounding;
            EXPECT_EQ(allocator.state(i).events.size(), VoiceAllocator::kEventsPerSlot);
            // The earliest events are kept and the latest dropped, so the note-on survives the
            // overflow.
            EXPECT_EQ(allocator.state(i).events.front().status, 0x90);
        }
    EXPECT_EQ(sounding, 1u);
    EXPECT_EQ(allocator.takeDroppedEvents(), 301u - VoiceAllocator::kEventsPerSlot);
    // Taking the count also resets it, so a second call reports nothing.
    EXPECT_EQ(allocator.takeDroppedEvents(), 0u);
}

} // namespace
} // namespace zentor
