/*
 * Builds a recursive pthread lock, an event on top of it and a counting semaphore on top of the
 * event. The event is a flag guarded by the inherited mutex: signalling sets it under the lock,
 * and a waiter sleeps until it is set, clears it and returns still holding the lock. The semaphore
 * guards its count with the same lock and waits for the event while the count is zero. A failed
 * timed wait has already released the lock but a failed plain wait has not, so acquire() unlocks
 * after a failure and acquireFor() does not.
 */
#include "foundation/Condition.h"

#include "foundation/Log.h"
#include "foundation/RealtimeSection.h"

#include <cerrno>
#include <ctime>

namespace zentor
{

namespace
{
void reportFailure(const char* what, int code, const std::string& name)
{
    logErrorLine() << what << " failed with " << code << " for " << name;
}
} // namespace

MutexOLD::MutexOLD(const std::string& name) : name(name)
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // Semaphore calls signal() while it holds the lock, and signal() locks again; a non-recursive
    // mutex would deadlock there.
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    int rc = pthread_mutex_init(&mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    if (rc != 0)
        reportFailure("CreateMutex", rc, name);
    else
        valid = 1;
}

MutexOLD::~MutexOLD()
{
    if (valid)
        pthread_mutex_destroy(&mutex);
}

bool MutexOLD::lock()
{
    noteBlockingLock("MutexOLD::lock", name);
    int rc = pthread_mutex_lock(&mutex);
    if (rc != 0)
    {
        reportFailure("WaitForSingleObject", rc, name);
        return false;
    }
    return true;
}

bool MutexOLD::tryLock()
{
    int rc = pthread_mutex_trylock(&mutex);
    if (rc == 0)
        return true;
    // EBUSY only means that another thread holds the lock, so it is not logged.
    if (rc != EBUSY)
        reportFailure("WaitForSingleObject", rc, name);
    return false;
}

bool MutexOLD::unlock()
{
    int rc = pthread_mutex_unlock(&mutex);
    if (rc != 0)
    {
        reportFailure("ReleaseMutex", rc, name);
        return false;
    }
    return true;
}

Condition::Condition(const std::string& name) : MutexOLD(name)
{
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    // Must be the clock waitFor() reads for its deadline; being monotonic, it also keeps changes
    // of the system time from altering the wait.
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    int rc = pthread_cond_init(&event, &attr);
    pthread_condattr_destroy(&attr);
    if (rc != 0)
        reportFailure("CreateEvent", rc, name);
    else
        eventValid = true;
}

Condition::~Condition()
{
    if (eventValid)
        pthread_cond_destroy(&event);
}

// Hold the lock exactly once when calling: the condition wait may not release a recursive mutex
// locked more deeply, and then no signaller could get in.
bool Condition::wait()
{
    noteBlockingLock("Condition::wait", name);
    // An event set earlier skips the sleep, and a wake-up without an event goes back to it.
    while (!eventSet)
    {
        int rc = pthread_cond_wait(&event, &mutex);
        if (rc != 0)
        {
            reportFailure("WaitForMultipleObjects", rc, name);
            eventSet = false;
            return false;
        }
    }
    eventSet = false;
    return true;
}

bool Condition::waitFor(uint32_t milliseconds)
{
    noteBlockingLock("Condition::waitFor", name);
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    // The nanoseconds must stay below one second or the timed wait rejects the deadline. 1500 ms
    // from 10.7 s gives 11 s and 1200000000 ns, carried to 12 s and 200000000 ns.
    if (deadline.tv_nsec >= 1000000000L)
    {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    while (!eventSet)
    {
        int rc = pthread_cond_timedwait(&event, &mutex, &deadline);
        if (rc == ETIMEDOUT)
        {
            // The event may have been set after the time ran out but before this thread had the
            // mutex back; that counts as success.
            if (eventSet)
                break;
            pthread_mutex_unlock(&mutex);
            return false;
        }
        if (rc != 0)
        {
            reportFailure("WaitForMultipleObjects", rc, name);
            eventSet = false;
            pthread_mutex_unlock(&mutex);
            return false;
        }
    }
    eventSet = false;
    return true;
}

bool Condition::signal()
{
    noteBlockingLock("Condition::signal", name);
    pthread_mutex_lock(&mutex);
    eventSet = true;
    pthread_cond_signal(&event);
    pthread_mutex_unlock(&mutex);
    return true;
}

bool Condition::broadcast()
{
    noteBlockingLock("Condition::broadcast", name);
    pthread_mutex_lock(&mutex);
    eventSet = true;
    pthread_cond_broadcast(&event);
    pthread_mutex_unlock(&mutex);
    return true;
}

Semaphore::Semaphore(const std::string& name, uint64_t initialCount, uint64_t maximum)
    : Condition(name), count(initialCount), maximum(maximum)
{
}

bool Semaphore::acquire()
{
    if (!lock())
        return false;
    // The count is tested again after each wake, because tryAcquire() can take a count and leave
    // its event set.
    while (count == 0)
    {
        if (!wait())
        {
            unlock();
            return false;
        }
    }
    --count;
    if (count > 0)
        signal(); // the event wakes one waiter; pass what is left on
    unlock();
    return true;
}

bool Semaphore::tryAcquire()
{
    if (!lock())
        return false;
    bool taken = count > 0;
    if (taken)
        --count;
    unlock();
    return taken;
}

bool Semaphore::acquireFor(uint32_t milliseconds)
{
    if (!lock())
        return false;
    while (count == 0)
    {
        if (!waitFor(milliseconds))
            return false; // the lock was given up with the time-out
    }
    --count;
    if (count > 0)
        signal();
    unlock();
    return true;
}

bool Semaphore::release()
{
    if (!lock())
        return false;
    // At the maximum the release is refused: the count stays as it is and nobody is woken.
    if (maximum != 0 && count >= maximum)
    {
        unlock();
        return false;
    }
    ++count;
    signal();
    unlock();
    return true;
}

uint64_t Semaphore::getCount()
{
    lock();
    uint64_t value = count;
    unlock();
    return value;
}

} // namespace zentor
