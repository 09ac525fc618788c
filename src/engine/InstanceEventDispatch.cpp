// The running instance's event posting and its GUI-idle dispatch.
//
// pushEvent acts at once on the GUI thread and queues everywhere else; the
// queue is a lock-free ring, so processing threads post without waiting.
// OnIdle moves what was posted into the pending list and handles it in
// order. Kinds 0 and 1 are flags any thread may set; stop (3) and start
// (17) are dropped when they would change nothing; the crash event (2)
// stops processing and tells the user.

#include "engine/DeviceManager.h"
#include "engine/InstanceServices.h"
#include "engine/TrunelInstance.h"
#include "foundation/Log.h"
#include "foundation/Singleton.h"
#include "foundation/Translation.h"
#include "model/midi/MIDIEventBuffer.h"
#include "model/module/Trunel.h"

#include <charconv>
#include <string>

namespace zentor
{

namespace
{

// Off the GUI thread (a processing thread among them) the line is posted, not
// written: the log is written on GUI idle.
void logEventLine(bool onGuiThread, char kind, const char* text, int32_t number)
{
    char digits[16];
    const char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    const std::string_view value(digits, size_t(end - digits));
    if (onGuiThread)
    {
        if (kind == 'E')
            logErrorLine() << text << value;
        else
            logInfoLine() << text << value;
        return;
    }
    postLogLine(kind, {text, value});
}

// Kinds with a handler of their own, run at once on the GUI thread.
bool hasHandler(int32_t kind)
{
    return (kind >= InstanceEventShowError && kind <= InstanceEventRenameTrunel) ||
           (kind >= InstanceEventReplaceTrunel && kind <= InstanceEventSettingChanged) ||
           kind == InstanceEventMidiDeviceAdded || kind == InstanceEventMidiDeviceRemoved;
}

} // namespace

void TrunelInstance::queueEvent(const InstanceEvent& event)
{
    // A full ring drops only kinds that may be lost, and counts them; OnIdle
    // reports the count. The others overflow.
    postedEvents.push(event);
}

void TrunelInstance::pushEvent(int32_t kind, InstanceEvent* event)
{
    if (kind == InstanceEventRedrawCanvas)
    {
        redrawRequested.store(1, std::memory_order_relaxed);
        return;
    }
    if (kind == InstanceEventPatchModified)
    {
        modified.store(1, std::memory_order_relaxed);
        return;
    }

    const bool onGuiThread = isGuiThread();
    if (kind == InstanceEventProcessingCrashed)
    {
        queueEvent(InstanceEvent(kind));
        return;
    }
    if (kind == InstanceEventStopProcessing || kind == InstanceEventStartProcessing)
    {
        // Other threads read the play state without the play/stop lock: a
        // processing thread must not wait for a play or stop in progress
        // (which itself waits for that thread's cycle to end).
        const bool playing = Singleton<DeviceManager>::instance().isPlaying(this, onGuiThread);
        const bool stop = kind == InstanceEventStopProcessing;
        if (playing != stop)
            return;
        if (!onGuiThread)
            queueEvent(InstanceEvent(kind));
        else if (stop)
            requestStop();
        else
            requestStart();
        return;
    }

    if (!event)
    {
        logEventLine(onGuiThread, 'E', "bad event:", kind);
        return;
    }
    InstanceEvent record = *event;
    record.kind = kind;
    if (hasHandler(kind))
    {
        if (onGuiThread)
        {
            runHandler(record);
            return;
        }
        if (kind == InstanceEventShowError)
            logEventLine(onGuiThread, 'I', "TrunelInstance::pushEvent() id:", kind);
        queueEvent(record);
        return;
    }
    logEventLine(onGuiThread, 'I', "TrunelInstance::pushEvent() id:", kind);
    queueEvent(record);
}

void TrunelInstance::OnIdle(double)
{
    if (inOnIdle)
        return;
    inOnIdle = true;
    struct ClearFlag
    {
        bool& flag;
        ~ClearFlag() { flag = false; }
    } clearFlag{inOnIdle};

    writePostedLogLines();
    InstanceEvent record;
    while (postedEvents.pop(record))
        pendingEvents.push_back(record);
    if (const uint64_t dropped = postedEvents.takeDropCount())
        logErrorLine() << "TrunelInstance::OnIdle: event queue full, " << dropped << " events dropped";
    if (const uint64_t dropped = MIDIEventBuffer::takeDroppedCount())
        logErrorLine() << "TrunelInstance::OnIdle: MIDI lists full, " << dropped << " MIDI events dropped";

    while (!pendingEvents.empty())
    {
        record = pendingEvents.front();
        pendingEvents.pop_front();
        handleEvent(record);
    }
}

void TrunelInstance::handleEvent(const InstanceEvent& event)
{
    DeviceManager& devices = Singleton<DeviceManager>::instance();
    switch (event.kind)
    {
    case InstanceEventRedrawCanvas:
    case InstanceEventPatchModified:
        logErrorLine() << "this event (" << event.kind << ") shouldn't get here";
        break;
    case InstanceEventProcessingCrashed:
        logError("OnIdle: Got Audio Thread crash flag, stopping audio!!");
        requestStop();
        if (InstanceServices* services = getInstanceServices())
            services->showCrashMessage(translate("Audio thread processing error!"),
                                       translate("We strongly encourage you to save your work now and "
                                                 "restart Trunel."));
        logInfo("OnIdle: user has dismissed crash dialog");
        break;
    case InstanceEventStopProcessing:
        if (devices.isPlaying(this, true))
        {
            logInfo("OnIdle: stop request apply in");
            requestStop();
            logInfo("OnIdle: stop request apply out");
        }
        break;
    case InstanceEventApplyDSPSettings:
        logInfo("OnIdle: DSP change request apply in");
        resetStaticDSP(event.getInt(0), event.getInt(1), 0, 0, -1, true);
        // A device that refused the old rate asks to start again at the new one.
        if (event.getInt(2) != 0 && !devices.isPlaying(this, true))
            requestStart();
        logInfo("OnIdle: DSP change request apply out");
        break;
    case InstanceEventStartProcessing:
        if (!devices.isPlaying(this, true))
        {
            logInfo("OnIdle: start request apply in");
            requestStart();
            logInfo("OnIdle: start request apply out");
        }
        break;
    default:
        if (hasHandler(event.kind))
            runHandler(event);
        else
            logErrorLine() << "Unknown event! (" << event.kind << ")";
        break;
    }
}

void TrunelInstance::runHandler(const InstanceEvent& event)
{
    InstanceServices* services = getInstanceServices();
    switch (event.kind)
    {
    case InstanceEventShowError:
    {
        const std::string text(event.getText());
        logError(text);
        if (services)
            services->showError(text, 0, 2);
        return;
    }
    case InstanceEventLoadMediaFile:
        if (services)
            services->loadMediaFile(std::string(event.getText()));
        return;
    case InstanceEventShowTopGroup:
        showTopGroup();
        return;
    case InstanceEventSettingChanged:
        if (Trunel* root = rootModule())
            root->configChanged(std::string(event.getFirstText()), std::string(event.getSecondText()));
        return;
    case InstanceEventMidiDeviceAdded:
        Singleton<DeviceManager>::instance().midiDeviceAdded(event.getInt(0));
        return;
    case InstanceEventMidiDeviceRemoved:
        Singleton<DeviceManager>::instance().midiDeviceRemoved(event.getInt(0));
        return;
    default:
        break;
    }

    // The kinds that name a module do nothing once it is gone.
    Trunel* module = Trunel::findTrunelById(std::string(event.getTrunelId()));
    if (!module)
        return;
    switch (event.kind)
    {
    case InstanceEventShowEditor:
        module->showGUI(mainWindow ? mainWindow->getWindow() : nullptr);
        break;
    case InstanceEventHideEditor:
        module->hideGUI();
        break;
    case InstanceEventRenameTrunel:
    {
        // The name it has already (a formula compiled again after a load)
        // changes nothing.
        const std::string name(event.getText());
        if (name == module->getName())
            break;
        module->applyName(name);
        if (patchbay && module->getParentGroup() == patchbay->currentGroup())
            pushEvent(InstanceEventRedrawCanvas, nullptr);
        pushEvent(InstanceEventPatchModified, nullptr);
        break;
    }
    case InstanceEventReplaceTrunel:
        if (services && commandProcessor)
        {
            if (auto command = services->createReplaceTrunelCommand(module->getParentGroup(), module,
                                                                    std::string(event.getText()), *this))
                commandProcessor->submit(std::move(command), true);
        }
        break;
    case InstanceEventTrunelCommand:
        module->handleCommand(std::string(event.getFirstText()), std::string(event.getSecondText()));
        break;
    case InstanceEventChannelsChanged:
        if (patchbay)
            patchbay->rebuildTrunelConnections(module);
        else if (services)
            services->applyIOChange(module);
        break;
    case InstanceEventShowGroup:
        showGroup(module);
        break;
    default:
        break;
    }
}

} // namespace zentor
