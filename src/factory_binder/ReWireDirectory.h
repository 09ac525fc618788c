#pragma once
// What the ReWire device factory needs of the ReWire mixer side: the devices
// it found, whether each may be offered and is free, the records handed on to
// the device module, and the marks of a device's use. The ReWire subsystem
// installs its directory at start-up; until then there are no ReWire
// devices. Tests install doubles. GUI thread.

#include <cstdint>
#include <string>

namespace zentor
{

class Trunel;

class ReWireDirectory
{
public:
    virtual ~ReWireDirectory() = default;
    virtual uint32_t getNumDevices() = 0;
    // False for the system's own ReWire device.
    virtual bool isDeviceOffered(uint32_t index) = 0;
    virtual std::string getDeviceName(uint32_t index) = 0;
    // Whether no module uses the device.
    virtual bool isDeviceFree(uint32_t index) = 0;
    // The device's ReWire information record and context pointer, handed
    // unchanged to the device module.
    virtual const void* getDeviceInfo(uint32_t index) = 0;
    virtual void* getDeviceContext(uint32_t index) = 0;
    // The device's audio channel count; by default the information
    // record's count (the 32-bit integer at byte 36), 0 without a record.
    virtual int getDeviceChannelCount(uint32_t index);
    virtual void setDeviceModule(uint32_t index, Trunel* module) = 0;
    // Marks the device used by a module.
    virtual void claimDevice(uint32_t index) = 0;
};

// The installed directory, null when none is.
ReWireDirectory* getReWireDirectory();
// Not owned; null removes it.
void setReWireDirectory(ReWireDirectory* directory);

} // namespace zentor
