#pragma once
// The registry of an instance's sync sources and the per-block pass over them.

#include "foundation/Mutex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zentor
{

class SyncSource;

// Told when sources are registered or unregistered; editor windows that offer
// a choice of sources. Called on the GUI thread with the manager's lock held.
class SyncSourceListener
{
public:
    virtual ~SyncSourceListener() = default;
    virtual void sourceAdded(SyncSource* source) = 0;
    virtual void sourceRemoved(SyncSource* source) = 0;
};

// One per running instance. Registration runs on the GUI thread under the
// lock "SSMSrcs"; updateSources runs on the processing thread. No list owns
// what it holds.
class SyncSourceManager
{
public:
    SyncSourceManager();
    // Empties the lists without notifying anyone.
    virtual ~SyncSourceManager();
    SyncSourceManager(const SyncSourceManager&) = delete;
    SyncSourceManager& operator=(const SyncSourceManager&) = delete;

    // Registers the source, tells the source listeners and offers it for
    // linking. A registered (or null) source changes nothing.
    void addSource(SyncSource* source);
    // Unregisters and tells the source listeners; false when not registered.
    bool removeSource(SyncSource* source);
    bool contains(SyncSource* source);
    // Appends the registered sources, in order, to out (not cleared first).
    void getSources(std::vector<SyncSource*>& out);

    // The sources offered for linking. GUI thread, no lock.
    const std::vector<SyncSource*>& getActiveSources() const { return activeSources; }
    void activateSource(SyncSource* source);
    bool deactivateSource(SyncSource* source);

    // GUI thread, no lock. Null is ignored; duplicates are not looked for.
    void addSourceListener(SyncSourceListener* listener);
    // Removes the first occurrence.
    void removeSourceListener(SyncSourceListener* listener);

    // Once per block, before any module runs: every registered source's
    // connectListeners in registration order. Processing thread; when the GUI
    // thread holds the registry this block's pass is skipped. A source whose
    // pass mark is set (SyncSource::passMarkAssigned) is skipped and its mark
    // cleared, unless the registry or a link changed since the last pass:
    // that pass clears every mark first and asks every source itself.
    void updateSources();
    // Any thread, after a listener's source or following word changed.
    static void noteLinkChange();
    // How many link changes there have been, in every registry; a change
    // counts once what it changed can be seen.
    static uint64_t linkChangeCount();

    // The system time for a source's record, in seconds: inside a pass of
    // updateSources, the time read once when the calling thread's pass
    // began (one clock read shared by every source of the block); outside
    // one, the clock now.
    static double passSeconds();

private:
    using Mark = std::atomic<uint8_t>;
    // Under the lock: the marks again for the sources from index `from`
    // on (all of them when the array grows), in their order.
    void placeMarks(size_t from);
    // The pass over every source, each asked itself.
    void visitEach(SyncSource* const* list, size_t count);

    std::vector<SyncSource*> sources;
    // One pass mark for each source, in the order of sources. A block that
    // set its mark through an old array or place wrote what no pass
    // trusts: the pass after a change clears the marks before reading them.
    // Arrays outgrown stay until the manager goes, as a block may still
    // write into them.
    std::unique_ptr<Mark[]> marks;
    size_t markRoom = 0;
    std::vector<std::unique_ptr<Mark[]>> outgrownMarks;
    // Under the lock: the registry changed since the last pass.
    bool registryChanged = true;
    // Processing thread: the link changes the last pass knew of.
    uint64_t linkChangesSeen = 0;
    std::vector<SyncSource*> activeSources;
    std::vector<SyncSourceListener*> sourceListeners;
    Mutex lock;
};

} // namespace zentor
