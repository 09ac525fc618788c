#pragma once
// Calls into foreign code (plug-ins) that must not bring the process down.
//
// runGuarded calls the function with a jump point of its own thread set
// (sigsetjmp) and a catch-all around it. A processor fault (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL) or an abort (SIGABRT: abort(), a failed assertion; the C
// library holds no lock when it raises it) on a thread inside a guarded call
// jumps back to
// that call's point on the thread's alternate signal stack; the same signal
// outside any guarded call restores the handler found before ours (the
// default action when there was none) and is raised again. Guarded calls
// nest; each thread has its own chain.
//
// What the jump skips is gone: the foreign code's stack frames are
// abandoned without unwinding, so a faulted plug-in may keep the locks it
// held, leak what it allocated and leave its own state half-written. The
// caller should treat it as broken from then on.
//
// Any thread, the processing thread included: the handlers are installed
// once by the first call, a thread's alternate stack lives in its own
// thread storage; the call itself neither allocates nor locks.

namespace zentor::platform
{

enum class GuardOutcome
{
    Returned,
    Threw,
    Faulted
};

// Calls call(context). On Faulted, *signalNumber (when given) is the signal.
GuardOutcome runGuarded(void (*call)(void* context), void* context, int* signalNumber = nullptr);

template <class Function> GuardOutcome runGuardedCall(Function& function, int* signalNumber = nullptr)
{
    return runGuarded([](void* context) { (*static_cast<Function*>(context))(); }, &function, signalNumber);
}

// Nonzero on a thread while it jumps back out of a faulted guarded call: the
// jump runs the checkers' and the C library's own code, which a test's
// real-time guard does not count against the caller.
extern __thread int faultRecoveryDepth;

// Installs the handlers now (runGuarded does it on its first call).
void installFaultGuard();

// Foreign code that runs threads of its own (a plug-in's library). A
// processor fault outside any guarded call, on a thread other than the
// main one, whose instruction lies in such a library, stops that thread
// for good (parked in the handler, every signal blocked) and is counted for
// the library instead of ending the process: the library started the
// thread itself, since every call of the program into it is guarded.
//
// GUI thread: watches the loaded library whose code holds the address (an
// entry point of it); the same number for every address of one library, -1
// when no loaded library holds it or the table (64 libraries) is full.
int watchForeignCode(const void* address);
// Any thread: the faults counted so far for the watched library, and the
// signal of the last one (when given).
int foreignThreadFaults(int library, int* lastSignal = nullptr);

// "access violation", "bus error", "floating point exception", "illegal
// instruction", "abort", else "signal".
const char* faultName(int signalNumber);

} // namespace zentor::platform
