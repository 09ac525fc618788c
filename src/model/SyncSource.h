#pragma once
// Sync sources and their followers.
//
// A SyncSource produces one TimePosition per block; a SyncListener follows at
// most one source and reads that source's record through a pointer the source
// sets in each per-block pass. A module that is both listener and source
// relays: while it follows a source, its own followers get the followed
// source's record (forwardPosition walks down the chain); while it follows
// nothing, they get its own record.
//
// Lock order: the manager's "SSMSrcs", then the "SS" of the source being
// updated, then the "SS" of each source down the relay chain. The per-block
// pass runs on the processing thread and only try-locks: when the GUI thread
// holds a source's lock, that source's followers keep the pointers of the
// previous block. Linking, unlinking and construction run on the GUI thread.

#include "foundation/Mutex.h"
#include "foundation/NamedObject.h"
#include "foundation/TimePosition.h"
#include "model/Contextual.h"

#include <atomic>
#include <string>
#include <vector>

namespace zentor
{

class SyncListener;

class SyncSource : public virtual NamedObject, public virtual Contextual
{
public:
    SyncSource();
    // Clears `source` in every listener still following this source.
    ~SyncSource() override;
    SyncSource(const SyncSource&) = delete;
    SyncSource& operator=(const SyncSource&) = delete;

    // The per-block pass, processing thread. A derived source fills `position`,
    // calls position.update and then this base, which hands the record to the
    // listeners (unless the owning module follows another source).
    virtual void connectListeners();
    // The owning module's unique id (for a module, the same text as its
    // ParameterSource::getUID, so one override answers both).
    virtual const std::string& getUID() const = 0;
    // Sets every listener's position to null (down the relay chain too).
    virtual void disconnectListeners();

    // GUI thread. Appends unless present; the listener's fields are not touched.
    void addListener(SyncListener* listener);
    // GUI thread. Removes the listener and, only if it was there, clears its source.
    void removeListener(SyncListener* listener);
    // Without locking; GUI thread.
    const std::vector<SyncListener*>& getListeners() const { return listeners; }

    // Hands p to every listener and down their relays; processing thread.
    void forwardPosition(const TimePosition* p);

    // The listener part of the owning module, when that module can follow a source.
    void setOwner(SyncListener* newOwner) { owner = newOwner; }
    SyncListener* getOwner() const { return owner; }
    // Process-wide construction number, shown as "m<number>" on the canvas.
    int getNumber() const { return number; }

    // This source's own record.
    const TimePosition& getTimePosition() const { return position; }

protected:
    // Written by the derived source each block before the base pass.
    TimePosition position;

private:
    std::vector<SyncListener*> listeners;
    // The size of listeners, written under the lock: a pass over a source
    // that nobody follows returns without it.
    std::atomic<size_t> listenerCount{0};
    int number;
    Mutex lock;
    SyncListener* owner = nullptr;
};

class SyncListener : public virtual Contextual
{
public:
    SyncListener() = default;
    // Leaves the followed source's list.
    ~SyncListener() override;
    SyncListener(const SyncListener&) = delete;
    SyncListener& operator=(const SyncListener&) = delete;

    // Leaves the current source's list, then follows s. The caller adds the
    // listener to s (SyncSource::addListener). GUI thread.
    void setSource(SyncSource* s);
    // Forgets the source only; the caller removes the listener from its list.
    void clearSource() { source.store(nullptr, std::memory_order_release); }
    SyncSource* getSource() const { return source.load(std::memory_order_acquire); }

    // The module's own source part, for a module that relays.
    void setRelaySource(SyncSource* s) { relay = s; }
    SyncSource* getRelaySource() const { return relay; }

    // The record handed over by the last pass; may be null or, after
    // unlinking, the old record. Use it only while getSource() is not null.
    const TimePosition* getPosition() const { return followed.load(std::memory_order_acquire); }

private:
    friend class SyncSource;

    std::atomic<SyncSource*> source{nullptr};
    // Named apart from SyncSource::position, as relaying modules derive from both.
    std::atomic<const TimePosition*> followed{nullptr};
    SyncSource* relay = nullptr;
};

} // namespace zentor
