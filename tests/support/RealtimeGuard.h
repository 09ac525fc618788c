#pragma once
// Watches the real-time sections of the code under test (device callbacks,
// timer and offline cycles, worker passes, the host-link block and every
// pull of a module from outside, marked by the code with RealtimeSection)
// in every test program, on every thread.
//
// Linked into every test program, it replaces the C library's heap calls
// (the malloc family), blocking locks and waits (pthread_mutex_lock, the
// condition waits), sleeps, file calls (open, read, write, stat, fsync,
// close and their kin) and memory mapping with versions that see whether
// the calling thread is inside a section, and hears the project's own locks
// and log lines through RealtimeWatcher. A call caught inside a section
// prints the thread's stack and fails the running test, naming the call. A
// try-lock is allowed. Under the address or thread checker the calls go on
// to the checker's versions, and its allocator hooks also see operator new
// and delete; otherwise the replaced operator new and delete see those.
//
// Exemptions: a test's fake that must make such a call (a module or
// listener that throws, to test the crash path: the exception is allocated
// and freed there) opens a RealtimeGuardExemption, which names why in one
// line and lets the calling thread through until its section ends. No code
// under test has one.
//
// A RealtimeGuard object counts what is caught while it lives, for tests
// that look at the numbers (up to four at a time, each counting everything);
// when it is destroyed a test failure names what it counted since the last
// takeCounts(). Its counts are its own: taking them does not excuse a call
// from the test-wide check.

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
    // The project's locks (Mutex, Condition) waiting.
    uint32_t blockingLocks = 0;
    // The C library's locks and waits, sleeps, file calls, maps, log lines.
    uint32_t blockingCalls = 0;
    bool clean() const
    {
        return allocations == 0 && releases == 0 && blockingLocks == 0 && blockingCalls == 0;
    }
};

// What the test-wide check caught since the last take (or the test's
// start): the number of calls and the name of the first.
struct RealtimeFaults
{
    uint32_t calls = 0;
    std::string first;
};
// Takes the test-wide record, so that a test of the guard itself can look at
// what it caught without failing. No other test calls this.
RealtimeFaults takeRealtimeFaults();

class RealtimeGuardExemption
{
public:
    explicit RealtimeGuardExemption(const char* why);
};

class RealtimeGuard
{
public:
    RealtimeGuard();
    ~RealtimeGuard();
    RealtimeGuard(const RealtimeGuard&) = delete;
    RealtimeGuard& operator=(const RealtimeGuard&) = delete;

    RealtimeCounts counts() const;
    // The counts so far, which then start again from zero.
    RealtimeCounts takeCounts();
    // "2 allocations, 0 releases, 1 blocking locks, 0 blocking calls (first:
    // Condition::signal DSPWT)".
    std::string describe() const;

    enum class Kind
    {
        Allocation,
        Release,
        Lock,
        Call
    };
    // Called by the guard on the faulting thread.
    void count(Kind kind, const char* call, const char* name);

private:
    std::atomic<uint32_t> allocations{0};
    std::atomic<uint32_t> releases{0};
    std::atomic<uint32_t> blockingLocks{0};
    std::atomic<uint32_t> blockingCalls{0};
    std::atomic<bool> named{false};
    std::atomic<bool> naming{false};
    char first[96] = {};
};

} // namespace zentor::test
