#pragma once
// Inserting a loaded layout (the root group of a group file) into the group
// the canvas shows as one undoable step ("Insert Layout"). doCommand moves
// the layout's modules into the shown group under their own ids, with the
// layout's links, drawn and selected; undoCommand moves them back into the
// layout. The command owns the layout group: deleting the command deletes
// it, and with it the modules it holds while undone. GUI thread.

#include "canvas/commands/CommandBase.h"
#include "canvas/commands/SelectionDocument.h"

#include <memory>
#include <string>
#include <vector>

namespace zentor::canvas
{

class MergeGroupCommand : public CommandBase
{
public:
    // layout: the loaded group, in no parent. The target is the group the
    // canvas shows now.
    MergeGroupCommand(std::unique_ptr<TrunelGroup> layout, TrunelInstance& instance);
    ~MergeGroupCommand() override;

    TrunelGroup* getLayout() const { return layout.get(); }
    const std::vector<std::string>& getTrunelIds() const { return moduleIds; }

protected:
    bool doStep() override;
    bool undoStep() override;

private:
    std::unique_ptr<TrunelGroup> layout;
    std::string targetId;
    std::vector<std::string> moduleIds;
    LinkBundle links;
};

} // namespace zentor::canvas
