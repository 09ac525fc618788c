// Requests for the GUI thread posted to the running instance from other
// threads reach their handlers in the program: from the processing thread (a
// post-block listener of the instance's clock), the OSC receiving thread (a
// method of the test in the server's tree) and a worker thread, a module
// command, a rename and an error box each arrive within 200 ms. Then the
// modules whose own requests take that road: MIDI To Value learning from MIDI
// sent over OSC, and Freeze saving over OSC.

#include "ProgramHarness.h"

#include "engine/Clock.h"
#include "engine/ClockListener.h"
#include "engine/DeviceManager.h"
#include "engine/InstanceEvent.h"
#include "engine/TrunelInstance.h"
#include "foundation/ScopedLock.h"
#include "foundation/Singleton.h"
#include "model/Parameter.h"
#include "model/Trunel.h"
#include "model/TrunelGroup.h"
#include "osc/OSCAddressSpace.h"
#include "osc/OSCServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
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
        instance->pushEvent(event.kind, &event);
        posted.store(true);
    }

    TrunelInstance* instance = nullptr;
    InstanceEvent event;
    std::atomic<bool> armed{false};
    std::atomic<bool> posted{false};
    Clock::time_point postedAt;
};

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

std::string eventsPatch()
{
    return patchDocument("Events", {
                                       moduleElement("UID_2", "com.zentor.OSCMIDI", "Notes In", -200, 0),
                                       moduleElement("UID_3", "com.zentor.MIDIToValue", "Learner", 0, 0),
                                       moduleElement("UID_4", "com.zentor.SpectralFreeze", "Freeze", 0, 120),
                                       linkElement("UID_2", 0, "UID_3", 0),
                                   });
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

    Trunel& learner()
    {
        Trunel* module = program.findModule("Learner");
        EXPECT_NE(module, nullptr);
        return *module;
    }

    Program& program = Program::get();
};

TEST_F(ProgramEvents, ACommandARenameAndAnErrorBoxFromEachThreadArriveWithin200ms)
{
    Trunel* learnerModule = program.findModule("Learner");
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
            for (const SeenDialog& dialog : program.dialogs())
                if (dialog.text.find(error) != std::string::npos)
                {
                    took = msBetween(poster.postedAt, dialog.seenAt);
                    EXPECT_TRUE(dialog.onScreen);
                }
            EXPECT_NE(program.logText().find(error), std::string::npos);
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
// channel on the processing thread and hands them to the GUI thread.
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
    ASSERT_FALSE(file.empty());
    ASSERT_FALSE(save.empty());
    ASSERT_TRUE(program.sendOSC(file, {"frozen.pv"}));
    Trunel* freeze = program.findModule("Freeze");
    ASSERT_NE(freeze, nullptr);
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            std::string text;
            for (int32_t id = 0; id < 32; ++id)
                if (Parameter* parameter = freeze->getParameter(id);
                    parameter && parameter->getName() == "File")
                    parameter->getValue(text);
            return text.find("frozen.pv") != std::string::npos;
        },
        3000));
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
        EXPECT_GT(std::filesystem::file_size(written), 56u);
}

} // namespace
} // namespace zentor::test
