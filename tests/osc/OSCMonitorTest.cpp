/*
 * Feeds lines into an OSC monitor and checks the batches that reach a recording window. Added
 * lines wait in one of three lists until idle() hands them over, so the tests call idle() before
 * they look at the window. Monitoring starts off, so a test enables it before its lines are
 * collected. Other tests cover the text field that takes batches, the idle scheduler that drives
 * delivery, and the path from a received packet to the shared monitor.
 */
#include "osc/OSCMonitor.h"
#include "OSCTestSupport.h"
#include "engine/InstanceServices.h"
#include "osc/OSCArguments.h"
#include "osc/OSCPacket.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace zentor;
using namespace zentor::test;

using Lines = std::vector<std::string>;

class OSCMonitorTest : public ::testing::Test
{
protected:
    void SetUp() override { monitor.addWindow(&window); }

    OSCMonitor monitor;
    RecordingMonitorWindow window;
};

TEST_F(OSCMonitorTest, NothingIsCollectedWhileOffAndTheListsGoUnmatchedIncomingOutgoing)
{
    monitor.addIncoming("before");
    // With a null caller the registered window is ticked as well; a window passed here is left
    // out, as the next test shows.
    monitor.setEnabled(true, nullptr);
    EXPECT_TRUE(window.check);
    // The lines arrive as outgoing, incoming, unmatched, so the batch order below comes from the
    // lists and not from arrival.
    monitor.addOutgoing("out");
    monitor.addIncoming("in 1");
    monitor.addIncoming("in 2");
    monitor.addUnmatched("none");
    monitor.idle();
    ASSERT_EQ(window.batches.size(), 3u);
    EXPECT_EQ(window.batches[0], (std::pair<std::string, Lines>{"unmatched", {"none"}}));
    EXPECT_EQ(window.batches[1], (std::pair<std::string, Lines>{"incoming", {"in 1", "in 2"}}));
    EXPECT_EQ(window.batches[2], (std::pair<std::string, Lines>{"outgoing", {"out"}}));
    window.batches.clear();
    monitor.idle();
    EXPECT_TRUE(window.batches.empty());
}

TEST_F(OSCMonitorTest, LinesWaitingWhenMonitoringGoesOffAreHandedOverWhenItIsOnAgain)
{
    RecordingMonitorWindow caller;
    monitor.addWindow(&caller);
    monitor.setEnabled(true, &caller);
    EXPECT_TRUE(window.check);
    EXPECT_FALSE(caller.check);
    monitor.addIncoming("pending");
    // Switching off keeps "pending" in its list, but "while off" is discarded on arrival and never
    // turns up later.
    monitor.setEnabled(false, nullptr);
    monitor.addIncoming("while off");
    monitor.idle();
    EXPECT_TRUE(window.batches.empty());
    monitor.setEnabled(true, nullptr);
    monitor.idle();
    ASSERT_EQ(window.batches.size(), 1u);
    EXPECT_EQ(window.batches[0].second, Lines{"pending"});
    // The monitor holds this window's address and outlives it, so the local window must be taken
    // out first.
    monitor.removeWindow(&caller);
}

TEST_F(OSCMonitorTest, AListKeepsTwoThousandLinesAndCountsTheRest)
{
    monitor.setEnabled(true, nullptr);
    for (int i = 0; i < 2500; ++i)
        monitor.addUnmatched("line " + std::to_string(i));
    monitor.idle();
    ASSERT_EQ(window.batches.size(), 1u);
    const Lines& lines = window.batches[0].second;
    ASSERT_EQ(lines.size(), 2001u);
    EXPECT_EQ(lines[1999], "line 1999");
    EXPECT_EQ(lines[2000], "... 500 lines dropped");
    window.batches.clear();
    // Delivery also resets the dropped count, so this batch carries no closing line.
    monitor.addUnmatched("next");
    monitor.idle();
    EXPECT_EQ(window.batches.at(0).second, Lines{"next"});
}

TEST_F(OSCMonitorTest, LinesAreCutAndTheirControlBytesEscaped)
{
    monitor.setEnabled(true, nullptr);
    monitor.addIncoming(std::string("a\x01\nb\x7f", 5));
    monitor.addIncoming(std::string(5000, 'x'));
    monitor.idle();
    const Lines& lines = window.batches.at(0).second;
    EXPECT_EQ(lines.at(0), "a\\x01\\x0ab\\x7f");
    EXPECT_EQ(lines.at(1), std::string(OSCMonitor::kMaxLineBytes, 'x'));
    // The limit applies to the escaped text: two escapes take 8 bytes, a third would need 12, and
    // no escape is cut in half.
    EXPECT_EQ(monitorLineText(std::string(2000, '\x02'), 10), "\\x02\\x02");
}

