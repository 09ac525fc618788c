/*
 * Builds, resets and tears down the engine objects that a patch runs on. init settles the DSP
 * settings, makes the objects that depend on them, registers the instance and opens the document
 * last; the destructor takes the patch down before the services it uses. resetStaticDSP swaps the
 * settings record and the objects sized by it under the graph lock, and deletes the old record
 * only after the modules have been given the new one. The listener methods forward to the clock,
 * the FFTSync or the idle lists, and do nothing while their target does not exist.
 */
#include "engine/TrunelInstance.h"

#include "engine/CommandHistory.h"
#include "engine/DSPWorkerThreadPool.h"
#include "engine/DeviceManager.h"
#include "engine/FFTSync.h"
#include "engine/InstanceServices.h"
#include "engine/TickBroadcaster.h"
#include "engine_records/Clock.h"
#include "engine_records/DSPInfo.h"
#include "engine_records/FFTReal.h"
#include "foundation/FileUtilities.h"
#include "foundation/Log.h"
#include "foundation/Mutex.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Singleton.h"
#include "foundation/StartupOptions.h"
#include "foundation/Time.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "model/sync/SyncSourceManager.h"
#include "platform/seams/Seam.h"
#include "platform/threads/PlatformThread.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <unistd.h>

namespace zentor
{

namespace
{

Seam<InstanceServices> installedServices{"InstanceServices"};
Seam<IdleScheduler> installedScheduler{"IdleScheduler"};

// The name of a per-instance lock: the prefix and the address, at most 63 characters.
std::string lockName(const char* prefix, const void* address)
{
    char name[64];
    std::snprintf(name, sizeof name, "%s%p", prefix, address);
    return name;
}

// getGraphLockName returns a reference, so its empty answer has to be an object that outlives the
// call.
const std::string noName;

// New settings: the workers size what their passes are lent here, on the
// GUI thread, and not in the device's first callback.
void prepareWorkers(const DSPInfo& settings)
{
    if (Singleton<DSPWorkerThreadPool>::exists())
        Singleton<DSPWorkerThreadPool>::instance().prepareTiming(settings.sampleRate, settings.blockSize,
                                                                 settings.framesPerBlock);
}

// Holds the instance's graph lock for a scope: a cycle that tries it
// meanwhile plays a silent block instead of waiting.
class GraphHold
{
public:
    explicit GraphHold(TrunelInstance& instance) : instance(instance), held(instance.GraphLock()) {}
    ~GraphHold()
    {
        // GraphLock returns false when there is no lock object or the lock was not taken; an
        // unlock would then have no matching lock.
        if (held)
            instance.GraphUnlock();
    }
    GraphHold(const GraphHold&) = delete;
    GraphHold& operator=(const GraphHold&) = delete;

private:
    TrunelInstance& instance;
    bool held;
};

} // namespace

void setInstanceServices(InstanceServices* services)
{
    installedServices.set(services);
}

InstanceServices* getInstanceServices()
{
    return installedServices.get();
}

void setIdleScheduler(IdleScheduler* scheduler)
{
    installedScheduler.set(scheduler);
}

IdleScheduler* getIdleScheduler()
{
    return installedScheduler.get();
}

TrunelInstance::TrunelInstance() : postedEvents(kPostedEventCapacity, kPostedEventKeptRoom) {}

void TrunelInstance::init(int sampleRate, int blockSize, const std::string& filePath, bool openDefault)
{
    logInfoLine() << "TrunelInstance::init() 0x" << std::hex << uintptr_t(this) << " in";
    // Stored before anything is built, so that isGuiThread already answers true for calls made on
    // this thread while init goes on, such as those from opening the document.
    guiThreadId.store(platform::currentThreadId());

    int32_t fftSize = SettingsDefaults::DSP_FFTSize;
    int32_t overlap = SettingsDefaults::DSP_FFTOverlap;
    int32_t higherPrecision = SettingsDefaults::DSP_FFTHigherPrecision;
    int32_t rate = SettingsDefaults::DSP_sampleRate;
    int32_t block = SettingsDefaults::DSP_bufferSize;
    Prefs::readInt(SettingsKeys::DSP_FFTSize, &fftSize);
    Prefs::readInt(SettingsKeys::DSP_FFTOverlap, &overlap);
    Prefs::readInt(SettingsKeys::DSP_FFTHigherPrecision, &higherPrecision);
    Prefs::readInt(SettingsKeys::DSP_sampleRate, &rate);
    Prefs::readInt(SettingsKeys::DSP_bufferSize, &block);

    // Later sources win: a stored rate of 44100 with a start-up option of 48000 gives 48000, and a
    // sampleRate argument of 96000 replaces both. Only the rate and the block size have an
    // argument; the higher-precision setting has no start-up option either.
    int option = 0;
    if (getStartupOptionInt(StartupOptionNames::SampleRate, &option))
    {
        rate = option;
        logInfoLine() << "instance override sample rate : " << rate;
    }
    if (getStartupOptionInt(StartupOptionNames::BufferSize, &option))
    {
        block = option;
        logInfoLine() << "instance override buffer size : " << block;
    }
    if (getStartupOptionInt(StartupOptionNames::FFTSize, &option))
    {
        fftSize = option;
        logInfoLine() << "instance override FFT size : " << fftSize;
    }
    if (getStartupOptionInt(StartupOptionNames::FFTOverlap, &option))
    {
        overlap = option;
        logInfoLine() << "instance override FFT overlap : " << overlap;
    }
    if (sampleRate != -1)
        rate = sampleRate;
    if (blockSize != -1)
        block = blockSize;

    auto* settings = new DSPInfo(rate, block, fftSize, unsigned(overlap), higherPrecision, false);
    settings->offline.store(isOffline() ? 1 : 0);
    // The offline flag is filled in before this release store, which pairs with the acquire load
    // in getDSPInfo: a thread that gets the pointer sees a complete record. The objects made below
    // take their sizes from the record and not from the local values, so that they agree with it.
    dspInfo.store(settings, std::memory_order_release);
    prepareWorkers(*settings);
    fftSync =
        std::make_unique<FFTSync>(int(settings->fftSize), int(settings->overlap), int(settings->blockSize));
    fftReal = std::make_unique<FFTReal>(int(settings->fftSize));
    if (InstanceServices* services = getInstanceServices())
        services->setReWireAudioInfo(int(settings->sampleRateInt), int(settings->blockSize));

    // Needed before the instance is registered and the document opened, since GraphLock and
    // GraphTryLock return false while there is no lock object. The address in the name tells the
    // locks of two instances apart.
    graphLock = std::make_unique<Mutex>(lockName("Graph", this));
    loading.store(0);

    Singleton<DeviceManager>::instance().registerInstance(this);
    // Tells the destructor that there is something to undo; an instance whose init never ran
    // leaves the device manager and the scheduler alone.
    registered = true;
    if (IdleScheduler* scheduler = getIdleScheduler())
    {
        scheduler->addGuiIdleListener(this);
        scheduler->addNonGuiIdleListener(this);
    }

    commandProcessor = std::make_unique<CommandHistory>();
    syncSourceManager = std::make_unique<SyncSourceManager>();
    guiIdleListeners = std::make_unique<TickBroadcaster>(60.0);
    nonGuiIdleListeners = std::make_unique<IdleListenerList>();
    clock = std::make_unique<Clock>();
    // The clock is given a bare pointer, so an FFTSync must be taken off this list before it is
    // destroyed; resetStaticDSP and the destructor both do so.
    clock->addPostClockListener(fftSync.get());

    // The document comes last because a patch registers with the clock, the FFTSync and the idle
    // lists through this instance, and the add methods silently drop a listener while their target
    // is null. Without installed services there is no document, and filePath is not opened.
    if (InstanceServices* services = getInstanceServices())
        document = services->createDocument(*this);
    if (document)
    {
        if (!filePath.empty())
            document->openDocument(filePath, "");
        else if (openDefault)
            document->openDefaultDocument();
    }
    logInfoLine() << "TrunelInstance::init() 0x" << std::hex << uintptr_t(this) << " out";
}

TrunelInstance::~TrunelInstance()
{
    logInfoLine() << "TrunelInstance::dtor() 0x" << std::hex << uintptr_t(this) << " in";
    // Processing is asked to stop before anything a cycle uses is taken away. The request goes
    // straight to the device manager and not through the window's play toggle.
    if (registered)
    {
        DeviceManager& devices = Singleton<DeviceManager>::instance();
        if (devices.isPlaying(this, true))
            devices.requestPlayStop(this, false);
    }
    if (mainWindow)
    {
        logError("oh oh! closing plugin before closing UI!");
        mainWindow->close();
    }
    if (registered)
    {
        if (IdleScheduler* scheduler = getIdleScheduler())
        {
            scheduler->removeGuiIdleListener(this);
            scheduler->removeNonGuiIdleListener(this);
        }
    }

    // The list is emptied before the modules are deleted: a removeBusyTrunel call made during a
    // delete then searches an empty list instead of changing the one being walked.
    std::vector<Trunel*> setAside;
    setAside.swap(busyTrunels);
    for (Trunel* module : setAside)
        delete module;
    // The patch goes while the clock, the FFTSync and the listener lists still exist, so that its
    // modules can still take themselves off them.
    document.reset();

    if (clock && fftSync)
        clock->removePostClockListener(fftSync.get());
    fftSync.reset();
    fftReal.reset();
    // Deleted after the patch, whose modules were handed this pointer; from here getDSPInfo
    // returns null.
    delete dspInfo.exchange(nullptr);
    syncSourceManager.reset();
    guiIdleListeners.reset();
    nonGuiIdleListeners.reset();
    clock.reset();

    // Kept until the patch is gone, as getSamplePosition asks the device manager about this
    // instance. The graph lock outlives the registration, so a driver that still tries it before
    // this call finds the object.
    if (registered)
        Singleton<DeviceManager>::instance().unregisterInstance(this);
    graphLock.reset();
    commandProcessor.reset();
    logInfoLine() << "TrunelInstance::dtor() 0x" << std::hex << uintptr_t(this) << " out";
}

void TrunelInstance::start()
{
    logInfoLine() << "TrunelInstance::start() 0x" << std::hex << uintptr_t(this) << " in";
    if (Trunel* root = rootModule())
        root->start();
    logInfoLine() << "TrunelInstance::start() 0x" << std::hex << uintptr_t(this) << " out";
}

void TrunelInstance::stop()
{
    logInfoLine() << "TrunelInstance::stop() 0x" << std::hex << uintptr_t(this) << " in";
    if (Trunel* root = rootModule())
        root->stop();
    logInfoLine() << "TrunelInstance::stop() 0x" << std::hex << uintptr_t(this) << " out";
}

void TrunelInstance::setOffline(bool on)
{
    logInfoLine() << "TrunelInstance::setOffline() 0x" << std::hex << uintptr_t(this)
                  << (on ? " on" : " off");
    // This member carries the state from one settings record to the next: init and resetStaticDSP
    // copy it into each record they make. The patch is told last, when both copies already hold
    // the new value.
    offline.store(on);
    if (DSPInfo* settings = getDSPInfo())
        settings->offline.store(on ? 1 : 0);
    if (Trunel* root = rootModule())
        root->offlineChanged();
}

void TrunelInstance::requestStop()
{
    // togglePlay takes no direction, so the caller must know that processing runs; resetStaticDSP
    // asks isPlaying first.
    if (mainWindow)
        mainWindow->togglePlay();
    else
        Singleton<DeviceManager>::instance().requestPlayStop(this, false);
}

void TrunelInstance::requestStart()
{
    // resetStaticDSP comes here only when it stopped processing itself, so the toggle turns it
    // back on.
    if (mainWindow)
        mainWindow->togglePlay();
    else
        Singleton<DeviceManager>::instance().requestPlayStop(this, true);
}

bool TrunelInstance::savePatchForReset(std::string& folder, std::string& path)
{
    if (!document)
        return false;
    // A folder of our own (mode 0700) with a name nobody can take before us.
    std::string pattern = getTempDirectory() + "/trunel-resetDSP-XXXXXX";
    // mkdtemp replaces the X characters in place, so pattern holds the real folder name
    // afterwards.
    if (!mkdtemp(pattern.data()))
    {
        logErrorLine() << "resetStaticDSP, no temporary folder in " << getTempDirectory();
        return false;
    }
    folder = pattern;
    path = folder + "/resetDSP.trunel";
    Geometry windowRect;
    const bool withRect = mainWindow && mainWindow->getWindowRect(windowRect);
    if (document->saveDocument(path, withRect ? &windowRect : nullptr, false, true) && fileExists(path))
        return true;
    logErrorLine() << "resetStaticDSP, on save:" << path << " failure!";
    // The file goes first because rmdir removes only an empty folder. Both names are cleared, so
    // the caller gets no path to a copy that does not exist.
    deleteFile(path);
    rmdir(folder.c_str());
    folder.clear();
    path.clear();
    return false;
}

// Hands the record to the modules that may still hold the previous one. The root is left out after
// a successful reopen, because that patch was opened when the new record was already stored.
void TrunelInstance::resetModulesDSPInfo(DSPInfo* settings, bool withRoot)
{
    if (withRoot)
    {
        if (Trunel* root = rootModule())
            root->resetDSPInfo(settings);
    }
    for (Trunel* module : busyTrunels)
        module->resetDSPInfo(settings);
}

// Replaces the settings record and what is sized by it, in one of two ways. The new method keeps
// the modules and calls preDSPInfoChanged before the swap and resetDSPInfo after it; the old one
// saves the patch, swaps, and opens the saved copy. GUI thread, after init: the clock and the
// current record are used without a null test.
void TrunelInstance::resetStaticDSP(int sampleRate, int blockSize, int fftSize, int overlap,
                                    int higherPrecisionFFT, bool stopAudio)
{
    logInfoLine() << "TrunelInstance::resetStaticDSP() 0x" << std::hex << uintptr_t(this) << " in";

    int32_t useOldMethod = SettingsDefaults::DSP_useOldResetDSP;
    Prefs::readInt(SettingsKeys::DSP_useOldResetDSP, &useOldMethod);
    bool oldMethod = false;
    if (useOldMethod == 1)
    {
        logInfo("config set to use old reset DSP method");
        int32_t alwaysDeviceRate = SettingsDefaults::DSP_alwaysUseDeviceSampleRate;
        Prefs::readInt(SettingsKeys::DSP_alwaysUseDeviceSampleRate, &alwaysDeviceRate);
        // The old method needs the first setting at 1 and this one at another value: 1 and 0
        // select the old method, 1 and 1 the new one.
        if (alwaysDeviceRate == 1)
            logInfo("but set to always use device SR, so forcing it to new method");
        else
            oldMethod = true;
    }

    DeviceManager& devices = Singleton<DeviceManager>::instance();
    // Remembers that this call did the stopping, so that a patch that was not playing is not
    // started at the end.
    bool stoppedAudio = false;
    if (stopAudio && devices.isPlaying(this, true))
    {
        stoppedAudio = true;
        logInfo("reset DSP audio stop");
        requestStop();
    }

    // The old method rebuilds the patch from a saved copy; when the copy
    // cannot be written the patch is reset in place instead of being lost.
    std::string copyFolder;
    std::string copyPath;
    if (oldMethod && !savePatchForReset(copyFolder, copyPath))
        oldMethod = false;

    // Whatever still drives the patch (a timer or device that did not stop,
    // or a reset without stopping) skips its blocks while the settings, the
    // clock's listeners and the modules' buffers are replaced.
    std::optional<GraphHold> hold;
    hold.emplace(*this);
    if (!oldMethod)
    {
        logInfo("preDSPInfoChanged in");
        // Called while the previous record, FFTSync and FFTReal are still in place, so modules can
        // let go of them before they are replaced.
        if (Trunel* root = rootModule())
            root->preDSPInfoChanged();
        logInfo("preDSPInfoChanged out");
    }

    DSPInfo* previous = getDSPInfo();
    // Called with 48000, 0, 0, 0 and -1 on a patch running blocks of 512, an FFT of 2048 and an
    // overlap of 4, this asks for 48000, 512, 2048 and 4. The sample rate has no value that means
    // "keep" and is used as given.
    if (blockSize == 0)
        blockSize = int(previous->blockSize);
    if (fftSize == 0)
        fftSize = int(previous->fftSize);
    if (overlap == 0)
        overlap = int(previous->overlap);
    if (higherPrecisionFFT == -1)
        higherPrecisionFFT = previous->higherPrecisionFFT;

    auto* settings =
        new DSPInfo(sampleRate, blockSize, fftSize, unsigned(overlap), higherPrecisionFFT, false);
    settings->offline.store(isOffline() ? 1 : 0);
    // From here getDSPInfo returns the new record, while previous stays alive for the modules that
    // still point to it.
    dspInfo.store(settings, std::memory_order_release);
    prepareWorkers(*settings);

    // Off the clock's list before it is destroyed, or the next post-clock call would reach a dead
    // object. Nothing here carries listeners from the old FFTSync over to the new one.
    clock->removePostClockListener(fftSync.get());
    fftSync.reset();
    devices.resetSamplePosition(this);
    fftSync =
        std::make_unique<FFTSync>(int(settings->fftSize), int(settings->overlap), int(settings->blockSize));
    clock->addPostClockListener(fftSync.get());

    fftReal.reset();
    fftReal = std::make_unique<FFTReal>(int(settings->fftSize));
    if (InstanceServices* services = getInstanceServices())
        services->setReWireAudioInfo(int(settings->sampleRateInt), int(settings->blockSize));

    bool keepCopy = false;
    if (!oldMethod)
    {
        logInfo("resetDSPInfo in");
        resetModulesDSPInfo(settings, true);
        logInfo("resetDSPInfo out");
    }
    else
    {
        // The document's open takes the lock for its own edits.
        hold.reset();
        // The content is read from the temporary copy; the document's own path goes along as the
        // second argument, where init passes an empty string.
        const bool reopened = document->openDocument(copyPath, document->filePath());
        if (!reopened)
        {
            logErrorLine() << "resetStaticDSP, on open:" << copyPath << " failure!";
            logErrorLine() << "resetStaticDSP, the patch is kept in " << copyPath;
            keepCopy = true;
        }
        // Nothing may keep the record deleted below: the modules set aside
        // for undo, and a patch the document kept when it could not reopen.
        hold.emplace(*this);
        resetModulesDSPInfo(settings, !reopened);
    }
    hold.reset();

    // The modules were given the new record above; deleting this one any earlier would leave them
    // reading freed memory.
    delete previous;

    // Restarted only after the lock is given back, so the first cycles do not find it held by this
    // reset.
    if (stoppedAudio)
    {
        logInfo("reset DSP audio start");
        requestStart();
    }
    // A copy that could not be reopened stays on disk, as the log line above gives its path.
    if (oldMethod && !keepCopy)
    {
        deleteFile(copyPath);
        rmdir(copyFolder.c_str());
    }
    logInfoLine() << "TrunelInstance::resetStaticDSP() 0x" << std::hex << uintptr_t(this) << " out";
}

bool TrunelInstance::GraphLock()
{
    return graphLock && graphLock->lock();
}

bool TrunelInstance::GraphTryLock()
{
    return graphLock && graphLock->tryLock();
}

// Tries at least once, even with 0 milliseconds, then about once a millisecond until the deadline.
// The steady clock keeps a change of the system time from stretching or cutting the wait. After
// true the caller holds the lock and must call GraphUnlock.
bool TrunelInstance::GraphLockWithin(int milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!GraphTryLock())
    {
        // Without a lock object no try can succeed, so it gives up at once instead of waiting out
        // the time.
        if (!graphLock || std::chrono::steady_clock::now() >= deadline)
            return false;
        sleepMs(1);
    }
    return true;
}

