#include "engine/InstanceEventQueue.h"

namespace zentor
{

namespace
{

size_t roundUpToPowerOfTwo(size_t value)
{
    size_t result = 2;
    while (result < value)
        result <<= 1;
    return result;
}

} // namespace

InstanceEventQueue::InstanceEventQueue(size_t requested)
{
    const size_t size = roundUpToPowerOfTwo(requested);
    slots = std::make_unique<Slot[]>(size);
    mask = size - 1;
    for (size_t i = 0; i < size; ++i)
        slots[i].sequence.store(i, std::memory_order_relaxed);
}

InstanceEventQueue::~InstanceEventQueue() = default;

bool InstanceEventQueue::push(const InstanceEvent& event)
{
    size_t position = pushPosition.load(std::memory_order_relaxed);
    for (;;)
    {
        Slot& slot = slots[position & mask];
        const size_t sequence = slot.sequence.load(std::memory_order_acquire);
        const auto lag = static_cast<std::ptrdiff_t>(sequence - position);
        if (lag == 0)
        {
            if (pushPosition.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
            {
                slot.event = event;
                slot.sequence.store(position + 1, std::memory_order_release);
                return true;
            }
        }
        else if (lag < 0)
        {
            // The slot still holds a record from one lap ago: full.
            dropped.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        else
        {
            position = pushPosition.load(std::memory_order_relaxed);
        }
    }
}

bool InstanceEventQueue::pop(InstanceEvent& event)
{
    Slot& slot = slots[popPosition & mask];
    const size_t sequence = slot.sequence.load(std::memory_order_acquire);
    if (sequence != popPosition + 1)
        return false;
    event = slot.event;
    slot.sequence.store(popPosition + mask + 1, std::memory_order_release);
    ++popPosition;
    return true;
}

} // namespace zentor
