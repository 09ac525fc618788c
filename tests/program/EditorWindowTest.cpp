// A module's editor window in the running program, as a user reaches it: a
// double-click on the box opens it, the canvas menu's "&Hide all windows"
// hides it, OSC moves its mode list, its "Rename" button renames the module,
// and its place is kept in the saved patch when it is moved and closed
// through its close box (the window manager's WM_DELETE_WINDOW message).
//
//   [Level] (-250, 0) -> [Tone] (0, 0) -> [JACK device] (250, 0)

#include "ProgramHarness.h"

#include "app/mainwindow/MainWindow.h"
#include "app/mainwindow/ModulePalette.h"
#include "canvas/Body.h"
#include "canvas/PatchWindow.h"
#include "engine/TrunelInstance.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "gui/framework/FileSelectorPanel.h"
#include "gui/framework/GUIContainer.h"
#include "gui/panels/CommentPanel.h"
#include "gui/panels/GenericPanel.h"
#include "gui/widgets/Choice.h"
#include "gui/widgets/TextBox.h"
#include "gui/widgets/ZButton.h"
#include "model/editors/EditorHost.h"
#include "model/groups/TrunelGroup.h"
#include "model/midi/MIDIParamsSource.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "model/sync/SyncSourceManager.h"

#include "support/JackMIDIClient.h"

