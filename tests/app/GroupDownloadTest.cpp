// Downloads of one catalog entry from a loopback server into a per-user
// groups folder, through the group factory.

#include "app/GroupDownload.h"
#include "factory/GroupFactory.h"
#include "foundation/Prefs.h"
#include "serialization/ParserLibrary.h"
#include "support/LocalServers.h"
#include "support/ScriptedPrompt.h"
#include "support/TempFolder.h"
#include "support/TempSettings.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <map>

namespace zentor::test
{
namespace
{

// Wraps a name and a type in the smallest group document these tests install. Both go into XML
// attributes unescaped, so a caller must not pass quotes, ampersands or angle brackets.
std::string groupFile(const std::string& name, const std::string& type)
{
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
           "<BoardLayout xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xsi:noNamespaceSchemaLocation='Trunel.xsd' scaleFactor=\"-1\">\n"
           "\t<TrunelGroup id=\"g1\" displayName=\"" +
           name + "\" zoom=\"1\" type=\"" + type +
           "\" processingMode=\"process\" version=\"1.2\">\n"
           "\t\t<Geometry x=\"-1\" y=\"-1\" w=\"0\" h=\"0\"/>\n"
           "\t</TrunelGroup>\n"
           "\t<Automation id=\"Automation\"/>\n"
           "</BoardLayout>\n";
}

// Each test gets a site folder served over loopback and an empty groups folder that the group
// factory reads. A download is judged twice: by the folder's content and by what the factory lists
// afterwards.
class GroupDownloadTest : public ::testing::Test
{
protected:
    // The members are built before this body runs, so the temporary settings are in place when the
    // preferences are written.
    GroupDownloadTest()
    {
        Prefs::writeString("Application.baseDir_x64", TRUNEL_SOURCE_DIR);
        Prefs::writeInt("Network.connectTimeout", 2);
        Prefs::writeInt("Network.lowSpeedTime", 2);
        folder.write("site/groups/pad.tgrp", groupFile("Pad", "com.test.pad"));
        // The padding makes this file larger than 200000 bytes, a transfer long enough to be
        // cancelled on the way.
        folder.write("site/groups/big.tgrp", groupFile("Big" + std::string(200000, ' '), "com.test.big"));
        // Brings the groups folder into being. The file also shows up in the groupsFolder()
        // snapshots.
        folder.write("user/groups/.keep", "");
        GroupFactory::setDataFolders(folder.path() + "/user", "");
    }

    ~GroupDownloadTest() override
    {
        // Drops the factory with its list of this test's groups before the folders are reset, so
        // the next test starts from its own folders.
        GroupFactory::destroy();
        GroupFactory::setDataFolders("", "");
    }

    // Every name in the groups folder with its content (symlinks as their target).
    std::map<std::string, std::string> groupsFolder() const
    {
        // Sorted by name, so two snapshots compare equal whatever order readdir gives. A folder
        // that can't be opened gives an empty map.
        std::map<std::string, std::string> found;
        DIR* directory = ::opendir(groups().c_str());
        while (dirent* item = directory ? ::readdir(directory) : nullptr)
        {
            const std::string name = item->d_name;
            if (name == "." || name == "..")
                continue;
            char target[512] = {};
            // readlink fails on a regular file, which selects the content branch below. It writes
            // no terminator, hence the zeroed buffer and the byte held back.
            const ssize_t length = ::readlink((groups() + "/" + name).c_str(), target, sizeof target - 1);
            found[name] = length >= 0 ? "-> " + std::string(target) : readFile(groups() + "/" + name);
        }
        if (directory)
            ::closedir(directory);
        return found;
    }

    std::string groups() const { return folder.path() + "/user/groups"; }

    // The entry says "com.test.pad" whatever the url, so a test that finds another type installed
    // knows that it came from the file.
    bool download(const std::string& url)
    {
        GroupDownload downloader(catalogFolderAddress(server.url("groups/catalog.xml")), groups());
        CatalogEntry installed;
        return downloader.download(CatalogEntry("Pad", "com.test.pad", "", "", "", url, "", 1, 2, 1, 0),
                                   installed);
    }

    bool installed(const std::string& type) const
    {
        for (const CatalogEntry& entry : GroupFactory::instance().getEntries())
            if (entry.type() == type)
                return true;
        return false;
    }

