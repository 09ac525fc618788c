/*
 * Builds the main window's menus and tool bar as plain value tables and maps key commands to scene
 * keys. No widget is made here: the main window walks the returned tables in order and creates its
 * items from them, so the order of the entries is the order on screen. The ids tie the two sides
 * together, since the window later finds, checks and enables items by id. Labels are translated
 * while a table is built, so it holds the texts of that moment.
 */
#include "app/mainwindow/MainCommands.h"

#include "foundation/Translation.h"

#include <wx/defs.h>

namespace zentor
{

namespace
{

// The test reads the first character of help, so help must not be null; an empty help skips
// translate and stays empty.
MenuItemSpec item(int id, const char* label, const char* help = "", bool enabled = true)
{
    return {id, translate(label), *help ? translate(help) : std::string(), MenuItemKind::Normal, enabled};
}

// The entry carries no checked state; the window sets the mark later, by id.
MenuItemSpec check(int id, const char* label)
{
    return {id, translate(label), std::string(), MenuItemKind::Check, true};
}

// Separators share id 0, which is never looked up: the window appends them without it and leaves
// them out of its enabling step.
MenuItemSpec separator()
{
    return {0, std::string(), std::string(), MenuItemKind::Separator, true};
}

} // namespace

std::vector<MenuSpec> mainMenus(const MenuContext& context)
{
    using namespace MainCommand;
    std::vector<MenuSpec> menus;

    MenuSpec file{translate("&File"), {}};
    // The recent-files entry is spelled out because item() yields only Normal entries. Its id goes
    // to the sub-menu's own entry, while the files listed in it use the range from
    // FirstRecentFile.
    file.items = {
        item(New, "&New...", "Create a new trunel layout"),
        item(Open, "&Open... ", "Open a trunel layout"),
        item(Import, "&Import... ", "Import a trunel layout in current one"),
        item(Save, "&Save", "Save layout to file."),
        item(SaveAs, "Save &As...", "Save layout to another file."),
        item(SaveCopy, "Save Copy...", "Save copy of layout to file."),
        separator(),
        {RecentFiles, translate("Recent files"), "AAA", MenuItemKind::RecentFiles, true},
        separator(),
        item(ClearFileHistory, "Clear File History"),
        separator(),
        item(Quit, "&Quit", "Quit Trunel."),
    };
    menus.push_back(file);

    MenuSpec edit{translate("&Edit"), {}};
    edit.items = {
        item(Undo, "Undo"),
        item(Redo, "Redo"),
        separator(),
        item(Cut, "Cu&t"),
        item(Copy, "&Copy"),
        item(Paste, "&Paste"),
        item(CopyPaste, "Copy+Paste"),
        separator(),
        check(AutoSave, "Auto-save"),
        separator(),
        check(Processing, "Processing"),
    };
    // Slave mode has no Offline entry; the window's setOffline also returns at once in that mode,
    // so the two conditions belong together.
    if (!context.slaveMode)
    {
        edit.items.push_back(separator());
        edit.items.push_back(check(Offline, "&Offline Processing"));
    }
    // These follow the optional Offline entry, so they are gathered apart and appended. The mode
    // changes only the label of SetAsDefault, not its id.
    const std::vector<MenuItemSpec> rest = {
        separator(),
        item(Preferences, "&Preferences"),
        separator(),
        item(ScanPlugins, "&Scan plugins"),
        item(ScanGroups, "Scan &groups"),
        item(UpdatePluginsAndGroups, "&Update plugins and groups"),
        separator(),
        item(ResetHistory, "&Reset history"),
        separator(),
        item(SetAsDefault,
             context.slaveMode ? "Set &current patch as ReWire default" : "Set &current patch as default"),
    };
    edit.items.insert(edit.items.end(), rest.begin(), rest.end());
    if (context.slaveMode)
    {
        edit.items.push_back(separator());
        edit.items.push_back(item(ClearReWireMode, "C&lear ReWire Mode status",
                                  "Clears the status if you are always stuck in ReWire mode"));
    }
    menus.push_back(edit);

    MenuSpec tools{translate("&Tools"), {}};
    // The using-directive makes the ids visible beside the names of namespace zentor itself; a
    // qualified id such as MainCommand::GroupManager stays unambiguous whatever else is visible.
    tools.items = {
        item(MediaPool, "&MediaPool"),
        item(Parameters, "&Parameters"),
        item(Palette, "P&alette"),
        item(MainCommand::GroupManager, "&Group Manager"),
        item(ReWireDevicesConfig, "ReWire Devices Config", "", context.reWireDevicesFound),
        item(OSCServer, "OSC Server"),
        item(OSCClient, "OSC Client"),
        item(OSCMonitor, "OSC Monitor"),
        separator(),
        item(Find, "Find/Highlight..."),
    };
    menus.push_back(tools);

    MenuSpec help{translate("&Help"), {}};
    help.items = {
        item(HelpContent, "&Content"),
        item(MainCommand::VersionCheck, "&Latest version check"),
        separator(),
        item(About, "&About Zentor Trunel", ""),
    };
    menus.push_back(help);
    return menus;
}

std::vector<ToolBarItemSpec> mainToolBar()
{
    using namespace MainCommand;
    // Both helpers fill ToolBarItemSpec by position: kind, size, id, label, downLabel. Reordering
    // its fields would break them.
    const auto space = [](int size) { return ToolBarItemSpec{ToolBarItemSpec::Space, size, 0, {}, {}}; };
    const auto button = [](int id, const char* label) {
        return ToolBarItemSpec{ToolBarItemSpec::Button, 0, id, translate(label), {}};
    };
    // The toggle raises Play while the Edit menu's mark has the id Processing; the window's
    // togglePlayStop keeps the two in step.
    return {
        space(2),
        button(New, "New"),
        button(Open, "Open"),
        button(Save, "Save"),
        space(10),
        button(Undo, "Undo"),
        button(Redo, "Redo"),
        space(10),
        button(Parent, "Parent"),
        space(10),
        button(Parameters, "Parameters"),
        button(MediaPool, "Media"),
        button(Palette, "Palette"),
        space(10),
        ToolBarItemSpec{ToolBarItemSpec::Toggle, 0, Play, translate("off"), translate("on")},
    };
}

// Writes key only when it returns true. The control flag separates commands that share a key:
// WXK_UP alone is SceneUp, with control it is SceneZoomIn.
bool sceneKeyFor(int commandId, SceneKey& key)
{
    using namespace MainCommand;
    switch (commandId)
    {
    case SceneDelete:
        key = {WXK_DELETE, false};
        return true;
    case SceneSelectAll:
        key = {'A', true};
        return true;
    case SceneLeft:
        key = {WXK_LEFT, false};
        return true;
    case SceneRight:
        key = {WXK_RIGHT, false};
        return true;
    case SceneUp:
        key = {WXK_UP, false};
        return true;
    case SceneDown:
        key = {WXK_DOWN, false};
        return true;
    case SceneZoomIn:
        key = {WXK_UP, true};
        return true;
    case SceneZoomOut:
        key = {WXK_DOWN, true};
        return true;
    case SceneHome:
        key = {WXK_HOME, false};
        return true;
    case SceneUnselectAll:
        key = {WXK_ESCAPE, false};
        return true;
    case SceneParent:
        key = {WXK_BACK, false};
        return true;
    // SceneRename (1045) ends here too, though it follows SceneParent (1044): not every Scene id
    // has a key, so a test by id range would not do.
    default:
        return false;
    }
}

} // namespace zentor
