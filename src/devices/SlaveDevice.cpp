// The slave device on the GUI thread: construction, taking and giving back
// the device, starting the link and waiting for the master application,
// stopping it and waiting for its thread's end, and the idle check of the
// hand-off file. The block processing is in SlaveDeviceBlock.cpp.

#include "devices/SlaveDevice.h"

#include "devices/SlaveBlockTransfer.h"
#include "devices/SlaveWaitDialog.h"
#include "engine/DSPWorkerThreadPool.h"
#include "engine/DeviceManager.h"
#include "engine/TrunelInstance.h"
#include "engine_records/DSPInfo.h"
#include "engine_records/InstanceEvent.h"
#include "foundation/Condition.h"
#include "foundation/HandOffFile.h"
#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Singleton.h"
#include "foundation/Time.h"
#include "foundation/Translation.h"
#include "model/sync/SyncSourceManager.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace zentor
{

using namespace hostlink;

namespace
{

DeviceManager& deviceManager()
{
    return Singleton<DeviceManager>::instance();
}

} // namespace

// Settles all channel and port counts before init creates the channels and sizes the port lists
// from them. A negative input count is held to 0, and the mixer channel setting is held to the
// link's range, with a log line when that changes it.
SlaveDevice::SlaveDevice(const std::string& name, uint32_t deviceNumber, int32_t inputCount,
                         int32_t outputCount, int32_t kind, const std::string& masterName, bool master)
    : masterName(masterName), master(master), deviceNumber(deviceNumber), kind(kind),
      inputCount(inputCount > 0 ? inputCount : 0)
{
    setTypeId(name);
    setOwnFetch(true);
    const int32_t setting = Prefs::readIntOr(SettingsKeys::ReWireDevice_ReWireChannels,
                                             SettingsDefaults::ReWireDevice_ReWireChannels);
    channelsToMixer = linkChannelCount(setting);
    if (channelsToMixer != setting)
        logErrorLine() << "SlaveDevice: " << SettingsKeys::ReWireDevice_ReWireChannels << " " << setting
                       << " held to " << channelsToMixer;
    logInfoLine() << "SlaveDevice: " << name << " id:" << deviceNumber << " master:" << (master ? 1 : 0)
                  << " ins:" << inputCount << " outs:" << outputCount << " allocated!";
    logInfoLine() << "sizeof shared:" << sizeof(LinkDataBlock);

    // The directions are seen from the patch: what it feeds into the module's inputs goes out to
    // the mixer, and what arrives from the mixer leaves through the module's outputs.
    setChannelCount(ChannelDirectionInput, ChannelKindAudio, channelsToMixer);
    setChannelCount(ChannelDirectionOutput, ChannelKindAudio, this->inputCount);
    // The port preference counts only for this one master name; with another master the module has
    // a single MIDI port.
    midiPortCount = masterName == "ReWire" ? Prefs::readIntOr(SettingsKeys::ReWireDevice_ReWireMIDIPorts,
                                                              SettingsDefaults::ReWireDevice_ReWireMIDIPorts)
                                           : 1;
    if (midiPortCount < 0)
        midiPortCount = 0;
    setChannelCount(ChannelDirectionInput, ChannelKindMIDI, midiPortCount);
    setChannelCount(ChannelDirectionOutput, ChannelKindMIDI, midiPortCount);

    logInfo("mixed mode");
    setEditorKind(EditorKindNone);
    setCapabilityFlags((getCapabilityFlags() | TrunelFlags::SyncSource) &
                       ~(TrunelFlags::ProcessingMode | TrunelFlags::RandomizeMutate | TrunelFlags::Presets |
                         TrunelFlags::Offline));
    loads.reserve(32);
    deferredLinks.reserve(16);
    // Room for a full block of events is taken here, on the GUI thread, so that filling the list
    // up to that size later needs no allocation.
    outgoing.reserve(size_t(kLinkMaxEvents));
    warningLevel = deviceManager().getCPUWarningLevel();
}

// Tears down in the order the threads require: idle calls end first, then the stream, then the tie
// to the link record. Only after that do the port lists and the semaphore go, since the link
// thread can reach the module until leaveLink has cleared its pointer.
SlaveDevice::~SlaveDevice()
{
    logInfo("SlaveDevice::~SlaveDevice() in");
    TrunelContext* context = getContext();
    if (context)
        context->removeNonGuiIdleListener(this);
    if (playing.load())
        onStop();
    // A thread that outlives the module (a stop that timed out) finds the
    // link record without a module and does nothing more.
    if (server)
    {
        ztr_ah_server_destroy(server);
        server = nullptr;
    }
    leaveLink();
    midiPorts.clear();
    if (context)
        if (SyncSourceManager* sources = context->getSyncSourceManager())
            sources->removeSource(this);
    if (acquireCount > 0)
    {
        deviceManager().slaveDeviceReleased(inst, int(deviceNumber));
        --acquireCount;
    }
    if (SlaveDeviceInfo* record = deviceManager().getSlaveDeviceInfo(int(deviceNumber)))
        if (record->dev == static_cast<SlaveDeviceModule*>(this))
            record->dev = nullptr;
    stopSemaphore.reset();
    logInfo("SlaveDevice::~SlaveDevice() out");
}

// Tolerates a null context or settings, in which case the steps that need them are skipped. A
// failure to create channels returns before the module is registered as sync source or idle
// listener.
bool SlaveDevice::init(TrunelContext* context, DSPInfo* settings)
{
    setContext(context);
    storeDSPInfo(settings);
    inst = dynamic_cast<TrunelInstance*>(context);
    if (settings && settings->blockSize > 0 && settings->samplePeriod > 0.0)
        blocksPerSecond = 1.0 / (double(settings->blockSize) * settings->samplePeriod);
    if (!createChannels())
        return false;
    midiPorts.assign(size_t(midiPortCount), MIDIEventBuffer());
    // The reserved capacity is also a limit: readLinkEvents drops events for a list that has
    // reached it rather than letting the list grow.
    for (MIDIEventBuffer& port : midiPorts)
        port.reserve(size_t(kLinkMaxEvents));
    clearOutputPointers();
    if (const SlaveDeviceInfo* record = deviceManager().getSlaveDeviceInfo(int(deviceNumber)))
        setName(record->name);
    if (context)
    {
        if (SyncSourceManager* sources = context->getSyncSourceManager())
            sources->addSource(this);
    }
    // Starts at 0 and holds at most one signal, the one client_dead gives when the link thread
    // ends. A repeated init keeps the existing semaphore.
    if (!stopSemaphore)
        stopSemaphore = std::make_unique<Semaphore>("SlaveDevice", 0, 1);
    // Remembering the present time stamp keeps a file that already exists from looking like a
    // change at the first idle call.
    handOffTime = handOffStamp();
    if (context)
        context->addNonGuiIdleListener(this);
    return true;
}

// Recomputes the block rate and drops the stored output addresses. With a link present this
// happens under its lock, which keeps it apart from client_dead on the link thread; without a link
// there is no such thread to exclude.
void SlaveDevice::postDSPInfoChanged()
{
    if (const DSPInfo* settings = getDSPInfo())
        if (settings->blockSize > 0 && settings->samplePeriod > 0.0)
            blocksPerSecond = 1.0 / (double(settings->blockSize) * settings->samplePeriod);
    if (link)
    {
        std::lock_guard<std::mutex> hold(link->lock);
        clearOutputPointers();
    }
    else
    {
        clearOutputPointers();
    }
}

// Relaxed stores are enough because the callers either hold the link's lock or run while there is
// no link. The frame count goes to 0 together with the pointers it belongs to.
void SlaveDevice::clearOutputPointers()
{
    for (auto& pointer : outputPointers)
        pointer.store(nullptr, std::memory_order_relaxed);
    pointerFrames.store(0, std::memory_order_relaxed);
}

// --- In the patch ---

void SlaveDevice::acquire()
{
    deviceManager().slaveDeviceAcquired(inst, int(deviceNumber));
    ++acquireCount;
    logInfoLine() << "SlaveDevice: " << getName() << " is acquired";
    // A module acquired while the instance is already playing has to start its link at once, and
    // this call can then block in the wait dialog.
    if (inst && deviceManager().isPlaying(inst, false))
        onPlay();
    else
        playing.store(false);
}

// A release without a matching acquire leaves the count and the device manager alone, but a
// playing link is stopped either way.
void SlaveDevice::release()
{
    if (acquireCount > 0)
    {
        deviceManager().slaveDeviceReleased(inst, int(deviceNumber));
        --acquireCount;
    }
    logInfoLine() << "SlaveDevice: " << getName() << " is released";
    if (playing.load())
        onStop();
}

// --- The link ---

void SlaveDevice::leaveLink()
{
    if (!link)
        return;
    bool ended = false;
    {
        std::lock_guard<std::mutex> hold(link->lock);
        link->device = nullptr;
        ended = link->threadEnded;
    }
    // Deleted only after the guard's scope has closed, because the mutex lives inside the record.
    if (ended)
        delete link;
    link = nullptr;
}

// Starts a new link and blocks until the first block has run or the user cancels. Returns false,
// with playing unset, when the link cannot be created or the wait is cancelled. It refuses to
// start while a former link thread could still be using this module.
bool SlaveDevice::onPlay()
{
    if (serverRunning.load(std::memory_order_acquire))
    {
        logError("SlaveDevice: onPlay and SERVER RUNNING???? &&&&&&&&&&&&&&&&&&&&&&&&&&&&");
        return false;
    }
    if (link)
    {
        bool ended = false;
        {
            std::lock_guard<std::mutex> hold(link->lock);
            ended = link->threadEnded;
        }
        // This is the state after a stop that timed out: the thread may still call into the
        // module, so a second link must not be started beside it.
        if (!ended)
        {
            logError("SlaveDevice: onPlay while the last link has not ended");
            return false;
        }
    }
    // The last link ended by itself (orphaned): its record and its count go.
    if (server)
    {
        ztr_ah_server_destroy(server);
        server = nullptr;
    }
    leaveLink();
    // A link that ended by itself has left its signal here untaken. Were it kept, the next
    // killServer would take it for the end of the new thread and return too early.
    if (stopSemaphore)
        while (stopSemaphore->tryAcquire())
        {
        }

    logInfoLine() << "SlaveDevice: " << getName() << ", has received Play command...";
    // The flags are reset before the server is attached, because the new thread may run a block as
    // soon as it is.
    firstCallback.store(true, std::memory_order_release);
    crashed.store(false, std::memory_order_release);
    stopping.store(false, std::memory_order_release);
    unusableFormatLogged.store(false, std::memory_order_relaxed);
    smoothedLoad.store(0.0, std::memory_order_relaxed);

    const DSPInfo* dsp = getDSPInfo();
    cycleState = inst ? deviceManager().getCycleState(inst) : nullptr;
    // The workers' scratch and the C library's generator, here rather than
    // in the first block, which neither allocates nor takes a lock.
    if (dsp && Singleton<DSPWorkerThreadPool>::exists())
        Singleton<DSPWorkerThreadPool>::instance().prepareTiming(dsp->sampleRate, dsp->blockSize,
                                                                 dsp->framesPerBlock);
    double now = 0.0;
    getTimeSeconds(&now);
    std::srand(unsigned(now));

    logInfo("SlaveDevice::onPlay() creating server port");
    server = ztr_ah_server_create(linkOptionsSet ? linkOptions : defaultLinkServerOptions());
    link = new Link;
    link->device = this;
    // A nonzero result from attach counts as failure. The record is then deleted directly instead
    // of through leaveLink, which relies on a failed attach leaving no thread that holds it.
    if (!server ||
        ztr_ah_server_attach(server, &SlaveDevice::serverCallback, &SlaveDevice::clientDead, link) != 0)
    {
        logError("SlaveDevice::onPlay() failure!!!!");
        if (server)
            ztr_ah_server_destroy(server);
        server = nullptr;
        delete link;
        link = nullptr;
        return false;
    }

    logInfo("SlaveDevice::onPlay() waiting on stream start");
    // Gives a master that is already processing the time to deliver a first block, so that the
    // dialog appears only when there is really something to wait for.
    std::this_thread::sleep_for(std::chrono::milliseconds(kStartSleepMs));
    if (serverRunning.load(std::memory_order_acquire))
    {
        logFirstBlock();
        playing.store(true, std::memory_order_release);
        return true;
    }

    getWaitDialog().waitFor(serverRunning, translate("Trunel Slave Device"),
                            translate("Waiting for ") + masterName +
                                translate(" master application to start audio processing..."));
    // The dialog can end by cancel as well as by success, so the flag itself decides which it was.
    const bool running = serverRunning.load(std::memory_order_acquire);
    if (!running)
    {
        logInfo("onPlay() waitDialog cancel hit!");
        // If this wait times out too, the link record stays, and onPlay refuses further starts
        // until the thread has ended.
        killServer();
    }
    logInfoLine() << "onPlay() waitdone _serverRunning:" << (running ? 1 : 0);
    if (running)
        logFirstBlock();
    playing.store(running, std::memory_order_release);
    return running;
}

// Silences the mixer's channels, then ends the link. When killServer times out, playing stays true
// and false is returned, so a later call can wait again for the same thread.
bool SlaveDevice::onStop()
{
    if (!playing.load(std::memory_order_acquire))
    {
        logError("SlaveDevice::onStop() and !_playing????");
        return false;
    }
    if (link)
    {
        // Under the link's lock the view is mapped while a pointer is set,
        // and no block writes meanwhile; later blocks leave the silence.
        std::lock_guard<std::mutex> hold(link->lock);
        stopping.store(true, std::memory_order_release);
        const int32_t frames = pointerFrames.load(std::memory_order_relaxed);
        for (int32_t i = 0; i < channelsToMixer; ++i)
            if (float* block = outputPointers[size_t(i)].load(std::memory_order_relaxed))
                std::fill(block, block + frames, 0.0f);
    }
    if (!killServer())
        return false;
    logInfoLine() << "SlaveDevice: " << getName() << " has Stopped!";
    playing.store(false, std::memory_order_release);
    return true;
}

// Destroys the server first, then waits for the link thread to report its end through the
// semaphore. After a timeout the server is gone but the link record remains; a repeated call skips
// the destruction and only waits. Without a link there is nothing to wait for, and the result is
// true.
bool SlaveDevice::killServer()
{
    logInfo("SlaveDevice::killServer() destroying server port");
    if (server)
    {
        ztr_ah_server_destroy(server);
        server = nullptr;
    }
    if (!link)
        return true;
    logInfo("SlaveDevice::killServer() waiting on server death");
    if (stopSemaphore && stopSemaphore->acquireFor(kStopTimeoutMs))
    {
        logInfo("SlaveDevice::killServer() stream stopped!");
        // The signal is given while the thread still holds the link's lock, just before it sets
        // threadEnded. leaveLink takes the same lock, so it sees the flag set and deletes the
        // record.
        leaveLink();
        return true;
    }
    const std::string text = translate("Timed out waiting for ") + masterName +
                             translate(" master application!\nTry stopping processing a bit later");
    logError("stopReq TIMEOUT!!");
    postErrorBox(text);
    return false;
}

// Called with the link record rather than the module, because the module may be gone by now. It
// touches the module only under the lock and while the record still names one.
void SlaveDevice::clientDead(void* user)
{
    auto* shared = static_cast<Link*>(user);
    bool last = false;
    {
        std::lock_guard<std::mutex> hold(shared->lock);
        if (shared->device)
            shared->device->client_dead();
        shared->threadEnded = true;
        // No device means the module left first and will not look at the record again, so deleting
        // it falls to this thread. With a device still set, leaveLink deletes it later.
        last = shared->device == nullptr;
    }
    if (last)
        delete shared;
}

// Runs with the link's lock held by clientDead. Clearing the output pointers here keeps the rule
// onStop depends on, that a set pointer refers to a mapped view.
void SlaveDevice::client_dead()
{
    logInfo("SlaveDevice::client_dead");
    serverRunning.store(false, std::memory_order_release);
    clearOutputPointers();
    sharedBlock.store(nullptr, std::memory_order_release);
    // Signalled last, so that a waiting killServer finds the running flag, the pointers and the
    // shared block already cleared.
    if (stopSemaphore)
        stopSemaphore->release();
}

// Hands the text to the instance as an event instead of opening a box itself. Without an instance
// the text is dropped, and only the caller's log line remains.
void SlaveDevice::postErrorBox(const std::string& text)
{
    if (!inst)
        return;
    InstanceEvent event(InstanceEventShowError);
    event.setText(text);
    inst->pushEvent(InstanceEventShowError, &event);
}

// --- First-block lines ---

void SlaveDevice::logFirstBlock()
{
    if (!link)
        return;
    std::lock_guard<std::mutex> hold(link->lock);
    logInfo("SlaveDevice in its first callback");
    logInfoLine() << "Testing random numbers: " << firstRandoms[3] << " " << firstRandoms[2] << " "
                  << firstRandoms[1] << " " << firstRandoms[0];
    if (const LinkDataBlock* data = sharedBlock.load(std::memory_order_acquire))
        logSharedInfo(*data);
    for (int32_t i = 0; i < channelsToMixer; ++i)
        logInfoLine() << "out" << i << " " << static_cast<const void*>(outputPointers[size_t(i)].load());
}

void SlaveDevice::logSharedInfo(const LinkDataBlock& data)
{
    logInfo("shared info:");
    logInfoLine() << "start addr:                 " << static_cast<const void*>(&data);
    logInfoLine() << "data->audioInNum:           " << data.audioInNum;
    logInfoLine() << "data->buffSizeClient        " << data.buffSizeClient;
    logInfoLine() << "data->sampleRateClient      " << data.sampleRateClient;
    logInfoLine() << "data->midiStreamInNumEvents " << data.midiStreamInNumEvents;
    logInfoLine() << "data->directBufferMatch     " << int(data.directBufferMatch);
    logInfoLine() << "data->audioOutNum           " << data.audioOutNum;
    logInfoLine() << "data->buffSizeServer        " << data.buffSizeServer;
    logInfoLine() << "data->sampleRateServer      " << data.sampleRateServer;
    logInfoLine() << "data->midiStreamOutNumEvents" << data.midiStreamOutNumEvents;
}

// --- Idle ---

std::optional<int64_t> SlaveDevice::handOffStamp()
{
    const std::string path = handOffFilePath();
    struct stat status
    {
    };
    if (path.empty() || fstatat(AT_FDCWD, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return int64_t(status.st_mtim.tv_sec) * 1000000000 + int64_t(status.st_mtim.tv_nsec);
}

// Restarts a playing link when the hand-off file has changed, and reports lost MIDI events.
void SlaveDevice::idle()
{
    const std::optional<int64_t> stamp = handOffStamp();
    // A missing file is not a change and leaves the remembered time as it was; a file that appears
    // for the first time is one, since a value differs from no value.
    if (stamp && stamp != handOffTime)
    {
        logInfo("SlaveDevice::idle params file changed!!*******************");
        resetRequested = true;
        handOffTime = stamp;
    }
    if (resetRequested)
    {
        logInfo("SlaveDevice::idle reset detected!");
        if (playing.load(std::memory_order_acquire))
        {
            onStop();
            // If the stop before it timed out, the link has not ended and onPlay refuses, so no
            // second thread is started.
            onPlay();
            logInfo("SlaveDevice::idle reset done!");
        }
        // Cleared even when nothing was playing, because the next onPlay creates a new server in
        // any case.
        resetRequested = false;
    }
    // Reading and zeroing in one step means that drops counted by another thread meanwhile are
    // kept for the next idle call.
    if (const uint64_t dropped = droppedEvents.exchange(0, std::memory_order_relaxed))
        logErrorLine() << "SlaveDevice: " << dropped << " MIDI events towards the mixer did not fit";
}

} // namespace zentor
