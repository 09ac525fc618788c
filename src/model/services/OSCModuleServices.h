#pragma once
// What the OSC modules need of the OSC server and client, as one small
// interface: free addresses on the server, and the two sends of the client.
// The program installs the OSC side's implementation at start-up and removes
// it before the server and client go; tests install a recording fake. With
// nothing installed, addresses are not taken and sends go nowhere.

#include <cstddef>
#include <cstdint>
#include <string>

namespace zentor
{

class OSCCallback;
class Trunel;

// One argument of an outgoing message: kind 0 float, 1 text, 2 and 3
// integer. text stays valid during the send call.
struct OSCModuleArgument
{
    enum Kind : int32_t
    {
        Float = 0,
        Text = 1,
        Integer = 3
    };

    int32_t kind = Float;
    float floatValue = 0.0f;
    const char* text = nullptr;
    int32_t integerValue = 0;
};

class OSCModuleServices
{
public:
    virtual ~OSCModuleServices() = default;
    // A free address ("synth/freq", no leading "/") whose messages reach the
    // receiver on the server's receiving thread; false when the server cannot
    // take it. Once removeUserAddress returns, no delivery to the receiver
    // through that address runs or can start. GUI thread.
    virtual bool addUserAddress(const std::string& address, OSCCallback* receiver) = 0;
    virtual bool removeUserAddress(const std::string& address, OSCCallback* receiver) = 0;
    // One message under the address as given, to every target of the module.
    // Any thread, the processing thread too: allocates nothing, takes no
    // blocking lock.
    virtual void sendMessage(const std::string& moduleId, const std::string& address,
                             const OSCModuleArgument* arguments, size_t count) = 0;
    // One message under the module's address and the name, the same way.
    virtual void sendModuleMessage(const Trunel& module, const std::string& name,
                                   const OSCModuleArgument* arguments, size_t count) = 0;
};

// The installed services or null. Install before other threads use them and
// remove after they stopped; reading is safe from any thread.
void setOSCModuleServices(OSCModuleServices* services);
OSCModuleServices* getOSCModuleServices();

} // namespace zentor
