#pragma once
// Putting the modules selected on the patch canvas into a new group as one
// undoable step. The constructor collects the selection as a cut does and
// writes its document once. The first doCommand asks the group properties
// port (a decline leaves nothing behind); every doCommand makes the new
// group under the id of the first, builds the document into it, and only
// when that built every module removes the originals and their links
// (links that crossed the selection's border are dropped). undoCommand
// deletes the new group and builds the document back into the parent,
// where the modules take their former ids and links. GUI thread.

#include "canvas/commands/CommandBase.h"
#include "canvas/commands/GroupProperties.h"
#include "canvas/commands/SelectionDocument.h"
#include "model/module/Geometry.h"

#include <string>
#include <vector>

namespace zentor::canvas
{

class GroupSelectionCommand : public CommandBase
{
public:
    // parent: the group the canvas shows; geometry: the new group's place,
    // width and height 0.
    GroupSelectionCommand(TrunelGroup& parent, const ObjectList& selection, TrunelInstance& instance,
                          const Geometry& geometry, const SelectionWriter& writer = writeSelectionDocument);

    // Empty before the first doCommand.
    const std::string& getNewGroupId() const { return newGroupId; }
    const std::string& getDocument() const { return document; }

protected:
    // False, changing nothing, without a document, without the parent, on a
    // declined dialog, or when the new group's contents could not all be
    // built.
    bool doStep() override;
    bool undoStep() override;

private:
    // Builds the document into the group; true when every written module
    // came back.
    bool buildComplete(TrunelGroup& target, BuiltSelection& built);
    // The document back into the parent, drawn on the scene.
    bool restoreInParent(TrunelGroup& parent);

    std::string parentId;
    std::string newGroupId;
    LinkBundle links;
    std::vector<std::string> moduleIds;
    size_t writtenModules = 0;
    Geometry geometry;
    bool dialogDone = false;
    GroupProperties values;
    std::string document;
};

} // namespace zentor::canvas
