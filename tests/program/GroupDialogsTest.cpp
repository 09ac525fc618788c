// Making a group from the selection and making a group polyphonic in the
// running program, as a user does: the selection's right-click menu, the
// dialogs answered by typing into their fields and Return, or a click on
// their buttons. The effect is checked in the patch, the undo history and
// the saved file.
//
//   [Level] (-250, 0)    [Tone] (0, 0)    [Synth] (150, -150): a group of
//   version 1.150 with one MIDI input and two sample outputs, holding [Inner]
//   [Keys:out] (-250, 150): the MIDI input of the test's JACK MIDI device
//   [Out] (300, 0): the JACK device

#include "ProgramHarness.h"

#include "canvas/Body.h"
#include "canvas/Connector.h"
#include "canvas/commands/LoginName.h"
#include "engine/TrunelInstance.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "gui/framework/GUIContainer.h"
#include "gui/panels/GenericPanel.h"
#include "model/groups/TrunelGroup.h"
#include "model/midi/MIDIParamsSource.h"
#include "model/module/ChannelEntry.h"
#include "model/module/Trunel.h"
#include "model/module/UnknownTrunel.h"
#include "model/parameters/VirtualParameter.h"
#include "model/polyphony/PolyphonicTrunel.h"

#include <gtest/gtest.h>

