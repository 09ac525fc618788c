// The step sequencer's and the particle arpeggiator's editors in the
// running program, as a user reaches them. The step sequencer: added from
// the palette, a cable dragged from its MIDI out to a MIDI output module, a
// double-click on its box, a note drawn with the mouse on C5's row, Play;
// the notes reach a JACK client of the test through a MIDI output module,
// the cursor moves on the grid, and the saved patch opened again holds the
// note. The particle arpeggiator: its view dragged until the floor shows,
// its bounces arriving as notes until the editor closes.
//
//   [Steps] or [Balls] MIDI out -> [stepdump:in] (MIDI output)   [Out] (JACK device)

#include "ProgramHarness.h"

#include "app/mainwindow/MainWindow.h"
#include "app/mainwindow/ModulePalette.h"
#include "canvas/Body.h"
#include "canvas/Connector.h"
#include "canvas/PatchWindow.h"
#include "canvas/Scene.h"
#include "factory/DeviceDirectory.h"
#include "foundation/LookupTables.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "gui/framework/GUIContainer.h"
#include "gui/particles/ParticlePanel.h"
#include "gui/particles/ParticleView.h"
#include "gui/stepseq/SequencerCanvas.h"
#include "gui/stepseq/StepSequencerPanel.h"
#include "model/editors/StepSequencerPort.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/ChannelEntry.h"
#include "model/module/Trunel.h"
#include "model/module/TrunelLink.h"

#include "support/JackMIDIClient.h"

#include <gtest/gtest.h>

