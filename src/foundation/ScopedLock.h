#pragma once
// Holds a lock for the length of a scope; unlocks only what it took.

#include "foundation/Lockable.h"

namespace zentor
{

class ScopedLock
{
public:
    enum Mode
    {
        Wait,
        Try
    };

    explicit ScopedLock(Lockable& lock, Mode mode = Wait)
        : lockable(&lock), taken(mode == Try ? lock.tryLock() : lock.lock())
    {
    }
    ~ScopedLock()
    {
        if (taken)
            lockable->unlock();
    }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

    bool isTaken() const { return taken; }

private:
    Lockable* lockable;
    bool taken;
};

} // namespace zentor
