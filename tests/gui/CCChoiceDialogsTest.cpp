// The MIDI device and controller type questions of a learn: what each shows
// from the kept types, what OK, a double-click and Cancel keep, a damaged
// kept type, and a device name with the settings file's group separator.

#include "gui/dialogs/CCChoiceDialogs.h"

#include "support/TempSettings.h"

#include "GuiFixtures.h"
#include "ModalScript.h"

#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/listbox.h>

#include <fstream>
#include <sstream>
#include <string>

namespace zentor
{
namespace
{

using test::WhenModal;

// Looks at direct children only and takes the first wxChoice, so the type control has to sit
// directly on the dialog. Null means there is none, which is what the device dialog test expects.
wxChoice* typesOf(wxWindow& window)
{
    for (wxWindow* child : window.GetChildren())
        if (auto* choice = dynamic_cast<wxChoice*>(child))
            return choice;
    return nullptr;
}

// The fallback text turns a missing type control into a readable mismatch in the comparison
// instead of a null dereference.
std::string shownType(wxWindow& window)
{
    wxChoice* types = typesOf(window);
    return types ? types->GetStringSelection().utf8_string() : "no choice";
}

// Searches by id through nested windows too. The result is null for a dialog without a list, and
// the scripts dereference it unchecked, so call it only for the dialogs that have one.
wxListBox* listOf(wxWindow& window)
{
    return dynamic_cast<wxListBox*>(window.FindWindow(CCChoiceId::list));
}

// What a user's selection of a list item sends.
void pickItem(wxListBox& list, int index, wxEventType type = wxEVT_LISTBOX)
{
    // SetSelection sends no event by itself, so the event is built by hand below. The selection is
    // set first so that a handler sees the same index whether it asks the control or the event.
    list.SetSelection(index);
    wxCommandEvent event(type, list.GetId());
    event.SetEventObject(&list);
    event.SetInt(index);
    list.GetEventHandler()->ProcessEvent(event);
}

// The index in the choice is also the stored type number: picking index 2 makes getCCType() answer
// 2 and the settings hold 2.
void pickType(wxWindow& window, int type)
{
    wxChoice* types = typesOf(window);
    types->SetSelection(type);
    wxCommandEvent event(wxEVT_CHOICE, types->GetId());
    event.SetEventObject(types);
    event.SetInt(type);
    types->GetEventHandler()->ProcessEvent(event);
}

// The event goes through the button's own handler and from there up to the dialog, as command
// events do. A failed ASSERT_NE leaves only this helper, not the test that called it.
void click(wxWindow& dialog, int id)
{
    wxWindow* button = dialog.FindWindow(id);
    ASSERT_NE(nullptr, button);
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

// The -1 survives when no type is stored, which tells "nothing kept" from a kept type 0. The
// "Fresh" case below relies on it.
int kept(const std::string& name)
{
    int32_t type = -1;
    Prefs::readInt(SettingsKeys::midiSourceDefaultCCTypeKey(name), &type);
    return type;
}

// Writes past the dialogs and without a range check, so a test can also plant a value that no
// dialog offers, such as 9.
void keep(const std::string& name, int type)
{
    Prefs::writeInt(SettingsKeys::midiSourceDefaultCCTypeKey(name), type);
}

wxArrayString names(std::initializer_list<const char*> list)
{
    wxArrayString array;
    for (const char* name : list)
        array.Add(name);
    return array;
}

// The three dialogs share one settings store and build on each other: the first leaves B at 2 and
// A at 1, the second reads that 2 back, the third must leave the 1 alone. Reordering the blocks
// changes the expected numbers.
TEST(CCChoiceDialogs, TheSourceAndTypeDialogShowsAndKeepsTheTypeOfTheSelectedSource)
{
    test::TempSettings settings;
    keep("B", 3);
    {
        SingleCCSourceChoiceDialog dialog(nullptr, names({"A", "B"}));
        EXPECT_EQ("Select MIDI device", dialog.GetTitle());
        std::vector<std::string> shown;
        // The script has to exist before ShowModal, which returns only once the dialog has closed.
        WhenModal script(
            [&](wxDialog& open)
            {
                shown.push_back(shownType(open));
                pickItem(*listOf(open), 1);
                shown.push_back(shownType(open));
                // Written while the dialog is open. The next selection of A shows type 1, although
                // A showed type 0 at the start, so the dialog reads the kept type at each
                // selection and not once at construction.
                keep("A", 1);
                pickItem(*listOf(open), 0);
                shown.push_back(shownType(open));
                pickItem(*listOf(open), 1);
                pickType(open, 2);
                EXPECT_EQ(3, kept("B")) << "nothing is written before OK";
                click(open, wxID_OK);
            });
        EXPECT_EQ(wxID_OK, dialog.ShowModal());
        // In order: A with nothing kept (type 0), B with 3, then A again after the 1 was written.
        EXPECT_EQ(
            (std::vector<std::string>{"Absolute (7 bit)", "Relative (MSB)", "Relative (2nd complement)"}),
            shown);
        EXPECT_EQ(1, dialog.getSelection());
        EXPECT_EQ(2, dialog.getCCType());
        EXPECT_EQ(2, kept("B"));
        EXPECT_EQ(1, kept("A")) << "B's only";
    }
    {
        SingleCCSourceChoiceDialog dialog(nullptr, names({"A", "B"}));
        WhenModal script(
            [](wxDialog& open)
            {
                // A plain selection comes before the double-click, as it does with a real mouse.
                // It loads B's kept type, which the double-click then confirms.
                pickItem(*listOf(open), 1);
                pickItem(*listOf(open), 1, wxEVT_LISTBOX_DCLICK);
            });
        EXPECT_EQ(wxID_OK, dialog.ShowModal()) << "a double-click confirms";
        EXPECT_EQ(1, dialog.getSelection());
        EXPECT_EQ(2, dialog.getCCType());
    }
    {
        SingleCCSourceChoiceDialog dialog(nullptr, names({"A", "B"}));
        WhenModal script(
            [](wxDialog& open)
            {
                pickType(open, 4);
                click(open, wxID_CANCEL);
            });
        EXPECT_EQ(wxID_CANCEL, dialog.ShowModal());
        // After Cancel both getters hold their "nothing confirmed" values, -1 and 0, although type
        // 4 was picked in the open dialog.
        EXPECT_EQ(-1, dialog.getSelection());
        EXPECT_EQ(0, dialog.getCCType());
        EXPECT_EQ(1, kept("A"));
    }
}

TEST(CCChoiceDialogs, TheDeviceDialogAnswersTheConfirmedIndex)
{
    test::TempSettings settings;
    // An item of -1 leaves the list untouched, so the first case proves that the first item is
    // already selected on opening. The result is both the button to click and the value ShowModal
    // must return.
    const struct
    {
        const char* what;
        int item;
        wxEventType how;
        int result;
        int selection;
    } cases[] = {
        {"first item, OK", -1, wxEVT_NULL, wxID_OK, 0},
        {"double-click on the second", 1, wxEVT_LISTBOX_DCLICK, wxID_OK, 1},
        {"Cancel", 1, wxEVT_LISTBOX, wxID_CANCEL, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SingleCCChoiceDialog dialog(nullptr, names({"Keys In", "Pads In"}));
        EXPECT_EQ(nullptr, typesOf(dialog));
        WhenModal script(
            [&](wxDialog& open)
            {
                if (c.item >= 0)
                    pickItem(*listOf(open), c.item, c.how);
                // A double-click closes the dialog by itself, so no button follows it.
                if (c.how != wxEVT_LISTBOX_DCLICK)
                    click(open, c.result);
            });
        EXPECT_EQ(c.result, dialog.ShowModal());
        EXPECT_EQ(c.selection, dialog.getSelection());
    }
}

TEST(CCChoiceDialogs, TheTypeDialogKeepsTheTypeOnlyAtOK)
{
    test::TempSettings settings;
    keep("At 4", 4);
    // No type has the number 9. The dialog falls back to the first one, and OK then overwrites the
    // 9 with 0.
    keep("Damaged", 9);
    // The type is what the dialog answers, keptAfter what the settings hold afterwards. "Fresh"
    // picks 3 and cancels: the answer is 0 and still no key exists, hence -1.
    const struct
    {
        const char* name;
        const char* shown;
        int pick;
        int button;
        int type;
        int keptAfter;
    } cases[] = {
        {"At 4", "Absolute (14 bit)", -1, wxID_OK, 4, 4},
        {"Fresh", "Absolute (7 bit)", 3, wxID_CANCEL, 0, -1},
        {"Damaged", "Absolute (7 bit)", -1, wxID_OK, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CCTypeChoiceDialog dialog(nullptr, c.name);
        EXPECT_EQ("Select CCType", dialog.GetTitle());
        std::string shown;
        WhenModal script(
            [&](wxDialog& open)
            {
                shown = shownType(open);
                if (c.pick >= 0)
                    pickType(open, c.pick);
                click(open, c.button);
            });
        EXPECT_EQ(c.button, dialog.ShowModal());
        EXPECT_EQ(c.shown, shown);
        EXPECT_EQ(c.type, dialog.getCCType());
        EXPECT_EQ(c.keptAfter, kept(c.name));
    }
}

TEST(CCChoiceDialogs, ADeviceNameWithASlashKeepsItsOwnKeyThroughARestart)
{
    test::TempSettings settings;
    {
        CCTypeChoiceDialog dialog(nullptr, "USB MIDI 1/2");
        WhenModal script(
            [](wxDialog& open)
            {
                pickType(open, 1);
                click(open, wxID_OK);
            });
        ASSERT_EQ(wxID_OK, dialog.ShowModal());
    }
    // This name differs from the first only in the direction of the slash. If the slash were
    // merely swapped for a backslash, both would share a key and the 3 would replace the 1.
    keep("USB MIDI 1\\2", 3);
    settings.reopen();
    EXPECT_EQ(1, readRememberedCCType("USB MIDI 1/2"));
    EXPECT_EQ(3, readRememberedCCType("USB MIDI 1\\2"));
    // The part before the slash is a different device and has nothing kept, so it reads as 0.
    EXPECT_EQ(0, readRememberedCCType("USB MIDI 1"));
    std::ifstream file(settings.userFile());
    std::stringstream text;
    text << file.rdbuf();
    // A group header that begins with the device name would mean its slash had been taken as a
    // separator.
    EXPECT_EQ(std::string::npos, text.str().find("[MIDICCSources.USB")) << "no group of its own:\n"
                                                                        << text.str();
    // Never shown: the constructor alone already selects the kept type.
    CCTypeChoiceDialog reopened(nullptr, "USB MIDI 1/2");
    EXPECT_EQ("Relative (2nd complement)", shownType(reopened));
}

} // namespace
} // namespace zentor
