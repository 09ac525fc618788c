#include "platform/guard/FaultGuard.h"

#include <cxxabi.h>
#include <link.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace zentor::platform
{
namespace
{

struct GuardFrame
{
    sigjmp_buf jump;
    GuardFrame* previous;
    volatile sig_atomic_t signal;
};

constexpr int kGuardedSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kSignalCount = sizeof(kGuardedSignals) / sizeof(kGuardedSignals[0]);
// Room for the handler on a thread whose stack overflowed or is corrupt.
constexpr size_t kAlternateStackSize = 64 * 1024;

struct sigaction previousActions[kSignalCount];
std::once_flag handlersOnce;

thread_local GuardFrame* currentFrame = nullptr;
// Set once the handlers are installed and the thread's alternate stack is
// there: later calls of the thread check nothing else.
thread_local bool threadReady = false;
alignas(16) thread_local char alternateStack[kAlternateStackSize];

// Whether the jump point saves the signal mask. Saving it costs a system
// call per guarded call, so the handler instead unblocks the signal it runs
// under before it jumps; ThreadSanitizer keeps its own view of the mask,
// which only a saving jump point restores.
#if defined(__SANITIZE_THREAD__)
constexpr int kSaveSignalMask = 1;
#else
constexpr int kSaveSignalMask = 0;
#endif

// The watched libraries: the span of their loaded segments, published by
// the count after the span is written; the handler only reads them.
struct ForeignCode
{
    std::atomic<uintptr_t> begin{0};
    std::atomic<uintptr_t> end{0};
    std::atomic<int> faults{0};
    std::atomic<int> lastSignal{0};
};
constexpr int kForeignCodeRoom = 64;
ForeignCode foreignCode[kForeignCodeRoom];
std::atomic<int> foreignCodeCount{0};
std::mutex foreignCodeLock;

uintptr_t faultingInstruction(void* context)
{
    if (!context)
        return 0;
    const auto* machine = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return uintptr_t(machine->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return uintptr_t(machine->uc_mcontext.pc);
#else
    (void)machine;
    return 0;
#endif
}

int foreignCodeAt(uintptr_t address)
{
    const int count = foreignCodeCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
        if (address >= foreignCode[i].begin.load(std::memory_order_relaxed) &&
            address < foreignCode[i].end.load(std::memory_order_relaxed))
            return i;
    return -1;
}

// A thread of the foreign code faulted in it: counted, then stopped here.
[[noreturn]] void parkThread(int library, int signalNumber)
{
    foreignCode[library].lastSignal.store(signalNumber, std::memory_order_relaxed);
    foreignCode[library].faults.fetch_add(1, std::memory_order_release);
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    for (;;)
        pause();
}

struct SpanSearch
{
    uintptr_t address;
    uintptr_t begin;
    uintptr_t end;
};

int findSpan(dl_phdr_info* info, size_t, void* data)
{
    auto* search = static_cast<SpanSearch*>(data);
    uintptr_t begin = UINTPTR_MAX;
    uintptr_t end = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD)
            continue;
        const uintptr_t start = info->dlpi_addr + header.p_vaddr;
        begin = std::min(begin, start);
        end = std::max(end, uintptr_t(start + header.p_memsz));
    }
    if (search->address < begin || search->address >= end)
        return 0;
    search->begin = begin;
    search->end = end;
    return 1;
}

int slotOf(int signalNumber)
{
    for (size_t i = 0; i < kSignalCount; ++i)
        if (kGuardedSignals[i] == signalNumber)
            return int(i);
    return -1;
}

void onFault(int signalNumber, siginfo_t* info, void* context)
{
    if (GuardFrame* frame = currentFrame)
    {
        frame->signal = signalNumber;
        currentFrame = frame->previous;
        // Without a saved mask the signal would stay blocked: unblocked,
        // the next fault of the thread is caught too.
        sigset_t handled;
        sigemptyset(&handled);
        sigaddset(&handled, signalNumber);
        pthread_sigmask(SIG_UNBLOCK, &handled, nullptr);
        ++faultRecoveryDepth;
        siglongjmp(frame->jump, 1);
    }
    // A processor fault (not a sent signal) in a watched library, on a
    // thread other than the main one.
    if (info && info->si_code > 0 && signalNumber != SIGABRT && getpid() != pid_t(syscall(SYS_gettid)))
    {
        const int library = foreignCodeAt(faultingInstruction(context));
        if (library >= 0)
            parkThread(library, signalNumber);
    }
    const int slot = slotOf(signalNumber);
    if (slot >= 0)
        sigaction(signalNumber, &previousActions[slot], nullptr);
    // A fault re-runs its instruction on return and meets the restored
    // action; a sent signal has to be raised again.
    if (!info || info->si_code <= 0)
        raise(signalNumber);
}

void installHandlers()
{
    struct sigaction action = {};
    action.sa_sigaction = onFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kSignalCount; ++i)
        sigaction(kGuardedSignals[i], &action, &previousActions[i]);
}

