#pragma once
// The OSC modules' door to the server and the client
// (model/services/OSCModuleServices.h): free addresses go to the server singleton
// while it exists, sends to the client set here. The program installs one
// while the server exists.

#include "model/services/OSCModuleServices.h"

#include <atomic>

namespace zentor
{

class OSCClient;

class OSCModuleBridge : public OSCModuleServices
{
public:
    // At most this many arguments are sent; the rest are left off.
    static constexpr size_t kMaxArguments = 128;

    bool addUserAddress(const std::string& address, OSCCallback* receiver) override;
    bool removeUserAddress(const std::string& address, OSCCallback* receiver) override;
    void sendMessage(const std::string& moduleId, const std::string& address,
                     const OSCModuleArgument* arguments, size_t count) override;
    void sendModuleMessage(const Trunel& module, const std::string& name, const OSCModuleArgument* arguments,
                           size_t count) override;

    // The client messages go to; null sends nothing. Set it back to null
    // before the client is destroyed.
    void setClient(OSCClient* client) { sendingClient.store(client, std::memory_order_release); }

private:
    std::atomic<OSCClient*> sendingClient{nullptr};
};

} // namespace zentor
