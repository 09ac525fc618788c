#pragma once
// Makes the module of a module plug-in type (the plug-in hosting subsystem's
// TrunelPlug), which takes the identifier as its type identifier and the
// display name as its type display name, keeps the library path, and loads
// the library itself when it is initialised. The hosting subsystem installs
// its maker at start-up; without one the plug-in factory lists the types it
// finds but makes no module. Tests install recording fakes. GUI thread.

#include <string>

namespace zentor
{

class Trunel;

class PluginModuleMaker
{
public:
    virtual ~PluginModuleMaker() = default;
    // A new module owned by the caller, or null.
    virtual Trunel* makeTrunelPlug(const std::string& identifier, const std::string& displayName,
                                   const std::string& libraryPath) = 0;
};

// Not owned; null removes it.
void setPluginModuleMaker(PluginModuleMaker* maker);
PluginModuleMaker* getPluginModuleMaker();

} // namespace zentor
