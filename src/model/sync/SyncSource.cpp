/*
 * Links sources of time positions to their listeners and passes the record along as a pointer.
 * connectListeners offers the source's own position, forwardPosition one from upstream and
 * disconnectListeners null; all three meet in handOn, which stores the pointer in each listener
 * and goes on through forwardPosition into relays that have followers. Edits to the links note a
 * link change, which makes handOn repeat a hand-on it would otherwise skip.
 */
#include "model/sync/SyncSource.h"

#include "foundation/ScopedLock.h"
#include "model/sync/SyncSourceManager.h"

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

// Clears each listener's source directly, since removeListener would erase from the list this loop
// walks.
SyncSource::~SyncSource()
{
    ScopedLock hold(lock);
    for (SyncListener* listener : listeners)
        listener->storeSource(nullptr);
    listeners.clear();
    listenerCount.store(0, std::memory_order_release);
    if (SyncListener* listener = relayingListener.load(std::memory_order_acquire))
    {
        // The flag goes off before the pointer, as handOn tests the flag first and only then reads
        // relay.
        listener->relayFollowed.store(false, std::memory_order_release);
        listener->relay = nullptr;
    }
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
    handOn(&position);
}

void SyncSource::disconnectListeners()
{
    if (listenerCount.load(std::memory_order_acquire) == 0)
        return;
    ScopedLock hold(lock, ScopedLock::Try);
    if (!hold.isTaken())
        return;
    // Handing on null also leaves handedOwn false, so the next connectListeners that gets through
    // gives out position again.
    handOn(nullptr);
}

void SyncSource::forwardPosition(const TimePosition* p)
{
    if (listenerCount.load(std::memory_order_acquire) == 0)
        return;
    ScopedLock hold(lock, ScopedLock::Try);
    if (!hold.isTaken())
        return;
    handOn(p);
}

void SyncSource::handOn(const TimePosition* p)
{
    // The listeners' fields are asked for a few listeners ahead: one after
    // another, they would be waited for one at a time.
    constexpr size_t kLookAhead = 4;
    const bool own = p == &position;
    // Read before the loops: a link change noted while they run leaves handedChanges behind the
    // count, so the next pass is not skipped.
    const auto changes = uint32_t(SyncSourceManager::linkChangeCount());
    // Listeners hold a pointer to position, so new contents reach them without another store. Only
    // the source's own record is skipped; a forwarded or null one goes out each time.
    if (own && handedOwn && changes == handedChanges)
        return;
    const size_t count = listeners.size();
    SyncListener* const* list = listeners.data();
    const auto give = [p](SyncListener* listener)
    {
        listener->followed.store(p, std::memory_order_release);
        if (listener->relayFollowed.load(std::memory_order_acquire))
            if (SyncSource* relay = listener->relay)
                relay->forwardPosition(p);
    };
    // While kLookAhead listeners follow, the look-ahead needs no bounds.
    size_t i = 0;
    // With six listeners this loop serves 0 and 1 while prefetching 4 and 5, and the next loop
    // serves 2 to 5. With four or fewer, only the next loop runs.
    for (; i + kLookAhead < count; ++i)
    {
        __builtin_prefetch(&list[i + kLookAhead]->followed, 1);
        give(list[i]);
    }
    for (; i < count; ++i)
        give(list[i]);
    handedOwn = own;
    handedChanges = changes;
}

void SyncSource::addListener(SyncListener* listener)
{
    if (!listener)
        return;
    ScopedLock hold(lock);
    if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
    listenerCount.store(listeners.size(), std::memory_order_release);
    tellRelayingListener();
    SyncSourceManager::noteLinkChange();
}

void SyncSource::removeListener(SyncListener* listener)
{
    ScopedLock hold(lock);
    auto it = std::find(listeners.begin(), listeners.end(), listener);
    if (it == listeners.end())
        return;
    listeners.erase(it);
    listenerCount.store(listeners.size(), std::memory_order_release);
    tellRelayingListener();
    listener->storeSource(nullptr);
    SyncSourceManager::noteLinkChange();
}

void SyncSource::hookRelayingListener(SyncListener* listener)
{
    ScopedLock hold(lock, ScopedLock::Try);
    relayingListener.store(listener, std::memory_order_release);
    // When the lock is busy the follower list cannot be read, so the flag is set to true: at worst
    // a pass calls forwardPosition, which returns at a zero listenerCount.
    if (hold.isTaken())
        tellRelayingListener();
    else
        listener->relayFollowed.store(true, std::memory_order_release); // the pass looks for itself
    SyncSourceManager::noteLinkChange();
}

void SyncSource::unhookRelayingListener(SyncListener* listener)
{
    SyncListener* expected = listener;
    // Clears the hook only if it still names this listener, so that a later hook by another one
    // survives.
    relayingListener.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
    listener->relayFollowed.store(false, std::memory_order_release);
    SyncSourceManager::noteLinkChange();
}

void SyncSource::tellRelayingListener()
{
    if (SyncListener* listener = relayingListener.load(std::memory_order_acquire))
        listener->relayFollowed.store(!listeners.empty(), std::memory_order_release);
}

SyncListener::~SyncListener()
{
    if (SyncSource* followed = getSource())
        followed->removeListener(this);
    if (relay)
        relay->unhookRelayingListener(this);
}

void SyncListener::setSource(SyncSource* s)
{
    if (SyncSource* followed = getSource())
        followed->removeListener(this);
    storeSource(s);
}

void SyncListener::mirrorFollowing(std::atomic<bool>* word)
{
    followingWord = word;
    if (word)
        word->store(getSource() != nullptr, std::memory_order_release);
    SyncSourceManager::noteLinkChange();
}

void SyncListener::setRelaySource(SyncSource* s)
{
    if (s == relay)
        return;
    // Unhooking comes first because it sets relayFollowed to false; done after the hook, it would
    // wipe out what the new relay reported.
    if (relay)
        relay->unhookRelayingListener(this);
    relay = s;
    if (s)
        s->hookRelayingListener(this);
}

void SyncListener::storeSource(SyncSource* s)
{
    // The word first: a block that sees it set reads the source.
    if (followingWord)
        followingWord->store(s != nullptr, std::memory_order_release);
    source.store(s, std::memory_order_release);
    // A mark set while the word said otherwise is not to be trusted.
    SyncSourceManager::noteLinkChange();
}

} // namespace zentor
