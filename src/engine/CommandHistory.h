#pragma once
// The undo history the running instance keeps of patch edits: unlimited,
// a list of done commands and a list of undone ones. GUI thread.

#include "engine/InstanceServices.h"

#include <memory>
#include <string>
#include <vector>

namespace zentor
{

class CommandHistory : public UndoHistory
{
public:
    CommandHistory() = default;
    ~CommandHistory() override;

    bool submit(std::unique_ptr<UndoableCommand> command, bool storeForUndo) override;
    // Undoes the last done command; false when there is none or it refused.
    bool undo() override;
    bool redo() override;
    bool canUndo() const override { return !done.empty(); }
    bool canRedo() const override { return !undone.empty(); }
    size_t size() const override { return done.size() + undone.size(); }
    void clear() override;

    // The Edit menu's entries: "Undo" or "Redo" followed by the name of the
    // command they would run ("Undo Add trunel"), the bare word when there
    // is none or it has no name.
    std::string undoLabel() const;
    std::string redoLabel() const;

private:
    std::vector<std::unique_ptr<UndoableCommand>> done;
    std::vector<std::unique_ptr<UndoableCommand>> undone;
};

} // namespace zentor
