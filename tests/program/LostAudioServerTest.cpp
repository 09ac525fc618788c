// The program's JACK server killed (SIGKILL) while a tone plays through it:
// the program says so once, in its "Audio Device" box and the status line,
// processing goes off at once, and the patch can still be saved; the server
// started again, with the "on" button clicked or with nothing done, a JACK
// client of the test records the patch again; the program's Quit at the end
// of the run returns. Kills the harness's server, so the suite runs alone
// (as ctest runs each suite). The first row loses PortAudio's JACK client,
// the second the program's own client that took over.
//
//   [Tone] (0, 0)    -> [JACK device] (250, 0) input 0
//   [Level] (0, 100) -> input 1 (0.5)

#include "ProgramHarness.h"

#include "../audio/DummyJackServer.h"

#include "app/mainwindow/MainWindow.h"
#include "devices/AudioDevice.h"
#include "engine/DeviceManager.h"
#include "engine/TrunelInstance.h"
#include "foundation/Singleton.h"
#include "gui/widgets/ZToggleButton.h"
#include "model/module/Trunel.h"

#include <gtest/gtest.h>

#include <wx/statusbr.h>

#include <algorithm>
#include <filesystem>

namespace zentor::test
{
namespace lost_audio_server_rows
{

TEST(ProgramLostAudioServer, AKilledServerStopsProcessingWithOneMessageAndTheWorkCanBeSaved)
{
    Program& program = Program::get();
    if (!program.runsAlone("ProgramLostAudioServer"))
        GTEST_SKIP() << "kills the program's JACK server: runs alone";
    std::string device;
    std::string name;
    ASSERT_TRUE(program.jackDevice(device, name));
    struct Row
    {
        const char* name;
        // The user clicks "on" once the server runs again; else the program
        // notices the server's start by itself.
        bool clickOn;
    };
    const Row rows[] = {
        {"the server started again and \"on\" clicked", true},
        {"the server started again, nothing clicked", false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::string path = program.openThroughOSC(
            "lost-server.trunel",
            patchDocument(
                "Lost",
                {moduleElement("UID_3", "com.zentor.Oscillator", "Tone", 0, 0),
                 moduleElement("UID_4", "com.zentor.Constant", "Level", 0, 100, parameterElement(1, "0.5")),
                 moduleElement("UID_5", device, "Out", 250, 0), linkElement("UID_3", 0, "UID_5", 0),
                 linkElement("UID_4", 0, "UID_5", 1)}));
        ASSERT_FALSE(path.empty()) << program.logText();
        auto* out = dynamic_cast<AudioDevice*>(program.findModule("Out"));
        ASSERT_NE(out, nullptr);
        DeviceManager& devices = Singleton<DeviceManager>::instance();
        if (!devices.isPlaying(&program.instance(), true))
            ASSERT_TRUE(program.chooseMenu("Edit", "Processing"));
        ASSERT_TRUE(program.waitUntil([&] { return out->getSamplesProcessed() > 4096; }, 5000))
            << "no tone plays";

        program.clearDialogs();
        const size_t mark = program.logMark();
        ASSERT_TRUE(program.killJackServer());
        ASSERT_TRUE(program.waitUntil(
            [&]
            {
                for (const SeenDialog& seen : program.dialogs())
                    if (seen.title == "Audio Device")
                        return true;
                return false;
            },
            2000))
            << "no message within 2 s";
        program.pump(300);
        size_t boxes = 0;
        for (const SeenDialog& seen : program.dialogs())
            if (seen.title == "Audio Device")
            {
                ++boxes;
                EXPECT_NE(seen.text.find("The audio device went away: " + out->getName()), std::string::npos)
                    << seen.text;
            }
        EXPECT_EQ(boxes, 1u);
        EXPECT_FALSE(devices.isPlaying(&program.instance(), true));
        EXPECT_FALSE(out->isPlaying());
        ASSERT_NE(program.window().GetStatusBar(), nullptr);
        EXPECT_EQ(program.window().GetStatusBar()->GetStatusText(0).utf8_string(),
                  "The audio device went away: " + out->getName());
        EXPECT_NE(program.logSince(mark).find(out->getLogName() +
                                              ": its device went away, the stream is left open"),
                  std::string::npos);

        // The work is not lost: Save As writes the patch.
        const std::string saved = program.scratchFolder("lost-server") + "/kept.trunel";
        ASSERT_TRUE(program.saveAs(saved));
        EXPECT_GT(std::filesystem::file_size(saved), 0u);
        // Without a server the program waits: processing stays off.
        program.pump(2500);
        EXPECT_FALSE(devices.isPlaying(&program.instance(), true));

        // The server comes back: the patch plays through it again.
        ASSERT_TRUE(program.restartJackServer());
        JackRecorder recorder(program.jackServerName(), 44100 * 3);
        ASSERT_TRUE(recorder.isActive());
        ZToggleButton* on = program.window().getPlayButton();
        ASSERT_NE(on, nullptr);
        program.clearDialogs();
        if (row.clickOn)
            program.click(centreOf(on));
        ASSERT_TRUE(program.waitUntil([&] { return devices.isPlaying(&program.instance(), true); }, 5000))
            << program.logSince(mark);
        EXPECT_TRUE(out->isPlaying());
        EXPECT_TRUE(on->isDown());
        EXPECT_TRUE(program.dialogs().empty()) << program.dialogs().front().text;
        EXPECT_EQ(program.window().GetStatusBar()->GetStatusText(0).utf8_string(), "");
        EXPECT_TRUE(program.waitUntil(
            [&]
            {
                // The second output, under the name it had before the server went.
                if (!recorder.isFed())
                    recorder.connect("Zentor Trunel:out_1", recorder.portName());
                return recorder.firstSound() < recorder.recorded() &&
                       recorder.recorded() >= recorder.firstSound() + 8192;
            },
            10000))
            << "no sound at the JACK port\n"
            << program.logSince(mark);
        const std::vector<float> heard = recorder.take();
        EXPECT_EQ(*std::max_element(heard.begin(), heard.end()), 0.5f);
        EXPECT_TRUE(program.chooseMenu("Edit", "Processing"));
        EXPECT_FALSE(devices.isPlaying(&program.instance(), true));
        // Switched off by the user, it stays off.
        program.pump(1500);
        EXPECT_FALSE(devices.isPlaying(&program.instance(), true));
    }
}

} // namespace lost_audio_server_rows
} // namespace zentor::test
