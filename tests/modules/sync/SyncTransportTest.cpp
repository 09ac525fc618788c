// The transport at 48 kHz, blocks of 512, 120 bpm: a block is 1/46.875
// quarter note. Play, locate, Rewind and FF, the loop, the points and their
// ordering rules, the time signature, the panel's fraction and the OSC
// methods, each checked on the record the cycle publishes.

#include "modules/sync/SyncTransport.h"
#include "model/parameters/Parameter.h"
#include "support/LogCapture.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

// This is 1024 / 48000, about 0.02133, so a bar of four quarter notes takes 187.5 blocks and its
// end falls in the middle of a block.
constexpr double kBlockQuarterNotes = 120.0 / 60.0 * 512.0 / 48000.0;

class Transport : public ::testing::Test
{
protected:
    // Binds the reference through the bench, so bench has to stay declared first.
    Transport() : transport(dynamic_cast<SyncTransport&>(bench.create("com.zentor.SyncTransport"))) {}

    const TimePosition& record() const { return transport.getTimePosition(); }
    void set(int32_t id, double value) { bench.setParameter(id, value); }
    void cycle(int blocks = 1) { bench.runCycles(blocks); }
    // Calls the callback directly on the calling thread with a single argument, so a test thread
    // can play the part of the OSC thread.
    void osc(const std::string& method, const OSCArgument& argument)
    {
        transport.oscCallback("/Sync Transport/" + method, {argument});
    }

    ModuleBench bench{48000, 512};
    SyncTransport& transport;
};

TEST_F(Transport, FirstPlayStartsAtZeroEvenAfterFastForward)
{
    set(SyncTransport::ParameterFF, 1.0);
    cycle();
    // Fast forward moves a stopped transport by one bar of four quarter notes.
    EXPECT_DOUBLE_EQ(record().ppqPos, 4.0);
    EXPECT_EQ(record().playing, 0);

    set(SyncTransport::ParameterPlay, 1.0);
    cycle();
    // The first play discards the 4.0 reached above. Its record stands at 0 with no block added
    // yet; movement shows from the next cycle on.
    EXPECT_DOUBLE_EQ(record().ppqPos, 0.0);
    EXPECT_EQ(record().playing, 1);
    EXPECT_EQ(record().changed, 1);
    EXPECT_DOUBLE_EQ(record().samplePos, 0.0);
    cycle();
    EXPECT_DOUBLE_EQ(record().ppqPos, kBlockQuarterNotes);
    EXPECT_DOUBLE_EQ(record().samplePos, 512.0);
    EXPECT_EQ(record().changed, 0);
}

TEST_F(Transport, RewindInsideTheFirstBarDoesNothingAndFastForwardHasNoLimit)
{
    struct
    {
        bool playing;
        int32_t button;
        double from;
        // Rewind from 6 goes back one bar to 2, while from 2 it would pass zero and is ignored. A
        // playing transport then simply advances by a block, but after a move that is carried out
        // the record stands on the target itself.
        double to;
    } cases[] = {
        {false, SyncTransport::ParameterRewind, 2.0, 2.0},
        {false, SyncTransport::ParameterRewind, 6.0, 2.0},
        {false, SyncTransport::ParameterFF, 2.0, 6.0},
        {false, SyncTransport::ParameterFF, 1000.0, 1004.0},
        {true, SyncTransport::ParameterRewind, 2.0, 2.0 + kBlockQuarterNotes},
        {true, SyncTransport::ParameterRewind, 6.0, 2.0},
        {true, SyncTransport::ParameterFF, 2.0, 6.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.playing << " " << c.button << " from " << c.from);
        set(SyncTransport::ParameterOutPPQ, 2000.0);
        set(SyncTransport::ParameterPlay, c.playing ? 1.0 : 0.0);
        osc("position_set", OSCArgument::fromFloat(float(c.from)));
        // The fraction refers to the range from 0 to 2000, so 6.0 becomes 0.003. The locate comes
        // last because it puts even a playing transport exactly on the position, where
        // position_set would have a block added.
        transport.locate(c.from / 2000.0);
        cycle();
        ASSERT_DOUBLE_EQ(record().ppqPos, c.from);
        set(c.button, 1.0);
        // Starts as true so that the check fails if getValue writes nothing. The button has to be
        // released as soon as it is set, before a cycle runs.
        bool pressed = true;
        transport.getParameter(c.button)->getValue(pressed);
        EXPECT_FALSE(pressed);
        cycle();
        EXPECT_NEAR(record().ppqPos, c.to, 1e-12);
    }
}

