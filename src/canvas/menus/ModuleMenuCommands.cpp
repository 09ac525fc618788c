/*
 * Carries out the menu entries for groups, adapters, polyphony, colour, alignment and routing.
 * onModuleCommand sorts ids into ranges and single cases, and the handlers then reduce the scene's
 * selection to modules and test what kind they are with casts, flags and channel lists. Many edits
 * become commands for the instance's undo history, while worker, sync, feedback and OSC links are
 * changed directly on the objects concerned. Modules that have to survive a dialog's event loop
 * are held by id and looked up again afterwards. The media pool and group catalog used when saving
 * are borrowed pointers installed from outside.
 */
#include "canvas/menus/ModuleMenuCommands.h"

#include "canvas/Body.h"
#include "canvas/Scene.h"
#include "canvas/commands/AlignCommand.h"
#include "canvas/commands/ChangeGroupCommand.h"
#include "canvas/commands/Clipboard.h"
#include "canvas/commands/ColourCommands.h"
#include "canvas/commands/DSPAdaptCommands.h"
#include "canvas/commands/EditGroupCommand.h"
#include "canvas/commands/EditPolyphonyCommand.h"
#include "canvas/commands/GroupSelectionCommand.h"
#include "canvas/commands/PolyphonyCommands.h"
#include "canvas/commands/ReplaceTrunelCommand.h"
#include "canvas/menus/MenuServices.h"
#include "canvas/menus/OSCTargetList.h"
#include "canvas/menus/PatchMenus.h"
#include "engine/DSPWorkerThreadPool.h"
#include "engine/TrunelInstance.h"
#include "factory_groups/GroupFactory.h"
#include "foundation/Log.h"
#include "foundation/Translation.h"
#include "model/groups/TrunelGroup.h"
#include "model/midi/MIDIFeedbackModule.h"
#include "model/midi/MIDIParamsSource.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "model/polyphony/DSPAdapter.h"
#include "model/polyphony/PolyphonicTrunel.h"
#include "model/sync/SyncSource.h"
#include "model/sync/SyncSourceManager.h"
#include "platform/seams/Seam.h"
#include "serialization/CatalogEntry.h"
#include "serialization/XMLSerializer.h"

#include <algorithm>

