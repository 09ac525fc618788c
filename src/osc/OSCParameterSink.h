#pragma once
// The OSC side of the parameter code (model/parameters/ParameterServices.h): the
// address calls go to the OSC server's module and parameter addresses, and
// renames of modules and parameters reach the server through the rename
// broadcaster. The program installs one while the server exists.
//
// GUI thread, except sendParameter (any thread that fired an update).

#include "foundation/NamedObject.h"
#include "model/parameters/ParameterServices.h"

#include <atomic>

namespace zentor
{

class OSCClient;

class OSCParameterSink : public OscParameterSink, public NameChangeListener
{
public:
    void sendParameter(Parameter* parameter) override;
    void addParameterAddress(Parameter* parameter) override;
    void removeParameterAddress(Parameter* parameter) override;
    void addTrunelMethods(ParameterSource* module) override;
    // Also removes the module's container: a module without registered
    // parameters is never asked to remove it.
    void removeTrunelMethods(ParameterSource* module) override;
    void removeTrunel(ParameterSource* module) override;

    void nameChanged(NamedObject* object, const std::string& oldName, const std::string& newName) override;

    // The client parameter changes go to; null sends nothing. Set it before
    // the client is destroyed back to null.
    void setClient(OSCClient* client) { sendingClient.store(client, std::memory_order_release); }

private:
    std::atomic<OSCClient*> sendingClient{nullptr};
};

} // namespace zentor
