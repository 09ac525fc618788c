#include "engine/CommandHistory.h"

#include "foundation/Translation.h"

namespace zentor
{

CommandHistory::~CommandHistory()
{
    clear();
}

bool CommandHistory::submit(std::unique_ptr<UndoableCommand> command, bool storeForUndo)
{
    if (!command || !command->doCommand())
        return false;
    if (storeForUndo)
    {
        undone.clear();
        done.push_back(std::move(command));
    }
    return true;
}

bool CommandHistory::undo()
{
    if (done.empty() || !done.back()->undoCommand())
        return false;
    undone.push_back(std::move(done.back()));
    done.pop_back();
    return true;
}

bool CommandHistory::redo()
{
    if (undone.empty() || !undone.back()->doCommand())
        return false;
    done.push_back(std::move(undone.back()));
    undone.pop_back();
    return true;
}

namespace
{

std::string labelOf(const char* word, const std::vector<std::unique_ptr<UndoableCommand>>& list)
{
    std::string label = translate(word);
    if (!list.empty())
    {
        const std::string name = list.back()->getName();
        if (!name.empty())
            label += " " + name;
    }
    return label;
}

} // namespace

std::string CommandHistory::undoLabel() const
{
    return labelOf("Undo", done);
}

std::string CommandHistory::redoLabel() const
{
    return labelOf("Redo", undone);
}

void CommandHistory::clear()
{
    // Newest first: a later command may refer to what an earlier one made.
    while (!undone.empty())
        undone.pop_back();
    while (!done.empty())
        done.pop_back();
}

} // namespace zentor