#include <wx/bmpbuttn.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <signal.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace zentor::test
{
namespace
{

// Drives one running Program with simulated mouse and key input and judges it by screen pixels, by
// values read from the model and by the MIDI bytes a JACK client received. A test starts that
// client, waits until the program lists its port, opens a patch whose MIDI output module bears the
// port's name, and opens the editor with a double-click on the module's box. The waits and pumps
// in between let the program handle the input before its effect is read. The byte helpers find
// messages or work out which notes still sound, and the fixture closes the editors after each
// test.
constexpr const char* kDumpPort = "stepdump:in";

// Null when the module is null, has no GUI at the moment, or has one that is not a GUIContainer,
// so a wait can call it again and again while the editor is still opening.
GUIContainer* sequencerEditorOf(Trunel* module)
{
    return module ? dynamic_cast<GUIContainer*>(module->getGUI()) : nullptr;
}

std::string sequencerFileText(const std::string& path)
{
    // A file that cannot be opened gives an empty string and no error. The save test relies on
    // this: it polls a path it has just removed.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether the bytes hold the three bytes of a message, and where.
size_t findMessage(const std::vector<uint8_t>& bytes, std::initializer_list<uint8_t> message, size_t from = 0)
{
    const std::vector<uint8_t> wanted(message);
    // The sum on the left keeps the unsigned sizes from wrapping when there are fewer bytes than
    // the message has: the loop then ends at once. A message may also be a mere beginning: {0x80,
    // 60} matches a note-off of note 60 with whatever release velocity follows.
    for (size_t k = from; k + wanted.size() <= bytes.size(); ++k)
        if (std::equal(wanted.begin(), wanted.end(), bytes.begin() + long(k)))
            return k;
    return std::string::npos;
}

class ProgramSequencerEditors : public ::testing::Test
{
public:
    // The tests change patches and open others after them; a question about unsaved changes would
    // wait for a user who is not there.
    void SetUp() override { Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1); }
    void TearDown() override
    {
        // Runs after a failed ASSERT too, so an editor that a test left open is closed before the
        // next test. The root may be null when no patch was opened, and the children may hold null
        // entries.
        if (TrunelGroup* root = program.root())
            for (const auto& child : root->getChildren())
                if (child.second)
                    child.second->closeGUI();
        program.pump(100);
        Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);
    }

    // The module must not be null. Null comes back when the module has no box on the canvas, when
    // no shown editor appears in time, or when the editor holds a panel of another type than
    // Panel; a test that asserts on the result catches the three alike.
    template <typename Panel = MIDIStepSequencerGUI> Panel* openPanel(Trunel* module)
    {
        canvas::Body* body = program.bodyOf(module->getName());
        if (!body)
            return nullptr;
        // MouseDblClick acts where the pointer stands, so the pointer has to be on the box first.
        program.moveMouse(program.screenPointOf(*body));
        wxUIActionSimulator input;
        input.MouseDblClick();
        if (!program.waitUntil([&]
                               { return sequencerEditorOf(module) && sequencerEditorOf(module)->IsShown(); }))
            return nullptr;
        program.pump(300);
        return dynamic_cast<Panel*>(sequencerEditorOf(module)->getPanel());
    }

    // A JACK client of the test whose input the program lists as a MIDI output.
    bool startDump(JackMIDIClient& dump)
    {
        // Two things have to happen in turn: the client registers with the server, then the
        // program notices its port. The client's input is a place to send to, so the program lists
        // it among its outputs. Tests call this before they open a patch that names the port.
        if (!dump.start())
            return false;
        return program.waitUntil(
            [&]
            {
                for (const MIDIDeviceEntry& entry : getDeviceDirectory().listMIDIDevices())
                    if (entry.present && entry.direction == 1 && entry.name == kDumpPort)
                        return true;
                return false;
            },
            10000);
    }

    Program& program = Program::get();
};

TEST_F(ProgramSequencerEditors, NoteDrawnWithTheMousePlaysThroughJACKAndIsSavedWithThePatch)
{
    std::string device, deviceName;
    ASSERT_TRUE(program.jackDevice(device, deviceName)) << "the program lists no JACK device";
    JackMIDIClient dump(program.jackServerName(), "stepdump", false);
    ASSERT_TRUE(startDump(dump)) << "the program lists no MIDI output " << kDumpPort;
    // The patch starts without a sequencer and without a cable; both are added by hand below. The
    // MIDI output module is given the port's name as its own, which is how findModule and bodyOf
    // find it later.
    const std::string path = program.openThroughOSC(
        "step-sequencer.trunel",
        patchDocument("Steps", {moduleElement("UID_3", "MidiOutput_0", kDumpPort, 250, -150),
                                moduleElement("UID_4", device, "Out", 250, 150)}));
    ASSERT_FALSE(path.empty()) << program.logText();
    program.pump(300);

    // A step sequencer from the palette.
    TrunelsTree* palette = program.window().getPalette();
    ASSERT_NE(palette, nullptr);
    const wxTreeItemId item = palette->findPath("MIDI\tStep Sequencer");
    ASSERT_TRUE(item.IsOk()) << "the palette lists no MIDI > Step Sequencer";
    palette->getTree()->SelectItem(item);
    // Selecting an item does not activate it, so the event of a double-click is built here and
    // handed to the tree's handler, which deals with it before ProcessEvent returns.
    wxTreeEvent activated(wxEVT_TREE_ITEM_ACTIVATED, palette->getTree(), item);
    palette->getTree()->GetEventHandler()->ProcessEvent(activated);
    Trunel* steps = nullptr;
    // The program picks the new module's name, so the search goes by type. The wait also asks for
    // a box, because the cable drag and the double-click need one to aim at.
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            for (const auto& child : program.root()->getChildren())
                if (child.second && child.second->getTypeId() == "com.zentor.MidiStepSequencer")
                    steps = child.second;
            return steps && program.bodyOf(steps->getName());
        }))
        << "no step sequencer box on the canvas";
    auto* cells = dynamic_cast<StepSequencerPort*>(steps);
    ASSERT_NE(cells, nullptr);
    // Kept for the end of the test, where the module is looked up in the reopened patch by name
    // and not through the pointer into the first patch.
    const std::string stepsName = steps->getName();

    // A cable dragged from its MIDI out to the MIDI output's MIDI in.
    auto pinOf = [&](const std::string& name, int32_t direction) -> wxPoint
    {
        canvas::Body* body = program.bodyOf(name);
        if (!body)
            return wxPoint(-1, -1);
        // Takes the first MIDI pin of the wanted direction. A box without one gives (-1, -1), the
        // same answer as a missing box, and the asserts below check for it.
        for (canvas::GLObject* child : body->getChildren())
            if (auto* pin = dynamic_cast<canvas::Connector*>(child))
                if (pin->getDirection() == direction && pin->getKind() == ChannelKindMIDI)
                {
                    // The pin's position is its corner, so half its width and height are added to
                    // aim at the middle. The scene projects that point to window pixels, which
                    // still have to be turned into screen pixels for the mouse.
                    const Vec3f& at = pin->getPosition();
                    const Vec3f middle{float(at.x + pin->getWidth() / 2), float(at.y + pin->getHeight() / 2),
                                       at.z};
                    const Vec3f device = program.scene()->projectPoint(middle);
                    return program.patchWindow()->ClientToScreen(wxPoint(int(device.x), int(device.y)));
                }
        return wxPoint(-1, -1);
    };
    const wxPoint out = pinOf(steps->getName(), ChannelDirectionOutput);
    const wxPoint in = pinOf(kDumpPort, ChannelDirectionInput);
    ASSERT_NE(out, wxPoint(-1, -1));
    ASSERT_NE(in, wxPoint(-1, -1));
    program.focus(program.patchWindow());
    {
        wxUIActionSimulator drag;
        drag.MouseMove(out);
        program.pump(100);
        drag.MouseDown(wxMOUSE_BTN_LEFT);
        // The pointer travels in ten moves with the button held, so the canvas sees a drag and not
        // a jump. At k = 10 the offset is the whole distance, and the button is released exactly
        // on the input pin.
        for (int k = 1; k <= 10; ++k)
        {
            drag.MouseMove(out + (in - out) * k / 10);
            program.pump(30);
        }
        drag.MouseUp(wxMOUSE_BTN_LEFT);
    }
    Trunel* output = program.findModule(kDumpPort);
    ASSERT_NE(output, nullptr);
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            // The link is looked for in the model, by the destination's UID, so a cable that is
            // merely drawn does not pass.
            TrunelGroup::LinkList links;
            program.root()->getLinksOf(steps->getUID(), links);
            for (const TrunelLink& link : links)
                if (link.destinationId == output->getUID())
                    return true;
            return false;
        }))
        << "the drag made no cable";

    MIDIStepSequencerGUI* panel = openPanel(steps);
    ASSERT_NE(panel, nullptr) << "the step sequencer's editor holds no step sequencer panel";
    SequencerCanvas* grid = panel->grid();
    sequencerEditorOf(steps)->SetSize(wxSize(900, 500));
    program.pump(200);
    // C5's row some 40 pixels below the grid's top.
    int unitX = 0, unitY = 0;
    grid->GetScrollPixelsPerUnit(&unitX, &unitY);
    // Rows are 16 pixels high and start 5 pixels down, with note 127 on top: note 60 is row 127 -
    // 60 = 67, at 5 + 16 * 67 = 1077. Scroll counts in units, not pixels, so 1037 is divided and
    // rounded down; the row then starts 40 pixels below the top, or up to a unit less one pixel
    // further.
    grid->Scroll(0, (5 + 16 * 67 - 40) / unitY);
    program.pump(300);
    // Step 0 starts 28 pixels from the left and a step is 16 wide, so the default offsets of 8 hit
    // the middle of a cell. Step 3 is at 28 + 48 + 8 = 84. These are positions on the whole grid;
    // CalcScrolledPosition takes off the scrolled part before they become screen points.
    auto screenOf = [&](int step, int dx = 8, int dy = 8) {
        return grid->ClientToScreen(
            grid->CalcScrolledPosition(wxPoint(28 + 16 * step + dx, 5 + 16 * 67 + dy)));
    };

    program.focus(grid);
    wxUIActionSimulator input;
    input.MouseMove(screenOf(0));
    input.MouseDown(wxMOUSE_BTN_LEFT);
    program.pump(100);
    // One move per step, with time to handle it, so the pointer is seen in the cells between the
    // first and the last.
    for (int step = 1; step <= 3; ++step)
    {
        input.MouseMove(screenOf(step));
        program.pump(50);
    }
    input.MouseUp(wxMOUSE_BTN_LEFT);
    // Reads steps 0 to 4 of note 60 from the module, not from the screen, so the same check serves
    // the drawn note and the reopened patch. The module must be a StepSequencerPort.
    auto row = [&](Trunel* module)
    {
        std::vector<int> values;
        for (int step = 0; step < 5; ++step)
            values.push_back(dynamic_cast<StepSequencerPort*>(module)->getCell(0, step, 60));
        return values;
    };
    ASSERT_TRUE(program.waitUntil(
        [&] {
            // 127 is the velocity at the note's start, -1 marks the two steps it runs through, -2
            // its last step. Step 4 was not touched and stays 0, which shows that the note ends
            // where the button was released.
            return row(steps) == std::vector<int>{127, -1, -1, -2, 0};
        }))
        << "the drag wrote " << ::testing::PrintToString(row(steps));

    // The note in note 60's colour.
    program.pump(200);
    const float* rgb = noteColour(60);
    wxImage shot = program.screen();
    // A point in step 1, the note's second cell, so the colour has to reach past the cell where
    // the drag began.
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
            // A note may end as a note-on of velocity 0 or as a note-off. The search starts at the
            // note-on, so an end that came before it does not count.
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
            // One line of pixels across 32 steps of 16 pixels, which makes 512. At 30 pixels down
            // it runs above C5's row, so the drawn note does not lie on it. One pixel that differs
            // between the two shots is enough.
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
    // With the old file gone, the text found below can come from the new save alone. The closing
    // tag is the sign that the file was written to its end, since a half-written one must not be
    // opened again.
    std::filesystem::remove(path);
    program.pressKey('S', wxMOD_CONTROL);
    ASSERT_TRUE(program.waitUntil(
        [&] { return sequencerFileText(path).find("</BoardLayout>") != std::string::npos; }, 10000));
    const std::string again = program.openThroughOSC("step-sequencer-again.trunel", sequencerFileText(path));
    ASSERT_FALSE(again.empty());
    program.pump(300);
    Trunel* reopened = program.findModule(stepsName);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(row(reopened), (std::vector<int>{127, -1, -1, -2, 0}));
}

