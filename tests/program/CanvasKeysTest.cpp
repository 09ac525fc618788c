// The canvas's keys in the running program, as a user presses them with the
// patch window in front: every key of the scene's key table and the key
// commands the main window hands to the patch window, each a row with its
// effect checked in the patch, the selection, the view, the undo stack or
// the windows it opens.
//
//   [Level] (-250, 0) ---> [Tone] (0, 0)
//                                  [Inner] (150, -150): a group holding [Voice]
//
// Each row opens its patch afresh (through the OSC open, which calls File >
// Open's open without its dialog), so that no row sees what the one before
// left.

#include "ProgramHarness.h"

#include "app/mainwindow/MainWindow.h"
#include "app/windows/MonitorGUI.h"
#include "canvas/Body.h"
#include "canvas/PatchWindow.h"
#include "canvas/Scene.h"
#include "canvas/menus/PatchMenus.h"
#include "engine/InstanceServices.h"
#include "engine/TrunelInstance.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"

#include <gtest/gtest.h>

#include <wx/defs.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Inner is written as a group element of its own among the module elements, with Voice inside it.
// The link runs from Level's first output to Tone's second input, as ports count from 0. The top
// level has three boxes, which is the number Ctrl+A has to select; Voice doesn't count.
std::string keysPatch()
{
    const std::string inner = "\t\t<TrunelGroup id=\"UID_4\" displayName=\"Inner\" zoom=\"1\" "
                              "processingMode=\"process\" version=\"1.0\">\n"
                              "\t\t\t<Geometry x=\"150\" y=\"-150\" w=\"100\" h=\"20\"/>\n" +
                              moduleElement("UID_41", "com.zentor.Oscillator", "Voice", 0, 0) +
                              "\t\t</TrunelGroup>\n";
    return patchDocument("Keys", {moduleElement("UID_2", "com.zentor.Constant", "Level", -250, 0),
                                  moduleElement("UID_3", "com.zentor.Oscillator", "Tone", 0, 0), inner,
                                  linkElement("UID_2", 0, "UID_3", 1)});
}

// wxWidgets keeps a closed top-level window in this list until it is really deleted, which happens
// later, at idle time. IsShown leaves such windows out of the count.
int monitorWindows()
{
    int count = 0;
    for (wxWindow* window : wxTopLevelWindows)
        count += dynamic_cast<MonitorGUI*>(window) && window->IsShown() ? 1 : 0;
    return count;
}

// Public: the rows reach it through a reference.
class ProgramKeys : public ::testing::Test
{
public:
    // Runs once through the test framework and again by hand for each row, which makes it the
    // reset between rows as well. It has to leave the patch open, the pan at zero and no dialog on
    // record, because some rows look for a dialog seen since.
    void SetUp() override
    {
        // A patch changed by the row before is dropped without a question.
        Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
        ASSERT_FALSE(program.openThroughOSC("keys.trunel", keysPatch()).empty()) << program.logText();
        program.pump(300);
        ASSERT_NE(program.scene(), nullptr);
        ASSERT_NE(program.bodyOf("Tone"), nullptr);
        // The pan belongs to the scene, which stays from patch to patch.
        program.scene()->setPan(Vec3f());
        program.clearDialogs();
    }

    // The running program is shared with the other tests, so the setting goes back to asking.
    void TearDown() override { Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0); }

    canvas::Scene& scene() { return *program.scene(); }
    float zoom() { return scene().getZoom(); }
    // Puts the view into one text for comparing: pan x and y in whole units, then ten times the
    // zoom. A pan of (5, 0) at zoom 1.1 gives "5,0 11". Rounding hides the small errors of float
    // arithmetic.
    std::string view()
    {
        const Vec3f pan = scene().getPan();
        return std::to_string(int(std::lround(pan.x))) + "," + std::to_string(int(std::lround(pan.y))) + " " +
               std::to_string(int(std::lround(zoom() * 10)));
    }

    Program& program = Program::get();
};

