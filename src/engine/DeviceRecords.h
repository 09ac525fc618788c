#pragma once
// The device manager's records of the audio devices, the slave devices and
// the MIDI ports. Built on the GUI thread by DeviceManager::init and the
// MIDI hot-plug handlers; the processing threads never read them.

#include <string>

namespace zentor
{

class AudioDeviceModule;
class SlaveDeviceModule;
class Trunel;

// Kinds of audio and slave records.
enum DeviceKind : int
{
    DeviceKindInput = 0,
    DeviceKindOutput = 1,
    DeviceKindDuplex = 2
};

struct AudioDeviceInfo
{
    // The module made for this record, not owned; null when none.
    AudioDeviceModule* dev = nullptr;
    int kind = DeviceKindInput;
    // baseName with "(in)", "(out)" or "(duplex)", or the system name with "(BAD)".
    std::string displayName;
    std::string apiName;
    double defaultLowInputLatency = 0.0;
    double defaultLowOutputLatency = 0.0;
    double defaultHighInputLatency = 0.0;
    double defaultHighOutputLatency = 0.0;
    double defaultSampleRate = 0.0;
    // The system name, made unique among the devices of the same kind.
    std::string baseName;
    int inputDevice = 0;  // PortAudio device number used for input
    int outputDevice = 0; // and for output
    int maxInputs = 0;
    int maxOutputs = 0;
    bool available = false; // no module holds the device
    bool valid = false;     // its information could be read
    bool listed = false;    // offered as a module
};

struct SlaveDeviceInfo
{
    SlaveDeviceModule* dev = nullptr;
    int kind = DeviceKindDuplex;
    std::string name;
    int maxInputs = 0;
    int maxOutputs = 0;
    bool available = false;
    bool valid = false;
    std::string apiName;
};

struct MIDIDeviceRecord
{
    // The MIDI device module holding the port, not owned.
    Trunel* dev = nullptr;
    int kind = 0; // 1 output, 0 input
    std::string uniqueName;
    // uniqueName with "(in)" or "(out)".
    std::string displayName;
    // The copy of the unique name that leaves the name sets with the port.
    std::string nameInSet;
    int isInput = 0;
    int isOutput = 0;
    int deviceIndex = 0; // the MIDI driver's device number
    bool available = false;
    bool valid = false; // the driver's own validity of the port
    std::string interfaceName;
};

} // namespace zentor
