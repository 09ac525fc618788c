#pragma once
// What the device factories need of the device manager: its lists of audio,
// MIDI and slave devices, the claims of an audio or slave device by the
// instance of a context, the record of the module that stands for a device,
// and the registration of the MIDI device factory for ports that come and go.
// The default directory forwards to the device manager
// (DeviceManagerDirectory); tests install doubles. GUI thread.

#include <cstdint>
#include <string>
#include <vector>

namespace zentor
{

class MIDIPortFactory;
class Trunel;
class TrunelContext;

// One audio device record as the audio device factory reads it.
struct AudioDeviceEntry
{
    int32_t kind = 0; // 0 input, 1 output, 2 duplex
    std::string name;
    std::string hostApiName;
    int32_t maxInputs = 0;
    int32_t maxOutputs = 0;
    // Listed only when all three are set. `found` is clear while a module
    // holds the device; `offered` is clear for input-only devices and for
    // devices whose driver information is faulty.
    bool found = false;
    bool valid = false;
    bool offered = false;
};

// One MIDI port record as the MIDI device factory reads it.
struct MIDIDeviceEntry
{
    int32_t direction = 0; // 0 input, 1 output
    // Unique among the inputs or among the outputs.
    std::string name;
    // The name followed by "(in)" or "(out)"; may be empty.
    std::string key;
    bool isInput = false;
    bool isOutput = false;
    uint32_t deviceIndex = 0;
    // Set while no module uses the port.
    bool free = false;
    bool present = false;
    // "virtual" for a virtual port.
    std::string interfaceText;
};

// The host-link device record of slave mode.
struct SlaveDeviceEntry
{
    int32_t kind = 2; // 0 input, 1 output, 2 duplex
    std::string name;
    int32_t outputChannels = 0;
    int32_t inputChannels = 0;
    bool usable = false;
    std::string longName;
};

class DeviceDirectory
{
public:
    virtual ~DeviceDirectory() = default;

    virtual uint32_t getNumAudioDevices() = 0;
    virtual AudioDeviceEntry getAudioDeviceInfo(uint32_t index) = 0;
    // Gives the audio device to the instance of the context; false, changing
    // nothing, when the instance already holds an audio or slave device or
    // the device has no output channel.
    virtual bool claimAudioDevice(TrunelContext* context, uint32_t index) = 0;
    virtual void setAudioDeviceModule(uint32_t index, Trunel* module) = 0;

    // Every present or absent port record, in the manager's order.
    virtual std::vector<MIDIDeviceEntry> listMIDIDevices() = 0;
    // False when the index has no record.
    virtual bool getMIDIDeviceRecord(uint32_t index, MIDIDeviceEntry& record) = 0;
    virtual void setMIDIDeviceModule(uint32_t index, Trunel* module) = 0;
    // The factory is told of ports that come and go until it stops following;
    // stopping is ignored for a factory that is not the one following.
    virtual void followMIDIPorts(MIDIPortFactory* factory) = 0;
    virtual void stopFollowingMIDIPorts(MIDIPortFactory* factory) = 0;

    // One in slave mode, else none.
    virtual uint32_t getNumSlaveDevices() = 0;
    virtual SlaveDeviceEntry getSlaveDeviceInfo(uint32_t index) = 0;
    virtual bool claimSlaveDevice(TrunelContext* context, uint32_t index) = 0;
    virtual void setSlaveDeviceModule(uint32_t index, Trunel* module) = 0;
};

// The installed directory, or the default one when none is installed.
DeviceDirectory& getDeviceDirectory();
// Not owned; null restores the default.
void setDeviceDirectory(DeviceDirectory* directory);

} // namespace zentor
