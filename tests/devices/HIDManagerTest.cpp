// The HID manager over scripted devices and over evdev streams recorded
// into pipes: opening, element numbering, the thread's hand-over to the
// element listeners, devices that go away, and closing. The evdev layer's
// classification and translation, and a real input device when the machine
// has one that may be read.

#include "devices/HIDManager.h"
#include "HIDTestBackends.h"
#include "platform/hid/EvdevBackend.h"
#include "support/LogCapture.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace zentor::test
{
namespace
{

using namespace platform::hid;

// One change as a listener hears it, in the order offset, kind, index, value. {49, 2, 1, 128} is
// the element at offset 49, the second of kind 2, now at 128.
struct Heard
{
    uint32_t offset;
    int kind, index;
    int32_t value;
    bool operator==(const Heard& o) const
    {
        return offset == o.offset && kind == o.kind && index == o.index && value == o.value;
    }
};

// GoogleTest prints mismatches through this operator, so a failed list comparison shows readable
// entries instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Heard& h)
{
    return out << "{" << h.offset << " kind " << h.kind << " #" << h.index << " = " << h.value << "}";
}

// The manager's thread calls in while the test's thread reads, so the list is guarded by the mutex
// and the flag is atomic.
class RecordingListener : public ZHIDElementUpdateListener
{
public:
    void elementChanged(const HIDElement& element, uint32_t, int32_t value) override
    {
        std::lock_guard<std::mutex> hold(lock);
        heard.push_back({element.offset, element.kind, element.index, value});
    }
    void deviceGone() override { gone.store(true); }
    // Waits for at least count changes, then hands over everything heard so far and leaves the
    // list empty for the next call. The outcome of the wait is not reported, so callers compare
    // the whole list: one change too few or too many shows up there.
    std::vector<Heard> take(size_t count)
    {
        waitUntil(
            [&]
            {
                // Held only for the look at the size. Keeping it across the whole wait would block
                // elementChanged, and the awaited changes could not arrive.
                std::lock_guard<std::mutex> hold(lock);
                return heard.size() >= count;
            });
        std::lock_guard<std::mutex> hold(lock);
        std::vector<Heard> out;
        out.swap(heard);
        return out;
    }
    std::mutex lock;
    std::vector<Heard> heard;
    std::atomic<bool> gone{false};
};

// A gamepad as evdev reports it: two sticks' X and Y, a hat, three buttons.
EvdevCapabilities gamepad()
{
    // X and Y start at 0 but RX starts at -32768, so only RX shows whether values are counted from
    // the axis minimum. The two hat axes end up as one element.
    EvdevCapabilities c;
    c.name = "Pad";
    c.keys = {BTN_SOUTH, BTN_EAST, BTN_START};
    c.absolute = {
        {ABS_X, 0, 255}, {ABS_Y, 0, 255}, {ABS_RX, -32768, 32767}, {ABS_HAT0X, -1, 1}, {ABS_HAT0Y, -1, 1}};
    return c;
}

input_event record(uint16_t type, uint16_t code, int32_t value)
{
    input_event event{};
    event.type = type;
    event.code = code;
    event.value = value;
    return event;
}

// The recorded stream of the gamepad, and the element changes it means.
const std::vector<input_event>& gamepadStream()
{
    // Each SYN_REPORT ends one report. The hat's angle is given out there, after the report's
    // other changes: in the last report both hat axes come before RX, yet the hat change comes
    // last, and only once. The key record with value 2 is an autorepeat and means no change.
    static const std::vector<input_event> stream = {
        record(EV_ABS, ABS_X, 200),
        record(EV_ABS, ABS_HAT0X, 1),
        record(EV_SYN, SYN_REPORT, 0),
        record(EV_KEY, BTN_SOUTH, 1),
        record(EV_ABS, ABS_HAT0Y, -1),
        record(EV_SYN, SYN_REPORT, 0),
        record(EV_KEY, BTN_SOUTH, 2),
        record(EV_KEY, BTN_START, 1),
        record(EV_SYN, SYN_REPORT, 0),
        // A report the kernel dropped is skipped up to the next one.
        record(EV_SYN, SYN_DROPPED, 0),
        record(EV_ABS, ABS_X, 7),
        record(EV_SYN, SYN_REPORT, 0),
        record(EV_KEY, BTN_SOUTH, 0),
        record(EV_ABS, ABS_HAT0X, 0),
        record(EV_ABS, ABS_HAT0Y, 0),
        record(EV_ABS, ABS_RX, -5),
        record(EV_SYN, SYN_REPORT, 0),
    };
    return stream;
}

const std::vector<ElementChange>& gamepadChanges()
{
    // A pressed button is 128 and a released one 0. The hat goes to 9000 for right, then to 4500
    // once up is added while right is still held. RX at -5 becomes -5 + 32768 = 32763.
    static const std::vector<ElementChange> changes = {
        {0, 200, 0},
        {32, 9000, 0},
        {48, 128, 0},
        {32, 4500, 0},
        // RX counts from its minimum of -32768.
        {50, 128, 0},
        {48, 0, 0},
        {12, 32763, 0},
        {32, int32_t(kHatCentred), 0},
    };
    return changes;
}

// Evdev ports over pipes: the test writes the recorded records.
class PipedEvdevDevices : public HIDBackendSource, public HIDBackend
{
public:
    explicit PipedEvdevDevices(std::vector<EvdevCapabilities> devices) : capabilities(std::move(devices))
    {
        // Set in the constructor, so the object must exist before the manager's init asks for a
        // backend.
        setHIDBackendSource(this);
    }
    ~PipedEvdevDevices() override
    {
        // The manager goes first, because its backend forwards to this object. Only then are the
        // source cleared and the write ends closed.
        Singleton<ZHIDManager>::destroy();
        setHIDBackendSource(nullptr);
        for (int fd : writeEnds)
            if (fd >= 0)
                ::close(fd);
    }
    std::unique_ptr<HIDBackend> makeBackend() override
    {
        // The caller takes ownership of what makeBackend returns, but this object belongs to the
        // test. The small forwarder can be deleted in its place.
        struct Borrowed : HIDBackend
        {
            explicit Borrowed(HIDBackend& to) : to(to) {}
            std::vector<DeviceInfo> enumerate() override { return to.enumerate(); }
            std::unique_ptr<DevicePort> open(size_t i, std::string& p) override { return to.open(i, p); }
            HIDBackend& to;
        };
        return std::make_unique<Borrowed>(*this);
    }
    // A device's position here is the index that open, write and unplug take.
    std::vector<DeviceInfo> enumerate() override
    {
        std::vector<DeviceInfo> out;
        for (const auto& c : capabilities)
            out.push_back(describeEvdevDevice(c));
        return out;
    }
    std::unique_ptr<DevicePort> open(size_t index, std::string&) override
    {
        int ends[2];
        // Non-blocking, so reading an empty pipe returns at once instead of holding up the reader.
        if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
            return nullptr;
        // Devices not opened yet are marked -1, which the destructor skips. Entries already set
        // are kept.
        writeEnds.resize(capabilities.size(), -1);
        writeEnds[index] = ends[1];
        return std::make_unique<EvdevPort>(ends[0], capabilities[index]);
    }
    // Needs the device to have been opened, since open creates the pipe. The ASSERT leaves only
    // this helper: the calling test goes on after a failure.
    void write(size_t device, const std::vector<input_event>& events)
    {
        ASSERT_EQ(::write(writeEnds[device], events.data(), events.size() * sizeof(input_event)),
                  ssize_t(events.size() * sizeof(input_event)));
    }
    void unplug(size_t device)
    {
        ::close(writeEnds[device]);
        // Closing the only write end is what the reader sees as end of stream. The -1 keeps the
        // destructor from closing the same descriptor number again, which might by then belong to
        // something else.
        writeEnds[device] = -1;
    }

    std::vector<EvdevCapabilities> capabilities;
    std::vector<int> writeEnds;
};

TEST(HIDManager, OpensEveryReadableDeviceAndNumbersItsElementsByKind)
{
    DeviceInfo locked;
    locked.name = "/dev/input/event9";
    locked.location = "/dev/input/event9";
    locked.readable = false;
    locked.problem = "Permission denied";
    std::vector<DeviceInfo> scripted = standardFakeDevices();
    // Put between the two readable devices, so the backend's positions and the manager's list no
    // longer agree: the second readable device is third in the backend but second in the manager.
    scripted.insert(scripted.begin() + 1, locked);
    ScriptedHIDDevices devices(scripted);
    LogCapture log;
    ZHIDManager& manager = Singleton<ZHIDManager>::instance();
    ASSERT_TRUE(manager.init());
    EXPECT_TRUE(manager.isInitialized());
    EXPECT_TRUE(log.contains("HID device /dev/input/event9 may not be read (Permission denied): not opened"));
    EXPECT_TRUE(log.contains("Found 2 HID devices"));
    EXPECT_TRUE(log.contains("ZHIDDevice1*Fake Mouse*"));
    EXPECT_TRUE(log.contains("ZHIDManager::init() *****out"));
    ASSERT_EQ(manager.getDevices().size(), 2u);
    const ZHIDDevice& joystick = *manager.getDevices()[0];
    EXPECT_EQ(joystick.getType(), TypeGame);
    std::vector<std::pair<int, int>> kinds;
    for (const auto& entry : joystick.getElements())
        kinds.emplace_back(entry.second.kind, entry.second.index);
    // The index starts again at 0 for each kind, so it is not the position in the whole element
    // list.
    EXPECT_EQ(kinds, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {2, 0}, {2, 1}}));

    // No device at all (none readable): not initialised.
    ScriptedHIDDevices none(std::vector<DeviceInfo>{locked});
    // A separate manager, because the singleton is already initialised by the first half of the
    // test.
    ZHIDManager empty;
    EXPECT_FALSE(empty.init());
    EXPECT_FALSE(empty.isInitialized());
    EXPECT_TRUE(log.contains("ZHIDManager::init() no HID devices"));
}

