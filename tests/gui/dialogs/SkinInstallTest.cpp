// Installing skins from real zip archives (made with Python's zipfile, some
// crafted by hand) into temporary data folders, through the program's zip
// reader and file writer.

#include "gui/dialogs/SkinInstall.h"
#include "gui/dialogs/SkinArchiveZip.h"

#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/init.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <utility>

namespace zentor::test
{

namespace
{

using Entries = std::vector<std::pair<std::string, std::string>>;
using Names = std::vector<std::string>;

// An archive with the entries in order; a name ending in "/" is a folder entry.
std::string makeZip(const TempFolder& folder, const std::string& fileName, const Entries& entries)
{
    // Writes a small Python script and runs it. Names such as "../skin" go into the archive as
    // given. Names and contents sit in raw triple-quoted strings, so backslashes arrive unchanged,
    // but neither may contain three single quotes in a row.
    const std::string path = folder.path() + "/" + fileName;
    std::string script = "import zipfile\nz = zipfile.ZipFile(r'''" + path + "''', 'w')\n";
    for (const auto& [name, content] : entries)
        script += "z.writestr(zipfile.ZipInfo(r'''" + name + "'''), r'''" + content + "''')\n";
    script += "z.close()\n";
    const std::string scriptPath = folder.write("make-" + fileName + ".py", script);
    // A function that returns a value cannot use ASSERT, so a failed script is reported here and
    // the path is still returned.
    EXPECT_EQ(std::system(("python3 " + scriptPath).c_str()), 0);
    return path;
}

// True for a file as well as a folder. Any failure of stat, not just a missing path, counts as
// "not there".
bool exists(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

// Stands in for the dialogs and the settings only: it answers from its fields and records what it
// is told. The archive reader and the file writer are the real ones, so the tests see actual files
// on disk.
class FakeSkinHost : public SkinInstallHost
{
public:
    bool chooseArchives(std::vector<std::string>* chosen) override
    {
        *chosen = paths;
        // An empty list plays the part of a cancelled file dialog.
        return !paths.empty();
    }
    void showMessage(const std::string& text, bool information) override
    {
        messages.push_back((information ? "info:" : "error:") + text);
    }
    bool dataFolder(int index, std::string* folder) override
    {
        // The range is checked before the index is used, as the array holds just three folders.
        if (index < 0 || index > 2)
            return false;
        *folder = folders[static_cast<size_t>(index)];
        // An empty path means that the folder is not available. Tests clear an entry to take its
        // target out of the offer.
        return !folder->empty();
    }
    void setSkinLocation(const std::string& name, int folderIndex) override
    {
        locations.push_back(name + "@" + std::to_string(folderIndex));
    }
    SkinArchiveOpener& archives() override { return zip; }
    SkinFileWriter& files() override { return disk; }

    std::vector<std::string> paths;
    // 0 is the current user's folder and 1 the one for all users. The fixture leaves the third
    // empty, so two targets are offered.
    std::array<std::string, 3> folders;
    Names messages;
    Names locations;
    ZipSkinArchives zip;
    DiskSkinFiles disk;
};

class SkinArchives : public ::testing::Test
{
protected:
    SkinArchives()
    {
        host.folders[0] = data.path() + "/user";
        host.folders[1] = data.path() + "/all";
        // Writes a placeholder file so that both "Skins" folders exist. TempFolder takes a path
        // relative to itself, so the substr cuts off the base and its slash: "<base>/user" becomes
        // "user".
        for (const std::string& folder : {host.folders[0], host.folders[1]})
            data.write(folder.substr(data.path().size() + 1) + "/Skins/.keep", "");
    }

    // Installs into the first offered target; the names installed.
    Names install(int position = 0)
    {
        // The callback plays the install dialog: it notes the names and labels it was given, then
        // answers with the position. -1 stands for cancel.
        return runSkinInstallation(host,
                                   [&](const Names& names, const std::vector<InstallTarget>& targets)
                                   {
                                       asked = names;
                                       // A test may install more than once, so the labels of the
                                       // previous run must go first.
                                       offered.clear();
                                       for (const InstallTarget& target : targets)
                                           offered.push_back(target.label);
                                       return position;
                                   });
    }

    std::string userSkins() const { return host.folders[0] + "/Skins/"; }

    // Stays the first member, so the toolkit is ready before the other members and outlives them.
    wxInitializer toolkit;
    TempFolder archives;
    TempFolder data;
    FakeSkinHost host;
    Names asked;
    Names offered;
};

} // namespace

TEST_F(SkinArchives, FolderAndFlatLayoutsInstallTheirOneLevelOfFiles)
{
    // In the folder layout the skin takes the folder's name; in the flat one, with the files at
    // the root, it takes the archive's name without ".zip".
    host.paths = {makeZip(archives, "Blue.zip",
                          {{"Blue/", ""},
                           {"Blue/skin", "colour=1"},
                           {"Blue/back.png", "png"},
                           {"Blue/fonts/x.ttf", "deeper"}}),
                  makeZip(archives, "Flat.zip", {{"SKIN", "flat"}, {"dot.png", "d"}})};
    LogCapture log;
    EXPECT_EQ(install(), (Names{"Blue", "Flat"}));
    EXPECT_EQ(asked, (Names{"Blue", "Flat"}));
    EXPECT_EQ(offered, (Names{"Current user", "All users"}));
    EXPECT_EQ(readFile(userSkins() + "Blue/skin"), "colour=1");
    EXPECT_EQ(readFile(userSkins() + "Blue/back.png"), "png");
    EXPECT_FALSE(exists(userSkins() + "Blue/fonts")) << "sub-folders are not copied";
    // The deeper file must not turn up one level higher either.
    EXPECT_FALSE(exists(userSkins() + "Blue/x.ttf"));
    EXPECT_EQ(readFile(userSkins() + "Flat/skin"), "flat") << "\"SKIN\" is written \"skin\"";
    EXPECT_FALSE(exists(userSkins() + "Flat/SKIN"));
    // The number after "@" is the folder's index, 0 for the current user. Each skin gets its own
    // entry, while the closing message comes once for both.
    EXPECT_EQ(host.locations, (Names{"Blue@0", "Flat@0"}));
    EXPECT_EQ(host.messages, Names{"info:Skin files have been installed."});
    EXPECT_TRUE(log.contains("installed new skin: Blue"));
    EXPECT_TRUE(log.contains("installed new skin: Flat"));
}

// "Skin" in mixed case is refused although "skin" and "SKIN" are accepted. A "skin" at the root
// does not help when the archive begins with a folder that has none. One entry leading out with
// ".." is enough to refuse the whole archive, even beside a proper "skin".
TEST_F(SkinArchives, ArchivesWithoutAProperSkinAreRefusedByPathAndTheOthersGoOn)
{
    struct Case
    {
        const char* fileName;
        Entries entries;
    };
    const Case refused[] = {
        {"Lower.zip", {{"Skin", "x"}}},
        {"Beside.zip", {{"Folder/", ""}, {"Folder/readme", "r"}, {"skin", "root"}}},
        {"Up.zip", {{"../skin", "out"}}},
        {"UpFile.zip", {{"skin", "s"}, {"../x", "out"}}},
        {"Deep.zip", {{"../../escape/skin", "out"}}},
        {"NotZip.zip", {}},
    };
    host.paths.clear();
    // A row without entries becomes a plain text file with a zip name, to cover an archive that
    // cannot be opened.
    for (const Case& c : refused)
        host.paths.push_back(c.entries.empty() ? archives.write(c.fileName, "no archive")
                                               : makeZip(archives, c.fileName, c.entries));
    // Put last, to show that the refusals before it don't end the run. It holds two skin folders,
    // and only the first is installed.
    host.paths.push_back(makeZip(archives, "Two.zip", {{"A/skin", "a"}, {"B/skin", "b"}}));
    EXPECT_EQ(install(), Names{"A"});
    // One error for each refused archive and one closing message for the skin that was installed.
    // The errors come in the order of the paths, which the loop relies on.
    ASSERT_EQ(host.messages.size(), std::size(refused) + 1);
    for (size_t i = 0; i < std::size(refused); ++i)
        EXPECT_EQ(host.messages[i], "error:" + host.paths[i] + " is not a proper skin file");
    // The second skin, and places a ".." entry could have reached outside the skin's own folder,
    // must all be missing.
    EXPECT_FALSE(exists(userSkins() + "B"));
    EXPECT_FALSE(exists(host.folders[0] + "/skin"));
    EXPECT_FALSE(exists(host.folders[0] + "/x"));
    EXPECT_FALSE(exists(data.path() + "/escape"));
    EXPECT_FALSE(exists(userSkins() + "Lower"));
}

// Both archives give the name "Same", so it is reported once, and the file from the later archive
// in the list is the one left.
TEST_F(SkinArchives, OneNameTwiceInstallsTheLaterArchive)
{
    host.paths = {makeZip(archives, "first.zip", {{"Same/skin", "first"}}),
                  makeZip(archives, "second.zip", {{"Same/skin", "second"}})};
    EXPECT_EQ(install(), Names{"Same"});
    EXPECT_EQ(readFile(userSkins() + "Same/skin"), "second");
}

TEST_F(SkinArchives, TheChosenRadioPositionIsTheOfferedTargetsFolder)
{
    host.paths = {makeZip(archives, "Blue.zip", {{"Blue/skin", "b"}})};
    // With no folder for all users, only the current user's target remains in the offer.
    host.folders[1].clear();
    EXPECT_EQ(install(), Names{"Blue"});
    EXPECT_EQ(offered, Names{"Current user"});
    EXPECT_TRUE(exists(userSkins() + "Blue/skin"));

    // Without the per-user folder the one choice is the all-users folder.
    host.folders[1] = data.path() + "/all";
    // Now position 0 in the dialog means folder index 1. The location has to be recorded as "@1";
    // using the position as the index would give "@0" and point to the wrong folder.
    host.folders[0].clear();
    host.locations.clear();
    EXPECT_EQ(install(), Names{"Blue"});
    EXPECT_EQ(offered, Names{"All users"});
    EXPECT_TRUE(exists(data.path() + "/all/Skins/Blue/skin"));
    EXPECT_EQ(host.locations, Names{"Blue@1"});

    host.messages.clear();
    // Cancelling returns no names and shows no message at all, neither an error nor the closing
    // one.
    EXPECT_EQ(install(-1), Names{}) << "the install dialog cancelled";
    EXPECT_EQ(host.messages, Names{});
}

TEST_F(SkinArchives, ASkinThatCannotBeWrittenIsNamedAndNotCalledInstalled)
{
    host.paths = {makeZip(archives, "Blue.zip", {{"Blue/skin", "b"}})};
    // Even for root: "Skins" is a file, so no folder can be made in it.
    host.folders[0] = data.path() + "/blocked";
    // Making a folder below a regular file fails for every user, so the outcome does not depend on
    // the rights the test runs with.
    data.write("blocked/Skins", "a file");
    LogCapture log;
    EXPECT_EQ(install(), Names{});
    // The whole list is compared, so the message that the files were installed must not follow the
    // error.
    EXPECT_EQ(host.messages, Names{"error:The skin could not be installed: Blue"});
    EXPECT_EQ(host.locations, Names{});
    EXPECT_FALSE(log.contains("installed new skin: Blue"));
}

// Archives that inflate far beyond their size (zeros deflate a
// thousandfold): one file over the bound for a file, files over the bound
// for a skin, and a file whose headers declare 1000 bytes but inflate to
// 40 MiB. None is installed, nothing larger than the bound is written and
// no temporary is left; the message names the skin.
TEST_F(SkinArchives, ArchivesThatInflatePastTheBoundsAreRefused)
{
    struct Case
    {
        std::string name;
        std::string entries; // Python lines that write into the archive z
    };
    // Put into the script as a number, so Python works out 40 * 1048576 zeros for one file. The
    // five files of 30 MiB come to 150 MiB together.
    const std::string mib = std::to_string(1 << 20);
    const std::vector<Case> cases = {
        {"OneHuge", "z.writestr('OneHuge/skin', 's')\n"
                    "z.writestr('OneHuge/back.png', bytes(40 * " +
                        mib + "))\n"},
        {"ManyLarge", "z.writestr('ManyLarge/skin', 's')\n"
                      "for i in range(5): z.writestr('ManyLarge/part%d.png' % i, bytes(30 * " +
                          mib + "))\n"},
        {"Lying", "z.writestr('Lying/skin', 's')\n"
                  "z.writestr('Lying/back.png', bytes(40 * " +
                      mib + "))\n"},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        const std::string path = archives.path() + "/" + row.name + ".zip";
        std::string script = "import zipfile, struct\npath = '" + path +
                             "'\nz = zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED)\n" + row.entries +
                             "z.close()\n";
        // The search goes past the first entry, the "skin" file, to the second header of each
        // kind. The zip format keeps the uncompressed size at byte 22 of a local header and byte
        // 24 of a central one. Both are changed so that they agree with each other and only the
        // data gives the true size.
        if (row.name == "Lying")
            // The second entry's uncompressed size, local and central, says 1000.
            script += "data = bytearray(open(path, 'rb').read())\n"
                      "for sig, at in ((b'PK\\x03\\x04', 22), (b'PK\\x01\\x02', 24)):\n"
                      "    first = data.find(sig)\n"
                      "    second = data.find(sig, first + 4)\n"
                      "    struct.pack_into('<I', data, second + at, 1000)\n"
                      "open(path, 'wb').write(data)\n";
        const std::string scriptPath = archives.write(row.name + ".py", script);
        // Without the archive the checks below would mean nothing, so the test stops here.
        ASSERT_EQ(std::system(("python3 " + scriptPath).c_str()), 0);
        host.paths = {path};
        host.messages.clear();
        EXPECT_EQ(install(), Names{});
        EXPECT_EQ(host.messages, Names{"error:The skin is too large to be installed: " + row.name});
        const std::string folder = userSkins() + row.name;
        // A refusal may come before the folder is made. Going through a missing folder would
        // throw, so the row ends here.
        if (!exists(folder))
            continue;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
        {
            // Searching backwards from position 0 can match only there, so this asks whether the
            // name begins with a dot, the mark of a temporary.
            EXPECT_NE(entry.path().filename().string().rfind('.', 0), 0u)
                << "a temporary is left: " << entry.path();
            EXPECT_LE(entry.file_size(), kMaxSkinFileBytes) << entry.path();
        }
    }
    EXPECT_EQ(host.locations, Names{});
}

// Only the exact names "." and ".." are refused, so "..x" and "a.b" pass. Both kinds of slash are
// refused wherever they stand.
TEST(SkinNames, OnlyPlainPathComponentsPass)
{
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "/"})
        EXPECT_FALSE(isPlainPathComponent(bad)) << bad;
    // The length has to be given: built from the literal alone, the string would end at the zero
    // byte and be just "a".
    EXPECT_FALSE(isPlainPathComponent(std::string("a\0b", 3)));
    for (const char* good : {"Blue", "..x", "a.b", "skin"})
        EXPECT_TRUE(isPlainPathComponent(good)) << good;
}

} // namespace zentor::test
