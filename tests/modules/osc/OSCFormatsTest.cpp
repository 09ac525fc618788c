// The number formats that user (and network) text may set: which are taken,
// what taken ones give, the one log line of each refused change, and the
// string lists.

#include "modules/osc/OSCFormats.h"
#include "RecordingOSCServices.h"
#include "modules/osc/OSCCreator.h"
#include "modules/osc/OSCExtractor.h"
#include "support/LogCapture.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

using Kind = NumberFormatKind;
using Use = NumberFormatUse;

// Asks isSafeNumberFormat about each text twice, once for scanning and once for printing, because
// the answers can differ: "%-+ #012.3f" carries flags and a precision and is taken for printing
// only. The rows also fix the limits from both sides, with width 64 taken and 65 refused,
// precision 32 taken and 33 refused.
TEST(OSCFormats, OnlyOneConversionOfTheKindIsTaken)
{
    const struct
    {
        const char* format;
        // The conversion has to fit the kind: "%d" is refused as Float and "%f" as Integer, though
        // each is taken for its own kind.
        Kind kind;
        bool scan;
        bool print;
    } cases[] = {
        {"%f", Kind::Float, true, true},
        {"v=%f", Kind::Float, true, true},
        {"%e %%", Kind::Float, true, true},
        {"%%%.3f", Kind::Float, true, true},
        {"%64g", Kind::Float, true, true},
        {"%.32a", Kind::Float, true, true},
        {"%-+ #012.3f", Kind::Float, false, true},
        {"n=%d", Kind::Integer, true, true},
        {"%i", Kind::Integer, true, true},
        // Refused everywhere.
        {"%n", Kind::Integer, false, false},
        {"%s", Kind::Float, false, false},
        {"%c", Kind::Integer, false, false},
        {"%[a]", Kind::Float, false, false},
        {"%f%f", Kind::Float, false, false},
        {"%*d", Kind::Integer, false, false},
        {"%100000f", Kind::Float, false, false},
        {"%65f", Kind::Float, false, false},
        {"%.33f", Kind::Float, false, false},
        {"%lf", Kind::Float, false, false},
        {"%hd", Kind::Integer, false, false},
        {"%1$f", Kind::Float, false, false},
        {"x", Kind::Float, false, false},
        {"", Kind::Float, false, false},
        {"%", Kind::Float, false, false},
        {"%d", Kind::Float, false, false},
        {"%f", Kind::Integer, false, false},
        {"%%", Kind::Integer, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(isSafeNumberFormat(c.format, c.kind, Use::Scan), c.scan);
        EXPECT_EQ(isSafeNumberFormat(c.format, c.kind, Use::Print), c.print);
    }
    // The length of 5 keeps the zero byte and the "%n" behind it in the string. Built without a
    // length, the string would end at "%f", which is a taken format.
    EXPECT_FALSE(isSafeNumberFormat(std::string("%f\0%n", 5), Kind::Float, Use::Print));
}

TEST(OSCFormats, TakenFormatsScanAndPrintAsTheCLibraryDoes)
{
    EXPECT_EQ(scanFloatWith("v=%f", "v=0.25"), 0.25f);
    // The literal "v=" does not match the input, so nothing is converted and the result is 0.
    EXPECT_EQ(scanFloatWith("v=%f", "w=1"), 0.0f);
    // Scanning ends at the first character that cannot belong to the number, so the "x" does no
    // harm.
    EXPECT_EQ(scanIntegerWith("%d", "-12x"), -12);
    // Unlike "%d", "%i" reads the base from the prefix: 0x10 is 16.
    EXPECT_EQ(scanIntegerWith("%i", "0x10"), 16);
    char text[16];
    // "%%" prints one percent sign, then 1.23456 is rounded to three places.
    printFloatWith("%%%.3f", 1.23456, text, sizeof text);
    EXPECT_STREQ(text, "%1.235");
    // "1.000000" has 8 characters, so width 64 puts 56 blanks before it. The 16-byte buffer holds
    // 15 of those blanks and the terminator, and no digit.
    printFloatWith("%64f", 1.0, text, sizeof text);
    EXPECT_EQ(std::string(text), std::string(15, ' ')) << "cut to the buffer, terminated";
    printIntegerWith("n=%d", -2, text, sizeof text);
    EXPECT_STREQ(text, "n=-2");
}

// Blanks are dropped only at the two ends of the whole text, so "green " keeps its own. A
// separator at the end adds no piece, while two in a row give an empty one, and an empty text
// still gives a list of one empty string.
TEST(OSCFormats, StringListsKeepInnerBlanksAndEmptyPieces)
{
    const struct
    {
        const char* text;
        std::vector<std::string> list;
    } cases[] = {
        {"a;b;c", {"a", "b", "c"}},
        {"a; b", {"a", " b"}},
        {"a;;b", {"a", "", "b"}},
        {" red;green ;blue ", {"red", "green ", "blue"}},
        {"a;b;", {"a", "b"}},
        {"", {""}},
        {"   ", {""}},
    };
    for (const auto& c : cases)
    {
        // The old entry must be gone afterwards: the list is replaced, not extended.
        std::vector<std::string> list{"stale"};
        buildStringList(c.text, list);
        EXPECT_EQ(list, c.list) << '"' << c.text << '"';
    }
}

// Adds at most one per log message, so the result is the number of lines about value 1.
size_t refusalLines(const LogCapture& log)
{
    size_t lines = 0;
    for (const std::string& message : log.messages())
        lines += message.find("format of value 1 refused") != std::string::npos;
    return lines;
}

TEST(OSCFormats, EachRefusedChangeLogsOneLineInBothModules)
{
    RecordingOSCServices services;
    // Declared after the services and therefore destroyed before them.
    InstalledOSCServices installed(services);
    const char* refused[] = {"%n", "%s", "%f%f", "%*d", "%100000f", "%lf", "x"};
    const struct
    {
        const char* type;
        // The ids differ because the extractor has its trigger option at 1, which moves the type
        // and value of its first parameter to 2 and 3; the creator has them at 1 and 2.
        int32_t typeId;
        int32_t valueId;
        int typeValue;
    } modules[] = {
        {"com.zentor.OSCExtractor2_1", 2, 3, OSCExtractor2::FloatFormat},
        {"com.zentor.OSCCreator2_1", 1, 2, OSCCreator2::FloatFormat},
    };
    for (const auto& m : modules)
    {
        SCOPED_TRACE(m.type);
        ModuleBench bench(44100, 64);
        Trunel& module = bench.create(m.type);
        // The type is chosen before any text is set, so the texts are judged as float formats. The
        // capture begins only after this step.
        bench.setParameter(m.typeId, m.typeValue);
        LogCapture log;
        for (const char* format : refused)
        {
            bench.setParameterText(m.valueId, format);
            // The same text again is no change.
            bench.setParameterText(m.valueId, format);
        }
        // Seven texts, each set twice, make 14 calls but only 7 lines.
        EXPECT_EQ(refusalLines(log), std::size(refused));
        // A taken format adds no line, so the count stays where it was.
        bench.setParameterText(m.valueId, "%%%.3f");
        EXPECT_EQ(refusalLines(log), std::size(refused));
        // Each row creates one of the two types, so one cast gives a pointer and the other gives
        // null; the null one decides which module is asked below.
        auto* extractor = dynamic_cast<OSCExtractor2*>(&module);
        auto* creator = dynamic_cast<OSCCreator2*>(&module);
        EXPECT_TRUE(extractor ? extractor->formatTaken(1) : creator->formatTaken(1));
    }
}

} // namespace
} // namespace zentor::test
