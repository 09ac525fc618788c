/*
 * Checks the prompt that loading code reaches through showError and getLoadPrompt, with a scripted
 * double in place and without one. A ScriptedPrompt is in force for its own lifetime, so the end
 * of the inner block is what brings back the headless answers.
 */
#include "serialization/LoadPrompt.h"

#include "support/LogCapture.h"
#include "support/ScriptedPrompt.h"

#include <gtest/gtest.h>

namespace zentor
{
namespace
{

TEST(LoadPromptTest, ShowErrorLogsUnlessQuiet)
{
    test::LogCapture log;
    test::ScriptedPrompt prompt;
    showError("Cannot open it");
    showError("Just so you know", true);
    // Both calls reach the prompt; the quiet one only loses its error flag and its log entry.
    // ASSERT stops here on a wrong count, before the indexing below.
    ASSERT_EQ(prompt.messages.size(), 2u);
    EXPECT_TRUE(prompt.messages[0].error);
    EXPECT_FALSE(prompt.messages[1].error);
    EXPECT_EQ(log.messages(), std::vector<std::string>{"Cannot open it"});
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(log.lines().at(0).rfind("E:0x", 0), 0u);
}

TEST(LoadPromptTest, ScriptedAnswersThenHeadlessDefaults)
{
    std::string path = "untouched";
    {
        test::ScriptedPrompt prompt;
        prompt.answerYesNo(true);
        prompt.answerFile("/media/found.wav");
        prompt.answerFile("");
        prompt.cancelProgressAtUpdate(2);

        LoadPrompt& asked = getLoadPrompt();
        EXPECT_TRUE(asked.askYesNo("Locate it?", "Missing file"));
        // The single queued answer is used up, so this question falls back to no.
        EXPECT_FALSE(asked.askYesNo("Again?", "Missing file"));
        EXPECT_TRUE(asked.chooseFile("Find", "/media", "a.wav", "*.wav", path));
        EXPECT_EQ(path, "/media/found.wav");
        // An empty scripted answer acts as a cancelled dialog and leaves path alone.
        EXPECT_FALSE(asked.chooseFile("Find", "/media", "b.wav", "*.wav", path));
        asked.beginProgress("Loading", "first", 3);
        EXPECT_TRUE(asked.updateProgress(1, "a"));
        EXPECT_FALSE(asked.updateProgress(2, "b"));
        asked.endProgress();

        EXPECT_EQ(prompt.questions,
                  (std::vector<std::string>{"Missing file|Locate it?", "Missing file|Again?"}));
        ASSERT_EQ(prompt.fileRequests.size(), 2u);
        EXPECT_EQ(prompt.fileRequests[1].fileName, "b.wav");
        EXPECT_EQ(prompt.progress,
                  (std::vector<std::string>{"begin Loading|first|3", "update 1|a", "update 2|b", "end"}));
    }
    // Without a prompt: no, nothing chosen, progress goes on.
    LoadPrompt& headless = getLoadPrompt();
    EXPECT_FALSE(headless.askYesNo("Locate it?", "Missing file"));
    EXPECT_FALSE(headless.chooseFile("Find", "/", "c.wav", "*.wav", path));
    EXPECT_EQ(path, "/media/found.wav");
    EXPECT_TRUE(headless.updateProgress(1, ""));
}

} // namespace
} // namespace zentor
