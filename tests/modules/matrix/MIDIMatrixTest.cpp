// The MIDI matrices: events copied whole in input order, and what a
// crosspoint that goes off closes behind it.

#include "MatrixTestSupport.h"

#include "model/midi/MIDISlice.h"
#include "modules/matrix/MIDIMatrix.h"
#include "support/LogCapture.h"
#include "support/ModuleBench.h"
#include "support/TestModules.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <ostream>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

// Drives the MIDI crosspoint matrices block by block and checks what reaches each output. Most
// tests queue events on a ModuleBench at absolute sample positions, switch crosspoints through
// parameters, run whole blocks and read the recorded outputs. A crosspoint's parameter id is input
// * size + output, so id 14 of an 8 x 8 matrix joins input 1 to output 6. Parameter changes show
// their effect in the next block that runs, so the order of setParameter, clearOutputs and run
// decides what a test sees. The last test links modules by hand instead, to follow concatenated
// events into a module that needs them in frame order.
constexpr int kBlock = 64;

// The frame is left at 0 because the position given to addMIDIInput decides where the event lands.
// Detune can be chosen because a release is expected to carry the detune of its note.
MIDIEvent event(uint8_t status, uint8_t data1, uint8_t data2, float detune = 0.0f)
{
    MIDIEvent made = makeMIDIEvent(status, data1, data2, 0);
    made.detune = detune;
    return made;
}

// Compares raw bytes, so timeStamp and the reserved fields count as much as the status and data
// bytes. Both events should come from makeMIDIEvent or a copy of its result, so that no byte is
// left to chance.
bool sameBytes(const MIDIEvent& a, const MIDIEvent& b)
{
    return std::memcmp(&a, &b, sizeof(MIDIEvent)) == 0;
}

std::string describe(const std::vector<MIDIEvent>& events)
{
    // Lists status, data and frame only. Two events that differ in detune or a reserved field
    // print the same, although sameBytes tells them apart.
    std::string text;
    char line[64];
    for (const MIDIEvent& e : events)
    {
        std::snprintf(line, sizeof(line), "%02X %d %d @%d; ", e.status, e.data1, e.data2, e.frame);
        text += line;
    }
    return text;
}

TEST(MIDIMatrix, OutputsHoldEachRoutedInputsEventsWholeInInputOrder)
{
    ModuleBench bench(44100, kBlock);
    bench.create("com.zentor.MIDIMatrix");
    // Fields that routing has no need of get odd values here, so a copy made field by field that
    // forgot one would fail the byte comparison below.
    MIDIEvent late = event(0x90, 60, 100, 7.5f);
    late.timeStamp = 123456789;
    late.reserved = 9;
    late.reserved3 = 0xABCD;
    bench.addMIDIInput(0, 40, late);
    bench.addMIDIInput(1, 3, event(0x91, 62, 90));
    bench.addMIDIInput(1, 10, event(0xB1, 7, 100));
    bench.addMIDIInput(2, 5, event(0x92, 64, 80));
    // Input 0 feeds output 0, and input 1 feeds outputs 0 and 6. Input 2 has an event waiting but
    // no crosspoint on, so that event must turn up nowhere.
    bench.setParameter(0 * 8 + 0, 1.0);
    bench.setParameter(1 * 8 + 0, 1.0);
    bench.setParameter(1 * 8 + 6, 1.0);
    bench.run(1);

    const std::vector<MIDIEvent>& out = bench.midiOutput(0);
    ASSERT_EQ(out.size(), 3u) << describe(out);
    MIDIEvent expected = late;
    // The event was made with frame 0; on the output it carries its place in the block, the only
    // field allowed to differ from the input.
    expected.frame = 40;
    EXPECT_TRUE(sameBytes(out[0], expected)) << "copied whole";
    EXPECT_EQ(out[1].frame, 3) << "input 1 after input 0, not merged by frame";
    EXPECT_EQ(out[2].status, 0xB1);
    ASSERT_EQ(bench.midiOutput(6).size(), 2u);
    EXPECT_EQ(bench.midiOutput(6)[0].status, 0x91);
    // Input 1 feeds output 6 as well as output 0, so both are left out of this list; the others
    // have no crosspoint on.
    for (int j : {1, 2, 3, 4, 5, 7})
        EXPECT_TRUE(bench.midiOutput(j).empty()) << j;
}

