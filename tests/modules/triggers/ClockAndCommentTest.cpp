// The clock display, counting blocks on its post-block tick and showing
// elapsed and musical time on the slow idle call, and the comment with its
// OSC method.

#include "model/parameters/Parameter.h"
#include "modules/triggers/TrunelClock.h"
#include "modules/triggers/TrunelComment.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

// The string overload of getValue gives the text as the parameter shows it. The result of
// getParameter is used without a check, so the id has to be one the module has.
std::string textOf(const Trunel& module, int32_t id)
{
    std::string text;
    module.getParameter(id)->getValue(text);
    return text;
}

// Post-block ticks, as many blocks as the instance ran.
void tickBlocks(ModuleBench& bench, int64_t blocks)
{
    for (int64_t b = 0; b < blocks; ++b)
        bench.tickClock(false);
}

TEST(ClockDisplay, ShowsTheWholeSecondsOfTheBlocksTickedAsHoursMinutesAndSeconds)
{
    // The rows come in pairs on either side of a change of second, so a display that rounded would
    // fail: 93 blocks of 512 are 0.992 s and still show 0. For the longer runs, 3635 * 32768 /
    // 32000 = 3722.24 s, which is 3600 + 2 * 60 + 2 and so 01:02:02.
    struct
    {
        int rate;
        int block;
        int64_t blocks;
        const char* shown;
    } cases[] = {
        {48000, 512, 93, "00:00:00"},      // 47616 samples
        {48000, 512, 94, "00:00:01"},      // 48128 samples
        {32000, 32768, 3635, "01:02:02"},  // 3722.24 s
        {32000, 32768, 3636, "01:02:03"},  // 3723.26 s
        {32000, 32768, 87891, "25:00:00"}, // 90000.38 s: the hours go on past 24
    };
    for (const auto& c : cases)
    {
        ModuleBench bench(c.rate, c.block);
        Trunel& clock = bench.create("com.zentor.Clock");
        EXPECT_EQ(textOf(clock, TrunelClock::ParameterTime), "00:00:00");
        tickBlocks(bench, c.blocks);
        // The ticks alone do not bring the text up to date. The idle call has to come between them
        // and the read.
        bench.idle();
        EXPECT_EQ(textOf(clock, TrunelClock::ParameterTime), c.shown) << c.blocks << " blocks of " << c.block;
        // The last row counts 87891 * 32768 = 2880012288 samples, more than a signed 32-bit
        // integer holds, so both the clock's count and this product need 64 bits. The product has
        // them because blocks is an int64_t. The cast to a reference throws if the module created
        // is of another class.
        EXPECT_EQ(dynamic_cast<TrunelClock&>(clock).elapsedSamples(), c.blocks * c.block);
    }
}

TEST(ClockDisplay, ARunningClockLeavesThePatchUnmodifiedAndAResetMarksIt)
{
    ModuleBench bench(48000, 512);
    Trunel& clock = bench.create("com.zentor.Clock");
    // Creating the module may have left events of its own. They are taken and dropped here so that
    // the counts below start from none.
    bench.context().takeEventKinds();
    // Taking the events empties the record, so a call counts what came since the call before it,
    // and the check after the reset sees nothing of the earlier run.
    const auto modifiedEvents = [&]
    {
        const std::vector<int32_t> kinds = bench.context().takeEventKinds();
        return std::count(kinds.begin(), kinds.end(), InstanceEventPatchModified);
    };
    // 400 * 512 = 204800 samples, or 4.27 s at 48000, so the shown second has changed several
    // times over.
    tickBlocks(bench, 400);
    bench.idle();
    // An assertion that ends the test: if the text had not moved on, finding no modified event
    // below would prove nothing.
    ASSERT_EQ(textOf(clock, TrunelClock::ParameterTime), "00:00:04");
    EXPECT_EQ(modifiedEvents(), 0) << "a new second shown";
    bench.setParameter(TrunelClock::ParameterResetClock, 1.0);
    // At least one, since the test does not fix how many events a single reset sends.
    EXPECT_GE(modifiedEvents(), 1) << "the user's reset";
}

