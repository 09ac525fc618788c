/*
 * Makes the IPv4 UDP calls for the OSC client and holds the pointer that decides which network it
 * uses. While nothing is installed, getOSCClientNetwork falls back to one static POSIX object, so
 * its callers need no null check. The base class supplies a sendBatch that sends one datagram per
 * call and the loopback test, which the POSIX network keeps.
 */
#include "osc/OSCClientNetwork.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <atomic>
#include <cstdlib>
#include <sstream>

namespace zentor
{

size_t OSCClientNetwork::sendBatch(int socket, const OSCOutgoingDatagram* datagrams, size_t,
                                   const sockaddr_in& to)
{
    sendTo(socket, datagrams[0].bytes, datagrams[0].length, to);
    return 1;
}

bool OSCClientNetwork::namesThisMachine(const std::string& host, const in_addr& address)
{
    if ((ntohl(address.s_addr) >> 24) != 127)
        return false;
    if (const char* listed = std::getenv("TRUNEL_OSC_REMOTE_HOSTS"))
    {
        std::istringstream names(listed);
        // Compares the host as it was typed, case included, not its address.
        for (std::string name; names >> name;)
            if (name == host)
                return false;
    }
    return true;
}

namespace
{

class PosixNetwork : public OSCClientNetwork
{
public:
    bool resolve(const std::string& host, in_addr& address) override
    {
        addrinfo hints{};
        // Restricting the look-up to IPv4 is what makes the cast to sockaddr_in below valid.
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* found = nullptr;
        if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
            return false;
        address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
        freeaddrinfo(found);
        return true;
    }

    int makeSocket() override { return socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0); }

    bool bindAnyPort(int socket) override
    {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        local.sin_port = 0;
        return bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
    }

    ssize_t sendTo(int socket, const void* bytes, size_t length, const sockaddr_in& to) override
    {
        return sendto(socket, bytes, length, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }

    size_t sendBatch(int socket, const OSCOutgoingDatagram* datagrams, size_t count,
                     const sockaddr_in& to) override
    {
        mmsghdr messages[kOSCBatchDatagrams];
        iovec pieces[kOSCBatchDatagrams];
        const size_t taken = count < kOSCBatchDatagrams ? count : kOSCBatchDatagrams;
        for (size_t i = 0; i < taken; ++i)
        {
            pieces[i].iov_base = const_cast<void*>(datagrams[i].bytes);
            pieces[i].iov_len = datagrams[i].length;
            messages[i] = {};
            messages[i].msg_hdr.msg_name = const_cast<sockaddr_in*>(&to);
            messages[i].msg_hdr.msg_namelen = sizeof to;
            messages[i].msg_hdr.msg_iov = &pieces[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        // A failure is the first datagram's; the ones after it are tried again.
        const int sent = sendmmsg(socket, messages, unsigned(taken), 0);
        // With ten datagrams and an error at the fourth, sendmmsg returns 3. The next call starts
        // at the fourth; if it fails again the result is -1, and the 1 returned here steps past
        // it, so the caller's loop cannot stall.
        return sent > 0 ? size_t(sent) : 1;
    }

    void closeSocket(int socket) override { close(socket); }
};

std::atomic<OSCClientNetwork*> installed{nullptr};

} // namespace

OSCClientNetwork& posixOSCClientNetwork()
{
    static PosixNetwork network;
    return network;
}

void setOSCClientNetwork(OSCClientNetwork* network)
{
    // Pairs with the acquire load in getOSCClientNetwork: a thread that sees the pointer also sees
    // the object behind it set up.
    installed.store(network, std::memory_order_release);
}

OSCClientNetwork& getOSCClientNetwork()
{
    OSCClientNetwork* network = installed.load(std::memory_order_acquire);
    return network ? *network : posixOSCClientNetwork();
}

} // namespace zentor
