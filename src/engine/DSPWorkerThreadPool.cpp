#include "engine/DSPWorkerThreadPool.h"

#include "engine/DSPInfo.h"
#include "engine/DeviceManager.h"
#include "engine/FloatControl.h"
#include "engine/WorkUnit.h"
#include "foundation/AlignedMemory.h"
#include "foundation/Log.h"
#include "foundation/RealtimeSection.h"
#include "foundation/ScopedLock.h"
#include "foundation/Singleton.h"
#include "foundation/SystemProbe.h"
#include "model/Trunel.h"
#include "model/TrunelGroup.h"
#include "platform/clock/PlatformClock.h"
#include "platform/threads/CpuRelax.h"
#include "platform/threads/WordWait.h"

#include <algorithm>
#include <cstring>

namespace zentor
{

namespace
{

// How long the driver spins on a pass before it sleeps, and one sleep at most.
constexpr int64_t kPassSpinNanoseconds = 20000;
constexpr uint32_t kPassSleepMicroseconds = 1000;
constexpr int32_t kMaximumWorkers = 11;
// The middle of the 0..100 priority scale.
constexpr uint32_t kNormalThreadPriority = 50;

// The worker's pull asks for a module's first output; a module without
// outputs is still run through an entry of no kind.
const ChannelEntry kNoOutput = []
{
    ChannelEntry entry;
    entry.kind = -1;
    return entry;
}();

bool flushDenormals()
{
    return systemInfo().vectorFlags[2];
}

} // namespace

// --- Priority ---

void WorkerPriority::request(const platform::ThreadScheduling& wanted)
{
    policy.store(wanted.policy, std::memory_order_relaxed);
    priority.store(wanted.priority, std::memory_order_relaxed);
    niceValue.store(wanted.niceValue, std::memory_order_relaxed);
    requested.store(true, std::memory_order_release);
}

void WorkerPriority::applyOnCurrentThread()
{
    platform::ThreadScheduling wanted;
    wanted.policy = policy.load(std::memory_order_relaxed);
    wanted.priority = priority.load(std::memory_order_relaxed);
    wanted.niceValue = niceValue.load(std::memory_order_relaxed);
    if (scheduling->apply(wanted) == 0)
        return;
    const bool available = scheduling->hasProAudioClass();
    if (available && !mmcssHandle)
    {
        logInfo("Attempting to use MMCSS");
        void* handle = nullptr;
        uint32_t taskIndex = 0;
        const int joinError = scheduling->joinProAudioClass(&handle, &taskIndex);
        if (joinError != 0)
        {
            logErrorLine() << "AvSetMmThreadCharacteristics failed with: " << joinError;
        }
        else
        {
            mmcssHandle = handle;
            mmcssTaskIndex = taskIndex;
        }
        const int priorityError = scheduling->setProAudioPriorityNormal(mmcssHandle);
        if (priorityError != 0)
            logInfoLine() << "AvSetMmThreadPriority failed: " << priorityError;
        return;
    }
    if (mmcssHandle)
    {
        logInfo("Attempting revert MMCSS");
        const int leaveError = scheduling->leaveProAudioClass(mmcssHandle);
        if (leaveError != 0)
            logErrorLine() << "AvRevertMmThreadCharacteristics failed with: " << leaveError;
        mmcssHandle = nullptr;
        mmcssTaskIndex = 0;
    }
}

// --- Both workers ---

PoolWorkerThread::PoolWorkerThread(int32_t workerNumber, platform::WorkerScheduling& scheduling,
                                   const std::string& wakeName, const std::string& listLockName)
    : wake(wakeName), priorityState(scheduling), listLock(listLockName), number(workerNumber)
{
}

void PoolWorkerThread::requestPriority(const platform::ThreadScheduling& wanted)
{
    priorityState.request(wanted);
    wake.signal();
}

void PoolWorkerThread::requestFinish()
{
    finishRequested.store(true, std::memory_order_release);
    wake.signal();
}

void PoolWorkerThread::serveRequests()
{
    while (!finishRequested.load(std::memory_order_acquire))
    {
        wake.lock();
        wake.wait();
        wake.unlock();
        if (finishRequested.load(std::memory_order_acquire))
            break;
        if (priorityState.requested.load(std::memory_order_acquire))
        {
            priorityState.applyOnCurrentThread();
            priorityState.requested.store(false, std::memory_order_release);
        }
        if (processRequested.load(std::memory_order_acquire))
            runPass();
    }
}

bool PoolWorkerThread::startFlushingDenormals()
{
    if (!flushDenormals())
        return false;
    savedFloatControl = readFloatControl();
    writeFloatControl(savedFloatControl | kFlushDenormalsBits);
    return true;
}

void PoolWorkerThread::stopFlushingDenormals(bool started)
{
    if (started)
        writeFloatControl(savedFloatControl);
}

// --- DSP worker ---

DSPWorkerThread::DSPWorkerThread(int32_t workerNumber, platform::WorkerScheduling& scheduling)
    : PoolWorkerThread(workerNumber, scheduling, "DSPWT", "DSWTM")
{
    scratchEvents.reserve(32);
    trunels.reserve(32);
}

DSPWorkerThread::~DSPWorkerThread()
{
    freeFrameScratch();
}

void DSPWorkerThread::freeFrameScratch()
{
    if (frameScratchA)
    {
        std::memset(frameScratchA, 0, sizeof(float*) * frameScratchCount);
        alignedFree(frameScratchA);
    }
    if (frameScratchB)
    {
        std::memset(frameScratchB, 0, sizeof(float*) * frameScratchCount);
        alignedFree(frameScratchB);
    }
    frameScratchA = nullptr;
    frameScratchB = nullptr;
}

void DSPWorkerThread::addTrunel(Trunel* module)
{
    if (!module)
        return;
    module->setParallelRunner(&runner);
    module->setParallelProcessing(true);
    if (TrunelGroup* group = module->getParentGroup())
        group->addListener(this);
    logInfoLine() << "Adding " << module->getName() << " to worker thread " << number;
    module->setWorkerNumber(number);
    ScopedLock hold(listLock);
    if (std::find(trunels.begin(), trunels.end(), module) == trunels.end())
        trunels.push_back(module);
    active.store(true, std::memory_order_release);
}

bool DSPWorkerThread::unlist(Trunel* module)
{
    auto it = std::find(trunels.begin(), trunels.end(), module);
    if (it == trunels.end())
        return false;
    trunels.erase(it);
    return true;
}

void DSPWorkerThread::removeTrunel(Trunel* module)
{
    ScopedLock hold(listLock);
    if (module && std::find(trunels.begin(), trunels.end(), module) != trunels.end())
    {
        module->setParallelProcessing(false);
        module->setParallelRunner(nullptr);
        logInfoLine() << "Removing " << module->getName() << " from worker thread " << number;
        module->setWorkerNumber(-1);
        unlist(module);
    }
    if (trunels.empty())
    {
        lastLoad.store(0.0, std::memory_order_relaxed);
        loadAverage.store(0.0, std::memory_order_relaxed);
        active.store(false, std::memory_order_release);
    }
}

void DSPWorkerThread::trunelRemovedFromGroup(Trunel* module)
{
    ScopedLock hold(listLock);
    if (!module || std::find(trunels.begin(), trunels.end(), module) == trunels.end())
        return;
    logInfoLine() << "trunel deleted: Removing " << module->getName() << " from worker thread " << number;
    unlist(module);
    module->setParallelProcessing(false);
    module->setParallelRunner(nullptr);
}

void DSPWorkerThread::trunelAddedToGroup(Trunel* module)
{
    if (!module || module->getWorkerNumber() != number || holds(module))
        return;
    addTrunel(module);
}

void DSPWorkerThread::groupChanged(const TrunelGroupEvent& event)
{
    if (event.kind == TrunelGroupEventModuleRemoved)
        trunelRemovedFromGroup(event.module);
    else if (event.kind == TrunelGroupEventModuleAdded)
        trunelAddedToGroup(event.module);
}

bool DSPWorkerThread::holds(const Trunel* module)
{
    ScopedLock hold(listLock);
    return std::find(trunels.begin(), trunels.end(), module) != trunels.end();
}

void DSPWorkerThread::collectUniqueIds(std::vector<std::string>& ids)
{
    ScopedLock hold(listLock);
    for (Trunel* module : trunels)
        ids.push_back(module->getUID());
}

void DSPWorkerThread::setTiming(double sampleRate, double blockSize, uint32_t framesPerBlock)
{
    logInfoLine() << number << " DSPWorkerThread";
    lastLoad.store(0.0, std::memory_order_relaxed);
    loadAverage.store(0.0, std::memory_order_relaxed);
    loadFactor = sampleRate / (double(platform::performanceFrequency()) * blockSize);
    if (framesPerBlock == frameScratchCount)
        return;
    ScopedLock hold(listLock);
    freeFrameScratch();
    frameScratchCount = framesPerBlock;
    if (framesPerBlock == 0)
        return;
    frameScratchA = static_cast<float**>(alignedAlloc(sizeof(float*) * framesPerBlock));
    frameScratchB = static_cast<float**>(alignedAlloc(sizeof(float*) * framesPerBlock));
    if (frameScratchA)
        std::memset(frameScratchA, 0, sizeof(float*) * framesPerBlock);
    if (frameScratchB)
        std::memset(frameScratchB, 0, sizeof(float*) * framesPerBlock);
}

void DSPWorkerThread::requestPass(uint64_t stamp)
{
    samplePosition.store(stamp, std::memory_order_relaxed);
    runner.passScheduled(stamp);
    passOutstanding.store(true, std::memory_order_seq_cst);
    processRequested.store(true, std::memory_order_release);
    wake.signal();
}

void DSPWorkerThread::waitForPass()
{
    if (!passOutstanding.load(std::memory_order_seq_cst))
        return;
    const int64_t spinEnd = platform::performanceCounter() + kPassSpinNanoseconds;
    while (passOutstanding.load(std::memory_order_seq_cst))
    {
        if (platform::performanceCounter() > spinEnd)
            break;
        cpuRelax();
    }
    while (true)
    {
        passWaiters.fetch_add(1, std::memory_order_seq_cst);
        const uint32_t seen = passSequence.load(std::memory_order_seq_cst);
        const bool outstanding = passOutstanding.load(std::memory_order_seq_cst);
        if (outstanding)
            platform::waitWhileWordEquals(passSequence, seen, kPassSleepMicroseconds);
        passWaiters.fetch_sub(1, std::memory_order_seq_cst);
        if (!outstanding)
            return;
    }
}

uint32_t DSPWorkerThread::run()
{
    logInfoLine() << number << " DSPWorkerThread in";
    runner.attachCurrentThread();
    serveRequests();
    return 0;
}

void DSPWorkerThread::runPass()
{
    RealtimeSection section;
    // Only tried: while the GUI thread changes the list this pass runs
    // nothing, and the consumers take the modules' outputs as they stand.
    if (ScopedLock hold(listLock, ScopedLock::Try); !hold.isTaken())
    {
        processRequested.store(false, std::memory_order_release);
        runner.passFinished(samplePosition.load(std::memory_order_relaxed));
    }
    else
    {
        const uint64_t stamp = samplePosition.load(std::memory_order_relaxed);
        const bool flush = startFlushingDenormals();
        const int64_t start = platform::performanceCounter();
        for (Trunel* module : trunels)
        {
            scratchEvents.clear();
            const Trunel::ChannelList& outputs = module->getChannelList(ChannelDirectionOutput);
            const ChannelEntry& first = outputs.empty() ? kNoOutput : outputs.front();
            const DSPInfo* dsp = module->getDSPInfo();
            const bool framesFit = frameScratchA && dsp && dsp->framesPerBlock <= frameScratchCount;
            float* audio = nullptr;
            module->fetchOutput(first, stamp, &audio, &scratchEvents, framesFit ? frameScratchA : nullptr,
                                framesFit ? frameScratchB : nullptr);
        }
        stopFlushingDenormals(flush);
        const int64_t end = platform::performanceCounter();
        const uint32_t ticks = uint32_t(uint64_t(end)) - uint32_t(uint64_t(start));
        const double load = double(ticks) * loadFactor;
        lastLoad.store(load, std::memory_order_relaxed);
        loadAverage.store(loadAverage.load(std::memory_order_relaxed) * 0.95 + load * (0.99999 - 0.95),
                          std::memory_order_relaxed);
        processRequested.store(false, std::memory_order_release);
        // Consumers still sleeping on a module this pass did not run go on.
        runner.passFinished(stamp);
        for (Trunel* module : trunels)
            module->notifyOutputWaiters();
    }
    passOutstanding.store(false, std::memory_order_seq_cst);
    passSequence.fetch_add(1, std::memory_order_seq_cst);
    if (passWaiters.load(std::memory_order_seq_cst) > 0)
        platform::wakeWordWaiters(passSequence);
}

// --- Main worker ---

WorkerThread::WorkerThread(int32_t workerNumber, platform::WorkerScheduling& scheduling)
    : PoolWorkerThread(workerNumber, scheduling, "WT", "WTM")
{
    units.reserve(32);
    running.reserve(32);
}

void WorkerThread::addWorkUnit(WorkUnit* unit)
{
    ScopedLock hold(listLock);
    units.push_back(unit);
    active.store(true, std::memory_order_release);
}

void WorkerThread::removeWorkUnit(WorkUnit* unit)
{
    ScopedLock hold(listLock);
    auto it = std::find(units.begin(), units.end(), unit);
    if (it != units.end())
        units.erase(it);
    if (units.empty())
        active.store(false, std::memory_order_release);
}

void WorkerThread::requestPass()
{
    processRequested.store(true, std::memory_order_release);
    wake.signal();
}

uint32_t WorkerThread::run()
{
    logInfoLine() << number << " WorkerThread in";
    serveRequests();
    return 0;
}

void WorkerThread::runPass()
{
    const bool flush = startFlushingDenormals();
    {
        ScopedLock hold(listLock);
        running.assign(units.begin(), units.end());
        units.clear();
    }
    for (WorkUnit* unit : running)
        unit->run();
    running.clear();
    stopFlushingDenormals(flush);
    processRequested.store(false, std::memory_order_release);
}

// --- Pool ---

DSPWorkerThreadPool::DSPWorkerThreadPool() : DSPWorkerThreadPool(platform::systemWorkerScheduling()) {}

DSPWorkerThreadPool::DSPWorkerThreadPool(platform::WorkerScheduling& workerScheduling)
    : scheduling(&workerScheduling), overloadLevel(Singleton<DeviceManager>::instance().getCPUWarningLevel())
{
}

DSPWorkerThreadPool::~DSPWorkerThreadPool()
{
    for (auto& [n, worker] : workers)
    {
        if (worker->isStarted())
            worker->requestFinish();
        else
            delete worker;
    }
    if (mainWorker)
    {
        if (mainWorker->isStarted())
            mainWorker->requestFinish();
        else
            delete mainWorker;
    }
    workers.clear();
    mainWorker = nullptr;
}

int32_t DSPWorkerThreadPool::workersForCores(unsigned physicalCores)
{
    if (physicalCores < 2)
        return 0;
    return std::min<int32_t>(int32_t(physicalCores) - 1, kMaximumWorkers);
}

bool DSPWorkerThreadPool::setNumWorkers(int32_t n)
{
    numWorkers = n;
    // Normal priority until the first device callback hands over its own.
    for (int32_t i = 0; i < n; ++i)
    {
        auto* worker = new DSPWorkerThread(i, *scheduling);
        workers[uint32_t(i)] = worker;
        worker->setPriority(kNormalThreadPriority);
        worker->start();
    }
    mainWorker = new WorkerThread(n, *scheduling);
    mainWorker->setPriority(kNormalThreadPriority);
    return mainWorker->start();
}

DSPWorkerThread* DSPWorkerThreadPool::getWorker(int32_t n) const
{
    if (n < 0)
        return nullptr;
    auto it = workers.find(uint32_t(n));
    return it == workers.end() ? nullptr : it->second;
}

void DSPWorkerThreadPool::signalWorkers(uint64_t samplePosition)
{
    for (auto& [n, worker] : workers)
    {
        if (!worker->isActive() || !worker->isStarted())
            continue;
        // A pass never overlaps the next one, even for a driver that did not wait.
        worker->waitForPass();
        worker->requestPass(samplePosition);
    }
}

void DSPWorkerThreadPool::waitForWorkers()
{
    for (auto& [n, worker] : workers)
        worker->waitForPass();
}

void DSPWorkerThreadPool::runMainWorker(uint64_t)
{
    if (mainWorker && mainWorker->isActive())
        mainWorker->requestPass();
}

void DSPWorkerThreadPool::matchCallerPriority()
{
    const platform::ThreadScheduling caller = scheduling->current();
    for (auto& [n, worker] : workers)
        worker->requestPriority(caller);
    if (mainWorker)
        mainWorker->requestPriority(caller);
}

void DSPWorkerThreadPool::setTiming(double sampleRate, double blockSize, uint32_t framesPerBlock)
{
    for (auto& [n, worker] : workers)
        worker->setTiming(sampleRate, blockSize, framesPerBlock);
}

bool DSPWorkerThreadPool::isAnyWorkerOverloaded() const
{
    for (const auto& [n, worker] : workers)
        if (float(worker->getLastLoad()) >= overloadLevel)
            return true;
    return false;
}

void DSPWorkerThreadPool::getWorkerLoads(std::vector<float>& loads) const
{
    for (const auto& [n, worker] : workers)
        loads.push_back(float(worker->getLoadAverage()));
}

int32_t DSPWorkerThreadPool::assignWorker(Trunel* module, int32_t n)
{
    if (n != -1)
    {
        if (DSPWorkerThread* worker = getWorker(n))
        {
            worker->addTrunel(module);
            return n;
        }
    }
    logInfo("assignWorker -1 case");
    for (auto& [number, worker] : workers)
    {
        if (!worker->isActive())
        {
            worker->addTrunel(module);
            return int32_t(number);
        }
    }
    DSPWorkerThread* heaviest = nullptr;
    for (auto& [number, worker] : workers)
        if (worker->getWeight() > 0.0 && (!heaviest || worker->getWeight() > heaviest->getWeight()))
            heaviest = worker;
    if (heaviest)
    {
        heaviest->addTrunel(module);
        return heaviest->getNumber();
    }
    logError("assignWorker -1 case nothing done!");
    logErrorLine() << "could not assign " << (module ? module->getName() : std::string()) << " to " << n;
    return -1;
}

void DSPWorkerThreadPool::removeFromWorker(int32_t n, Trunel* module)
{
    DSPWorkerThread* worker = getWorker(n);
    if (worker && worker->isActive())
        worker->removeTrunel(module);
}

void DSPWorkerThreadPool::getAssignments(std::map<std::string, int32_t>& assignments)
{
    for (auto& [number, worker] : workers)
    {
        std::vector<std::string> ids;
        worker->collectUniqueIds(ids);
        for (const std::string& id : ids)
            assignments.emplace(id, int32_t(number));
    }
}

void DSPWorkerThreadPool::addMIDIDriver(WorkUnit* unit)
{
    if (mainWorker)
        mainWorker->addWorkUnit(unit);
}

void DSPWorkerThreadPool::removeMIDIDriver(WorkUnit* unit)
{
    if (mainWorker)
        mainWorker->removeWorkUnit(unit);
}

} // namespace zentor