TEST_F(Transport, LoopWrapsByTheOvershootAndOnlyNewPointsSetTheChangedFlag)
{
    set(SyncTransport::ParameterOutPPQ, 4.0);
    set(SyncTransport::ParameterLoopMode, 1.0);
    set(SyncTransport::ParameterPlay, 1.0);
    cycle();
    EXPECT_EQ(record().looping, 1);
    EXPECT_DOUBLE_EQ(record().cycleEndPos, 4.0);
    double expected = 0.0;
    bool wrapped = false;
    for (int block = 1; block < 400 && !wrapped; ++block)
    {
        expected += kBlockQuarterNotes;
        // Block 188 reaches about 4.0107, past Out, and the excess of 0.0107 is kept as the new
        // position from In at 0. Jumping to 0 instead would lose half a block at the wrap.
        if (expected > 4.0)
        {
            expected = 0.0 + (expected - 4.0);
            wrapped = true;
        }
        cycle();
        ASSERT_NEAR(record().ppqPos, expected, 1e-9) << block;
        // A listener can tell a wrap from a change of the loop points: the flag stays down here
        // and rises for one record when Out moves to 8.
        ASSERT_EQ(record().changed, 0) << block;
    }
    ASSERT_TRUE(wrapped);
    EXPECT_LT(record().ppqPos, kBlockQuarterNotes);

    set(SyncTransport::ParameterOutPPQ, 8.0);
    cycle();
    EXPECT_EQ(record().changed, 1);
    EXPECT_DOUBLE_EQ(record().cycleEndPos, 8.0);
    cycle();
    EXPECT_EQ(record().changed, 0);

    // In raised past the position: the next block starts there.
    set(SyncTransport::ParameterInPPQ, 6.0);
    cycle();
    EXPECT_DOUBLE_EQ(record().ppqPos, 6.0);
    // Position 6 lies in the second 4/4 bar, so the bar start is 4, not the In point.
    EXPECT_DOUBLE_EQ(record().barStartPos, 4.0);
    EXPECT_EQ(record().changed, 1);
}

