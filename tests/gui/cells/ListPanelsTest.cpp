// The panels of lists in real editor windows: the MIDI filters with their
// bulk commands and the range dialog, the note-on value list, the multi
// remappers and the map files.

#include "gui/cells/MIDIFilterPanel.h"
#include "gui/cells/MapPanel.h"
#include "gui/cells/NoteOnValueListPanel.h"
#include "gui/cells/RemapperPanel.h"
#include "gui/dialogs/SelectRangeDialog.h"
#include "gui/widgets/CheckBox.h"
#include "gui/widgets/Choice.h"
#include "gui/widgets/TextBox.h"
#include "gui/widgets/ZButton.h"
#include "model/parameters/ParameterPool.h"
#include "modules/midi/control/MIDIControlValueList.h"
#include "modules/midi/remap/MIDIRemapTables.h"
#include "modules/samplers/SampleMaps.h"
#include "platform/dialogs/FileDialogHost.h"

#include "CellPanelFixture.h"
#include "gui/ModalScript.h"
#include "gui/PanelFixtures.h"
#include "support/ModuleBench.h"
#include "support/TempFolder.h"

#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <map>
#include <vector>

namespace zentor
{
namespace
{

using test::CellPanels;

// Counts the updates that reach each of its flags.
class UpdateRecorder : public test::PanelModule
{
public:
    void parameterUpdate(int32_t id, Parameter* parameter) override
    {
        test::PanelModule::parameterUpdate(id, parameter);
        if (id >= 0)
            ++updates[id];
    }
    std::map<int32_t, int> updates;
};

std::vector<int> switchesOn(Trunel& module, int count)
{
    std::vector<int> on;
    for (int i = 0; i < count; ++i)
        if (CellPanels::flag(module, i))
            on.push_back(i);
    return on;
}

TEST_F(CellPanels, FilterRangeKeepsExactlyTheChosenEntriesAndInverseFlipsEverySwitch)
{
    test::ModuleBench bench(48000, 64);
    Trunel& notes = bench.create("com.zentor.MidiNoteFilter");
    auto* panel = open<MIDIFilterGUI>(notes);
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->getCount(), 128);
    GUIContainer& editor = *editorOf(notes);
    EXPECT_EQ(panel->getControlParameter(panel->getBox(5)->GetId()), notes.getParameter(5));
    EXPECT_EQ(panel->getControlParameter(panel->buttonId(0)), nullptr);
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(buttonShown(editor, panel->buttonId(k)))
            << "tool-bar button " << k << " beyond the window";

    runner.rangeFrom = 63;
    runner.rangeTo = 59;
    pressToolButton(editor, panel->buttonId(3));
    EXPECT_EQ(runner.rangeLabels.size(), 128u);
    EXPECT_EQ(runner.rangeLabels[60], notes.getParameter(60)->getName());
    EXPECT_EQ(switchesOn(notes, 128), (std::vector<int>{59, 60, 61, 62, 63}));
    for (int i : {58, 59, 63, 64})
        EXPECT_EQ(panel->getBox(i)->GetValue(), i >= 59 && i <= 63) << "box " << i;
    runner.answerOK = false;
    runner.rangeFrom = 0;
    pressToolButton(editor, panel->buttonId(3));
    EXPECT_EQ(switchesOn(notes, 128).size(), 5u) << "a cancelled range changed the filter";
    notes.closeGUI();

    Trunel& channels = bench.createCompanion("com.zentor.MidiChannelFilter");
    auto* channelPanel = open<MIDIFilterGUI>(channels);
    ASSERT_NE(channelPanel, nullptr);
    ASSERT_EQ(channelPanel->getCount(), 16);
    GUIContainer& channelEditor = *editorOf(channels);
    pressToolButton(channelEditor, channelPanel->buttonId(1));
    EXPECT_TRUE(switchesOn(channels, 16).empty());
    for (int i : {0, 1})
    {
        channelPanel->getBox(i)->SetValue(true);
        wxCommandEvent click(wxEVT_CHECKBOX, channelPanel->getBox(i)->GetId());
        click.SetEventObject(channelPanel->getBox(i));
        click.SetInt(1);
        channelPanel->getBox(i)->GetEventHandler()->ProcessEvent(click);
    }
    EXPECT_EQ(switchesOn(channels, 16), (std::vector<int>{0, 1}));
    pressToolButton(channelEditor, channelPanel->buttonId(2));
    EXPECT_EQ(switchesOn(channels, 16).size(), 14u);
    EXPECT_FALSE(flag(channels, 0));

