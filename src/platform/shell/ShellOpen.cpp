/*
 * Hands a target to xdg-open, either without waiting or by polling the child for a limited time to
 * learn whether it failed. xdgOpen goes through spawnDetached, while xdgOpenAndCheck forks by
 * itself and reads the exit status, leaving a child that is still running to a detached thread.
 */
#include "platform/shell/ShellOpen.h"

#include "platform/process/ProcessSpawn.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace zentor::platform
{

bool xdgOpen(const std::string& target)
{
    if (target.empty())
        return false;
    // xdg-open takes anything that begins with "-" as an option.
    const std::string argument = target[0] == '-' ? "./" + target : target;
    return spawnDetached("xdg-open", {argument}, true);
}

bool xdgOpenAndCheck(const std::string& target, int waitMs)
{
    if (target.empty())
        return false;
    const std::string argument = target[0] == '-' ? "./" + target : target;
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        setsid();
        for (int descriptor = 3; descriptor < 1024; ++descriptor)
            close(descriptor);
        execlp("xdg-open", "xdg-open", argument.c_str(), static_cast<char*>(nullptr));
        // Reached only when the exec failed. _exit skips the exit handlers and stream buffers
        // copied from the parent, which sees 127 as a failure.
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;)
    {
        int status = 0;
        // Asked before the deadline is looked at, so even a waitMs of 0 checks the child once.
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (ended < 0)
            return false;
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A browser kept in front of xdg-open: it opened.
    std::thread([child] { waitpid(child, nullptr, 0); }).detach();
    return true;
}

} // namespace zentor::platform
