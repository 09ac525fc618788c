// The module panels of their own in real editor windows: the bound fields of
// the clip and counter modules, the comment field with its links, and the
// MIDI monitor's check box, activity text and clear button.

#include "gui/panels/OwnPanels.h"
#include "gui/framework/GUIContainer.h"
#include "gui/panels/ClipPanel.h"
#include "gui/panels/CommentPanel.h"
#include "gui/panels/CounterPanel.h"
#include "gui/panels/MIDIMonitorPanel.h"
#include "gui/widgets/CheckBox.h"
#include "gui/widgets/TextBox.h"
#include "gui/widgets/ZButton.h"
#include "model/editors/EditorHost.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterUpdateCallback.h"
#include "modules/triggers/TrunelComment.h"

#include "GuiFixtures.h"
#include "support/ModuleBench.h"
#include "support/TempFolder.h"
#include "support/gui/FakeOpener.h"
#include "support/gui/GuiHarness.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace zentor
{
namespace
{

// Lets the editor windows build their panels through makeOwnPanel, so the tests go the same way as
// showGUI does. The last argument is not used.
class OwnPanelFactory : public ModulePanelFactory
{
public:
    ContainedGUI* createModulePanel(const std::string& panel, Trunel& module, wxWindow* window, int) override
    {
        return makeOwnPanel(panel, module, window);
    }
};

// Counts the updates fired for the note.
class CountingComment : public TrunelComment
{
public:
    // The base class handles the update first, and only those for the note's id are counted, so
    // tests can tell whether a panel wrote the note without being asked.
    void parameterUpdate(int32_t id, Parameter* parameter) override
    {
        TrunelComment::parameterUpdate(id, parameter);
        if (id == ParameterComment)
            ++noteUpdates;
    }
    int noteUpdates = 0;
};

// Installs the editor host and panel factory as process-wide pointers to its own members, so a
// test can open a real editor window with open(). Changes made on the module reach the fields when
// idle() is called. Tests close the editor before their bench goes out of scope.
class OwnPanels : public ::testing::Test
{
public:
    void SetUp() override
    {
        setEditorHost(&host);
        setModulePanelFactory(&panels);
    }
    void TearDown() override
    {
        // Window events still pending, such as those of a closed editor, run while the host and
        // factory are in place; both are withdrawn only afterwards.
        test::pumpEvents(20);
        setModulePanelFactory(nullptr);
        setEditorHost(nullptr);
    }

    // Opens the module's editor window; its panel, null when none.
    template <typename Panel> Panel* open(Trunel& module)
    {
        module.showGUI(nullptr);
        auto* editor = dynamic_cast<GUIContainer*>(module.getGUI());
        if (!editor)
            return nullptr;
        test::settle();
        test::pumpEvents(50);
        return dynamic_cast<Panel*>(editor->getPanel());
    }
    // Runs the editor's idle step directly instead of waiting for the toolkit to become idle.
    // Without an open editor it does nothing.
    static void idle(Trunel& module)
    {
        if (auto* editor = dynamic_cast<GUIContainer*>(module.getGUI()))
            editor->onGuiIdle(100.0);
    }
    // Enter in the field, as the toolkit sends it.
    static void enter(TextBox* field, const std::string& text)
    {
        // ChangeValue puts the text in without a text-changed event, so the field reacts to the
        // Enter event alone.
        field->ChangeValue(wxString::FromUTF8(text));
        wxCommandEvent event(wxEVT_TEXT_ENTER, field->GetId());
        event.SetEventObject(field);
        event.SetString(field->GetValue());
        field->GetEventHandler()->ProcessEvent(event);
    }

    ContainerEditorHost host{EditorWindowServices{}};
    OwnPanelFactory panels;
};

TEST_F(OwnPanels, EachModuleOpensItsOwnPanelUnderItsEditorWindowsIds)
{
    struct Row
    {
        const char* type;
        const char* panel;
        // How many controls the panel takes ids for, counted from 221: with 3 the expected ids are
        // 221, 222 and 223.
        int ids;
    };
    const Row rows[] = {
        {"com.zentor.Clip", "ClipGUI", 2},
        {"com.zentor.Counter", "CounterGUI", 2},
        {"com.zentor.Comment", "CommentGUI", 1},
        {"com.zentor.MIDIMonitor", "MIDIMonitorGUI", 3},
        {"com.zentor.MIDIMonitor2.Passthrough", "MIDIMonitorGUI", 3},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.type);
        test::ModuleBench bench(48000, 64);
        Trunel& module = bench.create(row.type);
        wxWindow* panel = nullptr;
        const std::string name = row.panel;
        if (name == "ClipGUI")
            panel = open<ClipGUI>(module);
        else if (name == "CounterGUI")
            panel = open<CounterGUI>(module);
        else if (name == "CommentGUI")
            panel = open<CommentGUI>(module);
        else
            panel = open<MIDIMonitorGUI>(module);
        ASSERT_NE(panel, nullptr) << "not the module's own panel";
        EXPECT_TRUE(panel->IsShownOnScreen());
        std::vector<int> ids;
        // Children with smaller ids are left out, among them those with the negative ids wxWidgets
        // assigns by itself. The rest must match in order as well as in number.
        for (wxWindow* child : panel->GetChildren())
            if (child->GetId() >= 221)
                ids.push_back(child->GetId());
        std::vector<int> expected;
        for (int i = 0; i < row.ids; ++i)
            expected.push_back(221 + i);
        EXPECT_EQ(ids, expected) << "ids reserved from the window, in creation order";
        EXPECT_GT(panel->GetSize().GetWidth(), 50);
        module.closeGUI();
    }
    test::ModuleBench bench(48000, 64);
    // A panel name that makeOwnPanel does not serve gives null.
    EXPECT_EQ(makeOwnPanel("EnvelopeGUI", bench.create("com.zentor.Clip"), nullptr), nullptr);
}

// Each row sets both bounds, types into one field and checks the stored value, the field's text
// and the report together. The bounds must stay strictly apart: with 0.25 and 2, typing 2 as the
// lower one is refused, while 1.999 is taken.
TEST_F(OwnPanels, BoundsAreTakenOnlyInOrderAndRefusalsShowTheBoundInThePanelsFormat)
{
    struct Row
    {
        const char* name;
        const char* type;
        double lower;
        double upper;
        BoundField field;
        const char* typed;
        // The edited bound afterwards, and its field's text.
        double value;
        // An accepted entry stays as typed, while a refused one is replaced by the old bound in
        // that field's own format: 0.25 comes back as "0.250000" in the lower field, 2 as "2.0" in
        // the upper.
        const char* shown;
    };
    const Row rows[] = {
        {"lower equal to upper", "com.zentor.Clip", 0.25, 2.0, BoundField::Lower, "2", 0.25, "0.250000"},
        {"lower just below", "com.zentor.Clip", 0.25, 2.0, BoundField::Lower, "1.999", 1.999, "1.999"},
        {"upper equal to lower", "com.zentor.Clip", 0.25, 2.0, BoundField::Upper, "0.25", 2.0, "2.0"},
        {"upper just above", "com.zentor.Clip", 0.25, 2.0, BoundField::Upper, "0.2501", 0.2501, "0.2501"},
        {"no number", "com.zentor.Clip", 0.25, 2.0, BoundField::Upper, "2x", 2.0, "2.0"},
        {"the double typed", "com.zentor.Clip", -1.0, 1.0, BoundField::Lower, "0.1", 0.1, "0.1"},
        {"beyond the range", "com.zentor.Clip", -1.0, 1.0, BoundField::Lower, "-1e300", -1.0, "-1.0"},
        {"counter min equal", "com.zentor.Counter", 1, 16, BoundField::Lower, "16", 1, "1"},
        {"counter min below", "com.zentor.Counter", 1, 16, BoundField::Lower, "15", 15, "15"},
        {"counter fraction", "com.zentor.Counter", 3, 16, BoundField::Lower, "3.5", 3, "3"},
        {"counter letters", "com.zentor.Counter", 3, 16, BoundField::Lower, "7a", 3, "3"},
        {"counter max equal", "com.zentor.Counter", 1, 16, BoundField::Upper, "1", 16, "16"},
        {"counter max above", "com.zentor.Counter", 1, 16, BoundField::Upper, "2", 2, "2"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        test::ModuleBench bench(48000, 64);
        Trunel& module = bench.create(row.type);
        // Parameter 0 is the lower bound and 1 the upper. Both are set before the panel opens, so
        // its fields start from them.
        bench.setParameter(0, row.lower);
        bench.setParameter(1, row.upper);
        auto* panel = open<BoundsPanel>(module);
        ASSERT_NE(panel, nullptr);
        ParameterUpdateCallback learn;
        panel->setParameterUpdateCallback(&learn);
        const int index = row.field == BoundField::Lower ? 0 : 1;
        TextBox* field = index == 0 ? panel->lowerField() : panel->upperField();
        enter(field, row.typed);
        double value = 0.0;
        module.getParameter(index)->getValue(value);
        // Within a few units of the last place: a bound set in single
        // precision (0.1 as 0.100000001490116) is not.
        EXPECT_DOUBLE_EQ(value, row.value);
        EXPECT_EQ(field->GetValue().utf8_string(), row.shown);
        // An entry counts as taken when the value has moved from the row's starting bound. A new
        // row whose accepted entry equals its starting bound would therefore be judged as refused.
        const bool taken = value != (index == 0 ? row.lower : row.upper);
        Parameter* edited = module.getParameter(index);
        EXPECT_EQ(learn.touchedParameter(), taken && edited->isExposed() ? edited : nullptr)
            << "a taken entry is reported, a refused one is not";
        // The callback is a local of this row, so the panel must let go of it before it is
        // destroyed.
        panel->setParameterUpdateCallback(nullptr);
        module.closeGUI();
    }
}

// Uses real mouse and keyboard input, because what is tested is that leaving the field takes the
// entry without Enter.
TEST_F(OwnPanels, ABoundTypedAndLeftIsTakenAndAChangeElsewhereShowsItsValueText)
{
    test::ModuleBench bench(48000, 64);
    Trunel& module = bench.create("com.zentor.Counter");
    auto* panel = open<CounterGUI>(module);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->lowerField()->GetValue(), "1");
    EXPECT_EQ(panel->upperField()->GetValue(), "16");
    test::focusWindow(*panel);
    wxUIActionSimulator input;
    input.MouseMove(test::screenCentre(panel->lowerField()));
    input.MouseClick();
    // Typing before the field has the focus would send the keys elsewhere, so the test stops here
    // if the focus does not arrive.
    ASSERT_TRUE(test::pumpUntil([&] { return wxWindow::FindFocus() == panel->lowerField(); }));
    // With the old text selected, "4" replaces the "1"; otherwise it would be added to it and give
    // another number.
    panel->lowerField()->SelectAll();
    input.Text("4");
    input.Char(WXK_TAB);
    int minimum = 0;
    EXPECT_TRUE(test::pumpUntil(
        [&]
        {
            module.getParameter(0)->getValue(minimum);
            return minimum == 4;
        }))
        << "leaving the field did not take 4";

    // Set on the module, past the panel, so the field learns of the 9 only in the idle step that
    // follows.
    module.setParameterDouble(module.getParameter(1), 9.0);
    idle(module);
    EXPECT_EQ(panel->upperField()->GetValue(), "9");
    EXPECT_EQ(panel->lowerField()->GetValue(), "4");
    module.closeGUI();
}

TEST_F(OwnPanels, TheCommentIsStoredAsTypedKeepsItsCaretOnRefreshAndIsNotRewrittenByItsPanel)
{
    test::ModuleBench bench(48000, 64);
    // The bench takes ownership and hands back the module under a more general type; the cast is
    // sound because this very object was passed in.
    auto& module = static_cast<CountingComment&>(bench.adopt(std::make_unique<CountingComment>()));
    Parameter* note = module.getParameter(0);
    // Set on the parameter itself, not through the module, so it adds nothing to noteUpdates and
    // the count below concerns the panel alone.
    note->setValue(std::string("first line\nsee http://example.org/a"));
    auto* panel = open<CommentGUI>(module);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->field()->GetValue().utf8_string(), "first line\nsee http://example.org/a");
    EXPECT_EQ(module.noteUpdates, 0) << "building the panel fired the note";

    // Typed at the end, stored with every key.
    test::focusWindow(*panel);
    wxUIActionSimulator input;
    input.MouseMove(test::screenCentre(panel->field()));
    input.MouseClick();
    ASSERT_TRUE(test::pumpUntil([&] { return wxWindow::FindFocus() == panel->field(); }));
    // The click left the caret wherever the mouse was; it is moved to the end so that the typed
    // text is appended.
    panel->field()->SetInsertionPointEnd();
    input.Text(" ok");
    EXPECT_TRUE(
        test::pumpUntil([&] { return note->getTextValue() == "first line\nsee http://example.org/a ok"; }))
        << note->getTextValue();
    // " ok" is three keys, each of which must store the note, so fewer than three updates would
    // mean that some were gathered up.
    EXPECT_GE(module.noteUpdates, 3);

    // A change from elsewhere keeps the caret at its character.
    panel->field()->SetInsertionPoint(4);
    module.setParameterText(note, "other text, longer than before");
    idle(module);
    EXPECT_EQ(panel->field()->GetValue().utf8_string(), "other text, longer than before");
    // Replacing a field's text normally moves the caret, so the refresh has to put it back at 4.
    // The new text is longer than that, so the position still exists.
    EXPECT_EQ(panel->field()->GetInsertionPoint(), 4);
    EXPECT_EQ(note->getTextValue(), "other text, longer than before") << "the refresh wrote the note back";
    module.closeGUI();

    // An empty note opens an empty field and is not touched.
    test::ModuleBench other(48000, 64);
    auto& blank = static_cast<CountingComment&>(other.adopt(std::make_unique<CountingComment>()));
    auto* blankPanel = open<CommentGUI>(blank);
    ASSERT_NE(blankPanel, nullptr);
    EXPECT_TRUE(blankPanel->field()->GetValue().empty());
    EXPECT_EQ(blank.noteUpdates, 0);
    blank.closeGUI();
}

