/*
 * Takes events in on one list and runs them from another: posters append to added under addLock,
 * and the GUI-idle pass moves them to work and runs them without the lock. An action may therefore
 * open a dialog or post again without blocking a poster. execute turns an event into a call on the
 * target, asking about unsaved changes or checking the save path on the way.
 */
#include "app/mainwindow/MainDispatchQueue.h"

#include "app/mainwindow/DispatchTarget.h"
#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "foundation/ScopedLock.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Translation.h"
#include "gui/framework/HostGUITimer.h"
#include "gui/framework/ModalLoops.h"

#include <algorithm>
#include <cstring>

namespace zentor
{

namespace
{

// The extension has 7 characters and the size must be greater, so "a.trunel" passes and a bare
// ".trunel" does not. Case counts.
bool endsWithPatchExtension(const std::string& path)
{
    static const std::string extension = ".trunel";
    return path.size() > extension.size() &&
           path.compare(path.size() - extension.size(), extension.size(), extension) == 0;
}

} // namespace

DispatchEvent DispatchEvent::make(int32_t kind, const std::string& text)
{
    DispatchEvent event;
    event.kind = kind;
    // The array starts zeroed, so copying at most kTextSize - 1 bytes leaves the terminator in
    // place.
    std::memcpy(event.text, text.data(), std::min(text.size(), kTextSize - 1));
    return event;
}

DispatchEvent DispatchEvent::offline(bool offline)
{
    DispatchEvent event;
    event.kind = SetOffline;
    event.text[0] = offline ? 1 : 0;
    return event;
}

MainDispatchQueue::MainDispatchQueue() : addLock("MDQAddQ") {}

MainDispatchQueue::~MainDispatchQueue()
{
    if (HostGUITimer::exists())
        HostGUITimer::instance().removeGuiIdleListener(this);
    ScopedLock hold(addLock);
    added.clear();
    work.clear();
}

void MainDispatchQueue::attachToGUITimer()
{
    HostGUITimer::instance().addGuiIdleListener(this);
}

// The event must not be marked fromNetwork: the idle pass lowers networkPending for each marked
// event, and one that was not counted would make the unsigned count wrap.
void MainDispatchQueue::post(const DispatchEvent& event)
{
    ScopedLock hold(addLock);
    added.push_back(event);
}

bool MainDispatchQueue::postFromNetwork(const DispatchEvent& event)
{
    ScopedLock hold(addLock);
    // With 64 waiting, the 65th is refused. The count falls when an event is about to run, not
    // when it moves to work, so records held back there still use up the limit.
    if (networkPending >= kMaxNetworkPending)
    {
        networkDropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    ++networkPending;
    added.push_back(event);
    added.back().fromNetwork = true;
    return true;
}

void MainDispatchQueue::onGuiIdle(double)
{
    // The exchange reads and clears in one step, so a drop counted meanwhile goes into the next
    // line. It comes before the busy test, so drops are logged even during a modal loop.
    if (const uint64_t dropped = networkDropped.exchange(0, std::memory_order_relaxed))
        logErrorLine() << "MainDispatchQueue: " << dropped << " OSC commands dropped (" << kMaxNetworkPending
                       << " were waiting)";
    if (busy)
        return;
    busy = true;
    // Clears busy on the early return below and on an exception too; otherwise no later pass would
    // run.
    struct ClearBusy
    {
        bool& flag;
        ~ClearBusy() { flag = false; }
    } clearBusy{busy};
    {
        ScopedLock hold(addLock);
        // Events left in work by an earlier pass stay in front, which keeps the posting order.
        while (!added.empty())
        {
            work.push_back(added.front());
            added.pop_front();
        }
    }
    while (!work.empty())
    {
        // A patch replaced under a running dialog or menu would free what it
        // works on: those loops end first, and the event waits for the next
        // pass with those after it.
        if (work.front().kind == DispatchEvent::OpenFile && ModalLoops::exists() &&
            ModalLoops::instance().anyOpen())
        {
            ModalLoops::instance().endAll();
            return;
        }
        // Taken out before it runs, so an action that throws is not repeated by the next pass.
        const DispatchEvent event = work.front();
        work.pop_front();
        if (event.fromNetwork)
        {
            ScopedLock hold(addLock);
            --networkPending;
        }
        execute(event);
    }
}

void MainDispatchQueue::execute(const DispatchEvent& event)
{
    const std::string text(event.text, strnlen(event.text, DispatchEvent::kTextSize));
    // This switch finishes the events that need no error when the window is missing, and the
    // unknown kinds; the rest go on to the one null test that the second switch relies on.
    switch (event.kind)
    {
    case DispatchEvent::MediaPoolLoad:
    case DispatchEvent::MediaPoolUnload:
        if (target)
        {
            if (event.kind == DispatchEvent::MediaPoolLoad)
                target->mediaPoolLoad(text);
            else
                target->mediaPoolUnload(text);
        }
        return;
    case DispatchEvent::SetOffline:
        if (target)
            target->setOffline(event.text[0] == 1);
        return;
    case DispatchEvent::OpenFile:
    case DispatchEvent::TogglePlay:
    case DispatchEvent::ImportFile:
    case DispatchEvent::SaveFile:
    case DispatchEvent::SaveFileAs:
    case DispatchEvent::SaveFileCopy:
        break;
    default:
        logErrorLine() << "Unknown event! (" << event.kind << ")";
        return;
    }
    if (!target)
    {
        logError("No instance? or no window?");
        return;
    }
    switch (event.kind)
    {
    case DispatchEvent::OpenFile:
    {
        // The changes question of the menu's Open.
        int neverAsk = SettingsDefaults::Application_neverAskAboutChanges;
        Prefs::readInt(SettingsKeys::Application_neverAskAboutChanges, &neverAsk);
        // The question is asked only if there are unsaved changes and the setting is not 1. After
        // a cancel the event is gone, not postponed.
        if (neverAsk != 1 && target->hasUnsavedChanges() && !target->askToSaveChanges())
            return;
        target->openFile(text);
        return;
    }
    case DispatchEvent::TogglePlay:
        target->togglePlayStop();
        return;
    case DispatchEvent::ImportFile:
        target->importFile(text);
        return;
    case DispatchEvent::SaveFile:
    {
        // A document with a file is saved to its own path and the event's text is ignored; the
        // text serves only an untitled one. An empty path saves nothing.
        std::string path = target->documentPath();
        if (path == translate("Untitled"))
            path = text;
        if (!path.empty())
            save(path, false);
        return;
    }
    case DispatchEvent::SaveFileAs:
        save(text, false);
        return;
    case DispatchEvent::SaveFileCopy:
        save(text, true);
        return;
    }
}

// Relies on execute having tested target. The extension rule also holds for the document's own
// path.
void MainDispatchQueue::save(const std::string& path, bool copy)
{
    // The path comes from the network: only patch files are written.
    if (!endsWithPatchExtension(path))
    {
        logErrorLine() << "Not saved: \"" << path << "\" does not end in \".trunel\"";
        return;
    }
    target->saveTo(path, copy);
}

} // namespace zentor
