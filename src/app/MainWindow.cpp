/*
 * Builds the main frame from settings and command tables, then turns menu, timer and idle events
 * into calls on the instance, its undo history, the device manager and the module factory.
 * buildGUI() makes the sizer, canvas, clocks and event bindings that the other methods work with.
 * Status field 3 is shared: transport state, overload warnings and queued messages all go there,
 * and restarting the status clock decides how long a text stays. The canvas, document and history
 * pointers can be null, so handlers test them before use.
 */
#include "app/MainWindow.h"

#include "app/ApplicationState.h"
#include "app/DiskLoad.h"
#include "app/MainCommands.h"
#include "app/MainWindowText.h"
#include "app/TrunelDocument.h"
#include "canvas/GLAttributes.h"
#include "canvas/PatchWindow.h"
#include "canvas/commands/ClipboardEditMenu.h"
#include "engine/CommandHistory.h"
#include "engine/DSPInfo.h"
#include "engine/DSPWorkerThreadPool.h"
#include "engine/DeviceManager.h"
#include "engine/TrunelInstance.h"
#include "factory/Factory.h"
#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Singleton.h"
#include "foundation/Translation.h"
#include "gui/framework/HostGUITimer.h"
#include "gui/widgets/ZButton.h"
#include "gui/widgets/ZToggleButton.h"
#include "gui/widgets/ZToolBar.h"
#include "model/TrunelGroup.h"
#include "platform/shell/ShellOpen.h"

#include <wx/config.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>

