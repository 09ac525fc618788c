// The learnable control-change source: its generated parameters, the five
// controller encodings, the learn handshake, the saved encodings and the
// life listeners.

#include "model/midi/MIDIParamsSource.h"
#include "model/parameters/Parameter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

// Gives every test a source whose rows exist from construction. A row's id is channel * 128 +
// controller with the channel counted from 0, so controller 7 on channel index 1 is row 135. The
// rows end at 2047 and the channel switch follows at 2048.
class CCSource : public MIDICCSource
{
public:
    CCSource() { createCCParameters(0); }
    void process() override {}
    using MIDICCSource::specialRowCount;
};

// A target with a fine step, for the relative encodings.
class Target : public Trunel
{
public:
    // One step is 0.001, so a relative message that moves the value by a single step shows in the
    // third decimal.
    Target() { addNumber(0, "Level").range(0.0, 1.0).step(0.001).decimals(3); }
    void process() override {}
};

// The channel is 0 to 15 and is or-ed into the low four bits, so cc(4, 7, 127) has status 0xB4. A
// larger channel would change the message kind bits.
MIDIEvent cc(uint8_t channel, uint8_t controller, uint8_t value)
{
    MIDIEvent event;
    event.status = uint8_t(0xB0 | channel);
    event.data1 = controller;
    event.data2 = value;
    return event;
}

// The start value of -1.0 lies outside the 0 to 1 results the tests expect, so a read that wrote
// nothing would fail the comparison. The id must exist, because the pointer is used unchecked.
double valueOf(ParameterSource& source, int32_t id)
{
    double value = -1.0;
    source.getParameter(id)->getValue(value);
    return value;
}

// Puts all the events into one buffer and so into one block. The 14 bit and learn tests depend on
// this, since there a message counts only together with its partner in the same block.
void handle(CCSource& source, std::vector<MIDIEvent> events)
{
    MIDIEventBuffer buffer(events.begin(), events.end());
    source.handleCCEvents(buffer);
}

TEST(MIDICCSource, MakesNamedUnsavedControllerParametersAndTheChannelSwitch)
{
    CCSource source;
    EXPECT_TRUE(source.isLearnable());
    // Channels are numbered from 1 in the names but from 0 in the ids: row 7 belongs to "Channel
    // 01", row 15 * 128 + 127 to "Channel  16".
    EXPECT_EQ(source.getParameter(7)->getName(), "CC_007 Channel Volume Channel  01");
    EXPECT_EQ(source.getParameter(15 * 128 + 127)->getName(),
              "CC_127 Poly mode on (incl mono=off +all notes off) Channel  16");
    EXPECT_FALSE(source.getParameter(7)->isSaved());
    EXPECT_EQ(source.getParameter(2048)->getName(), "Assume Channel 1");
}

TEST(MIDICCSource, AssumeChannel1DrivesTheFirstChannelsRow)
{
    CCSource source;
    source.setParameterBool(source.getParameter(2048), true);
    // The value is set first and the update fired after it, so whatever reacts to the update
    // already finds the switch on.
    source.fireParameterUpdate(source.getParameter(2048), true);
    handle(source, {cc(4, 7, 127)});
    EXPECT_DOUBLE_EQ(valueOf(source, 7), 1.0);
    // The message came in on channel index 4, whose own row is 4 * 128 + 7 = 519. That row stays
    // at 0 because row 7 took the value.
    EXPECT_DOUBLE_EQ(valueOf(source, 4 * 128 + 7), 0.0);
}

TEST(MIDICCSource, FourteenBitPairsNeedTheirPartnerInTheSameBlock)
{
    CCSource source;
    source.setCCType(7, CCTypeAbsolute14);
    // Controller 39 is 7 + 32, the low half of the pair. Both halves at 127 give 127 * 128 + 127 =
    // 16383, the full scale, hence exactly 1.0.
    handle(source, {cc(0, 7, 127), cc(0, 39, 127)});
    EXPECT_EQ(valueOf(source, 7), 1.0);
    // 0.25 is neither the old result nor what a lone high half of 0 would give, so an unchanged
    // value proves that the single message was ignored.
    source.setParameterDouble(source.getParameter(7), 0.25);
    handle(source, {cc(0, 7, 0)});
    EXPECT_EQ(valueOf(source, 7), 0.25);
}

