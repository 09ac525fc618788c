// A file replaced only when its new text was written whole.

#include "foundation/ReplacingFile.h"
#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zentor
{
namespace
{

// The iterator leaves out "." and ".." but lists other dot files, so a forgotten temporary such as
// ".patch.trunel.<pid>-1.tmp" shows up. The order is unspecified, which does not matter where one
// name is expected.
std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// The mask keeps the set-id and sticky bits besides the nine permission bits; 0 stands for a file
// that cannot be reached.
mode_t modeOf(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST(ReplacingFile, CommitReplacesTheFileAndKeepsItsPermissions)
{
    test::TempFolder folder;
    const std::string path = folder.write("patch.trunel", "old text");
    ::chmod(path.c_str(), 0640);
    {
        ReplacingFile file(path);
        ASSERT_TRUE(file.isOpen());
        // The temporary has to be in the destination's folder: a rename works within one file
        // system, and there it swaps the file in one step.
        EXPECT_EQ(std::filesystem::path(file.temporaryPath()).parent_path(), folder.path());
        file.stream() << "new text";
        // Until the commit the text goes to the temporary, and readers of the path still see the
        // old file.
        EXPECT_EQ(folder.read("patch.trunel"), "old text");
        EXPECT_TRUE(file.commit());
    }
    EXPECT_EQ(folder.read("patch.trunel"), "new text");
    // With the usual umask of 022 a new file would get 0644, so 0640 shows that the mode was
    // carried over from the old file.
    EXPECT_EQ(modeOf(path), 0640u);
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"patch.trunel"});
}

TEST(ReplacingFile, WithoutCommitTheOldFileStays)
{
    test::TempFolder folder;
    const std::string path = folder.write("patch.trunel", "old text");
    {
        ReplacingFile file(path);
        ASSERT_TRUE(file.isOpen());
        // The block ends without a commit, so the destructor has to remove the temporary.
        file.stream() << "half a docu";
    }
    EXPECT_EQ(folder.read("patch.trunel"), "old text");
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"patch.trunel"});

    ReplacingFile discarded(path);
    discarded.stream() << "other";
    discarded.discard();
    // After discard there is nothing left to put in place, and commit reports failure instead of
    // touching the file.
    EXPECT_FALSE(discarded.commit());
    EXPECT_EQ(folder.read("patch.trunel"), "old text");
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"patch.trunel"});
}

// sync puts the whole text on the disk in the temporary file and leaves
// the destination alone; only commit renames, and discard after sync
// removes the temporary.
TEST(ReplacingFile, SyncWritesTheTemporaryAndCommitOnlyRenames)
{
    test::TempFolder folder;
    const std::string path = folder.write("patch.trunel", "old text");
    {
        ReplacingFile file(path);
        file.stream() << "new text";
        // Kept in a variable so that the same name can be looked up again after the commit has
        // renamed it away.
        const std::string temporary = file.temporaryPath();
        ASSERT_TRUE(file.sync());
        // Read while the stream is still open: sync must have flushed the stream's buffer as well.
        EXPECT_EQ(test::readFile(temporary), "new text");
        EXPECT_EQ(folder.read("patch.trunel"), "old text");
        // A second sync with nothing new to write succeeds too, and a commit may still follow it.
        EXPECT_TRUE(file.sync());
        EXPECT_TRUE(file.commit());
        EXPECT_FALSE(std::filesystem::exists(temporary));
    }
    EXPECT_EQ(folder.read("patch.trunel"), "new text");
    {
        ReplacingFile file(path);
        file.stream() << "third text";
        ASSERT_TRUE(file.sync());
        file.discard();
        EXPECT_FALSE(file.commit());
    }
    EXPECT_EQ(folder.read("patch.trunel"), "new text");
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"patch.trunel"});
}

TEST(ReplacingFile, NewFileAndSymlinkedFile)
{
    test::TempFolder folder;
    const std::string fresh = folder.path() + "/new.tgrp";
    ReplacingFile created(fresh);
    created.stream() << "group";
    ASSERT_TRUE(created.commit());
    // The object is still alive here, so it is commit and not the destructor that puts the file in
    // place.
    EXPECT_EQ(folder.read("new.tgrp"), "group");

    // Writing through a link changes the file it names; the link stays.
    const std::string real = folder.write("real/target.trunel", "old");
    const std::string link = folder.path() + "/link.trunel";
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    ReplacingFile linked(link);
    linked.stream() << "through the link";
    ASSERT_TRUE(linked.commit());
    // Renaming onto the link's own path would have turned it into a regular file; the commit has
    // to resolve the link first.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(folder.read("real/target.trunel"), "through the link");
}

