// The value-to-MIDI creators: the per-block limit, triggers and change
// detection, the conversions of out-of-range inputs, the 14-bit pairs and
// the frame order of every output port.

#include "modules/midi/convert/MIDIConvertCreators.h"
#include "MIDIConvertTestSupport.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// One creator at one block length, with the number of messages it may send per block.
struct LimitCase
{
    const char* type;
    int sampleRate;
    int blockSize;
    int32_t limit;
};

TEST(MIDICreators, TheLimitIsTheMessagesACableCarriesInABlock)
{
    // A three-byte message takes 0.96 ms on a 31250-baud cable. 512 frames at 44.1 kHz last 11.6
    // ms, room for 12.1 messages, and the limit is the next whole number, 13. 64 frames at 48 kHz
    // have room for 1.4, which gives 2. The multi creator gets four times the limit: 4 * 13 = 52.
    for (const LimitCase& c : {LimitCase{"com.zentor.MIDICCCreator", 44100, 512, 13},
                               LimitCase{"com.zentor.MIDICCCreatorMulti", 44100, 512, 52},
                               LimitCase{"com.zentor.MIDIPitchbendCreator", 48000, 64, 2},
                               LimitCase{"com.zentor.MIDIMessageCreator", 48000, 64, 2}})
    {
        ModuleBench bench(c.sampleRate, c.blockSize);
        auto& creator = dynamic_cast<MIDICreatorBase&>(bench.create(c.type));
        EXPECT_EQ(creator.getEventLimit(), c.limit) << c.type << " at " << c.sampleRate;
    }
}

// A creator under a held trigger (value inputs at 0) for one 512-frame block at 44.1 kHz.
struct HeldTriggerCase
{
    const char* type;
    int triggerInput;
    float trigger;
    bool fourteenBit;
    // The expected frame of each message, in output order; empty where the trigger does not count.
    std::vector<int32_t> frames;
};

std::ostream& operator<<(std::ostream& out, const HeldTriggerCase& c)
{
    return out << c.type << " trigger " << c.trigger << (c.fourteenBit ? " 14-bit" : "");
}

// One message per frame from the first frame on, as a held trigger makes them.
std::vector<int32_t> range(int32_t first, int32_t count)
{
    std::vector<int32_t> frames;
    for (int32_t k = 0; k < count; ++k)
        frames.push_back(first + k);
    return frames;
}

// A 14-bit pair starts on each frame and its second half follows one frame later, so the pairs
// overlap: three pairs give 0, 1, 1, 2, 2, 3.
std::vector<int32_t> pairsFrom(int32_t pairs)
{
    std::vector<int32_t> frames;
    for (int32_t k = 0; k < pairs; ++k)
    {
        frames.push_back(k);
        frames.push_back(k + 1);
    }
    return frames;
}

class HeldTrigger : public ::testing::TestWithParam<HeldTriggerCase>
{
};

TEST_P(HeldTrigger, MakesMessagesUpToTheLimit)
{
    const HeldTriggerCase& c = GetParam();
    ModuleBench bench(44100, 512);
    bench.create(c.type);
    // The controller creator has its 14-bit switch at parameter 0 and its change detection
    // elsewhere; the other types have change detection at 0.
    const bool cc = std::string(c.type) == "com.zentor.MIDICCCreator";
    // Change detection is turned off so that the trigger alone causes messages.
    bench.setParameter(cc ? MIDICCCreator::ParameterAutoDetect : 0, 0.0);
    if (c.fourteenBit)
        bench.setParameter(0, 1.0);
    bench.setAudioInput(c.triggerInput, c.trigger);
    bench.run(1);
    EXPECT_EQ(framesOf(bench.midiOutput(0)), c.frames);
    expectFrameOrder(bench.midiOutput(0), 512);
}

std::vector<int32_t> none;

