// A GUI thread recompiling formula after formula while a processing thread
// runs blocks: every block comes whole from one program (or is silence),
// the processing side never allocates or locks, and every replaced program
// is released once processing has left it. Run under ThreadSanitizer and
// AddressSanitizer, a program released too early shows up as a race or a
// use after free.

#include "engine_records/DSPInfo.h"
#include "engine_records/InstanceEvent.h"
#include "foundation/RealtimeSection.h"
#include "model/parameters/Parameter.h"
#include "modules/formula/TrunelFunction.h"
#include "support/RealtimeGuard.h"
#include "support/RecordingContext.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>

namespace zentor::test
{
namespace
{

TEST(FormulaStress, RecompilingWhileBlocksRunNeverTearsABlockOrAllocatesOnTheProcessingSide)
{
    constexpr int formulas = 1000;
    for (int variant : {TrunelFunction::VariantPlain, TrunelFunction::VariantRecursive})
    {
        DSPInfo dsp(48000, 64, 512, 2, 0, false);
        RecordingContext context(&dsp);
        TrunelFunction function(variant);
        ASSERT_TRUE(function.init(&context, &dsp));
        Parameter* formula = function.getParameter(TrunelFunction::ParameterFormula);

        RealtimeGuard guard;
        std::atomic<bool> done{false};
        std::atomic<int> blocks{0};
        std::atomic<int> torn{0};
        std::atomic<int> foreign{0};
        std::thread processing(
            [&]
            {
                const float* out = function.getSampleOut(0);
                while (!done.load())
                {
                    {
                        RealtimeSection section;
                        function.process();
                        function.computeValues();
                    }
                    // Formula i gives i + 0.25 on silent inputs.
                    const float first = out[0];
                    for (uint32_t i = 1; i < dsp.blockSize; ++i)
                        if (out[i] != first)
                        {
                            torn.fetch_add(1);
                            break;
                        }
                    if (first != 0.0f &&
                        (first - std::floor(first) != 0.25f || first > float(formulas) + 0.5f))
                        if (foreign.fetch_add(1) == 0)
                            ADD_FAILURE() << "block of " << first;
                    blocks.fetch_add(1);
                }
            });

        for (int i = 1; i <= formulas; ++i)
        {
            function.setParameterText(formula,
                                      std::to_string(i) + "+0.25+x*y+prevR(" + std::to_string(i % 5) + ")*0");
            function.handleCommand(TrunelFunction::setFunctionCommand, "");
            function.waitForCompile();
            if (i % 7 == 0)
                function.onGuiIdle(66.0);
        }
        // A last pass or two lets the last replaced programs go.
        const int seen = blocks.load();
        while (blocks.load() < seen + 2)
            std::this_thread::yield();
        done.store(true);
        processing.join();
        function.onGuiIdle(66.0);

        EXPECT_TRUE(guard.takeCounts().clean()) << guard.describe();
        EXPECT_GT(blocks.load(), 0);
        EXPECT_EQ(torn.load(), 0);
        EXPECT_EQ(foreign.load(), 0);
        EXPECT_TRUE(function.isValid());
        EXPECT_EQ(function.retiredCount(), 0u);
        function.process();
        EXPECT_EQ(function.getSampleOut(0)[0], float(formulas) + 0.25f);
    }
}

// Formulas received over OSC on a second thread while the GUI thread hands
// them to the module and compiles: the text is set and read on the GUI
// thread only (a race here shows under ThreadSanitizer).
TEST(FormulaStress, FormulasReceivedOverOSCReachTheGUIThreadsCompileWhole)
{
    DSPInfo dsp(48000, 64, 512, 2, 0, false);
    RecordingContext context(&dsp);
    TrunelFunction function;
    ASSERT_TRUE(function.init(&context, &dsp));
    auto deliver = [&]
    {
        for (const InstanceEvent& event : context.takeEvents())
            if (event.kind == InstanceEventTrunelCommand)
                function.handleCommand(std::string(event.getFirstText()), std::string(event.getSecondText()));
    };
    const std::string address = "/trunel/" + function.getUID() + "/function_set";
    std::atomic<bool> done{false};
    std::thread receiver(
        [&]
        {
            for (int i = 0; i < 10000; ++i)
                function.oscCallback(address, {OSCArgument::fromString("x+" + std::to_string(i))});
            done = true;
        });
    while (!done.load())
        deliver();
    receiver.join();
    deliver();
    deliver();
    function.waitForCompile();
    EXPECT_EQ(function.getParameter(TrunelFunction::ParameterFormula)->getTextValue(), "x+9999");
    EXPECT_TRUE(function.isValid());
}

} // namespace
} // namespace zentor::test
