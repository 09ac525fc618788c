// Bound controls, text fields and labels under the X server's own pointer
// and keys: the parameter menu of a real right click, leaving a text box,
// and renaming a label by a double-click.

#include "gui/widgets/StaticText.h"
#include "gui/widgets/TextBox.h"

#include "GuiFixtures.h"
#include "ModalScript.h"
#include "ParameterControls.h"
#include "ParameterFakes.h"

#include "model/parameters/ParameterPool.h"

#include <gtest/gtest.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace zentor
{
namespace
{

using test::BoundParameters;
using test::controlKinds;
using test::RecordingSource;
using test::ShownFrame;
using Log = std::vector<std::string>;

// A right click on the control, then "Reset to default value" chosen in
// the menu with the keys once it is open; whether the menu stayed open
// until then.
bool resetThroughTheMenu(wxWindow* control, size_t entries)
{
    bool opened = false;
    // Set when the menu closes before the script has chosen an entry; the choice then never
    // counts.
    bool closedEarly = false;
    bool chosen = false;
    control->Bind(wxEVT_MENU_OPEN,
                  [&](wxMenuEvent& event)
                  {
                      opened = true;
                      // Skipped so that other handlers of the menu events still run.
                      event.Skip();
                  });
    control->Bind(wxEVT_MENU_CLOSE,
                  [&](wxMenuEvent& event)
                  {
                      closedEarly = closedEarly || !chosen;
                      event.Skip();
                  });
    // Set up before the click, because a popup menu runs its own event loop until it closes: the
    // keys have to come from something that runs inside that loop.
    test::WhenFlag choose(opened,
                          [&]
                          {
                              // A moment for the release of the click to reach the menu.
                              test::pumpEvents(300);
                              wxUIActionSimulator keys;
                              // "Reset to default value" is the second entry of the
                              // knob and slider menu, the first of the others.
                              for (size_t i = 0; i < (entries == 5 ? 2u : 1u); ++i)
                              {
                                  // No entry is highlighted when the menu opens, so reaching the
                                  // n-th entry takes n presses of Down.
                                  keys.Char(WXK_DOWN);
                                  test::pumpEvents(50);
                              }
                              // Set before Return is pressed, since Return itself closes the menu
                              // and that close must not count as early. If the menu is already
                              // gone, this stays false.
                              chosen = !closedEarly;
                              keys.Char(WXK_RETURN);
                          });
    wxUIActionSimulator mouse;
    mouse.MouseMove(test::screenCentre(control));
    test::pumpEvents(50);
    mouse.MouseClick(wxMOUSE_BTN_RIGHT);
    test::pumpUntil([&] { return choose.ran(); }, 3000);
    // Leaves time for the chosen command and the close event to arrive before the caller looks at
    // the parameter.
    test::pumpEvents(300);
    return opened && !closedEarly;
}

TEST(ParameterMenuInput, ARealRightClickResetsEachControlsParameterOnce)
{
    for (const test::ControlKind& kind : controlKinds())
        for (bool narrowed : {false, true})
        {
            SCOPED_TRACE(std::string(kind.name) + (narrowed ? ", default outside the range" : ""));
            RecordingSource module("M");
            Parameter* p = module.number(5, "p", 7.0, 0.0, 10.0, DisplayCurve::Linear, true, "4");
            // Raising the user minimum to 5 puts the default of 4 outside the range, so the reset
            // must leave the 7 in place and write nothing. Without it the value goes from 7 to 4.
            if (narrowed)
            {
                ASSERT_TRUE(p->setUserMin(5.0));
            }
            BoundParameters listener;
            listener.bound[300] = p;
            ShownFrame shown;
            wxWindow* control = kind.make(shown.panel, 300, &listener);
            control->Move(40, 40);
            test::settle();
            EXPECT_TRUE(resetThroughTheMenu(control, kind.entries)) << "the menu stayed open";
            double value = 0.0;
            p->getValue(value);
            EXPECT_EQ(narrowed ? 7.0 : 4.0, value);
            // Comparing the whole log shows that the reset happened exactly once; a second
            // delivery would add entries.
            EXPECT_EQ(narrowed ? Log{} : (Log{"setText p 4", "fire p"}), module.log);
        }
    // There is no fixture here whose TearDown would drop the shared pool.
    ParameterPool::destroy();
}

// Two fields; what reaches the panel from the first, in order.
class TextBoxInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without wxTE_PROCESS_ENTER the field would send no wxEVT_TEXT_ENTER.
        first = new TextBox(shown.panel, 340, "12", wxPoint(10, 10), wxSize(120, -1), wxTE_PROCESS_ENTER);
        second = new TextBox(shown.panel, 341, "", wxPoint(10, 60), wxSize(120, -1));
        // Bound on the panel rather than on the field, so the tests also show that the event
        // travels up to the parent. The second field's events arrive here too, hence the check of
        // the id.
        shown.panel->Bind(wxEVT_TEXTBOX_FOCUS_LOST,
                          [this](wxCommandEvent& event)
                          {
                              if (event.GetId() == 340)
                                  seen.push_back("lost " + event.GetString().utf8_string());
                          });
        shown.panel->Bind(wxEVT_TEXT_ENTER,
                          [this](wxCommandEvent& event)
                          {
                              if (event.GetId() == 340)
                                  seen.push_back("enter " + event.GetString().utf8_string());
                          });
        test::settle();
        wxUIActionSimulator mouse;
        mouse.MouseMove(test::screenCentre(first));
        mouse.MouseClick();
        // Focus arrives from the X server some time after the click. Keys sent before that would
        // go to another window.
        test::pumpUntil([&] { return wxWindow::FindFocus() == first; });
    }

    ShownFrame shown;
    // Both fields belong to the panel they were created on, so the fixture never deletes them.
    TextBox* first = nullptr;
    TextBox* second = nullptr;
    std::vector<std::string> seen;
    wxUIActionSimulator keys;
};

