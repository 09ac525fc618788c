// Aftertouch, note velocity, channel pressure, program change and note
// numbers to parameters: zero values with the reset switches off and on,
// unscaled pressure and program numbers, the learn of the per-note modules,
// and bridges without a cable holding their values.

#include "model/midi/MIDIParamsSource.h"
#include "support/ModuleBench.h"

#include "MIDIControlTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Two blocks of events and the value one parameter must hold after them. The first block sets up a
// state, the second does what the case is about; either may be empty, and its cycle still runs.
struct NoteCase
{
    // Used as the test's name, so it must be unique within the suite and made of letters and
    // digits.
    const char* label;
    // The id without the "1"; the test appends the suffix to cover both forms.
    const char* type;
    // The reset switch's parameter id, or -1 to leave the parameters as created, in which case the
    // next field is not read.
    int32_t resetId;
    bool reset;
    std::vector<MIDIEvent> first;
    std::vector<MIDIEvent> second;
    int32_t id;
    // Compared exactly, so a scaled value has to be computed in float as with kByte below.
    double expected;
};

std::ostream& operator<<(std::ostream& out, const NoteCase& c)
{
    return out << c.label;
}

class NotesAndPressure : public ::testing::TestWithParam<NoteCase>
{
};

// Puts the events on consecutive frames from the current position, so their order is fixed, and
// runs one block. A list longer than the block's 64 frames would spill into later ones. An empty
// list still runs a cycle.
void sendBlock(ModuleBench& bench, const std::vector<MIDIEvent>& events)
{
    uint64_t frame = bench.samplePosition();
    for (const MIDIEvent& event : events)
        bench.addMIDIInput(0, frame++, event);
    bench.runCycles(1);
}

TEST_P(NotesAndPressure, SetsTheParameter)
{
    const NoteCase& c = GetParam();
    // The form without outputs is run from a post-block list and the form with "1" is pulled by
    // the graph; both must decode to the same value. Each gets a fresh bench, so nothing carries
    // over.
    for (const char* suffix : {"", "1"})
    {
        ModuleBench bench(48000, 64);
        Trunel& module = bench.create(std::string(c.type) + suffix);
        if (c.resetId >= 0)
            bench.setParameter(c.resetId, c.reset ? 1.0 : 0.0);
        // Two separate cycles, so a value set in the first must survive into the second.
        sendBlock(bench, c.first);
        sendBlock(bench, c.second);
        EXPECT_EQ(valueOf(module, c.id), c.expected) << suffix;
    }
}

// A float reciprocal, so 50 * kByte is rounded in float before it is widened to double. Written as
// 50 / 127.0 the expected value would differ in its low digits and fail the exact comparison.
const float kByte = 1.0f / 127.0f;

// Several cases change the channel between the blocks, such as 0xA0 then 0xA5, to show that these
// modules take messages from different channels into one parameter. Note 60 is parameter 61, after
// the reset switch. Channel pressure 100 and program 5 arrive as 100.0 and 5.0, while note numbers
// are scaled: 64 becomes 64 / 127. With two notes on, the later one counts. With the reset on,
// releasing note 60 gives 0 even though 64 is still held, and a note-on with velocity 0 acts as a
// note-off.
INSTANTIATE_TEST_SUITE_P(Cases, NotesAndPressure,
                         ::testing::Values(NoteCase{"AftertouchZeroKeeps",
                                                    "com.zentor.MIDIAftertouchToParams",
                                                    0,
                                                    false,
                                                    {midiBytes(0xA0, 60, 50)},
                                                    {midiBytes(0xA5, 60, 0)},
                                                    61,
                                                    double(50 * kByte)},
                                           NoteCase{"AftertouchZeroResets",
                                                    "com.zentor.MIDIAftertouchToParams",
                                                    0,
                                                    true,
                                                    {midiBytes(0xA0, 60, 50)},
                                                    {midiBytes(0xA5, 60, 0)},
                                                    61,
                                                    0.0},
                                           NoteCase{"NoteOffKeepsTheVelocity",
                                                    "com.zentor.MIDINoteVelocityToParams",
                                                    0,
                                                    false,
                                                    {midiBytes(0x90, 60, 100)},
                                                    {midiBytes(0x80, 60, 64)},
                                                    61,
                                                    double(100 * kByte)},
                                           NoteCase{"NoteOffResetsTheVelocity",
                                                    "com.zentor.MIDINoteVelocityToParams",
                                                    0,
                                                    true,
                                                    {midiBytes(0x90, 60, 100)},
                                                    {midiBytes(0x80, 60, 64)},
                                                    61,
                                                    0.0},
                                           NoteCase{"FullVelocityIsOne",
                                                    "com.zentor.MIDINoteVelocityToParams",
                                                    -1,
                                                    false,
                                                    {},
                                                    {midiBytes(0x93, 60, 127)},
                                                    61,
                                                    1.0},
                                           NoteCase{"ChannelPressureIsNotScaled",
                                                    "com.zentor.MIDICPToParam",
                                                    -1,
                                                    false,
                                                    {},
                                                    {midiBytes(0xDA, 100, 0)},
                                                    0,
                                                    100.0},
                                           NoteCase{"ProgramChange",
                                                    "com.zentor.MIDIPCToParam",
                                                    -1,
                                                    false,
                                                    {midiBytes(0xC0, 9, 0)},
                                                    {midiBytes(0xC3, 5, 0)},
                                                    0,
                                                    5.0},
                                           NoteCase{"NoteNumber",
                                                    "com.zentor.MIDINoteNumberToParam",
                                                    0,
                                                    false,
                                                    {},
                                                    {midiBytes(0x90, 60, 1), midiBytes(0x91, 64, 90)},
                                                    1,
                                                    double(64 * kByte)},
                                           NoteCase{"NoteOffWithANoteHeldResets",
                                                    "com.zentor.MIDINoteNumberToParam",
                                                    0,
                                                    true,
                                                    {midiBytes(0x90, 60, 100), midiBytes(0x90, 64, 100)},
                                                    {midiBytes(0x80, 60, 0)},
                                                    1,
                                                    0.0},
                                           NoteCase{"VelocityZeroResets",
                                                    "com.zentor.MIDINoteNumberToParam",
                                                    0,
                                                    true,
                                                    {midiBytes(0x90, 64, 100)},
                                                    {midiBytes(0x90, 64, 0)},
                                                    1,
                                                    0.0},
                                           NoteCase{"NoteOffKeepsTheNumber",
                                                    "com.zentor.MIDINoteNumberToParam",
                                                    0,
                                                    false,
                                                    {midiBytes(0x90, 64, 100)},
                                                    {midiBytes(0x80, 64, 0)},
                                                    1,
                                                    double(64 * kByte)}),
                         [](const ::testing::TestParamInfo<NoteCase>& info)
                         { return std::string(info.param.label); });

