// "RPN To Params" and "NRPN To Params": selections in either order and
// alone, data entry with and without its fine part, increments, the learn of
// the last selection, and the same streams read from a standard MIDI file.

#include "modules/midi/control/MIDIControlParameterNumbers.h"
#include "model/midi/MIDIParamsSource.h"
#include "support/ModuleBench.h"

#include "MIDIControlTestSupport.h"
#include "modules/midi/MIDIFileReader.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace zentor::test
{
namespace
{

using Numbers = MIDIParameterNumbersToParams;

struct Control
{
    // The seven-bit controller number that becomes the first data byte of the message.
    uint8_t controller;
    uint8_t value;
};

// Builds either family of selector, since the RPN and NRPN types share this base. The cast is to a
// reference, so a type id outside the family throws here instead of handing back null. The 7-bit
// switch is written in both cases, so no test depends on its default.
Numbers& makeNumbers(ModuleBench& bench, const char* type, bool sevenBit = false)
{
    auto& module = dynamic_cast<Numbers&>(bench.create(type));
    bench.setParameter(Numbers::ParameterValuesAre7Bit, sevenBit ? 1.0 : 0.0);
    return module;
}

// One block of controllers on a changing channel (the channel is ignored).
void sendControls(ModuleBench& bench, const std::vector<Control>& controls)
{
    // Consecutive frames keep the controllers in the order written. The whole list has to fit into
    // one block, because a single cycle runs below.
    uint64_t frame = bench.samplePosition();
    // Status bytes run from 0xB0 to 0xBF and start over after sixteen messages, so a selection and
    // its data entry arrive on different channels.
    uint8_t channel = 0;
    for (const Control& c : controls)
        bench.addMIDIInput(0, frame++, midiBytes(uint8_t(0xB0 | (channel++ % 16)), c.controller, c.value));
    bench.runCycles(1);
}

struct SelectionCase
{
    const char* label;
    bool sevenBit;
    std::vector<Control> controls;
    // The id of the parameter expected to be current afterwards, which is also the one whose value
    // is read.
    int32_t selected;
    double value;
};

// googletest prints the parameter of a failed case through this operator, so the report shows the
// label instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const SelectionCase& c)
{
    return out << c.label;
}

class RPNSelection : public ::testing::TestWithParam<SelectionCase>
{
};

TEST_P(RPNSelection, SelectsAndEnters)
{
    const SelectionCase& c = GetParam();
    ModuleBench bench(48000, 64);
    Numbers& module = makeNumbers(bench, "com.zentor.MIDIRPNToParams", c.sevenBit);
    sendControls(bench, c.controls);
    // Fatal on purpose: the next line dereferences the pointer.
    ASSERT_NE(module.getCurrentParameter(), nullptr);
    EXPECT_EQ(module.getCurrentParameter()->getId(), c.selected);
    EXPECT_EQ(valueOf(module, c.selected), c.value);
}

// The id is the value of controller 100 times 128 plus the value of controller 101: 5 * 128 + 0 =
// 640, a lone 3 on 101 gives 3, and a lone 3 on 100 gives 384. A half that was not sent counts as
// 0. Coarse data entry fills the upper seven bits, so 64 gives 8192 and 127 gives 16256 of 16383,
// while the 7-bit switch makes 127 the full 1.0.
INSTANTIATE_TEST_SUITE_P(
    Cases, RPNSelection,
    ::testing::Values(
        SelectionCase{"HighThenLow", false, {{101, 0}, {100, 5}, {6, 64}}, 640, 8192.0 / 16383.0},
        SelectionCase{"LowThenHigh", false, {{100, 5}, {101, 0}, {6, 64}}, 640, 8192.0 / 16383.0},
        SelectionCase{"LoneHigh", false, {{101, 3}}, 3, 0.0},
        SelectionCase{"LoneLow", false, {{100, 3}}, 384, 0.0},
        SelectionCase{"Coarse", false, {{101, 0}, {6, 127}}, 0, 16256.0 / 16383.0},
        SelectionCase{"Coarse7Bit", true, {{101, 0}, {6, 127}}, 0, 1.0},
        SelectionCase{"CoarseAndFine", false, {{101, 0}, {6, 127}, {36, 127}}, 0, 1.0},
        SelectionCase{"CoarseAndFine7Bit", true, {{101, 0}, {6, 127}, {36, 127}}, 0, 1.0},
        SelectionCase{
            "ThirtyEightIsNoFinePart", false, {{101, 0}, {6, 127}, {38, 127}}, 0, 16256.0 / 16383.0}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.label); });

// The number in the name is padded with zeros to five digits.
TEST(RPNToParams, TheNameOfTheSelectedNumber)
{
    ModuleBench bench(48000, 64);
    Numbers& module = makeNumbers(bench, "com.zentor.MIDIRPNToParams");
    sendControls(bench, {{101, 0}, {100, 5}});
    EXPECT_EQ(module.getCurrentParameter()->getName(), "RPN_00640");
}

TEST(RPNToParams, IncrementsStepTheLinkedParametersOfTheSelectionKeptAcrossBlocks)
{
    ModuleBench bench(48000, 64);
    Numbers& module = makeNumbers(bench, "com.zentor.MIDIRPNToParams1");
    // Its level has a step of 0.001, the unit in which the increments below are counted.
    RecordingTarget target;
    // Set to the middle before linking, so that steps in both directions show and a stray write
    // would be noticed.
    target.setParameterDouble(target.level(), 0.5);
    ASSERT_TRUE(linkParameters(module.getParameter(640), target.level()));

    // Increment, decrement and data entry with nothing selected must leave the link silent.
    sendControls(bench, {{96, 2}, {97, 1}, {6, 127}});
    EXPECT_EQ(module.getCurrentParameter(), nullptr);
    EXPECT_EQ(valueOf(target, 0), 0.5) << "nothing before a selection";

    sendControls(bench, {{101, 0}, {100, 5}});
    // The selection came in the previous block, so the module has to remember it. The data byte is
    // the number of steps: 0.5 + 2 * 0.001 = 0.502, and the decrement by 3 below gives 0.499.
    sendControls(bench, {{96, 2}});
    EXPECT_NEAR(valueOf(target, 0), 0.502, 1e-9);
    EXPECT_EQ(valueOf(module, 640), 0.0) << "the producer keeps its value";
    sendControls(bench, {{97, 3}});
    EXPECT_NEAR(valueOf(target, 0), 0.499, 1e-9);
    // Unlike the steps, data entry is an absolute value and replaces what the increments left.
    sendControls(bench, {{6, 64}});
    EXPECT_DOUBLE_EQ(valueOf(target, 0), 8192.0 / 16383.0) << "data entry in a later block";
}

TEST(NRPNToParams, ALearnOffersTheLastSelectionBeforeThePoll)
{
    ModuleBench bench(48000, 64);
    Numbers& module = makeNumbers(bench, "com.zentor.MIDINRPNToParams");
    Parameter* caught = nullptr;
    EXPECT_FALSE(module.pollLearn(&caught));
    // Two full selections arrive before the next poll: first 2 * 128 + 1 = 257, then 7 * 128 + 0 =
    // 896. The learn must offer the second one.
    sendControls(bench, {{99, 1}, {98, 2}, {99, 0}, {98, 7}});
    ASSERT_TRUE(module.pollLearn(&caught));
    ASSERT_NE(caught, nullptr);
    EXPECT_EQ(caught->getId(), 896);
    EXPECT_EQ(caught->getName(), "NRPN_00896");
    // Catching a parameter ends the learn.
    EXPECT_FALSE(module.isLearning());
}

TEST(NRPNToParams, TheRegisteredControllersArePassedOver)
{
    ModuleBench bench(48000, 64);
    Numbers& module = makeNumbers(bench, "com.zentor.MIDINRPNToParams");
    // Controllers 101 and 100 select nothing in the NRPN module, so the data entry after them has
    // no destination. Parameter 640 is where the RPN module would have put it.
    sendControls(bench, {{101, 0}, {100, 5}, {6, 64}});
    EXPECT_EQ(module.getCurrentParameter(), nullptr);
    EXPECT_EQ(valueOf(module, 640), 0.0);
}

// --- The same streams from a standard MIDI file ---

// A reader of format-0 files for the tests: the channel messages of the
// track by section, a section starting at each marker (meta event 6).
struct FileSection
{
    // The text of the marker that opens the section.
    std::string name;
    // Ticks are kept as the file counts them; play() subtracts the first one.
    std::vector<std::pair<uint64_t, MIDIEvent>> events;
};

// Returns false when the file cannot be read or when messages come before the first marker, as
// those would be dropped silently. Sections are appended, so the caller passes an empty vector.
bool readFormat0(const std::string& path, std::vector<FileSection>& sections)
{
    MIDIFileTrack track;
    if (!readMIDIFileTrack(path, track))
        return false;
    // Every message belongs to a section.
    if (!track.messages.empty() && (track.markers.empty() || track.markers.front().firstMessage > 0))
        return false;
    for (size_t m = 0; m < track.markers.size(); ++m)
    {
        // One past the section's last message. With markers at messages 0 and 5 and nine messages
        // in the track, the sections hold 0 to 4 and 5 to 8. Two markers at the same message give
        // an empty section for the first.
        const size_t last =
            m + 1 < track.markers.size() ? track.markers[m + 1].firstMessage : track.messages.size();
        FileSection current{track.markers[m].text, {}};
        for (size_t k = track.markers[m].firstMessage; k < last; ++k)
            current.events.emplace_back(track.messages[k].tick, track.messages[k].event);
        sections.push_back(std::move(current));
    }
    return true;
}

// The result refers into the given vector, which has to outlive it. An unknown name records a
// failure but still returns an empty section, so the caller can carry on.
const FileSection& section(const std::vector<FileSection>& sections, const std::string& name)
{
    for (const FileSection& s : sections)
        if (s.name == name)
            return s;
    // Static because a reference to it leaves the function.
    static const FileSection none;
    ADD_FAILURE() << "no section " << name;
    return none;
}

// A section's events in one block, a frame per tick from the block's start.
void play(ModuleBench& bench, const FileSection& s)
{
    // An empty section has no front element to read.
    const uint64_t first = s.events.empty() ? 0 : s.events.front().first;
    for (const auto& [tick, event] : s.events)
        bench.addMIDIInput(0, bench.samplePosition() + (tick - first), event);
    bench.runCycles(1);
}

class MIDIControlStreamFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test looks up sections
        // that were not read.
        ASSERT_TRUE(readFormat0(std::string(TRUNEL_SOURCE_DIR) + "/tests/modules/midi/MIDIControlStreams.mid",
                                sections));
        ASSERT_EQ(sections.size(), 3u);
    }
    std::vector<FileSection> sections;
};

