/*
 * Receives UDP datagrams and hands each to acceptOSCPacket, which reaches the address tree under
 * the server's lock. The run opens the socket, publishes the port, receives until an exit request
 * or a failed poll, then closes the socket and flushes the logs. While idle it sleeps in poll on
 * both the socket and an eventfd, and die sets the exit flag and writes to the eventfd to wake it.
 */
#include "osc/OSCThread.h"

#include "foundation/Log.h"
#include "foundation/ScopedLock.h"
#include "osc/OSCArguments.h"
#include "osc/OSCLogLimiter.h"
#include "osc/OSCPacket.h"
#include "osc/OSCServer.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zentor
{

namespace
{

// The server lock as the receiving thread takes it for each message: after
// any change of the tree that waits for it.
class ServerTree : public Lockable
{
public:
    explicit ServerTree(OSCServer& server) : server(server) {}
    bool isValid() const override { return server.getLock().isValid(); }
    // The one call that is not passed straight through. With a plain lock, a packet of many
    // messages could retake the mutex again and again ahead of a thread that wants to change the
    // tree.
    bool lock() override { return server.getLock().takeAfterWaiters(); }
    bool tryLock() override { return server.getLock().tryLock(); }
    bool unlock() override { return server.getLock().unlock(); }

private:
    OSCServer& server;
};

OSCLogLimiter& overBudgetLog()
{
    // Not deleted here, so no destructor at program exit can take it from a receiving thread that
    // still logs.
    static OSCLogLimiter* limiter = new OSCLogLimiter('E', "OSC packets over their matching budget");
    return *limiter;
}

} // namespace

OSCThreadControl::OSCThreadControl() : wakeDescriptor(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

// Runs when the last owner lets go. The server keeps its share while it calls die, so the
// descriptor is still open even if the thread has already ended.
OSCThreadControl::~OSCThreadControl()
{
    if (wakeDescriptor >= 0)
        close(wakeDescriptor);
}

OSCThread::OSCThread(std::shared_ptr<OSCThreadControl> control)
    : control(std::move(control)), buffer(kOSCReceiveBufferSize)
{
    logInfo("OSCThread::OSCThread()");
    setPriority(50);
}

// The thread's own share of the control block is released after this body, so the block outlives
// the store below even if the server drops its share at once.
OSCThread::~OSCThread()
{
    logInfo("OSCThread::~OSCThread()");
    // The last touch of anything the server or a test may tear down next.
    control->done.store(true, std::memory_order_release);
}

void OSCThread::die(OSCThreadControl& control)
{
    logInfo("OSCThread::die() in");
    // The flag is set before the wake-up, so the woken thread finds it. The eventfd is not read
    // anywhere in the loop and stays readable, so a request made before the thread reaches poll is
    // not lost.
    control.exitRequested.store(true, std::memory_order_release);
    // An eventfd takes its count as an 8-byte integer, hence the type.
    uint64_t one = 1;
    if (control.wakeDescriptor < 0 || write(control.wakeDescriptor, &one, sizeof one) != sizeof one)
        logErrorLine() << "OSCThread::die: could not wake the thread: " << std::strerror(errno);
    logInfo("OSCThread::die() out");
}

bool OSCThread::openSocket()
{
    socketDescriptor = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socketDescriptor < 0)
    {
        // Copied at once, since the logging below may itself change errno.
        int error = errno;
        logErrorLine() << "OSCServer socket creation failed: " << socketDescriptor << " with error " << error
                       << " (" << std::strerror(error) << ")";
        return false;
    }
    // Checked before the cast to 16 bits, which would otherwise wrap: 70000 would quietly become
    // port 4464.
    if (control->port < 0 || control->port > 65535)
    {
        logErrorLine() << "unable to bind OSCServer port: " << control->port << " with error " << EINVAL
                       << " (" << std::strerror(EINVAL) << ")";
        close(socketDescriptor);
        socketDescriptor = -1;
        return false;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<uint16_t>(control->port));
    local.sin_addr = control->address;
    if (bind(socketDescriptor, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
    {
        int error = errno;
        logErrorLine() << "unable to bind OSCServer port: " << control->port << " with error " << error
                       << " (" << std::strerror(error) << ")";
        close(socketDescriptor);
        socketDescriptor = -1;
        return false;
    }
    // With port 0 the system picks the port at bind, so the real one has to be asked for; it comes
    // back in network byte order.
    socklen_t length = sizeof local;
    if (getsockname(socketDescriptor, reinterpret_cast<sockaddr*>(&local), &length) == 0)
        localPort = ntohs(local.sin_port);
    return true;
}

uint32_t OSCThread::run()
{
    logInfo("OSCThread::entry()");
    if (!openSocket())
    {
        control->failed.store(true, std::memory_order_release);
        control->server->threadDied();
        return 1;
    }
    const int port = localPort;
    logInfoLine() << "OSCThread started on port " << port;
    if (control->address.s_addr != htonl(INADDR_LOOPBACK))
    {
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &control->address, text, sizeof text);
        logInfoLine() << "OSC server listening on " << text << ":" << port
                      << "; any host that reaches it can drive the program";
    }
    // Published after the start-up lines, so that whoever waits for the port
    // finds them written.
    control->boundPort.store(port, std::memory_order_release);
    receiveLoop();
    if (close(socketDescriptor) != 0)
        logErrorLine() << "closesocket failed with: " << errno;
    socketDescriptor = -1;
    flushOSCArgumentLogs();
    overBudgetLog().flush();
    uint64_t oversized = control->oversized.load(std::memory_order_relaxed);
    if (oversized > 0)
        logInfoLine() << "OSCThread dropped " << oversized << " datagrams over " << kOSCReceiveBufferSize
                      << " bytes";
    logInfo("OSCServer exited");
    // Past openSocket only a failed poll sets this flag, so a requested exit returns 0 and a
    // broken loop 1.
    bool failed = control->failed.load(std::memory_order_acquire);
    if (failed)
        control->server->threadDied();
    return failed ? 1 : 0;
}

void OSCThread::receiveLoop()
{
    pollfd watched[2] = {{socketDescriptor, POLLIN, 0}, {control->wakeDescriptor, POLLIN, 0}};
    OSCServer& server = *control->server;
    ServerTree tree(server);
    OSCTreeAccess treeAccess;
    treeAccess.lock = &tree;
    // The root is handed over as a function, not as a pointer, so that it can be read once the
    // lock is held. The lambda captures nothing and gets the server through context.
    treeAccess.root = [](void* context) -> const OSCContainer*
    { return static_cast<OSCServer*>(context)->getRoot(); };
    treeAccess.context = &server;
    while (!control->exitRequested.load(std::memory_order_acquire))
    {
        // There is no timeout: without a datagram, a wake-up or a signal the thread sleeps on.
        int ready = poll(watched, 2, -1);
        if (ready < 0)
        {
            // A signal that interrupts poll is no failure; the loop looks at the exit flag and
            // waits again.
            if (errno == EINTR)
                continue;
            if (control->exitRequested.load(std::memory_order_acquire))
            {
                logInfo("OSCThread::Entry() select detached due to exit flag");
            }
            else
            {
                logError("OSCThread select failed");
                control->failed.store(true, std::memory_order_release);
            }
            return;
        }
        // Drains what is waiting, looking at the exit flag between datagrams.
        while (!control->exitRequested.load(std::memory_order_acquire))
        {
            OSCReturnAddress sender;
            // recvfrom reads this as the room available and overwrites it with the size used, so
            // it is set anew for each datagram.
            sender.length = sizeof sender.address;
            sender.socket = socketDescriptor;
            // MSG_TRUNC returns the datagram's full length even when the buffer holds only part of
            // it, which is what reveals an oversized one. MSG_DONTWAIT ends the draining instead
            // of blocking when the queue is empty.
            ssize_t received =
                recvfrom(socketDescriptor, buffer.data(), buffer.size(), MSG_TRUNC | MSG_DONTWAIT,
                         reinterpret_cast<sockaddr*>(&sender.address), &sender.length);
            // Usually this means the queue is empty; other receive errors also lead back to poll.
            if (received < 0)
                break;
            // An empty datagram is legal in UDP and does not mean that the sender has closed, so
            // draining goes on.
            if (received == 0)
                continue;
            // A datagram of exactly the buffer's size is still whole. A longer one has lost its
            // tail and is counted and dropped rather than parsed.
            if (size_t(received) > buffer.size())
            {
                control->oversized.fetch_add(1, std::memory_order_relaxed);
                continue;
            }
            // The packet is dealt with before the next receive, which reuses the same buffer.
            const OSCPacketResult result =
                acceptOSCPacket(treeAccess, buffer.data(), size_t(received), &sender, oscUnmatchedMessage);
            if (result.overBudget > 0)
                overBudgetLog().log("OSC packet over its matching budget: messages dropped ",
                                    result.overBudget);
        }
    }
}

} // namespace zentor
