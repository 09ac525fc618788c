// The main window's document commands: new, open, recent files, save and
// save as, the default patch, auto-save, the question about unsaved
// changes, import, and the media pool's loads and unloads of the patch.

#include "app/documents/TrunelDocument.h"
#include "app/mainwindow/MainWindow.h"
#include "app/mainwindow/MainWindowText.h"
#include "app/startup/ApplicationState.h"
#include "canvas/PatchWindow.h"
#include "canvas/commands/MergeGroupCommand.h"
#include "engine/CommandHistory.h"
#include "engine/DeviceManager.h"
#include "engine/TrunelInstance.h"
#include "foundation/FileUtilities.h"
#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Singleton.h"
#include "foundation/Translation.h"
#include "gui/framework/ModalLoops.h"
#include "media/MediaPool.h"
#include "model/groups/TrunelGroup.h"
#include "platform/paths/XdgPaths.h"
#include "serialization/XMLSerializer.h"

#include <wx/config.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/weakref.h>

#include <string>
#include <utility>

namespace zentor
{

// Also true when there is no document, so a false result lets onSave() and onSaveAs() use
// document() without a null check. The compared word is the translated one that onNew() passes to
// openDocument().
bool TrunelMainWindow::isUntitled() const
{
    TrunelDocument* shown = document();
    return !shown || shown->filePath().empty() || shown->filePath() == translate("Untitled");
}

std::string TrunelMainWindow::proposedName() const
{
    std::string name;
    if (patchWindow && patchWindow->currentGroup())
        name = patchWindow->currentGroup()->getName();
    if (name.empty())
        name = translate("Untitled");
    return name + kPatchExtension;
}

// Kind 2 selects group files and other kinds select patches, but only kind 0 remembers the chosen
// folder for next time. On cancel the path comes back empty with false.
bool TrunelMainWindow::chooseFile(int kind, bool save, std::string& path, const std::string& defaultName)
{
    MainWindowDialogs::FileRequest request;
    request.message = translate("Select a file");
    request.defaultName = defaultName;
    request.save = save;
    if (kind == 2)
    {
        std::string folder;
        if (application.getDataDirectory(0, &folder))
            request.folder = folder + "/groups";
        request.wildcard = translate("Trunel groups (*.tgrp)|*.tgrp");
    }
    else
    {
        // Neither the program's folder nor its hidden data folder is a place
        // for the user's patches: the user's documents folder is where the
        // chooser starts until one is chosen.
        std::string folder;
        if (!Prefs::readString(SettingsKeys::Application_trunelDir, &folder) || folder.empty() ||
            !wxDirExists(wxString::FromUTF8(folder)))
            folder = platform::userFolder("DOCUMENTS");
        request.folder = folder;
        request.wildcard = "Trunel files (*.trunel)|*.trunel";
    }
    if (!request.folder.empty() && !wxDirExists(wxString::FromUTF8(request.folder)))
        request.folder.clear();

    std::string chosen;
    std::string chosenFolder;
    if (!dialogs->chooseFile(this, request, chosen, chosenFolder))
    {
        path.clear();
        return false;
    }
    path = chosen;
    if (kind == 0)
        Prefs::writeString(SettingsKeys::Application_trunelDir, chosenFolder);
    return true;
}

void TrunelMainWindow::saveFileHistory()
{
    // Get(false) does not create a configuration object on demand, so without one the list is
    // simply not stored.
    if (wxConfigBase* config = wxConfigBase::Get(false))
    {
        fileHistory.Save(*config);
        config->Flush();
    }
}

// Returns true when the command was queued because a modal loop is open; the caller must then
// return at once, since the command runs the whole action again later. False means nothing was
// queued and the caller carries on itself.
bool TrunelMainWindow::deferredOutsideModalLoops(std::function<void(TrunelMainWindow&)> command)
{
    if (!ModalLoops::exists() || !ModalLoops::instance().anyOpen())
        return false;
    // The window may be destroyed before the queued command runs. The weak reference then turns
    // null and the command is dropped, which is why commands receive the window as an argument
    // rather than capturing this.
    wxWeakRef<TrunelMainWindow> window(this);
    ModalLoops::instance().runOutsideLoops(
        [window, command]
        {
            if (window)
                command(*window.get());
        });
    return true;
}

bool TrunelMainWindow::mayReplaceDocument(std::function<void(TrunelMainWindow&)> command)
{
    // Deferral comes first: a queued command asks about changes when it runs, so asking here as
    // well would put the question twice. False therefore means either queued or cancelled, and
    // callers stop in both cases.
    return !deferredOutsideModalLoops(std::move(command)) && askSaveChanges();
}

// The result must be handed to restartAfterLoading(), which cannot tell otherwise whether audio
// was running before the load.
bool TrunelMainWindow::stopForLoading(const char* step)
{
    const bool wasProcessing = isProcessing();
    if (wasProcessing)
    {
        logInfo(std::string(step) + " Processing is on, so stopping audio");
        togglePlayStop(false, false);
    }
    return wasProcessing;
}

void TrunelMainWindow::restartAfterLoading(const char* step, bool wasProcessing)
{
    // Audio that was stopped stays stopped, and audio that ran resumes only if the auto-process
    // preference is not 0.
    if (wasProcessing && Prefs::readIntOr(SettingsKeys::Application_autoProcess,
                                          SettingsDefaults::Application_autoProcess) != 0)
    {
        logInfo(std::string(step) + " Processing at startup is on, so starting audio");
        togglePlayStop(false, false);
    }
}

// Does not ask about unsaved changes; onOpen() and onRecentFile() do that before calling.
void TrunelMainWindow::openFile(const std::string& path)
{
    if (deferredOutsideModalLoops([path](TrunelMainWindow& window) { window.openFile(path); }))
        return;
    // Checked before audio is stopped, so a missing file does not interrupt playback.
    if (!fileExists(path))
    {
        dialogs->showError(translate("The specified file cannot be found"), false);
        return;
    }
    const bool wasProcessing = stopForLoading("openFile");
    TrunelDocument* shown = document();
    if (shown && shown->openDocument(path, std::string()))
    {
        fileHistory.AddFileToHistory(wxString::FromUTF8(path));
        saveFileHistory();
    }
    setOffline(instance.isOffline());
    restartAfterLoading("openFile", wasProcessing);
}

void TrunelMainWindow::onNew()
{
    if (!mayReplaceDocument([](TrunelMainWindow& window) { window.onNew(); }))
        return;
    const bool wasProcessing = stopForLoading("onNew");
    if (!application.isReWireMode())
    {
        instance.setOffline(false);
        Singleton<DeviceManager>::instance().setOffline(&instance, false);
        checkItem(MainCommand::Offline, false);
    }
    if (TrunelDocument* shown = document())
    {
        const std::string path = shown->defaultLayoutPath(true);
        if (!shown->openDocument(path, translate("Untitled")))
            logError("onNew default:" + path + " not found!");
    }
    restartAfterLoading("onNew", wasProcessing);
}

void TrunelMainWindow::onOpen()
{
    if (!mayReplaceDocument([](TrunelMainWindow& window) { window.onOpen(); }))
        return;
    std::string path;
    if (chooseFile(0, false, path, "New Document"))
        openFile(path);
}

void TrunelMainWindow::onRecentFile(int id)
{
    // An id below FirstRecentFile wraps to a huge size_t, so the one comparison rejects ids on
    // both sides of the list.
    const size_t index = static_cast<size_t>(id - MainCommand::FirstRecentFile);
    if (index >= fileHistory.GetCount())
        return;
    // Looked up before the question: answering Yes can save the patch and add it to the history,
    // which may shift the entries and make the index point to another file. The lambda keeps its
    // own copy of the path, as it may run much later.
    const std::string path = fileHistory.GetHistoryFile(index).utf8_string();
    const auto open = [path](TrunelMainWindow& window)
    {
        if (window.askSaveChanges())
            window.openFile(path);
    };
    if (!deferredOutsideModalLoops(open))
        open(*this);
}

bool TrunelMainWindow::onSave()
{
    std::string path;
    if (isUntitled())
    {
        if (!chooseFile(0, true, path, proposedName()))
            return false;
        path = withPatchExtension(path);
    }
    else
    {
        path = document()->filePath();
    }
    return saveFile(path, false);
}

bool TrunelMainWindow::onSaveAs(bool copy)
{
    std::string proposed = proposedName();
    if (!isUntitled())
    {
        const wxFileName file(wxString::FromUTF8(document()->filePath()));
        if (file.IsOk() && !file.GetFullName().empty())
            proposed = file.GetFullName().utf8_string();
    }
    std::string path;
    if (!chooseFile(0, true, path, proposed))
        return false;
    return saveFile(withPatchExtension(path), copy);
}

void TrunelMainWindow::onSetDefault()
{
    TrunelDocument* shown = document();
    if (!shown)
        return;
    Geometry rect;
    getWindowRect(rect);
    const std::string path = shown->defaultLayoutPath(false);
    if (!shown->saveDocument(path, &rect, false, false))
        dialogs->showError(saveFailureMessage(path), false);
}

bool TrunelMainWindow::saveFile(const std::string& path, bool copy)
{
    TrunelDocument* shown = document();
    if (!shown)
        return false;
    // Taken before saving because a copy must leave the patch as modified as it was; the flag is
    // put back whether or not the copy succeeds.
    const bool wasModified = instance.isModified();
    Geometry rect;
    getWindowRect(rect);
    if (!shown->saveDocument(path, &rect, !copy, !copy))
    {
        if (copy)
            instance.setModified(wasModified);
        dialogs->showError(saveFailureMessage(path), false);
        return false;
    }
    if (copy)
    {
        instance.setModified(wasModified);
        return true;
    }
    fileHistory.AddFileToHistory(wxString::FromUTF8(path));
    saveFileHistory();
    if (!path.empty())
        updateTitle();
    return true;
}

std::string TrunelMainWindow::autoSaveFileName() const
{
    std::string folder;
    application.getDataDirectory(0, &folder);
    // Without a document isUntitled() is true, so the empty name is not used and the data folder
    // is.
    return autoSaveName(document() ? document()->filePath() : std::string(), isUntitled(), folder);
}

void TrunelMainWindow::setAutoSave(bool on)
{
    autoSave = on;
    // Each call starts the count again and rereads the interval, so a changed preference takes
    // effect here. The preference is in seconds: 300 becomes 300000 ms.
    autoSaveElapsedMs = 0.0;
    autoSaveIntervalMs =
        Prefs::readIntOr(SettingsKeys::Application_autoSaveTime, SettingsDefaults::Application_autoSaveTime) *
        1000.0;
    updateTitle();
}

// True means the caller may go on, not that anything was saved: the preference, an unmodified
// patch and No also give true.
bool TrunelMainWindow::askSaveChanges()
{
    if (Prefs::readIntOr(SettingsKeys::Application_neverAskAboutChanges,
                         SettingsDefaults::Application_neverAskAboutChanges) == 1)
    {
        logInfo("neverAskAboutChanges is ON");
        return true;
    }
    TrunelDocument* shown = document();
    if (!shown || !instance.isModified())
        return true;
    switch (dialogs->ask(this, translate("Save changes to ") + shown->filePath(), kProductTitle))
    {
    case MainWindowDialogs::Cancel:
        return false;
    case MainWindowDialogs::No:
        // Cleared so that a later check does not ask about the same changes again.
        instance.setModified(false);
        return true;
    case MainWindowDialogs::Yes:
        break;
    }
    // A save that failed or was cancelled keeps the patch open.
    return isUntitled() ? onSaveAs(false) : onSave();
}

std::string TrunelMainWindow::documentPath() const
{
    TrunelDocument* shown = document();
    if (!shown)
        return std::string();
    return isUntitled() ? translate("Untitled") : shown->filePath();
}

bool TrunelMainWindow::hasUnsavedChanges() const
{
    return document() && instance.isModified();
}

void TrunelMainWindow::onImport()
{
    std::string path;
    // Import adds to the open patch rather than replacing it, so no question about changes comes
    // first.
    if (chooseFile(0, false, path, "New Document"))
        importFile(path);
}

void TrunelMainWindow::importFile(const std::string& path)
{
    UndoHistory* history = instance.getCommandProcessor();
    if (!fileExists(path) || !history || !patchWindow || !patchWindow->currentGroup())
        return;
    std::vector<Trunel*> openEditors;
    XMLSerializer reader;
    reader.setWholeDocument(false);
    std::unique_ptr<GroupHandle> loaded = reader.load(path, &instance, &openEditors);
    if (!loaded || !loaded->get())
        return;
    // Ownership moves to layout, and the handle is emptied at once so that the two do not both
    // hold the group.
    std::unique_ptr<TrunelGroup> layout(loaded->get());
    loaded->assign(nullptr, false);
    layout->loadCustomColour();
    patchWindow->makeCurrent();
    // The merge goes through the undo history as a single command. The move leaves layout null, so
    // everything done to the group has to come before this line.
    history->submit(std::make_unique<canvas::MergeGroupCommand>(std::move(layout), instance), true);
    patchWindow->updateEditCommands();
    updateEditLabels();
}

void TrunelMainWindow::mediaPoolLoad(const std::string& path)
{
    // Without instance services the load is skipped silently; unloading goes straight to the pool.
    if (InstanceServices* services = getInstanceServices())
        services->loadMediaFile(path);
}

void TrunelMainWindow::mediaPoolUnload(const std::string& path)
{
    Singleton<MediaPool>::instance().unload(path);
}

} // namespace zentor
