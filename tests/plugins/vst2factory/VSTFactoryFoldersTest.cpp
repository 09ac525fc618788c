/*
 * Checks where VSTFactory looks for plug-ins and what it calls its cache files. One factory lives
 * through the whole first test while the settings and VST_PATH change under it, so
 * findPluginFolders has to consult them afresh at each call. Some of those calls also store their
 * answer in VST.path, which would decide the next call if it were not cleared.
 */
#include "VSTFactoryRig.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zentor::test
{
namespace
{

std::string setting(const char* key)
{
    std::string value;
    Prefs::readString(key, &value);
    return value;
}

TEST(VSTFactoryFolders, SettingsFirstThenTheEnvironmentThenTheStandardFolders)
{
    VSTFactoryRig rig;
    TempFolder home;
    std::filesystem::create_directories(home.path() + "/.vst");
    ScopedEnv homeVariable("HOME", home.path());
    ScopedEnv unset("VST_PATH", "");
    auto factory = rig.start();

    Prefs::writeString("VST.path_x64", "/a|/b");
    Prefs::writeString("VST.path", "/c");
    EXPECT_EQ(factory->findPluginFolders(), "/a|/b");
    Prefs::writeString("VST.path_x64", "");
    EXPECT_EQ(factory->findPluginFolders(), "/c");
    Prefs::writeString("VST.path", "");
    Prefs::writeString("/VST/Path", "/legacy");
    EXPECT_EQ(factory->findPluginFolders(), "/legacy");
    EXPECT_EQ(setting("VST.path"), "/legacy");

    // The lookup above copied /legacy into VST.path, so both keys must go before VST_PATH can be
    // reached.
    Prefs::writeString("VST.path", "");
    Prefs::writeString("/VST/Path", "");
    {
        // The variable is split at colons, the folder that does not exist is dropped, and the rest
        // is joined with bars.
        ScopedEnv named("VST_PATH", "/nonexistent:" + rig.pluginFolder() + ":" + rig.dataFolder());
        EXPECT_EQ(factory->findPluginFolders(), rig.pluginFolder() + "|" + rig.dataFolder());
        EXPECT_EQ(setting("VST.path"), rig.pluginFolder() + "|" + rig.dataFolder());
    }
    Prefs::writeString("VST.path", "");
    std::string standard = home.path() + "/.vst";
    // The expected list depends on the machine: the folder under HOME comes first, then whichever
    // of these exist.
    for (const char* folder : {"/usr/local/lib/vst", "/usr/lib/vst", "/usr/lib/lxvst"})
        if (fileExists(folder))
            standard += std::string("|") + folder;
    {
        ScopedEnv wrong("VST_PATH", "/nonexistent/one:/nonexistent/two");
        LogCapture log;
        rig.shown.clear();
        EXPECT_EQ(factory->findPluginFolders(), standard);
        ASSERT_EQ(rig.shown.size(), 1u);
        EXPECT_FALSE(rig.shown[0].quiet);
        EXPECT_NE(
            rig.shown[0].text.find("the VST path in VST_PATH:(/nonexistent/one:/nonexistent/two) is wrong."),
            std::string::npos);
        EXPECT_TRUE(log.contains("Finding VstPlugin folder..."));
    }
    Prefs::writeString("VST.path", "");
    EXPECT_EQ(factory->findPluginFolders(), standard);
}

TEST(VSTFactoryFolders, WithoutADataFolderTheCachesUseTheirFallbackNames)
{
    VSTFactoryRig rig;
    VSTFactorySetup setup = rig.setup();
    setup.dataFolder.clear();
    // The rig only names the base folder; it does not create it.
    std::filesystem::create_directories(setup.baseFolder);
    LogCapture log;
    // Built directly, because rig.start() would make a new setup with the data folder filled in.
    VSTFactory factory(setup);
    EXPECT_TRUE(log.contains("VST caches location fallback"));
    EXPECT_EQ(factory.getCacheFilePath(), setup.baseFolder + "/vst2.cache");
    EXPECT_EQ(factory.getCommaFileListPath(), setup.baseFolder + "/vstfilelist2.cache");
    EXPECT_EQ(factory.getBarFileListPath(), setup.baseFolder + "/vstfilelist4.cache");
    EXPECT_TRUE(fileExists(setup.baseFolder + "/vst2.cache"));
}

} // namespace
} // namespace zentor::test
