// Downloads of one catalog entry from a loopback server into a per-user
// groups folder, through the group factory.

#include "app/documents/GroupDownload.h"
#include "app/documents/GroupManager.h"
#include "app/startup/AppFactoryEnvironment.h"
#include "app/startup/ApplicationState.h"
#include "app/startup/VersionCheck.h"
#include "factory/Factory.h"
#include "factory_groups/GroupFactory.h"
#include "foundation/Prefs.h"
#include "serialization/CatalogSerializer.h"
#include "serialization/ParserLibrary.h"
#include "support/BuildPaths.h"
#include "support/LocalServers.h"
#include "support/LogCapture.h"
#include "support/ScriptedPrompt.h"
#include "support/TempFolder.h"
#include "support/TempSettings.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>

namespace zentor::test
{
namespace
{

// Builds a group document with no modules. The version is fixed at 1.2, which the group manager
// tests compare with the versions their catalogs offer. Name and type are inserted unescaped, so
// they must hold no XML special characters.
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

// Shared ground for the download and group manager tests: a served site folder, a groups folder
// for the factory to read, scripted answers and temporary settings. Tests compare the groups
// folder before and after a transfer and ask the factory what is installed.
class GroupDownloadTest : public ::testing::Test
{
protected:
    GroupDownloadTest()
    {
        Prefs::writeString("Application.baseDir_x64", TRUNEL_SOURCE_DIR);
        Prefs::writeInt("Network.connectTimeout", 2);
        Prefs::writeInt("Network.lowSpeedTime", 2);
        folder.write("site/groups/pad.tgrp", groupFile("Pad", "com.test.pad"));
        // The long display name only adds bulk, so that the transfer can be cancelled before it is
        // complete.
        folder.write("site/groups/big.tgrp", groupFile("Big" + std::string(200000, ' '), "com.test.big"));
        folder.write("user/groups/.keep", "");
        // The second data folder is left empty here; the test of both data folders supplies one
        // through the application state.
        GroupFactory::setDataFolders(folder.path() + "/user", "");
    }

    // Runs while the temporary folder still exists, since members are destroyed after this body.
    // The factory goes first, so no later test sees its list.
    ~GroupDownloadTest() override
    {
        GroupFactory::destroy();
        GroupFactory::setDataFolders("", "");
    }

    // Every name in the groups folder with its content (symlinks as their target).
    std::map<std::string, std::string> groupsFolder() const
    {
        std::map<std::string, std::string> found;
        DIR* directory = ::opendir(groups().c_str());
        // The conditional ends the loop at once when the folder could not be opened, and the map
        // stays empty.
        while (dirent* item = directory ? ::readdir(directory) : nullptr)
        {
            const std::string name = item->d_name;
            if (name == "." || name == "..")
                continue;
            char target[512] = {};
            const ssize_t length = ::readlink((groups() + "/" + name).c_str(), target, sizeof target - 1);
            // A link is recorded by its target, so replacing it with a regular file of the same
            // content still counts as a change.
            found[name] = length >= 0 ? "-> " + std::string(target) : readFile(groups() + "/" + name);
        }
        if (directory)
            ::closedir(directory);
        return found;
    }

    std::string groups() const { return folder.path() + "/user/groups"; }

    // Builds a new downloader for each call, with the server's groups folder as the base for bare
    // names. The returned record is dropped; tests look at the folder and the factory instead.
    bool download(const std::string& url)
    {
        GroupDownload downloader(catalogFolderAddress(server.url("groups/catalog.xml")), groups());
        CatalogEntry installed;
        return downloader.download(CatalogEntry("Pad", "com.test.pad", "", "", "", url, "", 1, 2, 1, 0),
                                   installed);
    }

    // Asks the factory anew on each call, so it reflects the list as it stands after the last
    // download or removal.
    bool installed(const std::string& type) const
    {
        for (const CatalogEntry& entry : GroupFactory::instance().getEntries())
            if (entry.type() == type)
                return true;
        return false;
    }

