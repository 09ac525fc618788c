// The second half of loading: which MIDI controllers, bend, pressure and
// program changes drive which plug-in parameters, and the preset entries
// (the programs of the first unit's list, then the preset files of the
// plug-in's preset folders) that "Preset Number" offers. GUI thread.

#include "foundation/Log.h"
#include "model/parameters/Parameter.h"
#include "plugins/vst3/TrunelVST3.h"
#include "plugins/vst3/TrunelVST3Text.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <set>

namespace zentor
{
namespace
{

// Follows symbolic links, so a link to a folder counts as one. A missing path and one that can't
// be read both give false.
bool isFolder(const std::string& path)
{
    struct stat status = {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Every file below root (at any depth) whose name ends with the suffix;
// folders whose names begin with "." are not entered.
void collectFiles(const std::string& root, const std::string& suffix, std::set<std::string>& out,
                  int depth = 0)
{
    // stat below follows links, so a link that leads back to a parent folder would recurse without
    // this bound. The root is depth 0.
    if (depth > 32)
        return;
    DIR* folder = ::opendir(root.c_str());
    if (!folder)
        return;
    while (const dirent* entry = ::readdir(folder))
    {
        const std::string name = entry->d_name;
        // readdir also returns "." and "..", which would send the recursion back into the same
        // folder or up out of it. Files with a leading dot are skipped as well.
        if (name.empty() || name[0] == '.')
            continue;
        const std::string path = root + "/" + name;
        struct stat status = {};
        if (::stat(path.c_str(), &status) != 0)
            continue;
        // The size test comes before the subtraction, which would otherwise wrap for names shorter
        // than the suffix. The match is case-sensitive.
        if (S_ISDIR(status.st_mode))
            collectFiles(path, suffix, out, depth + 1);
        else if (S_ISREG(status.st_mode) && name.size() >= suffix.size() &&
                 name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            out.insert(path);
    }
    ::closedir(folder);
}

// Cuts at the last dot, but only if it lies after the last slash: "Bass/Lead.vstpreset" gives
// "Bass/Lead", while "v1.2/Lead" comes back whole because its dot belongs to a folder.
std::string withoutExtension(const std::string& text)
{
    const size_t slash = text.find_last_of('/');
    const size_t dot = text.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return text;
    return text.substr(0, dot);
}

} // namespace

// Turns a vendor or plug-in name into a single path level. A slash would otherwise add a level and
// ".." would climb one: "A/B" becomes "A_B" and ".." becomes "_.". An empty name stays empty.
std::string TrunelVST3::presetFolderName(const std::string& name)
{
    std::string out = name;
    for (char& c : out)
        if (c == '\\' || c == '*' || c == '?' || c == '/' || c == ':' || c == '<' || c == '>' || c == '|')
            c = '_';
    if (!out.empty() && out[0] == '.')
        out[0] = '_';
    return out;
}

// Locations 1 and 2 are system-wide; any other number means the user's own folder. The result is
// empty when HOME is unset or empty, which presetFolder treats as failure.
std::string TrunelVST3::presetBase(int32_t location)
{
    if (location == 1)
        return "/usr/share/vst3/presets";
    if (location == 2)
        return "/usr/local/share/vst3/presets";
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        return std::string();
    return std::string(home) + "/.vst3/presets";
}

// Resolves base/vendor/plug-in one level at a time and writes path only on success, so after false
// the caller's string is unchanged.
bool TrunelVST3::presetFolder(int32_t location, std::string& path, bool create) const
{
    const std::string base = presetBase(location);
    if (base.empty())
    {
        logErrorLine() << "no home folder for preset location " << location;
        return false;
    }
    // Only the folder under HOME is ever created; for the system-wide locations a create request
    // is ignored.
    const bool make = create && location != 1 && location != 2;
    // mkdir makes one level per call, so the parent of the base has to exist first. Its results
    // aren't read here, because the loop below tests each folder itself.
    if (make && !isFolder(base))
    {
        const std::string parent = base.substr(0, base.find_last_of('/'));
        if (!isFolder(parent))
            ::mkdir(parent.c_str(), 0755);
        ::mkdir(base.c_str(), 0755);
    }
    std::string folder = base;
    // The null first level stands for the base alone, so it is tested before any name is appended.
    // The cast gives all three list elements one type, which the loop needs to deduce the list.
    for (const std::string* level : {static_cast<const std::string*>(nullptr), &_vendor, &_pluginName})
    {
        if (level)
            folder += "/" + presetFolderName(*level);
        if (!isFolder(folder) && make)
            ::mkdir(folder.c_str(), 0755);
        if (!isFolder(folder))
        {
            logErrorLine() << folder << " doesn't exist";
            return false;
        }
    }
    path = folder;
    return true;
}

// The order here decides the preset numbers that readPrograms hands out: locations in ascending
// order, and within each one the set's byte-wise order by full path. Locations without a folder
// are passed over.
void TrunelVST3::listPresetFiles(std::vector<std::string>& paths) const
{
    for (int32_t location = 0; location < kPresetLocations; ++location)
    {
        std::string folder;
        if (!presetFolder(location, folder, false))
            continue;
        std::set<std::string> found;
        collectFiles(folder, ".vstpreset", found);
        paths.insert(paths.end(), found.begin(), found.end());
    }
}

void TrunelVST3::readMidiMapping()
{
    if (!_midiMapping)
        return;
    const int32_t ports = getChannelCount(0, 1);
    for (int32_t port = 0; port < ports && !_faulted; ++port)
    {
        vst3::BusInfo info{};
        vst3::tresult result = vst3::kResultFalse;
        if (!guarded("IComponent::getBusInfo",
                     [&] { result = _component->getBusInfo(vst3::kEvent, vst3::kInput, port, info); }))
            return;
        if (result != vst3::kResultOk)
        {
            logErrorLine() << "getBusInfo " << port << " failed: " << result;
            continue;
        }
        // Only the low byte holds the count here, and zero is taken as all 16 channels: 0x100
        // gives 16, 0x101 gives 1. The result is at most 255, so a channel fits the key's uint8_t.
        const int32_t channels = (info.channelCount & 0xFF) == 0 ? 16 : (info.channelCount & 0xFF);
        for (int32_t channel = 0; channel < channels; ++channel)
        {
            // Clears id before every call, so an earlier answer can't be mistaken for this one. A
            // fault counts as no assignment, which keeps entries from being made after it.
            auto ask = [&](int16_t controller, vst3::ParamID& id)
            {
                id = 0;
                vst3::tresult answer = vst3::kResultFalse;
                guarded("IMidiMapping::getMidiControllerAssignment",
                        [&] {
                            answer = _midiMapping->getMidiControllerAssignment(port, int16_t(channel),
                                                                               controller, id);
                        });
                return !_faulted && answer == vst3::kResultOk;
            };
            auto enter = [&](MidiMap& map, uint8_t controller, vst3::ParamID id)
            {
                MidiMappingKey key;
                key.bus = port;
                key.channel = uint8_t(channel);
                key.controller = controller;
                // emplace keeps an entry that already exists for the same bus, channel and
                // controller.
                map.emplace(key, id);
            };
            vst3::ParamID id = 0;
            for (int16_t number = 0; number < 128; ++number)
                if (ask(number, id))
                {
                    // An id without a matching parameter is only logged; the assignment is entered
                    // all the same.
                    if (!getParameter(int32_t(id)))
                        logInfoLine() << "NEW PARAMETER : " << int32_t(id) << " for CC " << number
                                      << " of channel " << channel << " on bus " << port;
                    enter(_ccToParam, uint8_t(number), id);
                }
            // Bend and channel pressure have maps of their own, so their keys use controller 0
            // without clashing with CC 0.
            if (ask(vst3::kPitchBend, id))
            {
                if (!getParameter(int32_t(id)))
                    logInfoLine() << "NEW PARAMETER : " << int32_t(id) << " for PB of channel " << channel
                                  << " on bus " << port;
                enter(_pbToParam, 0, id);
            }
            if (ask(vst3::kAfterTouch, id))
            {
                if (!getParameter(int32_t(id)))
                    logInfoLine() << "NEW PARAMETER : " << int32_t(id) << " for CP of channel " << channel
                                  << " on bus " << port;
                enter(_cpToParam, 0, id);
            }
            if (_faulted)
                return;
        }
    }
}

void TrunelVST3::readPrograms(const std::vector<vst3::ParameterInfo>& programChanges)
{
    if (!_unitInfo)
        return;
    vst3::UnitInfo first{};
    guarded("IUnitInfo::getUnitInfo", [&] { _unitInfo->getUnitInfo(0, first); });
    int32_t lists = 0;
    if (!guarded("IUnitInfo::getProgramListCount", [&] { lists = _unitInfo->getProgramListCount(); }))
        return;
    logInfoLine() << "there are " << lists << " program lists";
    // The count comes from the plug-in, so a negative one becomes 0 and a huge one is capped
    // before it drives the loop. The program count below is treated the same way.
    lists = std::min(std::max(lists, 0), kMaxProgramLists);
    std::vector<std::string> choices;
    for (int32_t list = 0; list < lists; ++list)
    {
        vst3::ProgramListInfo info{};
        vst3::tresult result = vst3::kResultFalse;
        if (!guarded("IUnitInfo::getProgramListInfo",
                     [&] { result = _unitInfo->getProgramListInfo(list, info); }))
            return;
        if (result != vst3::kResultOk)
            continue;
        logInfoLine() << "program list : " << info.id << " has " << info.programCount << " programs ";
        const int32_t programs = std::min(std::max(info.programCount, 0), kMaxPrograms);
        for (int32_t k = 0; k < programs; ++k)
        {
            vst3::String128 text = {};
            if (!guarded("IUnitInfo::getProgramName", [&] { _unitInfo->getProgramName(info.id, k, text); }))
                return;
            const std::string name = utf8FromUTF16(text);
            logInfoLine() << "program " << k << " is " << name;
            // Programs of other lists are logged but get no preset entry.
            if (info.id != first.programListId)
                continue;
            // The counter runs on from programs to files. Starting from 0 with three programs and
            // two files, entries 0 to 2 carry program indexes 0 to 2, and entries 3 and 4 carry -1
            // and a path. choices grows in the same order, so it must be extended with every
            // entry.
            const int32_t entry = _presetCount++;
            _presetProgramIndex[entry] = k;
            _presetNames[entry] = name;
            _presetMenuNames[entry] = name;
            choices.push_back(name);
        }
    }

    std::vector<std::string> files;
    listPresetFiles(files);
    // listPresetFiles returns bare paths, so the folders are resolved again to find which one each
    // file came from. A cleared string marks a location to skip.
    std::string folders[kPresetLocations];
    for (int32_t location = 0; location < kPresetLocations; ++location)
        if (!presetFolder(location, folders[location], false))
            folders[location].clear();
    for (const std::string& path : files)
    {
        const int32_t entry = _presetCount++;
        const size_t slash = path.find_last_of('/');
        const std::string name = withoutExtension(slash == std::string::npos ? path : path.substr(slash + 1));
        // -1 marks an entry that is a file rather than a program; its path is in _presetPaths.
        _presetProgramIndex[entry] = -1;
        _presetNames[entry] = name;
        _presetPaths[entry] = path;
        // The slash after the prefix must match too, or ".../Synth" would also claim files of
        // ".../Synth2". The menu name keeps the subfolders: "Bass/Deep.vstpreset" below the folder
        // gives the menu name "Bass/Deep" and the plain name "Deep".
        for (const std::string& folder : folders)
            if (!folder.empty() && path.size() > folder.size() + 1 &&
                path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/')
            {
                std::string menu = withoutExtension(path.substr(folder.size() + 1));
                if (menu.size() > 2047)
                    menu.resize(2047);
                _presetMenuNames[entry] = menu;
                break;
            }
        choices.push_back(name);
    }
    // Runs once both loops have filled the tables. The early returns above skip it, and the
    // PresetNumber setup with it.
    publishPresetTable();

    if (Parameter* presetNumber = getParameter(BuiltinParameter::PresetNumber))
    {
        const bool any = !_presetNames.empty();
        presetNumber->setExposed(any);
        presetNumber->setEnabled(any);
        if (any)
        {
            presetNumber->addChoices(choices);
            // Preset numbers count from zero, so five entries give a maximum of 4. With no entries
            // this is skipped, as the maximum would be -1.
            presetNumber->setMax(double(_presetNames.size()) - 1.0);
        }
    }

    // Program changes are resolved in two steps: the plug-in names the unit for a bus and channel,
    // then that unit's program change parameter is looked up. Channels the plug-in doesn't answer
    // for get no entry.
    const int32_t ports = getChannelCount(0, 1);
    for (int32_t port = 0; port < ports; ++port)
        for (int32_t channel = 0; channel < 16; ++channel)
        {
            vst3::UnitID unit = 0;
            vst3::tresult result = vst3::kResultFalse;
            if (!guarded(
                    "IUnitInfo::getUnitByBus", [&]
                    { result = _unitInfo->getUnitByBus(vst3::kEvent, vst3::kInput, port, channel, unit); }))
                return;
            if (result != vst3::kResultOk)
                continue;
            // The first parameter of the unit wins, so the order of programChanges matters if a
            // unit has several.
            for (const vst3::ParameterInfo& info : programChanges)
                if (info.unitId == unit)
                {
                    MidiMappingKey key;
                    key.bus = port;
                    key.channel = uint8_t(channel);
                    _pcToParam.emplace(key, info.id);
                    break;
                }
        }
}

} // namespace zentor
