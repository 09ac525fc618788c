// Requests for the GUI thread posted to the running instance from other
// threads reach their handlers in the program: from the processing thread (a
// post-block listener of the instance's clock), the OSC receiving thread (a
// method of the test in the server's tree) and a worker thread, a module
// command, a rename and an error box each arrive within 200 ms. Then the
// modules whose own requests take that road: MIDI To Value learning from MIDI
// sent over OSC, and Freeze saving over OSC.

#include "ProgramHarness.h"

#include "engine/DeviceManager.h"
#include "engine/TrunelInstance.h"
#include "engine_records/Clock.h"
#include "engine_records/ClockListener.h"
#include "engine_records/InstanceEvent.h"
#include "foundation/ScopedLock.h"
#include "foundation/Singleton.h"
#include "media/MediaPool.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "osc/OSCAddressSpace.h"
#include "osc/OSCServer.h"
#include "platform/clock/PlatformClock.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace zentor::test
{
namespace
{

using Clock = std::chrono::steady_clock;

constexpr double kLimitMs = 200.0;
constexpr char kTestMethod[] = "trunel_test_post";

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Posts its event once when armed, from whichever thread calls post.
struct Poster : public ClockListener
{
    void tick(uint64_t, bool) override { post(); }
    void post()
    {
        if (!armed.exchange(false))
            return;
        postedAt = Clock::now();
        postedTick = platform::tickCountMs();
        instance->pushEvent(event.kind, &event);
        posted.store(true);
    }

    TrunelInstance* instance = nullptr;
    InstanceEvent event;
    std::atomic<bool> armed{false};
    std::atomic<bool> posted{false};
    Clock::time_point postedAt;
    uint32_t postedTick = 0;
};

// The tick of the log line that holds the text; 0 when there is none.
uint32_t logTickOf(const std::string& log, const std::string& text)
{
    const size_t at = log.find(text);
    if (at == std::string::npos)
        return 0;
    const size_t lineStart = log.rfind('\n', at) == std::string::npos ? 0 : log.rfind('\n', at) + 1;
    // "E:0x<tag>:<thread>:<tick>:<text>"
    size_t field = lineStart;
    for (int colon = 0; colon < 3; ++colon)
        field = log.find(':', field) + 1;
    return uint32_t(std::strtoul(log.c_str() + field, nullptr, 10));
}

void postFromOSC(const char*, void* poster, int32_t, const char*, uint64_t, const OSCReturnAddress*)
{
    static_cast<Poster*>(poster)->post();
}

int intValue(Trunel& module, int32_t id)
{
    int value = -1;
    if (Parameter* parameter = module.getParameter(id))
        parameter->getValue(value);
    return value;
}

// The learner runs on the first DSP worker, which pulls the OSC MIDI module
// before it every block (no audio device is needed).
std::string eventsPatch()
{
    std::string text =
        patchDocument("Events", {
                                    moduleElement("UID_2", "com.zentor.OSCMIDI", "Notes In", -200, 0),
                                    moduleElement("UID_3", "com.zentor.MIDIToValue", "Learner", 0, 0),
                                    moduleElement("UID_4", "com.zentor.SpectralFreeze", "Freeze", 0, 120),
                                    linkElement("UID_2", 0, "UID_3", 0),
                                });
    text.insert(text.rfind("</BoardLayout>"), "\t<MPAssign trunelId=\"UID_3\" workerNum=\"0\"/>\n");
    return text;
}

class ProgramEvents : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Program& program = Program::get();
        const std::string path = program.scratchFolder("events") + "/events.trunel";
        std::ofstream(path) << eventsPatch();
        ASSERT_TRUE(program.openPatch(path)) << program.logText();
        // Processing runs (start-up started it; an open restarts it).
        ASSERT_TRUE(program.waitUntil(
            [&] { return Singleton<DeviceManager>::instance().isPlaying(&program.instance(), true); },
            10000));
    }

    // By its id: the first test renames it.
    Trunel& learner()
    {
        Trunel* module = program.root()->findTrunel("UID_3");
        if (!module)
            throw std::runtime_error("the learner is gone");
        return *module;
    }

    Program& program = Program::get();
};

