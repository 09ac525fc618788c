// The calls are replaced under their own names and their 64-bit names
// alike, so the headers must not rename the first to the second.
#undef _FILE_OFFSET_BITS

#include "support/RealtimeGuard.h"
#include "platform/guard/FaultGuard.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// This file is built without the checkers' instrumentation (the heap calls
// run before the checker has set itself up); the build says whether the
// program has one.
// program has one (1 the address checker, 2 the thread checker). Under the
// address checker its hooks see operator new and delete; otherwise they are
// replaced here.
#if !defined(TRUNEL_GUARD_SANITIZER)
#if defined(__SANITIZE_ADDRESS__)
#define TRUNEL_GUARD_SANITIZER 1
#elif defined(__SANITIZE_THREAD__)
#define TRUNEL_GUARD_SANITIZER 2
#else
#define TRUNEL_GUARD_SANITIZER 0
#endif
#endif
// True for the address checker alone. Under the thread checker or with none, the operator
// definitions at the end of the file are compiled in and do the counting.
#define TRUNEL_GUARD_HEAP_HOOKS (TRUNEL_GUARD_SANITIZER == 1)
#if TRUNEL_GUARD_SANITIZER
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));
extern "C" void __sanitizer_print_stack_trace();
#else
// glibc's heap under its internal names. Calling these needs no dlsym, which may itself allocate
// and so come back into the replaced malloc before an address is known.
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* block, size_t size);
extern "C" void __libc_free(void* block);
extern "C" void* __libc_memalign(size_t alignment, size_t size);
#endif

namespace zentor::test
{

namespace
{

using Kind = RealtimeGuard::Kind;

// Set once the test program runs its tests: what static constructors and
// gtest's start do is none of the guard's business.
std::atomic<bool> armed{false};
// Above zero while this thread runs the guard's own work or a call the
// guard has already seen (the heap hooks then stay quiet).
thread_local int busy = 0;

// The number of guards that can be alive at once; a fifth finds no slot and fails its test in the
// constructor.
constexpr int kGuardSlots = 4;
// Atomic slots rather than a locked list, because caught() walks them from whichever thread made
// the call, in the middle of its section, where taking a lock would be a fault of its own.
std::atomic<RealtimeGuard*> activeGuards[kGuardSlots] = {};

// The test-wide record: what the running test caught.
struct FaultRecord
{
    // The count also picks the writer of `first`: the thread that moves it from 0 to 1. firstKept
    // is set once that text is complete, so that takeFaults() does not copy a half-written one.
    std::atomic<uint32_t> calls{0};
    std::atomic<bool> firstKept{false};
    char first[128] = {};
};
FaultRecord faults;

// The section a fake's exemption lets through, by its number on this
// thread (0 for none).
thread_local unsigned exemptSection = 0;

// Decides whether a call on this thread counts. Besides being armed and inside a section, the
// thread must not be doing the guard's own work, nor be in an exempted section or in fault
// recovery, where calls are let through.
bool watching()
{
#ifdef TRUNEL_GUARD_PROBE
    return armed.load(std::memory_order_relaxed) && busy == 0 && isInsideRealtimeSection();
#else
    return armed.load(std::memory_order_relaxed) && busy == 0 && realtimeSectionDepth > 0 &&
           exemptSection != realtimeSectionCount && platform::faultRecoveryDepth == 0;
#endif
}

void printStack()
{
#if TRUNEL_GUARD_SANITIZER
    __sanitizer_print_stack_trace();
#else
    void* frames[64];
    const int depth = backtrace(frames, 64);
    // Writes the symbols straight to the descriptor; backtrace_symbols would allocate an array for
    // them.
    backtrace_symbols_fd(frames, depth, STDERR_FILENO);
#endif
}

// A call that must not be made inside a section, on the calling thread.
void caught(Kind kind, const char* call, const char* name = nullptr)
{
    // Raised before anything else, since printing and walking the stack may allocate. While it is
    // above zero watching() answers false, so those calls do not lead back here.
    ++busy;
    // fetch_add returns the old value, so when several threads are caught together just the one
    // that reads 0 writes the text and prints a stack. Later calls are counted without output
    // until takeFaults() sets the count back to 0.
    if (faults.calls.fetch_add(1) == 0)
    {
        if (name)
            std::snprintf(faults.first, sizeof(faults.first), "%s %s", call, name);
        else
            std::snprintf(faults.first, sizeof(faults.first), "%s", call);
        faults.firstKept.store(true);
        std::fprintf(stderr, "real-time guard: %s inside a real-time section, on this stack:\n",
                     faults.first);
        printStack();
    }
    // The running guards count the call in addition to the test-wide record, whichever thread made
    // it. The acquire load pairs with the exchange that placed the guard, so its fields are seen
    // as constructed.
    for (auto& slot : activeGuards)
        if (RealtimeGuard* guard = slot.load(std::memory_order_acquire))
            guard->count(kind, call, name);
    --busy;
}

// The common entry for the replaced calls. It reports and returns; it does not stop the call, so
// the caller goes on to forward it.
void check(Kind kind, const char* call)
{
    if (watching())
        caught(kind, call);
}

// The one watcher the project's locks and log report to.
class GuardWatcher : public RealtimeWatcher
{
public:
    // Goes to caught() directly because check() has no parameter for the lock's name, which the
    // report should show.
    void blockingLock(const char* kind, const std::string& name) override
    {
        if (watching())
            caught(Kind::Lock, kind, name.c_str());
    }
    void forbiddenCall(const char* call) override { check(Kind::Call, call); }
};
GuardWatcher watcher;

// Reads the record and clears it in the same step, so a fault is charged to one test. If a call
// was counted but its text is not finished yet, the count is returned and `first` stays at its
// default.
RealtimeFaults takeFaults()
{
    RealtimeFaults taken;
    const bool kept = faults.firstKept.exchange(false);
    taken.calls = faults.calls.exchange(0);
    if (taken.calls > 0 && kept)
        taken.first = faults.first;
    return taken;
}

// Fails the test that made a call the guard caught.
class GuardListener : public testing::EmptyTestEventListener
{
public:
    // Throws away what was caught since the last report, so that the test answers for its own
    // calls alone.
    void OnTestStart(const testing::TestInfo&) override { takeFaults(); }
    void OnTestEnd(const testing::TestInfo&) override { report("this test"); }

