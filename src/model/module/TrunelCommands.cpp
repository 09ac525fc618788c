// The string commands every module answers and the OSC methods every module
// offers.
//
// Commands travel as module-command events (kind 12) through the running
// instance's queue and run here on the GUI thread. OSC messages arrive on
// the OSC server's thread: apart from the user-range methods, which act at
// once, they only post commands.
//
// A presets file named in an OSC message comes from the network: it is kept
// inside the presets folders (foundation/SenderPaths.h), the per-user one
// for saving, the per-user one and then the program's one for loading,
// unless the user allows any path ("OSC.allowAnyPresetPath" = 1). The
// command is posted with the resolved path, so the GUI thread never sees the
// peer's own text.

#include "model/module/Trunel.h"

#include "engine_records/InstanceEvent.h"
#include "foundation/Constants.h"
#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "foundation/SenderPaths.h"
#include "foundation/SettingsKeys.h"
#include "foundation/TextConversions.h"
#include "model/editors/EditorHost.h"
#include "model/groups/TrunelGroup.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterServices.h"
#include "model/parameters/PresetFileService.h"
#include "model/services/MonitorWindowService.h"

#include <cstring>

namespace zentor
{

namespace
{

constexpr char kEditorCommandPrefix[] = "UI_";
// Given to the editor host as it is, without the prefix above, because the host receives its
// commands with that prefix already cut off.
constexpr char kContainerPresetAdd[] = "CONTAINER_Preset_Add";

// compare stops at the end of a shorter text, so a text shorter than the prefix simply does not
// match.
bool startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

} // namespace

// --- Commands (GUI thread) ---

bool Trunel::handleCommand(const std::string& command, const std::string& argument)
{
    // For an editor command the result is the host's own answer, or false without an editor. The
    // module's commands further down end in false whether or not one of them ran, so the result
    // does not tell a caller that they did.
    if (startsWith(command, kEditorCommandPrefix))
    {
        GUIContainer* container = getEditorContainer();
        EditorHost* host = getEditorHost();
        if (!container || !host)
            return false;
        // The host sees the name alone: "UI_Show" reaches it as "Show".
        return host->handleCommand(container, command.substr(std::strlen(kEditorCommandPrefix)), argument);
    }
    if (!startsWith(command, kStringCommandPrefix))
        return false;

    // The names in TrunelCommands carry no prefix, and getOSCMethods offers them in the same form.
    // oscCallback passes them through stringCommand before posting.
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
        // The reader replaces the presets only once the whole file is read;
        // a refused file leaves them as they are.
        if (service && service->presetsBelongsToTrunel(*this, argument) &&
            service->loadPresetsFromFile(*this, argument))
        {
            finishLoadPresets();
            if (presetNumber)
            {
                // The presets have been replaced, so the old number may now mean another preset or
                // none. The selection goes back to the first, and the editor's list and the
                // parameter's choices are renewed after that.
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
        // The new preset's index is one less than what addPreset returns: a result of 4 means
        // preset 3. preset_add makes it read-only, preset_slot_add does not.
        const int32_t index = addPreset(readOnly, true) - 1;
        if (!argument.empty())
            renamePreset(index, argument);
        // Fills the new preset from the current one. This comes before the preset number is moved
        // to the new index below, so the source is still the preset chosen until then. A negative
        // current preset means there is nothing to copy.
        if (getCurrentPreset() >= 0)
            copyPreset(getCurrentPreset(), index);
        GUIContainer* container = getEditorContainer();
        EditorHost* host = getEditorHost();
        // The name is read back from the preset after the renaming, so the editor gets the final
        // one, also when the argument was empty and the preset kept the name it was made with.
        if (container && host)
            host->handleCommand(container, kContainerPresetAdd, getPresets()[index]->name);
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
        // Opens a window just for a module with audio on at least one side that is not being
        // monitored yet. A module with MIDI ports alone gets none.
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
            // The mode is read when the command runs and is not carried in the argument, so
            // several queued commands all end at the latest mode. The argument only decides
            // whether the update is fired as well.
            setParameterInt(mode, getProcessingMode());
            if (argument == "1")
                fireParameterUpdate(mode, true);
        }
    }
    return false;
}

// Walks the whole parameter map and does nothing without a sink. An OSC request for it is posted
// as a command, so that the walk runs on the GUI thread and not on the server's.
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
    // Names are appended, so what the list already holds stays. A name added here also needs a
    // branch in oscCallback and a text in getOSCMethodDescription; both compare the whole name.
    // The preset methods are offered just by modules with the Presets flag.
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

// Searches a fixed table for the exact name. For an unknown method it returns false and leaves
// help as it was.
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

// The last piece of the address alone chooses the method, so "/rack/mixer/monitor" runs monitor;
// the pieces before it are not looked at. An unknown method, or arguments of the wrong kind for
// the range, name and preset file methods, end without a reply or a log line.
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
        // saving selects the stricter choice of folders, and the last argument limits the length,
        // tied to where the event keeps its second text. An empty result means that the path was
        // refused, and then no command is posted.
        const std::string path = confineSenderPath(arguments[0].text, SenderFileKind::Presets, saving,
                                                   InstanceEvent::secondTextOffset - 1);
        if (!path.empty())
            postCommand(stringCommand(method.c_str()), path);
    }
    else if (method == TrunelCommands::preset_add || method == TrunelCommands::preset_slot_add)
    {
        // The name is optional. No argument, several, or one that is not text all post an empty
        // string, on which handleCommand skips the renaming.
        const bool oneText = arguments.size() == 1 && firstIsText;
        postCommand(stringCommand(method.c_str()), oneText ? arguments[0].text : std::string());
    }
    else if (method == TrunelCommands::parameter_min_set || method == TrunelCommands::parameter_max_set)
    {
        // Exactly two arguments are taken: the parameter's id, which has to be an integer, and the
        // bound.
        if (arguments.size() != 2 || arguments[0].kind != OSCArgument::Int32)
            return;
        const OSCArgument& value = arguments[1];
        if (value.kind != OSCArgument::Int32 && value.kind != OSCArgument::Float)
            return;
        Parameter* parameter = getParameter(arguments[0].intValue);
        if (!parameter)
            return;
        // The bound may come as an integer or a float, since senders differ in how they write a
        // whole number: 10 and 10.0 both become the double 10.0.
        const double bound =
            value.kind == OSCArgument::Int32 ? double(value.intValue) : double(value.floatValue);
        const bool taken = method == TrunelCommands::parameter_min_set ? parameter->setUserMin(bound)
                                                                       : parameter->setUserMax(bound);
        // The setters report whether they took the bound. When they refuse it, nothing is fired
        // and the editor is not told, so it goes on showing the range that is in force.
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
        // Arguments are ignored here. Both are posted because the work belongs to the GUI thread:
        // one opens a window, the other goes through all parameters.
        postCommand(stringCommand(method.c_str()), std::string());
    }
}

} // namespace zentor
