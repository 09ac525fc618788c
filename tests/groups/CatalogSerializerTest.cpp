/*
 * Checks that the catalog serializer writes group catalogs as XML, reads them back from a file or
 * over HTTP, and compares two lists of entries. A shared fixture supplies temporary settings, a
 * ParserLibrary and a scratch folder; the tests put catalogs there, built as text or from entries,
 * and read them again. Reading appends to the caller's vector and reports failure by a
 * CatalogException, whose text is part of what is tested. Writing to a path the serializer refuses
 * returns false instead. The network tests run against small servers started by the test itself.
 */
#include "support/LocalServers.h"

#include "foundation/Prefs.h"
#include "serialization/CatalogSerializer.h"
#include "serialization/ParserLibrary.h"
#include "support/BuildPaths.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/TempSettings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

namespace zentor::test
{
namespace
{

// GoogleTest builds a new fixture for each test, so files and settings made in one test are not
// there in the next.
class CatalogTest : public ::testing::Test
{
protected:
    CatalogTest()
    {
        // Runs after the members are built, so these values go in while settings already exists.
        // The base folder is the source tree, whose layouts folder holds the Catalog.xsd used
        // below.
        Prefs::writeString("Application.baseDir_x64", TRUNEL_SOURCE_DIR);
        Prefs::writeInt("Network.connectTimeout", 2);
        Prefs::writeInt("Network.lowSpeedTime", 2);
    }

    // Writes to the same file name at each call, so a second call in one test replaces the first
    // text. The vector starts empty, which makes its size the count of this one document; an
    // exception from the reader passes through to the test.
    std::vector<CatalogEntry> readText(const std::string& text)
    {
        const std::string path = folder.write("catalog.xml", text);
        std::vector<CatalogEntry> entries;
        CatalogSerializer().readCatalogFile(path, entries);
        return entries;
    }

    static std::string catalogOf(const std::string& entryLines)
    {
        return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
               "<Catalog xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
               "xsi:noNamespaceSchemaLocation='Catalog.xsd'>\n" +
               entryLines + "</Catalog>\n";
    }

    // Both versions go into the attributes unescaped, so they must not hold a double quote, an
    // ampersand or a less-than sign.
    static std::string entryLine(const std::string& version, const std::string& trunelVersion)
    {
        return "<CatalogEntry type=\"t\" name=\"n\" author=\"a\" url=\"u.tgrp\" version=\"" + version +
               "\" trunelVersion=\"" + trunelVersion + "\"/>\n";
    }

