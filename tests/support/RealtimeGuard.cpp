#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define TRUNEL_GUARD_SANITIZER_HOOKS 1
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));
extern "C" void __sanitizer_print_stack_trace();
#else
#define TRUNEL_GUARD_SANITIZER_HOOKS 0
#endif

namespace zentor::test
{

namespace
{

constexpr int kGuardSlots = 4;
std::atomic<RealtimeGuard*> activeGuards[kGuardSlots] = {};

// The one watcher the locks report to: it hands each report to every guard.
class GuardList : public RealtimeWatcher
{
public:
    void blockingLock(const char* kind, const std::string& name) override
    {
        for (auto& slot : activeGuards)
            if (RealtimeGuard* guard = slot.load(std::memory_order_acquire))
                guard->blockingLock(kind, name);
    }
};
GuardList guardList;

void printStack()
{
#if TRUNEL_GUARD_SANITIZER_HOOKS
    __sanitizer_print_stack_trace();
#endif
}

#if TRUNEL_GUARD_SANITIZER_HOOKS
void mallocHook(const volatile void*, size_t)
{
    RealtimeGuard::heapOperation(true);
}
void freeHook(const volatile void* pointer)
{
    if (pointer)
        RealtimeGuard::heapOperation(false);
}
const bool hooksInstalled = __sanitizer_install_malloc_and_free_hooks(mallocHook, freeHook) != 0;
#endif

} // namespace

RealtimeGuard::RealtimeGuard()
{
#if TRUNEL_GUARD_SANITIZER_HOOKS
    EXPECT_TRUE(hooksInstalled) << "the sanitizer refused the allocator hooks";
#endif
    bool placed = false;
    for (auto& slot : activeGuards)
    {
        RealtimeGuard* expected = nullptr;
        if (slot.compare_exchange_strong(expected, this))
        {
            placed = true;
            break;
        }
    }
    if (!placed)
        ADD_FAILURE() << "more than " << kGuardSlots << " real-time guards at a time";
    setRealtimeWatcher(&guardList);
}

RealtimeGuard::~RealtimeGuard()
{
    bool anyLeft = false;
    for (auto& slot : activeGuards)
    {
        RealtimeGuard* expected = this;
        slot.compare_exchange_strong(expected, nullptr);
        anyLeft = anyLeft || slot.load() != nullptr;
    }
    if (!anyLeft)
        setRealtimeWatcher(nullptr);
    if (!counts().clean())
        ADD_FAILURE() << "real-time section faults: " << describe();
}

RealtimeCounts RealtimeGuard::counts() const
{
    RealtimeCounts result;
    result.allocations = allocations.load();
    result.releases = releases.load();
    result.blockingLocks = blockingLocks.load();
    return result;
}

RealtimeCounts RealtimeGuard::takeCounts()
{
    RealtimeCounts result;
    result.allocations = allocations.exchange(0);
    result.releases = releases.exchange(0);
    result.blockingLocks = blockingLocks.exchange(0);
    return result;
}

std::string RealtimeGuard::describe() const
{
    const RealtimeCounts now = counts();
    std::string text = std::to_string(now.allocations) + " allocations, " + std::to_string(now.releases) +
                       " releases, " + std::to_string(now.blockingLocks) + " blocking locks";
    if (lockNamed.load())
        text += std::string(" (first lock: ") + firstLock + ")";
    return text;
}

void RealtimeGuard::blockingLock(const char* kind, const std::string& name)
{
    if (blockingLocks.fetch_add(1) != 0)
        return;
    std::snprintf(firstLock, sizeof(firstLock), "%s %s", kind, name.c_str());
    lockNamed.store(true);
    std::fprintf(stderr, "real-time guard: blocking lock %s inside a real-time section\n", firstLock);
    printStack();
}

void RealtimeGuard::heapOperation(bool allocation)
{
    if (!isInsideRealtimeSection())
        return;
    for (auto& slot : activeGuards)
        if (RealtimeGuard* guard = slot.load(std::memory_order_acquire))
            guard->countHeap(allocation);
}

void RealtimeGuard::countHeap(bool allocation)
{
    std::atomic<uint32_t>& counter = allocation ? allocations : releases;
    if (counter.fetch_add(1) != 0)
        return;
    std::fprintf(stderr, "real-time guard: heap %s inside a real-time section\n",
                 allocation ? "allocation" : "release");
    printStack();
}

} // namespace zentor::test

#if !TRUNEL_GUARD_SANITIZER_HOOKS
// Without the sanitizer's hooks the guard sees the heap through these.
namespace
{
void* allocateCounted(std::size_t size)
{
    zentor::test::RealtimeGuard::heapOperation(true);
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
void* allocateAlignedCounted(std::size_t size, std::align_val_t alignment)
{
    zentor::test::RealtimeGuard::heapOperation(true);
    void* block = nullptr;
    const std::size_t align = std::max(sizeof(void*), static_cast<std::size_t>(alignment));
    if (posix_memalign(&block, align, size ? size : 1) == 0)
        return block;
    throw std::bad_alloc();
}
void releaseCounted(void* block)
{
    if (!block)
        return;
    zentor::test::RealtimeGuard::heapOperation(false);
    std::free(block);
}
} // namespace

void* operator new(std::size_t size)
{
    return allocateCounted(size);
}
void* operator new[](std::size_t size)
{
    return allocateCounted(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateCounted(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateCounted(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocateAlignedCounted(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocateAlignedCounted(size, alignment);
}
void operator delete(void* block) noexcept
{
    releaseCounted(block);
}
void operator delete[](void* block) noexcept
{
    releaseCounted(block);
}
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