#include <gtest/gtest.h>

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace zentor::test
{
namespace
{

// More modules go before the links.
std::string editorPatch(const std::string& device, const std::vector<std::string>& moreModules = {})
{
    std::vector<std::string> elements = {moduleElement("UID_2", "com.zentor.Constant", "Level", -250, 0),
                                         moduleElement("UID_3", "com.zentor.Oscillator", "Tone", 0, 0),
                                         moduleElement("UID_5", device, "Out", 250, 0)};
    elements.insert(elements.end(), moreModules.begin(), moreModules.end());
    elements.push_back(linkElement("UID_2", 0, "UID_3", 0));
    elements.push_back(linkElement("UID_3", 0, "UID_5", 0));
    return patchDocument("Editors", elements);
}

std::string editorFileText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

GUIContainer* editorOf(Trunel* module)
{
    return module ? dynamic_cast<GUIContainer*>(module->getGUI()) : nullptr;
}

// How many colours the screen shows inside the window's rectangle.
size_t coloursShown(const wxImage& screen, const wxRect& rect)
{
    std::set<uint32_t> colours;
    const wxRect inside = rect.Intersect(wxRect(0, 0, screen.GetWidth(), screen.GetHeight()));
    for (int y = inside.GetTop(); y <= inside.GetBottom(); ++y)
        for (int x = inside.GetLeft(); x <= inside.GetRight(); ++x)
            colours.insert(uint32_t(screen.GetRed(x, y)) << 16 | uint32_t(screen.GetGreen(x, y)) << 8 |
                           screen.GetBlue(x, y));
    return colours.size();
}

// The message and the file name of the next file dialog, read as it is
// shown.
class ProposedName : public wxModalDialogHook
{
public:
    ProposedName() { Register(); }
    ~ProposedName() override { Unregister(); }
    int Enter(wxDialog* dialog) override
    {
        if (auto* files = dynamic_cast<wxFileDialog*>(dialog); files && name.empty())
        {
            seen = true;
            message = files->GetMessage().utf8_string();
            name = files->GetFilename().utf8_string();
            if (name.empty())
                name = wxFileName(files->GetPath()).GetFullName().utf8_string();
        }
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
    bool seen = false;
    std::string message;
    std::string name;
};

class ProgramEditor : public ::testing::Test
{
public:
    void SetUp() override
    {
        Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
        std::string name;
        // The JACK device when the program lists it, else the first duplex
        // device, as the default patch has it.
        if (!program.jackDevice(device, name))
            device = "AudioDuplex_0";
        path = program.openThroughOSC("editor-rows.trunel", editorPatch(device));
        ASSERT_FALSE(path.empty()) << program.logText();
        program.pump(300);
        ASSERT_NE(program.bodyOf("Tone"), nullptr);
        program.clearDialogs();
    }

    void TearDown() override
    {
        if (Trunel* tone = program.root() ? program.root()->findTrunel("UID_3") : nullptr)
            tone->closeGUI();
        program.pump(100);
        Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);
    }

    Trunel* tone() { return program.root()->findTrunel("UID_3"); }

    void doubleClick(const std::string& moduleName)
    {
        canvas::Body* body = program.bodyOf(moduleName);
        ASSERT_NE(body, nullptr) << moduleName;
        program.moveMouse(program.screenPointOf(*body));
        wxUIActionSimulator input;
        input.MouseDblClick();
        program.pump(200);
    }

    Program& program = Program::get();
    std::string device;
    std::string path;
};

TEST_F(ProgramEditor, ADoubleClickOpensTheEditorWhichFollowsOSCRenamesAndHides)
{
    doubleClick("Tone");
    ASSERT_TRUE(program.waitUntil([&] { return editorOf(tone()) && editorOf(tone())->IsShown(); }))
        << "no editor after the double-click";
    GUIContainer* editor = editorOf(tone());
    EXPECT_EQ(editor->GetTitle(), "Tone");
    ASSERT_NE(editor->modeChoice(), nullptr);
    ASSERT_NE(editor->presetChoice(), nullptr);
    EXPECT_EQ(editor->modeChoice()->GetStringSelection(), "Processing");
    program.pump(300);
    const wxImage screen = program.screen();
    EXPECT_GT(coloursShown(screen, editor->modeChoice()->GetScreenRect()), 3u)
        << "the mode list is not drawn";
    EXPECT_GT(coloursShown(screen, editor->presetChoice()->GetScreenRect()), 3u)
        << "the preset list is not drawn";
    const wxPoint place = editor->GetScreenPosition();

    // The canvas menu hides it; a double-click brings it back in place.
    // Its top right corner: the palette lies over the top left one.
    const wxSize canvasSize = program.patchWindow()->GetClientSize();
    program.rightClickAndChoose(program.patchWindow()->ClientToScreen(wxPoint(canvasSize.x - 30, 30)), 'h');
    EXPECT_TRUE(program.waitUntil([&] { return !editor->IsShown(); }))
        << "\"&Hide all windows\" left it shown";
    doubleClick("Tone");
    ASSERT_TRUE(program.waitUntil([&] { return editorOf(tone()) && editorOf(tone())->IsShown(); }));
    EXPECT_EQ(editorOf(tone()), editor);
    EXPECT_EQ(editor->GetScreenPosition(), place);

    // OSC sets the mode; the list follows on GUI idle.
    const std::vector<std::string> methods = program.oscMethods();
    std::string mode;
    for (const std::string& method : methods)
        if (method.find("Tone") != std::string::npos && method.size() > 5 &&
            method.compare(method.size() - 5, 5, "/Mode") == 0)
            mode = method;
    ASSERT_FALSE(mode.empty()) << "no address for Tone's Mode";
    ASSERT_TRUE(program.sendOSC(mode, {"Bypass"}));
    EXPECT_TRUE(program.waitUntil([&] { return editor->modeChoice()->GetStringSelection() == "Bypass"; }))
        << "the mode list shows " << editor->modeChoice()->GetStringSelection();

    // The list's own menu resets the mode to its default.
    chooseContextMenuEntry(program, editor->modeChoice(), 1);
    EXPECT_TRUE(program.waitUntil([&] { return editor->modeChoice()->GetStringSelection() == "Processing"; }))
        << "the mode list shows " << editor->modeChoice()->GetStringSelection();

    // "Rename", a name, Enter: the title, the box and the saved patch follow.
    wxWindow* rename = editor->FindWindow(EditorWindowId::Rename);
    ASSERT_NE(rename, nullptr);
    program.answerText("Lead");
    const wxRect button = rename->GetScreenRect();
    program.click(
        wxPoint(button.GetLeft() + button.GetWidth() / 2, button.GetTop() + button.GetHeight() / 2));
    EXPECT_TRUE(program.waitUntil([&] { return editor->GetTitle() == "Lead"; }))
        << "title " << editor->GetTitle();
    EXPECT_TRUE(program.waitUntil([&] { return program.bodyOf("Lead") != nullptr; }));
    const std::string saved = program.scratchFolder("editor-rename") + "/renamed.trunel";
    ASSERT_TRUE(program.saveAs(saved));
    EXPECT_NE(editorFileText(saved).find("displayName=\"Lead\""), std::string::npos);
}

TEST_F(ProgramEditor, AMovedAndClosedEditorIsSavedHiddenInItsPlaceAndReopensThere)
{
    doubleClick("Tone");
    ASSERT_TRUE(program.waitUntil([&] { return editorOf(tone()) && editorOf(tone())->IsShown(); }));
    GUIContainer* editor = editorOf(tone());
    editor->Move(wxPoint(310, 220));
    program.pump(300);
    ASSERT_TRUE(sendCloseBox(editor));
    // The close box turns "Open UI" off, which hides the window.
    ASSERT_TRUE(program.waitUntil([&] { return !editor->IsShown(); })) << "the close box left it shown";
    bool open = true;
    tone()->getParameter(BuiltinParameter::OpenUI)->getValue(open);
    EXPECT_FALSE(open);

    const std::string folder = program.scratchFolder("editor-place");
    const std::string saved = folder + "/closed.trunel";
    ASSERT_TRUE(program.saveAs(saved));
    const std::string text = editorFileText(saved);
    const size_t gui = text.find("<Gui", text.find("displayName=\"Tone\""));
    ASSERT_NE(gui, std::string::npos) << text;
    const std::string element = text.substr(gui, text.find("</Gui>", gui) - gui);
    EXPECT_NE(element.find("hidden=\"true\""), std::string::npos) << element;
    EXPECT_NE(element.find("x=\"310\""), std::string::npos) << element;
    EXPECT_NE(element.find("y=\"220\""), std::string::npos) << element;

    // Saved open, it opens there when the patch is opened.
    std::string shown = text;
    shown.replace(gui + element.find("hidden=\"true\""), 13, "hidden=\"false\"");
    const std::string reopened = program.openThroughOSC("editor-shown.trunel", shown);
    ASSERT_FALSE(reopened.empty());
    ASSERT_TRUE(program.waitUntil([&] { return editorOf(tone()) && editorOf(tone())->IsShown(); }))
        << "the editor saved open did not open";
    EXPECT_EQ(editorOf(tone())->GetScreenPosition(), wxPoint(310, 220));
}

TEST_F(ProgramEditor, PresetsAddedSavedRemovedAndLoadedBack)
{
    doubleClick("Tone");
    ASSERT_TRUE(program.waitUntil([&] { return editorOf(tone()) && editorOf(tone())->IsShown(); }));
    GUIContainer* editor = editorOf(tone());
    ASSERT_NE(editor->presetsMenu(), nullptr);
    // The menu's items, chosen as the menu does.
    auto choose = [&](int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(editor->presetsMenu());
        editor->ProcessWindowEvent(event);
        program.pump(100);
    };
    const size_t before = tone()->getPresets().size();
    choose(EditorWindowId::PresetAdd);
    ASSERT_EQ(tone()->getPresets().size(), before + 1);
    std::vector<std::string> names;
    tone()->getPresetNames(names);

    const std::string folder = program.scratchFolder("editor-presets");
    const std::string path = folder + "/com.zentor.Oscillator.tprs";
    // The dialog proposes the type's file; a folder of the user's own is
    // typed over it.
    ProposedName proposed;
    program.typeIntoFileDialog(path);
    choose(EditorWindowId::PresetSave);
    ASSERT_TRUE(program.waitUntil([&] { return std::ifstream(path).good(); }, 10000)) << "no presets file";
    EXPECT_TRUE(proposed.seen);
    EXPECT_EQ(proposed.name, "com.zentor.Oscillator.tprs");

    editor->presetChoice()->SetSelection(int(before));
    choose(EditorWindowId::PresetRemove);
    EXPECT_EQ(tone()->getPresets().size(), before);
    program.answerFileDialog(path);
    choose(EditorWindowId::PresetLoad);
    EXPECT_TRUE(program.waitUntil([&] { return tone()->getPresets().size() == names.size(); }, 10000));
    std::vector<std::string> loaded;
    tone()->getPresetNames(loaded);
    EXPECT_EQ(loaded, names);
    EXPECT_EQ(editor->presetChoice()->GetCount(), names.size());
}

TEST_F(ProgramEditor, ACommentAddedFromThePaletteTakesTypedTextIntoTheSavedPatch)
{
    ASSERT_NE(getModulePanelFactory(), nullptr) << "the program installs no module panel factory";
    TrunelsTree* palette = program.window().getPalette();
    ASSERT_NE(palette, nullptr);
    const wxTreeItemId item = palette->findPath("Misc\tComment");
    ASSERT_TRUE(item.IsOk()) << "the palette lists no Misc > Comment";
    // What a double-click on the entry sends.
    palette->getTree()->SelectItem(item);
    wxTreeEvent activated(wxEVT_TREE_ITEM_ACTIVATED, palette->getTree(), item);
    palette->getTree()->GetEventHandler()->ProcessEvent(activated);
    Trunel* comment = nullptr;
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            for (const auto& child : program.root()->getChildren())
                if (child.second && child.second->getTypeId() == "com.zentor.Comment")
                    comment = child.second;
            return comment && program.bodyOf(comment->getName());
        }))
        << "no Comment box on the canvas";

    doubleClick(comment->getName());
    ASSERT_TRUE(program.waitUntil([&] { return editorOf(comment) && editorOf(comment)->IsShown(); }))
        << "no editor after the double-click";
    auto* panel = dynamic_cast<CommentGUI*>(editorOf(comment)->getPanel());
    ASSERT_NE(panel, nullptr) << "the comment's editor holds no comment panel";
    program.typeInto(panel->field(), "Tempo 0.1 faster");
    EXPECT_TRUE(
        program.waitUntil([&] { return comment->getParameter(0)->getTextValue() == "Tempo 0.1 faster"; }))
        << comment->getParameter(0)->getTextValue();

    const std::string saved = program.scratchFolder("editor-comment") + "/comment.trunel";
    ASSERT_TRUE(program.saveAs(saved));
    EXPECT_NE(editorFileText(saved).find("Tempo 0.1 faster"), std::string::npos) << editorFileText(saved);
    comment->closeGUI();
    program.pump(100);
}

