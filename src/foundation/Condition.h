#pragma once
// MutexOLD, Condition and Semaphore: the locks that threads sleep on.
//
// MutexOLD is a recursive lock that reports failed system calls in the log.
// Condition adds one manual-reset event: signal() sets it and it stays set
// until a waiter consumes it, so a signal that comes before the wait is kept.
// After a timed-out waitFor() the caller no longer holds the lock.
// Semaphore adds a counter with an optional maximum.

#include "foundation/Lockable.h"

#include <cstdint>
#include <pthread.h>
#include <string>

namespace zentor
{

class MutexOLD : public Lockable
{
public:
    explicit MutexOLD(const std::string& name);
    ~MutexOLD() override;
    MutexOLD(const MutexOLD&) = delete;
    MutexOLD& operator=(const MutexOLD&) = delete;

    bool isValid() const override { return valid == 1; }
    bool lock() override;
    bool tryLock() override;
    bool unlock() override;
    const std::string& getName() const { return name; }

protected:
    std::string name;
    int valid = 0;
    pthread_mutex_t mutex;
};

class Condition : public MutexOLD
{
public:
    explicit Condition(const std::string& name);
    ~Condition() override;

    // Called with the lock held; returns with it held again after the event.
    virtual bool wait();
    // As wait(), giving up after the time-out: false, and the lock released.
    virtual bool waitFor(uint32_t milliseconds);
    virtual bool signal();
    virtual bool broadcast();

private:
    pthread_cond_t event;
    bool eventSet = false;
    bool eventValid = false;
};

class Semaphore : public Condition
{
public:
    // maximum 0 means no maximum.
    Semaphore(const std::string& name, uint64_t initialCount, uint64_t maximum);

    virtual bool acquire();
    virtual bool tryAcquire();
    virtual bool acquireFor(uint32_t milliseconds);
    virtual bool release();
    uint64_t getCount();

private:
    uint64_t count;
    uint64_t maximum;
};

} // namespace zentor
