#pragma once
// Sync sources and their followers.
//
// A SyncSource produces one TimePosition per block; a SyncListener follows at
// most one source and reads that source's record through a pointer the source
// sets in each per-block pass. A module that is both listener and source
// relays: while it follows a source, its own followers get the followed
// source's record (forwardPosition walks down the chain); while it follows
// nothing, they get its own record. A pass over the listeners forwards only
// to a relay that has followers, as its listener part records
// (relayFollowed), so that a relay nobody follows costs the pass none of its
// source part's lines.
//
// Lock order: the manager's "SSMSrcs", then the "SS" of the source being
// updated, then the "SS" of each source down the relay chain. The per-block
// pass runs on the processing thread and only try-locks: when the GUI thread
// holds a source's lock, that source's followers keep the pointers of the
// previous block. Linking, unlinking and construction run on the GUI thread.

#include "foundation/Mutex.h"
#include "foundation/NamedObject.h"
#include "foundation/TimePosition.h"
#include "model/module/Contextual.h"

#include <atomic>
#include <cstdint>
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
    // Whether the source's next pass is likely to write its record: the
    // manager's pass asks for the record's lines ahead only then. A hint; on
    // the line the call to connectListeners reads.
    bool writesRecord() const { return recordHint.load(std::memory_order_relaxed); }

    // The manager's pass, processing thread: true, having cleared the mark,
    // for a source whose pass has nothing to do (markPassIdle), which is
    // then not called; false for any other.
    bool takePassIdle()
    {
        if (!(passIdle.load(std::memory_order_relaxed) && ownerFollowing.load(std::memory_order_relaxed) &&
              !recordHint.load(std::memory_order_relaxed)))
            return false;
        passIdle.store(false, std::memory_order_relaxed);
        return true;
    }

    // The byte the manager's pass reads for this source while it is
    // registered, null once it is not; 0 in every pass that looks at every
    // source. A source that sets it to 1 while its owner follows a source
    // and its record hint is off (as it may set markPassIdle) is skipped by
    // the next pass, which clears it: the pass then reads none of the
    // source's lines. A source that never sets it ignores this. Called by
    // the manager with its lock held.
    virtual void passMarkAssigned(std::atomic<uint8_t>* mark) { (void)mark; }

protected:
    // Processing thread, in the pass: a source that leaves its record alone
    // (while it follows another) clears the hint, and sets it again.
    void setWritesRecord(bool writes)
    {
        if (recordHint.load(std::memory_order_relaxed) != writes)
            recordHint.store(writes, std::memory_order_relaxed);
    }
    // A source whose next pass would only clear this mark while its owner
    // follows a source (ownerFollowing) and the record hint is off sets it:
    // the manager's pass then clears it instead of calling the source.
    void markPassIdle(bool idle) { passIdle.store(idle, std::memory_order_relaxed); }
    bool passIdleMarked() const { return passIdle.load(std::memory_order_relaxed); }

private:
    // Before the record, on the line of the object's start, as the two
    // words after it.
    std::atomic<bool> recordHint{true};
    std::atomic<bool> passIdle{false};

protected:
    // For a relaying module's SyncListener::mirrorFollowing: on the line the
    // manager's pass reads.
    std::atomic<bool> ownerFollowing{false};

private:
    // Under the lock: the last hand-on gave every listener this source's own
    // record, with the link changes counted at handedChanges.
    bool handedOwn = false;

protected:
    // Written by the derived source each block before the base pass.
    TimePosition position;

private:
    friend class SyncListener;

    std::vector<SyncListener*> listeners;
    // The size of listeners, written under the lock: a pass over a source
    // that nobody follows returns without it.
    std::atomic<size_t> listenerCount{0};
    int number;
    uint32_t handedChanges = 0;
    Mutex lock;
    SyncListener* owner = nullptr;
    // The listener whose relay this source is: told whether it has followers.
    // Whichever of the two goes first unhooks the other.
    std::atomic<SyncListener*> relayingListener{nullptr};

    // From SyncListener::setRelaySource (any thread: only try-locks) and its
    // destructor.
    void hookRelayingListener(SyncListener* listener);
    void unhookRelayingListener(SyncListener* listener);
    // Under the lock.
    void tellRelayingListener();
    // Under the lock: p to every listener and down the relays that have
    // followers; skipped when the last one gave them this source's own record
    // and no link, listener or relay changed since (the listeners hold it).
    void handOn(const TimePosition* p);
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
    void clearSource() { storeSource(nullptr); }
    SyncSource* getSource() const { return source.load(std::memory_order_acquire); }

    // A word of the module's own, kept equal to getSource() != nullptr, on a
    // line its block reads anyway: a block that follows nothing then reads
    // none of the listener's lines. GUI thread, before the module is linked.
    void mirrorFollowing(std::atomic<bool>* word);

    // The module's own source part, for a module that relays (a source is
    // the relay of one listener at most). Any thread: a module may become
    // a relay in its block.
    void setRelaySource(SyncSource* s);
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
    // Whether relay has followers, written under relay's lock; never false
    // while it has some.
    std::atomic<bool> relayFollowed{false};
    std::atomic<bool>* followingWord = nullptr;

    void storeSource(SyncSource* s);
};

} // namespace zentor