TEST(MIDICCSource, RelativeEncodingsStepTheLinkedParameter)
{
    struct Case
    {
        CCType type;
        uint8_t value;
        double expected;
    };
    // Each result is 0.5 plus steps of 0.001. In the MSB encoding bit 64 means down and the low
    // bits count: 65 is one step down, while 64, with a count of 0, is 64 steps up. Two's
    // complement reads 127 as 127 - 128 = -1, and binary offset subtracts 64, so 63 is -1 and 66
    // is +2.
    const Case cases[] = {
        {CCTypeRelativeMSB, 65, 0.499},
        {CCTypeRelativeMSB, 64, 0.564},
        {CCTypeRelativeMSB, 1, 0.501},
        {CCTypeRelativeTwosComplement, 127, 0.499},
        {CCTypeRelativeTwosComplement, 3, 0.503},
        {CCTypeRelativeBinaryOffset, 63, 0.499},
        {CCTypeRelativeBinaryOffset, 66, 0.502},
    };
    for (const Case& c : cases)
    {
        CCSource source;
        Target target;
        target.setParameterDouble(target.getParameter(0), 0.5);
        source.addParameterLink(7, target.getParameter(0));
        source.setCCType(7, c.type);
        handle(source, {cc(0, 7, c.value)});
        EXPECT_NEAR(valueOf(target, 0), c.expected, 1e-9) << c.type << " " << int(c.value);
        // A relative message moves the linked parameter only; the source's own row keeps its
        // value.
        EXPECT_EQ(valueOf(source, 7), 0.0);
        // The target is declared after the source and so is destroyed first. The link is taken off
        // while both still exist.
        source.removeParameterLink(7, target.getParameter(0));
    }
}

// A learn goes poll, block, poll: the first poll has nothing to report, and a catch shows in the
// poll after the block that held the fitting message.
TEST(MIDICCSource, ALearnCatchesOnlyAMessageThatFitsItsEncoding)
{
    CCSource source;
    Parameter* learned = nullptr;
    source.setLearnCCType(CCTypeRelativeTwosComplement);
    EXPECT_FALSE(source.pollLearn(&learned));
    // 64 does not fit the two's complement learn, so the learn stays open. The message is still
    // handled as a plain absolute value, 64 / 127.
    handle(source, {cc(0, 7, 64)});
    EXPECT_FALSE(source.pollLearn(&learned));
    EXPECT_FLOAT_EQ(float(valueOf(source, 7)), 64.0f / 127.0f);
    // Both messages would fit. The first in the block wins, and row 8 keeps its absolute encoding.
    handle(source, {cc(0, 7, 1), cc(0, 8, 1)});
    ASSERT_TRUE(source.pollLearn(&learned));
    EXPECT_EQ(learned, source.getParameter(7));
    EXPECT_EQ(source.getCCType(7), CCTypeRelativeTwosComplement);
    EXPECT_EQ(source.getCCType(8), CCTypeAbsolute7);

    // 14 bit: 7 with 39 behind it is caught; 40 with 72 never (40 is above 31).
    source.setLearnCCType(CCTypeAbsolute14);
    EXPECT_FALSE(source.pollLearn(&learned));
    handle(source, {cc(0, 40, 1), cc(0, 72, 1)});
    EXPECT_FALSE(source.pollLearn(&learned));
    handle(source, {cc(1, 7, 1), cc(1, 39, 1)});
    ASSERT_TRUE(source.pollLearn(&learned));
    EXPECT_EQ(learned, source.getParameter(128 + 7));
    EXPECT_EQ(source.getCCType(128 + 7), CCTypeAbsolute14);
}

TEST(MIDICCSource, EncodingsAreSavedAsPairsAndReadBackLeavingBadPairsOut)
{
    CCSource source;
    source.preSave();
    EXPECT_FALSE(source.hasCustomData("CCTypes"));
    source.setCCType(7, 1);
    source.setCCType(39, 4);
    source.preSave();
    EXPECT_EQ(source.getCustomData("CCTypes"), "7,1,39,4");
    // Encodings set back to 0 leave no stale pairs for the next load.
    source.setCCType(7, 0);
    source.setCCType(39, 0);
    source.preSave();
    CCSource reopened;
    reopened.setCustomData("CCTypes", source.getCustomData("CCTypes"));
    reopened.postLoad();
    EXPECT_EQ(reopened.getCCType(7), 0);
    EXPECT_EQ(reopened.getCCType(39), 0);

    struct Case
    {
        std::string text;
        int32_t type7;
        int32_t type39;
    };
    // An id without a type at the end is dropped while the pairs before it still load. The ids -3
    // and 4096 lie outside the rows and are passed over.
    for (const Case& c : {Case{"7,1,39", 1, 0}, Case{"-3,2,4096,2", 0, 0}, Case{"7,1,39,4", 1, 4}})
    {
        CCSource loaded;
        loaded.setCustomData("CCTypes", c.text);
        loaded.postLoad();
        EXPECT_EQ(loaded.getCCType(7), c.type7) << c.text;
        EXPECT_EQ(loaded.getCCType(39), c.type39) << c.text;
    }
}