TEST(HIDManager, TheThreadHandsChangesToTheListenersAndClosesPromptly)
{
    ScriptedHIDDevices devices;
    ZHIDManager& manager = Singleton<ZHIDManager>::instance();
    ASSERT_TRUE(manager.init());
    manager.start();
    RecordingListener listener;
    // Added while the thread is already running, but before anything is sent, so no change can be
    // missed.
    manager.getDevices()[0]->addElementListener(&listener);
    LogCapture log;
    // Five changes go in and three come out. The hat at -1 is dropped, while the hat at 0 is a
    // real direction and must be heard, so 0 cannot be used to mean centred.
    for (const auto& c :
         std::vector<ElementChange>{{0, 12, 0}, {32, -1, 0}, {49, 128, 0}, {40, 5, 0}, {32, 0, 0}})
        ASSERT_TRUE(devices.fake->send(0, c.offset, c.value));
    // The centred hat is dropped and the unknown offset logged.
    EXPECT_EQ(listener.take(3), (std::vector<Heard>{{0, 0, 0, 12}, {49, 2, 1, 128}, {32, 0, 1, 0}}));
    EXPECT_TRUE(log.contains("*** not managed offset:40 data:5"));
    // The listener lives on this test's stack and the manager is a singleton, so it has to be
    // taken off before the test ends.
    manager.getDevices()[0]->removeElementListener(&listener);

    manager.close();
    const std::vector<std::string> lines = log.messages();
    // Gives the position of a message, or lines.size() when it is missing. The last comparison
    // below therefore proves that the whole chain was found and not merely that absent messages
    // sorted last.
    auto at = [&](const std::string& text)
    { return std::find(lines.begin(), lines.end(), text) - lines.begin(); };
    EXPECT_LT(at("ZHIDManager::close()3"), at("ZHIDManager DI8Thread out"));
    // The thread's last message falls between steps 3 and 4, so close waits for the thread to end
    // before it goes on.
    EXPECT_LT(at("ZHIDManager DI8Thread out"), at("ZHIDManager::close()4"));
    EXPECT_LT(at("ZHIDManager::close()4"), std::ptrdiff_t(lines.size()));
    EXPECT_FALSE(manager.isRunning());
    EXPECT_TRUE(manager.getDevices().empty());
}

