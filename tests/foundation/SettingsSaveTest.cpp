// The per-user settings file keeps its previous version whole whatever
// happens while a write saves it: a size limit, a folder it may not write,
// or a kill at any point; what a killed save left goes with the next save.

#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "support/FileSizeLimit.h"
#include "support/KillAtEachStep.h"
#include "support/TempSettings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace zentor
{
namespace
{

void replaceFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

std::set<std::string> entriesOf(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class SettingsSave : public ::testing::Test
{
protected:
    SettingsSave()
    {
        Prefs::writeInt(SettingsKeys::DSP_bufferSize, 512);
        Prefs::writeString(SettingsKeys::Catalog_URL, "https://example.org/old");
        oldFile = test::readFile(settings.userFile());
    }

    // The next write, in this process, saves the file and leaves nothing beside it.
    void expectACleanNextSave()
    {
        EXPECT_TRUE(Prefs::writeInt(SettingsKeys::GL_maxFPS, 60));
        EXPECT_EQ(entriesOf(settings.userFolder()), std::set<std::string>{kSettingsFileName});
        settings.reopen();
        int32_t size = 0;
        EXPECT_TRUE(Prefs::readInt(SettingsKeys::DSP_bufferSize, &size));
        EXPECT_EQ(size, 512);
    }

    test::TempSettings settings;
    std::string oldFile;
};

TEST_F(SettingsSave, ASizeLimitKeepsTheOldFile)
{
    ASSERT_FALSE(oldFile.empty());
    const auto writeTooMuch = [&]
    { ::_exit(Prefs::writeString(SettingsKeys::Catalog_URL, std::string(100000, 'x')) ? 1 : 0); };
    ASSERT_NO_FATAL_FAILURE(test::runInChildWithFileSizeLimit(4096, writeTooMuch));
    EXPECT_EQ(test::readFile(settings.userFile()), oldFile);
    expectACleanNextSave();
}

// The folder refuses new files (as a user without the right to write it,
// when the test runs as the superuser): the write fails, the file stays.
TEST_F(SettingsSave, AReadOnlyFolderKeepsTheOldFile)
{
    const std::string user = settings.userFolder();
    const std::string file = settings.userFile();
    const bool superuser = ::geteuid() == 0;
    constexpr uid_t nobody = 65534;
    ::chmod(std::filesystem::path(user).parent_path().c_str(), 0755);
    ::chmod(file.c_str(), 0644);
    if (superuser)
    {
        ASSERT_EQ(::chown(file.c_str(), nobody, nobody), 0);
    }
    ::chmod(user.c_str(), 0555);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        if (superuser && (::setgid(nobody) != 0 || ::setuid(nobody) != 0))
            ::_exit(2);
        ::_exit(Prefs::writeString(SettingsKeys::Catalog_URL, "https://example.org/new") ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(user.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(test::readFile(file), oldFile);
    EXPECT_EQ(entriesOf(user), std::set<std::string>{kSettingsFileName});
    expectACleanNextSave();
}

// Killed at any system call of the write, the file holds the old settings
// or the new ones, whole; never none.
TEST_F(SettingsSave, AKillAtAnyPointLeavesTheOldOrTheNewFile)
{
    std::set<std::string> seen;
    size_t mostEntries = 0;
    const int killed = test::killAtEachSystemCall(
        [&] { replaceFile(settings.userFile(), oldFile); },
        [&] { Prefs::writeString(SettingsKeys::Catalog_URL, "https://example.org/new"); },
        [&]
        {
            seen.insert(test::readFile(settings.userFile()));
            mostEntries = std::max(mostEntries, entriesOf(settings.userFolder()).size());
        });
    EXPECT_GT(killed, 3);
    const std::string newFile = test::readFile(settings.userFile());
    EXPECT_NE(newFile.find("https://example.org/new"), std::string::npos) << newFile;
    EXPECT_EQ(seen, (std::set<std::string>{oldFile, newFile}));
    EXPECT_GT(mostEntries, 1u);
    EXPECT_EQ(entriesOf(settings.userFolder()), std::set<std::string>{kSettingsFileName});
    expectACleanNextSave();
}

} // namespace
} // namespace zentor
