#include "plugins/module/ChildRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

extern char** environ;

namespace zentor
{
namespace
{

using Clock = std::chrono::steady_clock;

void readAvailable(int fd, std::string& output, bool& open)
{
    char buffer[65536];
    for (;;)
    {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0)
        {
            const size_t room =
                LocalChildRunner::kOutputLimit - std::min(output.size(), LocalChildRunner::kOutputLimit);
            output.append(buffer, std::min(size_t(got), room));
            continue;
        }
        if (got == 0)
            open = false;
        else if (errno == EINTR)
            continue;
        else if (errno != EAGAIN && errno != EWOULDBLOCK)
            open = false;
        return;
    }
}

void describe(int waitStatus, ChildOutcome& outcome)
{
    if (WIFSIGNALED(waitStatus))
    {
        outcome.ending = ChildOutcome::Signalled;
        outcome.status = WTERMSIG(waitStatus);
    }
    else
    {
        outcome.ending = ChildOutcome::Exited;
        outcome.status = WEXITSTATUS(waitStatus);
    }
}

} // namespace

ChildOutcome LocalChildRunner::run(const std::string& program, const std::vector<std::string>& arguments,
                                   int timeoutMs)
{
    ChildOutcome outcome;
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return outcome;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGSEGV);
    sigaddset(&defaults, SIGALRM);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipeEnds[1]);
    if (spawned != 0)
    {
        ::close(pipeEnds[0]);
        return outcome;
    }
    const int readEnd = pipeEnds[0];
    ::fcntl(readEnd, F_SETFL, ::fcntl(readEnd, F_GETFL) | O_NONBLOCK);

    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bool open = true;
    bool ended = false;
    int waitStatus = 0;
    while (!ended)
    {
        if (open)
        {
            pollfd entry = {readEnd, POLLIN, 0};
            ::poll(&entry, 1, 20);
            readAvailable(readEnd, outcome.output, open);
        }
        else
            ::usleep(2000);
        const pid_t waited = ::waitpid(pid, &waitStatus, WNOHANG);
        if (waited == pid)
        {
            ended = true;
            if (open)
                readAvailable(readEnd, outcome.output, open);
            describe(waitStatus, outcome);
        }
        else if (Clock::now() >= deadline)
        {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR)
            {
            }
            ended = true;
            outcome.ending = ChildOutcome::TimedOut;
            outcome.status = 0;
        }
    }
    ::close(readEnd);
    return outcome;
}

} // namespace zentor