TEST(ReplacingFile, PathsThatCannotBeWrittenAreRefused)
{
    test::TempFolder folder;
    const std::string directory = folder.path() + "/a folder";
    std::filesystem::create_directory(directory);
    // The first path lacks its parent folder, the second names an existing directory. Both are
    // refused on opening, and a commit afterwards fails harmlessly.
    for (const std::string& path : {folder.path() + "/missing/patch.trunel", directory})
    {
        ReplacingFile file(path);
        EXPECT_FALSE(file.isOpen()) << path;
        EXPECT_FALSE(file.commit()) << path;
    }
    EXPECT_TRUE(std::filesystem::is_directory(directory));
}

// Renaming over a file needs write permission on its folder, not on the file, so 0444 alone would
// not stop a replacement. The refusal has to come from looking at the file itself.
TEST(ReplacingFile, AReadOnlyFileIsRefused)
{
    test::TempFolder folder;
    if (::geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind the superuser";
    const std::string readOnly = folder.write("read-only.trunel", "kept");
    ::chmod(readOnly.c_str(), 0444);
    ReplacingFile refused(readOnly);
    EXPECT_FALSE(refused.isOpen());
}

// A write that the disk refuses (here: a file size limit, in a child
// process) fails the commit, and the old file stays.
TEST(ReplacingFile, AFailedWriteKeepsTheOldFile)
{
    test::TempFolder folder;
    const std::string path = folder.write("patch.trunel", "old text");
    const auto writeTooMuch = [&]
    {
        ReplacingFile file(path);
        // 200000 bytes against a limit of 4096: far more than the limit lets through, so the
        // stream has already failed before commit is called.
        file.stream() << std::string(200000, 'x');
        // The child leaves through _exit, which runs no destructors. The failed commit must
        // therefore remove the temporary itself, or the folder listing below would show it.
        const bool failedAsExpected = file.isOpen() && !file.stream().good() && !file.commit();
        ::_exit(failedAsExpected ? 0 : 1);
    };
    ASSERT_NO_FATAL_FAILURE(test::runInChildWithFileSizeLimit(4096, writeTooMuch));
    EXPECT_EQ(folder.read("patch.trunel"), "old text");
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"patch.trunel"});
}

// A process id that no process has now.
pid_t endedProcess()
{
    // The child ends at once, and waitpid reaps it. Without that it would stay as a zombie, and
    // its id would still count as an existing process.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// A killed save leaves its temporary; the next save of the same file removes
// those no save will finish, and nothing else.
TEST(ReplacingFile, TheNextSaveRemovesStaleTemporaries)
{
    test::TempFolder folder;
    const std::string path = folder.write("patch.trunel", "old");
    // A save in progress in this very process; its temporary must survive the next save of the
    // same file.
    ReplacingFile running(path);
    ASSERT_TRUE(running.isOpen());
    const std::string held = std::filesystem::path(running.temporaryPath()).filename().string();

    const std::string ended = std::to_string(endedProcess());
    const std::string own = std::to_string(::getpid());
    // The parent stands for another process that is still running and might yet finish its save.
    const std::string alive = std::to_string(::getppid());
    struct Entry
    {
        std::string name;
        bool removed;
    };
    // A stale name is a dot, the file's name, a dot, a process id, "-", a number and ".tmp". With
    // 4242 as the ended process, ".patch.trunel.4242-3.tmp" goes, while "-x" for the number, no
    // number, no leading dot, another file's name or text after ".tmp" keeps a file. This
    // process's own id does not protect number 999999, since no save here holds it.
    const Entry entries[] = {
        {".patch.trunel." + ended + "-3.tmp", true},
        {".patch.trunel." + own + "-999999.tmp", true},
        {held, false},
        {".patch.trunel." + alive + "-1.tmp", false},
        {".other.trunel." + ended + "-1.tmp", false},
        {".patch.trunel." + ended + "-x.tmp", false},
        {".patch.trunel." + ended + ".tmp", false},
        {"patch.trunel." + ended + "-1.tmp", false},
        {".patch.trunel." + ended + "-1.tmp.keep", false},
    };
    // The held temporary is on the disk already and belongs to the running save, so it is not
    // written over.
    for (const Entry& entry : entries)
        if (entry.name != held)
            folder.write(entry.name, "left over");

    ReplacingFile next(path);
    next.stream() << "new";
    ASSERT_TRUE(next.commit());
    EXPECT_EQ(folder.read("patch.trunel"), "new");
    for (const Entry& entry : entries)
        EXPECT_EQ(std::filesystem::exists(folder.path() + "/" + entry.name), !entry.removed) << entry.name;
    // The running save still owns its temporary after another save replaced the destination, and
    // discard removes it.
    running.discard();
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/" + held));
}

} // namespace
} // namespace zentor
