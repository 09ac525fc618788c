// MIDI learn and the palette's search in the running program, as a user
// does them. A JACK MIDI client of the test, "learnsrc", plays into the
// patch's MIDI input module:
//
//   [learnsrc:out] (MIDI input)   [Level] --> [Tone] --> [Out] (the JACK device)
//
// A right click on Tone, "Control from MIDI" and its first parameter open
// the learn dialog; the controller type is picked in it, then controller 7
// moves: 64 is no step of the picked type, 127 is, and the dialog goes with
// a message naming both parameters; the saved patch holds the link. With a
// second input the device question comes first, and Cancel there learns
// nothing. The palette's search finds and adds an oscillator.

#include "ProgramHarness.h"

#include "app/mainwindow/MainWindow.h"
#include "app/mainwindow/ModulePalette.h"
#include "canvas/Body.h"
#include "engine/DeviceManager.h"
#include "engine/DeviceRecords.h"
#include "engine/TrunelInstance.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Singleton.h"
#include "foundation/Time.h"
#include "gui/dialogs/TreeSearcher.h"
#include "gui/widgets/TextBox.h"
#include "model/groups/TrunelGroup.h"
#include "model/midi/MIDIParamsSource.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// One MIDI output port; its process callback writes what the test queued
// (one writer, one reader, never waiting).
class LearnMIDIClient
{
public:
    explicit LearnMIDIClient(std::string name) : name(std::move(name)) {}
    // Deactivating first stops the process callback, so it can no longer touch the ring while the
    // client closes. A client whose open failed is null and needs nothing.
    ~LearnMIDIClient()
    {
        if (client)
        {
            jack_deactivate(client);
            jack_client_close(client);
        }
    }
    // False means no server could be reached, or the port or the activation failed. A client that
    // did open is kept in that case and closed by the destructor.
    bool start()
    {
        // JackServerName makes JACK read the extra argument as the server's name, taken from the
        // environment or "default". JackNoStartServer makes the open fail instead of launching a
        // server.
        const char* server = std::getenv("JACK_DEFAULT_SERVER");
        jack_status_t status{};
        client = jack_client_open(name.c_str(), jack_options_t(JackNoStartServer | JackServerName), &status,
                                  server ? server : "default");
        if (!client)
            return false;
        // The callback and the port are set up before activation, because process may run as soon
        // as the client is active and uses the port unchecked.
        jack_set_process_callback(client, &LearnMIDIClient::process, this);
        port = jack_port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        return port && jack_activate(client) == 0;
    }
    // Queues one controller message for the next process cycle. Call it from one thread only, and
    // keep at most 64 messages pending, since the ring does not check for room.
    void send(uint8_t controller, uint8_t value)
    {
        const uint32_t at = written.load(std::memory_order_relaxed);
        // 0xB0 is a control change on the first MIDI channel. The counter runs on freely and the
        // remainder picks the slot: message 65 (at = 64) lands in slot 0 again.
        ring[at % ring.size()] = {0xB0, controller, value};
        // The release store publishes the three bytes written above. The callback's acquire load
        // of the same counter then sees them complete.
        written.store(at + 1, std::memory_order_release);
    }
    // True once something is connected to the port. The callback consumes queued messages either
    // way, so anything sent before this is true reaches nobody.
    bool connected() const { return port && jack_port_connected(port) > 0; }

private:
    // Runs on JACK's own thread, so it neither locks nor allocates. It drains what send queued
    // into this cycle's buffer.
    static int process(jack_nframes_t frames, void* data)
    {
        auto* self = static_cast<LearnMIDIClient*>(data);
        void* buffer = jack_port_get_buffer(self->port, frames);
        // JACK wants a MIDI output buffer cleared in every cycle before events are written.
        // Without it, old contents could be sent again.
        jack_midi_clear_buffer(buffer);
        uint32_t at = self->read.load(std::memory_order_relaxed);
        const uint32_t end = self->written.load(std::memory_order_acquire);
        // All pending events go to frame 0 of the cycle, in the order they were queued.
        for (; at != end; ++at)
            jack_midi_event_write(buffer, 0, self->ring[at % self->ring.size()].data(), 3);
        self->read.store(at, std::memory_order_release);
        return 0;
    }

    std::string name;
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    std::array<std::array<uint8_t, 3>, 64> ring{};
    std::atomic<uint32_t> written{0};
    std::atomic<uint32_t> read{0};
};

