#pragma once
// The process's diagnostic log.
//
// Every line goes to the standard output stream with the prefix
// "I:0x" or "E:0x", the processor tag right-aligned in four characters
// (lower-case hexadecimal), ":", the thread id right-aligned in four, ":",
// the millisecond tick, ":", then the text. While a LogFile exists the
// standard output and error streams write into its file. Any thread may log;
// a line is written with one system call, so lines never interleave.
//
// A real-time thread does not write: it posts a fixed record into a
// lock-free queue (postLogLine), and a thread that may block writes the
// posted lines (writePostedLogLines, on GUI idle) with the poster's thread
// id and tick.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

namespace zentor
{

// Bits 16..31 of CPUID leaf 1 EBX on the processor running the caller.
uint16_t getCpuTag();

// The prefix of a line: kind 'I' or 'E', tag, thread id and tick.
std::string formatLogPrefix(char kind, uint16_t cpuTag, uint32_t threadId, uint32_t tick);

// Writes one whole information or error line.
void logInfo(std::string_view text);
void logError(std::string_view text);
// Writes text as it stands (no prefix, no line feed added).
void logRaw(std::string_view text);

// Any thread, real-time ones included: queues one line made of the parts,
// cut to kPostedLogTextSize - 1 bytes. Never allocates, locks or waits; a
// line that finds the queue full is dropped and counted.
constexpr size_t kPostedLogTextSize = 256;
constexpr size_t kPostedLogLines = 64;
void postLogLine(char kind, std::initializer_list<std::string_view> parts);
// A thread that may block: writes the queued lines in order, then one error
// line with the number dropped since the last call, if any. Returns the
// number of lines written from the queue.
size_t writePostedLogLines();

// Builds a line with stream insertions and writes it when destroyed:
//   LogLine('I') << "Using SampleRate: " << rate;
class LogLine
{
public:
    explicit LogLine(char kind) : kind(kind) {}
    ~LogLine();
    LogLine(const LogLine&) = delete;
    LogLine& operator=(const LogLine&) = delete;

    template <class T> LogLine& operator<<(const T& value)
    {
        text << value;
        return *this;
    }

private:
    char kind;
    std::ostringstream text;
};

inline LogLine logInfoLine()
{
    return LogLine('I');
}
inline LogLine logErrorLine()
{
    return LogLine('E');
}

// Redirects std::cout and std::cerr into one file for its lifetime and writes
// the opening and closing lines. Made and deleted on the GUI thread while no
// other thread runs. Once more than rotateAtBytes were written (0: no bound)
// the file is renamed to "<path>.1", replacing the previous one, and the log
// goes on in a new file, so the two never hold much more than twice the
// bound. A path naming no regular file (a FIFO, a device) is never opened:
// one error line goes to the standard error stream and the lines are lost.
class LogFile
{
public:
    static constexpr uint64_t kDefaultRotateBytes = uint64_t(16) << 20;

    explicit LogFile(const std::string& path, uint64_t rotateAtBytes = kDefaultRotateBytes);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    const std::string& getPath() const { return path; }
    bool isOpen() const;

private:
    class FileBuffer;
    std::string path;
    std::streambuf* savedOutput = nullptr;
    std::streambuf* savedError = nullptr;
    FileBuffer* file = nullptr;
};

// The log file name: "trunel.log", or "trunel_0.log" when another instance runs.
std::string logFileName(bool anotherInstanceRunning);

} // namespace zentor
