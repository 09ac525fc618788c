#pragma once
// The DSP worker threads that run modules in parallel, and the main worker
// that runs queued work units (Singleton<DSPWorkerThreadPool>).
//
// Each cycle the thread that drives processing wakes every worker holding
// modules (signalWorkers) and pulls the patch itself; each worker pulls its
// own modules for the same stamp, and a consumer on another thread waits in
// the pull path for a module its worker is still running. Before it releases
// the instance's graph lock the driver waits until every pass it woke has
// ended (waitForWorkers), so a graph edit never meets a worker still pulling.
// The main worker runs work units off the audio path. Each DSP worker's pass
// is measured as a fraction of the block period for the CPU display.
//
// Waking. Every worker has one futex word that each request to it and the
// end of each of its passes bump: the worker sleeps on it between requests
// and the driver sleeps on it while it waits for a pass. A worker whose
// cycles come back to back spins a while before it sleeps, and the driver
// spins a while on a pass, as both do on a module of another thread in the
// pull: each spin as long as the last waits needed, and
// none when the threads woken for a cycle are more than the cores they may
// run on, or for a few waits after one outlasted its spin (a thread that
// holds the work may be waiting for the core). A waker enters the kernel only when a
// thread sleeps on the word. Waking, waiting and the passes take no lock and
// allocate nothing.
//
// Lists. A DSP worker's pass reads a published copy of its module list and
// of its frame scratch. The GUI thread edits the list under "DSWTM",
// publishes a new copy and frees the old one once no pass can still read it.
// The main worker's queue is a fixed ring that any thread, the audio thread
// included, fills without a lock; a unit that finds it full is dropped and
// counted.