TEST(ClockDisplay, ResetClockStartsTheCountAgain)
{
    ModuleBench bench(48000, 512);
    Trunel& clock = bench.create("com.zentor.Clock");
    // 200 * 512 = 102400 samples, or 2.13 s.
    tickBlocks(bench, 200);
    bench.idle();
    EXPECT_EQ(textOf(clock, TrunelClock::ParameterTime), "00:00:02");
    bench.setParameter(TrunelClock::ParameterResetClock, 1.0);
    bench.idle();
    EXPECT_EQ(textOf(clock, TrunelClock::ParameterTime), "00:00:00");
    // Counted from zero, 94 blocks are 48128 samples and show one second. Had the reset changed
    // the text but kept the count, the 294 blocks together would make 3.136 s and show 00:00:03.
    tickBlocks(bench, 94);
    bench.idle();
    EXPECT_EQ(textOf(clock, TrunelClock::ParameterTime), "00:00:01");
}

TEST(ClockDisplay, ShowsTheMusicalPositionOfTheFollowedTransport)
{
    // Bars and beats count from 1. 6.5 quarter notes in 3/4 are two full bars of 3 and half a
    // beat: bar 3, beat 1, 060. 7.25 in 4/4 leave 3.25 after one bar: bar 2, beat 4, and 030 for
    // the quarter of a beat. In 6/8 a bar is 3 quarter notes long and beats are eighths, so 4.5
    // leave 1.5, which is three eighths: bar 2, beat 4. The first row never connects the
    // transport, so its 6.5 must not show.
    struct
    {
        bool follows;
        double quarterNotes;
        int numerator;
        int denominator;
        const char* shown;
    } cases[] = {
        {false, 6.5, 3, 4, "1.01.000"}, {true, 0.0, 4, 4, "1.01.000"}, {true, 6.5, 3, 4, "3.01.060"},
        {true, 7.25, 4, 4, "2.04.030"}, {true, 4.5, 6, 8, "2.04.000"},
    };
    for (const auto& c : cases)
    {
        RecordTransport transport;
        transport.record.ppqPos = c.quarterNotes;
        transport.record.timeSigNumerator = c.numerator;
        transport.record.timeSigDenominator = c.denominator;
        ModuleBench bench(48000, 512);
        Trunel& clock = bench.create("com.zentor.Clock");
        EXPECT_TRUE(clock.hasFlags(TrunelFlags::FollowsSync));
        // The text before the first idle call is all zeros, which no position gives, as bars and
        // beats start at 1.
        EXPECT_EQ(textOf(clock, TrunelClock::ParameterMusicalTime), "00.00.00");
        if (c.follows)
        {
            // The clock is made a listener before the position is forwarded, since that one call
            // is how the position reaches it.
            clock.setSource(&transport);
            transport.addListener(&clock);
            transport.forwardPosition(&transport.record);
        }
        tickBlocks(bench, 1);
        bench.idle();
        EXPECT_EQ(textOf(clock, TrunelClock::ParameterMusicalTime), c.shown)
            << c.quarterNotes << " in " << c.numerator << "/" << c.denominator;
        // The transport is declared before the bench and so outlives it. Taking the clock off the
        // list here leaves the transport no pointer to a module that has gone.
        if (c.follows)
            transport.removeListener(&clock);
    }
}

TEST(ClockDisplay, TicksAfterEachBlockAndIdlesUntilDestroyed)
{
    DSPInfo settings(48000, 512, 512, 2, 0, false);
    BenchContext context(&settings);
    // Held by the test itself instead of a bench, so that it can be destroyed while the context is
    // still there to be looked at. Declared after the context, it also goes first if an assertion
    // ends the test early.
    auto clock = std::make_unique<TrunelClock>();
    ASSERT_TRUE(clock->init(&context, &settings));
    EXPECT_EQ(context.postClockListeners.size(), 1u);
    EXPECT_TRUE(context.preClockListeners.empty());
    EXPECT_EQ(context.idleListeners.size(), 1u);
    EXPECT_FALSE(clock->hasFlags(TrunelFlags::Presets));
    EXPECT_FALSE(clock->hasFlags(TrunelFlags::RandomizeMutate));
    // Destroying the clock has to undo both registrations made during init. One left behind would
    // be a pointer to freed memory that the next tick or idle call would use.
    clock.reset();
    EXPECT_TRUE(context.postClockListeners.empty());
    EXPECT_TRUE(context.idleListeners.empty());
}

