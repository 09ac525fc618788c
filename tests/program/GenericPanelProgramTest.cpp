// The generic parameter panel in the running program, as a user reaches it:
// a double-click opens a module's editor with a control per parameter; what
// is typed there is heard through JACK and saved; OSC shows in the box; the
// context menu resets a list.
//
//   [Constant "Frequency"] (-250, 0) -> [Oscillator "Tone"] (0, 0) -> [JACK device] (250, 0)
//   [Constant "Level"] (-250, 150) ---> amplitude

#include "ProgramHarness.h"
#include "ScreenGrab.h"

#include "../audio/DummyJackServer.h"
#include "canvas/Body.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "gui/framework/GUIContainer.h"
#include "gui/panels/GenericPanel.h"
#include "gui/panels/GenericPanelPlan.h"
#include "gui/widgets/ZKnob.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace zentor::test
{
namespace
{

// Sizes the recordings and gives the spectrum its frequency scale, so it has to match the server's
// rate. On a server at 48000 Hz a 440 Hz tone would be read as about 404 Hz.
constexpr double kPanelJackRate = 44100.0;

// UID_2 feeds input 0 of the oscillator and UID_4 input 1, so typing into "Frequency" changes the
// pitch while the level stays at 0.25. The tests find the modules again by these ids, also after a
// name has changed.
std::string panelPatch(const std::string& device)
{
    // The level feeds the amplitude input, which reads 0 without a cable.
    return patchDocument(
        "Panels",
        {moduleElement("UID_2", "com.zentor.Constant", "Frequency", -250, 0),
         moduleElement("UID_4", "com.zentor.Constant", "Level", -250, 150, parameterElement(1, "0.25")),
         moduleElement("UID_3", "com.zentor.Oscillator", "Tone", 0, 0),
         moduleElement("UID_5", device, "Out", 250, 0), linkElement("UID_2", 0, "UID_3", 0),
         linkElement("UID_4", 0, "UID_3", 1), linkElement("UID_3", 0, "UID_5", 0)});
}

// Looks a parameter up by its displayed name, so that the tests need no parameter ids. The first
// match wins, and an unknown name gives null.
Parameter* parameterNamed(Trunel& module, const std::string& name)
{
    ParameterList parameters;
    module.collectParameters(parameters);
    for (Parameter* parameter : parameters)
        if (parameter->getName() == name)
            return parameter;
    return nullptr;
}

// Gives null for a missing module, for a module without an open editor and for an editor with
// another kind of panel, so it can be polled while the editor is still opening.
GUIGeneric* genericPanelOf(Trunel* module)
{
    auto* editor = module ? dynamic_cast<GUIContainer*>(module->getGUI()) : nullptr;
    return editor ? dynamic_cast<GUIGeneric*>(editor->getPanel()) : nullptr;
}

// In screen coordinates, as the simulated mouse needs them. A control that starts at 100 and is 81
// wide gives 140, since the half is rounded down.
wxPoint middleOf(wxWindow* window)
{
    const wxRect rect = window->GetScreenRect();
    return wxPoint(rect.GetLeft() + rect.GetWidth() / 2, rect.GetTop() + rect.GetHeight() / 2);
}

// Keys typed into the menu or list that a click pops up, once it is open
// (its own loop runs meanwhile).
void typeWhenOpen(Program& program, const std::vector<int>& keys, const std::function<void()>& open)
{
    // Opening the popup may not return until the popup closes, so the keys cannot simply follow
    // the call. The timer's events still arrive in the popup's own loop and send them from there.
    wxTimer typist;
    bool typed = false;
    int ticks = 0;
    typist.Bind(wxEVT_TIMER,
                [&](wxTimerEvent&)
                {
                    // The first tick, after 250 ms, passes unused to give the popup time to open;
                    // the keys go out on the second, at about half a second. Later ticks do
                    // nothing.
                    if (typed || ++ticks < 2)
                        return;
                    // Set before the keys are sent, so that a tick arriving in the meantime does
                    // not send them twice.
                    typed = true;
                    wxUIActionSimulator input;
                    for (int key : keys)
                        input.Char(key);
                });
    // The timer has to run before the popup opens, because open may block until the keys have
    // closed it.
    typist.Start(250);
    open();
    // Needed when open returns at once. It also keeps the timer and the variables its handler
    // refers to alive until the keys are out.
    program.waitUntil([&] { return typed; }, 3000);
    program.pump(300);
}

std::string panelFileText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each test starts with the patch from panelPatch; two of them then open a patch of their own in
// its place. The members look modules up by id at the time of the call, because a pointer kept
// from before would belong to the replaced patch.
class ProgramPanel : public ::testing::Test
{
public:
    void SetUp() override
    {
        Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
        std::string name;
        // The harness's only device is JACK's duplex one.
        if (!program.jackDevice(device, name))
            device = "AudioDuplex_0";
        // The path is kept because the first test reads this file back after File, Save.
        path = program.openThroughOSC("panel-rows.trunel", panelPatch(device));
        ASSERT_FALSE(path.empty()) << program.logText();
        program.pump(300);
        program.clearDialogs();
    }
    void TearDown() override
    {
        // The patches of the tests use these two ids for the modules whose editors they open,
        // except the knob's test, which closes the editor of its group itself. The root is checked
        // because SetUp may have ended before a patch was open.
        for (const char* id : {"UID_2", "UID_3"})
            if (Trunel* module = program.root() ? program.root()->findTrunel(id) : nullptr)
                module->closeGUI();
        program.pump(100);
        Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);
    }

    Trunel* module(const char* id) { return program.root() ? program.root()->findTrunel(id) : nullptr; }

    // The name finds the box on the canvas and the id finds the module. Both are needed, since a
    // constant takes on its value as its name. The result is null if the box or the panel does not
    // appear.
    GUIGeneric* openEditor(const std::string& name, const char* id)
    {
        program.waitUntil([&] { return program.bodyOf(name) != nullptr; });
        canvas::Body* body = program.bodyOf(name);
        if (!body)
            return nullptr;
        program.moveMouse(program.screenPointOf(*body));
        wxUIActionSimulator input;
        input.MouseDblClick();
        program.waitUntil(
            [&]
            {
                GUIGeneric* panel = genericPanelOf(module(id));
                return panel && panel->IsShownOnScreen();
            });
        program.pump(200);
        return genericPanelOf(module(id));
    }

    // A second of what the program plays from now on.
    std::vector<float> listen(JackRecorder& recorder)
    {
        // The first quarter of a second is skipped, so that sound already under way when the value
        // changed stays out. With 10000 samples recorded so far, the second runs from 21025 up to
        // 65125.
        const size_t from = recorder.recorded() + size_t(kPanelJackRate / 4);
        const size_t enough = from + size_t(kPanelJackRate);
        program.waitUntil([&] { return recorder.recorded() >= enough; }, 20000);
        const std::vector<float> all = recorder.take();
        // A recording that came out too short gives an empty vector, which the callers' check for
        // 32768 samples turns into a failure.
        if (all.size() < enough)
            return {};
        return std::vector<float>(all.begin() + long(from), all.begin() + long(enough));
    }

    Program& program = Program::get();
    std::string device;
    std::string path;
};

// One long path in which later steps rest on earlier ones: the typed 440 is the pitch of both
// recordings and the constant's name after reopening, and "Square" is what the context menu resets
// at the end.
TEST_F(ProgramPanel, ATypedValueIsHeardSavedAndShownAgainAndOSCAndTheMenuReachTheControls)
{
    const char* server = getenv("JACK_DEFAULT_SERVER");
    ASSERT_NE(server, nullptr);
    GUIGeneric* frequency = openEditor("Frequency", "UID_2");
    ASSERT_NE(frequency, nullptr) << "no generic panel after the double-click";
    auto* editor = dynamic_cast<GUIContainer*>(module("UID_2")->getGUI());
    EXPECT_EQ(editor->GetTitle(), "Frequency");
    Parameter* value = parameterNamed(*module("UID_2"), "Value");
    ASSERT_NE(value, nullptr);
    auto* box = dynamic_cast<wxTextCtrl*>(frequency->controlOf(value->getId()).window);
    ASSERT_NE(box, nullptr);

    program.typeInto(box, "440");
    wxUIActionSimulator keys;
    keys.Char(WXK_RETURN);
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            double number = 0.0;
            value->getValue(number);
            // An exact comparison is fine here, as 440 has an exact representation in a double.
            return number == 440.0;
        }))
        << "Value holds " << box->GetValue();

    {
        // The block ends this recorder before the next one is made, and its four seconds leave
        // room for the 1.25 seconds that listen needs.
        JackRecorder recorder(server, size_t(kPanelJackRate) * 4);
        ASSERT_TRUE(recorder.isActive());
        std::vector<std::string> outputs = recorder.foreignPorts(JackPortIsOutput);
        ASSERT_FALSE(outputs.empty()) << "the program has no JACK outputs";
        ASSERT_TRUE(recorder.connect(outputs.front(), recorder.portName()));
        const std::vector<float> played = listen(recorder);
        ASSERT_GE(played.size(), 32768u) << "nothing recorded";
        // The spectrum, which a late cycle of the server does not shift.
        const Spectrum spectrum = analyse(played, 0, 32768, kPanelJackRate);
        // A margin of 20 dB means that the power near 440 Hz is more than a hundred times the
        // power elsewhere.
        EXPECT_GT(decibels(spectrum.powerNear(440.0, 4), spectrum.powerAwayFrom({440.0}, 4)), 20.0)
            << "no 440 Hz tone";
    }

    // "Wave Type" to "Square" through its list: odd harmonics only.
    module("UID_2")->closeGUI();
    program.pump(100);
    GUIGeneric* tone = openEditor("Tone", "UID_3");
    ASSERT_NE(tone, nullptr);
    Parameter* wave = parameterNamed(*module("UID_3"), "Wave Type");
    ASSERT_NE(wave, nullptr);
    auto* waves = dynamic_cast<wxChoice*>(tone->controlOf(wave->getId()).window);
    ASSERT_NE(waves, nullptr);
    // The keys below count on this start: three steps down from index 0 reach index 3, "Square".
    ASSERT_EQ(waves->GetStringSelection(), "Sine");
    typeWhenOpen(program, {WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_RETURN},
                 [&] { program.click(middleOf(waves)); });
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            int index = -1;
            wave->getValue(index);
            return index == 3;
        }))
        << "the list shows " << waves->GetStringSelection();
    {
        JackRecorder recorder(server, size_t(kPanelJackRate) * 4);
        std::vector<std::string> outputs = recorder.foreignPorts(JackPortIsOutput);
        ASSERT_FALSE(outputs.empty());
        ASSERT_TRUE(recorder.connect(outputs.front(), recorder.portName()));
        const std::vector<float> played = listen(recorder);
        ASSERT_GE(played.size(), 32768u);
        const Spectrum spectrum = analyse(played, 0, 32768, kPanelJackRate);
        // With a base of 440 Hz, 1320 Hz is the third harmonic and 880 Hz the second. A square
        // wave has odd harmonics only, so the third has to stand out, while a sine would show
        // neither.
        EXPECT_GT(decibels(spectrum.powerNear(1320.0), spectrum.powerNear(880.0)), 20.0)
            << "no odd-harmonic spectrum";
    }

    // Saved and reopened, the editors show both (closed first, so that no
    // editor opens over the boxes).
    module("UID_3")->closeGUI();
    ASSERT_TRUE(program.chooseMenu("File", "Save"));
    program.pump(300);
    const std::string saved = panelFileText(path);
    EXPECT_NE(saved.find(">440"), std::string::npos) << saved;
    // The saved text is opened as a new document, which proves that the values come from the file.
    // Modules, parameters and controls fetched earlier belong to the old patch, so the lines below
    // fetch them again.
    ASSERT_FALSE(program.openThroughOSC("panel-reopened.trunel", saved).empty());
    program.pump(300);
    // The constant names itself after its value.
    ASSERT_EQ(module("UID_2")->getName(), "440.0");
    frequency = openEditor("440.0", "UID_2");
    ASSERT_NE(frequency, nullptr);
    value = parameterNamed(*module("UID_2"), "Value");
    box = dynamic_cast<wxTextCtrl*>(frequency->controlOf(value->getId()).window);
    ASSERT_NE(box, nullptr);
    // rfind with position 0 matches at the very start only, so "440" and "440.0" pass and "1440"
    // does not.
    EXPECT_EQ(box->GetValue().rfind("440", 0), 0u) << box->GetValue();
    // OSC sets "Value" (the constant's own method, "Value" has no address
    // of its own): the box follows on the next idle tick.
    const std::string address = oscMethodEndingWith(program.oscMethods(), "/440.0/constant_value_set");
    ASSERT_FALSE(address.empty()) << "no OSC method for the constant's value";
    ASSERT_TRUE(program.sendOSC(address, {330.0f}));
    EXPECT_TRUE(program.waitUntil([&] { return box->GetValue().rfind("330", 0) == 0; }))
        << "the box shows " << box->GetValue();

    module("UID_2")->closeGUI();
    program.pump(100);
    // This editor is opened after the patch was loaded again, so "Square" in its list has come out
    // of the saved file.
    tone = openEditor("Tone", "UID_3");
    ASSERT_NE(tone, nullptr);
    wave = parameterNamed(*module("UID_3"), "Wave Type");
    waves = dynamic_cast<wxChoice*>(tone->controlOf(wave->getId()).window);
    ASSERT_NE(waves, nullptr);
    EXPECT_EQ(waves->GetStringSelection(), "Square");

    // The list's context menu: "Reset to default value" gives "Sine".
    typeWhenOpen(program, {WXK_DOWN, WXK_RETURN},
                 [&]
                 {
                     program.moveMouse(middleOf(waves));
                     wxUIActionSimulator mouse;
                     mouse.MouseClick(wxMOUSE_BTN_RIGHT);
                 });
    EXPECT_TRUE(program.waitUntil([&] { return waves->GetStringSelection() == "Sine"; }))
        << "the list shows " << waves->GetStringSelection();
    int index = -1;
    wave->getValue(index);
    // The list on the screen and the parameter behind it are checked separately: the reset has to
    // reach the module too.
    EXPECT_EQ(index, 0);
}