// Builds the patch with a MIDI input module per port name, numbered from UID_10 so that they stay
// clear of the fixed ids: two inputs become UID_10 and UID_11. They get no links here, so a
// parameter link found later must come from learning.
std::string learnPatchText(const std::string& device, const std::vector<std::string>& inputs)
{
    std::vector<std::string> elements;
    int id = 10;
    for (const std::string& input : inputs)
        elements.push_back(moduleElement("UID_" + std::to_string(id++), "MidiInput_0", input, -250, 150));
    elements.push_back(moduleElement("UID_2", "com.zentor.Constant", "Level", -250, 0));
    elements.push_back(moduleElement("UID_3", "com.zentor.Oscillator", "Tone", 0, 0));
    elements.push_back(moduleElement("UID_5", device, "Out", 250, 0));
    elements.push_back(linkElement("UID_2", 0, "UID_3", 0));
    elements.push_back(linkElement("UID_3", 0, "UID_5", 0));
    return patchDocument("Learn", elements);
}

// A file that cannot be opened gives an empty string, so the callers' searches then find nothing.
std::string learnFileText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t learnOccurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // The search resumes one character after each match, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Distinct colours inside the rectangle of the screen.
size_t learnColoursIn(const wxImage& screen, const wxRect& area)
{
    std::vector<uint32_t> seen;
    // The area is clipped to the screen image, and one that lies wholly outside gives 0. Only
    // every second pixel in both directions is sampled, which is enough to tell a drawn area from
    // a blank one.
    for (int y = std::max(area.y, 0); y < std::min(area.GetBottom(), screen.GetHeight()); y += 2)
        for (int x = std::max(area.x, 0); x < std::min(area.GetRight(), screen.GetWidth()); x += 2)
        {
            const uint32_t colour = (uint32_t(screen.GetRed(x, y)) << 16) |
                                    (uint32_t(screen.GetGreen(x, y)) << 8) | screen.GetBlue(x, y);
            if (std::find(seen.begin(), seen.end(), colour) == seen.end())
                seen.push_back(colour);
        }
    return seen.size();
}

// Fixture around the one running program, which the tests share: the palette, the settings and the
// device list outlive a single test. A test opens its patch with openWith, registers an answer for
// the expected dialog, and only then drives the menu.
class ProgramLearn : public ::testing::Test
{
public:
    void SetUp() override
    {
        Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
        // Without a listed JACK device the patch falls back to this module type, so that it still
        // has an output.
        if (!program.jackDevice(device, deviceName))
            device = "AudioDuplex_0";
    }
    void TearDown() override { Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0); }

    // Starts the clients and opens the patch once the program lists every
    // client's port.
    void openWith(const std::vector<LearnMIDIClient*>& clients, const std::vector<std::string>& inputs)
    {
        // The skip and the assertions below leave only this helper, not the test that called it.
        // Callers therefore have to check IsSkipped and HasFatalFailure before going on.
        for (LearnMIDIClient* client : clients)
            if (!client->start())
                GTEST_SKIP() << "no JACK server for the test's MIDI client (the harness logs why)";
        for (const std::string& input : inputs)
            ASSERT_TRUE(program.waitUntil([&] { return listed(input); }, 10000))
                << "the program did not list " << input << ": " << records();
        path = program.openThroughOSC("learn-rows.trunel", learnPatchText(device, inputs));
        ASSERT_FALSE(path.empty()) << program.logText();
        program.pump(300);
        for (const std::string& input : inputs)
            ASSERT_NE(program.findModule(input), nullptr) << input << "\n" << program.logText();
        ASSERT_NE(program.bodyOf("Tone"), nullptr);
        // The tests search the dialogs seen so far, so those that came up while the patch was
        // opening must not be among them.
        program.clearDialogs();
    }
    // Right click on Tone, then through the keys: "&Control from MIDI" (its
    // mnemonic is shared with "&Copy", so twice), into the submenu, its
    // first entry.
    void chooseFirstParameterToLearn()
    {
        canvas::Body* tone = program.bodyOf("Tone");
        ASSERT_NE(tone, nullptr);
        const std::vector<int> keys = {'c', 'c', WXK_RIGHT, WXK_RETURN};
        // An open popup menu runs its own event loop, so keys sent in line after the click could
        // come too late. Timer events still arrive inside that loop, and each one types a key and
        // arms the next.
        wxTimer typist;
        size_t next = 0;
        typist.Bind(wxEVT_TIMER,
                    [&](wxTimerEvent&)
                    {
                        if (next >= keys.size())
                            return;
                        wxUIActionSimulator input;
                        input.Char(keys[next++]);
                        if (next < keys.size())
                            typist.StartOnce(400);
                    });
        program.moveMouse(program.screenPointOf(*tone));
        // Armed before the click so that it is already running when the menu takes over.
        typist.StartOnce(600);
        wxUIActionSimulator input;
        input.MouseClick(wxMOUSE_BTN_RIGHT);
        // The keys go out about 600, 1000, 1400 and 1800 ms after arming. With four keys this
        // waits 1100 + 1600 = 2700 ms, leaving time for the last one to take effect.
        program.pump(1100 + 400 * int(keys.size()));
        typist.Stop();
    }
    // Text for failure messages only: what the device manager lists at that moment.
    static std::string records()
    {
        std::vector<MIDIDeviceRecord*> records;
        Singleton<DeviceManager>::get()->listMIDIDevices(records);
        std::string text;
        for (const MIDIDeviceRecord* record : records)
            text += "'" + record->uniqueName + "' in " + std::to_string(record->isInput) + " available " +
                    std::to_string(record->available) + " held " + std::to_string(record->dev != nullptr) +
                    "; ";
        return text;
    }
    static bool listed(const std::string& port)
    {
        std::vector<MIDIDeviceRecord*> records;
        Singleton<DeviceManager>::get()->listMIDIDevices(records);
        for (const MIDIDeviceRecord* record : records)
            // A module of the patch before may still hold it; the new patch takes it over.
            if (record->uniqueName == port && record->isInput && (record->available || record->dev))
                return true;
        return false;
    }
    // Goes through the links of the whole parameter pool and counts those whose listening
    // parameter belongs to the target. The patch's module links are not among them, so Tone starts
    // at 0.
    size_t linksInto(Trunel& target)
    {
        size_t count = 0;
        for (const ParameterLinkPair& link : ParameterPool::instance().getLinks())
            if (link.listener && link.listener->getSource() == &target)
                ++count;
        return count;
    }

    Program& program = Program::get();
    std::string device;
    std::string deviceName;
    std::string path;
};

