#pragma once
// Inside the group's sources only: the instance's graph lock held for a
// scope, when the edit asks for it and the group has an instance.

#include "engine_records/GraphLockOwner.h"
#include "model/groups/TrunelGroup.h"

namespace zentor
{

class TrunelGroup::GraphEdit
{
public:
    GraphEdit(GraphLockOwner* owner, bool wanted) : owner(wanted ? owner : nullptr)
    {
        if (this->owner)
            taken = this->owner->GraphLock();
    }
    ~GraphEdit()
    {
        if (owner && taken)
            owner->GraphUnlock();
    }
    GraphEdit(const GraphEdit&) = delete;
    GraphEdit& operator=(const GraphEdit&) = delete;

    // The lock was asked for and there is one to take.
    bool asked() const { return owner != nullptr; }
    bool failed() const { return owner && !taken; }

private:
    GraphLockOwner* owner;
    bool taken = false;
};

} // namespace zentor
