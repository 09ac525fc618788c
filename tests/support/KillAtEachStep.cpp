/*
 * Runs a save again and again in forked children, each followed with ptrace from one system call
 * stop to the next and killed a step later than the one before. The kill comes while the child is
 * stopped on entry to the call, so the kernel never carries that call out and the disk holds just
 * what the earlier calls did. The parent learns of the child only through its stops and its exit
 * status; what the save left behind is for the callbacks to look at.
 */
#include "support/KillAtEachStep.h"

#include <gtest/gtest.h>

#include <elf.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <initializer_list>

namespace zentor::test
{

namespace
{

// The number of the system call a traced child stopped at.
long systemCallOf(pid_t child)
{
#if defined(__x86_64__)
    user_regs_struct registers{};
    iovec area{&registers, sizeof registers};
    if (::ptrace(PTRACE_GETREGSET, child, reinterpret_cast<void*>(NT_PRSTATUS), &area) != 0)
        return -1;
    // On entry to a call the kernel has already put an error code in rax, so the number is read
    // from orig_rax, which keeps it.
    return long(registers.orig_rax);
#elif defined(__aarch64__)
    user_regs_struct registers{};
    iovec area{&registers, sizeof registers};
    if (::ptrace(PTRACE_GETREGSET, child, reinterpret_cast<void*>(NT_PRSTATUS), &area) != 0)
        return -1;
    return long(registers.regs[8]);
#else
#error "no system call numbers for this architecture"
#endif
}

// The system calls that create, change, sync, rename or remove files: the
// steps of a save. Others (memory, time, signals) change nothing on disk.
bool changesFiles(long call)
{
    // The call is matched by number alone, so an openat for reading or the close of any descriptor
    // counts as a step too. The guarded names are older calls that some architectures, such as
    // aarch64, do not have.
    for (const long fileCall : {
#ifdef SYS_open
             long(SYS_open),
#endif
#ifdef SYS_creat
             long(SYS_creat),
#endif
#ifdef SYS_rename
             long(SYS_rename),
#endif
#ifdef SYS_unlink
             long(SYS_unlink),
#endif
#ifdef SYS_chmod
             long(SYS_chmod),
#endif
#ifdef SYS_mkdir
             long(SYS_mkdir),
#endif
             long(SYS_openat),    long(SYS_write),     long(SYS_pwrite64), long(SYS_writev),
             long(SYS_fsync),     long(SYS_fdatasync), long(SYS_close),    long(SYS_renameat),
             long(SYS_renameat2), long(SYS_unlinkat),  long(SYS_fchmod),   long(SYS_fchmodat),
             long(SYS_ftruncate), long(SYS_mkdirat)})
        if (call == fileCall)
            return true;
    return false;
}

// Killed means the child reached its step, Finished that it ended with status 0 before reaching
// it. Failed covers the rest: no fork, a ptrace or wait error, another exit status, or death by a
// signal.
enum class Outcome
{
    Killed,
    Finished,
    Failed
};

// One traced child, killed on entering its `step`-th system call that
// changes files.
Outcome runKilledAt(int step, const std::function<void()>& save)
{
    const pid_t child = ::fork();
    if (child < 0)
        return Outcome::Failed;
    // The child stops itself before the save, which gives the parent time to set its options
    // before the first call that counts. Leaving with _exit skips the exit handlers and stream
    // buffers copied from the test process.
    if (child == 0)
    {
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ::raise(SIGSTOP);
        save();
        ::_exit(0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status) ||
        ::ptrace(PTRACE_SETOPTIONS, child, nullptr,
                 reinterpret_cast<void*>(static_cast<long>(PTRACE_O_TRACESYSGOOD))) != 0)
    {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return Outcome::Failed;
    }
    int entries = 0;
    // Each system call stops the child twice, on entry and on return. The flag flips at each such
    // stop, so that a call is counted once.
    bool inside = false;
    int pending = 0;
    while (true)
    {
        if (::ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(static_cast<long>(pending))) !=
            0)
            break;
        pending = 0;
        if (::waitpid(child, &status, 0) != child)
            break;
        if (WIFEXITED(status))
            return WEXITSTATUS(status) == 0 ? Outcome::Finished : Outcome::Failed;
        if (WIFSIGNALED(status))
            return Outcome::Failed;
        if (!WIFSTOPPED(status))
            continue;
        const int signal = WSTOPSIG(status);
        // With PTRACE_O_TRACESYSGOOD a system call stop reads as SIGTRAP with bit 0x80 set, 5 +
        // 128 = 133. A plain SIGTRAP reads as 5 and is passed on to the child like other signals.
        if (signal != (SIGTRAP | 0x80))
        {
            // A signal for the child itself: delivered as it would have been.
            pending = signal == SIGSTOP ? 0 : signal;
            continue;
        }
        inside = !inside;
        // With step 2 and a save that calls openat, write and close, the child dies at the write:
        // the file has been opened, but nothing written.
        if (inside && changesFiles(systemCallOf(child)) && ++entries == step)
        {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return Outcome::Killed;
        }
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return Outcome::Failed;
}

} // namespace

int killAtEachSystemCall(const std::function<void()>& prepare, const std::function<void()>& save,
                         const std::function<void()>& inspect, int maxSteps)
{
    // The last round is the one that finishes, so maxSteps must be at least one more than the
    // calls of the save.
    for (int step = 1; step <= maxSteps; ++step)
    {
        // Prepared anew for each child, since the one before may have left its files half done.
        prepare();
        switch (runKilledAt(step, save))
        {
        case Outcome::Killed:
            inspect();
            break;
        case Outcome::Finished:
            // A save with three such calls has children 1 to 3 killed and the fourth finish, which
            // returns 3.
            return step - 1;
        case Outcome::Failed:
            ADD_FAILURE() << "the traced save failed at system call " << step;
            return -1;
        }
    }
    ADD_FAILURE() << "the save did not finish within " << maxSteps << " system calls";
    return -1;
}

} // namespace zentor::test