// A slider, a list and a check box of the generic panel, each changed from
// outside the panel (an OSC message, automation from another thread, a
// value typed into the slider's box): the control on the screen follows
// without the pointer passing over it.
TEST_F(ProgramPanel, EachControlOnTheScreenFollowsOSCAutomationAndATypedValue)
{
    // Replaces the patch from SetUp with one that has no device, as this test looks at the screen
    // and not at the sound. The ids UID_2 and UID_3 are used again, so TearDown closes these
    // editors too.
    ASSERT_FALSE(
        program
            .openThroughOSC(
                "panel-follows.trunel",
                patchDocument("Panels", {moduleElement("UID_2", "com.zentor.Gain", "Loud", 0, 0),
                                         moduleElement("UID_3", "com.zentor.Oscillator", "Tone", 0, 150)}))
            .empty());
    program.pump(300);
    GUIGeneric* gain = openEditor("Loud", "UID_2");
    ASSERT_NE(gain, nullptr);
    GUIGeneric* tone = openEditor("Tone", "UID_3");
    ASSERT_NE(tone, nullptr);
    Parameter* amplitude = parameterNamed(*module("UID_2"), "Amplitude");
    Parameter* wave = parameterNamed(*module("UID_3"), "Wave Type");
    Parameter* limited = parameterNamed(*module("UID_3"), "Band Limited");
    ASSERT_TRUE(amplitude && wave && limited);
    auto* slider = dynamic_cast<wxSlider*>(gain->controlOf(amplitude->getId()).window);
    auto* waves = dynamic_cast<wxChoice*>(tone->controlOf(wave->getId()).window);
    auto* limitBox = dynamic_cast<wxCheckBox*>(tone->controlOf(limited->getId()).window);
    ASSERT_TRUE(slider && waves && limitBox);
    auto* sliderBox = gain->valueBoxOf(amplitude->getId());
    ASSERT_NE(sliderBox, nullptr);
    const std::vector<std::string> methods = program.oscMethods();

    // One row per control: the start value set before each round, the value sent from outside, the
    // OSC address, and shown, which asks the widget itself. What the screen displays is compared
    // separately.
    struct Change
    {
        const char* what;
        Trunel* owner;
        Parameter* parameter;
        wxWindow* control;
        std::string osc;
        float start;
        float value;
        std::function<bool()> shown;
    };
    // Start and target lie at 20 and 80 percent of the range's top, far enough apart for the thumb
    // to move visibly. With a maximum of 2 they would be 0.4 and 1.6.
    const double amplitudeMax = amplitude->getMax();
    std::vector<Change> changes = {
        {"slider", module("UID_2"), amplitude, slider, oscMethodEndingWith(methods, "Loud/Amplitude"),
         float(amplitudeMax * 0.2), float(amplitudeMax * 0.8),
         [&] { return slider->GetValue() == generic::sliderPosition(*amplitude, false); }},
        {"list", module("UID_3"), wave, waves, oscMethodEndingWith(methods, "Tone/Wave_Type"), 0.0f, 3.0f,
         [&] { return waves->GetSelection() == 3; }},
        {"check box", module("UID_3"), limited, limitBox, oscMethodEndingWith(methods, "Tone/Band_Limited"),
         1.0f, 0.0f, [&] { return !limitBox->GetValue(); }},
    };
    for (Change& change : changes)
    {
        SCOPED_TRACE(change.what);
        for (const char* way : {"OSC", "automation"})
        {
            SCOPED_TRACE(way);
            // The first round leaves the parameter at the target, so each round goes back to the
            // start. Otherwise the second way would change nothing and the picture would stay the
            // same.
            change.owner->setParameterFloat(change.parameter, change.start);
            // Its editor above the other one.
            wxGetTopLevelParent(change.control)->Raise();
            // The start value has to be painted and the editor in front before the reference
            // picture is taken, or a late repaint could pass for the change under test.
            program.pump(200);
            const wxImage before = controlOnScreen(change.control);
            if (std::string(way) == "OSC")
            {
                ASSERT_FALSE(change.osc.empty()) << "no OSC method for the parameter";
                ASSERT_TRUE(program.sendOSC(change.osc, {change.value}));
            }
            else
            {
                // The value is set away from the GUI thread, as automation does. The thread is
                // joined before the wait begins, and the main thread handles no events meanwhile,
                // so the control has to catch up in the polling that follows.
                std::thread automation([&]
                                       { change.owner->setParameterFloat(change.parameter, change.value); });
                automation.join();
            }
            EXPECT_TRUE(program.waitUntil(change.shown, 2000)) << "the control does not hold the value";
            // A widget can hold the new value while its old picture is still on the screen, so the
            // pixels are compared as well.
            EXPECT_TRUE(
                program.waitUntil([&] { return !sameImage(before, controlOnScreen(change.control)); }, 1000))
                << "the screen still shows the old value";
        }
    }

    // A value typed into the slider's box moves the slider on the screen.
    module("UID_2")->setParameterFloat(amplitude, float(amplitudeMax * 0.8));
    // Lets the slider settle at 80 percent of the maximum, so that the typed 0.1 has a visible way
    // to go.
    program.pump(200);
    const wxImage before = controlOnScreen(slider);
    program.typeInto(sliderBox, "0.1");
    wxUIActionSimulator keys;
    keys.Char(WXK_RETURN);
    EXPECT_TRUE(
        program.waitUntil([&] { return slider->GetValue() == generic::sliderPosition(*amplitude, false); }));
    EXPECT_TRUE(program.waitUntil([&] { return !sameImage(before, controlOnScreen(slider)); }, 1000))
        << "the slider still shows the old value";
}

