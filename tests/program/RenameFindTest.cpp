// Renaming a box and highlighting boxes by name in the running program,
// as a user does: F2 or the selection menu's "&Rename" into the rename
// dialog, and Tools > Find/Highlight or Ctrl+F into the find dialog, each
// answered by typing. The effect is checked in the patch, the scene's
// selection and the saved file.
//
//   [Level] (-250, 0)    [Tone] (0, 0)    [Inner] (150, -150): a group holding [Voice]

#include "ProgramHarness.h"

#include "canvas/Body.h"
#include "canvas/Scene.h"
#include "engine/TrunelInstance.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"

#include <gtest/gtest.h>

#include <wx/defs.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Voice sits inside the group and not among the root's own boxes, so a search that matches only
// its name can show on this canvas only as Inner being selected.
std::string renamePatch()
{
    const std::string inner = "\t\t<TrunelGroup id=\"UID_4\" displayName=\"Inner\" zoom=\"1\" "
                              "processingMode=\"process\" version=\"1.0\">\n"
                              "\t\t\t<Geometry x=\"150\" y=\"-150\" w=\"100\" h=\"20\"/>\n" +
                              moduleElement("UID_41", "com.zentor.Oscillator", "Voice", 0, 0) +
                              "\t\t</TrunelGroup>\n";
    return patchDocument("Names", {moduleElement("UID_2", "com.zentor.Constant", "Level", -250, 0),
                                   moduleElement("UID_3", "com.zentor.Oscillator", "Tone", 0, 0), inner});
}

std::string fileContents(const std::string& path)
{
    // A file that cannot be opened gives an empty string, so a search for an expected name in it
    // fails.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Opens the same three-box patch for every test. The tests also call SetUp themselves for each row
// of their tables, so it has to work repeatedly within one fixture object. The program is shared
// by all tests; only the path belongs to the fixture.
class ProgramNames : public ::testing::Test
{
public:
    void SetUp() override
    {
        // Written before the patch is opened, because opening it replaces whatever an earlier row
        // or test left changed.
        Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
        path = program.openThroughOSC("names-rows.trunel", renamePatch());
        ASSERT_FALSE(path.empty()) << program.logText();
        program.pump(300);
        ASSERT_NE(program.bodyOf("Tone"), nullptr);
        // sawDialog accepts exactly one dialog, so those from opening the patch or from an earlier
        // row must not count.
        program.clearDialogs();
    }

    void TearDown() override { Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0); }

    // The pixels around the middle of the box that differ between the two
    // screens.
    size_t changedAt(const std::string& moduleName, const wxImage& before, const wxImage& after)
    {
        // Counts within 41 by 13 pixels, so the result is at most 533. The place is where the box
        // is now, so the box must not have moved between the two images. A missing box gives 0.
        canvas::Body* body = program.bodyOf(moduleName);
        if (!body)
            return 0;
        const wxPoint middle = program.screenPointOf(*body);
        size_t changed = 0;
        // The bounds come from the first image alone, so both must have the same size.
        for (int y = middle.y - 6; y <= middle.y + 6; ++y)
            for (int x = middle.x - 20; x <= middle.x + 20; ++x)
                if (x >= 0 && y >= 0 && x < before.GetWidth() && y < before.GetHeight() &&
                    (before.GetRed(x, y) != after.GetRed(x, y) ||
                     before.GetGreen(x, y) != after.GetGreen(x, y) ||
                     before.GetBlue(x, y) != after.GetBlue(x, y)))
                    ++changed;
        return changed;
    }

    // The one dialog seen, titled so and showing the prompt; else what was seen.
    std::string sawDialog(const std::string& title, const std::string& prompt)
    {
        // Success is the empty string, so comparing with "" prints the dialogs seen when it fails.
        // No dialog at all gives "dialogs seen: " and fails too, and so does a matching dialog
        // with a second one beside it.
        std::string seen;
        for (const SeenDialog& dialog : program.dialogs())
        {
            if (dialog.kind == "dialog" && dialog.title == title &&
                dialog.text.find(prompt) != std::string::npos && program.dialogs().size() == 1)
                return std::string();
            seen += "'" + dialog.title + "': " + dialog.text + "; ";
        }
        return "dialogs seen: " + seen;
    }

    Program& program = Program::get();
    std::string path;
};

