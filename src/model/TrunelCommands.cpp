// The string commands every module answers and the OSC methods every module
// offers.
//
// Commands travel as module-command events (kind 12) through the running
// instance's queue and run here on the GUI thread. OSC messages arrive on
// the OSC server's thread: apart from the user-range methods, which act at
// once, they only post commands.
//
// A presets file named in an OSC message comes from the network. Unless the
// user allows it ("OSC.allowAnyPresetPath" = 1), such a path must be relative
// and free of ".." and is taken inside the presets folders: the per-user one
// for saving, the per-user one and then the program's one for loading. Links
// are resolved before the check, so none inside a folder leads out of it,
// and a final link is refused. The command is posted with the resolved path,
// so the GUI thread never sees the peer's own text.

#include "model/Trunel.h"

#include "engine/InstanceEvent.h"
#include "foundation/Constants.h"
#include "foundation/FileUtilities.h"
#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/TextConversions.h"
#include "model/EditorHost.h"
#include "model/MonitorWindowService.h"
#include "model/Parameter.h"
#include "model/ParameterServices.h"
#include "model/PresetFileService.h"
#include "model/TrunelGroup.h"
#include "platform/paths/XdgPaths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zentor
{

namespace
{

constexpr char kEditorCommandPrefix[] = "UI_";
constexpr char kContainerPresetAdd[] = "CONTAINER_Preset_Add";
constexpr char kPresetsFolderName[] = "presets";

bool startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

std::string userPresetsFolder()
{
    return platform::trunelUserDataFolder() + "/" + kPresetsFolderName;
}

std::string programPresetsFolder()
{
    std::string base;
    Prefs::readString(SettingsKeys::Application_baseDir_x64, &base);
    return base.empty() ? std::string() : base + "/" + kPresetsFolderName;
}

bool anyPresetPathAllowed()
{
    int32_t allowed = SettingsDefaults::OSC_allowAnyPresetPath;
    Prefs::readInt(SettingsKeys::OSC_allowAnyPresetPath, &allowed);
    return allowed == 1;
}

// Whether the deepest folder of the path that exists lies in the folder, its
// links followed: folders made below it then lie there too.
bool existingPartLiesIn(const std::string& path, const std::string& realFolder)
{
    std::string part = path;
    while (true)
    {
        const std::string real = realPathOf(part);
        if (!real.empty())
            return liesIn(real, realFolder);
        const size_t slash = part.rfind('/');
        if (slash == std::string::npos || slash == 0)
            return false;
        part.erase(slash);
    }
}

// The path below a folder with every link resolved, or empty when it leads
// outside the folder: its own folder's real path must lie in the folder's,
// and its last piece, when it exists, must be a regular file and no link
// (opened without following one, so the check and the later open see the
// same thing unless the folder changes in between).
std::string resolveInFolder(const std::string& folder, const std::string& relative)
{
    const std::string realFolder = realPathOf(folder);
    const std::string joined = folder + "/" + relative;
    const size_t slash = joined.rfind('/');
    const std::string name = joined.substr(slash + 1);
    const std::string realParent = realPathOf(joined.substr(0, slash));
    if (name.empty() || name == "." || realParent.empty() || !liesIn(realParent, realFolder))
        return std::string();
    const std::string resolved = realParent + "/" + name;
    const int descriptor = ::open(resolved.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return errno == ENOENT ? resolved : std::string();
    struct stat status = {};
    const bool regular = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    ::close(descriptor);
    return regular ? resolved : std::string();
}

// The path a presets command may use for a path taken from a message, or
// an empty text when it is refused.
std::string confinePresetPath(const std::string& path, bool saving)
{
    if (anyPresetPathAllowed())
        return path;
    if (!isConfinablePath(path))
    {
        logErrorLine() << "OSC presets path refused (it must lie inside the presets folders): " << path;
        return std::string();
    }
    const std::string userFolder = userPresetsFolder();
    std::string resolved;
    if (saving)
    {
        platform::makeFolders(userFolder);
        const std::string target = userFolder + "/" + path;
        const std::string targetFolder = target.substr(0, target.rfind('/'));
        if (existingPartLiesIn(targetFolder, realPathOf(userFolder)))
        {
            platform::makeFolders(targetFolder);
            resolved = resolveInFolder(userFolder, path);
        }
    }
    else
    {
        resolved = resolveInFolder(userFolder, path);
        const std::string programFolder = programPresetsFolder();
        if ((resolved.empty() || !fileExists(resolved)) && !programFolder.empty())
        {
            const std::string inProgram = resolveInFolder(programFolder, path);
            if (!inProgram.empty() && fileExists(inProgram))
                resolved = inProgram;
        }
    }
    if (resolved.empty())
    {
        logErrorLine()
            << "OSC presets path refused (it leads to no regular file inside the presets folders): " << path;
        return std::string();
    }
    // A cut path could name a file elsewhere.
    if (resolved.size() >= InstanceEvent::secondTextOffset)
    {
        logErrorLine() << "OSC presets path refused (too long): " << path;
        return std::string();
    }
    return resolved;
}

} // namespace

// --- Commands (GUI thread) ---

bool Trunel::handleCommand(const std::string& command, const std::string& argument)
{
    if (startsWith(command, kEditorCommandPrefix))
    {
        GUIContainer* container = getEditorContainer();
        EditorHost* host = getEditorHost();
        if (!container || !host)
            return false;
        return host->handleCommand(container, command.substr(std::strlen(kEditorCommandPrefix)), argument);
    }
    if (!startsWith(command, kStringCommandPrefix))
        return false;

    const std::string name = command.substr(std::strlen(kStringCommandPrefix));
    Parameter* presetNumber = builtin(BuiltinParameter::PresetNumber);
    if (name == TrunelCommands::presets_save)
    {
        prepareSavePresets();
        PresetFileService* service = getPresetFileService();
        if (service && !service->savePresetsToFile(*this, argument))
            logErrorLine() << "Unable to write the presets file " << argument;
    }
    else if (name == TrunelCommands::presets_load)
    {
        PresetFileService* service = getPresetFileService();
        if (service && service->presetsBelongsToTrunel(*this, argument))
        {
            clearPresets();
            service->loadPresetsFromFile(*this, argument);
            finishLoadPresets();
            if (presetNumber)
            {
                setParameterInt(presetNumber, 0);
                fireParameterUpdate(presetNumber, true);
            }
            GUIContainer* container = getEditorContainer();
            EditorHost* host = getEditorHost();
            if (container && host)
                host->refreshPresetChoice(container);
            if (presetNumber)
                resetChoices(presetNumber);
        }
    }
    else if (name == TrunelCommands::preset_add || name == TrunelCommands::preset_slot_add)
    {
        const bool readOnly = name == TrunelCommands::preset_add;
        const int32_t index = addPreset(readOnly, true) - 1;
        if (!argument.empty())
            renamePreset(index, argument);
        if (currentPreset >= 0)
            copyPreset(currentPreset, index);
        GUIContainer* container = getEditorContainer();
        EditorHost* host = getEditorHost();
        if (container && host)
            host->handleCommand(container, kContainerPresetAdd, presets[index]->name);
        if (presetNumber)
        {
            setParameterInt(presetNumber, index);
            fireParameterUpdate(presetNumber, true);
        }
    }
    else if (name == TrunelCommands::monitor)
    {
        const int32_t audioInputs = getChannelCount(ChannelDirectionInput, ChannelKindAudio);
        const int32_t audioOutputs = getChannelCount(ChannelDirectionOutput, ChannelKindAudio);
        MonitorWindowService* service = getMonitorWindowService();
        if (service && (audioInputs > 0 || audioOutputs > 0) && !isMonitoring())
            service->openMonitor(*this, audioInputs, audioOutputs,
                                 getChannelCount(ChannelDirectionInput, ChannelKindMIDI),
                                 getChannelCount(ChannelDirectionOutput, ChannelKindMIDI), -1, -1, -1, -1);
    }
    else if (name == TrunelCommands::syncable_state_change)
    {
        if (hasFlags(TrunelFlags::FollowsSync) && parentGroup)
            parentGroup->addSyncChild();
    }
    else if (name == TrunelCommands::parameters_osc_update)
    {
        sendParametersOSC();
    }
    else if (name == "mode_sync")
    {
        // Posted by setMode on a processing thread: the parameter takes the
        // mode requested last.
        if (Parameter* mode = builtin(BuiltinParameter::Mode))
        {
            setParameterInt(mode, getProcessingMode());
            if (argument == "1")
                fireParameterUpdate(mode, true);
        }
    }
    return false;
}

void Trunel::sendParametersOSC()
{
    OscParameterSink* sink = getOscParameterSink();
    if (!sink)
        return;
    for (auto& entry : parameters)
        sink->sendParameter(entry.second);
}

// --- OSC methods ---

void Trunel::getOSCMethods(std::vector<std::string>& methods)
{
    methods.push_back(TrunelCommands::monitor);
    methods.push_back(TrunelCommands::name_set);
    methods.push_back(TrunelCommands::parameter_min_set);
    methods.push_back(TrunelCommands::parameter_max_set);
    methods.push_back(TrunelCommands::parameters_osc_update);
    if (hasFlags(TrunelFlags::Presets))
    {
        methods.push_back(TrunelCommands::presets_save);
        methods.push_back(TrunelCommands::presets_load);
        methods.push_back(TrunelCommands::preset_add);
        methods.push_back(TrunelCommands::preset_slot_add);
    }
}

bool Trunel::getOSCMethodDescription(const std::string& method, std::string& help)
{
    static const struct
    {
        const char* method;
        const char* text;
    } descriptions[] = {
        {TrunelCommands::presets_save, "Save current presets to file:\n[string]"},
        {TrunelCommands::presets_load, "Load a presets file:\n[string]"},
        {TrunelCommands::preset_add, "Add a new static preset (preset name(optional)):\n[string]"},
        {TrunelCommands::preset_slot_add, "Add a new dynamic preset (preset name(optional)):\n[string]"},
        {TrunelCommands::parameter_min_set,
         "Set the minimum value for a parameter (when applicable)\n paramID: [int] newMinValue: [float]"},
        {TrunelCommands::parameter_max_set,
         "Set the maximum value for a parameter (when applicable)\n paramID: [int] newMaxValue: [float]"},
        {TrunelCommands::name_set, "Rename this trunel\n: [string]"},
        {TrunelCommands::monitor, "Bring the monitoring window for this trunel."},
        {TrunelCommands::parameters_osc_update,
         "Will send OSC messages for all parameters to all the OSC Servers for this trunel."},
    };
    for (const auto& entry : descriptions)
    {
        if (method == entry.method)
        {
            help = entry.text;
            return true;
        }
    }
    return false;
}

void Trunel::oscCallback(const std::string& address, const OSCArgumentList& arguments)
{
    std::vector<std::string> pieces;
    splitString(address, "/", pieces);
    if (pieces.empty())
        return;
    const std::string& method = pieces.back();
    const bool firstIsText = !arguments.empty() && arguments[0].kind == OSCArgument::String;

    if (method == TrunelCommands::presets_save || method == TrunelCommands::presets_load)
    {
        if (!firstIsText)
            return;
        const bool saving = method == TrunelCommands::presets_save;
        const std::string path = confinePresetPath(arguments[0].text, saving);
        if (!path.empty())
            postCommand(stringCommand(method.c_str()), path);
    }
    else if (method == TrunelCommands::preset_add || method == TrunelCommands::preset_slot_add)
    {
        const bool oneText = arguments.size() == 1 && firstIsText;
        postCommand(stringCommand(method.c_str()), oneText ? arguments[0].text : std::string());
    }
    else if (method == TrunelCommands::parameter_min_set || method == TrunelCommands::parameter_max_set)
    {
        if (arguments.size() != 2 || arguments[0].kind != OSCArgument::Int32)
            return;
        const OSCArgument& value = arguments[1];
        if (value.kind != OSCArgument::Int32 && value.kind != OSCArgument::Float)
            return;
        Parameter* parameter = getParameter(arguments[0].intValue);
        if (!parameter)
            return;
        const double bound =
            value.kind == OSCArgument::Int32 ? double(value.intValue) : double(value.floatValue);
        const bool taken = method == TrunelCommands::parameter_min_set ? parameter->setUserMin(bound)
                                                                       : parameter->setUserMax(bound);
        if (taken)
        {
            fireParameterUpdate(parameter, true);
            tellEditor(parameter);
        }
    }
    else if (method == TrunelCommands::name_set)
    {
        if (firstIsText)
            setName(arguments[0].text);
    }
    else if (method == TrunelCommands::monitor || method == TrunelCommands::parameters_osc_update)
    {
        postCommand(stringCommand(method.c_str()), std::string());
    }
}

} // namespace zentor
