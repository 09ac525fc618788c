// The presets of the module editor window: the "Presets" menu's commands
// with their dialogs answered as a user does, and a presets file saved and
// loaded back through the real preset serializer.

#include "GuiFixtures.h"
#include "ModalScript.h"

#include "gui/framework/GUIContainer.h"
#include "gui/framework/ParameterDialogs.h"
#include "gui/widgets/Choice.h"

#include "support/BuildPaths.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/TestModules.h"
#include "support/gui/GuiHarness.h"

#include "foundation/Prefs.h"
#include "model/editors/EditorHost.h"
#include "model/parameters/Parameter.h"
#include "platform/dialogs/FileDialogHost.h"
#include "serialization/ParserLibrary.h"
#include "serialization/PresetSerializerService.h"

#include <gtest/gtest.h>

#include <wx/menu.h>
#include <wx/uiaction.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace zentor
{
namespace
{

using test::WhenModal;

// Answers each file dialog with the next scripted path ("" cancels) and
// records what it was asked.
class ScriptedFileDialogs : public platform::FileDialogHost
{
public:
    bool chooseFiles(const FileRequest& request, std::vector<std::string>* paths) override
    {
        requests.push_back(request);
        // An empty queue and an empty first answer both mean cancel, and paths is then left as it
        // was. The empty answer is used up as well, so {"", "a"} cancels the first dialog and
        // gives "a" to the second.
        if (answers.empty() || answers.front().empty())
        {
            if (!answers.empty())
                answers.erase(answers.begin());
            return false;
        }
        // One call takes one answer and replaces whatever paths held before.
        paths->assign(1, answers.front());
        answers.erase(answers.begin());
        return true;
    }
    bool chooseFolder(const std::string&, std::string*) override { return false; }

    std::vector<std::string> answers;
    std::vector<FileRequest> requests;
};

class PresetModule : public test::GainModule
{
public:
    explicit PresetModule(const char* type = "com.zentor.test.Edited")
    {
        setTypeId(type);
        adoptParameter(std::make_unique<Parameter>(this, 0, "Level", 0.5, GuiType::Slider, true,
                                                   std::string(), uint16_t(2), 0.0, 1.0, 0.1,
                                                   DisplayCurve::Linear, std::string("0.5")));
    }
    // The editor has to close before the derived part of the module goes, since the tests keep
    // their modules as locals and leave the windows open.
    ~PresetModule() override { closeGUI(); }
    // These modules have no panel of their own. The tests work only with the menu and the preset
    // list that the window itself brings.
    ContainedGUI* createGUI(wxWindow*) override { return nullptr; }
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        getPresetNames(out);
        return out;
    }
};

// Reads the items in list order as UTF-8, so that they compare directly with the names the module
// gives.
std::vector<std::string> listed(Choice* choice)
{
    std::vector<std::string> out;
    for (unsigned i = 0; i < choice->GetCount(); ++i)
        out.push_back(choice->GetString(i).utf8_string());
    return out;
}

// Types the text into the dialog that shows next and presses Enter.
std::unique_ptr<WhenModal> typeIntoNextDialog(const std::string& text)
{
    return std::make_unique<WhenModal>(
        [text](wxDialog& shown)
        {
            // Simulated keys go to whichever window has the focus, so the dialog must have it
            // before the typing starts.
            test::focusWindow(shown);
            wxUIActionSimulator keys;
            keys.Text(text.c_str());
            // Lets the typed text reach the field before Enter closes the dialog with it.
            test::pumpEvents(100);
            keys.Char(WXK_RETURN);
        });
}

class EditorPresets : public ::testing::Test
{
public:
    void SetUp() override
    {
        Prefs::writeString("Application.baseDir_x64", TRUNEL_SOURCE_DIR);
        setEditorHost(&host);
        platform::setFileDialogHost(&files);
        setPresetFileService(&serializer);
    }
    void TearDown() override
    {
        // The modules are locals of the test bodies, so their destructors have closed the editors
        // by now. What is left in the event queue runs while the services are still installed.
        test::pumpEvents(20);
        // The services are members of the fixture and die after this, so the program's pointers to
        // them are cleared first, in the reverse order of SetUp.
        setPresetFileService(nullptr);
        platform::setFileDialogHost(nullptr);
        setEditorHost(nullptr);
    }

    GUIContainer* open(PresetModule& module)
    {
        module.showGUI(nullptr);
        return module.getEditorContainer();
    }
    void command(GUIContainer* editor, int id)
    {
        // The event is processed before the call returns. A command that opens a modal dialog
        // therefore comes back only after the dialog has closed.
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(editor);
        editor->ProcessWindowEvent(event);
    }
    bool itemEnabled(GUIContainer* editor, int id) { return editor->presetsMenu()->IsEnabled(id); }

    ParserLibrary parser;
    test::TempFolder folder;
    std::vector<std::string> errors;
    // The callbacks read errors and folder through this, so both are declared before the host and
    // outlive it. The folder given here is the one the Save dialog is expected to start in.
    ContainerEditorHost host{EditorWindowServices{[this](const std::string& text) { errors.push_back(text); },
                                                  [this] { return folder.path(); },
                                                  0,
                                                  {},
                                                  {}}};
    ScriptedFileDialogs files;
    PresetSerializerService serializer;
};

TEST_F(EditorPresets, AddRenameAndRemoveKeepTheListAndTheControlsInStep)
{
    PresetModule module;
    GUIContainer* editor = open(module);
    ASSERT_NE(editor, nullptr);
    Choice* list = editor->presetChoice();
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->IsEnabled());
    for (int id : {EditorWindowId::PresetRename, EditorWindowId::PresetRemove, EditorWindowId::PresetSave,
                   EditorWindowId::PresetOrganize, EditorWindowId::PresetRemoveMultiple})
        EXPECT_FALSE(itemEnabled(editor, id)) << id;
    EXPECT_TRUE(itemEnabled(editor, EditorWindowId::PresetAdd));
    EXPECT_TRUE(itemEnabled(editor, EditorWindowId::PresetLoad));

    {
        SCOPED_TRACE("with no selection Rename and Remove do nothing");
        // Stands ready to cancel, so a dialog opened by mistake would close and be reported by
        // ran() instead of holding up the test.
        WhenModal cancel([](wxDialog& shown) { shown.EndModal(wxID_CANCEL); });
        command(editor, EditorWindowId::PresetRename);
        command(editor, EditorWindowId::PresetRemove);
        test::pumpEvents(200);
        EXPECT_FALSE(cancel.ran()) << "a dialog opened";
        EXPECT_TRUE(module.names().empty());
    }
    {
        SCOPED_TRACE("Add on a module without presets");
        // From here on each block starts from the presets and the selection that the block before
        // it left, so their order matters.
        command(editor, EditorWindowId::PresetAdd);
        EXPECT_EQ(module.names().size(), 1u);
        EXPECT_EQ(listed(list), module.names());
        EXPECT_TRUE(list->IsEnabled());
        EXPECT_EQ(list->GetSelection(), 0);
        for (int id : {EditorWindowId::PresetRename, EditorWindowId::PresetRemove, EditorWindowId::PresetSave,
                       EditorWindowId::PresetOrganize, EditorWindowId::PresetRemoveMultiple})
            EXPECT_TRUE(itemEnabled(editor, id)) << id;
    }
    {
        SCOPED_TRACE("Add N with 3");
        // The answer has to be set up before the command, which does not return while its dialog
        // is open.
        auto answer = typeIntoNextDialog("3");
        command(editor, EditorWindowId::PresetAddN);
        EXPECT_TRUE(answer->ran());
        // One preset was there and three are added, which makes four. The new ones sit at 1 to 3,
        // so the selection is expected at 1.
        EXPECT_EQ(module.names().size(), 4u);
        EXPECT_EQ(listed(list), module.names());
        EXPECT_EQ(list->GetSelection(), 1) << "the first of the new presets";
    }
    {
        SCOPED_TRACE("Rename the selected preset");
        auto answer = typeIntoNextDialog("Warm");
        command(editor, EditorWindowId::PresetRename);
        EXPECT_TRUE(answer->ran());
        // Rename works on the selection, which is still at 1 from the block before.
        EXPECT_EQ(module.names().at(1), "Warm");
        EXPECT_EQ(list->GetString(1), "Warm");
    }
    {
        SCOPED_TRACE("Remove selects the current preset");
        // Selecting in code only moves the list. The command then has to take the preset to remove
        // from the list's selection, and four presets become three.
        list->SetSelection(2);
        command(editor, EditorWindowId::PresetRemove);
        EXPECT_EQ(module.names().size(), 3u);
        EXPECT_EQ(listed(list), module.names());
        EXPECT_NE(list->GetSelection(), wxNOT_FOUND);
        // The module may have no current preset after the removal, which it shows as a negative
        // number. The list then falls back to item 0, since it must not stay without a selection
        // while it has items.
        EXPECT_EQ(list->GetSelection(), module.getCurrentPreset() < 0 ? 0 : module.getCurrentPreset());
    }
    {
        SCOPED_TRACE("removing the last preset disables the controls");
        while (!module.names().empty())
        {
            // Each round removes the first item, so the selection is set again before every
            // command.
            list->SetSelection(0);
            command(editor, EditorWindowId::PresetRemove);
        }
        EXPECT_EQ(list->GetCount(), 0u);
        EXPECT_FALSE(list->IsEnabled());
        EXPECT_FALSE(itemEnabled(editor, EditorWindowId::PresetRemove));
    }
}

