/*
 * Passes parameter and module events on to OSC: changed values go to the client held in an atomic
 * pointer, while address and rename events go to the server. The two paths are independent, so
 * values can be sent while the server is stopped. A call meant for the server looks it up afresh
 * and is dropped when it does not run.
 */
#include "osc/OSCParameterSink.h"

#include "model/module/Trunel.h"
#include "model/parameters/ParameterSource.h"
#include "osc/OSCClient.h"
#include "osc/OSCServer.h"

#include <string>
#include <vector>

namespace zentor
{

namespace
{

// The running server, or null: nothing makes it here.
OSCServer* runningServer()
{
    return OSCServer::exists() && OSCServer::instance().isRunning() ? &OSCServer::instance() : nullptr;
}

// Each OSC method of the module, with the running server and the module's
// trunel; the server, null when it does not run or the module is no trunel.
template <class Step> OSCServer* eachModuleOSCMethod(ParameterSource* module, Step step)
{
    OSCServer* server = runningServer();
    Trunel* trunel = module ? module->asTrunel() : nullptr;
    if (!server || !trunel)
        return nullptr;
    // The names are gathered before the first step, so a step that changes the tree does not
    // disturb the list being walked.
    std::vector<std::string> methods;
    trunel->getOSCMethods(methods);
    for (const std::string& method : methods)
        step(*server, *trunel, method);
    return server;
}

} // namespace

void OSCParameterSink::sendParameter(Parameter* parameter)
{
    // One load serves both the test and the call, so a setClient(null) in between cannot turn the
    // pointer null here. Acquire pairs with the release store in setClient.
    if (OSCClient* client = sendingClient.load(std::memory_order_acquire))
        client->sendParameter(parameter);
}

void OSCParameterSink::addParameterAddress(Parameter* parameter)
{
    if (OSCServer* server = runningServer())
        server->addParameterAddress(parameter);
}

void OSCParameterSink::removeParameterAddress(Parameter* parameter)
{
    if (OSCServer* server = runningServer())
        server->removeParameterAddress(parameter);
}

void OSCParameterSink::addTrunelMethods(ParameterSource* module)
{
    eachModuleOSCMethod(module, [](OSCServer& server, Trunel& trunel, const std::string& method)
                        { server.addModuleMethod(trunel.getUID(), method, &trunel); });
}

void OSCParameterSink::removeTrunelMethods(ParameterSource* module)
{
    // The methods go first, then the container that held them. For a null module, or one that is
    // no trunel, neither is touched.
    if (OSCServer* server =
            eachModuleOSCMethod(module, [](OSCServer& running, Trunel& trunel, const std::string& method)
                                { running.removeModuleMethod(trunel.getUID(), method); }))
        server->removeModuleAddresses(module);
}

void OSCParameterSink::removeTrunel(ParameterSource* module)
{
    if (OSCServer* server = runningServer())
        server->removeModuleAddresses(module);
}

void OSCParameterSink::nameChanged(NamedObject* object, const std::string& oldName,
                                   const std::string& newName)
{
    if (OSCServer* server = runningServer())
        server->nameChanged(object, oldName, newName);
}

} // namespace zentor
