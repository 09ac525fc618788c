/*
 * Checks how a named shared memory block is created, reopened and refused. The create flag
 * separates the server, which may make the object, from the client, which only opens one that
 * exists. An object that is already there must have the expected size and owner, and it outlives
 * the views on it, so each test unlinks its name at the end.
 */
#include "platform/hostlink/SharedBlock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using zentor::hostlink::SharedBlock;

namespace
{

class SharedBlockTest : public ::testing::Test
{
protected:
    std::string name = "/trunel-shared-block-test-" + std::to_string(getpid());
    void TearDown() override { SharedBlock::unlink(name); }

    mode_t modeOf()
    {
        const int fd = shm_open(name.c_str(), O_RDONLY, 0);
        struct stat st
        {
        };
        fstat(fd, &st);
        close(fd);
        return st.st_mode & 0777;
    }
    // An object made by someone else, with the given size and mode.
    void makeForeign(off_t size, mode_t mode)
    {
        const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, size), 0);
        // Set separately because the umask trims the mode given to shm_open: with a umask of 022,
        // 0666 would become 0644.
        ASSERT_EQ(fchmod(fd, mode), 0);
        close(fd);
    }
};

} // namespace

TEST_F(SharedBlockTest, CreatesPrivateZeroedBlockAndReopensItsContents)
{
    SharedBlock server;
    ASSERT_EQ(server.open(name, 4096, true), 0);
    EXPECT_EQ(modeOf(), 0600u);
    auto* bytes = static_cast<unsigned char*>(server.data());
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[4095], 0);
    // A mark that tells the same object from a fresh, zeroed one in the checks below.
    bytes[17] = 0x5a;

    SharedBlock client;
    ASSERT_EQ(client.open(name, 4096, false), 0);
    EXPECT_EQ(static_cast<unsigned char*>(client.data())[17], 0x5a);

    // Closing the server's view keeps the object for the client.
    server.close();
    SharedBlock again;
    // Opening with the create flag keeps an existing object's contents and does not zero them
    // again.
    ASSERT_EQ(again.open(name, 4096, true), 0);
    EXPECT_EQ(static_cast<unsigned char*>(again.data())[17], 0x5a);
}

TEST_F(SharedBlockTest, RefusesWhatItCannotTrust)
{
    SharedBlock block;
    EXPECT_EQ(block.open(name, 4096, false), ENOENT); // the client never creates

    makeForeign(8192, 0600);
    EXPECT_EQ(block.open(name, 4096, true), EINVAL); // wrong size, not resized
    EXPECT_FALSE(block.isOpen());
    // Expecting the next uid makes this user's own object look foreign, so no root is needed.
    EXPECT_EQ(block.open(name, 8192, true, geteuid() + 1), EPERM); // another user's
    EXPECT_FALSE(block.isOpen());
    // The same block object opens normally once size and owner fit, so the failed attempts left
    // nothing behind that blocks it.
    EXPECT_EQ(block.open(name, 8192, true), 0);
}

TEST_F(SharedBlockTest, NarrowsAWiderModeToOwnerOnly)
{
    makeForeign(4096, 0666);
    SharedBlock block;
    ASSERT_EQ(block.open(name, 4096, true), 0);
    EXPECT_EQ(modeOf(), 0600u);
}

TEST_F(SharedBlockTest, AsRootRefusesAnotherUsersObject)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give the object away";
    makeForeign(4096, 0600);
    const int fd = shm_open(name.c_str(), O_RDWR, 0);
    ASSERT_EQ(fchown(fd, 12345, 12345), 0);
    close(fd);
    SharedBlock block;
    EXPECT_EQ(block.open(name, 4096, true), EPERM);
}
