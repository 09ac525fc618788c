#include "support/KillAtEachStep.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zentor::test
{

namespace
{

enum class Outcome
{
    Killed,
    Finished,
    Failed
};

// One traced child, killed on entering system call number `step`.
Outcome runKilledAt(int step, const std::function<void()>& save)
{
    const pid_t child = ::fork();
    if (child < 0)
        return Outcome::Failed;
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
        if (signal != (SIGTRAP | 0x80))
        {
            // A signal for the child itself: delivered as it would have been.
            pending = signal == SIGSTOP ? 0 : signal;
            continue;
        }
        inside = !inside;
        if (inside && ++entries == step)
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
    for (int step = 1; step <= maxSteps; ++step)
    {
        prepare();
        switch (runKilledAt(step, save))
        {
        case Outcome::Killed:
            inspect();
            break;
        case Outcome::Finished:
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
