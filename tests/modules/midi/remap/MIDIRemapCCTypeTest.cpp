// The CC type remapper: controller values between the absolute form and the
// relative encodings, the running value and a user change of it.

#include "modules/midi/remap/MIDIRemapCCType.h"
#include "modules/midi/remap/MIDIRemapTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace zentor::test
{
namespace
{

using CCType = MIDICCTypeRemapper;

// Control change 7 on channel 1 with each value, a frame apart; the values sent.
std::vector<int> sendValues(Remap& remap, const std::vector<int>& values)
{
    std::vector<Message> in;
    for (size_t k = 0; k < values.size(); ++k)
        in.push_back({0xB0, 7, values[k], int(k)});
    std::vector<int> sent;
    // The checks inside the loop are non-fatal, so the values still come back whole. A dropped or
    // extra message shows up as a list of another length when the caller compares.
    for (const Message& m : remap.play(in))
    {
        EXPECT_EQ(m.status, 0xB0);
        EXPECT_EQ(m.data1, 7);
        sent.push_back(m.data2);
    }
    return sent;
}

struct EncodingCase
{
    int from;
    int to;
    int start; // the running value before the values
    std::vector<int> values;
    std::vector<int> sent;
    int current; // the running value after them
};

// GoogleTest prints a failing parameter through this operator; without it the struct would show as
// raw bytes. The expected results are left out because the failed comparison prints them itself.
std::ostream& operator<<(std::ostream& out, const EncodingCase& c)
{
    out << "from " << c.from << " to " << c.to << " at " << c.start << ":";
    for (int v : c.values)
        out << " " << v;
    return out;
}

class CCEncoding : public ::testing::TestWithParam<EncodingCase>
{
};

TEST_P(CCEncoding, ConvertsEveryValueAndKeepsTheRunningValue)
{
    const EncodingCase& c = GetParam();
    Remap remap("com.zentor.MIDICCTypeRemapper");
    remap.set(CCType::ParameterFrom, c.from);
    remap.set(CCType::ParameterTo, c.to);
    // Setting the start value counts as a user change, but it adds no message in front of the
    // converted ones: this remapper is new and has had no event yet that it could send the change
    // with.
    remap.set(CCType::ParameterCurrentValue, c.start);
    EXPECT_EQ(sendValues(remap, c.values), c.sent);
    // The running value is read twice, from the module and from its parameter, because the two
    // must agree after a block. The reference cast throws if the type id creates another class.
    EXPECT_EQ(dynamic_cast<CCType&>(remap.module).getCurrentValue(), c.current);
    EXPECT_EQ(remap.value(CCType::ParameterCurrentValue), double(c.current)) << "\"Current Value\" follows";
}

// From 0 the values 10, 15, 12 are steps of +10, +5, -3. Two's complement sends -3 as 128 - 3 =
// 125, binary offset as 64 - 3 = 61, MSB as 64 + 3 = 67. MSB reads 64 itself as +64, so its steps
// run from -63 to +64. The running value takes the full absolute value even where the step is
// limited: after 127 the step to 0 is -127, sent as -64. On input, a step that would leave 0 to
// 127 is dropped whole: at 4, a step of -64 leaves 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, CCEncoding,
    ::testing::Values(
        EncodingCase{CCType::Absolute, CCType::TwosComplement, 0, {10, 15, 12}, {10, 5, 125}, 12},
        EncodingCase{CCType::Absolute, CCType::BinaryOffset, 0, {10, 15, 12}, {74, 69, 61}, 12},
        EncodingCase{CCType::Absolute, CCType::MSB, 0, {10, 15, 12}, {10, 5, 67}, 12},
        EncodingCase{CCType::Absolute, CCType::Absolute, 0, {10, 15, 12}, {10, 15, 12}, 12},
        // A step is limited to what the encoding carries.
        EncodingCase{CCType::Absolute, CCType::BinaryOffset, 0, {127, 0}, {127, 0}, 0},
        EncodingCase{CCType::Absolute, CCType::TwosComplement, 0, {127, 0}, {63, 64}, 0},
        EncodingCase{CCType::Absolute, CCType::MSB, 0, {127, 0}, {64, 127}, 0},
        // A repeated value is the encoding's zero.
        EncodingCase{CCType::Absolute, CCType::TwosComplement, 0, {12, 12}, {12, 0}, 12},
        EncodingCase{CCType::Absolute, CCType::BinaryOffset, 0, {12, 12}, {76, 64}, 12},
        EncodingCase{CCType::Absolute, CCType::MSB, 0, {12, 12}, {12, 0}, 12},
        EncodingCase{CCType::TwosComplement, CCType::Absolute, 0, {5, 127, 64}, {5, 4, 4}, 4},
        EncodingCase{CCType::BinaryOffset, CCType::Absolute, 10, {66, 64, 60}, {12, 12, 8}, 8},
        EncodingCase{CCType::MSB, CCType::Absolute, 10, {64, 65}, {74, 73}, 73},
        // A step that cannot be applied is still sent on.
        EncodingCase{CCType::MSB, CCType::TwosComplement, 100, {64, 65}, {63, 127}, 99},
        EncodingCase{CCType::TwosComplement, CCType::TwosComplement, 0, {5, 127, 64}, {5, 127, 64}, 4}));

TEST(MIDICCTypeRemapper, OtherMessagesGiveNothing)
{
    Remap remap("com.zentor.MIDICCTypeRemapper");
    remap.set(CCType::ParameterTo, CCType::BinaryOffset);
    // Notes, pitchbend and program changes are swallowed, not passed through, and their data bytes
    // must not reach the running value.
    EXPECT_TRUE(remap.play({{0x90, 60, 100, 0}, {0xE0, 0, 64, 1}, {0xC0, 5, 0, 2}}).empty());
    EXPECT_EQ(dynamic_cast<CCType&>(remap.module).getCurrentValue(), 0);
}

TEST(MIDICCTypeRemapper, AUserChangeOfTheValueGoesOutOnceAtTheStartOfTheNextBlock)
{
    Remap remap("com.zentor.MIDICCTypeRemapper");
    remap.set(CCType::ParameterTo, CCType::BinaryOffset);
    remap.set(CCType::ParameterCurrentValue, 30);
    EXPECT_TRUE(remap.play({}).empty()) << "no event came in yet";

    remap.set(CCType::ParameterCurrentValue, 20);
    EXPECT_EQ(remap.play({{0xB0, 7, 20, 5}}), (std::vector<Message>{{0xB0, 7, 64, 5}}))
        << "still no event at the block's start; 20 again is no step";
    // The step is taken from the last running value: 50 - 20 = 30, sent as 64 + 30 = 0x5E. It
    // reuses the controller message of the block before and goes to frame 0.
    remap.set(CCType::ParameterCurrentValue, 50);
    EXPECT_EQ(remap.play({}), (std::vector<Message>{{0xB0, 7, 0x5E, 0}}));
    EXPECT_TRUE(remap.play({}).empty()) << "sent once";

    remap.set(CCType::ParameterTo, CCType::Absolute);
    // The value is already 50, yet a message goes out; in the absolute form it carries the value
    // itself.
    remap.set(CCType::ParameterCurrentValue, 50);
    EXPECT_EQ(remap.play({}), (std::vector<Message>{{0xB0, 7, 50, 0}}));
    remap.set(CCType::ParameterTo, CCType::TwosComplement);
    // From 50 to 45 is a step of -5, which is 128 - 5 = 123.
    remap.set(CCType::ParameterCurrentValue, 45);
    EXPECT_EQ(remap.play({}), (std::vector<Message>{{0xB0, 7, 123, 0}}));

    // The last event of any kind is the one sent.
    EXPECT_TRUE(remap.play({{0x93, 60, 100, 3}}).empty());
    // The note gave no output in its own block but was still remembered. Its status and number are
    // reused, and the step 46 - 45 = 1 takes the place of the velocity.
    remap.set(CCType::ParameterCurrentValue, 46);
    EXPECT_EQ(remap.play({}), (std::vector<Message>{{0x93, 60, 1, 0}}));
}

TEST(MIDICCTypeRemapper, DeclaresTheEncodingsAndTheCurrentValue)
{
    Remap remap("com.zentor.MIDICCTypeRemapper");
    // The vectors are compared in order, so a new encoding put between two others fails here as
    // well as a renamed one.
    const std::vector<std::string> encodings = {"Absolute (7 bit)", "Relative (2nd complement)",
                                                "Relative (binary offset)", "Relative (MSB)"};
    EXPECT_EQ(remap.module.getParameter(CCType::ParameterFrom)->getName(), "Remap Type From");
    EXPECT_EQ(remap.module.getParameter(CCType::ParameterFrom)->getChoices(), encodings);
    EXPECT_EQ(remap.module.getParameter(CCType::ParameterTo)->getName(), "Remap Type To");
    EXPECT_EQ(remap.module.getParameter(CCType::ParameterTo)->getChoices(), encodings);
    Parameter* current = remap.module.getParameter(CCType::ParameterCurrentValue);
    EXPECT_EQ(current->getName(), "Current Value");
    EXPECT_EQ(current->getGuiType(), GuiType::Textbox);
    EXPECT_EQ(current->getMax(), 127.0);
    EXPECT_EQ(current->getStep(), 0.01);
    EXPECT_EQ(current->getDecimals(), 0);
}

} // namespace
} // namespace zentor::test