TEST_F(ProgramSequencerEditors, ParticleBouncesPlayNotesWhileTheEditorIsOpen)
{
    std::string device, deviceName;
    ASSERT_TRUE(program.jackDevice(device, deviceName)) << "the program lists no JACK device";
    JackMIDIClient dump(program.jackServerName(), "stepdump", false);
    ASSERT_TRUE(startDump(dump)) << "the program lists no MIDI output " << kDumpPort;
    const std::string path = program.openThroughOSC(
        "particles.trunel",
        patchDocument("Particles",
                      {moduleElement("UID_2", "com.zentor.MidiParticleArpegiator", "Balls", -200, 0),
                       moduleElement("UID_3", "MidiOutput_0", kDumpPort, 100, 0),
                       moduleElement("UID_4", device, "Out", 100, 150),
                       linkElement("UID_2", 0, "UID_3", 0)}));
    ASSERT_FALSE(path.empty()) << program.logText();
    program.pump(300);
    Trunel* balls = program.findModule("Balls");
    ASSERT_NE(balls, nullptr);
    int count = 0;
    // The number of particles is also the limit the notes are held to further down; with none
    // there would be no bounce to wait for.
    balls->getParameter(0)->getValue(count);
    ASSERT_GT(count, 0);

    auto* panel = openPanel<MIDIParticleArpegiatorGUI>(balls);
    ASSERT_NE(panel, nullptr) << "the particle arpeggiator's editor holds no particle panel";
    MIDIParticleArpegiatorGLCanvas* view = panel->view();
    ASSERT_NE(view, nullptr);
    // Counts the pixels in the floor's colour inside the view, on every second column and row,
    // which is a quarter of them: 500 found stand for about 2000 on the screen. Green may be off
    // by one for rounding.
    auto floorPixels = [&]
    {
        const wxImage shot = program.screen();
        const wxRect area(view->ClientToScreen(wxPoint(0, 0)), view->GetClientSize());
        int found = 0;
        for (int y = area.GetTop(); y < area.GetBottom(); y += 2)
            for (int x = area.GetLeft(); x < area.GetRight(); x += 2)
                found += shot.GetRed(x, y) == 0 && std::abs(shot.GetGreen(x, y) - 127) <= 1 &&
                         shot.GetBlue(x, y) == 255;
        return found;
    };
    program.pump(300);
    // Seen edge-on, the floor is at most a thin line. In a view 400 wide, a full line on one
    // sampled row gives 200 hits, well below the limit of 400.
    EXPECT_LT(floorPixels(), view->GetClientSize().x) << "the floor is edge-on";

    // A drag down on the view.
    wxUIActionSimulator input;
    const wxPoint from =
        view->ClientToScreen(wxPoint(view->GetClientSize().x / 2, view->GetClientSize().y / 3));
    program.moveMouse(from);
    input.MouseDown(wxMOUSE_BTN_LEFT);
    for (int k = 1; k <= 6; ++k)
    {
        input.MouseMove(from + wxPoint(0, 10 * k));
        program.pump(30);
    }
    input.MouseUp(wxMOUSE_BTN_LEFT);
    EXPECT_TRUE(program.waitUntil([&] { return floorPixels() > 500; }, 3000)) << "no floor after the drag";

    // Notes below "Num Particles" within 2 seconds of bouncing.
    auto noteOns = [&]
    {
        std::vector<int> notes;
        const std::vector<uint8_t> bytes = dump.bytes();
        // Tries each byte as a status. That cannot mistake data for a note-on, because MIDI data
        // bytes stay below 0x80. A velocity of 0 is a note's end and is left out, and so is a
        // message whose three bytes have not yet arrived.
        for (size_t k = 0; k + 2 < bytes.size(); ++k)
            if ((bytes[k] & 0xF0) == 0x90 && bytes[k + 2] > 0)
                notes.push_back(bytes[k + 1]);
        return notes;
    };
    ASSERT_TRUE(program.waitUntil([&] { return !noteOns().empty(); }, 4000)) << "no bounce played a note";
    for (const int note : noteOns())
        EXPECT_LT(note, count);

    // None after the editor closes.
    balls->closeGUI();
    program.pump(500);
    // The first pause lets what was already under way arrive. The mark is set after it, and the
    // bytes that come in the next 1500 are checked for note-ons; note-offs among them are allowed.
    const size_t heard = dump.bytes().size();
    program.pump(1500);
    const std::vector<uint8_t> after = dump.bytes();
    for (size_t k = heard; k + 2 < after.size(); ++k)
        EXPECT_FALSE((after[k] & 0xF0) == 0x90 && after[k + 2] > 0) << "a note-on after the editor closed";
}

