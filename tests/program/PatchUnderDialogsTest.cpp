// The patch replaced, through OSC "/open" and through File > Open, while a
// dialog of a module's editor or of a canvas menu is open over its window:
// the dialog ends as cancelled before the old patch goes, and the new patch,
// whose modules reuse the old ids, opens as it was saved. Under the
// address sanitizer a dialog that outlived its editor or module ends the
// program.
//
//   old: [Level] UID_2 -> [Tone] UID_3 (three presets), [Steps] UID_5,
//        [Synth] UID_4: a group with a MIDI input and two outputs, holding
//        [Inner] UID_41
//   new: [Kept] UID_2      [Second] UID_3 (no presets)

#include "ProgramHarness.h"

#include "canvas/Body.h"
#include "engine/InstanceServices.h"
#include "engine/TrunelInstance.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "gui/framework/GUIContainer.h"
#include "gui/framework/ModalLoops.h"
#include "gui/stepseq/StepSequencerPanel.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"

#include <gtest/gtest.h>

#include <wx/bmpbuttn.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace zentor::test
{
namespace patch_under_dialogs_rows
{

// Declared ahead because the two types need each other: a row's function takes the fixture, and
// the fixture's runRows takes rows.
class ProgramPatchUnderDialogs;

// One dialog or chooser, and how the user opens it.
struct DialogRow
{
    // Goes into the trace of a failure, so it should tell the rows apart.
    const char* name;
    // Whether the row works on the module's editor.
    bool editor;
    // Makes the user's gesture and nothing more. The dialog it brings up is handled by the
    // callback that runRows has put in place beforehand.
    std::function<void(ProgramPatchUnderDialogs&)> open;
};

class ProgramPatchUnderDialogs : public ::testing::Test
{
public:
    // The old patch is changed by the time it is replaced, and a question about saving it would be
    // one more dialog in the exact count that runRows checks.
    void SetUp() override { Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1); }
    void TearDown() override
    {
        // A test that stopped early may leave a callback waiting, which would then act on a window
        // of a later test.
        program.dropPendingAnswers();
        Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);
    }

    // Reports failure through its result instead of an assertion, so that runRows can stop and
    // print the program's log.
    bool openOld()
    {
        const std::string path = program.openThroughOSC(
            "under-dialogs.trunel",
            patchDocument("Old", {moduleElement("UID_2", "com.zentor.Constant", "Level", -250, 0),
                                  moduleElement("UID_3", "com.zentor.Oscillator", "Tone", 0, 0),
                                  moduleElement("UID_5", "com.zentor.MidiStepSequencer", "Steps", -250, -150),
                                  groupElement(), linkElement("UID_2", 0, "UID_3", 0)}));
        if (path.empty() || !module("UID_3"))
            return false;
        // The presets are there to be missed later: the new patch also has a UID_3, and finding
        // presets on it would mean that old state came through under the shared id.
        for (int i = 0; i < 3; ++i)
            module("UID_3")->addPreset(false, true);
        program.pump(100);
        return true;
    }
    static std::string groupElement()
    {
        // Channel indices count per direction, so the MIDI input and the left output are both 0.
        // Inner sits inside the group's element, which makes it a child of the group and not of
        // the patch's root.
        return "\t\t<TrunelGroup id=\"UID_4\" displayName=\"Synth\" zoom=\"1\" "
               "processingMode=\"process\" version=\"1.0\">\n"
               "\t\t\t<Geometry x=\"150\" y=\"-150\" w=\"100\" h=\"20\"/>\n"
               "\t\t\t<Channel index=\"0\" name=\"MIDI\" direction=\"input\" type=\"midi\"/>\n"
               "\t\t\t<Channel index=\"0\" name=\"Left\" direction=\"output\" type=\"samples\"/>\n"
               "\t\t\t<Channel index=\"1\" name=\"Right\" direction=\"output\" type=\"samples\"/>\n" +
               moduleElement("UID_41", "com.zentor.Oscillator", "Inner", 0, 0) + "\t\t</TrunelGroup>\n";
    }
    // The selection menu of the module, with the mnemonics typed into it.
    void chooseFromSelectionMenu(const std::string& name, const std::string& mnemonics)
    {
        // The click selects the module first, so that the right click brings the menu of the
        // selection. The mnemonics walk down the menu: "gp" opens Group with g and takes
        // Properties with p.
        ASSERT_TRUE(program.clickModule(name));
        program.rightClickAndChoose(program.screenPointOf(*program.bodyOf(name)), mnemonics);
    }
    // Into the group through its Expand, then the canvas menu of an empty
    // point there, with the mnemonics typed into it.
    void chooseInsideTheGroup(const std::string& mnemonics)
    {
        // A failed assertion in a helper returns from that helper alone; this wrapper makes it end
        // the present method too, before anything is typed into the wrong menu.
        ASSERT_NO_FATAL_FAILURE(chooseFromSelectionMenu("Synth", "gx"));
        ASSERT_TRUE(program.waitUntil([&] { return program.shownGroup() != program.root(); }))
            << "Expand did not show the group";
        // The empty point is asked for once the group is on show, since it depends on what the
        // canvas holds at that moment.
        program.rightClickAndChoose(program.emptyCanvasPoint(), mnemonics);
    }
    // The new patch, written beside the old one.
    std::string writeNew()
    {
        // An output stream creates a file but not its folder, so the folder is made first.
        std::filesystem::create_directories(program.patchesFolder());
        const std::string path = program.patchesFolder() + "/replacing.trunel";
        // The stream is a temporary that is destroyed at the end of this statement, so the text is
        // flushed and the file closed before the path is handed out. The ids UID_2 and UID_3 are
        // taken again under other names, which lets the checks tell a new module from an old one.
        std::ofstream(path) << patchDocument(
            "New", {moduleElement("UID_2", "com.zentor.Constant", "Kept", -250, 100),
                    moduleElement("UID_3", "com.zentor.Oscillator", "Second", 0, 100)});
        return path;
    }
    bool openEditor(const std::string& name = "Tone")
    {
        canvas::Body* body = program.bodyOf(name);
        if (!body)
            return false;
        // The simulated double click happens wherever the pointer is, so the pointer is moved
        // first.
        program.moveMouse(program.screenPointOf(*body));
        wxUIActionSimulator input;
        input.MouseDblClick();
        Trunel* shownModule = program.findModule(name);
        // Looks the editor up again on every call, because the double click creates or shows it
        // some time after the wait has begun.
        const auto editorOf = [&]
        { return shownModule ? dynamic_cast<GUIContainer*>(shownModule->getGUI()) : nullptr; };
        const bool shown = program.waitUntil([&] { return editorOf() && editorOf()->IsShown(); });
        program.pump(200);
        return shown;
    }
    Trunel* module(const std::string& id)
    {
        // Null both when no patch is loaded and when the id isn't in it.
        return program.root() ? program.root()->findTrunel(id) : nullptr;
    }
    GUIContainer* editor()
    {
        // Fixed to Tone, the module whose editor the editor rows work on; other editors are
        // reached by name through openEditor.
        Trunel* tone = module("UID_3");
        return tone ? dynamic_cast<GUIContainer*>(tone->getGUI()) : nullptr;
    }
    void clickEditorButton(int id)
    {
        // A missing editor and a missing button both end as null here, and the assertion then
        // prints the id.
        wxWindow* button = editor() ? editor()->FindWindow(id) : nullptr;
        ASSERT_NE(button, nullptr) << id;
        program.click(centreOf(button));
    }
    void choosePresetsItem(int id)
    {
        ASSERT_NE(editor(), nullptr);
        // The menu itself isn't popped up: the command is sent to the editor as if the item had
        // been chosen. The call returns only after the handler does, so a modal dialog runs inside
        // it. Sending stays the last step, since the patch may be replaced meanwhile and the
        // editor gone with it.
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(editor()->presetsMenu());
        editor()->ProcessWindowEvent(event);
    }
    static wxTextCtrl* firstTextField(wxWindow* window)
    {
        // Goes depth first in the order of the children and gives the first field met. A dialog
        // without one, such as a message box, gives null.
        for (wxWindow* child : window->GetChildren())
        {
            if (auto* field = dynamic_cast<wxTextCtrl*>(child))
                return field;
            if (wxTextCtrl* inner = firstTextField(child))
                return inner;
        }
        return nullptr;
    }

    // Each row twice: the patch replaced through OSC "/open", then through
    // File > Open.
    void runRows(const std::vector<DialogRow>& rows);

    Program& program = Program::get();
};

