/*
 * Checks that the process's plug-in library cache hands out one counted handle per path, unloads
 * at the last release and keeps nothing from a failed load. The cache tests share a single
 * instance, so each one leaves its path at a count of zero for the next. The last test uses a
 * SharedLibrary directly, without the cache.
 */
#include "platform/library/VSTDLLCache.h"
#include "VSTTestPlugins.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace zentor::test
{
namespace
{

using platform::VSTDLLCache;

TEST(VSTDLLCache, OneHandlePerPathCountedUntilTheLastRelease)
{
    VSTDLLCache& cache = VSTDLLCache::instance();
    const std::string path = testPluginPath("Gain");
    platform::SharedLibrary* first = cache.load(path);
    ASSERT_NE(first, nullptr) << cache.lastError();
    EXPECT_EQ(cache.load(path), first);
    EXPECT_EQ(cache.count(path), 2);
    cache.release(path);
    EXPECT_TRUE(isLibraryLoaded(path));
    cache.release(path);
    EXPECT_EQ(cache.count(path), 0);
    EXPECT_FALSE(isLibraryLoaded(path));
    // A release too many is harmless: the count stays at zero and does not go negative.
    cache.release(path);
    EXPECT_EQ(cache.count(path), 0);
}

// Shut-down lets go of what users still hold; a later load loads afresh.
TEST(VSTDLLCache, CloseAllUnloadsWhatIsStillHeld)
{
    VSTDLLCache& cache = VSTDLLCache::instance();
    const std::string path = testPluginPath("Gain");
    ASSERT_NE(cache.load(path), nullptr) << cache.lastError();
    ASSERT_NE(cache.load(path), nullptr);
    // The result counts libraries, not loads: two loads of one path give 1, and a second call
    // finds nothing and gives 0.
    EXPECT_EQ(cache.closeAll(), 1);
    EXPECT_EQ(cache.count(path), 0);
    EXPECT_FALSE(isLibraryLoaded(path));
    EXPECT_EQ(cache.closeAll(), 0);

    ASSERT_NE(cache.load(path), nullptr) << cache.lastError();
    EXPECT_EQ(cache.count(path), 1);
    cache.release(path);
    EXPECT_FALSE(isLibraryLoaded(path));
}

TEST(VSTDLLCache, AFailedLoadIsNotKeptSoAMendedFileLoads)
{
    TempFolder folder;
    const std::string path = folder.path() + "/Mended.so";
    {
        // The inner block closes the stream, so the text is on disk before the load.
        std::ofstream bad(path);
        bad << "not a library";
    }
    VSTDLLCache& cache = VSTDLLCache::instance();
    EXPECT_EQ(cache.load(path), nullptr);
    EXPECT_FALSE(cache.lastError().empty());
    EXPECT_EQ(cache.count(path), 0);

    std::ifstream good(testPluginPath("Gain"), std::ios::binary);
    // The temporary stream closes at the end of this statement, so the whole library is written to
    // the same path before it is loaded again.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << good.rdbuf();
    platform::SharedLibrary* library = cache.load(path);
    ASSERT_NE(library, nullptr) << cache.lastError();
    EXPECT_NE(library->symbol("VSTPluginMain"), nullptr);
    cache.release(path);
    EXPECT_EQ(cache.count(path), 0);
}

TEST(SharedLibrary, OwnSymbolRefusesWhatLiesOutsideTheLibrary)
{
    platform::SharedLibrary library;
    ASSERT_TRUE(library.open(testPluginPath("Gain")));
    // ownSymbol accepts only what the library itself defines, while symbol also searches its
    // dependencies, as malloc shows below.
    EXPECT_NE(library.ownSymbol("VSTPluginMain"), nullptr);
    // Found through the library's dependencies, defined in the C library.
    EXPECT_NE(library.symbol("malloc"), nullptr);
    EXPECT_EQ(library.ownSymbol("malloc"), nullptr);
    EXPECT_EQ(library.ownSymbol("main"), nullptr);
}

} // namespace
} // namespace zentor::test
