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
// every single thread. When the ring is full a push fails and the record is
// counted as dropped.

#include "engine/InstanceEvent.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace zentor
{

class InstanceEventQueue
{
public:
    // capacity is rounded up to a power of two, at least 2.
    explicit InstanceEventQueue(size_t capacity);
    ~InstanceEventQueue();
    InstanceEventQueue(const InstanceEventQueue&) = delete;
    InstanceEventQueue& operator=(const InstanceEventQueue&) = delete;

    // Any thread: copies the record in; false (and one more drop counted)
    // when the ring is full.
    bool push(const InstanceEvent& event);
    // The consuming thread only: the oldest published record, false when none.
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

    std::unique_ptr<Slot[]> slots;
    size_t mask;
    alignas(64) std::atomic<size_t> pushPosition{0};
    alignas(64) size_t popPosition = 0;
    std::atomic<uint64_t> dropped{0};
};

} // namespace zentor
