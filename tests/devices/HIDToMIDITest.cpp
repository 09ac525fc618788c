// The HID-to-MIDI module on the module bench, its devices scripted: element
// changes become the element's parameter at once and MIDI in the next
// block, the mapping text, the device fallback of a saved patch, and a
// device that goes away.

#include "devices/HIDToMIDI.h"
#include "HIDTestBackends.h"
#include "engine_records/DSPInfo.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterServices.h"
#include "support/BuiltinFamilyCheck.h"
#include "support/LogCapture.h"
#include "support/ModuleBench.h"
#include "support/NullContext.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

using platform::hid::DeviceInfo;
using platform::hid::ElementInfo;

// The block length also bounds how many changes one block can carry, since each queued change
// takes one frame: of 300 changes, 256 are sent and 44 are dropped.
constexpr int kBlock = 256;

// The frame is counted from the start of its block, so expectations don't depend on how many
// blocks ran before.
struct Bytes
{
    int status, data1, data2, frame;
    bool operator==(const Bytes& other) const
    {
        return status == other.status && data1 == other.data1 && data2 == other.data2 && frame == other.frame;
    }
};

// GoogleTest finds this by argument-dependent lookup and uses it to print mismatches: {0xE0, 0x7F,
// 0x3F, 0} prints as "E0 7F 3F @0".
std::ostream& operator<<(std::ostream& out, const Bytes& b)
{
    char text[48];
    std::snprintf(text, sizeof(text), "%02X %02X %02X @%d", b.status, b.data1, b.data2, b.frame);
    return out << text;
}

// Installed as the global error reporter for as long as it lives. It must exist before the code
// whose errors it is to catch, and the destructor leaves no reporter behind rather than restoring
// an earlier one.
class RecordingErrors : public ErrorReporter
{
public:
    RecordingErrors() { setErrorReporter(this); }
    ~RecordingErrors() override { setErrorReporter(nullptr); }
    void showError(const std::string& text, int, int) override { shown.push_back(text); }
    std::vector<std::string> shown;
};

class HIDToMIDITest : public ::testing::Test
{
protected:
    // The device parameter counts from one, with 0 for no device, so chosen(1) listens to the
    // manager's device 0. The device is set before the bench starts.
    ZHIDToMIDI& chosen(int device)
    {
        auto& module = static_cast<ZHIDToMIDI&>(bench.create("com.zentor.ZHIDToMIDI"));
        bench.setParameter(ZHIDToMIDI::ParameterDevice, device);
        bench.start();
        return module;
    }
    // Counts from zero, one less than the device parameter, and needs an index below the number of
    // scripted devices.
    ZHIDDevice& device(size_t index) { return *Singleton<ZHIDManager>::instance().getDevices()[index]; }
    // As the manager's thread hands a change over.
    void change(size_t index, uint32_t offset, int32_t value)
    {
        // Runs on the test's own thread, so a parameter can be read right after the call without
        // waiting.
        device(index).dispatchElementData({offset, value, 0});
    }
    // The MIDI of the next block, with offsets in the block.
    std::vector<Bytes> nextBlock()
    {
        // Events carry absolute frames and running moves the position on, so the start must be
        // read first. For a block starting at 512, an event at 513 is reported as frame 1.
        const uint64_t start = bench.samplePosition();
        bench.clearOutputs();
        bench.run(1);
        std::vector<Bytes> out;
        for (const MIDIEvent& e : bench.midiOutput(0))
            out.push_back({e.status, e.data1, e.data2, int(e.frame - int64_t(start))});
        return out;
    }
    // The fallback of -1 lies outside the expected values, so a missing parameter can't pass for
    // one that reads 0.
    double value(int32_t id) { return bench.module().getParameterNumber(id, -1.0); }

    // Declared before the bench and therefore destroyed after it: the module goes while the
    // manager it listens to still exists.
    ScriptedHIDDevices devices;
    ModuleBench bench{44100, kBlock};
};

TEST(HIDModules, BoundRowsCreateTheirTypes)
{
    // Must come before the check creates the module, so that the manager is made over scripted
    // devices.
    ScriptedHIDDevices devices;
    EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindHIDModules), 1u);
    expectBuiltIntoTheProgram(bindHIDModules);
}

