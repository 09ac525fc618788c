#pragma once
// The OpenGL window that shows one group of the running patch, and the
// instance's patch canvas. It stays thin: when to draw is RedrawPolicy's
// answer, the objects and the drawing are the Scene's. The GL context is
// made current only once the window is shown and realised, on its first
// paint, which sets up the scene, builds its objects and sizes the view.
// It follows the factory's type changes on the next GUI-idle pass.
// GUI thread only.

#include "canvas/GLAttributes.h"
#include "canvas/InputEvents.h"
#include "canvas/PatchInput.h"
#include "canvas/RedrawPolicy.h"
#include "canvas/menus/MenuCommands.h"
#include "canvas/menus/PatchMenus.h"
#include "engine/InstanceServices.h"
#include "factory/FactoryListener.h"
#include "foundation/IdleListeners.h"

#include <wx/dcclient.h>
#include <wx/glcanvas.h>
#include <wx/timer.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zentor
{
class TrunelGroup;
class TrunelInstance;
} // namespace zentor

class wxMenu;

namespace zentor::canvas
{

class CanvasDialogs;
class PatchbayDropTarget;
class Scene;
class WxMenuSink;

// The canvas's attribute list, chosen before the canvas is made: a list
// that starts with softwareRendererRequest turns the software renderer on
// for the process and is stripped.
struct ChosenGLAttributes
{
    explicit ChosenGLAttributes(const std::vector<int>& requested);
    // The toolkit's list, or null for its defaults.
    const int* list() const;

