/*
 * Checks the small text file that hands a sample rate, a block size and a slave flag from a writer
 * to a reader. One fixture points XDG_RUNTIME_DIR at a temporary folder; the other empties it, so
 * that the file goes into a per-user folder below TMPDIR. The tests cover the exact text and
 * modes, how damaged content is read, and the refusal to work through symlinks or folders of
 * another owner. Output variables start with recognisable values, because leaving them untouched
 * is part of the behaviour checked.
 */
#include "foundation/HandOffFile.h"
#include "foundation/FileUtilities.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

namespace zentor
{
namespace
{

// The folder is declared before the environment entry because the entry's initialiser uses its
// path; members are built in declaration order.
class HandOffFile : public ::testing::Test
{
protected:
    test::TempFolder runtime;
    test::ScopedEnv runtimeDir{"XDG_RUNTIME_DIR", runtime.path()};
    std::string path() const { return runtime.path() + "/trunel.params"; }
};

TEST_F(HandOffFile, WrittenForASlaveAndReadBack)
{
    EXPECT_EQ(handOffFilePath(), path());
    ASSERT_TRUE(writeHandOffFile(48000, 128, 1));
    EXPECT_EQ(runtime.read("trunel.params"), "rewire\n48000\n128\n");
    struct stat st
    {
    };
    ASSERT_EQ(stat(path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    int rate = 0, block = 0, slave = 0;
    EXPECT_TRUE(readHandOffFile(&rate, &block, &slave));
    EXPECT_EQ(rate, 48000);
    EXPECT_EQ(block, 128);
    EXPECT_EQ(slave, 1);

    // Without a slave the file is emptied, not removed.
    ASSERT_TRUE(writeHandOffFile(48000, 128, 0));
    EXPECT_EQ(runtime.read("trunel.params"), "");
    // Reading the empty file succeeds but assigns nothing, so all three keep the 7.
    rate = block = slave = 7;
    EXPECT_TRUE(readHandOffFile(&rate, &block, &slave));
    EXPECT_EQ(rate, 7);
    EXPECT_EQ(block, 7);
    EXPECT_EQ(slave, 7);
}

TEST_F(HandOffFile, ReadsWhatTheLinesHold)
{
    // The marker must match exactly: "rewire " or "REWIRE" leaves slave at 0, though the numbers
    // after it are still read. A line that is there but holds no usable int gives -1, as for
    // "abc", a blank line or 99999999999, which overflows. A missing line leaves the output as it
    // was, so "rewire\n44100" keeps block at 22. Blanks around a number and text after it are
    // ignored: "-5x" is -5.
    struct Case
    {
        const char* content;
        int rate, block, slave;
    };
    // Outputs start as 11, 22, 0.
    const Case cases[] = {
        {"rewire\n44100\n256\n", 44100, 256, 1},
        {"rewire \n48000\n512\n", 48000, 512, 0},
        {"rewire\nabc\n128\n", -1, 128, 1},
        {"rewire\r\n96000\r\n64\r\n", 96000, 64, 1},
        {"rewire\r96000\r64", 96000, 64, 1},
        {"rewire\n44100", 44100, 22, 1},
        {"rewire", 11, 22, 1},
        {"", 11, 22, 0},
        {"REWIRE\n 22050 \n-5x\n", 22050, -5, 0},
        {"rewire\n99999999999\n\n", -1, -1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.content);
        runtime.write("trunel.params", c.content);
        int rate = 11, block = 22, slave = 0;
        EXPECT_TRUE(readHandOffFile(&rate, &block, &slave));
        EXPECT_EQ(rate, c.rate);
        EXPECT_EQ(block, c.block);
        EXPECT_EQ(slave, c.slave);
    }
}

TEST_F(HandOffFile, MissingFileTimeAndDeletion)
{
    int rate = 11, block = 22, slave = 0;
    EXPECT_FALSE(readHandOffFile(&rate, &block, &slave));
    EXPECT_EQ(rate, 11);
    int64_t time = -1;
    EXPECT_FALSE(handOffFileTime(&time));
    EXPECT_FALSE(deleteHandOffFile());

    ASSERT_TRUE(writeHandOffFile(44100, 256, 1));
    struct stat st
    {
    };
    ASSERT_EQ(stat(path().c_str(), &st), 0);
    EXPECT_TRUE(handOffFileTime(&time));
    EXPECT_EQ(time, static_cast<int64_t>(st.st_mtime));
    // Rules out a zero or a time counted from program start; the value is in seconds since the
    // Unix epoch.
    EXPECT_GT(time, 1600000000);

    EXPECT_TRUE(deleteHandOffFile());
    EXPECT_FALSE(fileExists(path()));
    EXPECT_FALSE(deleteHandOffFile());
}

TEST_F(HandOffFile, PlantedSymlinkIsNeitherFollowedNorRead)
{
    test::TempFolder other;
    const std::string victim = other.write("victim", "precious\n");
    const std::string fake = other.write("fake", "rewire\n1\n1\n");
    ASSERT_EQ(symlink(victim.c_str(), path().c_str()), 0);
    // The write fails instead of going through the link, so the target keeps its content.
    EXPECT_FALSE(writeHandOffFile(44100, 256, 1));
    EXPECT_EQ(other.read("victim"), "precious\n");

    unlink(path().c_str());
    ASSERT_EQ(symlink(fake.c_str(), path().c_str()), 0);
    int rate = 11, block = 22, slave = 0;
    // The link's target holds a valid hand-off, but none of it arrives. The call still returns
    // true, as for an empty file and unlike for a missing one.
    EXPECT_TRUE(readHandOffFile(&rate, &block, &slave));
    EXPECT_EQ(rate, 11);
    EXPECT_EQ(block, 22);
    EXPECT_EQ(slave, 0);
}

// SetUp runs after the members are built, so the remembered temp directory is dropped once TMPDIR
// already points at the test folder. TearDown drops it again, so that the next test does not
// inherit this path.
class HandOffFallback : public ::testing::Test
{
protected:
    void SetUp() override { resetTempDirectoryForTesting(); }
    void TearDown() override { resetTempDirectoryForTesting(); }
    test::TempFolder temp;
    test::ScopedEnv noRuntimeDir{"XDG_RUNTIME_DIR", ""};
    test::ScopedEnv tmpdir{"TMPDIR", temp.path()};
    std::string privateFolder() const { return temp.path() + "/trunel-" + std::to_string(geteuid()); }
};

TEST_F(HandOffFallback, UsesAPrivateFolderInTheTempFolder)
{
    EXPECT_EQ(handOffFilePath(), privateFolder() + "/trunel.params");
    ASSERT_TRUE(writeHandOffFile(44100, 64, 1));
    struct stat st
    {
    };
    // lstat does not follow links, so a symlink to a folder would fail the S_ISDIR check.
    ASSERT_EQ(lstat(privateFolder().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    int rate = 0, block = 0, slave = 0;
    EXPECT_TRUE(readHandOffFile(&rate, &block, &slave));
    EXPECT_EQ(block, 64);
}

TEST_F(HandOffFallback, RefusesAFolderPlantedByOthers)
{
    test::TempFolder attacker;
    ASSERT_EQ(symlink(attacker.path().c_str(), privateFolder().c_str()), 0);
    // An empty path stands for "no acceptable folder"; writing and reading then both fail.
    EXPECT_EQ(handOffFilePath(), "");
    EXPECT_FALSE(writeHandOffFile(44100, 64, 1));
    EXPECT_FALSE(fileExists(attacker.path() + "/trunel.params"));
    int rate = 11, block = 22, slave = 0;
    EXPECT_FALSE(readHandOffFile(&rate, &block, &slave));

    // Removes just the link, which frees the name for a real folder in the second case.
    unlink(privateFolder().c_str());
    ASSERT_EQ(mkdir(privateFolder().c_str(), 0777), 0);
    // Only the ownership case is skipped; the symlink case above has already run for every user.
    if (geteuid() != 0)
        GTEST_SKIP() << "changing a folder's owner needs root";
    // The folder now belongs to a user other than the effective one, and that alone must be enough
    // to refuse it.
    ASSERT_EQ(chown(privateFolder().c_str(), 12345, 12345), 0);
    EXPECT_EQ(handOffFilePath(), "");
    EXPECT_FALSE(writeHandOffFile(44100, 64, 1));
}

} // namespace
} // namespace zentor
