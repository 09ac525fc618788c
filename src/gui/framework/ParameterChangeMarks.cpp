#include "gui/framework/ParameterChangeMarks.h"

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
    const int64_t index = int64_t(id) - first;
    if (index < 0 || index >= static_cast<int64_t>(count))
        overflow.store(true, std::memory_order_seq_cst);
    else if (marks[index].exchange(1, std::memory_order_seq_cst) != 0)
        return;
    // After the mark itself: a drain that clears this flag scans afterwards
    // and finds the mark, or the flag stays up for the next drain.
    anyPending.store(true, std::memory_order_seq_cst);
}

bool ParameterChangeMarks::drain(std::vector<int32_t>& out)
{
    if (!anyPending.exchange(false, std::memory_order_seq_cst))
        return false;
    for (size_t i = 0; i < count; ++i)
        if (marks[i].load(std::memory_order_seq_cst) != 0 &&
            marks[i].exchange(0, std::memory_order_seq_cst) != 0)
            out.push_back(first + static_cast<int32_t>(i));
    return overflow.exchange(false, std::memory_order_seq_cst);
}

} // namespace zentor