// "MIDI Learn", a touch of the mode list, a controller from the test's
// MIDI device through JACK: the mode follows the controller from then on,
// and the saved patch holds the link.
TEST_F(ProgramEditor, MIDILearnLinksTheTouchedModeToTheControllerThatArrives)
{
    JackMIDIClient* keys = program.midiKeys();
    ASSERT_NE(keys, nullptr) << "the program lists no MIDI input of the test's\n" << program.logText();
    path = program.openThroughOSC(
        "editor-learn.trunel",
        editorPatch(device, {moduleElement("UID_6", "MidiInput_0", Program::midiKeysPort, -250, 150)}));
    ASSERT_FALSE(path.empty()) << program.logText();
    auto* input = dynamic_cast<MIDIParamsSource*>(program.findModule(Program::midiKeysPort));
    ASSERT_NE(input, nullptr) << "no MIDI input module for " << Program::midiKeysPort;
    program.pump(300);

    doubleClick("Tone");
    ASSERT_TRUE(program.waitUntil([&] { return editorOf(tone()) && editorOf(tone())->IsShown(); }));
    GUIContainer* editor = editorOf(tone());
    wxWindow* learn = editor->FindWindow(EditorWindowId::MidiLearn);
    ASSERT_NE(learn, nullptr) << "no \"MIDI Learn\" button";
    program.click(centreOf(learn));
    // One input in the patch: nothing is asked.
    ASSERT_TRUE(program.waitUntil([&] { return editor->learnSourceModule() == input; }))
        << "learning did not start";
    EXPECT_TRUE(program.dialogs().empty());

    // "Mute" in the mode list: one notch of the wheel towards the user.
    Choice* mode = editor->modeChoice();
    ASSERT_NE(mode, nullptr);
    program.moveMouse(centreOf(mode));
    const std::string notch = "DISPLAY=" + guiDisplay() + " xdotool click 5";
    ASSERT_EQ(std::system(notch.c_str()), 0);
    ASSERT_TRUE(program.waitUntil([&] { return mode->GetStringSelection() == "Mute"; }))
        << "the mode list shows " << mode->GetStringSelection();
    auto status = [&] { return editor->GetStatusBar()->GetStatusText(0).utf8_string(); };
    EXPECT_EQ(status(), "Mode");

    // Controller 7 on channel 1 until the window links it.
    Parameter* modeParameter = tone()->getParameter(BuiltinParameter::Mode);
    ASSERT_NE(modeParameter, nullptr);
    const bool linked = program.waitUntil(
        [&]
        {
            keys->send({0xB0, 7, 10});
            program.pump(50);
            return status().rfind("Mode: ", 0) == 0;
        },
        10000);
    ASSERT_TRUE(linked) << "status \"" << status() << "\"";
    ParameterLinkList links;
    ParameterPool::instance().getLinksOfParameter(modeParameter, links);
    ASSERT_EQ(links.size(), 1u);
    Parameter* controller = links[0].producer;
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->getTrunel(), input);
    EXPECT_EQ(status(), "Mode: " + controller->getName());
    EXPECT_EQ(editor->learnSourceModule(), input) << "learning stays on for the next control";

    // The top of the controller is the last mode.
    keys->send({0xB0, 7, 127});
    EXPECT_TRUE(program.waitUntil([&] { return mode->GetStringSelection() == "Bypass"; }))
        << "the mode list shows " << mode->GetStringSelection();
    int value = -1;
    modeParameter->getValue(value);
    EXPECT_EQ(value, 2);

    const std::string saved = program.scratchFolder("editor-learn") + "/learned.trunel";
    ASSERT_TRUE(program.saveAs(saved));
    const std::string link = "<ParameterLink producerId=\"" + input->getUID() + "\" producerParamId=\"" +
                             std::to_string(controller->getId()) + "\" listenerId=\"" + tone()->getUID() +
                             "\" listenerParamId=\"" + std::to_string(BuiltinParameter::Mode) + "\"/>";
    EXPECT_NE(editorFileText(saved).find(link), std::string::npos) << editorFileText(saved);
    // Learning ends with the toggle.
    program.click(centreOf(learn));
    EXPECT_TRUE(program.waitUntil([&] { return editor->learnSourceModule() == nullptr; }));
}

