/*
 * Gives each test temporary plug-in and data folders, fills the first with configurable copies of
 * one probe subject, and builds factories over them. Every start() makes a new factory on the same
 * folders, so a second one finds the caches the first left and behaves like the next run of the
 * program. The factories report errors into the rig's list of shown boxes, so the rig must outlive
 * them.
 */
#pragma once
// A plug-in folder of probe subjects and a factory over it, with its data
// folder, its settings and the message boxes it showed.

#include "foundation/Prefs.h"
#include "plugins/vst2/VSTFactory.h"
#include "support/TempFolder.h"
#include "support/TempSettings.h"

#include <sys/stat.h>
#include <sys/time.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zentor::test
{

class VSTFactoryRig
{
public:
    // The members exist before this body runs, so the folder paths and the settings can be used
    // here.
    VSTFactoryRig()
    {
        std::filesystem::create_directories(pluginFolder());
        std::filesystem::create_directories(dataFolder());
        Prefs::writeString("VST.path_x64", pluginFolder());
    }

    std::string pluginFolder() const { return folder.path() + "/plugins"; }
    std::string dataFolder() const { return folder.path() + "/data"; }

    // A copy of the probe subject at <plug-in folder>/<name>.so, configured
    // by the lines; its path.
    std::string addPlugin(const std::string& name, const std::string& lines) const
    {
        const std::string path = pluginFolder() + "/" + name + ".so";
        // The name may contain a subfolder, as in "x/Odd", which has to exist before the copy.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::filesystem::copy_file(TRUNEL_VST_PROBE_SUBJECT, path,
                                   std::filesystem::copy_options::overwrite_existing);
        // The configuration lies beside the library: One.so is steered by One.so.probe.
        folder.write("plugins/" + name + ".so.probe", lines);
        return path;
    }

    // Moves the library's modification time by seconds.
    static void touch(const std::string& path, int seconds)
    {
        struct stat status = {};
        ::stat(path.c_str(), &status);
        // Works in whole seconds, dropping any fraction: 1000.7 moved by 10 becomes 1010.
        const timeval times[2] = {{status.st_atime, 0}, {status.st_mtime + seconds, 0}};
        ::utimes(path.c_str(), times);
    }

    VSTFactorySetup setup()
    {
        VSTFactorySetup made;
        made.dataFolder = dataFolder();
        made.baseFolder = folder.path() + "/base";
        made.probeProgram = TRUNEL_VST_PROBE_PROGRAM;
        made.probeTimeLimitMs = timeLimitMs;
        // Captures the rig by pointer and appends, so boxes from several starts add up until a
        // test clears them.
        made.showError = [this](const std::string& text, bool quiet) { shown.push_back({text, quiet}); };
        return made;
    }
    std::unique_ptr<VSTFactory> start() { return std::make_unique<VSTFactory>(setup()); }

    std::string cacheText() const { return readFile(dataFolder() + "/vst_x64.cache"); }
    std::string barListText() const { return readFile(dataFolder() + "/vstfilelist3_x64.cache"); }
    std::string commaListText() const { return readFile(dataFolder() + "/vstfilelist_x64.cache"); }

    struct Shown
    {
        std::string text;
        bool quiet;
    };
    std::vector<Shown> shown;
    // Read each time setup() runs; a change does not reach a factory already built.
    int timeLimitMs = 3000;

private:
    TempSettings settings;
    TempFolder folder;
};

inline bool fileExists(const std::string& path)
{
    // True for folders as well as files; a link counts only if its target exists.
    struct stat status = {};
    return ::stat(path.c_str(), &status) == 0;
}

// The identifiers of the records, in order.
inline std::vector<std::string> identifiersOf(const std::vector<VSTCacheEntry>& records)
{
    std::vector<std::string> identifiers;
    for (const VSTCacheEntry& record : records)
        identifiers.push_back(record.identifier);
    return identifiers;
}

} // namespace zentor::test
