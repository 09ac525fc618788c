// The file players' editors in the running program: a double-click on the
// streamer's box shows its file and clock, Play runs the file to its end
// and the loop box reaches the saved patch; the MIDI file player's editor
// takes a typed speed into the saved patch and moves its info line while
// it plays.
//
//   [AudioFileInput_1 "Streamer", Front_Center.wav] -> [JACK device]
//   [MIDIFilePlayer_1 "Tune", ce3k.mid]

#include "ProgramHarness.h"

#include "../audio/DummyJackServer.h"

#include "app/mainwindow/MainWindow.h"
#include "app/mainwindow/ModulePalette.h"
#include "canvas/Body.h"
#include "canvas/PatchWindow.h"
#include "engine/TrunelInstance.h"
#include "engine_records/DSPInfo.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Singleton.h"
#include "gui/framework/GUIContainer.h"
#include "gui/panels/players/AudioFileLooper2GUI.h"
#include "gui/panels/players/AudioFileStreamerGUI.h"
#include "gui/panels/players/MIDIFilePlayerGUI.h"
#include "gui/timeline/WaveView.h"
#include "gui/widgets/CheckBox.h"
#include "gui/widgets/Choice.h"
#include "gui/widgets/Slider.h"
#include "gui/widgets/StaticText.h"
#include "gui/widgets/TextBox.h"
#include "gui/widgets/ZButton.h"
#include "media/MediaPool.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "modules/audiofile/AudioFileLooper2.h"
#include "modules/audiofile/AudioFileStreamer.h"
#include "modules/midifiles/MIDIFilePlayer.h"

#include <gtest/gtest.h>

#include <wx/bmpbuttn.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace zentor::test
{
namespace
{

// The path goes into parameter 0 of the streamer and, in the looper's test, into the media pool.
// The expected label "File: Front_Center.wav" and the clock's "00:00:01" depend on this very file,
// so another sound needs other expected texts.
const char kWav[] = "/usr/share/sounds/alsa/Front_Center.wav";

// Reads a saved patch whole. A file that cannot be opened gives an empty string, in which
// savedPlayerParameter finds no module, so a failed save shows up in the comparison of the value.
std::string playerPatchText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text of parameter `id` of the module element `module` in a saved patch.
std::string savedPlayerParameter(const std::string& patch, const std::string& module, int id)
{
    // The closing quote belongs to the search text, so UID_2 does not match an element whose id is
    // UID_20.
    const size_t element = patch.find("<Trunel id=\"" + module + "\"");
    if (element == std::string::npos)
        return {};
    // Parameter ids repeat from module to module, so the end of this element bounds the search: a
    // hit beyond it belongs to a later module and counts as not found.
    const size_t end = patch.find("</Trunel>", element);
    const size_t parameter = patch.find("<Parameter id=\"" + std::to_string(id) + "\"", element);
    if (parameter == std::string::npos || parameter > end)
        return {};
    // The value begins after the bracket that closes the opening tag and runs to the next opening
    // bracket, whatever attributes follow the id. With 0.25 between the two tags the result is
    // "0.25".
    const size_t value = patch.find('>', parameter) + 1;
    return patch.substr(value, patch.find('<', value) - value);
}

// Each test starts from a freshly opened patch that holds both players, and drives it through the
// shared Program. A fatal failure in SetUp skips the test's body but not TearDown, which therefore
// has to cope with a patch that did not open.
class ProgramFilePlayers : public ::testing::Test
{
public:
    void SetUp() override
    {
        Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
        std::string name;
        // The device type comes back through the first argument and becomes the module type of
        // UID_3; the fixed type takes its place when the harness reports no device.
        if (!program.jackDevice(device, name))
            device = "AudioDuplex_0";
        folder = program.scratchFolder("file-players");
        midiPath = folder + "/ce3k.mid";
        // The single quotes keep a folder name with spaces in one piece for the shell. The
        // converter's messages are thrown away, so its exit status is what tells of a failure.
        const std::string make =
            "csvmidi /usr/share/doc/midicsv/examples/ce3k.csv '" + midiPath + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(make.c_str()), 0);
        // The MIDI file has to exist by now, since parameter 0 of "Tune" names it. Only the
        // streamer is cabled to the device, so the MIDI player adds nothing to what the recorder
        // hears.
        path = program.openThroughOSC(
            "file-players.trunel",
            patchDocument("Players", {moduleElement("UID_2", "com.zentor.AudioFileInput_1", "Streamer", -250,
                                                    0, parameterElement(0, kWav)),
                                      moduleElement("UID_3", device, "Out", 100, 0),
                                      moduleElement("UID_4", "com.zentor.MIDIFilePlayer_1", "Tune", -250,
                                                    -120, parameterElement(0, midiPath)),
                                      linkElement("UID_2", 0, "UID_3", 0)}));
        ASSERT_FALSE(path.empty()) << program.logText();
        program.pump(300);
        program.clearDialogs();
    }
    void TearDown() override
    {
        // Editors are closed module by module, so that none is left open over the boxes the next
        // test has to double-click.
        if (TrunelGroup* root = program.root())
            for (const auto& child : root->getChildren())
                if (child.second)
                    child.second->closeGUI();
        program.pump(100);
        Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);
    }

    // Opens the editor as a user does and returns its content as the asked panel type. The result
    // is null when the box does not appear, when no editor opens or when the editor holds another
    // kind of panel, so callers check it before use.
    template <typename Panel> Panel* openEditor(Trunel& module)
    {
        program.waitUntil([&] { return program.bodyOf(module.getName()) != nullptr; });
        canvas::Body* body = program.bodyOf(module.getName());
        if (!body)
            return nullptr;
        // The double-click goes to whatever lies under the pointer on the screen, so the patch
        // window is brought forward and the pointer placed on the box first.
        program.focus(program.patchWindow());
        program.moveMouse(program.screenPointOf(*body));
        wxUIActionSimulator input;
        input.MouseDblClick();
        // Asked anew on each poll, because the module may have no editor until the double-click
        // has been handled.
        auto editor = [&] { return dynamic_cast<GUIContainer*>(module.getGUI()); };
        program.waitUntil([&] { return editor() && editor()->IsShown(); });
        program.pump(300);
        return editor() ? dynamic_cast<Panel*>(editor()->getPanel()) : nullptr;
    }
    static std::string label(wxWindow* window) { return window->GetLabel().utf8_string(); }

    Program& program = Program::get();
    std::string device;
    std::string folder;
    std::string midiPath;
    std::string path;
};

