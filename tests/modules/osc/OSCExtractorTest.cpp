// The extractors on the module bench: frames from messages, one per sample
// frame, held values, pulses, force-distinct gaps, the bounded queue, the
// conversions of the second type, and address changes through the GUI
// thread's command queue.

#include "modules/osc/OSCExtractor.h"
#include "RecordingOSCServices.h"
#include "model/parameters/Parameter.h"
#include "support/LogCapture.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// The slices taken by block() and the frame numbers expected below are counted in this length. The
// queue's bound must be a multiple of it, since the overflow test divides one by the other to get
// its number of blocks.
constexpr int kExtractorBlock = 256;

class OSCExtractorTest : public ::testing::Test
{
protected:
    // A module listening on "foo", its commands delivered.
    OSCExtractor& listening(const std::string& type, const std::string& address = "foo")
    {
        // The cast is unchecked, so the type must name a module derived from OSCExtractor.
        auto& module = static_cast<OSCExtractor&>(bench.create(type));
        bench.setParameterText(OSCExtractor::ParameterAddress, address);
        // An address change waits in the command queue; until it is delivered the module does not
        // listen on the new address. Clearing the outputs afterwards makes frame 0 the first frame
        // that the test itself runs.
        bench.deliverCommands();
        bench.clearOutputs();
        return module;
    }
    // The block's samples of output k.
    std::vector<float> block(int output, int index) const
    {
        // The bench appends each block it runs to the output, so the index counts blocks since the
        // last clearOutputs. The block asked for must already have been run, or the range lies
        // past the end.
        const std::vector<float>& all = bench.output(output);
        return std::vector<float>(all.begin() + index * kExtractorBlock,
                                  all.begin() + (index + 1) * kExtractorBlock);
    }
    // Gives the frames, counted since the last clearOutputs, at which a trigger output is 1.0. It
    // also fails the test on a sample that is neither 0.0 nor 1.0, so it suits trigger outputs and
    // not value outputs.
    std::vector<int> pulses(int output) const
    {
        std::vector<int> frames;
        const std::vector<float>& all = bench.output(output);
        for (size_t f = 0; f < all.size(); ++f)
            if (all[f] == 1.0f)
                frames.push_back(int(f));
            else
                EXPECT_EQ(all[f], 0.0f) << "frame " << f;
        return frames;
    }

    // The installer refers to the services and the bench is declared last, so on destruction the
    // bench goes first, while the services are still in place.
    RecordingOSCServices services;
    InstalledOSCServices installed{services};
    ModuleBench bench{44100, kExtractorBlock};
};

