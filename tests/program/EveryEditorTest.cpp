// Every built-in module type in the running program: added to the patch as
// the palette adds it, its box double-clicked, the idle pass run: a type
// hosted in an editor window shows one titled with the module's name, with a
// control for each parameter the generic panel shows (or its own panel); an
// editor-less type opens nothing; the module is then deleted. A type whose
// class were not bound would come back as the placeholder a patch naming it
// gets: every class is bound.

#include "EditorLayoutCheck.h"
#include "ProgramHarness.h"
#include "ScreenGrab.h"

// Files compiled before this one in the same unit may have included Xlib,
// whose macro Bool would rename an argument type of the registry.
#ifdef Bool
#undef Bool
#endif

#include "canvas/Body.h"
#include "canvas/PatchWindow.h"
#include "canvas/commands/AddTrunelCommand.h"
#include "engine/InstanceServices.h"
#include "engine/TrunelInstance.h"
#include "factory/Factory.h"
#include "factory_binder/BuiltinModuleTable.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "gui/framework/GUIContainer.h"
#include "gui/panels/GenericPanel.h"
#include "gui/panels/GenericPanelPlan.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/PlaceholderModule.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "support/EditorTypes.h"

#include <gtest/gtest.h>

#include <wx/display.h>
#include <wx/scrolwin.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <typeinfo>

namespace zentor::test
{
namespace
{

// The canvas's own double-click on the box, as the toolkit delivers it.
void doubleClickBox(Program& program, canvas::Body& body)
{
    canvas::PatchWindow* canvasWindow = program.patchWindow();
    const wxPoint at = canvasWindow->ScreenToClient(program.screenPointOf(body));
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_LEFT_UP})
    {
        wxMouseEvent event(type);
        event.SetEventObject(canvasWindow);
        event.SetPosition(at);
        event.SetLeftDown(type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK);
        canvasWindow->GetEventHandler()->ProcessEvent(event);
    }
}

// Every built-in type added, its editor opened through its box, checked
// and the module deleted; layout adds the check at every size.
void openEveryEditor(bool layout)
{
    Program& program = Program::get();
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
    ASSERT_FALSE(program.openThroughOSC("every-editor.trunel", patchDocument("Editors", {})).empty());
    program.pump(200);
    const auto started = std::chrono::steady_clock::now();
    TrunelInstance& instance = program.instance();
    UndoHistory& undo = program.undoStack();
    std::set<std::string> resizedShapes;
    size_t hosted = 0, editorless = 0, ownWindows = 0, generic = 0, placeholders = 0, large = 0;
    for (const BuiltinModuleRow& row : builtinModuleRows())
    {
        const std::string identifier(row.identifier);
        SCOPED_TRACE(identifier);
        TrunelGroup* group = program.patchWindow()->currentGroup();
        ASSERT_NE(group, nullptr);
        Trunel* module = nullptr;
        try
        {
            module = Factory::instance().createTrunel(&instance, identifier);
        }
        catch (const std::exception& refused)
        {
            ADD_FAILURE() << "the palette could not make it: " << refused.what();
            continue;
        }
        ASSERT_NE(module, nullptr);
        if (dynamic_cast<PlaceholderModule*>(module))
        {
            // Not bound yet: what a patch naming it opens.
            delete module;
            ++placeholders;
            const std::string reopened = program.openThroughOSC(
                "every-editor-placeholder.trunel",
                patchDocument("Editors", {moduleElement("UID_2", identifier, "Unbound", 0, 0)}));
            ASSERT_FALSE(reopened.empty());
            Trunel* kept = program.root()->findTrunel("UID_2");
            ASSERT_NE(kept, nullptr);
            auto* placeholder = dynamic_cast<PlaceholderModule*>(kept);
            ASSERT_NE(placeholder, nullptr) << "not a placeholder";
            EXPECT_EQ(placeholder->getOriginalTypeId(), identifier);
            ASSERT_FALSE(program.openThroughOSC("every-editor.trunel", patchDocument("Editors", {})).empty());
            continue;
        }
        if (module->getGUIType() == EditorKindContainer && shownParameters(*module) > kLargestOpenedEditor)
        {
            // The panel's plan is checked (the benchmark builds one of
            // 4096), and the module deleted unplaced.
            ++large;
            ParameterList parameters;
            module->collectParameters(parameters);
            const generic::PanelPlan plan =
                generic::planPanel(parameters, 1, 0, generic::kLastWindowId - 221);
            EXPECT_EQ(plan.rows.size(), shownParameters(*module));
            delete module;
            continue;
        }
        module->setGeometry(Geometry{0.0f, 0.0f, 0.0f, 0.0f}, 0);
        ASSERT_TRUE(undo.submit(std::make_unique<canvas::AddTrunelCommand>(*group, module, instance), true));
        program.patchWindow()->requestRefresh();
        pumpEvents(0);
        canvas::Body* body = program.bodyOf(module->getName());
        ASSERT_NE(body, nullptr) << "no box for " << module->getName();
        doubleClickBox(program, *body);
        pumpEvents(0);
        auto* editor = dynamic_cast<GUIContainer*>(module->getGUI());
        switch (module->getGUIType())
        {
        case EditorKindContainer:
            ++hosted;
            ASSERT_NE(editor, nullptr) << "no editor window";
            EXPECT_TRUE(editor->IsShown());
            EXPECT_EQ(editor->GetTitle().utf8_string(), module->getName());
            ASSERT_NE(editor->getPanel(), nullptr) << "an empty editor window";
            editor->onGuiIdle(100.0);
            if (layout)
            {
                // Every editor at its first size. Resized (seconds for the
                // large ones): each own panel class once, and the generic
                // panel once for each count of controls.
                std::string shape = typeid(*editor->getPanel()).name();
                if (auto* rows = dynamic_cast<GUIGeneric*>(editor->getPanel()))
                    shape += std::to_string(rows->controlCount());
                expectLayoutAtEverySize(*editor, resizedShapes.insert(shape).second);
            }
            if (auto* panel = dynamic_cast<GUIGeneric*>(editor->getPanel()))
            {
                ++generic;
                // Beyond the toolkit's window ids too (a type of 16384 sliders).
                EXPECT_EQ(panel->controlCount(), shownParameters(*module));
            }
            break;
        case EditorKindNone:
            ++editorless;
            EXPECT_EQ(module->getGUI(), nullptr) << "an editor-less type opened a window";
            break;
        default:
            ++ownWindows;
            break;
        }
        // Deleted: the add undone and the history emptied.
        ASSERT_TRUE(undo.undo());
        undo.clear();
        pumpEvents(0);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%zu types: %zu editor windows (%zu generic panels), %zu without editor, %zu own windows, "
                "%zu placeholders, %zu planned only, in %.1f s\n",
                builtinModuleRows().size(), hosted, generic, editorless, ownWindows, placeholders, large,
                seconds);
    EXPECT_EQ(placeholders, 0u);
    EXPECT_GT(generic, 0u);
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);
}