// The steps depend on their order: the recorder is connected before Play because the file lasts
// only about a second, and the drag comes after the end, when the position is back at 0.
TEST_F(ProgramFilePlayers, TheStreamersEditorPlaysItsFileToTheEndAndSavesTheLoopBox)
{
    auto* streamer = dynamic_cast<AudioFileStreamer*>(program.findModule("Streamer"));
    ASSERT_NE(streamer, nullptr);
    // The reader may not be there yet when the patch has just opened. The frame count and the
    // sample rate are read from it further down without another check.
    ASSERT_TRUE(program.waitUntil([&] { return streamer->getReader() != nullptr; })) << program.logText();
    auto* panel = openEditor<AudioFileStreamerGUI>(*streamer);
    ASSERT_NE(panel, nullptr) << "the streamer's editor holds another panel";
    EXPECT_EQ(label(panel->fileLabel()), "File: Front_Center.wav");
    const std::string before = label(panel->clockLabel());
    EXPECT_EQ(before, "00:00:00 / 00:00:01");
    ASSERT_TRUE(program.waitUntil([&] { return panel->playButton()->IsEnabled(); }));

    // A JACK client of the test records what the device plays.
    const char* server = getenv("JACK_DEFAULT_SERVER");
    ASSERT_NE(server, nullptr);
    JackRecorder recorder(server, size_t(48000) * 30);
    ASSERT_TRUE(recorder.isActive());
    // The connection is tried again on each poll until the recorder is fed, since the program's
    // output ports may appear late.
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            const std::vector<std::string> outputs = recorder.foreignPorts(JackPortIsOutput);
            if (!outputs.empty() && !recorder.isFed())
                recorder.connect(outputs.front(), recorder.portName());
            return recorder.isFed();
        },
        10000))
        << "the program has no JACK output";
    program.pump(300);
    // Marks where the recording stands before the click, so that the scan below leaves out
    // whatever was recorded earlier.
    const size_t beforePlay = recorder.recorded();

    program.click(centreOf(panel->playButton()));
    // Play has to be seen disabled first. Without this step the later wait for an enabled button
    // could succeed before playing had even begun.
    ASSERT_TRUE(program.waitUntil([&] { return !panel->playButton()->IsEnabled(); }, 1000));
    EXPECT_TRUE(program.waitUntil([&] { return streamer->getPosition() > 0; }, 1000))
        << "the file does not play";
    EXPECT_TRUE(program.waitUntil([&] { return panel->playButton()->IsEnabled(); }, 2500))
        << "Play is not enabled again after the end";
    EXPECT_EQ(label(panel->clockLabel()), before);
    EXPECT_EQ(dynamic_cast<GUIContainer*>(streamer->getGUI())->statusText().utf8_string(), "Stopped");
    // The file's sound reached the recorder after Play, for about the
    // file's length (at the file's rate or the device's).
    program.pump(300);
    const std::vector<float> heard = recorder.take();
    // The start values lie at the wrong ends on purpose, so that the first loud sample replaces
    // both. If no sample is loud, first stays above last and their unsigned difference would wrap
    // round, hence the check of the peak before the length is compared.
    size_t first = heard.size(), last = 0;
    float peak = 0.0f;
    for (size_t i = beforePlay; i < heard.size(); ++i)
        if (std::fabs(heard[i]) > 1e-4f)
        {
            first = std::min(first, i);
            last = i;
            peak = std::max(peak, std::fabs(heard[i]));
        }
    EXPECT_GT(peak, 0.05f) << "the recorder heard no file";
    const double fileFrames = double(streamer->getReader()->getFrames());
    // Device rate over file rate. For a 48000-frame file at 48000 Hz on a 44100 Hz device it is
    // 0.91875, and the accepted length runs from 22050 to 72000 samples: the lower bound takes the
    // smaller of 1 and the scale, the upper bound the larger.
    const double scale = double(program.instance().getDSPInfo()->sampleRateInt) /
                         double(streamer->getReader()->getSampleRate());
    if (peak > 0.05f)
    {
        EXPECT_GT(double(last - first), 0.5 * fileFrames * std::min(1.0, scale));
        EXPECT_LT(double(last - first), 1.5 * fileFrames * std::max(1.0, scale));
    }

    // A real drag of the slider's thumb seeks once, when it is let go.
    Slider* slider = panel->positionSlider();
    ASSERT_TRUE(program.waitUntil([&] { return slider->IsEnabled(); }));
    const wxRect track = slider->GetScreenRect();
    const int y = track.y + track.height / 2;
    wxUIActionSimulator mouse;
    // After the end the thumb rests at the left edge, so the press lands 8 pixels in from there,
    // halfway down the slider.
    program.moveMouse(wxPoint(track.x + 8, y));
    mouse.MouseDown();
    // The pointer travels to the middle in steps of 10 pixels, with time for events after each, so
    // the panel sees a drag and not a single jump.
    for (int x = track.x + 20; x <= track.x + track.width / 2; x += 10)
    {
        program.moveMouse(wxPoint(x, y));
        program.pump(20);
    }
    EXPECT_TRUE(panel->isDragging()) << "no drag under the held button";
    EXPECT_EQ(streamer->getPosition(), 0u) << "the drag seeks before it ends";
    mouse.MouseUp();
    EXPECT_TRUE(program.waitUntil([&] { return !panel->isDragging() && streamer->getPosition() > 0; }, 2000))
        << "the release did not seek";
    const uint64_t frames = uint64_t(streamer->getReader()->getFrames());
    // The slider counts thousandths of the file: at 500 in a file of 48000 frames the position
    // should be 24000, give or take 480, which is one percent of the file.
    EXPECT_NEAR(double(streamer->getPosition()), double(frames) * slider->GetValue() / 1000.0, frames * 0.01);

    program.click(centreOf(panel->loopBox()));
    // The box has to show its new state before the patch is saved, or the old loop mode could end
    // up in the file.
    ASSERT_TRUE(program.waitUntil([&] { return panel->loopBox()->GetValue(); }, 1000));
    const std::string saved = folder + "/streamer.trunel";
    ASSERT_TRUE(program.saveAs(saved));
    EXPECT_EQ(savedPlayerParameter(playerPatchText(saved), "UID_2", AudioFileStreamer::ParameterLoopMode),
              "1")
        << playerPatchText(saved);
}

