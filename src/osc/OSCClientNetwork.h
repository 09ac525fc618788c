#pragma once
// What the OSC client asks of the network: host-name resolution and IPv4 UDP
// sockets. The installed one is POSIX (getaddrinfo, socket, bind, sendto,
// sendmmsg); tests install their own to count the calls, to answer look-ups
// without leaving the machine and to see datagrams meant for other hosts.
//
// Targets are opened on the GUI thread; sendTo and sendBatch run on the
// sending thread.

#include <netinet/in.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace zentor
{

// Datagrams one batch of the sending thread holds, and one sendBatch call
// sends, at most.
constexpr size_t kOSCBatchDatagrams = 64;

struct OSCOutgoingDatagram
{
    const void* bytes;
    size_t length;
};

class OSCClientNetwork
{
public:
    virtual ~OSCClientNetwork() = default;
    // The first IPv4 address of the host; false when it does not resolve.
    virtual bool resolve(const std::string& host, in_addr& address) = 0;
    // A UDP socket, or -1 with errno set.
    virtual int makeSocket() = 0;
    // Binds the socket to any local address and port 0; false with errno set.
    virtual bool bindAnyPort(int socket) = 0;
    // One datagram; the result of the send.
    virtual ssize_t sendTo(int socket, const void* bytes, size_t length, const sockaddr_in& to) = 0;
    // Datagrams in order, from count > 0; how many of the first it dealt
    // with, at least one (a failed send counts, as sendTo's result is not
    // looked at). This one sends the first through sendTo.
    virtual size_t sendBatch(int socket, const OSCOutgoingDatagram* datagrams, size_t count,
                             const sockaddr_in& to);
    virtual void closeSocket(int socket) = 0;
    // Whether the host, resolved to the address, is this machine: an address
    // in 127/8, unless the host is listed (blank-separated) in the
    // environment variable TRUNEL_OSC_REMOTE_HOSTS, which tests use to take a
    // loopback name for another machine.
    virtual bool namesThisMachine(const std::string& host, const in_addr& address);
};

// The POSIX network, installed unless a test installs another.
OSCClientNetwork& posixOSCClientNetwork();
// Not owned; null puts the POSIX one back. Install before targets open.
void setOSCClientNetwork(OSCClientNetwork* network);
OSCClientNetwork& getOSCClientNetwork();

} // namespace zentor