// The notes sounding on the dump: each note-on adds its note, each note-off
// (or note-on of velocity 0) takes it away; how many note-ons came.
struct DumpedNotes
{
    // Keys hold the channel above the note, so the same note on two channels counts twice: note 60
    // on the second channel is 256 + 60 = 316.
    std::set<int> sounding;
    size_t noteOns = 0;
};
// Reads from the first byte even when from is larger, because the sounding notes depend on what
// came before and the messages have to stay aligned. The argument limits the count of note-ons and
// nothing else.
DumpedNotes dumpedNotes(const std::vector<uint8_t>& bytes, size_t from = 0)
{
    DumpedNotes notes;
    for (size_t k = 0; k < bytes.size();)
    {
        const uint8_t status = bytes[k];
        // Program change and channel pressure have one data byte, the other channel messages two.
        // System messages count as one byte, and data that follows them is skipped byte by byte.
        // C0 05 90 3C 64 is read as two bytes, then three.
        const size_t length = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 2 : status >= 0xF0 ? 1 : 3;
        if (!(status & 0x80) || k + length > bytes.size())
        {
            // A data byte without a status, or a message cut off at the end, is passed over one
            // byte at a time until a status fits.
            ++k;
            continue;
        }
        const int key = (status & 0x0F) << 8 | bytes[k + 1];
        if ((status & 0xF0) == 0x90 && bytes[k + 2] > 0)
        {
            notes.sounding.insert(key);
            notes.noteOns += k >= from ? 1 : 0;
        }
        else if ((status & 0xF0) == 0x80 || (status & 0xF0) == 0x90)
            notes.sounding.erase(key);
        k += length;
    }
    return notes;
}