TEST_F(Transport, PointsKeepInBelowOut)
{
    struct
    {
        bool settingIn;
        double in;
        double out;
        const char* text;
        // The point being set wins and the other gives way by one quarter note: In at 20 pushes
        // Out from 16 to 21, and Out at 5 pulls In from 8 to 4. In stops at 0, so Out at 0.5 gives
        // 0 and not -0.5.
        double inAfter;
        double outAfter;
    } cases[] = {
        {true, 8.0, 16.0, "20", 20.0, 21.0},
        {false, 8.0, 16.0, "5", 4.0, 5.0},
        {false, 8.0, 16.0, "0.5", 0.0, 0.5},
        {true, 8.0, 16.0, "12", 12.0, 16.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        set(SyncTransport::ParameterOutPPQ, c.out);
        set(SyncTransport::ParameterInPPQ, c.in);
        // A value that no case expects, so a call that leaves the result untouched is noticed.
        double result = -1.0;
        // The last argument chooses the text that is read: false takes the second as quarter
        // notes, true the first as bar, beat and ticks.
        if (c.settingIn)
            transport.setIn("", c.text, result, false);
        else
            transport.setOut("", c.text, result, false);
        EXPECT_DOUBLE_EQ(result, c.settingIn ? c.inAfter : c.outAfter);
        EXPECT_DOUBLE_EQ(transport.getInPPQ(), c.inAfter);
        EXPECT_DOUBLE_EQ(transport.getOutPPQ(), c.outAfter);
        double in = 0.0, out = 0.0;
        // Both parameters must match the getters at once, with no delivery of commands in between,
        // including the point that was moved along.
        transport.getParameter(SyncTransport::ParameterInPPQ)->getValue(in);
        transport.getParameter(SyncTransport::ParameterOutPPQ)->getValue(out);
        EXPECT_DOUBLE_EQ(in, c.inAfter);
        EXPECT_DOUBLE_EQ(out, c.outAfter);
    }
}

TEST_F(Transport, RefusedTextsAreLoggedAndKeepThePoint)
{
    set(SyncTransport::ParameterInPPQ, 4.0);
    struct
    {
        bool musicTime;
        const char* text;
        // Text that is no number is logged as typed between asterisks, while -3 is parsed first
        // and then refused, which is why it appears as -3.0.
        const char* line;
    } cases[] = {
        {true, "2.5.0", "SyncTransport::setIn invalid music time:2.5.0"},
        {true, "2.1.120", "SyncTransport::setIn invalid music time:2.1.120"},
        {true, "2.1", "SyncTransport::setIn invalid music time:2.1"},
        {false, "abc", "SyncTransport::setIn invalid ppq time *abc*"},
        {false, "-3", "SyncTransport::setIn invalid ppq time:-3.0"},
    };
    for (const auto& c : cases)
    {
        // A fresh capture per case keeps a line logged by an earlier case from satisfying this
        // one.
        LogCapture log;
        double result = 0.0;
        const std::string text = c.musicTime ? transport.setIn(c.text, "", result, true)
                                             : transport.setIn("", c.text, result, false);
        EXPECT_TRUE(log.contains(c.line)) << log.text();
        // A refusal hands back the point still in force, both as number and as text: 4.0 is bar 2,
        // beat 1, tick 0.
        EXPECT_DOUBLE_EQ(result, 4.0);
        EXPECT_EQ(text, "2.01.000");
        double shown = 0.0;
        transport.getParameter(SyncTransport::ParameterInPPQ)->getValue(shown);
        EXPECT_DOUBLE_EQ(shown, 4.0);
    }
    double result = 0.0;
    // Bars and beats count from 1, and a quarter note has 120 ticks: 2 * 4 + 1 + 60 / 120 = 9.5.
    // Tick 120 above is therefore out of range.
    EXPECT_EQ(transport.setIn("3.2.060", "", result, true), "3.02.060");
    EXPECT_DOUBLE_EQ(result, 9.5);
}

TEST_F(Transport, SignatureChangesAtTheNextBarWhilePlayingAndAtOnceWhenStopped)
{
    set(SyncTransport::ParameterNumerator, 2.0); // 3/4
    cycle();
    // The parameter is one less than the numerator: 2 gives three beats, 3 gives four and 5 gives
    // six.
    EXPECT_EQ(record().timeSigNumerator, 3);
    EXPECT_TRUE(transport.takeChanged());
    // takeChanged clears the flag as it reads it, so a second call without a new change returns
    // false.
    EXPECT_FALSE(transport.takeChanged());

    set(SyncTransport::ParameterNumerator, 3.0); // 4/4
    // This cycle lets 4/4 take effect while stopped; once playing, it would have to wait for a bar
    // line.
    cycle();
    set(SyncTransport::ParameterPlay, 1.0);
    cycle(10);
    set(SyncTransport::ParameterNumerator, 5.0); // 6/4
    // Runs until the next block would reach the bar line at 4.0. It ends because the transport is
    // playing and the position grows by a block per cycle.
    while (record().ppqPos + kBlockQuarterNotes < 4.0)
    {
        cycle();
        ASSERT_EQ(record().timeSigNumerator, 4) << record().ppqPos;
    }
    cycle();
    EXPECT_GE(record().ppqPos, 4.0);
    EXPECT_EQ(record().timeSigNumerator, 6);
    // The new bar is counted from the line where the signature changed: it starts at 4 and is six
    // quarter notes long.
    EXPECT_DOUBLE_EQ(record().barStartPos, 4.0);
    EXPECT_DOUBLE_EQ(record().barLength, 6.0);
}

TEST_F(Transport, FractionBetweenInAndOut)
{
    struct
    {
        double in;
        double out;
        double at;
        // This is (at - in) / (out - in), held between 0 and 1: 4 / 16 = 0.25. When In equals Out
        // there is nothing to divide by, and the result is 1 past the point and 0 on or before it.
        double fraction;
    } cases[] = {
        {0.0, 16.0, 4.0, 0.25}, {8.0, 16.0, 4.0, 0.0}, {8.0, 16.0, 20.0, 1.0},
        {8.0, 8.0, 9.0, 1.0},   {8.0, 8.0, 8.0, 0.0},  {8.0, 8.0, 4.0, 0.0},
    };
    // Out is raised to 100 first so that In can be set to 8 without meeting the smaller Out of an
    // earlier case.
    for (const auto& c : cases)
    {
        set(SyncTransport::ParameterOutPPQ, 100.0);
        set(SyncTransport::ParameterInPPQ, c.in);
        set(SyncTransport::ParameterOutPPQ, c.out);
        osc("position_set", OSCArgument::fromFloat(float(c.at)));
        cycle();
        EXPECT_DOUBLE_EQ(transport.getPositionFraction(), c.fraction) << c.in << " " << c.out << " " << c.at;
    }
    set(SyncTransport::ParameterPlay, 1.0);
    cycle();
    transport.locate(0.5);
    // While a locate waits for the cycle the fraction reads -1, which can't be mistaken for a
    // place between 0 and 1; the next cycle takes the move and ends that state.
    EXPECT_DOUBLE_EQ(transport.getPositionFraction(), -1.0);
    cycle();
    EXPECT_NE(transport.getPositionFraction(), -1.0);
}

TEST_F(Transport, OSCSetsThePointsAndThePosition)
{
    osc("in_set", OSCArgument::fromFloat(8.0f));
    // The float counts quarter notes, the string is musical time: bar 5, beat 1 is 4 * 4 = 16.
    osc("out_set", OSCArgument::fromString("5.1.0"));
    EXPECT_DOUBLE_EQ(transport.getInPPQ(), 8.0);
    EXPECT_DOUBLE_EQ(transport.getOutPPQ(), 16.0);
    std::string text;
    transport.getOutText(text);
    EXPECT_EQ(text, "5.01.000");
    transport.getInText(text);
    EXPECT_EQ(text, "3.01.000");
    double point = 0.0;
    EXPECT_EQ(transport.getInPosition(point), "3.01.000");
    EXPECT_DOUBLE_EQ(point, 8.0);
    EXPECT_EQ(transport.getOutPosition(point), "5.01.000");
    EXPECT_DOUBLE_EQ(point, 16.0);
    // The getters already show the new points, but the parameters follow when the commands are
    // delivered, one for In and one for Out.
    EXPECT_EQ(bench.deliverCommands(), 2u);
    double in = 0.0, out = 0.0;
    transport.getParameter(SyncTransport::ParameterInPPQ)->getValue(in);
    transport.getParameter(SyncTransport::ParameterOutPPQ)->getValue(out);
    EXPECT_DOUBLE_EQ(in, 8.0);
    EXPECT_DOUBLE_EQ(out, 16.0);
    EXPECT_TRUE(transport.takeChanged());

    // A message without arguments must leave the point alone rather than read a missing value.
    transport.oscCallback("/Sync Transport/in_set", {});
    EXPECT_DOUBLE_EQ(transport.getInPPQ(), 8.0);
    std::string help;
    EXPECT_TRUE(transport.getOSCMethodDescription("position_set", help));
    EXPECT_EQ(help, "Set the current position:\n in float or musical time as string [float|string]");
    std::vector<std::string> methods;
    transport.getOSCMethods(methods);
    // Makes sure that stepping back three from the end stays inside the vector.
    ASSERT_GE(methods.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(methods.end() - 3, methods.end()),
              (std::vector<std::string>{"in_set", "out_set", "position_set"}));

    osc("position_set", OSCArgument::fromString("3.1.0"));
    cycle();
    // The transport is stopped, so the position is exactly 8.0 with no block added.
    EXPECT_DOUBLE_EQ(record().ppqPos, 8.0);
    EXPECT_EQ(record().changed, 1);
    double at = 0.0;
    EXPECT_EQ(transport.getPosition(at), "3.01.000");
    EXPECT_DOUBLE_EQ(at, 8.0);
}

TEST_F(Transport, SamplePositionCountsOnAfterPositionSetAndIsRecomputedAfterLocate)
{
    set(SyncTransport::ParameterPlay, 1.0);
    cycle(3);
    EXPECT_DOUBLE_EQ(record().samplePos, 1024.0);
    osc("position_set", OSCArgument::fromFloat(10.0f));
    cycle();
    // position_set is applied before the block's advance, so the record shows 10 plus one block,
    // while the sample position goes on from 1024 to 1536 as if nothing had jumped.
    EXPECT_DOUBLE_EQ(record().ppqPos, 10.0 + kBlockQuarterNotes);
    EXPECT_DOUBLE_EQ(record().samplePos, 1536.0);
    EXPECT_EQ(record().changed, 1);

    // Out is at 512 here, so the fraction lands on quarter note 20. Unlike position_set, the
    // record stands on the target without an advance, and the sample position becomes 20 * 24000 =
    // 480000.
    transport.locate(20.0 / 512.0);
    cycle();
    EXPECT_DOUBLE_EQ(record().ppqPos, 20.0);
    EXPECT_DOUBLE_EQ(record().samplePos, 20.0 * 24000.0);
    EXPECT_EQ(record().changed, 1);
    cycle();
    EXPECT_DOUBLE_EQ(record().samplePos, 20.0 * 24000.0 + 512.0);
}

// A GUI thread locating and an OSC thread setting the position while the
// cycle runs: every published position is one that was asked for or one the
// transport reached by advancing from one.
TEST_F(Transport, MovesFromOtherThreadsReachTheCycleWhole)
{
    set(SyncTransport::ParameterOutPPQ, 1000.0);
    // Atomic because both helper threads read it while the test thread writes it.
    std::atomic<bool> running{true};
    std::thread gui(
        [&]
        {
            for (int i = 0; running; ++i)
                transport.locate(i % 2 ? 0.25 : 0.5);
        });
    std::thread oscThread(
        [&]
        {
            while (running)
                osc("position_set", OSCArgument::fromFloat(125.0f));
        });
    for (int block = 0; block < 2000; ++block)
    {
        cycle();
        const double at = record().ppqPos;
        // The transport isn't playing, so nothing is added to a position: 0 before the first move,
        // 250 and 500 from the fractions of 1000, and 125 from OSC. A value mixed from two moves
        // would fall outside these four.
        ASSERT_TRUE(at == 0.0 || at == 250.0 || at == 500.0 || at == 125.0) << at;
    }
    // Has to be cleared before the joins, since both threads loop until they see it.
    running = false;
    gui.join();
    oscThread.join();
}

} // namespace
} // namespace zentor::test