TEST_F(ProgramFilePlayers, TheMIDIPlayersEditorTakesATypedSpeedAndMovesItsInfoLineWhilePlaying)
{
    auto* player = dynamic_cast<MIDIFilePlayer*>(program.findModule("Tune"));
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(program.waitUntil([&] { return player->hasFile(); })) << program.logText();
    auto* panel = openEditor<MIDIFilePlayerGUI>(*player);
    ASSERT_NE(panel, nullptr) << "the player's editor holds another panel";
    ASSERT_TRUE(program.waitUntil([&] { return panel->playButton()->IsEnabled(); }));

    program.typeInto(panel->speedField(), "2");
    wxUIActionSimulator keys;
    // Return ends the typing; the wait below then looks at the parameter itself and not at the
    // text in the field.
    keys.Char(WXK_RETURN);
    double speed = 0.0;
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            player->getParameter(MIDIFilePlayer::ParameterSpeed)->getValue(speed);
            return speed == 2.0;
        }));
    const std::string saved = folder + "/tune.trunel";
    ASSERT_TRUE(program.saveAs(saved));
    // Compared as a number, so "2" and "2.0" both pass. A parameter missing from the file gives an
    // empty text, which atof turns into 0, and the check fails.
    EXPECT_EQ(
        std::atof(
            savedPlayerParameter(playerPatchText(saved), "UID_4", MIDIFilePlayer::ParameterSpeed).c_str()),
        2.0)
        << playerPatchText(saved);

    // Used in the failure message only. Whether the line moves is judged by its pixels, which also
    // shows that the new text was really painted.
    const std::string info = label(panel->infoLabel());
    // The line's place as it opened, as wide as the panel: a longer text grows the label.
    wxRect line = panel->infoLabel()->GetScreenRect();
    line.width = panel->GetScreenRect().GetRight() - line.x;
    const auto pixels = [&]
    {
        // Refresh marks the label for painting and Update paints it at once, so the screen picture
        // cut out below holds the current text.
        panel->infoLabel()->Refresh();
        panel->infoLabel()->Update();
        program.pump(50);
        return program.screen().GetSubImage(line);
    };
    // The save's dialog may have left the main window above the editor.
    dynamic_cast<GUIContainer*>(player->getGUI())->Raise();
    // The editor needs time to come to the front before the reference picture is taken. A first
    // picture of the window above it would differ from every later one, even with a line that
    // stands still.
    program.pump(300);
    const wxImage first = pixels();
    program.click(centreOf(panel->playButton()));
    EXPECT_TRUE(program.waitUntil(
        [&]
        {
            const wxImage now = pixels();
            // memcmp reads as many bytes from both pictures, so equal sizes are checked first. The
            // data holds three bytes per pixel: a strip of 300 by 20 pixels makes 18000 bytes.
            return now.IsOk() && first.IsOk() && now.GetSize() == first.GetSize() &&
                   std::memcmp(now.GetData(), first.GetData(),
                               size_t(now.GetWidth() * now.GetHeight() * 3)) != 0;
        },
        2000))
        << "the info line stays " << info << " / " << label(panel->infoLabel());
    program.click(centreOf(panel->stopButton()));
    program.pump(100);
}

