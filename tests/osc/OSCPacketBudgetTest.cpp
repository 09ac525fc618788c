// One packet has one matching budget: a bundle of patterns that each reach
// every module of a big patch is cut short once the budget is spent, the
// receiving thread takes the next packet at once, and a change of the tree
// made meanwhile waits for one message at most.

#include "OSCPatchFixture.h"

#include "osc/OSCPatternMatch.h"

#include <chrono>
#include <thread>

namespace zentor::test
{
namespace
{

using OSCPacketBudget = OSCPatchTest;
using Clock = std::chrono::steady_clock;

TEST_F(OSCPacketBudget, ABundleOfPatternsOverAThousandModulesHoldsNeitherTheThreadNorTheLock)
{
    std::vector<KnobModule*> knobs;
    for (int i = 0; i < 1000; ++i)
        knobs.push_back(add(*top, "Knob " + std::to_string(i)));
    // About 10 kB of messages, each pattern matching every module.
    std::vector<std::string> messages;
    size_t bytes = 16;
    for (;;)
    {
        std::string message = lioMessage("/Knob_*/L*", "f", {"0.5"});
        if (bytes + message.size() + 4 > kOSCReceiveBufferSize)
            break;
        bytes += message.size() + 4;
        messages.push_back(std::move(message));
    }
    const std::string bundle = oscBundle(messages);
    ASSERT_GT(bundle.size(), 9000u);
    ASSERT_LE(bundle.size(), kOSCReceiveBufferSize);
    Parameter* steps = knobs.back()->getParameter(KnobModule::Steps);
    auto stepsSet = [&]
    {
        ScopedLock hold(server().getLock());
        int32_t value = 0;
        steps->getValue(value);
        return value == 7;
    };

    LogCapture log;
    const int port = server().getBoundPort();
    const Clock::time_point sent = Clock::now();
    ASSERT_TRUE(sendDatagram("127.0.0.1", port, bundle));
    ASSERT_TRUE(sendDatagram("127.0.0.1", port, lioMessage("/Knob_999/Steps", "i", {"7"})));
    // A change of the tree while the bundle is handled, as the GUI makes one.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const Clock::time_point asked = Clock::now();
    {
        ScopedLock hold(server().getLock());
    }
    const Clock::duration editWait = Clock::now() - asked;
    ASSERT_TRUE(waitUntil(stepsSet, std::chrono::seconds(30)));
    const Clock::duration answered = Clock::now() - sent;
#if !defined(__SANITIZE_THREAD__)
    // ThreadSanitizer slows every handler past these bounds; the other runs
    // check them.
    EXPECT_LT(answered, std::chrono::milliseconds(50))
        << std::chrono::duration_cast<std::chrono::milliseconds>(answered).count() << " ms";
    EXPECT_LT(editWait, std::chrono::milliseconds(50))
        << std::chrono::duration_cast<std::chrono::milliseconds>(editWait).count() << " ms";
#else
    (void)answered;
    (void)editWait;
#endif

    // The bundle was cut short, in one counted line; what it reached was set.
    const size_t reachable = size_t(kOSCPacketStepBudget / kOSCHandlerCallSteps);
    size_t set = 0;
    {
        ScopedLock hold(server().getLock());
        for (KnobModule* knob : knobs)
        {
            double level = 0.0;
            knob->getParameter(KnobModule::Level)->getValue(level);
            set += level == 0.5;
        }
    }
    EXPECT_GT(set, 0u);
    EXPECT_LE(set, reachable);
    auto budgetLines = [&]
    {
        size_t found = 0;
        for (const std::string& line : log.messages())
            found += line.rfind("OSC packet over its matching budget: messages dropped ", 0) == 0;
        return found;
    };
    ASSERT_TRUE(waitUntil([&] { return budgetLines() > 0; }, std::chrono::seconds(10)));
    EXPECT_EQ(budgetLines(), 1u) << log.text();
}

} // namespace
} // namespace zentor::test
