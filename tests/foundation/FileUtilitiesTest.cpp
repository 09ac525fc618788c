/*
 * Runs the path, file, program-start, message and memory helpers against real temporary folders,
 * symlinks and shell scripts, and checks what they leave behind. Programs started by the helpers
 * run on their own, so the scripts write their evidence to a file and the test waits for that file
 * before reading it. The temp directory and the dialog host are process-wide state, so the tests
 * that change them put them back before they end. The memory figures are read twice, once from a
 * made-up proc tree with exact sums and once from the running system, where just the relations
 * between them can be checked.
 */
#include "foundation/FileUtilities.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/memory/MemoryInfo.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <vector>

namespace zentor
{
namespace
{

// Sets the execute bits explicitly after writing, since the kernel starts a "#!" script only when
// its mode allows execution.
std::string makeScript(const test::TempFolder& folder, const std::string& name, const std::string& body)
{
    const std::string path = folder.write(name, "#!/bin/sh\n" + body + "\n");
    chmod(path.c_str(), 0755);
    return path;
}

TEST(ReadLine, EveryLineEndConvention)
{
    struct Case
    {
        std::string input;
        std::vector<std::string> lines;
    };
    // A "\r" directly followed by "\n" is one line end, while each stands alone otherwise. So
    // "\r\r\n\n" splits into "\r", "\r\n" and "\n" and gives three empty lines. An end at the very
    // end of the input starts no further line: "x\n\ny\n" has three lines, not four.
    const Case cases[] = {
        {"a\rb\r\nc", {"a", "b", "c"}},
        {"x\n\ny\n", {"x", "", "y"}},
        {"\r", {""}},
        {"\r\r\n\n", {"", "", ""}},
        {"", {}},
        {"only", {"only"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.input);
        std::istringstream in(c.input);
        std::vector<std::string> lines;
        // The old text shows that a failed read clears the line: for the empty input the loop body
        // never runs, yet the line must be "" afterwards.
        std::string line = "stale";
        while (readLine(in, line))
            lines.push_back(line);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(line, "");
        EXPECT_FALSE(readLine(in, line));
    }
}

TEST(PathText, ExtensionAndSlashes)
{
    // The extension is whatever follows the last dot of the whole path, even when that dot belongs
    // to a folder: "my.patches/readme" yields "patches/readme".
    const std::pair<const char*, const char*> extensions[] = {
        {"song.wav", "wav"},
        {"/home/u/my.patches/readme", "patches/readme"},
        {"name.", ""},
        {"noext", ""},
        {"archive.tar.gz", "gz"},
    };
    for (const auto& [path, extension] : extensions)
        EXPECT_EQ(fileExtension(path), extension) << path;

    EXPECT_EQ(toForwardSlashes("C:\\VST\\synth.dll"), "C:/VST/synth.dll");
    // The result is limited to 2047 characters; longer input is cut there, not rejected.
    EXPECT_EQ(toForwardSlashes(std::string(3000, '\\')), std::string(2047, '/'));
}

TEST(FindFilesRecursive, CollectsBundlesSearchesThemAndEndsOnLoops)
{
    test::TempFolder root;
    test::TempFolder elsewhere;
    const std::string r = root.path();
    root.write("Top.vst3", "");
    root.write("Outer.vst3/Inner.vst3", "");
    root.write("Outer.vst3/Contents/Deep.vst3", "");
    root.write("a/b/c/Far.vst3", "");
    root.write("a/notes.txt", "");
    root.write(".hidden/Hidden.vst3", "");
    root.write("a/.Dot.vst3", "");
    elsewhere.write("Linked.vst3", "");
    // These two links lead back up the tree. The results are path strings in a set, so walking
    // through a link again would add entries such as "/a/b/loop/Top.vst3" and break the equality
    // below, if the walk ended at all.
    ASSERT_EQ(symlink(r.c_str(), (r + "/a/b/loop").c_str()), 0);
    ASSERT_EQ(symlink((r + "/a").c_str(), (r + "/a/b/c/back").c_str()), 0);
    // A link to a folder outside the root is followed, and its file is reported under the link's
    // path, not under the target's.
    ASSERT_EQ(symlink(elsewhere.path().c_str(), (r + "/external").c_str()), 0);
    // The name matches the pattern but the target does not exist, so it must not be reported.
    ASSERT_EQ(symlink("/nonexistent/x.vst3", (r + "/Broken.vst3").c_str()), 0);

    // The entry already in the set must survive: the search adds to the set and does not clear it.
    std::set<std::string> found{"/already/there.vst3"};
    // The root is given with a trailing slash, yet the expected paths have a single one. Names
    // that start with a dot are left out, both as files and as folders to enter. The folder
    // Outer.vst3 is not in the result itself, but the matching files below it are.
    findFilesRecursive(r + "/", "*.vst3", found);
    const std::set<std::string> expected = {
        "/already/there.vst3",        r + "/Top.vst3",
        r + "/Outer.vst3/Inner.vst3", r + "/Outer.vst3/Contents/Deep.vst3",
        r + "/a/b/c/Far.vst3",        r + "/external/Linked.vst3",
    };
    EXPECT_EQ(found, expected);
}

TEST(FileTests, ExistsAndDelete)
{
    test::TempFolder folder;
    const std::string file = folder.write("f.txt", "x");
    // A folder counts as existing too, not just a regular file.
    EXPECT_TRUE(fileExists(folder.path()));
    EXPECT_TRUE(fileExists(file));
    EXPECT_TRUE(deleteFile(file));
    EXPECT_FALSE(fileExists(file));
    EXPECT_FALSE(deleteFile(file));
}

TEST(TempDirectory, FollowsTmpdirWithoutTrailingSeparator)
{
    {
        test::ScopedEnv tmp("TMPDIR", "/var/tmp/trunel//");
        // The directory is remembered after the first request, so the reset has to come after
        // TMPDIR is set and before the first call.
        resetTempDirectoryForTesting();
        EXPECT_EQ(getTempDirectory(), "/var/tmp/trunel");
        test::ScopedEnv changed("TMPDIR", "/elsewhere");
        EXPECT_EQ(getTempDirectory(), "/var/tmp/trunel"); // kept
    }
    // An empty TMPDIR counts as unset and gives "/tmp".
    test::ScopedEnv empty("TMPDIR", "");
    resetTempDirectoryForTesting();
    EXPECT_EQ(getTempDirectory(), "/tmp");
    resetTempDirectoryForTesting();
}

TEST(RunProgram, StartsAnExecutableAndReportsFailedStarts)
{
    test::TempFolder folder;
    const std::string marker = folder.path() + "/ran";
    // The script writes its argument count to a ".tmp" name and then renames it. The marker
    // therefore appears with its content complete, and the waiting test cannot read half of it.
    const std::string good = makeScript(
        folder, "good", "echo \"$#\" > '" + marker + ".tmp'; mv '" + marker + ".tmp' '" + marker + "'");
    EXPECT_TRUE(runProgram(good));
    ASSERT_TRUE(test::waitForFile(marker));
    std::string arguments = folder.read("ran");
    EXPECT_EQ(arguments, "0\n");

    EXPECT_FALSE(runProgram(folder.path() + "/missing"));
    const std::string plain = folder.write("not-executable", "#!/bin/sh\n");
    chmod(plain.c_str(), 0644);
    EXPECT_FALSE(runProgram(plain));
    // The mode allows execution but the content is no program format, so the start fails at a
    // later point than for the file with mode 0644. Both must come back as false.
    const std::string garbage = folder.write("garbage", "\x01\x02 not a program");
    chmod(garbage.c_str(), 0755);
    EXPECT_FALSE(runProgram(garbage));
    EXPECT_FALSE(runProgram(folder.path()));
}

TEST(ShellOpen, HandsTheTargetToXdgOpenAsOneArgument)
{
    test::TempFolder folder;
    const std::string log = folder.path() + "/args";
    // Stands in for the real xdg-open and puts each argument in its own brackets, so a target
    // split at its blanks would show up as several pairs.
    makeScript(folder, "xdg-open",
               "for a in \"$@\"; do printf '[%s]' \"$a\"; done > '" + log + ".tmp'; mv '" + log + ".tmp' '" +
                   log + "'");
    // The test folder comes first so that its xdg-open is found before an installed one; the
    // system folders stay for the mv in the script.
    test::ScopedEnv path("PATH", folder.path() + ":/usr/bin:/bin");

    shellOpen("/music/My Song $(touch pwned); rm -rf x.wav");
    ASSERT_TRUE(test::waitForFile(log));
    EXPECT_EQ(folder.read("args"), "[/music/My Song $(touch pwned); rm -rf x.wav]");
    // Without this the next wait would be satisfied at once by the file of the first call.
    std::remove(log.c_str());

    // A leading dash would read as an option, so the target is handed over as "./-help.html".
    shellOpen("-help.html");
    ASSERT_TRUE(test::waitForFile(log));
    EXPECT_EQ(folder.read("args"), "[./-help.html]");
    EXPECT_FALSE(fileExists(folder.path() + "/pwned"));
}

class RecordingDialogs : public platform::DialogHost
{
public:
    void showMessage(void* owner, const std::string& caption, const std::string& text) override
    {
        messages.push_back({owner, caption + "|" + text});
    }
    bool chooseFolder(const std::string&, std::string*) override { return false; }
    std::vector<std::pair<void*, std::string>> messages;
};

TEST(ShowMessage, GoesToTheDialogHostOrTheLog)
{
    RecordingDialogs dialogs;
    platform::setDialogHost(&dialogs);
    int window = 0;
    showMessage(&window, "Trunel", "Device missing");
    // Taken back before the first ASSERT, which can leave the test early and would otherwise leave
    // the host pointing at a destroyed object.
    platform::setDialogHost(nullptr);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].first, &window);
    EXPECT_EQ(dialogs.messages[0].second, "Trunel|Device missing");