    static void report(const char* where)
    {
        const RealtimeFaults taken = takeFaults();
        if (taken.calls > 0)
            ADD_FAILURE() << "real-time guard: " << where << " made " << taken.calls
                          << " forbidden calls inside real-time sections, the first: " << taken.first
                          << " (its stack is printed above)";
    }
};

class GuardEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Appended last, it hears of a test's end first, while the test can
        // still fail.
        testing::UnitTest::GetInstance()->listeners().Append(new GuardListener);
        // The listener is in place before anything can be recorded: the watcher follows it, and
        // `armed`, which watching() tests first, comes last.
        setRealtimeWatcher(&watcher);
        armed.store(true);
    }
    void TearDown() override
    {
        // Disarmed first, so that nothing can be added after the final report. That report covers
        // calls made once the last test had ended, when there was no test left to fail for them.
        armed.store(false);
        GuardListener::report("the program after its last test");
    }
};
// A static whose initialiser does the registering, so linking this file in is enough and main
// needs no extra call. gtest takes ownership of the environment.
[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new GuardEnvironment);

#if TRUNEL_GUARD_HEAP_HOOKS
void mallocHook(const volatile void*, size_t)
{
    check(Kind::Allocation, "operator new (or another heap allocation)");
}
// The hook also hears of a null pointer being freed, which releases nothing and is not counted.
void freeHook(const volatile void* pointer)
{
    if (pointer)
        check(Kind::Release, "operator delete (or another heap release)");
}
// Runs during static initialisation. A refusal is only noted here, because no test is running yet;
// the RealtimeGuard constructor turns it into a failure.
const bool hooksInstalled = __sanitizer_install_malloc_and_free_hooks(mallocHook, freeHook) != 0;
#endif

} // namespace

RealtimeGuardExemption::RealtimeGuardExemption(const char* why)
{
    (void)why;
    // Marks the section by its number, so nothing has to undo the exemption: with 7 stored,
    // watching() is quiet while the thread's section number is 7 and reports again as soon as it
    // differs.
    exemptSection = realtimeSectionCount;
}

} // namespace zentor::test