void TrunelInstance::GraphUnlock()
{
    if (graphLock)
        graphLock->unlock();
}

const std::string& TrunelInstance::getGraphLockName() const
{
    return graphLock ? graphLock->getName() : noName;
}

bool TrunelInstance::isGuiThread() const
{
    return platform::currentThreadId() == guiThreadId.load(std::memory_order_relaxed);
}

void TrunelInstance::setLoading(bool on)
{
    // A flag and not a count: after two calls with true, a single call with false ends the loading
    // state.
    loading.store(on ? 1 : 0);
    if (!on)
        pushEvent(InstanceEventRedrawCanvas, nullptr);
}

void TrunelInstance::openTrunelUIs(const std::vector<Trunel*>& modules)
{
    for (Trunel* module : modules)
    {
        if (Parameter* openUI = module->getParameter(BuiltinParameter::OpenUI))
        {
            // The value is set before the update is fired, so whoever handles the update reads the
            // new one. Modules without this parameter are passed over.
            module->setParameterBool(openUI, true);
            module->fireParameterUpdate(openUI, true);
        }
    }
}

void TrunelInstance::addBusyTrunel(Trunel* module)
{
    // A module must be listed only once, because the destructor deletes each entry and would
    // delete a duplicate twice.
    if (std::find(busyTrunels.begin(), busyTrunels.end(), module) == busyTrunels.end())
        busyTrunels.push_back(module);
}

