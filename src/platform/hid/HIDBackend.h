#pragma once
// The input devices of the machine as the HID manager sees them: each one a
// name, a type and a map of elements keyed by a fixed record offset, and a
// port whose descriptor the manager's thread waits on and whose reads give
// element changes.
//
// Record offsets: game devices keep six axes at 0, 4, ..., 20, two sliders
// at 24 and 28, four hats at 32, 36, 40, 44 and buttons 0 to 31 at 48 to 79;
// mice their X, Y and wheel at 0, 4, 8 and buttons at 12 to 19; keyboards
// one offset per key code (0 to 255). Hats report hundredths of a degree
// clockwise from up, centred as 0xFFFFFFFF.
//
// Two backends: evdev over /dev/input (EvdevBackend.h) and a fake of
// scripted devices (FakeHIDBackend.h). Ports are read on one thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zentor::platform::hid
{

enum DeviceType
{
    TypeMouse = 0,
    TypeKeyboard = 1,
    TypeGame = 2,
    TypeUnsupported = 3
};

enum ElementKind
{
    KindAxis = 0,
    KindButton = 2
};

constexpr uint32_t kHatCentred = 0xFFFFFFFFu;
constexpr uint32_t kFirstHatOffset = 32;
constexpr uint32_t kLastHatOffset = 44;
constexpr uint32_t kFirstGameButtonOffset = 48;
constexpr int32_t kButtonMaximum = 128;

struct ElementInfo
{
    uint32_t offset = 0;
    int kind = KindAxis;
    std::string name;
    // Absolute values between minimum and maximum (buttons and hats too).
    bool hasRange = false;
    int32_t minimum = 0;
    int32_t maximum = 0;
};

// An element of the kind at the offset; ranged, its values run from 0 to
// the maximum.
inline ElementInfo makeElement(uint32_t offset, int kind, std::string name, bool hasRange = false,
                               int32_t maximum = 0)
{
    ElementInfo element;
    element.offset = offset;
    element.kind = kind;
    element.name = std::move(name);
    element.hasRange = hasRange;
    element.maximum = maximum;
    return element;
}

struct DeviceInfo
{
    std::string name;
    int type = TypeUnsupported;
    // Where the device lies (a path for evdev), for log lines.
    std::string location;
    // False for a device the user may not read; problem then says why.
    bool readable = true;
    std::string problem;
    // Ordered by offset.
    std::vector<ElementInfo> elements;
};

struct ElementChange
{
    uint32_t offset = 0;
    int32_t value = 0;
    // Milliseconds, from the device's own clock.
    uint32_t timeMs = 0;
};

enum class ReadResult
{
    // Changes were appended (perhaps none, for a partial report).
    Read,
    // Nothing to read now.
    Empty,
    // The device is gone (unplugged, or its stream ended): read no more.
    Gone
};

class DevicePort
{
public:
    virtual ~DevicePort() = default;
    // The descriptor to wait on for input.
    virtual int descriptor() const = 0;
    // Reads what is waiting (at most a few records) and appends the element
    // changes to out; problem gets the reason when the device is gone.
    virtual ReadResult read(std::vector<ElementChange>& out, std::string& problem) = 0;
};

class HIDBackend
{
public:
    virtual ~HIDBackend() = default;
    // Every attached device, readable or not, in a stable order.
    virtual std::vector<DeviceInfo> enumerate() = 0;
    // Opens the device at that place of the last enumeration; null with the
    // reason in problem when it cannot be opened.
    virtual std::unique_ptr<DevicePort> open(size_t index, std::string& problem) = 0;
};

// The hat angle of one evdev hat pair (each -1, 0 or 1; y -1 is up).
uint32_t hatAngle(int x, int y);

} // namespace zentor::platform::hid
