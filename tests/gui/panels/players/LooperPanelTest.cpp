// The looper's panel in a real editor window: decibel and number entries,
// enabled state and status from refreshes, pool files and drops, and the
// loop-point window with its title, selection and lifetime.

#include "foundation/Singleton.h"
#include "gui/framework/GUIContainer.h"
#include "gui/panels/OwnPanels.h"
#include "gui/panels/players/AudioFileLooper2GUI.h"
#include "gui/timeline/WaveView.h"
#include "gui/widgets/Choice.h"
#include "gui/widgets/Slider.h"
#include "gui/widgets/TextBox.h"
#include "gui/widgets/ZButton.h"
#include "media/MediaPool.h"
#include "model/editors/EditorHost.h"
#include "model/parameters/Parameter.h"
#include "modules/audiofile/AudioFileLooper2.h"

#include "support/AttachSndfile.h"
#include "support/ModuleBench.h"
#include "support/TempFolder.h"
#include "support/gui/GuiHarness.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <fstream>

namespace zentor
{
namespace
{

using L = AudioFileLooper2;
// A system sound that the tests copy into their temporary folder. It has to exist, because
// copy_file throws when its source is missing.
const char kLooperWav[] = "/usr/share/sounds/alsa/Front_Center.wav";

// Hands the looper's editor its panel through makeOwnPanel, ignoring the last argument. The
// fixture registers it before showGUI, since that is when the editor is built.
class LooperPanelMaker : public ModulePanelFactory
{
public:
    ContainedGUI* createModulePanel(const std::string& panel, Trunel& module, wxWindow* window, int) override
    {
        return makeOwnPanel(panel, module, window);
    }
};

// Members are destroyed in reverse order, so the bench and its looper go before the folder, the
// panel factory and the host. Keep those three above the bench, so that nothing the bench owns
// outlives them.
class LooperPanel : public ::testing::Test
{
public:
    void SetUp() override
    {
        test::attachSndfile();
        setEditorHost(&host);
        setModulePanelFactory(&panels);
        // The cast is to a reference, so a module of another type throws std::bad_cast here
        // instead of leaving a null looper for the later steps.
        looper = &dynamic_cast<L&>(bench.create("com.zentor.AudioFileLooper2"));
        looper->showGUI(nullptr);
        test::settle();
        test::pumpEvents(30);
        editor = dynamic_cast<GUIContainer*>(looper->getGUI());
        // A fatal failure in SetUp makes googletest skip the test body but still run TearDown.
        // That is why TearDown works through looper and never touches editor or panel, which may
        // be null.
        ASSERT_NE(editor, nullptr);
        panel = dynamic_cast<AudioFileLooper2GUI*>(editor->getPanel());
        ASSERT_NE(panel, nullptr);
    }
    void TearDown() override
    {
        // The order matters: the editor closes first, and the pumped events let deferred window
        // deletion finish. Then the pooled files are unloaded, because the pool is a singleton and
        // would carry them into the next test. The factory and host are unregistered last, while
        // both objects still exist.
        looper->closeGUI();
        test::pumpEvents(20);
        for (const std::string& path : pooled)
            Singleton<MediaPool>::instance().unload(path);
        setModulePanelFactory(nullptr);
        setEditorHost(nullptr);
    }
    // Imitates typing followed by Enter. ChangeValue sets the text without a text event, so the
    // Enter event sent here is what makes the panel read the field. ProcessEvent runs the handler
    // at once, so callers can check the result on the next line.
    static void enter(TextBox* field, const std::string& text)
    {
        field->ChangeValue(wxString::FromUTF8(text));
        wxCommandEvent event(wxEVT_TEXT_ENTER, field->GetId());
        event.SetEventObject(field);
        field->GetEventHandler()->ProcessEvent(event);
    }
    double number(int32_t id) const
    {
        double value = 0.0;
        looper->getParameter(id)->getValue(value);
        return value;
    }
    int integer(int32_t id) const
    {
        int value = 0;
        looper->getParameter(id)->getValue(value);
        return value;
    }
    std::string status() const { return editor->statusText().utf8_string(); }
    // Copies the sound under the given name, loads it and returns the pool's name for it, which is
    // the text the file parameter and the list use, not the path. Use each name once per test,
    // because copy_file throws if the target exists. The path is remembered for TearDown.
    std::string pool(const std::string& name)
    {
        const std::string path = folder.path() + "/" + name;
        std::filesystem::copy_file(kLooperWav, path);
        EXPECT_EQ(Singleton<MediaPool>::instance().load(path), MediaPool::kLoaded);
        pooled.push_back(path);
        return Singleton<MediaPool>::instance().getName(path);
    }