    // Construction order matters: the settings come first and the server last, because it needs
    // the folder's path. Destruction runs the other way, so the server goes before the files it
    // serves.
    TempSettings settings;
    ParserLibrary parserLibrary;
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
    EXPECT_EQ(record.url(), groups() + "/pad.tgrp");
    EXPECT_TRUE(installed("com.test.pad"));
    // A full address works as well as a bare name. The type checked next comes from the file,
    // since download() always offers "com.test.pad".
    EXPECT_TRUE(download(server.url("groups/big.tgrp")));
    EXPECT_TRUE(installed("com.test.big"));
}

TEST_F(GroupDownloadTest, RefusedOrFailedDownloadsLeaveTheFolderAsItWas)
{
    ASSERT_TRUE(server.running());
    ASSERT_TRUE(download("pad.tgrp"));
    folder.write("elsewhere.tgrp", "outside");
    ASSERT_EQ(::symlink((folder.path() + "/elsewhere.tgrp").c_str(), (groups() + "/big.tgrp").c_str()), 0);
    // Holds the installed pad.tgrp and the link as well, so each refused case must leave both as
    // they are.
    const auto before = groupsFolder();

    struct Case
    {
        const char* url;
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
        const std::string url =
            std::string(c.url) == "missing/pad.tgrp" ? server.url("none/pad.tgrp") : c.url;
        EXPECT_FALSE(download(url)) << c.url;
        EXPECT_EQ(groupsFolder(), before) << c.url;
        EXPECT_TRUE(installed("com.test.pad")) << c.url;
    }
    EXPECT_EQ(readFile(folder.path() + "/elsewhere.tgrp"), "outside");

    // Cancelled while the big file arrives.
    ASSERT_EQ(::unlink((groups() + "/big.tgrp").c_str()), 0);
    // Taken again because the link is gone. The name is free now, so only the cancel can stop the
    // next download.
    const auto withoutLink = groupsFolder();
    size_t updates = 0;
    // A prefix test: each line that begins with "update " adds 1, any other adds 0.
    for (const std::string& line : prompt.progress)
        updates += line.rfind("update ", 0) == 0;
    prompt.cancelProgressAtUpdate(static_cast<int>(updates) + 1);
    EXPECT_FALSE(download(server.url("groups/big.tgrp")));
    // Equal snapshots also rule out a partial file left under any other name.
    EXPECT_EQ(groupsFolder(), withoutLink);
    EXPECT_FALSE(installed("com.test.big"));
}

TEST_F(GroupDownloadTest, ExistingFileAsksBeforeItIsReplaced)
{
    ASSERT_TRUE(server.running());
    folder.write("user/groups/pad.tgrp", "old");
    prompt.answerYesNo(false);
    EXPECT_FALSE(download("pad.tgrp"));
    ASSERT_EQ(prompt.questions.size(), 1u);
    EXPECT_NE(prompt.questions[0].find(groups() + "/pad.tgrp exists, Overwrite?"), std::string::npos)
        << prompt.questions[0];
    // Answering no must keep the old bytes; only the yes below lets the served file replace them.
    EXPECT_EQ(readFile(groups() + "/pad.tgrp"), "old");

    prompt.answerYesNo(true);
    EXPECT_TRUE(download("pad.tgrp"));
    EXPECT_EQ(readFile(groups() + "/pad.tgrp"), readFile(folder.path() + "/site/groups/pad.tgrp"));
}

// The test server plays the proxy. The .invalid domain is reserved and never resolves, so an HTTP
// status can only have come through the proxy.
TEST_F(GroupDownloadTest, SystemProxyIsLoggedAndUsed)
{
    ASSERT_TRUE(server.running());
    // The host does not resolve: only the proxy, answering 404 for the
    // absolute request, gives a status.
    const std::string proxy = server.url("");
    ::setenv("http_proxy", proxy.c_str(), 1);
    LogCapture log;
    // The result is kept and checked later, so that the variable is removed before any assertion
    // can leave the test.
    const bool downloaded = download("http://group.host.invalid/groups/pad.tgrp");
    ::unsetenv("http_proxy");
    EXPECT_FALSE(downloaded);
    EXPECT_TRUE(log.contains("Proxy detected: " + proxy)) << log.text();
    const auto errors = prompt.errorTexts();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("HTTP status 404"), std::string::npos) << errors[0];
}

TEST_F(GroupDownloadTest, FileWithoutAGroupOfUnknownSizeInstallsNothing)
{
    ASSERT_TRUE(server.running());
    ASSERT_TRUE(download("pad.tgrp"));
    const auto before = groupsFolder();
    // Drops the lines of the first download, whose size was known, so that the loop below sees
    // only the empty file's progress.
    prompt.progress.clear();
    // Served with a length of 0: no percentage can be shown.
    folder.write("site/groups/pad.tgrp", "");
    prompt.answerYesNo(true);
    EXPECT_FALSE(download("pad.tgrp"));
    for (const std::string& line : prompt.progress)
        EXPECT_NE(line.back(), '|') << "a download percentage: " << line;
    // The yes allowed the replacement, yet a file without a group must not take the place of the
    // installed one.
    EXPECT_EQ(groupsFolder(), before);
    EXPECT_TRUE(installed("com.test.pad"));
}

// Resident memory: the peak since the last reset, and the reset.
uint64_t residentField(const char* name)
{
    // Lines look like "VmRSS:     5120 kB". strtoull skips the blanks after the name and stops at
    // the unit, so this one gives 5120 * 1024 = 5242880 bytes.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(name, 0) == 0)
            return std::strtoull(line.c_str() + std::strlen(name), nullptr, 10) * 1024;
    // Reached when the status file can't be read or has no such line.
    return 0;
}

void resetResidentPeak()
{
    // Writing 5 here makes Linux set the peak (VmHWM) back to the current resident size. The
    // stream is flushed when it is destroyed, so the reset has happened by the time the function
    // returns.
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";
}

// Every transfer against a server that streams forever, trickles, redirects
// to a local file, declares 2 GiB or serves a hostile group: each stops at its
// bound with a message that names it, within 20 MiB of resident memory, and
// the groups folder keeps no file of it, partial or whole.
TEST_F(GroupDownloadTest, EveryTransferStopsAtItsBound)
{
    // Short enough for the slow rows to finish quickly; the expected messages quote this 2 s.
    Prefs::writeInt("Network.transferTimeout", 2);
    folder.write("site/bad.tgrp", "<?xml version=\"1.0x\"?>\n<BoardLayout/>\n");
    std::string attributes = "<?xml version=\"1.0\"?>\n<!DOCTYPE BoardLayout>\n<BoardLayout";
    // Each attribute gets its own name, because a repeated one would already be an XML error. The
    // text comes to about 2 MB, below the catalog's 4 MiB bound, so the parser's attribute limit
    // is what refuses it and not the transfer size.
    for (int i = 0; i < 200000; ++i)
        attributes += " a" + std::to_string(i) + "=\"\"";
    folder.write("site/attributes.tgrp", attributes + "/>\n");
    // Serves the same site folder next to the ordinary server, so bad.tgrp and attributes.tgrp can
    // be fetched from it too.
    HostileHttpServer hostile(folder.path() + "/site");
    ASSERT_TRUE(hostile.running());
    ASSERT_TRUE(download("pad.tgrp"));
    const auto before = groupsFolder();

    // Returns the newest error box, or an empty text if there was none, which then fails the row's
    // message check.
    const auto groupDownload = [&](const std::string& path)
    {
        prompt.answerYesNo(true);
        EXPECT_FALSE(download(hostile.url(path)));
        const std::vector<std::string> errors = prompt.errorTexts();
        return errors.empty() ? std::string() : errors.back();
    };
    // Reads a catalog directly, without the group manager. A failure must come as a
    // CatalogException and leave no entries behind.
    const auto catalog = [&](const std::string& path)
    {
        std::vector<CatalogEntry> entries;
        try
        {
            CatalogSerializer().readCatalog(hostile.url(path), entries, false);
        }
        catch (const CatalogException& exception)
        {
            EXPECT_TRUE(entries.empty());
            return std::string(exception.what());
        }
        // Matches none of the expected messages, so a catalog that is accepted by mistake fails
        // its row.
        return std::string("read");
    };
    // The version check takes its address from the settings and reports to the log, not to an
    // error box. A capture per call keeps the rows' texts apart.
    const auto versionCheck = [&](const std::string& path)
    {
        Prefs::writeString(kVersionServerSetting, hostile.url(path));
        LogCapture log;
        EXPECT_EQ(VersionCheck(), VersionVerdict::None);
        return log.text();
    };
    const struct
    {
        const char* label;
        // The three lambdas have different types; std::function lets them share one table.
        std::function<std::string(const std::string&)> transfer;
        const char* path;
        // A fragment that must occur in the reported text. "Sent more than" means the bytes were
        // counted as they came, "would send" that the declared length was enough to refuse.
        const char* message;
    } rows[] = {
        {"group, forever", groupDownload, "forever/g.tgrp", "The group download sent more than 64 MiB"},
        {"group, slow", groupDownload, "slow/g.tgrp", "The group download took longer than 2 s"},
        {"group, redirect", groupDownload, "redirect/g.tgrp", "HTTP status 302"},
        {"group, 2 GiB", groupDownload, "huge/g.tgrp", "The group download would send 2048 MiB"},
        {"group, bad declaration", groupDownload, "bad.tgrp", "holds no group"},
        {"group, 200000 attributes", groupDownload, "attributes.tgrp", "holds no group"},
        {"catalog, forever", catalog, "forever/c.xml", "The catalog sent more than 4 MiB"},
        {"catalog, slow", catalog, "slow/c.xml", "The catalog took longer than 2 s"},
        {"catalog, redirect", catalog, "redirect/c.xml", "HTTP status 302"},
        {"catalog, 2 GiB", catalog, "huge/c.xml", "The catalog would send 2048 MiB"},
        {"catalog, error page", catalog, "status500/c.xml", "HTTP status 500"},
        {"catalog, bad declaration", catalog, "bad.tgrp", "does not support the requested type"},
        {"catalog, 200000 attributes", catalog, "attributes.tgrp", "more than 256 attributes"},
        {"version, forever", versionCheck, "forever", "The version check sent more than 1 KiB"},
        {"version, slow", versionCheck, "slow", "The version check took longer than 2 s"},
        {"version, redirect", versionCheck, "redirect", "VersionCheck - HTTP status: 302"},
        {"version, 2 GiB", versionCheck, "huge", "The version check would send 2048 MiB"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.label);
        // Must come before the readings, or the peak of an earlier row would be charged to this
        // one.
        resetResidentPeak();
        const uint64_t resident = residentField("VmRSS:");
        const auto start = std::chrono::steady_clock::now();
        const std::string message = row.transfer(row.path);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const uint64_t peak = residentField("VmHWM:");
        // The guard keeps the unsigned difference from wrapping when the peak is not above the
        // start. Shifting by 20 turns bytes into whole MiB, rounded down.
        std::printf("%s: %.2f s, %llu MiB more\n", row.label, seconds,
                    static_cast<unsigned long long>((peak > resident ? peak - resident : 0) >> 20));
        EXPECT_NE(message.find(row.message), std::string::npos) << message;
        // The allowance is 20 * 1048576 = 20971520 bytes. A group may send up to 64 MiB before it
        // is cut, so its body can't be held in memory as a whole.
        EXPECT_LT(peak, resident + (uint64_t(20) << 20));
        // The slow server is cut at its 2 s bound; nothing waits for the server.
        EXPECT_LT(seconds, 10.0);
        EXPECT_EQ(groupsFolder(), before);
        EXPECT_TRUE(installed("com.test.pad"));
    }
}

// Adds two installed groups, both at version 1.2, and a manager over the same factory and folder.
class GroupManagerTest : public GroupDownloadTest
{
protected:
    GroupManagerTest()
    {
        folder.write("user/groups/old.tgrp", groupFile("Old", "com.test.old"));
        folder.write("user/groups/same.tgrp", groupFile("Same", "com.test.same"));
        // The manager member has already used the factory by now, before these two files existed,
        // so they are added by hand.
        GroupFactory& factory = GroupFactory::instance();
        CatalogEntry entry;
        factory.addGroupFile(groups() + "/old.tgrp", entry);
        factory.addGroupFile(groups() + "/same.tgrp", entry);
    }

