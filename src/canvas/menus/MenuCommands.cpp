/*
 * Turns menu ids into edits of the patch. The handlers read the scene's selection, build an
 * undoable command and submit it to the instance's history, while dialogs, monitor windows and the
 * adding of modules go through callbacks in the context. Callbacks, group and instance are tested
 * before use, so a partly filled context makes an entry do less or nothing. The paste count is
 * shared state that links cut, copy and paste.
 */
#include "canvas/menus/MenuCommands.h"

#include "canvas/Body.h"
#include "canvas/Scene.h"
#include "canvas/commands/CutSelectionCommand.h"
#include "canvas/commands/PasteSelectionCommand.h"
#include "canvas/commands/ReplaceTrunelCommand.h"
#include "canvas/menus/PatchMenus.h"
#include "engine/TrunelInstance.h"
#include "foundation/Log.h"
#include "foundation/Translation.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"

#include <algorithm>

namespace zentor::canvas
{

namespace
{

void makeCurrent(MenuCommandContext& context)
{
    if (context.makeCurrent)
        context.makeCurrent();
}

void updateEditCommands(MenuCommandContext& context)
{
    if (context.updateEditCommands)
        context.updateEditCommands();
}

// Without an instance or a history the command is destroyed unsubmitted and the answer is false.
bool submit(MenuCommandContext& context, std::unique_ptr<UndoableCommand> command)
{
    UndoHistory* history = context.instance ? context.instance->getCommandProcessor() : nullptr;
    return history && history->submit(std::move(command), true);
}

ObjectList selected(Scene& scene)
{
    ObjectList selection;
    scene.collectSelected(selection);
    return selection;
}

// Counts boxes but lists modules once, in selection order: three boxes, two of them for the same
// module, give boxes 3 and two modules. onReplace needs the single listing, or it would submit a
// second replacement for the same module.
std::vector<Trunel*> selectedModules(const ObjectList& selection, size_t& boxes)
{
    std::vector<Trunel*> modules;
    boxes = 0;
    for (GLObject* object : selection)
        if (auto* body = dynamic_cast<Body*>(object); body && body->getTrunel())
        {
            ++boxes;
            if (std::find(modules.begin(), modules.end(), body->getTrunel()) == modules.end())
                modules.push_back(body->getTrunel());
        }
    return modules;
}

// The caller must have checked context.scene, which is dereferenced here. The name is translated
// for the command.
void cutOrCopy(MenuCommandContext& context, int32_t mode, const char* name)
{
    if (!context.group || !context.instance)
        return;
    submit(context, std::make_unique<CutSelectionCommand>(*context.group, selected(*context.scene),
                                                          *context.instance, mode, translate(name)));
}

void paste(MenuCommandContext& context)
{
    if (!context.group || !context.instance)
        return;
    // The pointer is captured rather than its value, so the command reads the count at the time it
    // asks. The window's counter must therefore outlive calls to that function.
    int* count = context.pasteCount;
    auto command = std::make_unique<PasteSelectionCommand>(*context.group, *context.instance,
                                                           [count] { return count ? *count : 0; });
    makeCurrent(context);
    // The paste position is the unprojected mouse point less the scene's pan: a point at (120, 40)
    // with a pan of (20, -10) gives (100, 50).
    const Vec3f at = context.scene->unprojectPoint(context.lastMouseX, context.lastMouseY);
    const Vec3f pan = context.scene->getPan();
    command->setPosition(at.x - pan.x, at.y - pan.y);
    submit(context, std::move(command));
    // Raised after the submit, so a command that reads the count while being submitted sees the
    // value from before this paste.
    if (count)
        ++*count;
}

MonitorChannels channelsOf(const Trunel& module)
{
    MonitorChannels counts;
    for (const ChannelEntry& entry : module.getChannelList(ChannelDirectionInput))
    {
        counts.audioInputs += entry.kind == ChannelKindAudio ? 1 : 0;
        counts.midiInputs += entry.kind == ChannelKindMIDI ? 1 : 0;
    }
    for (const ChannelEntry& entry : module.getChannelList(ChannelDirectionOutput))
    {
        counts.audioOutputs += entry.kind == ChannelKindAudio ? 1 : 0;
        counts.midiOutputs += entry.kind == ChannelKindMIDI ? 1 : 0;
    }
    return counts;
}

void monitor(MenuCommandContext& context)
{
    size_t boxes = 0;
    const ObjectList selection = selected(*context.scene);
    selectedModules(selection, boxes);
    if (boxes == 0 || !context.isPlaying || !context.isPlaying())
        return;
    // The first window gets the default place. openMonitor writes the real place back, and the
    // next window is put 25 further on both axes: after (100, 80) comes (125, 105).
    int x = -1;
    int y = -1;
    bool skipped = false;
    for (GLObject* object : selection)
    {
        auto* body = dynamic_cast<Body*>(object);
        if (!body || !body->getTrunel())
            continue;
        Trunel& module = *body->getTrunel();
        const MonitorChannels counts = channelsOf(module);
        if (counts.audioInputs + counts.audioOutputs + counts.midiInputs + counts.midiOutputs == 0)
        {
            // Remembered rather than reported at once, so several modules without connectors lead
            // to one message after the loop.
            skipped = true;
            continue;
        }
        if (module.isMonitoring() || !context.openMonitor)
            continue;
        context.openMonitor(module, counts, x, y);
        x += 25;
        y += 25;
    }
    if (skipped && context.errorBox)
        context.errorBox(translate("Monitor") + "\n" +
                         translate("At least one module doesn't have audio or MIDI connectors"));
}

void rename(MenuCommandContext& context)
{
    for (GLObject* object : selected(*context.scene))
        if (auto* body = dynamic_cast<Body*>(object); body && body->getTrunel())
        {
            Trunel& module = *body->getTrunel();
            std::string entered;
            if (context.rename && context.rename(module.getName(), entered))
                module.setName(entered);
            // Only the first module in the selection is offered for renaming, and a cancelled
            // dialog does not move on to the next.
            return;
        }
}

} // namespace

void onSelectionCommand(int id, MenuCommandContext& context)
{
    if (!context.scene)
        return;
    switch (id)
    {
    case MenuId::rename:
        rename(context);
        break;
    case MenuId::deleteSelection:
        cutOrCopy(context, CutSelectionCommand::Delete, "Delete Selection");
        break;
    case MenuId::cut:
        cutOrCopy(context, CutSelectionCommand::Cut, "Cut Selection");
        // The first paste after a cut reads 0, while after a copy it reads 1.
        if (context.pasteCount)
            *context.pasteCount = 0;
        updateEditCommands(context);
        break;
    case MenuId::copy:
        cutOrCopy(context, CutSelectionCommand::Copy, "Copy Selection");
        if (context.pasteCount)
            *context.pasteCount = 1;
        updateEditCommands(context);
        break;
    case MenuId::paste:
        paste(context);
        updateEditCommands(context);
        break;
    case MenuId::monitor:
        monitor(context);
        break;
    default:
        break;
    }
}

void onAddTrunelMenu(int id, MenuCommandContext& context, const std::vector<TrunelDescription>& types)
{
    // An id below the first one wraps to a huge unsigned number, for example -1 to 4294967295, so
    // the single size test rejects ids on both sides.
    const auto k = static_cast<uint32_t>(id - MenuId::addTypeFirst);
    if (k >= types.size() || types[k].identifier.empty())
        return;
    if (context.addTrunel)
        context.addTrunel(types[k].identifier);
    updateEditCommands(context);
}

void onReplace(int id, MenuCommandContext& context, const std::vector<TrunelDescription>& types)
{
    if (!context.scene)
        return;
    size_t boxes = 0;
    // The modules are collected before unselectAll, which would leave nothing to collect.
    const std::vector<Trunel*> modules = selectedModules(selected(*context.scene), boxes);
    // The type a module becomes; false, logged, when the entry names none.
    auto target = [&](const Trunel& module, std::string& typeId)
    {
        if (id == MenuId::reinit)
        {
            typeId = module.getTypeId();
            logInfo("OnReplace " + module.getName() + " with self - renew - ");
            return true;
        }
        const auto k = static_cast<uint32_t>(id - MenuId::replaceTypeFirst);
        if (k >= types.size() || types[k].identifier.empty())
        {
            logError("OnReplace cannot find trunelId !?!?: " + std::to_string(k));
            return false;
        }
        typeId = types[k].identifier;
        logInfo("OnReplace " + module.getName() + " with " + typeId);
        return true;
    };
    makeCurrent(context);
    context.scene->unselectAll();
    for (Trunel* module : modules)
    {
        std::string typeId;
        // The id is the same for the whole loop, so an entry that names no type for one module
        // names none for the rest.
        if (!target(*module, typeId))
            break;
        if (!context.group || !context.instance)
            continue;
        makeCurrent(context);
        submit(context,
               std::make_unique<ReplaceTrunelCommand>(*context.group, *module, typeId, *context.instance));
    }
    updateEditCommands(context);
}

} // namespace zentor::canvas
