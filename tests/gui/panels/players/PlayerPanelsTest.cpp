// The file players' panels in real editor windows: the streamer's clock,
// transport, slider drag and drop; the MIDI file player's speed entry, pool
// list, drop and transport; and panels that come and go while the module
// stores its requests from another thread.

#include "foundation/Singleton.h"
#include "foundation/TimePosition.h"
#include "gui/framework/GUIContainer.h"
#include "gui/panels/OwnPanels.h"
#include "gui/panels/players/AudioFileStreamerGUI.h"
#include "gui/panels/players/MIDIFilePlayerGUI.h"
#include "gui/panels/players/PlayerClock.h"
#include "gui/widgets/CheckBox.h"
#include "gui/widgets/Choice.h"
#include "gui/widgets/Slider.h"
#include "gui/widgets/StaticText.h"
#include "gui/widgets/TextBox.h"
#include "media/MediaPool.h"
#include "model/editors/EditorHost.h"
#include "model/parameters/Parameter.h"
#include "modules/audiofile/AudioFileStreamer.h"
#include "modules/midifiles/MIDIFilePlayer.h"

#include "support/AttachSndfile.h"
#include "support/ModuleBench.h"
#include "support/TempFolder.h"
#include "support/gui/GuiHarness.h"

#include <gtest/gtest.h>

#include <wx/bmpbuttn.h>
#include <wx/dnd.h>
#include <wx/frame.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

