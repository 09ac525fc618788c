#pragma once
// The graph lock of a running instance, as graph edits take it.
//
// The running instance implements this beside TrunelContext; a group finds
// it by asking its engine context for it (dynamic_cast), so code that only
// has a context (tests, a group outside an instance) edits without a lock.
// Graph edits take the lock on the GUI thread; the drivers only try it once
// per cycle and skip the cycle when it is held, so while an edit holds it no
// module runs. The lock is recursive: an edit may run inside another.

namespace zentor
{

class GraphLockOwner
{
public:
    virtual ~GraphLockOwner() = default;
    // Waits for the lock; false when it could not be taken.
    virtual bool GraphLock() = 0;
    virtual void GraphUnlock() = 0;
};

} // namespace zentor
