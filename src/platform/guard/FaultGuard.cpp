#include "platform/guard/FaultGuard.h"

#include <cxxabi.h>
#include <pthread.h>

#include <csetjmp>
#include <csignal>
#include <cstddef>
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

int slotOf(int signalNumber)
{
    for (size_t i = 0; i < kSignalCount; ++i)
        if (kGuardedSignals[i] == signalNumber)
            return int(i);
    return -1;
}

void onFault(int signalNumber, siginfo_t* info, void*)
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