// Gives the thread an alternate signal stack unless it has one already.
void ensureAlternateStack()
{
    stack_t current = {};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
        return;
    stack_t own = {};
    own.ss_sp = alternateStack;
    own.ss_size = kAlternateStackSize;
    own.ss_flags = 0;
    sigaltstack(&own, nullptr);
}

} // namespace

__thread int faultRecoveryDepth = 0;

void installFaultGuard()
{
    std::call_once(handlersOnce, installHandlers);
}

GuardOutcome runGuarded(void (*call)(void*), void* context, int* signalNumber)
{
    if (!threadReady)
    {
        installFaultGuard();
        ensureAlternateStack();
        threadReady = true;
    }
    GuardFrame frame;
    frame.previous = currentFrame;
    frame.signal = 0;
    if (sigsetjmp(frame.jump, kSaveSignalMask) != 0)
    {
        --faultRecoveryDepth;
        if (signalNumber)
            *signalNumber = frame.signal;
        return GuardOutcome::Faulted;
    }
    currentFrame = &frame;
    try
    {
        call(context);
    }
    catch (abi::__forced_unwind&)
    {
        // Thread cancellation must go on unwinding.
        currentFrame = frame.previous;
        throw;
    }
    catch (...)
    {
        currentFrame = frame.previous;
        return GuardOutcome::Threw;
    }
    currentFrame = frame.previous;
    return GuardOutcome::Returned;
}

int watchForeignCode(const void* address)
{
    installFaultGuard();
    SpanSearch search{uintptr_t(address), 0, 0};
    if (!address || dl_iterate_phdr(findSpan, &search) == 0)
        return -1;
    std::lock_guard<std::mutex> hold(foreignCodeLock);
    const int count = foreignCodeCount.load(std::memory_order_relaxed);
    for (int i = 0; i < count; ++i)
        if (foreignCode[i].begin.load(std::memory_order_relaxed) == search.begin)
            return i;
    if (count >= kForeignCodeRoom)
        return -1;
    foreignCode[count].begin.store(search.begin, std::memory_order_relaxed);
    foreignCode[count].end.store(search.end, std::memory_order_relaxed);
    foreignCodeCount.store(count + 1, std::memory_order_release);
    return count;
}

int foreignThreadFaults(int library, int* lastSignal)
{
    if (library < 0 || library >= foreignCodeCount.load(std::memory_order_acquire))
        return 0;
    if (lastSignal)
        *lastSignal = foreignCode[library].lastSignal.load(std::memory_order_relaxed);
    return foreignCode[library].faults.load(std::memory_order_acquire);
}

const char* faultName(int signalNumber)
{
    switch (signalNumber)
    {
    case SIGSEGV:
        return "access violation";
    case SIGBUS:
        return "bus error";
    case SIGFPE:
        return "floating point exception";
    case SIGILL:
        return "illegal instruction";
    case SIGABRT:
        return "abort";
    default:
        return "signal";
    }
}

} // namespace zentor::platform