// The dialog is examined in a callback while it is open. The callback stores its findings in
// locals, and most are judged after the dialog has gone, because a failed assertion in the lambda
// would leave only the lambda.
TEST_F(ProgramLearn, AControllerMovedWhileTheLearnDialogWaitsDrivesTheParameter)
{
    LearnMIDIClient keys("learnsrc");
    openWith({&keys}, {"learnsrc:out"});
    if (IsSkipped() || HasFatalFailure())
        return;
    // The program must have connected to the test's port first, or the controller moves would be
    // lost.
    ASSERT_TRUE(program.waitUntil([&] { return keys.connected(); }, 10000)) << program.logText();
    Trunel* tone = program.findModule("Tone");
    ParameterList parameters;
    tone->collectParameters(parameters);
    ASSERT_FALSE(parameters.empty());
    // The first collected parameter is taken to be the menu's first entry. The message is later
    // searched for its name.
    const std::string first = parameters[0]->getName();
    const std::string key = SettingsKeys::midiSourceDefaultCCTypeKey("learnsrc:out");

    bool shown = false;
    bool waitedAt64 = false;
    size_t regionColours = 0;
    // Starts at a value other than the expected 1, so a setting that was never read cannot pass.
    int32_t typeKept = -1;
    bool typeInFile = false;
    std::string title;
    program.answerDialog(
        [&](wxDialog& dialog)
        {
            shown = true;
            title = dialog.GetTitle().utf8_string();
            program.pump(300);
            regionColours = learnColoursIn(program.screen(), dialog.GetScreenRect());
            // The controller type list, then the item, with the mouse.
            wxChoice* types = nullptr;
            for (wxWindow* child : dialog.GetChildren())
                if (auto* choice = dynamic_cast<wxChoice*>(child))
                    types = choice;
            ASSERT_NE(types, nullptr);
            // SetSelection sends no event, so the choice event is built and delivered by hand.
            // Without it the dialog would not learn of the pick.
            types->SetSelection(1);
            wxCommandEvent picked(wxEVT_CHOICE, types->GetId());
            picked.SetEventObject(types);
            picked.SetInt(1);
            types->GetEventHandler()->ProcessEvent(picked);
            // Read while the dialog is still open, which shows that the pick is stored at once and
            // not on closing.
            Prefs::readInt(key, &typeKept);
            typeInFile = learnFileText(Prefs::userFilePath()).find("DefaultCCType=1") != std::string::npos;
            keys.send(7, 64);
            // Proving that 64 is ignored takes time: the program gets half a second to react
            // before the dialog and the links are checked. As a 7-bit two's complement number, the
            // 127 sent next is 127 - 128 = -1.
            program.pump(500);
            waitedAt64 = dialog.IsShown() && linksInto(*tone) == 0;
            // The message box comes from inside the dialog's last poll: not
            // waited for here, where the harness could not see it.
            keys.send(7, 127);
        });
    chooseFirstParameterToLearn();
    ASSERT_TRUE(program.waitUntil([&] { return shown && linksInto(*tone) > 0; }, 10000))
        << "the learn dialog did not come or learned nothing\n"
        << program.logText();
    auto toldBoth = [&]
    {
        for (const SeenDialog& seen : program.dialogs())
            if (seen.kind == "message box" &&
                seen.text.find("Parameter " + first + " controlled by CC_007") != std::string::npos)
                return true;
        return false;
    };
    // The result is not checked here. The same test is repeated below, where a failure can list
    // every dialog seen.
    program.waitUntil(toldBoth, 5000);
    EXPECT_EQ(title, "Learning parameter...");
    EXPECT_GT(regionColours, 3u) << "the dialog is not drawn";
    EXPECT_EQ(typeKept, 1) << "the picked type is kept at once";
    EXPECT_TRUE(typeInFile) << "and written to the settings file";
    EXPECT_TRUE(waitedAt64) << "64 is no step of the 2nd complement type";
    EXPECT_EQ(linksInto(*tone), 1u);
    const bool told = toldBoth();
    std::string seenTexts;
    for (const SeenDialog& seen : program.dialogs())
        seenTexts += seen.kind + " '" + seen.title + "': " + seen.text + "\n";
    EXPECT_TRUE(told) << "no message naming both parameters; seen:\n" << seenTexts;

    const std::string saved = program.scratchFolder("learn") + "/learned.trunel";
    ASSERT_TRUE(program.saveAs(saved));
    const std::string text = learnFileText(saved);
    // The tag is searched without its closing bracket so that attributes may follow. An end tag,
    // starting with "</", does not match.
    EXPECT_EQ(learnOccurrences(text, "<ParameterLink"), 1u) << text;
}