    // Changed elsewhere: its box follows on the next refresh.
    channels.setParameterBool(channels.getParameter(0), true);
    EXPECT_FALSE(channelPanel->getBox(0)->GetValue());
    idle(channels);
    EXPECT_TRUE(channelPanel->getBox(0)->GetValue());
    channels.closeGUI();
}

TEST_F(CellPanels, FilterSelectAllFiresOnlyTheSwitchesThatWereOffAndTheListScrolls)
{
    test::ModuleBench bench(48000, 64);
    Trunel& notes = bench.create("com.zentor.MidiNoteFilter");
    auto* panel = open<MIDIFilterGUI>(notes);
    ASSERT_NE(panel, nullptr);
    GUIContainer& editor = *editorOf(notes);
    pressToolButton(editor, panel->buttonId(1));
    for (int i : {0, 2})
        notes.setParameterBool(notes.getParameter(i), true);
    idle(notes);
    // A recording module linked to the first four switches.
    UpdateRecorder recording;
    for (int i = 0; i < 4; ++i)
        recording.flag("follower", GuiType::Checkbox, i == 0 || i == 2);
    ParameterPool& pool = ParameterPool::instance();
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(pool.linkParameters(notes.getParameter(i), recording.getParameter(i), nullptr, true));
    recording.updates.clear();

    pressToolButton(editor, panel->buttonId(0));
    EXPECT_EQ(switchesOn(notes, 128).size(), 128u);
    EXPECT_EQ(recording.updates, (std::map<int32_t, int>{{1, 1}, {3, 1}}));
    for (int i = 0; i < 4; ++i)
        pool.unlinkParameters(notes.getParameter(i), recording.getParameter(i), nullptr);

    wxScrolledWindow* list = panel->getList();
    int unitsX = 0;
    int unitsY = 0;
    list->GetScrollPixelsPerUnit(&unitsX, &unitsY);
    EXPECT_EQ(unitsX, 0) << "the list scrolls vertically only";
    EXPECT_EQ(unitsY, 10);
    EXPECT_GT(list->GetVirtualSize().GetHeight(), list->GetClientSize().GetHeight());
    notes.closeGUI();
}

TEST_F(CellPanels, TheRangeDialogOffersTheLabelsFromFirstToLastAndKeepsTheChoiceAtOK)
{
    setParameterDialogRunner(nullptr);
    test::ShownFrame frame;
    const std::vector<std::string> labels = {"C0", "C#0", "D0", "D#0", "E0"};
    int from = -1;
    int to = -1;
    test::WhenModal act(
        [](wxDialog& dialog)
        {
            auto& range = dynamic_cast<SelectRangeDialog&>(dialog);
            EXPECT_EQ(range.GetTitle(), "Select Range");
            EXPECT_EQ(range.fromChoice()->GetSelection(), 0);
            EXPECT_EQ(range.toChoice()->GetSelection(), 4);
            EXPECT_EQ(range.toChoice()->GetString(1), "C#0");
            range.fromChoice()->SetSelection(3);
            range.toChoice()->SetSelection(1);
            test::focusWindow(dialog);
            wxUIActionSimulator input;
            input.Char(WXK_RETURN);
        });
    EXPECT_TRUE(parameterDialogRunner().selectRange(frame.frame, labels, from, to));
    EXPECT_TRUE(act.ran());
    EXPECT_EQ(from, 3);
    EXPECT_EQ(to, 1);
    test::WhenModal cancel(
        [](wxDialog& dialog)
        {
            test::focusWindow(dialog);
            wxUIActionSimulator input;
            input.Char(WXK_ESCAPE);
        });
    EXPECT_FALSE(parameterDialogRunner().selectRange(frame.frame, labels, from, to));
    setParameterDialogRunner(&runner);
}

TEST_F(CellPanels, ValueListBoundsShowTheRealBoundAfterARefusalAndTheListReachesTheModuleAsTyped)
{
    test::ModuleBench bench(48000, 64);
    auto& module = static_cast<MIDINoteOnToValueList&>(bench.create("com.zentor.MIDINoteOnToValueList"));
    Parameter* modulation = module.getParameter(0);
    ASSERT_TRUE(modulation->setUserMax(1.0));
    ASSERT_TRUE(modulation->setUserMin(0.0));
    auto* panel = open<MIDINoteOnToValueListGUI>(module);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->minimumField()->GetValue(), "0.0");
    EXPECT_EQ(panel->maximumField()->GetValue(), "1.0");

