// The MIDI remapper family: its registry rows, what each type declares, and
// fresh remappers on a random stream.

#include "modules/midi/remap/MIDIRemapModules.h"
#include "modules/midi/remap/MIDIRemapTestSupport.h"
#include "support/AskedPanel.h"
#include "support/BuiltinFamilyCheck.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

TEST(MIDIRemappers, BoundRowsCreateTheirTypes)
{
    // The count equals the number of rows in the declaration table below. A new remapper type has
    // to raise it and get a row there.
    EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindMIDIRemappers), 18u);
    expectBuiltIntoTheProgram(bindMIDIRemappers);
}

// What one registered type must look like from outside right after it is created, with no
// parameter touched.
struct Declaration
{
    const char* type;
    const char* typeName;
    int audioInputs;
    size_t parameters; // of the module's own, ids 0 and up
    bool editor;       // an editor window, randomize and presets
};

// The type id alone names the failing row; the other fields appear in the comparison that failed.
std::ostream& operator<<(std::ostream& out, const Declaration& d)
{
    return out << d.type;
}

class RemapperDeclaration : public ::testing::TestWithParam<Declaration>
{
};

TEST_P(RemapperDeclaration, TypeNamePortsParametersAndEditor)
{
    const Declaration& d = GetParam();
    ModuleBench bench(48000, 64);
    Trunel& module = bench.create(d.type);
    EXPECT_EQ(module.getTypeId(), d.type);
    EXPECT_EQ(module.getTypeName(), d.typeName);
    EXPECT_EQ(module.getChannelCount(ChannelDirectionInput, ChannelKindAudio), d.audioInputs);
    EXPECT_EQ(module.getChannelCount(ChannelDirectionInput, ChannelKindMIDI), 1);
    EXPECT_EQ(module.getChannelCount(ChannelDirectionOutput, ChannelKindMIDI), 1);
    EXPECT_EQ(module.getChannelCount(ChannelDirectionOutput, ChannelKindAudio), 0);
    // An audio input is listed ahead of the MIDI port, so the MIDI port is looked for at the back.
    // With no audio input the list starts with the MIDI port, hence the condition on the front
    // name.
    const Trunel::ChannelList& inputs = module.getChannelList(ChannelDirectionInput);
    EXPECT_EQ(inputs.back().name, "MIDI Input Port 1");
    if (d.audioInputs > 0)
    {
        EXPECT_EQ(inputs.front().name, "MIDI Channel [0, 15]");
    }
    EXPECT_EQ(module.getChannelList(ChannelDirectionOutput).front().name, "MIDI Output Port 1");

    // Counts ids from 0 up to the first one without a parameter. A gap in the numbering would end
    // the count early, so this also checks that the ids are consecutive.
    size_t own = 0;
    while (module.getParameter(int32_t(own)))
        ++own;
    EXPECT_EQ(own, d.parameters);
    // The editor window, randomize and presets go together: a type has all three or none. The
    // processing mode flag is expected of every type in the table.
    EXPECT_EQ(module.getGUIType(), d.editor ? EditorKindContainer : EditorKindNone);
    EXPECT_EQ(module.hasFlags(TrunelFlags::RandomizeMutate), d.editor);
    EXPECT_EQ(module.hasFlags(TrunelFlags::Presets), d.editor);
    EXPECT_TRUE(module.hasFlags(TrunelFlags::ProcessingMode));
}

