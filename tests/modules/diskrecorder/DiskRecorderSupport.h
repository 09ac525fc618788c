#pragma once
// What the recorder and streaming player tests share: libsndfile attached,
// files read back, shell tools run, and waiting for the streaming thread.

#include "foundation/Singleton.h"
#include "foundation/Time.h"
#include "media/KormFactory.h"
#include "media/Streamer.h"
#include "support/AttachSndfile.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace zentor::test
{

struct Frames
{
    int channels = 0;
    int rate = 0;
    int format = 0;
    std::vector<float> samples;
};

inline Frames readBack(const std::string& path)
{
    Frames frames;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return frames;
    frames.channels = info.channels;
    frames.rate = info.samplerate;
    frames.format = info.format;
    frames.samples.resize(size_t(info.frames) * size_t(info.channels));
    sf_readf_float(file, frames.samples.data(), info.frames);
    sf_close(file);
    return frames;
}

inline std::string runCommand(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char line[512];
        while (fgets(line, sizeof line, pipe))
            output += line;
        pclose(pipe);
    }
    return output;
}

// Until the streaming thread has closed the file (it leaves the write list).
inline bool waitUntilClosed(const std::string& path)
{
    for (int i = 0; i < 5000; ++i)
    {
        if (!Streamer::instance().isFileOpenedInWrite(path) && Streamer::instance().waitingRequests() == 0)
            return true;
        sleepMs(1);
    }
    return false;
}

// Until the streaming thread has closed the file, so that no line of its
// close reaches a log capture that is going. The file leaves its open list
// in its destructor, after those lines.
inline void waitUntilReleased(const std::string& path)
{
    Streamer& streamer = Streamer::instance();
    for (int i = 0; i < 5000; ++i)
    {
        if (streamer.waitingRequests() == 0 && !streamer.isFileOpenedInRead(path) &&
            !streamer.isFileOpenedInWrite(path))
            return;
        sleepMs(1);
    }
}

// The logged messages that hold the text.
inline size_t countContaining(const LogCapture& log, const std::string& text)
{
    size_t count = 0;
    for (const std::string& message : log.messages())
        count += message.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// The path of the address checker's runtime when it is loaded: it comes
// first in a preload list.
inline std::string sanitizerRuntime()
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (const size_t at = line.find('/');
            at != std::string::npos &&
            (line.find("libasan.so") != std::string::npos || line.find("libtsan.so") != std::string::npos))
            return line.substr(at);
    return {};
}

// The preload list that puts the slow disk (fixtures/SlowDisk.c) into a program.
inline std::string slowDiskPreload()
{
    std::string preload = sanitizerRuntime();
    return preload + (preload.empty() ? "" : ":") + TRUNEL_SLOW_DISK_LIBRARY;
}

// Runs this test program again for the one test, with the files under
// prefix on a slow disk; its exit status (0 when the test passed there).
// In that run the test finds the prefix in TRUNEL_SLOW_PREFIX.
inline int runTestOnSlowDisk(const std::string& test, const std::string& prefix, int statMs, int readMs)
{
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0)
    {
        setenv("LD_PRELOAD", slowDiskPreload().c_str(), 1);
        setenv("TRUNEL_SLOW_PREFIX", prefix.c_str(), 1);
        setenv("TRUNEL_SLOW_STAT_MS", std::to_string(statMs).c_str(), 1);
        setenv("TRUNEL_SLOW_READ_MS", std::to_string(readMs).c_str(), 1);
        const std::string filter = "--gtest_filter=" + test;
        execl("/proc/self/exe", "slow-disk-run", filter.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The counters of the slow disk in this process; null without it.
inline long (*slowDiskCounter(const char* name))()
{
    return reinterpret_cast<long (*)()>(dlsym(RTLD_DEFAULT, name));
}

} // namespace zentor::test
