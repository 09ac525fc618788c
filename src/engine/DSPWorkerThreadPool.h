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
// Locks: "DSPWT" and "WT" are the events the threads sleep on; "DSWTM" guards
// a DSP worker's module list and is held for its whole pass; "WTM" guards
// the main worker's queue only while it is copied, so work units may be
// queued from the audio thread.

#include "foundation/Condition.h"
#include "foundation/Mutex.h"
#include "foundation/ThreadDetached.h"
#include "model/MIDIEventBuffer.h"
#include "model/ParallelRunner.h"
#include "model/TrunelGroupListener.h"
#include "platform/threads/WorkerScheduling.h"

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

// What both kinds of worker share: the event the thread sleeps on, the lock
// of its list, its number, and the finish, pass and priority requests.
class PoolWorkerThread : public ThreadDetached
{
public:
    // Any thread: wakes the worker, which takes the scheduling before its
    // next pass.
    void requestPriority(const platform::ThreadScheduling& wanted);
    void requestFinish();
    bool isActive() const { return active.load(std::memory_order_acquire); }
    int32_t getNumber() const { return number; }
    bool isPriorityRequestPending() const { return priorityState.requested.load(std::memory_order_acquire); }

protected:
    PoolWorkerThread(int32_t number, platform::WorkerScheduling& scheduling, const std::string& wakeName,
                     const std::string& listLockName);

    // On the worker's thread until a finish is asked for: sleeps until woken,
    // takes a requested priority, then runs a pass when one is asked for.
    void serveRequests();
    virtual void runPass() = 0;
    // On the worker's thread: sets the flush bits where the processor wants
    // them and says whether it did; the second puts the saved word back.
    bool startFlushingDenormals();
    void stopFlushingDenormals(bool started);

    Condition wake;
    std::atomic<bool> active{false};
    std::atomic<bool> finishRequested{false};
    std::atomic<bool> processRequested{false};
    WorkerPriority priorityState;
    Mutex listLock;
    uint32_t savedFloatControl = 0;
    int32_t number;
};

// Listens to the groups of its modules (for as long as it lives: the pool
// outlives the patch).
class DSPWorkerThread : public PoolWorkerThread, public TrunelGroupListener
{
public:
    DSPWorkerThread(int32_t number, platform::WorkerScheduling& scheduling);

    // GUI thread. Marks the module parallel, writes the worker number into
    // it, listens to its group and lists it (once); waits while a pass runs.
    void addTrunel(Trunel* module);
    // Unlists the module, marks it not parallel and clears its worker
    // number; the worker goes inactive with its last module.
    void removeTrunel(Trunel* module);
    // A module left its group (deleted, cut): it is unlisted and no longer
    // parallel, so wherever it comes back it runs again. Its worker number
    // stays, and a module coming back to a group with this worker's number
    // is listed again.
    void trunelRemovedFromGroup(Trunel* module);
    void trunelAddedToGroup(Trunel* module);
    // Kinds 0 and 1 go to the two above; the channel kinds are ignored.
    void groupChanged(const TrunelGroupEvent& event) override;
    // Resets the loads and sizes the frame scratch. From the device's first
    // callback, before processing resumes.
    void setTiming(double sampleRate, double blockSize, uint32_t framesPerBlock);

    // Driving thread: asks for a pass of the stamp and wakes the thread.
    void requestPass(uint64_t stamp);
    // Driving thread: returns once no asked-for pass is left.
    void waitForPass();

    double getLastLoad() const { return lastLoad.load(std::memory_order_relaxed); }
    double getLoadAverage() const { return loadAverage.load(std::memory_order_relaxed); }
    double getWeight() const { return weight; }
    uint32_t getFrameScratchCount() const { return frameScratchCount; }
    bool isInProAudioClass() const { return priorityState.isInProAudioClass(); }
    const void* getFrameScratch() const { return frameScratchA; }
    // Under the list lock: the unique ids of the listed modules.
    void collectUniqueIds(std::vector<std::string>& ids);
    // Under the list lock: whether the module is listed.
    bool holds(const Trunel* module);

    ~DSPWorkerThread() override;

protected:
    uint32_t run() override;

private:
    void runPass() override;
    bool unlist(Trunel* module);
    void freeFrameScratch();

    std::atomic<uint64_t> samplePosition{0};
    double loadFactor = 0.0;
    std::atomic<double> loadAverage{0.0};
    MIDIEventBuffer scratchEvents;
    std::atomic<double> lastLoad{0.0};
    double weight = 1.0;
    std::vector<Trunel*> trunels;
    // Frame-pointer arrays lent to the pull of a spectral first output.
    float** frameScratchA = nullptr;
    float** frameScratchB = nullptr;
    uint32_t frameScratchCount = 1;

    ParallelRunner runner;
    // A pass asked for and not yet ended; the driver sleeps on passSequence.
    std::atomic<bool> passOutstanding{false};
    std::atomic<uint32_t> passSequence{0};
    std::atomic<int32_t> passWaiters{0};
};

class WorkerThread : public PoolWorkerThread
{
public:
    WorkerThread(int32_t number, platform::WorkerScheduling& scheduling);

    // Any thread, the audio thread included (the list reserves room).
    void addWorkUnit(WorkUnit* unit);
    void removeWorkUnit(WorkUnit* unit);
    void requestPass();

protected:
    uint32_t run() override;

private:
    // Runs the queued work units once, off the list lock.
    void runPass() override;

    std::vector<WorkUnit*> units;
    std::vector<WorkUnit*> running;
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
    // pass of the stamp.
    void signalWorkers(uint64_t samplePosition);
    // Driving thread, before the graph lock is released: returns once every
    // pass woken by signalWorkers has ended.
    void waitForWorkers();
    // End of every cycle: wakes the main worker when it holds work units.
    void runMainWorker(uint64_t samplePosition);
    // From the device's first callback: every worker takes the calling
    // thread's scheduling.
    void matchCallerPriority();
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
};

} // namespace zentor