// Type ids are matched as exact text, including the odd capitals of MidiChannelRemapper. The basic
// channel remapper is the one row with an audio input; it takes its channel there and has no
// parameter of its own.
INSTANTIATE_TEST_SUITE_P(
    Types, RemapperDeclaration,
    ::testing::Values(
        Declaration{"com.zentor.MIDINoteRemapperMulti", "Multi Note Remapper", 0, 128, true},
        Declaration{"com.zentor.MIDICCRemapperMulti", "Multi CC Remapper", 0, 128, true},
        Declaration{"com.zentor.MIDIPCRemapperMulti", "Multi PC Remapper", 0, 128, true},
        Declaration{"com.zentor.MIDIAftertouchRemapperMulti", "Multi Aftertouch Remapper", 0, 128, true},
        Declaration{"com.zentor.MIDIChannelPressureRemapperMulti", "Multi Channel Pressure Remapper", 0, 16,
                    true},
        Declaration{"com.zentor.MIDIChannelRemapperMulti", "Multi Channel Remapper", 0, 16, true},
        Declaration{"com.zentor.MIDICCRemapper", "CC Remapper", 0, 1, true},
        Declaration{"com.zentor.MIDINoteRemapper", "Note Remapper", 0, 1, true},
        Declaration{"com.zentor.MidiChannelRemapper", "Channel Remapper", 0, 1, true},
        Declaration{"com.zentor.MIDIBasicChannelRemapper", "Basic Channel Remapper", 1, 0, false},
        Declaration{"com.zentor.MIDICCValueRemapper", "CC Value Remapper", 0, 128, true},
        Declaration{"com.zentor.MIDINoteVelocityRemapper", "Note Velocity Remapper", 0, 128, true},
        Declaration{"com.zentor.MIDINoteOffVelocityRemapper", "Note Off Velocity Remapper", 0, 128, true},
        Declaration{"com.zentor.MIDIMessageRemapper", "Multi Message Remapper", 0, 6, true},
        Declaration{"com.zentor.MIDIMessageRemapperToPitchbend", "Message To Pitchbend", 0, 129, true},
        Declaration{"com.zentor.MIDICCTypeRemapper", "CC Type Remapper", 0, 3, true},
        Declaration{"com.zentor.MIDINoteOffToNoteOn", "Note Off To Note On", 0, 0, false},
        Declaration{"com.zentor.MIDINoteOnToNoteOff", "Note On To Note Off", 0, 0, false}));

// A stream of valid messages of every kind, frames rising through `blocks`
// blocks of 64 frames (at most 32 a block, what a port holds without
// growing), every field filled so that a whole copy shows.
std::vector<MIDIEvent> randomStream(uint32_t seed, int blocks, bool withSystem)
{
    // The standard fixes the output of mt19937 for a given seed, and the plain remainders below
    // keep that, so a failing stream can be repeated on any platform.
    std::mt19937 random(seed);
    std::vector<MIDIEvent> events;
    // The gap is 2 to 5 frames, so frames strictly rise and a block of 64 gets at most 64 / 2 = 32
    // events.
    for (int frame = 0; frame < blocks * 64; frame += 2 + int(random() % 4))
    {
        MIDIEvent event;
        const int kind = int(random() % (withSystem ? 8 : 7));
        // Kinds 0 to 6 give the channel messages 0x80 to 0xE0, with the channel in the low four
        // bits: kind 3 on channel 5 is 0x80 + 0x30 + 5 = 0xB5. Kind 7 is the system message 0xF8,
        // drawn only when asked for.
        event.status = kind == 7 ? uint8_t(0xF8) : uint8_t(0x80 + kind * 0x10 + int(random() % 16));
        event.data1 = uint8_t(random() % 128);
        event.data2 = uint8_t(random() % 128);
        event.frame = frame;
        event.timeStamp = random();
        event.detune = float(int(random() % 200) - 100);
        event.reserved1 = random();
        events.push_back(event);
    }
    return events;
}

bool sameEvent(const MIDIEvent& a, const MIDIEvent& b)
{
    // Comparing the bytes covers the time stamp, detune and reserved fields too, so a remapper
    // that builds a new event from status and data alone is caught.
    return std::memcmp(&a, &b, sizeof(MIDIEvent)) == 0;
}

