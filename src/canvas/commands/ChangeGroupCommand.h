#pragma once
// Showing another group in the patch canvas as an undoable step. A nested
// group that follows a sync source offers its source for linking while it is
// shown: the step takes the source of the group shown at the time of the call
// off the instance's active list and puts the target's on it. GUI thread.

#include "canvas/commands/CommandBase.h"

#include <memory>

namespace zentor::canvas
{

class ChangeGroupCommand : public CommandBase
{
public:
    ChangeGroupCommand(TrunelGroup* fromGroup, TrunelGroup& toGroup, TrunelInstance& instance);

protected:
    // Shows the target; false when it is gone or there is no canvas.
    bool doStep() override;
    // Shows the former group; false when it is gone.
    bool undoStep() override;

private:
    bool show(const std::string& targetId);

    std::string fromGroupId;
    std::string toGroupId;
};

// What the application's services make for the instance.
std::unique_ptr<UndoableCommand> makeChangeGroupCommand(TrunelGroup* shown, TrunelGroup* target,
                                                        TrunelInstance& instance);

} // namespace zentor::canvas
