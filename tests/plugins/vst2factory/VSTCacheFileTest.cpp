/*
 * Checks the text forms of the VST cache in both directions: cache lines are parsed into entries
 * and entries formatted back, and the same is done for the lines of the file lists. Tables of
 * literal lines fix which inputs are accepted and what each field becomes. Round trips then use
 * texts full of separators, percent signs and line breaks, which must survive the escaping
 * unchanged.
 */
#include "plugins/vst2/VSTCacheFile.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zentor::test
{
namespace
{

// One line and what parsing it must give. In a row that is not accepted the remaining values are
// fillers and are not compared.
struct LineCase
{
    const char* line;
    bool accepted;
    const char* libraryPath;
    bool isSynth;
    uint32_t hasIOConfig;
    int32_t numIns;
    int32_t numOuts;
};

// Seven fields are too few and eight are enough. The configuration counts only when the ninth
// field is "1" and both numbers follow it: a line ending in "1;1" is accepted but reads as having
// none. A number is read up to its first other character, so "12abc" gives 12.
TEST(VSTCacheFile, CacheLinesReadFieldByField)
{
    const LineCase cases[] = {
        {"/p/x.so;x;Name;Vendor;;12;code;1;1;-1;-1;", true, "/p/x.so", true, 1, -1, -1},
        {"/p/x.so;x;Name;Vendor;;12_2_6;code;0;1;2;6;", true, "/p/x.so", false, 1, 2, 6},
        // A ninth field other than "1" gives no configuration.
        {"/p/x.so;x;Name;Vendor;;12;code;0;2;5;6;", true, "/p/x.so", false, 0, 0, 0},
        // The line ends after the eighth field.
        {"/p/x.so;x;Name;Vendor;;12;code;1", true, "/p/x.so", true, 0, 0, 0},
        {"/p/x.so;x;Name;Vendor;;12;code;1;1", true, "/p/x.so", true, 0, 0, 0},
        {"/p/x.so;x;Name;Vendor;;12;code;1;1;12abc;-3", true, "/p/x.so", true, 1, 12, -3},
        // Escapes turn back; any other "%" stays as it was written.
        {"/p/a%3Bb%2Cc%7Cd%25e%0Af%0D.so;x;N;V;;1;c;0;0;0;0;", true, "/p/a;b,c|d%e\nf\r.so", false, 0, 0, 0},
        {"/p/%41%temp%%3b.so;x;N;V;;1;c;0;0;0;0;", true, "/p/%41%temp%;.so", false, 0, 0, 0},
        {"", false, "", false, 0, 0, 0},
        {"/p/x.so;x;Name;Vendor;;12", false, "", false, 0, 0, 0},
        {"/p/x.so;x;Name;Vendor;;12;code", false, "", false, 0, 0, 0},
    };
    for (const LineCase& entry : cases)
    {
        SCOPED_TRACE(entry.line);
        VSTCacheEntry read;
        ASSERT_EQ(parseCacheLine(entry.line, read), entry.accepted);
        if (!entry.accepted)
            continue;
        EXPECT_EQ(read.libraryPath, entry.libraryPath);
        EXPECT_EQ(read.isSynth, entry.isSynth);
        EXPECT_EQ(read.hasIOConfig, entry.hasIOConfig);
        EXPECT_EQ(read.numIns, entry.numIns);
        EXPECT_EQ(read.numOuts, entry.numOuts);
    }
}

TEST(VSTCacheFile, AnEntryWrittenReadsBackWhole)
{
    // Nearly every text field holds a character with a meaning of its own in the line, so a field
    // written without escaping would shift the ones after it.
    VSTCacheEntry entry;
    entry.libraryPath = "/vst/odd;name,with|all%of\nthem.so";
    entry.fileName = "odd;name,with|all%of\nthem";
    entry.pluginName = "Name; 100%";
    entry.vendor = "Vendor, Inc|";
    entry.subFolder = "a\rb";
    entry.identifier = "-12_1_2";
    entry.idCode = "_%;,";
    entry.isSynth = true;
    entry.hasIOConfig = 1;
    entry.numIns = 1;
    entry.numOuts = 2;
    const std::string line = formatCacheLine(entry);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    // Each of the eleven fields ends in one semicolon. A higher count would mean that a semicolon
    // inside a text was written as it is.
    EXPECT_EQ(std::count(line.begin(), line.end(), ';'), 11);
    VSTCacheEntry read;
    ASSERT_TRUE(parseCacheLine(line, read));
    EXPECT_EQ(read, entry);

    // The sub-folder is left unset and still takes its place as an empty field between two
    // semicolons. The configuration fields left unset are written as zeros.
    VSTCacheEntry plain;
    plain.libraryPath = "/vst/x.so";
    plain.fileName = "x";
    plain.pluginName = "X";
    plain.vendor = "V";
    plain.identifier = "12";
    plain.idCode = "abcd";
    EXPECT_EQ(formatCacheLine(plain), "/vst/x.so;x;X;V;;12;abcd;0;0;0;0;");
}

TEST(VSTCacheFile, FileListLinesSplitAtTheirSeparator)
{
    std::string path, size, time;
    ASSERT_TRUE(parseFileListLine("/vst/x.so|123|456", '|', path, size, time));
    EXPECT_EQ(path + " " + size + " " + time, "/vst/x.so 123 456");
    // Text after the third part is ignored, while a missing or empty third part below refuses the
    // line.
    ASSERT_TRUE(parseFileListLine("/vst/x.so,1,2,extra", ',', path, size, time));
    EXPECT_EQ(path + " " + size + " " + time, "/vst/x.so 1 2");
    EXPECT_FALSE(parseFileListLine("/vst/x.so|123", '|', path, size, time));
    EXPECT_FALSE(parseFileListLine("/vst/x.so|123|", '|', path, size, time));
    EXPECT_FALSE(parseFileListLine("/vst/x.so||", ',', path, size, time));

    // The path holds both separators and a "%d" that is no escape, so it must come back the same
    // whichever separator the list uses.
    const std::string odd = "/vst/a,b|c%d.so";
    for (char separator : {',', '|'})
    {
        const std::string line = formatFileListLine(odd, "-5", "7", separator);
        ASSERT_TRUE(parseFileListLine(line, separator, path, size, time)) << line;
        EXPECT_EQ(path, odd);
        EXPECT_EQ(size, "-5");
        EXPECT_EQ(time, "7");
    }
}

} // namespace
} // namespace zentor::test
