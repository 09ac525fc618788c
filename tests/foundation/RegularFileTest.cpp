// Special files under the names of files the program reads or replaces:
// FIFOs and devices, directly and through symlinks, are refused at once and
// left as they are; regular files and absent ones pass.

#include "foundation/RegularFile.h"
#include "foundation/ReplacingFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace zentor
{
namespace
{

// One kind of special file: how to make it, and the type that must still be found at its path
// after the calls under test were refused.
struct SpecialFile
{
    const char* label;
    // Makes the node at path; false when this machine cannot (no root for a device).
    std::function<bool(const std::string& folder, const std::string& path)> make;
    // The S_IFMT bits alone, as typeAt returns them.
    mode_t type;
};

// The folder goes unused here; the parameter gives both makers the signature that throughSymlink
// and SpecialFile::make expect.
bool makeFifo(const std::string&, const std::string& path)
{
    return ::mkfifo(path.c_str(), 0644) == 0;
}

// A character device like /dev/zero (1, 5), made in the test folder.
bool makeDevice(const std::string&, const std::string& path)
{
    // The user is checked first, so mknod is not tried without root.
    return ::geteuid() == 0 && ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
}

// Wraps a maker so that the node is made as "node" in the folder and path becomes a link to it.
// The test looks for that fixed name later.
std::function<bool(const std::string&, const std::string&)> throughSymlink(bool (*make)(const std::string&,
                                                                                        const std::string&))
{
    return [make](const std::string& folder, const std::string& path)
    {
        const std::string node = folder + "/node";
        return make(folder, node) && ::symlink(node.c_str(), path.c_str()) == 0;
    };
}

// stat follows links, so a symlink yields the type of its target; 0 means that nothing could be
// reached.
mode_t typeAt(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

TEST(RegularFile, FifosAndDevicesAreNeitherReadNorReplacedAndStayAsTheyWere)
{
    const std::vector<SpecialFile> cases = {
        {"a FIFO", makeFifo, S_IFIFO},
        {"a symlink to a FIFO", throughSymlink(makeFifo), S_IFIFO},
        {"a device", makeDevice, S_IFCHR},
        {"a symlink to a device", throughSymlink(makeDevice), S_IFCHR},
    };
    for (const SpecialFile& special : cases)
    {
        SCOPED_TRACE(special.label);
        // A fresh folder for each case, so that a "node" left by an earlier one cannot be taken
        // for this one's.
        test::TempFolder folder;
        const std::string path = folder.path() + "/groups.cache";
        if (!special.make(folder.path(), path))
        {
            // Failing to make the node is excused for ordinary users; as root it fails the test.
            EXPECT_NE(::geteuid(), 0u) << "could not be made";
            continue;
        }
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(fileKindOf(path), FileKind::Special);
        EXPECT_FALSE(isRegularOrAbsent(path));
        std::string problem;
        EXPECT_EQ(openRegularFile(path, &problem), -1);
        EXPECT_EQ(problem, notRegularFileMessage(path));
        std::string bytes;
        EXPECT_FALSE(readRegularFile(path, 1 << 20, bytes));
        std::ifstream stream;
        EXPECT_FALSE(openRegularInput(stream, path));
        EXPECT_FALSE(stream.is_open());
        // Not open and in a failed state as well, so a caller that only tests the stream notices
        // the refusal.
        EXPECT_TRUE(!stream);
        {
            // The block runs the destructor before the types are checked below, so its cleanup is
            // covered too.
            ReplacingFile replacing(path);
            EXPECT_FALSE(replacing.isOpen());
            EXPECT_FALSE(replacing.commit());
        }
        EXPECT_FALSE(replaceFileWith(path, "<Catalog/>"));
        // None of these waited for a FIFO's writer.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        EXPECT_EQ(typeAt(path), special.type);
        // The direct cases make no "node", and both sides are 0. In the symlink cases the target
        // must have kept its type, not just the link.
        EXPECT_EQ(typeAt(folder.path() + "/node"),
                  ::access((folder.path() + "/node").c_str(), F_OK) == 0 ? special.type : mode_t(0));
    }
}

TEST(RegularFile, RegularAndAbsentFilesPassAndReadsAreBounded)
{
    test::TempFolder folder;
    const std::string path = folder.write("settings.conf", "0123456789");
    const std::string absent = folder.path() + "/absent";
    EXPECT_EQ(fileKindOf(path), FileKind::Regular);
    EXPECT_EQ(fileKindOf(absent), FileKind::Missing);
    EXPECT_TRUE(isRegularOrAbsent(path));
    EXPECT_TRUE(isRegularOrAbsent(absent));

    std::string bytes;
    // The limit is inclusive: 10 bytes pass with a limit of 10.
    EXPECT_TRUE(readRegularFile(path, 10, bytes));
    EXPECT_EQ(bytes, "0123456789");
    std::string problem;
    EXPECT_FALSE(readRegularFile(path, 9, bytes, &problem));
    // A file one byte over the limit is refused, not cut, and the bytes of the earlier read are
    // cleared.
    EXPECT_EQ(bytes, "");
    EXPECT_EQ(problem, path + " is larger than 9 bytes");
    // An absent file passes isRegularOrAbsent, because it may be created, but reading it still
    // fails.
    EXPECT_FALSE(readRegularFile(absent, 10, bytes, &problem));

    std::ifstream stream;
    ASSERT_TRUE(openRegularInput(stream, path));
    std::string line;
    std::getline(stream, line);
    EXPECT_EQ(line, "0123456789");
}

} // namespace
} // namespace zentor
