#pragma once
// Cutting, copying or deleting the modules and cables selected on the patch
// canvas as one undoable step. The constructor collects the selection (each
// module once; for cut and delete every link of every selected module, for
// copy only the selected cables) and writes its selection document once.
// doCommand puts the document on the clipboard (cut, copy) and removes the
// modules and links (cut, delete); undoCommand empties the clipboard (cut,
// copy, whatever it holds by then) and builds the document back into the
// group, where the modules take their former ids. A cut or delete whose
// document could not be written removes nothing. GUI thread.

#include "canvas/GLObject.h"
#include "canvas/commands/CommandBase.h"
#include "canvas/commands/SelectionDocument.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zentor::canvas
{

class CutSelectionCommand : public CommandBase
{
public:
    enum Mode : int32_t
    {
        Cut = 0,
        Copy = 1,
        Delete = 2
    };

    // group: the group the canvas shows; selection: its selected objects;
    // name: "Cut Selection", "Copy Selection" or "Delete Selection".
    // Construction leaves the patch as it is.
    CutSelectionCommand(TrunelGroup& group, const ObjectList& selection, TrunelInstance& instance,
                        int32_t mode, const std::string& name,
                        const SelectionWriter& writer = writeSelectionDocument);

    const std::string& getDocument() const { return document; }
    const std::vector<std::string>& getTrunelIds() const { return moduleIds; }
    const LinkBundle& getLinks() const { return links; }

protected:
    // False, removing nothing, for a cut or delete without a document or
    // when the group is gone.
    bool doStep() override;
    bool undoStep() override;

private:
    std::string groupId;
    LinkBundle links;
    std::vector<std::string> moduleIds;
    std::string document;
    int32_t mode;
};

} // namespace zentor::canvas