#include <wx/defs.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace zentor::test
{
namespace
{

// Builds the patch that SetUp opens for each test. The device string becomes the type of [Out], so
// the caller has to settle on a JACK device before calling this.
std::string groupsPatch(const std::string& device)
{
    // The group is spelled out by hand because it has to hold its own channel lines as well as a
    // nested module. Channel indexes restart at 0 for each direction: one input 0, then outputs 0
    // and 1. The properties test relies on the minor version 150 written here.
    const std::string voice =
        "\t\t<TrunelGroup id=\"UID_4\" displayName=\"Synth\" zoom=\"1\" "
        "processingMode=\"process\" version=\"1.150\">\n"
        "\t\t\t<Geometry x=\"150\" y=\"-150\" w=\"100\" h=\"20\"/>\n"
        "\t\t\t<Channel index=\"0\" name=\"MIDI\" direction=\"input\" type=\"midi\"/>\n"
        "\t\t\t<Channel index=\"0\" name=\"Left\" direction=\"output\" type=\"samples\"/>\n"
        "\t\t\t<Channel index=\"1\" name=\"Right\" direction=\"output\" type=\"samples\"/>\n" +
        moduleElement("UID_41", "com.zentor.Oscillator", "Inner", 0, 0) + "\t\t</TrunelGroup>\n";
    return patchDocument("Groups", {moduleElement("UID_2", "com.zentor.Constant", "Level", -250, 0),
                                    moduleElement("UID_3", "com.zentor.Oscillator", "Tone", 0, 0),
                                    moduleElement("UID_5", "MidiInput_0", Program::midiKeysPort, -250, 150),
                                    moduleElement("UID_6", device, "Out", 300, 0), voice});
}

// Reads the whole file into one string. A file that can't be opened gives an empty string, so the
// searches made in it afterwards fail as ordinary expectations.
std::string fileContents(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The search resumes one character after each hit, not after its end, so overlapping hits count
// too: "aa" is found twice in "aaa". The callers pass parts that can't overlap themselves.
size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The first window of the type under the window.
template <typename T> T* firstOf(wxWindow* window)
{
    // Searches depth first: a child is tested before its own children, and its whole subtree
    // before the next sibling. The window passed in is not tested itself, and null means no match.
    for (wxWindow* child : window->GetChildren())
    {
        if (auto* typed = dynamic_cast<T*>(child))
            return typed;
        if (T* inner = firstOf<T>(child))
            return inner;
    }
    return nullptr;
}

// The static box of that title under the window.
wxStaticBox* boxTitled(wxWindow* window, const std::string& title)
{
    // The title must match exactly. Callers then search below the box returned, which works
    // because the dialogs' fields are children of their static box and not siblings of it.
    for (wxWindow* child : window->GetChildren())
    {
        if (auto* box = dynamic_cast<wxStaticBox*>(child); box && box->GetLabel() == title)
            return box;
        if (wxStaticBox* inner = boxTitled(child, title))
            return inner;
    }
    return nullptr;
}

// The control right after the label of that text, under the window.
template <typename T> T* controlAfter(wxWindow* window, const std::string& label)
{
    // The flag is local to one level of the tree, so the label and its control must be siblings,
    // with the control directly behind the label in the child list. With the children "MIDI: " and
    // a spin control, the first pass sets the flag and the second returns the spin.
    bool next = false;
    for (wxWindow* child : window->GetChildren())
    {
        if (next)
            if (auto* typed = dynamic_cast<T*>(child))
                return typed;
        // Set afresh for each child, so the flag lasts for one sibling only. If that sibling is
        // not a T, the search goes on to the next label with the same text. The comparison is
        // exact, including the trailing space in labels such as "Samples: ".
        next = child->GetLabel() == label;
        if (T* inner = controlAfter<T>(child, label))
            return inner;
    }
    return nullptr;
}

// Counts the channels of one direction that have the given kind. The direction picks the list and
// the kind filters it.
int countOf(const Trunel& module, int32_t direction, int32_t kind)
{
    int count = 0;
    for (const ChannelEntry& entry : module.getChannelList(direction))
        count += entry.kind == kind ? 1 : 0;
    return count;
}

// Every test starts from a newly opened copy of the same patch, so changes made by one test don't
// reach the next. The path member is the file behind the open patch, which the tests read back
// after File > Save.
class ProgramGroups : public ::testing::Test
{
public:
    void SetUp() override
    {
        // Holds for the length of one test. GoogleTest runs TearDown even when an assertion here
        // fails, so the setting goes back to 0 in that case too.
        Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
        // A failed ASSERT in SetUp skips the test body, so the tests can use the modules checked
        // here without testing them again.
        ASSERT_NE(program.midiKeys(), nullptr) << "the program lists no MIDI input of the test's";
        std::string device;
        std::string name;
        // The JACK device; a patch open before holds it, and it is the
        // first duplex device then.
        if (!program.jackDevice(device, name))
            device = "AudioDuplex_0";
        path = program.openThroughOSC("groups-rows.trunel", groupsPatch(device));
        ASSERT_FALSE(path.empty()) << program.logText();
        program.pump(300);
        ASSERT_NE(program.bodyOf("Tone"), nullptr);
        ASSERT_NE(program.bodyOf(Program::midiKeysPort), nullptr);
        ASSERT_NE(dynamic_cast<MIDIParamsSource*>(program.findModule(Program::midiKeysPort)), nullptr)
            << "the MIDI input is no device";
        ASSERT_NE(program.bodyOf("Out"), nullptr);
        // This cast also gives null when there is no such module at all, which would pass. The box
        // check just before it rules that case out.
        ASSERT_EQ(dynamic_cast<UnknownTrunel*>(program.findModule("Out")), nullptr)
            << "the JACK device is missing";
        // Forgets the dialogs seen while the patch was opened, because the tests expect exactly
        // one dialog of their own.
        program.clearDialogs();
    }

    void TearDown() override { Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0); }

    // Used in failure messages, to show which dialogs came up instead of the expected one. The
    // result is empty when none did.
    std::string dialogTitles() const
    {
        std::string titles;
        for (const SeenDialog& dialog : program.dialogs())
            titles += "'" + dialog.title + "' ";
        return titles;
    }

    Program& program = Program::get();
    std::string path;
};

// Groups [Level] and [Tone], then checks the result in the model, on the canvas, through undo and
// redo, and in the saved file. The channel counts typed into the dialog differ from those it
// proposes, so the group must follow the typed ones.
TEST_F(ProgramGroups, GroupSelectedObjectsAsksThePropertiesAndMakesTheGroup)
{
    ASSERT_TRUE(program.clickModule("Level"));
    // The Control click adds to the selection. A plain second click could leave only [Tone]
    // selected, which the size check would catch.
    ASSERT_TRUE(program.clickModule("Tone", wxMOD_CONTROL));
    ASSERT_EQ(program.selectedModules().size(), 2u);

    std::string shownAuthor;
    std::vector<int> shownCounts;
    // The answer is registered before the menu choice that brings up the dialog. It captures by
    // reference, so the variables it fills must outlive the dialog. It only records values; the
    // expectations on them follow once the dialog is gone.
    program.answerDialog(
        [&](wxDialog& dialog)
        {
            if (wxStaticBox* author = boxTitled(&dialog, "Author"))
                if (auto* field = firstOf<wxTextCtrl>(author))
                    shownAuthor = field->GetValue().utf8_string();
            wxStaticBox* inputs = boxTitled(&dialog, "Inputs");
            wxStaticBox* outputs = boxTitled(&dialog, "Outputs");
            wxStaticBox* name = boxTitled(&dialog, "Name");
            // Leaving here keeps the dialog unanswered, so no group appears and the wait below
            // fails with the dialog titles. Going on would search below a null box.
            if (!inputs || !outputs || !name)
                return;
            // Reads the counts before anything is typed. The order is inputs then outputs, samples
            // before MIDI in each, which is the order of the expected {2, 1, 2, 1}. A missing spin
            // is skipped and leaves the list too short to match.
            for (wxStaticBox* box : {inputs, outputs})
                for (const char* label : {"Samples: ", "MIDI: "})
                    if (auto* spin = controlAfter<wxSpinCtrl>(box, label))
                        shownCounts.push_back(spin->GetValue());
            program.typeInto(firstOf<wxTextCtrl>(name), "Voice");
            // Inputs go from 2 samples and 1 MIDI to 0 and 1, and outputs from 2 and 1 to 2 and 0.
            // That leaves the three channels that expectMade and the pin check look for.
            program.typeInto(controlAfter<wxSpinCtrl>(inputs, "Samples: "), "0");
            program.typeInto(controlAfter<wxSpinCtrl>(outputs, "MIDI: "), "0");
            wxUIActionSimulator keys;
            keys.Char(WXK_RETURN);
        });
    program.rightClickAndChoose(program.screenPointOf(*program.bodyOf("Tone")), "gg");
    // Looks the group up again on each call and keeps no pointer, since undo takes the group out
    // and redo puts one back. Only direct children of the root count.
    auto madeGroup = [&]() -> TrunelGroup*
    {
        for (const auto& [id, child] : program.root()->getChildren())
            if (auto* group = dynamic_cast<TrunelGroup*>(child); group && group->getName() == "Voice")
                return group;
        return nullptr;
    };
    ASSERT_TRUE(program.waitUntil([&] { return madeGroup() != nullptr; }, 5000)) << dialogTitles();
    ASSERT_EQ(program.dialogs().size(), 1u) << dialogTitles();
    EXPECT_EQ(program.dialogs()[0].title, "Group Properties");
    EXPECT_TRUE(program.dialogs()[0].onScreen);
    EXPECT_EQ(shownAuthor, canvas::loginName());
    EXPECT_EQ(shownCounts, (std::vector<int>{2, 1, 2, 1})) << "samples and MIDI, in and out";

    TrunelGroup* group = madeGroup();
    // A copy of the id, not the pointer, is carried across undo and redo. It later finds the
    // group's element in the saved file.
    const std::string groupId = group->getUID();
    // Run after the grouping and again after the redo, so redo has to restore the channels, the
    // author and the moved modules alike. With a group as second argument findModule looks inside
    // it; without one it must no longer find [Tone].
    auto expectMade = [&](TrunelGroup& made)
    {
        EXPECT_EQ(countOf(made, ChannelDirectionInput, ChannelKindMIDI), 1);
        EXPECT_EQ(countOf(made, ChannelDirectionInput, ChannelKindAudio), 0);
        EXPECT_EQ(countOf(made, ChannelDirectionOutput, ChannelKindAudio), 2);
        EXPECT_EQ(countOf(made, ChannelDirectionOutput, ChannelKindMIDI), 0);
        EXPECT_EQ(made.getAuthor(), canvas::loginName());
        EXPECT_NE(program.findModule("Tone", &made), nullptr);
        EXPECT_NE(program.findModule("Level", &made), nullptr);
        EXPECT_EQ(program.findModule("Tone"), nullptr) << "moved out of the root";
    };
    expectMade(*group);
    program.pump(300);
    canvas::Body* box = program.bodyOf("Voice");
    ASSERT_NE(box, nullptr) << "one box for the group";
    EXPECT_EQ(box->getTrunel(), group);
    EXPECT_EQ(program.bodyOf("Tone"), nullptr);
    // Its pins, and the box on the screen.
    std::vector<std::pair<int32_t, int32_t>> pins;
    for (canvas::GLObject* child : box->getChildren())
        if (auto* pin = dynamic_cast<canvas::Connector*>(child))
            pins.emplace_back(pin->getDirection(), pin->getKind());
    // Both lists are sorted, so the order of the box's children doesn't matter, while duplicates
    // still count: two audio outputs must give two pins.
    std::sort(pins.begin(), pins.end());
    std::vector<std::pair<int32_t, int32_t>> expectedPins = {{ChannelDirectionInput, ChannelKindMIDI},
                                                             {ChannelDirectionOutput, ChannelKindAudio},
                                                             {ChannelDirectionOutput, ChannelKindAudio}};
    std::sort(expectedPins.begin(), expectedPins.end());
    EXPECT_EQ(pins, expectedPins);
    // Takes 61 by 13 pixels around the middle of the box and skips those outside the screenshot.
    // Each colour is packed into one number, so red 0x12, green 0x34 and blue 0x56 become
    // 0x123456. A flat area gives one colour; at least three are needed to pass.
    const wxImage screen = program.screen();
    const wxPoint middle = program.screenPointOf(*box);
    std::set<uint32_t> colours;
    for (int y = middle.y - 6; y <= middle.y + 6; ++y)
        for (int x = middle.x - 30; x <= middle.x + 30; ++x)
            if (x >= 0 && y >= 0 && x < screen.GetWidth() && y < screen.GetHeight())
                colours.insert(uint32_t(screen.GetRed(x, y)) << 16 | uint32_t(screen.GetGreen(x, y)) << 8 |
                               screen.GetBlue(x, y));
    EXPECT_GT(colours.size(), 2u) << "the box is not drawn";

    // Drops the properties dialog from the record, so that the later check for an empty list
    // covers undo and redo alone.
    program.clearDialogs();
    ASSERT_TRUE(program.chooseMenu("Edit", "Undo"));
    EXPECT_TRUE(program.waitUntil([&] { return program.findModule("Tone") != nullptr; }, 3000));
    EXPECT_EQ(madeGroup(), nullptr);
    ASSERT_TRUE(program.chooseMenu("Edit", "Redo"));
    ASSERT_TRUE(program.waitUntil([&] { return madeGroup() != nullptr; }, 3000));
    // Redo must bring back the same id and not a fresh one, because the file search below uses the
    // id taken before the undo.
    EXPECT_EQ(madeGroup()->getUID(), groupId);
    expectMade(*madeGroup());
    program.pump(200);
    EXPECT_TRUE(program.dialogs().empty()) << "undo and redo ask nothing: " << dialogTitles();

    ASSERT_TRUE(program.chooseMenu("File", "Save"));
    program.pump(300);
    const std::string text = fileContents(path);
    const size_t start = text.find("<TrunelGroup id=\"" + groupId + "\"");
    ASSERT_NE(start, std::string::npos) << text;
    // Cuts out the group's opening tag alone. The file holds another group with attributes of its
    // own, so a search of the whole text could match the wrong element.
    const std::string opening = text.substr(start, text.find('>', start) - start);
    EXPECT_NE(opening.find("displayName=\"Voice\""), std::string::npos) << opening;
    EXPECT_NE(opening.find("author=\"" + canvas::loginName() + "\""), std::string::npos) << opening;
    // Its own channel lines come before its first child.
    const std::string head = text.substr(start, text.find("<Trunel ", start) - start);
    // The space in "<Trunel " matters. Without it the search would match "<TrunelGroup" at the
    // very start and leave the head empty.
    EXPECT_EQ(occurrences(head, "direction=\"input\" type=\"midi\""), 1u) << head;
    EXPECT_EQ(occurrences(head, "direction=\"output\" type=\"samples\""), 2u) << head;
    // The total of three shows that there are no further channels, such as the sample inputs and
    // the MIDI output set to 0 in the dialog.
    EXPECT_EQ(occurrences(head, "<Channel "), 3u) << head;
}

// The rows run in order on the same [Synth] with no reset between them. The last row needs the
// four voices that the second one made, so their order can't be changed freely.
TEST_F(ProgramGroups, PolyphonicAdapterAsksTheVoicesAndUnpolyphonizeGivesTheGroupBack)
{
    struct Row
    {
        const char* name;
        // Typed into the voices; Return then, or a click on the button.
        const char* voices;
        const char* button;
        // The voices afterwards, 0 for a plain group.
        uint64_t result;
    };
    const Row rows[] = {
        {"0 voices typed: nothing", "0", nullptr, 0},
        {"4 voices", "4", nullptr, 4},
        {"UnPolyphonize", nullptr, "UnPolyphonize", 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        program.clearDialogs();
        std::string unpolyphonizeShown;
        program.answerDialog(
            [&](wxDialog& dialog)
            {
                wxWindow* unpolyphonize = dialog.FindWindow(1000);
                // A missing button is reported as "disabled" as well, and the string stays empty
                // if the answer never ran. The row expecting "enabled" therefore proves that the
                // button exists.
                unpolyphonizeShown = unpolyphonize && unpolyphonize->IsEnabled() ? "enabled" : "disabled";
                // A row with voices types them and presses Return; a row with null there clicks
                // the button instead.
                if (row.voices)
                {
                    program.typeInto(controlAfter<wxSpinCtrl>(&dialog, "Number of voices: "), row.voices);
                    wxUIActionSimulator keys;
                    keys.Char(WXK_RETURN);
                }
                else if (unpolyphonize)
                    program.click(unpolyphonize->GetScreenRect().GetPosition() + wxPoint(5, 5));
            });
        ASSERT_TRUE(program.clickModule("Synth"));
        program.rightClickAndChoose(program.screenPointOf(*program.bodyOf("Synth")), 'y');
        // The outcome is not asserted here, as the checks below report it in more detail. For a
        // result of 0 the condition also holds when [Synth] is not found, so the module is checked
        // for null afterwards.
        program.waitUntil(
            [&]
            {
                auto* polyphonic = dynamic_cast<PolyphonicTrunel*>(program.findModule("Synth"));
                return row.result ? polyphonic && polyphonic->getVoiceCount() == row.result : !polyphonic;
            },
            5000);
        program.pump(300);
        ASSERT_EQ(program.dialogs().size(), 1u) << dialogTitles();
        EXPECT_EQ(program.dialogs()[0].title, "Polyphonic Adapter");
        EXPECT_TRUE(program.dialogs()[0].onScreen);
        // Looked up by name again in each row, since the module called [Synth] may be another
        // object after the dialog. Its id is the one expected on the adapter's element in the
        // file.
        Trunel* voice = program.findModule("Synth");
        ASSERT_NE(voice, nullptr);
        auto* polyphonic = dynamic_cast<PolyphonicTrunel*>(voice);
        if (row.result)
        {
            EXPECT_EQ(unpolyphonizeShown, "disabled");
            ASSERT_NE(polyphonic, nullptr);
            EXPECT_EQ(polyphonic->getVoiceCount(), row.result);
            ASSERT_TRUE(program.chooseMenu("File", "Save"));
            program.pump(300);
            const std::string text = fileContents(path);
            EXPECT_NE(text.find("<PolyphonyAdapter id=\"" + voice->getUID() + "\""), std::string::npos)
                << text;
            // The 4 belongs to the only row with a result other than 0. A new row with another
            // voice count needs this text changed along with it.
            EXPECT_NE(text.find("polyphony=\"4\""), std::string::npos) << text;
        }
        else
        {
            EXPECT_EQ(polyphonic, nullptr);
            EXPECT_NE(dynamic_cast<TrunelGroup*>(voice), nullptr);
            // The row that types 0 also ends as a plain group, but only the row that clicks the
            // button makes a claim about its state.
            if (!row.voices)
            {
                EXPECT_EQ(unpolyphonizeShown, "enabled");
            }
        }
    }
}

// Exports two parameters of [Inner] from the group, swaps them with the up button, then checks the
// result in the model, in the saved file and in the group's editor.
TEST_F(ProgramGroups, ParametersExportsTwoAndUpSwapsTheirIds)
{
    std::vector<std::string> added;
    program.answerDialog(
        [&](wxDialog& dialog)
        {
            auto* tree = dynamic_cast<wxTreeCtrl*>(dialog.FindWindow(10001));
            auto* list = dynamic_cast<wxListCtrl*>(dialog.FindWindow(10000));
            wxWindow* add = dialog.FindWindow(10002);
            wxWindow* up = dialog.FindWindow(10003);
            wxWindow* ok = dialog.FindWindow(wxID_OK);
            // With any control missing nothing is clicked and the list of added names stays empty,
            // so the size check after the dialog fails.
            if (!tree || !list || !add || !up || !ok)
                return;
            // Item rectangles are relative to their window, so the point is converted to screen
            // coordinates. It lies 8 pixels in from the left and halfway down: a row at y 40 with
            // height 20 is clicked at y 50.
            auto clickAt = [&](wxWindow& window, const wxRect& rect)
            { program.click(window.ClientToScreen(rect.GetPosition() + wxPoint(8, rect.height / 2))); };
            auto clickWindow = [&](wxWindow& window)
            { program.click(window.GetScreenRect().GetPosition() + wxPoint(6, 6)); };
            // The module's own parameters come last, in id order.
            wxTreeItemIdValue cookie;
            // The first entry under the root is the module inside the group, and its children are
            // the parameters. Each level of the walk needs its own cookie.
            const wxTreeItemId inner = tree->GetFirstChild(tree->GetRootItem(), cookie);
            std::vector<wxTreeItemId> items;
            wxTreeItemIdValue innerCookie;
            for (wxTreeItemId child = tree->GetFirstChild(inner, innerCookie); child.IsOk();
                 child = tree->GetNextChild(inner, innerCookie))
                items.push_back(child);
            // The index below is size() - 2 on an unsigned type, which would wrap round to a huge
            // value with fewer than two items.
            if (items.size() < 2)
                return;
            program.focus(tree);
            for (size_t i = 0; i < 2; ++i)
            {
                // The first of the last two each time: the added one leaves the tree.
                const wxTreeItemId item = items[items.size() - 2];
                // The name is read before the clicks, because the item leaves the tree once it is
                // added.
                added.push_back(tree->GetItemText(item).utf8_string());
                wxRect rect;
                // The last argument asks for the rectangle of the label text alone, so the click
                // lands on the text and not on the space beside it.
                tree->GetBoundingRect(item, rect, true);
                clickAt(*tree, rect);
                clickWindow(*add);
                // Keeps the vector in step with the tree. With items a, b, c, d the first pass
                // adds c and leaves a, b, d; the second adds b.
                items.erase(items.end() - 2);
            }
            wxRect row;
            // Row 1 is the parameter added second. It has to be selected before the up button can
            // move it to row 0.
            list->GetItemRect(1, row);
            clickAt(*list, row);
            clickWindow(*up);
            clickWindow(*ok);
        });
    ASSERT_TRUE(program.clickModule("Synth"));
    program.rightClickAndChoose(program.screenPointOf(*program.bodyOf("Synth")), "ga");
    auto* synth = dynamic_cast<TrunelGroup*>(program.findModule("Synth"));
    ASSERT_NE(synth, nullptr);
    // Id 1 exists only once both exports are in place, so it marks the end of the dialog's work. A
    // timeout shows up in the assertions that follow.
    program.waitUntil([&] { return synth->getParameter(1) != nullptr; }, 5000);
    ASSERT_EQ(program.dialogs().size(), 1u) << dialogTitles();
    EXPECT_EQ(program.dialogs()[0].title, "Exported group parameters");
    ASSERT_EQ(added.size(), 2u);
    auto* first = dynamic_cast<VirtualParameter*>(synth->getParameter(0));
    auto* second = dynamic_cast<VirtualParameter*>(synth->getParameter(1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Added as 0 and 1, then the second moved up: their ids exchanged.
    EXPECT_EQ(first->getTarget()->getName(), added[1]);
    EXPECT_EQ(second->getTarget()->getName(), added[0]);

    ASSERT_TRUE(program.chooseMenu("File", "Save"));
    program.pump(300);
    const std::string text = fileContents(path);
    Trunel* inner = program.findModule("Inner", synth);
    ASSERT_NE(inner, nullptr);
    // The param attribute carries the id of the target parameter inside [Inner], not the id it is
    // exported under. Checking both together ties each export to the right target after the swap.
    for (auto [id, exported] : {std::pair<int, VirtualParameter*>{0, first}, {1, second}})
        EXPECT_NE(text.find("<VirtualParameter id=\"" + std::to_string(id) + "\" source=\"" +
                            inner->getUID() + "\" param=\"" + std::to_string(exported->getTarget()->getId()) +
                            "\""),
                  std::string::npos)
            << text;

    // A double-click on the group: its editor shows a control for each export.
    program.moveMouse(program.screenPointOf(*program.bodyOf("Synth")));
    {
        wxUIActionSimulator mouse;
        // The double-click goes to wherever the pointer is, so the mouse has to be moved onto the
        // box first.
        mouse.MouseDblClick();
    }
    // Asks for the editor again on each poll. The cast gives null as long as there is none, which
    // the wait reads as not yet open.
    auto editor = [&] { return dynamic_cast<GUIContainer*>(synth->getGUI()); };
    ASSERT_TRUE(program.waitUntil([&] { return editor() && editor()->IsShown(); }))
        << "no editor for the group";
    auto* panel = dynamic_cast<GUIGeneric*>(editor()->getPanel());
    ASSERT_NE(panel, nullptr) << "the group's editor holds no parameter panel";
    EXPECT_EQ(panel->controlCount(), 2u);
    // Controls are looked up by exported id, so both 0 and 1 need one of their own, and each must
    // be visible on the screen and not merely created.
    for (int32_t id : {0, 1})
    {
        const GUIGeneric::Bound bound = panel->controlOf(id);
        ASSERT_NE(bound.window, nullptr) << id;
        EXPECT_TRUE(bound.window->IsShownOnScreen()) << id;
    }
    // Closes the editor window so that it doesn't stay open over the program in a later test.
    synth->closeGUI();
    program.pump(100);
}

// Changes only the name and the display path. The minor version is read but never typed into, so
// 1.150 must come through the dialog unchanged, in the model and in the file.
TEST_F(ProgramGroups, PropertiesRenamesTheGroupAndKeepsAVersionBeyondTheSpinsTop)
{
    std::string shownMinor;
    program.answerDialog(
        [&](wxDialog& dialog)
        {
            wxStaticBox* name = boxTitled(&dialog, "Name");
            // The doubled backslash makes the title contain a backslash and a t, not a tab. This
            // local path is a box and hides the fixture's file path inside the answer only.
            wxStaticBox* path = boxTitled(&dialog, "Display path (use \\t as separator)");
            if (auto* minor = controlAfter<wxSpinCtrl>(&dialog, "Minor: "))
                shownMinor = minor->GetTextValue().utf8_string();
            if (!name || !path)
                return;
            program.typeInto(firstOf<wxTextCtrl>(name), "Pad");
            // Types a backslash and a t as two characters. The group and the saved file are
            // expected to hold those same two characters, not a tab.
            program.typeInto(firstOf<wxTextCtrl>(path), "Synths\\tPads");
            wxUIActionSimulator keys;
            keys.Char(WXK_RETURN);
        });
    // The shortcut sent next names no module, so [Synth] has to be the selected one by then.
    ASSERT_TRUE(program.clickModule("Synth"));
    program.pressKey('9', wxMOD_CONTROL);
    ASSERT_TRUE(program.waitUntil([&] { return program.findModule("Pad") != nullptr; }, 5000))
        << dialogTitles();
    EXPECT_EQ(program.dialogs().at(0).title, "Group Properties");
    EXPECT_EQ(shownMinor, "150");
    auto* group = dynamic_cast<TrunelGroup*>(program.findModule("Pad"));
    ASSERT_NE(group, nullptr);
    uint16_t major = 0;
    uint16_t minor = 0;
    group->getVersion(major, minor);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 150) << "untouched, the stored version stays";
    EXPECT_EQ(group->getDisplayPath(), "Synths\\tPads");

    ASSERT_TRUE(program.chooseMenu("File", "Save"));
    program.pump(300);
    const std::string text = fileContents(path);
    EXPECT_NE(text.find("displayName=\"Pad\""), std::string::npos) << text;
    EXPECT_NE(text.find("displayPath=\"Synths\\tPads\""), std::string::npos) << text;
    EXPECT_NE(text.find("version=\"1.150\""), std::string::npos) << text;

    ASSERT_TRUE(program.chooseMenu("Edit", "Undo"));
    EXPECT_TRUE(program.waitUntil([&] { return program.findModule("Synth") != nullptr; }, 3000));
    // The record is not cleared in this test, so the one dialog counted is the properties dialog,
    // and undo must not add a second.
    EXPECT_EQ(program.dialogs().size(), 1u) << "undo asks nothing: " << dialogTitles();
}

} // namespace
} // namespace zentor::test
