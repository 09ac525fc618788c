// The dialog base's keys with the program's own buttons and the toolkit's,
// and the entry dialogs, each run modally and answered through the X
// server's keys.

#include "gui/widgets/EntryDialogs.h"
#include "gui/framework/ParameterDialogs.h"
#include "gui/widgets/ZButton.h"

#include "GuiFixtures.h"
#include "ModalScript.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace zentor
{
namespace
{

using test::WhenModal;

// A dialog whose OK and Cancel are ZButtons, or plain toolkit buttons;
// the menu commands that reach it name their sender.
class ButtonsDialog : public ModalDialog
{
public:
    ButtonsDialog(bool ownOK, bool ownCancel) : ModalDialog(nullptr, wxID_ANY, "buttons")
    {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxTextCtrl(this, wxID_ANY, "text"));
        // The two arms have different pointer types, so one is cast to the common base to let the
        // conditional compile.
        ok = ownOK ? static_cast<wxWindow*>(new ZButton(this, wxID_OK, "OK", false))
                   : new wxButton(this, wxID_OK, "OK");
        cancel = ownCancel ? static_cast<wxWindow*>(new ZButton(this, wxID_CANCEL, "Cancel", false))
                           : new wxButton(this, wxID_CANCEL, "Cancel");
        row->Add(ok);
        row->Add(cancel);
        SetSizerAndFit(row);
        // A ZButton reports its press as a menu command. Ending the dialog with the command's id
        // makes ShowModal() return wxID_OK or wxID_CANCEL, as a toolkit button would.
        Bind(wxEVT_MENU,
             [this](wxCommandEvent& event)
             {
                 commands.push_back(event.GetId());
                 senders.push_back(static_cast<wxWindow*>(event.GetEventObject()));
                 EndModal(event.GetId());
             });
        Bind(wxEVT_BUTTON,
             [this](wxCommandEvent& event)
             {
                 clicks.push_back(event.GetId());
                 // Skipped so that the dialog's own handling still sees the click and closes it.
                 // This handler just counts.
                 event.Skip();
             });
    }

    wxWindow* ok = nullptr;
    wxWindow* cancel = nullptr;
    // Commands and senders are filled together, so the same index in both belongs to one command.
    std::vector<int> commands;
    std::vector<wxWindow*> senders;
    std::vector<int> clicks;
};

int runWithKey(wxDialog& dialog, int key)
{
    // ShowModal() blocks until the dialog ends, so the key press has to be arranged beforehand.
    // The object is named to keep it alive until the dialog has returned.
    WhenModal press(
        [key](wxDialog& shown)
        {
            test::focusWindow(shown);
            wxUIActionSimulator keys;
            keys.Char(key);
        });
    return dialog.ShowModal();
}

TEST(ModalDialogKeys, EnterAndEscapeWithTheProgramsButtonsAndTheToolkits)
{
    const struct
    {
        const char* what;
        bool ownOK;
        bool ownCancel;
        int key;
        int result;
        // Through the ZButton's menu command, else not.
        bool command;
    } cases[] = {
        {"Enter, own OK", true, true, WXK_RETURN, wxID_OK, true},
        {"keypad Enter, own OK", true, true, WXK_NUMPAD_ENTER, wxID_OK, true},
        {"Escape, own Cancel", true, true, WXK_ESCAPE, wxID_CANCEL, true},
        {"Enter, toolkit OK", false, false, WXK_RETURN, wxID_OK, false},
        {"Escape, toolkit Cancel", true, false, WXK_ESCAPE, wxID_CANCEL, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ButtonsDialog dialog(c.ownOK, c.ownCancel);
        EXPECT_EQ(c.result, runWithKey(dialog, c.key));
        // The result alone does not tell how the dialog was closed. The recorded command and its
        // sender show that the press came through the matching ZButton, and an empty list shows
        // that it did not.
        if (c.command)
        {
            EXPECT_EQ(std::vector<int>{c.result}, dialog.commands);
            ASSERT_EQ(1u, dialog.senders.size());
            EXPECT_EQ(c.result == wxID_OK ? dialog.ok : dialog.cancel, dialog.senders[0]);
        }
        else
        {
            EXPECT_TRUE(dialog.commands.empty());
        }
        if (!c.ownOK && c.key == WXK_RETURN)
        {
            EXPECT_EQ(std::vector<int>{wxID_OK}, dialog.clicks) << "one click of the toolkit's OK";
        }
    }
}

TEST(TextEntryDialogs, CancelKeepsTheInitialOrTheLastSetValue)
{
    TextEntryDialog initial(nullptr, "Name :", "Caption", "first");
    WhenModal typeThenEscape(
        [](wxDialog& shown)
        {
            test::focusWindow(shown);
            wxUIActionSimulator keys;
            keys.Text("typed");
            // Lets the typed text arrive in the field before Escape, so the cancel really has an
            // edit to throw away.
            test::pumpEvents(100);
            keys.Char(WXK_ESCAPE);
        });
    EXPECT_EQ(wxID_CANCEL, initial.ShowModal());
    EXPECT_EQ("first", initial.getValue());

    TextEntryDialog set(nullptr, "Name :", "Caption", "first");
    // Replaces the value given at construction as the one a cancel falls back to.
    set.setValue("second");
    EXPECT_EQ(wxID_CANCEL, runWithKey(set, WXK_ESCAPE));
    EXPECT_EQ("second", set.getValue());

    TextEntryDialog confirmed(nullptr, "Name :", "Caption", "first");
    EXPECT_EQ(wxID_OK, runWithKey(confirmed, WXK_RETURN));
    EXPECT_EQ("first", confirmed.getValue());
}

TEST(TextEntryDialogs, SeveralFields)
{
    MultipleTextEntryDialog dialog(nullptr, "Ranges", {"Low", "High"}, {"1", "2"});
    dialog.setValue(1, "20");
    // There are two fields, so index 2 is past the end. The set has no effect, and reading it
    // later gives an empty string just as index 99 does.
    dialog.setValue(2, "ignored");
    dialog.setFocusIndex(1);
    WhenModal type(
        [](wxDialog& shown)
        {
            test::focusWindow(shown);
            wxUIActionSimulator keys;
            // Typed over the selected "20" of the second field. Had the text not been selected,
            // the result would hold both numbers.
            keys.Text("30");
            test::pumpEvents(100);
            keys.Char(WXK_RETURN);
        });
    EXPECT_EQ(wxID_OK, dialog.ShowModal());
    EXPECT_EQ("1", dialog.getValue(0));
    EXPECT_EQ("30", dialog.getValue(1)) << "the focused field's text was selected";
    EXPECT_EQ("", dialog.getValue(2));
    EXPECT_EQ("", dialog.getValue(99));
    EXPECT_NE(nullptr, dialog.FindWindow(667));
}

// Runs the dialog with the text typed over the field's, then Enter; what
// the field showed selected first.
std::string typeInto(wxDialog& dialog, const std::string& text)
{
    std::string selected;
    WhenModal type(
        [&](wxDialog& shown)
        {
            test::focusWindow(shown);
            // If no text field has this id, the returned string stays empty, the same as for a
            // field with nothing selected.
            if (auto* field = dynamic_cast<wxTextCtrl*>(shown.FindWindow(666)))
                selected = field->GetStringSelection().utf8_string();
            wxUIActionSimulator keys;
            // Typing an empty text would press no key and leave the old value standing. Backspace
            // deletes the selected text, so the field is empty at Enter.
            if (text.empty())
                keys.Char(WXK_BACK);
            else
                keys.Text(text.c_str());
            test::pumpEvents(100);
            keys.Char(WXK_RETURN);
        });
    EXPECT_EQ(wxID_OK, dialog.ShowModal());
    return selected;
}

TEST(EntryDialogs, RenameShowsTheNameSelectedAndTypingReplacesIt)
{
    RenameDialog dialog(nullptr, "Oscillator 1");
    EXPECT_EQ("Rename", dialog.GetTitle());
    EXPECT_EQ("Oscillator 1", typeInto(dialog, "Lead"));
    EXPECT_EQ("Lead", dialog.getValue());

    // With nothing to start from there is nothing selected, and the typed text is the whole value.
    SelectedTextEntryDialog find(nullptr, "Name :", "Highlight trunel by name", "");
    EXPECT_EQ("", typeInto(find, "Osc"));
    EXPECT_EQ("Osc", find.getValue());
}

TEST(EntryDialogs, NumbersReadAtOK)
{
    const struct
    {
        double initial;
        const char* shown;
        const char* typed;
        double value;
    } doubles[] = {
        {0.5, "0.500000", "1,25", 1.25},
        {0.5, "0.500000", "2.5dB", 0.5},
        {0.5, "0.500000", "-3e2", -300.0},
        {1e-7, "9.9999999999999995e-08", "", 1e-7},
        {3.0, "3.0", "7", 7.0},
    };
    for (const auto& c : doubles)
    {
        SCOPED_TRACE(c.typed);
        SelectedDoubleEntryDialog dialog(nullptr, "gain", "Change value", c.initial);
        EXPECT_EQ(c.shown, typeInto(dialog, c.typed));
        EXPECT_EQ(c.value, dialog.getValue());
        // The qualified call reads the base's text, which still holds what was first shown even
        // though the number has changed.
        EXPECT_EQ(c.shown, dialog.TextEntryDialog::getValue()) << "the text result is left";
    }
    const struct
    {
        const char* typed;
        int value;
    } integers[] = {
        {"20", 20}, {"20x", 16}, {"", 16}, {"20 ", 16}, {" 20", 20}, {"-3", -3}, {"99999999999", INT_MAX}};
    for (const auto& c : integers)
    {
        SCOPED_TRACE(c.typed);
        SelectedIntegerEntryDialog dialog(nullptr, "Add Presets", "Number of presets", 16);
        EXPECT_EQ("16", typeInto(dialog, c.typed));
        EXPECT_EQ(c.value, dialog.getValue());
    }
}

TEST(EntryDialogs, TheProgramsSetValueAsksInTheNumberDialog)
{
    const struct
    {
        const char* typed;
        double entered;
    } cases[] = {{"7", 7.0}, {"loud", 2.5}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        std::string caption;
        std::string selected;
        // The dialog is made inside enterNumber(), so its caption and selected text can be read
        // just from within this callback.
        WhenModal type(
            [&](wxDialog& shown)
            {
                caption = shown.GetTitle().utf8_string();
                test::focusWindow(shown);
                if (auto* field = dynamic_cast<wxTextCtrl*>(shown.FindWindow(666)))
                    selected = field->GetStringSelection().utf8_string();
                wxUIActionSimulator keys;
                keys.Text(c.typed);
                test::pumpEvents(100);
                keys.Char(WXK_RETURN);
            });
        // Starts at a value neither row expects, so a result of 7 or 2.5 must have been written by
        // the call.
        double entered = 0.0;
        // True for "loud" as well: the dialog was confirmed with Enter, and the unreadable text
        // gives 2.5 back.
        EXPECT_TRUE(parameterDialogRunner().enterNumber("gain", "Change value", 2.5, entered));
        EXPECT_EQ("Change value", caption);
        EXPECT_EQ("2.500000", selected);
        EXPECT_EQ(c.entered, entered) << "no number gives the initial one back";
    }
}

} // namespace
} // namespace zentor
