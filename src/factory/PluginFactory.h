#pragma once
// The factory of module plug-in libraries: shared libraries of the system's
// own module interface (TrunelPluginInterface.h) in the folder "plugins" of
// the program's folder and the folders below it. A scan loads each library,
// asks it for the descriptions of its types, remembers which library offers
// which description and unloads it again; a module of one of the types is a
// plug-in module that loads its library itself. A module is named
// "<type display name>_<n>", n counting the create requests for the
// identifier from 0, across rescans. GUI thread; no lock.

#include "factory/TrunelFactory.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zentor
{

class PluginFactory : public TrunelFactory
{
public:
    // Scans at once.
    PluginFactory();
    ~PluginFactory() override;
    PluginFactory(const PluginFactory&) = delete;
    PluginFactory& operator=(const PluginFactory&) = delete;

    // The libraries below "<Application.baseDir_x64>/plugins", in path order;
    // a missing folder gives nothing and no log line. Every library is
    // logged as it is loaded and asked; one that does not load or lacks an
    // entry point is skipped with an error line, as is a type whose
    // fillTrunelInfo fails.
    void scanPlugins();

    // The descriptions in description order; logs nothing.
    void getDescriptions(std::vector<TrunelDescription>& list) override;
    // Null when no description has the identifier or no plug-in module maker
    // is installed; the request is counted either way.
    Trunel* createTrunel(TrunelContext* context, const std::string& identifier) override;
    // Forgets the descriptions and scans again; the counters stay.
    void rescan() override;
    // The same as rescan; always true.
    bool refresh() override;
    // Forgets the descriptions and the counters.
    void clear() override;

    // The library path of each description found (for tests and the tools).
    const std::map<TrunelDescription, std::string>& getLibraries() const { return descriptions; }

    // The folder scanned: "<Application.baseDir_x64>/plugins".
    static std::string pluginsFolder();

private:
    void scanLibrary(const std::string& path);

    std::map<TrunelDescription, std::string> descriptions;
    std::map<std::string, int32_t> instanceCounters;
};

} // namespace zentor