    ContainerEditorHost host{EditorWindowServices{}};
    LooperPanelMaker panels;
    test::TempFolder folder;
    test::ModuleBench bench{48000, 512};
    L* looper = nullptr;
    GUIContainer* editor = nullptr;
    AudioFileLooper2GUI* panel = nullptr;
    std::vector<std::string> pooled;
};

TEST_F(LooperPanel, EntriesSetTheirParametersOrShowTheValueAgain)
{
    struct Row
    {
        int32_t id;
        const char* typed;
        double expected; // NaN: unchanged
        double tolerance;
    };
    const double unchanged = std::nan("");
    // The rows run in order on one looper, so a refused entry must keep what the row before it
    // left. The amplitude is typed in decibels and stored as a gain: -6 gives 10^(-6/20), about
    // 0.501187, and the refused "-99999" and "6x" must leave that gain in place.
    const Row rows[] = {
        {L::ParameterMasterAmplitude, "0", 1.0, 1e-9},
        {L::ParameterMasterAmplitude, "-6", 0.501187, 1e-5},
        {L::ParameterMasterAmplitude, "-99999", unchanged, 0},
        {L::ParameterMasterAmplitude, "6x", unchanged, 0},
        {L::ParameterOrigBPM, "120a", unchanged, 0},
        {L::ParameterOrigBPM, "0.5", unchanged, 0},
        {L::ParameterOrigBPM, "90", 90.0, 1e-4},
        {L::ParameterNumberOfBeats, "8", 8.0, 1e-6},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.typed);
        const double before = number(row.id);
        enter(panel->fieldOf(row.id), row.typed);
        // NaN compares unequal even to itself, so the marker has to be tested with isnan. A
        // refused entry must also put the current value's text back into the field, replacing what
        // was typed.
        if (std::isnan(row.expected))
        {
            EXPECT_EQ(number(row.id), before);
            EXPECT_EQ(panel->fieldOf(row.id)->GetValue().utf8_string(),
                      looperValueText(*looper->getParameter(row.id)));
        }
        else
            EXPECT_NEAR(number(row.id), row.expected, row.tolerance);
        // Not every parameter has a slider, so null is skipped. The slider runs over 0 to 255 and
        // the position is cut, not rounded: a normalized 0.5 gives 127.5 and lands on 127.
        if (Slider* slider = panel->sliderOf(row.id))
            EXPECT_EQ(slider->GetValue(), int(looper->getParameter(row.id)->toNormalized() * 255.0));
    }
    // A gain of 0 shows below the floor, and typing it back is refused.
    looper->getParameter(L::ParameterMasterAmplitude)->setValue(0.0);
    panel->refreshParameters({L::ParameterMasterAmplitude});
    EXPECT_EQ(panel->fieldOf(L::ParameterMasterAmplitude)->GetValue(), "-99999.0");
    enter(panel->fieldOf(L::ParameterMasterAmplitude), "-99999.0");
    EXPECT_EQ(number(L::ParameterMasterAmplitude), 0.0);
}

TEST_F(LooperPanel, RefreshesGreyOutFollowAndWriteTheStatus)
{
    Parameter* grain = looper->getParameter(L::ParameterStretchGrainSize);
    grain->setEnabled(false);
    // Changing the parameter's enabled state does not count until the panel is told, so each
    // change is followed by a refresh that names the parameter.
    panel->refreshParameters({L::ParameterStretchGrainSize});
    EXPECT_FALSE(panel->sliderOf(L::ParameterStretchGrainSize)->IsEnabled());
    EXPECT_FALSE(panel->fieldOf(L::ParameterStretchGrainSize)->IsEnabled());
    grain->setEnabled(true);
    panel->refreshParameters({L::ParameterStretchGrainSize});
    EXPECT_TRUE(panel->sliderOf(L::ParameterStretchGrainSize)->IsEnabled());

    for (int32_t id : {L::ParameterMasterAmplitude, L::ParameterFileAmplitude, L::ParameterNumberOfBeats,
                       L::ParameterPitchShift, L::ParameterStretchGrainSize})
    {
        SCOPED_TRACE(id);
        Parameter* parameter = looper->getParameter(id);
        std::string shown;
        // Two ids are passed in one refresh, and the status must describe the second.
        // Interpolation comes first so that the text from the previous pass cannot satisfy the
        // check by itself.
        panel->refreshParameters({L::ParameterInterpolation, id});
        looper->getDisplayValue(parameter, shown);
        EXPECT_EQ(status(), parameter->getName() + ": " + shown);
    }
    // A slider move sets the parameter and writes the status too.
    Slider* beats = panel->sliderOf(L::ParameterNumberOfBeats);
    // SetValue moves the thumb without sending an event, so the slider event is built by hand and
    // carries the same position. 128 of 255 must arrive as a normalized value of about 0.50196.
    beats->SetValue(128);
    wxCommandEvent moved(wxEVT_SLIDER, beats->GetId());
    moved.SetEventObject(beats);
    moved.SetInt(128);
    beats->GetEventHandler()->ProcessEvent(moved);
    Parameter* parameter = looper->getParameter(L::ParameterNumberOfBeats);
    EXPECT_NEAR(parameter->toNormalized(), 128 / 255.0, 1e-6);
    std::string shown;
    looper->getDisplayValue(parameter, shown);
    EXPECT_EQ(status(), parameter->getName() + ": " + shown);
    EXPECT_EQ(panel->fieldOf(L::ParameterNumberOfBeats)->GetValue().utf8_string(),
              looperValueText(*parameter));
}

TEST_F(LooperPanel, DropsAndPoolChangesReachTheList)
{
    const std::string first = pool("a.wav");
    const std::string unreadable = folder.path() + "/b.wav";
    std::ofstream(unreadable) << "not audio";
    const std::string third = folder.path() + "/c.wav";
    std::filesystem::copy_file(kLooperWav, third);
    // This file is loaded by the drop and not by pool(), so it has to be listed for unloading
    // here. The drop mixes a pooled file, an unreadable one and a new one, and the new one must
    // end up selected.
    pooled.push_back(third);
    panel->dropFiles({folder.path() + "/a.wav", unreadable, third});
    const std::string name = Singleton<MediaPool>::instance().getName(third);
    EXPECT_EQ(looper->getParameter(L::ParameterAudioFile)->getTextValue(), name);
    panel->refreshParameters({L::ParameterAudioFile});
    EXPECT_EQ(panel->poolChoice()->GetStringSelection().utf8_string(), name);
    EXPECT_NE(panel->poolChoice()->FindString(wxString::FromUTF8(first)), wxNOT_FOUND);

    // Files that are pooled already change nothing.
    panel->dropFiles({folder.path() + "/a.wav"});
    EXPECT_EQ(looper->getParameter(L::ParameterAudioFile)->getTextValue(), name);

    // Two entries that leave the parameter's choices at once both leave the list.
    const unsigned before = panel->poolChoice()->GetCount();
    // The entries go straight into the widget, so the parameter does not know them and the refresh
    // has to remove them. They are neighbours on purpose: removing "gone 1" moves "gone 2" into
    // its index, where a forward walk would step over it.
    panel->poolChoice()->Append("gone 1");
    panel->poolChoice()->Append("gone 2");
    panel->refreshParameters({L::ParameterAudioFile});
    EXPECT_EQ(panel->poolChoice()->GetCount(), before);
    EXPECT_EQ(panel->poolChoice()->FindString("gone 1"), wxNOT_FOUND);
}

TEST_F(LooperPanel, TheLoopPointWindowFollowsTheFileTheNameAndItsSelection)
{
    const std::string first = pool("first.wav");
    const std::string second = pool("second.wav");
    looper->setParameterText(looper->getParameter(L::ParameterAudioFile), first);
    looper->fireParameterUpdate(looper->getParameter(L::ParameterAudioFile), true);
    panel->refreshParameters({L::ParameterAudioFile});
    panel->editLoopPoints();
    WaveViewFrame* window = panel->loopPointWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetTitle().utf8_string(), looper->getName() + " / " + first);
    EXPECT_TRUE(window->getView()->waveLayer().hasData());
    panel->editLoopPoints();
    EXPECT_EQ(panel->loopPointWindow(), window) << "a second press only raises it";

