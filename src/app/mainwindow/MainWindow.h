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

#include "app/mainwindow/DispatchTarget.h"
#include "app/mainwindow/DocumentWindow.h"
#include "app/mainwindow/MainCommands.h"
#include "app/mainwindow/MainWindowDialogs.h"
#include "app/startup/SystemMessages.h"
#include "canvas/commands/ToolkitClipboard.h"
#include "engine/InstanceServices.h"
#include "foundation/IdleListeners.h"
#include "foundation/Time.h"
#include "gui/framework/TrunelGUI.h"
#include "media/MediaPoolWindow.h"

#include <wx/docview.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <functional>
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
class TrunelsTree;
class ParameterPoolGUI;
class CatalogGUI;
class MediaPoolGUI;
class TrunelInstance;
class ReWireDevicesConfigGUI;
class OSCWindows;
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
                         public DocumentWindow,
                         public DispatchTarget,
                         public SystemMessageTarget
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
    void showStatus(const std::string& text) override { setLastError(text); }

    // --- DocumentWindow ---
    void showGroup(TrunelGroup* group) override;
    void applyPatchRect(const Geometry& rect) override;
    void relayoutCanvas() override;
    void refreshScene() override;

    // --- File commands ---

    // The file dialog: kind 0 patches, 2 saved groups. True with the chosen
    // path when the user confirmed; a confirmed patch dialog's folder is
    // stored in "Application.trunelDir".
    bool chooseFile(int kind, bool save, std::string& path, const std::string& defaultName);
    // Stops processing around the open and restarts it ("Application.autoProcess").
    void openFile(const std::string& path) override;
    // Whether a modal loop runs: then the loops are ended and the command
    // runs again outside them (a patch replaced under a dialog would free
    // what the dialog works on).
    bool deferredOutsideModalLoops(std::function<void(TrunelMainWindow&)> command);
    // Around a document's loading (step names it in the log): the audio
    // stopped while it runs, and started again after it when it ran and
    // the automatic processing is on.
    bool stopForLoading(const char* step);
    // Whether the document may be replaced now: not while a modal loop runs
    // (the command runs again after it) nor when the user keeps unsaved
    // changes.
    bool mayReplaceDocument(std::function<void(TrunelMainWindow&)> command);
    void restartAfterLoading(const char* step, bool wasProcessing);
    void onNew();
    // The audio device went away while the patch played: processing off,
    // the message in a box and the status line.
    void stopForLostDevice(const std::string& message);
    // Once a second after such a stop: a device that takes a stream again
    // switches processing on as the "on" button would (once).
    void pollReturningDevice(double elapsedMs);
    static constexpr double kReturnPollMs = 1000.0;
    void onOpen();
    void onRecentFile(int id);
    // The patch dialog, then importFile; no question about changes.
    void onImport();
    // Find/Highlight: selects the boxes whose module, or a module inside
    // whose group, has the name asked for.
    void onFind();
    // True when the patch was saved; false when cancelled or failed.
    bool onSave();
    // Save As (copy false) and Save Copy (copy true): the dialog, then the save.
    bool onSaveAs(bool copy);
    void onSetDefault();
    // copy keeps the document's name, modified flag and the file history.
    bool saveFile(const std::string& path, bool copy);
    void setAutoSave(bool on);
    // True when the caller may go on: nothing to save, the user said No, or
    // the save the user asked for succeeded.
    bool askSaveChanges();
    // The copy auto-save writes for the document as it is named now.
    std::string autoSaveFileName() const;

    // --- Transport and offline mode ---

    // The core toggle; the button and the "Processing" mark follow the
    // processing state, also after a refused start or stop.
    void togglePlayStop(bool fromButton, bool fromMenu);
    void onPlayMenu();
    void onPlayButton();
    // Refused, with an error box, while the patch holds modules that cannot
    // run offline. Nothing in slave mode.
    void setOffline(bool offline) override;
    void onOfflineMenu();
    void onClearReWireStatus();

    // --- SystemMessageTarget ---
    void onSystemMessage(int code, int64_t data) override;

    // --- DispatchTarget ---
    void mediaPoolLoad(const std::string& path) override;
    void mediaPoolUnload(const std::string& path) override;
    void togglePlayStop() override { togglePlayStop(false, false); }
    // Merges the file's modules and links into the shown group as one
    // undoable step; nothing when the file is missing or unreadable.
    void importFile(const std::string& path) override;
    void saveTo(const std::string& path, bool copy) override { saveFile(path, copy); }
    std::string documentPath() const override;
    bool hasUnsavedChanges() const override;
    bool askToSaveChanges() override { return askSaveChanges(); }

    // Not owned; must outlive the window. Null restores the toolkit's dialogs.
    void setDialogs(MainWindowDialogs* dialogs);
    MainWindowDialogs& getDialogs() const { return *dialogs; }
    // Before buildGUI: where the system messages come from.
    void setSystemMessageOptions(const SystemMessages::Options& options) { systemOptions = options; }
    SystemMessages* getSystemMessages() const { return systemMessages.get(); }
    TrunelsTree* getPalette() const { return palette; }
    ReWireDevicesConfigGUI* getReWireDevicesWindow() const { return reWireDevices; }
    OSCWindows* getOSCWindows() const { return oscWindows.get(); }
    // The "Parameters" window, hidden until its command shows it.
    ParameterPoolGUI* getParametersWindow() const { return parametersWindow; }
    // The group manager, hidden until its command shows it.
    CatalogGUI* getGroupManager() const { return groupManager; }
    // The media pool window, hidden until its command shows it.
    MediaPoolGUI* getMediaPoolWindow() const { return mediaPoolWindow; }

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
    // Runs the command of the id from the command table (MainWindowCommands.cpp);
    // an id the table lacks may be a key for the scene.
    void onCommand(wxCommandEvent& event);
    struct Command;
    static const std::vector<Command>& commands();
    // A key command's key to the patch window's scene; when handled the
    // instance is told to redraw.
    bool sendKeyToScene(const SceneKey& key);
    void onClose(wxCloseEvent& event);
    void saveFileHistory();
    void checkItem(int id, bool on);
    bool isItemChecked(int id) const;
    bool isUntitled() const;
    // The shown group's name, or "Untitled", with ".trunel".
    std::string proposedName() const;
    void showPalette(bool show);
    // Undo and Redo name the commands they would take back or do again.
    void updateEditLabels();
    void onTimer(wxTimerEvent& event);
    void onIdle(wxIdleEvent& event);
    void refreshMeters();
    void showTransportState();
    // The message field widened to the message shown in it, or (empty) back
    // to its share of the status line.
    void fitMessageField(const wxString& shown);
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
    std::unique_ptr<IntervalClock> meterClock;
    std::unique_ptr<IntervalClock> statusClock;
    wxTimer slowIdleTimer;
    wxTimer guiIdleTimer;
    std::string pendingMessage;
    bool messagePending = false;
    bool messageFieldWidened = false;
    uint64_t playStartPosition = 0;
    float lastDiskLoad = -1.0f;
    bool lastModifiedShown = false;
    bool autoSave = false;
    double autoSaveElapsedMs = 0.0;
    double autoSaveIntervalMs = 0.0;
    bool suspendedWhileProcessing = false;
    // Processing went off for a lost device and no one switched it since.
    bool waitingForLostDevice = false;
    double returnPollElapsedMs = 0.0;
    // The lost device's line in the status line, cleared by the next start.
    std::string lostDeviceLine;
    ToolkitDialogs toolkitDialogs;
    MainWindowDialogs* dialogs = &toolkitDialogs;
    SystemMessages::Options systemOptions;
    std::unique_ptr<SystemMessages> systemMessages;
    TrunelsTree* palette = nullptr;
    // Made once when the ReWire mixer side found devices; hidden until asked for.
    ReWireDevicesConfigGUI* reWireDevices = nullptr;
    ParameterPoolGUI* parametersWindow = nullptr;
    CatalogGUI* groupManager = nullptr;
    // Made through the installed maker; its frame, for the tests.
    std::unique_ptr<MediaPoolWindow> mediaPool;
    MediaPoolGUI* mediaPoolWindow = nullptr;
    std::unique_ptr<OSCWindows> oscWindows;
    bool onlyFileName = false;
    bool listening = false;
};

} // namespace zentor
