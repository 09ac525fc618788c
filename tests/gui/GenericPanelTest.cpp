// The generic parameter panel inside a real editor window: every control
// kind builds, what the user sets reaches the parameter, what changes
// elsewhere comes back on refresh, and links open only through the desktop's
// opener.

#include "GuiFixtures.h"
#include "PanelFixtures.h"

#include "gui/framework/GUIContainer.h"
#include "gui/panels/GenericPanel.h"
#include "gui/panels/GenericPanelPlan.h"
#include "gui/panels/PanelFactories.h"
#include "gui/widgets/CheckBox.h"
#include "gui/widgets/Choice.h"
#include "gui/widgets/LED2.h"
#include "gui/widgets/Slider.h"
#include "gui/widgets/StaticText.h"
#include "gui/widgets/TextBox.h"
#include "gui/widgets/ZButton.h"
#include "gui/widgets/ZKnob.h"
#include "gui/widgets/ZToggleButton.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/scrolwin.h>
#include <wx/uiaction.h>

#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <map>

namespace zentor::test
{
namespace
{

// The fixture holds a module with no window; a test first adds its parameters to it, then calls
// open(), which builds the panel from them. After that the tests play the user by sending events
// to the controls, or change parameters directly and call refreshParameters(), and compare both
// sides. Parameters added after open() would come too late for the panel the test holds.
class GenericPanel : public ::testing::Test
{
public:
    void SetUp() override
    {
        // Both calls hand over addresses of fixture members, so TearDown has to take them out
        // again before the fixture is destroyed.
        setEditorHost(&host);
        setGenericPanelFactory(&panels);
    }
    void TearDown() override
    {
        // The window goes first, and pending events run, while the host and the factory are still
        // installed; clearing them earlier would let the closing window run without them.
        module.closeGUI();
        pumpEvents(20);
        setGenericPanelFactory(nullptr);
        setEditorHost(nullptr);
    }

    // Shows the module's editor and returns its panel, or null when the editor is no GUIContainer
    // or its panel no GUIGeneric. The tests stop on null with ASSERT_NE before they use it.
    GUIGeneric* open()
    {
        module.showGUI(nullptr);
        auto* container = dynamic_cast<GUIContainer*>(module.getGUI());
        if (!container)
            return nullptr;
        // Kept for the tests that read the status line, resize the window or run its idle pass.
        // The pointer holds until closeGUI(); a second open() replaces it.
        window = container;
        settle();
        return dynamic_cast<GUIGeneric*>(container->getPanel());
    }

    // Finds the control by the parameter's id and casts it to the widget class the test expects. A
    // parameter without a control and a control of another class both give null.
    template <typename Control> Control* control(GUIGeneric& panel, const Parameter& parameter)
    {
        return dynamic_cast<Control*>(panel.controlOf(parameter.getId()).window);
    }

    // The event a control sends, as the toolkit sends it.
    static void send(wxWindow* control, wxEventType type, int integer = 0)
    {
        // The event carries the id and the control itself. Controls that share one id can be told
        // apart by the object alone, so leaving out SetEventObject would break the test of the
        // unnumbered controls.
        wxCommandEvent event(type, control->GetId());
        event.SetEventObject(control);
        event.SetInt(integer);
        // ProcessEvent runs the handlers before it returns, so a test can check the parameter on
        // the next line without pumping events.
        control->GetEventHandler()->ProcessEvent(event);
    }
    static void typeInto(wxTextCtrl* box, const std::string& text)
    {
        // ChangeValue sends no text event, unlike SetValue, so Enter is the one event the panel
        // gets from this.
        box->ChangeValue(wxString::FromUTF8(text));
        send(box, wxEVT_TEXT_ENTER);
    }
    static double number(const Parameter& parameter)
    {
        double value = 0.0;
        parameter.getValue(value);
        return value;
    }