TEST(MIDIAftertouchToParams, ALearnPassesOverPressureZeroAndOffersTheLastNote)
{
    ModuleBench bench(48000, 64);
    auto& module = dynamic_cast<MIDIParamsSource&>(bench.create("com.zentor.MIDIAftertouchToParams"));
    Parameter* caught = nullptr;
    // The first poll arms the learn and has nothing to offer yet.
    EXPECT_FALSE(module.pollLearn(&caught));
    sendBlock(bench, {midiBytes(0xA0, 64, 0)});
    EXPECT_FALSE(module.pollLearn(&caught)) << "pressure 0 is not caught";
    sendBlock(bench, {midiBytes(0xA0, 64, 10)});
    ASSERT_TRUE(module.pollLearn(&caught));
    // Note 64 lies one past its number, as id 0 is the reset switch.
    EXPECT_EQ(caught, module.getParameter(65));

    // The catch ended the previous round, so this poll arms a new one and again returns false.
    EXPECT_FALSE(module.pollLearn(&caught));
    // Note 64 is caught first, then replaced by note 69 although its pressure is lower and its
    // channel differs. Note 70 comes last but with pressure 0, so it is passed over. The result is
    // parameter 69 + 1 = 70, which belongs to note 69 and not to note 70.
    sendBlock(bench, {midiBytes(0xA0, 64, 10), midiBytes(0xA2, 69, 3), midiBytes(0xA0, 70, 0)});
    ASSERT_TRUE(module.pollLearn(&caught));
    EXPECT_EQ(caught, module.getParameter(70)) << "the last non-zero message wins";
}

TEST(MIDIControlBridge, WithoutACableTheTickHoldsTheValues)
{
    // Each type with a parameter that its messages would set: 61 is note 60 in the per-note types,
    // and 1 is the note number's value, since its id 0 is the reset switch. "CC To Params" is
    // absent because it does gather without a cable.
    const std::pair<const char*, int32_t> types[] = {
        {"com.zentor.MIDIAftertouchToParams", 61}, {"com.zentor.MIDINoteVelocityToParams", 61},
        {"com.zentor.MIDICPToParam", 0},           {"com.zentor.MIDIPCToParam", 0},
        {"com.zentor.MIDINoteNumberToParam", 1},   {"com.zentor.MIDIRPNToParams", 0}};
    for (const auto& [type, id] : types)
    {
        ModuleBench bench(48000, 64);
        Trunel& module = bench.create(type);
        // 0.25 has an exact binary form, so it can be compared for equality even if it passes
        // through a float.
        bench.setParameter(id, 0.25);
        bench.runCycles(2);
        // No input was fed, so the stamp must still be the one from creation after two cycles. A
        // module that gathered an empty input would show a block position here.
        EXPECT_EQ(module.getLastStamp(), Trunel::kNeverRan) << type << ": no gathering";
        EXPECT_EQ(valueOf(module, id), 0.25) << type;
    }
}

} // namespace
} // namespace zentor::test
