// Every entry of the Edit and File menus in the running program, chosen as
// a user chooses it, each a row with its effect checked in the patch, the
// selection, the undo stack, the window, the clipboard or the files. File >
// Quit ends the program after the last test (the harness chooses it).
//
//   [Level] (-300, 0) ---> [Tone] (0, 0)
//
// Each row opens its patch afresh through File > Open, so that no row sees
// what the one before left; that takes a few seconds of real time a row.

#include "ProgramHarness.h"

#include "app/documents/TrunelDocument.h"
#include "app/mainwindow/MainCommands.h"
#include "app/mainwindow/MainWindow.h"
#include "canvas/commands/Clipboard.h"
#include "engine/InstanceServices.h"
#include "engine/TrunelInstance.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"

#include <gtest/gtest.h>

#include <wx/config.h>
#include <wx/menu.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace zentor::test
{
namespace
{

// The single link into Tone is what the Undo row counts, so another link here would need that row
// changed too.
std::string menusPatch(const std::string& name)
{
    return patchDocument(name, {moduleElement("UID_2", "com.zentor.Constant", "Level", -300, 0),
                                moduleElement("UID_3", "com.zentor.Oscillator", "Tone", 0, 0),
                                linkElement("UID_2", 0, "UID_3", 1)});
}

// A file that cannot be opened reads as empty text, so a search for a module name in it fails and
// the row reports the save as not done.
std::string fileText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Public: the rows reach it through a reference.
class ProgramMenus : public ::testing::Test
{
public:
    // GoogleTest calls this once before the test body, and the row loops call it again for every
    // row. It therefore has to work on a program that already holds a changed patch.
    void SetUp() override
    {
        // A patch changed by a row before is dropped without a question.
        Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
        folder = program.scratchFolder("menus");
        // Opened afresh for each row without the file dialog, which the File
        // rows go through themselves.
        path = program.openThroughOSC("menus.trunel", menusPatch("Menus"));
        ASSERT_FALSE(path.empty()) << program.logText();
        program.pump(300);
        ASSERT_NE(program.bodyOf("Tone"), nullptr);
        program.clearDialogs();
    }
    // Runs once, after the last row, so the preference stays on through all the SetUp calls of a
    // test.
    void TearDown() override { Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0); }

    // Matches the beginning of the name, so a pasted box called, say, "Tone 2" counts as a Tone as
    // well. New modules in these patches must not begin with a name that another row counts.
    int count(const std::string& name)
    {
        int found = 0;
        for (const auto& child : program.root()->getChildren())
            found += child.second && child.second->getName().rfind(name, 0) == 0 ? 1 : 0;
        return found;
    }
    std::string clipboardText()
    {
        std::string text;
        canvas::ClipboardPort* clipboard = canvas::getClipboard();
        // A missing clipboard and one without text give the same empty string; the rows then fail
        // on what they search for.
        return clipboard && clipboard->getText(text) ? text : std::string();
    }
    bool checked(int id) { return program.window().GetMenuBar()->IsChecked(id); }
    std::string documentPath() { return program.instance().getDocument()->filePath(); }
    // Returns void because the ASSERT macros need that. A failed assertion leaves this function
    // and not the caller.
    void selectTone() { ASSERT_TRUE(program.clickModule("Tone")); }

    Program& program = Program::get();
    std::string folder;
    std::string path;
};

// One menu entry with its preparation and its check. The loop opens the patch, runs before, notes
// the size of the undo stack, chooses the entry and then runs check. Steps that before puts on the
// stack are thus already part of commandsBefore.
struct MenuRow
{
    const char* menu;
    const char* label;
    std::function<void(ProgramMenus&)> before;
    // Empty when the effect is there, else what is wrong.
    std::function<std::string(ProgramMenus&, size_t commandsBefore)> check;
};

TEST_F(ProgramMenus, EachEditEntryActs)
{
    // Shared by the rows that need nothing but a selected Tone.
    const auto selectTone = [](ProgramMenus& test) { test.selectTone(); };
    const MenuRow rows[] = {
        {"Edit", "Undo",
         [](ProgramMenus& test)
         {
             test.selectTone();
             test.program.pressKey(WXK_DELETE);
             ASSERT_EQ(test.count("Tone"), 0);
         },
         [](ProgramMenus& test, size_t) -> std::string
         {
             // Both the box and its link have to return with the one Undo, so the link is counted
             // as well as the module.
             if (test.count("Tone") != 1)
                 return "Tone not back";
             return test.program.root()->getLinks().size() == 1 ? std::string() : "its link not back";
         }},
        {"Edit", "Redo",
         [](ProgramMenus& test)
         {
             test.selectTone();
             test.program.pressKey(WXK_DELETE);
             ASSERT_TRUE(test.program.chooseMenu("Edit", "Undo"));
             ASSERT_EQ(test.count("Tone"), 1);
         },
         [](ProgramMenus& test, size_t) -> std::string
         { return test.count("Tone") == 0 ? std::string() : "Tone is back"; }},
        {"Edit", "Cut", selectTone,
         [](ProgramMenus& test, size_t commands) -> std::string
         {
             if (test.count("Tone") != 0)
                 return "Tone still there";
             if (test.clipboardText().find("TrunelSelection") == std::string::npos)
                 return "no selection document on the clipboard";
             // Exactly one step more than before: with 0 steps noted, the stack must now hold 1. A
             // cut recorded as several steps would fail here.
             return test.program.undoStack().size() == commands + 1 ? std::string() : "no undo step";
         }},
        {"Edit", "Copy", selectTone,
         [](ProgramMenus& test, size_t) -> std::string
         {
             if (test.count("Tone") != 1)
                 return "the patch changed";
             const std::string text = test.clipboardText();
             return text.find("TrunelSelection") != std::string::npos &&
                            text.find("Tone") != std::string::npos
                        ? std::string()
                        : "no copy of Tone on the clipboard";
         }},
        {"Edit", "Paste",
         [](ProgramMenus& test)
         {
             // The copy is made in the preparation, so the undo step counted below belongs to
             // Paste alone.
             test.selectTone();
             ASSERT_TRUE(test.program.chooseMenu("Edit", "Copy"));
         },
         [](ProgramMenus& test, size_t commands) -> std::string
         {
             if (test.count("Tone") != 2)
                 return "Tone boxes: " + std::to_string(test.count("Tone"));
             return test.program.undoStack().size() == commands + 1 ? std::string() : "no undo step";
         }},
        {"Edit", "Copy+Paste", selectTone,
         [](ProgramMenus& test, size_t commands) -> std::string
         {
             if (test.count("Tone") != 2)
                 return "Tone boxes: " + std::to_string(test.count("Tone"));
             // The same result as Copy followed by Paste, and also a single undo step.
             return test.program.undoStack().size() == commands + 1 ? std::string() : "not one undo step";
         }},
        {"Edit", "Auto-save", [](ProgramMenus&) {},
         [](ProgramMenus& test, size_t) -> std::string
         {
             // The state and the title are read before the entry is chosen a second time, since
             // that choice switches the mode off again. The row relies on the mode being off when
             // it starts.
             const bool on = test.program.window().isAutoSaveOn();
             const bool titled =
                 test.program.window().GetTitle().utf8_string().find("(auto-save mode)") != std::string::npos;
             // Comes ahead of the returns, so that even a failed row tries to switch auto-save off
             // for the rows after it.
             EXPECT_TRUE(test.program.chooseMenu("Edit", "Auto-save"));
             if (!on || !titled)
                 return "auto-save not on";
             return test.program.window().isAutoSaveOn() ? "auto-save not off again" : "";
         }},
        {"Edit", "Processing", [](ProgramMenus&) {},
         [](ProgramMenus& test, size_t) -> std::string
         {
             // The entry has been chosen once by now. Choosing it again has to flip the mark,
             // whichever way it stood, and the two choices together bring processing back to where
             // it was.
             const bool on = test.checked(MainCommand::Processing);
             EXPECT_TRUE(test.program.chooseMenu("Edit", "Processing"));
             test.program.pump(300);
             return on != test.checked(MainCommand::Processing) ? std::string() : "the mark did not move";
         }},
        {"Edit", "Offline Processing", [](ProgramMenus&) {},
         [](ProgramMenus& test, size_t) -> std::string
         {
             // Read after the first choice and before the second, as the second one has to bring
             // the instance back online for the following rows.
             const bool offline = test.program.instance().isOffline();
             EXPECT_TRUE(test.program.chooseMenu("Edit", "Offline Processing"));
             if (!offline)
                 return "not offline";
             return test.program.instance().isOffline() ? "still offline" : "";
         }},
        {"Edit", "Reset history",
         [](ProgramMenus&)
         {
             // Puts an entry in the history first. Otherwise the group might not exist at all, and
             // its absence afterwards would prove nothing.
             wxConfigBase::Get()->Write("/History/com.zentor.Oscillator", 1L);
             wxConfigBase::Get()->Flush();
         },
         [](ProgramMenus&, size_t) -> std::string
         { return wxConfigBase::Get()->HasGroup("/History") ? "the history is still there" : ""; }},
        {"Edit", "Set current patch as default", [](ProgramMenus&) {},
         [](ProgramMenus& test, size_t) -> std::string
         {
             auto* document = dynamic_cast<TrunelDocument*>(test.program.instance().getDocument());
             // With a document of another type the path stays empty, no text is read and the row
             // fails with its message.
             const std::string saved = document ? document->defaultLayoutPath(true) : std::string();
             return fileText(saved).find("displayName=\"Tone\"") != std::string::npos
                        ? std::string()
                        : "no default layout with Tone at " + saved;
         }},
    };
    // The rows share one running program. A row that switches a mode on has to switch it off in
    // its own check, because SetUp reopens the patch but does not reset such modes.
    for (const MenuRow& row : rows)
    {
        SCOPED_TRACE(row.label);
        SetUp();
        row.before(*this);
        program.pump(100);
        // Taken after the preparation and the pump, so that the check sees what the entry itself
        // added to the stack.
        const size_t commands = program.undoStack().size();
        // An entry that cannot be chosen ends the whole test, while a wrong effect below is noted
        // and the next row still runs.
        ASSERT_TRUE(program.chooseMenu(row.menu, row.label));
        program.pump(300);
        EXPECT_EQ(row.check(*this, commands), "");
    }
    // The factory re-lists its plug-ins and groups; the patch stays.
    for (const char* label : {"Scan plugins", "Scan groups", "Update plugins and groups"})
    {
        // No SetUp here: these entries act on the patch that the last row left open, which still
        // has its one Tone.
        SCOPED_TRACE(label);
        EXPECT_TRUE(program.chooseMenu("Edit", label));
        program.pump(300);
        EXPECT_EQ(count("Tone"), 1);
    }
}

TEST_F(ProgramMenus, EachFileEntryActs)
{
    // Apart from the folder each row makes afresh.
    const std::string imported = program.scratchFolder("menus-imported") + "/imported.trunel";
    // The temporary stream closes at the end of this statement, so the file is complete before any
    // row reads it. Its module names differ from Level and Tone, which lets the counts tell the
    // two patches apart.
    std::ofstream(imported) << patchDocument(
        "Imported", {moduleElement("UID_7", "com.zentor.Constant", "Brought", -100, -150),
                     moduleElement("UID_8", "com.zentor.Constant", "Along", 100, -150)});
    // Answers for the file dialog are given in the preparation, ahead of the entry that opens it.
    // For the row "2", SetUp opens menus.trunel and the preparation opens imported.trunel, so the
    // newest file stands first and menus.trunel second.
    const MenuRow rows[] = {
        {"File", "Import...", [&](ProgramMenus& test) { test.program.answerFileDialog(imported); },
         [](ProgramMenus& test, size_t commands) -> std::string
         {
             // Import adds to the open patch, so Tone has to remain beside both new modules. The
             // Open row expects the opposite, with Tone gone.
             if (test.count("Brought") != 1 || test.count("Along") != 1 || test.count("Tone") != 1)
                 return "not merged into the patch";
             if (test.program.undoStack().size() != commands + 1)
                 return "no undo step";
             // One Undo has to take out the import and leave the rest of the patch as it was.
             EXPECT_TRUE(test.program.chooseMenu("Edit", "Undo"));
             test.program.pump(200);
             return test.count("Brought") == 0 && test.count("Tone") == 1 ? "" : "the undo left the import";
         }},
        {"File", "Save",
         [](ProgramMenus& test)
         {
             // Tone is deleted so that the saved file must differ from the one opened; an entry
             // that wrote nothing would leave Tone in it.
             test.selectTone();
             test.program.pressKey(WXK_DELETE);
         },
         [](ProgramMenus& test, size_t) -> std::string
         {
             const std::string text = fileText(test.path);
             // Looked for first, because an empty or unreadable file also lacks Tone and would
             // pass the next check.
             if (text.find("displayName=\"Level\"") == std::string::npos)
                 return "not saved";
             return text.find("displayName=\"Tone\"") == std::string::npos ? "" : "Tone is still in the file";
         }},
        {"File", "Save As...",
         [](ProgramMenus& test) { test.program.answerFileDialog(test.folder + "/as.trunel"); },
         [](ProgramMenus& test, size_t) -> std::string
         {
             if (fileText(test.folder + "/as.trunel").find("displayName=\"Tone\"") == std::string::npos)
                 return "not saved";
             // After Save As the document goes on under the new path, whereas Save Copy must leave
             // it on the path it was opened from.
             return test.documentPath() == test.folder + "/as.trunel" ? "" : "the document kept its name";
         }},
        {"File", "Save Copy...",
         [](ProgramMenus& test) { test.program.answerFileDialog(test.folder + "/copy.trunel"); },
         [](ProgramMenus& test, size_t) -> std::string
         {
             if (fileText(test.folder + "/copy.trunel").find("displayName=\"Tone\"") == std::string::npos)
                 return "not saved";
             return test.documentPath() == test.path ? "" : "the document took the copy's name";
         }},
        {"File", "New...", [](ProgramMenus&) {},
         [](ProgramMenus& test, size_t) -> std::string
         {
             return test.program.window().GetTitle().utf8_string().find("[ Untitled ]") != std::string::npos
                        ? ""
                        : "no untitled patch";
         }},
        {"File", "Open...", [&](ProgramMenus& test) { test.program.answerFileDialog(imported); },
         [&](ProgramMenus& test, size_t) -> std::string
         {
             // The path alone would not show that the contents were replaced, so the modules of
             // both patches are counted too.
             return test.documentPath() == imported && test.count("Brought") == 1 && test.count("Tone") == 0
                        ? ""
                        : "not opened";
         }},
        {"File", "2", [&](ProgramMenus& test) { ASSERT_TRUE(test.program.openPatch(imported)); },
         [](ProgramMenus& test, size_t) -> std::string
         {
             // The second recent file is the one open before.
             return test.documentPath() == test.path && test.count("Tone") == 1 ? "" : "not reopened";
         }},
        {"File", "Clear File History", [](ProgramMenus&) {},
         [](ProgramMenus& test, size_t) -> std::string
         { return test.program.window().getFileHistory().GetCount() == 0 ? "" : "the history has entries"; }},
    };
    for (const MenuRow& row : rows)
    {
        SCOPED_TRACE(row.label);
        SetUp();
        row.before(*this);
        program.pump(100);
        // As in the Edit test, the count follows the preparation: the deletion in the Save row is
        // already on the stack here.
        const size_t commands = program.undoStack().size();
        ASSERT_TRUE(program.chooseMenu(row.menu, row.label));
        program.pump(500);
        EXPECT_EQ(row.check(*this, commands), "");
    }
}

} // namespace
} // namespace zentor::test
