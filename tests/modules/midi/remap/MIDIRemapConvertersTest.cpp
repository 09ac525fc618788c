// The note-off and note-on converters.

#include "modules/midi/remap/MIDIRemapTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace zentor::test
{
namespace
{

// One message in and exactly one out. Messages a converter has no interest in get a row too, with
// both sides equal.
struct ConverterCase
{
    const char* type;
    Message in;
    Message out;
};

std::ostream& operator<<(std::ostream& out, const ConverterCase& c)
{
    return out << c.type << " " << c.in;
}

class NoteConverter : public ::testing::TestWithParam<ConverterCase>
{
};

TEST_P(NoteConverter, ConvertsTheNoteEnds)
{
    const ConverterCase& c = GetParam();
    Remap remap(c.type);
    // Comparing with a list of one also proves that an untouched message is sent on once, neither
    // dropped nor doubled, and on its own frame.
    EXPECT_EQ(remap.play({c.in}), std::vector<Message>{c.out});
}

constexpr const char* kOffToOn = "com.zentor.MIDINoteOffToNoteOn";
constexpr const char* kOnToOff = "com.zentor.MIDINoteOnToNoteOff";

// The low four bits of the status are the channel and survive: 0x8A becomes 0x9A. A note-on with
// velocity 0 means a note end in MIDI, so the first converter raises 0 to 1 to make a real
// note-on, while the second leaves such a message alone because it already is an end.
INSTANTIATE_TEST_SUITE_P(Cases, NoteConverter,
                         ::testing::Values(ConverterCase{kOffToOn, {0x80, 60, 64, 3}, {0x90, 60, 64, 3}},
                                           ConverterCase{kOffToOn, {0x8A, 60, 0, 3}, {0x9A, 60, 1, 3}},
                                           ConverterCase{kOffToOn, {0x90, 60, 0, 3}, {0x90, 60, 1, 3}},
                                           ConverterCase{kOffToOn, {0x90, 60, 100, 3}, {0x90, 60, 100, 3}},
                                           ConverterCase{kOffToOn, {0xB0, 64, 0, 3}, {0xB0, 64, 0, 3}},
                                           ConverterCase{kOffToOn, {0xE0, 0, 64, 3}, {0xE0, 0, 64, 3}},
                                           ConverterCase{kOnToOff, {0x90, 60, 100, 3}, {0x80, 60, 100, 3}},
                                           ConverterCase{kOnToOff, {0x9F, 60, 1, 3}, {0x8F, 60, 1, 3}},
                                           ConverterCase{kOnToOff, {0x90, 60, 0, 3}, {0x90, 60, 0, 3}},
                                           ConverterCase{kOnToOff, {0x80, 60, 64, 3}, {0x80, 60, 64, 3}},
                                           ConverterCase{kOnToOff, {0xF8, 0, 0, 3}, {0xF8, 0, 0, 3}}));

TEST(MIDINoteOffToNoteOn, AKeyPressAndItsReleaseBothComeOutAsNoteOnsInOrder)
{
    Remap remap(kOffToOn);
    // The controller shares frame 1 with the key press and must stay behind it, so messages that
    // are converted and messages that pass go through in one order.
    EXPECT_EQ(remap.play({{0x90, 60, 100, 1}, {0xB0, 1, 2, 1}, {0x80, 60, 64, 9}}),
              (std::vector<Message>{{0x90, 60, 100, 1}, {0xB0, 1, 2, 1}, {0x90, 60, 64, 9}}));
}

} // namespace
} // namespace zentor::test