// A group's parameter exported as a knob, changed from outside its editor
// (an OSC message to the module it stands for, automation of the group from
// another thread): the knob on the screen follows.
TEST_F(ProgramPanel, AKnobOnTheScreenFollowsOSCAndAutomation)
{
    // Group UID_8 exports parameter 0 of the gain inside it as its own parameter 0, named "Level"
    // and shown as a knob. The group's text is written out by hand around the inner module's
    // element.
    const std::string group =
        "\t\t<TrunelGroup id=\"UID_8\" displayName=\"Inner\" zoom=\"1\" processingMode=\"process\" "
        "version=\"1.0\">\n\t\t\t<Geometry x=\"0\" y=\"0\" w=\"100\" h=\"40\"/>\n" +
        moduleElement("UID_80", "com.zentor.Gain", "Inside", 0, 0) +
        "\t\t\t<VirtualParameter id=\"0\" source=\"UID_80\" param=\"0\" displayName=\"Level\" "
        "GUI=\"knob\"/>\n\t\t</TrunelGroup>\n";
    ASSERT_FALSE(program.openThroughOSC("panel-knob.trunel", patchDocument("Panels", {group})).empty())
        << program.logText();
    program.pump(300);
    GUIGeneric* panel = openEditor("Inner", "UID_8");
    ASSERT_NE(panel, nullptr);
    Trunel* inner = module("UID_8");
    auto* innerGroup = dynamic_cast<TrunelGroup*>(inner);
    Trunel* inside = innerGroup ? innerGroup->findTrunel("UID_80") : nullptr;
    ASSERT_NE(inside, nullptr);
    // Two parameters for one value: level belongs to the group and drives the knob, amplitude
    // belongs to the gain inside. A change made on either side has to appear on the other.
    Parameter* level = inner->getParameter(0);
    Parameter* amplitude = inside->getParameter(0);
    ASSERT_TRUE(level && amplitude);
    auto* knob = dynamic_cast<ZKnob*>(panel->controlOf(level->getId()).window);
    ASSERT_NE(knob, nullptr) << "the exported parameter shows no knob";
    const std::string address = oscMethodEndingWith(program.oscMethods(), "Inside/Amplitude");
    ASSERT_FALSE(address.empty()) << "no OSC method for the inner parameter";
    const float low = float(amplitude->getMax() * 0.2);
    const float high = float(amplitude->getMax() * 0.8);
    for (const char* way : {"OSC", "automation"})
    {
        SCOPED_TRACE(way);
        inner->setParameterFloat(level, low);
        // The knob has to stand at the low value first, so that the picture taken below shows the
        // start and the move to the high value changes it.
        ASSERT_TRUE(
            program.waitUntil([&] { return knob->getValue() == generic::sliderPosition(*level, false); }));
        wxGetTopLevelParent(knob)->Raise();
        program.pump(200);
        const wxImage before = controlOnScreen(knob);
        // The two ways enter from opposite ends: OSC addresses the gain inside, so the change
        // travels outwards to the knob, while automation sets the group's parameter and has to
        // travel inwards.
        if (std::string(way) == "OSC")
            ASSERT_TRUE(program.sendOSC(address, {high}));
        else
        {
            std::thread automation([&] { inner->setParameterFloat(level, high); });
            automation.join();
        }
        EXPECT_TRUE(program.waitUntil(
            [&]
            {
                double now = 0.0;
                amplitude->getValue(now);
                // It is enough here that the inner value has left the start by more than a
                // thousandth; the knob's own position is checked next.
                return std::fabs(now - low) > 1e-3;
            },
            2000))
            << "the inner parameter kept its value";
        EXPECT_TRUE(program.waitUntil(
            [&] { return knob->getValue() == generic::sliderPosition(*level, false); }, 2000))
            << "the knob holds " << knob->getValue();
        EXPECT_TRUE(program.waitUntil([&] { return !sameImage(before, controlOnScreen(knob)); }, 1000))
            << "the screen still shows the old value";
    }
    // Closed here because TearDown closes the editors of UID_2 and UID_3, not that of the group.
    inner->closeGUI();
    program.pump(100);
}