TEST_F(HIDToMIDITest, AbsoluteAxesSetTheirParameterAndSendPitchBendOrAControlChange)
{
    // As pitch bend, 32767 gives 0x3F * 128 + 0x7F = 8191, just below the centre of 8192, with the
    // low seven bits sent first. As a control change the same value keeps only seven bits, 0x3F,
    // on controller 0.
    const struct
    {
        bool pitchBend;
        int32_t value;
        double parameter;
        std::vector<Bytes> sent;
    } cases[] = {
        {true, 32767, 32767.0 / 65535.0, {{0xE0, 0x7F, 0x3F, 0}}},
        {false, 32767, 32767.0 / 65535.0, {{0xB0, 0x00, 0x3F, 0}}},
        {true, 65535, 1.0, {{0xE0, 0x7F, 0x7F, 0}}},
        // Above the maximum: ignored entirely.
        {true, 70000, 0.0, {}},
    };
    chosen(1);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        // Back to 0 on each pass. Otherwise the ignored 70000 would find the 1.0 left by the case
        // before it.
        bench.setParameter(ZHIDToMIDI::ParameterFirstAxis, 0.0);
        bench.setParameter(ZHIDToMIDI::ParameterPitchBend, c.pitchBend ? 1.0 : 0.0);
        change(0, 0, c.value);
        EXPECT_NEAR(value(ZHIDToMIDI::ParameterFirstAxis), c.parameter, 1e-5);
        EXPECT_EQ(nextBlock(), c.sent);
        // A change is sent once; the block that sends it also takes it off the queue.
        EXPECT_EQ(nextBlock(), std::vector<Bytes>{});
    }
    EXPECT_EQ(bench.module().getParameter(ZHIDToMIDI::ParameterFirstAxis)->getName(), "Axis1");
    bench.idle();
    // The idle pass names the parameters after the device's elements.
    EXPECT_EQ(bench.module().getParameter(ZHIDToMIDI::ParameterFirstAxis)->getName(), "X Axis");
    // The joystick has no third axis, so that slot keeps its generic name, while the second button
    // slot takes the element's name, which counts from zero.
    EXPECT_EQ(bench.module().getParameter(ZHIDToMIDI::ParameterFirstAxis + 2)->getName(), "Axis3");
    EXPECT_EQ(bench.module().getParameter(ZHIDToMIDI::ParameterFirstButton + 1)->getName(), "Button 1");
}

TEST_F(HIDToMIDITest, AHatSendsItsAngleAsAControlChangeAndCentredIsDropped)
{
    chosen(1);
    change(0, 32, -1);
    EXPECT_EQ(nextBlock(), std::vector<Bytes>{});
    change(0, 32, 9000);
    // The same 32 bits as -1, so this is centred again. It takes no frame: the angle after it
    // lands on frame 1, not 2. A quarter turn, 9000, becomes 31 and a half turn, 18000, becomes 63
    // on the scale up to 127.
    change(0, 32, int32_t(0xFFFFFFFF));
    change(0, 32, 18000);
    EXPECT_EQ(nextBlock(), (std::vector<Bytes>{{0xB0, 1, 31, 0}, {0xB0, 1, 63, 1}}));
}

TEST_F(HIDToMIDITest, ButtonsSendNotesAndAsTriggersTheirReleasesSendNothing)
{
    chosen(1);
    // Offsets 48 and 49 are the two buttons, sent as notes 0 and 1; 128 is pressed and 0 is
    // released.
    change(0, 48, 128);
    EXPECT_EQ(value(ZHIDToMIDI::ParameterFirstButton), 1.0);
    change(0, 49, 128);
    change(0, 48, 0);
    EXPECT_EQ(value(ZHIDToMIDI::ParameterFirstButton), 0.0);
    EXPECT_EQ(nextBlock(), (std::vector<Bytes>{{0x90, 0, 127, 0}, {0x90, 1, 127, 1}, {0x80, 0, 0, 2}}));

    bench.setParameter(ZHIDToMIDI::ParameterTriggers, 1.0);
    change(0, 48, 128);
    change(0, 48, 0);
    change(0, 49, 0);
    // The release takes its frame but sends nothing; the parameter stays.
    EXPECT_EQ(nextBlock(), (std::vector<Bytes>{{0x90, 0, 127, 0}}));
    EXPECT_EQ(value(ZHIDToMIDI::ParameterFirstButton), 1.0);
    // This button was pressed before triggers were turned on, so its release under triggers leaves
    // even an earlier value in place.
    EXPECT_EQ(value(ZHIDToMIDI::ParameterFirstButton + 1), 1.0);
}

