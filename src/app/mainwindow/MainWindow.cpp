/*
 * Runs the program's top frame: it builds the menus, tool bar, canvas and tool windows, and turns
 * user, timer and system events into calls on the engine instance and the device manager. The
 * constructor only joins the frame to the instance; buildGUI must follow to make the widgets. From
 * then on the GUI-idle pass drives the meters, the status line, the watch on the audio device and
 * auto-saving. onClose takes the parts down in order, and the destructor covers what a window that
 * never went through onClose still holds.
 */
#include "app/mainwindow/MainWindow.h"

#include "app/documents/TrunelDocument.h"
#include "app/mainwindow/AboutDialog.h"
#include "app/mainwindow/CommandManager.h"
#include "app/mainwindow/DiskLoad.h"
#include "app/mainwindow/MainCommands.h"
#include "app/mainwindow/MainDispatchQueue.h"
#include "app/mainwindow/MainWindowText.h"
#include "app/mainwindow/MessageDialog.h"
#include "app/mainwindow/ModulePalette.h"
#include "app/mainwindow/PreferencesCommand.h"
#include "app/startup/ApplicationServices.h"
#include "app/startup/ApplicationState.h"
#include "app/windows/CatalogGUI.h"
#include "app/windows/MediaPoolGUI.h"
#include "app/windows/OSCWindows.h"
#include "canvas/GLAttributes.h"
#include "canvas/PatchWindow.h"
#include "canvas/Scene.h"
#include "canvas/commands/ClipboardEditMenu.h"
#include "canvas/menus/PatchMenus.h"
#include "engine/CommandHistory.h"
#include "engine/DSPWorkerThreadPool.h"
#include "engine/DeviceManager.h"
#include "engine/TrunelInstance.h"
#include "engine_records/DSPInfo.h"
#include "factory/Factory.h"
#include "factory_groups/GroupFactory.h"
#include "foundation/HandOffFile.h"
#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Singleton.h"
#include "foundation/Translation.h"
#include "gui/dialogs/ParameterPoolGUI.h"
#include "gui/dialogs/ReWireDevicesConfigGUI.h"
#include "gui/framework/HostGUITimer.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/widgets/EntryDialogs.h"
#include "gui/widgets/ZButton.h"
#include "gui/widgets/ZToggleButton.h"
#include "gui/widgets/ZToolBar.h"
#include "model/groups/TrunelGroup.h"
#include "platform/shell/ShellOpen.h"

#include <wx/config.h>
#include <wx/icon.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>

