// The module base: identity and registry, built-in parameters, life cycle,
// processing mode, editor requests, custom data and the preset operations
// (kept by TrunelPresets.cpp). The channels and links are in
// TrunelChannels.cpp, the pull path in TrunelPull.cpp.

#include "model/module/Trunel.h"

#include "model/module/TrunelSerial.h"

#include "engine_records/InstanceEvent.h"
#include "engine_records/TrunelContext.h"
#include "foundation/Constants.h"
#include "foundation/Log.h"
#include "foundation/MidiActivityFlags.h"
#include "foundation/NodePool.h"
#include "foundation/PeakMeterState.h"
#include "foundation/Prefs.h"
#include "foundation/Random.h"
#include "foundation/RealtimeSection.h"
#include "foundation/SettingsKeys.h"
#include "foundation/TextConversions.h"
#include "foundation/Translation.h"
#include "model/editors/EditorHost.h"
#include "model/module/TrunelStorage.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterChangeMarks.h"
#include "model/parameters/ParameterPool.h"
#include "model/parameters/ParameterServices.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>

namespace zentor
{

namespace
{

// The control kind that randomize and mutate leave alone.
constexpr int32_t kGuiTypeNotRandomized = 8;

// Switches shared by all modules of the process. Both stay off unless the stored preference can be
// read and is exactly 1.
struct ProcessSettings
{
    bool presetIntegerScaling = false;
    bool mutateOverRange = false;
};

ProcessSettings& processSettings()
{
    // Made on first use, so a module constructed during static initialisation finds it ready.
    static ProcessSettings settings;
    return settings;
}

// Read by the first module constructed in the process.
void loadProcessSettingsOnce()
{
    static std::once_flag once;
    // Modules constructed at the same time on several threads wait here until the one reading is
    // done, so none sees half-read settings.
    std::call_once(once,
                   []
                   {
                       int32_t value = 0;
                       if (Prefs::readInt(SettingsKeys::Parameter_presetUsesIntegerScaling, &value) &&
                           value == 1)
                       {
                           processSettings().presetIntegerScaling = true;
                           logInfo("Preset integer scaling enabled");
                       }
                       value = 0;
                       if (Prefs::readInt(SettingsKeys::Parameter_useMutateOverRange, &value) && value == 1)
                       {
                           processSettings().mutateOverRange = true;
                           logInfo("Mutate over range enabled");
                       }
                   });
}

bool isMode(int32_t mode)
{
    // True for 0 to 2. setMode() starts a fade just between two modes that pass this test.
    return mode >= ProcessingModeProcess && mode <= ProcessingModeBypass;
}

bool isRandomizable(const Parameter* parameter)
{
    // Leaves out negative ids, texts, which have no numeric value to vary, and whatever the user
    // has locked.
    return parameter->getId() >= 0 && parameter->getGuiType() != kGuiTypeNotRandomized &&
           parameter->getKind() != ParameterKind::Text && !parameter->isLockedForRandom();
}

// The parameters randomize and mutate change, by ascending id.
ParameterList randomizableParameters(const ParameterSource::ParameterMap& parameters)
{
    // The callers fire updates while they walk the result. Working from a list of its own keeps an
    // update that adds or removes map entries from disturbing the loop.
    ParameterList eligible;
    for (const auto& entry : parameters)
        if (isRandomizable(entry.second))
            eligible.push_back(entry.second);
    return eligible;
}

// The highest number of an id of the generated form ("UID_" and digits) that
// setUID gave a module: a generated id above it is no module's yet.
std::atomic<int64_t> highestSetIdNumber{-1};

// Records the number in an id given from outside, for example 42 for "UID_0042". Ids of another
// form are ignored, since generateUniqueId() cannot produce them.
void noteSetId(const std::string& uid)
{
    constexpr size_t kPrefix = 4;
    constexpr size_t kMostDigits = 18;
    if (uid.size() <= kPrefix || uid.compare(0, kPrefix, "UID_") != 0)
        return;
    int64_t number = 0;
    for (size_t at = kPrefix; at < uid.size(); ++at)
    {
        if (uid[at] < '0' || uid[at] > '9')
            return;
        // Eighteen digits fit into an int64_t. From the nineteenth on the number is pinned to
        // INT64_MAX, which makes generateUniqueId() look up each candidate in the registry instead
        // of overflowing here.
        number = at - kPrefix < kMostDigits ? number * 10 + (uid[at] - '0') : INT64_MAX;
    }
    int64_t highest = highestSetIdNumber.load(std::memory_order_relaxed);
    // A failed exchange reloads `highest`, so the loop ends either with this number stored or when
    // another thread has stored one at least as high.
    while (number > highest && !highestSetIdNumber.compare_exchange_weak(highest, number))
    {
    }
}

} // namespace

// --- Identity and registry ---

Trunel::Registry& Trunel::getTrunelRegistry()
{
    // Its nodes lie together rather than among the modules' parameters.
    static NodePool* const nodes = new NodePool(true);
    // The pool is not deleted, so it still exists when the registry is destroyed at program exit.
    static Registry registry{nodes};
    return registry;
}

Trunel* Trunel::findTrunelById(const std::string& uid)
{
    Registry& registry = getTrunelRegistry();
    auto it = registry.find(uid);
    // Null for an unknown id. Where two modules were given the same id, this finds the one that
    // was registered first.
    return it == registry.end() ? nullptr : it->second;
}

namespace
{

// The serial the next module takes.
std::atomic<uint64_t> nextSerial{1};

} // namespace

uint64_t serialOf(const Trunel& module)
{
    return module.serial;
}

// Finds a module again after time has passed, when its id may have gone to another one. If the
// module with serial 7 is gone and a new one with serial 12 holds the id, a search for 7 gives
// null. Serials start at 1, so 0 matches no module.
Trunel* findTrunelBySerial(const std::string& uid, uint64_t serial)
{
    Trunel* module = Trunel::findTrunelById(uid);
    return module && serial != 0 && serialOf(*module) == serial ? module : nullptr;
}

void Trunel::generateUniqueId(std::string& out)
{
    const Registry& registry = getTrunelRegistry();
    for (;;)
    {
        // The numbers only grow, so only an id set by setUID can hold it.
        const int64_t number = takeUniqueIdNumber();
        std::string candidate = "UID_" + std::to_string(number);
        // If the highest number set from outside is 500, candidate 501 needs no lookup, while 120
        // is looked up because a loaded module may hold it.
        if (number > highestSetIdNumber.load(std::memory_order_relaxed) ||
            registry.find(candidate) == registry.end())
        {
            out = candidate;
            return;
        }
    }
}

void Trunel::eraseRegistryEntry()
{
    // Another module may hold this id (a collision on setUID): its entry stays.
    Registry& registry = getTrunelRegistry();
    auto it = registry.find(uniqueId);
    if (it != registry.end() && it->second == this)
        registry.erase(it);
}

void* Trunel::operator new(size_t bytes)
{
    // Allocation and release both pass the alignment, and the two must agree. The plain forms
    // therefore use the default one, and the aligned forms the one the language hands over.
    return TrunelStorage::allocate(bytes, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}

void* Trunel::operator new(size_t bytes, std::align_val_t alignment)
{
    return TrunelStorage::allocate(bytes, size_t(alignment));
}

void Trunel::operator delete(void* object)
{
    TrunelStorage::release(object, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}

void Trunel::operator delete(void* object, std::align_val_t alignment)
{
    TrunelStorage::release(object, size_t(alignment));
}

// The order matters: the id must exist before the module is registered under it, and the process
// settings must be read before the built-in parameters, because the preset number is built from
// one of them. Relaxed order is enough for the serial, which just has to be unique.
Trunel::Trunel() : serial(nextSerial.fetch_add(1, std::memory_order_relaxed))
{
    generateUniqueId(uniqueId);
    getTrunelRegistry().emplace(uniqueId, this);
    loadProcessSettingsOnce();
    createBuiltinParameters();
}

// Makes all eight built-in parameters for any module. The flags that tell which are needed are set
// by derived classes, whose constructors run later, so pruneBuiltinParameters() removes the
// surplus afterwards.
void Trunel::createBuiltinParameters()
{
    const std::string noUnit;
    auto insert = [this](Parameter* parameter) { parameters[parameter->getId()] = parameter; };
    parameters.reserve(8);

    auto* mode = new Parameter(this, BuiltinParameter::Mode, translate("Mode"), 0.0, GuiType::Choice, true,
                               noUnit, 0, 0.0, 2.0, 1.0, DisplayCurve::Linear, std::string());
    // The order of the texts must follow ProcessingMode, as parameterUpdate() passes the chosen
    // index straight to setMode(): 0 processes, 1 mutes, 2 bypasses.
    mode->addChoices({translate("Processing"), translate("Mute"), translate("Bypass")});
    insert(mode);

    auto makeTrigger = [&](int32_t id, const char* name)
    {
        auto* trigger =
            new Parameter(this, id, translate(name), false, GuiType::Button, true, DisplayCurve::Linear);
        // Being unsaved also keeps a press of the button from marking the patch as modified; see
        // the end of parameterUpdate(). The changes it causes in other parameters are reported by
        // their own updates.
        trigger->setSaved(false);
        trigger->setStrictBool(true);
        insert(trigger);
    };
    makeTrigger(BuiltinParameter::Randomize, "Randomize");
    makeTrigger(BuiltinParameter::Mutate, "Mutate");

    insert(TrunelPresets::makeNumberParameter(*this, processSettings().presetIntegerScaling));

    auto* syncSource =
        new Parameter(this, BuiltinParameter::SyncSource, translate("Sync Source"), 0.0, GuiType::NoGui,
                      false, noUnit, 0, 0.0, 0.0, 1.0, DisplayCurve::Linear, std::string());
    syncSource->setSaved(false);
    insert(syncSource);

    insert(new Parameter(this, BuiltinParameter::UseFades, translate("Use fades"), true, GuiType::Checkbox,
                         false, DisplayCurve::Linear));

    auto* openUI = new Parameter(this, BuiltinParameter::OpenUI, translate("Open UI"), false,
                                 GuiType::Checkbox, true, DisplayCurve::Linear);
    // Not saved, so opening or closing an editor does not count as a change to the patch.
    openUI->setSaved(false);
    openUI->setStrictBool(true);
    insert(openUI);

    auto* columns =
        new Parameter(this, BuiltinParameter::NumColumns, translate("Num Columns"), 0.0, GuiType::NoGui,
                      false, noUnit, 0, 0.0, 0.0, 1.0, DisplayCurve::Linear, std::string());
    columns->setValue(1);
    insert(columns);
}

// Takes the module apart from the outside in. The editor goes first, while parameters and context
// still exist, then the links and channels, then the parameter links. The registry entry goes
// last, so until then the module can still be found by its id.
Trunel::~Trunel()
{
    Trunel::closeGUI();
    // The arena is given the number of links, so this has to come before they are cleared.
    pullScheduleArena().moduleDestroyed(pull.links.size());
    inputLinks.clear();
    pull.links.clear();
    pull.directSourceCount = -1;
    pull.directInputsSet = false;
    pull.deferredLinks.clear();
    pullGraphChanged();
    // A module that goes while a worker runs it is no longer counted.
    countParallel(pull.parallel.exchange(false, std::memory_order_acq_rel), false);
    leaveOutputPool();
    if (isActive())
        destroyChannels();
    if (ParameterPool::exists())
        ParameterPool::instance().removeLinksOf(this);
    if (rarely)
        rarely->presets.clear();
    eraseRegistryEntry();
}

Trunel::Rarely::Rarely(Trunel& module) : presets(module) {}
Trunel::Rarely::~Rarely() = default;

// Makes the seldom used part of a module (presets, custom data, colour, window rectangle, mark
// tables) on first need. Readers test `rarely` and fall back to an empty value instead of calling
// this, so a module using none of it stays small.
Trunel::Rarely& Trunel::ownRarely()
{
    if (!rarely)
        rarely = std::make_unique<Rarely>(*this);
    return *rarely;
}

const std::string& Trunel::getUID() const
{
    return uniqueId;
}

// The order counts: the old entry is found through the old id, so it must be erased before the id
// changes. If another module already holds the new id, emplace() leaves that entry in place, and
// this module has the id without being found under it.
void Trunel::setUID(const std::string& uid)
{
    noteSetId(uid);
    eraseRegistryEntry();
    uniqueId = uid;
    getTrunelRegistry().emplace(uniqueId, this);
    if (ParameterPool::exists())
        ParameterPool::instance().sourceUIDChanged(this);
}

void Trunel::setName(const std::string& name)
{
    TrunelContext* context = getContext();
    // With a context the new name goes out as an event. A module without one has nowhere to send
    // it and takes the name at once.
    if (!context)
    {
        applyName(name);
        return;
    }
    InstanceEvent event(InstanceEventRenameTrunel);
    event.setTrunelId(uniqueId);
    event.setText(name);
    context->pushEvent(InstanceEventRenameTrunel, &event);
}

void Trunel::applyName(const std::string& name)
{
    // Named with its class because a plain setName() would call Trunel's own and post the rename
    // event again.
    NamedObject::setName(name);
    GUIContainer* container = getEditorContainer();
    EditorHost* host = getEditorHost();
    if (container && host)
        host->setModuleName(container, name);
}

// --- Events ---

void Trunel::postEvent(int32_t kind)
{
    InstanceEvent event(kind);
    postEvent(kind, event);
}

void Trunel::postEvent(int32_t kind, InstanceEvent& event)
{
    // Without a context the event is dropped.
    if (TrunelContext* context = getContext())
        context->pushEvent(kind, &event);
}

void Trunel::postCommand(std::string_view command, std::string_view argument)
{
    InstanceEvent event(InstanceEventTrunelCommand);
    // The event carries the id and not a pointer, so it does not refer to memory of a module that
    // may be deleted before it is handled.
    event.setTrunelId(uniqueId);
    event.setTexts(command, argument);
    postEvent(InstanceEventTrunelCommand, event);
}

// --- Parameters ---

void Trunel::tellEditor(Parameter* parameter)
{
    if (!parameter)
        return;
    // The short way for an open editor: one atomic load and a mark, without going through the
    // editor host. The acquire pairs with the release in openEditorMarks(), so a thread that sees
    // the table also sees it fully built.
    if (ParameterChangeMarks* marks = editorMarks.load(std::memory_order_acquire))
    {
        marks->mark(parameter->getId());
        return;
    }
    // A container that keeps no marks table of the module's.
    GUIContainer* container = getEditorContainer();
    if (!container)
        return;
    if (EditorHost* host = getEditorHost())
        host->markParameterChanged(container, parameter->getId());
}

ParameterChangeMarks* Trunel::openEditorMarks(int32_t lowest, int32_t highest)
{
    std::vector<std::unique_ptr<ParameterChangeMarks>>& markTables = ownRarely().markTables;
    ParameterChangeMarks* table = markTables.empty() ? nullptr : markTables.back().get();
    // A table for ids 0 to 20 serves a request for 0 to 15 again, while one for -5 to 15 gets a
    // new table. The old one stays in the list, because another thread may have loaded its pointer
    // in tellEditor() and still be about to mark it.
    if (!table || table->lowest() > lowest || table->highest() < highest)
    {
        markTables.push_back(std::make_unique<ParameterChangeMarks>(lowest, highest));
        table = markTables.back().get();
    }
    else
    {
        // What was marked while no editor was open.
        std::vector<int32_t> stale;
        // Drained into a list that is thrown away.
        table->drain(stale);
    }
    editorMarks.store(table, std::memory_order_release);
    return table;
}

void Trunel::closeEditorMarks()
{
    // Just withdraws the table from tellEditor(). It stays owned by the module, so a thread still
    // marking it does no harm and the next opening can use it again.
    editorMarks.store(nullptr, std::memory_order_release);
}

bool Trunel::tellEditorWhen(bool taken, Parameter* parameter)
{
    // The base setters return whether they took the value. The setters below pass that result
    // through here, so a refused value causes no redraw and the caller still gets the answer.
    if (taken)
        tellEditor(parameter);
    return taken;
}

bool Trunel::setParameterFrom(Parameter* parameter, Parameter* source)
{
    return tellEditorWhen(ParameterSource::setParameterFrom(parameter, source), parameter);
}

bool Trunel::setParameterBool(Parameter* parameter, bool value)
{
    return tellEditorWhen(ParameterSource::setParameterBool(parameter, value), parameter);
}

bool Trunel::setParameterText(Parameter* parameter, const std::string& value)
{
    return tellEditorWhen(ParameterSource::setParameterText(parameter, value), parameter);
}

bool Trunel::setParameterDouble(Parameter* parameter, double value)
{
    return tellEditorWhen(ParameterSource::setParameterDouble(parameter, value), parameter);
}

bool Trunel::setParameterInt(Parameter* parameter, int32_t value)
{
    return tellEditorWhen(ParameterSource::setParameterInt(parameter, value), parameter);
}

bool Trunel::setParameterFloat(Parameter* parameter, float value)
{
    return tellEditorWhen(ParameterSource::setParameterFloat(parameter, value), parameter);
}

bool Trunel::setParameter(int32_t id, const std::string& text)
{
    bool taken = ParameterSource::setParameter(id, text);
    if (taken)
        tellEditor(getParameter(id));
    return taken;
}

bool Trunel::setParameterDoubleNotify(Parameter* parameter, double value, int32_t steps)
{
    return tellEditorWhen(ParameterSource::setParameterDoubleNotify(parameter, value, steps), parameter);
}

bool Trunel::setParameterDoubleNotify2(Parameter* parameter, double value, int32_t steps)
{
    return tellEditorWhen(ParameterSource::setParameterDoubleNotify2(parameter, value, steps), parameter);
}

void Trunel::setParameterState(Parameter* parameter, bool enabled)
{
    ParameterSource::setParameterState(parameter, enabled);
    // The base call returns no result here, so the editor is told without a condition.
    tellEditor(parameter);
}

void Trunel::resetChoices(Parameter* parameter)
{
    ParameterSource::resetChoices(parameter);
    if (!parameter)
        return;
    // Sixteen characters are enough for the longest id, "-2147483648", with its end mark.
    char id[16];
    std::snprintf(id, sizeof id, "%d", static_cast<int>(parameter->getId()));
    postCommand("UI_CONTAINED_choice_reset", id);
}

// Carries out what a changed built-in parameter stands for. init() also calls it once with
// ChannelsCreated and a null parameter, which brings the mirrors and the fade setting to their
// starting values. A derived class that overrides it must pass calls on, or the built-in
// parameters lose their effect.
void Trunel::parameterUpdate(int32_t id, Parameter* parameter)
{
    if (id == BuiltinParameter::ChannelsCreated)
    {
        publishMirrors();
        if (Parameter* fades = builtin(BuiltinParameter::UseFades))
        {
            // The starting value stands if getValue() does not fill it in, which leaves the fades
            // on.
            bool on = true;
            fades->getValue(on);
            setUseFades(on);
        }
        return;
    }
    if (parameter)
    {
        // Done before the switch, so whatever a case sets off already finds the new value in the
        // mirrored atomic.
        parameter->publishMirror();
        switch (id)
        {
        case BuiltinParameter::OpenUI:
        {
            bool open = false;
            parameter->getValue(open);
            InstanceEvent event(open ? InstanceEventShowEditor : InstanceEventHideEditor);
            event.setTrunelId(uniqueId);
            postEvent(event.kind, event);
            break;
        }
        case BuiltinParameter::UseFades:
        {
            bool on = true;
            parameter->getValue(on);
            setUseFades(on);
            break;
        }
        case BuiltinParameter::PresetNumber:
        {
            int index = 0;
            parameter->getValue(index);
            setPreset(index);
            break;
        }
        case BuiltinParameter::Mutate:
        case BuiltinParameter::Randomize:
        {
            bool on = false;
            parameter->getValue(on);
            if (on)
            {
                if (id == BuiltinParameter::Mutate)
                    mutateParameters();
                else
                    randomizeParameters();
                // Sets the button back so that the next press is a change again. No update is
                // fired for it, so this case is not entered a second time.
                setParameterBool(parameter, false);
            }
            break;
        }
        case BuiltinParameter::Mode:
        {
            int mode = 0;
            parameter->getValue(mode);
            // Called without notify because this call is itself the notification; with it,
            // setMode() would fire another update of the same parameter.
            setMode(mode, false);
            break;
        }
        default:
            break;
        }
        if (parameter->isSaved())
            postEvent(InstanceEventPatchModified);
    }
}

// Deletes the built-in parameters the module has no use for. It runs whenever the parameters are
// collected and does nothing for those already gone. Code that looks up one of these ids later
// must therefore expect null, as setMode() does.
void Trunel::pruneBuiltinParameters()
{
    auto prune = [this](int32_t id)
    {
        auto it = parameters.find(id);
        if (it == parameters.end())
            return;
        Parameter* parameter = it->second;
        // The pool has to let go of the parameter before it is deleted, or it would keep a pointer
        // to freed memory.
        if (ParameterPool::exists() && ParameterPool::instance().isRegistered(parameter))
            ParameterPool::instance().removeParameter(parameter);
        parameters.erase(it);
        delete parameter;
    };
    if (!hasFlags(TrunelFlags::ProcessingMode))
    {
        prune(BuiltinParameter::Mode);
        prune(BuiltinParameter::UseFades);
    }
    if (!hasFlags(TrunelFlags::RandomizeMutate))
    {
        prune(BuiltinParameter::Randomize);
        prune(BuiltinParameter::Mutate);
    }
    if (!hasFlags(TrunelFlags::Presets))
        prune(BuiltinParameter::PresetNumber);
    if (editorKind == EditorKindNone && !keepOpenUIParameter)
        prune(BuiltinParameter::OpenUI);
}

void Trunel::collectExposedParameters(ParameterList& list)
{
    pruneBuiltinParameters();
    ParameterSource::collectExposedParameters(list);
}

void Trunel::collectVisibleParameters(ParameterList& list)
{
    pruneBuiltinParameters();
    ParameterSource::collectVisibleParameters(list);
}

// --- Life cycle hooks ---

void Trunel::preSave() {}

void Trunel::postLoad()
{
    // Lets the fade start from the mode just loaded, so that the state before loading plays no
    // part in it.
    pull.fadeFromMode.store(pull.requestedMode.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

void Trunel::preSavePresets() {}
void Trunel::postLoadPresets() {}
void Trunel::postDSPInfoChanged() {}
void Trunel::nameChannels() {}
void Trunel::setParent(TrunelGroup* parent)
{
    if (parent == parentGroup)
        return;
    // The arena is told before and after the change, so that the links are taken off the old group
    // and counted for the new one. Setting the same parent again returns above and leaves the
    // arena alone.
    pullScheduleArena().moduleLeft(pull.links.size());
    parentGroup = parent;
    pullScheduleArena().moduleCame(pull.links.size());
}
void Trunel::acquire() {}
void Trunel::release() {}
void Trunel::start() {}
void Trunel::stop()
{
    // Keeps the last block from standing in the outputs, where a consumer could go on reading it.
    clearBuffers(ChannelDirectionOutput, ChannelKindAll);
}
bool Trunel::isActive() const
{
    return pull.active.load(std::memory_order_acquire);
}
void Trunel::setActive(bool on)
{
    pull.active.store(on, std::memory_order_release);
    // Announced after the flag is stored, so a pull order worked out anew sees the new state.
    pullGraphChanged();
}
void Trunel::preProcess() {}
void Trunel::computeValues() {}
void Trunel::postProcess() {}
void Trunel::offlineChanged() {}
void Trunel::preDSPInfoChanged() {}
void Trunel::initialize() {}
void Trunel::channelConnectionChange(int32_t, int32_t, bool) {}
void Trunel::configChanged(const std::string&, const std::string&) {}

bool Trunel::hasFlags(uint32_t mask) const
{
    // True when all bits of the mask are set: flags 2 fail a mask of 6, and a mask of 0 is met by
    // any module.
    return (capabilityFlags & mask) == mask;
}

// Context and DSP settings come first, as making the channels may need them. If that fails,
// neither initialize() nor the first update runs. ChannelsCreated follows initialize(), so mirrors
// of parameters added there are published too.
bool Trunel::init(TrunelContext* context, DSPInfo* settings)
{
    setContext(context);
    pull.dspInfo = settings;
    if (!createChannels())
        return false;
    initialize();
    parameterUpdate(BuiltinParameter::ChannelsCreated, nullptr);
    // Declared by now: what the parameters have in common with those of
    // other modules is kept once, and the table holds no spare room.
    parameters.compact();
    for (const auto& entry : parameters)
        entry.second->shareSettings();
    return true;
}

// --- Processing mode ---

void Trunel::setMode(int32_t mode, bool notify)
{
    const int32_t previous = pull.requestedMode.load(std::memory_order_relaxed);
    if (mode != previous)
    {
        const int32_t applied = pull.appliedMode.load(std::memory_order_relaxed);
        // The fade starts from the mode in force, not from the one last asked for. With 0 applied,
        // 1 requested but not yet applied, and now 2 requested, it goes from 0 to 2. Going back to
        // the applied mode restarts no fade.
        pull.fadeFromMode.store(applied, std::memory_order_relaxed);
        if (isMode(applied) && isMode(mode) && applied != mode)
            pull.fadePosition.store(0, std::memory_order_relaxed);
    }
    pull.requestedMode.store(mode, std::memory_order_relaxed);
    // Null when the module has no processing mode and the parameter was pruned; the requested mode
    // is stored all the same.
    if (Parameter* parameter = builtin(BuiltinParameter::Mode))
    {
        // A processing thread leaves the parameter, which the GUI reads, to
        // the GUI thread (handleCommand).
        if (isInsideRealtimeSection())
            postCommand("TRU_mode_sync", notify ? "1" : "0");
        else
        {
            setParameterInt(parameter, mode);
            if (notify)
                fireParameterUpdate(parameter, true);
        }
    }
    if (mode != previous)
        postEvent(InstanceEventRedrawCanvas);
}

// --- Editor ---

int32_t Trunel::getGUIType() const
{
    return editorKind;
}

ContainedGUI* Trunel::createGUI(wxWindow* window)
{
    GenericPanelFactory* factory = getGenericPanelFactory();
    // Null without a factory, so callers must be ready for a module that has no generic panel.
    return factory ? factory->createGenericPanel(*this, window) : nullptr;
}

void Trunel::showGUI(wxWindow* parent)
{
    EditorHost* host = getEditorHost();
    if (!host)
        return;
    // The container is made on the first showing and used again after hideGUI(). Other editor
    // kinds skip this and are shown if a container is already there.
    if (editorKind == EditorKindContainer && !getEditorContainer())
    {
        GUIContainer* container = host->createContainer(*this, ownRarely().windowRect, parent);
        editorContainer.store(container, std::memory_order_release);
        if (container)
            if (TrunelContext* context = getContext())
                context->addGuiIdleListener(host->idleListenerOf(container));
    }
    if (GUIContainer* container = getEditorContainer())
        host->showContainer(container);
}

void Trunel::hideGUI()
{
    GUIContainer* container = getEditorContainer();
    EditorHost* host = getEditorHost();
    // Hiding keeps the container and its idle listener; closeGUI() is what destroys them.
    if (container && host)
        host->hideContainer(container);
}

void Trunel::closeGUI()
{
    Parameter* openUI = builtin(BuiltinParameter::OpenUI);
    setParameterBool(openUI, false);
    fireParameterUpdate(openUI, false);
    // Taking the pointer out in one step means that a second call, such as the destructor's after
    // an earlier close, finds null and destroys nothing twice.
    GUIContainer* container = editorContainer.exchange(nullptr, std::memory_order_acq_rel);
    EditorHost* host = getEditorHost();
    if (container && host)
    {
        // The container must not stay in the idle list after it is gone.
        if (TrunelContext* context = getContext())
            context->removeGuiIdleListener(host->idleListenerOf(container));
        host->destroyContainer(container);
    }
}

TrunelGUI* Trunel::getGUI()
{
    GUIContainer* container = getEditorContainer();
    EditorHost* host = getEditorHost();
    return container && host ? host->windowOf(container) : nullptr;
}

bool Trunel::ownEditorShown(Geometry&)
{
    return false;
}

void Trunel::detachEditor()
{
    // Forgets the container without destroying it or removing its idle listener; both are left to
    // the caller.
    editorContainer.store(nullptr, std::memory_order_release);
}

void Trunel::setWindowRect(const Geometry& rect)
{
    // An unset rectangle is not worth making the rarely used part for, since getWindowRect()
    // answers with the same value without it. Once that part exists, an unset rectangle is stored
    // too and clears the old one.
    if (rarely || rect != Geometry::unset())
        ownRarely().windowRect = rect;
}
const Geometry& Trunel::getWindowRect()
{
    static const Geometry unset = Geometry::unset();
    return rarely ? rarely->windowRect : unset;
}

Geometry& Trunel::getGeometry(size_t index)
{
    // The index must be below the size of the list; setGeometry() is the call that makes room.
    return geometries[index];
}

void Trunel::setGeometry(const Geometry& geometry, size_t index)
{
    // Setting index 2 in an empty list adds three unset entries and then fills the third, so the
    // skipped ones read as having no position yet.
    while (geometries.size() <= index)
        geometries.push_back(Geometry::unset());
    geometries[index] = geometry;
}

void Trunel::addGeometry(const Geometry& geometry)
{
    geometries.push_back(geometry);
}
Trunel::GeometryList& Trunel::getGeometries()
{
    return geometries;
}
void Trunel::setGeometries(const GeometryList& list)
{
    geometries = list;
}

// --- Custom data and colour ---

const Trunel::CustomDataMap& Trunel::getCustomDataMap() const
{
    static const CustomDataMap none;
    return rarely ? rarely->presets.customData() : none;
}

void Trunel::setCustomData(const std::string& key, const std::string& value)
{
    ownRarely().presets.customData()[key] = value;
}
std::string& Trunel::getCustomData(const std::string& key)
{
    // A missing key is added with an empty text, and hasCustomData() then reports it. To ask
    // without adding, call hasCustomData() first.
    return ownRarely().presets.customData()[key];
}
bool Trunel::hasCustomData(const std::string& key) const
{
    return getCustomDataMap().count(key) != 0;
}

std::vector<std::string> Trunel::getCustomDataKeys() const
{
    const CustomDataMap& customData = getCustomDataMap();
    std::vector<std::string> keys;
    keys.reserve(customData.size());
    for (const auto& entry : customData)
        keys.push_back(entry.first);
    return keys;
}

const Trunel::Colour& Trunel::getCustomColour() const
{
    static const Colour none;
    return rarely ? rarely->customColour : none;
}

void Trunel::setCustomColour(float r, float g, float b, float a)
{
    Rarely& own = ownRarely();
    own.customColour = Colour{r, g, b, a};
    // The flag is kept apart from the numbers, so any colour can be chosen, including one equal to
    // the default.
    own.customColourSet = true;
}

// Puts the colour into the custom data as four numbers joined by semicolons, then runs the hooks
// before saving. The hooks also run for a module without a colour, so saving has to go through
// here in any case.
void Trunel::saveCustomColour()
{
    if (hasCustomColour())
    {
        const Colour& colour = rarely->customColour;
        rarely->presets.customData()[kCustomBodyColourKey] =
            numberToText(colour.r) + ";" + numberToText(colour.g) + ";" + numberToText(colour.b) + ";" +
            numberToText(colour.a);
    }
    preSave();
    prepareSavePresets();
}

void Trunel::loadCustomColour()
{
    // A colour among the custom data means they were made.
    auto it = rarely ? rarely->presets.customData().find(kCustomBodyColourKey) : CustomDataMap::iterator();
    // `rarely` is tested first because without it the iterator belongs to no map and must not be
    // compared.
    if (rarely && it != rarely->presets.customData().end())
    {
        std::vector<std::string> pieces;
        splitString(it->second, ";", pieces);
        // A text with any other number of pieces leaves the colour unchanged, and a piece that
        // cannot be read counts as 0.
        if (pieces.size() == 4)
        {
            double values[4];
            for (size_t i = 0; i < 4; ++i)
                if (!ZStringToDouble(pieces[i], &values[i]))
                    values[i] = 0.0;
            setCustomColour(static_cast<float>(values[0]), static_cast<float>(values[1]),
                            static_cast<float>(values[2]), static_cast<float>(values[3]));
        }
        // Removed even when it was not usable, so it does not show up among the module's own
        // custom data. The iterator is still valid, as setCustomColour() does not touch the map.
        rarely->presets.customData().erase(it);
    }
    postLoad();
    finishLoadPresets();
}

// --- Randomize and mutate ---

void Trunel::randomizeParameters()
{
    // Goes by ascending id and fires the update of one parameter before the next is set, so an
    // update can see the new values of lower ids but not yet those of higher ones.
    for (Parameter* parameter : randomizableParameters(parameters))
    {
        double value = 0.0;
        // The random number from 0 to 1 is mapped by the parameter itself, which knows its range
        // and curve. Where it cannot, 0 is used.
        if (!parameter->fromNormalized(randomDouble01(), value))
            value = 0.0;
        setParameterDouble(parameter, value);
        fireParameterUpdate(parameter, true);
    }
}

// Moves each eligible parameter by a random amount around its present value and keeps the result
// within the user range.
void Trunel::mutateParameters()
{
    for (Parameter* parameter : randomizableParameters(parameters))
    {
        double value = 0.0;
        parameter->getValue(value);
        const double userMin = parameter->getUserMin();
        const double userMax = parameter->getUserMax();
        // With factor 0.1, value 50 and a user range of 0 to 100, the spread is 10 over the range
        // but 5 in proportion to the value. In the second way a parameter at 0 has no spread and
        // stays at 0.
        const double spread = processSettings().mutateOverRange
                                  ? (userMax - userMin) * parameter->getMutationFactor()
                                  : parameter->getMutationFactor() * value;
        double mutated = (2.0 * randomDouble01() - 1.0) * spread + value;
        // Written as a negation so that a result that is not a number also ends at the minimum; a
        // plain less-than test would let it through.
        if (!(mutated >= userMin))
            mutated = userMin;
        if (mutated > userMax)
            mutated = userMax;
        setParameterDouble(parameter, mutated);
        fireParameterUpdate(parameter, true);
    }
}

// --- Presets (TrunelPresets.cpp) ---

Trunel::PresetList& Trunel::getPresets()
{
    // Makes the rarely used part, since a reference to a real list has to be returned.
    return ownRarely().presets.list();
}

void Trunel::getPresetNames(std::vector<std::string>& names)
{
    // Without presets the caller's list is left as it is, not emptied.
    if (rarely)
        rarely->presets.names(names);
}

void Trunel::storePreset()
{
    if (rarely)
        rarely->presets.store();
}

void Trunel::setPreset(int32_t index)
{
    // Does nothing for a module that has no presets yet, so an update of the preset number is
    // harmless there.
    if (rarely)
        rarely->presets.recall(index);
}

int32_t Trunel::addPreset(bool readOnly, bool withColour)
{
    // The first preset added is what brings the rarely used part into being; most of the
    // operations around it do nothing before that.
    return ownRarely().presets.add(readOnly, withColour);
}

void Trunel::copyPreset(int32_t from, int32_t to)
{
    if (rarely)
        rarely->presets.copy(from, to);
}

int32_t Trunel::removePreset(int32_t index)
{
    // The answer is 0 when there was nothing to remove from.
    return rarely ? rarely->presets.remove(index) : 0;
}

void Trunel::renamePreset(int32_t index, const std::string& name)
{
    if (rarely)
        rarely->presets.rename(index, name);
}

void Trunel::reorderPresets(const std::vector<int32_t>& order, const std::map<int32_t, bool>& readOnly)
{
    ownRarely().presets.reorder(order, readOnly);
}

void Trunel::resetPreset(int32_t index)
{
    if (rarely)
        rarely->presets.reset(index);
}

void Trunel::setPresetEntry(int32_t index, int32_t id, Parameter* parameter, const std::string& value,
                            double userMin, double userMax, double mutationFactor, bool locked)
{
    if (rarely)
        rarely->presets.setEntry(index, id, parameter, value, userMin, userMax, mutationFactor, locked);
}

void Trunel::setPresetEntrySettings(int32_t id, double userMin, double userMax, double mutationFactor,
                                    bool locked)
{
    if (rarely)
        rarely->presets.setEntrySettings(id, userMin, userMax, mutationFactor, locked);
}

void Trunel::setPresetCustomData(int32_t index, const std::string& key, const std::string& value)
{
    if (rarely)
        rarely->presets.setCustomDataOf(index, key, value);
}

void Trunel::selectLoadedPreset()
{
    if (rarely)
    {
        rarely->presets.selectLoaded();
        return;
    }
    // Without presets none is current; what is bound to the number is told.
    if (Parameter* number = getParameter(BuiltinParameter::PresetNumber))
        fireParameterUpdate(number, false);
}

void Trunel::clearPresets()
{
    if (rarely)
        rarely->presets.clear();
    else if (Parameter* number = getParameter(BuiltinParameter::PresetNumber))
        number->clearChoices();
}

void Trunel::prepareSavePresets()
{
    // Stored before the hook runs, so preSavePresets() sees the current preset with the present
    // values.
    storePreset();
    preSavePresets();
}

void Trunel::finishLoadPresets()
{
    postLoadPresets();
}

} // namespace zentor