// For the test plug-ins, which are libraries of their own: one that throws
// on the processing thread to test the fault path finds this by name.
extern "C" __attribute__((visibility("default"))) void trunelRealtimeGuardExempt(const char* why)
{
    zentor::test::RealtimeGuardExemption exempt(why);
}

namespace zentor::test
{

// Faults taken here are gone from the record, so the listener does not fail the test for them at
// its end. A test that provokes faults on purpose can collect them this way.
RealtimeFaults takeRealtimeFaults()
{
    return takeFaults();
}

RealtimeGuard::RealtimeGuard()
{
#if TRUNEL_GUARD_HEAP_HOOKS
    EXPECT_TRUE(hooksInstalled) << "the sanitizer refused the allocator hooks";
#endif
    bool placed = false;
    for (auto& slot : activeGuards)
    {
        // Set to null on each turn, because a failed exchange overwrites it with the guard found
        // in that slot, and the next exchange would then compare against that guard.
        RealtimeGuard* expected = nullptr;
        if (slot.compare_exchange_strong(expected, this))
        {
            placed = true;
            break;
        }
    }
    if (!placed)
        ADD_FAILURE() << "more than " << kGuardSlots << " real-time guards at a time";
}

RealtimeGuard::~RealtimeGuard()
{
    for (auto& slot : activeGuards)
    {
        // The exchange succeeds just for the slot that holds this guard; slots of other guards
        // fail the comparison and stay as they are. This happens before the counts are judged, so
        // that later calls no longer find this guard.
        RealtimeGuard* expected = this;
        slot.compare_exchange_strong(expected, nullptr);
    }
    // A test that expects faults has to empty the counters with takeCounts() before the guard goes
    // out of scope.
    if (!counts().clean())
        ADD_FAILURE() << "real-time section faults: " << describe();
}

RealtimeCounts RealtimeGuard::counts() const
{
    RealtimeCounts result;
    result.allocations = allocations.load();
    result.releases = releases.load();
    result.blockingLocks = blockingLocks.load();
    result.blockingCalls = blockingCalls.load();
    return result;
}

// Each exchange reads and clears its counter in one step, so a call counted by another thread
// meanwhile lands in this result or in the next one. The four are taken one after another, not as
// a single snapshot, and the text in `first` is kept.
RealtimeCounts RealtimeGuard::takeCounts()
{
    RealtimeCounts result;
    result.allocations = allocations.exchange(0);
    result.releases = releases.exchange(0);
    result.blockingLocks = blockingLocks.exchange(0);
    result.blockingCalls = blockingCalls.exchange(0);
    return result;
}

std::string RealtimeGuard::describe() const
{
    const RealtimeCounts now = counts();
    std::string text = std::to_string(now.allocations) + " allocations, " + std::to_string(now.releases) +
                       " releases, " + std::to_string(now.blockingLocks) + " blocking locks, " +
                       std::to_string(now.blockingCalls) + " blocking calls";
    // `first` may be read once `named` is set, which count() does after writing the text.
    if (named.load())
        text += std::string(" (first: ") + first + ")";
    return text;
}

void RealtimeGuard::count(Kind kind, const char* call, const char* name)
{
    switch (kind)
    {
    case Kind::Allocation:
        allocations.fetch_add(1);
        break;
    case Kind::Release:
        releases.fetch_add(1);
        break;
    case Kind::Lock:
        blockingLocks.fetch_add(1);
        break;
    case Kind::Call:
        blockingCalls.fetch_add(1);
        break;
    }
    // Two flags are needed: `naming` is claimed by the first caller, so that no second thread
    // writes into the buffer, and `named` tells readers that the text is finished. With one flag a
    // reader could meet a half-written name.
    if (!naming.exchange(true))
    {
        if (name)
            std::snprintf(first, sizeof(first), "%s %s", call, name);
        else
            std::snprintf(first, sizeof(first), "%s", call);
        named.store(true);
    }
}

} // namespace zentor::test

// --- The replaced calls ---