TEST_F(ProgramEvents, ACommandARenameAndAnErrorBoxFromEachThreadArriveWithin200ms)
{
    Trunel* learnerModule = &learner();
    ASSERT_NE(learnerModule, nullptr);
    const std::string id = learnerModule->getUID();

    Poster poster;
    poster.instance = &program.instance();
    program.instance().getClock()->addPostClockListener(&poster);
    {
        OSCServer& server = OSCServer::instance();
        ScopedLock hold(server.getLock());
        ASSERT_NE(server.getRoot(), nullptr);
        ASSERT_NE(newMethod(kTestMethod, server.getRoot(), postFromOSC, &poster), nullptr);
    }

    enum Thread
    {
        Processing,
        OSC,
        Worker
    };
    struct Case
    {
        Thread thread;
        int kind;
    };
    const Case cases[] = {
        {Processing, InstanceEventTrunelCommand}, {Processing, InstanceEventRenameTrunel},
        {Processing, InstanceEventShowError},     {OSC, InstanceEventTrunelCommand},
        {OSC, InstanceEventRenameTrunel},         {OSC, InstanceEventShowError},
        {Worker, InstanceEventTrunelCommand},     {Worker, InstanceEventRenameTrunel},
        {Worker, InstanceEventShowError},
    };
    int round = 0;
    for (const Case& row : cases)
    {
        ++round;
        const std::string where = std::string(row.thread == Processing ? "processing"
                                              : row.thread == OSC      ? "OSC"
                                                                       : "worker") +
                                  " thread, event " + std::to_string(row.kind);
        SCOPED_TRACE(where);
        const int controller = 10 + round;
        const int channel = round % 16;
        const std::string name = "Learner " + std::to_string(round);
        const std::string error = "Error number " + std::to_string(round);
        poster.event = InstanceEvent(row.kind);
        poster.event.setTrunelId(id);
        if (row.kind == InstanceEventTrunelCommand)
            poster.event.setTexts("MIDIToValue_learned",
                                  "0 " + std::to_string(controller) + " " + std::to_string(channel));
        else if (row.kind == InstanceEventRenameTrunel)
            poster.event.setText(name);
        else
            poster.event.setText(error);
        program.clearDialogs();
        poster.posted.store(false);
        poster.armed.store(true);

        std::thread worker;
        if (row.thread == OSC)
            ASSERT_TRUE(program.sendOSC(std::string("/") + kTestMethod));
        else if (row.thread == Worker)
            worker = std::thread([&] { poster.post(); });

        auto handled = [&]
        {
            if (!poster.posted.load())
                return false;
            if (row.kind == InstanceEventTrunelCommand)
                return intValue(*learnerModule, 0) == controller && intValue(*learnerModule, 2) == channel;
            if (row.kind == InstanceEventRenameTrunel)
                return learnerModule->getName() == name;
            for (const SeenDialog& dialog : program.dialogs())
                if (dialog.kind == "message box" && dialog.text.find(error) != std::string::npos)
                    return true;
            return false;
        };
        const bool arrived = program.waitUntil(handled, 5000);
        const Clock::time_point at = Clock::now();
        if (worker.joinable())
            worker.join();
        ASSERT_TRUE(arrived);
        double took = msBetween(poster.postedAt, at);
        if (row.kind == InstanceEventShowError)
        {
            // The handler logs the text, then shows the box, which the
            // harness then finds on the screen.
            const uint32_t handledTick = logTickOf(program.logText(), error);
            ASSERT_NE(handledTick, 0u);
            took = double(handledTick - poster.postedTick);
            bool shown = false;
            for (const SeenDialog& dialog : program.dialogs())
                shown = shown || (dialog.text.find(error) != std::string::npos && dialog.onScreen);
            EXPECT_TRUE(shown);
        }
        EXPECT_LE(took, kLimitMs);
    }

    program.instance().getClock()->removePostClockListener(&poster);
    {
        OSCServer& server = OSCServer::instance();
        ScopedLock hold(server.getLock());
        removeMethod(server.getRoot(), kTestMethod);
    }
    program.pump(100);
}

// MIDI sent over OSC reaches the learner, which takes its controller and
// channel on its DSP worker and hands them to the GUI thread.
TEST_F(ProgramEvents, MidiToValueLearnsTheControllerAndChannelOfMidiArrivingOverOSC)
{
    const std::vector<std::string> methods = program.oscMethods();
    const std::string learn = oscMethodEndingWith(methods, "/Learn");
    const std::string midi = oscMethodEndingWith(methods, "/MIDI");
    ASSERT_FALSE(learn.empty()) << "no Learn parameter address";
    ASSERT_FALSE(midi.empty()) << "no MIDI method of the OSC MIDI module";
    ASSERT_TRUE(program.sendOSC(learn, {1.0f}));
    ASSERT_TRUE(program.waitUntil([&] { return intValue(learner(), 4) == 1; }, 3000));

    // Controller 21 on the third channel.
    ASSERT_TRUE(program.sendOSC(midi, {int32_t(0xB2), int32_t(21), int32_t(100)}));
    EXPECT_TRUE(program.waitUntil([&] { return intValue(learner(), 0) == 21; }, 3000));
    EXPECT_EQ(intValue(learner(), 2), 2);
    EXPECT_EQ(intValue(learner(), 4), 0) << "Learn switches itself off";
    Parameter* cc = learner().getParameter(0);
    Parameter* channel = learner().getParameter(2);
    ASSERT_NE(cc, nullptr);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(cc->getName(), "CC #");
    EXPECT_EQ(channel->getName(), "Channel #");
}

TEST_F(ProgramEvents, FreezeSavesItsFileWhenOSCNamesItAndPressesSave)
{
    const std::vector<std::string> methods = program.oscMethods();
    const std::string file = oscMethodEndingWith(methods, "/filename_set");
    const std::string save = oscMethodEndingWith(methods, "Freeze/Save");
    std::string all;
    for (const std::string& method : methods)
        all += method + "\n";
    ASSERT_FALSE(file.empty()) << all;
    ASSERT_FALSE(save.empty()) << all;
    ASSERT_TRUE(program.sendOSC(file, {"frozen.pv"}));
    Trunel* freeze = program.root()->findTrunel("UID_4");
    ASSERT_NE(freeze, nullptr);
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            std::string text;
            for (int32_t id = 0; id < 32; ++id)
                if (Parameter* parameter = freeze->getParameter(id);
                    parameter && parameter->getName() == "PVOC File")
                    parameter->getValue(text);
            return text.find("frozen.pv") != std::string::npos;
        },
        3000))
        << file << " port " << program.oscPort() << "\n"
        << program.logText();
    ASSERT_TRUE(program.sendOSC(save, {1.0f}));
    std::string written;
    EXPECT_TRUE(program.waitUntil(
        [&]
        {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(program.home()))
                if (entry.path().filename() == "frozen.pv")
                    written = entry.path().string();
            return !written.empty();
        },
        5000))
        << program.logText().substr(program.logText().size() > 3000 ? program.logText().size() - 3000 : 0);
    if (!written.empty())
    {
        EXPECT_GT(std::filesystem::file_size(written), 56u);
        // The saved file went into the media pool; it is the program's, so
        // the next patches would list it.
        program.pump(300);
        Singleton<MediaPool>::instance().unload(written);
    }
}

} // namespace
} // namespace zentor::test