TEST_F(EditorPresets, SaveProposesTheTypesFileAndLoadBringsThePresetsBack)
{
    PresetModule module;
    GUIContainer* editor = open(module);
    ASSERT_NE(editor, nullptr);
    command(editor, EditorWindowId::PresetAdd);
    command(editor, EditorWindowId::PresetAdd);
    module.renamePreset(1, "Bright");
    // The rename went straight to the module, past the window, so the list has to be told to read
    // the names again.
    editor->refreshPresetChoice();
    const std::vector<std::string> saved = module.names();

    const std::string path = folder.path() + "/chosen.tprs";
    files.answers = {path};
    command(editor, EditorWindowId::PresetSave);
    ASSERT_EQ(files.requests.size(), 1u);
    EXPECT_EQ(files.requests[0].dialog, platform::FileDialogHost::FileDialog::Save);
    // The proposed name is the module's type id with the extension. The scripted answer differs
    // from it, so the file below also proves that the chosen path is used.
    EXPECT_EQ(files.requests[0].fileName, "com.zentor.test.Edited.tprs");
    EXPECT_EQ(files.requests[0].folder, folder.path());
    EXPECT_EQ(files.requests[0].filter, "Trunel Presets files (*.tprs)|*.tprs");
    EXPECT_TRUE(files.requests[0].overwritePrompt);
    // Checks that the file is really on disk before a preset is removed, because the rest of the
    // test depends on it.
    ASSERT_TRUE(std::ifstream(path).good());

    // Gone, then loaded back.
    editor->presetChoice()->SetSelection(0);
    command(editor, EditorWindowId::PresetRemove);
    EXPECT_EQ(module.names().size(), 1u);
    files.answers = {path};
    command(editor, EditorWindowId::PresetLoad);
    // One preset is left and the file holds two. The result is two and not three, so loading
    // replaces the presets instead of adding to them.
    EXPECT_EQ(module.names(), saved);
    EXPECT_EQ(listed(editor->presetChoice()), saved);
    EXPECT_EQ(editor->presetChoice()->GetSelection(), 0);
    EXPECT_TRUE(editor->presetChoice()->IsEnabled());
    EXPECT_TRUE(errors.empty());
}

