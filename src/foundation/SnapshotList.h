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
// The copies are published through foundation/EpochPublication.h.

#include "foundation/EpochPublication.h"
#include "foundation/Mutex.h"
#include "foundation/ScopedLock.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zentor
{

template <class T> class SnapshotList
{
public:
    explicit SnapshotList(const std::string& lockName) : lock(lockName) {}
    SnapshotList(const SnapshotList&) = delete;
    SnapshotList& operator=(const SnapshotList&) = delete;

    // Appends item (also when it is already listed). Any thread but a walker.
    void append(T* item)
    {
        ScopedLock hold(lock);
        auto* next = new Items(copyItems());
        next->push_back(item);
        current.replace(next);
    }

    // Removes the first occurrence of item, keeping the order of the rest;
    // false when it is not listed.
    bool removeFirst(T* item)
    {
        ScopedLock hold(lock);
        const Items* now = current.latest();
        if (!now)
            return false;
        auto found = std::find(now->begin(), now->end(), item);
        if (found == now->end())
            return false;
        auto* next = new Items(*now);
        next->erase(next->begin() + (found - now->begin()));
        current.replace(next);
        return true;
    }

    void clear()
    {
        ScopedLock hold(lock);
        current.replace(nullptr);
    }

    // Calls visit(item) for every item in list order. Lock-free and
    // allocation-free: safe on the processing thread.
    template <class Visit> void forEach(Visit&& visit) const
    {
        typename Publication::Read items(current);
        if (!items.get())
            return;
        for (T* item : *items)
            visit(item);
    }

    size_t size() const
    {
        typename Publication::Read items(current);
        return items.get() ? items->size() : 0;
    }

    Mutex& getLock() { return lock; }

private:
    using Items = std::vector<T*>;
    using Publication = EpochPublication<Items>;

    Items copyItems() const
    {
        const Items* now = current.latest();
        return now ? *now : Items();
    }

    Mutex lock;
    Publication current;
};

} // namespace zentor
