// What a user made survives the program's ordinary paths. Each row opens a
// small patch, saves it (File > Save As), does what a user does, saves it
// again and compares the two documents element for element: a presets
// file the program refuses, the focus leaving an audio buffer's size
// field, the Polyphonic Adapter on a group with a parameter link into it
// and its undo, the links dialog left open while another patch with the
// same ids opens, a patch nested as deep as the reader takes it saved and
// opened again. A patch with a Function opens unmodified and is left without a
// question.

#include "DocumentCompare.h"
#include "ProgramHarness.h"

#include "canvas/Body.h"
#include "canvas/PatchWindow.h"
#include "engine/TrunelInstance.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "gui/dialogs/ParameterLinksManagementDialog.h"
#include "gui/framework/GUIContainer.h"
#include "gui/timeline/WaveViewContained.h"
#include "gui/widgets/TextBox.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "model/polyphony/PolyphonicTrunel.h"
#include "modules/audiofile/BasicAudioBuffer2.h"
#include "serialization/ReadLimits.h"

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/spinctrl.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace zentor::test
{
namespace
{

// Runs a table of rows through one parameterised test: the row's document is opened, prepared and
// saved, its action is carried out, and a second save is compared with the first. The prepare and
// action functions report by string, where empty means success and anything else is the reason for
// the failure. The helpers build the patches and play the user through the mouse, menus, dialogs
// and OSC. All rows share one running program, so settings and queued answers are reset around
// them. A separate test at the end covers a patch with a Function.
std::string repeated(const std::string& text, size_t times)
{
    std::string out;
    // Takes the memory once; the text may be repeated for more presets than the program accepts.
    out.reserve(text.size() * times);
    for (size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

int intOf(Trunel& module, int32_t id)
{
    // Stays -1 when the module has no such parameter, which differs from the values the rows look
    // for.
    int value = -1;
    if (Parameter* parameter = module.getParameter(id))
        parameter->getValue(value);
    return value;
}

// Groups nested inside the root group, a constant in the deepest; the root
// group lies at level 2 of the document.
std::string nestedPatch(size_t groups)
{
    // Built from the inside out: the constant comes first and each pass wraps a group around it.
    // With groups = 2 the first pass adds UID_G2 and the second UID_G1, which ends up outermost.
    // With 0 the constant lies directly in the root group.
    std::string body =
        moduleElement("UID_9", "com.zentor.Constant", "Deepest", 0, 0, parameterElement(1, "3"));
    for (size_t level = groups; level > 0; --level)
        body = "<TrunelGroup id=\"UID_G" + std::to_string(level) + "\" displayName=\"Level " +
               std::to_string(level) +
               "\" zoom=\"1\" processingMode=\"process\" version=\"1.0\">\n"
               "<Geometry x=\"0\" y=\"0\" w=\"100\" h=\"40\"/>\n" +
               body + "</TrunelGroup>\n";
    return patchDocument("Deep", {body});
}

std::string logTail(Program& program)
{
    // Keeps the last 3000 characters: a log of 5000 is cut at 2000. A shorter log starts at 0,
    // since the unsigned subtraction would wrap around to a huge position.
    const std::string text = program.logText();
    return text.substr(text.size() > 3000 ? text.size() - 3000 : 0);
}

// One case of the table. The document and the steps are functions, so nothing is built or touched
// until the case runs.
struct Row
{
    // Serves as the test's name and also names the patch file and the scratch folder, so it must
    // be unique and made of letters, digits or underscores.
    const char* name;
    std::function<std::string()> document;
    // Before the first save; may fail with a text.
    std::function<std::string(Program&)> prepare;
    // What the user does between the saves; returns why it could not be done.
    std::function<std::string(Program&, const std::string& firstSave)> action;
    // Differences between the two saves that the action is expected to cause; with an empty list
    // the documents have to match.
    std::vector<AllowedDifference> allowed;
};

std::string bufferEditorLosesTheFocus(Program& program)
{
    Trunel* buffer = program.findModule("Buffer");
    if (!buffer || !program.waitUntil([&] { return program.bodyOf("Buffer") != nullptr; }))
        return "no buffer on the canvas";
    // The double-click below happens wherever the pointer is, so the pointer has to be on the
    // module first.
    program.moveMouse(program.screenPointOf(*program.bodyOf("Buffer")));
    wxUIActionSimulator input;
    input.MouseDblClick();
    // Asks the module again at each call, because the editor may not exist until the double-click
    // has been handled.
    auto editor = [&] { return dynamic_cast<GUIContainer*>(buffer->getGUI()); };
    if (!program.waitUntil([&] { return editor() && editor()->IsShown(); }))
        return "no editor after the double-click";
    program.pump(300);
    auto* panel = dynamic_cast<WaveViewContained*>(editor()->getPanel());
    if (!panel || !panel->valueField())
        return "the editor has no size field";
    // The field gets the focus and loses it again without anything being typed. Losing it is the
    // step under test, and it must not write the loop anew.
    program.focus(panel->valueField());
    program.pump(300);
    program.focus(program.patchWindow());
    program.pump(500);
    buffer->closeGUI();
    program.pump(300);
    // 100 and 199 are the points set in the row's document. They are checked here as well as in
    // the saved file, so a failure names the values found.
    if (intOf(*buffer, BasicAudioBuffer2::ParameterInPoint) != 100 ||
        intOf(*buffer, BasicAudioBuffer2::ParameterOutPoint) != 199)
        return "the loop is " + std::to_string(intOf(*buffer, BasicAudioBuffer2::ParameterInPoint)) + " to " +
               std::to_string(intOf(*buffer, BasicAudioBuffer2::ParameterOutPoint));
    return std::string();
}

std::string refusedPresetsFile(Program& program)
{
    Trunel* level = program.findModule("Level");
    if (!level)
        return "no module";
    const std::string file = "too-many.tprs";
    // The folder may not exist yet, and the stream below would not create it.
    std::filesystem::create_directories(program.presetsFolder());
    // Holds one preset more than the limit, the smallest file that has to be refused. The stream
    // is a temporary, so the file is complete and closed at the end of this statement, before the
    // program is told to load it.
    std::ofstream(program.presetsFolder() + "/" + file)
        << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<TrunelPresets "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xsi:noNamespaceSchemaLocation='TrunelPresets.xsd' type=\"com.zentor.Constant\">\n"
        << repeated("<Preset id=\"0\" name=\"Many\"/>\n", kMaxPresets + 1) << "</TrunelPresets>\n";
    // Found by its ending, so the part of the address before the module's name need not be known
    // here.
    const std::string address = oscMethodEndingWith(program.oscMethods(), "Level/presets_load");
    if (address.empty())
        return "no OSC method presets_load";
    // Taken before the message is sent, so the search below sees only what was logged from here on
    // and not an earlier refusal.
    const size_t mark = program.logMark();
    program.sendOSC(address, {file});
    if (!program.waitUntil(
            [&] {
                return program.logSince(mark).find("more than " + std::to_string(kMaxPresets)) !=
                       std::string::npos;
            },
            10000))
        return "the refusal was not logged: " + program.logSince(mark);
    program.pump(300);
    // The two presets made in the row's prepare step, "Soft" and "Loud", must still be there, with
    // none of the refused ones added.
    if (level->getPresets().size() != 2)
        return "presets: " + std::to_string(level->getPresets().size());
    return std::string();
}

// The spin control after the label's text, under the window.
wxSpinCtrl* spinAfterLabel(wxWindow* window, const std::string& label)
{
    // True only for the child directly after the label. It is set anew for each child, so a spin
    // control further along is not taken by mistake.
    bool next = false;
    for (wxWindow* child : window->GetChildren())
    {
        if (next)
            if (auto* spin = dynamic_cast<wxSpinCtrl*>(child))
                return spin;
        next = child->GetLabel() == label;
        // Searches inside the child too, as dialogs nest their controls in panels. A label and its
        // control must share the same parent to be matched.
        if (wxSpinCtrl* inner = spinAfterLabel(child, label))
            return inner;
    }
    return nullptr;
}

// A group "Synth" (a MIDI input, two audio outputs, as the polyphonic
// module asks) whose Constant "Inner" a Constant outside drives through a
// parameter link.
std::string linkedGroupPatch()
{
    // The link's listener, UID_31, lies inside the group, so turning the group into another module
    // and back has to carry the link along.
    const std::string group =
        "<TrunelGroup id=\"UID_30\" displayName=\"Synth\" zoom=\"1\" processingMode=\"process\" "
        "version=\"1.0\">\n<Geometry x=\"0\" y=\"0\" w=\"100\" h=\"40\"/>\n"
        "<Channel index=\"0\" name=\"MIDI\" direction=\"input\" type=\"midi\"/>\n"
        "<Channel index=\"0\" name=\"Sample Output Channel 1\" direction=\"output\" type=\"samples\"/>\n"
        "<Channel index=\"1\" name=\"Sample Output Channel 2\" direction=\"output\" type=\"samples\"/>\n" +
        moduleElement("UID_31", "com.zentor.Constant", "Inner", 0, 0) +
        linkElement("UID_31", 0, "UID_30", 0) + "</TrunelGroup>\n";
    std::string document = patchDocument("Linked", {moduleElement("UID_2", "com.zentor.Constant", "Source",
                                                                  -300, 0, parameterElement(1, "0.5")),
                                                    group});
    // Placed just before the closing tag, so the link is a child of the document itself and
    // follows the modules it names. If the tag were missing, rfind would give npos and insert
    // would throw.
    document.insert(document.rfind("</BoardLayout>"),
                    "\t<ParameterLink producerId=\"UID_2\" producerParamId=\"1\" listenerId=\"UID_31\" "
                    "listenerParamId=\"1\"/>\n");
    return document;
}

size_t linksInto(const std::string& id)
{
    size_t count = 0;
    // Each condition adds 0 or 1. The pointers are tested first, so a link without a listener or
    // without a source module is skipped and not followed. Modules are told apart by id alone.
    for (const ParameterLinkPair& pair : ParameterPool::instance().getLinks())
        count += pair.listener && pair.listener->getSource() && pair.listener->getSource()->getUID() == id;
    return count;
}

std::string polyphonicThenUndo(Program& program)
{
    // Queued before the menu is used, since the dialog runs its own loop and has to be answered
    // from within it.
    program.answerDialog(
        [&](wxDialog& dialog)
        {
            program.typeInto(spinAfterLabel(&dialog, "Number of voices: "), "4");
            wxUIActionSimulator keys;
            keys.Char(WXK_RETURN);
        });
    if (!program.clickModule("Synth"))
        return "no box Synth";
    program.rightClickAndChoose(program.screenPointOf(*program.bodyOf("Synth")), 'y');
    // The new module keeps the name "Synth", so finding it by name proves nothing; its type shows
    // that the change has happened.
    if (!program.waitUntil([&] { return dynamic_cast<PolyphonicTrunel*>(program.findModule("Synth")); }))
        return "no polyphonic module";
    program.pump(300);
    // Exactly one: 0 means the link was lost in the change, 2 or more that it was doubled.
    if (linksInto("UID_31") != 1)
        return "polyphonic, links into the group: " + std::to_string(linksInto("UID_31"));
    if (!program.chooseMenu("Edit", "Undo"))
        return "no Undo";
    // Waits for the type again, because the name is the same before and after the undo.
    if (!program.waitUntil([&] { return dynamic_cast<TrunelGroup*>(program.findModule("Synth")); }))
        return "the group did not come back";
    program.pump(300);
    if (linksInto("UID_31") != 1)
        return "undone, links into the group: " + std::to_string(linksInto("UID_31"));
    return std::string();
}

// Two constants, the first one's "Mode" driving the second's.
std::string modeLinkPatch()
{
    // Both modules keep fixed ids, so a second file with this text gives a patch in which the same
    // ids mean other objects.
    std::string document =
        patchDocument("Modes", {moduleElement("UID_2", "com.zentor.Constant", "Tone", -200, 0),
                                moduleElement("UID_3", "com.zentor.Constant", "Pitch", 200, 0)});
    document.insert(document.rfind("</BoardLayout>"),
                    "\t<ParameterLink producerId=\"UID_2\" producerParamId=\"-2\" listenerId=\"UID_3\" "
                    "listenerParamId=\"-2\"/>\n");
    return document;
}

// "Manage parameter links" from the editor of "Tone"; while it is open the
// same patch opens again from another file (the OSC command "/open"), whose
// modules take the same ids; then "Remove" and OK, as a user does.
std::string linksDialogOverAnotherPatch(Program& program)
{
    // Belongs to the first patch. Once the other one is open this pointer is no longer used, and
    // neither is the editor function that reads it.
    Trunel* tone = program.findModule("Tone");
    if (!tone || !program.bodyOf("Tone"))
        return "no Tone";
    program.moveMouse(program.screenPointOf(*program.bodyOf("Tone")));
    wxUIActionSimulator mouse;
    mouse.MouseDblClick();
    auto editor = [&] { return dynamic_cast<GUIContainer*>(tone->getGUI()); };
    if (!program.waitUntil([&] { return editor() && editor()->IsShown(); }))
        return "no editor";
    program.pump(300);
    wxWindow* control = editor()->modeChoice();
    if (!control)
        return "no mode list";
    // The other patch is asked for while the dialog is up; it opens once the
    // dialog's loop has ended.
    const std::string again = program.patchesFolder() + "/modes-again.trunel";
    std::filesystem::create_directories(program.patchesFolder());
    // The temporary stream closes the file here, so it is complete before "/open" names it.
    std::ofstream(again) << modeLinkPatch();
    // Both flags are set inside the dialog's handler, which holds them by reference, and are read
    // after the menu call has returned.
    bool asked = false;
    bool ended = false;
    program.answerDialog(
        [&](wxDialog& dialog)
        {
            asked = program.sendOSC("/open", {"modes-again.trunel"});
            program.pump(300);
            auto* list =
                dynamic_cast<wxListCtrl*>(dialog.FindWindow(ParameterLinksManagementDialog::LinkList));
            wxRect row;
            // Without a row to click, ended stays false and the function reports the dialog as
            // still open.
            if (!list || !list->GetItemRect(0, row))
                return;
            // Selects the link in the middle of its row, so that "Remove" has something to act on.
            program.click(list->ClientToScreen(wxPoint(row.x + row.width / 2, row.y + row.height / 2)));
            program.pump(150);
            program.click(centreOf(dialog.FindWindow(ParameterLinksManagementDialog::RemoveButton)));
            program.pump(300);
            // The dialog is expected to have ended by itself by now, because its patch is going
            // away. Only if it is still modal is OK clicked, which frees the program from the
            // dialog's loop; the row then fails all the same.
            ended = !dialog.IsModal();
            if (!ended)
                program.click(centreOf(dialog.FindWindow(wxID_OK)));
        });
    chooseContextMenuEntry(
        program, control, 4, [&] { return asked; }, 8000);
    // The path tells the patches apart, as their contents and ids are equal. For the same reason
    // the second save, made from the other patch, can be compared with the first.
    const bool opened =
        program.waitUntil([&] { return program.instance().getDocument()->filePath() == again; }, 10000);
    program.pump(300);
    if (!opened)
        return "the other patch did not open";
    if (!ended)
        return "the dialog stayed open over the other patch";
    // Pressing "Remove" in a dialog of the old patch must not reach the link between the same ids
    // in the new one.
    if (linksInto("UID_3") != 1)
        return "the other patch's link is gone";
    return std::string();
}

// Used by the buffer row only. The links row opens an editor as well, but its second save comes
// from a newly opened patch whose editors were not shown.
const AllowedDifference kEditorRectangle = {
    "/BoardLayout/TrunelGroup/Trunel/Gui/Geometry", "UID_3", "*",
    "the editor, opened and closed, leaves its window's rectangle with the module"};

// The rows run one after another in the same program, and each opens its own document first, so
// none relies on what another left behind.
const Row kRows[] = {
    {"APresetsFileTheProgramRefusesLeavesThePresets",
     [] { return patchDocument("Presets", {moduleElement("UID_2", "com.zentor.Constant", "Level", 0, 0)}); },
     [](Program& program)
     {
         Trunel* level = program.findModule("Level");
         if (!level)
             return std::string("no module");
         // The presets are made before the first save, so both saves must contain them.
         for (const char* name : {"Soft", "Loud"})
         {
             // The value returned less one is taken as the new preset's index: a return of 1
             // renames preset 0.
             const int32_t index = level->addPreset(false, false) - 1;
             level->renamePreset(index, name);
         }
         return std::string();
     },
     [](Program& program, const std::string&) { return refusedPresetsFile(program); },
     {}},
    {"TheFocusLeavingABuffersSizeFieldKeepsItsLoop",
     []
     {
         return patchDocument(
             "Buffer", {moduleElement("UID_3", "com.zentor.BasicAudioBuffer2_1", "Buffer", 0, 0,
                                      parameterElement(BasicAudioBuffer2::ParameterInPoint, "100") +
                                          parameterElement(BasicAudioBuffer2::ParameterOutPoint, "199"))});
     },
     [](Program& program)
     {
         // Waits until the value from the document has arrived in the parameter; saving earlier
         // could record another loop than the one the action checks for.
         Trunel* buffer = program.findModule("Buffer");
         if (!buffer ||
             !program.waitUntil([&] { return intOf(*buffer, BasicAudioBuffer2::ParameterOutPoint) == 199; }))
             return std::string("the patch's loop was not set");
         return std::string();
     },
     [](Program& program, const std::string&) { return bufferEditorLosesTheFocus(program); },
     {kEditorRectangle}},
    {"ThePolyphonicAdapterAndItsUndoKeepTheLinksIntoTheGroup",
     [] { return linkedGroupPatch(); },
     [](Program&) { return linksInto("UID_31") == 1 ? std::string() : std::string("the patch has no link"); },
     [](Program& program, const std::string&) { return polyphonicThenUndo(program); },
     {}},
    {"TheLinksDialogOfAPatchThatWentAwayChangesTheNextNothing",
     [] { return modeLinkPatch(); },
     [](Program&) { return linksInto("UID_3") == 1 ? std::string() : std::string("the patch has no link"); },
     [](Program& program, const std::string&) { return linksDialogOverAnotherPatch(program); },
     {}},
    // The deepest module lies at level 256, where the writer adds its editor
    // element and that element's rectangle.
    {"APatchAsDeepAsTheReaderTakesSavesAndOpensAgain",
     [] { return nestedPatch(kMaxElementDepth - 6); },
     [](Program& program)
     {
         // Looked up by its id, as it lies many groups below the root.
         return Trunel::findTrunelById("UID_9") ? std::string()
                                                : "the deepest module is missing: " + logTail(program);
     },
     [](Program& program, const std::string& firstSave)
     {
         // Opens the first save within the action, so the second save writes what was read back
         // from it. A loss in either writing or reading shows up in the comparison.
         if (!program.openPatch(firstSave))
             return "the saved patch did not open: " + logTail(program);
         program.pump(300);
         return Trunel::findTrunelById("UID_9") ? std::string()
                                                : "the deepest module is missing: " + logTail(program);
     },
     {}},
};

class ProgramKeptWork : public ::testing::TestWithParam<Row>
{
protected:
    void SetUp() override
    {
        // The action may leave the patch modified, and a question about it would hold up the next
        // patch being opened.
        Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
        program.clearDialogs();
    }
    void TearDown() override
    {
        // Turns the question about changes on again after each row; the Function test below
        // watches for it.
        Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);
        // An action that returned early may leave its handler queued. Such a handler refers to
        // local variables of the function that has ended, so it must not run for a later dialog.
        program.dropPendingAnswers();
    }
    Program& program = Program::get();
};

TEST_P(ProgramKeptWork, TheSecondSaveIsTheFirst)
{
    const Row& row = GetParam();
    const std::string folder = program.scratchFolder(std::string("kept-") + row.name);
    const std::string path = program.openThroughOSC(std::string(row.name) + ".trunel", row.document());
    ASSERT_FALSE(path.empty()) << program.logText();
    program.pump(300);
    // Compared with an empty string instead of tested for success, so the reason appears in the
    // test's output.
    ASSERT_EQ(row.prepare(program), "");
    const std::string before = folder + "/before.trunel";
    const std::string after = folder + "/after.trunel";
    // Saved after the prepare step, so the changes made there count as the starting state and not
    // as a difference.
    ASSERT_TRUE(program.saveAs(before));
    // Does not stop the test: the comparison below still runs and shows what a failed action did
    // to the document.
    EXPECT_EQ(row.action(program, before), "");
    ASSERT_TRUE(program.saveAs(after));
    EXPECT_EQ(documentDifference(before, after, row.allowed), "");
}

// Names the cases after their rows; without the function they would appear as plain numbers.
INSTANTIATE_TEST_SUITE_P(Rows, ProgramKeptWork, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info)
                         { return std::string(info.param.name); });

// The Function names itself after its formula once compiled; opened with
// that name, the patch is not changed, and leaving it asks nothing.
TEST(ProgramKeptWorkFunction, APatchWithAFunctionOpensUnchangedAndIsLeftWithoutAQuestion)
{
    Program& program = Program::get();
    // The module's name and its parameter 0 are the same text, so naming itself after the formula
    // leaves the name as it was.
    const std::string document = patchDocument(
        "Function",
        {moduleElement("UID_2", "com.zentor.Function", "x+y+z", 0, 0, parameterElement(0, "x+y+z"))});
    const std::string path = program.openThroughOSC("function.trunel", document);
    ASSERT_FALSE(path.empty()) << program.logText();
    // A fixed time for the compilation to finish. Nothing visible changes when it does, so there
    // is no condition to wait for.
    program.pump(1500);
    ASSERT_NE(program.findModule("x+y+z"), nullptr);
    EXPECT_FALSE(program.instance().isModified()) << logTail(program);
    // Dialogs from opening the patch are forgotten, so those found below come from leaving it.
    program.clearDialogs();
    ASSERT_TRUE(program.chooseMenu("File", "New..."));
    program.pump(300);
    // A dialog of whatever kind counts as a question; its title and text are reported to show
    // which one it was.
    for (const SeenDialog& dialog : program.dialogs())
        ADD_FAILURE() << "asked: " << dialog.title << "\n" << dialog.text;
}

} // namespace
} // namespace zentor::test