namespace zentor::canvas
{

namespace
{

Seam<MediaPoolPaths> installedPool{"canvas::MediaPoolPaths"};
GroupCatalog* installedCatalog = nullptr;

// The command is destroyed unsubmitted when there is no instance or no history. The handlers here
// ignore the answer, so a refused edit simply leaves the patch unchanged.
bool submitEdit(MenuCommandContext& context, std::unique_ptr<UndoableCommand> command)
{
    UndoHistory* history = context.instance ? context.instance->getCommandProcessor() : nullptr;
    return history && history->submit(std::move(command), true);
}

void makeGroupCurrent(MenuCommandContext& context)
{
    if (context.makeCurrent)
        context.makeCurrent();
}

void showError(MenuCommandContext& context, const std::string& text)
{
    if (context.errorBox)
        context.errorBox(text);
    else
        logError(text);
}

// Without a scene the selection is empty. Handlers that do not test the scene themselves, such as
// onMPAssign and onSyncTo, rely on this to do nothing.
ObjectList selected(MenuCommandContext& context)
{
    ObjectList selection;
    if (context.scene)
        context.scene->collectSelected(selection);
    return selection;
}

// The modules of the selected boxes in selection order, each once.
std::vector<Trunel*> selectedModules(const ObjectList& selection, size_t* boxes = nullptr)
{
    std::vector<Trunel*> modules;
    size_t count = 0;
    for (GLObject* object : selection)
        if (auto* body = dynamic_cast<Body*>(object); body && body->getTrunel())
        {
            // Counted before the duplicate test, because singleSelected asks for one box and not
            // for one module: two boxes of the same module give 2 and so no single selection.
            ++count;
            if (std::find(modules.begin(), modules.end(), body->getTrunel()) == modules.end())
                modules.push_back(body->getTrunel());
        }
    if (boxes)
        *boxes = count;
    return modules;
}

// The module of the only selected box, or null.
Trunel* singleSelected(MenuCommandContext& context)
{
    size_t boxes = 0;
    const std::vector<Trunel*> modules = selectedModules(selected(context), &boxes);
    // One counted box means that one module was listed, so front is valid here.
    return boxes == 1 ? modules.front() : nullptr;
}

// Unlike singleSelected this accepts a selection of several boxes and takes the first module in
// it.
Trunel* firstSelected(MenuCommandContext& context)
{
    const std::vector<Trunel*> modules = selectedModules(selected(context));
    return modules.empty() ? nullptr : modules.front();
}

// A group counts as read-only only when the parameter exists, its value can be read and that value
// is true. In the other cases it may be edited.
bool isReadOnly(const TrunelGroup& group)
{
    bool readOnly = false;
    Parameter* parameter = group.getParameter(GroupParameter::ReadOnly);
    return parameter && parameter->getValue(readOnly) && readOnly;
}

bool hasKind(const Trunel& module, int32_t direction, std::initializer_list<int32_t> kinds)
{
    for (const ChannelEntry& entry : module.getChannelList(direction))
        if (std::find(kinds.begin(), kinds.end(), entry.kind) != kinds.end())
            return true;
    return false;
}

size_t countKind(const Trunel& module, int32_t direction, int32_t kind)
{
    const Trunel::ChannelList& list = module.getChannelList(direction);
    return static_cast<size_t>(
        std::count_if(list.begin(), list.end(), [kind](const ChannelEntry& e) { return e.kind == kind; }));
}

// The change of the shown group is itself a command in the undo history, and context.group is not
// touched here. The shown group is passed as a pointer and may be null.
void changeGroup(MenuCommandContext& context, TrunelGroup& target)
{
    if (context.instance)
        submitEdit(context, std::make_unique<ChangeGroupCommand>(context.group, target, *context.instance));
}

// The group of the selected-group entries: with nothing selected the shown
// group when it has a parent, else the first selected box's group (or, with
// adapters, a resampling adapter's wrapped group).
TrunelGroup* chosenGroup(MenuCommandContext& context, bool adapters)
{
    // The shown group stands in only for an empty selection. When something is selected but holds
    // no module, the answer is null, so the entry does not act on a group the user did not pick.
    const ObjectList selection = selected(context);
    if (selection.empty())
        return context.group && context.group->getParentGroup() ? context.group : nullptr;
    const std::vector<Trunel*> modules = selectedModules(selection);
    if (modules.empty())
        return nullptr;
    if (auto* group = dynamic_cast<TrunelGroup*>(modules.front()))
        return group;
    // A resampling adapter hides a group inside it, and callers that pass true want to reach that
    // one. The wrapped group may be null, so callers test the result.
    if (auto* adapter = dynamic_cast<DSPAdapter*>(modules.front());
        adapters && adapter && adapter->isResampling())
        return adapter->getWrappedGroup();
    return nullptr;
}

void groupSelection(MenuCommandContext& context)
{
    if (!context.group || !context.instance || !context.scene)
        return;
    makeGroupCurrent(context);
    // The new group's place is the mouse point in scene coordinates less the pan. With a point at
    // (300, 90) and a pan of (50, 40) it is (250, 50).
    const Vec3f at = context.scene->unprojectPoint(context.lastMouseX, context.lastMouseY);
    const Vec3f pan = context.scene->getPan();
    submitEdit(context,
               std::make_unique<GroupSelectionCommand>(*context.group, selected(context), *context.instance,
                                                       Geometry{at.x - pan.x, at.y - pan.y, 0.0f, 0.0f}));
}

void expand(MenuCommandContext& context)
{
    // With nothing selected the module is null, both casts then give null and nothing happens. An
    // adapter that does not resample is passed over as well.
    Trunel* module = firstSelected(context);
    if (auto* group = dynamic_cast<TrunelGroup*>(module))
    {
        if (!isReadOnly(*group))
            changeGroup(context, *group);
    }
    else if (auto* adapter = dynamic_cast<DSPAdapter*>(module); adapter && adapter->isResampling())
    {
        if (adapter->getWrappedGroup())
            changeGroup(context, *adapter->getWrappedGroup());
    }
}

// Translates a menu id into the mode number that AlignCommand takes. The two orders differ:
// alignLeft is the lowest id of the range but mode 4, so subtracting the first id would not do.
// distributeVertically is handled by the default as mode 7, so an id added to the range needs a
// case of its own.
int alignMode(int id)
{
    switch (id)
    {
    case MenuId::centreHorizontally:
        return 0;
    case MenuId::alignTop:
        return 1;
    case MenuId::alignBottom:
        return 2;
    case MenuId::centreVertically:
        return 3;
    case MenuId::alignLeft:
        return 4;
    case MenuId::alignRight:
        return 5;
    case MenuId::distributeHorizontally:
        return 6;
    default:
        return 7;
    }
}

// The dialog is offered for a module that is already polyphonic, or for a group that has exactly
// one MIDI input and at least two audio outputs. A group with one MIDI input and a stereo pair
// qualifies; with a second MIDI input, or a single audio output, it does not.
bool offersPolyphony(Trunel& module)
{
    if (dynamic_cast<PolyphonicTrunel*>(&module))
        return true;
    auto* group = dynamic_cast<TrunelGroup*>(&module);
    return group && countKind(*group, ChannelDirectionInput, ChannelKindMIDI) == 1 &&
           countKind(*group, ChannelDirectionOutput, ChannelKindAudio) >= 2;
}

void polyphonicAdapter(MenuCommandContext& context)
{
    // By id: instance events run inside the dialog's loop and may delete any.
    std::vector<std::string> offered;
    for (Trunel* module : selectedModules(selected(context)))
        if (offersPolyphony(*module))
            offered.push_back(module->getUID());
    if (offered.empty() || !context.dialogs || !context.group)
        return;
    // The id is copied while the shown group is known to exist. After the dialog the lookup by
    // this id ends the handler if the group has gone, before context.group is dereferenced in the
    // loop.
    const std::string shownId = context.group->getUID();
    PolyphonySettings settings;
    const int result = context.dialogs->runPolyphony(*Trunel::findTrunelById(offered.front()), settings);
    if ((result != DialogResult::unpolyphonize && result != DialogResult::ok) ||
        !Trunel::findTrunelById(shownId))
        return;
    for (const std::string& id : offered)
    {
        // Looked up anew for each id, because the dialog's events or an edit submitted earlier in
        // this loop may have removed the module.
        Trunel* module = Trunel::findTrunelById(id);
        if (!module || !context.instance)
            continue;
        auto* polyphonic = dynamic_cast<PolyphonicTrunel*>(module);
        auto* group = dynamic_cast<TrunelGroup*>(module);
        // The button acts on modules that are polyphonic already and skips plain groups. With ok,
        // a polyphonic module gets its settings edited, and a plain group is made polyphonic with
        // the same settings.
        if (result == DialogResult::unpolyphonize)
        {
            if (polyphonic)
                submitEdit(context, std::make_unique<UnPolyphonizeCommand>(*context.group, *polyphonic,
                                                                           *context.instance));
        }
        else if (polyphonic)
            submitEdit(context, std::make_unique<EditPolyphonyCommand>(
                                    *polyphonic, *context.instance, static_cast<uint64_t>(settings.voices),
                                    settings.noteProtection, settings.stealingPriority, settings.retrigger));
        else if (group)
            submitEdit(context, std::make_unique<PolyphonizeCommand>(
                                    *context.group, *group, *context.instance, settings.voices,
                                    settings.noteProtection, settings.stealingPriority, settings.retrigger));
    }
}

// The distance from the first factor id is the index into the factor table, so the ids and the
// table must keep the same order and length. Other ids give 1.0.
double entryFactor(int id)
{
    return id >= MenuId::factorFirst && id <= MenuId::factorLast ? sampleRateFactors[id - MenuId::factorFirst]
                                                                 : 1.0;
}

// Wraps a group that has no adapter yet. The caller must have tested context.group and
// context.instance, since both are dereferenced here.
void adaptGroup(MenuCommandContext& context, TrunelGroup& group, int id)
{
    if (id == MenuId::oneSampleAdapter)
    {
        std::string text =
            translate("These trunels cannot run at 1 sample. Please remove them from the group.");
        text += "\n\n";
        bool refused = false;
        std::vector<std::string> ids;
        group.getTrunelIds(ids);
        // The loop runs to its end even after the first module that lacks the flag, so the message
        // can name them together. One such module is enough to refuse the whole group.
        for (const std::string& inside : ids)
            if (Trunel* module = group.findTrunel(inside);
                module && !module->hasFlags(TrunelFlags::OneSampleBlock))
            {
                text += module->getName() + "\n";
                refused = true;
            }
        if (refused)
        {
            showError(context, text);
            return;
        }
        submitEdit(context,
                   std::make_unique<DSPAdaptCommand>(*context.group, group, *context.instance, false, 1.0));
        return;
    }
    // Checked on inputs and outputs alike, before anything is submitted. A single magnitude or
    // frequency channel on the group's outside refuses the adapter.
    if (hasKind(group, ChannelDirectionInput, {ChannelKindMagnitude, ChannelKindFrequency}) ||
        hasKind(group, ChannelDirectionOutput, {ChannelKindMagnitude, ChannelKindFrequency}))
    {
        showError(context, translate("DSP Adapter only supports audio and MIDI inputs and outputs"));
        return;
    }
    submitEdit(context, std::make_unique<DSPAdaptCommand>(*context.group, group, *context.instance, true,
                                                          entryFactor(id)));
}

// The same entries put an adapter on, change it and take it off, depending on what is selected: a
// plain group is wrapped, while an existing adapter is retuned or removed. Other modules are
// skipped, and a mixed selection is handled module by module.
void dspAdapter(MenuCommandContext& context, int id)
{
    if (!context.group || !context.instance)
        return;
    for (Trunel* module : selectedModules(selected(context)))
    {
        if (auto* adapter = dynamic_cast<DSPAdapter*>(module))
        {
            // An adapter that does not resample answers to the one-sample entry, which removes it.
            // The rate entries pass over it.
            if (!adapter->isResampling())
            {
                if (id == MenuId::oneSampleAdapter)
                    submitEdit(context, std::make_unique<DSPUnAdaptCommand>(*context.group, *adapter, nullptr,
                                                                            *context.instance, false,
                                                                            adapter->getSampleRateFactor()));
                continue;
            }
            const double factor = entryFactor(id);
            // Choosing a factor works as a switch. An adapter at 2.0 that is given 4.0 stays and
            // takes the new factor, while 2.0 chosen again submits its removal.
            if (factor != adapter->getSampleRateFactor())
                adapter->setSampleRateFactor(factor);
            else
                submitEdit(context, std::make_unique<DSPUnAdaptCommand>(*context.group, *adapter, nullptr,
                                                                        *context.instance, true, factor));
        }
        else if (auto* group = dynamic_cast<TrunelGroup*>(module))
            adaptGroup(context, *group, id);
    }
}

void replaceWithPaste(MenuCommandContext& context)
{
    size_t boxes = 0;
    const std::vector<Trunel*> modules = selectedModules(selected(context), &boxes);
    ClipboardPort* clipboard = getClipboard();
    // One counted box also shows that context.scene is set, because without a scene the selection
    // is empty. The scene can therefore be used below without a test of its own.
    if (boxes != 1 || !clipboard || !clipboard->hasText() || !context.group || !context.instance)
        return;
    makeGroupCurrent(context);
    // The module to replace was collected above, so clearing the selection does not lose it.
    context.scene->unselectAll();
    submitEdit(context,
               std::make_unique<ReplaceTrunelCommand>(*context.group, *modules.front(), *context.instance));
    if (context.updateEditCommands)
        context.updateEditCommands();
}

void colour(MenuCommandContext& context, int id)
{
    const ObjectList selection = selected(context);
    size_t boxes = 0;
    const std::vector<Trunel*> modules = selectedModules(selection, &boxes);
    if (boxes == 0 || !context.instance)
        return;
    // Resetting needs no colour from the user, so it is submitted before the dialog is considered
    // and works without dialogs.
    if (id == MenuId::resetColour)
    {
        submitEdit(context, std::make_unique<ResetColourCommand>(selection, *context.instance));
        return;
    }
    // The dialog opens on a middle grey unless a selected module has a custom colour, and then on
    // the first such colour. The chosen colour is applied to the whole selection, not just to that
    // module.
    ByteColour start{128, 128, 128};
    for (Trunel* module : modules)
        if (module->hasCustomColour())
        {
            const Trunel::Colour& custom = module->getCustomColour();
            // Components are expected from 0 to 1, and the cast cuts off the fraction: 0.5 * 255
            // is 127.5 and becomes 127. A larger component would not fit the byte.
            start = {static_cast<uint8_t>(custom.r * 255), static_cast<uint8_t>(custom.g * 255),
                     static_cast<uint8_t>(custom.b * 255)};
            break;
        }
    ByteColour chosen;
    if (context.dialogs && context.dialogs->chooseColour(start, chosen))
        submitEdit(context, std::make_unique<ChangeColourCommand>(selection, *context.instance, chosen));
}

void processingMode(MenuCommandContext& context, int id)
{
    for (Trunel* module : selectedModules(selected(context)))
    {
        if (!module->hasFlags(TrunelFlags::ProcessingMode))
            continue;
        // The fades entry flips each module by its own state, so a mixed selection stays mixed.
        // The other ids set a mode whose number is the distance from MenuId::processing, so the
        // order of those ids must match the order of the modes.
        if (id == MenuId::useFades)
        {
            if (Parameter* fades = module->getParameter(BuiltinParameter::UseFades))
            {
                // The value is set before the update is fired, so that whoever is told of the
                // change finds the new value.
                module->setParameterBool(fades, !module->getUseFades());
                module->fireParameterUpdate(fades, true);
            }
        }
        else
            module->setMode(id - MenuId::processing, true);
    }
}

// The name is offered as a file name, where a slash would read as a folder. A group called
// "Bass/Lead" is offered as "Bass_Lead".
std::string replaceSeparators(std::string name)
{
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), '\\', '_');
    return name;
}

