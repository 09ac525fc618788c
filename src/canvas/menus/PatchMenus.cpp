/*
 * Builds the canvas and selection context menus, then adjusts their entries to the current
 * selection before they open. The build functions lay out the fixed entries once; the prepare
 * functions enable, disable and check them, and drop and re-create the submenus whose content
 * depends on the selected modules. While filling the feedback, OSC and sync submenus, the code
 * records in member tables what the ids it hands out stand for, so a chosen id can be resolved
 * later. The tables are therefore valid only for the latest preparation. Rebuilding for a new list
 * of module types replaces the canvas menu and the Replace submenu and leaves the rest of the
 * selection menu alone.
 */
#include "canvas/menus/PatchMenus.h"

#include "canvas/Body.h"
#include "canvas/menus/OSCTargetList.h"
#include "engine_records/DSPInfo.h"
#include "foundation/Log.h"
#include "foundation/Translation.h"
#include "model/groups/TrunelGroup.h"
#include "model/midi/MIDIFeedbackModule.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "model/polyphony/DSPAdapter.h"
#include "model/polyphony/PolyphonicTrunel.h"
#include "model/sync/SyncSource.h"
#include "model/sync/SyncSourceManager.h"
#include "platform/seams/Seam.h"

#include <algorithm>
#include <cmath>

