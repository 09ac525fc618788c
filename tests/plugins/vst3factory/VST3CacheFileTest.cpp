/*
 * Pins down the text of the two cache files one line at a time: class records, whose fields end in
 * ";", and file stamps, whose pieces are parted by "|". Formatting is compared with literal text
 * and parsing with tables of whole, short and damaged lines. A round trip through the escapes ties
 * the two directions together. No file is read or written.
 */
#include "plugins/vst3/VST3CacheFile.h"

#include <gtest/gtest.h>

namespace zentor::test
{
namespace
{

// The arguments are the bus flag and the two counts; the other fields are fixed so that the
// expected lines differ at their end alone.
VST3ClassRecord record(uint32_t bus, int32_t ins, int32_t outs)
{
    VST3ClassRecord made;
    made.libraryPath = "/v/A.vst3/Contents/x86_64-linux/A.so";
    made.className = "Name";
    made.vendor = "Vendor";
    made.classId = "{00000000-0000-0000-0000-000000000001}";
    made.isInstrument = 1;
    made.simpleMode = 1;
    made.hasBusConfig = bus;
    made.inputCount = ins;
    made.outputCount = outs;
    return made;
}

TEST(VST3CacheFile, ARecordLineHoldsNineFieldsEachEndingInASemicolon)
{
    // The counts are written even when the bus flag is 0, so the line keeps its nine fields.
    EXPECT_EQ(
        formatVST3RecordLine(record(0, 0, 0)),
        "/v/A.vst3/Contents/x86_64-linux/A.so;Name;Vendor;{00000000-0000-0000-0000-000000000001};1;1;0;0;0;");
    // A count of -1 is written as it is, with its sign.
    EXPECT_EQ(formatVST3RecordLine(record(1, -1, -1)),
              "/v/A.vst3/Contents/x86_64-linux/"
              "A.so;Name;Vendor;{00000000-0000-0000-0000-000000000001};1;1;1;-1;-1;");
}

TEST(VST3CacheFile, RecordLinesReadAsTheyWereWrittenAndDamagedOnesAreSkippedOrReadAsZero)
{
    struct Case
    {
        const char* line;
        bool taken;
        int32_t instrument, simple;
        uint32_t bus;
        int32_t ins, outs;
    } cases[] = {
        {"p;n;v;c;1;1;1;2;4;", true, 1, 1, 1, 2, 4},
        {"p;n;v;c;0;1;1;-1;-1;", true, 0, 1, 1, -1, -1},
        // Six fields: no bus configuration.
        {"p;n;v;c;1;0;", true, 1, 0, 0, 0, 0},
        // Field 7 other than exactly "1".
        {"p;n;v;c;1;0;01;2;4;", true, 1, 0, 0, 0, 0},
        {"p;n;v;c;1;0;1", true, 1, 0, 0, 0, 0},
        // Field 5 without a ";" after it is read again as field 6.
        {"p;n;v;c;1", true, 1, 1, 0, 0, 0},
        {"p;n;v;c;", true, 0, 0, 0, 0, 0},
        // Numbers: leading digits after blanks and sign; none read 0.
        {"p;n;v;c; 7x;abc;1;-3z;;", true, 7, 0, 1, -3, 0},
        // The bus counts up to the end of the line; as field 5, field 8
        // without a ";" after it is read again as field 9.
        {"p;n;v;c;0;0;1;5", true, 0, 0, 1, 5, 5},
        // Only three ";".
        {"p;n;v;c", false, 0, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0, 0},
    };
    // A fresh record for each case, so a value cannot be left over from the line before.
    for (const Case& c : cases)
    {
        VST3ClassRecord read;
        // A marker: a refused line must leave the caller's record untouched.
        read.className = "before";
        ASSERT_EQ(parseVST3RecordLine(c.line, read), c.taken) << c.line;
        if (!c.taken)
        {
            EXPECT_EQ(read.className, "before");
            continue;
        }
        EXPECT_EQ(read.libraryPath, "p");
        EXPECT_EQ(read.className, "n");
        EXPECT_EQ(read.vendor, "v");
        EXPECT_EQ(read.classId, "c");
        EXPECT_EQ(read.isInstrument, c.instrument) << c.line;
        EXPECT_EQ(read.simpleMode, c.simple) << c.line;
        EXPECT_EQ(read.hasBusConfig, c.bus) << c.line;
        EXPECT_EQ(read.inputCount, c.ins) << c.line;
        EXPECT_EQ(read.outputCount, c.outs) << c.line;
    }
}

TEST(VST3CacheFile, FieldsWithSeparatorsOrLineEndsAreEscapedAndReadBack)
{
    VST3ClassRecord odd = record(1, 2, 4);
    odd.libraryPath = "/v/a;b|c.vst3";
    odd.className = "50% wet;\r\ndry";
    odd.vendor = "A|B, C";
    const std::string line = formatVST3RecordLine(odd);
    // The separators, the line ends and "%" itself become "%" and two digits, so ";" turns into
    // "%3B"; the comma and blanks stay. The comparison stops at "{", where the class id starts.
    EXPECT_EQ(line.substr(0, line.find("{")), "/v/a%3Bb%7Cc.vst3;50%25 wet%3B%0D%0Adry;A%7CB, C;");
    VST3ClassRecord read;
    ASSERT_TRUE(parseVST3RecordLine(line, read));
    EXPECT_EQ(read, odd);

    // A line written without escapes keeps every other "%".
    ASSERT_TRUE(parseVST3RecordLine("/v/100%.vst3;%41 %2C%;V;c;0;0;", read));
    // Decoding is limited to the codes the writer makes. "%41" and "%2C" stay as they are although
    // they would be valid codes elsewhere, so paths from unescaped lines survive.
    EXPECT_EQ(read.libraryPath, "/v/100%.vst3");
    EXPECT_EQ(read.className, "%41 %2C%");

    const VST3FileStamp stamp{"12", "34"};
    // Without the escape the "|" in the path would end it at "/v/x" and push "y%.so" into the
    // size.
    EXPECT_EQ(formatVST3FileListLine("/v/x|y%.so", stamp), "/v/x%7Cy%25.so|12|34");
    std::string path;
    VST3FileStamp readStamp;
    ASSERT_TRUE(parseVST3FileListLine("/v/x%7Cy%25.so|12|34", path, readStamp));
    EXPECT_EQ(path, "/v/x|y%.so");
}

TEST(VST3CacheFile, FileListLinesNeedThreePiecesAndKeepEmptyOnes)
{
    // What counts is the number of pieces, not their content: "/a.so|10|" has three, the last one
    // empty, and is taken; "/a.so|10" has two and is refused. Pieces after the third are ignored.
    struct Case
    {
        const char* line;
        bool taken;
        const char* path;
        const char* size;
        const char* time;
    } cases[] = {
        {"/a.so|10|20", true, "/a.so", "10", "20"},
        {"/a.so||20", true, "/a.so", "", "20"},
        {"/a.so|10|", true, "/a.so", "10", ""},
        {"/a.so|10|20|more|pieces", true, "/a.so", "10", "20"},
        {"/a.so|10", false, "", "", ""},
        {"/a.so", false, "", "", ""},
        {"", false, "", "", ""},
    };
    for (const Case& c : cases)
    {
        std::string path;
        VST3FileStamp stamp;
        ASSERT_EQ(parseVST3FileListLine(c.line, path, stamp), c.taken) << c.line;
        // For refused lines the empty texts in the table are fillers and are not compared.
        if (!c.taken)
            continue;
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(stamp.sizeText, c.size);
        EXPECT_EQ(stamp.timeText, c.time);
    }
}

} // namespace
} // namespace zentor::test
