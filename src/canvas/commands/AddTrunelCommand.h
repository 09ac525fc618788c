#pragma once
// Putting a newly made module into a group as an undoable step. The first
// doCommand initialises the module (once), loads its default presets and
// adds it; undoCommand writes the module with its links and state into a
// selection document in memory and deletes it; a later doCommand rebuilds
// it from that document (the rebuilt module may bear another id). The only
// module pointer the command keeps is the one it holds between its making
// and the first add; a held module that never entered a group is deleted
// with the command. GUI thread.

#include "canvas/commands/CommandBase.h"
#include "canvas/commands/DefaultPresets.h"

#include <string>

namespace zentor
{
class Trunel;
}

namespace zentor::canvas
{

class AddTrunelCommand : public CommandBase
{
public:
    // group: the group the canvas shows; module: just made, in no group,
    // its geometry 0 its place on the canvas. The command holds it.
    AddTrunelCommand(TrunelGroup& group, Trunel* module, TrunelInstance& instance,
                     DefaultPresetFolders presetFolders = defaultPresetFolders());
    ~AddTrunelCommand() override;

    const std::string& getTrunelId() const { return trunelId; }
    const std::string& getSavedSelection() const { return savedSelection; }

protected:
    bool doStep() override;
    // False, removing nothing, when the module could not be written.
    bool undoStep() override;

    // The module's selection document; empty when it could not be written.
    virtual std::string writeSelection(Trunel& module);

private:
    bool addFirstTime(TrunelGroup& group);
    bool rebuild(TrunelGroup& group);
    // Its bodies, and with cables the cables of its links, when the scene
    // shows the group.
    void showOnScene(TrunelGroup& group, Trunel& module, bool cables);

    std::string groupId;
    std::string trunelId;
    Trunel* heldTrunel;
    bool initialised = false;
    bool enteredGroup = false;
    std::string savedSelection;
    DefaultPresetFolders presetFolders;
};

} // namespace zentor::canvas