TEST(OSCMonitorField, ABatchEmptiesTheFieldAtFiveHundredAndOneReportedLinesNotAtFiveHundred)
{
    OSCMonitorField field;
    // The reported count is one more than the lines, since the text ends in a newline: 499 lines
    // report 500. At 500 the next batch is still appended; at 501 the field is emptied first.
    field.appendBatch(Lines(499, "old"));
    EXPECT_EQ(field.reportedLineCount(), 500u);
    field.appendBatch({"kept"});
    EXPECT_EQ(field.reportedLineCount(), 501u);
    EXPECT_EQ(field.text().substr(0, 4), "old\n");
    field.appendBatch({"new", "last"});
    EXPECT_EQ(field.text(), "new\nlast\n");
    EXPECT_EQ(field.reportedLineCount(), 3u);
}

class RecordingIdleScheduler : public IdleScheduler
{
public:
    void addGuiIdleListener(GuiIdleListener* listener) override { listeners.push_back(listener); }
    bool removeGuiIdleListener(GuiIdleListener* listener) override
    {
        eraseIdleListener(listeners, listener);
        return true;
    }
    void addNonGuiIdleListener(NonGuiIdleListener*) override {}
    bool removeNonGuiIdleListener(NonGuiIdleListener*) override { return false; }
    std::vector<GuiIdleListener*> listeners;
};

TEST(OSCMonitorIdle, TheMonitorIsAGuiIdleListenerOfTheInstalledSchedulerForItsLifetime)
{
    RecordingIdleScheduler scheduler;
    // The scheduler must be installed before the monitor is constructed, because the monitor
    // registers with it then. The inner block ends the monitor while the scheduler still exists.
    setIdleScheduler(&scheduler);
    {
        OSCMonitor monitor;
        RecordingMonitorWindow window;
        monitor.addWindow(&window);
        ASSERT_EQ(scheduler.listeners, std::vector<GuiIdleListener*>{&monitor});
        monitor.setEnabled(true, nullptr);
        monitor.addIncoming("line");
        scheduler.listeners[0]->onGuiIdle(66.0);
        EXPECT_EQ(window.batches.size(), 1u);
    }
    EXPECT_TRUE(scheduler.listeners.empty());
    setIdleScheduler(nullptr);
}

class CollectingCallback : public OSCCallback
{
public:
    void oscCallback(const std::string& address, const OSCArgumentList& arguments) override
    {
        received.emplace_back(address, arguments.size());
    }
    std::vector<std::pair<std::string, size_t>> received;
};

TEST_F(OSCMonitorTest, ModuleMessagesReachTheirCallbackAndTheIncomingListWithTheSender)
{
    // The packet handlers report to the shared monitor. The fixture's own monitor knows the same
    // window but stays off, so it adds no batch.
    Singleton<OSCMonitor>::get()->addWindow(&window);
    Singleton<OSCMonitor>::instance().setEnabled(true, nullptr);
    CollectingCallback callback;
    OSCContainer root;
    newMethod("value_set", newContainer("osc1", &root), oscModuleMessage, &callback);
    OSCReturnAddress sender;
    sender.length = sizeof sender.address;
    sender.address.sin_family = AF_INET;
    sender.address.sin_addr.s_addr = htonl(0x7f000001);
    std::string packet = lioMessage("/osc1/value_set", "is", {"3", "on"});
    acceptOSCPacket(root, packet.data(), packet.size(), &sender, oscUnmatchedMessage);
    EXPECT_EQ(callback.received, (std::vector<std::pair<std::string, size_t>>{{"/osc1/value_set", 2}}));

    OSCArgument value = OSCArgument::fromFloat(0.25f);
    // A null argument gives "no args?!", a value with the flags false and true gives the type
    // error, and a null sender leaves out the address prefix.
    reportIncoming("/play", &sender, nullptr, true, true);
    reportIncoming("/play", &sender, &value, false, true);
    reportIncoming("/play", nullptr, &value, false, false);
    Singleton<OSCMonitor>::instance().idle();
    ASSERT_EQ(window.batches.size(), 1u);
    EXPECT_EQ(window.batches[0].second,
              (Lines{"127.0.0.1 : /osc1/value_set 3 on", "127.0.0.1 : /play no args?!",
                     "127.0.0.1 : /play 0.250000 argument type error!", "/play 0.250000"}));
    // The shared monitor would outlive this fixture's window, so the window is removed, and
    // destroying the monitor keeps its enabled state from later tests.
    Singleton<OSCMonitor>::instance().removeWindow(&window);
    Singleton<OSCMonitor>::destroy();
}

} // namespace
