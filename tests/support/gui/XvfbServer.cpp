/*
 * Starts Xvfb in a child process and learns its display number through a pipe. The child keeps
 * only the write end, the constructor reads digits until a newline, and the destructor terminates
 * the server and reaps it.
 */
#include "support/gui/XvfbServer.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zentor::test
{

namespace
{

[[noreturn]] void runServer(int reportFd, const std::string& screen, pid_t parent)
{
    // The server must not outlive a test program that crashed.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A parent that died before prctl ran sends no death signal; the child then has another
    // parent, which this catches.
    if (getppid() != parent)
        _exit(127);
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0)
    {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
    }
    const std::string fd = std::to_string(reportFd);
    const char* arguments[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen",  "0",
                               screen.c_str(), "-nolisten",  "tcp",      "-noreset", nullptr};
    execvp("Xvfb", const_cast<char* const*>(arguments));
    _exit(127);
}

} // namespace

XvfbServer::XvfbServer(const std::string& screen)
{
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    const pid_t parent = getpid();
    pid = fork();
    if (pid < 0)
    {
        close(report[0]);
        close(report[1]);
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    }
    if (pid == 0)
    {
        close(report[0]);
        // The write end is the one descriptor the server keeps.
        fcntl(report[1], F_SETFD, 0);
        runServer(report[1], screen, parent);
    }
    // Without this copy a server that exits early ends the pipe, and read() returns 0 at once.
    close(report[1]);

    std::string number;
    bool complete = false;
    while (!complete)
    {
        // The 20 s limit holds for each byte, not for the whole number.
        pollfd wait{report[0], POLLIN, 0};
        const int ready = poll(&wait, 1, 20000);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char c;
        const ssize_t got = read(report[0], &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        // "99" and a newline give ":99"; a newline before the first digit is skipped.
        if (c == '\n')
            complete = !number.empty();
        else
            number += c;
    }
    close(report[0]);
    if (!complete)
    {
        // A constructor that throws gets no destructor call, so the child is ended and reaped
        // here.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
        throw std::runtime_error("Xvfb did not report a display (is the xvfb package installed?)");
    }
    name = ":" + number;
}

XvfbServer::~XvfbServer()
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
}

} // namespace zentor::test