// The file name without folder and extension.
std::string stem(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The dot is looked for after the folder has been cut off, so a dot in a folder's name does no
    // harm. "sounds/Lead.v2.tgrp" gives "Lead.v2", as only the last extension goes.
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

} // namespace

void setMediaPoolPaths(MediaPoolPaths* pool)
{
    installedPool.set(pool);
}

MediaPoolPaths* getMediaPoolPaths()
{
    return installedPool.get();
}

void setGroupCatalog(GroupCatalog* catalog)
{
    installedCatalog = catalog;
}

GroupCatalog* getGroupCatalog()
{
    return installedCatalog;
}

// Saves a group to a file the user chooses and enters that file in the catalog. The live group
// takes its name and type id from the file name, so saving also renames the group in the patch. A
// null group or a cancelled chooser ends it before anything is changed.
void saveGroupAs(TrunelGroup* group, MenuCommandContext& context)
{
    if (!group)
        return;
    std::string path;
    if (!context.dialogs ||
        !context.dialogs->chooseGroupFile(replaceSeparators(group->getName()) + ".tgrp", path))
        return;
    // An accepted chooser can still leave the path empty. This is caught before the group is
    // renamed.
    if (path.empty())
    {
        showError(context, translate("Invalid file name"));
        return;
    }
    bool keepReferences = false;
    std::vector<std::string> pooled;
    if (MediaPoolPaths* pool = getMediaPoolPaths())
        pool->getAllPaths(pooled);
    // The question is put only when the pool holds files; otherwise no references are kept. The
    // dialogs were tested above, so they can be used here.
    if (!pooled.empty())
        keepReferences = context.dialogs->askYesNo(
            translate("Confirm"), translate("Keep references to Mediapool entries in the group?"));
    group->saveCustomColour();
    // Name and type id are set before the serializer runs, so the file is written from a group
    // that already bears them. A path ending in "Lead.tgrp" gives the name "Lead" and a type id
    // that ends in it.
    const std::string name = stem(path);
    group->setTypeId("com.zentor.groups." + name);
    group->setName(name);
    const std::string& display = group->getDisplayPath();
    // The separator is two characters, a backslash and a t, not a tab, which is why 2 is added to
    // keep it. With the name Lead, a display path of Synths\tOld becomes Synths\tLead. A path
    // without the separator is left alone.
    if (const size_t separator = display.rfind("\\t"); !display.empty() && separator != std::string::npos)
        group->setDisplayPath(display.substr(0, separator + 2) + name);
    XMLSerializer serializer;
    serializer.setWholeDocument(false);
    GroupHandle handle(group);
    serializer.save(handle, path, context.instance, keepReferences);
    // Takes the group out of the handle before the handle goes out of scope. The group belongs to
    // the patch and goes on being used after the save.
    handle.assign(nullptr, false);
    CatalogEntry entry("", "", "", "", "", "", "", 0, 0, 0, 0);
    if (GroupCatalog* catalog = getGroupCatalog())
        catalog->addGroupFile(path, entry);
    else if (Singleton<GroupFactory>::exists())
        GroupFactory::get()->addGroupFile(path, entry);
}