// Only takes the module off the list and does not delete it; from then on the destructor no longer
// frees it, so the caller has to see to its ownership. An unlisted module is ignored.
void TrunelInstance::removeBusyTrunel(Trunel* module)
{
    auto found = std::find(busyTrunels.begin(), busyTrunels.end(), module);
    if (found != busyTrunels.end())
        busyTrunels.erase(found);
}

void TrunelInstance::firePreClock(uint64_t samplePosition)
{
    // No null test here, unlike in the listener methods: a driver may call this only between the
    // end of init and the destructor.
    clock->firePreClock(samplePosition);
}

void TrunelInstance::firePostClock(uint64_t samplePosition)
{
    clock->firePostClock(samplePosition);
}

void TrunelInstance::fireGuiIdle()
{
    // The list is null before init makes it and once the destructor has reset it; an idle call at
    // such a time does nothing.
    if (guiIdleListeners)
        guiIdleListeners->tick();
}

void TrunelInstance::fireNonGuiIdle()
{
    if (nonGuiIdleListeners)
        nonGuiIdleListeners->notifyAll();
}

// --- TrunelContext ---

uint64_t TrunelInstance::getSamplePosition()
{
    return Singleton<DeviceManager>::instance().getSamplePosition(this);
}

void TrunelInstance::addGuiIdleListener(GuiIdleListener* listener)
{
    // Goes into the patch's own list, not the scheduler's, where the instance itself is
    // registered.
    if (guiIdleListeners)
        guiIdleListeners->addListener(listener);
}

