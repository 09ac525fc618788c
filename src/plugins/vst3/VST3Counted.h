#pragma once
// The reference counting and interface answers of the objects the host
// hands a plug-in.

#include "plugins/vst3/Vst3Abi.h"

#include <atomic>

namespace zentor::vst3
{

// The answer of an object that gives itself (counted once more) for its own
// id and FUnknown's; refusal and a null for any other id.
inline tresult answerQuery(const TUID queriedIid, void** obj, const InterfaceId& own, FUnknown* self,
                           tresult refusal)
{
    if (!obj)
        return kInvalidArgument;
    if (queriedIid && (sameId(queriedIid, FUnknown::iid.bytes) || sameId(queriedIid, own.bytes)))
    {
        self->addRef();
        *obj = self;
        return kResultOk;
    }
    *obj = nullptr;
    return refusal;
}

// An object of one interface that counts its references: made with one,
// deleted as Self by the release that takes the last, on any thread. It
// answers for its interface's id and FUnknown's.
template <typename Self, typename Interface> class Counted : public Interface
{
public:
    tresult queryInterface(const TUID queriedIid, void** obj) override
    {
        return answerQuery(queriedIid, obj, Interface::iid, this, kNoInterface);
    }
    uint32 addRef() override { return refCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32 release() override
    {
        const uint32 left = refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete static_cast<Self*>(this);
        return left;
    }

private:
    std::atomic<uint32> refCount{1};
};

} // namespace zentor::vst3
