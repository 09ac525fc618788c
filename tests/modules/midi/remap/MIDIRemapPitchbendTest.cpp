// Message to pitchbend: one byte of one kind through a table of bends.

#include "modules/midi/remap/MIDIRemapTestSupport.h"
#include "modules/midi/remap/MIDIRemapToPitchbend.h"

#include <gtest/gtest.h>

#include <vector>

namespace zentor::test
{
namespace
{

using ToPitchbend = MIDIMessageRemapperToPitchbend;

// By default entry n holds n * 128 - 8192. A bend goes out as its value plus 8192, split into two
// 7-bit halves, so note 60 gives 7680: low half 0, high half 60. That is why data 2 of each
// expected bend is simply the note. Note-offs are turned too, and velocity plays no part.
TEST(MIDIMessageRemapperToPitchbend, TheDefaultTableMakesNotesIntoBendsOnTheirChannel)
{
    Remap remap("com.zentor.MIDIMessageRemapperToPitchbend");
    EXPECT_EQ(remap.play({{0x91, 60, 100, 0}, {0x91, 64, 100, 1}, {0x81, 0, 0, 2}, {0x9F, 127, 1, 3}}),
              (std::vector<Message>{{0xE1, 0, 60, 0}, {0xE1, 0, 64, 1}, {0xE1, 0, 0, 2}, {0xEF, 0, 127, 3}}));
}

// Entry 100 set to 8191 goes out as 16383, which is 127 in both halves. The note in the stream
// also carries 100 but is not a controller, so it is expected to vanish rather than pass through.
TEST(MIDIMessageRemapperToPitchbend, AnEntryAtTheTopGivesTheTopBend)
{
    Remap remap("com.zentor.MIDIMessageRemapperToPitchbend");
    remap.set(ToPitchbend::ParameterSource, ToPitchbend::SourceCCValue);
    remap.set(ToPitchbend::ParameterFirstEntry + 100, 8191);
    EXPECT_EQ(remap.play({{0xB0, 7, 100, 4}, {0x90, 100, 100, 5}}),
              (std::vector<Message>{{0xE0, 127, 127, 4}}));
    // An entry beyond the range is kept at its end.
    remap.set(ToPitchbend::ParameterFirstEntry + 100, 20000);
    // Held at -8192, this entry goes out as 0 in both halves.
    remap.set(ToPitchbend::ParameterFirstEntry + 101, -20000);
    EXPECT_EQ(remap.play({{0xB0, 7, 100, 4}, {0xB0, 7, 101, 5}}),
              (std::vector<Message>{{0xE0, 127, 127, 4}, {0xE0, 0, 0, 5}}));
}

// Each event here has 3 as its first data byte, so one of the wrong kind would show up as an extra
// bend. Even an incoming pitchbend is dropped.
TEST(MIDIMessageRemapperToPitchbend, ProgramChangeTurnsOnlyPrograms)
{
    Remap remap("com.zentor.MIDIMessageRemapperToPitchbend");
    remap.set(ToPitchbend::ParameterSource, ToPitchbend::SourceProgramChange);
    EXPECT_EQ(
        remap.play({{0x90, 3, 100, 0}, {0xB0, 3, 3, 1}, {0xE0, 3, 3, 2}, {0xC2, 3, 0, 3}, {0xF8, 3, 3, 4}}),
        (std::vector<Message>{{0xE2, 0, 3, 3}}));
}

// The source and the event kinds it takes its byte from.
struct SourceCase
{
    int source;
    Message in;
    // Doubles as the expected data 2, because the default table sends entry n out as the halves 0
    // and n.
    int entry; // -1: nothing comes out
};

class PitchbendSource : public ::testing::TestWithParam<SourceCase>
{
};

TEST_P(PitchbendSource, PicksItsByte)
{
    const SourceCase& c = GetParam();
    Remap remap("com.zentor.MIDIMessageRemapperToPitchbend");
    remap.set(ToPitchbend::ParameterSource, c.source);
    std::vector<Message> expected;
    // The kind becomes 0xE0 and the channel stays: 0xB3 with controller 20 gives 0xE3, 0, 20.
    if (c.entry >= 0)
        expected.push_back({0xE0 | (c.in.status & 0x0F), 0, c.entry, c.in.frame});
    EXPECT_EQ(remap.play({c.in}), expected) << "source " << c.source << " " << c.in;
}

// A note-on of velocity 0 still yields a bend, from entry 0. Key aftertouch (0xA0) and channel
// pressure (0xD0) are separate sources, so a 0xD4 message gives nothing when the aftertouch value
// is asked for.
INSTANTIATE_TEST_SUITE_P(
    Cases, PitchbendSource,
    ::testing::Values(SourceCase{ToPitchbend::SourceNoteVelocity, {0x83, 60, 40, 1}, 40},
                      SourceCase{ToPitchbend::SourceNoteVelocity, {0x93, 60, 0, 1}, 0},
                      SourceCase{ToPitchbend::SourceCCNumber, {0xB3, 20, 90, 1}, 20},
                      SourceCase{ToPitchbend::SourceCCNumber, {0xA3, 20, 90, 1}, -1},
                      SourceCase{ToPitchbend::SourceAftertouchNumber, {0xA4, 61, 9, 1}, 61},
                      SourceCase{ToPitchbend::SourceAftertouchValue, {0xA4, 61, 9, 1}, 9},
                      SourceCase{ToPitchbend::SourceAftertouchValue, {0xD4, 9, 0, 1}, -1},
                      SourceCase{ToPitchbend::SourceChannelPressure, {0xD5, 33, 0, 1}, 33},
                      SourceCase{ToPitchbend::SourceNoteNumber, {0xB5, 33, 0, 1}, -1}));

// Entry names pad the number to three places, as in the name for 5.
TEST(MIDIMessageRemapperToPitchbend, DeclaresTheSourceAndOneBendPerValue)
{
    Remap remap("com.zentor.MIDIMessageRemapperToPitchbend");
    Parameter* source = remap.module.getParameter(ToPitchbend::ParameterSource);
    EXPECT_EQ(source->getName(), "Source");
    EXPECT_EQ(source->getChoices().size(), 8u);
    EXPECT_EQ(source->getChoices()[6], "Program Change");
    Parameter* entry = remap.module.getParameter(ToPitchbend::ParameterFirstEntry + 127);
    EXPECT_EQ(entry->getName(), "Value for 127");
    EXPECT_EQ(entry->getKind(), ParameterKind::Int);
    EXPECT_EQ(entry->getGuiType(), GuiType::Slider);
    EXPECT_EQ(entry->getMin(), -8192.0);
    EXPECT_EQ(entry->getMax(), 8191.0);
    // 127 * 128 - 8192 is 8064, so the default table stops short of the top bend of 8191; reaching
    // it takes an edited entry.
    EXPECT_EQ(remap.value(ToPitchbend::ParameterFirstEntry + 127), 8064.0);
    EXPECT_EQ(remap.value(ToPitchbend::ParameterFirstEntry), -8192.0);
    EXPECT_EQ(remap.module.getParameter(ToPitchbend::ParameterFirstEntry + 5)->getName(), "Value for   5");
}

} // namespace
} // namespace zentor::test