void TrunelInstance::addNonGuiIdleListener(NonGuiIdleListener* listener)
{
    if (nonGuiIdleListeners)
        nonGuiIdleListeners->add(listener);
}

void TrunelInstance::addFFTSyncListener(FFTSyncListener* listener)
{
    // The registration lasts only as long as this FFTSync, which resetStaticDSP replaces.
    if (fftSync)
        fftSync->addListener(listener);
}

void TrunelInstance::addPreClockListener(ClockListener* listener)
{
    if (clock)
        clock->addPreClockListener(listener);
}

void TrunelInstance::addPostClockListener(ClockListener* listener)
{
    if (clock)
        clock->addPostClockListener(listener);
}

bool TrunelInstance::removeGuiIdleListener(GuiIdleListener* listener)
{
    // False also when the list no longer exists, so a listener that unregisters late needs no
    // check of its own; the other remove methods do the same.
    return guiIdleListeners && guiIdleListeners->removeListener(listener);
}

bool TrunelInstance::removeNonGuiIdleListener(NonGuiIdleListener* listener)
{
    return nonGuiIdleListeners && nonGuiIdleListeners->remove(listener);
}

bool TrunelInstance::removeFFTSyncListener(FFTSyncListener* listener)
{
    return fftSync && fftSync->removeListener(listener);
}

bool TrunelInstance::removePreClockListener(ClockListener* listener)
{
    return clock && clock->removePreClockListener(listener);
}

bool TrunelInstance::removePostClockListener(ClockListener* listener)
{
    return clock && clock->removePostClockListener(listener);
}

} // namespace zentor