// Nothing is typed here, so whoever handles the focus loss must expect a value that equals the old
// one.
TEST_F(TextBoxInput, TabbingOutSendsTheUnchangedText)
{
    keys.Char(WXK_TAB);
    EXPECT_TRUE(test::pumpUntil([&] { return !seen.empty(); }));
    // Waits on after the first event so that an unwanted second one would show up in the list.
    test::pumpEvents(100);
    EXPECT_EQ(std::vector<std::string>{"lost 12"}, seen);
    EXPECT_EQ(second, wxWindow::FindFocus());
}

TEST_F(TextBoxInput, EnterThenAClickElsewhereDeliversTwice)
{
    // Selects the "12" so that the typed "42" replaces it instead of being added to it.
    first->SelectAll();
    keys.Text("42");
    keys.Char(WXK_RETURN);
    // Enter has to be seen before the click, otherwise the order of the two deliveries would be
    // left to chance.
    EXPECT_TRUE(test::pumpUntil([&] { return !seen.empty(); }));
    wxUIActionSimulator mouse;
    mouse.MouseMove(test::screenCentre(second));
    mouse.MouseClick();
    EXPECT_TRUE(test::pumpUntil([&] { return seen.size() >= 2; }));
    test::pumpEvents(100);
    // Enter does not use up the edit: leaving the field sends the same text again, so a handler of
    // both events gets 42 twice.
    EXPECT_EQ((std::vector<std::string>{"enter 42", "lost 42"}), seen);
}

class RecordingLabelListener : public ChangeableStaticTextListener
{
public:
    void textChanged(int windowId, const std::string& text) override
    {
        // The quotes make an empty text visible: the rename below reads as "350 ''".
        changes.push_back(std::to_string(windowId) + " '" + text + "'");
    }
    std::vector<std::string> changes;
};

TEST(ChangeableLabelInput, ARealDoubleClickRenamesToAnEmptyText)
{
    ShownFrame shown;
    RecordingLabelListener listener;
    auto* label = new ChangeableStaticText(shown.panel, 350, "Channel 1", &listener, wxPoint(20, 20));
    auto* plain = new ChangeableStaticText(shown.panel, 351, "Channel 2", nullptr, wxPoint(20, 60));
    test::settle();
    std::string title;
    std::string shownText;
    // Installed before the double-click so that it is ready when the rename dialog opens. It keeps
    // what it reads in the outer strings, which are checked after the dialog has closed.
    test::WhenModal erase(
        [&](wxDialog& dialog)
        {
            title = dialog.GetTitle().utf8_string();
            // Reads the selected part and not the whole value, so "Channel 1" proves that all of
            // it is preselected. If the window isn't a text field, the string stays empty and the
            // later check fails.
            if (auto* field = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(666)))
                shownText = field->GetStringSelection().utf8_string();
            // The text is selected: one key removes it.
            wxUIActionSimulator keys;
            keys.Char(WXK_BACK);
            // Lets the field handle the deletion before Return confirms the dialog.
            test::pumpEvents(100);
            keys.Char(WXK_RETURN);
        });
    wxUIActionSimulator mouse;
    mouse.MouseMove(test::screenCentre(label));
    test::pumpEvents(50);
    mouse.MouseDblClick();
    EXPECT_TRUE(test::pumpUntil([&] { return !listener.changes.empty(); }));
    EXPECT_EQ("Rename", title);
    EXPECT_EQ("Channel 1", shownText) << "the whole name preselected";
    // An empty text is accepted as a new name and is not treated as a cancelled rename.
    EXPECT_EQ("", label->GetLabelText().utf8_string());
    EXPECT_EQ(std::vector<std::string>{"350 ''"}, listener.changes);

    // Without a listener the label still changes.
    test::pumpEvents(600);
    // The old name is preselected here as well, so typing replaces "Channel 2" without deleting it
    // first.
    test::WhenModal type(
        [&](wxDialog&)
        {
            wxUIActionSimulator keys;
            keys.Text("Bass");
            test::pumpEvents(100);
            keys.Char(WXK_RETURN);
        });
    mouse.MouseMove(test::screenCentre(plain));
    test::pumpEvents(50);
    mouse.MouseDblClick();
    // This label was given a null listener, so the label's own text is the only sign that the
    // rename went through.
    EXPECT_TRUE(test::pumpUntil([&] { return plain->GetLabelText() == "Bass"; }));
}

} // namespace
} // namespace zentor
