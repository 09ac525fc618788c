// The main window's command table: for each id its menus, tool bar and keys
// raise, what must exist for the command to run and what it does. An id
// outside the table may be a key for the patch canvas's scene. GUI thread.

#include "app/mainwindow/AboutDialog.h"
#include "app/mainwindow/MainCommands.h"
#include "app/mainwindow/MainWindow.h"
#include "app/mainwindow/ModulePalette.h"
#include "app/mainwindow/PreferencesCommand.h"
#include "app/startup/ApplicationServices.h"
#include "app/startup/VersionCheck.h"
#include "app/windows/CatalogGUI.h"
#include "app/windows/MediaPoolGUI.h"
#include "app/windows/OSCWindows.h"
#include "canvas/PatchWindow.h"
#include "canvas/commands/ClipboardEditMenu.h"
#include "canvas/menus/PatchMenus.h"
#include "engine/CommandHistory.h"
#include "engine/TrunelInstance.h"
#include "factory/Factory.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Translation.h"
#include "gui/dialogs/ParameterPoolGUI.h"
#include "gui/dialogs/ReWireDevicesConfigGUI.h"
#include "model/groups/TrunelGroup.h"
#include "platform/shell/ShellOpen.h"

#include <wx/config.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <string>
#include <vector>

namespace zentor
{

// Ids first to last. A command whose `ready` says no does nothing.
struct TrunelMainWindow::Command
{
    // Both ends are inclusive. A single command repeats its id in both fields, while a range such
    // as FirstRecentFile to LastRecentFile lets one entry serve a block of consecutive ids.
    int first;
    int last;
    // A plain function pointer, so only lambdas without captures fit here. Null means the command
    // has no precondition and runs at once.
    bool (*ready)(const TrunelMainWindow& window);
    // Receives the id that was actually raised, not the start of the range, so a shared entry can
    // tell its ids apart: the processing mode entry passes id minus ModeProcessing, giving 0 for
    // the first id and 1 for the next.
    void (*run)(TrunelMainWindow& window, int id, wxCommandEvent& event);
};

namespace
{

// CopyPaste has no case of its own: it comes out of the default, and so would any id that is not a
// clipboard command. Only route the four clipboard ids here.
canvas::ClipboardEdit clipboardEditOf(int id)
{
    switch (id)
    {
    case MainCommand::Cut:
        return canvas::ClipboardEdit::Cut;
    case MainCommand::Copy:
        return canvas::ClipboardEdit::Copy;
    case MainCommand::Paste:
        return canvas::ClipboardEdit::Paste;
    default:
        return canvas::ClipboardEdit::CopyPaste;
    }
}

// A shown tool window is hidden; a hidden one is shown and raised.
void toggleToolWindow(wxTopLevelWindow* window)
{
    // The pointer is used unchecked. Each table entry that calls this therefore has a ready test
    // that refuses a null window.
    if (window->IsShown())
    {
        window->Hide();
        return;
    }
    window->Show();
    window->Raise();
}

} // namespace

// Being a static member, the function gives its lambdas access to the window's private members,
// which is why they take the window as an argument instead of capturing it.
const std::vector<TrunelMainWindow::Command>& TrunelMainWindow::commands()
{
    using Window = TrunelMainWindow;
    using Event = wxCommandEvent;
    // Stored as a null ready pointer, which onCommand tests before it would call it.
    const auto always = nullptr;
    const auto withPatchWindow = [](const Window& w) { return w.patchWindow != nullptr; };
    // Shared by Cut, Copy, Paste and CopyPaste; the id picks the edit.
    const auto clipboard = [](Window& w, int id, Event&)
    {
        // Without a history no edit runs, but the edit commands and labels below are still brought
        // up to date.
        if (UndoHistory* history = w.instance.getCommandProcessor())
        {
            // This has to come before the edit, so that the patch window is already current while
            // the edit works on the scene.
            if (w.patchWindow)
                w.patchWindow->makeCurrent();
            canvas::runClipboardEdit(clipboardEditOf(id), w.instance, *history,
                                     canvas::patchWindowPasteCounter(w.instance));
        }
        if (w.patchWindow)
            w.patchWindow->updateEditCommands();
        w.updateEditLabels();
    };
    // Serves both Save As and Save Copy: only the SaveCopy id makes the argument true, which asks
    // for a copy.
    const auto saveAs = [](Window& w, int id, Event& event)
    {
        // When there is no patch window, or the save was cancelled or failed, the event is
        // skipped, so wxWidgets goes on looking for another handler. After a successful save it
        // counts as handled.
        if (!w.patchWindow || !w.onSaveAs(id == MainCommand::SaveCopy))
            event.Skip();
    };
    // Built at the first call and kept until the program ends. onCommand takes the first entry
    // whose range holds the id, so a new range must not overlap an earlier one, or its shared ids
    // would never reach it.
    static const std::vector<Command> table = {
        {MainCommand::Quit, MainCommand::Quit, always, [](Window& w, int, Event&) { w.Close(false); }},
        {MainCommand::About, MainCommand::About, always,
         [](Window& w, int, Event&)
         {
             // Lives on the stack, which is enough because ShowModal returns only after the dialog
             // has been closed.
             AboutDialog dialog(&w);
             dialog.ShowModal();
         }},
        {MainCommand::Undo, MainCommand::Redo, always,
         [](Window& w, int id, Event&)
         {
             // May be null, so it is tested again in both branches below.
             UndoHistory* history = w.instance.getCommandProcessor();
             // Undone and redone edits make and drop objects of the canvas.
             if (w.patchWindow)
                 w.patchWindow->makeCurrent();
             // The entry covers a range, so the id is compared here. With nothing to undo or redo,
             // neither branch runs and only the edit commands are refreshed.
             if (history && id == MainCommand::Undo && history->canUndo())
                 history->undo();
             else if (history && id == MainCommand::Redo && history->canRedo())
                 history->redo();
             if (w.patchWindow)
                 w.patchWindow->updateEditCommands();
         }},
        {MainCommand::Cut, MainCommand::Cut, always, clipboard},
        {MainCommand::Copy, MainCommand::Copy, always, clipboard},
        {MainCommand::Paste, MainCommand::Paste, always, clipboard},
        {MainCommand::CopyPaste, MainCommand::CopyPaste, always, clipboard},
        {MainCommand::SceneRename, MainCommand::SceneRename, withPatchWindow,
         [](Window& w, int, Event&) { w.patchWindow->onSelectionCommand(canvas::MenuId::rename); }},
        {MainCommand::ModeProcessing, MainCommand::ModeBypass, withPatchWindow,
         [](Window& w, int id, Event&)
         { w.patchWindow->setProcessingMode(id - MainCommand::ModeProcessing); }},
        {MainCommand::GroupProperties, MainCommand::GroupProperties, withPatchWindow,
         [](Window& w, int, Event&)
         { w.patchWindow->onModuleCommand(canvas::MenuId::selectedGroupProperties); }},
        {MainCommand::GroupParameters, MainCommand::GroupParameters, withPatchWindow,
         [](Window& w, int, Event&) { w.patchWindow->onModuleCommand(canvas::MenuId::groupParameters); }},
        {MainCommand::Monitoring, MainCommand::Monitoring, withPatchWindow,
         [](Window& w, int, Event&) { w.patchWindow->onSelectionCommand(canvas::MenuId::monitor); }},
        {MainCommand::Import, MainCommand::Import, always, [](Window& w, int, Event&) { w.onImport(); }},
        {MainCommand::Find, MainCommand::Find, always, [](Window& w, int, Event&) { w.onFind(); }},
        {MainCommand::ClearFileHistory, MainCommand::ClearFileHistory, always,
         [](Window& w, int, Event&)
         {
             // Removing entry 0 moves the others down, so index 0 stays valid until the list is
             // empty. With three files it is removed three times; a rising index would pass over
             // the second file.
             while (w.fileHistory.GetCount() > 0)
                 w.fileHistory.RemoveFileFromHistory(0);
         }},
        {MainCommand::Preferences, MainCommand::Preferences, always,
         [](Window& w, int, Event&) { showPreferences(w, w.application); }},
        {MainCommand::ReWireDevicesConfig, MainCommand::ReWireDevicesConfig,
         [](const Window& w) { return w.reWireDevices != nullptr; },
         [](Window& w, int, Event&) { toggleToolWindow(w.reWireDevices); }},
        {MainCommand::ScanPlugins, MainCommand::ScanPlugins, always,
         [](Window&, int, Event&) { Factory::instance().rescanPlugins(); }},
        {MainCommand::ScanGroups, MainCommand::ScanGroups, always,
         [](Window&, int, Event&) { Factory::instance().rescanGroups(); }},
        {MainCommand::UpdatePluginsAndGroups, MainCommand::UpdatePluginsAndGroups, always,
         [](Window&, int, Event&) { Factory::instance().updatePluginsAndGroups(); }},
        {MainCommand::ResetHistory, MainCommand::ResetHistory, always,
         [](Window& w, int, Event&)
         {
             // The false argument keeps wxWidgets from creating a configuration object when none
             // is set; the stored part is then left out.
             if (wxConfigBase* config = wxConfigBase::Get(false))
             {
                 // Deletes the group with everything below it; the flush writes the change out now
                 // instead of at some later time.
                 config->DeleteGroup("/History");
                 config->Flush();
             }
             // The palette's own history is cleared separately, whether or not there was a
             // configuration to clean.
             if (w.palette)
                 w.palette->clearHistory();
         }},
        {MainCommand::HelpContent, MainCommand::HelpContent, always,
         [](Window& w, int, Event&)
         {
             std::string base;
             // The page path is this directory with a fixed tail: "/opt/app" would give
             // "/opt/app/help/ZentorTrunelHelp.html".
             Prefs::readString(SettingsKeys::Application_baseDir_x64, &base);
             const std::string page = base + "/help/ZentorTrunelHelp.html";
             // Without a browser the user is told where the page is.
             if (!platform::xdgOpenAndCheck(page, 3000))
                 w.getDialogs().showError(
                     translate("The help could not be opened in a web browser. The page is:") + "\n" + page,
                     true);
         }},
        {MainCommand::Parent, MainCommand::Parent, always,
         [](Window& w, int, Event&)
         {
             UndoHistory* history = w.instance.getCommandProcessor();
             // Null without a patch window, which the condition below treats like a group that has
             // no parent.
             TrunelGroup* shown = w.patchWindow ? w.patchWindow->currentGroup() : nullptr;
             InstanceServices* services = getInstanceServices();
             // At the topmost group there is no parent, so the command changes nothing.
             if (shown && shown->getParentGroup() && services && history)
             {
                 // The change of group goes through the command history instead of being set on
                 // the patch window directly. A null command is not submitted; otherwise the
                 // history takes over its ownership.
                 if (auto command =
                         services->createChangeGroupCommand(shown, shown->getParentGroup(), w.instance))
                     history->submit(std::move(command), true);
             }
             // Runs on every path, so the button matches the group shown even when no change was
             // made.
             w.updateParentButton();
         }},
        {MainCommand::Play, MainCommand::Play, always, [](Window& w, int, Event&) { w.onPlayButton(); }},
        {MainCommand::PlayStop, MainCommand::PlayStop, always,
         [](Window& w, int, Event&) { w.togglePlay(); }},
        {MainCommand::Processing, MainCommand::Processing, always,
         [](Window& w, int, Event&) { w.onPlayMenu(); }},
        {MainCommand::Offline, MainCommand::Offline, always,
         [](Window& w, int, Event&) { w.onOfflineMenu(); }},
        {MainCommand::ClearReWireMode, MainCommand::ClearReWireMode, always,
         [](Window& w, int, Event&) { w.onClearReWireStatus(); }},
        {MainCommand::New, MainCommand::New, always, [](Window& w, int, Event&) { w.onNew(); }},
        {MainCommand::Open, MainCommand::Open, always, [](Window& w, int, Event&) { w.onOpen(); }},
        {MainCommand::Save, MainCommand::Save, always, [](Window& w, int, Event&) { w.onSave(); }},
        {MainCommand::SaveAs, MainCommand::SaveAs, always, saveAs},
        {MainCommand::SaveCopy, MainCommand::SaveCopy, always, saveAs},
        {MainCommand::SetAsDefault, MainCommand::SetAsDefault, withPatchWindow,
         [](Window& w, int, Event&) { w.onSetDefault(); }},
        {MainCommand::AutoSave, MainCommand::AutoSave, always,
         [](Window& w, int, Event&) { w.setAutoSave(w.isItemChecked(MainCommand::AutoSave)); }},
        {MainCommand::Palette, MainCommand::Palette, [](const Window& w) { return w.palette != nullptr; },
         [](Window& w, int, Event&) { w.showPalette(!w.palette->IsShown()); }},
        {MainCommand::Parameters, MainCommand::Parameters,
         [](const Window& w) { return w.parametersWindow != nullptr; },
         [](Window& w, int, Event&) { toggleToolWindow(w.parametersWindow); }},
        {MainCommand::GroupManager, MainCommand::GroupManager,
         [](const Window& w) { return w.groupManager != nullptr; },
         [](Window& w, int, Event&) { toggleToolWindow(w.groupManager); }},
        {MainCommand::MediaPool, MainCommand::MediaPool,
         [](const Window& w) { return w.mediaPool != nullptr; },
         [](Window& w, int, Event&) { w.mediaPool->toggle(); }},
        {MainCommand::VersionCheck, MainCommand::VersionCheck, always,
         [](Window&, int, Event&)
         {
             // The busy cursor lasts as long as this object, that is, until the check below
             // returns and the scope ends.
             wxBusyCursor waiting;
             zentor::VersionCheck();
         }},
        {MainCommand::OSCClient, MainCommand::OSCClient,
         [](const Window& w) { return w.oscWindows != nullptr; },
         [](Window& w, int, Event&) { w.oscWindows->showClient(); }},
        {MainCommand::OSCServer, MainCommand::OSCServer,
         [](const Window& w) { return w.oscWindows != nullptr; },
         [](Window& w, int, Event&) { w.oscWindows->toggleServer(); }},
        {MainCommand::OSCMonitor, MainCommand::OSCMonitor,
         [](const Window& w) { return w.oscWindows != nullptr; },
         [](Window& w, int, Event&) { w.oscWindows->showMonitor(); }},
        {MainCommand::FirstRecentFile, MainCommand::LastRecentFile, always,
         [](Window& w, int id, Event&) { w.onRecentFile(id); }},
    };
    // The table is static, so the reference stays valid after the call.
    return table;
}

void TrunelMainWindow::onCommand(wxCommandEvent& event)
{
    const int id = event.GetId();
    // A linear search by id. For FirstRecentFile + 2 it stops at the last entry, and onRecentFile
    // gets that same id.
    for (const Command& command : commands())
        if (id >= command.first && id <= command.last)
        {
            // The test is made at each command, so a tool window created after the table was built
            // is still found.
            if (!command.ready || command.ready(*this))
                command.run(*this, id, event);
            // Also reached when ready said no: an id the table knows is never tried as a scene
            // key.
            return;
        }
    // Reached only by ids outside the table. The key is used only if sceneKeyFor accepts the id;
    // otherwise nothing happens.
    SceneKey key;
    if (sceneKeyFor(id, key))
        sendKeyToScene(key);
}

} // namespace zentor
