#pragma once
// A source for tests of modules on worker threads: one audio output holding
// the number of its runs so far, so a consumer can tell the current block
// from the previous one. Records the thread of its last run, can take its
// time, and shows whether a run is under way.

#include "engine_records/DSPInfo.h"
#include "platform/threads/PlatformThread.h"
#include "support/TestModules.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace zentor::test
{

class CountingSource : public TestModule
{
public:
    CountingSource() : TestModule("Counting")
    {
        setChannelCount(ChannelDirectionOutput, ChannelKindAudio, 1);
    }

    std::atomic<uint32_t> lastThread{0};
    std::atomic<int> sleepMs{0};
    std::atomic<bool> inside{false};

protected:
    void render() override
    {
        inside = true;
        lastThread = platform::currentThreadId();
        // A slow module: it works (spins) rather than sleeps.
        if (sleepMs > 0)
        {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(sleepMs.load());
            while (std::chrono::steady_clock::now() < until)
                ;
        }
        std::fill_n(getSampleOut(0), getDSPInfo()->blockSize, float(processCount()));
        inside = false;
    }
};

} // namespace zentor::test
