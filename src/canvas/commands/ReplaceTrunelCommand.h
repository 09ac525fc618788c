#pragma once
// Swapping one module of a group for another as an undoable step. The new
// module is made from a type identifier (a replace entry, or the module's
// own type for "Re&Init") or built from the first module of the selection
// document on the clipboard (paste mode). It takes the old module's place
// and every link whose channel has a counterpart of the same kind and
// number; a controller source hands the parameters its controllers drive on
// by controller number, with its controller encodings ("CCTypes"); a MIDI
// device hands on its feedback pairs. undoCommand does the same backwards
// with a fresh module of the old type: its id, values, presets and custom
// data are those of a new module, not the replaced one's.
//
// When no new module can be had (the factory throws or gives none, its
// initialisation fails, the clipboard holds no document) the old module is
// put back with its links, cables and parameters and the step fails. GUI
// thread.

#include "canvas/commands/CommandBase.h"
#include "canvas/commands/DefaultPresets.h"

#include <string>

namespace zentor
{
class Trunel;
}

namespace zentor::canvas
{

class ReplaceTrunelCommand : public CommandBase
{
public:
    // Type mode: the module becomes a new module of the type.
    ReplaceTrunelCommand(TrunelGroup& group, Trunel& oldTrunel, const std::string& newTypeId,
                         TrunelInstance& instance,
                         DefaultPresetFolders presetFolders = defaultPresetFolders());
    // Paste mode: takes the clipboard's text now; the module becomes the
    // first module of that document.
    ReplaceTrunelCommand(TrunelGroup& group, Trunel& oldTrunel, TrunelInstance& instance,
                         DefaultPresetFolders presetFolders = defaultPresetFolders());

    const std::string& getOldId() const { return oldId; }
    // "doesntexist" until the first doCommand.
    const std::string& getNewId() const { return newId; }
    const std::string& getPasteDocument() const { return pasteDocument; }

protected:
    bool doStep() override;
    bool undoStep() override;

private:
    // Forward: oldId becomes the new type (or the document); backward:
    // newId becomes a new module of the old type.
    bool replace(bool forward);

    std::string oldId;
    std::string newId = "doesntexist";
    std::string oldTypeId;
    std::string newTypeId;
    std::string groupId;
    std::string pasteDocument;
    bool fromPaste;
    DefaultPresetFolders presetFolders;
};

// What the application's services make for the instance's replace event;
// null without a group or module.
std::unique_ptr<UndoableCommand> makeReplaceTrunelCommand(TrunelGroup* group, Trunel* module,
                                                          const std::string& typeId,
                                                          TrunelInstance& instance);

} // namespace zentor::canvas