namespace
{

using zentor::test::busy;
using zentor::test::check;
using zentor::test::Kind;

// The next definition of a call after this program's: the C library's, or
// the checker's that goes on to it.
template <typename Function> Function nextCall(std::atomic<void*>& slot, const char* name)
{
    // The address is kept in the caller's slot after the first lookup. Two threads may both find
    // it empty and look the name up, but they store the same address, so relaxed ordering is
    // enough.
    void* found = slot.load(std::memory_order_relaxed);
    if (!found)
    {
        // dlsym may itself allocate or lock through the replaced calls; raising `busy` keeps that
        // from being charged to the section that happened to make the first call.
        ++busy;
        found = dlsym(RTLD_NEXT, name);
        --busy;
        if (!found)
        {
            std::fprintf(stderr, "real-time guard: no %s to forward to\n", name);
            std::abort();
        }
        slot.store(found, std::memory_order_relaxed);
    }
    return reinterpret_cast<Function>(found);
}

// Gives the function it is used in a slot of its own and a pointer `next` with that function's
// exact signature. The slot is initialised with a constant, so the first entry runs no guarded
// static initialisation.
#define TRUNEL_NEXT(function)                                                                                \
    static std::atomic<void*> slot_##function{nullptr};                                                      \
    const auto next = nextCall<decltype(&::function)>(slot_##function, #function)

#if TRUNEL_GUARD_SANITIZER
// The checker's heap, found on first use. Looking it up may itself allocate:
// those few blocks come from a small area of this file and are never given
// back.
struct Heap
{
    void* (*malloc)(size_t) noexcept;
    void* (*calloc)(size_t, size_t) noexcept;
    void* (*realloc)(void*, size_t) noexcept;
    void (*free)(void*) noexcept;
    void* (*aligned_alloc)(size_t, size_t) noexcept;
    int (*posix_memalign)(void**, size_t, size_t) noexcept;
};
Heap heap;
// Stored with release after the six pointers are written and loaded with acquire, so a thread that
// reads true also sees the pointers.
std::atomic<bool> heapFound{false};
// Set while this thread is inside the lookup. An allocation that dlsym makes then gets false from
// findHeap() and is served from earlyArea, instead of starting the lookup again without end.
thread_local bool findingHeap = false;
alignas(64) char earlyArea[64 * 1024];
std::atomic<size_t> earlyUsed{0};

// Hands out the area from front to back; fetch_add gives each caller its own range without a lock.
// One extra alignment is reserved so that the start can be rounded up: 20 bytes at alignment 16
// round to 32 and take 48. Null means that the request does not fit in what is left.
void* earlyAllocate(size_t bytes, size_t alignment = 16)
{
    const size_t room = (bytes + alignment - 1) / alignment * alignment + alignment;
    const size_t at = earlyUsed.fetch_add(room);
    if (at + room > sizeof(earlyArea))
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(earlyArea + at);
    return reinterpret_cast<void*>((start + alignment - 1) / alignment * alignment);
}

// Picks out the blocks that the checker's heap did not hand out and so must not be given to its
// free or realloc.
bool isEarly(const void* block)
{
    return block >= earlyArea && block < earlyArea + sizeof(earlyArea);
}

bool findHeap()
{
    if (heapFound.load(std::memory_order_acquire))
        return true;
    if (findingHeap)
        return false;
    findingHeap = true;
    heap.malloc = reinterpret_cast<decltype(heap.malloc)>(dlsym(RTLD_NEXT, "malloc"));
    heap.calloc = reinterpret_cast<decltype(heap.calloc)>(dlsym(RTLD_NEXT, "calloc"));
    heap.realloc = reinterpret_cast<decltype(heap.realloc)>(dlsym(RTLD_NEXT, "realloc"));
    heap.free = reinterpret_cast<decltype(heap.free)>(dlsym(RTLD_NEXT, "free"));
    heap.aligned_alloc = reinterpret_cast<decltype(heap.aligned_alloc)>(dlsym(RTLD_NEXT, "aligned_alloc"));
    heap.posix_memalign = reinterpret_cast<decltype(heap.posix_memalign)>(dlsym(RTLD_NEXT, "posix_memalign"));
    findingHeap = false;
    if (!heap.malloc || !heap.calloc || !heap.realloc || !heap.free || !heap.aligned_alloc ||
        !heap.posix_memalign)
    {
        std::fputs("real-time guard: the heap calls cannot be found\n", stderr);
        std::abort();
    }
    heapFound.store(true, std::memory_order_release);
    return true;
}

// The calls go on to the checker's as tail calls, so that its leak checker
// sees who called (it keeps what the dynamic linker allocates). Its hooks
// then see the call too: a call inside a section counts twice, named first
// here.
void* heapMalloc(size_t size)
{
    if (!findHeap())
        return earlyAllocate(size);
    return heap.malloc(size);
}
void* heapCalloc(size_t count, size_t size)
{
    if (!findHeap())
    {
        // The area is zero and never reused.
        if (size && count > SIZE_MAX / size)
            return nullptr;
        return earlyAllocate(count * size);
    }
    return heap.calloc(count, size);
}
void* heapRealloc(void* block, size_t size)
{
    if (isEarly(block))
    {
        // The size of an early block is not recorded, so the copy takes the new size, cut off at
        // the end of the area. For a block at offset 65024 grown to 1000 bytes, 65536 - 65024 =
        // 512 bytes are copied. The copy may run past the old block, but not past the area.
        void* moved = heapMalloc(size);
        if (moved)
            std::memcpy(moved, block,
                        std::min(size, size_t(earlyArea + sizeof(earlyArea) - static_cast<char*>(block))));
        return moved;
    }
    // During the lookup a null block makes this a plain allocation. A real block cannot be resized
    // without the checker's realloc, so the answer is null, which by realloc's contract leaves the
    // old block valid.
    if (!findHeap())
        return block ? nullptr : earlyAllocate(size);
    return heap.realloc(block, size);
}
void heapFree(void* block)
{
    if (!block || isEarly(block))
        return;
    if (!findHeap())
        return;
    heap.free(block);
}
void* heapAligned(size_t alignment, size_t size)
{
    // Early blocks get at least 16-byte alignment, the default of earlyAllocate(), even when the
    // caller asks for less.
    if (!findHeap())
        return earlyAllocate(size, std::max<size_t>(alignment, 16));
    return heap.aligned_alloc(alignment, size);
}
int heapPosixMemalign(void** block, size_t alignment, size_t size)
{
    if (!findHeap())
    {
        *block = earlyAllocate(size, std::max<size_t>(alignment, 16));
        // posix_memalign tells of a failure by its return value, not through errno.
        return *block ? 0 : ENOMEM;
    }
    return heap.posix_memalign(block, alignment, size);
}
#else
void* heapMalloc(size_t size)
{
    return __libc_malloc(size);
}
void* heapCalloc(size_t count, size_t size)
{
    return __libc_calloc(count, size);
}
void* heapRealloc(void* block, size_t size)
{
    return __libc_realloc(block, size);
}
void heapFree(void* block)
{
    __libc_free(block);
}
void* heapAligned(size_t alignment, size_t size)
{
    return __libc_memalign(alignment, size);
}
int heapPosixMemalign(void** block, size_t alignment, size_t size)
{
    // The accepted alignments are powers of two no smaller than a pointer. A power of two shares
    // no bit with the number below it: 32 & 31 is 0 and passes, 24 & 23 is 16 and gives EINVAL.
    // Zero is stopped by the first test. *block is written on success alone.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* found = __libc_memalign(alignment, size);
    if (!found)
        return ENOMEM;
    *block = found;
    return 0;
}
#endif

} // namespace

// Defined in the program, these names come before the C library's when the dynamic linker resolves
// them, so calls from shared libraries arrive here too. A caught call is still forwarded with its
// arguments and result unchanged, so the program under test behaves the same with the guard.
extern "C"
{

    void* malloc(size_t size) noexcept
    {
        check(Kind::Allocation, "malloc");
        return heapMalloc(size);
    }

    void* calloc(size_t count, size_t size) noexcept
    {
        check(Kind::Allocation, "calloc");
        return heapCalloc(count, size);
    }

    // A resize is counted as one allocation by this check; giving up the old block is not counted
    // as a release.
    void* realloc(void* block, size_t size) noexcept
    {
        check(Kind::Allocation, "realloc");
        return heapRealloc(block, size);
    }

    void free(void* block) noexcept
    {
        // free(nullptr) is a legal call that does nothing, so it is no fault.
        if (block)
            check(Kind::Release, "free");
        heapFree(block);
    }

    void* aligned_alloc(size_t alignment, size_t size) noexcept
    {
        check(Kind::Allocation, "aligned_alloc");
        return heapAligned(alignment, size);
    }

    int posix_memalign(void** block, size_t alignment, size_t size) noexcept
    {
        check(Kind::Allocation, "posix_memalign");
        return heapPosixMemalign(block, alignment, size);
    }

    // Counted as a blocking call whether or not the mutex turns out to be taken.
    // pthread_mutex_trylock has no replacement here, so trying a lock inside a section is not
    // reported.
    int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept
    {
        TRUNEL_NEXT(pthread_mutex_lock);
        check(Kind::Call, "pthread_mutex_lock");
        return next(mutex);
    }

    int pthread_mutex_timedlock(pthread_mutex_t* mutex, const struct timespec* deadline) noexcept
    {
        TRUNEL_NEXT(pthread_mutex_timedlock);
        check(Kind::Call, "pthread_mutex_timedlock");
        return next(mutex, deadline);
    }

    // Without noexcept, unlike the heap calls, to agree with glibc's declaration: the wait is a
    // cancellation point, and cancelling a thread unwinds its stack through this frame.
    int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex)
    {
        TRUNEL_NEXT(pthread_cond_wait);
        check(Kind::Call, "pthread_cond_wait");
        return next(condition, mutex);
    }

