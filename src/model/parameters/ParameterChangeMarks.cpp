#include "model/parameters/ParameterChangeMarks.h"

namespace zentor
{

ParameterChangeMarks::ParameterChangeMarks(int32_t lowest, int32_t highest)
    : first(lowest), count(highest >= lowest ? static_cast<size_t>(int64_t(highest) - lowest + 1) : 0),
      marks(std::make_unique<std::atomic<uint8_t>[]>(count))
{
    for (size_t i = 0; i < count; ++i)
        marks[i].store(0, std::memory_order_relaxed);
}

void ParameterChangeMarks::mark(int32_t id)
{
    // A plain release store: the drain that reads the mark sees the value
    // set before it; a mark the drain already passed waits for the next.
    const int64_t index = int64_t(id) - first;
    if (index < 0 || index >= static_cast<int64_t>(count))
        overflow.store(true, std::memory_order_release);
    else
        marks[index].store(1, std::memory_order_release);
}

bool ParameterChangeMarks::drain(std::vector<int32_t>& out)
{
    for (size_t i = 0; i < count; ++i)
        if (marks[i].load(std::memory_order_acquire) != 0 &&
            marks[i].exchange(0, std::memory_order_acq_rel) != 0)
            out.push_back(first + static_cast<int32_t>(i));
    return overflow.load(std::memory_order_acquire) && overflow.exchange(false, std::memory_order_acq_rel);
}

} // namespace zentor
