// The parameter properties, locked parameters and presets dialogs over one
// module: what each lists, what its buttons, double-clicks and drops do to
// its rows, and what OK, Cancel and the buttons that act at once write into
// the module and its presets. Each case starts from a fresh module.

#include "gui/dialogs/LockedParametersDialog.h"
#include "gui/dialogs/ParameterPropertiesDialog.h"
#include "gui/dialogs/PresetsDialogs.h"

#include "model/parameters/Parameter.h"
#include "model/parameters/Preset.h"
#include "support/TestModules.h"

#include "GuiFixtures.h"
#include "ModalScript.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zentor
{
namespace
{

using test::WhenModal;

// A number (current 0..1 of 0..10), a decibel one (current 0..1 of 0..2),
// an integer, a boolean, a text, a media-pool button and a built-in one.
class ToolsModule : public test::GainModule
{
public:
    ToolsModule()
    {
        // Number's own range is 0..10, but the next call narrows its current range to 0..1. The
        // gap lets tests tell a reset, which ends at 10, from an apply or an untouched maximum of
        // 1.
        number = add(new Parameter(this, 0, "Number", 0.5, GuiType::Slider, true, "", 2, 0.0, 10.0, 0.1,
                                   DisplayCurve::Linear, std::string()));
        number->setUserMax(1.0);
        decibel = add(new Parameter(this, 1, "Level", 0.5, GuiType::Slider, true, "", 2, 0.0, 2.0, 0.01,
                                    DisplayCurve::Gain, std::string()));
        decibel->setUserMax(1.0);
        integer = add(new Parameter(this, 2, "Steps", int32_t(3), GuiType::Slider, true, "", 0, 8,
                                    DisplayCurve::Linear));
        boolean = add(new Parameter(this, 3, "Switch", false, GuiType::Checkbox, true, DisplayCurve::Linear));
        add(new Parameter(this, 4, "Label", std::string("text"), GuiType::Textbox, true, "",
                          DisplayCurve::Linear));
        add(new Parameter(this, 5, "Media", 0.0, 8, true, "", 2, 0.0, 1.0, 0.1, DisplayCurve::Linear,
                          std::string()));
        add(new Parameter(this, -20, "Hidden", 0.0, GuiType::Slider, true, "", 2, 0.0, 1.0, 0.1,
                          DisplayCurve::Linear, std::string()));
    }

    // Ownership passes to the module through adoptParameter. The raw pointer handed back lets the
    // tests reach the parameter directly, and it must not be used once the module is gone.
    Parameter* add(Parameter* parameter)
    {
        adoptParameter(std::unique_ptr<Parameter>(parameter));
        return parameter;
    }

    // Counts the updates of each id before passing them on to the base class, so a test can check
    // how often one press of a button fires.
    void parameterUpdate(int32_t id, Parameter* parameter) override
    {
        ++updates[id];
        GainModule::parameterUpdate(id, parameter);
    }
    // Notes the index before the removal happens, so the recorded sequence is the order in which
    // the dialog asked for removals.
    int32_t removePreset(int32_t index) override
    {
        removed.push_back(index);
        return GainModule::removePreset(index);
    }
    void reorderPresets(const std::vector<int32_t>& order, const std::map<int32_t, bool>& readOnly) override
    {
        reordered.push_back(order);
        GainModule::reorderPresets(order, readOnly);
    }

    // Renames by index counted from 0, so it expects a module that has no presets yet. Called with
    // 5, it leaves presets A to E; a second call would rename the first ones instead of the new
    // ones.
    void addPresets(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            addPreset(false, false);
            renamePreset(i, std::string(1, char('A' + i)));
        }
    }
    // Joins the names into one string, so that order and content are compared together, as in
    // "ACE". This reads clearly because addPresets gives one-letter names.
    std::string presetNames()
    {
        std::string names;
        for (const auto& preset : getPresets())
            names += preset->name;
        return names;
    }

    Parameter* number;
    Parameter* decibel;
    Parameter* integer;
    Parameter* boolean;
    // Keyed by parameter id. Reading an id that was never updated through the index operator
    // inserts and yields 0, so a missing update shows up as a count of 0.
    std::map<int32_t, int> updates;
    std::vector<int32_t> removed;
    std::vector<std::vector<int32_t>> reordered;
};

void pressButton(wxDialog& dialog, int id)
{
    wxCommandEvent click(wxEVT_MENU, id);
    click.SetEventObject(dialog.FindWindow(id));
    dialog.GetEventHandler()->ProcessEvent(click);
}

// The cast is unchecked, so the id has to belong to a list control that exists in this dialog.
wxListCtrl& listIn(wxDialog& dialog, int id)
{
    return *static_cast<wxListCtrl*>(dialog.FindWindow(id));
}

std::vector<std::string> rowTextsOf(wxListCtrl& list, int column = 0)
{
    std::vector<std::string> texts;
    for (long row = 0; row < list.GetItemCount(); ++row)
        texts.push_back(list.GetItemText(row, column).utf8_string());
    return texts;
}

// Leaves exactly the given rows selected. The first loop clears the selected bit on each row,
// since setting a state on one row does not drop it from the others in a multiple-selection list.
void selectListRows(wxListCtrl& list, const std::vector<long>& rows)
{
    for (long row = 0; row < list.GetItemCount(); ++row)
        list.SetItemState(row, 0, wxLIST_STATE_SELECTED);
    for (long row : rows)
        list.SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

// --- Parameter properties ---

class PropertiesDialog : public ::testing::Test
{
protected:
    wxTextCtrl& field(int id) { return *static_cast<wxTextCtrl*>(dialog->FindWindow(id)); }
    std::string text(int id) { return field(id).GetValue().utf8_string(); }
    void select(long row) { selectListRows(listIn(*dialog, ParameterPropertiesDialog::listId), {row}); }
    // The three fields typed, then the button.
    void enter(const char* minimum, const char* maximum, const char* mutation, int button)
    {
        // ChangeValue, unlike SetValue, sends no text event, so the dialog sees the typed text
        // when the button is handled. A row has to be selected before this, because selecting one
        // fills the same fields.
        field(ParameterPropertiesDialog::minimumId).ChangeValue(minimum);
        field(ParameterPropertiesDialog::maximumId).ChangeValue(maximum);
        field(ParameterPropertiesDialog::mutationId).ChangeValue(mutation);
        pressButton(*dialog, button);
    }
    // Called by each test after it has prepared the module, so that presets, values and marks are
    // in place when the dialog is built.
    void open() { dialog = std::make_unique<ParameterPropertiesDialog>(nullptr, module); }

    // Declared before the dialog because the dialog is built on this module: members are destroyed
    // in reverse order, so the dialog goes first.
    ToolsModule module;
    std::unique_ptr<ParameterPropertiesDialog> dialog;
};

TEST_F(PropertiesDialog, ListsNumbersIntegersAndBooleansWithTheControlsOff)
{
    // The presets matter here: without them the buttons for all presets stay off even when a row
    // is selected.
    module.addPresets(3);
    open();
    EXPECT_EQ(rowTextsOf(listIn(*dialog, ParameterPropertiesDialog::listId)),
              (std::vector<std::string>{"Number", "Level", "Steps", "Switch"}));
    for (int id : {int(ParameterPropertiesDialog::minimumId), int(ParameterPropertiesDialog::maximumId),
                   int(ParameterPropertiesDialog::mutationId), int(ParameterPropertiesDialog::lockedId),
                   int(ParameterPropertiesDialog::applyId), int(ParameterPropertiesDialog::resetId),
                   int(ParameterPropertiesDialog::applyAllId), int(ParameterPropertiesDialog::resetAllId)})
        EXPECT_FALSE(dialog->FindWindow(id)->IsEnabled()) << id;
    select(2);
    EXPECT_EQ(dialog->selectedRow(), 2);
    EXPECT_TRUE(dialog->FindWindow(ParameterPropertiesDialog::applyAllId)->IsEnabled());
    // Bounds of an integer parameter are shown as decimals too, and the mutation factor is shown
    // as a percentage, so 0.1 reads "10.0".
    EXPECT_EQ(text(ParameterPropertiesDialog::minimumId), "0.0");
    EXPECT_EQ(text(ParameterPropertiesDialog::maximumId), "8.0");
    EXPECT_EQ(text(ParameterPropertiesDialog::mutationId), "10.0");
}

TEST_F(PropertiesDialog, DecibelBoundsShowAndTakeDecibels)
{
    open();
    select(1);
    // A gain of 0 has no finite decibel value, so the field shows -99999.0 for it. The maximum of
    // 1.0 shows as 20 * log10(1) = 0 dB.
    EXPECT_EQ(text(ParameterPropertiesDialog::minimumId), "-99999.0");
    EXPECT_EQ(text(ParameterPropertiesDialog::maximumId), "0.0");
    enter("-6", "12", "10", ParameterPropertiesDialog::applyId);
    // 12 dB is a gain of about 3.98, above the parameter's limit of 2.0, so the old maximum of 1.0
    // stays. The minimum of -6 dB, about 0.501, is taken all the same.
    EXPECT_DOUBLE_EQ(module.decibel->getUserMax(), 1.0);
    EXPECT_NEAR(module.decibel->getUserMin(), std::pow(10.0, -6.0 / 20.0), 1e-12);
}

TEST_F(PropertiesDialog, ApplyWritesWhatTheParameterTook)
{
    struct Case
    {
        const char* minimum;
        const char* maximum;
        const char* mutation;
        // Expected on the parameter and also in the presets. The factor is a fraction, while the
        // typed and shown mutation are percentages.
        double userMin, userMax, factor;
        const char* shownMin;
        const char* shownMax;
        const char* shownMutation;
    };
    // Each case starts from the range 0..1 and a factor of 0.1. A mutation of 250 is limited to
    // 100 percent and -5 to 0, a reversed pair comes out as 0.2..0.8, and text that is no number
    // leaves the old value. Whole values are shown with one decimal, 0.2 with six.
    const Case cases[] = {
        {"0", "1", "250", 0.0, 1.0, 1.0, "0.0", "1.0", "100.0"},
        {"0", "1", "-5", 0.0, 1.0, 0.0, "0.0", "1.0", "0.0"},
        {"0.8", "0.2", "10", 0.2, 0.8, 0.1, "0.200000", "0.800000", "10.0"},
        // The minimum 2 lies above the maximum 1 when it is set: refused.
        {"2", "3", "10", 0.0, 3.0, 0.1, "0.0", "3.0", "10.0"},
        {"x", "", "?", 0.0, 1.0, 0.1, "0.0", "1.0", "10.0"},
    };
    for (const Case& c : cases)
    {
        // A new module for each case, because the results depend on the range before the press.
        // The fourth case leaves a maximum of 3, which the last case would then keep instead of
        // the 1 it expects.
        ToolsModule fresh;
        fresh.addPresets(3);
        ParameterPropertiesDialog properties(nullptr, fresh);
        selectListRows(listIn(properties, ParameterPropertiesDialog::listId), {0});
        auto fieldOf = [&](int id) -> wxTextCtrl&
        { return *static_cast<wxTextCtrl*>(properties.FindWindow(id)); };
        fieldOf(ParameterPropertiesDialog::minimumId).ChangeValue(c.minimum);
        fieldOf(ParameterPropertiesDialog::maximumId).ChangeValue(c.maximum);
        fieldOf(ParameterPropertiesDialog::mutationId).ChangeValue(c.mutation);
        pressButton(properties, ParameterPropertiesDialog::applyAllId);
        SCOPED_TRACE(std::string(c.minimum) + " " + c.maximum + " " + c.mutation);
        EXPECT_DOUBLE_EQ(fresh.number->getUserMin(), c.userMin);
        EXPECT_DOUBLE_EQ(fresh.number->getUserMax(), c.userMax);
        EXPECT_DOUBLE_EQ(fresh.number->getMutationFactor(), c.factor);
        // After the press the fields show what the parameter holds, not what was typed: "250" has
        // become "100.0" and "x" has become "0.0".
        EXPECT_EQ(fieldOf(ParameterPropertiesDialog::minimumId).GetValue(), c.shownMin);
        EXPECT_EQ(fieldOf(ParameterPropertiesDialog::maximumId).GetValue(), c.shownMax);
        EXPECT_EQ(fieldOf(ParameterPropertiesDialog::mutationId).GetValue(), c.shownMutation);
        for (const auto& preset : fresh.getPresets())
        {
            // Preset values are looked up by parameter id, here 0 for Number. The lookup throws if
            // a preset has no entry for it, which fails the test.
            const PresetValue& entry = preset->values.at(0);
            // The presets have to receive the accepted values too. For a typed mutation of 250
            // that means a factor of 1.0 in all three presets.
            EXPECT_DOUBLE_EQ(entry.userMin, c.userMin);
            EXPECT_DOUBLE_EQ(entry.userMax, c.userMax);
            EXPECT_DOUBLE_EQ(entry.mutationFactor, c.factor);
        }
    }
}

TEST_F(PropertiesDialog, AValueOutsideTheNewRangeMovesAndFiresOnce)
{
    module.number->setValue(0.9);
    open();
    select(0);
    // Drops any updates counted during the setup, so that only those caused by the button remain.
    module.updates.clear();
    enter("0.2", "0.5", "10", ParameterPropertiesDialog::applyId);
    double value = 0.0;
    // 0.9 lies 0.875 of the way through 0.2..1, and the same place in 0.2..0.5 is 0.4625. Simply
    // limiting the value to the new maximum would give 0.5 and fail the check below.
    module.number->getValue(value);
    // At its place in 0.2..1 once the minimum moved, then in 0.2..0.5.
    EXPECT_NEAR(value, 0.2 + (0.9 - 0.2) / 0.8 * 0.3, 1e-9);
    // Both bounds change and the value is placed twice, yet only one update may reach the module.
    EXPECT_EQ(module.updates[0], 1);
}

TEST_F(PropertiesDialog, AWholeNumberOutsideTheNewRangeStaysWhole)
{
    // "Steps" 0..8 holds 7; the range becomes 0..5, where 7's place is 4.375.
    module.integer->setValue(int32_t(7));
    open();
    select(2);
    enter("0", "5", "10", ParameterPropertiesDialog::applyId);
    double value = 0.0;
    module.integer->getValue(value);
    // The rounding direction is left open: either 4 or 5 passes, but 4.375 does not.
    EXPECT_EQ(value, std::round(value)) << "a stepped value between its steps";
    EXPECT_GE(value, 0.0);
    EXPECT_LE(value, 5.0);
}

TEST_F(PropertiesDialog, LockAndResetAllPresets)
{
    // The module needs presets before the dialog is used, since both buttons pressed below act on
    // all of them.
    module.addPresets(3);
    // A preset whose minimum was once set keeps that mark.
    module.getPresets()[1]->values.at(0).hasUserMin = true;
    open();
    select(0);
    // Setting the box from code sends no event, so the lock can reach the parameter only if the
    // apply button reads the state of the box.
    static_cast<wxCheckBox*>(dialog->FindWindow(ParameterPropertiesDialog::lockedId))->SetValue(true);
    enter("0.2", "0.6", "30", ParameterPropertiesDialog::applyAllId);
    EXPECT_TRUE(module.number->isLockedForRandom());
    EXPECT_TRUE(module.getPresets()[2]->values.at(0).lockedForRandom);

    pressButton(*dialog, ParameterPropertiesDialog::resetAllId);
    EXPECT_DOUBLE_EQ(module.number->getUserMin(), 0.0);
    // Reset goes back to the parameter's full range 0..10, not to the 0..1 that the module's
    // constructor had narrowed it to.
    EXPECT_DOUBLE_EQ(module.number->getUserMax(), 10.0);
    EXPECT_FALSE(module.number->isLockedForRandom());
    EXPECT_EQ(text(ParameterPropertiesDialog::mutationId), "10.0");
    for (const auto& preset : module.getPresets())
    {
        const PresetValue& entry = preset->values.at(0);
        EXPECT_DOUBLE_EQ(entry.userMin, 0.0);
        EXPECT_DOUBLE_EQ(entry.userMax, 10.0);
        EXPECT_DOUBLE_EQ(entry.mutationFactor, 0.1);
        EXPECT_FALSE(entry.lockedForRandom);
        // Resetting writes the bounds into the entries but does not clear the marks that say a
        // bound was set. The preset marked by hand above keeps its minimum mark in the same way.
        EXPECT_TRUE(entry.hasUserMax);
    }
    EXPECT_TRUE(module.getPresets()[1]->values.at(0).hasUserMin);
}

TEST_F(PropertiesDialog, WithoutPresetsCancelKeepsWhatApplyDid)
{
    int result = 0;
    {
        ParameterPropertiesDialog properties(nullptr, module);
        // Has to exist before ShowModal, which does not return until the dialog closes. The steps
        // inside run while the dialog is shown and must end by closing it.
        WhenModal act(
            [&](wxDialog& shown)
            {
                selectListRows(listIn(shown, ParameterPropertiesDialog::listId), {2});
                // Row 2 is selected at this point, so it is the lack of presets that keeps these
                // two buttons off.
                EXPECT_FALSE(shown.FindWindow(ParameterPropertiesDialog::applyAllId)->IsEnabled());
                EXPECT_FALSE(shown.FindWindow(ParameterPropertiesDialog::resetAllId)->IsEnabled());
                static_cast<wxTextCtrl*>(shown.FindWindow(ParameterPropertiesDialog::maximumId))
                    ->ChangeValue("5");
                // Apply writes 5 into the module at once. The 6 typed afterwards is never applied,
                // so Cancel drops it, and the check at the end finds 5.
                pressButton(shown, ParameterPropertiesDialog::applyId);
                static_cast<wxTextCtrl*>(shown.FindWindow(ParameterPropertiesDialog::maximumId))
                    ->ChangeValue("6");
                pressButton(shown, wxID_CANCEL);
            });
        result = properties.ShowModal();
    }
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_DOUBLE_EQ(module.integer->getUserMax(), 5.0);
}

TEST_F(PropertiesDialog, AModuleDeletedWhileOpenEndsItAsCancel)
{
    // Allocated by hand because the steps below delete it while the dialog is open. Nothing else
    // may free it, and it must not be touched after that.
    auto* doomed = new ToolsModule;
    int result = 0;
    {
        ParameterPropertiesDialog properties(nullptr, *doomed);
        WhenModal act(
            [&](wxDialog& shown)
            {
                selectListRows(listIn(shown, ParameterPropertiesDialog::listId), {0});
                static_cast<wxTextCtrl*>(shown.FindWindow(ParameterPropertiesDialog::maximumId))
                    ->ChangeValue("0.5");
                delete doomed;
                // The row is selected and "0.5" is typed, so OK would have something to write.
                // With the module gone, the dialog must write nothing and return the Cancel
                // result.
                pressButton(shown, wxID_OK);
            });
        result = properties.ShowModal();
    }
    EXPECT_EQ(result, wxID_CANCEL);
}

// --- Locked parameters ---

// Eligible ids 3, 1 and 2, of which 2 is locked; a text, a media-pool
// button and a built-in one, each locked, never listed.
class LockedModule : public test::GainModule
{
public:
    LockedModule()
    {
        // Adopted out of id order on purpose: a tree sorted by id shows P1 before P3, while one in
        // the order of adoption would show P3 first.
        for (int32_t id : {3, 1, 2})
            adoptParameter(std::make_unique<Parameter>(this, id, "P" + std::to_string(id), 0.5,
                                                       GuiType::Slider, true, "", uint16_t(2), 0.0, 1.0, 0.1,
                                                       DisplayCurve::Linear, std::string()));
        adoptParameter(std::make_unique<Parameter>(this, 0, "Text", std::string("a"), GuiType::Textbox, true,
                                                   "", DisplayCurve::Linear));
        adoptParameter(std::make_unique<Parameter>(this, 4, "Media", 0.0, 8, true, "", uint16_t(2), 0.0, 1.0,
                                                   0.1, DisplayCurve::Linear, std::string()));
        // The text and the media parameter are locked as well, so the tests can check that they
        // stay out of the list and that no button unlocks them.
        for (int32_t id : {0, 2, 4})
            getParameter(id)->setLockedForRandom(true);
    }
    bool locked(int32_t id) { return getParameter(id)->isLockedForRandom(); }
};

// The dialog over a fresh module, with the user's moves.
struct LockedSetup
{
    LockedSetup() : dialog(nullptr, module) {}

    wxTreeCtrl& tree()
    {
        return *static_cast<wxTreeCtrl*>(dialog.FindWindow(LockedParametersDialog::treeId));
    }
    wxListCtrl& list() { return listIn(dialog, LockedParametersDialog::listId); }
    std::vector<std::string> treeTexts()
    {
        std::vector<std::string> texts;
        wxTreeItemIdValue cookie;
        const wxTreeItemId root = tree().GetRootItem();
        for (wxTreeItemId item = tree().GetFirstChild(root, cookie); item.IsOk();
             item = tree().GetNextChild(root, cookie))
            texts.push_back(tree().GetItemText(item).utf8_string());
        return texts;
    }
    // Searches only the top level below the root and returns an invalid item when the name is not
    // there, as after the parameter has moved to the list.
    wxTreeItemId item(const std::string& name)
    {
        wxTreeItemIdValue cookie;
        const wxTreeItemId root = tree().GetRootItem();
        for (wxTreeItemId child = tree().GetFirstChild(root, cookie); child.IsOk();
             child = tree().GetNextChild(root, cookie))
            if (tree().GetItemText(child) == name)
                return child;
        return {};
    }
    // Clears the old selection first, so that a following Add moves just the named item. The name
    // has to be in the tree at that time.
    void selectInTree(const std::string& name)
    {
        tree().UnselectAll();
        tree().SelectItem(item(name));
    }
    bool enabled(int id) { return dialog.FindWindow(id)->IsEnabled(); }
    void add(const std::string& name)
    {
        selectInTree(name);
        pressButton(dialog, LockedParametersDialog::addId);
    }
    // Takes the row's position, not the id. Newly locked parameters go to the end of the list, so
    // after adding P1 to a list holding P2, P1 is row 1.
    void removeRow(long row)
    {
        selectListRows(list(), {row});
        press(LockedParametersDialog::removeId);
    }
    void press(int id) { pressButton(dialog, id); }

    // Built before the dialog that refers to it and destroyed after it; swapping these two members
    // would break both.
    LockedModule module;
    LockedParametersDialog dialog;
};

// Inheriting the setup lets a test call its helpers directly, while the table test below can still
// create as many separate setups as it needs.
class LockedDialog : public ::testing::Test, public LockedSetup
{
};

TEST_F(LockedDialog, OpensWithTheUnlockedInTheTreeAndTheLockedInTheList)
{
    EXPECT_EQ(treeTexts(), (std::vector<std::string>{"P1", "P3"}));
    EXPECT_EQ(rowTextsOf(list()), (std::vector<std::string>{"P2"}));
    EXPECT_TRUE(enabled(LockedParametersDialog::addAllId));
    EXPECT_TRUE(enabled(LockedParametersDialog::removeAllId));
    // Add and Remove wait for a selection, whereas the buttons for all entries only need something
    // on the side they empty.
    EXPECT_FALSE(enabled(LockedParametersDialog::addId));
    EXPECT_FALSE(enabled(LockedParametersDialog::removeId));
}

TEST_F(LockedDialog, MovesKeepTheTreeInIdOrderAndTheListInAddedOrder)
{
    // Empties the list, which also turns off the button that removes everything. P2 returns
    // between P1 and P3, not at the end of the tree.
    removeRow(0);
    EXPECT_EQ(treeTexts(), (std::vector<std::string>{"P1", "P2", "P3"}));
    EXPECT_FALSE(enabled(LockedParametersDialog::removeAllId));
    add("P3");
    add("P1");
    EXPECT_EQ(rowTextsOf(list()), (std::vector<std::string>{"P3", "P1"}));
    EXPECT_EQ(treeTexts(), (std::vector<std::string>{"P2"}));
}

TEST_F(LockedDialog, OKWritesTheNetMovesAndCancelNothing)
{
    struct Case
    {
        const char* name;
        std::function<void(LockedSetup&)> moves;
        int button;
        std::map<int32_t, bool> locked;
    };
    // The first two cases move a parameter away and back, so OK must leave the locks as they were.
    // The last empties the list and adds P3, and Cancel must drop both moves, leaving only P2
    // locked.
    const Case cases[] = {
        {"removed and added back",
         [](LockedSetup& t)
         {
             t.removeRow(0);
             t.add("P2");
         },
         wxID_OK,
         {{1, false}, {2, true}, {3, false}}},
        {"added and removed",
         [](LockedSetup& t)
         {
             t.add("P1");
             t.removeRow(1);
         },
         wxID_OK,
         {{1, false}, {2, true}, {3, false}}},
        {"all added",
         [](LockedSetup& t) { t.press(LockedParametersDialog::addAllId); },
         wxID_OK,
         {{1, true}, {2, true}, {3, true}}},
        {"all removed",
         [](LockedSetup& t) { t.press(LockedParametersDialog::removeAllId); },
         wxID_OK,
         {{1, false}, {2, false}, {3, false}}},
        {"cancelled",
         [](LockedSetup& t)
         {
             t.press(LockedParametersDialog::removeAllId);
             t.add("P3");
         },
         wxID_CANCEL,
         {{1, false}, {2, true}, {3, false}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LockedSetup fresh;
        c.moves(fresh);
        fresh.press(c.button);
        for (const auto& [id, locked] : c.locked)
            EXPECT_EQ(fresh.module.locked(id), locked) << id;
        // Ids 0 and 4 are locked but never listed, so they must stay locked in each case, even
        // after removing all.
        EXPECT_TRUE(fresh.module.locked(0));
        EXPECT_TRUE(fresh.module.locked(4));
    }
}

TEST_F(LockedDialog, DoubleClicksMoveBothWaysWithoutExpanding)
{
    const wxTreeItemId p3 = item("P3");
    selectInTree("P3");
    // The event is built and sent by hand, so the handler runs without a real mouse.
    wxTreeEvent activated(wxEVT_TREE_ITEM_ACTIVATED, LockedParametersDialog::treeId);
    activated.SetEventObject(&tree());
    activated.SetItem(p3);
    tree().GetEventHandler()->ProcessEvent(activated);
    EXPECT_EQ(rowTextsOf(list()), (std::vector<std::string>{"P2", "P3"}));

    wxTreeEvent expanding(wxEVT_TREE_ITEM_EXPANDING, LockedParametersDialog::treeId);
    expanding.SetEventObject(&tree());
    expanding.SetItem(p3);
    tree().GetEventHandler()->ProcessEvent(expanding);
    // A double-click on a tree item can also expand it, so the dialog has to veto the expansion.
    EXPECT_FALSE(expanding.IsAllowed());

    selectListRows(list(), {0});
    // The event carries no row number, so the row to move comes from the selection made just
    // before: row 0, which is P2.
    wxListEvent rowActivated(wxEVT_LIST_ITEM_ACTIVATED, LockedParametersDialog::listId);
    rowActivated.SetEventObject(&list());
    list().GetEventHandler()->ProcessEvent(rowActivated);
    EXPECT_EQ(rowTextsOf(list()), (std::vector<std::string>{"P3"}));
    EXPECT_EQ(treeTexts(), (std::vector<std::string>{"P1", "P2"}));
}

TEST_F(LockedDialog, RandomizeLeavesWhatOKLocked)
{
    add("P3");
    pressButton(dialog, wxID_OK);
    std::map<int32_t, double> before;
    for (int32_t id : {1, 2, 3})
        module.getParameter(id)->getValue(before[id]);
    bool moved = false;
    // One round could leave the unlocked P1 at its old value by chance, so it only has to differ
    // once in a hundred rounds. P2 and P3 are compared with their starting values after the last
    // round.
    for (int i = 0; i < 100; ++i)
    {
        module.randomizeParameters();
        double value = 0.0;
        module.getParameter(1)->getValue(value);
        moved = moved || value != before[1];
    }
    EXPECT_TRUE(moved);
    for (int32_t id : {2, 3})
    {
        double value = 0.0;
        module.getParameter(id)->getValue(value);
        EXPECT_EQ(value, before[id]) << id;
    }
}

// --- Presets ---

class PresetsDialogs : public ::testing::Test
{
protected:
    PresetsDialogs() { module.addPresets(5); }
    ToolsModule module;
};

TEST_F(PresetsDialogs, DeleteRemovesFromTheLargestIndexAndCancelNothing)
{
    {
        DeletePresetsDialog cancelled(nullptr, module);
        selectListRows(listIn(cancelled, DeletePresetsDialog::listId), {1, 3});
        pressButton(cancelled, DeletePresetsDialog::deleteId);
        // The rows disappear from the dialog's list at once, but the module keeps all five presets
        // until OK.
        EXPECT_EQ(rowTextsOf(listIn(cancelled, DeletePresetsDialog::listId)),
                  (std::vector<std::string>{"A", "C", "E"}));
        pressButton(cancelled, wxID_CANCEL);
    }
    EXPECT_EQ(module.presetNames(), "ABCDE");
    DeletePresetsDialog dialog(nullptr, module);
    selectListRows(listIn(dialog, DeletePresetsDialog::listId), {1, 3});
    pressButton(dialog, DeletePresetsDialog::deleteId);
    pressButton(dialog, wxID_OK);
    // Removing index 3 first leaves index 1 valid. The other way round, removing B would shift D
    // to index 2, and index 3 would then delete E.
    EXPECT_EQ(module.removed, (std::vector<int32_t>{3, 1}));
    EXPECT_EQ(module.presetNames(), "ACE");
}

TEST_F(PresetsDialogs, DropsReorderOnlyForWellFormedText)
{
    struct Case
    {
        const char* text;
        const char* rows;
        // Dropped on this row's upper or lower quarter.
        long row = 0;
        bool upper = true;
    };
    // Text without number pairs, an index past the five rows, a number too large for an integer
    // and a missing second number all leave the order alone. On row 0 the upper part puts the
    // preset first and the lower part puts A behind B. On row 2 both parts give the same result,
    // with A behind D.
    const Case cases[] = {
        {"0,2-1,0-", "ACBDE"},       {"abc", "ABCDE"},           {"1,9-", "ABCDE"},
        {"99999999999,1-", "ABCDE"}, {"1,-", "ABCDE"},           {"3,3-", "DABCE"},
        {"0,0-", "BCDAE", 2, false}, {"0,0-", "BCDAE", 2, true}, {"0,0-", "BCDEA", 4, true},
        {"0,0-", "BACDE", 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        ToolsModule module;
        module.addPresets(5);
        PresetsDialog dialog(nullptr, module);
        wxListCtrl& list = listIn(dialog, PresetsDialog::listId);
        wxRect target;
        ASSERT_TRUE(list.GetItemRect(c.row, target));
        // A quarter and three quarters of the height fall clearly in the upper and lower half of
        // the row, away from the edges and the middle.
        dialog.dropPresets(target.x + 2, target.y + (c.upper ? target.height / 4 : target.height * 3 / 4),
                           c.text);
        std::string rows;
        for (const std::string& name : rowTextsOf(list))
            rows += name;
        EXPECT_EQ(rows, c.rows);
        pressButton(dialog, wxID_OK);
        // OK passes on the order exactly once, even when the drop was refused and nothing moved.
        // This is an ASSERT because the loop below reads the first entry.
        ASSERT_EQ(module.reordered.size(), 1u);
        std::string order;
        // Each entry is the old index of the preset now at that place. With D moved to the top the
        // order is 3, 0, 1, 2, 4, which reads "DABCE".
        for (int32_t index : module.reordered[0])
            order += char('A' + index);
        EXPECT_EQ(order, c.rows);
    }
}

TEST_F(PresetsDialogs, DragTextToggleAndCancel)
{
    // Set before the dialog is built, so that its second column starts with an X for B.
    module.getPresets()[1]->readOnly = true;
    {
        PresetsDialog dialog(nullptr, module);
        wxListCtrl& list = listIn(dialog, PresetsDialog::listId);
        EXPECT_EQ(rowTextsOf(list, 1), (std::vector<std::string>{"", "X", "", "", ""}));
        selectListRows(list, {1, 3});
        EXPECT_EQ(dialog.dragText(), "1,1-3,3-");
        // Asking for the drag text also clears the selection, which is why the row is selected
        // again before the toggle.
        EXPECT_EQ(list.GetSelectedItemCount(), 0);

        selectListRows(list, {1});
        pressButton(dialog, PresetsDialog::toggleId);
        EXPECT_EQ(rowTextsOf(list, 1)[1], "");
        pressButton(dialog, PresetsDialog::toggleId);
        EXPECT_EQ(rowTextsOf(list, 1)[1], "X");
        wxRect first;
        list.GetItemRect(0, first);
        // Drops E on the top edge of the first row, so the dialog holds a changed order when
        // Cancel is pressed. The checks below make sure that none of it reaches the module.
        dialog.dropPresets(first.x + 2, first.y + 1, "4,4-");
        pressButton(dialog, wxID_CANCEL);
    }
    EXPECT_TRUE(module.reordered.empty());
    EXPECT_EQ(module.presetNames(), "ABCDE");

    PresetsDialog dialog(nullptr, module);
    // One row is off and the other on. The toggle flips each by itself instead of giving both the
    // same state, so A becomes read-only and B stops being so once OK is pressed.
    selectListRows(listIn(dialog, PresetsDialog::listId), {0, 1});
    pressButton(dialog, PresetsDialog::toggleId);
    pressButton(dialog, wxID_OK);
    EXPECT_TRUE(module.getPresets()[0]->readOnly);
    EXPECT_FALSE(module.getPresets()[1]->readOnly);
}

} // namespace
} // namespace zentor
