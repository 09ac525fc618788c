// The real-time guard in a module's process: each forbidden call, made in
// the process of a module the bench runs as the engine runs a block, fails
// the test under its own name; a try-lock and a preallocated queue do not.
#include "engine/InstanceEventQueue.h"
#include "foundation/Log.h"
#include "foundation/Mutex.h"
#include "support/ModuleBench.h"
#include "support/RealtimeGuard.h"
#include "support/TempFolder.h"
#include "support/TestModules.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zentor
{
namespace
{

// A module whose process makes one call, run by the bench as the engine runs
// a block.
class CallingModule : public test::TestModule
{
public:
    explicit CallingModule(std::function<void()> call) : TestModule("Calling"), call(std::move(call))
    {
        addAudioOutputs(1);
    }

protected:
    void render() override { call(); }

private:
    std::function<void()> call;
};

struct CallCase
{
    // The name the guard gives, or null for a call it allows.
    const char* caught;
    std::function<void()> call;
};

TEST(RealtimeGuard, CatchesEachForbiddenCallInAModulesProcessByName)
{
    test::TempFolder folder;
    const std::string file = folder.path() + "/data";
    {
        const int made = ::open(file.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(made, 0);
        ASSERT_EQ(::write(made, "abcd", 4), 4);
        ::close(made);
    }
    // Opened before the block: the file calls are made on it inside.
    const int fd = ::open(file.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    void* kept = std::malloc(16);
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t condition = PTHREAD_COND_INITIALIZER;
    std::mutex standardMutex;
    Mutex projectMutex("CalledLock");
    InstanceEventQueue queue(16);
    InstanceEvent record;
    char bytes[4];
    struct stat status;
    const timespec shortWait{0, 1000};
    auto deadline = []
    {
        timespec at;
        clock_gettime(CLOCK_REALTIME, &at);
        return at;
    };
    std::vector<CallCase> cases = {
        // Through a volatile pointer: a malloc paired with its free may be elided.
        {"malloc",
         []
         {
             void* volatile block = std::malloc(24);
             std::free(block);
         }},
        {"calloc",
         []
         {
             void* volatile block = std::calloc(3, 8);
             std::free(block);
         }},
        {"realloc", [&] { kept = std::realloc(kept, 4096); }},
        {"free",
         [&]
         {
             std::free(kept);
             kept = nullptr;
         }},
        {"aligned_alloc",
         []
         {
             void* volatile block = aligned_alloc(64, 128);
             std::free(block);
         }},
        {"posix_memalign",
         []
         {
             void* block = nullptr;
             if (posix_memalign(&block, 64, 128) == 0)
                 std::free(block);
         }},
        {"pthread_mutex_lock",
         [&]
         {
             pthread_mutex_lock(&mutex);
             pthread_mutex_unlock(&mutex);
         }},
        {"pthread_mutex_lock",
         [&]
         {
             standardMutex.lock();
             standardMutex.unlock();
         }},
        {"Mutex::lock CalledLock",
         [&]
         {
             projectMutex.lock();
             projectMutex.unlock();
         }},
        // The plain wait has the same hook; nothing here would wake it.
        {"pthread_cond_timedwait",
         [&]
         {
             pthread_mutex_trylock(&mutex);
             timespec at = deadline();
             pthread_cond_timedwait(&condition, &mutex, &at);
             pthread_mutex_unlock(&mutex);
         }},
        {"nanosleep", [&] { nanosleep(&shortWait, nullptr); }},
        {"clock_nanosleep", [&] { clock_nanosleep(CLOCK_MONOTONIC, 0, &shortWait, nullptr); }},
        {"usleep", [] { usleep(1); }},
        {"nanosleep", [] { std::this_thread::sleep_for(std::chrono::microseconds(1)); }},
        {"open", [&] { ::close(::open(file.c_str(), O_RDONLY)); }},
        {"openat", [&] { ::close(::openat(AT_FDCWD, file.c_str(), O_RDONLY)); }},
        {"read", [&] { (void)::read(fd, bytes, 1); }},
        {"write", [&] { (void)::write(fd, "x", 1); }},
        {"pread", [&] { (void)::pread(fd, bytes, 1, 0); }},
        {"pwrite", [&] { (void)::pwrite(fd, "y", 1, 0); }},
        {"fstat", [&] { ::fstat(fd, &status); }},
        {"stat", [&] { ::stat(file.c_str(), &status); }},
        {"fsync", [&] { ::fsync(fd); }},
        {"close", [] { ::close(-1); }},
        {"mmap",
         []
         {
             void* map = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
             if (map != MAP_FAILED)
                 ::munmap(map, 4096);
         }},
        {"munmap", [] { ::munmap(nullptr, 0); }},
        {"log line", [] { logError("written from a block"); }},
        // Allowed: a try-lock, the project's too, and a preallocated queue.
        {nullptr,
         [&]
         {
             if (pthread_mutex_trylock(&mutex) == 0)
                 pthread_mutex_unlock(&mutex);
         }},
        {nullptr,
         [&]
         {
             if (projectMutex.tryLock())
                 projectMutex.unlock();
         }},
        {nullptr,
         [&]
         {
             queue.push(record);
             queue.pop(record);
         }},
        {nullptr, [] { postLogLine('I', {"posted from a block"}); }},
    };
    for (const CallCase& c : cases)
    {
        SCOPED_TRACE(c.caught ? c.caught : "allowed");
        test::ModuleBench bench(48000, 64);
        bench.adopt(std::make_unique<CallingModule>(c.call));
        test::takeRealtimeFaults();
        bench.run(1);
        const test::RealtimeFaults faults = test::takeRealtimeFaults();
        bench.realtimeGuard().takeCounts();
        if (c.caught)
        {
            EXPECT_GE(faults.calls, 1u);
            EXPECT_EQ(faults.first, c.caught);
        }
        else
        {
            EXPECT_EQ(faults.calls, 0u) << faults.first;
        }
    }
    ::close(fd);
    std::free(kept);
    writePostedLogLines();
}

} // namespace
} // namespace zentor