// The ranges are tested before the switch because their handlers work out a mode or a factor from
// the id. They return at once, so an id from a range does not reach the switch, and an unknown id
// does nothing.
void onModuleCommand(int id, MenuCommandContext& context)
{
    if (!context.scene)
        return;
    if (id >= MenuId::alignLeft && id <= MenuId::distributeVertically)
    {
        if (context.instance)
            submitEdit(context,
                       std::make_unique<AlignCommand>(selected(context), *context.instance, alignMode(id)));
        return;
    }
    if (id == MenuId::oneSampleAdapter || (id >= MenuId::factorFirst && id <= MenuId::factorLast))
    {
        dspAdapter(context, id);
        return;
    }
    if (id >= MenuId::useFades && id <= MenuId::bypass)
    {
        processingMode(context, id);
        return;
    }
    switch (id)
    {
    case MenuId::groupSelected:
        groupSelection(context);
        break;
    case MenuId::saveShownGroup:
        saveGroupAs(context.group, context);
        break;
    case MenuId::saveSelectedGroup:
        // With nothing selected, or a first module that is not a group, the cast gives null, which
        // saveGroupAs accepts and ignores.
        saveGroupAs(dynamic_cast<TrunelGroup*>(firstSelected(context)), context);
        break;
    case MenuId::selectedGroupProperties:
        // Passing false leaves adapters out, so the properties of a group inside a resampling
        // adapter are not opened from here. The parameters entry below passes true and does reach
        // them.
        if (TrunelGroup* group = chosenGroup(context, false);
            group && !isReadOnly(*group) && context.instance)
            submitEdit(context, std::make_unique<EditGroupCommand>(*group, *context.instance));
        break;
    case MenuId::shownGroupProperties:
        if (context.group && !isReadOnly(*context.group) && context.instance)
            submitEdit(context, std::make_unique<EditGroupCommand>(*context.group, *context.instance));
        break;
    case MenuId::expand:
        expand(context);
        break;
    case MenuId::parentGroup:
        // At the top of the patch there is no parent, and the entry does nothing.
        if (context.group && context.group->getParentGroup())
            changeGroup(context, *context.group->getParentGroup());
        break;
    case MenuId::groupParameters:
        if (TrunelGroup* group = chosenGroup(context, true); group && !isReadOnly(*group) && context.dialogs)
            context.dialogs->runVirtualParameters(*group);
        break;
    case MenuId::polyphonicAdapter:
        polyphonicAdapter(context);
        break;
    case MenuId::replaceWithPaste:
        replaceWithPaste(context);
        break;
    case MenuId::changeColour:
    case MenuId::resetColour:
        colour(context, id);
        break;
    default:
        break;
    }
}

