// The cell and list panels in the running program, as a user reaches them:
// a crosspoint of an audio matrix clicked and an input renamed in its
// editor, a note filter added from the palette and given a range, a key
// pressed in the key stroke's editor; the sound through JACK, the saved
// patch and the patch opened again.
//
//   [Noise] -> in 1 [Matrix (16)] out 2 -> channel 1 [JACK device]
//   [Keys] "Key Number" ----------------> channel 2 [JACK device]

#include "ProgramHarness.h"

#include "../audio/DummyJackServer.h"

#include "app/mainwindow/MainWindow.h"
#include "app/mainwindow/ModulePalette.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "gui/cells/KeyStrokePanel.h"
#include "gui/cells/MIDIFilterPanel.h"
#include "gui/cells/MatrixPanel.h"
#include "gui/dialogs/SelectRangeDialog.h"
#include "gui/framework/GUIContainer.h"
#include "gui/widgets/CheckBox.h"
#include "gui/widgets/Choice.h"
#include "gui/widgets/ZToolBar.h"
#include "model/editors/EditorPorts.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <gtest/gtest.h>

#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zentor::test
{
namespace
{

// Gives null for a null module, for one without an editor and for an editor of another type, so a
// wait can call it before the editor is there.
GUIContainer* cellEditorOf(Trunel* module)
{
    return module ? dynamic_cast<GUIContainer*>(module->getGUI()) : nullptr;
}

std::string cellFileText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The element of the module `id` in a saved patch.
std::string moduleText(const std::string& patch, const std::string& id)
{
    // The quote behind the id belongs to the search, or UID_3 would match UID_31 too. The result
    // stops short of the closing tag.
    const size_t from = patch.find("<Trunel id=\"" + id + "\"");
    if (from == std::string::npos)
        return {};
    return patch.substr(from, patch.find("</Trunel>", from) - from);
}

// The value text of parameter `id` inside a module element.
std::string savedValue(const std::string& module, int id)
{
    // Takes the text between the end of the parameter's opening tag and the next tag, so a
    // parameter saved with the text true gives "true". A parameter that isn't in the element gives
    // an empty text.
    const size_t from = module.find("<Parameter id=\"" + std::to_string(id) + "\"");
    if (from == std::string::npos)
        return {};
    const size_t open = module.find('>', from) + 1;
    return module.substr(open, module.find('<', open) - open);
}

// The id has to be one of the module's parameters.
bool cellSwitchOn(Trunel* module, int id)
{
    bool on = false;
    module->getParameter(id)->getValue(on);
    return on;
}

// A saved switch counts as on in three spellings. Anything else is off, including the empty text
// savedValue gives for a missing parameter.
bool savedOn(const std::string& value)
{
    return value == "1" || value == "true" || value == "1.0";
}

class ProgramCellPanels : public ::testing::Test
{
public:
    void SetUp() override { Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1); }
    // Closes the editors while their modules still exist, before another test opens a patch of its
    // own. The null check covers a program without an open patch.
    void TearDown() override
    {
        if (TrunelGroup* root = program.root())
            for (const auto& child : root->getChildren())
                if (child.second)
                    child.second->closeGUI();
        program.pump(100);
        Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);
    }

    void doubleClick(const std::string& moduleName)
    {
        canvas::Body* body = program.bodyOf(moduleName);
        ASSERT_NE(body, nullptr) << moduleName;
        // The simulator clicks wherever the pointer is, so the pointer has to be on the box first.
        program.moveMouse(program.screenPointOf(*body));
        wxUIActionSimulator input;
        input.MouseDblClick();
        program.pump(200);
    }
    // Opens the module's editor with a double-click on its box; its panel.
    template <typename Panel> Panel* openPanel(Trunel* module)
    {
        // A null result tells the caller that the editor didn't appear in time or that its panel
        // is of another type than asked for.
        doubleClick(module->getName());
        if (!program.waitUntil([&] { return cellEditorOf(module) && cellEditorOf(module)->IsShown(); }))
            return nullptr;
        program.pump(300);
        return dynamic_cast<Panel*>(cellEditorOf(module)->getPanel());
    }

    Program& program = Program::get();
};

