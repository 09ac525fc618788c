#pragma once
// The interface of objects that follow the changes of a group: modules
// added and removed, channels about to change and changed. Called on the
// thread that changes the group (the GUI thread).

#include <cstdint>

namespace zentor
{

class Trunel;
class TrunelGroup;

enum TrunelGroupEventKind : int32_t
{
    TrunelGroupEventModuleAdded = 0,
    TrunelGroupEventModuleRemoved = 1,
    TrunelGroupEventChannelsChanging = 2,
    TrunelGroupEventChannelsChanged = 3
};

struct TrunelGroupEvent
{
    int32_t kind = TrunelGroupEventModuleAdded;
    // The added or removed module; the group itself for the channel kinds.
    Trunel* module = nullptr;
    TrunelGroup* group = nullptr;
};

class TrunelGroupListener
{
public:
    virtual ~TrunelGroupListener() = default;
    virtual void groupChanged(const TrunelGroupEvent& event) = 0;
};

} // namespace zentor
