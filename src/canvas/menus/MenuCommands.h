#pragma once
// The handlers behind the context menus' entries that the patch window
// answers itself: the selection commands (rename, delete, cut, copy,
// paste, monitor), adding a module of a chosen type and replacing the
// selected modules. They work on the scene and the running instance; what
// needs the window (its last mouse position, its paste count, dialogs,
// message boxes, monitor windows, the edit commands' enabling) comes in
// through MenuCommandContext, so tests answer it. The module, group and
// routing handlers are declared in ModuleMenuCommands.h. GUI thread.

#include "model/module/TrunelDescription.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zentor
{
class Trunel;
class TrunelGroup;
class TrunelInstance;
} // namespace zentor

namespace zentor::canvas
{

class CanvasDialogs;
class PatchMenus;
class Scene;

struct MonitorChannels
{
    int32_t audioInputs = 0;
    int32_t audioOutputs = 0;
    int32_t midiInputs = 0;
    int32_t midiOutputs = 0;
};

struct MenuCommandContext
{
    Scene* scene = nullptr;
    TrunelInstance* instance = nullptr;
    // The shown group.
    TrunelGroup* group = nullptr;
    // The window's count of successive pastes.
    int* pasteCount = nullptr;
    // The window's last mouse position, device pixels, y down.
    int lastMouseX = 0;
    int lastMouseY = 0;
    // Makes the window's GL context current; may be empty.
    std::function<void()> makeCurrent;
    std::function<void()> updateEditCommands;
    // The rename dialog: false when cancelled.
    std::function<bool(const std::string& current, std::string& entered)> rename;
    // The application's error box.
    std::function<void(const std::string&)> errorBox;
    // Whether the instance is processing.
    std::function<bool()> isPlaying;
    // Opens a monitor window at (x, y) (-1 for the default place) and
    // writes its place back.
    std::function<void(Trunel&, const MonitorChannels&, int& x, int& y)> openMonitor;
    // The window's addition of a module of the type at its last position.
    std::function<void(const std::string& typeId)> addTrunel;
    // The dialogs; null: every dialog counts as cancelled.
    CanvasDialogs* dialogs = nullptr;
    // The menus' entry-id tables.
    const PatchMenus* menus = nullptr;
    // The window's modal-dialog flag.
    std::function<void(bool)> setModalDialog;
};

// Ids 35000-35006; any other does nothing.
void onSelectionCommand(int id, MenuCommandContext& context);
// Ids 1000-19000: a module of the type at that index of the list.
void onAddTrunelMenu(int id, MenuCommandContext& context, const std::vector<TrunelDescription>& types);
// Ids 21999-34999 (the type at that index) and 35032 (each module's own type).
void onReplace(int id, MenuCommandContext& context, const std::vector<TrunelDescription>& types);

} // namespace zentor::canvas
