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
// Reads are counted in one of two slots chosen by an epoch; a change flips
// the epoch twice and each time waits for the slot new reads no longer enter.

#include "foundation/Mutex.h"
#include "foundation/ScopedLock.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace zentor
{

template <class T> class PublishedCopy
{
public:
    explicit PublishedCopy(const std::string& lockName, T initial = T())
        : lock(lockName), current(new T(std::move(initial)))
    {
    }
    ~PublishedCopy() { delete current.load(); }
    PublishedCopy(const PublishedCopy&) = delete;
    PublishedCopy& operator=(const PublishedCopy&) = delete;

    // edit(T&) changes a copy, which then replaces the value. Any thread
    // that is not reading this value.
    template <class Edit> void change(Edit&& edit)
    {
        ScopedLock hold(lock);
        auto* next = new T(*current.load());
        edit(*next);
        publish(next);
    }

    // The value as it stands while the reader lives. Lock-free and
    // allocation-free.
    class Reader
    {
    public:
        explicit Reader(const PublishedCopy& copy)
            : count(copy.readers[copy.epoch.load() & 1u]), value((count.fetch_add(1), copy.current.load()))
        {
        }
        ~Reader() { count.fetch_sub(1); }
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

        const T& operator*() const { return *value; }
        const T* operator->() const { return value; }

    private:
        std::atomic<int>& count;
        const T* value;
    };

private:
    // Caller holds the lock.
    void publish(T* next)
    {
        const T* old = current.exchange(next);
        for (int flip = 0; flip < 2; ++flip)
        {
            std::atomic<int>& draining = readers[epoch.fetch_add(1) & 1u];
            for (int spins = 0; draining.load() != 0; ++spins)
            {
                if (spins < 64)
                    std::this_thread::yield();
                else
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        }
        delete old;
    }

    Mutex lock;
    std::atomic<T*> current;
    std::atomic<unsigned> epoch{0};
    mutable std::atomic<int> readers[2] = {{0}, {0}};
};

} // namespace zentor
