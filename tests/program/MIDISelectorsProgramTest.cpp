// Each MIDI selector of a patch with 400 notes held through it: a JACK MIDI
// client of the test plays them into the program, another records what the
// program sends on. The selection switched (its constant set over OSC)
// ends every one of those notes on the recording client, all in one block,
// and what comes after the switch on the route left sounds nothing.
//
//   [Keys:out] -> [selector] -> [seldump:in]
//   [Choice] (1, then 2) -> the selector's selection input
//   [JACK device] drives processing

#include "ProgramHarness.h"

#include "engine/DeviceManager.h"
#include "engine/TrunelInstance.h"
#include "engine_records/DSPInfo.h"
#include "factory/DeviceDirectory.h"
#include "foundation/Singleton.h"
#include "model/module/Trunel.h"

#include "support/JackMIDIClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zentor::test
{
namespace midi_selector_rows
{

constexpr const char* kSelectorDump = "seldump:in";

// The notes sounding on the recording client (channel and key), and the
// frames of the note-offs that ended them.
struct Heard
{
    std::map<std::pair<int, int>, int> sounding;
    size_t noteOns = 0;
    std::vector<uint64_t> endFrames;
};

Heard heardNotes(const std::vector<JackMIDIClient::Arrival>& arrivals, size_t from = 0)
{
    Heard heard;
    for (size_t k = 0; k < arrivals.size(); ++k)
    {
        const JackMIDIClient::Arrival& arrival = arrivals[k];
        const int kind = arrival.bytes[0] & 0xF0;
        const std::pair<int, int> key(arrival.bytes[0] & 0x0F, arrival.bytes[1]);
        if (kind == 0x90 && arrival.bytes[2] > 0)
        {
            ++heard.sounding[key];
            heard.noteOns += k >= from ? 1 : 0;
        }
        else if (kind == 0x80 || kind == 0x90)
        {
            auto found = heard.sounding.find(key);
            if (found == heard.sounding.end())
                continue;
            if (k >= from)
                heard.endFrames.push_back(arrival.frame);
            if (--found->second == 0)
                heard.sounding.erase(found);
        }
    }
    return heard;
}

TEST(ProgramMIDISelectors, ASwitchWithFourHundredNotesHeldEndsEachOfThemInOneBlock)
{
    Program& program = Program::get();
    JackMIDIClient* keys = program.midiKeys();
    ASSERT_NE(keys, nullptr) << "the program lists no MIDI input of the test's\n" << program.logText();
    std::string device;
    std::string deviceName;
    ASSERT_TRUE(program.jackDevice(device, deviceName)) << "the program lists no JACK device";
    JackMIDIClient dump(program.jackServerName(), "seldump", false);
    ASSERT_TRUE(dump.start());
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            for (const MIDIDeviceEntry& entry : getDeviceDirectory().listMIDIDevices())
                if (entry.present && entry.direction == 1 && entry.name == kSelectorDump)
                    return true;
            return false;
        },
        10000))
        << "the program lists no MIDI output " << kSelectorDump;

    struct Row
    {
        const char* type;
        // The selector's channels the notes come in on and leave by, each
        // counted over all of its inputs (the selection is input 0) or outputs.
        int input;
        int output;
    };
    const Row rows[] = {
        {"com.zentor.MIDIInputSelector_8", 1, 0},
        {"com.zentor.MIDIOutputSelector_8", 1, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.type);
        const size_t mark = program.logMark();
        const std::string path = program.openThroughOSC(
            "selector-notes.trunel",
            patchDocument(
                "Selectors",
                {moduleElement("UID_2", "MidiInput_0", Program::midiKeysPort, -250, 0),
                 moduleElement("UID_3", row.type, "Selector", 0, 0),
                 moduleElement("UID_4", "com.zentor.Constant", "Choice", -250, 150, parameterElement(1, "1")),
                 moduleElement("UID_5", "MidiOutput_0", kSelectorDump, 250, 0),
                 moduleElement("UID_6", device, "Out", 250, 150), linkElement("UID_2", 0, "UID_3", row.input),
                 linkElement("UID_4", 0, "UID_3", 0), linkElement("UID_3", row.output, "UID_5", 0)}));
        ASSERT_FALSE(path.empty()) << program.logText();
        DeviceManager& devices = Singleton<DeviceManager>::instance();
        if (!devices.isPlaying(&program.instance(), true))
            ASSERT_TRUE(program.chooseMenu("Edit", "Processing"));
        ASSERT_TRUE(program.waitUntil([&] { return devices.isPlaying(&program.instance(), true); }));
        program.pump(300);
        const std::string choice = oscMethodEndingWith(program.oscMethods(), "/constant_value_set");
        ASSERT_FALSE(choice.empty()) << "no OSC method for the constant's value";

        // 400 notes, 100 on each of channels 1 to 4, a few at a time.
        const size_t from = dump.arrivals().size();
        for (int k = 0; k < 400; ++k)
        {
            ASSERT_TRUE(keys->send({uint8_t(0x90 | (k / 100)), uint8_t(20 + k % 100), 100}));
            if (k % 20 == 19)
                program.pump(20);
        }
        ASSERT_TRUE(program.waitUntil(
            [&] { return heardNotes(dump.arrivals(), from).sounding.size() == 400; }, 10000))
            << heardNotes(dump.arrivals(), from).sounding.size() << " of 400 notes came through\n"
            << program.logSince(mark);

        const size_t beforeSwitch = dump.arrivals().size();
        ASSERT_TRUE(program.sendOSC(choice, {2.0f}));
        ASSERT_TRUE(
            program.waitUntil([&] { return heardNotes(dump.arrivals(), from).sounding.empty(); }, 5000))
            << heardNotes(dump.arrivals(), from).sounding.size() << " notes keep sounding";
        const Heard heard = heardNotes(dump.arrivals(), beforeSwitch);
        ASSERT_EQ(heard.endFrames.size(), 400u);
        const auto [first, last] = std::minmax_element(heard.endFrames.begin(), heard.endFrames.end());
        const DSPInfo* dsp = program.instance().getDSPInfo();
        ASSERT_NE(dsp, nullptr);
        EXPECT_LT(*last - *first, uint64_t(dsp->blockSize)) << "the releases spread over more than a block";

        // The player lets go of its keys: on the route left, nothing sounds.
        const size_t afterSwitch = dump.arrivals().size();
        for (int k = 0; k < 400; ++k)
        {
            ASSERT_TRUE(keys->send({uint8_t(0x80 | (k / 100)), uint8_t(20 + k % 100), 0}));
            if (k % 20 == 19)
                program.pump(20);
        }
        program.pump(500);
        EXPECT_EQ(heardNotes(dump.arrivals(), afterSwitch).noteOns, 0u);
        EXPECT_TRUE(heardNotes(dump.arrivals(), from).sounding.empty());
    }
}

} // namespace midi_selector_rows
} // namespace zentor::test
