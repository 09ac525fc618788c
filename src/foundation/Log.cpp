#include "foundation/Log.h"

#include "platform/clock/PlatformClock.h"
#include "platform/cpu/CpuInfo.h"
#include "platform/threads/PlatformThread.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <streambuf>

namespace zentor
{

uint16_t getCpuTag()
{
    return platform::cpuidLeaf1Tag();
}

namespace
{

// Writes "I:0x" + tag + ":" + tid + ":" + tick + ":" into out; returns the length.
size_t writePrefix(char* out, size_t size, char kind, uint16_t cpuTag, uint32_t threadId, uint32_t tick)
{
    int n = std::snprintf(out, size, "%c:0x%4x:%4u:%u:", kind, static_cast<unsigned>(cpuTag),
                          static_cast<unsigned>(threadId), static_cast<unsigned>(tick));
    return n < 0 ? 0 : static_cast<size_t>(n) < size ? static_cast<size_t>(n) : size - 1;
}

void writeLine(char kind, std::string_view text)
{
    const uint16_t tag = getCpuTag();
    const uint32_t tick = platform::tickCountMs();
    const uint32_t tid = platform::currentThreadId();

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
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    std::cout.flush();
}

LogLine::~LogLine()
{
    writeLine(kind, text.str());
}

// An unbuffered stream buffer over a file descriptor opened for appending:
// every insertion is one write(2), so concurrent lines stay whole.
class LogFile::FileBuffer : public std::streambuf
{
public:
    explicit FileBuffer(const std::string& path)
    {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    }
    ~FileBuffer() override { close(); }

    bool isOpen() const { return fd >= 0; }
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
    int fd = -1;
};

LogFile::LogFile(const std::string& path) : path(path)
{
    file = new FileBuffer(path);
    savedOutput = std::cout.rdbuf(file);
    savedError = std::cerr.rdbuf(file);
    const std::string date = asctimeNow();
    logInfo(path + " opened on: " + date);
    logInfo(std::string(79, '-'));
}

LogFile::~LogFile()
{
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