TEST_F(MIDIControlStreamFile, RegisteredNumbers)
{
    // One tick becomes one frame, so the block is longer here than in the hand-written tests to
    // hold a whole section.
    ModuleBench bench(48000, 256);
    Numbers& module = makeNumbers(bench, "com.zentor.MIDIRPNToParams");
    play(bench, section(sections, "rpn"));
    EXPECT_DOUBLE_EQ(valueOf(module, 640), 8192.0 / 16383.0);
    EXPECT_EQ(valueOf(module, 3), 1.0);
    // The last selection in the section is the one that stays current.
    EXPECT_EQ(module.getCurrentParameter(), module.getParameter(3));
}

TEST_F(MIDIControlStreamFile, NonRegisteredNumbers)
{
    ModuleBench bench(48000, 256);
    Numbers& module = makeNumbers(bench, "com.zentor.MIDINRPNToParams");
    play(bench, section(sections, "nrpn"));
    // 257 is 2 * 128 + 1 and its value is 10 * 128 = 1280.
    EXPECT_DOUBLE_EQ(valueOf(module, 257), 1280.0 / 16383.0);
    EXPECT_DOUBLE_EQ(valueOf(module, 896), 16256.0 / 16383.0);
}

TEST_F(MIDIControlStreamFile, FourteenBitControllers)
{
    ModuleBench bench(48000, 256);
    auto& module = dynamic_cast<MIDICCSource&>(bench.create("com.zentor.MIDICCToParams"));
    // The encodings have to be set before the stream is played, since they decide how its bytes
    // are read.
    module.setCCType(7, CCTypeAbsolute14);
    module.setCCType(1, CCTypeAbsolute14);
    play(bench, section(sections, "cc14"));
    // Coarse 64 on controller 7 and fine 32 on its partner 39 give 64 * 128 + 32 = 8224.
    EXPECT_DOUBLE_EQ(valueOf(module, 7), 8224.0 / 16383.0);
    EXPECT_EQ(valueOf(module, 1), 1.0);
    // Controller 39 keeps its own 7-bit value, which is divided in float and then widened; a
    // division in double would differ by more than the comparison allows.
    EXPECT_DOUBLE_EQ(valueOf(module, 39), double(32.0f / 127.0f)) << "the partner acts on its own";
}

} // namespace
} // namespace zentor::test