namespace zentor::canvas
{

// Entry k here, in factorLabels and in scaled() must describe the same factor, since k is also the
// offset from MenuId::factorFirst. 1.0 is absent, so k = 4 is already 2x. All eight are powers of
// two and exact as doubles, which the equality test against an adapter's factor relies on.
const double sampleRateFactors[8] = {1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 2, 2.0, 4.0, 8.0, 16.0};

namespace
{

Seam<OSCTargetList> installedTargets{"canvas::OSCTargetList"};

// Shown untranslated, in the order of sampleRateFactors.
const char* const factorLabels[8] = {"1/16x", "1/8x", "1/4x", "1/2x", "2x", "4x", "8x", "16x"};

std::string tr(const char* text)
{
    return translate(text);
}

// Integer scaling of a rate or block size by factor entry k.
int64_t scaled(int64_t value, int k)
{
    // Division truncates: 44100 at k = 1 gives 44100 / 8 = 5512, not 5512.5, so a list must hold
    // the truncated number to match. For k from 4 to 7 the multiplier index is k - 4; k = 5 turns
    // 48000 into 192000. k outside 0 to 7 would read past the arrays.
    static const int divisors[4] = {16, 8, 4, 2};
    static const int multipliers[4] = {2, 4, 8, 16};
    return k < 4 ? value / divisors[k] : value * multipliers[k - 4];
}

// Takes the value as 64 bits so that a large scaled rate is compared as it is instead of being cut
// down to int first.
bool contains(const std::vector<int>& list, int64_t value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The canvas variant acts on the group being shown, the other on the selected one, so saving and
// properties have separate ids. Parameters, parent and expand share their ids between both menus.
void appendGroupSubmenu(MenuSink& menu, bool canvas)
{
    MenuSink& group = menu.appendSubmenu(MenuId::groupMenu, tr("&Group"));
    if (canvas)
    {
        group.appendEntry(MenuId::groupSelected, tr("&New"));
        group.appendEntry(MenuId::saveShownGroup, tr("&Save current group"));
        group.appendEntry(MenuId::shownGroupProperties, tr("&Properties"));
    }
    else
    {
        group.appendEntry(MenuId::groupSelected, tr("&Group selected object(s)"));
        group.appendEntry(MenuId::saveSelectedGroup, tr("&Save selected group"));
        group.appendEntry(MenuId::selectedGroupProperties, tr("&Properties"));
    }
    group.appendEntry(MenuId::groupParameters, tr("P&arameters"));
    group.appendSeparator();
    group.appendEntry(MenuId::parentGroup, tr("&Parent group"));
    group.appendEntry(MenuId::expand, tr(canvas ? "&Expand" : "E&xpand"));
}

// Counts the channels of one kind in one direction; the polyphonic adapter test uses it to judge a
// group by its inputs and outputs.
size_t channelsOfKind(const Trunel& module, int32_t direction, int32_t kind)
{
    const Trunel::ChannelList& list = module.getChannelList(direction);
    return static_cast<size_t>(
        std::count_if(list.begin(), list.end(), [kind](const ChannelEntry& e) { return e.kind == kind; }));
}

} // namespace

void setOSCTargetList(OSCTargetList* list)
{
    installedTargets.set(list);
}

OSCTargetList* getOSCTargetList()
{
    return installedTargets.get();
}

PatchMenus::PatchMenus() = default;
PatchMenus::~PatchMenus() = default;

// Appends without clearing, so the sink must be a fresh menu; a second call on the same one would
// double the entries.
void PatchMenus::buildCanvasMenu(MenuSink& canvas, const std::vector<TrunelDescription>& types)
{
    canvasTypes = std::make_unique<TypeMenuBuilder>(canvas, canvasTypeRange);
    canvasTypes->build(types);
    canvas.appendSeparator();
    canvas.appendEntry(MenuId::cut, tr("Cu&t"));
    canvas.appendEntry(MenuId::copy, tr("&Copy"));
    canvas.appendEntry(MenuId::paste, tr("&Paste"));
    canvas.appendSeparator();
    canvas.appendEntry(MenuId::hideAllWindows, tr("&Hide all windows"));
    appendGroupSubmenu(canvas, true);
}

void PatchMenus::buildReplaceMenu(MenuSink& replace, const std::vector<TrunelDescription>& types)
{
    // Replacing uses its own id range, which keeps the same module type distinguishable between
    // adding it from the canvas and replacing a box with it.
    replaceTypes = std::make_unique<TypeMenuBuilder>(replace, replaceTypeRange);
    replaceTypes->build(types);
}

void PatchMenus::buildSelectionMenu(MenuSink& selection, const std::vector<TrunelDescription>& types,
                                    int workers)
{
    selection.appendEntry(MenuId::cut, tr("Cu&t"));
    selection.appendEntry(MenuId::copy, tr("&Copy"));
    selection.appendEntry(MenuId::paste, tr("&Paste"));
    selection.appendEntry(MenuId::deleteSelection, tr("&Delete"));
    selection.appendSeparator();
    selection.appendEntry(MenuId::rename, tr("&Rename"));
    selection.appendEntry(MenuId::monitor, tr("&Monitor"));
    buildReplaceMenu(selection.appendSubmenu(MenuId::replace, tr("R&eplace")), types);
    selection.appendEntry(MenuId::reinit, tr("Re&Init"));
    selection.appendEntry(MenuId::replaceWithPaste, tr("Replace with Paste"));
    if (workers > 0)
    {
        MenuSink& assign = selection.appendSubmenu(MenuId::mpAssign, tr("MP Assign"));
        for (int w = 0; w < workers; ++w)
        {
            // Ids past workerLast belong to other commands, so surplus workers are logged and left
            // out. With the range 35050 to 35060, eleven workers fit, labelled 1 to 11 for the
            // workers numbered 0 to 10.
            if (MenuId::workerFirst + w > MenuId::workerLast)
            {
                logError("Too many MP Assigns, contextual menu will not work");
                continue;
            }
            assign.appendEntry(MenuId::workerFirst + w, std::to_string(w + 1));
        }
    }
    selection.appendEntry(MenuId::hideAllWindows, tr("&Hide all windows"));
    selection.appendSeparator();
    // These four submenus start empty. prepareSelectionMenu destroys and refills them by id once a
    // module is selected.
    selection.appendSubmenu(MenuId::processingMode, tr("&Processing Mode"));
    selection.appendSubmenu(MenuId::controlFromMIDI, tr("&Control from MIDI"));
    selection.appendSubmenu(MenuId::midiFeedback, tr("&MIDI Feedback"));
    selection.appendSubmenu(MenuId::syncTo, tr("&Sync to"));
    MenuSink& align = selection.appendSubmenu(MenuId::alignment, tr("&Alignment"));
    align.appendEntry(MenuId::alignTop, tr("&Top"));
    align.appendEntry(MenuId::centreHorizontally, tr("Center &horizontally"));
    align.appendEntry(MenuId::alignBottom, tr("&Bottom"));
    align.appendEntry(MenuId::distributeHorizontally, tr("&Distribute horizontally"));
    align.appendSeparator();
    align.appendEntry(MenuId::alignLeft, tr("&Left"));
    align.appendEntry(MenuId::centreVertically, tr("Center &vertically"));
    align.appendEntry(MenuId::alignRight, tr("&Right"));
    align.appendEntry(MenuId::distributeVertically, tr("D&istribute vertically"));
    appendGroupSubmenu(selection, false);
    selection.appendEntry(MenuId::polyphonicAdapter, tr("Pol&yphonic Adapter"));
    selection.appendEntry(MenuId::oneSampleAdapter, tr("DSP Adapter (1-sample)"));
    MenuSink& factors = selection.appendSubmenu(MenuId::sampleRateAdapter, tr("DSP Adapter (Sample Rate)"));
    for (int k = 0; k < 8; ++k)
        factors.appendCheckEntry(MenuId::factorFirst + k, factorLabels[k]);
    selection.appendEntry(MenuId::changeColour, tr("Change Colour"));
    selection.appendEntry(MenuId::resetColour, tr("Reset Colour"));
}

void PatchMenus::rebuild(MenuSink& freshCanvas, MenuSink& selection,
                         const std::vector<TrunelDescription>& types)
{
    // The builders work on the sinks they were constructed with, so they go before the Replace
    // submenu is destroyed; otherwise one would be left referring to a dead menu.
    canvasTypes.reset();
    replaceTypes.reset();
    selection.destroy(MenuId::replace);
    // Inserted by position, because appending would put the submenu at the end of the existing
    // menu.
    buildReplaceMenu(selection.insertSubmenu(5, MenuId::replace, tr("R&eplace")), types);
    buildCanvasMenu(freshCanvas, types);
}

void PatchMenus::prepareCanvasMenu(MenuSink& canvas, const TrunelGroup* shownGroup)
{
    // The top-level group has no parent, so saving, properties, parameters and going up are off
    // there, as they are when no group is shown.
    const bool hasParent = shownGroup && shownGroup->getParentGroup();
    for (int id :
         {MenuId::saveShownGroup, MenuId::shownGroupProperties, MenuId::parentGroup, MenuId::groupParameters})
        canvas.enable(id, hasParent);
    canvas.enable(MenuId::expand, false);
}

void PatchMenus::prepareSelectionMenu(MenuSink& selection, const SelectionMenuContext& context)
{
    int n = 0;
    bool anyModes = false;
    bool anyFollows = false;
    // Ends up as the last selected module. With several selected, the check marks and the tests
    // below that look at one module describe this one, while anyModes and anyFollows cover the
    // whole selection.
    Trunel* module = nullptr;
    for (GLObject* object : context.selection)
    {
        auto* body = dynamic_cast<Body*>(object);
        // Selected objects that are not boxes, and boxes without a module, don't count towards n.
        if (!body || !body->getTrunel())
            continue;
        ++n;
        module = body->getTrunel();
        anyModes = anyModes || module->hasFlags(TrunelFlags::ProcessingMode);
        anyFollows = anyFollows || module->hasFlags(TrunelFlags::FollowsSync);
    }
    selection.enable(MenuId::alignment, n > 1);
    selection.enable(MenuId::changeColour, n >= 1);
    selection.enable(MenuId::resetColour, n >= 1);
    // Starts from everything off, so that an empty selection can return early and the later steps
    // only have to switch on what applies.
    selection.enable(MenuId::polyphonicAdapter, false);
    selection.enable(MenuId::oneSampleAdapter, false);
    selection.enable(MenuId::sampleRateAdapter, false);

    selection.enable(MenuId::replace, false);
    selection.enable(MenuId::reinit, false);
    selection.enable(MenuId::replaceWithPaste, false);
    // Destroyed before the count is tested, so a worker list made for an earlier single selection
    // can't stay open to a multiple or empty one.
    selection.destroy(MenuId::mpAssign);

    if (n == 1)
    {
        if (context.workers > 0)
        {
            MenuSink& assign = selection.appendSubmenu(MenuId::mpAssign, tr("MP Assign"));
            for (int w = 0; w < context.workers; ++w)
            {
                if (MenuId::workerFirst + w > MenuId::workerLast)
                {
                    logError("Too many MP Assigns, contextual menu will not work");
                    continue;
                }
                assign.appendCheckEntry(MenuId::workerFirst + w, std::to_string(w + 1));
            }
            // A negative worker number, or one past the id range, leaves all workers unchecked.
            const int32_t worker = module->getWorkerNumber();
            if (worker >= 0 && MenuId::workerFirst + worker <= MenuId::workerLast)
                assign.check(MenuId::workerFirst + worker, true);
        }
        auto* adapter = dynamic_cast<DSPAdapter*>(module);
        // Without DSP information there is no rate or block size to scale, so both adapter entries
        // stay disabled.
        if ((dynamic_cast<TrunelGroup*>(module) || adapter) && module->getDSPInfo())
        {
            selection.enable(MenuId::oneSampleAdapter, true);
            selection.enable(MenuId::sampleRateAdapter, true);
            const DSPInfo& dsp = *module->getDSPInfo();
            std::vector<int> rates;
            std::vector<int> blocks;
            DSPInfo::listedSampleRates(rates);
            DSPInfo::nativeBlockSizes(blocks);
            for (int k = 0; k < 8; ++k)
            {
                // Rate and block size are scaled by the same factor and both results must be
                // listed. For 48000 and 256, the 1/4x entry needs 12000 among the rates and 64
                // among the block sizes.
                const bool accepted = contains(rates, scaled(dsp.sampleRateInt, k)) &&
                                      contains(blocks, scaled(dsp.blockSize, k));
                selection.enable(MenuId::factorFirst + k, accepted);
                // The factor submenu is kept between openings, so the mark from the previous
                // module has to be cleared.
                selection.check(MenuId::factorFirst + k, false);
            }
            if (adapter)
            {
                // An existing adapter can't switch kind here: a resampling one keeps the factor
                // choice and loses the 1-sample entry, any other keeps 1-sample and loses the
                // factors. A factor missing from the table leaves nothing checked.
                if (adapter->isResampling())
                {
                    selection.enable(MenuId::oneSampleAdapter, false);
                    for (int k = 0; k < 8; ++k)
                        if (adapter->getSampleRateFactor() == sampleRateFactors[k])
                            selection.check(MenuId::factorFirst + k, true);
                }
                else
                    selection.enable(MenuId::sampleRateAdapter, false);
            }
        }
    }
    // Everything below dereferences module, which is null when nothing was counted.
    if (n == 0)
        return;

    selection.enable(MenuId::replace, true);
    selection.enable(MenuId::reinit, true);
    selection.enable(MenuId::replaceWithPaste, true);

    selection.destroy(MenuId::processingMode);
    if (anyModes)
    {
        MenuSink& modes = selection.appendSubmenu(MenuId::processingMode, tr("&Processing Mode"));
        modes.appendCheckEntry(MenuId::processing, tr("Processing"));
        modes.appendCheckEntry(MenuId::mute, tr("Mute"));
        modes.appendCheckEntry(MenuId::bypass, tr("Bypass"));
        modes.appendCheckEntry(MenuId::useFades, tr("Use Fades"));
        // The mode is used as an offset from the Processing id, so the three mode ids must stay
        // consecutive; mode 2 checks the id two after Processing. Other values check none.
        const int32_t mode = module->getProcessingMode();
        if (mode >= 0 && mode <= 2)
            modes.check(MenuId::processing + mode, true);
        modes.check(MenuId::useFades, module->getUseFades());
    }
    selection.destroy(MenuId::controlFromMIDI);
    if (n == 1 && module->hasFlags(TrunelFlags::MidiLearn))
        appendControlFromMIDI(selection, *module);

    selection.destroy(MenuId::midiFeedback);
    // Each table is emptied along with its submenu, even if the submenu isn't re-created, so an
    // old id can't resolve to something from an earlier opening.
    feedbackInputTable.clear();
    selection.destroy(MenuId::syncTo);
    syncSourceTable.clear();
    selection.destroy(MenuId::sendToOSC);
    oscTargetTable.clear();

    bool polyphonic = dynamic_cast<PolyphonicTrunel*>(module) != nullptr;
    // A group qualifies with exactly one MIDI input and at least two audio outputs: one in and two
    // out passes, two MIDI inputs fail.
    if (!polyphonic && dynamic_cast<TrunelGroup*>(module))
        polyphonic = channelsOfKind(*module, ChannelDirectionInput, ChannelKindMIDI) == 1 &&
                     channelsOfKind(*module, ChannelDirectionOutput, ChannelKindAudio) >= 2;
    selection.enable(MenuId::polyphonicAdapter, polyphonic);

    // Depends on the group being shown, not on the selection.
    selection.enable(MenuId::parentGroup, context.shownGroup && context.shownGroup->getParentGroup());
    const bool oneGroup = n == 1 && dynamic_cast<TrunelGroup*>(module);
    for (int id : {MenuId::saveSelectedGroup, MenuId::selectedGroupProperties, MenuId::groupParameters,
                   MenuId::expand})
        selection.enable(id, oneGroup);
    // Must follow the loop above, which has just disabled both entries for anything but a single
    // group.
    if (auto* adapter = dynamic_cast<DSPAdapter*>(module); n == 1 && adapter && adapter->isResampling())
    {
        selection.enable(MenuId::expand, true);
        selection.enable(MenuId::groupParameters, true);
    }

    if (auto* device = dynamic_cast<MIDIFeedbackModule*>(module);
        n == 1 && device && !device->isInputDevice())
        appendMIDIFeedback(selection, *module);
    if (context.oscTargets)
        appendOSCTargets(selection, *module, *context.oscTargets);
    if (anyFollows && context.syncSources)
        appendSync(selection, *module, *context.syncSources);
}

void PatchMenus::appendControlFromMIDI(MenuSink& selection, Trunel& module)
{
    MenuSink& controls = selection.appendSubmenu(MenuId::controlFromMIDI, tr("&Control from MIDI"));
    ParameterList parameters;
    module.collectParameters(parameters);
    // Column breaks are given up above 512 parameters. Otherwise the first break comes before
    // index 50; the counter restarts at 0 without counting that entry, so the next comes before
    // index 101.
    const bool breaksAllowed = parameters.size() <= 512;
    int column = 0;
    for (size_t i = 0; i < parameters.size() && i < 1000; ++i)
    {
        // Marks the step from parameters with negative ids to those with ids from 0 up. Separators
        // take no id, so an entry's id minus controlFromMIDIFirst remains the parameter's index in
        // the collected list.
        if (i > 0 && parameters[i - 1]->getId() < 0 && parameters[i]->getId() >= 0)
            controls.appendSeparator();
        if (++column == 51 && breaksAllowed)
        {
            controls.breakColumn();
            column = 0;
        }
        controls.appendEntry(MenuId::controlFromMIDIFirst + static_cast<int>(i), parameters[i]->getName());
    }
}

void PatchMenus::appendMIDIFeedback(MenuSink& selection, Trunel& module)
{
    MenuSink& inputs = selection.appendSubmenu(MenuId::midiFeedback, tr("&MIDI Feedback"));
    int id = MenuId::feedbackFirst;
    // Walks all registered modules but advances id only for input devices that get an entry, so
    // the ids are contiguous and each has its unique id in the table.
    for (const auto& [uid, live] : Trunel::getTrunelRegistry())
    {
        auto* input = dynamic_cast<MIDIFeedbackModule*>(live);
        if (!input || !input->isInputDevice())
            continue;
        if (id > MenuId::feedbackLast)
        {
            logError("Too many MIDI feedback inputs, contextual menu will not work");
            continue;
        }
        inputs.appendCheckEntry(id, live->getName());
        feedbackInputTable[id] = uid;
        std::vector<Trunel*> destinations;
        input->getFeedbackDestinations(destinations);
        if (std::find(destinations.begin(), destinations.end(), &module) != destinations.end())
            inputs.check(id, true);
        ++id;
    }
}

void PatchMenus::appendOSCTargets(MenuSink& selection, Trunel& module, OSCTargetList& targets)
{
    std::vector<int32_t> ids;
    targets.getTargetIds(ids);
    if (ids.empty())
        return;
    MenuSink& servers = selection.appendSubmenu(MenuId::sendToOSC, tr("Send to &OSC Servers"));
    for (size_t i = 0; i < ids.size(); ++i)
    {
        OSCTargetInfo target;
        if (!targets.getTarget(ids[i], target))
            continue;
        // The id follows the position in the list, so a target that can't be read leaves a gap.
        // With ids 7 and 9 and 7 unreadable, 9 appears at oscFirst + 1.
        const int64_t id = MenuId::oscFirst + static_cast<int64_t>(i);
        if (id > MenuId::oscLast)
        {
            logError("Too many OSC servers, contextual menu will not work");
            continue;
        }
        servers.appendCheckEntry(static_cast<int>(id), target.name);
        // Keyed by list position, unlike the feedback and sync tables, which are keyed by menu id;
        // a lookup must subtract oscFirst first.
        oscTargetTable[static_cast<int32_t>(i)] = ids[i];
        if (targets.hasModuleTarget(module.getUID(), ids[i]))
            servers.check(static_cast<int>(id), true);
    }
}

void PatchMenus::appendSync(MenuSink& selection, Trunel& module, SyncSourceManager& sources)
{
    MenuSink& sync = selection.appendSubmenu(MenuId::syncTo, tr("&Sync to"));
    SyncSource* current = nullptr;
    // Stays null if the module doesn't follow sync or has no source; then no source is checked and
    // UnSync is disabled.
    if (module.hasFlags(TrunelFlags::FollowsSync))
        if (auto* listener = dynamic_cast<SyncListener*>(&module))
            current = listener->getSource();
    const TrunelGroup* parent = module.getParentGroup();
    std::vector<SyncSource*> list;
    sources.getSources(list);
    int id = MenuId::syncFirst;
    int counter = 0;
    size_t appended = 0;
    for (SyncSource* source : list)
    {
        const std::string uid = source->getUID();
        // A module can't be offered itself as a source.
        if (uid == module.getUID())
            continue;
        if (id > MenuId::syncLast)
        {
            // Past the range the id would run another handler.
            logError("Too many Sync sources, contextual menu will not work!");
            continue;
        }
        const bool ofParent = parent && uid == parent->getUID();
        Trunel* owner = Trunel::findTrunelById(uid);
        // A source whose id finds no module gives a null owner and counts as no group, so it is
        // listed by its own name.
        const bool otherGroup = dynamic_cast<TrunelGroup*>(owner) && !ofParent;
        if (!otherGroup)
        {
            sync.appendCheckEntry(id, ofParent ? tr("Same as group") : source->getName());
            ++appended;
            if (source == current)
                sync.check(id, true);
        }
        // Groups other than the parent get no entry but still use up an id and a table slot. For
        // sources A, another group and B, the visible entries are syncFirst and syncFirst + 2.
        syncSourceTable[id] = uid;
        ++counter;
        ++id;
    }
    // Only visible entries count here, whereas counter also includes the hidden groups.
    selection.enable(MenuId::syncTo, appended > 0);
    if (counter > 0)
    {
        sync.appendSeparator();
        sync.appendEntry(MenuId::unsync, tr("&UnSync"));
        sync.enable(MenuId::unsync, current != nullptr);
    }
}

} // namespace zentor::canvas
