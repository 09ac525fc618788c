#pragma once
// The device library's own log file, "Zentor Trunel Device.log", with lines
// of the program's form ("I:0x" or "E:0x", processor tag, thread, tick,
// text). The mixer's main thread writes lines at once; the audio thread
// only posts them into a preallocated ring, which the main thread writes
// out on idle and before the file closes (a full ring drops and counts).
// Lines before the file is open are dropped.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

namespace zentor::rewire
{

class DeviceLog
{
public:
    DeviceLog() = default;
    DeviceLog(const DeviceLog&) = delete;
    DeviceLog& operator=(const DeviceLog&) = delete;

    // Main thread. Opens (appending) and writes the opening lines.
    bool open(const std::string& path);
    // Main thread. Writes the posted lines and the closing lines.
    void close();
    bool isOpen() const { return file != nullptr; }

    // Main thread.
    void write(char kind, const char* text);
    void writef(char kind, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Audio thread: no allocation, no lock, no I/O.
    void postf(char kind, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Main thread: writes what the audio thread posted.
    void writePosted();
    uint64_t droppedLines() const { return dropped.load(std::memory_order_relaxed); }

private:
    static constexpr int kSlots = 256;
    static constexpr int kTextSize = 200;
    struct Slot
    {
        char kind;
        uint32_t thread;
        uint32_t tick;
        char text[kTextSize];
    };
    void writeLine(char kind, uint32_t thread, uint32_t tick, const char* text);

    FILE* file = nullptr;
    std::string filePath;
    Slot slots[kSlots];
    std::atomic<uint32_t> head{0}; // written by the audio thread
    std::atomic<uint32_t> tail{0}; // written by the main thread
    std::atomic<bool> accepting{false};
    std::atomic<uint64_t> dropped{0};
};

// The library's one log.
DeviceLog& deviceLog();

// The folder of the log: the per-user data folder when it exists, else the
// "Application.baseDir" or "base_dir" setting, else the temporary folder;
// with a trailing "/".
std::string deviceLogFolder();

} // namespace zentor::rewire
