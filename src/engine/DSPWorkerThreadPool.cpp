#include "engine/DSPWorkerThreadPool.h"

#include "engine/DeviceManager.h"
#include "engine/FloatControl.h"
#include "engine/WorkUnit.h"
#include "engine_records/DSPInfo.h"
#include "foundation/AlignedMemory.h"
#include "foundation/Log.h"
#include "foundation/RealtimeSection.h"
#include "foundation/ScopedLock.h"
#include "foundation/Singleton.h"
#include "foundation/SystemProbe.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "platform/clock/PlatformClock.h"
#include "platform/cpu/CpuInfo.h"
#include "platform/threads/CpuRelax.h"
#include "platform/threads/WordWait.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace zentor
{

namespace
{

// How long the driver spins on a pass before it sleeps, and one sleep at most.
// Inside a cycle the passes mostly end within this spin even when the threads'
// shares are uneven: a sleep and its wake would cost the cycle more than the
// spin (a thread sleeping on a virtual machine's core wakes late).
constexpr int64_t kPassSpinNanoseconds = 200000;
constexpr uint32_t kPassSleepMicroseconds = 1000;
// The same for a thread that replaced what the passes read.
constexpr int64_t kEditSpinNanoseconds = 20000;
// A worker between requests. Cycles come back to back (offline, very short
// blocks, a heavy patch) when a pass is asked for within kIdleSpinNanoseconds
// of the end of the one before; the gap is taken from the request's own time,
// so a worker that slept and woke late does not count its own wake-up. After
// such a gap a worker spins for kBackToBackSpinNanoseconds before it sleeps,
// long enough to outlast a late pass of another worker, and it goes back to
// sleeping at once only after kLongGapsBeforeSleeping long gaps in a row: one
// late cycle (another worker's late wake-up, a preempted driver) does not send
// every worker to sleep and make the next cycles late too. When cycles come
// further apart a worker sleeps at once, in slices of kIdleSleepMicroseconds.
constexpr int64_t kIdleSpinNanoseconds = 200000;
constexpr int64_t kBackToBackSpinNanoseconds = 1000000;
constexpr int32_t kLongGapsBeforeSleeping = 16;
constexpr uint32_t kIdleSleepMicroseconds = 100000;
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

PoolWorkerThread::PoolWorkerThread(int32_t workerNumber, platform::WorkerScheduling& scheduling)
    : priorityState(scheduling), number(workerNumber)
{
}

void PoolWorkerThread::bumpWakeWord()
{
    wakeWord.fetch_add(1, std::memory_order_seq_cst);
    if (wordSleepers.load(std::memory_order_seq_cst) > 0)
        platform::wakeWordWaiters(wakeWord);
}

template <class Done>
int64_t PoolWorkerThread::waitOnWakeWord(Done done, int64_t spinNanoseconds, uint32_t sliceMicroseconds)
{
    if (done())
        return 0;
    const int64_t begin = platform::performanceCounter();
    const int64_t spinEnd = begin + spinNanoseconds;
    for (int64_t now = begin; now < spinEnd; now = platform::performanceCounter())
    {
        if (done())
            return now - begin;
        cpuRelax();
    }
    // A waker bumps the word after it changed what done() reads, and looks
    // for sleepers after the bump: either done() below sees the change or
    // the sleep ends at once.
    while (true)
    {
        wordSleepers.fetch_add(1, std::memory_order_seq_cst);
        const uint32_t seen = wakeWord.load(std::memory_order_seq_cst);
        const bool finished = done();
        if (!finished)
            platform::waitWhileWordEquals(wakeWord, seen, sliceMicroseconds);
        wordSleepers.fetch_sub(1, std::memory_order_seq_cst);
        if (finished)
            return platform::performanceCounter() - begin;
    }
}

void PoolWorkerThread::requestPriority(const platform::ThreadScheduling& wanted)
{
    priorityState.request(wanted);
    bumpWakeWord();
}

void PoolWorkerThread::requestFinish()
{
    finishRequested.store(true, std::memory_order_seq_cst);
    bumpWakeWord();
    finishReleased.store(true, std::memory_order_release);
}

void PoolWorkerThread::finish()
{
    while (!finishReleased.load(std::memory_order_acquire))
        std::this_thread::yield();
}

void PoolWorkerThread::serveRequests()
{
    auto requested = [this]
    {
        return finishRequested.load(std::memory_order_seq_cst) ||
               priorityState.requested.load(std::memory_order_seq_cst) ||
               processRequested.load(std::memory_order_seq_cst);
    };
    int32_t longGaps = kLongGapsBeforeSleeping;
    int64_t lastPassEnd = 0;
    bool passEnded = false;
    SpinLength gapSpin(kBackToBackSpinNanoseconds, false);
    while (true)
    {
        // Without a core to spare the spin would hold up a thread with work.
        const bool spin = longGaps < kLongGapsBeforeSleeping && spareCore.load(std::memory_order_relaxed);
        waitOnWakeWord(requested, spin ? gapSpin.next() : 0, kIdleSleepMicroseconds);
        if (finishRequested.load(std::memory_order_acquire))
            return;
        if (priorityState.requested.load(std::memory_order_acquire))
        {
            priorityState.applyOnCurrentThread();
            priorityState.requested.store(false, std::memory_order_release);
        }
        if (processRequested.load(std::memory_order_acquire))
        {
            const int64_t gap = requestTime.load(std::memory_order_relaxed) - lastPassEnd;
            if (passEnded && gap < kIdleSpinNanoseconds)
                longGaps = 0;
            else if (longGaps < kLongGapsBeforeSleeping)
                ++longGaps;
            if (passEnded)
                gapSpin.record(std::max<int64_t>(gap, 0));
            runPass();
            lastPassEnd = platform::performanceCounter();
            passEnded = true;
        }
    }
}

void PoolWorkerThread::waitForPassesBegunEarlier()
{
    if (getThreadId() == platform::currentThreadId())
        return;
    const uint32_t seen = passCounter.load(std::memory_order_seq_cst);
    if ((seen & 1u) == 0)
        return;
    // The end of a pass bumps the wake word.
    waitOnWakeWord([&] { return passCounter.load(std::memory_order_seq_cst) != seen; }, kEditSpinNanoseconds,
                   kPassSleepMicroseconds);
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

DSPWorkerThread::FrameScratch::FrameScratch(uint32_t frames) : count(frames)
{
    if (count == 0)
        return;
    a = static_cast<float**>(alignedAlloc(sizeof(float*) * count));
    b = static_cast<float**>(alignedAlloc(sizeof(float*) * count));
    if (a)
        std::memset(a, 0, sizeof(float*) * count);
    if (b)
        std::memset(b, 0, sizeof(float*) * count);
}

DSPWorkerThread::FrameScratch::~FrameScratch()
{
    alignedFree(a);
    alignedFree(b);
}

DSPWorkerThread::DSPWorkerThread(int32_t workerNumber, platform::WorkerScheduling& scheduling)
    : PoolWorkerThread(workerNumber, scheduling), listLock("DSWTM"), passList(new ModuleList),
      frameScratch(new FrameScratch), passSpin(kPassSpinNanoseconds, true)
{
    trunels.reserve(32);
}

DSPWorkerThread::~DSPWorkerThread()
{
    delete passList.load();
    delete frameScratch.load();
}

void DSPWorkerThread::publishList()
{
    const ModuleList* previous = passList.exchange(new ModuleList(trunels), std::memory_order_seq_cst);
    waitForPassesBegunEarlier();
    delete previous;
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
    {
        trunels.push_back(module);
        publishList();
    }
    active.store(true, std::memory_order_release);
}

bool DSPWorkerThread::unlist(Trunel* module)
{
    auto it = std::find(trunels.begin(), trunels.end(), module);
    if (it == trunels.end())
        return false;
    trunels.erase(it);
    publishList();
    return true;
}

void DSPWorkerThread::removeTrunel(Trunel* module)
{
    bool removed = false;
    {
        ScopedLock hold(listLock);
        if (module && unlist(module))
        {
            removed = true;
            module->setParallelProcessing(false);
            module->setParallelRunner(nullptr);
            module->setWorkerNumber(-1);
        }
        if (trunels.empty())
        {
            lastLoad.store(0.0, std::memory_order_relaxed);
            loadAverage.store(0.0, std::memory_order_relaxed);
            active.store(false, std::memory_order_release);
        }
    }
    if (removed)
        logInfoLine() << "Removing " << module->getName() << " from worker thread " << number;
}

void DSPWorkerThread::trunelRemovedFromGroup(Trunel* module)
{
    {
        ScopedLock hold(listLock);
        if (!module || !unlist(module))
            return;
        module->setParallelProcessing(false);
        module->setParallelRunner(nullptr);
    }
    logInfoLine() << "trunel deleted: Removing " << module->getName() << " from worker thread " << number;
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

uint32_t DSPWorkerThread::getFrameScratchCount() const
{
    return frameScratch.load(std::memory_order_acquire)->count;
}

const void* DSPWorkerThread::getFrameScratch() const
{
    return frameScratch.load(std::memory_order_acquire)->a;
}

void DSPWorkerThread::prepareTiming(double sampleRate, double blockSize, uint32_t framesPerBlock)
{
    logInfoLine() << number << " DSPWorkerThread";
    setTiming(sampleRate, blockSize);
    ScopedLock hold(listLock);
    if (framesPerBlock == frameScratch.load(std::memory_order_acquire)->count)
        return;
    FrameScratch* previous =
        frameScratch.exchange(new FrameScratch(framesPerBlock), std::memory_order_seq_cst);
    waitForPassesBegunEarlier();
    delete previous;
}

void DSPWorkerThread::setTiming(double sampleRate, double blockSize)
{
    lastLoad.store(0.0, std::memory_order_relaxed);
    loadAverage.store(0.0, std::memory_order_relaxed);
    loadFactor.store(sampleRate / (double(platform::performanceFrequency()) * blockSize),
                     std::memory_order_relaxed);
}

void DSPWorkerThread::requestPass(uint64_t stamp, int64_t now, bool coreToSpare)
{
    requestTime.store(now, std::memory_order_relaxed);
    spareCore.store(coreToSpare, std::memory_order_relaxed);
    samplePosition.store(stamp, std::memory_order_relaxed);
    runner.passScheduled(stamp);
    passOutstanding.store(true, std::memory_order_seq_cst);
    processRequested.store(true, std::memory_order_seq_cst);
    bumpWakeWord();
}

void DSPWorkerThread::waitForPass(bool coreToSpare)
{
    const int64_t waited = waitOnWakeWord([this] { return !passOutstanding.load(std::memory_order_seq_cst); },
                                          coreToSpare ? passSpin.next() : 0, kPassSleepMicroseconds);
    // A pass that had ended asked for no spin.
    if (waited > 0)
        passSpin.record(waited);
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
    enterPass();
    const ModuleList& modules = *passList.load(std::memory_order_seq_cst);
    const FrameScratch& scratch = *frameScratch.load(std::memory_order_seq_cst);
    const uint64_t stamp = samplePosition.load(std::memory_order_relaxed);
    Trunel::setCoreToSpare(spareCore.load(std::memory_order_relaxed));

    // The pass proper, from here to its end: real-time, so no lock, no
    // allocation, no log. The worker has no use for the outputs it is
    // handed: MIDI is not collected and the frame pointers land in the
    // scratch when it fits.
    const bool flush = startFlushingDenormals();
    const int64_t start = platform::performanceCounter();
    for (Trunel* module : modules)
    {
        const Trunel::ChannelList& outputs = module->getChannelList(ChannelDirectionOutput);
        const ChannelEntry& first = outputs.empty() ? kNoOutput : outputs.front();
        const DSPInfo* dsp = module->getDSPInfo();
        const bool framesFit = scratch.a && scratch.b && dsp && dsp->framesPerBlock <= scratch.count;
        float* audio = nullptr;
        module->fetchOutput(first, stamp, &audio, nullptr, framesFit ? scratch.a : nullptr,
                            framesFit ? scratch.b : nullptr);
    }
    stopFlushingDenormals(flush);
    const int64_t end = platform::performanceCounter();
    const uint32_t ticks = uint32_t(uint64_t(end)) - uint32_t(uint64_t(start));
    const double load = double(ticks) * loadFactor.load(std::memory_order_relaxed);
    lastLoad.store(load, std::memory_order_relaxed);
    loadAverage.store(loadAverage.load(std::memory_order_relaxed) * 0.95 + load * (0.99999 - 0.95),
                      std::memory_order_relaxed);
    processRequested.store(false, std::memory_order_seq_cst);
    // Consumers still sleeping on a module this pass did not run go on.
    runner.passFinished(stamp);
    for (Trunel* module : modules)
        module->notifyOutputWaiters();
    // End of the pass proper.

    leavePass();
    passOutstanding.store(false, std::memory_order_seq_cst);
    bumpWakeWord();
}

// --- Main worker ---

WorkerThread::WorkerThread(int32_t workerNumber, platform::WorkerScheduling& scheduling)
    : PoolWorkerThread(workerNumber, scheduling)
{
    for (uint32_t i = 0; i < kQueueCapacity; ++i)
        cells[i].sequence.store(i, std::memory_order_relaxed);
}

void WorkerThread::addWorkUnit(WorkUnit* unit)
{
    uint32_t position = tail.load(std::memory_order_relaxed);
    while (true)
    {
        Cell& cell = cells[position % kQueueCapacity];
        const int32_t turn = int32_t(cell.sequence.load(std::memory_order_acquire) - position);
        if (turn == 0)
        {
            if (tail.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
            {
                cell.unit.store(unit, std::memory_order_relaxed);
                queued.fetch_add(1, std::memory_order_relaxed);
                cell.sequence.store(position + 1, std::memory_order_release);
                break;
            }
        }
        else if (turn < 0)
        {
            droppedUnits.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        else
        {
            position = tail.load(std::memory_order_relaxed);
        }
    }
    active.store(true, std::memory_order_release);
}

void WorkerThread::removeWorkUnit(WorkUnit* unit)
{
    // The head first: it never passes the tail read after it.
    const uint32_t begin = head.load(std::memory_order_acquire);
    const uint32_t end = tail.load(std::memory_order_acquire);
    for (uint32_t position = begin; int32_t(end - position) > 0; ++position)
    {
        Cell& cell = cells[position % kQueueCapacity];
        if (cell.sequence.load(std::memory_order_acquire) != position + 1)
            continue;
        WorkUnit* expected = unit;
        if (cell.unit.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel))
        {
            queued.fetch_sub(1, std::memory_order_relaxed);
            break;
        }
    }
    if (queued.load(std::memory_order_seq_cst) == 0)
    {
        active.store(false, std::memory_order_seq_cst);
        // A unit queued meanwhile keeps the worker active.
        if (queued.load(std::memory_order_seq_cst) > 0)
            active.store(true, std::memory_order_seq_cst);
    }
    waitForPassesBegunEarlier();
}

void WorkerThread::requestPass()
{
    requestTime.store(platform::performanceCounter(), std::memory_order_relaxed);
    processRequested.store(true, std::memory_order_seq_cst);
    bumpWakeWord();
}

uint32_t WorkerThread::run()
{
    logInfoLine() << number << " WorkerThread in";
    serveRequests();
    return 0;
}

void WorkerThread::runPass()
{
    enterPass();
    // A request that comes during the pass asks for another one.
    processRequested.store(false, std::memory_order_seq_cst);
    const bool flush = startFlushingDenormals();
    const uint32_t end = tail.load(std::memory_order_acquire);
    uint32_t position = head.load(std::memory_order_relaxed);
    while (position != end)
    {
        Cell& cell = cells[position % kQueueCapacity];
        // A producer that took the position has not stored its unit yet.
        if (cell.sequence.load(std::memory_order_acquire) != position + 1)
            break;
        WorkUnit* unit = cell.unit.exchange(nullptr, std::memory_order_acq_rel);
        cell.sequence.store(position + kQueueCapacity, std::memory_order_release);
        head.store(++position, std::memory_order_release);
        if (unit)
        {
            queued.fetch_sub(1, std::memory_order_relaxed);
            unit->run();
        }
    }
    stopFlushingDenormals(flush);
    leavePass();
    bumpWakeWord();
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
    cores.store(platform::activeProcessorCount(), std::memory_order_relaxed);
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
    uint32_t woken = 0;
    for (auto& [n, worker] : workers)
        if (worker->isActive() && worker->isStarted())
            ++woken;
    threadsFitCores = woken + 1 <= cores.load(std::memory_order_relaxed);
    // The driver's waits in the pull follow the same rule as its waits here.
    Trunel::setCoreToSpare(threadsFitCores);
    bool passRequested = false;
    int64_t now = 0;
    for (auto& [n, worker] : workers)
    {
        if (!worker->isActive() || !worker->isStarted())
            continue;
        // A pass never overlaps the next one, even for a driver that did not wait.
        worker->waitForPass(threadsFitCores);
        if (!passRequested)
            now = platform::performanceCounter();
        worker->requestPass(samplePosition, now, threadsFitCores);
        passRequested = true;
    }
    // Without a pass the driving thread is the cycle's only puller.
    Trunel::setOnlyPullerFor(passRequested ? ParallelRunner::kNoPass : CycleStamp(samplePosition));
}

void DSPWorkerThreadPool::waitForWorkers()
{
    for (auto& [n, worker] : workers)
        worker->waitForPass(threadsFitCores);
    Trunel::setOnlyPullerFor(ParallelRunner::kNoPass);
}

void DSPWorkerThreadPool::runMainWorker(uint64_t)
{
    if (mainWorker && mainWorker->isActive())
        mainWorker->requestPass();
}

void DSPWorkerThreadPool::matchCallerPriority()
{
    matchPriority(scheduling->current());
}

void DSPWorkerThreadPool::matchPriority(const platform::ThreadScheduling& wanted)
{
    for (auto& [n, worker] : workers)
        worker->requestPriority(wanted);
    if (mainWorker)
        mainWorker->requestPriority(wanted);
}

void DSPWorkerThreadPool::prepareTiming(double sampleRate, double blockSize, uint32_t framesPerBlock)
{
    cores.store(platform::activeProcessorCount(), std::memory_order_relaxed);
    for (auto& [n, worker] : workers)
        worker->prepareTiming(sampleRate, blockSize, framesPerBlock);
}

void DSPWorkerThreadPool::setTiming(double sampleRate, double blockSize, uint32_t)
{
    for (auto& [n, worker] : workers)
        worker->setTiming(sampleRate, blockSize);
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
