#include "factory/PluginLibraryLister.h"

#include "platform/library/SharedLibrary.h"

#include <cstring>
#include <memory>

namespace zentor
{
namespace
{

PluginLibraryLister* installedLister = nullptr;

} // namespace

void InProcessPluginLister::list(const std::string& path, PluginListingReport& report)
{
    platform::SharedLibrary library;
    if (!library.open(path))
    {
        report.notLoaded(library.lastError());
        return;
    }
    auto getNumTrunels = reinterpret_cast<GetNumTrunelsFunction>(library.symbol("getNumTrunels"));
    auto fillTrunelInfo =
        getNumTrunels ? reinterpret_cast<FillTrunelInfoFunction>(library.symbol("fillTrunelInfo")) : nullptr;
    if (!getNumTrunels || !fillTrunelInfo)
    {
        report.noEntryPoints(library.lastError());
        return;
    }
    report.beforeCount();
    const uint32_t count = getNumTrunels();
    report.counted(count);
    // One record for the library's calls: only the first byte of each field is
    // cleared between them.
    auto info = std::make_unique<TrunelInfo>();
    std::memset(info.get(), 0, sizeof(TrunelInfo));
    for (uint32_t index = 0; index < count; ++index)
    {
        info->identifier[0] = 0;
        info->displayName[0] = 0;
        info->menuPath[0] = 0;
        report.beforeFill(index);
        const int32_t result = fillTrunelInfo(index, info.get());
        report.filled(index, result, *info);
    }
}

void setPluginLibraryLister(PluginLibraryLister* lister)
{
    installedLister = lister;
}

PluginLibraryLister& getPluginLibraryLister()
{
    static InProcessPluginLister inProcess;
    return installedLister ? *installedLister : inProcess;
}

} // namespace zentor
