// The MIDI file family's registry rows and the block windows its modules share.

#include "media/MIDIFile.h"
#include "modules/midifiles/MIDIFileBlocks.h"
#include "modules/midifiles/MIDIFiles.h"
#include "support/BuiltinFamilyCheck.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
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
    for (const Window& window : windows)
    {
        MIDIEventBuffer searched, followed;
        const double span = 0.25;
        midifiles::appendWindow(*window.track, window.from, window.to, window.from, span, 512, 0, searched);
        midifiles::appendWindow(*window.track, window.from, window.to, window.from, span, 512, 0, followed,
                                &cursor);
        ASSERT_EQ(followed.size(), searched.size()) << "window " << window.from << " to " << window.to;
        for (size_t i = 0; i < searched.size(); ++i)
        {
            EXPECT_EQ(followed[i].data2, searched[i].data2) << "window " << window.from << " event " << i;
            EXPECT_EQ(followed[i].frame, searched[i].frame) << "window " << window.from << " event " << i;
        }
    }
}

} // namespace
} // namespace zentor::test
