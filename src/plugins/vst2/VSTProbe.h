#pragma once
// What one VST 2 library holds: the probe loads it, calls its entry point
// with the host callback (no module attached), asks the plug-in, or each
// plug-in inside a shell, for its names, flags and the input and output
// configurations it accepts, closes it again and makes its VSTCacheEntry
// records. A fault or a hang inside the plug-in ends or stops the calling
// process, so the program runs the probe only in a child of its own (the
// probe program, VSTProbeMain.cpp); the factory reads the child's report.
// One thread; it writes the log.

#include "plugins/vst2/VSTCacheEntry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zentor
{

// The steps of a probe, announced before each one starts; the probe
// program announces Done after its report.
enum class VSTProbeStage : char
{
    Load = 'L',
    Entry = 'E',
    Infos = 'I',
    Close = 'C',
    Done = 'D'
};

class VSTProbeStageListener
{
public:
    virtual ~VSTProbeStageListener() = default;
    virtual void stageReached(VSTProbeStage stage) = 0;
};

// Probes the library found below rootFolder and appends its records; none
// for a library that is not a usable plug-in. Throws std::runtime_error
// ("<path> caused an error while loading") or VSTLoadingException ("caused
// an error while trying to access its infos ", "caused an error while
// unloading ") when the plug-in throws; anything the entry point throws
// passes through.
void probeVSTLibrary(const std::string& rootFolder, const std::string& libraryPath,
                     std::vector<VSTCacheEntry>& records, VSTProbeStageListener* listener = nullptr);

// The text of a library path after its last "/", without a final ".so".
std::string vstLibraryFileName(const std::string& libraryPath);
// Of the "|"-separated folders, the last one the path lies below (the
// folder itself when there is one only); empty when none holds it.
std::string vstRootFolder(const std::string& pluginFolders, const std::string& libraryPath);
// The folders between the root folder and the library, "/" between them.
std::string vstSubFolder(const std::string& rootFolder, const std::string& libraryPath);
// The unique ID as four characters, most significant byte first, "_" for a
// byte outside 0x20 to 0x7E.
std::string vstIdCode(int32_t uniqueId);

} // namespace zentor
