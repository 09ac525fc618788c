// The factory's three cache files under a write the disk refuses: each
// write that would grow a file past the limit fails, is logged, and leaves
// the file as the last whole write made it.

#include "VSTFactoryRig.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace zentor::test
{
namespace
{

std::string probedAs(int id)
{
    return "id=" + std::to_string(id) + "\nname=Good " + std::to_string(id) + "\nvendor=Acme\n";
}

// Files of the data folder whose names start with ".": the writers'
// temporaries.
size_t temporariesIn(const std::string& folder)
{
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        count += entry.path().filename().string()[0] == '.';
    return count;
}

struct CacheWriteCase
{
    const char* what;
    // What adds the long library to the caches.
    std::function<void(VSTFactoryRig&, std::unique_ptr<VSTFactory>&)> operation;
};

TEST(VSTFactoryCaches, AWriteTheDiskRefusesIsLoggedAndKeepsEachCacheFileAsItWas)
{
    const std::vector<CacheWriteCase> cases = {
        {"a refresh finds a new library",
         [](VSTFactoryRig&, std::unique_ptr<VSTFactory>& factory) { factory->refresh(); }},
        {"a rescan", [](VSTFactoryRig&, std::unique_ptr<VSTFactory>& factory) { factory->rescan(); }},
        {"a start finds a new library",
         [](VSTFactoryRig& rig, std::unique_ptr<VSTFactory>& factory)
         {
             factory.reset();
             factory = rig.start();
         }},
    };
    for (const CacheWriteCase& row : cases)
    {
        SCOPED_TRACE(row.what);
        VSTFactoryRig rig;
        rig.addPlugin("First", probedAs(1));
        std::unique_ptr<VSTFactory> factory = rig.start();
        const std::string cache = rig.cacheText();
        const std::string commaList = rig.commaListText();
        const std::string barList = rig.barListText();
        ASSERT_NE(cache.find("First.so"), std::string::npos);
        ASSERT_NE(barList.find("First.so"), std::string::npos);
        // Its lines are longer than the limit leaves room for.
        const std::string longPath = rig.addPlugin(std::string(200, 'L'), probedAs(2));
        const long limit = long(std::max({cache.size(), commaList.size(), barList.size()})) + 100;

        runInChildWithFileSizeLimit(
            limit,
            [&]
            {
                LogCapture log;
                row.operation(rig, factory);
                const bool kept = rig.cacheText() == cache && rig.commaListText() == commaList &&
                                  rig.barListText() == barList;
                size_t told = 0;
                for (const std::string& path : {factory->getCacheFilePath(), factory->getCommaFileListPath(),
                                                factory->getBarFileListPath()})
                    told += log.contains("Could not write the VST cache file " + path +
                                         "; the previous file is kept");
                const bool probed = factory->getCacheEntries().size() == 2;
                if (!kept || told != 3 || !probed || temporariesIn(rig.dataFolder()) != 0)
                {
                    std::fprintf(stderr, "kept %d, told %zu of 3, probed %d, temporaries %zu\n%s\n", kept,
                                 told, probed, temporariesIn(rig.dataFolder()), log.text().c_str());
                    ::_exit(1);
                }
                ::_exit(0);
            });
        EXPECT_EQ(rig.cacheText(), cache);
        EXPECT_EQ(rig.barListText(), barList);

        // Without the limit the same operation writes the library down.
        row.operation(rig, factory);
        EXPECT_NE(rig.cacheText().find(longPath), std::string::npos);
        EXPECT_NE(rig.commaListText().find(longPath + ","), std::string::npos);
        EXPECT_NE(rig.barListText().find(longPath + "|"), std::string::npos);
    }
}

} // namespace
} // namespace zentor::test
