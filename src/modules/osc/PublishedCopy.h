#pragma once
// A value that threads which change it replace as a whole and other threads
// read without a lock.
//
// A change copies the current value, edits the copy and publishes it with
// one atomic swap, under a named Mutex that keeps changes in order; it then
// waits until no read that may still see the old copy is running and frees
// it. A read takes no lock and allocates nothing, so the processing thread
// can read every block while the GUI or OSC thread changes the value; it
// never sees a half-replaced text or list. A thread must not change the
// value while it reads it (the change would wait for its own read).
//
// The copies are published through foundation/EpochPublication.h.

#include "foundation/EpochPublication.h"
#include "foundation/Mutex.h"
#include "foundation/ScopedLock.h"

#include <string>
#include <utility>

namespace zentor
{

template <class T> class PublishedCopy
{
public:
    explicit PublishedCopy(const std::string& lockName, T initial = T())
        : lock(lockName), current(new T(std::move(initial)))
    {
    }
    PublishedCopy(const PublishedCopy&) = delete;
    PublishedCopy& operator=(const PublishedCopy&) = delete;

    // edit(T&) changes a copy, which then replaces the value. Any thread
    // that is not reading this value.
    template <class Edit> void change(Edit&& edit)
    {
        ScopedLock hold(lock);
        auto* next = new T(*current.latest());
        edit(*next);
        current.replace(next);
    }

    // The value as it stands while the reader lives. Lock-free and
    // allocation-free.
    class Reader
    {
    public:
        explicit Reader(const PublishedCopy& copy) : read(copy.current) {}

        const T& operator*() const { return *read; }
        const T* operator->() const { return read.get(); }

    private:
        typename EpochPublication<T>::Read read;
    };

private:
    Mutex lock;
    EpochPublication<T> current;
};

} // namespace zentor