    // Puts the catalog where the server finds it and points the settings there. A second call
    // replaces the catalog, and the manager sees it only after another fetch.
    void writeCatalog(const std::vector<CatalogEntry>& entries)
    {
        CatalogSerializer().writeCatalog(entries, folder.path() + "/site/groups/catalog.xml");
        Prefs::writeString("Catalog.URL", server.url("groups/catalog.xml"));
    }

    // The major version stays at 1, so the minor number alone decides whether an entry is newer
    // than an installed 1.2.
    static CatalogEntry offered(const std::string& name, const std::string& type, const std::string& url,
                                uint32_t minor)
    {
        return CatalogEntry(name, type, "", "", "", url, "", 1, minor, 0, 9);
    }

    // Keeps the order of the entries, so comparisons with it check the order of the list too.
    static std::vector<std::string> types(const std::vector<CatalogEntry>& entries)
    {
        std::vector<std::string> found;
        for (const CatalogEntry& entry : entries)
            found.push_back(entry.type());
        return found;
    }

    // Built after the base fixture has set the data folders and destroyed before the base destroys
    // the factory, so its factory stays valid throughout.
    GroupManager manager{GroupFactory::instance(), groups()};
};

TEST_F(GroupManagerTest, FetchSortsTheCatalogAndDownloadsTheSelection)
{
    ASSERT_TRUE(server.running());
    folder.write("site/groups/old.tgrp", groupFile("Old", "com.test.old"));
    // Pad is not installed and counts as new even at 1.0. Old is offered at 1.3 against 1.2 and is
    // an update. Same is 1.2 on both sides and appears in neither list.
    writeCatalog({offered("Pad", "com.test.pad", "pad.tgrp", 0),
                  offered("Old", "com.test.old", "old.tgrp", 3),
                  offered("Same", "com.test.same", "same.tgrp", 2)});
    manager.fetchRemoteCatalog();
    EXPECT_EQ(manager.statusText(), "Remote catalog fetched");
    EXPECT_EQ(manager.baseURL(), server.url("groups/"));
    EXPECT_EQ(manager.remoteEntries().size(), 3u);
    EXPECT_EQ(types(manager.newGroups()), std::vector<std::string>{"com.test.pad"});
    EXPECT_EQ(types(manager.updates()), std::vector<std::string>{"com.test.old"});
    EXPECT_TRUE(prompt.errorTexts().empty());
    // New groups are numbered from 0 and updates from kUpdateItemBase. With one of each, the next
    // number in either range has no entry.
    ASSERT_NE(manager.remoteEntry(GroupManager::kUpdateItemBase), nullptr);
    EXPECT_EQ(manager.remoteEntry(GroupManager::kUpdateItemBase + 1), nullptr);
    EXPECT_EQ(manager.remoteEntry(1), nullptr);

    // The update replaces the installed file after the question.
    prompt.answerYesNo(true);
    // Fetches Pad (0) and Old (the first update). Only Old already has a file in the folder, so
    // one yes is enough.
    EXPECT_EQ(manager.downloadSelection({0, GroupManager::kUpdateItemBase}), 2);
    EXPECT_TRUE(installed("com.test.pad"));
    EXPECT_EQ(manager.statusText(), "Group downloaded");
    EXPECT_FALSE(manager.isBusy());
    // Still offered: the installed old group is 1.2 as the file says, the catalog 1.3.
    EXPECT_EQ(types(manager.updates()), std::vector<std::string>{"com.test.old"});
    EXPECT_TRUE(manager.newGroups().empty());

    // Pad is now installed at 1.2, the version offered here, and Old is no longer in the catalog,
    // so nothing remains to offer.
    writeCatalog({offered("Pad", "com.test.pad", "pad.tgrp", 2)});
    prompt.messages.clear();
    manager.fetchRemoteCatalog();
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].text, "Everything is up to date");
    EXPECT_FALSE(prompt.messages[0].error);
}