// Outputs 0 to 7 carry values and output 8 the trigger. The text in the middle separates the two
// types: the first skips it and puts 2.5 in the second output, while the second type gives it an
// output of its own, at 0, and moves 2.5 to the third.
TEST_F(OSCExtractorTest, AMessageBecomesHeldValuesAndOnePulse)
{
    const OSCArgumentList message = {OSCArgument::fromInt(3), OSCArgument::fromString("x"),
                                     OSCArgument::fromFloat(2.5f)};
    const struct
    {
        const char* type;
        std::vector<float> values;
    } cases[] = {
        // Text arguments take no slot in the first type, slot 2 in the second.
        {"com.zentor.OSCExtractor", {3.0f, 2.5f, 0, 0, 0, 0, 0, 0}},
        {"com.zentor.OSCExtractor2", {3.0f, 0.0f, 2.5f, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        OSCExtractor& module = listening(c.type);
        ASSERT_EQ(services.addresses(), std::vector<std::string>{"foo"});
        // A quiet block runs first, so the message takes effect at the start of block 1 and its
        // pulse is expected at frame 256. Block 2 then shows that the values are held without a
        // second pulse.
        bench.run(1);
        module.oscCallback("/foo", message);
        bench.run(2);
        for (int k = 0; k < 8; ++k)
        {
            EXPECT_EQ(block(k, 1), std::vector<float>(kExtractorBlock, c.values[k])) << "value " << k;
            EXPECT_EQ(block(k, 2), std::vector<float>(kExtractorBlock, c.values[k])) << "value " << k;
        }
        EXPECT_EQ(pulses(8), std::vector<int>{kExtractorBlock});
        services.taken.clear();
    }
}

// Three messages wait before the block runs. Without the gap, the trigger stays at 1.0 over frames
// 0 to 2 and a receiver sees no edge between messages; with it, the trigger returns to 0.0 after
// each pulse, giving frames 0, 2 and 4.
TEST_F(OSCExtractorTest, QueuedMessagesPlayOnePerFrameOrEveryOtherFrameWhenDistinct)
{
    const struct
    {
        bool distinct;
        std::vector<int> pulses;
    } cases[] = {{false, {0, 1, 2}}, {true, {0, 2, 4}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.distinct);
        OSCExtractor& module = listening("com.zentor.OSCExtractor_1");
        bench.setParameter(OSCExtractor::ParameterForceDistinct, c.distinct ? 1.0 : 0.0);
        for (int i = 1; i <= 3; ++i)
            module.oscCallback("/foo", {OSCArgument::fromFloat(float(i))});
        bench.clearOutputs();
        bench.run(1);
        EXPECT_EQ(pulses(1), c.pulses);
        const std::vector<float>& values = bench.output(0);
        for (size_t p = 0; p < c.pulses.size(); ++p)
            EXPECT_EQ(values[size_t(c.pulses[p])], float(p + 1));
        // After the queue has run empty, the last message's value is held to the end of the block.
        EXPECT_EQ(values.back(), 3.0f);
    }
}

TEST_F(OSCExtractorTest, AGapAtTheEndOfABlockCarriesIntoTheNext)
{
    // One frame a block: every message is taken at a block's last frame.
    ModuleBench single(44100, 1);
    // This bench is separate from the fixture's, so listening() cannot be used and the address has
    // to be set and delivered here.
    auto& module = static_cast<OSCExtractor&>(single.create("com.zentor.OSCExtractor_1"));
    single.setParameterText(OSCExtractor::ParameterAddress, "foo");
    single.setParameter(OSCExtractor::ParameterForceDistinct, 1.0);
    single.deliverCommands();
    for (int i = 1; i <= 3; ++i)
        module.oscCallback("/foo", {OSCArgument::fromInt(i)});
    single.run(6);
    // The module must remember a pending gap from one block to the next. If it forgot, the three
    // pulses would fall on blocks 0, 1 and 2. The value keeps its level through each gap.
    EXPECT_EQ(single.output(1), (std::vector<float>{1, 0, 1, 0, 1, 0}));
    EXPECT_EQ(single.output(0), (std::vector<float>{1, 1, 2, 2, 3, 3}));
}

// With one message per frame, the first block takes messages 0 to 255 and the second takes the
// remaining 44. From frame 300 on, the last value, 299, is held for the other 468 frames.
TEST_F(OSCExtractorTest, ABurstLongerThanABlockSpreadsOverTheNextInOrder)
{
    OSCExtractor& module = listening("com.zentor.OSCExtractor_1");
    for (int i = 0; i < 300; ++i)
        module.oscCallback("/foo", {OSCArgument::fromInt(i)});
    bench.run(3);
    const std::vector<float>& values = bench.output(0);
    for (int f = 0; f < 300; ++f)
        ASSERT_EQ(values[size_t(f)], float(f)) << f;
    EXPECT_EQ(std::vector<float>(values.begin() + 300, values.end()),
              std::vector<float>(3 * kExtractorBlock - 300, 299));
    std::vector<int> expected;
    for (int f = 0; f < 300; ++f)
        expected.push_back(f);
    EXPECT_EQ(pulses(1), expected);
    EXPECT_EQ(module.queuedFrames(), 0u);
}

// No block is run while the queue fills, so nothing is drained: the frames up to the bound are
// kept and the 904 after it are counted as dropped. The newest frames are the ones lost.
TEST_F(OSCExtractorTest, TheQueueStopsAtItsBoundAndCountsWhatItDrops)
{
    LogCapture log;
    OSCExtractor& module = listening("com.zentor.OSCExtractor_1");
    bench.setParameter(BuiltinParameter::Mode, ProcessingModeMute);
    const int sent = int(OSCExtractor::kQueueBound) + 904;
    for (int i = 0; i < sent; ++i)
        module.oscCallback("/foo", {OSCArgument::fromInt(i)});
    EXPECT_EQ(module.queuedFrames(), OSCExtractor::kQueueBound);
    EXPECT_EQ(module.droppedFrames(), 904u);
    size_t lines = 0;
    // The comparison adds 1 for each matching log line. All 904 drops together may write just one,
    // so a flood of messages does not flood the log as well.
    for (const std::string& message : log.messages())
        lines += message.find("OSC Extractor queue full") != std::string::npos;
    EXPECT_EQ(lines, 1u);

    bench.setParameter(BuiltinParameter::Mode, ProcessingModeProcess);
    bench.clearOutputs();
    // One frame leaves the queue per sample, so this many blocks empty a full queue exactly. The
    // size check below fails if the bound is not a multiple of the block length.
    bench.run(int(OSCExtractor::kQueueBound) / kExtractorBlock);
    const std::vector<float>& values = bench.output(0);
    ASSERT_EQ(values.size(), OSCExtractor::kQueueBound);
    for (size_t f = 0; f < values.size(); ++f)
        ASSERT_EQ(values[f], float(f)) << "the oldest frames are kept, in order";
}

// While another holder has the queue's lock, the module gives up the block and does not wait. It
// then writes 0.0 to the value output too, not the held 0.5.
TEST_F(OSCExtractorTest, ABusyQueueZeroesTheBlockAndKeepsTheFrames)
{
    OSCExtractor& module = listening("com.zentor.OSCExtractor_1");
    module.oscCallback("/foo", {OSCArgument::fromFloat(0.5f)});
    bench.run(1);
    module.oscCallback("/foo", {OSCArgument::fromFloat(0.75f)});
    {
        // The lock is held just for this scope, so the block after it can take the waiting frame.
        HeldLock busy(module.getQueueLock());
        bench.run(1);
    }
    EXPECT_EQ(block(0, 1), std::vector<float>(kExtractorBlock, 0.0f));
    EXPECT_EQ(block(1, 1), std::vector<float>(kExtractorBlock, 0.0f));
    bench.run(1);
    // The message that arrived before the busy block was not lost: it plays at the first frame of
    // the third block, 2 * 256 = 512, with its pulse.
    EXPECT_EQ(bench.output(0)[2 * kExtractorBlock], 0.75f);
    EXPECT_EQ(bench.output(1)[2 * kExtractorBlock], 1.0f);
}

// The address is registered without its slash, while incoming messages carry one. No block is run
// in this test, so queuedFrames() counts exactly the messages accepted so far.
TEST_F(OSCExtractorTest, AddressesRegisterWithoutTheirSlashAndFollowChanges)
{
    OSCExtractor& module = listening("com.zentor.OSCExtractor", "/foo");
    EXPECT_EQ(module.getListeningAddress(), "foo");
    EXPECT_EQ(services.addresses(), std::vector<std::string>{"foo"});

    // Only the exact address is data.
    module.oscCallback("/fo?", {OSCArgument::fromInt(1)});
    EXPECT_EQ(module.queuedFrames(), 0u);

    // An empty address takes the module off the listening list, and messages to its former address
    // are then ignored.
    bench.setParameterText(OSCExtractor::ParameterAddress, "");
    bench.deliverCommands();
    EXPECT_TRUE(services.addresses().empty());
    module.oscCallback("/foo", {OSCArgument::fromInt(1)});
    EXPECT_EQ(module.queuedFrames(), 0u);

    bench.setParameterText(OSCExtractor::ParameterAddress, "foo");
    bench.deliverCommands();
    EXPECT_EQ(services.addresses(), std::vector<std::string>{"foo"});
    module.oscCallback("/foo", {OSCArgument::fromInt(1)});
    EXPECT_EQ(module.queuedFrames(), 1u);

    // "address_set" moves it on the next GUI idle; a number changes nothing.
    module.oscCallback("/OSC_Extractor_1/address_set", {OSCArgument::fromInt(4)});
    // The commands are delivered here too, so that a change wrongly queued by the number would
    // show.
    bench.deliverCommands();
    EXPECT_EQ(services.addresses(), std::vector<std::string>{"foo"});
    module.oscCallback("/OSC_Extractor_1/address_set", {OSCArgument::fromString("bar")});
    // The callback alone must not move the registration; it just queues the change, and the old
    // address stays until the commands are delivered.
    EXPECT_EQ(services.addresses(), std::vector<std::string>{"foo"});
    bench.deliverCommands();
    EXPECT_EQ(services.addresses(), std::vector<std::string>{"bar"});
    EXPECT_EQ(module.getListeningAddress(), "bar");
}

// The last values outlive a stop and start, so the output comes back at 0.25 and not at 0. The
// trigger stays at 0.0, because no new message has arrived.
TEST_F(OSCExtractorTest, ARestartWritesTheHeldValuesWithASilentTrigger)
{
    OSCExtractor& module = listening("com.zentor.OSCExtractor_1");
    module.oscCallback("/foo", {OSCArgument::fromFloat(0.25f)});
    bench.run(1);
    bench.stop();
    bench.start();
    bench.clearOutputs();
    bench.run(1);
    EXPECT_EQ(block(0, 0), std::vector<float>(kExtractorBlock, 0.25f));
    EXPECT_EQ(block(1, 0), std::vector<float>(kExtractorBlock, 0.0f));
}

// List entries are matched exactly, apart from the space before the first: "green " is entry 1,
// but "green" is not found and gives -1. Empty entries count, so an empty text matches entry 1 of
// "a;;b". A format that does not match gives 0, and a width limits what is read: "%2d" takes 12
// from "1234".
TEST_F(OSCExtractorTest, TheSecondTypeConvertsTextsByFormatOrList)
{
    const struct
    {
        int type;
        const char* value;
        const char* argument;
        float expected;
    } cases[] = {
        {OSCExtractor2::ListIndex, " red;green ;blue ", "red", 0.0f},
        {OSCExtractor2::ListIndex, " red;green ;blue ", "green ", 1.0f},
        {OSCExtractor2::ListIndex, " red;green ;blue ", "green", -1.0f},
        {OSCExtractor2::ListIndex, "a;;b", "", 1.0f},
        {OSCExtractor2::FloatFormat, "v=%f", "v=0.25", 0.25f},
        {OSCExtractor2::FloatFormat, "v=%f", "w=1", 0.0f},
        {OSCExtractor2::IntegerFormat, "n=%d", "n=-7", -7.0f},
        {OSCExtractor2::IntegerFormat, "%2d", "1234", 12.0f},
        // Refused formats give 0.
        {OSCExtractor2::FloatFormat, "%s", "abc", 0.0f},
        {OSCExtractor2::IntegerFormat, "%n", "abc", 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.value) + " / " + c.argument);
        OSCExtractor& module = listening("com.zentor.OSCExtractor2_1");
        // Type and value text must be set before the message is handed in, as texts are converted
        // when they are received.
        bench.setParameter(2, c.type);
        bench.setParameterText(3, c.value);
        module.oscCallback("/foo", {OSCArgument::fromString(c.argument)});
        // A number where a text is expected gives 0.
        module.oscCallback("/foo", {OSCArgument::fromFloat(5.0f)});
        // The two messages play on frames 0 and 1 of this block, so sample 0 checks the text and
        // sample 1 the number.
        bench.run(1);
        EXPECT_EQ(bench.output(0)[0], c.expected);
        EXPECT_EQ(bench.output(0)[1], c.type == OSCExtractor2::AsIs ? 5.0f : 0.0f);
    }
}

} // namespace
} // namespace zentor::test
