// The group properties and polyphony dialogs over real groups: what they
// show when built, what their getters give back, and how they end, the
// buttons pressed while they run modally.

#include "app/documents/GroupPropertiesDialog.h"
#include "gui/dialogs/GroupConfigDialog.h"
#include "gui/dialogs/PolyphonyConfigDialog.h"
#include "gui/widgets/CheckBox.h"
#include "gui/widgets/Choice.h"
#include "gui/widgets/ZButton.h"

#include "engine_records/DSPInfo.h"
#include "model/groups/TrunelGroup.h"
#include "model/polyphony/PolyphonicTrunel.h"
#include "model/polyphony/VoiceCloner.h"
#include "support/NullContext.h"

#include "GuiFixtures.h"
#include "ModalScript.h"

#include <gtest/gtest.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zentor
{
namespace
{

using test::WhenModal;

// Walks the tree depth first, taking a parent before its children and siblings in creation order.
// The window passed in is not in the result, and the pointers stay owned by their parents, so they
// are good only while the dialog lives.
template <typename T> std::vector<T*> childrenOf(wxWindow* window)
{
    std::vector<T*> found;
    // A std::function rather than auto, because the lambda has to call itself by name.
    std::function<void(wxWindow*)> walk = [&](wxWindow* at)
    {
        for (wxWindow* child : at->GetChildren())
        {
            if (auto* typed = dynamic_cast<T*>(child))
                found.push_back(typed);
            walk(child);
        }
    };
    walk(window);
    return found;
}

// The window created right after the label with that text (its control).
template <typename T> std::vector<T*> controlsAfter(wxWindow* dialog, const std::string& label)
{
    std::vector<T*> found;
    std::function<void(wxWindow*)> walk = [&](wxWindow* at)
    {
        // Each recursion level has its own flag, so a label pairs only with a sibling. A label
        // that is its parent's last child yields nothing.
        bool next = false;
        for (wxWindow* child : at->GetChildren())
        {
            // If the window after the label is of another type it is skipped, not searched past,
            // so the result stays empty and callers using at(0) throw.
            if (next)
                if (auto* typed = dynamic_cast<T*>(child))
                    found.push_back(typed);
            // The match is on the whole label, including the trailing space in texts such as
            // "MIDI: ".
            next = child->GetLabel() == label;
            walk(child);
        }
    };
    walk(dialog);
    return found;
}

// Hands the command straight to the dialog's handler and returns once it is processed. No mouse or
// button state is involved, so a disabled button's command arrives too.
void press(wxDialog& dialog, int id)
{
    wxCommandEvent click(wxEVT_MENU, id);
    click.SetEventObject(dialog.FindWindow(id));
    dialog.GetEventHandler()->ProcessEvent(click);
}

class GroupDialogs : public ::testing::Test
{
protected:
    // The member order matters here: context takes the address of dsp, and root is initialised
    // with both. Destruction runs in reverse, so root goes while the two it was given still exist.
    GroupDialogs() : dsp(44100, 256, 512, 2, 0, false), context(&dsp) { root.init(&context, &dsp); }

    // A group inside the root with the counts in setChannels' order.
    std::unique_ptr<TrunelGroup> makeGroup(const std::array<int32_t, 8>& counts, const std::string& name = "")
    {
        // The parent argument makes this a nested group; one built without a parent counts as
        // top-level and its dialog shows the counts disabled.
        auto group = std::make_unique<TrunelGroup>(&root);
        // Named before it has a context, which would take the rename as an event.
        group->setName(name);
        group->init(&context, &dsp);
        // The order is in and out pairs by kind: samples, MIDI, frequencies, magnitudes. So {1, 2,
        // 0, 1, 3, 0, 1, 0} means inputs 1, 0, 3, 1 and outputs 2, 1, 0, 0.
        group->setChannels(counts[0], counts[1], counts[2], counts[3], counts[4], counts[5], counts[6],
                           counts[7]);
        return group;
    }

    DSPInfo dsp;
    test::NullContext context;
    TrunelGroup root;
};

// The counts read from a dialog, each vector in the order samples, MIDI, frequencies, magnitudes.
// One disabled spin is enough to make enabled false.
struct Shown
{
    std::vector<int> inputs;
    std::vector<int> outputs;
    bool enabled;
};

Shown shownCounts(GroupConfigDialog& dialog)
{
    Shown shown{{}, {}, true};
    auto* boxes = &shown.inputs;
    // The spins are looked up inside their own box, since the same four labels occur under both
    // "Inputs" and "Outputs".
    for (wxStaticBox* box : childrenOf<wxStaticBox>(&dialog))
    {
        if (box->GetLabel() != "Inputs" && box->GetLabel() != "Outputs")
            continue;
        boxes = box->GetLabel() == "Inputs" ? &shown.inputs : &shown.outputs;
        for (const char* label : {"Samples: ", "MIDI: ", "Frequencies: ", "Magnitudes: "})
        {
            std::vector<wxSpinCtrl*> spins = controlsAfter<wxSpinCtrl>(box, label);
            // A missing or doubled control gives back empty vectors, which cannot equal a row's
            // four numbers, so the caller's comparison fails instead of reading a wrong spin.
            if (spins.size() != 1)
                return {};
            boxes->push_back(spins[0]->GetValue());
            shown.enabled = shown.enabled && spins[0]->IsEnabled();
        }
    }
    return shown;
}

TEST_F(GroupDialogs, GroupPropertiesShowTheCountsByKindInTheirOrder)
{
    struct Row
    {
        const char* name;
        // A function rather than a finished group, so that each group is built inside the loop,
        // under its row's trace.
        std::function<std::unique_ptr<TrunelGroup>()> make;
        std::vector<int> inputs;
        std::vector<int> outputs;
        bool enabled;
    };
    const Row rows[] = {
        {"a new group: two samples and one MIDI each way, the others counted",
         [&]
         {
             auto group = std::make_unique<TrunelGroup>(&root);
             group->init(&context, &dsp);
             return group;
         },
         {2, 1, 0, 0},
         {2, 1, 0, 0},
         true},
        {"3 frequency and 1 magnitude inputs",
         [&] {
             return makeGroup({1, 2, 0, 1, 3, 0, 1, 0});
         },
         {1, 0, 3, 1},
         {2, 1, 0, 0},
         true},
        {"the top-level group: its counts, disabled",
         [&]
         {
             // No parent is passed, and that alone sets this row apart as the top-level group.
             auto top = std::make_unique<TrunelGroup>();
             top->init(&context, &dsp);
             top->setChannels(4, 2, 1, 0, 0, 0, 0, 0);
             return top;
         },
         {4, 1, 0, 0},
         {2, 0, 0, 0},
         false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::unique_ptr<TrunelGroup> group = row.make();
        // Declared after the group, so the dialog is destroyed before the group it refers to.
        GroupConfigDialog dialog(nullptr, *group);
        const Shown shown = shownCounts(dialog);
        EXPECT_EQ(shown.inputs, row.inputs);
        EXPECT_EQ(shown.outputs, row.outputs);
        EXPECT_EQ(shown.enabled, row.enabled);
    }
}

TEST_F(GroupDialogs, GroupPropertiesGiveBackTheTextsAndTheVersionAtOK)
{
    struct Row
    {
        uint16_t major;
        uint16_t minor;
        const char* shownMinor;
    };
    // The minor is compared as text as well as by value. 150 lies above wxSpinCtrl's default
    // maximum of 100, so that row passes only if the dialog sets a wider range.
    const Row rows[] = {{1, 10, "10"}, {1, 150, "150"}, {2, 0, "0"}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.shownMinor);
        std::unique_ptr<TrunelGroup> group = makeGroup({2, 2, 1, 0, 0, 0, 0, 0}, "Voice");
        group->setVersion(row.major, row.minor);
        group->setAuthor("someone");
        // The C++ literal holds a backslash followed by the letter t, not a tab, and the getter
        // has to return those two characters unchanged.
        group->setDisplayPath("Synths\\tPads");
        GroupConfigDialog dialog(nullptr, *group);
        EXPECT_EQ(controlsAfter<wxSpinCtrl>(&dialog, "Minor: ").at(0)->GetTextValue(), row.shownMinor);
        EXPECT_EQ(controlsAfter<wxSpinCtrl>(&dialog, "Major: ").at(0)->GetValue(), row.major);
        // Must be set up before ShowModal, which does not return until something ends the dialog.
        WhenModal ok([](wxDialog& shown) { press(shown, wxID_OK); });
        ASSERT_EQ(dialog.ShowModal(), wxID_OK);
        uint16_t major = 0;
        uint16_t minor = 0;
        dialog.getVersion(major, minor);
        EXPECT_EQ(major, row.major);
        EXPECT_EQ(minor, row.minor);
        EXPECT_EQ(dialog.getName(), "Voice");
        EXPECT_EQ(dialog.getAuthor(), "someone");
        EXPECT_EQ(dialog.getDisplayPath(), "Synths\\tPads");
    }
}

TEST_F(GroupDialogs, TheCountsReachThePortInItsOrder)
{
    std::unique_ptr<TrunelGroup> group = makeGroup({0, 0, 0, 0, 0, 0, 0, 0});
    GroupConfigDialog dialog(nullptr, *group);
    // Set in the shown order: samples, MIDI, frequencies, magnitudes in, then out.
    std::vector<wxSpinCtrl*> spins;
    // The outer loop fixes inputs before outputs, whatever order the dialog created its boxes in.
    for (const char* box : {"Inputs", "Outputs"})
        for (wxStaticBox* frame : childrenOf<wxStaticBox>(&dialog))
            if (frame->GetLabel() == box)
                for (const char* label : {"Samples: ", "MIDI: ", "Frequencies: ", "Magnitudes: "})
                    spins.push_back(controlsAfter<wxSpinCtrl>(frame, label).at(0));
    ASSERT_EQ(spins.size(), 8u);
    // Eight different values make any swap visible: samples in gets 1 and samples out gets 5, so
    // the interleaved result starts 1, 5 and goes on with MIDI as 2, 6.
    for (size_t i = 0; i < spins.size(); ++i)
        spins[i]->SetValue(int(i + 1));
    canvas::GroupProperties values;
    readDialogValues(dialog, values);
    // sample in/out, MIDI in/out, frequency in/out, magnitude in/out
    EXPECT_EQ(values.channelCounts, (std::array<int32_t, 8>{1, 5, 2, 6, 3, 7, 4, 8}));
}

TEST_F(GroupDialogs, TheGroupGoneAtOKEndsAsCancel)
{
    auto group = makeGroup({2, 2, 1, 0, 0, 0, 0, 0});
    GroupConfigDialog dialog(nullptr, *group);
    // Captures by reference because the script destroys the test's own group while the dialog is
    // running, before OK arrives.
    WhenModal ok(
        [&](wxDialog& shown)
        {
            group.reset();
            press(shown, wxID_OK);
        });
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
}

// Stands in for the real voice cloning: it ignores the group and context it is given and returns
// whatever make builds. It neither keeps nor deletes the returned pointer.
class OneVoiceCloner : public VoiceCloner
{
public:
    explicit OneVoiceCloner(std::function<TrunelGroup*()> make) : make(std::move(make)) {}
    TrunelGroup* cloneVoice(TrunelGroup&, TrunelContext*) override { return make(); }
    std::function<TrunelGroup*()> make;
};

// Borrowed pointers into one dialog, not to be used after it is destroyed.
struct PolyphonyControls
{
    wxSpinCtrl* voices;
    Choice* protection;
    Choice* stealing;
    CheckBox* retrigger;
    wxWindow* unpolyphonize;
};

PolyphonyControls polyphonyControls(wxDialog& dialog)
{
    // The initialisers follow the struct's field order. Protection and stealing have the same
    // type, so swapping them would still compile.
    return {controlsAfter<wxSpinCtrl>(&dialog, "Number of voices: ").at(0),
            controlsAfter<Choice>(&dialog, "Note protection: ").at(0),
            controlsAfter<Choice>(&dialog, "Stealing priority: ").at(0),
            controlsAfter<CheckBox>(&dialog, "Retrigger: ").at(0),
            dialog.FindWindow(PolyphonyConfigDialog::unpolyphonizeId)};
}

// wxSpinCtrl::SetValue sends no wxEVT_SPINCTRL, so the event is built and sent by hand. The value
// is set first, so a handler sees the same number in the control and in the event.
void setVoices(wxSpinCtrl* voices, int value)
{
    voices->SetValue(value);
    wxSpinEvent changed(wxEVT_SPINCTRL, voices->GetId());
    changed.SetEventObject(voices);
    changed.SetPosition(value);
    voices->GetEventHandler()->ProcessEvent(changed);
}

TEST_F(GroupDialogs, PolyphonyOpensWithTheModulesSettingsAndFollowsTheVoices)
{
    auto group = makeGroup({0, 2, 1, 0, 0, 0, 0, 0});
    {
        // This dialog lives in its own block so that it is gone before the group is released to
        // the polyphonic module below.
        PolyphonyConfigDialog dialog(nullptr, *group);
        PolyphonyControls shown = polyphonyControls(dialog);
        EXPECT_EQ(shown.voices->GetValue(), 12);
        EXPECT_EQ(shown.protection->GetStringSelection(), "None");
        EXPECT_EQ(shown.stealing->GetStringSelection(), "Arbitrary");
        EXPECT_FALSE(shown.retrigger->GetValue());
        EXPECT_FALSE(shown.retrigger->IsEnabled());
        EXPECT_FALSE(shown.unpolyphonize->IsEnabled());

        // Retrigger is available at one voice and disabled at four. The tick made in between
        // survives the disabling, and getRetrigger still reports it after OK.
        setVoices(shown.voices, 1);
        EXPECT_TRUE(shown.retrigger->IsEnabled());
        shown.retrigger->SetValue(true);
        setVoices(shown.voices, 4);
        EXPECT_FALSE(shown.retrigger->IsEnabled());
        WhenModal ok([](wxDialog& running) { press(running, wxID_OK); });
        ASSERT_EQ(dialog.ShowModal(), wxID_OK);
        EXPECT_EQ(dialog.getVoiceCount(), 4);
        EXPECT_TRUE(dialog.getRetrigger());
    }

    OneVoiceCloner cloner(
        [&]
        {
            auto* voice = new TrunelGroup();
            voice->init(&context, &dsp);
            voice->setChannels(0, 2, 1, 0, 0, 0, 0, 0);
            return voice;
        });
    // Installed just around the constructor and taken out again straight after, because the cloner
    // is a local and the installed pointer must not outlive it.
    VoiceCloner::install(&cloner);
    // release() gives the group up to the module, so the unique_ptr no longer deletes it.
    PolyphonicTrunel polyphonic(&context, group.release(), 1);
    VoiceCloner::install(nullptr);
    ASSERT_EQ(polyphonic.getVoiceCount(), 1u);
    PolyphonyConfigDialog dialog(nullptr, polyphonic);
    PolyphonyControls shown = polyphonyControls(dialog);
    EXPECT_EQ(shown.voices->GetValue(), 1);
    // Compares the selected index with the mode's number, so the choice's entries must be listed
    // in the order of the mode values.
    EXPECT_EQ(shown.protection->GetSelection(), polyphonic.getVoiceAllocationMode());
    EXPECT_EQ(shown.stealing->GetSelection(), polyphonic.getVoiceStealingMode());
    EXPECT_TRUE(shown.retrigger->IsEnabled());
    EXPECT_TRUE(shown.unpolyphonize->IsEnabled());
}

TEST_F(GroupDialogs, PolyphonyEndsByItsButtonsAndTheTypedVoices)
{
    struct Row
    {
        const char* name;
        // Typed into the voices' text; empty types nothing.
        const char* typed;
        int button;
        bool deleteModule;
        int result;
    };
    // Typed counts of 0 and 200 turn OK into cancel, while 7 is accepted. UnPolyphonize ends with
    // its own code, 1000, distinct from both OK and cancel.
    const Row rows[] = {
        {"OK", "", wxID_OK, false, wxID_OK},
        {"UnPolyphonize", "", PolyphonyConfigDialog::unpolyphonizeId, false, 1000},
        {"Cancel", "", wxID_CANCEL, false, wxID_CANCEL},
        {"0 typed, OK", "0", wxID_OK, false, wxID_CANCEL},
        {"200 typed, OK", "200", wxID_OK, false, wxID_CANCEL},
        {"7 typed, OK", "7", wxID_OK, false, wxID_OK},
        {"the module deleted, OK", "", wxID_OK, true, wxID_CANCEL},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        auto group = makeGroup({0, 2, 1, 0, 0, 0, 0, 0});
        PolyphonyConfigDialog dialog(nullptr, *group);
        // A plain group has no "UnPolyphonize"; the press is the button's event.
        WhenModal answer(
            [&](wxDialog& running)
            {
                // Tests the first character, so an empty string goes on to the button press.
                if (*row.typed)
                {
                    // Typed through the X server, then Return, as the user
                    // does: the spin's value waits for the focus to leave.
                    test::focusWindow(running);
                    polyphonyControls(running).voices->SetFocus();
                    test::pumpEvents(100);
                    wxUIActionSimulator keys;
                    // Selects the old text so that the typing replaces it; otherwise 7 could join
                    // the 12 already shown and read as 127.
                    keys.Char('a', wxMOD_CONTROL);
                    keys.Text(row.typed);
                    // Lets the typed characters be handled before Return asks the dialog to end.
                    test::pumpEvents(200);
                    keys.Char(WXK_RETURN);
                    return;
                }
                // The module goes first and the dialog stays open without it, so OK has to end as
                // cancel.
                if (row.deleteModule)
                    group.reset();
                press(running, row.button);
            });
        EXPECT_EQ(dialog.ShowModal(), row.result);
        // Only the row that types 7 meets both conditions, hence the fixed number.
        if (row.result == wxID_OK && *row.typed)
        {
            EXPECT_EQ(dialog.getVoiceCount(), 7);
        }
    }
}

} // namespace
} // namespace zentor