// Follows one patch from the click to the sound, into the file and back. The two channels keep the
// stages apart: channel 1 carries only what passes the matrix, channel 2 only the key stroke.
TEST_F(ProgramCellPanels, MatrixFilterAndKeyStrokeEditorsChangeTheSoundAndTheSavedPatch)
{
    std::string device, deviceName;
    ASSERT_TRUE(program.jackDevice(device, deviceName)) << "the program lists no JACK device";
    const std::string server = program.jackServerName();
    ASSERT_FALSE(server.empty());
    // The noise enters the matrix at input 1 and the device hangs on output 2, so channel 1 stays
    // silent until the crosspoint between the two is set.
    const std::string path = program.openThroughOSC(
        "cell-panels.trunel",
        patchDocument("Cells",
                      {moduleElement("UID_2", "com.zentor.Noise", "Hiss", -300, 0),
                       moduleElement("UID_3", "com.zentor.AudioMatrix2_16", "Matrix", -50, 0),
                       moduleElement("UID_4", "com.zentor.KeyStroke", "Keys", -50, 150),
                       moduleElement("UID_5", device, "Out", 250, 0), linkElement("UID_2", 0, "UID_3", 0),
                       linkElement("UID_3", 1, "UID_5", 0), linkElement("UID_4", 0, "UID_5", 1)}));
    ASSERT_FALSE(path.empty()) << program.logText();
    program.pump(300);
    Trunel* matrix = program.findModule("Matrix");
    Trunel* keys = program.findModule("Keys");
    ASSERT_NE(matrix, nullptr);
    ASSERT_NE(keys, nullptr);

    // Two minutes at 44100 frames a second, 5292000 frames. A recorder that has heard nothing
    // returns this capacity from firstSound, so below the value also means "no sound yet".
    const size_t capacity = size_t(44100) * 120;
    JackRecorder first(server, capacity);
    JackRecorder second(server, capacity);
    ASSERT_TRUE(first.isActive() && second.isActive());
    std::vector<std::string> outputs;
    // The program's ports may appear only some time after the patch was opened, so they are
    // polled.
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            outputs = first.foreignPorts(JackPortIsOutput);
            return outputs.size() >= 2;
        },
        20000))
        << "the program plays on no JACK ports";
    // Sorted by name, the first port is taken for channel 1 and the second for channel 2, whatever
    // order the server lists them in.
    std::sort(outputs.begin(), outputs.end());
    ASSERT_TRUE(first.connect(outputs[0], first.portName()));
    ASSERT_TRUE(second.connect(outputs[1], second.portName()));
    // More than half a second, 22050 frames, has to be on record first, or the silence checked
    // next would mean nothing.
    ASSERT_TRUE(program.waitUntil([&] { return first.recorded() > 44100 / 2; }, 10000)) << "nothing recorded";
    EXPECT_EQ(first.firstSound(), capacity) << "channel 1 sounded before the crosspoint";

    // The crosspoint In 1 / Out 2, clicked on the matrix's editor.
    auto* grid = openPanel<MatrixGUI2>(matrix);
    ASSERT_NE(grid, nullptr) << "the matrix's editor holds no matrix panel";
    MatrixCanvas2* canvas = grid->getCanvas();
    program.focus(canvas);
    // The cell starts at (20, 40) on the canvas and the added 10 puts the click in its middle.
    // Input 1 is the first column and output 2 the second row, each 20 pixels in size behind 20
    // pixels of labels, which gives 20 + 20 = 40 for y.
    program.click(canvas->ClientToScreen(wxPoint(20 + 10, 40 + 10)));
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            int on = 0;
            matrix->getParameter(1)->getValue(on);
            return on == 1;
        }))
        << "the click set no crosspoint";
    // Silence keeps firstSound at the capacity, ahead of the frames recorded so far, so the
    // condition turns true once a sound is on record.
    ASSERT_TRUE(program.waitUntil([&] { return first.firstSound() < first.recorded(); }, 10000))
        << "channel 1 stayed silent";
    program.pump(300);
    const wxImage screen = program.screen();
    // Looks at the inner 16 by 16 pixels of the cell and leaves out the edge, where lines of the
    // grid could be counted by mistake. A pixel is dark when its three colour values add up to
    // less than 200 out of 765.
    int dark = 0;
    for (int y = 2; y < 18; ++y)
        for (int x = 2; x < 18; ++x)
        {
            const wxPoint at = canvas->ClientToScreen(wxPoint(20 + x, 40 + y));
            dark +=
                screen.GetRed(at.x, at.y) + screen.GetGreen(at.x, at.y) + screen.GetBlue(at.x, at.y) < 200;
        }
    EXPECT_GT(dark, 0) << "no X in the crosspoint";

    // Input 1 renamed through a double-click on its label.
    program.answerText("Kick");
    program.moveMouse(canvas->ClientToScreen(wxPoint(30, 10)));
    wxUIActionSimulator input;
    input.MouseDblClick();
    // The canvas shows the name cut to two letters. The whole of it is asked of the module
    // afterwards.
    ASSERT_TRUE(program.waitUntil([&] { return canvas->getInputLabels()[0] == "Ki"; }, 10000))
        << canvas->getInputLabels()[0];
    std::string name;
    EXPECT_TRUE(dynamic_cast<CrosspointPorts*>(matrix)->getIOName(0, true, name));
    EXPECT_EQ(name, "Kick");

    // A note filter from the palette, set to the notes 60 to 64; each
    // editor is closed before the next box is double-clicked.
    matrix->closeGUI();
    program.pump(200);
    TrunelsTree* palette = program.window().getPalette();
    ASSERT_NE(palette, nullptr);
    const wxTreeItemId item = palette->findPath("MIDI\tFilters\tNote Filter");
    ASSERT_TRUE(item.IsOk()) << "the palette lists no MIDI > Filters > Note Filter";
    palette->getTree()->SelectItem(item);
    // Selecting an item doesn't activate it, so the event that a double-click would cause is sent
    // to the tree by hand.
    wxTreeEvent activated(wxEVT_TREE_ITEM_ACTIVATED, palette->getTree(), item);
    palette->getTree()->GetEventHandler()->ProcessEvent(activated);
    Trunel* filter = nullptr;
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            // The box is looked for by type, as the program chooses its name. The wait asks for
            // its body on the canvas too, because openPanel needs one to double-click.
            for (const auto& child : program.root()->getChildren())
                if (child.second && child.second->getTypeId() == "com.zentor.MidiNoteFilter")
                    filter = child.second;
            return filter && program.bodyOf(filter->getName());
        }))
        << "no Note Filter box on the canvas";
    // The id outlives the module object: the saved text and the patch opened again are both
    // searched by it.
    const std::string filterId = filter->getUID();
    auto* switches = openPanel<MIDIFilterGUI>(filter);
    ASSERT_NE(switches, nullptr) << "the filter's editor holds no filter panel";
    wxWindow* setRange = cellEditorOf(filter)->getToolBar()->FindWindow(switches->buttonId(3));
    ASSERT_NE(setRange, nullptr);
    bool answered = false;
    // Set up before the click on the button, since that click brings up the dialog. A dialog of
    // another type is left unanswered. The choices list the notes from 0, so index 60 is note 60.
    program.answerDialog(
        [&](wxDialog& dialog)
        {
            auto* range = dynamic_cast<SelectRangeDialog*>(&dialog);
            if (!range)
                return;
            range->fromChoice()->SetSelection(60);
            range->toChoice()->SetSelection(64);
            wxWindow* ok = dialog.FindWindow(wxID_OK);
            program.click(centreOf(ok));
            answered = true;
        });
    program.click(centreOf(setRange));
    // Note 0 lies outside the range, so its switch being off after the answer tells that the range
    // has been applied.
    ASSERT_TRUE(program.waitUntil([&] { return answered && !cellSwitchOn(filter, 0); }, 10000))
        << "no range was set; the button lies outside the window: "
        << !cellEditorOf(filter)->GetScreenRect().Contains(setRange->GetScreenRect());
    // Both ends belong to the range: 60 and 64 are on, 59 and 65 are off.
    for (int note = 0; note < 128; ++note)
        EXPECT_EQ(cellSwitchOn(filter, note), note >= 60 && note <= 64) << "note " << note;

    // A in the key stroke's editor: a frame of 65 on channel 2.
    filter->closeGUI();
    program.pump(200);
    auto* keyPanel = openPanel<KeyStrokeGUI>(keys);
    ASSERT_NE(keyPanel, nullptr) << "the key stroke's editor holds no key panel";
    program.focus(cellEditorOf(keys));
    // The focus went to the editor's container, which has to pass it on to the key panel, or the
    // key below would go elsewhere.
    ASSERT_TRUE(program.waitUntil([&] { return wxWindow::FindFocus() == keyPanel; }));
    EXPECT_EQ(second.firstSound(), capacity) << "channel 2 sounded before a key";
    input.Char('A');
    EXPECT_TRUE(program.waitUntil([&] { return second.firstSound() < second.recorded(); }, 5000));
    program.pump(300);
    // The key code arrives as a plain sample value, so exactly 65.0 is looked for, at any place in
    // the recording.
    const std::vector<float> heard = second.take();
    EXPECT_NE(std::find(heard.begin(), heard.end(), 65.0f), heard.end()) << "no 65 on channel 2";

    // Ctrl+S, and the patch opened again shows all of it.
    for (Trunel* module : {matrix, keys, filter})
        module->closeGUI();
    program.pump(200);
    // With the opened file out of the way, the wait below can be met only by a file written after
    // this point.
    std::filesystem::remove(path);
    program.pressKey('S', wxMOD_CONTROL);
    ASSERT_TRUE(program.waitUntil(
        [&] { return cellFileText(path).find("</BoardLayout>") != std::string::npos; }, 10000));
    const std::string saved = cellFileText(path);
    const std::string savedMatrix = moduleText(saved, "UID_3");
    EXPECT_TRUE(savedOn(savedValue(savedMatrix, 1))) << savedMatrix.substr(0, 2000);
    // The file keeps the whole name and not the two letters shown on the canvas.
    EXPECT_NE(savedMatrix.find("\"InputIOName0\">Kick<"), std::string::npos);
    const std::string savedFilter = moduleText(saved, filterId);
    // 0 and 127 are the ends of the MIDI note range; the other four lie on either side of the two
    // limits.
    for (int note : {0, 59, 60, 64, 65, 127})
        EXPECT_EQ(savedOn(savedValue(savedFilter, note)), note >= 60 && note <= 64) << "note " << note;

    // The saved text is opened as a second file. The modules of the first patch must not be used
    // after this, so matrix and filter are looked up again.
    const std::string again = program.openThroughOSC("cell-panels-again.trunel", saved);
    ASSERT_FALSE(again.empty());
    program.pump(300);
    matrix = program.findModule("Matrix");
    ASSERT_NE(matrix, nullptr);
    grid = openPanel<MatrixGUI2>(matrix);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getCanvas()->getInputLabels()[0], "Ki");
    // Counted from 0, input 0 and output 1 are the crosspoint In 1 / Out 2 that was clicked.
    EXPECT_EQ(grid->getCanvas()->getCell(0, 1), 1);
    matrix->closeGUI();
    program.pump(200);
    filter = program.root()->findTrunel(filterId);
    ASSERT_NE(filter, nullptr);
    switches = openPanel<MIDIFilterGUI>(filter);
    ASSERT_NE(switches, nullptr);
    // Reads the check boxes and not the parameters, which shows that the panel takes its state
    // from the opened patch.
    for (int note : {59, 60, 64, 65})
        EXPECT_EQ(switches->getBox(note)->GetValue(), note >= 60 && note <= 64) << "note " << note;
}

} // namespace
} // namespace zentor::test