TEST_F(ProgramLearn, WithTwoInputsTheDeviceIsAskedAndCancelLearnsNothing)
{
    LearnMIDIClient first("learnsrc");
    LearnMIDIClient second("learnpads");
    // Nothing is played in this test, so it does not wait for the ports to be connected.
    openWith({&first, &second}, {"learnsrc:out", "learnpads:out"});
    if (IsSkipped() || HasFatalFailure())
        return;
    Trunel* tone = program.findModule("Tone");
    std::string title;
    // Hides the fixture's function of the same name within this test. It stays empty if the dialog
    // has no such list, and the comparison below then fails.
    std::vector<std::string> listed;
    program.answerDialog(
        [&](wxDialog& dialog)
        {
            title = dialog.GetTitle().utf8_string();
            if (auto* list = dynamic_cast<wxListBox*>(dialog.FindWindow(6666)))
                for (unsigned i = 0; i < list->GetCount(); ++i)
                    listed.push_back(list->GetString(i).utf8_string());
            wxWindow* cancel = dialog.FindWindow(wxID_CANCEL);
            program.click(cancel->GetScreenRect().GetPosition() +
                          wxPoint(cancel->GetSize().x / 2, cancel->GetSize().y / 2));
        });
    chooseFirstParameterToLearn();
    // Leaves time for a learn dialog to appear after the cancel, so that its absence below means
    // something.
    program.pump(500);
    EXPECT_EQ(title, "Select MIDI device");
    // Sorted because the order in which the program lists the ports does not matter here.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"learnpads:out", "learnsrc:out"}));
    EXPECT_EQ(linksInto(*tone), 0u);
    for (const SeenDialog& seen : program.dialogs())
        EXPECT_NE(seen.title, "Learning parameter...");
    for (const char* name : {"learnsrc:out", "learnpads:out"})
        if (auto* source = dynamic_cast<MIDIParamsSource*>(program.findModule(name)))
        {
            EXPECT_FALSE(source->isLearning()) << name;
        }
}