// The user picks "Square": the status line names the wave, not a parameter
// the module enabled or disabled along with it.
TEST_F(ProgramPanel, TheStatusLineNamesTheParameterTheUserChanged)
{
    GUIGeneric* tone = openEditor("Tone", "UID_3");
    ASSERT_NE(tone, nullptr);
    auto* editor = dynamic_cast<GUIContainer*>(module("UID_3")->getGUI());
    Parameter* wave = parameterNamed(*module("UID_3"), "Wave Type");
    ASSERT_NE(wave, nullptr);
    auto* waves = dynamic_cast<wxChoice*>(tone->controlOf(wave->getId()).window);
    ASSERT_NE(waves, nullptr);
    // The oscillator starts on "Sine", so with "Square" first each pick is a real change from the
    // one before.
    for (const char* picked : {"Square", "Sine", "Noise"})
    {
        SCOPED_TRACE(picked);
        waves->SetSelection(waves->FindString(picked));
        // SetSelection sends no event, so the one a user's pick would cause is built by hand, with
        // the list as its source and the new index as its number.
        wxCommandEvent chosen(wxEVT_CHOICE, waves->GetId());
        chosen.SetEventObject(waves);
        chosen.SetInt(waves->GetSelection());
        waves->GetEventHandler()->ProcessEvent(chosen);
        // Gives updates of other parameters that the wave switches on or off time to arrive, so
        // that one taking over the status line would be noticed.
        program.pump(300);
        // Only the start of the line is compared, so whatever follows the parameter's name may
        // differ from wave to wave.
        EXPECT_EQ(editor->statusText().utf8_string().rfind("Wave Type", 0), 0u) << editor->statusText();
    }
}

} // namespace
} // namespace zentor::test