TEST(HIDEvdev, DevicesAreClassifiedAndTheirElementsPlacedAtTheRecordOffsets)
{
    EvdevCapabilities mouse;
    mouse.name = "Mouse";
    mouse.keys = {BTN_LEFT, BTN_RIGHT};
    mouse.relative = {REL_X, REL_Y, REL_WHEEL};
    EvdevCapabilities keyboard;
    keyboard.name = "Keyboard";
    keyboard.keys = {KEY_ESC, KEY_A, KEY_Z};
    EvdevCapabilities power;
    power.name = "Power Button";
    power.keys = {KEY_POWER};
    // With no keys and no axes the device is unsupported and has no elements, whereas a single key
    // is enough to make the power button a keyboard.
    EvdevCapabilities other;
    other.name = "Lid";
    const struct
    {
        EvdevCapabilities capabilities;
        int type;
        // Offset and hasRange, in element order. The mouse's relative axes have no range but its
        // buttons do, and a keyboard's offsets are the key codes themselves.
        std::vector<std::pair<uint32_t, bool>> offsets;
    } cases[] = {
        {gamepad(),
         TypeGame,
         {{0, true}, {4, true}, {12, true}, {32, true}, {48, true}, {49, true}, {50, true}}},
        {mouse, TypeMouse, {{0, false}, {4, false}, {8, false}, {12, true}, {13, true}}},
        {keyboard, TypeKeyboard, {{KEY_ESC, true}, {KEY_A, true}, {KEY_Z, true}}},
        {power, TypeKeyboard, {{KEY_POWER, true}}},
        {other, TypeUnsupported, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.capabilities.name);
        const DeviceInfo info = describeEvdevDevice(c.capabilities);
        EXPECT_EQ(info.type, c.type);
        std::vector<std::pair<uint32_t, bool>> offsets;
        for (const auto& e : info.elements)
            offsets.emplace_back(e.offset, e.hasRange);
        EXPECT_EQ(offsets, c.offsets);
    }
    const DeviceInfo pad = describeEvdevDevice(gamepad());
    // Element 2 is RX: its range is moved to start at 0, so -32768 to 32767 becomes 0 to 65535.
    // Element 3 is the hat and element 4 the first button.
    EXPECT_EQ(pad.elements[2].minimum, 0);
    EXPECT_EQ(pad.elements[2].maximum, 65535);
    EXPECT_EQ(pad.elements[3].maximum, 36000);
    EXPECT_EQ(pad.elements[4].maximum, 128);
    // Angles are hundredths of a degree, clockwise from up, and up is a negative y. Up and left
    // together is 315 degrees, so 31500.
    EXPECT_EQ(hatAngle(0, -1), 0u);
    EXPECT_EQ(hatAngle(-1, -1), 31500u);
    EXPECT_EQ(hatAngle(0, 1), 18000u);
}

