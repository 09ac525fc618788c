#pragma once
// The patch reader's and writer's view of an OSC client that lives above the
// serializer: forwards each PatchOSCClient call to the client's operation of
// the same name. The program installs it over its OSC client; the client is
// not owned and outlives the adapter. GUI thread.

#include "serialization/PatchServices.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zentor
{

template <class Client> class PatchOSCClientFor : public PatchOSCClient
{
public:
    explicit PatchOSCClientFor(Client& client) : client(client) {}

    void getTargetIds(std::vector<int32_t>& out) override { client.getTargetIds(out); }
    void getModulesOfTarget(std::vector<std::string>& out, int32_t target) override
    {
        client.getModulesOfTarget(out, target);
    }
    bool getTarget(int32_t target, std::string& name, std::string& host, uint32_t& port) override
    {
        return client.getTarget(target, name, host, port);
    }
    bool addTarget(const std::string& name, const std::string& host, uint32_t port, bool sending,
                   int32_t& number) override
    {
        return client.addTarget(name, host, port, sending, number);
    }
    bool addModuleTarget(const std::string& id, int32_t target) override
    {
        return client.addModuleTarget(id, target);
    }

private:
    Client& client;
};

} // namespace zentor
