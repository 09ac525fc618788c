/*
 * Owns the objects through which the plug-in factory makes and lists module plug-ins, and
 * registers them there as plain pointers. One file-level holder keeps them alive while they are
 * registered. Installing removes an earlier set first, and uninstalling clears the factory's
 * pointers before the holder is freed.
 */
#include "plugins/module/ModulePluginHosting.h"

#include "factory/PluginLibraryLister.h"
#include "platform/paths/ProgramFile.h"
#include "plugins/module/ChildPluginLister.h"
#include "plugins/module/TrunelPlug.h"

#include <memory>

namespace zentor
{
namespace
{

struct Installed
{
    TrunelPlugMaker maker;
    LocalChildRunner runner;
    // Refers to runner, so it is declared after it and destroyed before it.
    std::unique_ptr<ChildPluginLister> lister;
};

std::unique_ptr<Installed> installed;

} // namespace

Trunel* TrunelPlugMaker::makeTrunelPlug(const std::string& identifier, const std::string& displayName,
                                        const std::string& libraryPath)
{
    return new TrunelPlug(identifier, displayName, libraryPath);
}

std::string defaultPluginListerPath()
{
    const std::string program = platform::programFilePath();
    const size_t slash = program.rfind('/');
    // "/opt/z/app" gives "/opt/z"; a path without a slash gives the current folder.
    const std::string folder = slash == std::string::npos ? std::string(".") : program.substr(0, slash);
    return folder + "/trunel-plugin-lister";
}

void installModulePluginHosting(const std::string& listerProgram)
{
    uninstallModulePluginHosting();
    installed = std::make_unique<Installed>();
    installed->lister = std::make_unique<ChildPluginLister>(
        listerProgram.empty() ? defaultPluginListerPath() : listerProgram, installed->runner);
    setPluginModuleMaker(&installed->maker);
    setPluginLibraryLister(installed->lister.get());
}

void uninstallModulePluginHosting()
{
    if (!installed)
        return;
    setPluginModuleMaker(nullptr);
    setPluginLibraryLister(nullptr);
    installed.reset();
}

} // namespace zentor