TEST_F(ProgramFilePlayers, ALooperFromThePaletteEditsItsLoopPointsInTheLoopPointWindow)
{
    // The pool is shared by the whole program and outlives this test, so the file loaded here is
    // unloaded at the end, after the looper's editor has closed.
    MediaPool& pool = Singleton<MediaPool>::instance();
    pool.load(kWav);
    const std::string poolName = pool.getName(kWav);
    ASSERT_FALSE(poolName.empty());
    TrunelsTree* palette = program.window().getPalette();
    ASSERT_NE(palette, nullptr);
    const wxTreeItemId item = palette->findPath("Audio File\tLooper");
    ASSERT_TRUE(item.IsOk()) << "the palette lists no Looper";
    palette->getTree()->SelectItem(item);
    // The activation is handed straight to the tree's handler, so the item need not be scrolled
    // into view for a mouse click.
    wxTreeEvent activated(wxEVT_TREE_ITEM_ACTIVATED, palette->getTree(), item);
    palette->getTree()->GetEventHandler()->ProcessEvent(activated);
    AudioFileLooper2* looper = nullptr;
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            // The opened patch has no looper, so one found among the children is the one the
            // palette has just made.
            for (const auto& child : program.root()->getChildren())
                if (auto* found = dynamic_cast<AudioFileLooper2*>(child.second))
                    looper = found;
            return looper && program.bodyOf(looper->getName());
        }))
        << "no looper on the canvas";
    auto* panel = openEditor<AudioFileLooper2GUI>(*looper);
    ASSERT_NE(panel, nullptr) << "the looper's editor holds another panel";

    Choice* files = panel->poolChoice();
    ASSERT_NE(files->FindString(wxString::FromUTF8(poolName)), wxNOT_FOUND);
    files->SetStringSelection(wxString::FromUTF8(poolName));
    // SetStringSelection changes the choice without sending an event, so the one a user's pick
    // would cause is built by hand. The parameter checked next takes the pool's name for the file,
    // not its path.
    wxCommandEvent chosen(wxEVT_CHOICE, files->GetId());
    chosen.SetEventObject(files);
    files->GetEventHandler()->ProcessEvent(chosen);
    ASSERT_EQ(looper->getParameter(AudioFileLooper2::ParameterAudioFile)->getTextValue(), poolName);

    program.click(centreOf(panel->editButton()));
    ASSERT_TRUE(
        program.waitUntil([&] { return panel->loopPointWindow() && panel->loopPointWindow()->IsShown(); }));
    WaveViewFrame* window = panel->loopPointWindow();
    EXPECT_EQ(window->GetTitle().utf8_string(), looper->getName() + " / " + poolName);
    WaveView* view = window->getView();
    // The waveform may become ready later than the window, so pixels are counted only once its
    // layer can be shown.
    ASSERT_TRUE(program.waitUntil([&] { return view->waveLayer().isShowable(); }));
    // Dark strokes of the waveform on the screen.
    const auto darkPixels = [&]
    {
        view->Refresh(false);
        view->Update();
        program.pump(100);
        const wxImage screen = program.screen();
        const wxRect rect = view->GetScreenRect();
        int count = 0;
        // Counts the pixels whose three channels all lie below 60; a bright blue with red 0, green
        // 0 and blue 255 does not count. The lowest 16 rows of the view are left out.
        for (int x = rect.x; x < rect.GetRight(); ++x)
            for (int y = rect.y; y < rect.GetBottom() - 16; ++y)
                if (screen.GetRed(x, y) < 60 && screen.GetGreen(x, y) < 60 && screen.GetBlue(x, y) < 60)
                    ++count;
        return count;
    };
    EXPECT_TRUE(program.waitUntil([&] { return darkPixels() > 100; }, 3000)) << "no waveform on the screen";

    const wxPoint origin = view->GetScreenPosition();
    wxUIActionSimulator input;
    // Shift goes down before the button and comes up after it, so the modifier is held for the
    // whole drag from 60 to 200 pixels.
    input.KeyDown(WXK_SHIFT);
    input.MouseMove(origin + wxPoint(60, 60));
    input.MouseDown();
    for (int x = 80; x <= 200; x += 20)
    {
        input.MouseMove(origin + wxPoint(x, 60));
        program.pump(20);
    }
    input.MouseUp();
    input.KeyUp(WXK_SHIFT);
    int in = 0;
    int out = 0;
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            looper->getParameter(AudioFileLooper2::ParameterInPoint)->getValue(in);
            looper->getParameter(AudioFileLooper2::ParameterOutPoint)->getValue(out);
            // The drag starts to the right of the view's left edge and runs rightwards, so the in
            // point has to be above 0 and the out point beyond it.
            return in > 0 && out > in;
        }))
        << in << " " << out;
    const std::string saved = folder + "/looper.trunel";
    ASSERT_TRUE(program.saveAs(saved));
    const std::string text = playerPatchText(saved);
    // The program gave the new looper its id, so the element is looked up by what getUID returns
    // and not by a fixed text.
    EXPECT_EQ(savedPlayerParameter(text, looper->getUID(), AudioFileLooper2::ParameterInPoint),
              std::to_string(in))
        << text;
    EXPECT_EQ(savedPlayerParameter(text, looper->getUID(), AudioFileLooper2::ParameterOutPoint),
              std::to_string(out));
    EXPECT_NE(text.find(AudioFileLooper2::kCustomDataKey), std::string::npos) << text;
    looper->closeGUI();
    program.pump(100);
    pool.unload(kWav);
}

} // namespace
} // namespace zentor::test