// A trigger counts from 1 up to but not including 2, and NaN does not count. A 14-bit pair may
// start while the count is below 13: after six pairs it is 12, so a seventh goes out and makes 14
// messages. The pitch bend row also expects 14, and program changes come on each of the 512 frames
// without a limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeldTrigger,
    ::testing::Values(HeldTriggerCase{"com.zentor.MIDICCCreator", 2, 1.0f, false, range(0, 13)},
                      HeldTriggerCase{"com.zentor.MIDICCCreator", 2, 1.99f, false, range(0, 13)},
                      HeldTriggerCase{"com.zentor.MIDICCCreator", 2, 0.99f, false, none},
                      HeldTriggerCase{"com.zentor.MIDICCCreator", 2, 2.0f, false, none},
                      HeldTriggerCase{"com.zentor.MIDICCCreator", 2, std::nanf(""), false, none},
                      HeldTriggerCase{"com.zentor.MIDICCCreator", 2, 1.0f, true, pairsFrom(7)},
                      HeldTriggerCase{"com.zentor.MIDIAftertouchCreator", 2, 1.0f, false, range(0, 13)},
                      HeldTriggerCase{"com.zentor.MIDIChannelPressureCreator", 1, 1.0f, false, range(0, 13)},
                      HeldTriggerCase{"com.zentor.MIDIPitchbendCreator", 1, 1.0f, false, range(0, 14)},
                      HeldTriggerCase{"com.zentor.MIDIPitchbendCreator", 1, 2.0f, false, none},
                      HeldTriggerCase{"com.zentor.MIDIProgramChangeCreator", 1, 1.0f, false, range(0, 512)},
                      HeldTriggerCase{"com.zentor.MIDIMessageCreator", 3, 1.0f, false, range(0, 13)}));

TEST(MIDICreators, WithoutTriggerOrChangeDetectionNothingIsSent)
{
    for (const char* type : {"com.zentor.MIDICCCreator", "com.zentor.MIDIAftertouchCreator",
                             "com.zentor.MIDIChannelPressureCreator", "com.zentor.MIDIPitchbendCreator",
                             "com.zentor.MIDIProgramChangeCreator", "com.zentor.MIDIMessageCreator"})
    {
        ModuleBench bench(44100, 64);
        Trunel& creator = bench.create(type);
        // Parameter 1 is the change detection of the controller creator.
        bench.setParameter(std::string(type) == "com.zentor.MIDICCCreator" ? 1 : 0, 0.0);
        // Stops one short of the last input, the trigger, which stays without a signal. The others
        // keep changing, for example from 1.0 to 1.6 on input 1, so a creator that still detected
        // changes would send.
        for (int k = 0; k < int(creator.getChannelList(ChannelDirectionInput).size()) - 1; ++k)
            bench.setAudioInput(k, [k](uint64_t frame) { return float(frame % 7) * 0.1f + float(k); });
        bench.run(2);
        EXPECT_TRUE(bench.midiOutput(0).empty()) << type;
    }
}

// A fresh creator with change detection on and constant inputs.
struct FreshCase
{
    const char* type;
    // Connected to the inputs from 0 upwards. The trigger is left out, so change detection decides
    // what is sent.
    std::vector<float> inputs;
    // Frame, status, first and second data byte.
    std::vector<Sent> sent;
};

std::ostream& operator<<(std::ostream& out, const FreshCase& c)
{
    out << c.type;
    for (float v : c.inputs)
        out << " " << v;
    return out;
}

class FreshCreator : public ::testing::TestWithParam<FreshCase>
{
};

TEST_P(FreshCreator, SendsOnceForWhatDiffersFromItsStartingTable)
{
    const FreshCase& c = GetParam();
    ModuleBench bench(44100, 64);
    bench.create(c.type);
    for (size_t k = 0; k < c.inputs.size(); ++k)
        bench.setAudioInput(int(k), c.inputs[k]);
    // The inputs stay constant over three blocks, so a message after the first frame would be a
    // repeat.
    bench.run(3);
    EXPECT_EQ(sentOf(bench.midiOutput(0)), c.sent);
}

const float nan = std::numeric_limits<float>::quiet_NaN();
// Finite, but close to the largest float: multiplied by 127 it overflows to infinity, which the
// conversion still has to limit.
const float huge = 3e38f;

