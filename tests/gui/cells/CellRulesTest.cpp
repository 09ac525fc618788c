// The toolkit-free decisions of the cell panels: the cell under the pointer,
// matrix labels, the range chosen and the second press of a double-click.

#include "gui/cells/CellRules.h"

#include <gtest/gtest.h>

namespace zentor
{
namespace
{

TEST(CellRules, APointerMapsToTheCellUnderItWithinTheRow)
{
    const struct
    {
        int x;
        int cells;
        int cell;
    } rows[] = {
        {-40, 32, 0},  {3, 32, 0},    {5, 32, 0},    {23, 32, 0},  {30, 32, 1},
        {612, 32, 31}, {613, 32, -1}, {700, 32, -1}, {100, 4, -1}, {80, 4, 3},
    };
    for (const auto& row : rows)
        EXPECT_EQ(stepCellAt(row.x, row.cells), row.cell) << "x " << row.x << " of " << row.cells;
}

TEST(CellRules, MatrixLabelsArePaddedNumbersOrTheFirstTwoCharactersOfAName)
{
    const struct
    {
        int index;
        int size;
        const char* label;
    } numbers[] = {
        {0, 8, "1"}, {7, 8, "8"}, {0, 16, " 1"}, {15, 16, "16"}, {0, 100, "  1"}, {99, 100, "100"},
    };
    for (const auto& row : numbers)
        EXPECT_EQ(matrixNumberLabel(row.index, row.size), row.label);
    const std::string kick = "Kick";
    const std::string umlaut = "\xC3\x84rger";
    const std::string one = "K";
    const std::string empty;
    EXPECT_EQ(matrixPortLabel(0, 8, &kick), "Ki");
    EXPECT_EQ(matrixPortLabel(0, 8, &umlaut), "\xC3\x84r") << "characters, not bytes";
    EXPECT_EQ(matrixPortLabel(0, 8, &one), "K");
    EXPECT_EQ(matrixPortLabel(4, 16, &empty), "");
    EXPECT_EQ(matrixPortLabel(4, 16, nullptr), " 5");
    EXPECT_EQ(firstCharacters("\xE2\x82\xAC\xF0\x9F\x8E\xB5x", 2), "\xE2\x82\xAC\xF0\x9F\x8E\xB5");
    EXPECT_EQ(firstCharacters("\xC3", 2), "\xC3") << "a cut sequence counts a byte a character";
}

TEST(CellRules, TheChosenRangeHoldsBothEndsInEitherOrder)
{
    for (const auto& [from, to] : {std::pair{63, 59}, std::pair{59, 63}})
    {
        EXPECT_FALSE(insideChosenRange(58, from, to));
        EXPECT_TRUE(insideChosenRange(59, from, to));
        EXPECT_TRUE(insideChosenRange(63, from, to));
        EXPECT_FALSE(insideChosenRange(64, from, to));
    }
}

TEST(CellRules, OnlyAQuickPressOnTheSameTargetIsTheSecondOfADoubleClick)
{
    EXPECT_TRUE(isSecondPressOfDoubleClick(1100, 4, 1000, 4, 400));
    EXPECT_FALSE(isSecondPressOfDoubleClick(1500, 4, 1000, 4, 400)) << "too late";
    EXPECT_FALSE(isSecondPressOfDoubleClick(1100, 5, 1000, 4, 400)) << "another cell";
    EXPECT_FALSE(isSecondPressOfDoubleClick(1100, 4, -1, 4, 400)) << "no press before";
}

} // namespace
} // namespace zentor