TEST_F(GroupManagerTest, FailedFetchShowsTheErrorAndOffersNothing)
{
    ASSERT_TRUE(server.running());
    writeCatalog({offered("Pad", "com.test.pad", "pad.tgrp", 0)});
    // A first fetch that succeeds fills the lists; without it, the failed one below would have
    // nothing to clear.
    manager.fetchRemoteCatalog();
    ASSERT_EQ(manager.newGroups().size(), 1u);

    const std::string missing = server.url("none/catalog.xml");
    Prefs::writeString("Catalog.URL", missing);
    manager.fetchRemoteCatalog();
    EXPECT_TRUE(manager.remoteEntries().empty());
    EXPECT_TRUE(manager.newGroups().empty());
    EXPECT_TRUE(manager.statusText().empty());
    const auto errors = prompt.errorTexts();
    ASSERT_EQ(errors.size(), 1u);
    // An error page is no catalog: refused by its status.
    EXPECT_NE(errors[0].find("Unable to load " + missing + "\nHTTP status 404"), std::string::npos)
        << errors[0];
    // Item 0 was valid before the failed fetch; now it selects nothing and no download is counted.
    EXPECT_EQ(manager.downloadSelection({0}), 0);
}

TEST_F(GroupManagerTest, RemoveAsksThenDeletesTheFileAndForgetsTheGroup)
{
    const std::vector<CatalogEntry> before = GroupFactory::instance().getEntries();
    // The numbers passed to removeSelection() follow this order: 0 is Old, 1 is Same. The extra
    // parentheses keep the macro from splitting at the comma in the braces.
    ASSERT_EQ(types(before), (std::vector<std::string>{"com.test.old", "com.test.same"}));

    prompt.answerYesNo(false);
    EXPECT_EQ(manager.removeSelection({0}), 0);
    ASSERT_EQ(prompt.questions.size(), 1u);
    EXPECT_NE(prompt.questions[0].find("Delete this group?: Old"), std::string::npos) << prompt.questions[0];
    EXPECT_TRUE(installed("com.test.old"));

    // The first file vanished behind the list's back; the second goes.
    ASSERT_EQ(::unlink((groups() + "/old.tgrp").c_str()), 0);
    prompt.answerYesNo(true);
    prompt.answerYesNo(true);
    // Old can't be deleted and is not counted, Same is removed, and 7 is past the end and skipped
    // without a question or an error, which gives 1.
    EXPECT_EQ(manager.removeSelection({0, 1, 7}), 1);
    const auto errors = prompt.errorTexts();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Unable to delete file: " + groups() + "/old.tgrp");
    // A group whose file could not be deleted stays in the factory's list.
    EXPECT_TRUE(installed("com.test.old"));
    EXPECT_FALSE(installed("com.test.same"));
    EXPECT_EQ(::access((groups() + "/same.tgrp").c_str(), F_OK), -1);
    EXPECT_FALSE(manager.isBusy());
}