namespace zentor
{
namespace
{

// The clock checks below depend on this sound's length. It must show one whole second in total,
// and also one whole second at 800 of 1000 on the slider, so it has to last at least 1.25 and less
// than 2 seconds.
const char kWav[] = "/usr/share/sounds/alsa/Front_Center.wav";

// Builds the panels for both players through makeOwnPanel, which picks by the panel name. It must
// stay registered for as long as a test opens editors.
class PlayerPanelFactory : public ModulePanelFactory
{
public:
    ContainedGUI* createModulePanel(const std::string& panel, Trunel& module, wxWindow* window, int) override
    {
        return makeOwnPanel(panel, module, window);
    }
};

// A MIDI file of one track: a tempo and one note of a whole bar.
void writeMIDIFile(const std::string& path)
{
    static const unsigned char bytes[] = {'M',  'T',  'h',  'd',  0,    0,    0,    6,    0,    1,    0,
                                          1,    0x01, 0xE0, 'M',  'T',  'r',  'k',  0,    0,    0,    0x14,
                                          0,    0xFF, 0x51, 3,    0x07, 0xA1, 0x20, 0,    0x90, 0x3C, 0x64,
                                          0x8F, 0,    0x80, 0x3C, 0,    0,    0xFF, 0x2F, 0};
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // when the function returns. The length is passed explicitly because the data contains zero
    // bytes, and binary mode keeps it unchanged.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Unlike a fixture that owns its module, this one holds just the host and the panel factory. Each
// test makes its benches as locals, which are gone before TearDown runs, so a test closes its
// editor itself before its bench goes out of scope.
class PlayerPanels : public ::testing::Test
{
public:
    void SetUp() override
    {
        test::attachSndfile();
        setEditorHost(&host);
        setModulePanelFactory(&panels);
    }
    void TearDown() override
    {
        test::pumpEvents(20);
        setModulePanelFactory(nullptr);
        setEditorHost(nullptr);
    }

    // Shows the module's editor, lets it settle and returns its panel, or null when there is no
    // editor or the panel has another type. Callers assert on the result. The pointer is good
    // until closeGUI, after which the panel has to be opened again.
    template <typename Panel> Panel* open(Trunel& module)
    {
        module.showGUI(nullptr);
        auto* editor = dynamic_cast<GUIContainer*>(module.getGUI());
        if (!editor)
            return nullptr;
        test::settle();
        test::pumpEvents(30);
        return dynamic_cast<Panel*>(editor->getPanel());
    }
    static GUIContainer* editorOf(Trunel& module) { return dynamic_cast<GUIContainer*>(module.getGUI()); }
    // Runs one idle pass by hand, so a test decides when the panel picks up changes in the module
    // and how much time it believes has passed. Without an editor it does nothing.
    static void idle(Trunel& module, double elapsed = 100.0)
    {
        if (GUIContainer* editor = editorOf(module))
            editor->onGuiIdle(elapsed);
    }
    static std::string status(Trunel& module)
    {
        GUIContainer* editor = editorOf(module);
        return editor ? editor->statusText().utf8_string() : std::string();
    }
    static std::string label(wxWindow* window) { return window->GetLabel().utf8_string(); }
    // Passes the event straight to the button's handler, with no mouse or window focus involved.
    // The handler has finished when this returns.
    static void click(wxWindow* button)
    {
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
    }
    static void enter(TextBox* field, const std::string& text)
    {
        field->ChangeValue(wxString::FromUTF8(text));
        wxCommandEvent event(wxEVT_TEXT_ENTER, field->GetId());
        event.SetEventObject(field);
        field->GetEventHandler()->ProcessEvent(event);
    }
    // Calls the panel's own drop target the way the window system would, at position 0, 0. False
    // can mean that the panel has no file drop target as well as that the target refused the
    // files.
    static bool drop(wxWindow* panel, const std::vector<std::string>& paths)
    {
        auto* target = dynamic_cast<wxFileDropTarget*>(panel->GetDropTarget());
        if (!target)
            return false;
        wxArrayString names;
        for (const std::string& path : paths)
            names.Add(wxString::FromUTF8(path));
        return target->OnDropFiles(0, 0, names);
    }

    ContainerEditorHost host{EditorWindowServices{}};
    PlayerPanelFactory panels;
};

TEST(PlayerClock, TimesFramesAndTheSlider)
{
    struct Row
    {
        int64_t position, length, rate;
        const char* text;
        int slider;
    };
    // Positions and lengths are in frames. 3725 seconds are 01:02:05, and half of that is 1862.5
    // seconds, shown as 00:31:02 because the fraction is cut, with the slider at 500 of 1000.
    // Hours may need three digits, as in the row for 100 hours, whose 15,876,000,000 frames also
    // exceed 32 bits. A zero length or rate must give zeros and not divide.
    const Row rows[] = {
        {0, 3725 * 48000LL, 48000, "00:00:00 / 01:02:05", 0},
        {3725 * 24000LL, 3725 * 48000LL, 48000, "00:31:02 / 01:02:05", 500},
        {0, 360000 * 44100LL, 44100, "00:00:00 / 100:00:00", 0},
        {(2 * 3600 + 3 * 60 + 4) * 8000LL, (2 * 3600 + 3 * 60 + 4) * 8000LL, 8000, "02:03:04 / 02:03:04",
         1000},
        {100, 0, 48000, "00:00:00 / 00:00:00", 0},
        {100, 48000, 0, "00:00:00 / 00:00:00", 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(clockText(row.position, row.length, row.rate), row.text);
        // The slider function takes no rate, so it cannot know that the rate is 0. That row
        // therefore skips the call and compares 0 with 0.
        EXPECT_EQ(row.rate > 0 ? clockSliderPosition(row.position, row.length) : 0, row.slider);
    }
    EXPECT_EQ(clockSliderPosition(100, 0), 0);
}

TEST_F(PlayerPanels, StreamerWithoutAFileDisablesItsTransport)
{
    test::ModuleBench bench(48000, 512);
    Trunel& module = bench.create("com.zentor.AudioFileInput_1");
    auto* panel = open<AudioFileStreamerGUI>(module);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(label(panel->fileLabel()), "No file loaded");
    EXPECT_EQ(label(panel->clockLabel()), "00:00:00 / 00:00:00");
    idle(module);
    // The casts give the list one element type, as the controls are of different classes. The
    // states are checked after an idle pass, which is where the panel brings them up to date.
    for (wxWindow* control :
         {static_cast<wxWindow*>(panel->homeButton()), static_cast<wxWindow*>(panel->playButton()),
          static_cast<wxWindow*>(panel->stopButton()), static_cast<wxWindow*>(panel->positionSlider())})
        EXPECT_FALSE(control->IsEnabled()) << control->GetId();
    EXPECT_TRUE(panel->openButton()->IsEnabled());
    module.closeGUI();
}

TEST_F(PlayerPanels, StreamerShowsItsFilePlaysToTheEndAndSeeksOnlyWhenADragEnds)
{
    test::ModuleBench bench(48000, 4096);
    auto& module = dynamic_cast<AudioFileStreamer&>(bench.create("com.zentor.AudioFileInput_1"));
    bench.setParameterText(AudioFileStreamer::ParameterAudioFile, kWav);
    // Setting the parameter is not enough to open the file: the reader is expected once the
    // commands are delivered. The panel is opened after that, so its first labels already show the
    // file.
    bench.deliverCommands();
    ASSERT_NE(module.getReader(), nullptr);
    auto* panel = open<AudioFileStreamerGUI>(module);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(label(panel->fileLabel()), "File: Front_Center.wav");
    EXPECT_EQ(label(panel->clockLabel()), "00:00:00 / 00:00:01");
    idle(module);
    EXPECT_TRUE(panel->playButton()->IsEnabled());
    EXPECT_TRUE(panel->homeButton()->IsEnabled());
    EXPECT_TRUE(panel->positionSlider()->IsEnabled());
    EXPECT_FALSE(panel->stopButton()->IsEnabled());

    // A drag shows the frame under the thumb and leaves the module.
    panel->sliderScrolled(wxEVT_SCROLL_THUMBTRACK, 800);
    EXPECT_TRUE(panel->isDragging());
    EXPECT_EQ(label(panel->clockLabel()), "00:00:01 / 00:00:01");
    EXPECT_EQ(module.getPosition(), 0u);
    click(panel->homeButton());
    EXPECT_EQ(label(panel->clockLabel()), "00:00:01 / 00:00:01") << "home while dragging leaves the clock";
    const auto frames = module.getReader()->getFrames();
    panel->sliderScrolled(wxEVT_SCROLL_CHANGED, 800);
    EXPECT_FALSE(panel->isDragging());
    // The expected frame repeats the calculation in float and cuts the result. Double arithmetic
    // could land on a neighbouring frame and fail the exact comparison.
    EXPECT_EQ(module.getPosition(), uint64_t(float(800) * 0.001f * float(frames)));
    // The drag has already ended, so a second changed event finds none to finish, and its position
    // of 100 must be ignored.
    panel->sliderScrolled(wxEVT_SCROLL_CHANGED, 100);
    EXPECT_EQ(module.getPosition(), uint64_t(float(800) * 0.001f * float(frames))) << "one seek per drag";
    // A key step has no end event of its own: it seeks at once.
    panel->sliderScrolled(wxEVT_SCROLL_LINEDOWN, 0);
    EXPECT_EQ(module.getPosition(), 0u);

    click(panel->playButton());
    EXPECT_EQ(status(module), "Playing");
    EXPECT_FALSE(panel->playButton()->IsEnabled());
    EXPECT_TRUE(panel->stopButton()->IsEnabled());
    // Runs the module until it stops at the end of the file. The bound of 400 passes keeps the
    // test from hanging if it never does, and the check after the loop then fails.
    for (int cycle = 0; cycle < 400 && module.isPlaying(); ++cycle)
        bench.run(1);
    bench.run(1);
    EXPECT_FALSE(module.isPlaying());
    // The end of playback happens in the module, and the panel learns of it in its idle passes.
    // After these two, the second with a larger elapsed time, the status, buttons, clock and
    // slider must all be back at the start.
    idle(module);
    idle(module, 1000.0);
    EXPECT_EQ(status(module), "Stopped");
    EXPECT_TRUE(panel->playButton()->IsEnabled());
    EXPECT_EQ(label(panel->clockLabel()), "00:00:00 / 00:00:01");
    EXPECT_EQ(panel->positionSlider()->GetValue(), 0);

    // Of several dropped files only the first is taken; an empty drop changes nothing.
    test::TempFolder folder;
    // The copy has a name of its own so that the checks can tell which of the two dropped files
    // was taken.
    const std::string copy = folder.path() + "/copy.wav";
    std::filesystem::copy_file(kWav, copy);
    EXPECT_TRUE(drop(panel, {copy, kWav}));
    EXPECT_EQ(module.getParameter(AudioFileStreamer::ParameterAudioFile)->getTextValue(), copy);
    EXPECT_TRUE(drop(panel, {}));
    EXPECT_EQ(module.getParameter(AudioFileStreamer::ParameterAudioFile)->getTextValue(), copy);
    // The parameter holds the new path straight after the drop, but the label is checked after the
    // commands are delivered and an idle pass has run.
    bench.deliverCommands();
    idle(module);
    EXPECT_EQ(label(panel->fileLabel()), "File: copy.wav");
    module.closeGUI();
}

// The module stores its requests on another thread while panels open,
// take them and close; under the sanitizers nothing reaches a gone panel.
TEST_F(PlayerPanels, PanelsComeAndGoWhileTheModulesStoreRequests)
{
    test::ModuleBench streamerBench(48000, 512);
    test::ModuleBench playerBench(48000, 512);
    auto& streamer = dynamic_cast<AudioFileStreamer&>(streamerBench.create("com.zentor.AudioFileInput_1"));
    auto& player = dynamic_cast<MIDIFilePlayer&>(playerBench.create("com.zentor.MIDIFilePlayer_1"));
    auto* frame = new wxFrame(nullptr, wxID_ANY, "players");
    std::atomic<bool> done{false};
    // The lambda captures the modules and the flag by reference, so the thread must be joined
    // before they go out of scope. The lowest bit of i alternates the requested value, so the
    // panels meet both states.
    std::thread requester(
        [&]
        {
            for (int i = 0; i < 100000; ++i)
            {
                streamer.panelEnableRequest().request(i & 1);
                streamer.panelRefreshRequest().raise();
                player.panelFileRequest().request(i & 1);
                player.panelRewoundRequest().raise();
                player.panelPositionRequest().raise();
            }
            done.store(true);
        });
    for (int i = 0; i < 1000; ++i)
    {
        if (i % 2 == 0)
        {
            // The panels are built directly on the frame, without an editor, and idle takes
            // whatever requests are waiting at that moment. Destroying a child window deletes it
            // at once, so the next request may arrive with no panel there. The two kinds take
            // turns, 500 of each.
            auto* panel = new AudioFileStreamerGUI(streamer, frame);
            panel->idle(1000.0);
            panel->Destroy();
        }
        else
        {
            auto* panel = new MIDIFilePlayerGUI(player, frame);
            panel->idle(1000.0);
            panel->refreshParameters({});
            panel->Destroy();
        }
        if (i % 100 == 0)
            test::pumpEvents(1);
    }
    // The join comes first, so no request is still being stored when the frame and later the
    // benches are destroyed. The frame is a top-level window, whose deletion waits for the events
    // pumped afterwards.
    requester.join();
    frame->Destroy();
    test::pumpEvents(20);
    EXPECT_TRUE(done.load());
}

TEST_F(PlayerPanels, MIDIPlayerSpeedFieldAndSlider)
{
    test::ModuleBench bench(48000, 512);
    Trunel& module = bench.create("com.zentor.MIDIFilePlayer_1");
    auto* panel = open<MIDIFilePlayerGUI>(module);
    ASSERT_NE(panel, nullptr);
    Parameter* speed = module.getParameter(MIDIFilePlayer::ParameterSpeed);
    enter(panel->speedField(), "2");
    double value = 0.0;
    speed->getValue(value);
    EXPECT_DOUBLE_EQ(value, 2.0);
    EXPECT_EQ(panel->speedSlider()->GetValue(), int(speed->toNormalized() * 255.0));
    std::string shown;
    speed->getValue(shown);
    // rfind with start 0 can match at the very beginning and nowhere else, so this tests that the
    // status starts with the parameter's name.
    EXPECT_EQ(status(module).rfind(speed->getName() + ": ", 0), 0u) << status(module);
    // Three kinds of bad entry: no number at all, a number with a trailing letter, and a
    // well-formed number that is far too large. Each must leave the speed at 2 and bring back the
    // text read before the loop.
    for (const char* refused : {"abc", "2x", "1e9"})
    {
        SCOPED_TRACE(refused);
        enter(panel->speedField(), refused);
        EXPECT_EQ(panel->speedField()->GetValue().utf8_string(), shown);
        speed->getValue(value);
        EXPECT_DOUBLE_EQ(value, 2.0);
    }
    // Without a file the transport and the position slider are off at 0.
    idle(module);
    EXPECT_FALSE(panel->playButton()->IsEnabled());
    EXPECT_FALSE(panel->homeButton()->IsEnabled());
    EXPECT_FALSE(panel->positionSlider()->IsEnabled());
    EXPECT_EQ(panel->positionSlider()->GetValue(), 0);
    module.closeGUI();
}

TEST_F(PlayerPanels, MIDIPlayerDropsSelectNewMIDIFilesByExtension)
{
    test::TempFolder folder;
    // The folder's name contains a MIDI extension and the WAV goes inside it. A search for ".midi"
    // anywhere in the path would accept that file, while a check of the file name's own ending
    // does not.
    std::filesystem::create_directory(folder.path() + "/take.midi.d");
    const std::string upper = folder.path() + "/LOUD.MID";
    const std::string second = folder.path() + "/b.midi";
    const std::string third = folder.path() + "/c.mid";
    const std::string wav = folder.path() + "/take.midi.d/take.wav";
    for (const std::string& path : {upper, second, third})
        writeMIDIFile(path);
    std::filesystem::copy_file(kWav, wav);

    EXPECT_TRUE(hasMIDIFileExtension("a/B.MiDi"));
    EXPECT_FALSE(hasMIDIFileExtension(wav));
    EXPECT_FALSE(hasMIDIFileExtension("a.mid/b"));

    test::ModuleBench bench(48000, 512);
    Trunel& module = bench.create("com.zentor.MIDIFilePlayer_1");
    auto* panel = open<MIDIFilePlayerGUI>(module);
    ASSERT_NE(panel, nullptr);
    MediaPool& pool = Singleton<MediaPool>::instance();
    Parameter* file = module.getParameter(MIDIFilePlayer::ParameterFile);
    // Captures panel by reference, so it reads whichever panel the variable points to when called.
    // The variable is assigned again near the end of the test.
    const auto selected = [&] { return panel->poolChoice()->GetStringSelection().utf8_string(); };

    // A WAV in a folder named like a MIDI file is pooled but not chosen.
    EXPECT_TRUE(drop(panel, {wav}));
    EXPECT_FALSE(pool.getAudioFile(wav) == nullptr);
    // The text of the empty choice includes its leading spaces, and they must match exactly.
    EXPECT_EQ(file->getTextValue(), "        None");
    EXPECT_TRUE(drop(panel, {upper}));
    EXPECT_EQ(selected(), pool.getName(upper));
    EXPECT_EQ(file->getTextValue(), pool.getName(upper));
    bench.deliverCommands();
    EXPECT_TRUE(static_cast<MIDIFilePlayer&>(module).hasFile());
    // Of two new files the first sorted; a pooled file changes nothing.
    EXPECT_TRUE(drop(panel, {third, second}));
    EXPECT_EQ(selected(), pool.getName(second));
    EXPECT_TRUE(drop(panel, {upper}));
    EXPECT_EQ(selected(), pool.getName(second));
    // A name the list does not hold selects nothing.
    panel->selectPoolFile(folder.path() + "/nowhere.mid");
    EXPECT_EQ(selected(), pool.getName(second));

    // Play changed elsewhere moves the buttons while a file is chosen.
    idle(module);
    Parameter* play = module.getParameter(MIDIFilePlayer::ParameterPlay);
    play->setValue(true);
    panel->refreshParameters({MIDIFilePlayer::ParameterPlay});
    EXPECT_FALSE(panel->playButton()->IsEnabled());
    EXPECT_TRUE(panel->stopButton()->IsEnabled());
    EXPECT_EQ(status(module), "Playing");
    // Value 0 is the None entry. Play is then switched off, which would enable the play button if
    // a file were chosen; here it has to stay disabled.
    file->setValue(0);
    play->setValue(false);
    panel->refreshParameters({MIDIFilePlayer::ParameterPlay});
    EXPECT_FALSE(panel->playButton()->IsEnabled()) << "no move with None chosen";

    // A file that leaves the pool leaves the list.
    const unsigned before = panel->poolChoice()->GetCount();
    // Closing the editor ends the old panel, so the pointer is replaced before it is used again.
    // The new panel must build a list of the same size from the pool.
    module.closeGUI();
    panel = open<MIDIFilePlayerGUI>(module);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->poolChoice()->GetCount(), before);
    // Unloaded while the panel is open and with no refresh from the test, so the panel has to hear
    // of it from the pool. The count must fall by exactly one.
    pool.unload(third);
    EXPECT_EQ(panel->poolChoice()->FindString(wxString::FromUTF8(pool.getName(third))), wxNOT_FOUND);
    EXPECT_EQ(panel->poolChoice()->GetCount(), before - 1);
    module.closeGUI();
    // The pool outlives the test, so the files still in it are unloaded here. The third one has
    // already gone.
    for (const std::string& path : {upper, second, wav})
        pool.unload(path);
}

// A drag's release seeks a free-running player, and not one that follows a
// sync source.
TEST_F(PlayerPanels, MIDIPlayerReleaseSeeksUnlessItFollowsASyncSource)
{
    test::TempFolder folder;
    const std::string path = folder.path() + "/seek.mid";
    writeMIDIFile(path);
    // Each pass has its own bench and player but shares the pool, so the file has to be loaded and
    // unloaded inside the loop.
    for (const bool follows : {false, true})
    {
        SCOPED_TRACE(follows ? "following" : "free running");
        test::ModuleBench bench(48000, 512);
        if (follows)
            bench.scriptedSource();
        auto& player = dynamic_cast<MIDIFilePlayer&>(bench.create("com.zentor.MIDIFilePlayer_1"));
        MediaPool& pool = Singleton<MediaPool>::instance();
        ASSERT_EQ(pool.loadAsType(path, MediaPool::kMIDI), MediaPool::kLoaded);
        bench.setParameterText(MIDIFilePlayer::ParameterFile, pool.getName(path));
        ASSERT_TRUE(player.hasFile());
        if (follows)
        {
            bench.follow(bench.scriptedSource());
            // The source reports a stopped transport at position 0, so it gives the player no
            // reason to move. A play fraction other than 0 could then only come from the slider.
            // Two cycles are run so that the script takes effect before the panel opens.
            bench.scriptedSource().setScript(
                [](uint64_t, TimePosition& t)
                {
                    t.playing = 0;
                    t.tempo = 120.0;
                    t.ppqPos = 0.0;
                });
            bench.runCycles(2);
        }
        auto* panel = open<MIDIFilePlayerGUI>(player);
        ASSERT_NE(panel, nullptr);
        panel->sliderScrolled(wxEVT_SCROLL_THUMBTRACK, 500);
        EXPECT_DOUBLE_EQ(player.getPlayFraction(), 0.0) << "a drag moves nothing";
        panel->sliderScrolled(wxEVT_SCROLL_CHANGED, 500);
        // 500 of 1000 on the slider is a fraction of 0.5 for the free-running player. The
        // following one must stay at 0.
        EXPECT_DOUBLE_EQ(player.getPlayFraction(), follows ? 0.0 : 0.5);
        player.closeGUI();
        // The player lets go of the file by choosing None before the pool unloads it, and the
        // panel is already closed by then.
        bench.setParameterText(MIDIFilePlayer::ParameterFile, "        None");
        pool.unload(path);
    }
}

} // namespace
} // namespace zentor
