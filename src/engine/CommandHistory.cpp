#include "engine/CommandHistory.h"

#include "foundation/Translation.h"

namespace zentor
{

namespace
{

// The last command of from, when its step works, moved to the end of to.
template <typename Stack, typename Step> bool stepLast(Stack& from, Stack& to, Step step)
{
    if (from.empty() || !step(*from.back()))
        return false;
    to.push_back(std::move(from.back()));
    from.pop_back();
    return true;
}

} // namespace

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
    return stepLast(done, undone, [](UndoableCommand& command) { return command.undoCommand(); });
}

bool CommandHistory::redo()
{
    return stepLast(undone, done, [](UndoableCommand& command) { return command.doCommand(); });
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
