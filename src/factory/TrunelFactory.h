#pragma once
// The interface of one source of module types: the built-in types, the
// devices, the saved groups and the plug-ins each have a factory. Only the
// factory front calls these operations; it keeps one merged list of every
// factory's descriptions and tells the listeners. GUI thread; no locks.

#include "model/module/TrunelDescription.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zentor
{

class Trunel;
class TrunelContext;

class TrunelFactory
{
public:
    virtual ~TrunelFactory() = default;

    // Appends a copy of the description of every type the factory can make
    // now, in the factory's own order; never empties the list first.
    virtual void getDescriptions(std::vector<TrunelDescription>& list) = 0;

    // A new module of the type, owned by the caller, with the context set
    // first and, where the factory names its instances, asked to take the
    // name "<type display name>_<n>" (n counts the create requests for the
    // identifier, from 0). Null when the factory does not make the type or
    // its maker fails; may throw InstantiationException for the user.
    virtual Trunel* createTrunel(TrunelContext* context, const std::string& identifier) = 0;
    // The memory a module of the type reserves when made beyond an ordinary
    // module, as its class declares it; 0 when it declares none.
    virtual uint64_t reservedBytesOf(const std::string& identifier) const;

    // The device module that a saved patch recorded under a device name.
    // Only device factories answer; null tells the front to look elsewhere.
    virtual Trunel* createDeviceTrunel(TrunelContext* context, const std::string& deviceName,
                                       const std::string& identifier);
    // The same with a flag whose meaning belongs to the MIDI device factory.
    virtual Trunel* createDeviceTrunel(TrunelContext* context, const std::string& deviceName,
                                       const std::string& identifier, int flag);

    // Rebuilds the list from its sources from scratch.
    virtual void rescan();
    // Forgets every type and frees what the factory keeps for its list.
    virtual void clear() = 0;
    // Rebuilds the list from what the factory already holds, without scanning.
    virtual void reload();
    // Looks only at what changed since the last scan; whether the list may
    // have changed.
    virtual bool refresh();
};

} // namespace zentor