    // Another pool file retitles it, and so does a new name.
    panel->poolChoice()->SetStringSelection(wxString::FromUTF8(second));
    wxCommandEvent chosen(wxEVT_CHOICE, panel->poolChoice()->GetId());
    chosen.SetEventObject(panel->poolChoice());
    panel->poolChoice()->GetEventHandler()->ProcessEvent(chosen);
    EXPECT_EQ(window->GetTitle().utf8_string(), looper->getName() + " / " + second);
    // The name is passed to the panel directly, so the title has to come from this argument.
    panel->moduleNameChanged("Loop A");
    EXPECT_EQ(window->GetTitle().utf8_string(), "Loop A / " + second);

    // Only the end moved sets only the out point; both moved set both.
    looper->getParameter(L::ParameterInPoint)->setValue(100);
    looper->getParameter(L::ParameterOutPoint)->setValue(1000);
    panel->waveViewSelectionChanged(window->getView(), 100, 2000);
    EXPECT_EQ(integer(L::ParameterInPoint), 100);
    EXPECT_EQ(integer(L::ParameterOutPoint), 2000);
    panel->waveViewSelectionChanged(window->getView(), 50, 2000);
    EXPECT_EQ(integer(L::ParameterInPoint), 50);
    // Both points differ from the stored 50 and 2000, and the new end of 20 lies below the old in
    // point of 50. Both values must still arrive as given.
    panel->waveViewSelectionChanged(window->getView(), 10, 20);
    EXPECT_EQ(integer(L::ParameterInPoint), 10);
    EXPECT_EQ(integer(L::ParameterOutPoint), 20);

