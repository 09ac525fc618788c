#pragma once
// Building the clipboard's selection document into the group the canvas
// shows as one undoable step. The constructor reads the clipboard once.
// Every doCommand builds that text again and places what it added: with a
// position, the module furthest left and up (the anchor) lands on it and
// the others keep their offsets from it; without, everything moves by 10
// times the paste count read at that moment. The added modules and cables
// end up selected. undoCommand removes what the last doCommand added.
// GUI thread.

#include "canvas/commands/CommandBase.h"
#include "canvas/commands/SelectionDocument.h"

#include <functional>
#include <string>
#include <vector>

namespace zentor::canvas
{

// The patch window's count of successive pastes, read on every doCommand.
using PasteCountReader = std::function<int()>;

class PasteSelectionCommand : public CommandBase
{
public:
    // group: the group the canvas shows. Without a reader the count is 0.
    PasteSelectionCommand(TrunelGroup& group, TrunelInstance& instance, PasteCountReader pasteCount = {});

    // Canvas coordinates; between construction and submission.
    void setPosition(float x, float y);

    const std::string& getText() const { return text; }
    // The modules the last doCommand added, in the group's id order.
    const std::vector<std::string>& getAddedIds() const { return addedIds; }

protected:
    // False without text, without the group, or when the text is no
    // selection document.
    bool doStep() override;
    bool undoStep() override;

private:
    std::string groupId;
    std::vector<std::string> addedIds;
    LinkBundle addedLinks;
    std::string text;
    bool hasPosition = false;
    float positionX = -1.0f;
    float positionY = -1.0f;
    PasteCountReader pasteCount;
};

} // namespace zentor::canvas