TEST(MIDICCSource, CountsTheRowsWithLinksOrAnotherEncoding)
{
    CCSource source;
    Target target;
    Parameter* level = target.getParameter(0);
    Parameter* learned = nullptr;
    struct Step
    {
        const char* what;
        std::function<void()> run;
        int32_t count;
    };
    // The steps share one source, so their order matters. A row counts once even with both a link
    // and an encoding: row 5 stays counted when it turns absolute, because its link remains, and
    // drops out only when unlinked. The loaded text then adds rows 7 and 39 to the linked row 9,
    // giving 3, and the pair for -3 adds nothing.
    const Step steps[] = {
        {"fresh", [] {}, 0},
        {"row 5 relative", [&] { source.setCCType(5, CCTypeRelativeTwosComplement); }, 1},
        {"row 5 14 bit", [&] { source.setCCType(5, CCTypeAbsolute14); }, 1},
        {"row 5 linked", [&] { source.addParameterLink(5, level); }, 1},
        {"row 5 absolute", [&] { source.setCCType(5, CCTypeAbsolute7); }, 1},
        {"row 5 unlinked", [&] { source.removeParameterLink(5, level); }, 0},
        {"row 9 linked", [&] { source.addParameterLink(9, level); }, 1},
        {"loaded encodings",
         [&]
         {
             source.setCustomData("CCTypes", "7,1,39,4,-3,2");
             source.postLoad();
         },
         3},
        {"rows 7 and 39 absolute",
         [&]
         {
             source.setCCType(7, CCTypeAbsolute7);
             source.setCCType(39, CCTypeAbsolute7);
         },
         1},
        {"learned relative on row 20",
         [&]
         {
             source.setLearnCCType(CCTypeRelativeTwosComplement);
             source.pollLearn(&learned);
             handle(source, {cc(0, 20, 1)});
         },
         2},
        {"row 9 unlinked", [&] { source.removeParameterLink(9, level); }, 1},
    };
    for (const Step& step : steps)
    {
        step.run();
        EXPECT_EQ(source.specialRowCount(), step.count) << step.what;
    }
    EXPECT_EQ(source.getCCType(20), CCTypeRelativeTwosComplement);
}

// One thread changes encodings while the other changes links on the same rows, so a count kept by
// unguarded steps could drift from the true state.
TEST(MIDICCSource, TheCountStaysRightWhenEncodingsAndLinksChangeOnTwoThreads)
{
    constexpr int32_t kRows = 64;
    constexpr int kRounds = 400;
    CCSource source;
    Target target;
    Parameter* level = target.getParameter(0);
    // Even rows end relative, every third row ends linked.
    std::thread encodings(
        [&]
        {
            // Each round flips a row between types 0 and 1. In the last round, 399, even rows get
            // (399 + row) % 2 = 1 and odd rows are forced to 0.
            for (int round = 0; round < kRounds; ++round)
                for (int32_t row = 0; row < kRows; ++row)
                    source.setCCType(row, round == kRounds - 1 && row % 2 != 0 ? 0 : (round + row) % 2);
        });
    for (int round = 0; round < kRounds; ++round)
        for (int32_t row = 0; row < kRows; ++row)
        {
            // Even rounds link every row and odd rounds unlink it. The last round is odd and
            // spares the multiples of 3, so just those stay linked.
            if (round % 2 == 0)
                source.addParameterLink(row, level);
            else if (round < kRounds - 1 || row % 3 != 0)
                source.removeParameterLink(row, level);
        }
    encodings.join();
    // The expected count comes from the final state after the join: 32 even rows plus the 11 odd
    // multiples of 3 make 43.
    int32_t expected = 0;
    for (int32_t row = 0; row < kRows; ++row)
    {
        ASSERT_EQ(source.getCCType(row), row % 2 == 0 ? (kRounds - 1 + row) % 2 : 0) << row;
        if (source.getCCType(row) != CCTypeAbsolute7 || row % 3 == 0)
            ++expected;
    }
    EXPECT_EQ(source.specialRowCount(), expected);
    for (int32_t row = 0; row < kRows; row += 3)
        source.removeParameterLink(row, level);
}

class CountingListener : public MIDIParamsSourceLifeListener
{
public:
    void sourceDestroyed() override { ++told; }
    int told = 0;
};

TEST(MIDICCSource, ADestroyedSourceTellsEachListenerOnce)
{
    CountingListener kept;
    CountingListener removed;
    {
        // The source lives in the inner scope and the listeners outside it, so both can still be
        // asked after its destructor has run. The null listener must not disturb the round of
        // calls.
        auto source = std::make_unique<CCSource>();
        source->addLifeListener(&kept);
        source->addLifeListener(&removed);
        source->addLifeListener(nullptr);
        source->removeLifeListener(&removed);
    }
    EXPECT_EQ(kept.told, 1);
    EXPECT_EQ(removed.told, 0);
}

} // namespace
} // namespace zentor::test
