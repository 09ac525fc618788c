// The group factory over a temporary root: a program folder (its "layouts"
// the source tree's), a per-user and an all-users data folder, each with a
// "groups" folder of group files written by the patch writer.

#include "PatchFixture.h"

#include "factory/Factory.h"
#include "factory/FactoryEnvironment.h"
#include "factory_groups/GroupFactory.h"
#include "foundation/Prefs.h"
#include "serialization/CatalogSerializer.h"
#include "support/BuildPaths.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace zentor::test
{
namespace
{

// The front with the built-in factory and the group factory only.
class GroupsEnvironment : public FactoryEnvironment
{
public:
    // With both plug-in factories null, a type has to come from the built-in factory or from a
    // group file.
    std::unique_ptr<TrunelFactory> makeVSTFactory() override { return nullptr; }
    std::unique_ptr<TrunelFactory> makeVST3Factory() override { return nullptr; }
    TrunelFactory* getGroupFactory() override { return GroupFactory::get(); }
    // Forwards to the same static destroy() that the fixture calls in its destructor.
    void destroyGroupFactory() override { GroupFactory::destroy(); }
};

// The factory is one static object, built by the first instance() call from whatever the folders
// hold then. Tests therefore write their files first, and use destroy() followed by instance() to
// play a restart of the program with the cache files still in place.
class GroupFactoryTest : public PatchTest
{
protected:
    GroupFactoryTest()
    {
        program = folder.path() + "/program";
        user = folder.path() + "/user";
        allUsers = folder.path() + "/all";
        // Each of the three roots gets its groups folder up front, so a test can write into it
        // directly.
        for (const std::string& groups : {program + "/groups", user + "/groups", allUsers + "/groups"})
            std::system(("mkdir -p '" + groups + "'").c_str());
        EXPECT_EQ(::symlink(TRUNEL_SOURCE_DIR "/layouts", (program + "/layouts").c_str()), 0);
        // The base folder and the data folders have to be set before the first instance() call,
        // because that call already scans them and writes its caches into the user folder.
        Prefs::writeString("Application.baseDir_x64", program);
        GroupFactory::setDataFolders(user, allUsers);
    }

    // The factory goes first, while its folders are still set. The scratch folder belongs to the
    // base class and outlives this body.
    ~GroupFactoryTest() override
    {
        GroupFactory::destroy();
        GroupFactory::setDataFolders("", "");
    }

    // A group file of one group named name, with the attributes given.
    std::string writeGroup(const std::string& path, const std::string& name, const std::string& type,
                           const std::string& displayPath = "", uint16_t major = 1, uint16_t minor = 0,
                           const std::string& innerType = "")
    {
        // Makes the parent folders too, so a test may name a path in a subfolder that does not
        // exist yet.
        std::system(("mkdir -p \"$(dirname '" + path + "')\"").c_str());
        TrunelGroup* group = makeGroup("g-" + name, name);
        group->setTypeId(type);
        group->setDisplayPath(displayPath);
        group->setAuthor("someone");
        group->setVersion(major, minor);
        // The child is saved under innerType as its type id. Loading the file then asks for that
        // type, which is how the recursion test builds files that refer to each other.
        if (!innerType.empty())
            add<FakePlaceholder>(*group, "inner-" + name, "Inner", innerType)->setTypeId(innerType);
        EXPECT_TRUE(saveTo(*group, path, &context, false));
        return path;
    }

    // Tells whether a cache was written: a write puts a new file under the name, so the number
    // changes even if the content is the same. A missing file gives 0, so two equal results prove
    // something just when the file exists.
    static ino_t inode(const std::string& path)
    {
        struct stat status;
        return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
    }

    // Sets a fixed modification time. Two writes in quick succession could otherwise carry the
    // same time, and a change would go unseen.
    static void touch(const std::string& path, const char* when)
    {
        EXPECT_EQ(std::system(("touch -d '" + std::string(when) + "' '" + path + "'").c_str()), 0);
    }

    // Keeps the order of the entries, which the tests compare too. If no factory exists yet, this
    // call builds it.
    std::vector<std::string> urls() const
    {
        std::vector<std::string> out;
        for (const CatalogEntry& entry : GroupFactory::instance().getEntries())
            out.push_back(entry.url());
        return out;
    }

    // Reads the file from disk without touching the factory, so it shows what was really written.
    std::string fileList() const { return readFile(user + "/groupsfilelist.cache"); }

    // Counts the messages that contain the text, one per message. The prompt collects them for the
    // whole test, also across destroy(), so the counts below are running totals.
    size_t errorsNaming(const std::string& text) const
    {
        size_t count = 0;
        for (const std::string& error : prompt.errorTexts())
            count += error.find(text) != std::string::npos;
        return count;
    }

    std::string program, user, allUsers;
};

TEST_F(GroupFactoryTest, CachesAreWrittenOnlyWhenSomethingChanged)
{
    const std::string a = writeGroup(program + "/groups/a.tgrp", "A", "com.test.a");
    const std::string b = writeGroup(user + "/groups/sub/b.tgrp", "B", "com.test.b");
    const std::string c = writeGroup(allUsers + "/groups/c.tgrp", "C", "com.test.c");
    // One date for the three files, so that the later touch of a alone is a clear change.
    for (const std::string& path : {a, b, c})
        touch(path, "2020-01-01 00:00:00");
    const std::string cache = user + "/groups.cache";
    const std::string list = user + "/groupsfilelist.cache";

    // First start: both files from the full rebuild, in path order.
    GroupFactory::instance();
    // Path order puts /all before /program and /program before /user, hence c, a, b.
    EXPECT_EQ(urls(), (std::vector<std::string>{c, a, b}));
    // A line of the list starts with path and size. Size and time are what a later start compares
    // to find changed files.
    EXPECT_NE(fileList().find(b + "," + std::to_string(readFile(b).size()) + ","), std::string::npos);
    EXPECT_NE(fileList().find("\r\n"), std::string::npos);
    GroupFactory::destroy();

    // A second start with nothing changed writes nothing.
    const ino_t cacheBefore = inode(cache);
    const ino_t listBefore = inode(list);
    GroupFactory::instance();
    EXPECT_EQ(inode(cache), cacheBefore);
    EXPECT_EQ(inode(list), listBefore);
    EXPECT_EQ(urls(), (std::vector<std::string>{c, a, b}));

    // A touched file is read again once and moves to the end.
    touch(a, "2021-01-01 00:00:00");
    // True reports that the refresh found a change.
    EXPECT_TRUE(GroupFactory::instance().refresh());
    EXPECT_EQ(urls(), (std::vector<std::string>{c, b, a}));
    EXPECT_NE(inode(cache), cacheBefore);
    EXPECT_NE(inode(list), listBefore);

    // A deleted one loses its entry and its line.
    ASSERT_EQ(::unlink(b.c_str()), 0);
    GroupFactory::instance().refresh();
    EXPECT_EQ(urls(), (std::vector<std::string>{c, a}));
    EXPECT_EQ(fileList().find(b), std::string::npos);
    // Reads the cache itself, to show that the entries on disk agree with those in memory.
    std::vector<CatalogEntry> cached;
    CatalogSerializer().readCatalogFile(cache, cached);
    EXPECT_EQ(cached.size(), 2u);
}

TEST_F(GroupFactoryTest, AFailedWriteOfEitherCacheIsLoggedAndKeepsItsFile)
{
    writeGroup(user + "/groups/a.tgrp", "A", "com.test.a");
    const std::string cache = user + "/groups.cache";
    const std::string list = user + "/groupsfilelist.cache";
    GroupFactory::instance();
    const std::string cacheBefore = readFile(cache);
    const std::string listBefore = fileList();
    // Makes sure the list was really written, or the comparisons below would hold for two empty
    // texts.
    ASSERT_NE(listBefore.find("a.tgrp"), std::string::npos);
    // Its path makes each file grow by more than the limit leaves room for.
    const std::string level = "/" + std::string(200, 'n');
    // Four parts of 201 characters make a path more than 804 long, while each name stays under the
    // usual limit of 255 bytes.
    const std::string added =
        writeGroup(user + "/groups" + level + level + level + level + ".tgrp", "N", "com.test.n");
    // The larger of the two files could still be rewritten with 100 bytes to spare, but more than
    // 800 new ones do not fit. The smaller file fails as well because the two are of similar size.
    const long limit = long(std::max(cacheBefore.size(), listBefore.size())) + 100;

    // The limit holds for a whole process, so it is set in a child and ends with it. Test failures
    // recorded there would not reach the parent, so the child answers with its exit status: 0 if
    // both files were kept, both messages logged and the new entry is in memory. Leaving by _exit
    // skips the destructors, which would act on things the parent still uses.
    runInChildWithFileSizeLimit(
        limit,
        [&]
        {
            LogCapture log;
            GroupFactory::instance().refresh();
            const bool kept = readFile(cache) == cacheBefore && fileList() == listBefore;
            const bool told =
                log.contains("CatalogSerializer: could not write " + cache + "; the previous file is kept") &&
                log.contains("GroupFactory: could not write " + list + "; the previous file is kept");
            ::_exit(kept && told && urls().size() == 2 ? 0 : 1);
        });
    EXPECT_EQ(readFile(cache), cacheBefore);
    EXPECT_EQ(fileList(), listBefore);

    // The parent's factory has not seen the child's refresh. For it the added file is still new,
    // and without the limit both writes go through.
    GroupFactory::instance().refresh();
    EXPECT_NE(readFile(cache).find(level + level), std::string::npos);
    EXPECT_NE(fileList().find(added + ","), std::string::npos);
}

TEST_F(GroupFactoryTest, UnparsableFileIsReportedAtEachRefreshUntilAFullScan)
{
    // A file that cannot be parsed is reported when it is read. The first start reads it, which
    // makes one error; the second start finds it unchanged in the list and adds none; rescan()
    // reads everything again, which makes two; the refreshes after it add none.
    writeGroup(user + "/groups/good.tgrp", "Good", "com.test.good");
    const std::string bad = folder.write("user/groups/bad.tgrp", "<TrunelGroup");
    GroupFactory::instance();
    EXPECT_EQ(errorsNaming("Unable to parse " + bad), 1u);
    GroupFactory::destroy();

    GroupFactory::instance();
    EXPECT_EQ(errorsNaming("Unable to parse " + bad), 1u);
    GroupFactory::instance().rescan();
    EXPECT_EQ(errorsNaming("Unable to parse " + bad), 2u);
    GroupFactory::instance().refresh();
    GroupFactory::instance().refresh();
    EXPECT_EQ(errorsNaming("Unable to parse " + bad), 2u);
    EXPECT_EQ(GroupFactory::instance().getEntries().size(), 1u);
}

TEST_F(GroupFactoryTest, BadCacheIsReportedAndRebuilt)
{
    const std::string good = writeGroup(user + "/groups/good.tgrp", "Good", "com.test.good");
    folder.write("user/groups.cache", "<Catalog><Nonsense/></Catalog>");
    // Size 1 and time 1 do not fit the real file, so the list cannot vouch for it either.
    folder.write("user/groupsfilelist.cache", good + ",1,1\r\n");
    // Has to exist before instance(), which is where the cache is loaded.
    LogCapture log;
    GroupFactory::instance();
    EXPECT_TRUE(log.contains("Unable to load groups cache")) << log.text();
    EXPECT_EQ(errorsNaming("Unable to load groups cache\n"), 1u);
    EXPECT_EQ(urls(), std::vector<std::string>{good});
    std::vector<CatalogEntry> cached;
    // The broken cache has been replaced on disk, so the next start finds a readable one.
    CatalogSerializer().readCatalogFile(user + "/groups.cache", cached);
    EXPECT_EQ(cached.size(), 1u);
}

TEST_F(GroupFactoryTest, PathWithACommaReadsBackAndARereadFileIsNotDoubled)
{
    // The file list separates its fields by commas, so the name has to survive with one of its
    // own.
    const std::string odd = writeGroup(user + "/groups/one,two.tgrp", "Odd", "com.test.odd");
    GroupFactory::instance();
    GroupFactory::destroy();
    GroupFactory::instance();
    EXPECT_EQ(urls(), std::vector<std::string>{odd});

    // A file list without the file's line: the file is read again and its
    // cached entry replaced.
    GroupFactory::destroy();
    folder.write("user/groupsfilelist.cache", "garbage\r\n");
    GroupFactory::instance();
    // Adding the reread entry without removing the cached one would list the path twice.
    EXPECT_EQ(urls(), std::vector<std::string>{odd});
}

// The number in a name counts the requests for that type, also those that fail. The two first
// calls take 0 and 1, the one with the file moved away takes 2 and gives null, so the next group
// is Pad_3.
TEST_F(GroupFactoryTest, CreatingNamesGroupsByRequestCount)
{
    const std::string path = writeGroup(user + "/groups/pad.tgrp", "Pad", "com.test.pad");
    GroupFactory& factory = GroupFactory::instance();
    std::vector<std::unique_ptr<Trunel>> made;
    made.emplace_back(factory.createTrunel(&context, "com.test.pad"));
    made.emplace_back(factory.createTrunel(&context, "com.test.pad"));
    // The entry stays in the catalog, as no refresh runs in between; just loading the file fails.
    ASSERT_EQ(::rename(path.c_str(), (path + ".away").c_str()), 0);
    EXPECT_EQ(factory.createTrunel(&context, "com.test.pad"), nullptr);
    ASSERT_EQ(::rename((path + ".away").c_str(), path.c_str()), 0);
    made.emplace_back(factory.createTrunel(&context, "com.test.pad"));
    EXPECT_EQ(factory.createTrunel(&context, "com.test.none"), nullptr);
    ASSERT_EQ(made.size(), 3u);
    for (const auto& module : made)
        ASSERT_NE(module, nullptr);
    EXPECT_EQ(made[0]->getName(), "Pad_0");
    EXPECT_EQ(made[1]->getName(), "Pad_1");
    EXPECT_EQ(made[2]->getName(), "Pad_3");
    EXPECT_EQ(made[2]->getTypeId(), "com.test.pad");
    // The type name comes without the number that the instance name gets.
    EXPECT_EQ(made[2]->getTypeName(), "Pad");
}

TEST_F(GroupFactoryTest, DescriptionsFollowTheEntries)
{
    struct Case
    {
        const char* name;
        const char* type;
        const char* displayPath;
        const char* identifier;
        const char* menuPath;
    };
    // The display path holds a backslash and a t where the menu path needs a real tab. An empty
    // one puts the group under "Groups" by its name. An entry without a type gets an identifier
    // made from its name, and a backslash at the end with nothing after it stays.
    const Case cases[] = {
        {"Pad", "com.x.pad", "Synth\\tPads\\tWarm", "com.x.pad", "Synth\tPads\tWarm"},
        {"Pad", "com.x.pad", "", "com.x.pad", "Groups\tPad"},
        {"Lost", "", "A\\tB", "group.unknown.Lost", "A\tB"},
        {"Odd", "t", "end\\", "t", "end\\"},
    };
    for (const Case& c : cases)
    {
        const TrunelDescription description = GroupFactory::describe(
            CatalogEntry(c.name, c.type, "", "", "", "/x.tgrp", c.displayPath, 1, 0, 1, 0));
        EXPECT_EQ(description.identifier, c.identifier) << c.name;
        EXPECT_EQ(description.menuPath, c.menuPath) << c.name;
        EXPECT_EQ(description.displayName, c.name);
        EXPECT_EQ(description.kind, TrunelDescription::KindSavedGroup);
    }

    LogCapture log;
    std::vector<TrunelDescription> listed;
    GroupFactory::instance().getDescriptions(listed);
    EXPECT_TRUE(listed.empty());
    EXPECT_TRUE(log.contains("GroupFactory size: 0")) << log.text();
}

TEST_F(GroupFactoryTest, AddingReplacesTheTypeAndRemovingAlwaysWritesTheCache)
{
    const std::string first = writeGroup(user + "/groups/v1.tgrp", "Pad", "com.test.pad", "", 1, 0);
    const std::string other = writeGroup(user + "/groups/other.tgrp", "Other", "com.test.other");
    GroupFactory& factory = GroupFactory::instance();
    // Lies outside the scanned folders and is written after the factory was built, so just
    // addGroupFile can bring it in. It has the type of v1.tgrp.
    const std::string outside = writeGroup(folder.path() + "/v2.tgrp", "Pad 2", "com.test.pad", "", 2, 0);

    CatalogEntry added;
    factory.addGroupFile(outside, added);
    EXPECT_EQ(added.url(), outside);
    // An entry is replaced by type, not by path: v1.tgrp is gone from the list though its file
    // still exists, and the new entry comes last.
    EXPECT_EQ(urls(), (std::vector<std::string>{other, outside}));
    std::vector<TrunelDescription> listed;
    factory.getDescriptions(listed);
    ASSERT_EQ(listed.size(), 3u) << "the old description stays until the next rebuild";
    EXPECT_NE(fileList().find(outside + ","), std::string::npos);

    // Serves as a marker: a file that cannot be read must leave the caller's entry as it was.
    CatalogEntry untouched("keep", "", "", "", "", "", "", 1, 0, 1, 0);
    factory.addGroupFile(folder.write("broken.tgrp", "<"), untouched);
    EXPECT_EQ(untouched.name(), "keep");

    // The path is unknown and no entry goes, yet the cache is written again, which the new inode
    // number shows.
    const ino_t before = inode(user + "/groups.cache");
    factory.removeGroupFile(folder.path() + "/unknown.tgrp");
    EXPECT_NE(inode(user + "/groups.cache"), before);
    EXPECT_EQ(urls().size(), 2u);

    factory.removeGroupFile(outside);
    EXPECT_EQ(urls(), std::vector<std::string>{other});
    EXPECT_EQ(fileList().find(outside), std::string::npos);
    (void)first;
}

TEST_F(GroupFactoryTest, GroupFileHoldingItsOwnTypeGivesAPlaceholderInsteadOfRecursing)
{
    // innermost is null when the repeated type sits directly in the created group, and otherwise
    // names the type one level further down.
    struct Case
    {
        const char* created;
        const char* innerOfCreated;
        const char* innermost;
    };
    writeGroup(user + "/groups/self.tgrp", "Self", "com.test.self", "", 1, 0, "com.test.self");
    writeGroup(user + "/groups/ping.tgrp", "Ping", "com.test.ping", "", 1, 0, "com.test.pong");
    writeGroup(user + "/groups/pong.tgrp", "Pong", "com.test.pong", "", 1, 0, "com.test.ping");
    // self holds itself, so its child is already the placeholder. ping holds pong and pong holds
    // ping, so pong is loaded as a real group and the placeholder stands inside it.
    const Case cases[] = {{"com.test.self", "com.test.self", nullptr},
                          {"com.test.ping", "com.test.pong", "com.test.ping"}};
    // Nested types are requested through the front, so it needs an environment that leads back to
    // the group factory.
    GroupsEnvironment environment;
    setFactoryEnvironment(&environment);
    for (const Case& c : cases)
    {
        LogCapture log;
        std::unique_ptr<Trunel> made(Factory::instance().createTrunel(&context, c.created));
        auto* group = dynamic_cast<TrunelGroup*>(made.get());
        ASSERT_NE(group, nullptr) << c.created;
        ASSERT_EQ(group->getChildren().size(), 1u) << c.created;
        Trunel* inner = group->getChildren().begin()->second;
        if (c.innermost)
        {
            auto* innerGroup = dynamic_cast<TrunelGroup*>(inner);
            ASSERT_NE(innerGroup, nullptr) << c.created;
            ASSERT_EQ(innerGroup->getChildren().size(), 1u);
            EXPECT_EQ(innerGroup->getTypeId(), c.innerOfCreated);
            inner = innerGroup->getChildren().begin()->second;
        }
        // The repeated type is not loaded again: a placeholder keeps it.
        auto* placeholder = dynamic_cast<PlaceholderModule*>(inner);
        ASSERT_NE(placeholder, nullptr) << c.created;
        EXPECT_EQ(placeholder->getOriginalTypeId(), c.innermost ? c.innermost : c.innerOfCreated);
        // The message names the file at which the circle closes: for ping that is ping.tgrp, not
        // the pong.tgrp whose child asked for it.
        EXPECT_TRUE(log.contains("GroupFactory: the group file " + user + "/groups/" +
                                 (c.innermost ? "ping" : "self") + ".tgrp holds its own type " + c.created))
            << log.text();
    }
    // The front goes before its environment is taken away. The environment is a local object, so
    // the pointer must not outlive this test.
    Factory::destroy();
    setFactoryEnvironment(nullptr);
}

} // namespace
} // namespace zentor::test
