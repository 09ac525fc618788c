/*
 * Builds a text into a group, shifts what was built by one common offset and draws it selected.
 * The text is fixed at construction, so a redo does not depend on what the clipboard holds by
 * then. The ids and links of the latest build are kept for undoStep, because each run makes new
 * modules.
 */
#include "canvas/commands/PasteSelectionCommand.h"

#include "canvas/Scene.h"
#include "canvas/commands/Clipboard.h"
#include "engine/TrunelInstance.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"

namespace zentor::canvas
{

PasteSelectionCommand::PasteSelectionCommand(TrunelGroup& group, TrunelInstance& instance,
                                             PasteCountReader pasteCount)
    : CommandBase("Paste Selection", instance), groupId(group.getUID()), pasteCount(std::move(pasteCount))
{
    ClipboardPort* clipboard = getClipboard();
    // A failed read leaves the text empty, which makes doStep return false.
    if (clipboard->hasText() && !clipboard->getText(text))
        text.clear();
}

void PasteSelectionCommand::setPosition(float x, float y)
{
    hasPosition = true;
    positionX = x;
    positionY = y;
}

bool PasteSelectionCommand::doStep()
{
    if (text.empty())
        return false;
    TrunelGroup* group = findGroup(groupId);
    if (!group)
        return false;
    BuiltSelection built;
    if (!buildSelectionDocument(text, *group, getInstance(), built))
        return false;
    // Replaced only after a successful build, so they describe modules that were really added.
    addedIds = built.newIds;
    addedLinks = built.newLinks;
    Scene* scene = getScene();
    if (scene)
        unselectAll(*scene);

    float dx = 0.0f;
    float dy = 0.0f;
    if (hasPosition)
    {
        float anchorX = 12345.0f;
        float anchorY = -12345.0f;
        for (const std::string& id : addedIds)
            if (Trunel* module = group->findTrunel(id))
            {
                const Geometry& place = module->getGeometry(0);
                // A module becomes the anchor only when it is both further left and higher than
                // the present one. From (50, 10) the anchor moves to (20, 30), but a later module
                // at (10, 5) does not take it over.
                if (place.x < anchorX && place.y > anchorY)
                {
                    anchorX = place.x;
                    anchorY = place.y;
                }
            }
        // With position (100, 100) and anchor (20, 30) every module moves by (80, 70), which keeps
        // their distances.
        dx = positionX - anchorX;
        dy = positionY - anchorY;
    }
    else
    {
        // A paste count of 3 adds 30 to both x and y; a count of 0 leaves the modules at the
        // places in the document.
        dx = dy = static_cast<float>(10 * (pasteCount ? pasteCount() : 0));
    }
    for (const std::string& id : addedIds)
        if (Trunel* module = group->findTrunel(id))
        {
            registerParameters(*module);
            // The shifted place is stored in the model before showOnScene draws the module.
            Geometry place = module->getGeometry(0);
            place.x += dx;
            place.y += dy;
            module->setGeometry(place, 0);
        }
    showOnScene(scene, *group, addedIds, addedLinks, 30.0, true);
    getInstance().openTrunelUIs(built.editors);
    requestRefresh();
    return true;
}

bool PasteSelectionCommand::undoStep()
{
    TrunelGroup* group = findGroup(groupId);
    if (!group)
        return false;
    removeFromGroup(getCanvas(), *group, addedIds, addedLinks);
    requestRefresh();
    return true;
}

} // namespace zentor::canvas
