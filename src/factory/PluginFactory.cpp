#include "factory/PluginFactory.h"

#include "factory/InstanceNaming.h"
#include "factory/PluginLibraryLister.h"
#include "factory/PluginModuleMaker.h"
#include "factory/TrunelPluginInterface.h"
#include "foundation/FileUtilities.h"
#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "model/module/Trunel.h"
#include "platform/library/SharedLibrary.h"

#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include <sys/stat.h>

namespace zentor
{
namespace
{

bool isFolder(const std::string& path)
{
    struct stat status
    {
    };
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// A field's text up to its first zero byte, never past the field.
std::string fieldText(const char* field)
{
    const void* end = std::memchr(field, 0, kTrunelInfoFieldSize);
    const std::size_t length = end ? static_cast<std::size_t>(static_cast<const char*>(end) - field)
                                   : std::size_t(kTrunelInfoFieldSize);
    return std::string(field, length);
}

} // namespace

PluginFactory::PluginFactory()
{
    scanPlugins();
}

PluginFactory::~PluginFactory()
{
    clear();
}

std::string PluginFactory::pluginsFolder()
{
    std::string base;
    Prefs::readString(SettingsKeys::Application_baseDir_x64, &base);
    return base + "/plugins";
}

void PluginFactory::scanPlugins()
{
    const std::string folder = pluginsFolder();
    if (!isFolder(folder))
        return;
    std::set<std::string> paths;
    findFilesRecursive(folder, std::string("*") + platform::SharedLibrary::suffix(), paths);
    for (const std::string& path : paths)
        scanLibrary(path);
}

namespace
{

// Writes the scan's log lines for each step of a listing and keeps the types.
class ScanReport : public PluginListingReport
{
public:
    explicit ScanReport(const std::string& path) : path(path) {}

    void notLoaded(const std::string& reason) override
    {
        logErrorLine() << path << " is not a Trunel plugin1! ";
        logError(reason);
    }
    void noEntryPoints(const std::string& reason) override
    {
        logErrorLine() << path << " is not a Trunel plugin2! ";
        logError(reason);
    }
    void beforeCount() override { logInfo("before queriying numTrunels"); }
    void counted(uint32_t count) override { logInfoLine() << count << " trunels"; }
    void beforeFill(uint32_t index) override { logInfoLine() << "before filling info: " << index; }
    void filled(uint32_t index, int32_t result, const TrunelInfo& info) override
    {
        if (result != 0)
        {
            logError("fillTrunelInfo failed");
            return;
        }
        logInfoLine() << "back from filling info: " << index;
        found.emplace_back(fieldText(info.identifier), fieldText(info.displayName), fieldText(info.menuPath),
                           std::string(), 0);
    }
    void failed(const std::string& how) override
    {
        logErrorLine() << path << " is not a Trunel plugin1! " << how;
        found.clear();
    }

    const std::string& path;
    std::vector<TrunelDescription> found;
};

} // namespace

void PluginFactory::scanLibrary(const std::string& path)
{
    logInfoLine() << "attempting to load: " << path;
    ScanReport report(path);
    getPluginLibraryLister().list(path, report);
    // An equal key keeps the description met first and takes this path.
    for (const TrunelDescription& description : report.found)
        descriptions[description] = path;
}

void PluginFactory::getDescriptions(std::vector<TrunelDescription>& list)
{
    list.reserve(list.size() + descriptions.size());
    for (const auto& entry : descriptions)
        list.push_back(entry.first);
}

Trunel* PluginFactory::createTrunel(TrunelContext* context, const std::string& identifier)
{
    const int32_t number = instanceCounters[identifier]++;

    const std::pair<const TrunelDescription, std::string>* found = nullptr;
    for (const auto& entry : descriptions)
    {
        if (entry.first.identifier == identifier)
        {
            found = &entry;
            break;
        }
    }
    if (!found)
        return nullptr;
    PluginModuleMaker* maker = getPluginModuleMaker();
    if (!maker)
        return nullptr;
    std::unique_ptr<Trunel> module(
        maker->makeTrunelPlug(found->first.identifier, found->first.displayName, found->second));
    if (!module)
        return nullptr;

    nameNewInstance(*module, context, number);
    return module.release();
}

void PluginFactory::rescan()
{
    descriptions.clear();
    scanPlugins();
}

bool PluginFactory::refresh()
{
    rescan();
    return true;
}

void PluginFactory::clear()
{
    descriptions.clear();
    instanceCounters.clear();
}

} // namespace zentor