namespace zentor
{

namespace
{

// Shared by the process rather than held by a window: the constructor loads it from the settings
// and onSystemMessage reads it on resume.
bool resumeFlag = false;

constexpr double kMeterRate = 2.0;
constexpr double kStatusRate = 0.2;
constexpr int kSlowIdleMs = 100;
constexpr int kStatusFields = 4;
// The smallest the patch window may be made by resizing the frame.
constexpr int kMinimumCanvasSide = 100;

// FromUTF8 gives an empty string for bytes that are not valid UTF-8, so such a message shows as
// nothing.
wxString text(const std::string& utf8)
{
    return wxString::FromUTF8(utf8);
}

// Zero without a pool; refreshMeters adds one, so it still asks for one load then.
int workerCount()
{
    if (!Singleton<DSPWorkerThreadPool>::exists())
        return 0;
    return Singleton<DSPWorkerThreadPool>::instance().getNumWorkers();
}

} // namespace

bool restartAudioOnResume()
{
    return resumeFlag;
}

void setRestartAudioOnResume(bool on)
{
    resumeFlag = on;
}

// The file history takes kRecentFileCount ids from FirstRecentFile: 9 from 5050 gives 5050 to
// 5058, which is LastRecentFile, so the count and the range must change together. Both timers send
// their events to this frame, and their ids let onTimer tell them apart.
TrunelMainWindow::TrunelMainWindow(wxWindow* parent, wxWindowID id, const wxString& title,
                                   const wxPoint& position, const wxSize& size, long style,
                                   TrunelInstance& instance, const ApplicationState& application)
    : wxFrame(parent, id, title, position, size, style, "TopFrame"), instance(instance),
      application(application), fileHistory(kRecentFileCount, MainCommand::FirstRecentFile),
      slowIdleTimer(this, MainCommand::SlowIdleTimer), guiIdleTimer(this, MainCommand::GuiIdleTimer)
{
    setRestartAudioOnResume(Prefs::readIntOr(SettingsKeys::Application_restartAudioOnResume,
                                             SettingsDefaults::Application_restartAudioOnResume) == 1);
    instance.setMainWindow(this);
}

// The queue's target and the instance's window are cleared only if they still point here, so
// destroying an old window does not cut off one that has taken its place.
TrunelMainWindow::~TrunelMainWindow()
{
    logInfo("TrunelMainWindow::~TrunelMainWindow()");
    // buildGUI reads the stored state under the same setting, so without it auto-save starts
    // switched off.
    if (Prefs::readIntOr(SettingsKeys::Application_keepAutosaveSetting,
                         SettingsDefaults::Application_keepAutosaveSetting) != 0)
        Prefs::writeInt(SettingsKeys::Application_autosave, autoSave ? 1 : 0);
    slowIdleTimer.Stop();
    guiIdleTimer.Stop();
    systemMessages.reset();
    if (MainDispatchQueue::exists() && MainDispatchQueue::instance().getTarget() == this)
        MainDispatchQueue::instance().setTarget(nullptr);
    // onClose clears listening when it removes the listener, so the removal happens once.
    if (listening)
        HostGUITimer::instance().removeGuiIdleListener(this);
    if (TrunelDocument* shown = document())
        shown->setWindow(nullptr);
    if (instance.getMainWindow() == this)
        instance.setMainWindow(nullptr);
}

// Null both without a document and for a document of another type, so callers must test the
// result.
TrunelDocument* TrunelMainWindow::document() const
{
    return dynamic_cast<TrunelDocument*>(instance.getDocument());
}

void TrunelMainWindow::buildGUI()
{
    logInfo("TrunelMainWindow::buildGUI() in");
    onlyFileName = Prefs::readIntOr(SettingsKeys::MainWindow_onlyShowFilename,
                                    SettingsDefaults::MainWindow_onlyShowFilename) == 1;
    sizer = new wxBoxSizer(wxVERTICAL);
    // Must come before buildMenus, which enables the "ReWire Devices Config" entry according to
    // whether this pointer is null.
    reWireDevices = makeReWireDevicesWindow(*this, application);
    buildMenus();

    CreateStatusBar(kStatusFields);
    // Field 0 holds messages, field 1 the DSP load or the offline time, field 2 the disk load and
    // field 3 the transport state, errors and overload notices. The array's size must match
    // kStatusFields.
    const std::array<int, 4> widths = statusFieldWidths(workerCount());
    SetStatusWidths(kStatusFields, widths.data());
    SetStatusText(text(translate("Stopped")), 3);

    TrunelGroup* root = instance.getRootGroup();
    Geometry stored;
    if (root)
        stored = root->getGeometry(0);
    const CanvasRect rect = initialCanvasRect(root ? &stored : nullptr);

    buildToolBar();
    sizer->Add(toolBar, 0, wxEXPAND);

    logInfo("TrunelMainWindow::buildGUI() new Patchbay in");
    // The patch window sets the software renderer up and chooses its format.
    requestedAttributes = canvas::requestedGLAttributes(
        Prefs::readIntOr(SettingsKeys::GL_accelerated, SettingsDefaults::GL_accelerated));
    // requestedAttributes must be set by now. It is a member so that showGroup can later make a
    // canvas with the same attributes.
    makePatchWindow(root, rect.x, rect.y, rect.width, rect.height);
    logInfo("TrunelMainWindow::buildGUI() new Patchbay out");

    // The program's icon, from the images folder.
    std::string iconPath;
    imagePath("trunel.png", iconPath);
    {
        // A missing or unreadable picture is no error: wxLogNull silences the toolkit's messages
        // until the end of this block, and the frame keeps the icon it had.
        wxLogNull quiet;
        wxBitmap picture;
        if (picture.LoadFile(wxString::FromUTF8(iconPath), wxBITMAP_TYPE_PNG) && picture.IsOk())
        {
            wxIcon icon;
            icon.CopyFromBitmap(picture);
            SetIcon(icon);
        }
    }

    meterClock = std::make_unique<IntervalClock>(kMeterRate);
    statusClock = std::make_unique<IntervalClock>(kStatusRate);
    messagePending = false;
    pendingMessage.clear();

    // The clocks are made first, since onGuiIdle may run once the listener is registered. What is
    // still null after this point, such as systemMessages, is tested there.
    HostGUITimer::instance().addGuiIdleListener(this);
    listening = true;

    SetSizer(sizer);
    // Takes the frame's minimum size from the canvas's initial size. The stored rectangle has to
    // be applied after this, because setRect lowers that minimum again for a smaller one.
    sizer->SetSizeHints(this);
    Fit();
    // A stored rectangle is the frame's own, as getWindowRect saved it, so a
    // patch reopens in the frame it was saved with.
    if (root && stored.w > 0 && stored.h > 0)
        applyPatchRect(stored);

    const int rate = boundedRefreshRate(
        Prefs::readIntOr(SettingsKeys::Application_refreshRate, SettingsDefaults::Application_refreshRate));
    logInfoLine() << "GUI Refresh in use:" << rate << " Hz.";
    Bind(wxEVT_TIMER, &TrunelMainWindow::onTimer, this);
    Bind(wxEVT_IDLE, &TrunelMainWindow::onIdle, this);
    Bind(wxEVT_MENU, &TrunelMainWindow::onCommand, this);
    Bind(wxEVT_MENU_OPEN,
         [this](wxMenuEvent& event)
         {
             // Refreshed as a menu opens, so Undo and Redo name what the history holds at that
             // moment.
             updateEditLabels();
             event.Skip();
         });

    Bind(wxEVT_CLOSE_WINDOW, &TrunelMainWindow::onClose, this);
    CommandManager::instance().applyTo(this);
    // The tool windows held by raw pointer are children of this frame, so the toolkit destroys
    // them with it at the latest; onClose destroys them earlier and clears the pointers.
    palette = new TrunelsTree(this, wxPoint(0, 70), wxSize(265, 460));
    palette->setInstance(&instance);
    parametersWindow = new ParameterPoolGUI(
        this, wxDefaultPosition, wxSize(600, 600), ApplicationState::toolFrameStyle(),
        [](const std::string& message) { showError(message, false, kErrorAutoCloseMs); });
    restoreFrameGeometry(parametersWindow);
    parametersWindow->Hide();
    std::string userData;
    application.getDataDirectory(0, &userData);
    // Without a data directory the groups path stays empty; appending regardless would give
    // "/groups", a folder at the root of the file system.
    groupManager = new CatalogGUI(this, wxDefaultPosition, wxSize(700, 600), GroupFactory::instance(),
                                  userData.empty() ? std::string() : userData + "/groups");
    groupManager->Hide();
    mediaPool = makeMediaPoolWindow(static_cast<wxFrame*>(this));
    // The frame pointer is borrowed from the object that mediaPool owns, so onClose clears it
    // before it resets mediaPool.
    if (auto* made = dynamic_cast<ProgramMediaPoolWindow*>(mediaPool.get()))
        mediaPoolWindow = made->frame();
    oscWindows = std::make_unique<OSCWindows>(this);
    systemMessages = std::make_unique<SystemMessages>(*this, systemOptions);
    // Set only now that the canvas, the menus and the tool windows exist, because a queued action
    // may use them from the next idle pass on.
    MainDispatchQueue::instance().setTarget(this);
    // An installed idle scheduler drives the instance's slow list itself.
    if (!getIdleScheduler())
        slowIdleTimer.Start(kSlowIdleMs);
    guiIdleTimer.Start(guiIdleIntervalMs(rate));

    if (patchWindow)
        patchWindow->requestRefresh();
    // A stored auto-save state counts only while keepAutosaveSetting is on. Checking a menu item
    // from code raises no menu event, so the state and the mark are set separately.
    if (Prefs::readIntOr(SettingsKeys::Application_keepAutosaveSetting,
                         SettingsDefaults::Application_keepAutosaveSetting) != 0 &&
        Prefs::readIntOr(SettingsKeys::Application_autosave, SettingsDefaults::Application_autosave) != 0)
    {
        setAutoSave(true);
        checkItem(MainCommand::AutoSave, true);
    }
    // Sends the instance's own mode through the normal path, so that the device manager and the
    // menu mark agree with it and trunels that refuse offline mode are reported.
    setOffline(instance.isOffline());
    updateParentButton();
    // The document learns of the window after the canvas exists, since it may then ask for a group
    // to be shown or for a new layout.
    if (TrunelDocument* shown = document())
        shown->setWindow(this);

    // Processing may be on before the window is built. The button must then start in its down
    // state, because togglePlayStop flips what is shown instead of setting it.
    if (isProcessing())
    {
        playButton->setDown(true);
        SetStatusText(text(translate("Playing")), 3);
        playStartPosition = Singleton<DeviceManager>::instance().getSamplePosition(&instance);
    }
    else
    {
        SetStatusText(text(translate("Stopped")), 3);
        SetStatusText(wxEmptyString, 1);
        SetStatusText(wxEmptyString, 2);
    }
    updateTitle();
    logInfo("TrunelMainWindow::buildGUI() out");
}

void TrunelMainWindow::buildMenus()
{
    MenuContext context;
    context.slaveMode = application.isReWireMode();
    context.reWireDevicesFound = reWireDevices != nullptr;
    auto* bar = new wxMenuBar;
    for (const MenuSpec& spec : mainMenus(context))
    {
        auto* menu = new wxMenu;
        for (const MenuItemSpec& entry : spec.items)
        {
            switch (entry.kind)
            {
            case MenuItemKind::Separator:
                menu->AppendSeparator();
                break;
            case MenuItemKind::RecentFiles:
            {
                auto* recent = new wxMenu;
                // AppendSubMenu gives the entry an id of its own; SetId replaces it with the
                // command id, by which the entry can be found.
                menu->AppendSubMenu(recent, text(entry.label), text(entry.help))->SetId(entry.id);
                fileHistory.UseMenu(recent);
                break;
            }
            case MenuItemKind::Check:
                menu->AppendCheckItem(entry.id, text(entry.label), text(entry.help));
                break;
            case MenuItemKind::Normal:
                menu->Append(entry.id, text(entry.label), text(entry.help));
                break;
            }
            // Enable looks an item up by id, and a separator has none to find.
            if (entry.kind != MenuItemKind::Separator && !entry.enabled)
                menu->Enable(entry.id, false);
        }
        bar->Append(menu, text(spec.title));
    }
    SetMenuBar(bar);
    // Load fills the menus already handed to UseMenu, so it comes after the loop. Get(false)
    // returns null instead of creating a configuration object.
    if (wxConfigBase* config = wxConfigBase::Get(false))
        fileHistory.Load(*config);
}

void TrunelMainWindow::buildToolBar()
{
    toolBar = new ZToolBar(this, wxID_ANY, wxDefaultPosition, wxSize(20, 22), true);
    for (const ToolBarItemSpec& entry : mainToolBar())
    {
        // Only the Parent button and the play toggle are remembered, because their state changes
        // later; the other buttons just raise their ids.
        switch (entry.kind)
        {
        case ToolBarItemSpec::Space:
            toolBar->addSpace(entry.size, false);
            break;
        case ToolBarItemSpec::Button:
        {
            ZButton* button = toolBar->addButton(new ZButton(toolBar, entry.id, text(entry.label), false));
            if (entry.id == MainCommand::Parent)
                parentButton = button;
            break;
        }
        case ToolBarItemSpec::Toggle:
            playButton = new ZToggleButton(toolBar, entry.id, text(entry.label), text(entry.downLabel));
            toolBar->addButton(playButton);
            break;
        }
    }
}

// Needs sizer and requestedAttributes, so buildGUI must have come that far before showGroup can
// end up here.
void TrunelMainWindow::makePatchWindow(TrunelGroup* group, int x, int y, int width, int height)
{
    patchWindow = new canvas::PatchWindow(&instance, group, this, requestedAttributes);
    // The instance keeps this pointer until onClose withdraws it, just before the canvas is
    // destroyed.
    instance.setPatchbay(patchWindow);
    // What the canvas says of the pin or box under the pointer.
    if (canvas::Scene* scene = patchWindow->getScene())
        scene->setStatusLine([this](const std::string& text) { setStatusText(text); });
    patchWindow->SetSize(x, y, width, height);
    // Makes this size the canvas's minimum as well, which is what setRect later has to lower. The
    // proportion of 1 below gives the canvas the height that the tool bar leaves.
    patchWindow->SetInitialSize(wxSize(width, height));
    sizer->Add(patchWindow, 1, wxEXPAND);
}

void TrunelMainWindow::updateEditLabels()
{
    wxMenuBar* bar = GetMenuBar();
    // Only a CommandHistory has labels to offer; with another command processor, or none, the
    // items keep the labels they have.
    auto* history = dynamic_cast<CommandHistory*>(instance.getCommandProcessor());
    if (!bar || !history)
        return;
    if (wxMenuItem* item = bar->FindItem(MainCommand::Undo))
        item->SetItemLabel(wxString::FromUTF8(history->undoLabel()));
    if (wxMenuItem* item = bar->FindItem(MainCommand::Redo))
        item->SetItemLabel(wxString::FromUTF8(history->redoLabel()));
}

void TrunelMainWindow::showGroup(TrunelGroup* group)
{
    // Null differs from a group on show, so it reaches setGroup and makes the canvas let go of
    // that group. Null without a canvas creates nothing.
    if (patchWindow && patchWindow->currentGroup() == group)
        return;
    if (patchWindow)
    {
        patchWindow->setGroup(group);
    }
    else if (group)
    {
        makePatchWindow(group, 251, 0, 600, 500);
        Layout();
    }
    updateParentButton();
}

void TrunelMainWindow::applyPatchRect(const Geometry& stored)
{
    // A window the user maximized stays so whatever patch opens.
    if (IsMaximized())
        return;
    WindowRect wanted;
    wanted.x = stored.x;
    wanted.y = stored.y;
    wanted.width = stored.w;
    wanted.height = stored.h;
    // setRect refuses a width or height of zero or less, so an unusable stored rectangle leaves
    // the frame as it is.
    setRect(wanted);
}

void TrunelMainWindow::relayoutCanvas()
{
    if (!patchWindow)
        return;
    // The toolkit sends no size event when the size stays the same, so one is made by hand to run
    // the canvas's own size handling. ProcessEvent handles it at once, so the layout is done
    // before the repaint is requested.
    wxSizeEvent resized(patchWindow->GetSize(), patchWindow->GetId());
    resized.SetEventObject(patchWindow);
    patchWindow->GetEventHandler()->ProcessEvent(resized);
    patchWindow->Refresh();
}

void TrunelMainWindow::refreshScene()
{
    if (patchWindow && patchWindow->getScene())
        patchWindow->requestRefresh();
}

void TrunelMainWindow::updateTitle()
{
    TitleParts parts;
    parts.product = titleProduct();
    parts.slaveMode = application.isReWireMode();
    if (InstanceDocument* shown = instance.getDocument())
        parts.name = shown->filePath();
    parts.onlyFileName = onlyFileName;
    parts.modified = instance.isModified();
    parts.autoSave = autoSave;
    // onGuiIdle compares this with the instance on each pass, so the title follows edits without
    // the editing code calling here.
    lastModifiedShown = parts.modified;
    SetTitle(text(mainWindowTitle(parts)));
}

void TrunelMainWindow::setStatusText(const std::string& message)
{
    SetStatusText(text(message), 0);
}

// Only stores the message; the next idle pass shows it in field 3. If two arrive before that pass,
// the later one replaces the earlier.
void TrunelMainWindow::setLastError(const std::string& message)
{
    pendingMessage = message;
    messagePending = true;
}

void TrunelMainWindow::setStatusClockRate(double rate)
{
    statusClock = std::make_unique<IntervalClock>(rate);
}

void TrunelMainWindow::updateParentButton()
{
    if (!parentButton)
        return;
    TrunelGroup* shown = patchWindow ? patchWindow->currentGroup() : nullptr;
    // A root group has no parent, so the button is greyed there, as it is when no group is shown.
    parentButton->Enable(shown && shown->getParentGroup());
}

// The palette and the saved editors are handled on every Show(true), even if the frame was visible
// already; changed serves only as the result.
bool TrunelMainWindow::Show(bool show)
{
    const bool changed = wxFrame::Show(show);
    if (show && palette &&
        Prefs::readIntOr(SettingsKeys::Palette_shown, SettingsDefaults::Palette_shown) == 1)
        palette->Show(true);
    if (show)
    {
        if (TrunelDocument* shown = document())
            shown->openSavedTrunelUIs();
    }
    return changed;
}

bool TrunelMainWindow::isProcessing() const
{
    return Singleton<DeviceManager>::instance().isPlaying(&instance, true);
}

// Puts the transport state back in place of a message. The idle pass calls it whenever the status
// clock's period has elapsed, which is how errors and the overload notice expire.
void TrunelMainWindow::showTransportState()
{
    fitMessageField(wxString());
    SetStatusText(text(translate(isProcessing() ? "Playing" : "Stopped")), 3);
}

// Widens field 3 for a long message and narrows it again for an empty one. An empty text returns
// early if nothing was widened, which spares the status bar a new layout each period.
void TrunelMainWindow::fitMessageField(const wxString& shown)
{
    wxStatusBar* bar = GetStatusBar();
    if (!bar || (shown.empty() && !messageFieldWidened))
        return;
    // The normal widths go back first, so the field is measured unwidened and a short message
    // after a long one shrinks it. For example, a text of 300 pixels with a border of 2 needs 300
    // + 8 + 24 = 332: a field of 200 grows to 332, one of 340 stays.
    std::array<int, 4> widths = statusFieldWidths(workerCount());
    SetStatusWidths(kStatusFields, widths.data());
    messageFieldWidened = false;
    wxRect field;
    // The field's text margins on both sides, and the size grip.
    const int needed = bar->GetTextExtent(shown).GetWidth() + 4 * bar->GetBorderX() + 24;
    if (shown.empty() || !bar->GetFieldRect(3, field) || field.GetWidth() >= needed)
        return;
    widths[3] = needed;
    SetStatusWidths(kStatusFields, widths.data());
    messageFieldWidened = true;
}

void TrunelMainWindow::onGuiIdle(double elapsedMs)
{
    if (isProcessing() && meterClock && meterClock->periodElapsed())
        refreshMeters();
    std::string lostDevice;
    // A lost device is looked for only while processing runs, and its return only while processing
    // is off, so one pass does at most one of the two.
    if (isProcessing() && Singleton<DeviceManager>::instance().audioDeviceLost(&instance, lostDevice))
        stopForLostDevice(lostDevice);
    else if (waitingForLostDevice && !isProcessing())
        pollReturningDevice(elapsedMs);
    if (messagePending)
    {
        fitMessageField(text(pendingMessage));
        SetStatusText(text(pendingMessage), 3);
        messagePending = false;
        // Restarting the clock gives the message a full period; otherwise the test just below
        // could replace it in the same pass.
        if (statusClock)
            statusClock->restart();
    }
    if (statusClock && statusClock->periodElapsed())
        showTransportState();
    if (instance.isModified() != lastModifiedShown)
        updateTitle();
    if (systemMessages)
        systemMessages->poll();
    if (autoSave)
    {
        // The copy is tried once per interval, whether or not it is written.
        autoSaveElapsedMs += elapsedMs;
        if (autoSaveElapsedMs >= autoSaveIntervalMs)
        {
            // Cleared before the save, and the overrun is not carried over: with an interval of
            // 60000 ms, a pass that reaches 60040 starts the next interval from 0.
            autoSaveElapsedMs = 0.0;
            saveFile(autoSaveFileName(), true);
        }
    }
}

void TrunelMainWindow::refreshMeters()
{
    DeviceManager& devices = Singleton<DeviceManager>::instance();
    if (instance.isOffline())
    {
        // Offline, field 1 shows time instead of load. With a start at sample 48000 and a position
        // of 144000, offlineTimeText gets 96000 samples, which is 2 seconds at 48000 Hz; without
        // settings the rate passed is 0.
        const uint64_t position = devices.getSamplePosition(&instance);
        const DSPInfo* settings = instance.getDSPInfo();
        SetStatusText(
            text(offlineTimeText(position - playStartPosition, settings ? settings->sampleRate : 0.0)), 1);
        SetStatusText(text(diskLoadUnknownText()), 2);
        return;
    }
    std::vector<float> loads;
    // Room for each worker and one more: with 3 workers, 4 loads are asked for.
    devices.getCPULoads(&instance, loads, static_cast<size_t>(workerCount()) + 1);
    SetStatusText(text(dspLoadText(loads)), 1);
    if (DiskLoadSource* disk = getDiskLoadSource())
    {
        const float load = disk->averageLoad();
        if (load != lastDiskLoad)
        {
            lastDiskLoad = load;
            SetStatusText(text(diskLoadText(load)), 2);
        }
    }
    else if (GetStatusBar()->GetStatusText(2) != text(diskLoadUnknownText()))
    {
        SetStatusText(text(diskLoadUnknownText()), 2);
    }
    if (devices.takeOverloadFlag(&instance))
    {
        SetStatusText(text(translate("CPU Overload")), 3);
        // Keeps the notice for a full status period before the transport state replaces it.
        if (statusClock)
            statusClock->restart();
    }
}

void TrunelMainWindow::togglePlay()
{
    logInfo("play toggle key shortcut");
    togglePlayStop(false, false);
}

void TrunelMainWindow::onPlayMenu()
{
    logInfo("play toggle menu");
    togglePlayStop(false, true);
}

void TrunelMainWindow::onPlayButton()
{
    logInfo("play toggle button");
    togglePlayStop(true, false);
}

void TrunelMainWindow::togglePlayStop(bool fromButton, bool fromMenu)
{
    // The control that raised the toggle has already changed its own look, so it is left out here
    // and the other is flipped to match. A key shortcut passes false twice and flips both.
    if (!fromButton && playButton)
        playButton->setDown(!playButton->isDown());
    if (!fromMenu)
        checkItem(MainCommand::Processing, !isItemChecked(MainCommand::Processing));

    // Every toggle ends the wait for a lost device, whoever asked for it, so stopForLostDevice has
    // to set the flag after its own toggle.
    waitingForLostDevice = false;
    DeviceManager& devices = Singleton<DeviceManager>::instance();
    // The direction comes from the device manager, not from the button or the mark, so a failed
    // request can put both back to the real state.
    const bool playing = devices.isPlaying(&instance, true);
    const bool done = devices.requestPlayStop(&instance, !playing);
    if (!done)
    {
        logError(playing ? "toggle, stop failure" : "toggle, play failure");
        // The button and the mark show the state that stayed.
        if (playButton)
            playButton->setDown(playing);
        checkItem(MainCommand::Processing, playing);
        return;
    }
    if (playing)
    {
        SetStatusText(text(translate("Stopped")), 3);
        SetStatusText(wxEmptyString, 1);
        SetStatusText(wxEmptyString, 2);
    }
    else
    {
        SetStatusText(text(translate("Playing")), 3);
        playStartPosition = devices.getSamplePosition(&instance);
        // Removes the lost-device line only if field 0 still shows it; a message put there since
        // then stays.
        if (!lostDeviceLine.empty() && GetStatusBar() &&
            GetStatusBar()->GetStatusText(0) == text(lostDeviceLine))
            setStatusText(std::string());
        lostDeviceLine.clear();
    }
}

// The box comes last because its modal loop can let idle passes run: they must find processing off
// and the waiting flag set, or the same loss would be handled again and the device's return not be
// polled. A message without a line break goes to the status line whole.
void TrunelMainWindow::stopForLostDevice(const std::string& message)
{
    logError(message);
    // Processing goes off as the "on" button would switch it; the stop
    // leaves the lost stream alone, so it returns at once.
    togglePlayStop(false, false);
    waitingForLostDevice = true;
    returnPollElapsedMs = 0.0;
    // The first line stays in the status line's message field.
    lostDeviceLine = message.substr(0, message.find('\n'));
    setStatusText(lostDeviceLine);
    trunel::MessageDialog box(this, translate("Audio Device"), message, trunel::MessageDialog::Error);
    box.showModal();
}

// Adds up the time of the idle passes, so the device manager is asked at most once per
// kReturnPollMs. The toggle clears waitingForLostDevice before it tries to start, which is why a
// failed start is not repeated.
void TrunelMainWindow::pollReturningDevice(double elapsedMs)
{
    returnPollElapsedMs += elapsedMs;
    if (returnPollElapsedMs < kReturnPollMs)
        return;
    returnPollElapsedMs = 0.0;
    if (!Singleton<DeviceManager>::instance().audioDeviceReturned(&instance))
        return;
    logInfo("the audio device is back: processing goes on again");
    // A start that fails says so once and leaves the next one to the user.
    togglePlayStop(false, false);
}

void TrunelMainWindow::checkItem(int id, bool on)
{
    if (wxMenuBar* bar = GetMenuBar())
    {
        // Some entries exist in one mode only, and the toolkit's Check expects an id that is in
        // the bar.
        if (bar->FindItem(id))
            bar->Check(id, on);
    }
}

bool TrunelMainWindow::isItemChecked(int id) const
{
    wxMenuBar* bar = GetMenuBar();
    return bar && bar->FindItem(id) && bar->IsChecked(id);
}

void TrunelMainWindow::setDialogs(MainWindowDialogs* shown)
{
    // Null brings the toolkit's own dialogs back, so the code that uses dialogs needs no null
    // test.
    dialogs = shown ? shown : &toolkitDialogs;
}

// --- Offline mode, system messages, slave status ---

void TrunelMainWindow::setOffline(bool offline)
{
    if (application.isReWireMode())
        return;
    // Only switching offline mode on can be refused. The refusal comes before the instance or the
    // device manager is told, so both keep their mode, and the mark that the toolkit set when the
    // entry was chosen is taken away again.
    if (offline)
    {
        const TrunelGroup* root = instance.getRootGroup();
        const std::string refused = root ? offlineRefusals(*root) : std::string();
        if (!refused.empty())
        {
            dialogs->showError(
                translate("These trunels can't run in offline mode. Please remove them from the graph.") +
                    "\n\n" + refused,
                false);
            checkItem(MainCommand::Offline, false);
            return;
        }
    }
    instance.setOffline(offline);
    Singleton<DeviceManager>::instance().setOffline(&instance, offline);
    checkItem(MainCommand::Offline, offline);
}

void TrunelMainWindow::onOfflineMenu()
{
    // The toolkit flips the mark before the command arrives, so the mark already shows the wanted
    // state.
    setOffline(isItemChecked(MainCommand::Offline));
}

void TrunelMainWindow::onSystemMessage(int code, int64_t data)
{
    logInfoLine() << "system message:0x" << std::hex << code << ",0x" << data;
    switch (code)
    {
    case SystemMessage::Suspend:
        if (isProcessing())
        {
            logInfo("PBT_APMSUSPEND and processing is on, so stopping audio");
            instance.pushEvent(InstanceEventStopProcessing, nullptr);
            // Remembers that the suspend stopped the audio and not the user, so a resume does not
            // start what was off before.
            suspendedWhileProcessing = true;
        }
        break;
    case SystemMessage::ResumeAutomatic:
        if (suspendedWhileProcessing && restartAudioOnResume())
        {
            // Cleared before the restart, so a further resume message does not ask for a second
            // start.
            suspendedWhileProcessing = false;
            logInfo("PBT_APMRESUMEAUTOMATIC and processing was on, so restarting audio");
            instance.pushEvent(InstanceEventStartProcessing, nullptr);
        }
        break;
    case SystemMessage::DeviceNodesChanged:
        logInfo("WM_DEVICECHANGE - DBT_DEVNODES_CHANGED");
        if (systemMessages)
            systemMessages->getPortWatch().refreshDevices();
        break;
    default:
        break;
    }
}

void TrunelMainWindow::onClearReWireStatus()
{
    // Deleting the file does not change the mode of the running program, so the entry is only
    // greyed once it has done its work. After a failure it stays enabled for another try.
    if (deleteHandOffFile())
    {
        if (wxMenuBar* bar = GetMenuBar())
        {
            if (bar->FindItem(MainCommand::ClearReWireMode))
                bar->Enable(MainCommand::ClearReWireMode, false);
        }
        dialogs->showError(translate("You need to restart Trunel to have standalone mode available again"),
                           true);
    }
    else
    {
        dialogs->showError(
            translate("Cannot clear the status. Please try to delete the trunel.params file manually"), true);
    }
}

void TrunelMainWindow::showPalette(bool show)
{
    if (palette)
        palette->Show(show);
}

void TrunelMainWindow::onClose(wxCloseEvent& event)
{
    // Asked before anything is taken down, so that after a cancel the window goes on working as it
    // was.
    if (!askSaveChanges())
    {
        if (event.CanVeto())
            event.Veto();
        return;
    }
    if (isProcessing())
        Singleton<DeviceManager>::instance().requestPlayStop(&instance, false);
    logInfo("TrunelMainWindow closing...");
    // The listener goes before the parts that onGuiIdle uses, so no idle pass meets a half-closed
    // window.
    if (listening)
    {
        HostGUITimer::instance().removeGuiIdleListener(this);
        listening = false;
    }
    Hide();
    // A maximized frame does not save its rectangle, so the last normal one stays in the settings.
    if (IsMaximized())
    {
        Prefs::writeInt(SettingsKeys::MainWindow_maximized, 1);
    }
    else
    {
        Prefs::writeInt(SettingsKeys::MainWindow_maximized, 0);
        saveFrameGeometry(this);
    }
    // The canvas lets go of its group here, while the group still exists; the canvas itself is
    // destroyed further down.
    if (patchWindow)
        patchWindow->setGroup(nullptr);
    if (TrunelDocument* shown = document())
        shown->recordOpenEditors();
    slowIdleTimer.Stop();
    guiIdleTimer.Stop();
    systemMessages.reset();
    if (parametersWindow)
    {
        saveFrameGeometry(parametersWindow);
        // Destroy on a top-level window may delete it only later, from the event loop, so the
        // pointer is cleared at once to keep other methods from using it.
        parametersWindow->Destroy();
        parametersWindow = nullptr;
    }
    if (groupManager)
    {
        groupManager->Destroy();
        groupManager = nullptr;
    }
    if (palette)
    {
        palette->Destroy();
        palette = nullptr;
    }
    closeReWireDevicesWindow(reWireDevices);
    reWireDevices = nullptr;
    mediaPoolWindow = nullptr;
    mediaPool.reset();
    oscWindows.reset();
    saveFileHistory();
    if (patchWindow)
    {
        // Withdrawn before Destroy, so the instance never holds a dead canvas, and only if the
        // instance has not been given another one.
        if (instance.getPatchbay() == patchWindow)
            instance.setPatchbay(nullptr);
        patchWindow->Destroy();
        patchWindow = nullptr;
    }
    // Lets the toolkit's default close handling run, which destroys the frame.
    event.Skip();
}

void TrunelMainWindow::onTimer(wxTimerEvent& event)
{
    if (event.GetId() == MainCommand::SlowIdleTimer)
        instance.fireNonGuiIdle();
    else if (event.GetId() == MainCommand::GuiIdleTimer)
        instance.fireGuiIdle();
    else
        event.Skip();
}

void TrunelMainWindow::onIdle(wxIdleEvent& event)
{
    // The toolkit's idle events fire this list in addition to guiIdleTimer, so its listeners
    // cannot count on a fixed period between calls. No further idle events are requested, so this
    // does not spin.
    instance.fireGuiIdle();
    event.Skip();
}

void TrunelMainWindow::onFind()
{
    SelectedTextEntryDialog dialog(this, wxString::FromUTF8(translate("Name :")),
                                   wxString::FromUTF8(translate("Highlight trunel by name")), wxEmptyString);
    // The canvas is tested after ShowModal, because the dialog's event loop has run in between and
    // the test must hold for the state now.
    if (dialog.ShowModal() != wxID_OK || !patchWindow || !patchWindow->getScene())
        return;
    patchWindow->getScene()->selectMatching(dialog.getValue().utf8_string());
    patchWindow->updateEditCommands();
    updateEditLabels();
}

// True only when the scene used the key. A key it did not use causes neither a redraw nor new
// labels.
bool TrunelMainWindow::sendKeyToScene(const SceneKey& key)
{
    if (!patchWindow || !patchWindow->getScene())
        return false;
    if (!patchWindow->onSceneKey(canvas::KeyEvent{key.keyCode, key.control}))
        return false;
    instance.pushEvent(InstanceEventRedrawCanvas, nullptr);
    updateEditLabels();
    return true;
}

// This and the next three getters report the outer frame in screen coordinates, borders and title
// bar included. SetSize in setRect works on the same outer size, so a saved rectangle restores the
// same frame.
int TrunelMainWindow::getWidth()
{
    return GetScreenRect().width;
}

int TrunelMainWindow::getHeight()
{
    return GetScreenRect().height;
}

int TrunelMainWindow::getX()
{
    return GetScreenRect().x;
}

int TrunelMainWindow::getY()
{
    return GetScreenRect().y;
}

bool TrunelMainWindow::setRect(const WindowRect& wanted)
{
    // The base class sees the rectangle first, even one that is then refused here for having no
    // area.
    if (!TrunelGUI::setRect(wanted) || wanted.width <= 0 || wanted.height <= 0)
        return false;
    // Left before the resize, so that the size applies to the normal frame and not to a maximized
    // one.
    if (IsMaximized())
        Maximize(false);
    // The canvas's first size only laid the frame out: it is no minimum for
    // a rectangle the user gave the frame.
    if (patchWindow && sizer)
    {
        patchWindow->SetMinSize(wxSize(kMinimumCanvasSide, kMinimumCanvasSide));
        // Recomputed from the smaller canvas minimum. Without it, a rectangle below the first
        // layout's size would be held at the minimum that SetSizeHints gave the frame in buildGUI.
        SetMinClientSize(sizer->GetMinSize());
    }
    SetSize(static_cast<int>(wanted.x), static_cast<int>(wanted.y), static_cast<int>(wanted.width),
            static_cast<int>(wanted.height));
    return true;
}

bool TrunelMainWindow::getWindowRect(Geometry& out)
{
    const WindowRect& current = getRect();
    out = Geometry{current.x, current.y, current.width, current.height};
    return true;
}

} // namespace zentor