// The sync sources of a patch: [Clock] and two groups, [Band] holding the
// step sequencer [Steps] and [Beat], and [Other] holding [Echo] (so that
// both groups are sources). Steps' list never offers Steps itself nor
// Other, only Band as "Same as group"; the chosen source deleted from the
// canvas leaves "None" selected.
TEST_F(ProgramEditor, TheSyncListOffersOnlyTheParentGroupAndADeletedSourceSelectsNone)
{
    auto group = [](const std::string& id, const std::string& name, int x, const std::string& children)
    {
        return "\t\t<TrunelGroup id=\"" + id + "\" displayName=\"" + name +
               "\" zoom=\"1\" processingMode=\"process\" version=\"1.0\">\n\t\t\t<Geometry x=\"" +
               std::to_string(x) + "\" y=\"150\" w=\"100\" h=\"20\"/>\n" + children + "\t\t</TrunelGroup>\n";
    };
    const std::string document = patchDocument(
        "Sync", {moduleElement("UID_2", "com.zentor.SyncCreator", "Clock", -250, 0),
                 group("UID_3", "Band", 0,
                       moduleElement("UID_31", "com.zentor.MidiStepSequencer", "Steps", -150, 0) +
                           moduleElement("UID_32", "com.zentor.SyncCreator", "Beat", 150, 0)),
                 group("UID_4", "Other", 250, moduleElement("UID_41", "com.zentor.MIDIEcho", "Echo", 0, 0))});
    path = program.openThroughOSC("editor-sync.trunel", document);
    ASSERT_FALSE(path.empty()) << program.logText();
    program.pump(300);

    // Into Band (Ctrl and a double-click), then a double-click on Steps.
    canvas::Body* band = program.bodyOf("Band");
    ASSERT_NE(band, nullptr);
    program.moveMouse(program.screenPointOf(*band));
    {
        wxUIActionSimulator input;
        input.KeyDown(WXK_CONTROL);
        input.MouseDblClick();
        input.KeyUp(WXK_CONTROL);
    }
    ASSERT_TRUE(program.waitUntil([&] { return program.bodyOf("Steps") != nullptr; }))
        << "the canvas did not show Band";
    doubleClick("Steps");
    Trunel* steps = program.findModule("Steps", dynamic_cast<TrunelGroup*>(program.findModule("Band")));
    ASSERT_NE(steps, nullptr);
    ASSERT_TRUE(program.waitUntil([&] { return editorOf(steps) && editorOf(steps)->IsShown(); }))
        << "no editor for Steps";
    GUIContainer* editor = editorOf(steps);
    Choice* sync = editor->syncChoice();
    ASSERT_NE(sync, nullptr);
    EXPECT_TRUE(sync->IsShown());
    std::vector<std::string> offered;
    for (unsigned i = 0; i < sync->GetCount(); ++i)
        offered.push_back(sync->GetString(i).utf8_string());
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(offered.front(), "None");
    EXPECT_EQ(sync->GetSelection(), 0);
    // Both groups are sources of the patch.
    for (const char* name : {"Band", "Other"})
    {
        auto* source = dynamic_cast<TrunelGroup*>(program.findModule(name));
        ASSERT_NE(source, nullptr) << name;
        EXPECT_TRUE(program.instance().getSyncSourceManager()->contains(source)) << name;
    }
    const std::multiset<std::string> others(offered.begin() + 1, offered.end());
    EXPECT_EQ(others, (std::multiset<std::string>{"Same as group", "Clock", "Beat"}));

    // Beat chosen with the wheel, one notch an entry.
    const int beat = int(std::find(offered.begin(), offered.end(), "Beat") - offered.begin());
    editor->Move(wxPoint(800, 600));
    program.pump(200);
    program.moveMouse(centreOf(sync));
    for (int notch = 0; notch < beat; ++notch)
    {
        const std::string command = "DISPLAY=" + guiDisplay() + " xdotool click 5";
        ASSERT_EQ(std::system(command.c_str()), 0);
        program.pump(100);
    }
    ASSERT_TRUE(program.waitUntil([&] { return sync->GetStringSelection() == "Beat"; }))
        << "the sync list shows " << sync->GetStringSelection();
    Trunel* beatModule = program.findModule("Beat", dynamic_cast<TrunelGroup*>(program.findModule("Band")));
    ASSERT_NE(beatModule, nullptr);
    ASSERT_NE(steps->SyncListener::getSource(), nullptr);
    EXPECT_EQ(steps->SyncListener::getSource()->getUID(), beatModule->getUID());

    // Beat deleted from the canvas: gone from the list, "None" selected.
    ASSERT_TRUE(program.clickModule("Beat"));
    program.pressKey(WXK_DELETE);
    ASSERT_TRUE(program.waitUntil([&] { return program.bodyOf("Beat") == nullptr; }))
        << "Beat was not deleted";
    EXPECT_TRUE(program.waitUntil([&] { return sync->FindString("Beat") == wxNOT_FOUND; }));
    EXPECT_EQ(sync->GetSelection(), 0);
    EXPECT_EQ(sync->GetCount(), unsigned(offered.size() - 1));
    steps->closeGUI();
    program.pump(100);
}