TEST_F(ProgramLearn, ThePalettesSearchFindsAnOscillatorAndUseNextAddsOne)
{
    // No clients and no inputs: both loops in openWith do nothing, so this test needs no MIDI
    // client and cannot be skipped for lack of one.
    openWith({}, {});
    ASSERT_FALSE(HasFatalFailure());
    // The item shows and hides the palette.
    ASSERT_TRUE(program.chooseMenu("Tools", "Palette"));
    TrunelsTree* palette = program.window().getPalette();
    ASSERT_NE(palette, nullptr);
    // If the palette was already showing, the first choice has just hidden it, and a second one
    // brings it back.
    if (!program.waitUntil([&] { return palette->IsShown(); }, 1000))
    {
        ASSERT_TRUE(program.chooseMenu("Tools", "Palette"));
    }
    ASSERT_TRUE(program.waitUntil([&] { return palette->IsShown(); }));
    program.pump(300);
    wxTreeCtrl* tree = palette->getTree();
    TreeSearcher* searcher = palette->getSearcher();
    ASSERT_NE(searcher, nullptr);
    // A search goes on from the selected entry, which earlier tests move.
    tree->SelectItem(palette->getRoot());
    auto centre = [](wxWindow* window)
    { return window->GetScreenPosition() + wxPoint(window->GetSize().x / 2, window->GetSize().y / 2); };
    // Upper case makes the comparison with "OSC" independent of how the label is written. With
    // nothing selected the result is empty.
    auto selectedLabel = [&]
    {
        const wxTreeItemId item = tree->GetSelection();
        return item.IsOk() ? tree->GetItemText(item).Upper().utf8_string() : std::string();
    };

    program.typeInto(searcher->getTextBox(), "osc");
    program.pump(100);
    wxWindow* findNext = searcher->FindWindow(TreeSearcher::kFindNextId);
    ASSERT_NE(findNext, nullptr);
    program.click(centre(findNext));
    ASSERT_TRUE(program.waitUntil([&] { return selectedLabel().find("OSC") != std::string::npos; }, 3000))
        << "selected: " << selectedLabel();
    program.pump(300);
    wxRect row;
    // Yields the rectangle of the label alone, in the tree's own coordinates, and fails if the
    // item is not visible. The next line moves it to screen coordinates to match the screenshot.
    ASSERT_TRUE(tree->GetBoundingRect(tree->GetSelection(), row, true));
    row.SetPosition(tree->ClientToScreen(row.GetPosition()));
    wxRect plain = row;
    // An area of the same size three rows further down serves as the unselected sample. Only the
    // numbers of distinct colours are compared, not the colours themselves.
    plain.y += row.height * 3;
    EXPECT_NE(learnColoursIn(program.screen(), row), learnColoursIn(program.screen(), plain))
        << "the selected row does not look selected";

    // Use Next finds the next match and adds it; a category adds nothing.
    const size_t before = program.root()->getChildren().size();
    wxWindow* useNext = palette->FindWindow(TrunelsTree::UseNextId);
    ASSERT_NE(useNext, nullptr);
    std::string added;
    // A press may land on a category, so up to four are tried until the patch has grown. The
    // selected entry's data then gives the type that was added.
    for (int press = 0; press < 4 && added.empty(); ++press)
    {
        program.click(centre(useNext));
        program.pump(400);
        if (program.root()->getChildren().size() > before)
            if (auto* data = dynamic_cast<StringTreeData*>(tree->GetItemData(tree->GetSelection())))
                added = data->text;
    }
    ASSERT_FALSE(added.empty()) << "Use Next added nothing; selected " << selectedLabel();
    EXPECT_NE(selectedLabel().find("OSC"), std::string::npos);
    const std::string saved = program.scratchFolder("palette") + "/searched.trunel";
    ASSERT_TRUE(program.saveAs(saved));
    // The patch already holds Tone, a com.zentor.Oscillator. Adding another of that type makes two
    // in the file, while any other oscillator type appears once.
    EXPECT_EQ(learnOccurrences(learnFileText(saved), "type=\"" + added + "\""),
              added == "com.zentor.Oscillator" ? 2u : 1u)
        << learnFileText(saved);
    // The program lives on after this test, so the palette is hidden again for the next one.
    palette->Show(false);
}

} // namespace
} // namespace zentor::test
