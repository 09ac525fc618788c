/*
 * Finds the input event nodes of a folder, decides what type of device each one is and turns its
 * kernel events into element changes. An enumeration opens a node briefly to query it, then keeps
 * its path and capabilities under one index; opening a device later uses both to build a port. The
 * port hands whole records to its translator, which holds the state between them: hat positions
 * and whether a report is being dropped. Description and translation share the axis tables, the
 * button list and the type decision, so a listed element and its changes agree on the offset.
 */
#include "platform/hid/EvdevBackend.h"
#include "platform/hid/RecordReads.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <sys/ioctl.h>
#include <unistd.h>

namespace zentor::platform::hid
{
namespace
{

constexpr uint32_t kMouseFirstButtonOffset = 12;
constexpr int kMouseButtons = 8;
constexpr int kGameButtons = 32;
constexpr int kReadRecords = 16;

// Game axes and sliders by absolute code: ABS_X .. ABS_RZ, throttle, rudder.
struct AxisPlace
{
    uint16_t code;
    uint32_t offset;
    const char* name;
};
// A row's position here is also its index into the translator's axisMinimum, which has eight
// places, so a longer table needs a longer array.
constexpr AxisPlace kGameAxes[] = {
    {ABS_X, 0, "X Axis"},         {ABS_Y, 4, "Y Axis"},       {ABS_Z, 8, "Z Axis"},
    {ABS_RX, 12, "X Rotation"},   {ABS_RY, 16, "Y Rotation"}, {ABS_RZ, 20, "Z Rotation"},
    {ABS_THROTTLE, 24, "Slider"}, {ABS_RUDDER, 28, "Slider"},
};
constexpr AxisPlace kMouseAxes[] = {{REL_X, 0, "X Axis"}, {REL_Y, 4, "Y Axis"}, {REL_WHEEL, 8, "Wheel"}};

// A binary search, so the codes must be ascending; codesOf collects them in that order.
bool has(const std::vector<uint16_t>& codes, uint16_t code)
{
    return std::binary_search(codes.begin(), codes.end(), code);
}

const EvdevCapabilities::Absolute* absoluteOf(const EvdevCapabilities& c, uint16_t code)
{
    for (const auto& a : c.absolute)
        if (a.code == code)
            return &a;
    return nullptr;
}

bool isHatCode(uint16_t code)
{
    return code >= ABS_HAT0X && code <= ABS_HAT3Y;
}

bool isGameButton(uint16_t code)
{
    return (code >= BTN_JOYSTICK && code < BTN_DIGI) ||
           (code >= BTN_TRIGGER_HAPPY && code <= BTN_TRIGGER_HAPPY40);
}

// The first match wins, so the order of the tests matters: a device with both a joystick button
// and relative X and Y is a game device, and a mouse that also has keyboard keys stays a mouse.
// Absolute axes above ABS_RUDDER, other than hats, do not make a game device by themselves.
int typeOf(const EvdevCapabilities& c)
{
    for (const auto& a : c.absolute)
        if (a.code <= ABS_RUDDER || isHatCode(a.code))
            return TypeGame;
    for (uint16_t key : c.keys)
        if (isGameButton(key))
            return TypeGame;
    if (has(c.relative, REL_X) && has(c.relative, REL_Y))
        return TypeMouse;
    for (uint16_t key : c.keys)
        if (key > 0 && key < 256)
            return TypeKeyboard;
    return TypeUnsupported;
}

// The game buttons in code order, at most 32.
std::vector<uint16_t> gameButtons(const EvdevCapabilities& c)
{
    std::vector<uint16_t> buttons;
    // A button's number is its place in this list, not its code: with codes 288, 289 and 291
    // present, 291 becomes button 2 at offset 50. The cap keeps the offsets within 48 to 79; later
    // codes are left out.
    for (uint16_t key : c.keys)
        if (key >= BTN_MISC && buttons.size() < size_t(kGameButtons))
            buttons.push_back(key);
    return buttons;
}

ElementInfo button(uint32_t offset, const std::string& name)
{
    return makeElement(offset, KindButton, name, true, kButtonMaximum);
}

uint32_t timeOf(const input_event& event)
{
    // Multiplied in 64 bits and then cut to 32, so the time wraps about every 49.7 days. 5 s and
    // 250000 us give 5250.
    return uint32_t(uint64_t(event.input_event_sec) * 1000u + uint64_t(event.input_event_usec) / 1000u);
}

} // namespace

uint32_t hatAngle(int x, int y)
{
    // The centre has no angle, and its -1 in the table must not be reached, so it returns first.
    if (x == 0 && y == 0)
        return kHatCentred;
    // Clockwise from up, in eighths.
    static const int eighth[3][3] = {{7, 6, 5}, {0, -1, 4}, {1, 2, 3}};
    // The first index is x and the second y, each shifted from -1..1 to 0..2. Right and up (1, -1)
    // picks eighth[2][0] = 1, so 4500; left (-1, 0) picks 6, so 27000.
    return uint32_t(eighth[std::clamp(x, -1, 1) + 1][std::clamp(y, -1, 1) + 1] * 4500);
}

DeviceInfo describeEvdevDevice(const EvdevCapabilities& c)
{
    DeviceInfo info;
    info.name = c.name;
    info.type = typeOf(c);
    switch (info.type)
    {
    case TypeGame:
    {
        // Axes, then hats, then buttons: this order keeps the elements sorted by offset, as
        // DeviceInfo promises. A device range of -32768 to 32767 is listed with maximum 65535,
        // which is also the fallback when the device gives no usable range.
        for (const AxisPlace& place : kGameAxes)
            if (const auto* a = absoluteOf(c, place.code))
            {
                // Reported from 0: the value less the device's minimum.
                info.elements.push_back(
                    makeElement(place.offset, KindAxis, place.name, true,
                                a->maximum > a->minimum ? a->maximum - a->minimum : 65535));
            }
        // One direction of the pair is enough to list the hat; a direction that sends no events
        // stays 0 in the translator.
        for (int hat = 0; hat < 4; ++hat)
            if (absoluteOf(c, uint16_t(ABS_HAT0X + 2 * hat)) || absoluteOf(c, uint16_t(ABS_HAT0Y + 2 * hat)))
            {
                info.elements.push_back(
                    makeElement(kFirstHatOffset + 4u * uint32_t(hat), KindAxis, "Hat Switch", true, 36000));
            }
        const std::vector<uint16_t> buttons = gameButtons(c);
        for (size_t i = 0; i < buttons.size(); ++i)
            info.elements.push_back(
                button(kFirstGameButtonOffset + uint32_t(i), "Button " + std::to_string(i)));
        break;
    }
    case TypeMouse:
        for (const AxisPlace& place : kMouseAxes)
            if (has(c.relative, place.code))
            {
                info.elements.push_back(makeElement(place.offset, KindAxis, place.name));
            }
        for (int i = 0; i < kMouseButtons; ++i)
            if (has(c.keys, uint16_t(BTN_LEFT + i)))
                info.elements.push_back(
                    button(kMouseFirstButtonOffset + uint32_t(i), "Button " + std::to_string(i)));
        break;
    case TypeKeyboard:
        for (uint16_t key : c.keys)
            if (key > 0 && key < 256)
                info.elements.push_back(button(key, "Key " + std::to_string(key)));
        break;
    default:
        break;
    }
    return info;
}

EvdevTranslator::EvdevTranslator(const EvdevCapabilities& capabilities)
    : type(typeOf(capabilities)), buttons(gameButtons(capabilities))
{
    // The range test matches the one in describeEvdevDevice: an axis without a usable range keeps
    // a minimum of 0, so its values pass unshifted. What is needed is taken out of the
    // capabilities here, with no reference kept to them.
    for (size_t i = 0; i < std::size(kGameAxes); ++i)
        if (const auto* a = absoluteOf(capabilities, kGameAxes[i].code); a && a->maximum > a->minimum)
            axisMinimum[i] = a->minimum;
}

// Axis and button changes are appended at once. Hat moves are only noted, since x and y arrive as
// separate events and a diagonal would otherwise show up as two angles.
void EvdevTranslator::feed(const input_event& event, std::vector<ElementChange>& out)
{
    lastTimeMs = timeOf(event);
    if (event.type == EV_SYN)
    {
        if (event.code == SYN_DROPPED)
        {
            // From here events are ignored until the next SYN_REPORT, because the kernel has lost
            // some of them and the rest of the report is incomplete.
            dropping = true;
            return;
        }
        if (event.code != SYN_REPORT)
            return;
        if (dropping)
        {
            // This SYN_REPORT closes the incomplete report, so nothing is sent for it. A hat
            // marked before the drop stays marked and goes out with the next complete report.
            dropping = false;
            return;
        }
        for (int hat = 0; hat < 4; ++hat)
            if (hats[hat].changed)
            {
                hats[hat].changed = false;
                out.push_back({kFirstHatOffset + 4u * uint32_t(hat),
                               int32_t(hatAngle(hats[hat].x, hats[hat].y)), lastTimeMs});
            }
        return;
    }
    if (dropping)
        return;
    switch (type)
    {
    case TypeGame:
        if (event.type == EV_ABS)
        {
            if (isHatCode(event.code))
            {
                // The codes alternate x and y from ABS_HAT0X: ABS_HAT1Y lies 3 above it, so 3 / 2
                // gives hat 1 and the remainder 1 gives y.
                Hat& hat = hats[(event.code - ABS_HAT0X) / 2];
                int& place = (event.code - ABS_HAT0X) % 2 == 0 ? hat.x : hat.y;
                const int value = std::clamp(event.value, -1, 1);
                // Once set, the mark lasts until the report ends, so a second event that changes
                // nothing cannot clear what the first one set.
                hat.changed = hat.changed || place != value;
                place = value;
                return;
            }
            // The subtraction runs in 64 bits so that it cannot overflow. With a minimum of
            // -32768, a value of 0 is reported as 32768.
            for (size_t i = 0; i < std::size(kGameAxes); ++i)
                if (kGameAxes[i].code == event.code)
                    out.push_back(
                        {kGameAxes[i].offset, int32_t(int64_t(event.value) - axisMinimum[i]), lastTimeMs});
        }
        else if (event.type == EV_KEY && event.value != 2)
        {
            // A button that gameButtons left out is not found here and gives no change.
            const auto at = std::find(buttons.begin(), buttons.end(), event.code);
            if (at != buttons.end())
                out.push_back({kFirstGameButtonOffset + uint32_t(at - buttons.begin()),
                               event.value ? kButtonMaximum : 0, lastTimeMs});
        }
        break;
    case TypeMouse:
        if (event.type == EV_REL)
        {
            for (const AxisPlace& place : kMouseAxes)
                if (place.code == event.code)
                    out.push_back({place.offset, event.value, lastTimeMs});
        }
        else if (event.type == EV_KEY && event.value != 2 && event.code >= BTN_LEFT &&
                 event.code < BTN_LEFT + kMouseButtons)
            out.push_back({kMouseFirstButtonOffset + uint32_t(event.code - BTN_LEFT),
                           event.value ? kButtonMaximum : 0, lastTimeMs});
        break;
    case TypeKeyboard:
        if (event.type == EV_KEY && event.value != 2 && event.code > 0 && event.code < 256)
            out.push_back({uint32_t(event.code), event.value ? kButtonMaximum : 0, lastTimeMs});
        break;
    default:
        break;
    }
}

EvdevPort::EvdevPort(int descriptor, const EvdevCapabilities& capabilities)
    : fd(descriptor), translator(capabilities)
{
}

EvdevPort::~EvdevPort()
{
    if (fd >= 0)
        ::close(fd);
}

ReadResult EvdevPort::read(std::vector<ElementChange>& out, std::string& problem)
{
    // The translator runs inside this call, so out is filled on return. Read may still come back
    // with nothing appended, for example when the records held only hat moves whose report has not
    // ended.
    return readRecords<input_event, kReadRecords>(
        fd, pending, pendingBytes, problem, [&](const input_event& event) { translator.feed(event, out); });
}

namespace
{

bool testBit(const unsigned long* bits, unsigned bit)
{
    constexpr unsigned width = 8 * sizeof(unsigned long);
    return (bits[bit / width] >> (bit % width)) & 1ul;
}

template <size_t Count> std::vector<uint16_t> codesOf(int fd, int type)
{
    constexpr size_t width = 8 * sizeof(unsigned long);
    // Rounded up to whole longs, so a Count that does not fill the last one still fits. The zeros
    // matter because the kernel may fill less than the whole array.
    unsigned long bits[(Count + width - 1) / width] = {};
    std::vector<uint16_t> codes;
    // A failed query counts as having no codes of this type.
    if (ioctl(fd, EVIOCGBIT(type, sizeof(bits)), bits) < 0)
        return codes;
    for (unsigned code = 0; code < Count; ++code)
        if (testBit(bits, code))
            codes.push_back(uint16_t(code));
    return codes;
}

EvdevCapabilities capabilitiesOf(int fd)
{
    EvdevCapabilities c;
    char name[256] = {};
    // One byte is held back so that the name always ends in a zero.
    if (ioctl(fd, EVIOCGNAME(sizeof(name) - 1), name) >= 0)
        c.name = name;
    c.keys = codesOf<KEY_CNT>(fd, EV_KEY);
    c.relative = codesOf<REL_CNT>(fd, EV_REL);
    for (uint16_t code : codesOf<ABS_CNT>(fd, EV_ABS))
    {
        input_absinfo range{};
        EvdevCapabilities::Absolute a;
        a.code = code;
        // On failure both limits stay 0, which is treated further on as an axis without a range.
        if (ioctl(fd, EVIOCGABS(code), &range) >= 0)
        {
            a.minimum = range.minimum;
            a.maximum = range.maximum;
        }
        c.absolute.push_back(a);
    }
    return c;
}

// The event node number of "eventN", or -1.
int nodeNumber(const char* name)
{
    if (std::strncmp(name, "event", 5) != 0 || !name[5])
        return -1;
    int n = 0;
    for (const char* p = name + 5; *p; ++p)
    {
        // Checked before the multiplication: n is at most 100000 there, so the result stays below
        // 1000010 and cannot overflow an int.
        if (*p < '0' || *p > '9' || n > 100000)
            return -1;
        n = n * 10 + (*p - '0');
    }
    return n;
}

} // namespace

EvdevBackend::EvdevBackend(std::string folder) : folder(std::move(folder)) {}

std::vector<DeviceInfo> EvdevBackend::enumerate()
{
    // Paths and capabilities are rebuilt together with the returned list and gain one entry per
    // node, unreadable ones included, so an index into that list is valid for open until the next
    // enumeration.
    paths.clear();
    capabilities.clear();
    std::vector<std::pair<int, std::string>> nodes;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(dir))
            if (int n = nodeNumber(entry->d_name); n >= 0)
                nodes.emplace_back(n, folder + "/" + entry->d_name);
        closedir(dir);
    }
    // Sorted by number rather than by name, so event2 comes before event10 whatever order readdir
    // gives.
    std::sort(nodes.begin(), nodes.end());
    std::vector<DeviceInfo> devices;
    for (const auto& node : nodes)
    {
        EvdevCapabilities c;
        DeviceInfo info;
        const int fd = ::open(node.second.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
        {
            info.readable = false;
            info.problem = std::strerror(errno);
            info.name = node.second;
        }
        else
        {
            c = capabilitiesOf(fd);
            ::close(fd);
            info = describeEvdevDevice(c);
        }
        info.location = node.second;
        paths.push_back(node.second);
        capabilities.push_back(c);
        devices.push_back(info);
    }
    return devices;
}

std::unique_ptr<DevicePort> EvdevBackend::open(size_t index, std::string& problem)
{
    if (index >= paths.size())
    {
        problem = "no such device";
        return nullptr;
    }
    const int fd = ::open(paths[index].c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        problem = std::strerror(errno);
        return nullptr;
    }
    // The port gets the capabilities recorded by the last enumeration; the node is not queried
    // again. It owns the descriptor from here on.
    return std::make_unique<EvdevPort>(fd, capabilities[index]);
}

} // namespace zentor::platform::hid
