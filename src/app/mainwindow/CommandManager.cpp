/*
 * Keeps the shortcuts in a map keyed by name and derives the toolkit's table from it. Construction
 * fills the map from a fixed list of rows and compiles it; applyTo compiles again from the current
 * map and installs the result on a window. The copy in tableEntries is refreshed together with the
 * table, so both describe the same compilation.
 */
#include "app/mainwindow/CommandManager.h"

#include "app/mainwindow/MainCommands.h"

#include <wx/window.h>

namespace zentor
{

CommandManager::CommandManager()
{
    buildCommands();
}

CommandManager::~CommandManager()
{
    commands.clear();
    tableEntries.clear();
}

void CommandManager::buildCommands()
{
    using namespace MainCommand;
    struct Row
    {
        const char* name;
        int flags;
        int keyCode;
        int command;
    };
    // Names are the map's keys and must be unique: a repeated one would overwrite the earlier row.
    // A command may have several keys under different names, as SceneZoomIn has with "Scene Zoom
    // In" and "Scene Zoom In 2".
    static const Row rows[] = {
        {"Parameter Pool", wxACCEL_CTRL, 'P', Parameters},
        {"Media Pool", wxACCEL_CTRL, 'M', MainCommand::MediaPool},
        {"Save", wxACCEL_CTRL, 'S', Save},
        {"New", wxACCEL_CTRL, 'N', New},
        {"Group Catalog", wxACCEL_CTRL, 'G', MainCommand::GroupManager},
        {"Open", wxACCEL_CTRL, 'O', Open},
        {"Quit", wxACCEL_ALT, WXK_F4, Quit},
        {"Undo", wxACCEL_CTRL, 'Z', Undo},
        {"Redo", wxACCEL_CTRL, 'Y', Redo},
        {"Palette", wxACCEL_CTRL, 'B', Palette},
        {"Cut", wxACCEL_CTRL, 'X', Cut},
        {"Copy", wxACCEL_CTRL, 'C', Copy},
        {"Paste", wxACCEL_CTRL, 'V', Paste},
        {"Copy+Paste", wxACCEL_CTRL, 'D', CopyPaste},
        {"Delete", wxACCEL_NORMAL, WXK_DELETE, SceneDelete},
        {"Select All", wxACCEL_CTRL, 'A', SceneSelectAll},
        {"Scene Parent", wxACCEL_NORMAL, WXK_BACK, SceneParent},
        {"Help", wxACCEL_NORMAL, WXK_F1, HelpContent},
        {"Find trunel", wxACCEL_CTRL, 'F', Find},
        {"Mode Processing", wxACCEL_CTRL, '1', ModeProcessing},
        {"Mode Mute", wxACCEL_CTRL, '2', ModeMute},
        {"Mode Bypass", wxACCEL_CTRL, '3', ModeBypass},
        {"Group Properties", wxACCEL_CTRL, '9', GroupProperties},
        {"Group Parameters", wxACCEL_CTRL, '0', GroupParameters},
        {"Monitoring", wxACCEL_CTRL, '8', Monitoring},
        {"Scene Rename", wxACCEL_NORMAL, WXK_F2, SceneRename},
        {"Scene Home", wxACCEL_NORMAL, WXK_HOME, SceneHome},
        {"Scene Unselect All", wxACCEL_NORMAL, WXK_ESCAPE, SceneUnselectAll},
        {"Scene Zoom In", wxACCEL_CTRL, WXK_UP, SceneZoomIn},
        {"Scene Zoom Out", wxACCEL_CTRL, WXK_DOWN, SceneZoomOut},
        {"Scene Zoom In 2", wxACCEL_NORMAL, WXK_PAGEUP, SceneZoomIn},
        {"Scene Zoom Out 2", wxACCEL_NORMAL, WXK_PAGEDOWN, SceneZoomOut},
        {"Scene Left", wxACCEL_NORMAL, WXK_LEFT, SceneLeft},
        {"Scene Right", wxACCEL_NORMAL, WXK_RIGHT, SceneRight},
        {"Scene Up", wxACCEL_NORMAL, WXK_UP, SceneUp},
        {"Scene Down", wxACCEL_NORMAL, WXK_DOWN, SceneDown},
        {"Play - Stop", wxACCEL_CTRL, WXK_SPACE, PlayStop},
    };
    // Counts rows, not distinct names, so a new shortcut needs both a unique name and a higher
    // kCommandCount.
    static_assert(sizeof rows / sizeof rows[0] == kCommandCount, "one row per command");
    commands.clear();
    for (const Row& row : rows)
        commands[row.name] = Entry{row.flags, row.keyCode, row.command};
    compileTable();
}

void CommandManager::compileTable()
{
    // The size is fixed in advance, so with fewer commands in the map the last entries would stay
    // default ones.
    std::vector<wxAcceleratorEntry> entries(kCommandCount);
    size_t index = 0;
    // The map's order decides the position, not the order of the rows: "Copy" comes first, then
    // "Copy+Paste", then "Cut".
    for (const auto& [name, entry] : commands)
    {
        // Stops before writing past the end, should the map hold more than kCommandCount names.
        if (index == kCommandCount)
            break;
        entries[index++].Set(entry.flags, entry.keyCode, entry.command);
    }
    tableEntries = entries;
    table = wxAcceleratorTable(static_cast<int>(entries.size()), entries.data());
}

// A null window still gets the table compiled, only not installed.
void CommandManager::applyTo(wxWindow* window)
{
    compileTable();
    if (window)
        window->SetAcceleratorTable(table);
}

} // namespace zentor
