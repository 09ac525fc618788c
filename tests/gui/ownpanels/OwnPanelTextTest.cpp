// What the bound, comment and monitor panels decide without a toolkit: the
// entries a bound field takes, the text it shows after a refusal, the link
// texts that may be opened and the caret kept by a refresh.

#include "gui/panels/OwnPanelText.h"

#include <gtest/gtest.h>

#include <limits>

namespace zentor
{
namespace
{

// Rows of inputs go through the panels' free text functions, and each failure streams the
// offending input, so a broken case can be told from its neighbours. The bound functions form one
// path: a typed text is read whole and checked against the range, the order against the other
// bound is checked separately, and the formatting functions give the text a field shows. The
// readers write their output only on success, which lets a caller keep the old value after a
// refusal. The link and caret functions are independent of these and of each other.
TEST(BoundEntries, AnEntryIsTakenOnlyWhenItKeepsTheLowerBoundStrictlyBelowTheUpper)
{
    struct Row
    {
        BoundField field;
        double entered;
        double other;
        bool taken;
    };
    // Equality is refused on both sides, with no tolerance around it: 4.999999 passes as a lower
    // bound against 5.0, while 5.0 itself does not.
    const Row rows[] = {
        {BoundField::Lower, 5.0, 5.0, false},     {BoundField::Lower, 4.999999, 5.0, true},
        {BoundField::Lower, 6.0, 5.0, false},     {BoundField::Upper, 5.0, 5.0, false},
        {BoundField::Upper, 5.000001, 5.0, true}, {BoundField::Upper, 4.0, 5.0, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(boundKeepsOrder(row.field, row.entered, row.other), row.taken)
            << (row.field == BoundField::Lower ? "lower " : "upper ") << row.entered << " against "
            << row.other;
}

TEST(BoundEntries, NumberAndIntegerTextsAreReadWholeAndWithinTheRange)
{
    const double low = -1000.0;
    const double high = 1000.0;
    struct NumberRow
    {
        const char* text;
        bool read;
        double value;
    };
    // A comma counts as a decimal separator, so "2,5" reads as 2.5. The limits are inclusive:
    // "1e3" equals the upper limit and is taken, while "1e4" parses as 10000 and is refused by
    // range.
    const NumberRow numbers[] = {
        {"0.1", true, 0.1}, {"-2", true, -2.0}, {"2,5", true, 2.5}, {"1e3", true, 1000.0},
        {"1e4", false, 0},  {"2x", false, 0},   {"", false, 0},     {"abc", false, 0},
    };
    for (const NumberRow& row : numbers)
    {
        // No row holds -7, so a reader that wrote to its output before refusing would be noticed.
        double value = -7.0;
        EXPECT_EQ(readNumberBound(row.text, low, high, value), row.read) << row.text;
        EXPECT_EQ(value, row.read ? row.value : -7.0) << row.text << ": a refused text leaves the value";
    }
    struct IntegerRow
    {
        const char* text;
        bool read;
        int32_t value;
    };
    // A trailing blank or a fraction refuses the whole text rather than yielding the 7 or 3 in
    // front of it. "2000" fits an integer but lies above 1000.
    const IntegerRow integers[] = {
        {"7", true, 7}, {"-12", true, -12}, {"+3", true, 3},    {"3.5", false, 0},         {"7a", false, 0},
        {"", false, 0}, {"7 ", false, 0},   {"2000", false, 0}, {"99999999999", false, 0},
    };
    for (const IntegerRow& row : integers)
    {
        int32_t value = -7;
        EXPECT_EQ(readIntegerBound(row.text, low, high, value), row.read) << row.text;
        EXPECT_EQ(value, row.read ? row.value : -7) << row.text;
    }
    // With limits this wide the range check cannot refuse 4294967296. It is 2 to the 32nd, which
    // would become 0 if narrowed to 32 bits unchecked, so the width needs its own check.
    const double widest = std::numeric_limits<float>::max();
    int32_t value = 0;
    EXPECT_FALSE(readIntegerBound("4294967296", -widest, widest, value)) << "beyond 32 bits";
    EXPECT_TRUE(readIntegerBound("-2147483648", -widest, widest, value));
    EXPECT_EQ(value, std::numeric_limits<int32_t>::min());
}

TEST(BoundEntries, ARefusedEntryShowsTheBoundInThePanelsFormat)
{
    // A whole number keeps one decimal, and a fraction such as 0.25 is written with six.
    EXPECT_EQ(numberBoundText(2.0), "2.0");
    EXPECT_EQ(numberBoundText(0.25), "0.250000");
    EXPECT_EQ(numberBoundText(-1.0), "-1.0");
    EXPECT_EQ(integerBoundText(16), "16");
    EXPECT_EQ(integerBoundText(-3), "-3");
}

TEST(CommentLinks, OnlyWebAndMailAddressesInOnePieceAreOpened)
{
    struct Row
    {
        const char* link;
        const char* opened;
    };
    // An empty result means refused. The scheme is matched without regard to case but returned as
    // typed, white space at the end is cut off, and white space inside refuses the link, as does a
    // scheme with nothing after it.
    const Row rows[] = {
        {"http://example.org/a", "http://example.org/a"},
        {"https://example.org/a?b=c", "https://example.org/a?b=c"},
        {"HTTPS://example.org", "HTTPS://example.org"},
        {"mailto:someone@example.org", "mailto:someone@example.org"},
        {"http://example.org \n", "http://example.org"},
        {"file:///etc/passwd", ""},
        {"www.example.org", ""},
        {"ftp://example.org", ""},
        {"javascript:alert(1)", ""},
        {"-http://x", ""},
        {"http://", ""},
        {"http://a b", ""},
        {"http://a\nb", ""},
        {"", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(openableLink(row.link), row.opened) << row.link;
}

TEST(CommentRefresh, TheCaretKeepsItsCharacterPositionUpToTheNewEnd)
{
    // The first argument is the old caret, the second the length of the new text. The result is
    // held between 0 and that length: 12 in a text of 5 becomes 5, and -1 becomes 0.
    EXPECT_EQ(keptInsertionPoint(3, 10), 3);
    EXPECT_EQ(keptInsertionPoint(10, 10), 10);
    EXPECT_EQ(keptInsertionPoint(12, 5), 5);
    EXPECT_EQ(keptInsertionPoint(-1, 5), 0);
}

} // namespace
} // namespace zentor