// Events pass crosspoint (0, 0) in the first block; it goes off before the
// third. What output 0 receives at the start of the third block.
struct CloseCase
{
    // Printed with the type when a case fails, so it should tell cases of one type apart.
    const char* what;
    const char* type;
    bool closeNotes;
    // The setting during the first two blocks; sustainOnAtSwitch can still turn it on afterwards.
    bool closeSustain;
    // Event k enters input 0 at sample 2k + 1, so three events land at 1, 3 and 5, well inside the
    // first block.
    std::vector<MIDIEvent> events;
    // Compared in this order and byte for byte. Their frame stays 0 here, since the test fills in
    // the expected one.
    std::vector<MIDIEvent> releases;
    // "Close Sustain Pedal" is switched on just before the crosspoint goes off.
    bool sustainOnAtSwitch = false;
};

// GoogleTest prints a parameter through this operator; without it a failing case would show up as
// a dump of bytes.
std::ostream& operator<<(std::ostream& out, const CloseCase& c)
{
    return out << c.type << ": " << c.what;
}

class MIDIMatrixClosing : public ::testing::TestWithParam<CloseCase>
{
};

TEST_P(MIDIMatrixClosing, ACrosspointGoingOffReleasesWhatItLetThrough)
{
    const CloseCase& c = GetParam();
    ModuleBench bench(44100, kBlock);
    // Casting to a reference throws when the created module is of another kind, so a wrong type
    // name ends the test here instead of leading to a null pointer.
    auto& matrix = dynamic_cast<MIDICrosspointMatrix&>(bench.create(c.type));
    const int32_t n = matrix.getSize();
    bench.setParameter(matrix.closeNotesParameterId(), c.closeNotes ? 1.0 : 0.0);
    bench.setParameter(matrix.closeSustainParameterId(), c.closeSustain ? 1.0 : 0.0);
    bench.setParameter(0, 1.0);
    bench.setParameter(1, 1.0); // (0, 1) stays on: it releases nothing
    for (size_t k = 0; k < c.events.size(); ++k)
        bench.addMIDIInput(0, 2 * k + 1, c.events[k]);
    // The second block carries no events. It puts one quiet block between the notes and the
    // switch, so the switch falls at sample 128.
    bench.run(2);
    // All events must have passed first; otherwise an empty list of releases could mean that
    // nothing was ever let through.
    ASSERT_EQ(bench.midiOutput(0).size(), c.events.size());
    bench.clearOutputs();

    // No event arrives between this change and the switch. A pedal release can therefore only come
    // from a pedal the matrix was already tracking while the setting was off.
    if (c.sustainOnAtSwitch)
        bench.setParameter(matrix.closeSustainParameterId(), 1.0);
    bench.setParameter(0, 0.0);
    // A note-off of input 0 after the switch no longer reaches output 0.
    bench.addMIDIInput(0, bench.samplePosition() + 20, event(0x80, 60, 0));
    // Covers samples 128 to 319. The releases are due at 128 and the note-off of input 0 at 148,
    // so a note-off that still got through would make the count below too large.
    bench.run(3);
    const std::vector<MIDIEvent>& out = bench.midiOutput(0);
    ASSERT_EQ(out.size(), c.releases.size()) << describe(out);
    for (size_t k = 0; k < out.size(); ++k)
    {
        MIDIEvent expected = c.releases[k];
        // Releases belong to the first sample of the block after the switch: 2 * 64 = 128.
        expected.frame = 2 * kBlock;
        EXPECT_TRUE(sameBytes(out[k], expected)) << k << ": " << describe(out);
    }
    // Crosspoint (0, 1) let the same events through. A matrix that released per input rather than
    // per crosspoint would add events here.
    EXPECT_EQ(bench.midiOutput(1).size(), 1u) << "the crosspoint still on passes the note-off only";
    (void)n;
}

// The low four bits of the status byte are the channel counted from 0, so 0x90 is a note-on for
// channel 0, here with key 60 and velocity 100.
const MIDIEvent noteC = event(0x90, 60, 100);