    // A deadline does not excuse the call, since the thread may still sleep until then.
    int pthread_cond_timedwait(pthread_cond_t* condition, pthread_mutex_t* mutex,
                               const struct timespec* deadline)
    {
        TRUNEL_NEXT(pthread_cond_timedwait);
        check(Kind::Call, "pthread_cond_timedwait");
        return next(condition, mutex, deadline);
    }

    // Replaced as well because libstdc++, where this call is available, uses it for condition
    // variable waits on the steady clock.
    int pthread_cond_clockwait(pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock,
                               const struct timespec* deadline)
    {
        TRUNEL_NEXT(pthread_cond_clockwait);
        check(Kind::Call, "pthread_cond_clockwait");
        return next(condition, mutex, clock, deadline);
    }

    int sem_wait(sem_t* semaphore)
    {
        TRUNEL_NEXT(sem_wait);
        check(Kind::Call, "sem_wait");
        return next(semaphore);
    }

    int sem_timedwait(sem_t* semaphore, const struct timespec* deadline)
    {
        TRUNEL_NEXT(sem_timedwait);
        check(Kind::Call, "sem_timedwait");
        return next(semaphore, deadline);
    }

    int nanosleep(const struct timespec* duration, struct timespec* remaining)
    {
        TRUNEL_NEXT(nanosleep);
        check(Kind::Call, "nanosleep");
        return next(duration, remaining);
    }

