#pragma once
// Log lines that a sender on the network can cause, held to at most ten a
// second for each kind of line; the rest are counted and reported in one
// line when the next second begins or when the receiver stops.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace zentor
{

class OSCLogLimiter
{
public:
    static constexpr uint32_t kLinesPerSecond = 10;

    // kind 'I' or 'E'; label names the line in the count line.
    OSCLogLimiter(char kind, std::string label) : kind(kind), label(std::move(label)) {}

    // Any thread: logs the text unless this second's lines are used up.
    void log(std::string_view text);
    // The same with a decimal number after the text; builds the line only
    // when it is logged.
    void log(std::string_view text, int64_t number);
    // Writes the count line of lines not logged, if any.
    void flush();

private:
    // Starts a new second when due; true when a line may be written now.
    bool admitLocked();
    void flushLocked();

    char kind;
    std::string label;
    std::mutex lock;
    int64_t windowStartMs = INT64_MIN;
    uint32_t logged = 0;
    uint64_t suppressed = 0;
};

// The two network-driven lines of argument reading.
OSCLogLimiter& heuristicTypeLog();
OSCLogLimiter& stringTagLog();
void flushOSCArgumentLogs();

} // namespace zentor