// The recorded gamepad through a pipe gives the changes that the fake
// backend carries for the same movements, and the same listener calls.
TEST(HIDEvdev, ARecordedGamepadStreamGivesTheSameChangesAsTheFake)
{
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_NONBLOCK), 0);
    EvdevPort port(ends[0], gamepad());
    std::vector<ElementChange> read;
    std::string problem;
    // Written in two pieces that split a record.
    const auto& stream = gamepadStream();
    const size_t bytes = stream.size() * sizeof(input_event);
    // With the 24-byte records of 64-bit Linux, 100 bytes are four whole records and 4 bytes of
    // the fifth. The port has to keep those 4 bytes until the rest arrives.
    ASSERT_EQ(::write(ends[1], stream.data(), 100), 100);
    // Reads until the pipe has nothing more to give. Changes are added to the same list across
    // calls, so both pieces end up in one sequence.
    while (port.read(read, problem) == ReadResult::Read)
        ;
    ASSERT_EQ(::write(ends[1], reinterpret_cast<const char*>(stream.data()) + 100, bytes - 100),
              ssize_t(bytes - 100));
    while (port.read(read, problem) == ReadResult::Read)
        ;
    ::close(ends[1]);
    // Only now, with the write end closed, does an empty pipe mean that the device is gone. Before
    // that it meant no data yet.
    EXPECT_EQ(port.read(read, problem), ReadResult::Gone);
    EXPECT_EQ(problem, "end of stream");

    FakeHIDBackend fake;
    fake.addDevice(describeEvdevDevice(gamepad()));
    for (const ElementChange& change : gamepadChanges())
        ASSERT_TRUE(fake.send(0, change.offset, change.value));
    std::unique_ptr<DevicePort> fakePort = fake.open(0, problem);
    ASSERT_NE(fakePort, nullptr);
    std::vector<ElementChange> faked;
    // The fake device does not go away, so the loop also stops once all the expected changes are
    // in.
    while (fakePort->read(faked, problem) == ReadResult::Read && faked.size() < gamepadChanges().size())
        ;
    // Must hold before the loop, which indexes both lists with one counter. Only offset and value
    // are compared.
    ASSERT_EQ(read.size(), faked.size());
    for (size_t i = 0; i < read.size(); ++i)
    {
        EXPECT_EQ(read[i].offset, faked[i].offset) << i;
        EXPECT_EQ(read[i].value, faked[i].value) << i;
    }
}