    GLAttributeChoice choice;
};

class PatchWindow : private ChosenGLAttributes,
                    public wxGLCanvas,
                    public GuiIdleListener,
                    public PatchCanvas,
                    public FactoryListener
{
public:
    // attributes: the list the main window chose (requestedGLAttributes),
    // ended by 0; empty for the toolkit's defaults. instance may be null
    // (no idle listener, no instance flags); group is the group shown first.
    PatchWindow(TrunelInstance* instance, TrunelGroup* group, wxWindow* parent,
                const std::vector<int>& attributes);
    ~PatchWindow() override;

    // PatchCanvas
    TrunelGroup* currentGroup() override { return group; }
    // Shows another group: the scene is emptied and, once GL is set up,
    // filled with the group's objects; a new frame is asked for.
    void setGroup(TrunelGroup* shown) override;
    // Sets the redraw flag and repaints the whole window.
    void requestRefresh() override;
    // The module's channels changed: its boxes and the links that still fit
    // are made again.
    void rebuildTrunelConnections(Trunel* module) override;

    // FactoryListener: types added or removed are applied on the next idle.
    void trunelsAdded(const std::vector<TrunelDescription>&) override { typesChanged = true; }
    void trunelsRemoved(const std::vector<TrunelDescription>&) override { typesChanged = true; }
    void trunelCreated(const std::string&) override {}

    void onGuiIdle(double elapsedMs) override;

    Scene* getScene() const { return scene.get(); }
    // When the scene exists: the fonts again (after the font settings changed).
    void reloadFonts();
    // Every box takes its module's custom colour again.
    void refreshCustomColours();
    void setMouseWheelAsZoom(bool on) { wheelAsZoom = on; }
    bool isMouseWheelAsZoom() const { return wheelAsZoom; }
    int getPasteCount() const { return pasteCount; }
    void setPasteCount(int count) { pasteCount = count; }
    void setPopupOpen(bool open) { popupOpen = open; }
    bool isPopupOpen() const { return popupOpen; }
    // While set (a modal dialog of the canvas is up) motion is ignored.
    void setModalDialog(bool open) { modalDialog = open; }
    bool isModalDialog() const { return modalDialog; }

    // Adds a module of the type at the last mouse position through the add
    // command, then moves that position by (dx, dy) for the next addition.
    void addTrunel(const std::string& typeId, int dx, int dy);
    // Cut, copy and delete by the selection, paste by the clipboard port.
    void updateEditCommands();
    // Every object of the scene, group pins and cables too.
    void selectAll();
    // Hides the editor of every module of the shown group, at every depth.
    void hideAllEditors();
    int getLastMouseX() const { return lastMouseX; }
    int getLastMouseY() const { return lastMouseY; }
    // The application's error box; a test puts a recorder here.
    using ErrorBox = std::function<void(const std::string&)>;
    void setErrorBox(ErrorBox box) { errorBox = std::move(box); }

    // Shows a context menu at a window point and answers the chosen entry's
    // id, or wxID_NONE; by default the toolkit's popup. Tests answer an id.
    using PopupChooser = std::function<int(wxMenu& menu, const wxPoint& at)>;
    void setPopupChooser(PopupChooser chooser) { popupChooser = std::move(chooser); }
    // The rename dialog of a module and of a group channel.
    using RenamePrompt = std::function<bool(const std::string& current, std::string& entered)>;
    // An empty prompt goes back to the rename dialog.
    void setRenamePrompt(RenamePrompt prompt);
    using MonitorOpener = std::function<void(Trunel&, const MonitorChannels&, int& x, int& y)>;
    void setMonitorOpener(MonitorOpener opener) { monitorOpener = std::move(opener); }
    wxMenu* getCanvasMenu() const;
    wxMenu* getSelectionMenu() const;
    const PatchMenus& getMenus() const { return menus; }
    // The right-button release: the selection menu when something is
    // selected, the canvas menu otherwise; the chosen entry runs before it returns.
    void showContextMenu(const wxPoint& at);
    // The handlers of the menus' own entries.
    void onSelectionCommand(int id);
    void onAddTrunelMenu(int id);
    void onReplace(int id);
    // The module, group and routing entries (ModuleMenuCommands.h).
    void onModuleCommand(int id);
    void onRoutingCommand(int id);
    // Processing mode 0, 1 or 2 for the selected modules, as the menu entries do.
    void setProcessingMode(int mode);
    // A key the main window routes to the scene; when the scene handled it
    // the window redraws and the edit commands follow the selection.
    bool onSceneKey(const KeyEvent& key);
    // Makes the context current, creating it on first use; false while the
    // window cannot draw. Edits from outside the window that make or drop
    // objects call it first.
    bool makeCurrent();
    // The drop target of files and palette entries (the window owns it).
    PatchbayDropTarget* getPatchDropTarget() const;
    // The dialogs the handlers open; null for the toolkit's. Not owned.
    void setDialogs(CanvasDialogs* replacement) { dialogs = replacement; }

    int getFramesDrawn() const { return framesDrawn; }
    bool isGLPending() const { return glPending; }
    bool isRedrawFlagSet() const { return redrawFlag; }
    bool hasTypesChanged() const { return typesChanged; }
    // How often the type menus were rebuilt after factory changes.
    int getMenuRebuilds() const { return menuRebuilds; }
    // The choice made from the attribute list at construction.
    const GLAttributeChoice& getAttributeChoice() const { return choice; }
    // Draws a frame into the back buffer and reads a rectangle of pixels
    // (RGB rows, bottom row first); false before the window can draw.
    bool readPixels(int x, int y, int width, int height, std::vector<unsigned char>& rgb);
    bool readPixel(int x, int y, unsigned char rgb[3]);

private:
    // The rename dialog with the current name preselected; false on Cancel.
    bool askNewName(const std::string& current, std::string& entered);
    void onPaint(wxPaintEvent& event);
    void onSize(wxSizeEvent& event);
    void onEraseBackground(wxEraseEvent&) {}
    void onTimer(wxTimerEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onLeftUp(wxMouseEvent& event);
    void onDoubleClick(wxMouseEvent& event);
    void onMiddleDown(wxMouseEvent& event);
    void onMiddleUp(wxMouseEvent& event);
    void onRightDown(wxMouseEvent& event);
    void onRightUp(wxMouseEvent& event);
    void onMotion(wxMouseEvent& event);
    void onWheel(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);
    void storePosition(const wxMouseEvent& event);
    void repaintNow();
    // Sets up the scene on the first frame; false when there is nothing to show yet.
    bool prepareScene();
    void rebuildMenus();
    void buildMenus();
    void showError(const std::string& text);
    MenuCommandContext commandContext();
    static std::vector<TrunelDescription> types();

    TrunelInstance* instance;
    TrunelGroup* group;
    std::unique_ptr<Scene> scene;
    std::unique_ptr<wxGLContext> context;
    RedrawPolicy policy;
    IntervalClock hoverClock;
    wxTimer tickTimer;
    wxTimer retriggerTimer;
    unsigned int tickCounter = 0;
    bool redrawFlag = true;
    bool glPending = true;
    bool resized = false;
    bool populatePending = false;
    bool typesChanged = false;
    bool popupOpen = false;
    bool modalDialog = false;
    bool wheelAsZoom = true;
    int pasteCount = 0;
    int lastMouseX = 0;
    int lastMouseY = 0;
    WheelZoom wheel;
    ErrorBox errorBox;
    PopupChooser popupChooser;
    RenamePrompt renamePrompt;
    MonitorOpener monitorOpener;
    CanvasDialogs* dialogs = nullptr;
    std::unique_ptr<CanvasDialogs> toolkitDialogs;
    PatchMenus menus;
    std::unique_ptr<wxMenu> canvasMenu;
    std::unique_ptr<wxMenu> selectionMenu;
    std::unique_ptr<WxMenuSink> canvasSink;
    std::unique_ptr<WxMenuSink> selectionSink;
    int framesDrawn = 0;
    int menuRebuilds = 0;
};

} // namespace zentor::canvas