// A note is released by a note-on with velocity 0 that keeps its status, key and detune, and a
// pedal by controller 64 with value 0. Notes come out by channel and then by key, whatever order
// they started in: 0x95/50, 0x92/70, 0x92/65 leave as 0x92/65, 0x92/70, 0x95/50. Pedals follow all
// notes, again by channel. The last three cases turn pedal closing on only at the switch: the
// 16-channel matrix knows the pedal if it was closing notes, the 8 x 8 one does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, MIDIMatrixClosing,
    ::testing::Values(
        CloseCase{"a held note", "com.zentor.MIDIMatrix", true, false, {noteC}, {event(0x90, 60, 0)}},
        CloseCase{"nothing without Close MIDI Notes", "com.zentor.MIDIMatrix", false, false, {noteC}, {}},
        CloseCase{"an ended note", "com.zentor.MIDIMatrix", true, false, {noteC, event(0x90, 60, 0)}, {}},
        CloseCase{"channel 2 before channel 5",
                  "com.zentor.MIDIMatrix2_16",
                  true,
                  false,
                  {event(0x95, 50, 1), event(0x92, 70, 1), event(0x92, 65, 1)},
                  {event(0x92, 65, 0), event(0x92, 70, 0), event(0x95, 50, 0)}},
        CloseCase{"a note started twice with one detune releases once",
                  "com.zentor.MIDIMatrix",
                  true,
                  false,
                  {event(0x93, 60, 100, 25.0f), event(0x93, 60, 80, 25.0f)},
                  {event(0x93, 60, 0, 25.0f)}},
        CloseCase{"a held pedal",
                  "com.zentor.MIDIMatrix",
                  false,
                  true,
                  {event(0xB1, 64, 127)},
                  {event(0xB1, 64, 0)}},
        CloseCase{"a pedal let up",
                  "com.zentor.MIDIMatrix",
                  false,
                  true,
                  {event(0xB1, 64, 127), event(0xB1, 64, 0)},
                  {}},
        CloseCase{"value 63 is up", "com.zentor.MIDIMatrix", false, true, {event(0xB4, 64, 63)}, {}},
        CloseCase{"value 64 is down",
                  "com.zentor.MIDIMatrix",
                  false,
                  true,
                  {event(0xB4, 64, 64)},
                  {event(0xB4, 64, 0)}},
        CloseCase{"other controllers are not pedals",
                  "com.zentor.MIDIMatrix",
                  false,
                  true,
                  {event(0xB4, 65, 127)},
                  {}},
        CloseCase{"notes first, then pedals",
                  "com.zentor.MIDIMatrix2_16",
                  true,
                  true,
                  {event(0xB7, 64, 127), event(0x97, 40, 1), event(0xB0, 64, 100)},
                  {event(0x97, 40, 0), event(0xB0, 64, 0), event(0xB7, 64, 0)}},
        CloseCase{"the 16-channel matrix tracks pedals while it closes notes",
                  "com.zentor.MIDIMatrix2_16",
                  true,
                  false,
                  {event(0xB2, 64, 127)},
                  {event(0xB2, 64, 0)},
                  true},
        CloseCase{"the 8 x 8 matrix does not",
                  "com.zentor.MIDIMatrix",
                  true,
                  false,
                  {event(0xB2, 64, 127)},
                  {},
                  true},
        CloseCase{"neither does the 16-channel one without closing notes",
                  "com.zentor.MIDIMatrix2_16",
                  false,
                  false,
                  {event(0xB2, 64, 127)},
                  {},
                  true}));

// Ninety notes released by one crosspoint in one block fit the room the
// output keeps: the bench's guard sees no allocation in the release block.
TEST(MIDIMatrix, ReleasingNinetyNotesAtOnceAllocatesNothing)
{
    ModuleBench bench(44100, kBlock);
    auto& matrix = dynamic_cast<MIDICrosspointMatrix&>(bench.create("com.zentor.MIDIMatrix"));
    bench.setParameter(matrix.closeNotesParameterId(), 1.0);
    bench.setParameter(0, 1.0);
    // Block b starts keys 30b to 30b + 29 on its first 30 samples: b = 2, k = 5 is key 65 at
    // sample 133. The 90 keys are all different, so none replaces another and all are held at the
    // end.
    for (int b = 0; b < 3; ++b)
        for (int k = 0; k < 30; ++k)
            bench.addMIDIInput(0, uint64_t(b * kBlock + k), event(0x90, uint8_t(b * 30 + k), 100));
    bench.run(3);
    bench.clearOutputs();
    bench.setParameter(0, 0.0);
    // A single block, so releases put off to a later one would be missing from the count.
    bench.run(1);
    EXPECT_EQ(bench.midiOutput(0).size(), 90u);
}