TEST(HIDEvdev, ADeviceThatDisappearsMidStreamIsDroppedAndTheOthersGoOn)
{
    EvdevCapabilities second = gamepad();
    second.name = "Second Pad";
    PipedEvdevDevices devices({gamepad(), second});
    ZHIDManager& manager = Singleton<ZHIDManager>::instance();
    ASSERT_TRUE(manager.init());
    manager.start();
    RecordingListener first, other;
    manager.getDevices()[0]->addElementListener(&first);
    manager.getDevices()[1]->addElementListener(&other);
    // The first three records form one complete report. Without its SYN_REPORT the hat change
    // would not be given out and the wait for two changes would fall short.
    devices.write(0, {gamepadStream().begin(), gamepadStream().begin() + 3});
    // The hat is index 3 of kind 0, after X, Y and RX.
    EXPECT_EQ(first.take(2), (std::vector<Heard>{{0, 0, 0, 200}, {32, 0, 3, 9000}}));
    // Started before the unplug, so the message about the lost device cannot slip past it.
    LogCapture log;
    devices.unplug(0);
    // The lost device keeps its place in the list, so index 1 still means the second pad below.
    ASSERT_TRUE(waitUntil([&] { return manager.getDevices()[0]->isGone(); }));
    // Read without another wait, so the listeners have to be told before isGone() turns true.
    EXPECT_TRUE(first.gone.load());
    EXPECT_TRUE(log.contains("HID device *Pad* is gone (end of stream): it is read no more"));
    devices.write(1, {record(EV_KEY, BTN_EAST, 1), record(EV_SYN, SYN_REPORT, 0)});
    EXPECT_EQ(other.take(1), (std::vector<Heard>{{49, 2, 1, 128}}));
    EXPECT_FALSE(other.gone.load());
    manager.getDevices()[1]->removeElementListener(&other);
    manager.close();
    EXPECT_TRUE(log.contains("ZHIDManager DI8Thread out"));
}

TEST(HIDEvdev, TheMachinesOwnDevicesWhereOneMayBeRead)
{
    EvdevBackend backend;
    const std::vector<DeviceInfo> found = backend.enumerate();
    size_t readable = 0;
    for (size_t i = 0; i < found.size(); ++i)
    {
        if (!found[i].readable)
        {
            // A device that may not be read must still be listed with a reason, since the manager
            // puts that text in its log.
            EXPECT_FALSE(found[i].problem.empty()) << found[i].location;
            continue;
        }
        ++readable;
        std::string problem;
        std::unique_ptr<DevicePort> port = backend.open(i, problem);
        ASSERT_NE(port, nullptr) << found[i].location << ": " << problem;
        std::vector<ElementChange> changes;
        // Nobody may be touching the device, so having nothing to read is fine. Only Gone counts
        // as a failure.
        EXPECT_NE(port->read(changes, problem), ReadResult::Gone) << found[i].location << ": " << problem;
        for (const ElementInfo& element : found[i].elements)
            if (found[i].type == TypeGame)
                EXPECT_LT(element.offset, 80u) << found[i].name;
            else
                EXPECT_LT(element.offset, 256u) << found[i].name;
    }
    // Reported as skipped rather than passed, so a machine without a readable device does not look
    // as if the real evdev path had been tried.
    if (readable == 0)
        GTEST_SKIP() << "no input device this user may read (" << found.size() << " under /dev/input)";
}

} // namespace
} // namespace zentor::test
