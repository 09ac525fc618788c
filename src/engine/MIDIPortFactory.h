#pragma once
// The MIDI device factory as the device manager sees it: it offers a port
// that appeared in the palette and withdraws one that went. The factory
// registers itself with the device manager when it is made; the manager
// calls it only while it is registered.

#include <string>

namespace zentor
{

class MIDIPortFactory
{
public:
    virtual ~MIDIPortFactory() = default;
    // Makes the port's module type identifier, writes it into identifier and
    // offers the port; nothing for a port whose record is not valid.
    virtual void addPort(int deviceNumber, std::string& identifier) = 0;
    // Withdraws the port's entry; nothing when there is none.
    virtual void removePort(int deviceNumber) = 0;
};

} // namespace zentor
