// The plug-in's parameters as module parameters, the values travelling
// both ways, parameters the plug-in adds or removes while it runs, and its
// programs behind "Preset Number". GUI thread, except automateParameter
// (any thread the plug-in automates from) and adjustParameterList, which
// posts itself to the GUI thread.

#include "foundation/Log.h"
#include "foundation/TextConversions.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "model/parameters/ParameterUpdateCallback.h"
#include "platform/threads/PlatformThread.h"
#include "plugins/EditorMarks.h"
#include "plugins/vst2/TrunelVST.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <exception>
#include <thread>

namespace zentor
{
namespace
{

// Names a plug-in gives the parameters it does not mean to show.
bool isHiddenName(const std::string& name)
{
    // The match is exact and case-sensitive: "unused" is hidden, while "Unused" or "unused 2" is
    // not.
    static const char* const hidden[] = {"reserved", "hidden", "n/a", "unused", "unnamed", "invalid index"};
    if (name.empty())
        return true;
    for (const char* word : hidden)
        if (name == word)
            return true;
    return false;
}

// A parameter-list request covers at most the ids a plug-in may have.
constexpr int64_t kParameterIdLimit = 0x7fff;

// adjustParameterList posts this command and handleCommand matches it, so both must use the same
// text.
constexpr char kParameterListCommand[] = "VST_parameter_list";

} // namespace

bool TrunelVST::isGuiThread() const
{
    // A guiThread of 0 means no thread is recorded; every caller then counts as the GUI thread.
    return guiThread == 0 || platform::currentThreadId() == guiThread;
}

// --- Creating the module parameters ---

Parameter* TrunelVST::makePluginParameter(int32_t index, intptr_t vstVersion)
{
    char name[128] = {};
    name[0] = 0;
    dispatch(effGetParamName, index, 0, name);
    // A plug-in may fill the buffer without ending the text, so the last byte is forced to zero
    // before the name is read.
    name[127] = 0;
    const bool automatable = dispatch(effCanBeAutomated, index) == 1;
    const float value = getPluginParameter(index);
    auto* parameter = new Parameter(this, index, name, double(value), GuiType::Slider, automatable, "", 3,
                                    0.0, 1.0, 0.01, DisplayCurve::Linear, "");
    // Being closed to automation hides a parameter only when the plug-in reports a version above
    // 0. With version 0, a non-automatable "Gain" stays visible; with 2400 it is hidden.
    const bool hidden = isHiddenName(name) || (vstVersion > 0 && !automatable);
    parameter->setVisible(!hidden);
    return parameter;
}

void TrunelVST::applyPendingParameterValues()
{
    // These are values setParameter kept while no parameters existed. Ids outside 0 to
    // numParameters - 1 are dropped, and the store is emptied either way, so a second call does
    // nothing.
    for (const auto& entry : pendingParameterValues)
        if (entry.first >= 0 && entry.first < numParameters)
            restorePluginParameter(entry.first, entry.second);
    pendingParameterValues.clear();
}

void TrunelVST::createPluginParameters()
{
    // The version is asked once for the whole loop, as it is the same for each parameter.
    const intptr_t vstVersion = dispatch(effGetVstVersion);
    for (int32_t index = 0; index < numParameters; ++index)
        adoptParameter(std::unique_ptr<Parameter>(makePluginParameter(index, vstVersion)));
}

// --- Setters ---

bool TrunelVST::markChanged(bool taken, Parameter* parameter)
{
    // The result of the base setter passes through unchanged; a refused value leaves no mark.
    if (!taken || !parameter)
        return taken;
    // The generic window is tried first. The editor is marked only for negative ids, the module's
    // own parameters, and only when the generic window took no mark. Editor marks for the
    // plug-in's parameters come from automateParameter.
    if (!markGenericChanged(parameter->getId()) && parameter->getId() < 0)
        markEditor(parameter->getId());
    return taken;
}

bool TrunelVST::setParameterFrom(Parameter* parameter, Parameter* source)
{
    return markChanged(Trunel::setParameterFrom(parameter, source), parameter);
}

bool TrunelVST::setParameterBool(Parameter* parameter, bool value)
{
    return markChanged(Trunel::setParameterBool(parameter, value), parameter);
}

bool TrunelVST::setParameterText(Parameter* parameter, const std::string& value)
{
    return markChanged(Trunel::setParameterText(parameter, value), parameter);
}

bool TrunelVST::setParameterDouble(Parameter* parameter, double value)
{
    // Goes through the float setter, which does the marking, so there must be no second
    // markChanged here. The value is narrowed to float on the way.
    return setParameterFloat(parameter, float(value));
}

bool TrunelVST::setParameterInt(Parameter* parameter, int32_t value)
{
    return markChanged(Trunel::setParameterInt(parameter, value), parameter);
}

bool TrunelVST::setParameterFloat(Parameter* parameter, float value)
{
    return markChanged(Trunel::setParameterFloat(parameter, value), parameter);
}

bool TrunelVST::setParameterDoubleNotify(Parameter* parameter, double value, int32_t steps)
{
    return markChanged(Trunel::setParameterDoubleNotify(parameter, value, steps), parameter);
}

bool TrunelVST::setParameterDoubleNotify2(Parameter* parameter, double value, int32_t steps)
{
    return markChanged(Trunel::setParameterDoubleNotify2(parameter, value, steps), parameter);
}

bool TrunelVST::setParameter(int32_t id, const std::string& text)
{
    // Until the parameters are created there is nothing to set for ids from 0 up, so their values
    // wait for applyPendingParameterValues. Negative ids do not belong to the plug-in and go to
    // the base class at once.
    if (!parametersCreated)
    {
        if (id < 0)
            return Trunel::setParameter(id, text);
        // A second value for the same id replaces the first. Text that is no number is logged and
        // not kept, yet the call still returns true.
        double value = 0.0;
        if (ZStringToDouble(text, &value))
            pendingParameterValues[id] = float(value);
        else
            logError("TrunelVST::setParameter: ZStringToDouble error");
        return true;
    }
    const bool taken = Trunel::setParameter(id, text);
    if (id < 0)
        return taken ? markChanged(taken, getParameter(id)) : false;
    markGenericChanged(id);
    return taken;
}

// --- Module -> plug-in ---

void TrunelVST::parameterUpdate(int32_t id, Parameter* parameter)
{
    if (id == BuiltinParameter::PresetNumber)
    {
        // The program selector: no module preset is recalled.
        int32_t program = 0;
        // setProgram checks the range itself, so any number the selector holds may be passed on.
        // The return keeps the update from the base class, which would otherwise handle it as a
        // preset of the module.
        if (parameter && pluginEffect && parameter->getValue(program))
            setProgram(program);
        return;
    }
    Trunel::parameterUpdate(id, parameter);
    if (id == kSendNotesOffParameter || id == BuiltinParameter::ChannelsCreated)
    {
        // Notes off are sent unless the parameter exists and says no.
        bool on = true;
        if (Parameter* notesOff = getParameter(kSendNotesOffParameter))
            notesOff->getValue(on);
        sendNotesOff = on;
        if (!on)
            logInfoLine() << getName() << " explicitely won't send all notes off";
        // Once the channels exist, each value the module holds is pushed into the plug-in.
        // Negative ids are skipped, since the plug-in has no such parameters.
        if (id == BuiltinParameter::ChannelsCreated && pluginEffect)
            for (const auto& entry : parameters)
            {
                double value = 0.0;
                if (entry.first >= 0 && entry.second && entry.second->getValue(value))
                    restorePluginParameter(entry.first, float(value));
            }
        return;
    }
    if (id == BuiltinParameter::Mode)
    {
        const int32_t mode = getProcessingMode();
        // process() does not call the plug-in while this flag is set; choosing Process again is
        // what lets it run after a fault.
        if (mode == ProcessingModeProcess)
            processingFaulted.store(false, std::memory_order_release);
        // Only a request is left here. process() takes it with an exchange and puts the notes off
        // at the front of its event block, so the plug-in's events stay with the processing
        // thread.
        if ((mode == ProcessingModeMute || mode == ProcessingModeBypass) && sendNotesOff)
            notesOffRequested.store(true, std::memory_order_release);
        return;
    }
    if (id >= 0 && parameter && pluginEffect)
    {
        double value = 0.0;
        if (parameter->getValue(value))
            setPluginParameter(id, float(value));
    }
}

void TrunelVST::getDisplayValue(Parameter* parameter, std::string& out)
{
    // The last test compares pointers, not just ids: a parameter of another owner may carry the
    // same id, and the plug-in must not be asked to describe it.
    if (parameter && parameter->getId() >= 0 && pluginEffect && getParameter(parameter->getId()) == parameter)
    {
        char unit[128] = {};
        char text[128] = {};
        dispatch(effGetParamLabel, parameter->getId(), 0, unit);
        dispatch(effGetParamDisplay, parameter->getId(), 0, text);
        unit[127] = 0;
        text[127] = 0;
        // The label goes in brackets after the text: "-6.0" with label "dB" gives "-6.0 (dB)". An
        // empty display text falls through to the general formatting below.
        if (text[0])
        {
            out = text;
            if (unit[0])
            {
                out += " (";
                out += unit;
                out += ")";
            }
            return;
        }
    }
    ParameterSource::getDisplayValue(parameter, out);
}

// --- Marks in the open window ---

void TrunelVST::publishMarkTargets()
{
    markedGeneric.store(genericWindow);
    markedEditor.store(editorWindow.get());
}

void TrunelVST::retireMarkTargets()
{
    // The slots are emptied before the wait: a marking that starts later finds null, and one
    // already under way is waited for through markers. Waiting first would let a new marking pick
    // up a window that is about to go.
    markedEditor.store(nullptr);
    markedGeneric.store(nullptr);
    // A marking that loaded a window before the stores ends in a few stores.
    while (markers.load() != 0)
        std::this_thread::yield();
}

bool TrunelVST::markEditor(int32_t index)
{
    return markInSlot(markers, markedEditor,
                      [index](VSTEditorWindow& window) { window.markParameter(index); });
}

bool TrunelVST::markGenericChanged(int32_t id)
{
    return markInSlot(markers, markedGeneric, [id](VSTGUIBase& window) { window.markParameterChanged(id); });
}

// --- Plug-in -> module ---

void TrunelVST::automateParameter(int32_t index, float value)
{
    // The touch and the editor mark come before the parameter is checked, so they happen for an
    // unknown index too. A value such as 440 or NaN fails the range test below and is replaced by
    // what getPluginParameter returns.
    Parameter* parameter = getParameter(index);
    if (parameterCallback)
        parameterCallback->parameterTouched(parameter);
    markEditor(index);
    if (!parameter || index < 0)
        return;
    // Values lie in [0, 1]; another (some plug-ins send what they show) is
    // replaced by what the plug-in holds.
    if (!(value >= 0.0f && value <= 1.0f))
        value = getPluginParameter(index);
    // The setter also marks the generic window through markChanged, so no separate mark is needed.
    setParameterFloat(parameter, value);
    fireParameterUpdate(parameter, false);
}

void TrunelVST::readPluginValues(bool markGeneric)
{
    for (const auto& entry : parameters)
    {
        // Negative ids are the module's own and have no value in the plug-in to read.
        if (entry.first < 0 || !entry.second)
            continue;
        entry.second->setValue(getPluginParameter(entry.first));
        fireParameterUpdate(entry.second, false);
        if (markGeneric)
            markGenericChanged(entry.first);
    }
}

void TrunelVST::updateDisplay()
{
    // Values are read at once only on the GUI thread with the generic window open. In other cases
    // the flag waits for onGuiIdle, which runs refreshFromPlugin; several requests before that
    // idle become one refresh.
    if (isGuiThread() && genericWindow)
        readPluginValues(true);
    else
        refreshAll.store(true, std::memory_order_release);
}

void TrunelVST::adjustParameterList(void* list)
{
    // The list is read as two 32-bit numbers, the first id and a count; a negative count means
    // removal.
    const int32_t* pair = static_cast<const int32_t*>(list);
    if (!pair)
        return;
    if (isGuiThread())
    {
        adjustParameterList(pair[0], pair[1]);
        return;
    }
    // Parameters are made and destroyed on the GUI thread only.
    char argument[32];
    // The numbers are copied into the text, so the plug-in's list need not outlive this call. Two
    // numbers of up to 11 characters, a space and the end mark take 24 bytes of the 32.
    std::snprintf(argument, sizeof argument, "%" PRId32 " %" PRId32, pair[0], pair[1]);
    postCommand(kParameterListCommand, argument);
}

void TrunelVST::adjustParameterList(int32_t first, int32_t count)
{
    if (count < 0)
    {
        // Subtracting the negative count gives the end: first 10 and count -3 end at 13, so 10, 11
        // and 12 go. The sum is done in 64 bits because it can exceed 32.
        const int64_t end = int64_t(first) - int64_t(count);
        for (int64_t id = first; id < end && id < kParameterIdLimit; ++id)
        {
            // Negative ids are the module's own parameters and must survive a request from the
            // plug-in; id 0 is kept as well.
            if (id <= 0)
                continue;
            Parameter* parameter = getParameter(int32_t(id));
            if (!parameter)
                continue;
            // The pool and the map let go of the parameter before it is deleted, so neither is
            // left with a dangling pointer.
            if (ParameterPool::exists())
                ParameterPool::instance().removeParameter(parameter);
            parameters.erase(int32_t(id));
            delete parameter;
        }
        return;
    }
    if (count == 0 || !pluginEffect)
        return;
    const intptr_t vstVersion = dispatch(effGetVstVersion);
    // A negative first id moves the start to 0 but not the end: first -2 and count 5 end at 3,
    // making 0, 1 and 2.
    const int64_t end = int64_t(first) + int64_t(count);
    for (int64_t id = first < 0 ? 0 : first; id < end && id < kParameterIdLimit; ++id)
    {
        // An existing parameter stays: links and editors hold it.
        if (getParameter(int32_t(id)))
            continue;
        Parameter* parameter = makePluginParameter(int32_t(id), vstVersion);
        // The map holds a plain pointer, and the removal branch above deletes it.
        parameters[int32_t(id)] = parameter;
        ParameterPool::instance().addParameter(parameter);
    }
}

bool TrunelVST::handleCommand(const std::string& command, const std::string& argument)
{
    if (command == "VST_name_channels")
    {
        namePluginChannels();
        return true;
    }
    if (command == kParameterListCommand)
    {
        int first = 0;
        int count = 0;
        // An argument without two numbers changes nothing, but the command still counts as
        // handled.
        if (std::sscanf(argument.c_str(), "%d %d", &first, &count) == 2)
            adjustParameterList(first, count);
        return true;
    }
    // Order matters: file commands are offered before the base class, which gets only what nobody
    // here took.
    if (handleFileCommand(command, argument))
        return true;
    return Trunel::handleCommand(command, argument);
}

// --- Programs ---

VSTGUIBase* TrunelVST::getProgramListWindow() const
{
    // A plug-in with its own editor lists programs only there, so the result is null while that
    // editor has no window, even if a generic window exists.
    if (pluginEffect && (pluginEffect->flags & effFlagsHasEditor))
        return editorWindow ? editorWindow->asGUIBase() : nullptr;
    return genericWindow;
}

void TrunelVST::fillProgramList(VSTGUIBase& window)
{
    std::vector<std::string> names;
    readProgramNames(names, &window, true);
    if (names.empty())
        window.enablePrograms(false);
}

void TrunelVST::readProgramNames(std::vector<std::string>& names, VSTGUIBase* window, bool report)
{
    // The count may have changed since loading: no more names than a load takes.
    const int32_t programs = pluginEffect ? std::min(pluginEffect->numPrograms, kMaxClaimedPrograms) : 0;
    char name[128] = {};
    for (int32_t index = 0; index < programs; ++index)
    {
        name[0] = 0;
        // An answer of 1 means the plug-in can name a program without switching to it.
        bool succeeded = dispatch(effGetProgramNameIndexed, index, 0, name) == 1;
        name[127] = 0;
        const bool indexed = succeeded;
        if (!succeeded)
        {
            try
            {
                // Otherwise the program is selected and its name read as the current one. This
                // moves the plug-in's current program, so a caller must read that number before
                // calling here. A throw from either call counts as failure.
                dispatch(effSetProgram, 0, index, nullptr, 0.0f, true);
                dispatch(effGetProgramName, 0, 0, name, 0.0f, true);
                succeeded = true;
            }
            catch (const std::exception&)
            {
                succeeded = false;
            }
            name[127] = 0;
        }
        // The first empty name ends the list, and the names already collected stay: a plug-in that
        // claims 128 programs but names 3 yields 3.
        if (name[0] == 0)
        {
            if (report && indexed)
                reportOnce("is saying there's more presets but return 0 presets.");
            return;
        }
        // Reached when the fallback threw after the buffer had already been written; such a name
        // is not trusted.
        if (!succeeded)
        {
            if (report)
                reportOnce(
                    "is saying there's no presets for that index but said there was one and also return a "
                    "name for it.");
            return;
        }
        names.emplace_back(name);
        if (window)
            window->addProgramName(name);
    }
}

void TrunelVST::scanPrograms()
{
    const int32_t programs = pluginEffect->numPrograms;
    // Read before the names, as collecting them may switch programs; -1 means there is nothing to
    // return to. pluginEffect must not be null here.
    const int32_t current = programs > 0 ? int32_t(dispatch(effGetProgram)) : -1;
    std::vector<std::string> names;
    readProgramNames(names, nullptr, false);
    Parameter* selector = getParameter(BuiltinParameter::PresetNumber);
    if (selector)
    {
        selector->clearChoices();
        selector->addChoices(names);
        resetChoices(selector);
    }
    if (current != -1)
    {
        // Puts back the program that was current before the scan. If the plug-in throws, the scan
        // carries on with the names it has.
        try
        {
            dispatch(effSetProgram, 0, current, nullptr, 0.0f, true);
        }
        catch (const std::exception&)
        {
        }
    }
    logInfoLine() << "Presets: " << names.size();
    if (!selector)
        return;
    const bool any = !names.empty();
    selector->setVisible(any);
    selector->setEnabled(any);
    // The selector counts from 0, so 128 names give a maximum of 127.
    if (any)
        selector->setMax(double(names.size()) - 1.0);
    hasPrograms = any;
}

void TrunelVST::offerProgramSelector(Parameter* selector, int32_t count)
{
    // count must be at least 1. The maximum follows each call, while hasPrograms keeps the
    // selector from being added to the pool again.
    selector->setMax(double(count) - 1.0);
    if (hasPrograms)
        return;
    selector->setVisible(true);
    selector->setEnabled(true);
    ParameterPool::instance().addParameter(selector);
    hasPrograms = true;
}

void TrunelVST::refreshProgramList(bool resetChoiceList)
{
    if (!pluginEffect)
        return;
    VSTGUIBase* window = getProgramListWindow();
    // Must come before readProgramNames, whose fallback can change the current program.
    const int32_t current = int32_t(dispatch(effGetProgram));
    std::vector<std::string> names;
    readProgramNames(names, window, true);
    if (names.empty() && window)
        window->enablePrograms(false);
    Parameter* selector = getParameter(BuiltinParameter::PresetNumber);
    if (!selector)
        return;
    const int32_t count = int32_t(names.size());
    bool choicesSet = false;
    if (count > 0)
    {
        offerProgramSelector(selector, count);
        // The current program may lie past the names found, say 5 when only 3 were read. The
        // selector then keeps its value, and the choices are still renewed at the end.
        if (current >= 0 && current < count)
        {
            selector->setValue(int(current));
            if (resetChoiceList)
            {
                // The choices are replaced before the update is fired, so whoever reacts to it
                // finds the new names.
                selector->clearChoices();
                selector->addChoices(names);
                resetChoices(selector);
                choicesSet = true;
            }
            fireParameterUpdate(selector, true);
            if (window)
                window->selectProgram(current);
        }
    }
    else if (hasPrograms)
    {
        // The last programs are gone: this undoes offerProgramSelector, and clearing hasPrograms
        // lets a later refresh add the selector again.
        selector->setVisible(false);
        selector->setEnabled(false);
        if (ParameterPool::exists())
            ParameterPool::instance().removeParameter(selector);
        hasPrograms = false;
    }
    // Covers the cases above that did not renew the choices; with no names the selector ends up
    // with an empty list.
    if (resetChoiceList && !choicesSet)
    {
        selector->clearChoices();
        selector->addChoices(names);
        resetChoices(selector);
    }
}

void TrunelVST::setProgram(int32_t index)
{
    const int32_t programs = pluginEffect ? pluginEffect->numPrograms : 0;
    if (programs < 1 || index < 0 || index >= programs)
        return;
    // A selector update that carries the program the plug-in already holds stops here, so it is
    // not loaded again. forceProgramChange lifts this.
    if (!forceProgramChange && dispatch(effGetProgram) == index)
        return;
    dispatch(effSetProgram, 0, index);
    if (editorWindow)
        refreshAll.store(true, std::memory_order_release);
    // A new program brings new values, so the module's parameters are read back at once, without
    // waiting for the refresh requested for the editor.
    readPluginValues(genericWindow != nullptr);
}

void TrunelVST::setProgramName(const std::string& name)
{
    char text[128] = {};
    // At most 127 bytes are copied. strncpy writes no end mark when the name is longer; the zeroed
    // last byte supplies it. The selector's choice below gets the full name.
    std::strncpy(text, name.c_str(), sizeof text - 1);
    dispatch(effSetProgramName, 0, 0, text);
    if (Parameter* selector = getParameter(BuiltinParameter::PresetNumber))
    {
        int32_t index = 0;
        selector->getValue(index);
        selector->setChoiceText(name, index);
    }
}

void TrunelVST::refreshFromPlugin()
{
    const int32_t current = int32_t(dispatch(effGetProgram));
    if (Parameter* selector = getParameter(BuiltinParameter::PresetNumber))
    {
        int32_t shown = 0;
        selector->getValue(shown);
        // Fires only on a real change, so a refresh that finds the same program sends no update.
        if (shown != current)
        {
            selector->setValue(int(current));
            fireParameterUpdate(selector, true);
        }
    }
    if ((pluginEffect->flags & effFlagsHasEditor) && editorWindow && editorWindow->isShown())
        if (VSTGUIBase* list = editorWindow->asGUIBase())
        {
            if (list->getSelectedProgram() != current)
                list->selectProgram(current);
            char name[128] = {};
            dispatch(effGetProgramName, 0, 0, name);
            name[127] = 0;
            // A different name under the same number means the plug-in renamed or replaced its
            // programs. The window's list is emptied first because readProgramNames only appends
            // to it.
            if (list->getSelectedProgramText() != name)
            {
                list->clearPrograms();
                refreshProgramList(true);
            }
        }
    char name[128] = {};
    for (const auto& entry : parameters)
    {
        if (entry.first < 0 || !entry.second)
            continue;
        name[0] = 0;
        dispatch(effGetParamName, entry.first, 0, name);
        name[127] = 0;
        // Names are read again because a plug-in may rename parameters as it runs; one that is
        // unchanged is not set again.
        if (entry.second->getName() != name)
            entry.second->setName(name);
        entry.second->setValue(getPluginParameter(entry.first));
        fireParameterUpdate(entry.second, false);
    }
}

// --- Host answers about the module ---

intptr_t TrunelVST::isPinConnected(int32_t index, intptr_t value)
{
    const int32_t inputs = getChannelCount(0, 0);
    // An answer of 0 means connected and 1 means not; value 0 asks about inputs, 1 about outputs.
    // In this mode the channel counts decide: with 2 inputs, indexes 0 and 1 give 0 and index 2
    // gives 1.
    if (usesIOConfig)
    {
        if (value == 0)
            return index < inputs ? 0 : 1;
        if (value == 1)
            return index < int32_t(pluginOutputs) ? 0 : 1;
        return 1;
    }
    // Without dynamic pins, or while the module is inactive, each pin is reported as connected.
    if (!dynamicPins.load(std::memory_order_relaxed) || !isActive() || (value != 0 && value != 1))
        return 0;
    const int32_t limit = value == 0 ? inputs : int32_t(pluginOutputs);
    // The limit is tested first, so isChannelConnected gets only indexes that exist. An index
    // outside it is reported and answered as connected.
    if (index >= 0 && index < limit)
        return isChannelConnected(value == 0 ? 0 : 1, index) ? 0 : 1;
    char message[64];
    std::snprintf(message, sizeof message, "SHOULD NOT ASK FOR idx:%" PRId32 " val:%d", index, int(value));
    reportOnce(message);
    return 0;
}

} // namespace zentor
