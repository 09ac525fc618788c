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

#include <cstdio>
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

} // namespace zentor::test