#include "foundation/Mutex.h"
#include "foundation/ThreadDetached.h"
#include "model/groups/TrunelGroupListener.h"
#include "model/module/ParallelRunner.h"
#include "platform/threads/SpinLength.h"
#include "platform/threads/WorkerScheduling.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zentor
{

class Trunel;
class WorkUnit;

// The priority request and the pro-audio class membership that both kinds
// of worker share.
class WorkerPriority
{
public:
    explicit WorkerPriority(platform::WorkerScheduling& scheduling) : scheduling(&scheduling) {}

    void request(const platform::ThreadScheduling& wanted);
    // On the worker's thread: takes the requested scheduling; when refused,
    // joins or leaves the pro-audio class instead (logged).
    void applyOnCurrentThread();
    bool isInProAudioClass() const { return mmcssHandle != nullptr; }

    std::atomic<bool> requested{false};

private:
    platform::WorkerScheduling* scheduling;
    std::atomic<int32_t> policy{0};
    std::atomic<int32_t> priority{0};
    std::atomic<int32_t> niceValue{0};
    uint32_t mmcssTaskIndex = 0;
    void* mmcssHandle = nullptr;
};

// What both kinds of worker share: the word the thread sleeps on, its
// number, and the finish, pass and priority requests.
class PoolWorkerThread : public ThreadDetached
{
public:
    // Any thread, no lock: wakes the worker, which takes the scheduling
    // before its next pass.
    void requestPriority(const platform::ThreadScheduling& wanted);
    // Any thread, as the last call on the object: the thread ends and
    // deletes itself, never before this call has returned.
    void requestFinish();
    bool isActive() const { return active.load(std::memory_order_acquire); }
    int32_t getNumber() const { return number; }
    bool isPriorityRequestPending() const { return priorityState.requested.load(std::memory_order_acquire); }

protected:
    PoolWorkerThread(int32_t number, platform::WorkerScheduling& scheduling);

    // Any thread, no lock, no allocation: makes what was stored before it
    // visible and wakes every thread sleeping on the word.
    void bumpWakeWord();
    // Returns once done() holds: spins for spinNanoseconds, then sleeps on
    // the word in slices of sliceMicroseconds. Returns the nanoseconds it
    // waited.
    template <class Done>
    int64_t waitOnWakeWord(Done done, int64_t spinNanoseconds, uint32_t sliceMicroseconds);
    // On the worker's thread until a finish is asked for: sleeps until a
    // request comes, takes a requested priority, then runs a pass when one
    // is asked for.
    void serveRequests();
    virtual void runPass() = 0;
    // On the worker's thread after run(): waits until requestFinish has let
    // go of the object, which is deleted next.
    void finish() override;
    // enterPass and leavePass bracket every pass (the counter is odd in
    // between). A thread that replaced what passes read calls
    // waitForPassesBegunEarlier before it frees the old: it returns once no
    // pass begun before the call still runs (at once on the worker's own
    // thread).
    void enterPass() { passCounter.fetch_add(1, std::memory_order_seq_cst); }
    void leavePass() { passCounter.fetch_add(1, std::memory_order_seq_cst); }
    void waitForPassesBegunEarlier();
    // On the worker's thread: sets the flush bits where the processor wants
    // them and says whether it did; the second puts the saved word back.
    bool startFlushingDenormals();
    void stopFlushingDenormals(bool started);

    std::atomic<bool> active{false};
    std::atomic<bool> finishRequested{false};
    std::atomic<bool> processRequested{false};
    // The performance counter when the last pass was asked for.
    std::atomic<int64_t> requestTime{0};
    // Whether the last request left a core free for a spin.
    std::atomic<bool> spareCore{true};
    WorkerPriority priorityState;
    uint32_t savedFloatControl = 0;
    int32_t number;

private:
    std::atomic<uint32_t> wakeWord{0};
    std::atomic<int32_t> wordSleepers{0};
    std::atomic<uint32_t> passCounter{0};
    // Set by requestFinish as its last access to the object.
    std::atomic<bool> finishReleased{false};
};

// Listens to the groups of its modules (for as long as it lives: the pool
// outlives the patch).
class DSPWorkerThread : public PoolWorkerThread, public TrunelGroupListener
{
public:
    DSPWorkerThread(int32_t number, platform::WorkerScheduling& scheduling);

    // GUI thread. Marks the module parallel, writes the worker number into
    // it, listens to its group and lists it (once); returns once no pass
    // reads the former list.
    void addTrunel(Trunel* module);
    // Unlists the module, then (no pass running it any more) marks it not
    // parallel and clears its worker number; the worker goes inactive with
    // its last module.
    void removeTrunel(Trunel* module);
    // A module left its group (deleted, cut): it is unlisted and no longer
    // parallel, so wherever it comes back it runs again. Its worker number
    // stays, and a module coming back to a group with this worker's number
    // is listed again.
    void trunelRemovedFromGroup(Trunel* module);
    void trunelAddedToGroup(Trunel* module);
    // Kinds 0 and 1 go to the two above; the channel kinds are ignored.
    void groupChanged(const TrunelGroupEvent& event) override;
    // GUI thread, when the DSP settings change: logs "<n> DSPWorkerThread",
    // takes the timing as setTiming does and sizes the frame scratch (a new
    // one only for another frame count).
    void prepareTiming(double sampleRate, double blockSize, uint32_t framesPerBlock);
    // Any thread, the audio callback included: resets the loads and sets
    // the factor from counter ticks to block periods. No lock, no
    // allocation, no log.
    void setTiming(double sampleRate, double blockSize);

    // Driving thread: asks for a pass of the stamp and wakes the thread;
    // `now` is the performance counter at the request. Without a core to
    // spare the worker sleeps at once when its pass is over.
    void requestPass(uint64_t stamp, int64_t now, bool coreToSpare = true);
    // Driving thread: returns once no asked-for pass is left; it spins
    // first only with a core to spare.
    void waitForPass(bool coreToSpare = true);

    double getLastLoad() const { return lastLoad.load(std::memory_order_relaxed); }
    double getLoadAverage() const { return loadAverage.load(std::memory_order_relaxed); }
    double getWeight() const { return weight; }
    // GUI thread: the frame scratch the passes are lent.
    uint32_t getFrameScratchCount() const;
    const void* getFrameScratch() const;
    bool isInProAudioClass() const { return priorityState.isInProAudioClass(); }
    // Under the list lock: the unique ids of the listed modules.
    void collectUniqueIds(std::vector<std::string>& ids);
    // Under the list lock: whether the module is listed.
    bool holds(const Trunel* module);

    ~DSPWorkerThread() override;

protected:
    uint32_t run() override;

private:
    // Frame-pointer arrays lent to the pull of a spectral first output.
    struct FrameScratch
    {
        // One entry and no arrays until the first timing.
        FrameScratch() = default;
        explicit FrameScratch(uint32_t count);
        ~FrameScratch();
        FrameScratch(const FrameScratch&) = delete;
        FrameScratch& operator=(const FrameScratch&) = delete;
        uint32_t count = 1;
        float** a = nullptr;
        float** b = nullptr;
    };
    using ModuleList = std::vector<Trunel*>;

    void runPass() override;
    // Under the list lock: takes the module out of the list and publishes it.
    bool unlist(Trunel* module);
    void publishList();

    std::atomic<uint64_t> samplePosition{0};
    std::atomic<double> loadFactor{0.0};
    std::atomic<double> loadAverage{0.0};
    std::atomic<double> lastLoad{0.0};
    double weight = 1.0;
    // The GUI thread's list, under listLock, and the copy the passes read.
    Mutex listLock;
    ModuleList trunels;
    std::atomic<const ModuleList*> passList;
    std::atomic<FrameScratch*> frameScratch;

    ParallelRunner runner;
    // A pass asked for and not yet ended; the driver sleeps on the wake word.
    std::atomic<bool> passOutstanding{false};
    // The driver's spin on the passes (driving thread).
    SpinLength passSpin;
};

class WorkerThread : public PoolWorkerThread
{
public:
    static constexpr uint32_t kQueueCapacity = 256;

    WorkerThread(int32_t number, platform::WorkerScheduling& scheduling);

    // Any thread, the audio thread included: queues the unit for the next
    // pass. No lock, no allocation; with kQueueCapacity units queued the
    // unit is dropped and counted.
    void addWorkUnit(WorkUnit* unit);
    // Any thread: takes the first queued occurrence of the unit out and
    // returns once no pass that began earlier is still under way (at once
    // on the worker's own thread). The worker goes inactive when nothing is
    // left queued.
    void removeWorkUnit(WorkUnit* unit);
    // Any thread, no lock: asks for a pass and wakes the thread.
    void requestPass();
    uint64_t getDroppedWorkUnits() const { return droppedUnits.load(std::memory_order_relaxed); }

protected:
    uint32_t run() override;

private:
    // Runs the units queued when the pass began, each once per time it was
    // queued, in queue order.
    void runPass() override;

    // A bounded queue of many producers and one consumer (the pass). A
    // cell's sequence tells whose turn it is: equal to a position, the cell
    // is free for the producer of that position; one past it, it holds that
    // position's unit. A removed unit leaves a null behind.
    struct Cell
    {
        std::atomic<uint32_t> sequence{0};
        std::atomic<WorkUnit*> unit{nullptr};
    };
    Cell cells[kQueueCapacity];
    std::atomic<uint32_t> head{0};
    std::atomic<uint32_t> tail{0};
    std::atomic<int32_t> queued{0};
    std::atomic<uint64_t> droppedUnits{0};
};

class DSPWorkerThreadPool
{
public:
    DSPWorkerThreadPool();
    // Tests hand in their own scheduling.
    explicit DSPWorkerThreadPool(platform::WorkerScheduling& scheduling);
    // Tells every thread to finish; the threads delete themselves.
    virtual ~DSPWorkerThreadPool();
    DSPWorkerThreadPool(const DSPWorkerThreadPool&) = delete;
    DSPWorkerThreadPool& operator=(const DSPWorkerThreadPool&) = delete;

    // Start-up, once: n DSP workers numbered 0 .. n-1 and the main worker
    // numbered n; returns whether the main worker started.
    bool setNumWorkers(int32_t n);
    int32_t getNumWorkers() const { return numWorkers; }
    // The DSP worker count start-up asks for: a worker per physical core
    // beyond the first, at most 11.
    static int32_t workersForCores(unsigned physicalCores);

    // Driving thread, under the graph lock: wakes every active worker for a
    // pass of the stamp; when none is woken, tells the pull that the calling
    // thread alone pulls for the stamp (Trunel::setOnlyPullerFor).
    void signalWorkers(uint64_t samplePosition);
    // Driving thread, before the graph lock is released: returns once every
    // pass woken by signalWorkers has ended; the cycle's pulls are over.
    void waitForWorkers();
    // End of every cycle: wakes the main worker when it holds work units.
    void runMainWorker(uint64_t samplePosition);
    // Any thread, no lock (the device's first callback, a timer's first
    // cycle): every worker takes the calling thread's scheduling, or the
    // given one, before its next pass.
    void matchCallerPriority();
    void matchPriority(const platform::ThreadScheduling& scheduling);
    // GUI thread, when the DSP settings change: every DSP worker logs its
    // line and sizes its frame scratch for the frame count.
    void prepareTiming(double sampleRate, double blockSize, uint32_t framesPerBlock);
    // From the device's first callback: every DSP worker resets its loads
    // and takes the block period. No lock, no allocation, no log; the frame
    // scratch stays as prepareTiming sized it.
    void setTiming(double sampleRate, double blockSize, uint32_t framesPerBlock);

    bool isAnyWorkerOverloaded() const;
    void getWorkerLoads(std::vector<float>& loads) const;

    // GUI thread. Returns the worker number used, or -1.
    int32_t assignWorker(Trunel* module, int32_t n);
    // Under the graph lock, before a module moves to another worker.
    void removeFromWorker(int32_t n, Trunel* module);
    // Unique id -> worker number of every listed module (the first number
    // wins for an id listed twice).
    void getAssignments(std::map<std::string, int32_t>& assignments);
    void addMIDIDriver(WorkUnit* unit);
    void removeMIDIDriver(WorkUnit* unit);

    // Null when there is no worker of that number.
    DSPWorkerThread* getWorker(int32_t n) const;
    WorkerThread* getMainWorker() const { return mainWorker; }
    double getOverloadLevel() const { return overloadLevel; }

private:
    platform::WorkerScheduling* scheduling;
    int32_t numWorkers = 0;
    std::map<uint32_t, DSPWorkerThread*> workers;
    WorkerThread* mainWorker = nullptr;
    double overloadLevel = 1.0;
    // The cores the process may run on (read when the workers start and
    // when the DSP settings change), and whether the last cycle's threads,
    // the driver's included, fit on them.
    std::atomic<uint32_t> cores{1};
    bool threadsFitCores = true;
};

} // namespace zentor