TEST_F(EditorPresets, ARefusedFileLeavesThePresetsAsTheyWere)
{
    // A presets file of another module type, and one that is no document.
    PresetModule other("com.zentor.test.Other");
    other.addPreset(false, false);
    const std::string otherPath = folder.path() + "/other.tprs";
    // Saved by the serializer directly, without a window or a dialog, so the file is valid in all
    // but its module type.
    ASSERT_TRUE(serializer.savePresetsToFile(other, otherPath));
    const std::string brokenPath = folder.path() + "/broken.tprs";
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before it is loaded. The tag is never closed, which makes it malformed although the type
    // matches.
    std::ofstream(brokenPath) << "<TrunelPresets type=\"com.zentor.test.Edited\"";

    struct Row
    {
        const char* name;
        std::string path;
        std::vector<std::string> errors;
    };
    // Only the wrong type is reported to the user. The broken file leaves errors empty and is
    // looked for in the log instead, and the empty path makes the dialog cancel.
    const Row rows[] = {
        {"another type", otherPath, {"Presets are not for this type of trunel"}},
        {"no document", brokenPath, {}},
        {"cancelled", "", {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A new module and window for each row, so that no row can build on the presets of
        // another.
        PresetModule module;
        GUIContainer* editor = open(module);
        ASSERT_NE(editor, nullptr);
        command(editor, EditorWindowId::PresetAdd);
        command(editor, EditorWindowId::PresetAdd);
        const std::vector<std::string> before = module.names();
        // The fixture keeps the errors across rows, so the message of the first would otherwise be
        // counted in the next.
        errors.clear();
        files.answers = {row.path};
        // Set up before the load, so that it catches what is logged while the file is read.
        test::LogCapture log;
        command(editor, EditorWindowId::PresetLoad);
        EXPECT_EQ(module.names(), before);
        EXPECT_EQ(listed(editor->presetChoice()), before);
        EXPECT_EQ(errors, row.errors);
        // The conversion to std::string makes this compare the text; two plain character pointers
        // would compare by address.
        if (row.name == std::string("no document"))
        {
            EXPECT_NE(log.text().find(brokenPath), std::string::npos) << "the reader names the file";
        }
    }
}

// Records which of the window's parameter and preset dialogs it opened, and
// acts for the user of the presets ones.
class RecordedToolDialogs : public ParameterDialogRunner
{
public:
    // Installed for exactly as long as the object lives, so the program never holds a pointer to a
    // runner that is gone.
    RecordedToolDialogs() { setParameterDialogRunner(this); }
    ~RecordedToolDialogs() override { setParameterDialogRunner(nullptr); }
    bool enterNumber(const std::string&, const std::string&, double, double&) override { return false; }
    void manageParameterLinks(const ParameterLinkList&) override {}
    void editParameterProperties(wxWindow* parent, Trunel& module) override
    {
        note("properties", parent, module);
    }
    void editLockedParameters(wxWindow* parent, Trunel& module) override { note("locked", parent, module); }
    void organizePresets(wxWindow* parent, Trunel& module) override
    {
        note("organize", parent, module);
        // Puts the old second preset first: "First", "Second" becomes "Second", "First". The
        // change is made on the module alone, so the window has to update its list once the dialog
        // returns.
        module.reorderPresets({1, 0}, {});
    }
    void removePresets(wxWindow* parent, Trunel& module) override
    {
        note("remove", parent, module);
        module.removePreset(0);
    }
    void note(const std::string& what, wxWindow* parent, Trunel& module)
    {
        // The three lists grow together, so one index gives the name, the parent and the module of
        // the same call.
        opened.push_back(what);
        parents.push_back(parent);
        modules.push_back(&module);
    }
    std::vector<std::string> opened;
    std::vector<wxWindow*> parents;
    std::vector<Trunel*> modules;
};

TEST_F(EditorPresets, ToolCommandsOpenTheirDialogsOverTheWindowAndTheListFollowsTheirChanges)
{
    PresetModule module;
    GUIContainer* editor = open(module);
    ASSERT_NE(editor, nullptr);
    // The presets are added and named on the module itself, so the window's list is refreshed
    // before the commands run.
    module.addPreset(false, true);
    module.addPreset(false, true);
    module.renamePreset(0, "First");
    module.renamePreset(1, "Second");
    editor->refreshPresetChoice();
    RecordedToolDialogs dialogs;
    for (int id : {EditorWindowId::Params, EditorWindowId::Lock, EditorWindowId::PresetOrganize})
        command(editor, id);
    EXPECT_EQ(listed(editor->presetChoice()), (std::vector<std::string>{"Second", "First"}));
    // The runner removes preset 0, which is "Second" after the reordering, so "First" is the one
    // that stays.
    command(editor, EditorWindowId::PresetRemoveMultiple);
    EXPECT_EQ(listed(editor->presetChoice()), (std::vector<std::string>{"First"}));
    EXPECT_EQ(dialogs.opened, (std::vector<std::string>{"properties", "locked", "organize", "remove"}));
    for (size_t i = 0; i < dialogs.opened.size(); ++i)
    {
        EXPECT_EQ(dialogs.parents[i], editor);
        EXPECT_EQ(dialogs.modules[i], &module);
    }
}

} // namespace
} // namespace zentor