namespace zentor
{

namespace
{

// Shared by the whole process: each new main window sets it again from the settings.
bool resumeFlag = false;

// Rates in periods a second: 2.0 refreshes the meters every 0.5 s, and 0.2 brings the transport
// state back every 5 s.
constexpr double kMeterRate = 2.0;
constexpr double kStatusRate = 0.2;
constexpr int kSlowIdleMs = 100;
constexpr int kStatusFields = 4;

int readSetting(const char* key, int fallback)
{
    // Starts as the fallback, which is returned when readInt() leaves the value alone.
    int32_t value = fallback;
    Prefs::readInt(key, &value);
    return value;
}

wxString text(const std::string& utf8)
{
    return wxString::FromUTF8(utf8);
}

int workerCount()
{
    // Without a pool the count is 0, and refreshMeters() then asks for a single load.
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

TrunelMainWindow::TrunelMainWindow(wxWindow* parent, wxWindowID id, const wxString& title,
                                   const wxPoint& position, const wxSize& size, long style,
                                   TrunelInstance& instance, const ApplicationState& application)
    : wxFrame(parent, id, title, position, size, style, "TopFrame"), instance(instance),
      application(application), fileHistory(kRecentFileCount, MainCommand::FirstRecentFile),
      slowIdleTimer(this, MainCommand::SlowIdleTimer), guiIdleTimer(this, MainCommand::GuiIdleTimer)
{
    setRestartAudioOnResume(readSetting(SettingsKeys::Application_restartAudioOnResume,
                                        SettingsDefaults::Application_restartAudioOnResume) == 1);
    instance.setMainWindow(this);
}

TrunelMainWindow::~TrunelMainWindow()
{
    logInfo("TrunelMainWindow::~TrunelMainWindow()");
    // The counterpart of the read in buildGUI(): the auto-save state is stored only while the keep
    // setting is non-zero.
    if (readSetting(SettingsKeys::Application_keepAutosaveSetting,
                    SettingsDefaults::Application_keepAutosaveSetting) != 0)
        Prefs::writeInt(SettingsKeys::Application_autosave, autoSave ? 1 : 0);
    // Timers and listener go before the members are destroyed, so that no idle call reaches a
    // window that is half gone.
    slowIdleTimer.Stop();
    guiIdleTimer.Stop();
    // Set only by buildGUI(), so a window destroyed without being built does not remove a listener
    // it never added.
    if (listening)
        HostGUITimer::instance().removeGuiIdleListener(this);
    if (TrunelDocument* shown = document())
        shown->setWindow(nullptr);
    // Another window may have taken over as the instance's main window; its registration must
    // stay.
    if (instance.getMainWindow() == this)
        instance.setMainWindow(nullptr);
}

TrunelDocument* TrunelMainWindow::document() const
{
    // Null when the instance has no document or one of another class; the callers here test for
    // that.
    return dynamic_cast<TrunelDocument*>(instance.getDocument());
}

void TrunelMainWindow::buildGUI()
{
    logInfo("TrunelMainWindow::buildGUI() in");
    onlyFileName = readSetting(SettingsKeys::MainWindow_onlyShowFilename,
                               SettingsDefaults::MainWindow_onlyShowFilename) == 1;
    sizer = new wxBoxSizer(wxVERTICAL);
    // Must come before the auto-save step further down, which uses the menu bar without a null
    // test.
    buildMenus();

    CreateStatusBar(kStatusFields);
    const std::array<int, 4> widths = statusFieldWidths(workerCount());
    SetStatusWidths(kStatusFields, widths.data());
    SetStatusText(text(translate("Stopped")), 3);

    TrunelGroup* root = instance.getRootGroup();
    Geometry stored;
    if (root)
        stored = root->getGeometry(0);
    // Without a root group there is no stored geometry, and the null pointer says so.
    const CanvasRect rect = initialCanvasRect(root ? &stored : nullptr);

    buildToolBar();
    // Proportion 0 keeps the tool bar at its own height on top; the canvas, added later with
    // proportion 1, takes the remaining space.
    sizer->Add(toolBar, 0, wxEXPAND);

    logInfo("TrunelMainWindow::buildGUI() new Patchbay in");
    requestedAttributes = canvas::requestedGLAttributes(
        readSetting(SettingsKeys::GL_accelerated, SettingsDefaults::GL_accelerated));
    canvas::GlxFormatEnumerator formats;
    const canvas::GLAttributeChoice choice = canvas::chooseGLAttributes(requestedAttributes, formats);
    canvas::applySoftwareRendererOnce(choice);
    // Must be set before makePatchWindow(), which hands these attributes to the canvas.
    canvasAttributes = choice.attributes;
    makePatchWindow(root, rect.x, rect.y, rect.width, rect.height);
    logInfo("TrunelMainWindow::buildGUI() new Patchbay out");

    meterClock = std::make_unique<IntervalClock>(kMeterRate);
    statusClock = std::make_unique<IntervalClock>(kStatusRate);
    messagePending = false;
    pendingMessage.clear();

    HostGUITimer::instance().addGuiIdleListener(this);
    listening = true;

    SetSizer(sizer);
    // Works out the frame's minimum size from its contents, including the canvas size set in
    // makePatchWindow(), so it has to follow the building of the canvas.
    sizer->SetSizeHints(this);
    Fit();

    const int rate = boundedRefreshRate(
        readSetting(SettingsKeys::Application_refreshRate, SettingsDefaults::Application_refreshRate));
    logInfoLine() << "GUI Refresh in use:" << rate << " Hz.";
    // These bindings name no id, so each handler gets all events of its type that reach the frame
    // and sorts them by id itself.
    Bind(wxEVT_TIMER, &TrunelMainWindow::onTimer, this);
    Bind(wxEVT_IDLE, &TrunelMainWindow::onIdle, this);
    Bind(wxEVT_MENU, &TrunelMainWindow::onCommand, this);
    // Undo and Redo labels are brought up to date just before a menu is seen. Skip() lets the
    // frame's own handling of the event go on.
    Bind(wxEVT_MENU_OPEN,
         [this](wxMenuEvent& event)
         {
             updateEditLabels();
             event.Skip();
         });
    // The timers start only now, when their handler is bound and the canvas exists.
    slowIdleTimer.Start(kSlowIdleMs);
    guiIdleTimer.Start(guiIdleIntervalMs(rate));

    if (patchWindow)
        patchWindow->requestRefresh();
    // Both settings must be non-zero; a stored auto-save value alone does not switch it on.
    if (readSetting(SettingsKeys::Application_keepAutosaveSetting,
                    SettingsDefaults::Application_keepAutosaveSetting) != 0 &&
        readSetting(SettingsKeys::Application_autosave, SettingsDefaults::Application_autosave) != 0)
    {
        autoSave = true;
        GetMenuBar()->Check(MainCommand::AutoSave, true);
    }
    updateParentButton();
    // The document learns of the window only once the canvas is there; the destructor takes the
    // pointer back.
    if (TrunelDocument* shown = document())
        shown->setWindow(this);

    // The instance may already be playing when its window is built. The start position is then the
    // current one, so offline time counts from here.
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
                // AppendSubMenu() picks an id of its own; setting the entry's id lets the Enable()
                // call below find the item.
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
            // Separators carry no id to look up, so they are left out.
            if (entry.kind != MenuItemKind::Separator && !entry.enabled)
                menu->Enable(entry.id, false);
        }
        bar->Append(menu, text(spec.title));
    }
    SetMenuBar(bar);
    // Get(false) does not create a configuration when none exists. Load() must follow UseMenu(),
    // because it fills the menus already attached to the history.
    if (wxConfigBase* config = wxConfigBase::Get(false))
        fileHistory.Load(*config);
}

void TrunelMainWindow::buildToolBar()
{
    toolBar = new ZToolBar(this, wxID_ANY, wxDefaultPosition, wxSize(20, 22), true);
    for (const ToolBarItemSpec& entry : mainToolBar())
    {
        switch (entry.kind)
        {
        case ToolBarItemSpec::Space:
            toolBar->addSpace(entry.size, false);
            break;
        case ToolBarItemSpec::Button:
        {
            ZButton* button = toolBar->addButton(new ZButton(toolBar, entry.id, text(entry.label), false));
            // Kept so that updateParentButton() can enable or disable it as the shown group
            // changes.
            if (entry.id == MainCommand::Parent)
                parentButton = button;
            // The tool windows do not exist yet.
            if (entry.id == MainCommand::Parameters || entry.id == MainCommand::MediaPool ||
                entry.id == MainCommand::Palette)
                button->Enable(false);
            break;
        }
        case ToolBarItemSpec::Toggle:
            playButton = new ZToggleButton(toolBar, entry.id, text(entry.label), text(entry.downLabel));
            toolBar->addButton(playButton);
            break;
        }
    }
}

void TrunelMainWindow::makePatchWindow(TrunelGroup* group, int x, int y, int width, int height)
{
    // The frame is the parent window and deletes the canvas, so the plain pointer needs no delete.
    patchWindow = new canvas::PatchWindow(&instance, group, this, canvasAttributes);
    instance.setPatchbay(patchWindow);
    patchWindow->SetSize(x, y, width, height);
    // Also makes this the canvas's minimum size, which the sizer counts when it sizes the frame.
    patchWindow->SetInitialSize(wxSize(width, height));
    sizer->Add(patchWindow, 1, wxEXPAND);
}

void TrunelMainWindow::updateEditLabels()
{
    wxMenuBar* bar = GetMenuBar();
    auto* history = dynamic_cast<CommandHistory*>(instance.getCommandProcessor());
    // The labels come from CommandHistory; with another kind of history, or none, the menu texts
    // stay as they are.
    if (!bar || !history)
        return;
    if (wxMenuItem* item = bar->FindItem(MainCommand::Undo))
        item->SetItemLabel(wxString::FromUTF8(history->undoLabel()));
    if (wxMenuItem* item = bar->FindItem(MainCommand::Redo))
        item->SetItemLabel(wxString::FromUTF8(history->redoLabel()));
}

void TrunelMainWindow::showGroup(TrunelGroup* group)
{
    // The same group again changes neither the canvas nor the Parent button.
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
    WindowRect wanted;
    wanted.x = stored.x;
    wanted.y = stored.y;
    wanted.width = stored.w;
    wanted.height = stored.h;
    // setRect() turns down a width or height of 0 or less, so an empty stored geometry leaves the
    // frame where it is.
    setRect(wanted);
}

void TrunelMainWindow::relayoutCanvas()
{
    if (!patchWindow)
        return;
    // A size event made by hand with the current size runs the canvas's resize handling although
    // nothing was resized. ProcessEvent() handles it at once, before the Refresh().
    wxSizeEvent resized(patchWindow->GetSize(), patchWindow->GetId());
    resized.SetEventObject(patchWindow);
    patchWindow->GetEventHandler()->ProcessEvent(resized);
    patchWindow->Refresh();
}

void TrunelMainWindow::refreshScene()
{
    // A canvas without a scene has nothing to redraw and is skipped.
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
    // Remembered so that onGuiIdle() rebuilds the title only when the modified state differs from
    // the one shown.
    lastModifiedShown = parts.modified;
    SetTitle(text(mainWindowTitle(parts)));
}

void TrunelMainWindow::setStatusText(const std::string& message)
{
    SetStatusText(text(message), 0);
}

void TrunelMainWindow::setLastError(const std::string& message)
{
    // Only stored here; a second message before the next idle call replaces the first.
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
    // At the root group, or with no group shown, there is nowhere to go up to.
    parentButton->Enable(shown && shown->getParentGroup());
}

bool TrunelMainWindow::Show(bool show)
{
    // The frame is shown before the saved module windows are opened. They are asked for on every
    // Show(true), even if the frame was visible already and the result is false.
    const bool changed = wxFrame::Show(show);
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

void TrunelMainWindow::showTransportState()
{
    SetStatusText(text(translate(isProcessing() ? "Playing" : "Stopped")), 3);
}

void TrunelMainWindow::onGuiIdle(double)
{
    // The steps run in a fixed order: meters may write an overload warning to field 3, a pending
    // message then replaces it, and the transport state comes last, only when the status clock has
    // run out.
    if (isProcessing() && meterClock && meterClock->periodElapsed())
        refreshMeters();
    if (messagePending)
    {
        SetStatusText(text(pendingMessage), 3);
        messagePending = false;
        // A new period starts with the message, so the check below does not overwrite it in this
        // same call; at the default rate it stays about 5 s.
        if (statusClock)
            statusClock->restart();
    }
    if (statusClock && statusClock->periodElapsed())
        showTransportState();
    if (instance.isModified() != lastModifiedShown)
        updateTitle();
}

void TrunelMainWindow::refreshMeters()
{
    DeviceManager& devices = Singleton<DeviceManager>::instance();
    if (instance.isOffline())
    {
        // Offline, field 1 shows progress rather than load. With a start at 48000 and a position
        // of 144000, 96000 samples are passed on with the sample rate, or with 0.0 if there are no
        // settings.
        const uint64_t position = devices.getSamplePosition(&instance);
        const DSPInfo* settings = instance.getDSPInfo();
        SetStatusText(
            text(offlineTimeText(position - playStartPosition, settings ? settings->sampleRate : 0.0)), 1);
        SetStatusText(text(diskLoadUnknownText()), 2);
        return;
    }
    std::vector<float> loads;
    // One load more than there are workers: 4 workers ask for 5 values, no pool for 1.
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
        if (statusClock)
            statusClock->restart();
    }
}

void TrunelMainWindow::togglePlay()
{
    DeviceManager& devices = Singleton<DeviceManager>::instance();
    const bool play = !devices.isPlaying(&instance, true);
    devices.requestPlayStop(&instance, play);
    // Asked again because the request may not have been met; button, menu check and status text
    // show the state reached, not the one wanted.
    const bool playing = devices.isPlaying(&instance, true);
    if (playButton)
        playButton->setDown(playing);
    if (wxMenuBar* bar = GetMenuBar())
        bar->Check(MainCommand::Processing, playing);
    if (playing)
        playStartPosition = devices.getSamplePosition(&instance);
    else
    {
        // onGuiIdle() leaves the meters alone while stopped, so the last load figures would
        // otherwise stay on show.
        SetStatusText(wxEmptyString, 1);
        SetStatusText(wxEmptyString, 2);
    }
    showTransportState();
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
    // The GUI listeners run on toolkit idle events as well as on the timer, so they cannot count
    // on the timer's interval between calls.
    instance.fireGuiIdle();
    event.Skip();
}

void TrunelMainWindow::onCommand(wxCommandEvent& event)
{
    using namespace MainCommand;
    // May be null; the cases that use it test for that.
    UndoHistory* history = instance.getCommandProcessor();
    switch (event.GetId())
    {
    case Quit:
        // Not forced, so a close handler can still veto it.
        Close(false);
        break;
    case Undo:
        if (history && history->canUndo())
            history->undo();
        break;
    case Redo:
        if (history && history->canRedo())
            history->redo();
        break;
    case Cut:
    case Copy:
    case Paste:
        if (history)
            canvas::runClipboardEdit(event.GetId() == Cut    ? canvas::ClipboardEdit::Cut
                                     : event.GetId() == Copy ? canvas::ClipboardEdit::Copy
                                                             : canvas::ClipboardEdit::Paste,
                                     instance, *history, canvas::patchWindowPasteCounter(instance));
        // An edit may have changed what Undo and Redo refer to, so the labels are updated now and
        // not only when a menu next opens.
        updateEditLabels();
        break;
    case ClearFileHistory:
        // Removing entry 0 moves the others down, so the loop empties the list whatever its
        // length.
        while (fileHistory.GetCount() > 0)
            fileHistory.RemoveFileFromHistory(0);
        break;
    case ScanPlugins:
        Factory::instance().rescanPlugins();
        break;
    case ScanGroups:
        Factory::instance().rescanGroups();
        break;
    case UpdatePluginsAndGroups:
        Factory::instance().updatePluginsAndGroups();
        break;
    case ResetHistory:
        if (wxConfigBase* config = wxConfigBase::Get(false))
        {
            config->DeleteGroup("/History");
            // Writes the removal out at once instead of leaving it for when the configuration
            // object goes.
            config->Flush();
        }
        break;
    case HelpContent:
    {
        std::string base;
        Prefs::readString(SettingsKeys::Application_baseDir_x64, &base);
        platform::xdgOpen(base + "/help/ZentorTrunelHelp.html");
        break;
    }
    case Parent:
    {
        TrunelGroup* shown = patchWindow ? patchWindow->currentGroup() : nullptr;
        InstanceServices* services = getInstanceServices();
        // Going up a level is itself an undoable command, so it needs a history and the services
        // besides a parent group. If no command is made, nothing is submitted.
        if (shown && shown->getParentGroup() && services && history)
        {
            if (auto command = services->createChangeGroupCommand(shown, shown->getParentGroup(), instance))
                history->submit(std::move(command), true);
        }
        updateParentButton();
        break;
    }
    case Play:
    case PlayStop:
    case Processing:
        togglePlay();
        break;
    default:
        // The file, editing, offline and key commands are bound here; their
        // work comes with the file commands, the clipboard and the scene's
        // keys.
        break;
    }
}

int TrunelMainWindow::getWidth()
{
    // The four getters use the screen rectangle, so they describe the whole frame in screen
    // coordinates, not its client area.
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
    // The base class is given the rectangle first, even one whose size the frame then refuses. A
    // width of 0, for example, returns false and moves nothing.
    if (!TrunelGUI::setRect(wanted) || wanted.width <= 0 || wanted.height <= 0)
        return false;
    // A maximised frame is restored first, so that the new position and size apply to a normal
    // window.
    if (IsMaximized())
        Maximize(false);
    SetSize(static_cast<int>(wanted.x), static_cast<int>(wanted.y), static_cast<int>(wanted.width),
            static_cast<int>(wanted.height));
    return true;
}

bool TrunelMainWindow::getWindowRect(Geometry& out)
{
    const WindowRect& current = getRect();
    // The reverse of the copy in applyPatchRect(), in the order x, y, width, height.
    out = Geometry{current.x, current.y, current.width, current.height};
    return true;
}

} // namespace zentor
