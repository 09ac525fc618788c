/*
 * Carries instance events from many pushing threads to one popping thread. Push and pop positions
 * only ever grow, and the mask turns them into slot numbers, so a slot is reused once per lap.
 * push tries the ring first and falls back to the locked list or the crash counter for kinds that
 * must arrive. pop asks the same three places in that order and does not move on while the ring
 * still has a claimed position.
 */
#include "engine/InstanceEventQueue.h"

#include "foundation/ScopedLock.h"

#include <algorithm>

namespace zentor
{

namespace
{

// Starts at 2 and doubles, so 0 and 1 give 2, 5 gives 8 and 8 stays 8. A power of two lets
// position & mask stand for the remainder.
size_t roundUpToPowerOfTwo(size_t value)
{
    size_t result = 2;
    while (result < value)
        result <<= 1;
    return result;
}

} // namespace

InstanceEventQueue::InstanceEventQueue(size_t requested, size_t reservedSlots)
    : overflowLock("EventQOverflow")
{
    const size_t size = roundUpToPowerOfTwo(requested);
    slots = std::make_unique<Slot[]>(size);
    mask = size - 1;
    // Leaves at least one slot open to ordinary kinds: with 8 slots and 3 reserved they are
    // refused once 5 records are held.
    reserved = std::min(reservedSlots, size - 1);
    // A sequence equal to a position marks the slot free for that position, so slot i starts ready
    // for position i.
    for (size_t i = 0; i < size; ++i)
        slots[i].sequence.store(i, std::memory_order_relaxed);
}

InstanceEventQueue::~InstanceEventQueue() = default;

bool InstanceEventQueue::isKeptKind(int32_t kind)
{
    switch (kind)
    {
    case InstanceEventProcessingCrashed:
    case InstanceEventStopProcessing:
    case InstanceEventStartProcessing:
    case InstanceEventReplaceTrunel:
    case InstanceEventMidiDeviceAdded:
    case InstanceEventMidiDeviceRemoved:
        return true;
    default:
        return false;
    }
}

bool InstanceEventQueue::push(const InstanceEvent& event)
{
    const bool kept = isKeptKind(event.kind);
    if (!overflowing.load(std::memory_order_acquire))
    {
        if (pushToRing(event, kept ? capacity() : capacity() - reserved))
            return true;
    }
    if (!kept)
    {
        dropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    // Counting needs neither lock nor allocation. The record itself is not kept; pop builds a new
    // one from the kind alone.
    if (event.kind == InstanceEventProcessingCrashed)
        countedCrashes.fetch_add(1, std::memory_order_release);
    else
        pushToOverflow(event);
    return true;
}

bool InstanceEventQueue::pushToRing(const InstanceEvent& event, size_t limit)
{
    size_t position = pushPosition.load(std::memory_order_relaxed);
    for (;;)
    {
        const auto held = static_cast<std::ptrdiff_t>(position - popPosition.load(std::memory_order_acquire));
        if (held < 0)
        {
            // A stale position: the popper has gone past it.
            position = pushPosition.load(std::memory_order_relaxed);
            continue;
        }
        if (size_t(held) >= limit)
            return false;
        Slot& slot = slots[position & mask];
        const size_t sequence = slot.sequence.load(std::memory_order_acquire);
        // With 8 slots, position 8 maps to slot 0. Sequence 8 means free (lag 0), 1 means the
        // record of position 0 is still there (lag -7), and 9 means another pusher has already
        // filled it (lag 1).
        const auto lag = static_cast<std::ptrdiff_t>(sequence - position);
        if (lag == 0)
        {
            // A failed exchange loads the current push position into position, so the loop retries
            // with a fresh value.
            if (pushPosition.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
            {
                slot.event = event;
                // The release makes the copied event visible to the popper that reads this
                // sequence with acquire; storing it before the copy would expose a half-written
                // record.
                slot.sequence.store(position + 1, std::memory_order_release);
                return true;
            }
        }
        else if (lag < 0)
        {
            // The slot still holds a record from one lap ago: full.
            return false;
        }
        else
        {
            position = pushPosition.load(std::memory_order_relaxed);
        }
    }
}

void InstanceEventQueue::pushToOverflow(const InstanceEvent& event)
{
    ScopedLock hold(overflowLock);
    overflow.push_back(event);
    overflowing.store(true, std::memory_order_release);
}

bool InstanceEventQueue::pop(InstanceEvent& event)
{
    if (popFromRing(event))
        return true;
    // A claimed slot not yet published holds an older record than the
    // overflow's: wait for it.
    if (pushPosition.load(std::memory_order_acquire) != popPosition.load(std::memory_order_relaxed))
        return false;
    if (popFromOverflow(event))
        return true;
    uint64_t crashes = countedCrashes.load(std::memory_order_acquire);
    while (crashes > 0)
    {
        // Pushers may raise the count meanwhile; a failed exchange reloads crashes and tries
        // again.
        if (countedCrashes.compare_exchange_weak(crashes, crashes - 1, std::memory_order_acq_rel))
        {
            event = InstanceEvent(InstanceEventProcessingCrashed);
            return true;
        }
    }
    return false;
}

bool InstanceEventQueue::popFromRing(InstanceEvent& event)
{
    const size_t position = popPosition.load(std::memory_order_relaxed);
    Slot& slot = slots[position & mask];
    const size_t sequence = slot.sequence.load(std::memory_order_acquire);
    if (sequence != position + 1)
        return false;
    event = slot.event;
    // Frees the slot for the next lap: with 8 slots, position 3 leaves sequence 11. It must follow
    // the copy, or a pusher could overwrite the event being read.
    slot.sequence.store(position + mask + 1, std::memory_order_release);
    popPosition.store(position + 1, std::memory_order_release);
    return true;
}

bool InstanceEventQueue::popFromOverflow(InstanceEvent& event)
{
    if (!overflowing.load(std::memory_order_acquire))
        return false;
    ScopedLock hold(overflowLock);
    // The check in pop may predate ring pushes made before a pusher took this
    // lock; those records are older than the overflow's.
    if (overflow.empty() ||
        pushPosition.load(std::memory_order_acquire) != popPosition.load(std::memory_order_relaxed))
        return false;
    event = overflow.front();
    overflow.pop_front();
    // Emptiness is tested under the lock, so no record can join the list between the test and
    // clearing the flag.
    if (overflow.empty())
        overflowing.store(false, std::memory_order_release);
    return true;
}

} // namespace zentor
