#pragma once
// The command vocabulary of the main window: the ids that its menus, tool
// bar and key commands raise, the menus and the tool bar as plain tables,
// and the keys that key commands hand to the patch canvas's scene. Built
// into toolkit menus by the main window; GUI thread.

#include "canvas/commands/ClipboardEditMenu.h"

#include <string>
#include <vector>

namespace zentor
{

namespace MainCommand
{
enum : int
{
    Quit = 1001,
    New = 1002,
    Open = 1003,
    Save = 1004,
    SaveAs = 1005,
    SetAsDefault = 1006,
    RecentFiles = 1007,
    Play = 1008,
    MediaPool = 1009,
    Parameters = 1010,
    Palette = 1011,
    HelpContent = 1012,
    About = 1013,
    Preferences = 1015,
    ScanPlugins = 1016,
    VersionCheck = 1017,
    ResetHistory = 1018,
    Import = 1019,
    Parent = 1020,
    GroupManager = 1021,
    SlowIdleTimer = 1022,
    GuiIdleTimer = 1023,
    ReWireDevicesConfig = 1024,
    Offline = 1025,
    ClearReWireMode = 1026,
    OSCServer = 1027,
    CopyPaste = 1028,
    ScanGroups = 1029,
    PlayStop = 1030,
    Processing = 1031,
    OSCClient = 1033,
    SceneDelete = 1034,
    SceneSelectAll = 1035,
    SceneLeft = 1036,
    SceneRight = 1037,
    SceneUp = 1038,
    SceneDown = 1039,
    SceneZoomIn = 1040,
    SceneZoomOut = 1041,
    SceneHome = 1042,
    SceneUnselectAll = 1043,
    SceneParent = 1044,
    SceneRename = 1045,
    Find = 1046,
    UpdatePluginsAndGroups = 1047,
    ClearFileHistory = 1048,
    OSCMonitor = 1049,
    SaveCopy = 1050,
    AutoSave = 1051,
    ModeProcessing = 1052,
    ModeMute = 1053,
    ModeBypass = 1054,
    GroupProperties = 1055,
    GroupParameters = 1056,
    Monitoring = 1057,
    // Undo and Redo keep the toolkit's ids, whose labels the history sets.
    Undo = 5007,
    Redo = 5008,
    Cut = canvas::EditMenuId::cut,
    Copy = canvas::EditMenuId::copy,
    Paste = canvas::EditMenuId::paste,
    FirstRecentFile = 5050,
    LastRecentFile = 5058,
};
} // namespace MainCommand

inline constexpr int kRecentFileCount = 9;

enum class MenuItemKind
{
    Normal,
    Check,
    Separator,
    // The "Recent files" sub-menu that the file history fills.
    RecentFiles,
};

struct MenuItemSpec
{
    int id = 0;
    std::string label;
    std::string help;
    MenuItemKind kind = MenuItemKind::Normal;
    bool enabled = true;
};

struct MenuSpec
{
    std::string title;
    std::vector<MenuItemSpec> items;
};

struct MenuContext
{
    bool slaveMode = false;
    // Outside slave mode, the ReWire mixer side found devices to configure.
    bool reWireDevicesFound = false;
};

// File, Edit, Tools and Help, labels translated (not the "AAA" help text).
// The items of tool windows and the version check are disabled until those
// exist; "ReWire Devices Config" is enabled when devices were found.
std::vector<MenuSpec> mainMenus(const MenuContext& context);

struct ToolBarItemSpec
{
    enum Kind
    {
        Space,
        Button,
        Toggle,
    };
    Kind kind = Space;
    // The space's size; unused for buttons.
    int size = 0;
    int id = 0;
    // Translated; a toggle's up label, with downLabel for its down state.
    std::string label;
    std::string downLabel;
};

std::vector<ToolBarItemSpec> mainToolBar();

// The key that a key command hands to the scene. False for another id.
struct SceneKey
{
    int keyCode = 0;
    bool control = false;
};
bool sceneKeyFor(int commandId, SceneKey& key);

} // namespace zentor
