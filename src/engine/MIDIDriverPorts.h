#pragma once
// What the device manager asks of the MIDI driver: the numbers of the ports
// it knows, the record of one port, and the release of its list at exit.
// The MIDI driver implements it and hands it to the device manager at
// start-up; until then the manager lists no MIDI port.

#include <string>
#include <vector>

namespace zentor
{

struct MIDIPortInfo
{
    std::string interfaceName; // "virtual" for a port the program makes itself
    std::string portName;
    int inputs = 0;
    int outputs = 0;
    int deviceNumber = 0;
    bool valid = false;
};

class MIDIDriverPorts
{
public:
    virtual ~MIDIDriverPorts() = default;
    // Appends the number of every port, enumerating first when the list is stale.
    virtual void listDeviceNumbers(std::vector<int>& numbers) = 0;
    // The port of that number, or null.
    virtual const MIDIPortInfo* findDevice(int number) = 0;
    // Deletes every port record of the driver.
    virtual void clearDevices() = 0;
};

} // namespace zentor