// Puts the single selected module on a chosen worker thread, or takes it off. The tests run from
// the cheapest to the pool itself, and those that refuse a module tell the user why. More than one
// selected box ends it without a message.
void onMPAssign(int id, MenuCommandContext& context)
{
    Trunel* module = singleSelected(context);
    if (!module || id < MenuId::workerFirst || id > MenuId::workerLast)
        return;
    auto refuse = [&](const char* reason)
    { showError(context, translate("MP Assign") + "\n" + translate(reason)); };
    const Trunel::ChannelList& outputs = module->getChannelList(ChannelDirectionOutput);
    const std::string& type = module->getTypeId();
    auto typeHas = [&type](const char* part) { return type.find(part) != std::string::npos; };
    // Has to come first, because the next test reads the front of this list. That test looks at
    // the first output alone, so later outputs do not matter.
    if (outputs.empty())
        return refuse("Cannot MP Assign a trunel with no outputs");
    if (outputs.front().kind != ChannelKindAudio && outputs.front().kind != ChannelKindMIDI)
        return refuse("Cannot MP Assign a trunel with no audio/MIDI outputs");
    // Devices are recognised by a part of their type id, so a change to those type names has to be
    // carried over here.
    if (typeHas("AudioOutput_") || typeHas("AudioDuplex_") || typeHas("SlaveDuplex_"))
        return refuse("Cannot MP Assign an audio device");
    if (typeHas("MidiInput_") || typeHas("MidiVirtual_"))
        return refuse("Cannot MP Assign a MIDI device");
    if (!Singleton<DSPWorkerThreadPool>::exists())
        return;
    DSPWorkerThreadPool& pool = Singleton<DSPWorkerThreadPool>::instance();
    const int32_t n = id - MenuId::workerFirst;
    // The pool and the module's worker number change while the graph is locked. The result is kept
    // so that the unlock at the end happens only if the lock was obtained, and no return may be
    // put in between.
    const bool locked = context.instance && context.instance->GraphLock();
    const int32_t current = module->getWorkerNumber();
    // A negative number means that the module has no worker. Otherwise it leaves the old worker
    // first. A module on worker 2 moves when 3 is chosen, but choosing 2 again just takes it off
    // and leaves the number at -1.
    if (current >= 0)
    {
        logInfo("Removing " + module->getName() + " from worker thread " + std::to_string(current));
        pool.removeFromWorker(current, module);
        module->setWorkerNumber(-1);
        if (n != current)
            pool.assignWorker(module, n);
    }
    else
        pool.assignWorker(module, n);
    if (locked)
        context.instance->GraphUnlock();
}

