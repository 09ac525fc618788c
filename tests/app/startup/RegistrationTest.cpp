/*
 * Runs the startup registration against temporary homes and settings and checks what it leaves on
 * disk: data folders, the desktop entry and file type of patches, the stored ReWire device path,
 * and the verdict on a second instance. The home fixture redirects HOME and the XDG variables,
 * which child processes inherit, so the desktop tools queried here look in the same folders the
 * registration wrote to. Cases that need a second process, a refused write and a held lock, fork a
 * child and get its result through an exit status or a pipe.
 */
#include "app/startup/Registration.h"
#include "app/startup/ApplicationState.h"
#include "app/startup/DataFolders.h"
#include "foundation/Prefs.h"
#include "foundation/Registry.h"
#include "platform/instance/SingleInstanceLock.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/TempSettings.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

namespace zentor
{
namespace
{

// A home of its own with the XDG folders inside it.
class TemporaryHome : public ::testing::Test
{
protected:
    // Declared first because the members below take their paths from it. Members are destroyed in
    // reverse order, so the folder also outlives them.
    test::TempFolder home;
    test::ScopedEnv homeVariable{"HOME", home.path()};
    test::ScopedEnv dataHome{"XDG_DATA_HOME", home.path() + "/data"};
    test::ScopedEnv configHome{"XDG_CONFIG_HOME", home.path() + "/config"};
    test::ScopedEnv desktop{"XDG_CURRENT_DESKTOP", ""};
    test::TempSettings settings;