TEST_F(HIDToMIDITest, RelativeAxesAddUpToTheirLastValueAndRepeatNothing)
{
    // The second device is the mouse, hence index 1 in the changes below. Its first axis sends
    // pitch bend and its sum starts at the centre, 8191.
    chosen(2);
    change(1, 0, 5);
    change(1, 0, 20000);
    change(1, 0, 1);
    // The second axis sums on controller 1 from 0 and is held within 0 to 127: 0 + 5 = 5, then 5 -
    // 9 stops at 0, then 0 + 200 stops at 127.
    change(1, 4, 5);
    change(1, 4, -9);
    change(1, 4, 200);
    // 8191 + 5 = 8196; then the top; then nothing (its frame still taken).
    EXPECT_EQ(nextBlock(), (std::vector<Bytes>{{0xE0, 8196 % 128, 8196 / 128, 0},
                                               {0xE0, 0x7F, 0x7F, 1},
                                               {0xB0, 1, 5, 3},
                                               {0xB0, 1, 0, 4},
                                               {0xB0, 1, 127, 5}}));
    // A relative axis leaves its own parameter alone.
    EXPECT_EQ(value(ZHIDToMIDI::ParameterFirstAxis), 0.0);
}

TEST_F(HIDToMIDITest, MoreChangesThanFramesAreDroppedWithOneLineEach)
{
    chosen(1);
    for (int i = 0; i < 300; ++i)
        change(0, 48, i % 2 ? 0 : 128);
    const std::vector<Bytes> sent = nextBlock();
    ASSERT_EQ(sent.size(), size_t(kBlock));
    for (int i = 0; i < kBlock; ++i)
        EXPECT_EQ(sent[size_t(i)].frame, i);
    // Capturing starts only after the block, yet all 44 lines are found: the drops are logged by
    // the idle pass, not where they happen.
    LogCapture log;
    bench.idle();
    EXPECT_EQ(log.count("ZHIDToMIDI::process() too many events!!!"), 44u);
    // Dropped changes are gone for good and don't spill into the following block.
    EXPECT_EQ(nextBlock(), std::vector<Bytes>{});
}

TEST_F(HIDToMIDITest, ChangesWhileStoppedAreNotQueuedButStillMoveTheParameters)
{
    chosen(1);
    change(0, 48, 128);
    bench.stop();
    change(0, 49, 128);
    EXPECT_EQ(value(ZHIDToMIDI::ParameterFirstButton + 1), 1.0);
    bench.start();
    // The press queued before the stop is discarded too, so a restart doesn't play stale notes.
    EXPECT_EQ(nextBlock(), std::vector<Bytes>{});
    change(0, 49, 0);
    EXPECT_EQ(nextBlock(), (std::vector<Bytes>{{0x80, 1, 0, 0}}));
}

TEST_F(HIDToMIDITest, TheMappingTextListsEveryElementInOffsetOrder)
{
    ZHIDToMIDI& module = chosen(1);
    auto mapping = [&]
    {
        std::string text;
        module.getParameter(ZHIDToMIDI::ParameterMapping)->getValue(text);
        return text;
    };
    // Each line holds the offset as four hex digits, the padded name and the target. Offset 32 is
    // therefore 0020 and button 48 is 0030; the hat, second among the axes, gets controller 1.
    EXPECT_EQ(mapping(), "0000 X Axis           Pitch Bend(abs)\n"
                         "0020 Hat Switch       CC: 1(abs)\n"
                         "0030 Button 0         NOTE:C0\n"
                         "0031 Button 1         NOTE:C#0\n");
    bench.setParameter(ZHIDToMIDI::ParameterPitchBend, 0.0);
    // The first line is 32 characters long; 38 also takes in its line break and the next offset,
    // which proves that nothing trails the target.
    EXPECT_EQ(mapping().substr(0, 38), "0000 X Axis           CC: 0(abs)\n0020 ");
    bench.setParameter(ZHIDToMIDI::ParameterDevice, 2.0);
    EXPECT_EQ(mapping().substr(0, 32), "0000 X Axis           CC: 0(rel)");
    bench.setParameter(ZHIDToMIDI::ParameterDevice, 0.0);
    EXPECT_EQ(mapping(), "no info yet, device not chosen");
    // Not a listener any more.
    change(0, 48, 128);
    EXPECT_EQ(value(ZHIDToMIDI::ParameterFirstButton), 0.0);
}

TEST(HIDToMIDIKeyboard, KeysBeyondTheNotesShowAsWrap)
{
    DeviceInfo keyboard;
    keyboard.name = "Keys";
    keyboard.type = platform::hid::TypeKeyboard;
    // Notes follow the element's position, not its offset: key 1 is note 0, key 128 is note 127
    // (G10), and keys 129 to 131 have no note left.
    for (uint32_t key = 1; key <= 131; ++key)
        keyboard.elements.push_back(
            {key, platform::hid::KindButton, "Key " + std::to_string(key), true, 0, 128});
    ScriptedHIDDevices devices(std::vector<DeviceInfo>{keyboard});
    ModuleBench bench;
    Trunel& module = bench.create("com.zentor.ZHIDToMIDI");
    bench.setParameter(ZHIDToMIDI::ParameterDevice, 1.0);
    std::string text;
    module.getParameter(ZHIDToMIDI::ParameterMapping)->getValue(text);
    EXPECT_NE(text.find("0001 Key 1            NOTE:C0\n"), std::string::npos);
    EXPECT_NE(text.find("0080 Key 128          NOTE:G10\n"), std::string::npos);
    EXPECT_NE(text.find("0083 Key 131          NOTE:WRAP\n"), std::string::npos);
    // The device's type is saved with the module.
    module.preSave();
    EXPECT_EQ(module.getCustomData("deviceType"), "Keyboard");
}