TEST_F(OwnPanels, ALeftClickOnALinkOpensItThroughTheDesktopsOpenerAndARightClickDoesNot)
{
    // Made before the panel opens, so that links end up in its record and not in a real browser.
    test::FakeOpener opener;
    test::ModuleBench bench(48000, 64);
    Trunel& module = bench.create("com.zentor.Comment");
    module.getParameter(0)->setValue(std::string("see https://example.org/page now"));
    auto* panel = open<CommentGUI>(module);
    ASSERT_NE(panel, nullptr);
    TextBox* field = panel->field();
    test::focusWindow(*panel);
    test::pumpEvents(100);
    // The middle of the link's tenth character.
    const wxPoint at = field->PositionToCoords(4 + 10);
    // PositionToCoords gives wxDefaultPosition when it cannot place the character, and the clicks
    // would then land beside the link.
    ASSERT_NE(at, wxDefaultPosition);
    const wxPoint onLink = field->ClientToScreen(at + wxPoint(2, 6));
    wxUIActionSimulator input;
    input.MouseMove(onLink);
    test::pumpEvents(50);
    input.MouseClick(wxMOUSE_BTN_RIGHT);
    // That nothing opens can only be shown by waiting a fixed time; there is no condition to poll
    // for.
    test::pumpEvents(500);
    EXPECT_TRUE(opener.lines().empty()) << "a right click opened the link";
    // GTK's own menu of the field.
    input.Char(WXK_ESCAPE);
    test::pumpEvents(200);
    input.MouseMove(onLink);
    input.MouseClick();
    EXPECT_TRUE(test::pumpUntil([&] { return !opener.lines().empty(); }, 5000))
        << "the left click opened nothing";
    // Leaves time for a second opening to show up, so the comparison below proves that one click
    // opened the link once.
    test::pumpEvents(200);
    EXPECT_EQ(opener.lines(), std::vector<std::string>{"1|https://example.org/page"});
    module.closeGUI();
}

