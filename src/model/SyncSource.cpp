/*
 * Hands a source's time record to its followers as a pointer, so a whole relay chain reads one
 * record without copies. A link has two halves: setSource sets the listener's side, and
 * addListener enters it in the list that the passes walk. Edits to that list wait for the lock,
 * while passes give up when it is taken.
 */
#include "model/SyncSource.h"

#include "foundation/ScopedLock.h"

#include <algorithm>

namespace zentor
{

namespace
{

// Sources are constructed on the GUI thread only.
int nextSourceNumber = 0;

} // namespace

SyncSource::SyncSource() : number(nextSourceNumber++), lock("SS")
{
    position.reset();
}

SyncSource::~SyncSource()
{
    ScopedLock hold(lock);
    // With source null, a listener destroyed later does not call removeListener on this dead
    // object.
    for (SyncListener* listener : listeners)
        listener->source.store(nullptr, std::memory_order_release);
    listeners.clear();
    listenerCount.store(0, std::memory_order_release);
}

void SyncSource::connectListeners()
{
    if (listenerCount.load(std::memory_order_acquire) == 0)
        return;
    ScopedLock hold(lock, ScopedLock::Try);
    if (!hold.isTaken())
        return;
    // A module that follows another source already had that source's record
    // forwarded to its listeners.
    if (owner && owner->getSource())
        return;
    for (SyncListener* listener : listeners)
    {
        listener->followed.store(&position, std::memory_order_release);
        // If B's module follows A and C follows B, C gets the address of A's record here, while
        // its source stays B.
        if (listener->relay)
            listener->relay->forwardPosition(&position);
    }
}

void SyncSource::disconnectListeners()
{
    if (listenerCount.load(std::memory_order_acquire) == 0)
        return;
    ScopedLock hold(lock, ScopedLock::Try);
    if (!hold.isTaken())
        return;
    for (SyncListener* listener : listeners)
    {
        listener->followed.store(nullptr, std::memory_order_release);
        if (listener->relay)
            listener->relay->forwardPosition(nullptr);
    }
}

void SyncSource::forwardPosition(const TimePosition* p)
{
    if (listenerCount.load(std::memory_order_acquire) == 0)
        return;
    ScopedLock hold(lock, ScopedLock::Try);
    if (!hold.isTaken())
        return;
    for (SyncListener* listener : listeners)
    {
        listener->followed.store(p, std::memory_order_release);
        if (listener->relay)
            listener->relay->forwardPosition(p);
    }
}

void SyncSource::addListener(SyncListener* listener)
{
    if (!listener)
        return;
    ScopedLock hold(lock);
    if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
    listenerCount.store(listeners.size(), std::memory_order_release);
}

void SyncSource::removeListener(SyncListener* listener)
{
    ScopedLock hold(lock);
    auto it = std::find(listeners.begin(), listeners.end(), listener);
    // A listener missing from this list keeps its source, which may be another one.
    if (it == listeners.end())
        return;
    listeners.erase(it);
    listenerCount.store(listeners.size(), std::memory_order_release);
    listener->source.store(nullptr, std::memory_order_release);
}

SyncListener::~SyncListener()
{
    if (SyncSource* followed = getSource())
        followed->removeListener(this);
}

void SyncListener::setSource(SyncSource* s)
{
    if (SyncSource* followed = getSource())
        followed->removeListener(this);
    // Must come after the removal, which sets source to null. Passing the source already followed
    // also takes the listener off its list, so it has to be added again.
    source.store(s, std::memory_order_release);
}

} // namespace zentor