    int clock_nanosleep(clockid_t clock, int flags, const struct timespec* duration,
                        struct timespec* remaining)
    {
        TRUNEL_NEXT(clock_nanosleep);
        check(Kind::Call, "clock_nanosleep");
        return next(clock, flags, duration, remaining);
    }

    int usleep(useconds_t microseconds)
    {
        TRUNEL_NEXT(usleep);
        check(Kind::Call, "usleep");
        return next(microseconds);
    }

    unsigned int sleep(unsigned int seconds)
    {
        TRUNEL_NEXT(sleep);
        check(Kind::Call, "sleep");
        return next(seconds);
    }

    // open and openat take a mode only when they may create the file.
    static mode_t modeArgument(int flags, va_list arguments)
    {
        // O_TMPFILE is made of several bits and shares one with O_DIRECTORY, so the whole mask is
        // compared. Testing for a single common bit would fetch a mode for a plain O_DIRECTORY
        // open, where the caller passed none.
        if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE)
            return mode_t(va_arg(arguments, int));
        return 0;
    }

    int open(const char* path, int flags, ...)
    {
        TRUNEL_NEXT(open);
        check(Kind::Call, "open");
        va_list arguments;
        va_start(arguments, flags);
        const mode_t mode = modeArgument(flags, arguments);
        va_end(arguments);
        // The mode is passed on in every case; it is 0 for flags that create nothing, and the C
        // library does not use it then.
        return next(path, flags, mode);
    }

    int open64(const char* path, int flags, ...)
    {
        TRUNEL_NEXT(open64);
        // The 64-bit variants report under the plain name, so a message reads the same whichever
        // of the two the caller was built against, while `next` is still the 64-bit function.
        check(Kind::Call, "open");
        va_list arguments;
        va_start(arguments, flags);
        const mode_t mode = modeArgument(flags, arguments);
        va_end(arguments);
        return next(path, flags, mode);
    }

    int openat(int folder, const char* path, int flags, ...)
    {
        TRUNEL_NEXT(openat);
        check(Kind::Call, "openat");
        va_list arguments;
        va_start(arguments, flags);
        const mode_t mode = modeArgument(flags, arguments);
        va_end(arguments);
        return next(folder, path, flags, mode);
    }

    int openat64(int folder, const char* path, int flags, ...)
    {
        TRUNEL_NEXT(openat64);
        check(Kind::Call, "openat");
        va_list arguments;
        va_start(arguments, flags);
        const mode_t mode = modeArgument(flags, arguments);
        va_end(arguments);
        return next(folder, path, flags, mode);
    }

    ssize_t read(int file, void* data, size_t bytes)
    {
        TRUNEL_NEXT(read);
        check(Kind::Call, "read");
        return next(file, data, bytes);
    }

    ssize_t write(int file, const void* data, size_t bytes)
    {
        TRUNEL_NEXT(write);
        check(Kind::Call, "write");
        return next(file, data, bytes);
    }

    ssize_t pread(int file, void* data, size_t bytes, off_t at)
    {
        TRUNEL_NEXT(pread);
        check(Kind::Call, "pread");
        return next(file, data, bytes, at);
    }

    ssize_t pread64(int file, void* data, size_t bytes, off64_t at)
    {
        TRUNEL_NEXT(pread64);
        check(Kind::Call, "pread");
        return next(file, data, bytes, at);
    }

    ssize_t pwrite(int file, const void* data, size_t bytes, off_t at)
    {
        TRUNEL_NEXT(pwrite);
        check(Kind::Call, "pwrite");
        return next(file, data, bytes, at);
    }

    ssize_t pwrite64(int file, const void* data, size_t bytes, off64_t at)
    {
        TRUNEL_NEXT(pwrite64);
        check(Kind::Call, "pwrite");
        return next(file, data, bytes, at);
    }

    int fstat(int file, struct stat* status) noexcept
    {
        TRUNEL_NEXT(fstat);
        check(Kind::Call, "fstat");
        return next(file, status);
    }

    int fstat64(int file, struct stat64* status) noexcept
    {
        TRUNEL_NEXT(fstat64);
        check(Kind::Call, "fstat");
        return next(file, status);
    }

    int stat(const char* path, struct stat* status) noexcept
    {
        TRUNEL_NEXT(stat);
        check(Kind::Call, "stat");
        return next(path, status);
    }

    int stat64(const char* path, struct stat64* status) noexcept
    {
        TRUNEL_NEXT(stat64);
        check(Kind::Call, "stat");
        return next(path, status);
    }

    int lstat(const char* path, struct stat* status) noexcept
    {
        TRUNEL_NEXT(lstat);
        check(Kind::Call, "lstat");
        return next(path, status);
    }

    int fstatat(int folder, const char* path, struct stat* status, int flags) noexcept
    {
        TRUNEL_NEXT(fstatat);
        check(Kind::Call, "fstatat");
        return next(folder, path, status, flags);
    }

    int fsync(int file)
    {
        TRUNEL_NEXT(fsync);
        check(Kind::Call, "fsync");
        return next(file);
    }

    int fdatasync(int file)
    {
        TRUNEL_NEXT(fdatasync);
        check(Kind::Call, "fdatasync");
        return next(file);
    }

    int close(int file)
    {
        TRUNEL_NEXT(close);
        check(Kind::Call, "close");
        return next(file);
    }

    void* mmap(void* address, size_t bytes, int protection, int flags, int file, off_t at) noexcept
    {
        TRUNEL_NEXT(mmap);
        check(Kind::Call, "mmap");
        return next(address, bytes, protection, flags, file, at);
    }

    void* mmap64(void* address, size_t bytes, int protection, int flags, int file, off64_t at) noexcept
    {
        TRUNEL_NEXT(mmap64);
        check(Kind::Call, "mmap");
        return next(address, bytes, protection, flags, file, at);
    }

    int munmap(void* address, size_t bytes) noexcept
    {
        TRUNEL_NEXT(munmap);
        check(Kind::Call, "munmap");
        return next(address, bytes);
    }

    // The stdio calls need replacements of their own: the C library reaches the kernel from inside
    // them without going through the replaced open, read and write.
    FILE* fopen(const char* path, const char* mode)
    {
        TRUNEL_NEXT(fopen);
        check(Kind::Call, "fopen");
        return next(path, mode);
    }

    size_t fread(void* data, size_t size, size_t count, FILE* file)
    {
        TRUNEL_NEXT(fread);
        check(Kind::Call, "fread");
        return next(data, size, count, file);
    }

    size_t fwrite(const void* data, size_t size, size_t count, FILE* file)
    {
        TRUNEL_NEXT(fwrite);
        check(Kind::Call, "fwrite");
        return next(data, size, count, file);
    }

} // extern "C"