void ProgramPatchUnderDialogs::runRows(const std::vector<DialogRow>& rows)
{
    const std::string replacing = writeNew();
    // With ten rows this makes twenty passes, first ten through OSC and then ten through the menu.
    for (const bool throughOSC : {true, false})
        for (const DialogRow& row : rows)
        {
            // Adds the pass to the message of a failure below, as in "the editor's Lock, OSC
            // /open".
            SCOPED_TRACE(std::string(row.name) + (throughOSC ? ", OSC /open" : ", File > Open"));
            // Opened afresh for each pass, as the one before ended with the new patch. A fatal
            // failure ends runRows, so the remaining rows aren't tried.
            ASSERT_TRUE(openOld()) << program.logText();
            if (row.editor)
                ASSERT_TRUE(openEditor());
            // Cleared after the patch and the editor are up, so that the count further down starts
            // with the row's own dialog.
            program.clearDialogs();
            bool held = false;
            // Set before the row's gesture, because a modal dialog keeps row.open from returning;
            // the replacing has to happen from inside the dialog's loop.
            program.actOnNextWindow(
                [&](wxTopLevelWindow& dialog)
                {
                    // Noted here and checked after the pass. If the gesture brought up a window
                    // without a modal loop, held stays false and the row fails instead of passing
                    // without having tested anything.
                    held = ModalLoops::instance().anyOpen();
                    // Typed, never confirmed: a dialog that took it would
                    // write it into the new patch's module of the same id.
                    if (wxTextCtrl* field = firstTextField(&dialog))
                        program.typeInto(field, "Changed");
                    if (throughOSC)
                    {
                        // The message names the file relative to the patches folder, while the
                        // wait below compares the full path.
                        program.sendOSC("/open", {"replacing.trunel"});
                        return;
                    }
                    // The answer comes before the menu command, since the file dialog blocks the
                    // command until it is closed.
                    program.answerFileDialog(replacing);
                    program.chooseMenu("File", "Open...");
                });
            row.open(*this);
            ASSERT_TRUE(program.waitUntil(
                [&] { return program.instance().getDocument()->filePath() == replacing; }, 10000))
                << program.logText();
            program.pump(200);
            EXPECT_TRUE(held) << "no dialog was open";
            ASSERT_FALSE(program.dialogs().empty());
            // Through OSC there is the row's own dialog, so 1; through the menu the file dialog of
            // Open comes on top, so 2. More would mean that a cancelled dialog went on to ask for
            // something else.
            EXPECT_EQ(program.dialogs().size(), size_t(throughOSC ? 1 : 2)) << "another file dialog came";
            EXPECT_FALSE(ModalLoops::instance().anyOpen());
            ASSERT_NE(module("UID_2"), nullptr);
            ASSERT_NE(module("UID_3"), nullptr);
            EXPECT_EQ(module("UID_2")->getName(), "Kept");
            EXPECT_EQ(module("UID_3")->getName(), "Second");
            // The old UID_3 had three presets, so an empty list shows that this is the module from
            // the file.
            EXPECT_TRUE(module("UID_3")->getPresets().empty());
            // The old root held four children (Level, Tone, Steps and Synth); two means that none
            // of them stayed.
            EXPECT_EQ(program.root()->getChildren().size(), 2u);
            EXPECT_EQ(program.bodyOf("Tone"), nullptr);
            ASSERT_NE(program.bodyOf("Second"), nullptr) << "the new patch is not shown";
            // The program goes on: the new module's editor opens and closes.
            Trunel* second = module("UID_3");
            // Opened through the model, with no pointer involved, to see that a module under a
            // reused id has a working editor of its own.
            second->showGUI(nullptr);
            EXPECT_TRUE(program.waitUntil([&] { return second->getGUI() && second->getGUI()->isShown(); }));
            second->closeGUI();
            program.pump(100);
            // Keeps a callback that wasn't used up from acting on the first window of the next
            // pass.
            program.dropPendingAnswers();
        }
}

