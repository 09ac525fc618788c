#include "foundation/Log.h"

#include "foundation/RealtimeSection.h"
#include "foundation/RegularFile.h"
#include "platform/clock/PlatformClock.h"
#include "platform/cpu/CpuInfo.h"
#include "platform/threads/PlatformThread.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <mutex>
#include <streambuf>

namespace zentor
{

uint16_t getCpuTag()
{
    return platform::cpuidLeaf1Tag();
}

namespace
{

// Right-aligns the decimal digits of value in at least width places, padded
// with spaces; returns the end.
char* putDecimal(char* out, uint32_t value, int width)
{
    char digits[10];
    int count = 0;
    do
    {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = count; i < width; ++i)
        *out++ = ' ';
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

// Writes "I:0x" + tag + ":" + tid + ":" + tick + ":" into out, as
// "%c:0x%4x:%4u:%u:" would; returns the length.
size_t writePrefix(char* out, size_t size, char kind, uint16_t cpuTag, uint32_t threadId, uint32_t tick)
{
    // The longest prefix: 4 + 4 hex digits + 1 + 10 + 1 + 10 + 1.
    char text[32];
    char* end = text;
    *end++ = kind;
    *end++ = ':';
    *end++ = '0';
    *end++ = 'x';
    static const char hex[] = "0123456789abcdef";
    bool leading = true;
    for (int shift = 12; shift >= 0; shift -= 4)
    {
        const unsigned digit = (unsigned(cpuTag) >> shift) & 0xfu;
        leading = leading && digit == 0 && shift != 0;
        *end++ = leading ? ' ' : hex[digit];
    }
    *end++ = ':';
    end = putDecimal(end, threadId, 4);
    *end++ = ':';
    end = putDecimal(end, tick, 0);
    *end++ = ':';
    const size_t length = std::min(size_t(end - text), size - 1);
    std::memcpy(out, text, length);
    out[length] = '\0';
    return length;
}

void writeLineAs(char kind, uint16_t tag, uint32_t tid, uint32_t tick, std::string_view text)
{
    char small[512];
    size_t prefix = writePrefix(small, sizeof(small), kind, tag, tid, tick);
    if (prefix + text.size() + 1 <= sizeof(small))
    {
        std::memcpy(small + prefix, text.data(), text.size());
        small[prefix + text.size()] = '\n';
        std::cout.write(small, static_cast<std::streamsize>(prefix + text.size() + 1));
    }
    else
    {
        std::string line(small, prefix);
        line.append(text.data(), text.size());
        line.push_back('\n');
        std::cout.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
    std::cout.flush();
}

void writeLine(char kind, std::string_view text)
{
    noteForbiddenCall("log line");
    writeLineAs(kind, getCpuTag(), platform::currentThreadId(), platform::tickCountMs(), text);
}

// A bounded queue of fixed records for many posting threads and one writer
// at a time: each slot's sequence number says whose turn it is.
struct PostedLine
{
    std::atomic<size_t> sequence{0};
    char kind = 'I';
    uint16_t tag = 0;
    uint32_t tid = 0;
    uint32_t tick = 0;
    uint32_t length = 0;
    char text[kPostedLogTextSize];
};

class PostedLineQueue
{
public:
    PostedLineQueue()
    {
        for (size_t i = 0; i < kPostedLogLines; ++i)
            slots[i].sequence.store(i, std::memory_order_relaxed);
    }

    // Null when full; otherwise the slot to fill and hand back with publish.
    PostedLine* claim(size_t& position)
    {
        position = tail.load(std::memory_order_relaxed);
        for (;;)
        {
            PostedLine& slot = slots[position % kPostedLogLines];
            const size_t sequence = slot.sequence.load(std::memory_order_acquire);
            const intptr_t difference = intptr_t(sequence) - intptr_t(position);
            if (difference == 0)
            {
                if (tail.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                    return &slot;
            }
            else if (difference < 0)
            {
                return nullptr;
            }
            else
            {
                position = tail.load(std::memory_order_relaxed);
            }
        }
    }
    static void publish(PostedLine& slot, size_t position)
    {
        slot.sequence.store(position + 1, std::memory_order_release);
    }

    // The writer's side, under writerLock.
    bool pop(PostedLine& out)
    {
        PostedLine& slot = slots[head % kPostedLogLines];
        if (slot.sequence.load(std::memory_order_acquire) != head + 1)
            return false;
        out.kind = slot.kind;
        out.tag = slot.tag;
        out.tid = slot.tid;
        out.tick = slot.tick;
        out.length = slot.length;
        std::memcpy(out.text, slot.text, slot.length);
        slot.sequence.store(head + kPostedLogLines, std::memory_order_release);
        ++head;
        return true;
    }

    std::atomic<size_t> dropped{0};

private:
    PostedLine slots[kPostedLogLines];
    std::atomic<size_t> tail{0};
    size_t head = 0;
};

PostedLineQueue& postedLines()
{
    static PostedLineQueue queue;
    return queue;
}
// Built before main, so that no poster is the first to use it.
PostedLineQueue& postedLinesAtStart = postedLines();

std::mutex writerLock;

std::string asctimeNow()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[80];
    std::strftime(buffer, sizeof(buffer), "%a %b %e %H:%M:%S %Y", &local);
    return buffer;
}

} // namespace

std::string formatLogPrefix(char kind, uint16_t cpuTag, uint32_t threadId, uint32_t tick)
{
    char buffer[64];
    size_t n = writePrefix(buffer, sizeof(buffer), kind, cpuTag, threadId, tick);
    return std::string(buffer, n);
}

void logInfo(std::string_view text)
{
    writeLine('I', text);
}

void logError(std::string_view text)
{
    writeLine('E', text);
}

void logRaw(std::string_view text)
{
    noteForbiddenCall("log line");
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    std::cout.flush();
}

void postLogLine(char kind, std::initializer_list<std::string_view> parts)
{
    PostedLineQueue& queue = postedLines();
    size_t position = 0;
    PostedLine* slot = queue.claim(position);
    if (!slot)
    {
        queue.dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    slot->kind = kind;
    slot->tag = getCpuTag();
    slot->tid = platform::currentThreadId();
    slot->tick = platform::tickCountMs();
    size_t length = 0;
    for (std::string_view part : parts)
    {
        const size_t room = kPostedLogTextSize - 1 - length;
        const size_t taken = std::min(room, part.size());
        std::memcpy(slot->text + length, part.data(), taken);
        length += taken;
    }
    slot->length = uint32_t(length);
    PostedLineQueue::publish(*slot, position);
}

size_t writePostedLogLines()
{
    PostedLineQueue& queue = postedLines();
    std::lock_guard<std::mutex> hold(writerLock);
    size_t written = 0;
    PostedLine line;
    while (queue.pop(line))
    {
        writeLineAs(line.kind, line.tag, line.tid, line.tick, std::string_view(line.text, line.length));
        ++written;
    }
    if (const size_t dropped = queue.dropped.exchange(0, std::memory_order_relaxed))
        writeLine('E', std::to_string(dropped) + " log lines of processing threads dropped: queue full");
    return written;
}

LogLine::~LogLine()
{
    writeLine(kind, text.str());
}

// An unbuffered stream buffer over a file descriptor opened for appending:
// every insertion is one write(2), so concurrent lines stay whole. Past the
// size bound the file is renamed to "<path>.1" (replacing the one before) and
// a fresh file takes its place under the same descriptor number, so writers
// never see a closed descriptor.
class LogFile::FileBuffer : public std::streambuf
{
public:
    FileBuffer(const std::string& path, uint64_t rotateAt) : path(path), rotateAt(rotateAt)
    {
        refused = !isRegularOrAbsent(path);
        if (!refused)
            fd = openFresh();
    }
    ~FileBuffer() override { close(); }

    bool isOpen() const { return fd >= 0; }
    bool isRefused() const { return refused; }
    void close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        if (fd < 0)
            return n; // lost silently, as when the file could not be opened
        // Rotated before the next line, so that the new file starts with it.
        if (rotateAt > 0 && written.load(std::memory_order_relaxed) > rotateAt)
            rotate();
        std::streamsize done = 0;
        while (done < n)
        {
            ssize_t w = ::write(fd, s + done, static_cast<size_t>(n - done));
            if (w < 0)
            {
                if (errno == EINTR)
                    continue;
                return done;
            }
            done += w;
        }
        written.fetch_add(uint64_t(n), std::memory_order_relaxed);
        return n;
    }
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        char ch = traits_type::to_char_type(c);
        xsputn(&ch, 1);
        return c;
    }

private:
    // The file truncated, or -1 when it cannot be made or is no regular file
    // (a FIFO put there meanwhile is not waited for).
    int openFresh() const
    {
        const int made =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0644);
        struct stat status;
        if (made >= 0 && (::fstat(made, &status) != 0 || !S_ISREG(status.st_mode)))
        {
            ::close(made);
            return -1;
        }
        if (made >= 0)
            (void)::fcntl(made, F_SETFL, O_APPEND);
        return made;
    }