TEST_F(HIDToMIDITest, ASavedDeviceBeyondTheDevicesFallsBackByItsType)
{
    // Device 3 lies past the scripted ones. A saved type of Mouse finds device 2; without a match,
    // or without a saved type, the number stays 3 and no device is chosen.
    const struct
    {
        const char* type;
        double device;
        const char* line;
    } cases[] = {{"Mouse", 2.0, "Found an equivalent device"},
                 {"Keyboard", 3.0, "Didn't find any equivalent device"},
                 {nullptr, 3.0, "This device is no longer there"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        ModuleBench saved;
        Trunel& module = saved.create("com.zentor.ZHIDToMIDI");
        // The type must be in place before the device parameter is set, because setting it
        // triggers the search for a replacement.
        if (c.type)
            module.setCustomData("deviceType", c.type);
        LogCapture log;
        saved.setParameter(ZHIDToMIDI::ParameterDevice, 3.0);
        EXPECT_TRUE(log.contains("This device is no longer there"));
        EXPECT_TRUE(log.contains(c.line));
        EXPECT_EQ(module.getParameterNumber(ZHIDToMIDI::ParameterDevice), c.device);
        const ZHIDDevice* chosenDevice = static_cast<ZHIDToMIDI&>(module).chosenDevice();
        EXPECT_EQ(chosenDevice ? chosenDevice->getName() : "", c.device == 2.0 ? "Fake Mouse" : "");
    }
}

TEST(HIDToMIDIWithoutDevices, TellsTheUserAndCannotBeInitialised)
{
    ScriptedHIDDevices none(std::vector<DeviceInfo>{});
    RecordingErrors errors;
    LogCapture log;
    // Built directly, since its init is meant to fail. The constructor itself reports the error,
    // so the reporter and the log have to be there already.
    ZHIDToMIDI module;
    EXPECT_EQ(errors.shown,
              std::vector<std::string>{"DirectX8 minimum is required in order to use HID Devices"});
    NullContext context;
    DSPInfo dsp(44100, 256, 512, 2, 0, false);
    EXPECT_FALSE(module.init(&context, &dsp));
    EXPECT_TRUE(log.contains("ZHIDToMIDI::init() HID failure, returning false!"));
    EXPECT_EQ(module.getParameter(ZHIDToMIDI::ParameterDevice)->getChoices(),
              std::vector<std::string>{"None"});
}

// Through the manager's thread: a change written into the device's stream
// reaches the next block; the stream ending drops the device, and the
// module says so and goes quiet.
TEST_F(HIDToMIDITest, ThroughTheManagersThreadUntilTheDeviceIsGone)
{
    ZHIDToMIDI& module = chosen(1);
    ASSERT_NE(devices.fake, nullptr);
    ASSERT_TRUE(devices.fake->send(0, 0, 32767));
    std::vector<Bytes> heard;
    // The change arrives on another thread at an unknown time, so blocks are run until one carries
    // something.
    ASSERT_TRUE(waitUntil(
        [&]
        {
            heard = nextBlock();
            return !heard.empty();
        }));
    EXPECT_EQ(heard, (std::vector<Bytes>{{0xE0, 0x7F, 0x3F, 0}}));
    // The axis is set before the change is queued, under the queue's lock
    // that the block took.
    EXPECT_GT(value(ZHIDToMIDI::ParameterFirstAxis), 0.4);
    // Capturing must begin before the unplug, because the manager's thread may log the loss at
    // once.
    LogCapture log;
    devices.fake->unplug(0);
    ASSERT_TRUE(waitUntil([&] { return device(0).isGone(); }));
    EXPECT_TRUE(log.contains("HID device *Fake Joystick* is gone (end of stream): it is read no more"));
    // The module's own message and its quiet state come from the idle pass, not from the manager's
    // thread.
    bench.idle();
    EXPECT_TRUE(log.contains("ZHIDToMIDI: the HID device *Fake Joystick* is gone; the module is quiet"));
    std::string text;
    module.getParameter(ZHIDToMIDI::ParameterMapping)->getValue(text);
    EXPECT_EQ(text, "device gone: Fake Joystick");
    EXPECT_EQ(nextBlock(), std::vector<Bytes>{});
}

} // namespace
} // namespace zentor::test