// 400 notes held on 16 channels by each input that feeds output 0: switching
// the crosspoints off releases every one of them, once, without allocating;
// what does not fit an output's room in one block follows in the next.
TEST(MIDIMatrix, SwitchingOffReleasesEveryHeldNoteOfEveryChannel)
{
    struct HeldCase
    {
        const char* type;
        // Also the distance between the ids of neighbouring inputs' crosspoints to output 0: input
        // i uses id i * size.
        int32_t size;
        int32_t feeding; // inputs that hold 400 notes each into output 0
    };
    // Each size is tried with one feeding input, which fits one block at 512 releases, and with
    // several, which does not. The largest case is 16 inputs with 6400 notes.
    const std::vector<HeldCase> cases = {
        {"com.zentor.MIDIMatrix", 8, 1},      {"com.zentor.MIDIMatrix", 8, 8},
        {"com.zentor.MIDIMatrix2_16", 16, 1}, {"com.zentor.MIDIMatrix2_16", 16, 16},
        {"com.zentor.MIDIMatrix2_64", 64, 1}, {"com.zentor.MIDIMatrix2_64", 64, 13}};
    // 400 notes are 25 keys, 20 to 44, on each of the 16 channels.
    constexpr int kHeld = 400;
    for (const HeldCase& c : cases)
    {
        ModuleBench bench(44100, kBlock);
        auto& matrix = dynamic_cast<MIDICrosspointMatrix&>(bench.create(c.type));
        bench.setParameter(matrix.closeNotesParameterId(), 1.0);
        for (int32_t i = 0; i < c.feeding; ++i)
        {
            // Every input plays the same keys on the same channels, so each key must be released
            // once per input. Note n goes to channel n % 16 and key 20 + n / 16: n = 37 is channel
            // 5, key 22. The velocity 1 + i is never 0, which would end a note instead of starting
            // it.
            bench.setParameter(i * c.size, 1.0);
            for (int n = 0; n < kHeld; ++n)
                bench.addMIDIInput(i, uint64_t(n),
                                   event(uint8_t(0x90 | (n % 16)), uint8_t(20 + n / 16), uint8_t(1 + i)));
        }
        // 400 / 64 + 1 = 7 blocks, 448 samples, enough for the last note at sample 399.
        bench.run(kHeld / kBlock + 1);
        // Makes sure that the notes are held per crosspoint before the switch; the counts after it
        // would mean little otherwise.
        for (int32_t i = 0; i < c.feeding; ++i)
            ASSERT_EQ(matrix.soundingNotes(i, 0), size_t(kHeld)) << c.type << " input " << i;
        bench.clearOutputs();
        // All crosspoints go off before the next block runs, so their releases compete for the
        // room of the same output.
        for (int32_t i = 0; i < c.feeding; ++i)
            bench.setParameter(i * c.size, 0.0);
        // At 512 releases a block, 6400 notes need 13 blocks, so 16 leave some to spare.
        bench.run(16);
        // Each (channel, key) released once per feeding input, at most 512 a
        // block (what a downstream input takes besides the passed events).
        std::vector<int> released(16 * 128, 0);
        // Counts whatever is not a note-on with velocity 0; after the switch there should be none.
        size_t others = 0;
        std::map<int32_t, size_t> perBlock;
        for (const MIDIEvent& e : bench.midiOutput(0))
            if ((e.status & 0xF0) == 0x90 && e.data2 == 0)
            {
                // One counter for each channel and key: channel 5, key 22 is 5 * 128 + 22 = 662.
                ++released[size_t((e.status & 0x0F) * 128 + e.data1)];
                // Releases sit on the first sample of their block, so counting by frame is
                // counting by block.
                ++perBlock[e.frame];
            }
            else
                ++others;
        for (const auto& [frame, count] : perBlock)
            EXPECT_LE(count, 512u) << c.type << " at frame " << frame;
        EXPECT_EQ(others, 0u) << c.type;
        size_t total = 0, wrong = 0;
        for (int n = 0; n < kHeld; ++n)
        {
            // Rebuilds the index from the note number as it was played: n = 37 gives 662 again.
            const int count = released[size_t((n % 16) * 128 + 20 + n / 16)];
            total += size_t(count);
            // The total alone could hide one key released twice and another not at all, so each
            // key is checked for itself.
            wrong += count == c.feeding ? 0 : 1;
        }
        EXPECT_EQ(total, size_t(kHeld) * size_t(c.feeding)) << c.type << " with " << c.feeding << " inputs";
        EXPECT_EQ(wrong, 0u) << c.type;
        // The total covers only the keys that were played. A release for a key nobody started
        // would make the output longer than that.
        EXPECT_EQ(bench.midiOutput(0).size(), total) << c.type;
        for (int32_t i = 0; i < c.feeding; ++i)
            EXPECT_EQ(matrix.soundingNotes(i, 0), 0u) << c.type;
        EXPECT_TRUE(bench.realtimeGuard().counts().clean()) << bench.realtimeGuard().describe();
    }
}

