#pragma once
// What the program installs at start-up so that module plug-ins list and
// load: the maker of TrunelPlug modules for the plug-in factory, and the
// lister that asks each library for its types in a child process. GUI thread.

#include "factory/PluginModuleMaker.h"

#include <string>

namespace zentor
{

class TrunelPlugMaker : public PluginModuleMaker
{
public:
    Trunel* makeTrunelPlug(const std::string& identifier, const std::string& displayName,
                           const std::string& libraryPath) override;
};

// The lister program beside the running program: "trunel-plugin-lister".
std::string defaultPluginListerPath();

// Installs the maker and a child lister of that program (the default path
// when empty); uninstall restores the factory's defaults.
void installModulePluginHosting(const std::string& listerProgram = std::string());
void uninstallModulePluginHosting();

} // namespace zentor
