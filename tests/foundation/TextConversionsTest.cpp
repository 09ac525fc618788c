/*
 * Checks the conversions between numbers and text, then splitting, trimming, case changes and byte
 * swaps. The parsing and formatting tables sit apart from the tests because they run twice, once
 * under the "C" locale and once under a locale with a decimal comma, and both runs must give the
 * same results. The remaining tests cover the edges: overflow, null and empty input, and values
 * that don't fit an int32_t.
 */
#include "foundation/TextConversions.h"
#include "support/CommaLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace zentor
{
namespace
{

// The flag is the expected return value, true only if the text is accepted to its end. The value
// is expected in both cases: "1.5x" is refused but still delivers 1.5.
struct ParseCase
{
    const char* text;
    bool whole;
    double value;
};

// D works as an exponent letter like E, so "25d-1" is 25 * 0.1 = 2.5. Blanks are skipped in front
// but not behind. "1e-400" quietly becomes 0, while "0e99999999999" is refused for its exponent
// although its digits are zero. In "1,5,3" the second comma ends the number.
const ParseCase kParseCases[] = {
    {"3.25", true, 3.25},
    {"3,25", true, 3.25},
    {" -2e3", true, -2000.0},
    {"\t\n+7", true, 7.0},
    {"-0.5", true, -0.5},
    {".5", true, 0.5},
    {"5.", true, 5.0},
    {"1.5E2", true, 150.0},
    {"25d-1", true, 2.5},
    {"1D+2", true, 100.0},
    {"0e99999999999", false, 4294967295.0},
    {"1e-400", true, 0.0},
    {"e5", false, 0.0},
    {"1.5x", false, 1.5},
    {"1e", false, 1.0},
    {"1e+", false, 1.0},
    {"2 ", false, 2.0},
    {"-", false, 0.0},
    {".", false, 0.0},
    {"abc", false, 0.0},
    {"1,5,3", false, 1.5},
};

void checkParsing()
{
    for (const ParseCase& c : kParseCases)
    {
        SCOPED_TRACE(c.text);
        // No case expects -99, so a call that leaves the value unwritten shows up, also where the
        // text is refused.
        double value = -99.0;
        EXPECT_EQ(ZStringToDouble(c.text, &value), c.whole);
        EXPECT_DOUBLE_EQ(value, c.value);
    }
    // Point and comma read to the same bits.
    double point = 0, comma = 0;
    ZStringToDouble("0.1234567", &point);
    ZStringToDouble("0,1234567", &comma);
    EXPECT_EQ(point, comma);
}

struct FormatCase
{
    double value;
    const char* text;
};

// Whole values such as -2147483648 get a single decimal, but 3e9, past the int32_t range, gets
// six. 1e-6 and 2e12 switch to an exponent with 16 decimals, and 1e-17 is written as plain zero.
const FormatCase kFormatCases[] = {
    {2.0, "2.0"},
    {0.5, "0.500000"},
    {0.0, "0.0"},
    {-3.0, "-3.0"},
    {1e-7, "9.9999999999999995e-08"},
    {2e12, "2.0000000000000000e+12"},
    {1e-6, "9.9999999999999995e-07"},
    {123456.789, "123456.789000"},
    {3e9, "3000000000.000000"},
    {-2147483648.0, "-2147483648.0"},
    {1e-17, "0.0"},
    {std::numeric_limits<double>::infinity(), "inf"},
    {std::nan(""), "nan"},
};

void checkFormatting()
{
    for (const FormatCase& c : kFormatCases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(doubleToString(c.value), c.text);
        // The second argument must make no difference for any value of the table.
        EXPECT_EQ(doubleToString(c.value, true), c.text);
    }
}

// The digits count significant digits for General, and decimals for Fixed and Scientific.
struct NumberTextCase
{
    double value;
    NumberFormat format;
    int digits;
    const char* text;
};

const double kInfinity = std::numeric_limits<double>::infinity();

// What printf writes in the "C" locale.
const NumberTextCase kNumberTextCases[] = {
    {0.1, NumberFormat::General, 6, "0.1"},
    {static_cast<double>(0.1f), NumberFormat::General, 6, "0.1"},
    {123456.0, NumberFormat::General, 6, "123456"},
    {1e6, NumberFormat::General, 6, "1e+06"},
    {123456789.0, NumberFormat::General, 6, "1.23457e+08"},
    {0.0001, NumberFormat::General, 6, "0.0001"},
    {0.00001234, NumberFormat::General, 6, "1.234e-05"},
    {-0.0, NumberFormat::General, 6, "-0"},
    {1.0 / 3.0, NumberFormat::General, 17, "0.33333333333333331"},
    {-6.0205999, NumberFormat::Fixed, 3, "-6.021"},
    {2.5, NumberFormat::Fixed, 0, "2"},
    {0.5, NumberFormat::Fixed, 6, "0.500000"},
    {12345.678, NumberFormat::Scientific, 2, "1.23e+04"},
    {kInfinity, NumberFormat::General, 6, "inf"},
    {-kInfinity, NumberFormat::Fixed, 3, "-inf"},
    {std::nan(""), NumberFormat::General, 6, "nan"},
    // Longer than the writer's room.
    {1e308, NumberFormat::Fixed, 200, ""},
};

void checkNumberTexts()
{
    for (const NumberTextCase& c : kNumberTextCases)
    {
        SCOPED_TRACE(c.text);
        // Six significant digits hide the error of 0.1f, and 2.5 without decimals gives "2"
        // because the tie goes to the even digit. The last case would need 309 digits, a point and
        // 200 decimals, 510 characters; the result is then empty, not cut short.
        EXPECT_EQ(numberToText(c.value, c.format, c.digits), c.text);
    }
    EXPECT_EQ(numberToText(0.25), "0.25");
}

TEST(TextConversions, NumbersUnderTheCLocale)
{
    // The locale belongs to the whole process, so it is set here and not assumed.
    std::setlocale(LC_ALL, "C");
    checkParsing();
    checkFormatting();
    checkNumberTexts();
}

TEST(TextConversions, NumbersUnderACommaLocale)
{
    test::CommaLocale locale;
    if (!locale.available())
        GTEST_SKIP() << "no locale with a decimal comma";
    char cLibrary[32];
    std::snprintf(cLibrary, sizeof cLibrary, "%f", 0.5);
    // This proves that the C library writes a comma now; otherwise the checks below could pass
    // without testing the locale.
    ASSERT_STREQ(cLibrary, "0,500000");
    checkParsing();
    checkFormatting();
    checkNumberTexts();
}

TEST(TextConversions, OverflowIsRefused)
{
    // The fourth text is tiny, not huge, but its exponent is out of range and it is refused like
    // the others. The last one has no exponent and overflows by its digits alone.
    const char* texts[] = {
        "1e400", "-1e400", "1e99999999999", "1e-99999999999",
        "1000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000"};
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        double value = 0;
        EXPECT_FALSE(ZStringToDouble(text, &value));
        EXPECT_EQ(std::fabs(value), 4294967295.0);
    }
    double big = 0;
    // Close to the largest double, about 1.797e308, but still within range, so it must be
    // accepted.
    EXPECT_TRUE(ZStringToDouble("1.5e308", &big));
    EXPECT_NEAR(big, 1.5e308, 1.5e308 * 1e-12);
}

TEST(TextConversions, RefusesNullAndEmptyLeavingTheValue)
{
    // Unlike "abc", which writes 0, these inputs write nothing, so the 42 has to last through all
    // three calls.
    double value = 42.0;
    EXPECT_FALSE(ZStringToDouble("", &value));
    EXPECT_FALSE(ZStringToDouble(static_cast<const char*>(nullptr), &value));
    EXPECT_FALSE(ZStringToDouble(std::string(), &value));
    EXPECT_EQ(value, 42.0);
    EXPECT_FALSE(ZStringToDouble("1", nullptr));
}

TEST(TextConversions, FormattedNumbersReadBack)
{
    const double values[] = {0.1, -123.456, 1e-9, 6.02214076e23, 2147483647.0, -0.000123};
    for (double v : values)
    {
        double back = 0;
        EXPECT_TRUE(ZStringToDouble(doubleToString(v), &back)) << v;
        // The tolerance grows with the value, since the text may carry only six decimals.
        EXPECT_NEAR(back, v, std::fabs(v) * 1e-6) << v;
    }
}

TEST(TextConversions, TruncationIsDefinedEverywhere)
{
    // A plain cast of NaN or of a value out of range is undefined in C++. Here such values stop at
    // the nearest limit and NaN becomes 0.
    const std::pair<double, int32_t> cases[] = {
        {3.9, 3},
        {-3.9, -3},
        {1e300, INT32_MAX},
        {-1e300, INT32_MIN},
        {std::nan(""), 0},
        {2147483647.5, INT32_MAX},
        {-std::numeric_limits<double>::infinity(), INT32_MIN},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(truncateToInt32(value), expected) << value;
}

TEST(TextConversions, Splitting)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> plain;
        std::vector<std::string> keepEmpty;
    };
    // The plain split drops one empty piece at the end but keeps those in the middle: "a,,b,"
    // gives three pieces, or four with keepEmpty. An empty text still gives one empty piece in
    // both.
    const Case cases[] = {
        {"a,,b,", {"a", "", "b"}, {"a", "", "b", ""}},
        {"", {""}, {""}},
        {"abc", {"abc"}, {"abc"}},
        {",", {""}, {"", ""}},
        {"a,b", {"a", "b"}, {"a", "b"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // splitString adds to what the vector holds. Had it cleared the vector, the erase below
        // would take away a real piece and the comparison would fail.
        std::vector<std::string> plain{"kept"}, keepEmpty;
        splitString(c.text, ",", plain);
        splitStringKeepEmpty(c.text, ",", keepEmpty);
        plain.erase(plain.begin());
        EXPECT_EQ(plain, c.plain);
        EXPECT_EQ(keepEmpty, c.keepEmpty);
    }
    std::vector<std::string> pieces;
    splitString("1;;2;;3", ";;", pieces);
    EXPECT_EQ(pieces, (std::vector<std::string>{"1", "2", "3"}));
}

TEST(TextConversions, TextHelpers)
{
    // The search runs from the left without overlap: the first two letters become b and the third
    // stays.
    EXPECT_EQ(replaceAll("aaa", "aa", "b"), "ba");
    EXPECT_EQ(replaceAll("a.b.c", ".", "::"), "a::b::c");
    EXPECT_EQ(replaceAll("abc", "x", "y"), "abc");
    EXPECT_EQ(replaceAll("abc", "", "y"), "abc");
    EXPECT_EQ(trim(" \t a b \r\n"), "a b");
    EXPECT_EQ(trim("   "), "");
    // The last two bytes are one UTF-8 letter outside ASCII and must pass unchanged.
    EXPECT_EQ(toLower("MiXed \xC3\x89"), "mixed \xC3\x89");
    EXPECT_EQ(toUpper("MiXed 1"), "MIXED 1");
    std::string out = "old";
    EXPECT_TRUE(copyString("new", out));
    EXPECT_EQ(out, "new");
}

TEST(TextConversions, ByteSwaps)
{
    EXPECT_EQ(byteSwap32(0x11223344u), 0x44332211u);
    // 1.0f is 0x3F800000; read from a big-endian file it arrives as 0x0000803F.
    uint32_t bigEndianOne = 0x0000803Fu;
    float read;
    // Copying the bytes keeps the bit pattern, where a cast would convert the number.
    std::memcpy(&read, &bigEndianOne, 4);
    EXPECT_EQ(byteSwapFloat(read), 1.0f);
}

} // namespace
} // namespace zentor
