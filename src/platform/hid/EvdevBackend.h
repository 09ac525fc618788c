#pragma once
// The HID backend over evdev: every /dev/input/event* node, its name, keys,
// relative and absolute axes read with the EVIOCGNAME, EVIOCGBIT and
// EVIOCGABS ioctls, and its stream of struct input_event turned into the
// element changes of HIDBackend.h.
//
// A device with absolute axes or joystick or gamepad buttons is a game
// device, one with relative X and Y a mouse, one with keys a keyboard; any
// other is unsupported. Absolute axes count from 0 (the value less the
// device's minimum). Hats (ABS_HAT0X/Y pairs) are reported at the end of
// each report (SYN_REPORT); a report the kernel dropped (SYN_DROPPED) is
// skipped up to the next one; key repeats are not element changes.

#include "platform/hid/HIDBackend.h"

#include <linux/input.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zentor::platform::hid
{

struct EvdevCapabilities
{
    struct Absolute
    {
        uint16_t code = 0;
        int32_t minimum = 0;
        int32_t maximum = 0;
    };
    std::string name;
    // Ascending codes.
    std::vector<uint16_t> keys;
    std::vector<uint16_t> relative;
    std::vector<Absolute> absolute;
};

// The type and elements a device of these capabilities has.
DeviceInfo describeEvdevDevice(const EvdevCapabilities& capabilities);

// Turns one device's events into element changes. One thread.
class EvdevTranslator
{
public:
    explicit EvdevTranslator(const EvdevCapabilities& capabilities);
    void feed(const input_event& event, std::vector<ElementChange>& out);

private:
    struct Hat
    {
        int x = 0;
        int y = 0;
        bool changed = false;
    };
    int type;
    std::vector<uint16_t> buttons;
    // Of the game axes, in their table's order.
    int32_t axisMinimum[8] = {};
    Hat hats[4];
    bool dropping = false;
    uint32_t lastTimeMs = 0;
};

// A port over a descriptor that gives struct input_event records: an
// evdev node, or a pipe in tests. The port closes the descriptor.
class EvdevPort : public DevicePort
{
public:
    EvdevPort(int descriptor, const EvdevCapabilities& capabilities);
    ~EvdevPort() override;
    int descriptor() const override { return fd; }
    ReadResult read(std::vector<ElementChange>& out, std::string& problem) override;

private:
    int fd;
    EvdevTranslator translator;
    // Bytes of a record a pipe delivered in part.
    unsigned char pending[sizeof(input_event)];
    size_t pendingBytes = 0;
};

class EvdevBackend : public HIDBackend
{
public:
    explicit EvdevBackend(std::string folder = "/dev/input");
    std::vector<DeviceInfo> enumerate() override;
    std::unique_ptr<DevicePort> open(size_t index, std::string& problem) override;

private:
    std::string folder;
    std::vector<std::string> paths;
    std::vector<EvdevCapabilities> capabilities;
};

} // namespace zentor::platform::hid
