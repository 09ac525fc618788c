#pragma once
// The parameter ids an editor window still has to bring up to date: one
// pending mark per id, made ahead for the module's ids, set by the module's
// setters on any thread and taken in ascending order by the window's GUI
// idle pass. Marking is one store: lock-free, no allocation, so a processing
// thread may mark; no mark is ever lost: an id marked after the drain passed
// it waits for the next drain. The drain reads every mark (a few hundred
// bytes, at the GUI's idle rate). An id outside the table raises one overflow
// mark, which the drain reports so that the window refreshes every id the
// table does not hold.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace zentor
{

class ParameterChangeMarks
{
public:
    // Marks for the ids lowest to highest, both included.
    ParameterChangeMarks(int32_t lowest, int32_t highest);
    ParameterChangeMarks(const ParameterChangeMarks&) = delete;
    ParameterChangeMarks& operator=(const ParameterChangeMarks&) = delete;

    // Any thread.
    void mark(int32_t id);
    // One thread at a time (the GUI thread): appends the marked ids in
    // ascending order to out and clears their marks; true when an id outside
    // the table was marked since the last drain.
    bool drain(std::vector<int32_t>& out);

    int32_t lowest() const { return first; }
    int32_t highest() const { return first + static_cast<int32_t>(count) - 1; }

private:
    int32_t first;
    size_t count;
    std::unique_ptr<std::atomic<uint8_t>[]> marks;
    std::atomic<bool> overflow{false};
};

} // namespace zentor
