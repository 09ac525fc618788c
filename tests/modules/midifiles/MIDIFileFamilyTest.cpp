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

TEST(MIDIFileModules, ABlockGateKeepsABlockAndALockHolderApart)
{
    midifiles::BlockGate gate("gate");
    // A block inside: a try fails, a lock waits for the block to leave.
    ASSERT_TRUE(gate.enter());
    EXPECT_FALSE(gate.tryLock());
    std::atomic<bool> locked{false}, release{false};
    std::thread holder(
        [&]
        {
            gate.lock();
            locked.store(true);
            while (!release.load())
                std::this_thread::yield();
            gate.unlock();
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(locked.load()) << "the lock returned while a block was inside";
    gate.leave();
    while (!locked.load())
        std::this_thread::yield();
    // Held: the block gives up, and enters again once the lock is given back.
    EXPECT_FALSE(gate.enter());
    release.store(true);
    holder.join();
    EXPECT_TRUE(gate.enter());
    gate.leave();

    // Blocks and lock holders at once never both touch the guarded pair.
    int first = 0, second = 0;
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread blocks(
        [&]
        {
            while (!stop.load())
                if (gate.enter())
                {
                    if (first != second)
                        torn.fetch_add(1);
                    gate.leave();
                }
        });
    for (int k = 0; k < 2000; ++k)
    {
        gate.lock();
        ++first;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        ++second;
        gate.unlock();
    }
    stop.store(true);
    blocks.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(first, 2000);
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