    void rotate()
    {
        std::lock_guard<std::mutex> hold(rotation);
        if (written.load(std::memory_order_relaxed) <= rotateAt)
            return;
        written.store(0, std::memory_order_relaxed);
        const std::string previous = path + ".1";
        if (!isRegularOrAbsent(previous) || ::rename(path.c_str(), previous.c_str()) != 0)
        {
            // Nothing to rotate into: the file starts again from empty.
            (void)::ftruncate(fd, 0);
            return;
        }
        const int fresh = openFresh();
        if (fresh < 0)
            return;
        ::dup2(fresh, fd);
        ::close(fresh);
        char prefix[64];
        const size_t length = writePrefix(prefix, sizeof prefix, 'I', getCpuTag(),
                                          platform::currentThreadId(), platform::tickCountMs());
        const std::string line =
            std::string(prefix, length) + "The log continues here; earlier lines are in " + previous + "\n";
        (void)!::write(fd, line.data(), line.size());
    }

    std::string path;
    uint64_t rotateAt;
    std::atomic<uint64_t> written{0};
    std::mutex rotation;
    bool refused = false;
    int fd = -1;
};

LogFile::LogFile(const std::string& path, uint64_t rotateAtBytes) : path(path)
{
    file = new FileBuffer(path, rotateAtBytes);
    if (file->isRefused())
    {
        const std::string line =
            formatLogPrefix('E', getCpuTag(), platform::currentThreadId(), platform::tickCountMs()) +
            notRegularFileMessage(path) + "; no log file is written\n";
        std::cerr.write(line.data(), static_cast<std::streamsize>(line.size()));
        std::cerr.flush();
    }
    savedOutput = std::cout.rdbuf(file);
    savedError = std::cerr.rdbuf(file);
    const std::string date = asctimeNow();
    logInfo(path + " opened on: " + date);
    logInfo(std::string(79, '-'));
}

LogFile::~LogFile()
{
    writePostedLogLines();
    logInfo(std::string(78, '-'));
    logInfo(path + " closed on: " + asctimeNow());
    std::cout.flush();
    std::cerr.flush();
    file->close();
    std::cout.rdbuf(savedOutput);
    std::cerr.rdbuf(savedError);
    delete file;
}

bool LogFile::isOpen() const
{
    return file && file->isOpen();
}

std::string logFileName(bool anotherInstanceRunning)
{
    return anotherInstanceRunning ? "trunel_0.log" : "trunel.log";
}

} // namespace zentor
