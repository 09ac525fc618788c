#pragma once
// A bound on a log line that a processing thread may hit every block (a
// refused transport record, a file's bad tempo): at most a few such lines
// per window of time; the rest are counted, and the count is posted as one
// line when the next window begins with a line. Lock-free, no allocation:
// callable on the audio thread, which then posts its line (postLogLine).

#include <atomic>
#include <cstdint>

namespace zentor
{

class RepeatedLineLimiter
{
public:
    // label names the lines in the count line: "<label>: N more lines not logged".
    constexpr RepeatedLineLimiter(uint32_t linesPerWindow, uint32_t windowMs, char kind, const char* label)
        : linesPerWindow(linesPerWindow), windowMs(windowMs), kind(kind), label(label)
    {
    }

    // Any thread: true when a line may be posted now; false and counted
    // otherwise. Posts the count line of the windows before, if any.
    bool admit();
    // As admit, with the time given (tests).
    bool admitAt(uint32_t nowMs);
    // Forgets the window and the count (tests).
    void reset();

private:
    const uint32_t linesPerWindow;
    const uint32_t windowMs;
    const char kind;
    const char* const label;
    std::atomic<uint32_t> window{UINT32_MAX};
    std::atomic<uint32_t> logged{0};
    std::atomic<uint64_t> held{0};
};

} // namespace zentor