#if !TRUNEL_GUARD_HEAP_HOOKS
// Without the address checker's hooks the guard sees operator new and
// delete here.
namespace
{
void* allocateCounted(std::size_t size, const char* call)
{
    check(Kind::Allocation, call);
    // Calls heapMalloc() rather than malloc, which would count the same allocation a second time.
    // Zero becomes 1 because operator new must return a non-null pointer even for an empty
    // request, while malloc(0) may return null.
    if (void* block = heapMalloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
void* allocateAlignedCounted(std::size_t size, std::align_val_t alignment, const char* call)
{
    check(Kind::Allocation, call);
    // heapPosixMemalign() refuses alignments below the size of a pointer, so a request for 4 is
    // raised to 8 on a 64-bit platform.
    const std::size_t align = std::max(sizeof(void*), static_cast<std::size_t>(alignment));
    void* block = nullptr;
    if (heapPosixMemalign(&block, align, size ? size : 1) == 0)
        return block;
    throw std::bad_alloc();
}
// The delete operators below all end here. Plain and aligned blocks can share the path, since
// memory from posix_memalign is released with the same free as memory from malloc.
void releaseCounted(void* block)
{
    if (!block)
        return;
    check(Kind::Release, "operator delete");
    heapFree(block);
}
} // namespace

void* operator new(std::size_t size)
{
    return allocateCounted(size, "operator new");
}
void* operator new[](std::size_t size)
{
    return allocateCounted(size, "operator new[]");
}
// Does not go through allocateCounted(), which throws; here a failed allocation is returned to the
// caller as null.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    check(Kind::Allocation, "operator new");
    return heapMalloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    check(Kind::Allocation, "operator new[]");
    return heapMalloc(size ? size : 1);
}
// Chosen by the compiler for types whose alignment exceeds what plain operator new guarantees.
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocateAlignedCounted(size, alignment, "operator new");
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocateAlignedCounted(size, alignment, "operator new[]");
}
void operator delete(void* block) noexcept
{
    releaseCounted(block);
}
void operator delete[](void* block) noexcept
{
    releaseCounted(block);
}
// The size is a hint from the compiler that the heap does not need, so it is dropped, as is the
// alignment in the forms below.
void operator delete(void* block, std::size_t) noexcept
{
    releaseCounted(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    releaseCounted(block);
}
void operator delete(void* block, std::align_val_t) noexcept
{
    releaseCounted(block);
}
void operator delete[](void* block, std::align_val_t) noexcept
{
    releaseCounted(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept
{
    releaseCounted(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept
{
    releaseCounted(block);
}
#endif
