/*
 * Supplies the group and plug-in factories with folders and an error routine taken from the
 * application state. The group folders are set at construction, while a plug-in factory is built
 * on request and only if its probe program can be run.
 */
#include "app/startup/AppFactoryEnvironment.h"

#include "app/startup/ApplicationServices.h"
#include "app/startup/ApplicationState.h"
#include "factory_groups/GroupFactory.h"
#include "foundation/Log.h"
#include "plugins/vst2/VSTFactory.h"
#include "plugins/vst3/VST3Factory.h"

#include <unistd.h>

namespace zentor
{

AppFactoryEnvironment::AppFactoryEnvironment(const ApplicationState& state) : state(state)
{
    std::string perUser;
    std::string allUsers;
    state.getDataDirectory(0, &perUser);
    state.getDataDirectory(1, &allUsers);
    // Set here so that the folders are known before getGroupFactory can be called on this object.
    GroupFactory::setDataFolders(perUser, allUsers);
}

TrunelFactory* AppFactoryEnvironment::getGroupFactory()
{
    // The caller gets a shared object it does not own; destroyGroupFactory ends it.
    return &GroupFactory::instance();
}

void AppFactoryEnvironment::destroyGroupFactory()
{
    GroupFactory::destroy();
}

namespace
{

// The setup of a plug-in factory with its probe program; false (logged)
// when the program is missing.
bool pluginFactorySetup(const ApplicationState& state, const char* probe, const char* kind,
                        PluginFactorySetup& setup)
{
    state.getDataDirectory(0, &setup.dataFolder);
    setup.baseFolder = state.baseDirectory();
    setup.probeProgram = setup.baseFolder + "/" + probe;
    // X_OK asks for execute permission, so a file that is present but not executable counts as
    // missing too.
    if (::access(setup.probeProgram.c_str(), X_OK) != 0)
    {
        logError(std::string("No ") + kind + " plugins: the probe program " + setup.probeProgram +
                 " is missing");
        return false;
    }
    setup.showError = [](const std::string& text, bool quiet) { showError(text, quiet); };
    return true;
}

} // namespace

std::unique_ptr<TrunelFactory> AppFactoryEnvironment::makeVSTFactory()
{
    PluginFactorySetup setup;
    if (!pluginFactorySetup(state, "trunel-vst-probe", "VST", setup))
        return nullptr;
    return std::make_unique<VSTFactory>(std::move(setup));
}

std::unique_ptr<TrunelFactory> AppFactoryEnvironment::makeVST3Factory()
{
    PluginFactorySetup setup;
    if (!pluginFactorySetup(state, "trunel-vst3-probe", "VST3", setup))
        return nullptr;
    return std::make_unique<VST3Factory>(std::move(setup));
}

void AppFactoryEnvironment::addVSTTypeAliases(TrunelFactory& vstFactory,
                                              std::map<std::string, TypeAlias>& table)
{
    // Another kind of factory leaves the table as it is; a VSTFactory's aliases replace entries
    // with the same identifier.
    if (auto* factory = dynamic_cast<VSTFactory*>(&vstFactory))
        for (const auto& [identifier, alias] : factory->addTypeAliases())
            table[identifier] = alias;
}

} // namespace zentor