    // Members are destroyed in reverse order: the module goes before the panel maker and the host.
    // The window pointer owns nothing.
    ContainerEditorHost host{EditorWindowServices{}};
    GenericPanelMaker panels;
    PanelModule module;
    GUIContainer* window = nullptr;
};

// Makes one parameter for each kind from 1 to 19, so kind k lies at made[k - 1] in the checks
// further down.
TEST_F(GenericPanel, EveryControlKindBuildsOneControlWithoutAnAssert)
{
    std::vector<Parameter*> made;
    for (int32_t kind = 1; kind <= 19; ++kind)
    {
        const std::string name = "Kind " + std::to_string(kind);
        // The kind decides what type of parameter can back it: 3 and 9 need a list of choices, six
        // kinds show text, four show a flag, and the remaining seven (1, 6, 8, 12, 14, 15 and 19)
        // take a number.
        switch (kind)
        {
        case 3:
        case 9:
            made.push_back(&module.text(name, kind, "b", {"a", "b"}));
            break;
        case 4:
        case 5:
        case 7:
        case 10:
        case 13:
        case 18:
            made.push_back(&module.text(name, kind, "some text"));
            break;
        case 2:
        case 11:
        case 16:
        case 17:
            made.push_back(&module.flag(name, kind, true));
            break;
        default:
            made.push_back(&module.number(name, kind));
            break;
        }
    }
    GUIGeneric* panel = open();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->controlCount(), 19u);
    EXPECT_EQ(panel->gridColumns(), 3);
    // Gathers the control ids; a set drops duplicates, so a size of 19 at the end proves that no
    // two controls share one.
    std::set<int> ids;
    for (Parameter* parameter : made)
    {
        const GUIGeneric::Bound bound = panel->controlOf(parameter->getId());
        ASSERT_NE(bound.window, nullptr) << parameter->getName();
        EXPECT_EQ(bound.kind, parameter->getGuiType());
        EXPECT_GE(bound.controlId, 221);
        EXPECT_EQ(bound.window->GetId(), bound.controlId) << parameter->getName();
        ids.insert(bound.controlId);
        // For these six kinds the lookup also has to work backwards, from the control's id to the
        // parameter. The test makes no claim about the other kinds.
        if (bound.kind == 1 || bound.kind == 2 || bound.kind == 3 || bound.kind == 14 || bound.kind == 15 ||
            bound.kind == 19)
        {
            EXPECT_EQ(panel->getControlParameter(bound.controlId), parameter);
        }
    }
    EXPECT_EQ(ids.size(), 19u);
    // No control was given this id, and the lookup answers with null instead of some neighbour.
    EXPECT_EQ(panel->getControlParameter(4000), nullptr);
    EXPECT_NE(panel->valueBoxOf(made[0]->getId()), nullptr);
    EXPECT_EQ(panel->valueBoxOf(made[18]->getId()), nullptr) << "kind 19 has no value box";
    // Index 8 is kind 9, a toggle button. Index 15 is kind 16, made with true and therefore lit.
    // Index 2 is kind 3, whose value "b" is entry 1 of {"a", "b"}.
    EXPECT_EQ(control<ZToggleButton>(*panel, *made[8]) != nullptr, true);
    EXPECT_TRUE(control<LED2>(*panel, *made[15])->isLit());
    EXPECT_EQ(control<wxChoice>(*panel, *made[2])->GetSelection(), 1);
    // Every control is inside the scrolled window.
    for (Parameter* parameter : made)
        EXPECT_TRUE(panel->scrolled()->IsDescendant(panel->controlOf(parameter->getId()).window));
}

// All the parameters are made before open(). Each part then acts on one control and reads its
// parameter back, with refused input mixed in between accepted input.
TEST_F(GenericPanel, WhatTheUserSetsReachesTheParameter)
{
    Parameter& gain = module.number("Gain", GuiType::Slider, 1.0, 0.0, 1.0, 2, DisplayCurve::Gain);
    Parameter& wide = module.number("Wide", GuiType::Slider, 1.0, 0.0, 100.0);
    Parameter& whole = module.number("Whole", GuiType::Textbox, 1.0, 0.0, 10.0, 0);
    Parameter& words = module.text("Words", GuiType::Choice, "a", {"a", "b", "c"});
    Parameter& index = module.integer("Index", GuiType::Choice, 0, 0, 2);
    index.addChoices({"x", "y", "z"});
    Parameter& hold = module.flag("Hold", GuiType::SwitchButton, false);
    Parameter& send1 = module.integer("Send", GuiType::Button, 0, 0, 1);
    GUIGeneric* panel = open();
    ASSERT_NE(panel, nullptr);

    TextBox* gainBox = panel->valueBoxOf(gain.getId());
    auto* gainSlider = control<wxSlider>(*panel, gain);
    ASSERT_NE(gainBox, nullptr);
    // The box of a Gain curve takes decibels: -6 becomes 10^(-6/20), about 0.501187.
    typeInto(gainBox, "-6");
    EXPECT_NEAR(number(gain), 0.501187, 1e-6);
    // The slider counts from 0 to 255 and follows the typed value; the fraction is cut off, not
    // rounded.
    EXPECT_EQ(gainSlider->GetValue(), int(gain.toNormalized() * 255));
    // rfind with position 0 can match at the start only, so this tests for a prefix and leaves the
    // format of the value open.
    EXPECT_EQ(window->statusText().utf8_string().rfind("Gain: ", 0), 0u) << window->statusText();
    typeInto(gainBox, "-10000");
    EXPECT_NEAR(number(gain), 0.501187, 1e-6) << "refused";
    EXPECT_EQ(gainBox->GetValue().utf8_string(), generic::valueBoxText(gain))
        << "the box shows the value again";

    TextBox* wideBox = panel->valueBoxOf(wide.getId());
    // The text is remembered instead of written out here, so the check does not depend on how the
    // box formats 1.0.
    const wxString wideShown = wideBox->GetValue();
    // Read as 1000 and clamped to the maximum, this would give 100. The value has to stay at 1 and
    // the old text has to come back.
    typeInto(wideBox, "1e3");
    EXPECT_EQ(number(wide), 1.0);
    EXPECT_EQ(wideBox->GetValue(), wideShown);
    typeInto(wideBox, "nothing");
    EXPECT_EQ(number(wide), 1.0);

    auto* wholeBox = control<wxTextCtrl>(*panel, whole);
    // Whole takes whole numbers: 2.5 is neither rounded nor cut to 2, it is refused and the value
    // stays at 1. The plain 2 that follows shows that the box still accepts input.
    typeInto(wholeBox, "2.5");
    EXPECT_EQ(number(whole), 1.0);
    typeInto(wholeBox, "2");
    EXPECT_EQ(number(whole), 2.0);

    auto* wordList = control<wxChoice>(*panel, words);
    // SetSelection changes the list without an event, so the choice event has to be sent
    // separately. A text parameter receives the entry's text.
    wordList->SetSelection(2);
    send(wordList, wxEVT_CHOICE, 2);
    EXPECT_EQ(words.getTextValue(), "c");
    auto* indexList = control<wxChoice>(*panel, index);
    // An integer parameter receives the number of the entry, here 1 for "y", and not its text.
    indexList->SetSelection(1);
    send(indexList, wxEVT_CHOICE, 1);
    int chosen = -1;
    index.getValue(chosen);
    EXPECT_EQ(chosen, 1);

    auto* holdButton = control<ZButton>(*panel, hold);
    // A ZButton reports through wxEVT_MENU. For a switch the event's integer is the new state, 1
    // for on and 0 for off.
    send(holdButton, wxEVT_MENU, 1);
    bool held = false;
    hold.getValue(held);
    EXPECT_TRUE(held);
    send(holdButton, wxEVT_MENU, 0);
    hold.getValue(held);
    EXPECT_FALSE(held);
    // The integer is left at 0 here, yet the parameter has to become 1: a plain button does not
    // take its value from the event.
    send(control<ZButton>(*panel, send1), wxEVT_MENU);
    int sent = 0;
    send1.getValue(sent);
    EXPECT_EQ(sent, 1);

    // The command takes a parameter id as text. It answers false for a parameter shown in a text
    // box and for text that is no number.
    EXPECT_FALSE(panel->handleCommand("choice_reset", std::to_string(whole.getId())));
    EXPECT_FALSE(panel->handleCommand("choice_reset", "x"));
    // Replaces the parameter's choices behind the panel's back; the command then refills the open
    // list, which goes from three entries to two.
    index.clearChoices();
    index.addChoices({"p", "q"});
    EXPECT_TRUE(panel->handleCommand("choice_reset", std::to_string(index.getId())));
    EXPECT_EQ(indexList->GetCount(), 2u);
    EXPECT_EQ(indexList->GetString(1), "q");
}

// The reverse direction: parameters change without the user, and the controls follow when
// refreshParameters() is given their ids.
TEST_F(GenericPanel, ChangesMadeElsewhereShowOnRefresh)
{
    Parameter& steps = module.integer("Steps", GuiType::Slider, 3, 0, 10);
    Parameter& words = module.text("Words", GuiType::Choice, "d", {"a", "b", "c", "d", "e"});
    Parameter& notes = module.text("Notes", GuiType::Textarea, "first line\nsecond line");
    Parameter& on = module.flag("On", GuiType::Checkbox, false);
    Parameter& knob = module.number("Knob", GuiType::Knob, 0.0);
    Parameter& shown = module.text("Shown", GuiType::Label, "a");
    Parameter& gate = module.flag("Gate", GuiType::GateLed, false);
    GUIGeneric* panel = open();
    ASSERT_NE(panel, nullptr);

    auto* slider = control<wxSlider>(*panel, steps);
    // On a scale of 0 to 255 several positions stand for the same integer: 80 * 10 / 255 is about
    // 3.1, so 3. Converting 3 back gives 76, and a refresh that wrote it would make the slider
    // jump under the user's hand.
    slider->SetValue(80);
    panel->refreshParameters({steps.getId()});
    EXPECT_EQ(slider->GetValue(), 80) << "80 stands for 3 already";
    module.setParameterInt(&steps, 9);
    panel->refreshParameters({steps.getId()});
    EXPECT_EQ(slider->GetValue(), int(steps.toNormalized() * 255));
    EXPECT_EQ(panel->valueBoxOf(steps.getId())->GetValue(), "9");
    EXPECT_EQ(window->statusText().utf8_string().rfind("Steps: ", 0), 0u);

    // Without "b" and "e" the entry "d" moves from index 3 to 2, so the list has to be refilled
    // before the selection is set; selecting index 3 in the old list would no longer fit.
    words.removeChoice("b");
    words.removeChoice("e");
    // Set again after the removals, so the test does not rest on what removing a choice does to
    // the value.
    words.setValue(std::string("d"));
    panel->refreshParameters({words.getId()});
    auto* list = control<wxChoice>(*panel, words);
    ASSERT_EQ(list->GetCount(), 3u);
    EXPECT_EQ(list->GetString(0), "a");
    EXPECT_EQ(list->GetString(1), "c");
    EXPECT_EQ(list->GetString(2), "d");
    EXPECT_EQ(list->GetSelection(), 2);

    auto* box = control<wxTextCtrl>(*panel, notes);
    // The caret stands before the part that changes, so position 5 means the same place in the old
    // and the new text.
    box->SetInsertionPoint(5);
    notes.setValue(std::string("first line\nsecond line, longer"));
    panel->refreshParameters({notes.getId()});
    EXPECT_EQ(box->GetValue(), "first line\nsecond line, longer");
    EXPECT_EQ(box->GetInsertionPoint(), 5) << "the caret stays";

    on.setValue(true);
    knob.setValue(1.0);
    shown.setValue(std::string("changed"));
    gate.setValue(true);
    // The counter is compared with its value at this point, because earlier refreshes have already
    // raised it.
    const size_t before = panel->refreshedControls();
    panel->refreshParameters({on.getId()});
    EXPECT_EQ(panel->refreshedControls(), before + 1) << "one id touches one control";
    EXPECT_TRUE(control<wxCheckBox>(*panel, on)->GetValue());
    // Three known ids and one that belongs to no parameter: the count rises by three more, to
    // before + 4, and the unknown id is passed over.
    panel->refreshParameters({knob.getId(), shown.getId(), gate.getId(), 12345});
    EXPECT_EQ(panel->refreshedControls(), before + 4);
    EXPECT_EQ(control<ZKnob>(*panel, knob)->getValue(), 255);
    EXPECT_EQ(control<StaticText>(*panel, shown)->GetLabel(), "changed");
    EXPECT_TRUE(control<LED2>(*panel, gate)->isLit());

    // A refresh carries the enabled state as well as the value.
    on.setEnabled(false);
    panel->refreshParameters({on.getId()});
    EXPECT_FALSE(control<wxCheckBox>(*panel, on)->IsEnabled());
}

// Uses the real pointer instead of sent events, so the slider's own dragging is part of what is
// tested.
TEST_F(GenericPanel, ADraggedSliderUpdatesItsBoxAndTheStatusLine)
{
    Parameter& level = module.number("Level", GuiType::Slider, 0.0, 0.0, 1.0, 2);
    GUIGeneric* panel = open();
    ASSERT_NE(panel, nullptr);
    // The window needs a known size and has to lie on top with the focus, or the simulated pointer
    // could hit something else.
    window->SetSize(wxSize(500, 300));
    window->Raise();
    settle();
    focusWindow(*window);
    auto* slider = control<wxSlider>(*panel, level);
    const wxRect rect = slider->GetScreenRect();
    wxUIActionSimulator mouse;
    // With the value at 0 the thumb stands at the left end; 8 pixels in from the edge puts the
    // press on it.
    mouse.MouseMove(wxPoint(rect.GetLeft() + 8, rect.GetTop() + rect.GetHeight() / 2));
    pumpEvents(50);
    mouse.MouseDown();
    pumpEvents(50);
    // Ten steps of a twentieth of the usable width end near the middle. For a slider 216 pixels
    // wide that is 10 pixels a step and 100 in all.
    for (int step = 1; step <= 10; ++step)
    {
        mouse.MouseMove(wxPoint(rect.GetLeft() + 8 + step * (rect.GetWidth() - 16) / 20,
                                rect.GetTop() + rect.GetHeight() / 2));
        pumpEvents(20);
    }
    mouse.MouseUp();
    // Pointer events arrive through the X server with a delay, so the result is waited for. The
    // bounds 0.2 and 0.9 are wide because the exact position depends on how the toolkit draws the
    // thumb.
    EXPECT_TRUE(pumpUntil([&] { return number(level) > 0.2; })) << number(level);
    EXPECT_LT(number(level), 0.9);
    EXPECT_EQ(panel->valueBoxOf(level.getId())->GetValue().utf8_string(),
              [&]
              {
                  std::string text;
                  level.getValue(text);
                  return text;
              }());
    EXPECT_EQ(window->statusText().utf8_string().rfind("Level: ", 0), 0u) << window->statusText();
}

// The desktop's opener on PATH: it appends its argument count and first
// argument to a file, one line a call.
class PanelLinkOpener
{
public:
    // The members are initialized in the order of their declaration: the folder comes first
    // because the other three are built from its path. The folder's bin goes in front of the old
    // PATH, so this script is found before an installed opener.
    PanelLinkOpener()
        : calls(folder.path() + "/calls"),
          script(folder.write("bin/xdg-open",
                              "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" + calls + "'\n")),
          path("PATH", folder.path() + "/bin:" + std::string(getenv("PATH") ? getenv("PATH") : ""))
    {
        // Without the execute permission the search along PATH would pass the script over.
        chmod(script.c_str(), 0755);
    }
    std::string recorded() const
    {
        // The file does not exist until the first call, so a missing file reads as an empty
        // record, meaning that nothing was opened.
        struct stat seen;
        return stat(calls.c_str(), &seen) == 0 ? readFile(calls) : std::string();
    }