// Values are scaled by 127 and rounded, so 0.5 gives 64. Controllers and pressure start from a
// table of zeros: a value of 0, or -0.5 limited to 0, sends nothing. Pitch bend and program change
// do send for an input of 0, the bend as its centre, 64 * 128 = 8192, with the low byte first. The
// message creator limits the status to 255 and the data bytes to 127, and passes a status below
// 128 through.
INSTANTIATE_TEST_SUITE_P(
    Cases, FreshCreator,
    ::testing::Values(
        FreshCase{"com.zentor.MIDICCCreator", {7.0f, 0.0f}, {}},
        FreshCase{"com.zentor.MIDICCCreator", {7.0f, 0.5f}, {{0, 0xB0, 7, 64}}},
        FreshCase{"com.zentor.MIDICCCreator", {200.0f, 0.5f}, {{0, 0xB0, 127, 64}}},
        FreshCase{"com.zentor.MIDICCCreator", {-5.0f, 0.5f}, {{0, 0xB0, 0, 64}}},
        FreshCase{"com.zentor.MIDICCCreator", {1.0f, 1.5f}, {{0, 0xB0, 1, 127}}},
        // Bytes are limited, not wrapped: 2.02 * 127 + 0.5 is 257.
        FreshCase{"com.zentor.MIDICCCreator", {1.0f, 2.02f}, {{0, 0xB0, 1, 127}}},
        FreshCase{"com.zentor.MIDICCCreator", {1.0f, huge}, {{0, 0xB0, 1, 127}}},
        FreshCase{"com.zentor.MIDICCCreator", {huge, 0.5f}, {{0, 0xB0, 127, 64}}},
        FreshCase{"com.zentor.MIDICCCreator", {nan, nan}, {}},
        FreshCase{"com.zentor.MIDIPitchbendCreator", {0.0f}, {{0, 0xE0, 0, 64}}},
        FreshCase{"com.zentor.MIDIPitchbendCreator", {-huge}, {{0, 0xE0, 0, 0}}},
        FreshCase{"com.zentor.MIDIPitchbendCreator", {1.0f}, {{0, 0xE0, 127, 127}}},
        FreshCase{"com.zentor.MIDIProgramChangeCreator", {0.0f}, {{0, 0xC0, 0, 0}}},
        FreshCase{"com.zentor.MIDIProgramChangeCreator", {300.0f}, {{0, 0xC0, 127, 0}}},
        FreshCase{"com.zentor.MIDIChannelPressureCreator", {-0.5f}, {}},
        FreshCase{"com.zentor.MIDIChannelPressureCreator", {2.02f}, {{0, 0xD0, 127, 0}}},
        FreshCase{"com.zentor.MIDIAftertouchCreator", {200.0f, 2.02f}, {{0, 0xA0, 127, 127}}},
        FreshCase{"com.zentor.MIDIAftertouchCreator", {-huge, 0.5f}, {{0, 0xA0, 0, 64}}},
        FreshCase{"com.zentor.MIDIMessageCreator", {144.0f, 60.0f, 100.0f}, {{0, 0x90, 60, 100}}},
        FreshCase{"com.zentor.MIDIMessageCreator", {300.0f, 200.0f, -4.0f}, {{0, 0xFF, 127, 0}}},
        FreshCase{"com.zentor.MIDIMessageCreator", {64.0f, 1.0f, 2.0f}, {{0, 0x40, 1, 2}}}));

TEST(MIDICreators, ChangingASwitchForgetsWhatWasSent)
{
    ModuleBench bench(44100, 64);
    bench.create("com.zentor.MIDICCCreator");
    bench.setAudioInput(0, 7.0f);
    bench.setAudioInput(1, 0.5f);
    bench.run(2);
    // The second block repeats nothing, as 64 is already noted as sent. That a message came
    // without a trigger also shows that change detection is on by default.
    EXPECT_EQ(bench.midiOutput(0).size(), 1u);
    // The switch already was on. Setting it is enough to clear the memory, so the same message
    // goes out again at frame 128, the start of the third block.
    bench.setParameter(MIDICCCreator::ParameterAutoDetect, 1.0);
    bench.run(1);
    EXPECT_EQ(sentOf(bench.midiOutput(0)), (std::vector<Sent>{{0, 0xB0, 7, 64}, {128, 0xB0, 7, 64}}));
}

// 14-bit mode: fed sample by sample through one block at 22050 Hz, where
// two pairs fit into the limit of a 64-frame block.
struct PairCase
{
    const char* what;
    int blockSize;
    // One sample per frame. Where the trigger is empty, a pair can come from change detection
    // alone.
    std::vector<float> controller, value, trigger;
    std::vector<Sent> sent;
};

std::ostream& operator<<(std::ostream& out, const PairCase& c)
{
    return out << c.what;
}

class FourteenBitPairs : public ::testing::TestWithParam<PairCase>
{
};

TEST_P(FourteenBitPairs, GoOutAsMostThenLeastSignificantInFrameOrder)
{
    const PairCase& c = GetParam();
    // 64 frames at this rate last 2.9 ms, room for just over three messages, so the limit is 4.
    ModuleBench bench(22050, c.blockSize);
    bench.create("com.zentor.MIDICCCreator");
    bench.setParameter(MIDICCCreator::ParameterFourteenBit, 1.0);
    bench.setAudioSamples(MIDICCCreator::InputController, c.controller);
    bench.setAudioSamples(MIDICCCreator::InputValue, c.value);
    bench.setAudioSamples(MIDICCCreator::InputTrigger, c.trigger);
    bench.run(1);
    EXPECT_EQ(sentOf(bench.midiOutput(0)), c.sent);
    expectFrameOrder(bench.midiOutput(0), uint64_t(c.blockSize));
}

