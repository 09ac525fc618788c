#pragma once
// A list of pointers that one kind of thread changes and another walks.
//
// Changes (append, remove, clear) run under a named Mutex, build a new copy
// of the list, publish it with one atomic swap and then wait until no walk
// that may still see the old copy is running before freeing it. Walking takes
// no lock and allocates nothing, so the processing thread can walk the list
// every block while the GUI thread edits it; once a change returns, no walk
// sees the old list any more. A walker must not change the list it walks
// (the change would wait for its own walk).
//
// Walks are counted in one of two slots chosen by an epoch. A change flips
// the epoch twice and each time waits for the slot that new walks no longer
// enter, so back-to-back walks never starve it.

#include "foundation/Mutex.h"
#include "foundation/ScopedLock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace zentor
{

template <class T> class SnapshotList
{
public:
    explicit SnapshotList(const std::string& lockName) : lock(lockName) {}
    ~SnapshotList() { delete current.load(); }
    SnapshotList(const SnapshotList&) = delete;
    SnapshotList& operator=(const SnapshotList&) = delete;

    // Appends item (also when it is already listed). Any thread but a walker.
    void append(T* item)
    {
        ScopedLock hold(lock);
        auto* next = new Items(copyItems());
        next->push_back(item);
        publish(next);
    }

    // Removes the first occurrence of item, keeping the order of the rest;
    // false when it is not listed.
    bool removeFirst(T* item)
    {
        ScopedLock hold(lock);
        const Items* now = current.load();
        if (!now)
            return false;
        auto found = std::find(now->begin(), now->end(), item);
        if (found == now->end())
            return false;
        auto* next = new Items(*now);
        next->erase(next->begin() + (found - now->begin()));
        publish(next);
        return true;
    }

    void clear()
    {
        ScopedLock hold(lock);
        publish(nullptr);
    }

    // Calls visit(item) for every item in list order. Lock-free and
    // allocation-free: safe on the processing thread.
    template <class Visit> void forEach(Visit&& visit) const
    {
        WalkGuard guard(*this);
        const Items* items = current.load();
        if (!items)
            return;
        for (T* item : *items)
            visit(item);
    }

    size_t size() const
    {
        WalkGuard guard(*this);
        const Items* items = current.load();
        return items ? items->size() : 0;
    }

    Mutex& getLock() { return lock; }

private:
    using Items = std::vector<T*>;

    struct WalkGuard
    {
        explicit WalkGuard(const SnapshotList& list) : count(list.walkers[list.epoch.load() & 1u])
        {
            count.fetch_add(1);
        }
        ~WalkGuard() { count.fetch_sub(1); }
        std::atomic<int>& count;
    };

    Items copyItems() const
    {
        const Items* now = current.load();
        return now ? *now : Items();
    }

    // Caller holds the lock.
    void publish(Items* next)
    {
        const Items* old = current.exchange(next);
        // A walk that began before the swap may still read the old copy; it
        // is counted in one of the two slots.
        for (int flip = 0; flip < 2; ++flip)
        {
            std::atomic<int>& draining = walkers[epoch.fetch_add(1) & 1u];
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
    std::atomic<Items*> current{nullptr};
    std::atomic<unsigned> epoch{0};
    mutable std::atomic<int> walkers[2] = {{0}, {0}};
};

} // namespace zentor
