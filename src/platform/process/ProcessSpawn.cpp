/*
 * Starts a program through posix_spawn in a session of its own and leaves a detached thread behind
 * to wait for it. The argument vector comes from spawnArgv, and a start that fails returns before
 * any thread is made.
 */
#include "platform/process/ProcessSpawn.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <thread>

extern char** environ;

namespace zentor::platform
{

// No string is copied, so program and arguments must outlive the spawn call that uses the result.
// Program "a" with the argument "b" gives "a", "b", null.
std::vector<char*> spawnArgv(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

bool spawnDetached(const std::string& program, const std::vector<std::string>& arguments, bool searchPath)
{
    if (program.empty())
        return false;
    std::vector<char*> argv = spawnArgv(program, arguments);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    if (posix_spawnattr_init(&attributes) != 0)
    {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    // Acts in the child only: files and sockets of the caller are not held open by a program that
    // may outlive it.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t noSignals, allSignals;
    sigemptyset(&noSignals);
    sigfillset(&allSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setsigdefault(&attributes, &allSignals);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

    pid_t pid = 0;
    const int result = searchPath
                           ? posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ)
                           : posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0)
        return false;

    std::thread(
        [pid]
        {
            int status = 0;
            // An ended child stays a zombie until it is waited for. The pid is captured by value
            // because spawnDetached may have returned long before.
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
            {
            }
        })
        .detach();
    return true;
}

} // namespace zentor::platform