TEST_F(ProgramSequencerEditors, ParticleNotesEndWhenTheEditorCloseBoxIsUsedOrTheCountFalls)
{
    std::string device, deviceName;
    ASSERT_TRUE(program.jackDevice(device, deviceName)) << "the program lists no JACK device";
    struct Row
    {
        const char* name;
        // A window manager on the display for the row.
        bool windowManager;
        // The lambdas capture nothing, so the fixture is passed in to reach the program. An ASSERT
        // inside leaves the lambda and not the test: the checks after it still run.
        std::function<void(ProgramSequencerEditors&, MIDIParticleArpegiatorGUI&)> act;
    };
    const Row rows[] = {
        {"Alt+F4 to the editor, closed by openbox", true,
         [](ProgramSequencerEditors& test, MIDIParticleArpegiatorGUI& panel)
         {
             wxWindow* frame = wxGetTopLevelParent(&panel);
             test.program.focus(frame);
             test.program.pump(200);
             wxUIActionSimulator keys;
             keys.Char(WXK_F4, wxMOD_ALT);
             EXPECT_TRUE(test.program.waitUntil([&] { return !frame->IsShown(); }, 3000))
                 << "the window manager did not close the editor";
         }},
        {"\"Num Particles\" dragged to 0", false,
         [](ProgramSequencerEditors& test, MIDIParticleArpegiatorGUI& panel)
         {
             wxWindow* slider = panel.controlOf(0);
             ASSERT_NE(slider, nullptr);
             const wxRect box = slider->GetScreenRect();
             const int y = box.GetTop() + box.GetHeight() / 2;
             // From the knob (64 of 128, past the middle) to beyond the left end.
             test.program.drag(wxPoint(box.GetLeft() + box.GetWidth() / 2, y),
                               wxPoint(box.GetLeft() - 30, y));
             // Starts at -1 so that a read which leaves it alone is not taken for a count of 0.
             int count = -1;
             EXPECT_TRUE(test.program.waitUntil(
                 [&]
                 {
                     test.program.findModule("Balls")->getParameter(0)->getValue(count);
                     return count == 0;
                 },
                 3000))
                 << "Num Particles is " << count;
         }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        pid_t manager = -1;
        if (row.windowManager)
        {
            // The manager is already running here, so it is there when the editor's window first
            // appears. The client and the patch are new for each row, so a row begins with no
            // bytes and with the patch's own particle count.
            manager = fork();
            if (manager == 0)
            {
                // Set in the child, so the test's own environment stays as it is.
                setenv("DISPLAY", guiDisplay().c_str(), 1);
                execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
                // Reached when openbox could not be started. _exit ends the child without the exit
                // handlers and buffered output it copied from the test process.
                _exit(127);
            }
            ASSERT_GT(manager, 0);
            program.pump(1500);
        }
        JackMIDIClient dump(program.jackServerName(), "stepdump", false);
        ASSERT_TRUE(startDump(dump)) << "the program lists no MIDI output " << kDumpPort;
        const std::string path = program.openThroughOSC(
            "particles-end.trunel",
            patchDocument("Particles",
                          {moduleElement("UID_2", "com.zentor.MidiParticleArpegiator", "Balls", -200, 0),
                           moduleElement("UID_3", "MidiOutput_0", kDumpPort, 100, 0),
                           moduleElement("UID_4", device, "Out", 100, 150),
                           linkElement("UID_2", 0, "UID_3", 0)}));
        ASSERT_FALSE(path.empty()) << program.logText();
        program.pump(300);
        Trunel* balls = program.findModule("Balls");
        ASSERT_NE(balls, nullptr);
        auto* panel = openPanel<MIDIParticleArpegiatorGUI>(balls);
        ASSERT_NE(panel, nullptr);
        // Without sounding notes the check for silence would pass before anything was ended, so
        // three are asked for first.
        ASSERT_TRUE(program.waitUntil([&] { return dumpedNotes(dump.bytes()).sounding.size() >= 3; }, 6000))
            << "too few notes sound";
        row.act(*this, *panel);
        program.pump(600);
        // A copy from one moment, used twice: its notes must have ended, and its size is the mark
        // after which a note-on counts as late.
        const std::vector<uint8_t> ended = dump.bytes();
        EXPECT_TRUE(dumpedNotes(ended).sounding.empty())
            << dumpedNotes(ended).sounding.size() << " notes keep sounding";
        program.pump(1000);
        EXPECT_EQ(dumpedNotes(dump.bytes(), ended.size()).noteOns, 0u) << "notes after the end";
        // After the slider row the editor is still open and has to go before the next row.
        balls->closeGUI();
        program.pump(200);
        if (manager > 0)
        {
            // The manager serves its own row. Waiting for it collects the child process and makes
            // sure it is gone before the display is used again.
            kill(manager, SIGTERM);
            waitpid(manager, nullptr, 0);
            program.pump(300);
        }
    }
}

// Sixteenths at 120 BPM through a JACK MIDI output: each note leaves at the
// frame of its musical time, counted from the first note (the pattern's
// start, on Play), within one frame, over three passes of the pattern. A
// late server cycle may shift, lose or double what passes in it: a take may
// miss as many notes as the server reported late cycles (else, with late
// cycles, it is played again, three takes at most).
TEST_F(ProgramSequencerEditors, SixteenthsAt120BPMLeaveThroughJACKAtTheirFrames)
{
    std::string device, deviceName;
    ASSERT_TRUE(program.jackDevice(device, deviceName)) << "the program lists no JACK device";
    JackMIDIClient dump(program.jackServerName(), "stepdump", false);
    ASSERT_TRUE(startDump(dump)) << "the program lists no MIDI output " << kDumpPort;
    const std::string path = program.openThroughOSC(
        "sixteenths.trunel",
        patchDocument("Sixteenths", {moduleElement("UID_2", "com.zentor.MidiStepSequencer", "Steps", -200, 0,
                                                   parameterElement(0, "120")),
                                     moduleElement("UID_3", "MidiOutput_0", kDumpPort, 100, 0),
                                     moduleElement("UID_4", device, "Out", 100, 150),
                                     linkElement("UID_2", 0, "UID_3", 0)}));
    ASSERT_FALSE(path.empty()) << program.logText();
    program.pump(300);
    Trunel* steps = program.findModule("Steps");
    ASSERT_NE(steps, nullptr);
    auto* cells = dynamic_cast<StepSequencerPort*>(steps);
    ASSERT_NE(cells, nullptr);
    // A step is a thirty-second note: a note of one step on every other step.
    for (int step = 0; step < 32; step += 2)
        cells->setCell(0, step, 60, 100);
    MIDIStepSequencerGUI* panel = openPanel(steps);
    ASSERT_NE(panel, nullptr);

    // The harness's server runs at 44100 Hz: a sixteenth is 5512.5 frames.
    const double spacing = 44100.0 / 8.0;
    std::vector<std::string> missed;
    int xruns = 0;
    for (int take = 1; take <= 3; ++take)
    {
        SCOPED_TRACE("take " + std::to_string(take));
        // The client keeps what it received in earlier takes, so the take's notes are counted from
        // here.
        const size_t from = dump.arrivals().size();
        const int xrunsBefore = dump.xrunCount();
        program.click(centreOf(panel->playButton()));
        ASSERT_TRUE(program.waitUntil([&] { return cells->isPlaying(); })) << "Play did not start";
        std::vector<uint64_t> onsets;
        // Fills onsets anew on each call and returns how many there are. The list measured below
        // is the one from the call that ended the wait; notes that arrive after it are not judged.
        auto noteOns = [&]
        {
            onsets.clear();
            const std::vector<JackMIDIClient::Arrival> arrivals = dump.arrivals();
            for (size_t k = from; k < arrivals.size(); ++k)
                if (arrivals[k].bytes[0] == 0x90 && arrivals[k].bytes[1] == 60 && arrivals[k].bytes[2] == 100)
                    onsets.push_back(arrivals[k].frame);
            return onsets.size();
        };
        // Sixteen notes fill the 32 steps of a pass, so 48 are three passes. A pass lasts 16 *
        // 5512.5 = 88200 frames, two seconds, so about six seconds go by.
        ASSERT_TRUE(program.waitUntil([&] { return noteOns() >= 48; }, 20000))
            << "the client got " << noteOns() << " notes";
        program.click(centreOf(panel->stopButton()));
        ASSERT_TRUE(program.waitUntil([&] { return !cells->isPlaying(); }));
        program.pump(200);
        xruns = dump.xrunCount() - xrunsBefore;

        // Each note against the last one that kept time: its sixteenth by
        // its distance, its frame within one of that sixteenth's. A note
        // off it, lost or doubled is a miss and the next ones are counted
        // from it.
        missed.clear();
        // The anchor moves at a miss and stays put otherwise, so a small drift adds up and is
        // caught: a spacing 0.1 frame short is 4.7 frames off by note 47.
        size_t anchor = 0;
        int64_t anchorSixteenth = 0;
        for (size_t k = 1; k < onsets.size(); ++k)
        {
            const int64_t at = int64_t(onsets[k] - onsets[anchor]);
            const int64_t apart = std::llround(double(at) / spacing);
            const int64_t sixteenth = anchorSixteenth + apart;
            // Both places are rounded down from the pattern's start, as the half frame makes the
            // gaps differ: sixteenth 1 is due at 5512 and sixteenth 2 at 11025, so the gap is 5512
            // first and 5513 next.
            const int64_t due = int64_t(std::floor(double(sixteenth) * spacing)) -
                                int64_t(std::floor(double(anchorSixteenth) * spacing));
            // A note can be in time and still be wrong. If one is lost, note 5 comes at 33075,
            // exactly six sixteenths from note 0, but only five notes on. A doubled note falls
            // short in the same way.
            const bool next = sixteenth == anchorSixteenth + int64_t(k - anchor);
            if (std::llabs(at - due) > 1 || !next)
            {
                missed.push_back("note " + std::to_string(k) + ": " + std::to_string(at) +
                                 " frames after note " + std::to_string(anchor) + ", due after " +
                                 std::to_string(due));
                anchor = k;
            }
            // True right after a miss. The new anchor keeps the sixteenth it was found nearest to,
            // so one lost note is one miss and not a miss for each note behind it.
            if (anchor == k)
                anchorSixteenth = sixteenth;
        }
        // A miss without a late cycle is the program's: no other take.
        if (missed.size() <= size_t(xruns) || xruns == 0)
            break;
    }
    // Judges the last take played. Two misses with two late cycles pass; three with one lead to
    // another take while there is one left; a single miss with no late cycle fails at once.
    EXPECT_LE(missed.size(), size_t(xruns))
        << ::testing::PrintToString(missed) << "\nwith " << xruns << " late cycles reported";
    steps->closeGUI();
}

} // namespace
} // namespace zentor::test