TEST_F(OwnPanels, TheMonitorFreezesClearsAndShowsTheNewestLines)
{
    test::ModuleBench bench(48000, 64);
    Trunel& module = bench.create("com.zentor.MIDIMonitor");
    auto* panel = open<MIDIMonitorGUI>(module);
    ASSERT_NE(panel, nullptr);
    ParameterUpdateCallback learn;
    panel->setParameterUpdateCallback(&learn);

    // The check box, clicked.
    wxUIActionSimulator input;
    test::focusWindow(*panel);
    input.MouseMove(test::screenCentre(panel->freezeBox()));
    input.MouseClick();
    bool frozen = false;
    // The click is handled later, in the event loop, so the parameter is polled until it turns
    // true.
    EXPECT_TRUE(test::pumpUntil(
        [&]
        {
            module.getParameter(0)->getValue(frozen);
            return frozen;
        }))
        << "the click did not freeze";
    EXPECT_TRUE(panel->freezeBox()->GetValue());

    // "Send command".
    input.MouseMove(test::screenCentre(panel->clearButton()));
    input.MouseClick();
    bool clear = false;
    EXPECT_TRUE(test::pumpUntil(
        [&]
        {
            module.getParameter(2)->getValue(clear);
            return clear;
        }))
        << "the button did not ask for a clear";

    // Unfrozen elsewhere: the box follows.
    module.setParameterBool(module.getParameter(0), false);
    idle(module);
    EXPECT_FALSE(panel->freezeBox()->GetValue());

    // Many lines: the field ends scrolled to the newest.
    std::string lines;
    // With "newest" this makes 201 lines, far more than the field shows at once, so it has to
    // scroll.
    for (int i = 0; i < 200; ++i)
        lines += "line " + std::to_string(i) + "\n";
    lines += "newest";
    module.setParameterText(module.getParameter(1), lines);
    idle(module);
    TextBox* field = panel->activityField();
    EXPECT_EQ(field->GetValue().utf8_string(), lines);
    EXPECT_EQ(field->GetInsertionPoint(), field->GetLastPosition());
    test::pumpEvents(200);
    const int height = field->GetClientSize().GetHeight();
    // The coordinates are relative to the field's visible area, so the newest line is in view when
    // its y lies from 0 up to, but not including, the height.
    const wxPoint newest = field->PositionToCoords(field->GetLastPosition());
    EXPECT_TRUE(newest.y >= 0 && newest.y < height) << "the newest line at " << newest.y << " of " << height;
    const wxPoint first = field->PositionToCoords(0);
    // A negative y lies above the top edge, which shows that the field really scrolled and did not
    // simply fit all the lines.
    EXPECT_LT(first.y, 0) << "the first line is still in view";

    // Cleared: an empty field.
    module.setParameterText(module.getParameter(1), "");
    idle(module);
    EXPECT_TRUE(field->GetValue().empty());
    // The callback is a local declared after the bench and so is destroyed before it; the panel
    // must drop its pointer first.
    panel->setParameterUpdateCallback(nullptr);
    module.closeGUI();
}

} // namespace
} // namespace zentor
