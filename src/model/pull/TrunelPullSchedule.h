#pragma once
// The room in which the pulls of a group's modules keep their flat run
// orders.
//
// A pull from outside records the order in which it ran the modules it
// needed; a regular recording becomes a flat array of steps here, one or
// more per module: the module and, when every cable of the module is a
// single audio cable, where each input's block pointer goes and the source
// buffer it takes. The next pulls replay the array in order without
// following the cables. The room is reserved on the GUI thread whenever a
// link of one of the modules changes, with no pull of them running (the
// graph lock); the processing threads only take regions of it.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace zentor
{

class Trunel;

// One step of a flat run order. Written whole before it is read, so the
// room is left as the heap gives it (a big room's pages are then touched
// only as far as the orders reach).
struct PullScheduleStep
{
    // The module's cables are all single audio cables: the steps set its
    // inputs; otherwise it gathers them itself.
    static constexpr uint32_t kDirect = 1;
    // Its buffers have no MIDI lists: a run in the process mode is its
    // process alone.
    static constexpr uint32_t kNoMIDI = 2;

    Trunel* module;
    // Where the block pointer of one input goes, and the block; null input
    // in a step of a module without inputs or one that gathers.
    float** input;
    float* block;
    // The module's output buffer as the order was written, only asked for
    // ahead of its run (a stale one costs a wasted fetch); null when the
    // module writes a block of its chain, which the modules just before it
    // wrote.
    const float* out;
    // In the first step of a module: the steps it takes (one or more).
    uint32_t span;
    uint32_t flags;
};

class PullScheduleArena
{
public:
    PullScheduleArena() = default;
    PullScheduleArena(const PullScheduleArena&) = delete;
    PullScheduleArena& operator=(const PullScheduleArena&) = delete;

    // The links of the arena's modules went from before to after: forgets
    // every region and keeps room for the orders of that many links. GUI
    // thread, while no pull of the arena's modules runs.
    void linksChanged(size_t before, size_t after);
    // A module with `count` links left for another arena, or came in. GUI
    // thread.
    void moduleLeft(size_t count);
    void moduleCame(size_t count);
    // A module with `count` links is destroyed: only the count changes.
    void moduleDestroyed(size_t count) { links -= count < links ? count : links; }

    // A region of count steps, or null when the room is used up. Any
    // processing thread; never allocates.
    PullScheduleStep* take(size_t count);
    // Changes whenever the regions are forgotten.
    uint32_t epoch() const { return epochValue.load(std::memory_order_acquire); }
    size_t capacity() const { return room; }

    // The arena of the modules without a group.
    static PullScheduleArena& ungrouped();

private:
    void reserve();

    std::unique_ptr<PullScheduleStep[]> steps;
    size_t room = 0;
    size_t links = 0;
    std::atomic<size_t> used{0};
    std::atomic<uint32_t> epochValue{1};
};

} // namespace zentor
