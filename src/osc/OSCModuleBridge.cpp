/*
 * Passes the OSC requests of modules on to the server singleton and to the client set in the
 * bridge. Address calls return false when no server exists, otherwise the server's own answer.
 * Both send methods load the client pointer, then share sendConverted, which copies the arguments
 * into an array on the stack and runs the lambda that picks the client call.
 */
#include "osc/OSCModuleBridge.h"

#include "osc/OSCClient.h"
#include "osc/OSCServer.h"

#include <algorithm>

namespace zentor
{
namespace
{

// Fills out (room for kMaxArguments) and returns the count used.
size_t toSendArguments(const OSCModuleArgument* arguments, size_t count, OSCSendArgument* out)
{
    // The caller's array has kMaxArguments entries, so this cap keeps the loop inside it: a count
    // of 200 fills 128.
    const size_t used = std::min(count, OSCModuleBridge::kMaxArguments);
    for (size_t i = 0; i < used; ++i)
    {
        out[i].kind = arguments[i].kind;
        out[i].floatValue = arguments[i].floatValue;
        out[i].text = arguments[i].text;
        out[i].integerValue = arguments[i].integerValue;
    }
    return used;
}

// The arguments converted for the client and handed with it to send;
// nothing without a client.
template <class Send>
void sendConverted(OSCClient* client, const OSCModuleArgument* arguments, size_t count, Send send)
{
    if (!client)
        return;
    OSCSendArgument converted[OSCModuleBridge::kMaxArguments];
    const size_t used = toSendArguments(arguments, count, converted);
    // The array lives only until this call returns, so the arguments have to be used up within
    // send.
    send(*client, converted, used);
}

} // namespace

bool OSCModuleBridge::addUserAddress(const std::string& address, OSCCallback* receiver)
{
    if (!OSCServer::exists())
        return false;
    return OSCServer::instance().addUserMethod(address, receiver);
}

bool OSCModuleBridge::removeUserAddress(const std::string& address, OSCCallback* receiver)
{
    if (!OSCServer::exists())
        return false;
    return OSCServer::instance().removeUserMethod(address, receiver);
}

void OSCModuleBridge::sendMessage(const std::string& moduleId, const std::string& address,
                                  const OSCModuleArgument* arguments, size_t count)
{
    // One load serves both the null test and the call, so a setClient in between cannot swap the
    // pointer halfway. Acquire pairs with the release store there.
    sendConverted(sendingClient.load(std::memory_order_acquire), arguments, count,
                  [&](OSCClient& client, const OSCSendArgument* converted, size_t used)
                  { client.sendMessage(moduleId, address, converted, used); });
}

void OSCModuleBridge::sendModuleMessage(const Trunel& module, const std::string& name,
                                        const OSCModuleArgument* arguments, size_t count)
{
    sendConverted(sendingClient.load(std::memory_order_acquire), arguments, count,
                  [&](OSCClient& client, const OSCSendArgument* converted, size_t used)
                  { client.sendModuleMessage(module, name, converted, used); });
}

} // namespace zentor
