/*
 * Implements two probes on Linux calls: an inotify watch on one file and a loopback listener with
 * a thread of its own. A failed system call throws nothing; it leaves watch at -1 or port at 0,
 * which the tests ask for first.
 */
#include "AccessProbes.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zentor::test
{

FileOpenWatch::FileOpenWatch(const std::string& path)
{
    fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd >= 0)
        watch = inotify_add_watch(fd, path.c_str(), IN_OPEN | IN_ACCESS);
}

FileOpenWatch::~FileOpenWatch()
{
    if (fd >= 0)
        close(fd);
}

bool FileOpenWatch::touched()
{
    // The descriptor does not block, so an empty queue reads as untouched. Events read are taken
    // out: a later call tells of later touches.
    alignas(inotify_event) char events[4096];
    return fd >= 0 && read(fd, events, sizeof events) > 0;
}

ConnectionCounter::ConnectionCounter()
{
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 8) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    // bind() was given port 0, so the system chose a free one.
    port = ntohs(address.sin_port);
    server = std::thread([this] { serve(); });
}

ConnectionCounter::~ConnectionCounter()
{
    // The thread polls the listener, so it must end before close(). Its poll waits 20 ms at most,
    // which keeps the join short.
    stopping = true;
    if (server.joinable())
        server.join();
    if (listener >= 0)
        close(listener);
}

std::string ConnectionCounter::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

void ConnectionCounter::serve()
{
    while (!stopping)
    {
        pollfd waiting{listener, POLLIN, 0};
        if (poll(&waiting, 1, 20) <= 0)
            continue;
        const int client = accept(listener, nullptr, nullptr);
        if (client >= 0)
        {
            ++accepted;
            close(client);
        }
    }
}

} // namespace zentor::test