// Each setting overrides the step before it: first the built-in address, then another server with
// the same catalog path, then a complete address used as it stands. The server's trailing slash
// must not be doubled.
TEST(GroupManager, CatalogAddressFromTheSettings)
{
    TempSettings settings;
    EXPECT_EQ(catalogAddress(), "https://www.zentor.com/catalog/0.9754/catalog.xml");
    Prefs::writeString("Catalog.server", "https://groups.example/");
    EXPECT_EQ(catalogAddress(), "https://groups.example/catalog/0.9754/catalog.xml");
    Prefs::writeString("Catalog.URL", "http://127.0.0.1:1/mine.xml");
    EXPECT_EQ(catalogAddress(), "http://127.0.0.1:1/mine.xml");
}

// One saved group in the notice is enough, even among other kinds; an empty notice asks for no
// refresh.
TEST_F(GroupManagerTest, OnlySavedGroupNoticesRefreshTheLists)
{
    const TrunelDescription group("g", "G", "Groups\tG", "", TrunelDescription::KindSavedGroup);
    const TrunelDescription other("o", "O", "Misc\tO", "", TrunelDescription::KindOther);
    EXPECT_TRUE(manager.wantsRefreshFor({other, group}));
    EXPECT_FALSE(manager.wantsRefreshFor({other}));
    EXPECT_FALSE(manager.wantsRefreshFor({}));
}

