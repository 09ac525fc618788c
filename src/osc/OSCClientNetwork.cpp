#include "osc/OSCClientNetwork.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

namespace zentor
{

namespace
{

class PosixNetwork : public OSCClientNetwork
{
public:
    bool resolve(const std::string& host, in_addr& address) override
    {
        addrinfo hints{};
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
    installed.store(network, std::memory_order_release);
}

OSCClientNetwork& getOSCClientNetwork()
{
    OSCClientNetwork* network = installed.load(std::memory_order_acquire);
    return network ? *network : posixOSCClientNetwork();
}

} // namespace zentor