// Two editors, one left open and one closed through its close box, saved
// and the file opened again, ten times: each opens where it was, as large
// as it was.
void saveAndReopenKeepsEditors(const std::string& folderName)
{
    Program& program = Program::get();
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
    const std::string folder = program.scratchFolder(folderName);
    ASSERT_FALSE(program
                     .openThroughOSC(
                         folderName + ".trunel",
                         patchDocument("Editors", {moduleElement("UID_2", "com.zentor.Gain", "Loud", -200, 0),
                                                   moduleElement("UID_3", "com.zentor.XY", "Pad", 200, 0)}))
                     .empty());
    program.pump(200);
    auto editorOf = [&](const char* id) -> GUIContainer*
    {
        Trunel* module = program.root() ? program.root()->findTrunel(id) : nullptr;
        return module ? dynamic_cast<GUIContainer*>(module->getGUI()) : nullptr;
    };
    auto open = [&](const char* name, const char* id)
    {
        canvas::Body* body = program.bodyOf(name);
        if (body)
            doubleClickBox(program, *body);
        return program.waitUntil([&] { return editorOf(id) && editorOf(id)->IsShown(); });
    };
    ASSERT_TRUE(open("Loud", "UID_2"));
    ASSERT_TRUE(open("Pad", "UID_3"));
    GUIContainer* kept = editorOf("UID_2");
    GUIContainer* closed = editorOf("UID_3");
    resizeAsUser(*kept, 700, 520);
    kept->Move(200, 150);
    resizeAsUser(*closed, 520, 400);
    closed->Move(760, 300);
    program.pump(300);
    const wxPoint keptAt = kept->GetPosition();
    const wxSize keptSize = kept->GetClientSize();
    const wxPoint closedAt = closed->GetPosition();
    const wxSize closedSize = closed->GetClientSize();
    ASSERT_TRUE(sendCloseBox(closed));
    ASSERT_TRUE(program.waitUntil([&] { return !closed->IsShown(); }));

    for (int round = 0; round < 10; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string path = folder + "/round" + std::to_string(round) + ".trunel";
        ASSERT_TRUE(program.saveAs(path));
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        ASSERT_FALSE(program.openThroughOSC(folderName + "-again.trunel", text.str()).empty());
        ASSERT_TRUE(program.waitUntil([&] { return editorOf("UID_2") && editorOf("UID_2")->IsShown(); }))
            << "the editor saved open did not open";
        program.pump(200);
        EXPECT_EQ(editorOf("UID_2")->GetPosition(), keptAt);
        EXPECT_EQ(editorOf("UID_2")->GetClientSize(), keptSize);
        EXPECT_FALSE(editorOf("UID_3") && editorOf("UID_3")->IsShown()) << "the editor saved closed opened";
        ASSERT_TRUE(open("Pad", "UID_3"));
        program.pump(200);
        GUIContainer* reopened = editorOf("UID_3");
        EXPECT_EQ(reopened->GetPosition(), closedAt);
        EXPECT_EQ(reopened->GetClientSize(), closedSize);
        ASSERT_TRUE(sendCloseBox(reopened));
        ASSERT_TRUE(program.waitUntil([&] { return !reopened->IsShown(); }));
    }
    ASSERT_FALSE(program.openThroughOSC("every-editor.trunel", patchDocument("Editors", {})).empty());
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);
}

TEST(ProgramEveryEditor, EveryBuiltinTypeOpensItsEditorOrNothingAndIsDeletedCleanly)
{
    openEveryEditor(true);
}

// The same with a window manager framing and placing the windows.
TEST(ProgramEveryEditorManaged, UnderAWindowManagerEveryEditorShowsEveryControlAtEverySize)
{
    WindowManagerRun manager;
    ASSERT_TRUE(manager.running()) << "openbox did not start (is the openbox package installed?)";
    openEveryEditor(true);
}

TEST(ProgramEditorPlaces, SavedAndReopenedEditorsKeepTheirPlaceAndSize)
{
    saveAndReopenKeepsEditors("editors-kept");
}

TEST(ProgramEditorPlaces, UnderAWindowManagerSavedAndReopenedEditorsKeepTheirPlaceAndSize)
{
    WindowManagerRun manager;
    ASSERT_TRUE(manager.running()) << "openbox did not start (is the openbox package installed?)";
    saveAndReopenKeepsEditors("managed-editors-kept");
}

} // namespace
} // namespace zentor::test