    // Members are destroyed in reverse order: the folder goes first and the settings last.
    TempSettings settings;
    ParserLibrary parserLibrary;
    TempFolder folder;
};

// Makes an entry without any file behind it. Name and URL are derived from the type, and the
// Trunel version is fixed at 1.0, so entries of one type differ just in their version.
CatalogEntry entry(const std::string& type, uint32_t major, uint32_t minor)
{
    return CatalogEntry("name " + type, type, "", "", "someone", type + ".tgrp", "", major, minor, 1, 0);
}

TEST_F(CatalogTest, WrittenCatalogReadsBackWholeAndPassesTheSchema)
{
    // The first entry fills each field with something that could get lost: markup characters, a
    // comma in the URL, a minor version of 10. Its display path holds a backslash and a t, not a
    // tab, which an XML parser would turn into a space inside an attribute. The second entry
    // leaves the optional texts empty.
    const std::vector<CatalogEntry> written = {
        CatalogEntry("Bass <&\"'>", "com.x.bass", "Deep & low", "me@x.org", "Me", "/g/bass,1.tgrp",
                     "Synth\\tBass", 2, 10, 0, 9754),
        CatalogEntry("Lead", "com.x.lead", "", "", "", "lead.tgrp", "", 1, 0, 1, 0)};
    // Space, #, ? and %41 have a meaning in a URL. If the path were taken for one, the name would
    // end at the # or %41 would become A, and the file would not be found.
    const std::string path = folder.path() + "/out put#1?%41.xml";
    CatalogSerializer().writeCatalog(written, path);

    std::vector<CatalogEntry> read;
    CatalogSerializer().readCatalogFile(path, read);
    // Fatal on purpose: the loop indexes written with positions of read, which is valid just while
    // both have two entries.
    ASSERT_EQ(read.size(), 2u);
    for (size_t index = 0; index < read.size(); ++index)
    {
        const CatalogEntry& a = written[index];
        const CatalogEntry& b = read[index];
        EXPECT_EQ(a.name(), b.name());
        EXPECT_EQ(a.type(), b.type());
        EXPECT_EQ(a.description(), b.description());
        EXPECT_EQ(a.email(), b.email());
        EXPECT_EQ(a.author(), b.author());
        EXPECT_EQ(a.url(), b.url());
        EXPECT_EQ(a.displayPath(), b.displayPath());
        uint32_t majorA, minorA, majorB, minorB;
        a.version(majorA, minorA);
        b.version(majorB, minorB);
        EXPECT_EQ(std::make_pair(majorA, minorA), std::make_pair(majorB, minorB));
        a.trunelVersion(majorA, minorA);
        b.trunelVersion(majorB, minorB);
        EXPECT_EQ(std::make_pair(majorA, minorA), std::make_pair(majorB, minorB));
    }
    // The quotes keep the shell from splitting the path at its space or expanding the question
    // mark. The output is thrown away, so a missing xmllint shows up in the same way as a schema
    // error, as a status other than 0.
    const std::string command =
        "xmllint --noout --schema " TRUNEL_SOURCE_DIR "/layouts/Catalog.xsd '" + path + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST_F(CatalogTest, WriterEscapesFourCharactersAndEndsLinesWithCarriageReturns)
{
    std::string escaped;
    CatalogSerializer::escapeXML(escaped, "<&\"'>");
    // The apostrophe stays as it is: attribute values are written between double quotes, where it
    // needs no escape.
    EXPECT_EQ(escaped, "&lt;&amp;&quot;'&gt;");

    const std::string path = folder.path() + "/one.xml";
    CatalogSerializer().writeCatalog({CatalogEntry("<&\"", "t", "<&\"'", "", "", "u", "", 1, 0, 1, 0)}, path);
    const std::string text = readFile(path);
    EXPECT_NE(text.find(" name=\"&lt;&amp;&quot;\""), std::string::npos) << text;
    EXPECT_NE(text.find(">&lt;&amp;&quot;'</CatalogEntry>\r\n"), std::string::npos) << text;

    // Writing an empty list over the file from above must replace it whole and still give a
    // complete document, not an empty file.
    CatalogSerializer().writeCatalog({}, path);
    EXPECT_EQ(readFile(path), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                              "<Catalog xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                              "xsi:noNamespaceSchemaLocation='Catalog.xsd'>\r\n"
                              "</Catalog>\r\n");
}

TEST_F(CatalogTest, VersionsReadAsNumbers)
{
    struct Case
    {
        const char* version;
        const char* trunelVersion;
        uint32_t major, minor, trunelMajor, trunelMinor;
    };
    // Without a dot the text is not read at all and a default applies: "2" gives 1.0 and, for the
    // Trunel version, "3" gives 0.9. With a dot each side is a number of its own, so "1.05" is 1
    // and 5, the same as 1.5. A side without digits counts as 0, as in ".7" and "a.b"; leading
    // space and trailing letters are ignored, so " 3.4x" is 3.4.
    const Case cases[] = {
        {"2", "3", 1, 0, 0, 9},    {"2.0", "0.9754", 2, 0, 0, 9754}, {"1.05", "1.0", 1, 5, 1, 0},
        {".7", "1.2", 0, 7, 1, 2}, {"a.b", "x", 0, 0, 0, 9},         {" 3.4x", "1.1", 3, 4, 1, 1},
    };
    for (const Case& c : cases)
    {
        const std::vector<CatalogEntry> read = readText(catalogOf(entryLine(c.version, c.trunelVersion)));
        ASSERT_EQ(read.size(), 1u) << c.version;
        uint32_t major, minor;
        read[0].version(major, minor);
        EXPECT_EQ(major, c.major) << c.version;
        EXPECT_EQ(minor, c.minor) << c.version;
        read[0].trunelVersion(major, minor);
        EXPECT_EQ(major, c.trunelMajor) << c.trunelVersion;
        EXPECT_EQ(minor, c.trunelMinor) << c.trunelVersion;
    }
}

// Two reads of a file with two entries into the same vector give four, so a caller that wants a
// fresh list has to clear it first.
TEST_F(CatalogTest, ReadingAppendsAndAMissingRequiredAttributeFailsWithItsPosition)
{
    const std::string path =
        folder.write("twice.xml", catalogOf(entryLine("1.0", "1.0") + entryLine("1.1", "1.0")));
    std::vector<CatalogEntry> entries;
    CatalogSerializer().readCatalogFile(path, entries);
    CatalogSerializer().readCatalogFile(path, entries);
    EXPECT_EQ(entries.size(), 4u);

    // This entry has no author; its other attributes are those of a valid one.
    const std::string bad = folder.write(
        "bad.xml",
        catalogOf("<CatalogEntry type=\"t\" name=\"n\" url=\"u\" version=\"1.0\" trunelVersion=\"1.0\"/>\n"));
    try
    {
        CatalogSerializer().readCatalogFile(bad, entries);
        FAIL() << "no exception";
    }
    catch (const CatalogException& exception)
    {
        const std::string text = exception.what();
        // Searching backwards from position 0 can match just at the start, so this tests a prefix
        // and leaves the parser's own wording open.
        EXPECT_EQ(text.rfind("Unable to parse file://" + bad + "\n", 0), 0u) << text;
        EXPECT_NE(text.find("\nLine: 3 Col: "), std::string::npos) << text;
    }
    // The failed read has neither added to the four earlier entries nor cleared them.
    EXPECT_EQ(entries.size(), 4u);
}

// Ten thousand entries (about 1.5 MB, under the download bound) all come
// back in their order.
TEST_F(CatalogTest, TenThousandEntriesReadBackInOrder)
{
    std::string lines;
    for (int i = 0; i < 10000; ++i)
        lines += "<CatalogEntry type=\"type." + std::to_string(i) + "\" name=\"group " + std::to_string(i) +
                 "\" author=\"a\" url=\"u.tgrp\" version=\"1." + std::to_string(i % 100) +
                 "\" trunelVersion=\"1.0\">A description of the group, of a usual length.</CatalogEntry>\n";
    const std::vector<CatalogEntry> entries = readText(catalogOf(lines));
    ASSERT_EQ(entries.size(), 10000u);
    for (int i : {0, 1, 4999, 9999})
    {
        EXPECT_EQ(entries[size_t(i)].type(), "type." + std::to_string(i));
        EXPECT_EQ(entries[size_t(i)].name(), "group " + std::to_string(i));
    }
}

// A FIFO under the catalog's name is refused at once, not waited on, and
// stays a FIFO.
TEST_F(CatalogTest, AFifoIsRefusedWithoutWaiting)
{
    // Opening a FIFO normally blocks until the other end is opened too. Nobody does that here, so
    // a plain open would hang the test.
    const std::string path = folder.path() + "/groups.cache";
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    std::vector<CatalogEntry> entries;
    try
    {
        CatalogSerializer().readCatalogFile(path, entries);
        FAIL() << "no exception";
    }
    catch (const CatalogException& exception)
    {
        EXPECT_EQ(std::string(exception.what()),
                  "Unable to load " + path + "\n" + path + " is no regular file");
    }
    // The writer reports the refusal by its return value, where the reader throws.
    EXPECT_FALSE(CatalogSerializer().writeCatalog({entry("t", 1, 0)}, path));
    struct stat status;
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

TEST_F(CatalogTest, ComparingFindsUpdatesAndNewGroupsByType)
{
    struct Case
    {
        uint32_t offeredMajor, offeredMinor;
        size_t updates, newGroups;
    };
    // Versions compare as numbers: 1.10 is newer than 1.9, though as text it would sort before it.
    const Case cases[] = {{1, 10, 1, 0}, {1, 9, 0, 0}, {1, 8, 0, 0}, {2, 0, 1, 0}};
    // The type is installed twice. The offered 1.8 is newer than 0.1 but older than 1.9, and it
    // gives no update: the newest installed copy decides.
    const std::vector<CatalogEntry> installed = {entry("a", 1, 9), entry("a", 0, 1)};
    for (const Case& c : cases)
    {
        std::vector<CatalogEntry> updates, newGroups;
        CatalogSerializer::compareCatalogs(installed, {entry("a", c.offeredMajor, c.offeredMinor)}, updates,
                                           newGroups);
        EXPECT_EQ(updates.size(), c.updates) << c.offeredMajor << "." << c.offeredMinor;
        EXPECT_EQ(newGroups.size(), c.newGroups) << c.offeredMajor << "." << c.offeredMinor;
    }
    // Both calls share these vectors, and results are appended: the first call finds a and b new,
    // the second adds b once more, which makes three.
    std::vector<CatalogEntry> updates, newGroups;
    CatalogSerializer::compareCatalogs({}, {entry("a", 1, 0), entry("b", 1, 0)}, updates, newGroups);
    CatalogSerializer::compareCatalogs(installed, {entry("b", 1, 0)}, updates, newGroups);
    EXPECT_TRUE(updates.empty());
    ASSERT_EQ(newGroups.size(), 3u);
    EXPECT_EQ(newGroups[2].type(), "b");
}

TEST_F(CatalogTest, LocalServerGivesItsCatalogAndFailuresThrow)
{
    folder.write("site/catalog.xml", catalogOf(entryLine("1.2", "1.0")));
    HttpFolderServer server(folder.path() + "/site");
    ASSERT_TRUE(server.running());

    std::vector<CatalogEntry> entries;
    CatalogSerializer().readCatalog(server.url("catalog.xml"), entries, true);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].url(), "u.tgrp");

    const std::string missing = server.url("missing.xml");
    try
    {
        CatalogSerializer().readCatalog(missing, entries, false);
        FAIL() << "no exception for a 404 page";
    }
    catch (const CatalogException& exception)
    {
        // An error page is no catalog: refused by its status.
        EXPECT_EQ(std::string(exception.what()).rfind("Unable to load " + missing + "\nHTTP status 404", 0),
                  0u)
            << exception.what();
    }

    // The port is closed now, so the connection is refused; libcurl's code 7 stands for a failed
    // connect.
    server.stop();
    LogCapture log;
    EXPECT_THROW(CatalogSerializer().readCatalog(server.url("catalog.xml"), entries, false),
                 CatalogException);
    EXPECT_TRUE(log.contains("CURLCode: 7")) << log.text();
    EXPECT_EQ(entries.size(), 1u);
}

TEST_F(CatalogTest, NoEntityOrLocalAddressIsFetched)
{
    SilentListener listener;
    const std::string target = "http://127.0.0.1:" + std::to_string(listener.port()) + "/x";
    const std::string document = "<?xml version=\"1.0\"?>\n<!DOCTYPE Catalog [<!ENTITY remote SYSTEM \"" +
                                 target +
                                 "\">]>\n<Catalog><CatalogEntry type=\"t\" name=\"n\" author=\"a\" url=\"u\" "
                                 "version=\"1.0\" trunelVersion=\"1.0\">&remote;</CatalogEntry></Catalog>\n";
    // Whether the document is read or refused does not matter here. The test asks just whether the
    // entity's address was contacted.
    try
    {
        readText(document);
    }
    catch (const CatalogException&)
    {
    }
    EXPECT_FALSE(listener.wasContacted());

    // A valid catalog, so that the two failures below come from the address and not from the
    // content.
    const std::string local = folder.write("local.xml", catalogOf(entryLine("1.0", "1.0")));
    std::vector<CatalogEntry> entries;
    LogCapture log;
    EXPECT_THROW(CatalogSerializer().readCatalog("file://" + local, entries, false), CatalogException);
    EXPECT_THROW(CatalogSerializer().readCatalog("file://" + local + "?x=http://", entries, false),
                 CatalogException);
    EXPECT_TRUE(entries.empty());
    EXPECT_TRUE(log.contains("CURLCode: 1")) << log.text();
}

} // namespace
} // namespace zentor::test
