// A module's parameter and preset tools in the running program, reached
// through its editor window: "Params" sets a parameter's random range into
// every preset, "Lock" keeps a parameter out of "Random", and the presets
// menu's "Remove multiple" and "Organize" delete presets and mark one
// read-only; each effect is checked on screen and in the saved patch.
//
//   [Level] (-250, 0) -> [Tone] (0, 0) -> [JACK device] (250, 0)

#include "ProgramHarness.h"

#include "canvas/Body.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/TextConversions.h"
#include "gui/dialogs/ParameterPropertiesDialog.h"
#include "gui/framework/GUIContainer.h"
#include "gui/widgets/Choice.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/Preset.h"

#include <gtest/gtest.h>

#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace zentor::test
{
namespace parameter_tools_rows
{

// The device is a parameter because its name depends on the machine. "Tone" must keep the id
// UID_3, by which the fixture finds it after each load.
std::string toolsPatch(const std::string& device)
{
    return patchDocument("Tools", {moduleElement("UID_2", "com.zentor.Constant", "Level", -250, 0),
                                   moduleElement("UID_3", "com.zentor.Oscillator", "Tone", 0, 0),
                                   moduleElement("UID_5", device, "Out", 250, 0),
                                   linkElement("UID_2", 0, "UID_3", 0), linkElement("UID_3", 0, "UID_5", 0)});
}

// A file that cannot be read gives an empty string, so the searches in the tests fail there with a
// clear message.
std::string savedText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Tells a drawn area from a blank one: a surface filled with one colour gives 1, while text,
// borders and controls give more. It looks at every second pixel in both directions, which is
// enough for this and quicker.
size_t distinctColours(const wxImage& screen, const wxRect& rect)
{
    std::set<uint32_t> colours;
    // A window may reach beyond the screen; clipping keeps the pixel reads inside the image. With
    // no overlap the loops do not run and the result is 0.
    const wxRect inside = rect.Intersect(wxRect(0, 0, screen.GetWidth(), screen.GetHeight()));
    // Each colour is packed into one number, red highest: red 255, green 128 and blue 0 become
    // 0xFF8000, so equal colours fall together in the set.
    for (int y = inside.GetTop(); y <= inside.GetBottom(); y += 2)
        for (int x = inside.GetLeft(); x <= inside.GetRight(); x += 2)
            colours.insert(uint32_t(screen.GetRed(x, y)) << 16 | uint32_t(screen.GetGreen(x, y)) << 8 |
                           screen.GetBlue(x, y));
    return colours.size();
}

// Each test starts with the patch loaded, three presets on "Tone" and its editor open. Modules are
// looked up again by id on each use, because a reload replaces the objects.
class ProgramParameterTools : public ::testing::Test
{
public:
    void SetUp() override
    {
        // Set before the patch is loaded, so that a question about unsaved changes cannot hold up
        // this load or a later one; TearDown sets it back to 0.
        Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
        std::string device;
        std::string name;
        // Without a JACK device the patch still needs an id for its third module, so a fixed one
        // is used.
        if (!program.jackDevice(device, name))
            device = "AudioDuplex_0";
        path = program.openThroughOSC("parameter-tools.trunel", toolsPatch(device));
        ASSERT_FALSE(path.empty()) << program.logText();
        ASSERT_NE(tone(), nullptr);
        // The tests count on exactly three presets: one deletes two and expects one left, the
        // other finds three after reopening.
        for (int i = 0; i < 3; ++i)
            tone()->addPreset(false, true);
        program.pump(200);
        // A failed ASSERT in SetUp makes gtest skip the test body, so the tests can use the editor
        // without checking that it is there.
        ASSERT_TRUE(openEditor()) << "no editor";
    }

    // The saved file opened again, as File > Open does.
    bool reopen()
    {
        // The editor belongs to the module about to be replaced, so it is closed first. Pointers
        // to the old module or its parameters must not be used after a reload.
        if (Trunel* module = tone())
            module->closeGUI();
        program.pump(100);
        // The saved text is read from the old path before the path is overwritten with that of the
        // new copy, from which later saves are read.
        path = program.openThroughOSC("parameter-tools-saved.trunel", savedText(path));
        program.pump(200);
        return !path.empty() && tone() != nullptr;
    }
    bool openEditor()
    {
        canvas::Body* body = program.bodyOf("Tone");
        if (!body)
            return false;
        program.moveMouse(program.screenPointOf(*body));
        wxUIActionSimulator input;
        input.MouseDblClick();
        // The editor may be created only after the double click has been handled, so its existence
        // is polled together with its visibility.
        const bool shown = program.waitUntil([&] { return editor() && editor()->IsShown(); });
        program.pump(200);
        // Leaves the list of seen dialogs empty, so the first entry in a test is the dialog that
        // test opened.
        program.clearDialogs();
        return shown;
    }
    // Ends the dialog as Cancel when the steps left it open.
    static void closeLeftOpen(wxDialog& dialog)
    {
        // EndModal may be called only on a dialog that is running modally. After a successful OK
        // this does nothing, so it can stand at the end of each answer.
        if (dialog.IsModal())
            dialog.EndModal(wxID_CANCEL);
    }

    void TearDown() override
    {
        // TearDown also runs after a failed load, when there is no module to close.
        if (Trunel* module = tone())
            module->closeGUI();
        program.pump(100);
        Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);
    }

    // Looked up on each call instead of being kept, so it gives the current module after a reload,
    // or null when no patch or no such module is there.
    Trunel* tone() { return program.root() ? program.root()->findTrunel("UID_3") : nullptr; }
    // Null when the module has no window open or when its window is of another type.
    GUIContainer* editor() { return tone() ? dynamic_cast<GUIContainer*>(tone()->getGUI()) : nullptr; }

    void clickWindow(wxWindow* window)
    {
        // The ASSERT leaves only this helper; the test goes on, and its own checks then show the
        // effect that did not come.
        ASSERT_NE(window, nullptr);
        const wxRect rect = window->GetScreenRect();
        program.click(wxPoint(rect.GetLeft() + rect.GetWidth() / 2, rect.GetTop() + rect.GetHeight() / 2));
    }
    void clickRow(wxListCtrl& list, long row, int modifiers = 0)
    {
        wxRect rect;
        list.GetItemRect(row, rect);
        // A point 8 pixels inside the row, at half its height, turned into screen coordinates. The
        // modifiers are held during the click, for instance Ctrl to add a row to the selection.
        program.click(list.ClientToScreen(rect.GetPosition() + wxPoint(8, rect.height / 2)), modifiers);
    }
    // A menu item of the editor window's presets menu, chosen as the menu does.
    void choosePresetsItem(int id)
    {
        // The event carries the presets menu as its source and is handled inside this call,
        // including any modal dialog it opens. The answer to that dialog therefore has to be set
        // with answerDialog beforehand.
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(editor()->presetsMenu());
        editor()->ProcessWindowEvent(event);
        program.pump(100);
    }
    std::string save()
    {
        EXPECT_TRUE(program.chooseMenu("File", "Save"));
        // Gives the program time to finish writing before the file is read back.
        program.pump(300);
        return savedText(path);
    }

    Program& program = Program::get();
    std::string path;
};

TEST_F(ProgramParameterTools, ParamsWritesTheRangeIntoEveryPresetAndLockKeepsAValueFromRandom)
{
    // "Params": the first plain number listed gets the middle of its range,
    // into every preset.
    int32_t chosen = -1;
    double lo = 0.0;
    double hi = 0.0;
    size_t colours = 0;
    // The answer is set before the button is clicked, because the dialog is modal and the steps
    // run while it is open. They fill the captured variables, which the checks after the dialog
    // use.
    program.answerDialog(
        [&](wxDialog& dialog)
        {
            auto* properties = dynamic_cast<ParameterPropertiesDialog*>(&dialog);
            auto* list = dynamic_cast<wxListCtrl*>(dialog.FindWindow(ParameterPropertiesDialog::listId));
            if (!properties || !list)
            {
                closeLeftOpen(dialog);
                return;
            }
            // The picture is taken while the dialog is on screen; afterwards only the count of
            // colours remains to be checked.
            colours = distinctColours(program.screen(), dialog.GetScreenRect());
            long row = 0;
            // Stops at the first parameter that is a number, has a real range and no gain curve,
            // so that the typed text can be compared directly with the stored limits.
            for (; size_t(row) < properties->rowIds().size(); ++row)
            {
                Parameter* parameter = tone()->getParameter(properties->rowIds()[size_t(row)]);
                if (parameter->getKind() == ParameterKind::Number &&
                    parameter->getDisplayCurve() != DisplayCurve::Gain &&
                    parameter->getMax() > parameter->getMin())
                    break;
            }
            // No such parameter was found: the dialog is closed and the id stays -1, which the
            // ASSERT after the dialog reports.
            if (size_t(row) == properties->rowIds().size())
            {
                closeLeftOpen(dialog);
                return;
            }
            chosen = properties->rowIds()[size_t(row)];
            Parameter* parameter = tone()->getParameter(chosen);
            const double span = parameter->getMax() - parameter->getMin();
            // A quarter and half of the range, cut to whole numbers so that they survive the way
            // through text exactly. For -100 to 100 the span is 200, which gives -50 and 0.
            lo = double(int64_t(parameter->getMin() + span / 4));
            hi = double(int64_t(parameter->getMin() + span / 2));
            program.focus(list);
            // The row is selected first, so that the typed limits belong to this parameter. The
            // button for all presets comes before OK, while the dialog is still open.
            clickRow(*list, row);
            program.typeInto(dialog.FindWindow(ParameterPropertiesDialog::minimumId), doubleToString(lo));
            program.typeInto(dialog.FindWindow(ParameterPropertiesDialog::maximumId), doubleToString(hi));
            clickWindow(dialog.FindWindow(ParameterPropertiesDialog::applyAllId));
            clickWindow(dialog.FindWindow(wxID_OK));
            program.pump(100);
            closeLeftOpen(dialog);
        });
    clickWindow(editor()->FindWindow(EditorWindowId::Params));
    ASSERT_TRUE(program.waitUntil([&] { return !program.dialogs().empty(); }, 5000));
    program.pump(200);
    EXPECT_EQ(program.dialogs().at(0).title, "Parameters properties");
    EXPECT_GT(colours, 3u) << "the dialog is not drawn";
    ASSERT_GE(chosen, 0) << "no plain number listed";
    Parameter* ranged = tone()->getParameter(chosen);
    EXPECT_DOUBLE_EQ(ranged->getUserMin(), lo);
    EXPECT_DOUBLE_EQ(ranged->getUserMax(), hi);

    // "Lock": the first parameter double-clicked into the list, OK; then
    // "Random" five times.
    program.clearDialogs();
    std::string lockedName;
    program.answerDialog(
        [&](wxDialog& dialog)
        {
            auto* tree = dynamic_cast<wxTreeCtrl*>(dialog.FindWindow(10001));
            if (!tree)
            {
                closeLeftOpen(dialog);
                return;
            }
            wxTreeItemIdValue cookie;
            const wxTreeItemId first = tree->GetFirstChild(tree->GetRootItem(), cookie);
            if (!first.IsOk())
            {
                closeLeftOpen(dialog);
                return;
            }
            // Only the label is at hand in the dialog; the parameter is looked up by this name
            // later.
            lockedName = tree->GetItemText(first).utf8_string();
            wxRect rect;
            tree->GetBoundingRect(first, rect, true);
            program.focus(tree);
            program.moveMouse(tree->ClientToScreen(rect.GetPosition() + wxPoint(8, rect.height / 2)));
            wxUIActionSimulator mouse;
            mouse.MouseDblClick();
            program.pump(200);
            clickWindow(dialog.FindWindow(wxID_OK));
            program.pump(100);
            closeLeftOpen(dialog);
        });
    clickWindow(editor()->FindWindow(EditorWindowId::Lock));
    ASSERT_TRUE(program.waitUntil([&] { return !program.dialogs().empty(); }, 5000));
    program.pump(200);
    EXPECT_EQ(program.dialogs().at(0).title, "Locked Parameters");
    Parameter* locked = nullptr;
    ParameterList parameters;
    tone()->collectParameters(parameters);
    // Entries with a negative id are passed over. Without a break, the last parameter with the
    // name wins if several share it.
    for (Parameter* parameter : parameters)
        if (parameter->getId() >= 0 && parameter->getName() == lockedName)
            locked = parameter;
    ASSERT_NE(locked, nullptr) << lockedName;
    EXPECT_TRUE(locked->isLockedForRandom());
    std::string before;
    locked->getValue(before);
    // One random draw could hit the old value by chance; five in a row make an unnoticed change
    // very unlikely.
    for (int i = 0; i < 5; ++i)
    {
        clickWindow(editor()->FindWindow(EditorWindowId::Random));
        program.pump(50);
    }
    program.pump(200);
    std::string after;
    locked->getValue(after);
    EXPECT_EQ(after, before);
    const std::string text = save();
    // The search for the parameter starts at this module's name, so that a parameter with the same
    // id in an earlier module is not taken.
    const size_t module = text.find("displayName=\"Tone\"");
    ASSERT_NE(module, std::string::npos);
    // The closing quote is part of the search, so id 1 does not match id 12.
    const size_t element = text.find("<Parameter id=\"" + std::to_string(locked->getId()) + "\"", module);
    ASSERT_NE(element, std::string::npos) << text;
    // Only the text up to the end of the opening tag is searched; a lock on a later parameter must
    // not count for this one.
    EXPECT_NE(text.substr(element, text.find('>', element) - element).find("lockedForRandom=\"true\""),
              std::string::npos)
        << text.substr(element, 200);

    // The saved patch opened again: every preset holds the range, the
    // parameter its lock and value.
    const int32_t lockedId = locked->getId();
    ASSERT_TRUE(reopen());
    ASSERT_EQ(tone()->getPresets().size(), 3u);
    for (const auto& preset : tone()->getPresets())
    {
        // Checked before the values are read, since at() throws on an id that the preset does not
        // hold.
        ASSERT_EQ(preset->values.count(chosen), 1u);
        EXPECT_DOUBLE_EQ(preset->values.at(chosen).userMin, lo);
        EXPECT_DOUBLE_EQ(preset->values.at(chosen).userMax, hi);
    }
    EXPECT_TRUE(tone()->getParameter(lockedId)->isLockedForRandom());
    std::string reopened;
    tone()->getParameter(lockedId)->getValue(reopened);
    // The value is compared with the one from before the random draws, so this covers the lock and
    // the saving together.
    EXPECT_EQ(reopened, before);
}

TEST_F(ProgramParameterTools, RemoveMultipleDeletesTwoPresetsAndOrganizeMarksOneReadOnly)
{
    program.answerDialog(
        [&](wxDialog& dialog)
        {
            auto* list = dynamic_cast<wxListCtrl*>(dialog.FindWindow(10000));
            // With fewer than three rows the dialog is closed unchanged, and the wait for one
            // remaining preset then fails.
            if (!list || list->GetItemCount() < 3)
            {
                closeLeftOpen(dialog);
                return;
            }
            program.focus(list);
            clickRow(*list, 0);
            // Ctrl adds the second row to the selection; a plain click would drop the first, and
            // only one preset would go.
            clickRow(*list, 1, wxMOD_CONTROL);
            clickWindow(dialog.FindWindow(10001));
            clickWindow(dialog.FindWindow(wxID_OK));
            program.pump(100);
            closeLeftOpen(dialog);
        });
    choosePresetsItem(EditorWindowId::PresetRemoveMultiple);
    ASSERT_TRUE(program.waitUntil([&] { return tone()->getPresets().size() == 1; }, 5000))
        << tone()->getPresets().size() << " presets";
    EXPECT_EQ(program.dialogs().at(0).title, "Delete Presets");
    program.pump(200);
    // The editor's own list must follow the deletion as well, not just the module's presets.
    EXPECT_EQ(editor()->presetChoice()->GetCount(), 1u);
    EXPECT_GT(distinctColours(program.screen(), editor()->presetChoice()->GetScreenRect()), 3u)
        << "the preset list is not drawn";
    program.clearDialogs();
    program.answerDialog(
        [&](wxDialog& dialog)
        {
            auto* list = dynamic_cast<wxListCtrl*>(dialog.FindWindow(10000));
            // Exactly the one preset left by the first half is expected, so row 0 is the preset
            // checked below.
            if (!list || list->GetItemCount() != 1)
            {
                closeLeftOpen(dialog);
                return;
            }
            program.focus(list);
            clickRow(*list, 0);
            clickWindow(dialog.FindWindow(10001));
            clickWindow(dialog.FindWindow(wxID_OK));
            program.pump(100);
            closeLeftOpen(dialog);
        });
    choosePresetsItem(EditorWindowId::PresetOrganize);
    ASSERT_TRUE(program.waitUntil([&] { return tone()->getPresets().at(0)->readOnly; }, 5000));
    EXPECT_EQ(program.dialogs().at(0).title, "Presets");
    // Only the written file matters here, so the returned text is not used.
    save();
    ASSERT_TRUE(reopen());
    ASSERT_EQ(tone()->getPresets().size(), 1u);
    // Read from the reloaded module, so the mark must have been written to the file and not merely
    // set in memory.
    EXPECT_TRUE(tone()->getPresets()[0]->readOnly);
}

} // namespace parameter_tools_rows
} // namespace zentor::test