    TempFolder folder;
    std::string calls;
    std::string script;
    // Declared last and so destroyed first, while the folder it names still exists.
    ScopedEnv path;
};

TEST_F(GenericPanel, ALeftClickOnALinkOpensItThroughTheDesktopAndARightClickDoesNot)
{
    // Made before anything is clicked, so that PATH already leads to the script when the panel
    // looks for the opener.
    PanelLinkOpener opener;
    const std::string link = "https://example.org/notes";
    Parameter& notes = module.text("Notes", GuiType::Textarea, "see " + link + " here");
    GUIGeneric* panel = open();
    ASSERT_NE(panel, nullptr);
    window->Raise();
    settle();
    focusWindow(*window);
    auto* box = control<wxTextCtrl>(*panel, notes);
    ASSERT_NE(box, nullptr);
    const wxPoint inside = box->PositionToCoords(long(std::string("see https://exa").size()));
    ASSERT_NE(inside, wxDefaultPosition);
    // The coordinates are those of the character's corner; the small offset moves the pointer onto
    // the character itself.
    const wxPoint at = box->ClientToScreen(inside + wxPoint(1, 4));
    wxUIActionSimulator mouse;
    mouse.MouseMove(at);
    pumpEvents(50);
    mouse.MouseClick(wxMOUSE_BTN_RIGHT);
    // Time for a wrongly started opener to write its line; checking at once would pass even then.
    pumpEvents(300);
    wxUIActionSimulator keys;
    // Closes a menu the right click may have brought up, which would otherwise swallow the left
    // click below.
    keys.Char(WXK_ESCAPE);
    pumpEvents(200);
    EXPECT_EQ(opener.recorded(), "") << "a right click opens nothing";
    mouse.MouseMove(at);
    pumpEvents(50);
    mouse.MouseClick();
    // The opener runs as a process of its own, so its line appears some time after the click.
    EXPECT_TRUE(pumpUntil([&] { return !opener.recorded().empty(); }, 3000));
    // One line means one call, and the 1 means one argument: the bare link, without the words
    // around it.
    EXPECT_EQ(opener.recorded(), "1|" + link + "\n");
}

// Beyond the last window id the window hands out, the rows keep their
// controls; those share one id and are bound to their parameters by the
// control itself: the user's changes, the parameter menu's lookup and the
// refreshes reach the right parameter.
TEST_F(GenericPanel, ControlsBeyondTheLastWindowIdAreBoundToTheirParametersByObject)
{
    Parameter& first = module.number("First", GuiType::Slider);
    Parameter& second = module.number("Second", GuiType::Slider, 0.25);
    Parameter& third = module.number("Third", GuiType::Knob, 0.75);
    Parameter& fourth = module.flag("Fourth", GuiType::Checkbox);
    // A plain frame, not the module's editor window: the panel is built directly so that the last
    // id can be set as low as 222. The frame owns the panel as its child.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "beyond");
    // Ids 221 and 222 for the first slider and its box; none after.
    auto* panel = new GUIGeneric(module, frame, 222);
    frame->Show();
    settle();
    ASSERT_EQ(panel->controlCount(), 4u);
    // The first slider was made while ids were left, so it keeps one of its own; the other three
    // share the common one.
    EXPECT_NE(panel->controlOf(first.getId()).controlId, GUIGeneric::unnumberedControlId);
    for (const Parameter* beyond : {&second, &third, &fourth})
        EXPECT_EQ(panel->controlOf(beyond->getId()).controlId, GUIGeneric::unnumberedControlId)
            << beyond->getName();

    auto* slider = control<Slider>(*panel, second);
    auto* knob = control<ZKnob>(*panel, third);
    auto* box = control<CheckBox>(*panel, fourth);
    ASSERT_TRUE(slider && knob && box);
    // The three unnumbered controls send events with the same id. An id lookup could not tell them
    // apart, so the change to Second must not reach Third.
    slider->SetValue(255);
    send(slider, wxEVT_SLIDER);
    EXPECT_DOUBLE_EQ(number(second), 1.0);
    EXPECT_DOUBLE_EQ(number(third), 0.75) << "another unnumbered control took the change";
    box->SetValue(true);
    send(box, wxEVT_CHECKBOX);
    bool on = false;
    fourth.getValue(on);
    EXPECT_TRUE(on);
    TextBox* value = panel->valueBoxOf(second.getId());
    ASSERT_NE(value, nullptr);
    typeInto(value, "0.5");
    EXPECT_DOUBLE_EQ(number(second), 0.5);
    // 0.5 * 255 is 127.5, cut to 127.
    EXPECT_EQ(slider->GetValue(), 127);

    EXPECT_EQ(panel->getParameterOfControl(*knob), &third);
    EXPECT_EQ(panel->getParameterOfControl(*slider), &second);
    // The shared id stands for several parameters, so looking it up gives null; the lookup by
    // object above is the one that works here.
    EXPECT_EQ(panel->getControlParameter(GUIGeneric::unnumberedControlId), nullptr);

    third.setValue(0.0);
    panel->refreshParameters({third.getId()});
    EXPECT_EQ(knob->getValue(), 0);
    // Destroy() leaves the deletion to the event loop. Pumping here lets the panel go while the
    // module it refers to is still alive.
    frame->Destroy();
    pumpEvents(20);
}

TEST_F(GenericPanel, RowsFarBelowTheViewAreShownWhenTheViewReachesThem)
{
    // 2048 switches: 128 blocks of 16 rows.
    std::vector<Parameter*> switches;
    for (int i = 0; i < 2048; ++i)
        switches.push_back(&module.flag("Switch " + std::to_string(i), GuiType::Checkbox));
    GUIGeneric* panel = open();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->controlCount(), 2048u);
    // Blocks out of view stay hidden at first, though all 2048 controls exist and can be looked
    // up.
    EXPECT_GT(panel->hiddenBlockCount(), 0u) << "every row was realized";
    auto* last = control<CheckBox>(*panel, *switches.back());
    ASSERT_NE(last, nullptr);
    EXPECT_FALSE(last->IsShownOnScreen());
    // Remembered so that the check after scrolling can show that the number of hidden blocks fell.
    const size_t hidden = panel->hiddenBlockCount();