TEST(MIDIMatrix, ACrosspointOffAndOnBetweenTwoBlocksReleasesNothing)
{
    ModuleBench bench(44100, kBlock);
    auto& matrix = dynamic_cast<MIDICrosspointMatrix&>(bench.create("com.zentor.MIDIMatrix"));
    bench.setParameter(matrix.closeNotesParameterId(), 1.0);
    bench.setParameter(matrix.closeSustainParameterId(), 1.0);
    bench.setParameter(0, 1.0);
    bench.addMIDIInput(0, 1, noteC);
    bench.addMIDIInput(0, 2, event(0xB0, 64, 127));
    bench.run(1);
    bench.clearOutputs();
    // Both changes fall between two blocks. The matrix is expected to act on the state a block
    // finds, and the next block finds the crosspoint on as before.
    bench.setParameter(0, 0.0);
    bench.setParameter(0, 1.0);
    bench.run(2);
    EXPECT_TRUE(bench.midiOutput(0).empty()) << describe(bench.midiOutput(0));
    // The note is still tracked, so a later switch-off can still release it.
    EXPECT_EQ(matrix.soundingNotes(0, 0), 1u);
}

TEST(MIDIMatrix, CloseNotesOffForgetsTheNotesAtTheNextBlockAndSendsNothing)
{
    ModuleBench bench(44100, kBlock);
    auto& matrix = dynamic_cast<MIDICrosspointMatrix&>(bench.create("com.zentor.MIDIMatrix2_16"));
    bench.setParameter(matrix.closeNotesParameterId(), 1.0);
    bench.setParameter(0, 1.0);
    bench.addMIDIInput(0, 1, noteC);
    // A second channel, so the forgetting has to reach beyond the channel of the first note.
    bench.addMIDIInput(0, 2, event(0x9F, 61, 1));
    bench.run(1);
    ASSERT_EQ(matrix.soundingNotes(0, 0), 2u);

    bench.setParameter(matrix.closeNotesParameterId(), 0.0);
    EXPECT_EQ(matrix.soundingNotes(0, 0), 2u) << "the parameter's thread leaves the monitors alone";
    bench.clearOutputs();
    bench.run(1);
    EXPECT_EQ(matrix.soundingNotes(0, 0), 0u) << "the next block empties them";
    EXPECT_TRUE(bench.midiOutput(0).empty());

    // Turned on again: the notes from before are not released.
    bench.setParameter(matrix.closeNotesParameterId(), 1.0);
    // With closing on again, this switch would release both notes if they had only been hidden
    // while the setting was off.
    bench.setParameter(0, 0.0);
    bench.run(1);
    EXPECT_TRUE(bench.midiOutput(0).empty()) << describe(bench.midiOutput(0));
}

