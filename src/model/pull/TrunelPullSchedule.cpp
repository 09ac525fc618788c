#include "model/pull/TrunelPullSchedule.h"

#include <algorithm>

namespace zentor
{

void PullScheduleArena::linksChanged(size_t before, size_t after)
{
    links = links - std::min(links, before) + after;
    reserve();
}

void PullScheduleArena::moduleLeft(size_t count)
{
    if (count == 0)
        return;
    links -= std::min(links, count);
    reserve();
}

void PullScheduleArena::moduleCame(size_t count)
{
    if (count == 0)
        return;
    links += count;
    reserve();
}

void PullScheduleArena::reserve()
{
    // An order holds at most every module of its cone (one more than its
    // cables) and a step per further cable of a module: 2 links + 1. Twice
    // that leaves room for a second pulled module.
    const size_t needed = 2 * (2 * links + 1) + 16;
    if (needed > room)
    {
        const size_t grown = std::max(needed, 2 * room);
        steps.reset(new PullScheduleStep[grown]);
        room = grown;
    }
    used.store(0, std::memory_order_relaxed);
    epochValue.fetch_add(1, std::memory_order_release);
}

PullScheduleStep* PullScheduleArena::take(size_t count)
{
    size_t at = used.load(std::memory_order_relaxed);
    do
    {
        if (count > room || at > room - count)
            return nullptr;
    } while (!used.compare_exchange_weak(at, at + count, std::memory_order_relaxed));
    return steps.get() + at;
}

PullScheduleArena& PullScheduleArena::ungrouped()
{
    // Never destroyed: modules may outlive the static objects.
    static PullScheduleArena* const arena = new PullScheduleArena;
    return *arena;
}

} // namespace zentor
