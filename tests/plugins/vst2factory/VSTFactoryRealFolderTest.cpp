// The Debian plug-ins in /usr/lib/vst and /usr/lib/lxvst, scanned as the
// program scans them.

#include "VSTFactoryRig.h"
#include "foundation/FileUtilities.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <map>

namespace zentor::test
{
namespace
{

// Found by the search for libraries but not a plug-in itself: it must appear in the file lists and
// stay out of the cache entries.
const char kCoreLibrary[] = "/usr/lib/vst/lsp-plugins/lsp-plugins-vst2-1.2.5.so";

TEST(VSTFactoryRealFolders, TheDebianPluginsAreCachedListedAndNotProbedTwice)
{
    if (!fileExists("/usr/lib/vst/Kars-vst.so") || !fileExists("/usr/lib/vst/ZynAddSubFX.so") ||
        !fileExists("/usr/lib/lxvst/DragonflyHallReverb-vst.so") || !fileExists(kCoreLibrary))
        GTEST_SKIP()
            << "dpf-plugins-vst, lsp-plugins-vst, dragonfly-reverb-vst and zynaddsubfx-vst are needed";
    VSTFactoryRig rig;
    // Set before start(), which copies the limit into the factory's setup.
    rig.timeLimitMs = 30000;
    // Replaces the rig's own plug-in folder, which its constructor wrote under this key.
    Prefs::writeString("VST.path_x64", "/usr/lib/vst|/usr/lib/lxvst");
    std::set<std::string> libraries;
    findFilesRecursive("/usr/lib/vst", "*.so", libraries);
    findFilesRecursive("/usr/lib/lxvst", "*.so", libraries);

    std::unique_ptr<VSTFactory> factory;
    {
        LogCapture log;
        factory = rig.start();
        EXPECT_NE(log.text().find(std::string(kCoreLibrary) + ".\n"), std::string::npos);
        EXPECT_TRUE(log.contains(" is not a VST plugin! "));
    }
    // One probe for each library found, plug-in or not.
    EXPECT_EQ(factory->getProbeCount(), int(libraries.size()));
    ASSERT_EQ(rig.shown.size(), 1u);
    // A library that is no plug-in is logged but does not count as a problem in the box.
    EXPECT_EQ(rig.shown[0].text.find("These VST problems"), std::string::npos) << rig.shown[0].text;
    EXPECT_EQ(factory->getFileList().size(), libraries.size());
    for (const std::string& path : libraries)
    {
        EXPECT_NE(rig.barListText().find(path + "|"), std::string::npos) << path;
        EXPECT_NE(rig.commaListText().find(path + ","), std::string::npos) << path;
    }
    EXPECT_EQ(factory->getCacheEntries().count(kCoreLibrary), 0u);

    // Keyed by file name without folder or extension; if two entries share a name, the first is
    // kept.
    std::map<std::string, VSTCacheEntry> byFile;
    for (const auto& [path, entry] : factory->getCacheEntries())
        byFile.emplace(entry.fileName, entry);
    for (const char* synth : {"Kars-vst", "Nekobi-vst", "ZynAddSubFX"})
    {
        // Asserted first, since operator[] below would insert a default entry for a missing name.
        ASSERT_TRUE(byFile.count(synth)) << synth;
        EXPECT_TRUE(byFile[synth].isSynth) << synth;
    }
    ASSERT_TRUE(byFile.count("ProM"));
    EXPECT_EQ(byFile["ProM"].subFolder, "ProM.vst");
    ASSERT_TRUE(byFile.count("DragonflyHallReverb-vst"));
    EXPECT_FALSE(byFile["DragonflyHallReverb-vst"].isSynth);
    EXPECT_NE(rig.cacheText().find("/usr/lib/lxvst/DragonflyHallReverb-vst.so;"), std::string::npos);

    std::vector<TrunelDescription> list;
    factory->getDescriptions(list);
    std::set<std::string> instruments;
    for (const TrunelDescription& description : list)
        if (description.menuPath.rfind("VST Instruments\t", 0) == 0)
            instruments.insert(description.displayName);
    // These are display names, so the file Kars-vst is looked up as Kars.
    for (const char* name : {"Kars", "Nekobi", "ZynAddSubFX"})
        EXPECT_TRUE(instruments.count(name)) << name;

    // A second factory over the same data folder takes its entries from the caches, including the
    // verdict on libraries that are no plug-ins, so nothing is probed.
    auto again = rig.start();
    EXPECT_EQ(again->getProbeCount(), 0);
    EXPECT_EQ(again->getCacheEntries().size(), factory->getCacheEntries().size());
}

} // namespace
} // namespace zentor::test
