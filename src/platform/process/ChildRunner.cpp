/*
 * Spawns a program with the write end of a pipe as its report descriptor, then alternates between
 * reading that pipe and asking whether the child has ended, until it has or the deadline passes.
 * runChild does this in the calling thread and fills the ChildRun it returns, which
 * describeChildEnd puts into words. The child is first only observed, then its group is killed,
 * then it is reaped, and that order has to stay. writeChildReport is the other end of the pipe and
 * runs in the child.
 */
#include "platform/process/ChildRunner.h"
#include "platform/process/ProcessSpawn.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

extern char** environ;

namespace zentor::platform
{
namespace
{

using Clock = std::chrono::steady_clock;

// Reads what the pipe holds now; false once it reached its end.
bool drain(int descriptor, std::string& report, size_t limit)
{
    char buffer[65536];
    for (;;)
    {
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got > 0)
        {
            // Bytes past the limit are still read but dropped, so a child with a long report does
            // not get stuck on a full pipe. With a limit of 100 and 90 bytes held, a read of 30
            // appends 10.
            const size_t room = report.size() < limit ? limit - report.size() : 0;
            report.append(buffer, std::min(room, size_t(got)));
            continue;
        }
        if (got == 0)
            return false;
        if (errno == EINTR)
            continue;
        // runChild makes the read end non-blocking, so an empty pipe that still has a writer gives
        // EAGAIN: more may come, hence true. Any other error ends the reading just as end of file
        // does.
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

void recordStatus(int status, ChildRun& run)
{
    if (WIFEXITED(status))
    {
        run.end = ChildRun::End::Exited;
        run.exitCode = WEXITSTATUS(status);
    }
    else if (WIFSIGNALED(status))
    {
        run.end = ChildRun::End::Signalled;
        run.signalNumber = WTERMSIG(status);
    }
}

// Moves a descriptor above the standard ones and the report slot, so that
// placing it as the child's report descriptor always clears close-on-exec.
int highDescriptor(int descriptor)
{
    // A pipe end that came out as 3 is duplicated to the lowest free number from 4 up. The old
    // descriptor is closed even when the duplication fails, so the caller has only the returned
    // number to check and close.
    if (descriptor > kChildReportDescriptor)
        return descriptor;
    const int moved = ::fcntl(descriptor, F_DUPFD_CLOEXEC, kChildReportDescriptor + 1);
    ::close(descriptor);
    return moved;
}

} // namespace

ChildRun runChild(const std::string& program, const std::vector<std::string>& arguments,
                  const ChildOptions& options)
{
    ChildRun run;
    int ends[2];
    if (program.empty() || ::pipe2(ends, O_CLOEXEC) != 0)
        return run;
    const int readEnd = highDescriptor(ends[0]);
    const int writeEnd = highDescriptor(ends[1]);
    if (readEnd < 0 || writeEnd < 0)
    {
        if (readEnd >= 0)
            ::close(readEnd);
        if (writeEnd >= 0)
            ::close(writeEnd);
        return run;
    }

    std::vector<char*> argv = spawnArgv(program, arguments);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // File actions run in the order they were added: standard output is already /dev/null when it
    // is copied to standard error, and the report end is in place on 3 before everything from 4
    // up, the original write end included, is closed.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (!options.keepStandardError)
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, writeEnd, kChildReportDescriptor);
    posix_spawn_file_actions_addclosefrom_np(&actions, kChildReportDescriptor + 1);
    sigset_t noSignals, allSignals;
    sigemptyset(&noSignals);
    sigfillset(&allSignals);
    // Blocked and ignored signals survive an exec, so both are reset for the child. Process group
    // 0 makes it the leader of a new group whose id is its own pid, which the kill of -child below
    // relies on.
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setsigdefault(&attributes, &allSignals);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    pid_t child = 0;
    const int started = ::posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(writeEnd);
    // The parent's copy of the write end is closed by now; while it stayed open, the read end
    // would never see end of file.
    if (started != 0)
    {
        ::close(readEnd);
        return run;
    }
    ::fcntl(readEnd, F_SETFL, ::fcntl(readEnd, F_GETFL) | O_NONBLOCK);

    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(std::max(0, options.timeLimitMs));
    bool pipeOpen = true;
    bool reaped = false;
    while (!reaped)
    {
        // The child is seen ended but left unreaped, so that its process
        // group cannot be taken by another process before it is killed.
        siginfo_t ended = {};
        const int seen = ::waitid(P_PID, id_t(child), &ended, WEXITED | WNOHANG | WNOWAIT);
        if (seen < 0 && errno != EINTR)
            break;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // With WNOHANG, waitid also returns 0 while the child is still running and leaves si_pid
        // at zero, so the pid is what tells the two apart.
        const bool finished = seen == 0 && ended.si_pid == child;
        if (finished || left <= 0)
        {
            ::kill(-child, SIGKILL);
            int status = 0;
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
            {
            }
            // The status counts only if the child was seen ended before the kill. Otherwise it
            // would normally show our own SIGKILL, so the run is recorded as timed out.
            if (finished)
                recordStatus(status, run);
            else
                run.end = ChildRun::End::TimedOut;
            reaped = true;
            break;
        }
        // Woken by the pipe at once; the end of the child is noticed within
        // a few milliseconds.
        const int wait = int(std::min<long long>(left, pipeOpen ? 20 : 2));
        if (pipeOpen)
        {
            pollfd ready = {readEnd, POLLIN, 0};
            if (::poll(&ready, 1, wait) > 0)
                pipeOpen = drain(readEnd, run.report, options.reportLimit);
        }
        else
        {
            ::usleep(useconds_t(wait) * 1000);
        }
    }
    // What the child wrote just before its end may still be in the pipe, as the loop leaves
    // without reading again.
    if (pipeOpen)
        drain(readEnd, run.report, options.reportLimit);
    ::close(readEnd);
    return run;
}

std::string describeChildEnd(const ChildRun& run)
{
    switch (run.end)
    {
    case ChildRun::End::Exited:
        return "exit code " + std::to_string(run.exitCode);
    case ChildRun::End::Signalled:
    {
        const char* name = ::strsignal(run.signalNumber);
        return "signal " + std::to_string(run.signalNumber) + (name ? std::string(" (") + name + ")" : "");
    }
    case ChildRun::End::TimedOut:
        return "timed out";
    case ChildRun::End::NotStarted:
        break;
    }
    return "could not be started";
}

bool writeChildReport(const void* bytes, size_t count)
{
    const char* next = static_cast<const char*>(bytes);
    while (count > 0)
    {
        const ssize_t written = ::write(kChildReportDescriptor, next, count);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        next += written;
        count -= size_t(written);
    }
    return true;
}

} // namespace zentor::platform
