// Saves that fail part way: a preset block that cannot be compressed fails
// the patch save, and a preset file whose save meets a size limit, a folder
// it may not write or a kill at any point keeps its previous version whole.

#include "PatchFixture.h"
#include "PresetFixture.h"

#include "support/FileSizeLimit.h"
#include "support/KillAtEachStep.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>

namespace
{

// While set, zlib's one-call compression fails as it does without memory.
std::atomic<bool> compressionFails{false};

} // namespace

// The zlib entry point the preset block uses, replaced in this test program.
extern "C" int compress(Bytef* dest, uLongf* destLen, const Bytef* source, uLong sourceLen)
{
    if (compressionFails.load())
        return Z_MEM_ERROR;
    return compress2(dest, destLen, source, sourceLen, Z_DEFAULT_COMPRESSION);
}

namespace zentor::test
{
namespace
{

std::set<std::string> entriesOf(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

using PresetBlockSave = PatchTest;

TEST_F(PresetBlockSave, AFailedCompressionFailsTheSaveAndKeepsTheOldFile)
{
    TrunelGroup* root = makeGroup("UID_1", "Root");
    auto* module = add<PatchModule>(*root, "UID_2", "With presets");
    module->addPreset(false, false);
    const std::string path = folder.write("patch.trunel", "the good old patch");
    LogCapture log;
    compressionFails = true;
    const bool saved = saveTo(*root, path, &context);
    compressionFails = false;

    EXPECT_FALSE(saved);
    EXPECT_TRUE(log.contains("PresetSerializer::savePresetsToStreamCompressed compress error: -4"));
    EXPECT_TRUE(log.contains("Major error occurred while trying to save file " + path));
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].text, "Major error occurred while trying to save file");
    EXPECT_EQ(folder.read("patch.trunel"), "the good old patch");
    EXPECT_EQ(entriesOf(folder.path()), std::set<std::string>{"patch.trunel"});

    // With compression back, the same patch saves.
    EXPECT_TRUE(saveTo(*root, path, &context));
    EXPECT_NE(folder.read("patch.trunel").find("<Presets uSize="), std::string::npos);
}

class PresetFileSave : public PresetTest
{
protected:
    PresetFileSave()
    {
        module = make();
        module->addPreset(false, false);
        path = folder.write("presets/Module.tprs", documentOf(*module));
        oldFile = readFile(path);
        // Large enough to take several writes.
        for (int preset = 0; preset < 400; ++preset)
        {
            module->setNumber(0, preset);
            module->addPreset(false, false);
        }
        newFile = documentOf(*module);
    }

    // The next save of the file, in this process: it succeeds and leaves
    // nothing beside the file.
    void expectACleanNextSave()
    {
        PresetSerializer serializer;
        EXPECT_TRUE(serializer.savePresetsToFile(*module, path));
        EXPECT_EQ(readFile(path), newFile);
        EXPECT_EQ(entriesOf(folder.path() + "/presets"), std::set<std::string>{"Module.tprs"});
    }

    std::unique_ptr<PresetTestModule> module;
    std::string path;
    std::string oldFile;
    std::string newFile;
};

TEST_F(PresetFileSave, ASizeLimitKeepsTheOldFile)
{
    ASSERT_GT(newFile.size(), 3 * 65536u);
    const auto saveTooMuch = [&]
    {
        PresetSerializer serializer;
        ::_exit(serializer.savePresetsToFile(*module, path) ? 1 : 0);
    };
    ASSERT_NO_FATAL_FAILURE(runInChildWithFileSizeLimit(65536, saveTooMuch));
    EXPECT_EQ(readFile(path), oldFile);
    expectACleanNextSave();
}

// The folder refuses new files (as a user without the right to write it,
// when the test runs as the superuser): the save fails, the file stays.
TEST_F(PresetFileSave, AReadOnlyFolderKeepsTheOldFile)
{
    const std::string presets = folder.path() + "/presets";
    const bool superuser = ::geteuid() == 0;
    constexpr uid_t nobody = 65534;
    ::chmod(folder.path().c_str(), 0755);
    ::chmod(path.c_str(), 0644);
    if (superuser)
    {
        ASSERT_EQ(::chown(path.c_str(), nobody, nobody), 0);
    }
    ::chmod(presets.c_str(), 0555);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        if (superuser && (::setgid(nobody) != 0 || ::setuid(nobody) != 0))
            ::_exit(2);
        PresetSerializer serializer;
        ::_exit(serializer.savePresetsToFile(*module, path) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(presets.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readFile(path), oldFile);
    EXPECT_EQ(entriesOf(presets), std::set<std::string>{"Module.tprs"});
    expectACleanNextSave();
}

// Killed at any system call of the save, the file is the old one or the new
// one, whole; the temporaries the killed saves left go with the next save.
TEST_F(PresetFileSave, AKillAtAnyPointLeavesTheOldOrTheNewFile)
{
    std::set<std::string> seen;
    size_t mostEntries = 0;
    const int killed =
        killAtEachSystemCall([&] { folder.write("presets/Module.tprs", oldFile); },
                             [&]
                             {
                                 PresetSerializer serializer;
                                 serializer.savePresetsToFile(*module, path);
                             },
                             [&]
                             {
                                 const std::string now = readFile(path);
                                 EXPECT_TRUE(now == oldFile || now == newFile) << now.size() << " bytes";
                                 seen.insert(now == oldFile ? "old" : "new");
                                 mostEntries =
                                     std::max(mostEntries, entriesOf(folder.path() + "/presets").size());
                             });
    EXPECT_GT(killed, 5);
    EXPECT_EQ(seen, (std::set<std::string>{"old", "new"}));
    // Some killed save left its temporary; the save that finished took them.
    EXPECT_GT(mostEntries, 1u);
    EXPECT_EQ(entriesOf(folder.path() + "/presets"), std::set<std::string>{"Module.tprs"});
    expectACleanNextSave();
}

} // namespace
} // namespace zentor::test
