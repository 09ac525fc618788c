// What cannot be read is said in a box on the screen, and the patch that
// was open stays as it was: a patch file that is no XML document, and a
// paste of text that is no patch selection.

#include "ProgramHarness.h"

#include "canvas/commands/Clipboard.h"
#include "engine/InstanceServices.h"
#include "engine/TrunelInstance.h"
#include "model/groups/TrunelGroup.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zentor::test
{
namespace
{

const SeenDialog* boxSaying(Program& program, const std::string& text)
{
    for (const SeenDialog& dialog : program.dialogs())
        if (dialog.kind == "message box" && dialog.text.find(text) != std::string::npos)
            return &dialog;
    return nullptr;
}

std::vector<std::string> moduleNames(Program& program)
{
    std::vector<std::string> names;
    for (const auto& child : program.root()->getChildren())
        names.push_back(child.second->getName());
    return names;
}

TEST(ProgramLoadFailures, ACorruptPatchAndAFailedPasteShowTheirBoxesAndLeaveTheOpenPatch)
{
    Program& program = Program::get();
    const std::string folder = program.scratchFolder("failures");
    const std::string kept = folder + "/kept.trunel";
    std::ofstream(kept) << patchDocument(
        "Kept", {
                    moduleElement("UID_2", "com.zentor.Constant", "First", -100, 0),
                    moduleElement("UID_3", "com.zentor.Oscillator", "Second", 100, 0),
                    linkElement("UID_2", 0, "UID_3", 0),
                });
    ASSERT_TRUE(program.openPatch(kept));
    const std::vector<std::string> before = moduleNames(program);
    ASSERT_EQ(before.size(), 2u);
    const size_t links = program.root()->getLinks().size();

    // A patch file cut short.
    const std::string corrupt = folder + "/corrupt.trunel";
    std::ofstream(corrupt)
        << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<BoardLayout>\n\t<TrunelGroup id=";
    program.clearDialogs();
    program.answerFileDialog(corrupt);
    ASSERT_TRUE(program.chooseMenu("File", "Open..."));
    ASSERT_TRUE(
        program.waitUntil([&] { return boxSaying(program, "Cannot open the patch") != nullptr; }, 10000))
        << "no box";
    const SeenDialog* box = boxSaying(program, "Cannot open the patch");
    EXPECT_TRUE(box->onScreen);
    EXPECT_NE(box->text.find(corrupt), std::string::npos) << box->text;
    program.pump(200);
    EXPECT_EQ(program.instance().getDocument()->filePath(), kept);
    EXPECT_EQ(moduleNames(program), before);
    EXPECT_EQ(program.root()->getLinks().size(), links);

    // Text on the clipboard that is no selection of a patch.
    ASSERT_TRUE(canvas::getClipboard()->setText("<Trunel id=\"UID_9\" type="));
    const size_t commands = program.undoStack().size();
    program.clearDialogs();
    ASSERT_TRUE(program.chooseMenu("Edit", "Paste"));
    ASSERT_TRUE(program.waitUntil([&] { return !program.dialogs().empty(); }, 5000)) << "no box";
    EXPECT_EQ(program.dialogs().front().kind, "message box");
    EXPECT_TRUE(program.dialogs().front().onScreen);
    EXPECT_FALSE(program.dialogs().front().text.empty());
    program.pump(200);
    EXPECT_EQ(moduleNames(program), before);
    EXPECT_EQ(program.root()->getLinks().size(), links);
    EXPECT_EQ(program.undoStack().size(), commands);
}

} // namespace
} // namespace zentor::test