// The file selector of an audio file recorder's editor: "..." opens the
// audio save dialog; a name with another format's extension, saved with the
// AIFF filter chosen, gets the AIFF extension, and the folder is remembered.
TEST_F(ProgramEditor, TheRecordersFileSelectorSavesUnderTheChosenFiltersExtension)
{
    path = program.openThroughOSC(
        "editor-recorder.trunel",
        editorPatch(device, {moduleElement("UID_6", "com.zentor.AudioFileOutput_1", "Rec", 0, -150)}));
    ASSERT_FALSE(path.empty()) << program.logText();
    program.pump(300);
    Trunel* recorder = program.findModule("Rec");
    ASSERT_NE(recorder, nullptr);
    Parameter* file = nullptr;
    for (int32_t id = 0; id < 64 && !file; ++id)
        if (Parameter* parameter = recorder->getParameter(id); parameter && parameter->getName() == "File")
            file = parameter;
    ASSERT_NE(file, nullptr);

    doubleClick("Rec");
    ASSERT_TRUE(program.waitUntil([&] { return editorOf(recorder) && editorOf(recorder)->IsShown(); }));
    auto* panel = dynamic_cast<GUIGeneric*>(editorOf(recorder)->getPanel());
    ASSERT_NE(panel, nullptr);
    auto* selector = dynamic_cast<FileSelectorPanel*>(panel->controlOf(file->getId()).window);
    ASSERT_NE(selector, nullptr) << "no file selector for \"File\"";
    ASSERT_TRUE(selector->browseButton()->IsShownOnScreen());

    const std::string folder = program.scratchFolder("editor-recorder");
    ProposedName shown;
    // Filter 1 is AIFF.
    program.answerFileDialog(folder + "/take.AIF", 1);
    program.click(centreOf(selector->browseButton()));
    ASSERT_TRUE(program.waitUntil([&] { return file->getTextValue() == folder + "/take.aiff"; }, 10000))
        << "the parameter holds \"" << file->getTextValue() << "\"";
    EXPECT_TRUE(shown.seen);
    EXPECT_EQ(shown.message, "Select a file");
    EXPECT_EQ(shown.name, "") << "no name proposed";
    // The label is the selector's window that is not its button.
    std::string label;
    for (wxWindow* child : selector->GetChildren())
        if (child != selector->browseButton())
            label = child->GetLabel().utf8_string();
    EXPECT_EQ(label, "take.aiff");
    std::string remembered;
    ASSERT_TRUE(Prefs::readString(SettingsKeys::Application_audioDir, &remembered));
    EXPECT_EQ(remembered, folder);
    recorder->closeGUI();
    program.pump(100);
}

} // namespace
} // namespace zentor::test
