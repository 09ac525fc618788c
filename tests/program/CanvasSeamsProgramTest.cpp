// What the canvas asks of the program while a user edits: saving a group
// with a file in the media pool asks whether to keep the pool's references,
// and each answer gives its group file; adding a module shows the busy
// cursor.
//
//   [group "Voice" (0, 0): Oscillator "Tone"], and the file below in the
//   media pool

#include "ProgramHarness.h"

#include "app/startup/ProgramSeams.h"
#include "app/startup/TrunelApp.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "model/groups/TrunelGroup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace zentor::test
{
namespace
{

// This has to exist on the machine that runs the test, which asserts it first.
constexpr const char* kPooledFile = "/usr/share/sounds/alsa/Front_Center.wav";

// A file that can't be opened gives an empty text, so a wait can poll the path before the program
// has written it.
std::string textOf(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The document with the file in its media pool.
std::string pooledPatch()
{
    const std::string voice = "\t\t<TrunelGroup id=\"UID_2\" displayName=\"Voice\" zoom=\"1\" "
                              "processingMode=\"process\" version=\"1.0\">\n"
                              "\t\t\t<Geometry x=\"0\" y=\"0\" w=\"100\" h=\"40\"/>\n" +
                              moduleElement("UID_3", "com.zentor.Oscillator", "Tone", 0, 0) +
                              "\t\t</TrunelGroup>\n";
    std::string text = patchDocument("Pooled", {voice});
    // The first group tag belongs to the root, since Voice lies inside it, so the pool lands ahead
    // of all groups. The space before the equals sign of filename is also part of the text
    // searched for in the saved file.
    const size_t root = text.find("<TrunelGroup");
    text.insert(root, std::string("<MediaPool>\n\t\t<MediaEntry filename =\"") + kPooledFile +
                          "\" />\n\t</MediaPool>\n\t");
    return text;
}

TEST(ProgramCanvasSeams, SavingAGroupAsksAboutTheMediaPoolAndEachAnswerGivesItsFile)
{
    ASSERT_TRUE(std::ifstream(kPooledFile).good()) << kPooledFile;
    Program& program = Program::get();
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
    struct Case
    {
        bool keep;
        const char* file;
    };
    for (const Case& c : {Case{true, "Kept.tgrp"}, Case{false, "Dropped.tgrp"}})
    {
        SCOPED_TRACE(c.file);
        ASSERT_FALSE(program.openThroughOSC("pooled.trunel", pooledPatch()).empty()) << program.logText();
        program.pump(300);
        program.clearDialogs();
        const std::string path = program.scratchFolder("groups") + "/" + c.file;
        // A file left by an earlier run would end the wait below at once and be checked in place
        // of the new one.
        std::remove(path.c_str());
        // Both answers are laid ready before the menu entry is chosen, since that command is what
        // brings up the dialogs.
        program.answerFileDialog(path);
        program.answerQuestion(c.keep);
        ASSERT_TRUE(program.waitUntil([&] { return program.bodyOf("Voice") != nullptr; }));
        program.clickModule("Voice");
        program.rightClickAndChoose(program.screenPointOf(*program.bodyOf("Voice")), "gs");
        // The closing tag ends the document, so finding it means the file has been written through
        // and not just begun.
        ASSERT_TRUE(program.waitUntil(
            [&] { return textOf(path).find("</BoardLayout>") != std::string::npos; }, 10000))
            << "no group file at " << path;
        bool asked = false;
        for (const SeenDialog& dialog : program.dialogs())
            asked = asked || (dialog.title == "Confirm" &&
                              dialog.text.find("Keep references to Mediapool entries in the group?") !=
                                  std::string::npos);
        EXPECT_TRUE(asked) << "no question about the media pool";
        const std::string saved = textOf(path);
        // The saved group takes the name of its file and is no longer called Voice. Cutting
        // "Kept.tgrp" at the dot, index 4, gives "Kept".
        const std::string name(c.file, std::string(c.file).find('.'));
        EXPECT_NE(saved.find("displayName=\"" + name + "\""), std::string::npos) << saved;
        EXPECT_NE(saved.find("displayName=\"Tone\""), std::string::npos) << saved;
        // Comparing found with wanted tests both answers: with keep false the entry has to be
        // absent. The check after it asks the same of the pool element, which may not stay behind
        // empty.
        EXPECT_EQ(saved.find("<MediaEntry filename =\"" + std::string(kPooledFile) + "\"") !=
                      std::string::npos,
                  c.keep)
            << saved;
        EXPECT_EQ(saved.find("<MediaPool>") != std::string::npos, c.keep) << saved;
    }
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);
}

TEST(ProgramCanvasSeams, AddingAModuleShowsTheBusyCursor)
{
    Program& program = Program::get();
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
    ASSERT_FALSE(program.openThroughOSC("busy.trunel", patchDocument("Busy", {})).empty())
        << program.logText();
    program.pump(300);
    const ProgramSeams* seams = program.shell().programSeams();
    ASSERT_NE(seams, nullptr);
    // Other tests in the same program may have shown the cursor already, so the count is compared
    // with its value before the addition and not with 1.
    const int before = seams->waitCursor().timesShown();
    ASSERT_TRUE(program.addFromPalette("com.zentor.Oscillator"));
    // The counts below say something only once the module is in the patch, so the test waits for
    // it here.
    ASSERT_TRUE(program.waitUntil([&] { return program.root() && !program.root()->getChildren().empty(); }))
        << "nothing was added";
    EXPECT_EQ(seams->waitCursor().timesShown(), before + 1);
    EXPECT_FALSE(wxIsBusy()) << "the busy cursor stays after the module was added";
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);
}

} // namespace
} // namespace zentor::test