// The dialogs of a module's editor.
TEST_F(ProgramPatchUnderDialogs, EachDialogEndsAsCancelledAndTheNewPatchOpensWhole)
{
    // The rows here have the editor flag set, so runRows has Tone's editor open before the
    // gesture. Buttons are clicked with the pointer, while entries of the presets menu are sent as
    // commands.
    runRows({
        {"the editor's Params", true,
         [](ProgramPatchUnderDialogs& test) { test.clickEditorButton(EditorWindowId::Params); }},
        {"the editor's Lock", true,
         [](ProgramPatchUnderDialogs& test) { test.clickEditorButton(EditorWindowId::Lock); }},
        {"the presets menu's Organize", true,
         [](ProgramPatchUnderDialogs& test) { test.choosePresetsItem(EditorWindowId::PresetOrganize); }},
        {"the presets menu's Remove multiple", true,
         [](ProgramPatchUnderDialogs& test)
         { test.choosePresetsItem(EditorWindowId::PresetRemoveMultiple); }},
        {"the editor's Rename", true,
         [](ProgramPatchUnderDialogs& test) { test.clickEditorButton(EditorWindowId::Rename); }},
        {"the presets menu's Load (a file chooser)", true,
         [](ProgramPatchUnderDialogs& test) { test.choosePresetsItem(EditorWindowId::PresetLoad); }},
        {"the editor's MIDI Learn without a MIDI input (a message box)", true,
         [](ProgramPatchUnderDialogs& test) { test.clickEditorButton(EditorWindowId::MidiLearn); }},
        {"the presets menu's Rename", true,
         [](ProgramPatchUnderDialogs& test) { test.choosePresetsItem(EditorWindowId::PresetRename); }},
        {"the presets menu's Add N", true,
         [](ProgramPatchUnderDialogs& test) { test.choosePresetsItem(EditorWindowId::PresetAddN); }},
        {"the presets menu's Save (a file chooser)", true,
         [](ProgramPatchUnderDialogs& test) { test.choosePresetsItem(EditorWindowId::PresetSave); }},
    });
}