// The second half goes to the controller 32 higher, so 40 has no partner and makes nothing. A
// value of 1.0 is 16383, sent as 127 and 127, and 0.5 is 8192, sent as 64 and 0. A change on frame
// 63 would put its second half outside the block, so the pair moves to 62 and 63. If an earlier
// pair already reaches 63, both halves stay on 63, which keeps the frames in order. Beyond 1
// nothing is sent, whereas the 7-bit mode limits such values.
INSTANTIATE_TEST_SUITE_P(
    Cases, FourteenBitPairs,
    ::testing::Values(
        PairCase{"1.0 on 7",
                 64,
                 constant(64, 7.0f),
                 constant(64, 1.0f),
                 {},
                 {{0, 0xB0, 7, 127}, {1, 0xB0, 39, 127}}},
        PairCase{"controller 40 makes nothing",
                 64,
                 constant(64, 40.0f),
                 constant(64, 1.0f),
                 constant(64, 1.0f),
                 {}},
        PairCase{"a change on the last frame",
                 64,
                 constant(64, 1.0f),
                 withAt(constant(64, 0.0f), {{63, 0.5f}}),
                 {},
                 {{62, 0xB0, 1, 64}, {63, 0xB0, 33, 0}}},
        PairCase{"pairs on both last frames",
                 64,
                 constant(64, 1.0f),
                 withAt(constant(64, 0.0f), {{62, 0.5f}, {63, 1.0f}}),
                 {},
                 {{62, 0xB0, 1, 64}, {63, 0xB0, 33, 0}, {63, 0xB0, 1, 127}, {63, 0xB0, 33, 127}}},
        PairCase{"a block of one frame", 1, {2.0f}, {1.0f}, {}, {{0, 0xB0, 2, 127}, {0, 0xB0, 34, 127}}},
        PairCase{"a value beyond 1 makes nothing",
                 64,
                 constant(64, 3.0f),
                 constant(64, 1.5f),
                 constant(64, 1.0f),
                 {}}));

TEST(MIDICreators, TheMultiCreatorSendsOnlyForCabledInputsInControllerOrder)
{
    ModuleBench bench(44100, 64);
    bench.create("com.zentor.MIDICCCreatorMulti");
    // The input index is the controller number. The repeated 0.5 on frame 6 is no change and sends
    // nothing, the return to 0 on frame 7 does, and 2.02 is limited to 127.
    bench.setAudioSamples(9, withAt(constant(64, 0.0f), {{5, 0.5f}, {6, 0.5f}, {30, 2.02f}}));
    // Shares frame 5 with input 9, where the lower controller must come first although it was
    // connected later. The 0 on frame 40 changes nothing.
    bench.setAudioSamples(3, withAt(constant(64, 0.0f), {{5, 1.0f}, {40, 0.0f}}));
    bench.run(1);
    // Input 4 has no cable: it reads 0 and never sends.
    EXPECT_EQ(sentOf(bench.midiOutput(0)), (std::vector<Sent>{{5, 0xB0, 3, 127},
                                                              {5, 0xB0, 9, 64},
                                                              {6, 0xB0, 3, 0},
                                                              {7, 0xB0, 9, 0},
                                                              {30, 0xB0, 9, 127},
                                                              {31, 0xB0, 9, 0}}));
    expectFrameOrder(bench.midiOutput(0), 64);
}

TEST(MIDICreators, TheMultiCreatorSharesItsLimitAmongItsInputs)
{
    ModuleBench bench(48000, 64);
    bench.create("com.zentor.MIDICCCreatorMulti");
    // Five inputs flip between 0 and 1 on each frame, and odd ones start at 1. That makes over 300
    // changes in the block, far more than the shared limit lets through.
    for (int n = 0; n < 5; ++n)
        bench.setAudioInput(n, [n](uint64_t frame) { return float((frame + uint64_t(n)) % 2); });
    bench.run(1);
    // 4 x 2 messages a block at 48 kHz and 64 frames.
    EXPECT_EQ(bench.midiOutput(0).size(), 8u);
    expectFrameOrder(bench.midiOutput(0), 64);
}

} // namespace
} // namespace zentor::test
