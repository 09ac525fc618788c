#pragma once
// The program's top-level frame: the tool bar, the patch window that shows
// the document's groups, and a four-field status bar (0 help and hover
// texts, 1 DSP load, 2 disk load, 3 transport state and messages). Its
// title shows the patch name, the modified mark and the auto-save mark. Two
// timers drive the running instance's idle listeners (1022 every 100 ms the
// slow ones, 1023 at the GUI refresh rate the GUI ones), and the host GUI
// timer calls its own idle work: meters, field 3 and the title.
//
// The texts, menus and tool bar come from MainWindowText.h and
// MainCommands.h; the window only builds and forwards. GUI thread only.

#include "app/DocumentWindow.h"
#include "canvas/commands/ToolkitClipboard.h"
#include "engine/InstanceServices.h"
#include "foundation/IdleListeners.h"
#include "foundation/Time.h"
#include "gui/framework/TrunelGUI.h"

#include <wx/docview.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <memory>
#include <string>
#include <vector>

class wxBoxSizer;

namespace zentor
{

namespace canvas
{
class PatchWindow;
}

struct ApplicationState;
class TrunelDocument;
class TrunelInstance;
class ZButton;
class ZToggleButton;
class ZToolBar;

// The process-wide resume flag: restart processing after the system resumes.
bool restartAudioOnResume();
void setRestartAudioOnResume(bool on);

class TrunelMainWindow : public wxFrame,
                         public GuiIdleListener,
                         public TrunelGUI,
                         public InstanceMainWindow,
                         public DocumentWindow
{
public:
    // Becomes the instance's main window; both must outlive the frame.
    TrunelMainWindow(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                     const wxSize& size, long style, TrunelInstance& instance,
                     const ApplicationState& application);
    ~TrunelMainWindow() override;

    // Builds the menus, status bar, tool bar and patch window and starts the
    // timers; once, right after construction.
    void buildGUI();

    void updateTitle() override;
    // Status field 0.
    void setStatusText(const std::string& text);
    // Shown in field 3 at the next idle call, for at least the status clock's period.
    void setLastError(const std::string& text);
    // "Parent" enabled when the group shown has a parent group.
    void updateParentButton();

    bool Show(bool show = true) override;

    // --- GuiIdleListener: meters, field 3, the title ---
    void onGuiIdle(double elapsedMs) override;

    // --- TrunelGUI ---
    int getWidth() override;
    int getHeight() override;
    int getX() override;
    int getY() override;
    // A usable rectangle moves and sizes the frame, out of maximised first.
    bool setRect(const WindowRect& rect) override;

    // --- InstanceMainWindow ---
    wxWindow* getWindow() override { return this; }
    void togglePlay() override;
    void close() override { Close(false); }
    bool getWindowRect(Geometry& rect) override;

    // --- DocumentWindow ---
    void showGroup(TrunelGroup* group) override;
    void applyPatchRect(const Geometry& rect) override;
    void relayoutCanvas() override;
    void refreshScene() override;

    canvas::PatchWindow* getPatchWindow() const { return patchWindow; }
    ZToolBar* getToolBar() const { return toolBar; }
    ZButton* getParentButton() const { return parentButton; }
    ZToggleButton* getPlayButton() const { return playButton; }
    wxFileHistory& getFileHistory() { return fileHistory; }
    // The list the canvas was asked for, before the software request is stripped.
    const std::vector<int>& getRequestedGLAttributes() const { return requestedAttributes; }
    bool isAutoSaveOn() const { return autoSave; }
    // For tests: the status clock's rate in periods a second (0.2 by default).
    void setStatusClockRate(double rate);

private:
    void buildMenus();
    void buildToolBar();
    void makePatchWindow(TrunelGroup* group, int x, int y, int width, int height);
    void onCommand(wxCommandEvent& event);
    // Undo and Redo name the commands they would take back or do again.
    void updateEditLabels();
    void onTimer(wxTimerEvent& event);
    void onIdle(wxIdleEvent& event);
    void refreshMeters();
    void showTransportState();
    bool isProcessing() const;
    TrunelDocument* document() const;

    TrunelInstance& instance;
    const ApplicationState& application;
    // The desktop clipboard of the Edit menu; flushed when the window goes.
    canvas::ToolkitClipboardInstallation clipboard;
    wxFileHistory fileHistory;
    wxBoxSizer* sizer = nullptr;
    ZToolBar* toolBar = nullptr;
    ZButton* parentButton = nullptr;
    ZToggleButton* playButton = nullptr;
    canvas::PatchWindow* patchWindow = nullptr;
    std::vector<int> requestedAttributes;
    std::vector<int> canvasAttributes;
    std::unique_ptr<IntervalClock> meterClock;
    std::unique_ptr<IntervalClock> statusClock;
    wxTimer slowIdleTimer;
    wxTimer guiIdleTimer;
    std::string pendingMessage;
    bool messagePending = false;
    uint64_t playStartPosition = 0;
    float lastDiskLoad = -1.0f;
    bool lastModifiedShown = false;
    bool autoSave = false;
    bool onlyFileName = false;
    bool listening = false;
};

} // namespace zentor
