/*
 * Checks how a block of frames is cut into an alternating list of runs to process and events to
 * apply. Event buffers go through splitIntoSegments together with a block size, a granularity and
 * a longest run, and the resulting slices are turned into plain numbers for comparison. Badly
 * placed events are also expected to write a single error line, which LogCapture collects.
 */
#include "model/midi/MIDISlice.h"
#include "model/midi/MIDIEventBuffer.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentor
{
namespace
{

// A slice written as a number: a run of n frames is n, an event at frame f is
// -(f + 1000) so a case table reads as one line.
constexpr int E = -1000;
// Runs come out as 0 or more and events as -1000 or less, so the two cannot be confused. An event
// at frame 10 becomes -1010.
int describe(const MIDISlice& slice)
{
    return slice.hasEvent ? E - slice.event.frame : slice.length;
}

// Keeps the frames in the order given, without sorting, so that bad orders reach the splitter. The
// note counts up from 40 to tell events on one frame apart.
MIDIEventBuffer eventsAt(const std::vector<int>& frames)
{
    MIDIEventBuffer events;
    int note = 40;
    for (int frame : frames)
        events.push_back(makeMIDIEvent(0x90, static_cast<uint8_t>(note++), 100, frame));
    return events;
}

struct SliceCase
{
    const char* name;
    std::vector<int> events;
    unsigned frames;
    unsigned granularity;
    unsigned longestRun;
    std::vector<int> expected;
    const char* error; // expected error line text, or nullptr
};

TEST(MIDISlicing, CutsBlocksIntoRunsAndEvents)
{
    const unsigned L = midiSliceUnlimitedRun;
    // Event frames are rounded down to a multiple of the granularity: 7 becomes 4 with 4, and 6
    // with 2 or 3. No empty run is put between events on the same frame, before frame 0 or after
    // the block end; only an empty block without events gives a run of 0. An event that goes
    // backwards ends the list, so after 100 and 50 the remaining 156 frames are missing. A longest
    // run of 0 means no limit.
    const SliceCase cases[] = {
        {"sorted events with a repeat",
         {0, 10, 10, 100},
         256,
         1,
         L,
         {E - 0, 10, E - 10, E - 10, 90, E - 100, 156},
         nullptr},
        {"event on the last frame", {255}, 256, 1, L, {255, E - 255, 1}, nullptr},
        {"event on the block end", {256}, 256, 1, L, {256, E - 256}, nullptr},
        {"unsorted events",
         {100, 50},
         256,
         1,
         L,
         {100, E - 100},
         "badly sorted MIDI Events case #1 from 100 to 50"},
        {"granularity 4", {7}, 256, 4, L, {4, E - 4, 252}, nullptr},
        {"granularity 2", {7}, 256, 2, L, {6, E - 6, 250}, nullptr},
        {"granularity 3", {7}, 256, 3, L, {6, E - 6, 250}, nullptr},
        {"granularity 0 acts as 1", {7}, 256, 0, L, {7, E - 7, 249}, nullptr},
        {"no events, cut runs", {}, 256, 1, 100, {100, 100, 56}, nullptr},
        {"no events, whole multiple", {}, 200, 1, 100, {100, 100}, nullptr},
        {"no events, empty block", {}, 0, 1, L, {0}, nullptr},
        {"no events, no limit", {}, 256, 1, 0, {256}, nullptr},
        {"runs between events are cut too", {250}, 256, 1, 100, {100, 100, 50, E - 250, 6}, nullptr},
        {"negative offset", {-5}, 256, 1, L, {}, "badly sorted MIDI Events case #1 from 0 to 4294967291"},
    };
    for (const SliceCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::LogCapture capture;
        MIDISliceList slices;
        eventsAt(c.events).splitIntoSegments(slices, c.frames, c.granularity, c.longestRun);
        std::vector<int> got;
        for (const MIDISlice& slice : slices)
            got.push_back(describe(slice));
        EXPECT_EQ(got, c.expected);
        if (c.error)
        {
            // Exactly one message is allowed. The captured line also has a prefix starting with
            // "E:0x", which messages() leaves out.
            EXPECT_EQ(capture.messages(), std::vector<std::string>{c.error});
            EXPECT_EQ(capture.lines().at(0).substr(0, 4), "E:0x");
        }
        else
            EXPECT_TRUE(capture.messages().empty()) << capture.text();
    }
}

// An event beyond the block must not make a run longer than the block: the
// module would process frames past its buffers.
TEST(MIDISlicing, EventsBeyondTheBlockStandAtItsEnd)
{
    test::LogCapture capture;
    MIDISliceList slices;
    // The events at 300 and 400 are both moved to frame 256, but only the first is logged. The
    // runs are 10 and 246, which add up to the block.
    eventsAt({10, 300, 400}).splitIntoSegments(slices, 256, 1, midiSliceUnlimitedRun);
    std::vector<int> got;
    int64_t runFrames = 0;
    for (const MIDISlice& slice : slices)
    {
        got.push_back(describe(slice));
        runFrames += slice.hasEvent ? 0 : slice.length;
    }
    EXPECT_EQ(got, (std::vector<int>{10, E - 10, 246, E - 256, E - 256}));
    EXPECT_EQ(runFrames, 256);
    EXPECT_EQ(capture.messages(), std::vector<std::string>{"badly sorted MIDI Events case #2 bs 256 at 300"});

    capture.clear();
    // The same list is used again, so the two slices also show that the earlier five were
    // replaced.
    eventsAt({300}).splitIntoSegments(slices, 256, 1, midiSliceUnlimitedRun);
    ASSERT_EQ(slices.size(), 2u);
    EXPECT_EQ(slices[0].length, 256);
    EXPECT_EQ(slices[1].event.frame, 256);
    EXPECT_EQ(capture.messages(), std::vector<std::string>{"badly sorted MIDI Events case #2 bs 256 at 300"});
}

TEST(MIDISlicing, EventEntriesCarryTheWholeEventAndRunsAreZero)
{
    MIDIEvent event = makeMIDIEvent(0xB2, 7, 99, 9);
    event.timeStamp = 42;
    event.detune = 3.5f;
    event.reserved2 = 77;
    MIDIEventBuffer events;
    events.push_back(event);

    MIDISliceList slices;
    slices.resize(5); // stale content is replaced
    events.splitIntoSegments(slices, 64, 4, midiSliceUnlimitedRun);
    ASSERT_EQ(slices.size(), 3u);

    const MIDISlice& entry = slices[1];
    EXPECT_EQ(entry.hasEvent, 1);
    EXPECT_EQ(entry.length, 0);
    EXPECT_EQ(entry.event.status, 0xB2);
    EXPECT_EQ(entry.event.data1, 7);
    EXPECT_EQ(entry.event.data2, 99);
    // Of the event's fields only the frame changes: 9 is rounded down to 8 by the granularity of
    // 4, which is also the length of the run before it.
    EXPECT_EQ(entry.event.frame, 8);
    EXPECT_EQ(entry.event.timeStamp, 42u);
    EXPECT_EQ(entry.event.detune, 3.5f);
    EXPECT_EQ(entry.event.reserved2, 77u);

    // A run's event is all zero, so nothing of the event that follows, or of earlier content,
    // shows through.
    const MIDISlice& run = slices[0];
    EXPECT_EQ(run.hasEvent, 0);
    EXPECT_EQ(run.length, 8);
    EXPECT_EQ(run.event.status, 0);
    EXPECT_EQ(run.event.frame, 0);
    EXPECT_EQ(run.event.timeStamp, 0u);
}

} // namespace
} // namespace zentor
