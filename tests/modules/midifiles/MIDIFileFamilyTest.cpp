// The MIDI file family's registry rows, the block windows its modules share
// and the notes a player ends.

#include "media/MIDIFile.h"
#include "modules/midifiles/MIDIFileBlocks.h"
#include "modules/midifiles/MIDIFiles.h"
#include "support/BuiltinFamilyCheck.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace zentor::test
{
namespace
{

TEST(MIDIFileModules, BoundRowsCreateTheirTypes)
{
    EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindMIDIFileModules), 5u);
    expectBuiltIntoTheProgram(bindMIDIFileModules);
}

// A track whose event k is a control change with value k, so that a window
// taken twice or missed shows.
struct NumberedTrack
{
    explicit NumberedTrack(const std::vector<double>& positions)
    {
        for (double position : positions)
        {
            auto event = std::make_unique<Zmds_simple>();
            event->status = 0xB0;
            event->data2 = int32_t(events.size());
            track.addEvent(position, event.get());
            events.push_back(std::move(event));
        }
    }
    std::vector<std::unique_ptr<Zmds_simple>> events;
    Zmds_track track;
};

TEST(MIDIFileModules, AWindowCursorTakesWhatASearchOfTheTrackTakes)
{
    NumberedTrack first({0.0, 0.25, 0.25, 0.5, 1.0, 1.0, 1.5, 3.0});
    NumberedTrack second({0.1, 0.5, 2.0});
    struct Window
    {
        const Zmds_track* track;
        double from, to;
    };
    const double hair = 1e-12;
    const std::vector<Window> windows = {
        {&first.track, 0.0, 0.25},        {&first.track, 0.25, 0.5},        // one after the other
        {&first.track, 0.5 - hair, 0.75}, {&first.track, 0.75, 1.0 - hair}, // a hair back, an empty one
        {&first.track, 1.0 - hair, 1.0},  {&first.track, 1.0, 1.25},        // equal positions
        {&first.track, 2.0, 2.5},         {&first.track, 2.5, 4.0},         // a gap, the end
        {&first.track, 4.0, 4.5},         {&first.track, 0.0, 0.3},         // past the end, back to 0
        {&second.track, 0.3, 0.6},        {&first.track, 0.3, 1.1},         // another track, back
        {&first.track, 1.1, 1.1},         {&first.track, 1.1, 3.5},         // nothing, the rest
    };
    midifiles::WindowCursor cursor;
    int alone = 0;
    for (const Window& window : windows)
    {
        MIDIEventBuffer searched, followed;
        const double span = 0.25;
        midifiles::appendWindow(*window.track, window.from, window.to, window.from, span, 512, 0, searched);
        // Where the cursor says the window holds just the event it is at,
        // that is what the search takes, and passing it leaves the cursor
        // as taking the window would.
        size_t at = 0;
        if (cursor.holdsOneAt(*window.track, window.from, window.to, at))
        {
            ++alone;
            ASSERT_EQ(searched.size(), 1u) << "window " << window.from << " to " << window.to;
            EXPECT_EQ(searched[0].data2, window.track->placed[at].data2) << "window " << window.from;
            cursor.passOne(*window.track);
            continue;
        }
        midifiles::appendWindow(*window.track, window.from, window.to, window.from, span, 512, 0, followed,
                                &cursor);
        ASSERT_EQ(followed.size(), searched.size()) << "window " << window.from << " to " << window.to;
        for (size_t i = 0; i < searched.size(); ++i)
        {
            EXPECT_EQ(followed[i].data2, searched[i].data2) << "window " << window.from << " event " << i;
            EXPECT_EQ(followed[i].frame, searched[i].frame) << "window " << window.from << " event " << i;
        }
    }
    EXPECT_GE(alone, 2) << "windows of one event the cursor is at";
}

TEST(MIDIFileModules, ATrackBuiltOutOfOrderIsWalkedInPositionOrder)
{
    // Event k has value k; equal positions keep the order they came in.
    NumberedTrack numbered({1.0, 0.5, 1.0, 0.0, 0.5, 2.0, 0.25});
    MIDIEventBuffer window;
    midifiles::appendWindow(numbered.track, 0.0, 4.0, 0.0, 4.0, 512, 0, window);
    std::vector<int> values;
    for (const MIDIEvent& event : window)
        values.push_back(event.data2);
    EXPECT_EQ(values, (std::vector<int>{3, 6, 1, 4, 0, 2, 5}));
}

TEST(MIDIFileModules, SoundingNotesEndChannelByChannelAndKeyByKey)
{
    using Bytes = std::tuple<int, int, int>; // status, data 1, data 2
    struct Case
    {
        const char* what;
        std::vector<Bytes> played;
        std::vector<std::pair<int, int>> released; // status, key
    } cases[] = {
        {"two channels, keys out of order",
         {{0x93, 70, 1}, {0x90, 64, 100}, {0x93, 10, 5}, {0x90, 65, 1}},
         {{0x90, 64}, {0x90, 65}, {0x93, 10}, {0x93, 70}}},
        {"0x8n and 0x9n with velocity 0 end a note",
         {{0x90, 60, 9}, {0x90, 61, 9}, {0x91, 62, 9}, {0x80, 60, 64}, {0x91, 62, 0}},
         {{0x90, 61}}},
        {"velocity and key are taken in seven bits",
         {{0x90, 60, 9}, {0x90, 60, 0x80}, {0x90, 0x85, 9}},
         {{0x90, 5}}},
        {"other kinds change nothing, a note on twice ends once",
         {{0xB0, 60, 9}, {0xE0, 0, 64}, {0x9F, 127, 1}, {0x9F, 127, 2}, {0xAF, 127, 0}},
         {{0x9F, 127}}},
        {"nothing sounding", {{0x80, 60, 0}}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        midifiles::SoundingNotes notes;
        MIDIEventVector played;
        for (const auto& [status, data1, data2] : c.played)
            played.push_back(makeMIDIEvent(uint8_t(status), uint8_t(data1), uint8_t(data2), 3));
        notes.track(played);
        EXPECT_EQ(notes.empty(), c.released.empty());
        MIDIEventBuffer out;
        out.push_back(makeMIDIEvent(0xB0, 1, 2, 0));
        notes.releaseAll(out, 7);
        ASSERT_EQ(out.size(), c.released.size() + 1);
        for (size_t k = 0; k < c.released.size(); ++k)
        {
            const MIDIEvent& release = out[k + 1];
            EXPECT_EQ(
                std::make_tuple(int(release.status), int(release.data1), int(release.data2), release.frame),
                std::make_tuple(c.released[k].first, c.released[k].second, 0, 7))
                << "release " << k;
        }
        EXPECT_TRUE(notes.empty());
        out.clear();
        notes.releaseAll(out, 0);
        EXPECT_TRUE(out.empty()) << "released notes are forgotten";
    }
}

} // namespace
} // namespace zentor::test