    const struct
    {
        const char* name;
        bool maximum;
        const char* typed;
        double minimum;
        double maximumAfter;
        const char* shown;
    } rows[] = {
        {"min above max", false, "2", 0.0, 1.0, "0.0"},
        {"min taken", false, "0.5", 0.5, 1.0, "0.5"},
        {"max equal to min", true, "0.5", 0.5, 1.0, "1.0"},
        {"no number", true, "1x", 0.5, 1.0, "1.0"},
        {"max taken", true, "0.75", 0.5, 0.75, "0.75"},
        {"min below the absolute limit", false, "-1e39", 0.5, 0.75, "0.500000"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        TextBox* field = row.maximum ? panel->maximumField() : panel->minimumField();
        enter(field, row.typed);
        EXPECT_DOUBLE_EQ(modulation->getUserMin(), row.minimum);
        EXPECT_DOUBLE_EQ(modulation->getUserMax(), row.maximumAfter);
        EXPECT_EQ(field->GetValue().utf8_string(), row.shown);
    }

    // Typed for real: the module's list follows every key.
    test::focusWindow(*panel);
    wxUIActionSimulator input;
    input.MouseMove(test::screenCentre(panel->listField()));
    input.MouseClick();
    ASSERT_TRUE(test::pumpUntil([&] { return wxWindow::FindFocus() == panel->listField(); }));
    std::vector<size_t> sizes;
    for (char key : std::string("1;2;3"))
    {
        input.Char(key);
        test::pumpUntil([&] { return panel->listField()->GetValue().size() == sizes.size() + 1; });
        sizes.push_back(module.getValues().size());
    }
    EXPECT_EQ(module.getParameter(1)->getTextValue(), "1;2;3");
    EXPECT_EQ(sizes, (std::vector<size_t>{1, 1, 2, 2, 3}));

    panel->listField()->SetInsertionPoint(2);
    module.setParameterText(module.getParameter(1), "4;5;6;7");
    module.setParameterDouble(modulation, 0.6);
    ASSERT_TRUE(modulation->setUserMin(0.25));
    module.setParameterDouble(modulation, 0.6);
    idle(module);
    EXPECT_EQ(panel->listField()->GetValue(), "4;5;6;7");
    EXPECT_EQ(panel->listField()->GetInsertionPoint(), 2) << "the caret moved with the refresh";
    EXPECT_EQ(panel->minimumField()->GetValue(), "0.250000");
    module.closeGUI();
}

// Counts the updates of its rows.
class CountingRemapper : public MIDINoteRemapperMulti
{
public:
    void parameterUpdate(int32_t id, Parameter* parameter) override
    {
        MIDINoteRemapperMulti::parameterUpdate(id, parameter);
        if (id >= 0)
            ++updates[id];
    }
    std::map<int32_t, int> updates;
};

TEST_F(CellPanels, ResetAllFiresOnlyTheChangedRowsAndRowsFollowTheModule)
{
    test::ModuleBench bench(48000, 64);
    auto& module = static_cast<CountingRemapper&>(bench.adopt(std::make_unique<CountingRemapper>()));
    auto* panel = open<MIDIRemapperGUI>(module);
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->getCount(), 128);
    GUIContainer& editor = *editorOf(module);
    EXPECT_EQ(panel->getChoice(5)->GetSelection(), 5);
    EXPECT_EQ(panel->getControlParameter(panel->getChoice(7)->GetId()), module.getParameter(7));
    EXPECT_EQ(panel->getControlParameter(panel->resetId()), nullptr);
    EXPECT_TRUE(buttonShown(editor, panel->resetId()));

