/*
 * Writes a text log from two sides: the main thread formats straight into the file, while the
 * audio thread leaves its messages in a ring of slots. postf fills a slot and advances head;
 * writePosted, called from the main thread, prints the slots up to head and advances tail. Each
 * index has one writer, which is what lets the ring work without a lock, so postf must stay on one
 * thread and writePosted on one other.
 */
#include "rewire_device/DeviceLog.h"

#include "platform/paths/XdgPaths.h"
#include "rewire_device/DeviceSettings.h"

#include <cpuid.h>
#include <cstdarg>
#include <ctime>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zentor::rewire
{

namespace
{

// Taken when a line is written, so for posted lines it describes the processor that drains the
// ring, not the one that posted.
uint16_t processorTag()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return 0;
    return static_cast<uint16_t>(ebx >> 16);
}

uint32_t threadId()
{
    return static_cast<uint32_t>(syscall(SYS_gettid));
}

uint32_t tickMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened to 64 bits before the multiplication; the result wraps to 0 after about 49.7 days.
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u + now.tv_nsec / 1000000);
}

std::string dateText()
{
    const time_t now = time(nullptr);
    char text[64] = "";
    tm local{};
    localtime_r(&now, &local);
    strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y", &local);
    return text;
}

} // namespace

DeviceLog& deviceLog()
{
    static DeviceLog log;
    return log;
}

bool DeviceLog::open(const std::string& path)
{
    close();
    // Appends to an existing log, and the e flag keeps the descriptor from leaking into programs
    // this process starts.
    file = std::fopen(path.c_str(), "ae");
    if (file == nullptr)
        return false;
    filePath = path;
    accepting.store(true, std::memory_order_release);
    writef('I', "%s opened on: %s", path.c_str(), dateText().c_str());
    write('I', "-------------------------------------------------------------------------------");
    writef('I', "g_pluginStream:%p", static_cast<void*>(file));
    return true;
}

void DeviceLog::close()
{
    if (file == nullptr)
        return;
    // Drains the ring first, so that waiting messages land ahead of the closing line.
    writePosted();
    accepting.store(false, std::memory_order_release);
    write('I', "-------------------------------------------------------------------------------");
    writef('I', "%s closed on: %s", filePath.c_str(), dateText().c_str());
    std::fclose(file);
    file = nullptr;
}

// Thread and tick come from the caller, so a posted line shows when and where it was posted.
// Flushing each line keeps it if the process dies later.
void DeviceLog::writeLine(char kind, uint32_t thread, uint32_t tick, const char* text)
{
    if (file == nullptr)
        return;
    std::fprintf(file, "%c:0x%4x:%4u:%u:%s\n", kind, static_cast<unsigned>(processorTag()), thread, tick,
                 text);
    std::fflush(file);
}

void DeviceLog::write(char kind, const char* text)
{
    writeLine(kind, threadId(), tickMs(), text);
}

void DeviceLog::writef(char kind, const char* format, ...)
{
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    write(kind, text);
}

void DeviceLog::postf(char kind, const char* format, ...)
{
    if (!accepting.load(std::memory_order_acquire))
        return;
    const uint32_t at = head.load(std::memory_order_relaxed);
    // Unsigned subtraction stays right when head wraps: head 3 and tail 4294967295 give 4 waiting.
    // A full ring drops the new message and counts it, as the audio thread must not wait.
    if (at - tail.load(std::memory_order_acquire) >= kSlots)
    {
        dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    Slot& slot = slots[at % kSlots];
    slot.kind = kind;
    slot.thread = threadId();
    slot.tick = tickMs();
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(slot.text, sizeof slot.text, format, arguments);
    va_end(arguments);
    // Published after the slot is filled; the release pairs with the acquire in writePosted, so
    // the reader sees the whole message.
    head.store(at + 1, std::memory_order_release);
}

void DeviceLog::writePosted()
{
    uint32_t at = tail.load(std::memory_order_relaxed);
    const uint32_t end = head.load(std::memory_order_acquire);
    for (; at != end; ++at)
    {
        const Slot& slot = slots[at % kSlots];
        writeLine(slot.kind, slot.thread, slot.tick, slot.text);
    }
    // Hands the slots back only after printing them, or postf could overwrite a line being read.
    tail.store(at, std::memory_order_release);
}

// Tries the user data folder if it exists, then two settings, then TMPDIR, then /tmp. The result
// ends in a slash, so callers append a bare file name.
std::string deviceLogFolder()
{
    const std::string dataFolder = platform::trunelUserDataFolder();
    struct stat st
    {
    };
    if (!dataFolder.empty() && stat(dataFolder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return dataFolder + "/";
    std::string folder = readSettingString("Application.baseDir");
    if (folder.empty())
        folder = readSettingString("base_dir");
    if (folder.empty())
    {
        const char* temp = std::getenv("TMPDIR");
        folder = temp != nullptr && *temp != '\0' ? temp : "/tmp";
    }
    return folder + "/";
}

} // namespace zentor::rewire