    // Closed by the user, it is forgotten and a press opens a fresh one.
    window->Close(true);
    test::pumpEvents(50);
    EXPECT_EQ(panel->loopPointWindow(), nullptr);
    panel->editLoopPoints();
    ASSERT_NE(panel->loopPointWindow(), nullptr);
    // The editor closes with the window open (TearDown): nothing reaches the gone panel.
}

// "While Draging" reports the loop points while the mouse moves, "On
// Release" only when the button goes up.
TEST_F(LooperPanel, TheUpdateChoiceDecidesWhenADragReports)
{
    const std::string name = pool("drag.wav");
    looper->setParameterText(looper->getParameter(L::ParameterAudioFile), name);
    looper->fireParameterUpdate(looper->getParameter(L::ParameterAudioFile), true);
    // Both settings run on one panel, with the release mode first. Each pass chooses the mode
    // through the widget, opens its own window and closes it again.
    for (const int update : {1, 0})
    {
        SCOPED_TRACE(update == 0 ? "While Draging" : "On Release");
        Choice* when = panel->choiceOf(L::ParameterUpdateLoopPoints);
        when->SetSelection(update);
        wxCommandEvent chosen(wxEVT_CHOICE, when->GetId());
        chosen.SetEventObject(when);
        when->GetEventHandler()->ProcessEvent(chosen);
        ASSERT_EQ(integer(L::ParameterUpdateLoopPoints), update);
        panel->editLoopPoints();
        WaveViewFrame* window = panel->loopPointWindow();
        ASSERT_NE(window, nullptr);
        test::settle();
        test::pumpEvents(100);
        // The points go back to 0 and 1 in each pass, so an out point above 1 can only come from
        // this pass's drag.
        looper->getParameter(L::ParameterInPoint)->setValue(0);
        looper->getParameter(L::ParameterOutPoint)->setValue(1);
        // The simulator works in screen coordinates, so each point is offset from the view's
        // position on the screen. The pointer reaches the start before the button goes down, and
        // Shift is held from before the press until after the release.
        const wxPoint origin = window->getView()->GetScreenPosition();
        wxUIActionSimulator input;
        input.KeyDown(WXK_SHIFT);
        input.MouseMove(origin + wxPoint(60, 60));
        test::pumpEvents(30);
        input.MouseDown();
        // Seven moves, from 80 to 200 in steps of 20, each followed by pumped events so that the
        // view handles it before the next one.
        for (int x = 80; x <= 200; x += 20)
        {
            input.MouseMove(origin + wxPoint(x, 60));
            test::pumpEvents(30);
        }
        // Read while the button is still down. This value separates the modes: it must have passed
        // 1 when reporting during the drag and still be 1 when waiting for the release.
        const int duringOut = integer(L::ParameterOutPoint);
        input.MouseUp();
        input.KeyUp(WXK_SHIFT);
        test::pumpEvents(100);
        if (update == 0)
            EXPECT_GT(duringOut, 1) << "nothing reported during the drag";
        else
            EXPECT_EQ(duringOut, 1) << "reported before the release";
        EXPECT_GT(integer(L::ParameterOutPoint), integer(L::ParameterInPoint));
        EXPECT_GT(integer(L::ParameterOutPoint), 1) << "nothing reported at the release";
        window->Close(true);
        test::pumpEvents(50);
        ASSERT_EQ(panel->loopPointWindow(), nullptr);
    }
}

} // namespace
} // namespace zentor