TEST_F(ProgramNames, RenameThroughF2AndTheSelectionMenu)
{
    struct Row
    {
        const char* name;
        std::function<void(ProgramNames&)> act;
        // The name Tone's box has afterwards.
        const char* result;
    };
    const Row rows[] = {
        {"F2, a name, Enter",
         [](ProgramNames& test)
         {
             // The answer has to be in place before the key opens the dialog.
             test.program.answerText("Lead");
             test.program.pressKey(WXK_F2);
         },
         "Lead"},
        {"the selection menu's Rename",
         [](ProgramNames& test)
         {
             test.program.answerText("Bass");
             canvas::Body* tone = test.program.bodyOf("Tone");
             // A failure here leaves only the lambda. The row carries on and then fails on the
             // missing name "Bass".
             ASSERT_NE(tone, nullptr);
             test.program.rightClickAndChoose(test.program.screenPointOf(*tone), 'r');
         },
         "Bass"},
        {"F2, a name, Escape",
         [](ProgramNames& test)
         {
             // The typed name must be dropped, so this row expects the old one.
             test.program.answerTextThenEscape("Lost");
             test.program.pressKey(WXK_F2);
         },
         "Tone"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Each row needs a box called Tone again, and the row before may have renamed it and saved
        // that into the same file. Opening the patch anew undoes both.
        SetUp();
        ASSERT_TRUE(program.clickModule("Tone"));
        row.act(*this);
        // In the Escape row the name is right from the start, so this wait proves nothing there;
        // the pump after it gives a wrong rename time to show.
        program.waitUntil([&] { return program.findModule(row.result) != nullptr; }, 3000);
        program.pump(200);
        EXPECT_EQ(sawDialog("Rename", "New name :"), "");
        Trunel* renamed = program.findModule(row.result);
        ASSERT_NE(renamed, nullptr);
        // The unchanged id shows that the same module was renamed and not replaced by a new one.
        EXPECT_EQ(renamed->getUID(), "UID_3");
        canvas::Body* box = program.bodyOf(row.result);
        ASSERT_NE(box, nullptr) << "the box shows the name";
        EXPECT_EQ(box->hoverText().rfind(row.result, 0), 0u) << box->hoverText();

        ASSERT_TRUE(program.chooseMenu("File", "Save"));
        program.pump(200);
        const std::string text = fileContents(path);
        EXPECT_NE(text.find(std::string("displayName=\"") + row.result + "\""), std::string::npos) << text;
        // In the Escape row Tone is the expected name, so its absence is checked only after a real
        // rename.
        if (std::string(row.result) != "Tone")
        {
            EXPECT_EQ(text.find("displayName=\"Tone\""), std::string::npos);
        }
    }
}

TEST_F(ProgramNames, FindHighlightsTheBoxesWhoseNameOrGroupHasTheText)
{
    struct Row
    {
        const char* name;
        const char* text;
        bool throughMenu;
        std::vector<std::string> selected;
    };
    // "Ton" occurs in Tone alone and "Voi" only in Voice, which selects the group around it. The
    // letter "e" occurs in all three root names.
    const Row rows[] = {
        {"Ctrl+F, a module's name", "Ton", false, {"Tone"}},
        {"Tools menu, a name inside a group", "Voi", true, {"Inner"}},
        {"a text in several names", "e", false, {"Level", "Tone", "Inner"}},
        {"an empty text highlights every box", "", true, {"Level", "Tone", "Inner"}},
        {"a text no name has", "xyz", false, {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        SetUp();
        // A box highlighted before loses it unless it matches.
        ASSERT_TRUE(program.clickModule("Level"));
        program.pump(300);
        // Taken after the click, with Level selected and Tone and Inner not, so a change at Tone
        // comes from the search and not from the click.
        const wxImage before = program.screen();
        program.answerText(row.text);
        if (row.throughMenu)
            ASSERT_TRUE(program.chooseMenu("Tools", "Find/Highlight..."));
        else
            program.pressKey('F', wxMOD_CONTROL);
        program.waitUntil([&] { return !program.dialogs().empty(); }, 3000);
        program.pump(300);
        EXPECT_EQ(sawDialog("Highlight trunel by name", "Name :"), "");
        std::vector<std::string> selected = program.selectedModules();
        if (std::string(row.text) == "Ton")
        {
            // On screen: Tone takes the selected look, Inner keeps its own.
            program.pump(300);
            const wxImage after = program.screen();
            EXPECT_GT(changedAt("Tone", before, after), 0u);
            EXPECT_EQ(changedAt("Inner", before, after), 0u);
        }
        std::vector<std::string> expected = row.selected;
        // The order of selection does not matter. Sorted vectors still show a box reported twice,
        // which sets would hide.
        std::sort(selected.begin(), selected.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(selected, expected);
    }
}

} // namespace
} // namespace zentor::test