// Tells whether the source with this id is the module itself or is driven by it, directly or
// through other sources. If A drives B and B drives C, asking A about C gives true, and C may not
// become A's source. A module that is no SyncSource drives nothing. The recursion ends only while
// the links form no loop, which is what onSyncTo tests for before it adds one.
bool followsSource(Trunel& module, const std::string& sourceId)
{
    auto* source = dynamic_cast<SyncSource*>(&module);
    if (!source)
        return false;
    if (module.getUID() == sourceId)
        return true;
    for (SyncListener* follower : source->getListeners())
        if (auto* inner = dynamic_cast<Trunel*>(follower); inner && followsSource(*inner, sourceId))
            return true;
    return false;
}

void onSyncTo(int id, MenuCommandContext& context)
{
    std::string sourceId;
    // Unsyncing needs no source, so it works without the menus' table. For the other ids the table
    // translates the entry into the source's id, and an id that is not in it ends the handler.
    if (id != MenuId::unsync)
    {
        if (!context.menus)
            return;
        const auto& table = context.menus->getSyncSourceTable();
        const auto found = table.find(id);
        if (found == table.end())
            return;
        sourceId = found->second;
    }
    SyncSourceManager* manager = context.instance ? context.instance->getSyncSourceManager() : nullptr;
    for (Trunel* module : selectedModules(selected(context)))
    {
        if (!module->hasFlags(TrunelFlags::FollowsSync))
            continue;
        SyncSource* current = module->getSource();
        Parameter* syncParameter = module->getParameter(BuiltinParameter::SyncSource);
        if (id == MenuId::unsync)
        {
            if (!current)
                continue;
            // The source was read into current before this call, because it is still needed to
            // take the module off its listeners. Both sides of the link have to go.
            module->clearSource();
            current->removeListener(module);
            if (syncParameter)
                module->setParameterInt(syncParameter, 0);
            continue;
        }
        if (!manager)
            return;
        std::vector<SyncSource*> sources;
        manager->getSources(sources);
        for (SyncSource* source : sources)
        {
            if (!source || source->getUID() != sourceId)
                continue;
            // Tested before the link is made, for each module on its own, so one refused module
            // does not stop the others.
            if (followsSource(*module, sourceId))
            {
                showError(context, translate("Circular link detected.\nNot Syncing trunels"));
                continue;
            }
            // The link is kept on both sides. followsSource walks the listeners, so a source set
            // without its listener would be missed by the loop test.
            module->setSource(source);
            source->addListener(module);
            if (syncParameter)
                module->setParameterInt(syncParameter, 0);
        }
    }
}