    // The command's standard output without its last line feed, or "failed".
    static std::string run(const std::string& command)
    {
        // Standard error is discarded, so only standard output is compared. A command that exits
        // with another status than 0, or is ended by a signal, gives text starting with "failed";
        // comparing with "" thus demands both success and silence.
        FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
        if (!pipe)
            return "failed";
        std::string output;
        char chunk[256];
        while (size_t got = fread(chunk, 1, sizeof chunk, pipe))
            output.append(chunk, got);
        const int status = pclose(pipe);
        if (!output.empty() && output.back() == '\n')
            output.pop_back();
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? output : "failed: " + output;
    }
    static bool isFolder(const std::string& path) { return std::filesystem::is_directory(path); }
};

using DataFolders = TemporaryHome;

TEST_F(DataFolders, BothFoldersWithTheirSubfolders)
{
    test::TempFolder machine;
    ApplicationState state;
    state.baseFolder = "/opt/trunel";
    // The folder named by the setting gets "/Zentor/Trunel" appended, just as the user's data
    // folder does.
    Prefs::writeString(kAllUsersDataSetting, machine.path());
    makeDataFolders(state);
    const std::string user = home.path() + "/data/Zentor/Trunel";
    const std::string allUsers = machine.path() + "/Zentor/Trunel";
    EXPECT_EQ(state.dataFolders[0], user);
    EXPECT_EQ(state.dataFolders[1], allUsers);
    EXPECT_EQ(state.dataFolders[2], "");
    for (const std::string& folder : {user, allUsers})
        for (const char* sub : {"/Skins", "/groups"})
            EXPECT_TRUE(isFolder(folder + sub)) << folder << sub;

    // Without the setting the all-users entry is the base folder, left alone.
    Prefs::writeString(kAllUsersDataSetting, "");
    // The state is used a second time, so the call must replace the all-users entry left by the
    // first one.
    makeDataFolders(state);
    EXPECT_EQ(state.dataFolders[1], "/opt/trunel");
    EXPECT_FALSE(isFolder("/opt/trunel/Skins"));
}

TEST(DesktopExecLine, ThePathIsOneQuotedArgument)
{
    struct Case
    {
        const char* path;
        const char* line;
    };
    // Two layers of escaping meet here. Inside the quotes a backslash goes before a quote,
    // backquote, dollar sign or backslash, and the entry file then doubles every backslash. A "$"
    // so gets two backslashes in front, and a single backslash becomes four. A percent sign is
    // doubled because "%f" is a field code. The C++ literals double each backslash once more.
    const Case cases[] = {
        {"/opt/trunel/ZentorTrunel_x64", "\"/opt/trunel/ZentorTrunel_x64\" %f"},
        {"/opt/my apps/$HOME/Trunel", "\"/opt/my apps/\\\\$HOME/Trunel\" %f"},
        {"/opt/a\"b`c\\d/100%", "\"/opt/a\\\\\"b\\\\`c\\\\\\\\d/100%%\" %f"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(desktopExecLine(c.path), c.line) << c.path;
}

using FileType = TemporaryHome;

TEST_F(FileType, TheDesktopKnowsThePatchFiles)
{
    // The program: a script in a folder whose name has a space and a "$",
    // which writes the arguments it was given, one a line.
    const std::string program = home.write("my programs/$trunel/ZentorTrunel_x64",
                                           "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$HOME/args.tmp\"\n"
                                           "mv \"$HOME/args.tmp\" \"$HOME/args\"\n");
    // The script must be executable to be launched. It fills args.tmp and then renames it to args,
    // so the wait below never finds a half-written file.
    chmod(program.c_str(), 0755);
    registerFileType(program);
    const std::string entry = home.path() + "/data/applications/trunel.desktop";
    ASSERT_TRUE(std::filesystem::exists(entry));
    // The validator must succeed and print nothing; a complaint on standard output would fail the
    // comparison too.
    EXPECT_EQ(run("desktop-file-validate '" + entry + "'"), "");
    const std::string patch = home.write("my patch.trunel", "<Trunel/>");
    EXPECT_EQ(run("xdg-mime query filetype '" + patch + "'"), "application/x-trunel");
    EXPECT_EQ(run("xdg-mime query default application/x-trunel"), "trunel.desktop");
    // The line feeds on both sides make this match a whole line, not a part of a longer one.
    EXPECT_NE(home.read("data/applications/trunel.desktop").find("\nMimeType=application/x-trunel;\n"),
              std::string::npos);

    // The desktop starts it with the path as one argument and the file as the next.
    EXPECT_EQ(run("gio launch '" + entry + "' '" + patch + "'"), "");
    // The launch can return before the script has run, so its result has to be waited for.
    ASSERT_TRUE(test::waitForFile(home.path() + "/args", std::chrono::seconds(10)));
    // The script prints one argument a line. A program path or patch name split at its space, or a
    // "$" expanded by a shell, would change these two lines.
    EXPECT_EQ(home.read("args"), program + "\n" + patch + "\n");

    // Rewritten on every start.
    registerFileType("/opt/trunel/ZentorTrunel_x64");
    EXPECT_NE(
        home.read("data/applications/trunel.desktop").find("\nExec=\"/opt/trunel/ZentorTrunel_x64\" %f\n"),
        std::string::npos);
}

TEST_F(FileType, AWriteTheDiskRefusesIsLoggedAndKeepsBothFiles)
{
    registerFileType("/opt/first/ZentorTrunel_x64");
    const std::string mime = home.path() + "/data/mime/packages/trunel.xml";
    const std::string entry = home.path() + "/data/applications/trunel.desktop";
    const std::string mimeBefore = home.read("data/mime/packages/trunel.xml");
    const std::string entryBefore = home.read("data/applications/trunel.desktop");
    ASSERT_NE(entryBefore.find("/opt/first/"), std::string::npos);
    // Both files are larger than the 100 byte limit used below, so writing files of this size
    // again has to run into it.
    ASSERT_GT(std::min(mimeBefore.size(), entryBefore.size()), 100u);

    // The limit holds for a whole process, so the refused write happens in a child. A failed
    // expectation there would not reach this process, so the child reports by exit status: 0 only
    // if both files were kept and both failures logged. Leaving through _exit also skips the
    // destructors, which would otherwise remove the folder this process still uses.
    test::runInChildWithFileSizeLimit(
        100,
        [&]
        {
            test::LogCapture log;
            registerFileType("/opt/second/ZentorTrunel_x64");
            const bool kept = home.read("data/mime/packages/trunel.xml") == mimeBefore &&
                              home.read("data/applications/trunel.desktop") == entryBefore;
            // Both messages are required: failing to write the first file must not keep the second
            // from being tried and reported.
            const bool told =
                log.contains("Registration: could not write " + mime + "; the previous file is kept") &&
                log.contains("Registration: could not write " + entry + "; the previous file is kept");
            ::_exit(kept && told ? 0 : 1);
        });
    EXPECT_EQ(home.read("data/applications/trunel.desktop"), entryBefore);
}

class DeviceRegistration : public ::testing::Test
{
protected:
    test::TempSettings settings;
    ApplicationState state;
    void SetUp() override { state.baseFolder = "/opt/Trunel"; }
    std::string registered()
    {
        // The buffer has no initial value and is used only when the read succeeds; otherwise the
        // text "absent" stands for a missing entry.
        char buffer[kRegistryStringBytes];
        return readRegistryString(kRegistryReWireDeviceKey, "Device Path", buffer, kRegistryLocalMachine)
                   ? buffer
                   : "absent";
    }
    // A file put in place of the old one gets another inode number, so comparing the numbers shows
    // whether the store was written anew. 0 stands for a missing file.
    ino_t systemFileInode()
    {
        struct stat st
        {
        };
        return stat(settings.systemFile().c_str(), &st) == 0 ? st.st_ino : 0;
    }
    void registerAs(const std::string& path)
    {
        // The size passed includes the terminating null, hence the added 1.
        ASSERT_TRUE(writeRegistryString(kRegistryReWireDeviceKey, "Device Path", path.c_str(),
                                        path.size() + 1, kRegistryLocalMachine));
    }
};

TEST_F(DeviceRegistration, CorrectedOnlyWhenPresentAndDifferent)
{
    const std::string expected = "/opt/Trunel/ZentorTrunelRewireDevice_x64.so";
    EXPECT_EQ(expectedReWireDevicePath(state.baseFolder), expected);

    // Absent: nothing is created.
    correctReWireDeviceRegistration(state);
    EXPECT_EQ(registered(), "absent");
    EXPECT_FALSE(std::filesystem::exists(settings.systemFile()));

    // The same text: the file is not written again.
    registerAs(expected);
    const ino_t before = systemFileInode();
    correctReWireDeviceRegistration(state);
    EXPECT_EQ(systemFileInode(), before);

    struct Case
    {
        const char* stored;
        bool reWireMode;
        const char* after;
    };
    // The first row differs from the expected path only in upper and lower case and is still
    // corrected, so the comparison is exact. The last row has the same wrong path as the second,
    // but ReWire mode leaves it alone.
    const Case cases[] = {
        {"/OPT/TRUNEL/ZentorTrunelRewireDevice_x64.so", false, "/opt/Trunel/ZentorTrunelRewireDevice_x64.so"},
        {"/old/place/ZentorTrunelRewireDevice_x64.so", false, "/opt/Trunel/ZentorTrunelRewireDevice_x64.so"},
        {"/old/place/ZentorTrunelRewireDevice_x64.so", true, "/old/place/ZentorTrunelRewireDevice_x64.so"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        // Stored anew for each row, because the row before may have left the corrected path
        // behind.
        registerAs(c.stored);
        state.reWireMode = c.reWireMode;
        correctReWireDeviceRegistration(state);
        EXPECT_EQ(registered(), c.after);
    }
    // The user's store is not where it lives.
    char buffer[kRegistryStringBytes];
    EXPECT_FALSE(readRegistryString(kRegistryReWireDeviceKey, "Device Path", buffer, kRegistryCurrentUser));
}

// The child takes the lock and reports over the ready pipe, then keeps it until a byte arrives on
// the done pipe. The two pipes fix the order, so no sleep is needed.
TEST(SecondInstance, AnotherProcessHoldingTheLockIsSeen)
{
    test::TempFolder folder;
    int ready[2];
    int done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    // Output still buffered at the fork would exist in both processes, so it is written out first.
    std::cout.flush();
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        platform::SingleInstanceLock held(folder.path(), "ZentorTrunel");
        // 'y' means that the child found no other holder and has the lock itself.
        char byte = held.isAnotherRunning() ? 'n' : 'y';
        (void)!write(ready[1], &byte, 1);
        (void)!read(done[0], &byte, 1);
        // Ends without running destructors, so the temporary folder stays for the parent and the
        // lock goes with the process.
        _exit(0);
    }
    char byte = 0;
    // Blocks until the child has reported; trying the lock earlier could find it still free.
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    EXPECT_EQ(byte, 'y');
    {
        platform::SingleInstanceLock second(folder.path(), "ZentorTrunel");
        EXPECT_TRUE(second.isAnotherRunning());

        ApplicationState state;
        test::LogCapture log;
        // Outside ReWire mode a second instance may run, and nothing is logged. In ReWire mode it
        // is refused with a message, but only if another instance really is running.
        EXPECT_TRUE(mayRunBesideOtherInstance(state, second.isAnotherRunning()));
        EXPECT_FALSE(log.contains("Another instance is already running, aborting."));
        state.reWireMode = true;
        EXPECT_FALSE(mayRunBesideOtherInstance(state, second.isAnotherRunning()));
        EXPECT_TRUE(log.contains("Another instance is already running, aborting."));
        EXPECT_TRUE(mayRunBesideOtherInstance(state, false));
    }
    (void)!write(done[1], &byte, 1);
    int status = 0;
    // The child must be gone before the lock is tried again, or the last check could still find it
    // held.
    waitpid(child, &status, 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        close(fd);
    platform::SingleInstanceLock afterwards(folder.path(), "ZentorTrunel");
    EXPECT_FALSE(afterwards.isAnotherRunning());
}

} // namespace
} // namespace zentor
