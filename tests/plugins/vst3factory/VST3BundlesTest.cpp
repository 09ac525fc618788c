/*
 * Checks which libraries the folder walk finds and which folders are chosen for walking. The first
 * test builds a tree of accepted and rejected shapes on disk and compares the result with an exact
 * set of paths; the second steers the choice through HOME and VST3_PATH. Both work in temporary
 * folders.
 */
#include "plugins/vst3/VST3Bundles.h"
#include "VST3FactoryRig.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace zentor::test
{
namespace
{

TEST(VST3Bundles, TheWalkTakesBundleLibrariesAndPlainSharedLibrariesOnly)
{
    VST3FactoryRig rig;
    const std::string top = rig.addBundle("Top", "");
    const std::string nested = rig.addBundle("Makers/Deep/Nested", "");
    const std::string plain = rig.addPlainFile("Plain", "");
    // A complete bundle, but below a folder whose name starts with a dot, so it must not turn up.
    rig.addBundle(".hidden/Hidden", "");
    const std::string root = rig.pluginFolder();
    // A bundle without its library, a plain file that is no library, a
    // library outside any bundle and one of another architecture.
    std::filesystem::create_directories(root + "/Empty.vst3/Contents/x86_64-linux");
    std::ofstream(root + "/Text.vst3") << "not a library";
    VST3FactoryRig::placeSubject(root + "/Loose/Loose.so", "");
    VST3FactoryRig::placeSubject(root + "/Arm.vst3/Contents/aarch64-linux/Arm.so", "");
    // A link back to the top: each folder once.
    ASSERT_EQ(::symlink(root.c_str(), (root + "/Makers/loop").c_str()), 0);
    // A link to a bundle elsewhere is followed.
    TempFolder elsewhere;
    // The library lies outside the walked folder; it is expected under the path of the link, not
    // under this one.
    const std::string linkedLibrary = elsewhere.path() + "/Linked.vst3/Contents/x86_64-linux/Linked.so";
    VST3FactoryRig::placeSubject(linkedLibrary, "");
    ASSERT_EQ(::symlink((elsewhere.path() + "/Linked.vst3").c_str(), (root + "/Linked.vst3").c_str()), 0);

    std::map<std::string, VST3FileStamp> stamps;
    // The trailing slash must not lead to "//" in the paths, since they are compared as text.
    findVST3Libraries(root + "/", stamps);
    std::set<std::string> found;
    for (const auto& [path, stamp] : stamps)
    {
        found.insert(path);
        VST3FileStamp direct;
        // The stamp from the walk has to equal one taken directly from the same path.
        ASSERT_TRUE(statVST3Stamp(path, direct));
        EXPECT_EQ(stamp.sizeText, direct.sizeText);
        EXPECT_EQ(stamp.timeText, direct.timeText);
        EXPECT_NE(stamp.sizeText, "0");
    }
    EXPECT_EQ(found, (std::set<std::string>{nested, root + "/Linked.vst3/Contents/x86_64-linux/Linked.so",
                                            plain, top}));

    std::map<std::string, VST3FileStamp> none;
    // A folder that does not exist gives no entries and no failure.
    findVST3Libraries(root + "/missing", none);
    EXPECT_TRUE(none.empty());
}

TEST(VST3Bundles, FoldersComeFromVST3PathOrTheStandardOnesThatExist)
{
    TempFolder home;
    std::filesystem::create_directories(home.path() + "/.vst3");
    ScopedEnv homeVariable("HOME", home.path());
    {
        // The empty piece between the colons is dropped, the trailing slash stays, and the test
        // creates neither folder.
        ScopedEnv path("VST3_PATH", "/one::/two/");
        EXPECT_EQ(vst3Folders(), (std::vector<std::string>{"/one", "/two/"}));
    }
    ::unsetenv("VST3_PATH");
    // With the variable unset, the folder under HOME comes first. The system folders depend on the
    // machine, so the expectation is built from those present.
    std::vector<std::string> expected{home.path() + "/.vst3"};
    for (const char* standard : {"/usr/lib/vst3", "/usr/local/lib/vst3"})
        if (std::filesystem::is_directory(standard))
            expected.push_back(standard);
    EXPECT_EQ(vst3Folders(), expected);
}

} // namespace
} // namespace zentor::test