TEST(MIDIRemappers, FreshTablesAndCurvesAreTheIdentityOnARandomStream)
{
    const std::vector<MIDIEvent> stream = randomStream(73, 6, true);
    // Six blocks are 384 frames, which hold from 77 events at gaps of 5 to 192 at gaps of 2. The
    // check makes sure this seed gives a stream long enough to mean something.
    ASSERT_GT(stream.size(), 80u);
    for (const char* type : {"com.zentor.MIDINoteRemapperMulti", "com.zentor.MIDICCRemapperMulti",
                             "com.zentor.MIDIPCRemapperMulti", "com.zentor.MIDIAftertouchRemapperMulti",
                             "com.zentor.MIDIChannelPressureRemapperMulti",
                             "com.zentor.MIDIChannelRemapperMulti", "com.zentor.MIDICCValueRemapper",
                             "com.zentor.MIDINoteVelocityRemapper", "com.zentor.MIDINoteOffVelocityRemapper"})
    {
        Remap remap(type);
        const std::vector<MIDIEvent> sent = remap.playEvents(stream);
        // Fatal, because the loop below indexes both lists with the same k.
        ASSERT_EQ(sent.size(), stream.size()) << type;
        for (size_t k = 0; k < sent.size(); ++k)
            ASSERT_TRUE(sameEvent(sent[k], stream[k]))
                << type << " event " << k << ": " << messageOf(sent[k]);
    }
}

TEST(MIDIRemappers, AFreshMessageRemapperPassesTheSixChannelKindsAndDropsSystemMessages)
{
    const std::vector<MIDIEvent> stream = randomStream(7, 4, true);
    std::vector<MIDIEvent> channelMessages;
    // Channel messages have a status below 0xF0. This builds the expected output by leaving out
    // the system messages and keeping the order of the rest.
    for (const MIDIEvent& event : stream)
        if (event.status < 0xF0)
            channelMessages.push_back(event);
    // Without at least one system message in the stream, the test could not show that they are
    // dropped.
    ASSERT_LT(channelMessages.size(), stream.size());
    Remap remap("com.zentor.MIDIMessageRemapper");
    // Each default is the choice that turns a kind into itself. The position differs from kind to
    // kind because each has its own list of targets.
    const double defaults[] = {0, 1, 2, 0, 2, 1};
    for (int32_t id = 0; id < 6; ++id)
        EXPECT_EQ(remap.value(id), defaults[id]) << id;

    std::vector<MIDIEvent> withSysex = stream;
    // 0xF0 is the lowest system status, right at the border of the channel messages. It takes the
    // frame of the last event so that the stream stays in frame order.
    withSysex.push_back(makeMIDIEvent(0xF0, 1, 2, withSysex.back().frame));
    const std::vector<MIDIEvent> sent = remap.playEvents(withSysex);
    ASSERT_EQ(sent.size(), channelMessages.size());
    for (size_t k = 0; k < sent.size(); ++k)
        ASSERT_TRUE(sameEvent(sent[k], channelMessages[k])) << k << ": " << messageOf(sent[k]);
}

TEST(MIDIRemappers, TablesAndCurvesAskForTheirOwnPanels)
{
    const struct
    {
        const char* type;
        const char* panel;
        int points;
    } cases[] = {{"com.zentor.MIDINoteRemapperMulti", "MIDIRemapperGUI", 128},
                 {"com.zentor.MIDIChannelPressureRemapperMulti", "MIDIRemapperGUI", 16},
                 {"com.zentor.MIDIChannelRemapperMulti", "MIDIRemapperGUI", 16},
                 {"com.zentor.MIDICCValueRemapper", "MIDIGraphGUI", 128},
                 {"com.zentor.MIDINoteOffVelocityRemapper", "MIDIGraphGUI", 128}};
    for (const auto& c : cases)
    {
        ModuleBench bench(48000, 64);
        Trunel& module = bench.create(c.type);
        const AskedPanel panels = panelAskedBy(module);
        EXPECT_EQ(panels.panel, c.panel) << c.type;
        // The panel must be asked of this very module, so addresses are compared.
        EXPECT_EQ(panels.asked, &module) << c.type;
        EXPECT_EQ(panels.points, c.points) << c.type;
    }
}

} // namespace
} // namespace zentor::test
