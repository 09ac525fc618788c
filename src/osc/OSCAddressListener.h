#pragma once
// What the OSC server tells its listeners (the server windows) after each
// change of the module and parameter addresses. Module ids are the modules'
// unique ids; "/" names the root. GUI thread.

#include <string>

namespace zentor
{

class OSCAddressListener
{
public:
    virtual ~OSCAddressListener() = default;
    virtual void onModuleAdded(const std::string& parentId, const std::string& moduleId,
                               const std::string& name) = 0;
    virtual void onModuleRemoved(const std::string& moduleId) = 0;
    virtual void onModuleRenamed(const std::string& moduleId, const std::string& name) = 0;
    virtual void onMethodAdded(const std::string& moduleId, const std::string& method) = 0;
    virtual void onMethodRemoved(const std::string& moduleId, const std::string& method) = 0;
    virtual void onMethodRenamed(const std::string& moduleId, const std::string& oldName,
                                 const std::string& newName) = 0;
};

} // namespace zentor
