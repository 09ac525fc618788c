#include "platform/library/VST3DLLCache.h"
#include "VST3TestBundles.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

using platform::VST3DLLCache;

// The entry-point calls of the test bundles while it lives, from the
// journal file they append to (it outlives their unloading).
class BundleJournal
{
public:
    BundleJournal() : file(folder.path() + "/journal")
    {
        setenv("TRUNEL_VST3_TEST_JOURNAL", file.c_str(), 1);
    }
    ~BundleJournal() { unsetenv("TRUNEL_VST3_TEST_JOURNAL"); }

    // How many lines are "<bundle> <call>".
    int count(const std::string& bundle, const std::string& call) const
    {
        std::ifstream in(file);
        int found = 0;
        for (std::string line; std::getline(in, line);)
            found += line == bundle + " " + call;
        return found;
    }

private:
    TempFolder folder;
    std::string file;
};

struct SharingCase
{
    const char* bundle;
    bool initFailed;
    int entryCalls;
    int exitCalls;
};

TEST(VST3DLLCache, TwoUsersShareOneLoadOneEntryAndTheLastReleaseLeavesAndUnloads)
{
    const SharingCase cases[] = {
        {"Effect", false, 1, 1},
        // Refused: still loaded and counted, never left.
        {"EntryFalse", true, 1, 0},
        {"NoEntry", false, 0, 0},
    };
    VST3DLLCache& cache = VST3DLLCache::instance();
    for (const SharingCase& c : cases)
    {
        SCOPED_TRACE(c.bundle);
        BundleJournal journal;
        const std::string path = testBundlePath(c.bundle);
        bool initFailed = false;
        platform::SharedLibrary* first = cache.load(path, initFailed);
        ASSERT_NE(first, nullptr) << cache.lastError();
        EXPECT_EQ(initFailed, c.initFailed);
        bool againFailed = false;
        EXPECT_EQ(cache.load(path, againFailed), first);
        EXPECT_FALSE(againFailed) << "only the first load enters";
        EXPECT_EQ(cache.count(path), 2);
        EXPECT_EQ(journal.count(c.bundle, "ModuleEntry"), c.entryCalls);
        {
            LoadedBundle loaded(path);
            ASSERT_TRUE(loaded.isLoaded());
            if (c.entryCalls)
            {
                auto entryHandle = reinterpret_cast<void* (*)()>(loaded.find("trunelTestEntryHandle"));
                ASSERT_NE(entryHandle, nullptr);
                EXPECT_EQ(entryHandle(), first->nativeHandle()) << "the entry gets the loader's handle";
                EXPECT_EQ(entryHandle(), loaded.nativeHandle());
            }
        }

        EXPECT_TRUE(cache.release(path, c.initFailed));
        EXPECT_EQ(cache.count(path), 1);
        EXPECT_TRUE(isBundleLoaded(path));
        EXPECT_EQ(journal.count(c.bundle, "ModuleExit"), 0);

        EXPECT_TRUE(cache.release(path, c.initFailed));
        EXPECT_EQ(cache.count(path), 0);
        EXPECT_FALSE(isBundleLoaded(path));
        EXPECT_EQ(journal.count(c.bundle, "ModuleEntry"), c.entryCalls);
        EXPECT_EQ(journal.count(c.bundle, "ModuleExit"), c.exitCalls);
    }
}

TEST(VST3DLLCache, AnEntryThatAnswersFalseIsNeverLeftWhateverTheCallerPasses)
{
    BundleJournal journal;
    VST3DLLCache& cache = VST3DLLCache::instance();
    const std::string path = testBundlePath("EntryFalse");
    bool initFailed = false;
    ASSERT_NE(cache.load(path, initFailed), nullptr);
    EXPECT_TRUE(initFailed);
    EXPECT_TRUE(cache.release(path, false));
    EXPECT_FALSE(isBundleLoaded(path));
    EXPECT_EQ(journal.count("EntryFalse", "ModuleExit"), 0);
}

TEST(VST3DLLCache, AFailedLoadKeepsNothingSoEachRequestTriesAndAMendedFileLoads)
{
    TempFolder folder;
    const std::string folderPath = folder.path() + "/Mended.vst3/Contents/x86_64-linux";
    std::filesystem::create_directories(folderPath);
    const std::string path = folderPath + "/Mended.so";
    VST3DLLCache& cache = VST3DLLCache::instance();
    for (int ask = 0; ask < 2; ++ask)
    {
        SCOPED_TRACE(ask);
        bool initFailed = false;
        EXPECT_EQ(cache.load(path, initFailed), nullptr);
        EXPECT_FALSE(initFailed);
        EXPECT_NE(cache.lastError().find("Mended.so"), std::string::npos) << cache.lastError();
        EXPECT_EQ(cache.count(path), 0);
    }
    // A caller releases only what it got: a stray release changes nothing.
    EXPECT_TRUE(cache.release(path, false));
    EXPECT_EQ(cache.count(path), 0);

    std::filesystem::copy_file(testBundlePath("Effect"), path);
    bool initFailed = false;
    platform::SharedLibrary* library = cache.load(path, initFailed);
    ASSERT_NE(library, nullptr) << cache.lastError();
    EXPECT_NE(library->symbol("GetPluginFactory"), nullptr);
    EXPECT_EQ(cache.count(path), 1);
    cache.release(path, false);
    EXPECT_EQ(cache.count(path), 0);
    EXPECT_FALSE(isBundleLoaded(path));
}

TEST(VST3DLLCache, TwoSpellingsOfOnePathAreTwoEntriesOfOneLibrary)
{
    BundleJournal journal;
    VST3DLLCache& cache = VST3DLLCache::instance();
    const std::string path = testBundlePath("Effect");
    const std::string otherSpelling = testBundleFolder() + "//Effect.vst3/Contents/./x86_64-linux/Effect.so";
    bool initFailed = false;
    platform::SharedLibrary* first = cache.load(path, initFailed);
    platform::SharedLibrary* second = cache.load(otherSpelling, initFailed);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->nativeHandle(), second->nativeHandle()) << "the loader keeps one library";
    EXPECT_EQ(cache.count(path), 1);
    EXPECT_EQ(cache.count(otherSpelling), 1);
    EXPECT_EQ(journal.count("Effect", "ModuleEntry"), 2);

    cache.release(path, false);
    EXPECT_TRUE(isBundleLoaded(path)) << "the other spelling still holds it";
    cache.release(otherSpelling, false);
    EXPECT_FALSE(isBundleLoaded(path));
    EXPECT_EQ(journal.count("Effect", "ModuleExit"), 2);
}

TEST(VST3DLLCache, ReleasingAPathNeverLoadedChangesNothing)
{
    VST3DLLCache& cache = VST3DLLCache::instance();
    const std::string path = testBundlePath("Effect");
    EXPECT_TRUE(cache.release(path, false));
    EXPECT_EQ(cache.count(path), 0);
    EXPECT_FALSE(isBundleLoaded(path));
}

} // namespace
} // namespace zentor::test
