// A plug-in that faults (a null write or a throw) in one call: one line,
// that operation ends, the patch plays on; a fault in process puts the
// module in bypass until the user sets it processing again.

#include "VST3Recorder.h"
#include "model/parameters/Parameter.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

namespace zentor::test
{
namespace
{

size_t faultLines(const LogCapture& log, const std::string& call)
{
    size_t found = 0;
    for (const std::string& line : log.lines())
        if (line.rfind("E:", 0) == 0 && line.find(call) != std::string::npos &&
            (line.find(" faulted (") != std::string::npos || line.find(" threw") != std::string::npos))
            ++found;
    return found;
}

TEST(TrunelVST3Faults, AFaultInProcessBypassesUntilTheUserSetsProcessing)
{
    if (!bundleFaultsUsable())
        GTEST_SKIP() << "the address checker takes the faults first";
    for (int how : {1, 2})
    {
        SCOPED_TRACE(how == 1 ? "a null write" : "a throw");
        RecorderBench r;
        r.bench.setAudioInput(0, 0.5f);
        r.bench.setAudioInput(1, -0.25f);
        r.bench.setParameter(1, 0.5);
        r.bench.run(1);
        EXPECT_FLOAT_EQ(r.bench.output(0).back(), 0.25f);
        LogCapture log;
        r.faultAt("process", how);
        const int64_t blocks = r.shared->blocks.load();
        r.bench.run(3);
        EXPECT_TRUE(r.module->hasProcessFaulted());
        EXPECT_EQ(r.module->getProcessingMode(), ProcessingModeBypass);
        // The fault's block and the later ones: the inputs, unbroken.
        for (size_t i = 64; i < r.bench.output(0).size(); ++i)
        {
            ASSERT_FLOAT_EQ(r.bench.output(0)[i], 0.5f) << i;
            ASSERT_FLOAT_EQ(r.bench.output(1)[i], -0.25f) << i;
        }
        EXPECT_EQ(r.shared->blocks.load(), blocks);
        size_t lines = 0;
        for (const std::string& line : log.lines())
            lines += line.find(" in process and will be set to bypass!!") != std::string::npos;
        EXPECT_EQ(lines, 1u);

        // The user sets processing: the plug-in plays again.
        r.faultAt("", 0);
        r.bench.setParameter(BuiltinParameter::Mode, ProcessingModeProcess);
        EXPECT_FALSE(r.module->hasProcessFaulted());
        r.bench.run(8);
        EXPECT_GT(r.shared->blocks.load(), blocks);
        EXPECT_FLOAT_EQ(r.bench.output(0).back(), 0.25f);
    }
}

// A thread the plug-in's library started faults in the library's code: that
// thread stops where it faulted, the program goes on, and the module is
// bypassed and reported once by its name.
TEST(TrunelVST3Faults, AFaultInAThreadThePluginStartedStopsThatThreadAndBypassesTheModule)
{
    if (!bundleFaultsUsable())
        GTEST_SKIP() << "the address checker takes the faults first";
    RecorderBench r("ThreadFault");
    r.bench.setAudioInput(0, 0.5f);
    r.bench.setAudioInput(1, -0.25f);
    r.bench.run(1);
    LogCapture log;
    EXPECT_FALSE(r.module->checkOwnThreadFaults());
    auto value = r.call<int64_t (*)(const char*)>("trunelTestValue");
    r.call<void (*)()>("trunelTestFaultInThread")();
    ASSERT_TRUE(waitUntil([&] { return r.module->checkOwnThreadFaults(); }, std::chrono::seconds(3)));
    EXPECT_EQ(value("ownThread"), 1) << "the thread went on after its fault";
    EXPECT_FALSE(r.module->checkOwnThreadFaults()) << "reported once";
    EXPECT_EQ(r.module->getProcessingMode(), ProcessingModeBypass);
    EXPECT_TRUE(r.module->hasProcessFaulted());
    EXPECT_EQ(moduleErrorLines(log, "VST3: ThreadFault (" + r.module->getName() +
                                        ") faulted (access violation) in a thread of its own; the thread is "
                                        "stopped and the plug-in bypassed"),
              1u)
        << log.text();
    // The plug-in is not called again; past the fade, its inputs go through.
    const int64_t calls = value("calls");
    r.bench.run(8);
    EXPECT_EQ(value("calls"), calls);
    EXPECT_FLOAT_EQ(r.bench.output(0).back(), 0.5f);
    EXPECT_FLOAT_EQ(r.bench.output(1).back(), -0.25f);
}

// A block whose process does not return: the GUI idle reports it once past
// the limit, by the plug-in's and the module's names, and the module is
// bypassed from the block where the call comes back, not before.
TEST(TrunelVST3Faults, ABlockThatDoesNotReturnIsReportedOnceAndBypassedWhenItDoes)
{
    RecorderBench r("ProcessHang");
    r.bench.setAudioInput(0, 0.5f);
    r.bench.setAudioInput(1, -0.25f);
    r.bench.run(1);
    LogCapture log;
    auto value = r.call<int64_t (*)(const char*)>("trunelTestValue");
    auto hold = r.call<void (*)(int)>("trunelTestHoldProcess");
    const std::string report =
        "VST3: ProcessHang (" + r.module->getName() +
        ") has not returned from its processing for 1000 ms; it is bypassed once it does";
    hold(1);
    std::thread stuck([&] { r.bench.run(1); });
    // Released however the test ends.
    struct Release
    {
        void (*hold)(int);
        std::thread& stuck;
        ~Release()
        {
            hold(0);
            if (stuck.joinable())
                stuck.join();
        }
    } release{hold, stuck};
    ASSERT_TRUE(waitUntil([&] { return value("hanging") == 1; }, std::chrono::seconds(5)));
    EXPECT_FALSE(r.module->checkStuckBlock()) << "a block just begun";
    const bool reported = waitUntil(
        [&]
        {
            r.bench.guiIdle();
            return moduleErrorLines(log, report) > 0;
        },
        std::chrono::seconds(3));
    for (int i = 0; i < 5; ++i)
        r.bench.guiIdle();
    EXPECT_TRUE(r.module->checkStuckBlock());
    EXPECT_EQ(r.module->getProcessingMode(), ProcessingModeProcess) << "not before it comes back";
    EXPECT_FALSE(r.module->hasProcessFaulted());
    hold(0);
    stuck.join();
    ASSERT_TRUE(reported) << log.text();
    writePostedLogLines();
    EXPECT_EQ(moduleErrorLines(log, report), 1u) << log.text();
    EXPECT_EQ(moduleErrorLines(log, "caused a call that did not return within 1 s in process and will be set "
                                    "to bypass!!"),
              1u)
        << log.text();
    EXPECT_EQ(r.module->getProcessingMode(), ProcessingModeBypass);
    EXPECT_TRUE(r.module->hasProcessFaulted());
    EXPECT_FALSE(r.module->checkStuckBlock());
    // The plug-in is not called again; past the fade, its inputs go through.
    const int64_t calls = value("calls");
    r.bench.run(8);
    EXPECT_EQ(value("calls"), calls);
    EXPECT_FLOAT_EQ(r.bench.output(0).back(), 0.5f);
    EXPECT_FLOAT_EQ(r.bench.output(1).back(), -0.25f);
    r.bench.realtimeGuard().takeCounts();
}

TEST(TrunelVST3Faults, AFaultInAnyOtherCallEndsThatOperationWithOneLine)
{
    if (!bundleFaultsUsable())
        GTEST_SKIP() << "the address checker takes the faults first";
    const struct
    {
        const char* call;
        const char* line;
        std::function<void(RecorderBench&)> run;
    } cases[] = {
        {"setupProcessing", "IAudioProcessor::setupProcessing", [](RecorderBench& r) { r.bench.start(); }},
        {"setActive", "IComponent::setActive", [](RecorderBench& r) { r.bench.start(); }},
        {"setProcessing", "IAudioProcessor::setProcessing", [](RecorderBench& r) { r.bench.start(); }},
        {"getState", "IComponent::getState", [](RecorderBench& r) { r.module->preSave(); }},
        {"setState", "IComponent::setState", [](RecorderBench& r) { r.module->postLoad(); }},
        {"setComponentState", "IEditController::setComponentState",
         [](RecorderBench& r) { r.module->postLoad(); }},
        {"getParamNormalized", "IEditController::getParamNormalized",
         [](RecorderBench& r) { r.module->postLoad(); }},
        {"setParamNormalized", "IEditController::setParamNormalized",
         [](RecorderBench& r)
         {
             r.bench.setParameter(1, 0.5);
             r.bench.guiIdle();
         }},
    };
    TempFolder folder;
    for (int how : {1, 2})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.call) + (how == 1 ? " null write" : " throw"));
            // A copy of its own each time: a faulted library stays mapped and refused.
            const std::string path =
                folder.path() + "/Recorder-faulted-" + c.call + "-" + std::to_string(how) + ".so";
            {
                std::ifstream in(testBundlePath("Recorder"), std::ios::binary);
                std::ofstream(path, std::ios::binary | std::ios::trunc) << in.rdbuf();
            }
            RecorderBench r("Recorder", 64, path);
            r.setState(0, "a state");
            r.setState(1, "");
            r.module->preSave();
            r.module->setCustomData("Other", "kept");
            LogCapture log;
            r.faultAt(c.call, how);
            c.run(r);
            EXPECT_EQ(faultLines(log, c.line), 1u);
            // The patch plays on.
            r.bench.run(2);
            EXPECT_EQ(r.bench.output(0).size(), 128u);
            r.module->preSave();
            EXPECT_EQ(r.module->getCustomData("Other"), "kept");
            if (std::string(c.call) == "getState")
                EXPECT_FALSE(r.module->hasCustomData("VST3ComponentState"));
            EXPECT_EQ(faultLines(log, c.line), 1u);
            r.faultAt("", 0);
        }
}

} // namespace
} // namespace zentor::test
