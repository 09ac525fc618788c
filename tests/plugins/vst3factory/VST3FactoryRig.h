#pragma once
// A VST 3 folder of scan subjects and a factory over it, with its data
// folder, its settings and the report boxes it showed.

#include "plugins/vst3/VST3Factory.h"
#include "support/TempFolder.h"
#include "support/TempSettings.h"

#include <sys/stat.h>
#include <sys/time.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace zentor::test
{

class VST3FactoryRig
{
public:
    VST3FactoryRig() : path("VST3_PATH", folder.path() + "/vst3")
    {
        std::filesystem::create_directories(pluginFolder());
        std::filesystem::create_directories(dataFolder());
    }

    std::string pluginFolder() const { return folder.path() + "/vst3"; }
    std::string dataFolder() const { return folder.path() + "/data"; }
    std::string baseFolder() const { return folder.path() + "/base"; }

    // A bundle "<relative>.vst3" below the VST 3 folder holding a copy of
    // the scan subject configured by the lines; the library's path.
    std::string addBundle(const std::string& relative, const std::string& lines) const
    {
        const std::string name = std::filesystem::path(relative).filename().string();
        const std::string library =
            pluginFolder() + "/" + relative + ".vst3/Contents/x86_64-linux/" + name + ".so";
        placeSubject(library, lines);
        return library;
    }
    // A plain "<relative>.vst3" file that is the scan subject.
    std::string addPlainFile(const std::string& relative, const std::string& lines) const
    {
        const std::string library = pluginFolder() + "/" + relative + ".vst3";
        placeSubject(library, lines);
        return library;
    }

    static void placeSubject(const std::string& library, const std::string& lines)
    {
        std::filesystem::create_directories(std::filesystem::path(library).parent_path());
        std::filesystem::copy_file(TRUNEL_VST3_SCAN_SUBJECT, library,
                                   std::filesystem::copy_options::overwrite_existing);
        std::ofstream(library + ".probe") << lines;
    }

    // Moves the library's modification time by seconds.
    static void touch(const std::string& path, int seconds)
    {
        struct stat status = {};
        ::stat(path.c_str(), &status);
        const timeval times[2] = {{status.st_atime, 0}, {status.st_mtime + seconds, 0}};
        ::utimes(path.c_str(), times);
    }

    VST3FactorySetup setup()
    {
        VST3FactorySetup made;
        made.dataFolder = withoutDataFolder ? std::string() : dataFolder();
        made.baseFolder = baseFolder();
        made.probeProgram = TRUNEL_VST3_PROBE_PROGRAM;
        made.probeTimeLimitMs = timeLimitMs;
        made.showError = [this](const std::string& text, bool quiet) { shown.push_back({text, quiet}); };
        return made;
    }
    std::unique_ptr<VST3Factory> start() { return std::make_unique<VST3Factory>(setup()); }

    std::string recordCacheText() const { return readFile(dataFolder() + "/vst3_x64.cache"); }
    std::string fileListText() const { return readFile(dataFolder() + "/vst3filelist_x64.cache"); }

    struct Shown
    {
        std::string text;
        bool quiet;
    };
    std::vector<Shown> shown;
    int timeLimitMs = 3000;
    bool withoutDataFolder = false;

private:
    TempSettings settings;
    TempFolder folder;
    ScopedEnv path;
};

// A class line of the scan subject: the id's 32 hexadecimal digits, then
// category, name, subcategories and flags.
inline std::string classLine(const std::string& hex, const std::string& name,
                             const std::string& subCategories = "Fx", unsigned flags = 0,
                             const std::string& category = "Audio Module Class")
{
    return "class=" + hex + ";" + category + ";" + name + ";" + subCategories + ";" + std::to_string(flags) +
           "\n";
}

// The registry text of the 32 hexadecimal digits.
inline std::string registryOf(const std::string& hex)
{
    return "{" + hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
           hex.substr(16, 4) + "-" + hex.substr(20, 12) + "}";
}

// A distinct class id of the number.
inline std::string hexId(int number)
{
    char text[33];
    std::snprintf(text, sizeof text, "54524E4C5633%020X", number);
    return text;
}

} // namespace zentor::test