// Each row runs the same course: fresh patch, preparation, count of the undo stack, key, check. A
// check returns what is wrong as text and doesn't fail by itself, so one EXPECT in the loop
// reports it and the rows behind it still run.
TEST_F(ProgramKeys, EachKeyOfTheSceneActsThroughTheMainWindow)
{
    struct Row
    {
        const char* name;
        int keyCode;
        int modifiers;
        // Before the key: what to select or where to be.
        std::function<void(ProgramKeys&)> before;
        // After it: empty when the effect is there, else what is wrong.
        std::function<std::string(ProgramKeys&, size_t commandsBefore)> check;
    };
    // An ASSERT macro returns from the function it stands in and needs that function to return
    // void. That is why the preparations use them and the checks, which return text, don't.
    const auto selectTone = [](ProgramKeys& test) { ASSERT_TRUE(test.program.clickModule("Tone")); };
    const auto nothing = [](ProgramKeys&) {};
    const auto viewIs = [](const char* wanted)
    {
        // The inner function runs long after viewIs has returned, so it captures wanted by value.
        // The pointer stays good because it points to a string literal.
        return [wanted](ProgramKeys& test, size_t) -> std::string
        {
            const std::string seen = test.view();
            return seen == wanted ? std::string() : "view " + seen + ", wanted " + wanted;
        };
    };
    // The mode is one below the digit of the key: Ctrl+1 gives 0, Ctrl+2 gives 1 and Ctrl+3 gives
    // 2.
    const auto modeIs = [](int wanted)
    {
        return [wanted](ProgramKeys& test, size_t) -> std::string
        {
            Trunel* tone = test.program.findModule("Tone");
            if (!tone)
                return "no Tone";
            return tone->getProcessingMode() == wanted ? std::string()
                                                       : "mode " + std::to_string(tone->getProcessingMode());
        };
    };
    // Read the wanted views as changes from "0,0 10". An arrow key moves the pan by 5 and leaves
    // the zoom alone: Left raises x, Up lowers y. Ctrl+Up and Page Up take the zoom from 1 to
    // about 1.1, Ctrl+Down and Page Down to about 0.9. Since each row starts afresh, the steps
    // don't add up.
    const Row rows[] = {
        {"Left", WXK_LEFT, 0, nothing, viewIs("5,0 10")},
        {"Right", WXK_RIGHT, 0, nothing, viewIs("-5,0 10")},
        {"Up", WXK_UP, 0, nothing, viewIs("0,-5 10")},
        {"Down", WXK_DOWN, 0, nothing, viewIs("0,5 10")},
        {"Ctrl+Up", WXK_UP, wxMOD_CONTROL, nothing, viewIs("0,0 11")},
        {"Ctrl+Down", WXK_DOWN, wxMOD_CONTROL, nothing, viewIs("0,0 9")},
        {"Page Up", WXK_PAGEUP, 0, nothing, viewIs("0,0 11")},
        {"Page Down", WXK_PAGEDOWN, 0, nothing, viewIs("0,0 9")},
        {"Home", WXK_HOME, 0,
         [](ProgramKeys& test)
         {
             // Both values are moved off their defaults, so Home has to reset the pan and the zoom
             // to reach "0,0 10".
             test.scene().setPan(Vec3f(40.0f, -30.0f, 0.0f));
             test.scene().setZoom(2.0f);
         },
         viewIs("0,0 10")},
        {"Ctrl+A", 'A', wxMOD_CONTROL, nothing,
         [](ProgramKeys& test, size_t) -> std::string
         { return test.program.selectedModules().size() == 3 ? std::string() : "not all selected"; }},
        {"Escape", WXK_ESCAPE, 0, selectTone,
         [](ProgramKeys& test, size_t) -> std::string
         { return test.scene().countSelected() == 0 ? std::string() : "still selected"; }},
        {"Ctrl+2", '2', wxMOD_CONTROL, selectTone, modeIs(1)},
        {"Ctrl+3", '3', wxMOD_CONTROL, selectTone, modeIs(2)},
        {"Ctrl+1", '1', wxMOD_CONTROL,
         [](ProgramKeys& test)
         {
             // Starts from mode 1, so that the 0 wanted afterwards has to come from the key.
             test.program.findModule("Tone")->setMode(1, false);
             ASSERT_TRUE(test.program.clickModule("Tone"));
         },
         modeIs(0)},
        {"Ctrl+8", '8', wxMOD_CONTROL, selectTone,
         [](ProgramKeys&, size_t) -> std::string {
             // Exactly one monitor is wanted. One left over from an earlier row would be counted
             // too, which is why the loop closes them after each row.
             return monitorWindows() == 1 ? std::string()
                                          : "monitor windows: " + std::to_string(monitorWindows());
         }},
        {"Ctrl+9", '9', wxMOD_CONTROL,
         [](ProgramKeys& test) { ASSERT_TRUE(test.program.clickModule("Inner")); },
         [](ProgramKeys& test, size_t) -> std::string
         {
             // SetUp cleared the record, so a dialog found here was opened since. Any title will
             // do, unlike in the rows for Ctrl+0 and F2.
             for (const SeenDialog& dialog : test.program.dialogs())
                 if (dialog.kind == "dialog")
                     return std::string();
             return "no properties dialog";
         }},
        {"Ctrl+0", '0', wxMOD_CONTROL,
         [](ProgramKeys& test) { ASSERT_TRUE(test.program.clickModule("Inner")); },
         [](ProgramKeys& test, size_t) -> std::string
         {
             // The title is needed here, because the properties dialog of Ctrl+9 has the kind
             // "dialog" too.
             for (const SeenDialog& dialog : test.program.dialogs())
                 if (dialog.kind == "dialog" && dialog.title == "Exported group parameters")
                     return std::string();
             return "the group parameters command did not run";
         }},
        {"F2", WXK_F2, 0, selectTone,
         [](ProgramKeys& test, size_t) -> std::string
         {
             for (const SeenDialog& dialog : test.program.dialogs())
                 if (dialog.kind == "dialog" && dialog.title == "Rename")
                     return std::string();
             return "no rename dialog";
         }},
        {"Ctrl+D", 'D', wxMOD_CONTROL, selectTone,
         [](ProgramKeys& test, size_t commands) -> std::string
         {
             // Counting names that begin with Tone takes in the original and the copy, so 2 are
             // wanted. The map can hold a null child, which is passed over.
             int tones = 0;
             for (const auto& child : test.program.root()->getChildren())
                 tones += child.second && child.second->getName().rfind("Tone", 0) == 0 ? 1 : 0;
             if (tones != 2)
                 return "Tone boxes: " + std::to_string(tones);
             // The copy is kept out of the history: one step, the paste.
             if (test.program.undoStack().size() != commands + 1)
                 return "steps: " + std::to_string(test.program.undoStack().size() - commands);
             // The copy, named as the original, is the one box selected.
             int copies = 0;
             // The copy adds 1 and the original takes 1 off. The sum is 1 with the copy alone
             // selected, 0 with both, and -1 if the selection stayed on the original.
             for (canvas::GLObject* child : test.scene().getChildren())
                 if (auto* body = dynamic_cast<canvas::Body*>(child); body && body->isSelected())
                     copies += body->getTrunel() && body->getTrunel()->getUID() != "UID_3" ? 1 : -1;
             return copies == 1 ? std::string() : "the copy is not selected alone";
         }},
        {"Delete", WXK_DELETE, 0, selectTone,
         [](ProgramKeys& test, size_t commands) -> std::string
         {
             // Level's link has to go along with the box, and the two removals together count as
             // one undo step.
             if (test.program.findModule("Tone"))
                 return "Tone is still there";
             if (test.program.root()->getLinks().size() != 0)
                 return "its link is still there";
             return test.program.undoStack().size() == commands + 1 ? std::string() : "no undo step";
         }},
        {"Backspace", WXK_BACK, 0,
         [](ProgramKeys& test)
         {
             // Into the inner group through the selection menu's Expand.
             ASSERT_TRUE(test.program.clickModule("Inner"));
             // The assertion after this makes sure that the window really shows the inner group.
             // Otherwise finding the root after Backspace would prove nothing.
             test.program.patchWindow()->onModuleCommand(canvas::MenuId::expand);
             test.program.pump(200);
             ASSERT_NE(test.program.shownGroup(), test.program.root());
         },
         [](ProgramKeys& test, size_t commands) -> std::string
         {
             if (test.program.shownGroup() != test.program.root())
                 return "still inside";
             // Going up is a step in the history by itself.
             return test.program.undoStack().size() == commands + 1 ? std::string() : "no undo step";
         }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        SetUp();
        row.before(*this);
        program.pump(100);
        // Read after the preparation, so that a step made there, by Expand for example, isn't
        // taken for one made by the key.
        const size_t commands = program.undoStack().size();
        program.pressKey(row.keyCode, row.modifiers);
        program.pump(200);
        EXPECT_EQ(row.check(*this, commands), "");
        // The forced close can't be vetoed by the window, and the pump behind the loop gives the
        // deletion time to happen before the next row.
        for (wxWindow* window : wxTopLevelWindows)
            if (dynamic_cast<MonitorGUI*>(window))
                window->Close(true);
        program.pump(100);
    }
}

// Hovering a box and removing it in each of the ways a user removes boxes,
// then moving the pointer: the program carries on.
TEST_F(ProgramKeys, RemovingTheBoxUnderThePointerThenMovingItIsSafe)
{
    // The removal receives the screen point of the box for the sake of the one way that has to
    // move the pointer again halfway.
    struct Way
    {
        const char* name;
        const char* module;
        std::function<void(ProgramKeys&, const wxPoint& over)> remove;
    };
    const Way ways[] = {
        {"Edit > Cut", "Tone",
         [](ProgramKeys& test, const wxPoint&) { ASSERT_TRUE(test.program.chooseMenu("Edit", "Cut")); }},
        {"Delete in the selection menu", "Tone",
         [](ProgramKeys& test, const wxPoint&)
         { test.program.patchWindow()->onSelectionCommand(canvas::MenuId::deleteSelection); }},
        {"ReInit", "Tone",
         [](ProgramKeys& test, const wxPoint&)
         { test.program.patchWindow()->onReplace(canvas::MenuId::reinit); }},
        {"DSP Adapter (Sample Rate) 2x", "Inner",
         [](ProgramKeys& test, const wxPoint&)
         {
             // The menu ids of the factors follow the order of the table, so the id for 2x is
             // factorFirst plus the index of 2.0; at index 3 it would be factorFirst + 3.
             // Searching the table keeps the test independent of that index.
             int entry = 0;
             for (int k = 0; k < 8; ++k)
                 if (canvas::sampleRateFactors[k] == 2.0)
                     entry = canvas::MenuId::factorFirst + k;
             test.program.patchWindow()->onModuleCommand(entry);
         }},
        {"Undo of a paste", "Tone",
         [](ProgramKeys& test, const wxPoint& over)
         {
             // In this way the box that vanishes is the pasted copy and not Tone, so the pointer
             // has to be on the copy before the undo. Screen y grows downwards, hence the -10 for
             // up.
             ASSERT_TRUE(test.program.chooseMenu("Edit", "Copy"));
             ASSERT_TRUE(test.program.chooseMenu("Edit", "Paste"));
             // The copy lies 10 to the right and 10 up; the pointer rests on it.
             test.program.moveMouse(over + wxPoint(10, -10));
             ASSERT_TRUE(test.program.chooseMenu("Edit", "Undo"));
         }},
    };
    for (const Way& way : ways)
    {
        SCOPED_TRACE(way.name);
        SetUp();
        ASSERT_TRUE(program.clickModule(way.module));
        canvas::Body* body = program.bodyOf(way.module);
        ASSERT_NE(body, nullptr);
        // Taken while the box exists. After the removal body may point to a deleted object, so the
        // rest of the row uses this point alone.
        const wxPoint over = program.screenPointOf(*body);
        // The small offset makes the pointer really move, even if the click left it on this very
        // point.
        program.moveMouse(over + wxPoint(2, 1));
        // Without a hovered box the removal wouldn't reach the case this test is about.
        ASSERT_NE(program.scene()->getHovered(), nullptr);
        const size_t commands = program.undoStack().size();
        way.remove(*this, over);
        program.pump(100);
        // At least one step and not exactly one, as the ways may differ in what they record. The
        // way that undoes its own paste is held to this as well.
        EXPECT_GE(program.undoStack().size(), commands + 1);
        // The pointer first goes back to where the box was, where a hover kept from before would
        // come into play, and then to empty canvas, after which nothing may count as hovered.
        program.moveMouse(over);
        program.moveMouse(program.emptyCanvasPoint());
        program.pump(100);
        EXPECT_EQ(program.scene()->getHovered(), nullptr);
    }
}

} // namespace
} // namespace zentor::test