TEST_F(GroupDownloadTest, ProgramFactoryListsTheGroupsOfBothDataFolders)
{
    // Forces a new group factory, so that the list is built from the folders in the application
    // state and not from those the fixture set.
    GroupFactory::destroy();
    folder.write("user/groups/mine.tgrp", groupFile("Mine", "com.test.mine"));
    folder.write("all/groups/shared.tgrp", groupFile("Shared", "com.test.shared"));
    ApplicationState state;
    state.dataFolders = {folder.path() + "/user", folder.path() + "/all", ""};
    AppFactoryEnvironment environment(state);
    // Created after both files are written, so they are there to be found. It is declared after
    // the environment and the state it depends on and is therefore destroyed before them.
    Factory factory(environment);
    for (const char* type : {"com.test.mine", "com.test.shared"})
    {
        TrunelDescription description;
        ASSERT_TRUE(factory.getDescription(type, description)) << type;
        EXPECT_EQ(description.kind, TrunelDescription::KindSavedGroup) << type;
    }
    EXPECT_TRUE(installed("com.test.shared"));
}

// Without a slash the whole text is kept and a slash added. The plain name check refuses empty and
// dot names, both kinds of slash and an embedded zero byte, but accepts spaces.
TEST(CatalogFolderAddress, KeepsEverythingUpToTheLastSlash)
{
    EXPECT_EQ(catalogFolderAddress("https://h/catalog/0.9754/catalog.xml"), "https://h/catalog/0.9754/");
    EXPECT_EQ(catalogFolderAddress("catalog.xml"), "catalog.xml/");
    for (const char* refused : {"", ".", "..", "a/b", "a\\b"})
        EXPECT_FALSE(isPlainFileName(refused)) << refused;
    // Length 3 is passed because the constructor would otherwise stop at the zero byte and test
    // only "a".
    EXPECT_FALSE(isPlainFileName(std::string("a\0b", 3)));
    EXPECT_TRUE(isPlainFileName("pad v2.tgrp"));
}

} // namespace
} // namespace zentor::test
