// Claiming a cycle stamp: the threads that pull, waiting for a module that
// another thread holds, and the circles of such waits (TrunelPull.cpp).

#include "model/pull/TrunelPullSteps.h"

namespace zentor
{

using namespace pullpath;

namespace
{

// More holders than threads can exist only while the chain changes under us.
constexpr int kLongestWaitChain = 64;

// A module claimed by a thread that has not yet written itself as holder.
const PullThread kHolderNotYetKnown{};

// How long one sleep of a waiter lasts at most before it looks again.
constexpr uint32_t kSleepSliceMicroseconds = 1000;

} // namespace

// --- Claiming a stamp ---

__thread PullThread pullpath::currentPullThread{};

const bool pullpath::lightReleases = platform::processBarrierAvailable();

void Trunel::setParallelProcessing(bool on)
{
    countParallel(pull.parallel.exchange(on, std::memory_order_acq_rel), on);
    pullGraphChanged();
}

void ParallelRunner::attachCurrentThread()
{
    thread.store(&currentPullThread, std::memory_order_release);
}

void Trunel::setOnlyPullerFor(CycleStamp stamp)
{
    currentPullThread.aloneForInverted = ~stamp;
}

bool Trunel::isOnlyPullerFor(CycleStamp stamp)
{
    return currentPullThread.aloneFor() == stamp;
}

void Trunel::setCoreToSpare(bool spare)
{
    currentPullThread.noCoreToSpare = !spare;
}

void Trunel::notifyOutputWaiters()
{
    pull.outputSequence.fetch_add(1, std::memory_order_seq_cst);
    if (pull.outputWaiters.load(std::memory_order_seq_cst) > 0)
        platform::wakeWordWaiters(pull.outputSequence);
}

const void* Trunel::pendingHolder(CycleStamp stamp) const
{
    if (const void* claimedBy = pull.holder.load(std::memory_order_seq_cst))
        return claimedBy;
    if (!pull.parallel.load(std::memory_order_acquire) ||
        pull.lastStamp.load(std::memory_order_acquire) == stamp)
        return nullptr;
    const ParallelRunner* runner = pull.parallelRunner.load(std::memory_order_acquire);
    if (!runner || !runner->isPassPending(stamp))
        return nullptr;
    const void* thread = runner->getThread();
    return thread ? thread : &kHolderNotYetKnown;
}

bool Trunel::findWaitCircle(const void* self, CycleStamp stamp, const void*& breaker) const
{
    // Follow holder -> module it waits for -> holder ...; reaching this
    // thread again closes a circle in which nobody would ever go on.
    const Trunel* module = this;
    const void* lowest = self;
    for (int step = 0; step < kLongestWaitChain && module; ++step)
    {
        const void* pending = module->pendingHolder(stamp);
        if (!pending || pending == &kHolderNotYetKnown)
            return false;
        if (pending == self)
        {
            breaker = lowest;
            return true;
        }
        lowest = std::min(lowest, pending, std::less<const void*>());
        module = static_cast<const PullThread*>(pending)->waitingFor.load(std::memory_order_seq_cst);
    }
    return false;
}

void Trunel::waitForOutputs(CycleStamp stamp)
{
    PullThread* self = &currentPullThread;
    const void* pending = pendingHolder(stamp);
    if (!pending || pending == self)
        return; // ready, or a loop back to a module this thread is running
    self->waitingFor.store(this, std::memory_order_seq_cst);
    // In a circle exactly one thread goes on with the outputs as they stand,
    // the one of lowest address; the others wait for real outputs, so no
    // thread reads a buffer that another is writing. A thread that sees the
    // circle first wakes the one that is to go on.
    auto mustWait = [&]
    {
        const void* current = pendingHolder(stamp);
        if (!current || current == self)
            return false;
        const void* breaker = nullptr;
        if (!findWaitCircle(self, stamp, breaker))
            return true;
        if (breaker == self)
            return false;
        if (const Trunel* awaited = static_cast<const PullThread*>(breaker)->waitingFor.load())
            const_cast<Trunel*>(awaited)->notifyOutputWaiters();
        return true;
    };

    // Without a core to spare the spin would hold up the thread with the
    // work; with one, the spin lasts as long as the last waits needed.
    const bool spins = !self->noCoreToSpare;
    const int64_t begin = platform::performanceCounter();
    const int64_t spinEnd = begin + (spins ? self->waitSpin.next() : 0);
    bool waiting = mustWait();
    while (waiting && platform::performanceCounter() < spinEnd)
    {
        cpuRelax();
        waiting = mustWait();
    }
    while (waiting)
    {
        pull.outputWaiters.fetch_add(1, std::memory_order_seq_cst);
        const uint32_t seen = pull.outputSequence.load(std::memory_order_seq_cst);
        // Every thread's store and load of a release now lie on one side
        // of this: a release not yet seen here sees this waiter counted.
        if (lightReleases)
            platform::processBarrier();
        waiting = mustWait();
        if (waiting)
            platform::waitWhileWordEquals(pull.outputSequence, seen, kSleepSliceMicroseconds);
        pull.outputWaiters.fetch_sub(1, std::memory_order_seq_cst);
    }
    self->waitingFor.store(nullptr, std::memory_order_seq_cst);
    if (spins)
        self->waitSpin.record(platform::performanceCounter() - begin);
}

} // namespace zentor