    module.updates.clear();
    pressToolButton(editor, panel->resetId());
    EXPECT_TRUE(module.updates.empty()) << "reset of the identity fired";

    panel->getChoice(3)->SetSelection(90);
    wxCommandEvent chosen(wxEVT_CHOICE, panel->getChoice(3)->GetId());
    chosen.SetEventObject(panel->getChoice(3));
    panel->getChoice(3)->GetEventHandler()->ProcessEvent(chosen);
    EXPECT_EQ(integer(module, 3), 90);
    module.setParameterInt(module.getParameter(100), 1);
    module.setParameterInt(module.getParameter(-2), 1);
    idle(module);
    EXPECT_EQ(panel->getChoice(100)->GetSelection(), 1) << "a change elsewhere";
    module.updates.clear();
    pressToolButton(editor, panel->resetId());
    EXPECT_EQ(module.updates, (std::map<int32_t, int>{{3, 1}, {100, 1}}));
    for (int i = 0; i < 128; ++i)
    {
        EXPECT_EQ(panel->getChoice(i)->GetSelection(), i);
        EXPECT_EQ(integer(module, i), i);
    }
    wxScrolledWindow* list = panel->getList();
    EXPECT_GT(list->GetVirtualSize().GetHeight(), list->GetClientSize().GetHeight()) << "128 rows scroll";
    module.closeGUI();
}

// Answers each file dialog with a path and records the requests.
class ScriptedFiles : public platform::FileDialogHost
{
public:
    bool chooseFiles(const FileRequest& request, std::vector<std::string>* paths) override
    {
        requests.push_back(request);
        if (answer.empty())
            return false;
        *paths = {answer};
        return true;
    }
    bool chooseFolder(const std::string&, std::string*) override { return false; }
    std::string answer;
    std::vector<FileRequest> requests;
};

TEST_F(CellPanels, MapButtonsEndTheToolBarAndAMapSavedAndLoadedBackIsTheSame)
{
    test::TempFolder folder;
    ScriptedFiles files;
    platform::setFileDialogHost(&files);
    test::ModuleBench bench(48000, 64);
    auto& module = static_cast<SampleMap&>(bench.create("com.zentor.SampleMap"));
    auto* panel = open<MapGUI>(module);
    ASSERT_NE(panel, nullptr);
    GUIContainer& editor = *editorOf(module);
    std::vector<wxString> labels;
    for (wxWindow* child : editor.getToolBar()->GetChildren())
        if (auto* button = dynamic_cast<ZButton*>(child))
            labels.push_back(button->GetLabel());
    ASSERT_GE(labels.size(), 2u);
    EXPECT_EQ(labels[labels.size() - 2], "Load Map");
    EXPECT_EQ(labels.back(), "Save Map");
    EXPECT_TRUE(buttonShown(editor, panel->loadButton()->GetId()));
    EXPECT_TRUE(buttonShown(editor, panel->saveButton()->GetId()));

    module.readContents("3;0.5;7;-2.25;");
    const std::map<int32_t, double> saved = module.getTable();
    files.answer = folder.path() + "/drums.map";
    pressToolButton(editor, panel->saveButton()->GetId());
    module.readContents("1;9;");
    pressToolButton(editor, panel->loadButton()->GetId());
    EXPECT_EQ(module.getTable(), saved);
    ASSERT_EQ(files.requests.size(), 2u);
    EXPECT_EQ(files.requests[0].dialog, platform::FileDialogHost::FileDialog::Save);
    EXPECT_TRUE(files.requests[0].overwritePrompt);
    EXPECT_EQ(files.requests[1].dialog, platform::FileDialogHost::FileDialog::Open);
    EXPECT_EQ(files.requests[1].filter, "*") << "every file offered";
    files.answer.clear();
    module.readContents("1;9;");
    pressToolButton(editor, panel->loadButton()->GetId());
    EXPECT_EQ(module.getTable().size(), 1u) << "a cancelled dialog loaded";
    module.closeGUI();
    platform::setFileDialogHost(nullptr);
}

} // namespace
} // namespace zentor