void onMIDIFeedback(int id, MenuCommandContext& context)
{
    if (!context.menus)
        return;
    Trunel* output = singleSelected(context);
    auto* destination = dynamic_cast<MIDIFeedbackModule*>(output);
    const auto& table = context.menus->getFeedbackInputTable();
    const auto found = table.find(id);
    // An unknown entry, or an input that has been deleted since the menu was built, gives null
    // here. The cast passes the null on and the handler ends at the next test.
    Trunel* input = found == table.end() ? nullptr : Trunel::findTrunelById(found->second);
    auto* source = dynamic_cast<MIDIFeedbackModule*>(input);
    if (!destination || !source)
        return;
    std::vector<Trunel*> destinations;
    source->getFeedbackDestinations(destinations);
    // The source's list decides whether the entry links or unlinks, so choosing it a second time
    // undoes the first. Both ends record the link and must be changed together, or the next choice
    // would start from a half link.
    if (std::find(destinations.begin(), destinations.end(), output) != destinations.end())
    {
        source->removeFeedbackDestination(output);
        destination->removeFeedbackSource(input);
    }
    else
    {
        source->addFeedbackDestination(output);
        destination->addFeedbackSource(input);
    }
}

void toggleOSCTarget(Trunel& module, int32_t targetId, OSCTargetList& targets)
{
    // Each module is switched by its own state, and the children of a group do not copy the
    // group's. A child that already sends to the target stops when its group starts.
    if (targets.hasModuleTarget(module.getUID(), targetId))
        targets.removeModuleTarget(module.getUID(), targetId);
    else
        targets.addModuleTarget(module.getUID(), targetId);
    auto* group = dynamic_cast<TrunelGroup*>(&module);
    if (!group)
        return;
    // Goes down through nested groups, since a child that is a group comes through here again.
    std::vector<std::string> ids;
    group->getTrunelIds(ids);
    for (const std::string& inside : ids)
        if (Trunel* child = group->findTrunel(inside))
            toggleOSCTarget(*child, targetId, targets);
}

