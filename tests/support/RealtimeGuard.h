#pragma once
// Watches the real-time sections of the code under test (device callbacks,
// timer cycles, worker passes, marked by the code with RealtimeSection) and
// counts every heap allocation, every heap release and every blocking lock
// of the project's Mutex and Condition taken inside one, on any thread.
//
// Up to four guards at a time (a test and the module benches it makes), each
// counting everything. While one lives its counts grow; when it is destroyed
// a test failure names what was counted since the last takeCounts(). The
// first fault of each kind prints the thread's stack under AddressSanitizer.
//
// Heap operations are seen through the sanitizer's allocator hooks in a
// sanitized build (malloc, new and the aligned forms alike) and through the
// replaced operator new and delete otherwise.

#include "foundation/RealtimeSection.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace zentor::test
{

struct RealtimeCounts
{
    uint32_t allocations = 0;
    uint32_t releases = 0;
    uint32_t blockingLocks = 0;
    bool clean() const { return allocations == 0 && releases == 0 && blockingLocks == 0; }
};

class RealtimeGuard : public RealtimeWatcher
{
public:
    RealtimeGuard();
    ~RealtimeGuard() override;
    RealtimeGuard(const RealtimeGuard&) = delete;
    RealtimeGuard& operator=(const RealtimeGuard&) = delete;

    RealtimeCounts counts() const;
    // The counts so far, which then start again from zero.
    RealtimeCounts takeCounts();
    // "2 allocations, 0 releases, 1 blocking lock (first: Condition::signal DSPWT)".
    std::string describe() const;

    void blockingLock(const char* kind, const std::string& name) override;

    // Called by the heap hooks on every thread.
    static void heapOperation(bool allocation);

private:
    void countHeap(bool allocation);

    std::atomic<uint32_t> allocations{0};
    std::atomic<uint32_t> releases{0};
    std::atomic<uint32_t> blockingLocks{0};
    std::atomic<bool> lockNamed{false};
    char firstLock[96] = {};
};

} // namespace zentor::test