    // The last row's room is kept: scrolled to the end, it shows there.
    wxScrolledWindow* rows = panel->scrolled();
    // Scroll() counts in scroll units, not pixels, hence the division by 10.
    rows->Scroll(0, rows->GetVirtualSize().y / 10);
    // The idle pass is called by hand instead of being waited for; the checks below come after it
    // has run and the events have settled.
    window->onGuiIdle(100.0);
    settle();
    EXPECT_TRUE(last->IsShownOnScreen());
    EXPECT_LT(panel->hiddenBlockCount(), hidden);
    // The control's parent is its block, whose position is relative to the scrolled window. It has
    // to fit the visible area as a whole, which fails if the room kept for the hidden blocks was
    // wrong.
    const wxRect view(rows->GetClientSize());
    EXPECT_TRUE(view.Contains(wxRect(last->GetParent()->GetPosition(), last->GetParent()->GetSize())))
        << "the last block lies off its place";
    // A control that was hidden at first still has to be bound to its parameter.
    last->SetValue(true);
    send(last, wxEVT_CHECKBOX);
    bool on = false;
    switches.back()->getValue(on);
    EXPECT_TRUE(on);
}

// Knobs in rows made tall by vertical sliders, at several column counts:
// each caption stands nearer its own knob than any other knob.
TEST_F(GenericPanel, EachKnobCaptionIsNearestItsOwnKnob)
{
    std::vector<Parameter*> knobs;
    for (int i = 0; i < 6; ++i)
    {
        // A fader goes in before Knob 0 and before Knob 3, so tall rows also hold knobs.
        if (i % 3 == 0)
            module.number("Fader " + std::to_string(i), GuiType::VerticalSlider);
        knobs.push_back(&module.number("Knob " + std::to_string(i), GuiType::Knob));
    }
    for (int columns : {1, 2, 4})
    {
        SCOPED_TRACE(std::to_string(columns) + " columns");
        // Set while no editor is open; the next open() lays the panel out with this count, which
        // is why the loop closes the window at its end.
        module.setColumns(columns);
        GUIGeneric* panel = open();
        ASSERT_NE(panel, nullptr);
        std::map<wxString, wxRect> captions;
        // Walks the whole window tree, because captions may lie several levels deep. Screen
        // rectangles make positions under different parents comparable.
        std::function<void(wxWindow*)> find = [&](wxWindow* parent)
        {
            for (wxWindow* child : parent->GetChildren())
            {
                if (auto* caption = dynamic_cast<StaticText*>(child))
                    captions[caption->GetLabel()] = caption->GetScreenRect();
                find(child);
            }
        };
        find(panel->scrolled());
        auto centre = [](const wxRect& rect)
        { return wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2); };
        auto distance = [](const wxPoint& a, const wxPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); };
        for (Parameter* own : knobs)
        {
            // Checked first, since operator[] on a missing caption would insert an empty rectangle
            // and the distances would mean nothing.
            ASSERT_EQ(captions.count(wxString(own->getName())), 1u) << own->getName();
            const wxPoint caption = centre(captions[wxString(own->getName())]);
            const double near = distance(caption, centre(control<ZKnob>(*panel, *own)->GetScreenRect()));
            // Compares each knob with the five others, 30 comparisons for one column count.
            for (Parameter* other : knobs)
                if (other != own)
                    EXPECT_LT(near,
                              distance(caption, centre(control<ZKnob>(*panel, *other)->GetScreenRect())))
                        << own->getName() << "'s caption is nearer " << other->getName();
        }
        module.closeGUI();
        pumpEvents(20);
    }
}

} // namespace
} // namespace zentor::test
