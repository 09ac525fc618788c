#pragma once
// The OSC server's receiving thread: binds one IPv4 UDP socket, waits in
// poll on it and on an eventfd that wakes it to stop, receives each datagram
// into its one buffer and hands it to the packet parser under the server
// lock. Datagrams over the buffer's size are dropped. The thread deletes
// itself when it ends; the state it shares with the server lives in
// OSCThreadControl, which both hold, and its last act is to set done.

#include "foundation/ThreadDetached.h"

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace zentor
{

class OSCServer;

struct OSCThreadControl
{
    OSCThreadControl();
    ~OSCThreadControl();
    OSCThreadControl(const OSCThreadControl&) = delete;
    OSCThreadControl& operator=(const OSCThreadControl&) = delete;

    OSCServer* server = nullptr;
    int port = 0;
    in_addr address{};
    int wakeDescriptor = -1;
    std::atomic<bool> exitRequested{false};
    std::atomic<bool> failed{false};
    // Set by the thread object's destructor, after its last log line.
    std::atomic<bool> done{false};
    // The port the socket is bound to; 0 until bound and the thread's
    // start-up lines are written.
    std::atomic<int> boundPort{0};
    // Datagrams dropped for being larger than the buffer.
    std::atomic<uint64_t> oversized{0};
};

class OSCThread : public ThreadDetached
{
public:
    explicit OSCThread(std::shared_ptr<OSCThreadControl> control);
    ~OSCThread() override;

    // The stopping thread: asks the thread to end and wakes it. The caller
    // then waits for control->done.
    static void die(OSCThreadControl& control);

protected:
    uint32_t run() override;

private:
    bool openSocket();
    void receiveLoop();

    std::shared_ptr<OSCThreadControl> control;
    std::vector<char> buffer;
    int socketDescriptor = -1;
    int localPort = 0;
};

} // namespace zentor