void onSendToOSC(int id, MenuCommandContext& context)
{
    OSCTargetList* targets = getOSCTargetList();
    if (!context.menus || !targets)
        return;
    const auto& table = context.menus->getOSCTargetTable();
    const auto found = table.find(id - MenuId::oscFirst);
    const int32_t targetId = found == table.end() ? 0 : found->second;
    for (Trunel* module : selectedModules(selected(context)))
        toggleOSCTarget(*module, targetId, *targets);
}

// Links one parameter of the single selected module to a MIDI input. The entry's distance from the
// first id is a position in the module's collected parameters, so the menu must list them in that
// same order.
void onControlFromMIDI(int id, MenuCommandContext& context)
{
    Trunel* module = singleSelected(context);
    if (!module)
        return;
    ParameterList parameters;
    module->collectParameters(parameters);
    const auto position = static_cast<size_t>(id - MenuId::controlFromMIDIFirst);
    // The lower bound is tested on the id, because a negative distance turns into a huge position
    // in the unsigned type.
    if (id < MenuId::controlFromMIDIFirst || position >= parameters.size())
        return;
    Parameter* parameter = parameters[position];
    std::vector<std::string> ids;
    std::vector<std::string> names;
    // Searches the registry of modules for MIDI inputs that sit in a group. Ids and names are
    // filled in step, so the position chosen among the names is also valid for the ids.
    for (const auto& [uid, live] : Trunel::getTrunelRegistry())
        if (auto* source = dynamic_cast<MIDIParamsSource*>(live);
            source && source->isInput() && source->getParentGroup())
        {
            ids.push_back(uid);
            names.push_back(live->getName());
        }
    if (ids.empty())
    {
        showError(context, translate("You need at least a MIDI input in the patchbay") + "\n" +
                               translate(" to control a parameter from a MIDI controller"));
        return;
    }
    int chosen = 0;
    // A single input is taken without asking, and chosen stays 0.
    if (ids.size() > 1)
    {
        if (context.setModalDialog)
            context.setModalDialog(true);
        // Starts as cancelled, so a context without dialogs ends below like a user who closed the
        // dialog. The modal flag is lowered before that return.
        int result = DialogResult::cancel;
        if (context.dialogs)
            result = context.dialogs->runControllerChoice(names, chosen);
        if (context.setModalDialog)
            context.setModalDialog(false);
        if (result != DialogResult::ok || chosen < 0 || static_cast<size_t>(chosen) >= ids.size())
            return;
    }
    // Held by id up to here because the input may be deleted while the choice is open. The lookup
    // then gives null and the learn dialog is not opened.
    auto* source = dynamic_cast<MIDIParamsSource*>(Trunel::findTrunelById(ids[static_cast<size_t>(chosen)]));
    if (source && context.dialogs)
        context.dialogs->runLearn(*parameter, *source);
}

} // namespace zentor::canvas
