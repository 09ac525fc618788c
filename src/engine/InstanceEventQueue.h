#pragma once
// The queue through which any thread hands instance events to the GUI
// thread: a fixed ring of records, filled without a lock or an allocation,
// so processing threads may post. Many threads push; one thread (the GUI
// thread) pops.
//
// Each slot carries a sequence number. A pusher claims the next position
// with one compare-and-swap, copies its record into the slot and then
// publishes it by advancing the slot's sequence; the popper takes slots in
// position order and stops at the first one not yet published. So records
// leave in the order their positions were claimed, which keeps the order of
// every single thread.
//
// Some kinds must never be lost (see isKeptKind). The last `reserved` slots
// of the ring are theirs alone: other kinds are refused, counted as dropped,
// once the ring holds capacity - reserved records. When even the whole ring
// is full, a kept record goes to an overflow list under a lock, or, for the
// crash notice (which processing threads post and which has no payload),
// into a counter. The popper takes the overflow after the ring and the
// counted crash notices last. While the overflow holds records, every new
// kept record joins it and other kinds are dropped, so each thread's order
// still holds.

#include "engine_records/InstanceEvent.h"
#include "foundation/Mutex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

namespace zentor
{

class InstanceEventQueue
{
public:
    // capacity is rounded up to a power of two, at least 2; reserved (less
    // than the capacity) slots are kept for the kinds that must not be lost.
    explicit InstanceEventQueue(size_t capacity, size_t reserved = 0);
    ~InstanceEventQueue();
    InstanceEventQueue(const InstanceEventQueue&) = delete;
    InstanceEventQueue& operator=(const InstanceEventQueue&) = delete;

    // Crash notices, stop and start requests, module replacements and MIDI
    // devices appearing or disappearing.
    static bool isKeptKind(int32_t kind);

    // Any thread: copies the record in. A kept kind always goes in (a full
    // ring makes it take the overflow lock, except the crash notice, which
    // never waits); another kind is refused, false and one more drop counted,
    // when the ring has no room left outside the reserve.
    bool push(const InstanceEvent& event);
    // The consuming thread only: the oldest record, false when none.
    bool pop(InstanceEvent& event);

    size_t capacity() const { return mask + 1; }
    // The pushes refused since the last call; the consuming thread.
    uint64_t takeDropCount() { return dropped.exchange(0, std::memory_order_relaxed); }

private:
    struct Slot
    {
        std::atomic<size_t> sequence;
        InstanceEvent event;
    };

    // pushPosition is advanced only when the ring holds fewer than limit records.
    bool pushToRing(const InstanceEvent& event, size_t limit);
    bool popFromRing(InstanceEvent& event);
    void pushToOverflow(const InstanceEvent& event);
    bool popFromOverflow(InstanceEvent& event);

    std::unique_ptr<Slot[]> slots;
    size_t mask;
    size_t reserved;
    alignas(64) std::atomic<size_t> pushPosition{0};
    alignas(64) std::atomic<size_t> popPosition{0};
    std::atomic<uint64_t> dropped{0};
    std::atomic<uint64_t> countedCrashes{0};
    // Set while the overflow holds records; changed under overflowLock.
    std::atomic<bool> overflowing{false};
    Mutex overflowLock;
    std::deque<InstanceEvent> overflow;
};

} // namespace zentor
