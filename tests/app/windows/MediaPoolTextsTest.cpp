// The media pool window's RAM label and its column order, without a window.

#include "app/windows/MediaPoolGUI.h"

#include <gtest/gtest.h>

namespace zentor::test
{
namespace
{

// Checks two plain functions of the media pool window against tables of expected results: the text
// for an amount of memory, and the comparison of two cells. The comparison's rows come from small
// builders, which fill in just the fields their kind of cell needs.
TEST(MediaPoolTexts, RAMLabelUnits)
{
    // The unit changes exactly at 1024 and at 1048576, and at most six significant digits are
    // shown: 123456789 / 1048576 = 117.7376 becomes 117.738.
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0 bytes"},
        {512, "512 bytes"},
        {1023, "1023 bytes"},
        {1024, "1 kilobytes"},
        {1536, "1.5 kilobytes"},
        {1048576, "1 megabytes"},
        {123456789, "117.738 megabytes"},
    };
    for (const auto& [bytes, shown] : cases)
        EXPECT_EQ(mediaRAMUsageText(bytes), std::string("Audio Files RAM Usage: ") + shown) << bytes;
}

TEST(MediaPoolTexts, CellsCompareByTheirKind)
{
    const auto integer = [](int64_t value)
    {
        MediaInfoRow row;
        row.kind = MediaInfoRow::kInteger;
        row.intValue = value;
        // The same text in both integer rows: a comparison by text would find 9 and 10 equal.
        row.text = "ignored";
        return row;
    };
    const auto real = [](double value)
    {
        MediaInfoRow row;
        row.kind = MediaInfoRow::kReal;
        row.realValue = value;
        return row;
    };
    const auto textCell = [](const char* value)
    {
        // The kind keeps its default here, and such a row is ordered by sortText.
        MediaInfoRow row;
        row.sortText = value;
        return row;
    };
    struct Case
    {
        MediaInfoRow first, second;
        int order;
    };
    const Case cases[] = {
        {integer(9), integer(10), -1},
        {integer(44100), integer(22050), 1},
        {integer(5), integer(5), 0},
        // Sizes above 2^63 stay above the small ones.
        {integer(-1), integer(1), 1},
        {real(0.5), real(0.25), 1},
        {real(1.0), real(1.0), 0},
        {textCell("b.wav"), textCell("a.wav"), 1},
        {textCell("a"), textCell("ab"), -1},
        {textCell("B"), textCell("a"), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compareMediaInfo(c.first, c.second), c.order)
            << c.first.intValue << " " << c.first.realValue << " " << c.first.sortText;
}

} // namespace
} // namespace zentor::test
