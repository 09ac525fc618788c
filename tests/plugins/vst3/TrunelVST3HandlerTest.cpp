/*
 * Plays the plug-in's part towards the handler the module gives it, through functions exported by
 * the test bundle and calls on RecorderBench, and reads the outcome from the log, the recorded
 * block and the module's own state. Edits are taken up by the next block, so a run comes between
 * an edit and its check. The second test drives the same path from four threads while the main
 * thread runs blocks.
 */
#include "VST3Recorder.h"
#include "model/parameters/Parameter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace zentor::test
{
namespace
{

// Reduces the log to the wanted texts, in log order, each behind the first two characters of its
// line, the level: an error line holding "kIoChanged" becomes "E:kIoChanged". A line with two
// wanted texts gives two entries.
std::vector<std::string> linesOf(const LogCapture& log, const std::vector<std::string>& wanted)
{
    std::vector<std::string> found;
    for (const std::string& line : log.lines())
        for (const std::string& text : wanted)
            if (line.find(text) != std::string::npos)
                found.push_back(line.substr(0, 2) + text);
    return found;
}

TEST(TrunelVST3Handler, TheCallbacksOfThePluginsController)
{
    // The leading space of " kLatencyChanged to 100" is part of the match and shows up again in
    // the expected "I: kLatencyChanged to 100". With the number in the text, a line that reports
    // another latency is not counted.
    const std::vector<std::string> texts = {
        "kMidiCCAssignmentChanged", "kReloadComponent",        "kIoChanged",
        "kParamValuesChanged",      " kLatencyChanged to 100", "kParamTitlesChanged",
        "kNoteExpressionChanged",   "kIoTitlesChanged"};
    // Flags come as one mask, so the order of the lines is the handler's own and not the caller's.
    // 0xFF sets the low eight bits and gives eight lines; 0x100 is the next bit and gives none,
    // yet the answer stays kResultOk.
    const struct
    {
        const char* name;
        vst3::int32 flags;
        std::vector<std::string> lines;
    } restarts[] = {
        {"nothing", 0, {}},
        {"the latency after the I/O",
         vst3::kLatencyChanged | vst3::kIoChanged,
         {"E:kIoChanged", "I: kLatencyChanged to 100"}},
        {"every flag in order",
         0xFF,
         {"E:kMidiCCAssignmentChanged", "E:kReloadComponent", "E:kIoChanged", "E:kParamValuesChanged",
          "I: kLatencyChanged to 100", "E:kParamTitlesChanged", "E:kNoteExpressionChanged",
          "E:kIoTitlesChanged"}},
        {"unknown flags", 0x100, {}},
    };
    for (const auto& c : restarts)
    {
        SCOPED_TRACE(c.name);
        RecorderBench r("Gain");
        r.call<void (*)(vst3::uint32)>("trunelTestSetLatency")(100);
        LogCapture log;
        EXPECT_EQ(r.restart(c.flags), vst3::kResultOk);
        EXPECT_EQ(linesOf(log, texts), c.lines);
        // The plug-in already says 100 in each round, but the module goes on with 64 until a
        // restart carries kLatencyChanged. The third output must show the same number as
        // getLatencySamples.
        const bool latency = c.flags & vst3::kLatencyChanged;
        EXPECT_EQ(r.module->getLatencySamples(), latency ? 100u : 64u);
        r.bench.run(1);
        EXPECT_EQ(r.bench.output(2).back(), latency ? 100.0f : 64.0f);
        // Back to 64, the value the rounds without the latency flag expect to find.
        r.call<void (*)(vst3::uint32)>("trunelTestSetLatency")(64);
    }

    RecorderBench r;
    // A module without latency output stays without one.
    r.call<void (*)(vst3::uint32)>("trunelTestSetLatency")(7);
    r.restart(vst3::kLatencyChanged);
    EXPECT_EQ(r.module->getLatencySamples(), 7u);
    r.bench.run(1);
    EXPECT_EQ(r.module->getChannelCount(ChannelDirectionOutput, ChannelKindAudio), 2);

    // Two edits between blocks: one point, the later value; the module's
    // own parameter does not follow.
    r.bench.run(1);
    EXPECT_EQ(r.performEdit(1, 0.3), vst3::kResultOk);
    EXPECT_EQ(r.performEdit(1, 0.6), vst3::kResultOk);
    // An id with no parameter behind it is answered with kResultOk too, but adds nothing to the
    // block: changeCount below is 1, for parameter 1 alone.
    EXPECT_EQ(r.performEdit(9999, 0.6), vst3::kResultOk);
    r.bench.run(1);
    ASSERT_NE(r.change(1), nullptr);
    EXPECT_EQ(r.change(1)->points, 1);
    EXPECT_EQ(r.change(1)->offsets[0], 0);
    EXPECT_DOUBLE_EQ(r.change(1)->values[0], 0.6);
    EXPECT_EQ(r.shared->changeCount, 1);
    // Outside the normalized range, so a getValue that wrote nothing would be noticed.
    double own = -1.0;
    r.module->getParameter(1)->getValue(own);
    EXPECT_DOUBLE_EQ(own, 1.0);

    // Dirty marks: true marks the patch modified, false leaves it.
    auto setDirty = r.call<vst3::tresult (*)(bool)>("trunelTestSetDirty");
    // Drops the events of the steps before, so the two takes below see only what setDirty caused.
    r.bench.context().takeEventKinds();
    EXPECT_EQ(setDirty(false), vst3::kResultOk);
    EXPECT_TRUE(r.bench.context().takeEventKinds().empty());
    EXPECT_EQ(setDirty(true), vst3::kResultOk);
    EXPECT_EQ(r.bench.context().takeEventKinds(), std::vector<int32_t>{InstanceEventPatchModified});

    // The faces the handler answers, and the one it refuses.
    auto query = r.call<vst3::tresult (*)(const char*)>("trunelTestQueryHandler");
    const struct
    {
        const char* name;
        const char* iid;
        vst3::tresult result;
    } faces[] = {
        {"FUnknown", vst3::FUnknown::iid.bytes, vst3::kResultOk},
        {"IComponentHandler", vst3::IComponentHandler::iid.bytes, vst3::kResultOk},
        {"IComponentHandler2", vst3::IComponentHandler2::iid.bytes, vst3::kResultOk},
        {"IComponentHandler3", vst3::IComponentHandler3::iid.bytes, vst3::kResultOk},
        {"IUnitHandler", vst3::IUnitHandler::iid.bytes, vst3::kResultOk},
        {"IPlugFrame", vst3::IPlugFrame::iid.bytes, vst3::kResultOk},
        {"IEditController", vst3::IEditController::iid.bytes, vst3::kResultFalse},
    };
    for (const auto& f : faces)
    {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(query(f.iid), f.result);
    }

    // The answers that only write a line.
    LogCapture log;
    vst3::IComponentHandler* handler = r.module->componentHandler();
    // One untyped pointer serves three interfaces in turn, so each cast must name the interface
    // whose iid was asked for just before it.
    void* face = nullptr;
    ASSERT_EQ(handler->queryInterface(vst3::IComponentHandler2::iid.bytes, &face), vst3::kResultOk);
    EXPECT_EQ(static_cast<vst3::IComponentHandler2*>(face)->requestOpenEditor("editor"), vst3::kResultOk);
    ASSERT_EQ(handler->queryInterface(vst3::IComponentHandler3::iid.bytes, &face), vst3::kResultOk);
    EXPECT_EQ(static_cast<vst3::IComponentHandler3*>(face)->createContextMenu(nullptr, nullptr), nullptr);
    ASSERT_EQ(handler->queryInterface(vst3::IUnitHandler::iid.bytes, &face), vst3::kResultOk);
    EXPECT_EQ(static_cast<vst3::IUnitHandler*>(face)->notifyProgramListChange(9, 0), vst3::kResultOk);
    EXPECT_TRUE(log.contains("requestOpenEditor"));
    EXPECT_TRUE(log.contains("createContextMenu"));
    EXPECT_TRUE(log.contains("notifyProgramListChange"));
}

// Four threads set the module's parameters and edit in the plug-in while
// blocks run: the last value of each reaches the processor and the
// controller, and no block allocates or waits.
TEST(TrunelVST3Handler, ValuesFromFourThreadsWhileBlocksRun)
{
    RecorderBench r;
    r.bench.run(1);
    // One writer for each id, so its last value is known: step 2000 of 2000, exactly 1.0. Threads
    // 0 and 2 (ids 1 and 301) set the module's parameter, threads 1 and 3 (ids 300 and 302) edit
    // from the plug-in's side.
    const vst3::uint32 ids[4] = {1, 300, 301, 302};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    constexpr int kSteps = 2000;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                // Holds each thread back until all four exist, so that their writes overlap with
                // each other and with the blocks.
                while (!go.load())
                    std::this_thread::yield();
                Parameter* parameter = r.module->getParameter(int32_t(ids[t]));
                for (int i = 1; i <= kSteps; ++i)
                {
                    const double value = double(i) / kSteps;
                    if (t % 2 == 0)
                    {
                        r.module->setParameterDouble(parameter, value);
                        r.module->fireParameterUpdate(parameter, true);
                    }
                    else
                        r.performEdit(ids[t], value);
                }
            });
    go.store(true);
    for (int block = 0; block < 400; ++block)
        r.bench.run(1);
    for (std::thread& thread : threads)
        thread.join();
    // The threads may still write after the last of the 400 blocks. One more block after the join
    // takes the final values to the processor, and the GUI idle takes them to the controller.
    r.bench.run(1);
    r.bench.guiIdle();
    for (int t = 0; t < 4; ++t)
    {
        SCOPED_TRACE(t);
        EXPECT_DOUBLE_EQ(r.processorValue(ids[t]), 1.0);
        // The odd ids came in through performEdit, as edits already made in the plug-in, so only
        // the even ones are looked for in the controller.
        if (t % 2 == 0)
            EXPECT_DOUBLE_EQ(r.controllerValue(ids[t]), 1.0);
    }
    EXPECT_TRUE(r.bench.realtimeGuard().counts().clean()) << r.bench.realtimeGuard().describe();
}

} // namespace
} // namespace zentor::test
