/*
 * Wraps the doStep and undoStep of derived commands in the handling of the modified flag, and
 * gives them their lookups of group, canvas and scene.
 */
#include "canvas/commands/CommandBase.h"

#include "canvas/Scene.h"
#include "engine/TrunelInstance.h"
#include "foundation/Translation.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"

namespace zentor::canvas
{

// The flag is read when the command is made, not when it runs. For a patch unmodified at that
// time, doCommand sets true and undoCommand puts back false.
CommandBase::CommandBase(const std::string& displayName, TrunelInstance& instance, bool marksModified)
    : name(translate(displayName)), instance(instance), marksModified(marksModified),
      modifiedAtConstruction(instance.isModified())
{
}

bool CommandBase::doCommand()
{
    if (marksModified)
        instance.setModified(true);
    return doStep();
}

bool CommandBase::undoCommand()
{
    if (marksModified)
        instance.setModified(modifiedAtConstruction);
    // The result is held back so that the flag can be restored after the step, also when the step
    // failed.
    const bool undone = undoStep();
    if (marksModified)
        instance.setModified(modifiedAtConstruction);
    return undone;
}

TrunelGroup* CommandBase::findGroup(const std::string& id)
{
    return dynamic_cast<TrunelGroup*>(Trunel::findTrunelById(id));
}

PatchCanvas* CommandBase::getCanvas() const
{
    return instance.getPatchbay();
}

Scene* CommandBase::editableScene(PatchCanvas* canvas)
{
    Scene* scene = canvas ? canvas->getScene() : nullptr;
    // The pending test is reached only with a scene, so a missing canvas or scene gives null.
    return scene && !scene->isPopulatePending() ? scene : nullptr;
}

Scene* CommandBase::getScene() const
{
    return editableScene(getCanvas());
}

void CommandBase::requestRefresh() const
{
    if (PatchCanvas* canvas = getCanvas())
        canvas->requestRefresh();
}

} // namespace zentor::canvas
