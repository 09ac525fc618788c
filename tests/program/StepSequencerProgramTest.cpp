// The step sequencer's editor in the running program, as a user reaches
// it: a double-click on its box, a note drawn with the mouse on C5's row,
// Play; the notes reach a JACK client of the test through a MIDI output
// module, the cursor moves on the grid, and the saved patch opened again
// holds the note.
//
//   [Steps] MIDI out -> [stepdump:in] (MIDI output)      [Out] (JACK device)

#include "ProgramHarness.h"

#include "factory/DeviceDirectory.h"
#include "foundation/LookupTables.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "gui/framework/GUIContainer.h"
#include "gui/stepseq/SequencerCanvas.h"
#include "gui/stepseq/StepSequencerPanel.h"
#include "model/StepSequencerPort.h"
#include "model/Trunel.h"
#include "model/TrunelGroup.h"

#include "support/JackMIDIClient.h"

#include <gtest/gtest.h>

#include <wx/bmpbuttn.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace zentor::test
{
namespace
{

// Plays the step sequencer's editor from outside: simulated mouse and keys go in, and the results
// are read from the module's cells, from screen pixels and from the bytes a JACK client received.
// The client's port has to be listed before the patch that names it is opened, and the drawn cells
// have to be right before Play is clicked, as the later checks build on them. The fixture opens
// the editor for the test and closes whatever is open at its end.
constexpr const char* kDumpPort = "stepdump:in";

// Gives null for a null module, for one without a GUI and for a GUI of another type, so it can be
// polled while the editor opens.
GUIContainer* sequencerEditorOf(Trunel* module)
{
    return module ? dynamic_cast<GUIContainer*>(module->getGUI()) : nullptr;
}

std::string sequencerFileText(const std::string& path)
{
    // An absent file reads as empty text, which lets the wait for the saved patch poll the path
    // before the file is there.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether the bytes hold the three bytes of a message, and where.
size_t findMessage(const std::vector<uint8_t>& bytes, std::initializer_list<uint8_t> message, size_t from = 0)
{
    const std::vector<uint8_t> wanted(message);
    // Written as a sum so that fewer bytes than the message has end the loop at once instead of
    // wrapping an unsigned difference.
    for (size_t k = from; k + wanted.size() <= bytes.size(); ++k)
        if (std::equal(wanted.begin(), wanted.end(), bytes.begin() + long(k)))
            return k;
    return std::string::npos;
}

class ProgramStepSequencer : public ::testing::Test
{
public:
    void SetUp() override { Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1); }
    void TearDown() override
    {
        // Also reached after a failed ASSERT, when the editor may still be open. Root and children
        // are checked for null because a test can stop before a patch is loaded.
        if (TrunelGroup* root = program.root())
            for (const auto& child : root->getChildren())
                if (child.second)
                    child.second->closeGUI();
        program.pump(100);
        Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);
    }

    // Needs a module that is not null. The result is null if the box is missing, if the editor is
    // not shown in time or if its panel is of another type.
    MIDIStepSequencerGUI* openPanel(Trunel* module)
    {
        canvas::Body* body = program.bodyOf(module->getName());
        if (!body)
            return nullptr;
        program.moveMouse(program.screenPointOf(*body));
        wxUIActionSimulator input;
        input.MouseDblClick();
        if (!program.waitUntil([&]
                               { return sequencerEditorOf(module) && sequencerEditorOf(module)->IsShown(); }))
            return nullptr;
        program.pump(300);
        return dynamic_cast<MIDIStepSequencerGUI*>(sequencerEditorOf(module)->getPanel());
    }

    Program& program = Program::get();
};

TEST_F(ProgramStepSequencer, NoteDrawnWithTheMousePlaysThroughJACKAndIsSavedWithThePatch)
{
    std::string device, deviceName;
    ASSERT_TRUE(program.jackDevice(device, deviceName)) << "the program lists no JACK device";
    JackMIDIClient dump(program.jackServerName(), "stepdump", false);
    ASSERT_TRUE(dump.start());
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            // The client's input receives what the program sends, so it is looked for among the
            // present entries of direction 1, under its full name of client and port.
            for (const MIDIDeviceEntry& entry : getDeviceDirectory().listMIDIDevices())
                if (entry.present && entry.direction == 1 && entry.name == kDumpPort)
                    return true;
            return false;
        },
        10000))
        << "the program lists no MIDI output " << kDumpPort;
    // The sequencer and its cable to the MIDI output are already in the patch, so the test can go
    // straight to the editor.
    const std::string path = program.openThroughOSC(
        "step-sequencer.trunel",
        patchDocument("Steps", {moduleElement("UID_2", "com.zentor.MidiStepSequencer", "Steps", -200, 0),
                                moduleElement("UID_3", "MidiOutput_0", kDumpPort, 100, 0),
                                moduleElement("UID_4", device, "Out", 100, 150),
                                linkElement("UID_2", 0, "UID_3", 0)}));
    ASSERT_FALSE(path.empty()) << program.logText();
    program.pump(300);
    Trunel* steps = program.findModule("Steps");
    ASSERT_NE(steps, nullptr);
    auto* cells = dynamic_cast<StepSequencerPort*>(steps);
    ASSERT_NE(cells, nullptr);

    MIDIStepSequencerGUI* panel = openPanel(steps);
    ASSERT_NE(panel, nullptr) << "the step sequencer's editor holds no step sequencer panel";
    SequencerCanvas* grid = panel->grid();
    sequencerEditorOf(steps)->SetSize(wxSize(900, 500));
    program.pump(200);
    // C5's row some 40 pixels below the grid's top.
    int unitX = 0, unitY = 0;
    grid->GetScrollPixelsPerUnit(&unitX, &unitY);
    // Note 60 is row 127 - 60 = 67 of 16 pixels each, 5 pixels down: 1077. Less 40 that is 1037,
    // divided because Scroll takes units; rounding down leaves the row at 40 pixels or slightly
    // more below the top.
    grid->Scroll(0, (5 + 16 * 67 - 40) / unitY);
    program.pump(300);
    // Points into a cell of the row: 28 pixels lie before step 0 and each step is 16 wide, so step
    // 2 has its middle at 28 + 32 + 8 = 68 on the unscrolled grid.
    auto screenOf = [&](int step, int dx = 8, int dy = 8) {
        return grid->ClientToScreen(
            grid->CalcScrolledPosition(wxPoint(28 + 16 * step + dx, 5 + 16 * 67 + dy)));
    };

    program.focus(grid);
    wxUIActionSimulator input;
    input.MouseMove(screenOf(0));
    input.MouseDown(wxMOUSE_BTN_LEFT);
    program.pump(100);
    // Stops in each cell on the way, so the drag passes through the steps between its ends.
    for (int step = 1; step <= 3; ++step)
    {
        input.MouseMove(screenOf(step));
        program.pump(50);
    }
    input.MouseUp(wxMOUSE_BTN_LEFT);
    auto row = [&](Trunel* module)
    {
        std::vector<int> values;
        for (int step = 0; step < 5; ++step)
            values.push_back(dynamic_cast<StepSequencerPort*>(module)->getCell(0, step, 60));
        return values;
    };
    ASSERT_TRUE(program.waitUntil(
        [&] {
            // Velocity 127 at the start, -1 on the two steps it is held, -2 on the last, and 0 on
            // step 4, which the drag did not reach.
            return row(steps) == std::vector<int>{127, -1, -1, -2, 0};
        }))
        << "the drag wrote " << ::testing::PrintToString(row(steps));

    // The note in note 60's colour.
    program.pump(200);
    const float* rgb = noteColour(60);
    wxImage shot = program.screen();
    const wxPoint inside = screenOf(1, 8, 7);
    EXPECT_NEAR(shot.GetRed(inside.x, inside.y), int(254 * rgb[0]), 1);
    EXPECT_NEAR(shot.GetGreen(inside.x, inside.y), int(254 * rgb[1]), 1);
    EXPECT_NEAR(shot.GetBlue(inside.x, inside.y), int(254 * rgb[2]), 1);

    // Play: the client gets the note and its end, and the cursor moves.
    program.click(centreOf(panel->playButton()));
    ASSERT_TRUE(program.waitUntil([&] { return cells->isPlaying(); })) << "Play did not start";
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            const std::vector<uint8_t> bytes = dump.bytes();
            const size_t on = findMessage(bytes, {0x90, 60, 127});
            // Accepts both ways of ending a note in MIDI, a note-on of velocity 0 or a note-off,
            // and looks for them from the note-on onwards.
            return on != std::string::npos && (findMessage(bytes, {0x90, 60, 0}, on) != std::string::npos ||
                                               findMessage(bytes, {0x80, 60}, on) != std::string::npos);
        },
        10000))
        << "the client got " << dump.bytes().size() << " bytes";
    EXPECT_TRUE(program.waitUntil(
        [&]
        {
            const wxImage before = program.screen();
            program.pump(150);
            const wxImage after = program.screen();
            const wxRect area = grid->GetScreenRect();
            // Compares one line of pixels over 32 steps of 16 pixels, above the row with the drawn
            // note, in two shots taken a moment apart.
            for (int x = area.GetLeft() + 28; x < area.GetLeft() + 28 + 512; ++x)
            {
                const int y = area.GetTop() + 30;
                if (before.GetGreen(x, y) != after.GetGreen(x, y))
                    return true;
            }
            return false;
        },
        5000))
        << "the cursor did not move";
    program.click(centreOf(panel->stopButton()));
    ASSERT_TRUE(program.waitUntil([&] { return !cells->isPlaying(); }));

    // Ctrl+S, and the patch opened again holds the note.
    steps->closeGUI();
    program.pump(200);
    // Removed first, so that a closing tag found afterwards proves that Ctrl+S wrote the file, and
    // wrote it to the end.
    std::filesystem::remove(path);
    program.pressKey('S', wxMOD_CONTROL);
    ASSERT_TRUE(program.waitUntil(
        [&] { return sequencerFileText(path).find("</BoardLayout>") != std::string::npos; }, 10000));
    const std::string again = program.openThroughOSC("step-sequencer-again.trunel", sequencerFileText(path));
    ASSERT_FALSE(again.empty());
    program.pump(300);
    Trunel* reopened = program.findModule("Steps");
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(row(reopened), (std::vector<int>{127, -1, -1, -2, 0}));
}

} // namespace
} // namespace zentor::test
