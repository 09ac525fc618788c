// The MIDI-to-value extractors: values change at the frame of their message
// and hold across blocks; the 14-bit pairing; the pitch-bend scale.

#include "modules/midi/convert/MIDIConvertExtractors.h"
#include "MIDIConvertTestSupport.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace zentor::test
{
namespace
{

// Every frame of outputs `from` to `to` (exclusive) of a module's output.
void expectHeld(const std::vector<float>& out, size_t from, size_t to, float value, const char* what)
{
    // A fatal assertion in a helper ends the helper only, so the calling test runs on. The size
    // check comes first because the loop would otherwise read past the end when fewer blocks were
    // run than the range needs.
    ASSERT_GE(out.size(), to) << what;
    for (size_t i = from; i < to; ++i)
        ASSERT_EQ(out[i], value) << what << " frame " << i;
}

// Three blocks of 64 frames give 192. The message lies in the first block, so the last two show
// the value being held with no new input.
TEST(MIDIExtractors, AControlChangeShowsFromItsFrameOnAndHolds)
{
    ModuleBench bench(44100, 64);
    bench.create("com.zentor.MIDICCExtractor");
    // Status 0xB3 is a control change on the fourth channel; the extractor is expected to take it
    // without any channel setting.
    bench.addMIDIInput(0, 10, message(0xB3, 7, 100));
    bench.run(3);
    expectHeld(bench.output(0), 0, 10, 0.0f, "number");
    expectHeld(bench.output(1), 0, 10, 0.0f, "value");
    expectHeld(bench.output(0), 10, 192, 7.0f, "number");
    // The expected value is built with the same float factor, 1/127, because the comparison is
    // exact.
    expectHeld(bench.output(1), 10, 192, 100.0f * 0.007874016f, "value"); // 0.7874016
}

// Both messages fall on frame 20, so controller 1 with value 10 must not appear at any frame from
// there on.
TEST(MIDIExtractors, OfTwoMessagesAtOneFrameTheSecondIsWritten)
{
    ModuleBench bench(44100, 64);
    bench.create("com.zentor.MIDICCExtractor");
    bench.addMIDIInput(0, 20, message(0xB0, 1, 10));
    bench.addMIDIInput(0, 20, message(0xB0, 2, 127));
    bench.run(1);
    expectHeld(bench.output(0), 20, 64, 2.0f, "number");
    expectHeld(bench.output(1), 20, 64, 1.0f, "value");
}

struct PairingCase
{
    const char* what;
    std::vector<MIDIEvent> messages;
    float number;
    float value;
};

// GoogleTest uses this operator to print the parameter when a case fails; without it the output
// would be a dump of the object's bytes.
std::ostream& operator<<(std::ostream& out, const PairingCase& c)
{
    return out << c.what;
}

class FourteenBitExtraction : public ::testing::TestWithParam<PairingCase>
{
};

TEST_P(FourteenBitExtraction, PairsAMostSignificantWithItsLeastSignificantByte)
{
    const PairingCase& c = GetParam();
    ModuleBench bench(44100, 64);
    bench.create("com.zentor.MIDICCExtractor");
    // The mode is set before the first block runs, so every message is read as part of a possible
    // pair.
    bench.setParameter(MIDICCExtractor::ParameterFourteenBit, 1.0);
    // Each message gets a frame of its own from 4 up, all within the first block, so the order of
    // the list is the order of arrival. The checks then read frame 127, at the end of the second
    // block.
    uint64_t frame = 4;
    for (const MIDIEvent& m : c.messages)
        bench.addMIDIInput(0, frame++, m);
    bench.run(2);
    EXPECT_EQ(bench.output(0).back(), c.number);
    EXPECT_EQ(bench.output(1).back(), c.value);
}

// Controllers 0 to 31 carry the high seven bits and the controller 32 above carries the low seven.
// 64 on 1, then 0 on 33, gives 64 * 128 + 0 = 8192 of 16383. When controller 2 comes in between,
// 33 no longer matches the latest high byte and the outputs stay at 0. Either half alone, or a
// controller outside the pairs, writes nothing either.
INSTANTIATE_TEST_SUITE_P(
    Cases, FourteenBitExtraction,
    ::testing::Values(PairingCase{"1 then 33",
                                  {message(0xB0, 1, 64), message(0xB0, 33, 0)},
                                  1.0f,
                                  float(8192 * float(1.0 / 16383.0))},
                      PairingCase{"a pair on another channel",
                                  {message(0xB5, 31, 127), message(0xB5, 63, 127)},
                                  31.0f,
                                  float(16383) * float(1.0 / 16383.0)},
                      PairingCase{"a newer controller between",
                                  {message(0xB0, 1, 64), message(0xB0, 2, 10), message(0xB0, 33, 5)},
                                  0.0f,
                                  0.0f},
                      PairingCase{"a 7-bit controller alone", {message(0xB0, 7, 100)}, 0.0f, 0.0f},
                      PairingCase{"a least significant byte alone", {message(0xB0, 40, 100)}, 0.0f, 0.0f}));

// The index in values is the output's number, so the list's length decides how many outputs are
// checked.
struct HeldCase
{
    const char* type;
    MIDIEvent message;
    std::vector<float> values;
};

std::ostream& operator<<(std::ostream& out, const HeldCase& c)
{
    // The casts print the bytes as numbers rather than characters, and all three come out in hex,
    // as in "e0 7f 3f".
    return out << c.type << " " << std::hex << int(c.message.status) << " " << int(c.message.data1) << " "
               << int(c.message.data2);
}

class HeldValues : public ::testing::TestWithParam<HeldCase>
{
};

// Frame 29 must still be 0, frame 30 must have the new value, and frame 127 shows it held through
// the second block.
TEST_P(HeldValues, FollowTheMatchingMessage)
{
    const HeldCase& c = GetParam();
    ModuleBench bench(44100, 64);
    bench.create(c.type);
    bench.addMIDIInput(0, 30, c.message);
    bench.run(2);
    for (size_t k = 0; k < c.values.size(); ++k)
    {
        EXPECT_EQ(bench.output(int(k))[29], 0.0f) << "output " << k;
        EXPECT_EQ(bench.output(int(k))[30], c.values[k]) << "output " << k;
        EXPECT_EQ(bench.output(int(k)).back(), c.values[k]) << "output " << k;
    }
}

// A bend is data2 * 128 + data1. 0x3F and 0x7F give 8191, 0x40 and 0x00 give 8192, and both must
// read exactly 0. 0x60 gives 12288, about 0.50009 after scaling. The channel is the low four bits
// even of a system status: 0xF8 gives 8. The message extractor passes bytes above 127 unchanged,
// while a program number of 0xFF comes out as 127.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeldValues,
    ::testing::Values(
        HeldCase{"com.zentor.MIDIPitchbendExtractor", message(0xE0, 0x7F, 0x3F), {0.0f}},
        HeldCase{"com.zentor.MIDIPitchbendExtractor", message(0xE0, 0x00, 0x40), {0.0f}},
        HeldCase{"com.zentor.MIDIPitchbendExtractor", message(0xE0, 0x00, 0x00), {-1.0f}},
        HeldCase{"com.zentor.MIDIPitchbendExtractor", message(0xE0, 0x7F, 0x7F), {1.0f}},
        HeldCase{"com.zentor.MIDIPitchbendExtractor",
                 message(0xE3, 0x00, 0x60),
                 {float(12288) * 0.00012207776f - 1.0f}},
        HeldCase{"com.zentor.MIDIChannelExtractor", message(0xF8, 0, 0), {8.0f}},
        HeldCase{"com.zentor.MIDIChannelExtractor", message(0x99, 60, 100), {9.0f}},
        HeldCase{"com.zentor.MIDIAftertouchExtractor", message(0xA4, 60, 127), {60.0f, 1.0f}},
        HeldCase{"com.zentor.MIDIChannelPressureExtractor", message(0xD0, 127, 0), {1.0f}},
        HeldCase{"com.zentor.MIDIProgramChangeExtractor", message(0xC7, 0xFF, 0), {127.0f}},
        HeldCase{"com.zentor.MIDIMessageExtractor", message(0x40, 0xFF, 0x80), {64.0f, 255.0f, 128.0f}}));

// The data byte 60 is nonzero, so a type that mistook the note or the channel pressure for its own
// kind would show it on output 0.
TEST(MIDIExtractors, OtherKindsChangeNothing)
{
    for (const char* type : {"com.zentor.MIDICCExtractor", "com.zentor.MIDIPitchbendExtractor",
                             "com.zentor.MIDIAftertouchExtractor", "com.zentor.MIDIProgramChangeExtractor"})
    {
        ModuleBench bench(44100, 64);
        bench.create(type);
        bench.addMIDIInput(0, 0, message(0x90, 60, 100));
        bench.addMIDIInput(0, 1, message(0xD0, 60, 0));
        bench.run(1);
        expectHeld(bench.output(0), 0, 64, 0.0f, type);
    }
}

// The output index is the controller number, so controller 20 belongs to output 20, which stays at
// 0 while it has no cable.
TEST(MIDIExtractors, TheMultiExtractorWritesOnlyConnectedOutputs)
{
    ModuleBench bench(44100, 64);
    Trunel& module = bench.create("com.zentor.MIDICCExtractorMulti");
    module.channelConnectionOperation(ChannelDirectionOutput, 7, 0);
    bench.addMIDIInput(0, 10, message(0xB2, 7, 127));
    bench.addMIDIInput(0, 12, message(0xB0, 20, 64));
    bench.run(1);
    expectHeld(bench.output(7), 0, 10, 0.0f, "output 7");
    expectHeld(bench.output(7), 10, 64, 1.0f, "output 7");
    expectHeld(bench.output(20), 0, 64, 0.0f, "output 20 has no cable");

    // No new message is sent after connecting. Output 20 must show the 64 that arrived in the
    // earlier block, so the module has to remember values for outputs that were not connected at
    // the time.
    module.channelConnectionOperation(ChannelDirectionOutput, 20, 0);
    bench.clearOutputs();
    bench.run(1);
    expectHeld(bench.output(20), 0, 64, 64.0f * 0.007874016f, "output 20 once connected");
}

} // namespace
} // namespace zentor::test