// A panel's own chooser, and the dialogs of the canvas menus.
using ProgramPatchUnderCanvasDialogs = ProgramPatchUnderDialogs;
// The alias gives the suite a name of its own while the fixture stays the same, so the test can
// bear the same name as the one above.
TEST_F(ProgramPatchUnderCanvasDialogs, EachDialogEndsAsCancelledAndTheNewPatchOpensWhole)
{
    // None of these rows wants Tone's editor, so the flag is false; the first one opens the editor
    // of Steps itself.
    runRows({
        {"the step sequencer panel's Open (a file chooser)", false,
         [](ProgramPatchUnderDialogs& test)
         {
             // A failure here returns from this lambda alone. No dialog comes up then, the patch
             // isn't replaced, and the wait in runRows fails.
             ASSERT_TRUE(test.openEditor("Steps"));
             // openEditor has just given true, which it does only for a GUIContainer on show, so
             // the result is used without a further check.
             auto* steps = dynamic_cast<GUIContainer*>(test.program.findModule("Steps")->getGUI());
             auto* panel = dynamic_cast<MIDIStepSequencerGUI*>(steps->getPanel());
             ASSERT_NE(panel, nullptr);
             test.program.click(centreOf(panel->openButton()));
         }},
        {"a group's Group > Properties", false,
         [](ProgramPatchUnderDialogs& test) { test.chooseFromSelectionMenu("Synth", "gp"); }},
        {"a group's Group > Parameters", false,
         [](ProgramPatchUnderDialogs& test) { test.chooseFromSelectionMenu("Synth", "ga"); }},
        {"a group's Group > Save selected group (a file chooser)", false,
         [](ProgramPatchUnderDialogs& test) { test.chooseFromSelectionMenu("Synth", "gs"); }},
        {"inside a group, the canvas menu's Group > Parameters", false,
         [](ProgramPatchUnderDialogs& test) { test.chooseInsideTheGroup("ga"); }},
        {"inside a group, the canvas menu's Group > Save current group (a file chooser)", false,
         [](ProgramPatchUnderDialogs& test) { test.chooseInsideTheGroup("gs"); }},
        {"a group's Polyphonic Adapter", false,
         [](ProgramPatchUnderDialogs& test) { test.chooseFromSelectionMenu("Synth", "y"); }},
        {"the selection menu's Rename", false,
         [](ProgramPatchUnderDialogs& test)
         {
             ASSERT_TRUE(test.program.clickModule("Tone"));
             test.program.rightClickAndChoose(test.program.screenPointOf(*test.program.bodyOf("Tone")), 'r');
         }},
        {"the selection menu's Group", false,
         [](ProgramPatchUnderDialogs& test)
         {
             // The first g opens the Group submenu and the second picks the entry in it.
             ASSERT_TRUE(test.program.clickModule("Tone"));
             test.program.rightClickAndChoose(test.program.screenPointOf(*test.program.bodyOf("Tone")), "gg");
         }},
    });
}

} // namespace patch_under_dialogs_rows
} // namespace zentor::test