// The flag goes off and on from another thread while blocks route notes:
// the monitors are only ever changed by the processing side.
TEST(MIDIMatrix, CloseNotesSwitchedFromAnotherThreadWhileBlocksRun)
{
    ModuleBench bench(44100, kBlock);
    auto& matrix = dynamic_cast<MIDICrosspointMatrix&>(bench.create("com.zentor.MIDIMatrix"));
    // Looked up once before the thread starts; the thread then uses only this pointer.
    Parameter* close = matrix.getParameter(matrix.closeNotesParameterId());
    bench.setParameter(0, 1.0);
    // One note-on in each of the 400 blocks and no note-off, so there is something to track
    // whenever the setting is on. Keys repeat after 100 notes.
    for (int k = 0; k < 400; ++k)
        bench.addMIDIInput(0, uint64_t(k) * kBlock + 1, event(0x90, uint8_t(k % 100), 100));
    std::atomic<bool> done{false};
    std::thread toggler(
        [&]
        {
            for (int k = 0; !done.load(); ++k)
            {
                matrix.setParameterBool(close, k % 2 == 0);
                matrix.fireParameterUpdate(close, true);
            }
        });
    bench.run(400);
    // The thread must have ended before the setting is turned off for good, or a late pass of its
    // loop could turn it on again.
    done.store(true);
    toggler.join();
    matrix.setParameterBool(close, false);
    matrix.fireParameterUpdate(close, true);
    // Turning the setting off empties nothing by itself; the next block does. No note is queued
    // that late, so the count must be 0.
    bench.run(1);
    EXPECT_EQ(matrix.soundingNotes(0, 0), 0u);
}

// A module downstream that cuts its block at its events, as modules that
// act at an event's frame do, and passes the events on.
class SegmentingModule : public TestModule
{
public:
    SegmentingModule() : TestModule("Segmenting")
    {
        addMIDIInputs(1);
        addMIDIOutputs(1);
        // Room is taken here so that render need not grow the list while it stays within the
        // reserve.
        slices.reserve(midiSliceReserve);
    }

protected:
    void render() override
    {
        // Cuts the block at its events. Slices without an event are plain stretches of samples and
        // are skipped below, so the output shows the order in which the slices deliver events.
        getMIDIIn(0).splitIntoSegments(slices, getDSPInfo()->blockSize, 1, midiSliceUnlimitedRun);
        for (const MIDISlice& slice : slices)
            if (slice.hasEvent)
                getMIDIOut(0).push_back(slice.event);
    }

private:
    // Kept between blocks so that its storage is reused.
    MIDISliceList slices;
};

TEST(MIDIMatrix, AModuleDownstreamOfTwoMergedInputsGetsEveryEventInFrameOrder)
{
    DSPInfo dsp(44100, kBlock, 512, 2, 0, false);
    RecordingContext context(&dsp);
    // Each source is in order by itself, but joined they read 30, 50, 2, 40. Only a step that
    // sorts can turn that into 2, 30, 40, 50.
    MIDISourceModule first({makeMIDIEvent(0x90, 60, 100, 30), makeMIDIEvent(0x90, 62, 100, 50)});
    MIDISourceModule second({makeMIDIEvent(0x91, 40, 100, 2), makeMIDIEvent(0x91, 41, 100, 40)});
    MIDIMatrix matrix;
    SegmentingModule downstream;
    // The vector type is spelled out because the four pointers have different types, from which a
    // plain braced list could not deduce one.
    for (Trunel* module : std::vector<Trunel*>{&first, &second, &matrix, &downstream})
        ASSERT_TRUE(module->init(&context, &dsp));
    matrix.setParameterBool(matrix.getParameter(0 * 8 + 0), true);
    matrix.fireParameterUpdate(matrix.getParameter(0), true);
    matrix.setParameterBool(matrix.getParameter(1 * 8 + 0), true);
    matrix.fireParameterUpdate(matrix.getParameter(1 * 8 + 0), true);
    linkModules(first, 0, matrix, 0);
    linkModules(second, 0, matrix, 1);
    linkModules(matrix, 0, downstream, 0);

    // Set up before the first pull, so that a complaint about the order from either pull is
    // counted.
    LogCapture log;
    const MIDIEventBuffer direct = pullMIDI(matrix, 0, 0);
    ASSERT_EQ(direct.size(), 4u);
    EXPECT_EQ(direct[1].frame, 50) << "the matrix itself concatenates";
    EXPECT_EQ(direct[2].frame, 2);
    const MIDIEventBuffer events = pullMIDI(downstream, 0, 0);
    ASSERT_EQ(events.size(), 4u);
    const int32_t frames[] = {2, 30, 40, 50};
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(events[k].frame, frames[k]) << k;
    EXPECT_EQ(log.count("badly sorted"), 0u) << log.text();
    // The modules are locals, so the links are taken apart while both ends still exist.
    unlinkModules(matrix, 0, downstream, 0);
    unlinkModules(second, 0, matrix, 1);
    unlinkModules(first, 0, matrix, 0);
}

} // namespace
} // namespace zentor::test