    test::LogCapture log;
    showMessage(nullptr, "Trunel", "Device missing");
    EXPECT_TRUE(log.contains("Trunel: Device missing"));
}

TEST(MemoryStatus, ReadsTheSystemFigures)
{
    test::TempFolder proc;
    // The page file figures are memory plus swap: 16000000 + 2000000 = 18000000 kB in total and
    // 8000000 + 1500000 = 9500000 kB available. Available memory comes from MemAvailable, not from
    // the smaller MemFree.
    proc.write("proc/meminfo", "MemTotal:       16000000 kB\nMemFree:         1000000 kB\n"
                               "MemAvailable:    8000000 kB\nSwapTotal:       2000000 kB\n"
                               "SwapFree:        1500000 kB\nHugePages_Total:       0\n");
    proc.write("proc/self/status", "Name:\ttest\nVmSize:\t  1048576 kB\nVmRSS:\t 2048 kB\n");
    const platform::MemoryFigures figures = platform::readMemoryFigures(proc.path());
    EXPECT_EQ(figures.totalPhysical, 16000000ull * 1024);
    EXPECT_EQ(figures.availablePhysical, 8000000ull * 1024);
    EXPECT_EQ(figures.totalPageFile, 18000000ull * 1024);
    EXPECT_EQ(figures.availablePageFile, 9500000ull * 1024);
    // Only the difference is fixed: the address space in use is VmSize, here 1048576 kB.
    EXPECT_EQ(figures.totalVirtual - figures.availableVirtual, 1048576ull * 1024);

    MemoryStatus live;
    getMemoryStatus(&live);
    EXPECT_GT(live.totalPhysical, 0u);
    EXPECT_LE(live.availablePhysical, live.totalPhysical);
    EXPECT_GE(live.totalPageFile, live.totalPhysical);
    EXPECT_GT(live.availableVirtual, 0u);
    EXPECT_LT(live.availableVirtual, live.totalVirtual);
}

} // namespace
} // namespace zentor