TEST(Comment, CommentSetWithAStringSetsTheCommentAndOtherArgumentsChangeNothing)
{
    ModuleBench bench(48000, 64);
    Trunel& comment = bench.create("com.zentor.Comment");
    EXPECT_TRUE(comment.getChannelList(ChannelDirectionInput).empty());
    EXPECT_TRUE(comment.getChannelList(ChannelDirectionOutput).empty());
    EXPECT_EQ(comment.getParameter(TrunelComment::ParameterComment)->getName(), "Comment: ");
    // Goes through the low eight flag bits one by one: 0x20, 0x40 and 0x80 have to be set and 0x01
    // to 0x10 clear, so a flag added by mistake fails as well as one lost.
    for (uint32_t bit = 1; bit < 0x100; bit <<= 1)
        EXPECT_EQ(comment.hasFlags(bit), (bit & 0xE0u) != 0) << "flag " << bit;

    std::vector<std::string> methods;
    comment.getOSCMethods(methods);
    // Listed once, and last, so the class adds its method after those the base has put in the
    // list.
    EXPECT_EQ(std::count(methods.begin(), methods.end(), "comment_set"), 1);
    EXPECT_EQ(methods.back(), "comment_set");
    std::string help;
    EXPECT_TRUE(comment.getOSCMethodDescription("comment_set", help));
    EXPECT_EQ(help, "Set the comment:\n[string]");
    EXPECT_TRUE(comment.getOSCMethodDescription("name_set", help)) << "the base's methods stay";

    const std::string address = "/trunel/" + comment.getUID() + "/comment_set";
    comment.oscCallback(address, {OSCArgument::fromString("Bass line: keep it low")});
    EXPECT_EQ(bench.deliverCommands(), 1u) << "the text is set on the GUI thread's turn";
    EXPECT_EQ(textOf(comment, TrunelComment::ParameterComment), "Bass line: keep it low");
    // No argument, an integer and a float in turn. The commands are delivered before the text is
    // read, so a change that was merely queued would show too.
    for (const OSCArgumentList& ignored : {OSCArgumentList{}, OSCArgumentList{OSCArgument::fromInt(3)},
                                           OSCArgumentList{OSCArgument::fromFloat(2.5f)}})
    {
        comment.oscCallback(address, ignored);
        bench.deliverCommands();
        EXPECT_EQ(textOf(comment, TrunelComment::ParameterComment), "Bass line: keep it low");
    }
    // One letter longer than the real method name: the name has to match in full, and a comparison
    // of its beginning would let this text through.
    comment.oscCallback("/trunel/" + comment.getUID() + "/comment_sets", {OSCArgument::fromString("other")});
    bench.deliverCommands();
    EXPECT_EQ(textOf(comment, TrunelComment::ParameterComment), "Bass line: keep it low");
}

// Comments received on the OSC thread while the GUI thread reads the text
// (its panel, the patch writer): the text changes on the GUI thread only (a
// race here shows under ThreadSanitizer), and the last one received stays.
TEST(Comment, CommentsReceivedOverOSCAreSetOnTheGUIThreadAndTheLastStays)
{
    ModuleBench bench(48000, 64);
    Trunel& comment = bench.create("com.zentor.Comment");
    const std::string address = "/trunel/" + comment.getUID() + "/comment_set";
    std::atomic<bool> done{false};
    std::thread receiver(
        [&]
        {
            for (int i = 0; i < 10000; ++i)
                comment.oscCallback(address, {OSCArgument::fromString("note " + std::to_string(i))});
            // Set after the last callback has returned, so once the loop below sees it, all 10000
            // comments have been handed over.
            done = true;
        });
    while (!done.load())
    {
        bench.deliverCommands();
        const std::string shown = textOf(comment, TrunelComment::ParameterComment);
        // Empty until the first comment is delivered, then one of those sent; rfind from position
        // 0 tests the beginning of the text. This has to stay an EXPECT: an ASSERT would leave the
        // test with the thread still joinable, and its destructor would end the program.
        EXPECT_TRUE(shown.empty() || shown.rfind("note ", 0) == 0) << shown;
    }
    // Comments can arrive between the loop's last delivery and its look at the flag. Joining first
    // and delivering once more picks these up, so "note 9999" is the text that must stay.
    receiver.join();
    bench.deliverCommands();
    EXPECT_EQ(textOf(comment, TrunelComment::ParameterComment), "note 9999");
}

} // namespace
} // namespace zentor::test
