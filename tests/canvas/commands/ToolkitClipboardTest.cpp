#include "CommandFixture.h"

#include "canvas/commands/CutSelectionCommand.h"
#include "canvas/commands/PasteSelectionCommand.h"
#include "canvas/commands/ToolkitClipboard.h"
#include "support/gui/GuiHarness.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zentor::test
{

namespace
{

using canvas::CutSelectionCommand;
using canvas::PasteSelectionCommand;

// xclip as a child of the test, on the harness's display. This program
// serves the selection it holds from its own event loop, so the loop runs
// while xclip waits for it.
class Xclip
{
public:
    // "-i" serves the input text in the foreground until stopped; "-o"
    // prints the clipboard and ends.
    Xclip(const char* mode, const std::string& input = "")
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        pid = fork();
        if (pid == 0)
        {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            execlp("xclip", "xclip", "-quiet", "-selection", "clipboard", mode, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        if (!input.empty() && write(in[1], input.data(), input.size()) != ssize_t(input.size()))
            ADD_FAILURE() << "xclip took only part of the text";
        close(in[1]);
        output = out[0];
        fcntl(output, F_SETFL, O_NONBLOCK);
    }
    ~Xclip()
    {
        if (pid > 0 && !exited)
        {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (output >= 0)
            close(output);
    }
    // Pumps the toolkit until xclip ends; false after the limit.
    bool finish(int limitMs = 10000)
    {
        const bool ended = pumpUntil(
            [this]
            {
                drain();
                int status = 0;
                if (waitpid(pid, &status, WNOHANG) != pid)
                    return false;
                exited = true;
                exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return true;
            },
            limitMs);
        drain();
        return ended;
    }

    std::string printed;
    int exitCode = -1;

private:
    void drain()
    {
        char buffer[4096];
        for (ssize_t got; (got = read(output, buffer, sizeof buffer)) > 0;)
            printed.append(buffer, size_t(got));
    }

    pid_t pid = -1;
    int output = -1;
    bool exited = false;
};

class DesktopClipboard : public CommandTest
{
protected:
    DesktopClipboard() { canvas::getClipboard()->clear(); }
    ~DesktopClipboard() override { history.clear(); }
    // Pumps until the clipboard offers exactly the text.
    static bool offers(const std::string& expected)
    {
        return pumpUntil(
            [&expected]
            {
                std::string text;
                return canvas::getClipboard()->getText(text) && text == expected;
            });
    }

    // Waits until another program reads the text from the clipboard: then
    // this program no longer holds it, and none of its own requests to
    // itself can be answered late, after the toolkit stopped waiting.
    bool othersRead(const std::string& expected)
    {
        for (int tries = 0; tries < 100; ++tries)
        {
            Xclip reader("-o");
            if (reader.finish() && reader.printed == expected)
                return true;
            pumpEvents(50);
        }
        return false;
    }
    std::string clipboardText()
    {
        Xclip reader("-o");
        EXPECT_TRUE(reader.finish());
        return reader.printed;
    }
    bool copy(Trunel& module)
    {
        return history.submit(std::make_unique<CutSelectionCommand>(*root, selectionOf({&module}), instance,
                                                                    CutSelectionCommand::Copy,
                                                                    "Copy Selection"),
                              true);
    }
    // The modules a paste added, with their names applied.
    std::vector<Trunel*> paste()
    {
        std::vector<std::string> before;
        root->getTrunelIds(before);
        EXPECT_TRUE(history.submit(std::make_unique<PasteSelectionCommand>(*root, instance), true));
        instance.OnIdle(0);
        std::vector<Trunel*> added;
        for (const auto& [id, module] : root->getChildren())
            if (std::find(before.begin(), before.end(), id) == before.end())
                added.push_back(module);
        return added;
    }

    canvas::ToolkitClipboardInstallation installation;
};

TEST_F(DesktopClipboard, ACopyReachesOtherProgramsAsASelectionDocument)
{
    BoxModule& module = box("Copied");
    ASSERT_TRUE(copy(module));

    // Other programs read characters there, in UTF-8: the declaration says so.
    const std::string text = clipboardText();
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u) << text;
    EXPECT_NE(text.find("<TrunelSelection parentGroup=\"" + root->getUID() + "\">"), std::string::npos);
    EXPECT_NE(text.find("displayName=\"Copied\""), std::string::npos);
}

TEST_F(DesktopClipboard, TextAnotherProgramPutThereIsPasted)
{
    BoxModule& module = box("From outside", 30, 40);
    const std::string document =
        CutSelectionCommand(*root, selectionOf({&module}), instance, CutSelectionCommand::Copy, "Copy")
            .getDocument();
    Xclip holder("-i", document);
    ASSERT_TRUE(othersRead(document));
    ASSERT_TRUE(offers(document));

    const std::vector<Trunel*> added = paste();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0]->getName(), "From outside");
    EXPECT_NE(added[0]->getUID(), module.getUID());
}

TEST_F(DesktopClipboard, NamesBeyondASCIISurviveCopyAndPaste)
{
    // The same word as ISO-8859-1 bytes (what the document declares) and as
    // UTF-8 bytes; each must come back byte for byte.
    for (const std::string& name : {std::string("Caf\xE9"), std::string("Caf\xC3\xA9")})
    {
        SCOPED_TRACE(name);
        BoxModule& module = box(name);
        ASSERT_TRUE(copy(module));
        const std::vector<Trunel*> added = paste();
        ASSERT_EQ(added.size(), 1u);
        EXPECT_EQ(added[0]->getName(), name);
    }
    // Other programs read the name as the characters it is, by the
    // document's own declaration.
    BoxModule& latin = box("Caf\xC3\xA9 \xE2\x98\x83");
    ASSERT_TRUE(copy(latin));
    const std::string text = clipboardText();
    EXPECT_NE(text.find("displayName=\"Caf\xC3\xA9 &#x2603;\""), std::string::npos);
    TempFolder folder;
    const std::string path = folder.write("copied.xml", text);
    FILE* reader =
        ::popen(("xmllint --xpath 'string(//Trunel/@displayName)' " + path + " 2>&1").c_str(), "r");
    ASSERT_NE(reader, nullptr);
    char read[256] = {};
    const size_t count = std::fread(read, 1, sizeof read - 1, reader);
    ::pclose(reader);
    EXPECT_EQ(std::string(read, count), "Caf\xC3\xA9 \xE2\x98\x83\n");
}

TEST_F(DesktopClipboard, UndoOfACopyEmptiesTheClipboardEvenAfterAnotherProgramFilledIt)
{
    BoxModule& module = box("Copied");
    ASSERT_TRUE(copy(module));
    {
        Xclip holder("-i", "another program's text");
        ASSERT_TRUE(othersRead("another program's text"));
        ASSERT_TRUE(offers("another program's text"));
        ASSERT_TRUE(history.undo());
    }
    std::string text;
    EXPECT_TRUE(!canvas::getClipboard()->getText(text) || text.empty()) << text;
    EXPECT_FALSE(history.submit(std::make_unique<PasteSelectionCommand>(*root, instance), true));
}

} // namespace

} // namespace zentor::test