    TempSettings settings;
    ParserLibrary parserLibrary;
    // Must stay above the server, which takes its path while being constructed.
    TempFolder folder;
    ScriptedPrompt prompt;
    HttpFolderServer server{folder.path() + "/site"};
};

TEST_F(GroupDownloadTest, BareNameFromTheCatalogFolderInstallsTheGroup)
{
    ASSERT_TRUE(server.running());
    GroupDownload downloader(catalogFolderAddress(server.url("groups/catalog.xml")), groups());
    CatalogEntry record;
    ASSERT_TRUE(downloader.download(
        CatalogEntry("Pad", "com.test.pad", "", "", "", "pad.tgrp", "", 1, 2, 1, 0), record));
    EXPECT_EQ(readFile(groups() + "/pad.tgrp"), readFile(folder.path() + "/site/groups/pad.tgrp"));
    // The record carries the path of the installed file, not the name from the catalog.
    EXPECT_EQ(record.url(), groups() + "/pad.tgrp");
    EXPECT_TRUE(installed("com.test.pad"));
    EXPECT_TRUE(download(server.url("groups/big.tgrp")));
    EXPECT_TRUE(installed("com.test.big"));
}

TEST_F(GroupDownloadTest, RefusedOrFailedDownloadsLeaveTheFolderAsItWas)
{
    ASSERT_TRUE(server.running());
    ASSERT_TRUE(download("pad.tgrp"));
    folder.write("elsewhere.tgrp", "outside");
    // The name big.tgrp is now a link that leads out of the groups folder; a download to that name
    // must not write through it.
    ASSERT_EQ(::symlink((folder.path() + "/elsewhere.tgrp").c_str(), (groups() + "/big.tgrp").c_str()), 0);
    const auto before = groupsFolder();

    struct Case
    {
        const char* url;
        // True where a yes must be waiting for the overwrite question: pad.tgrp is already
        // installed, and the failed transfer must still leave it intact.
        bool overwrite;
    };
    const Case cases[] = {
        {"..", false},       {"sub\\pad.tgrp", false},   {"file:///etc/passwd?x=http://", false},
        {"big.tgrp", false}, {"missing/pad.tgrp", true},
    };
    for (const Case& c : cases)
    {
        if (c.overwrite)
            prompt.answerYesNo(true);
        // The server's address is known only at run time, so the table holds a marker that is
        // swapped for the real address here.
        const std::string url =
            std::string(c.url) == "missing/pad.tgrp" ? server.url("none/pad.tgrp") : c.url;
        EXPECT_FALSE(download(url)) << c.url;
        EXPECT_EQ(groupsFolder(), before) << c.url;
        EXPECT_TRUE(installed("com.test.pad")) << c.url;
    }
    // The snapshot records only where the link points, so the file behind it needs its own check.
    EXPECT_EQ(readFile(folder.path() + "/elsewhere.tgrp"), "outside");

    // Cancelled while the big file arrives.
    ASSERT_EQ(::unlink((groups() + "/big.tgrp").c_str()), 0);
    const auto withoutLink = groupsFolder();
    size_t updates = 0;
    for (const std::string& line : prompt.progress)
        updates += line.rfind("update ", 0) == 0;
    // Progress lines pile up over the whole test. With 3 updates so far, the cancel falls on the
    // 4th, the first one of the big file.
    prompt.cancelProgressAtUpdate(static_cast<int>(updates) + 1);
    EXPECT_FALSE(download(server.url("groups/big.tgrp")));
    EXPECT_EQ(groupsFolder(), withoutLink);
    EXPECT_FALSE(installed("com.test.big"));
}

TEST_F(GroupDownloadTest, ExistingFileAsksBeforeItIsReplaced)
{
    ASSERT_TRUE(server.running());
    folder.write("user/groups/pad.tgrp", "old");
    prompt.answerYesNo(false);
    EXPECT_FALSE(download("pad.tgrp"));
    // The refusal must come from a single question, and the old content must survive it.
    ASSERT_EQ(prompt.questions.size(), 1u);
    EXPECT_NE(prompt.questions[0].find(groups() + "/pad.tgrp exists, Overwrite?"), std::string::npos)
        << prompt.questions[0];
    EXPECT_EQ(readFile(groups() + "/pad.tgrp"), "old");

    prompt.answerYesNo(true);
    EXPECT_TRUE(download("pad.tgrp"));
    EXPECT_EQ(readFile(groups() + "/pad.tgrp"), readFile(folder.path() + "/site/groups/pad.tgrp"));
}

TEST(CatalogFolderAddress, KeepsEverythingUpToTheLastSlash)
{
    EXPECT_EQ(catalogFolderAddress("https://h/catalog/0.9754/catalog.xml"), "https://h/catalog/0.9754/");
    EXPECT_EQ(catalogFolderAddress("catalog.xml"), "catalog.xml/");
    for (const char* refused : {"", ".", "..", "a/b", "a\\b"})
        EXPECT_FALSE(isPlainFileName(refused)) << refused;
    // The explicit length keeps the zero byte inside the name; built from the literal alone, the
    // string would be just "a".
    EXPECT_FALSE(isPlainFileName(std::string("a\0b", 3)));
    EXPECT_TRUE(isPlainFileName("pad v2.tgrp"));
}

} // namespace
} // namespace zentor::test
