/*
 * Drives a real meter in a shown frame and reads its composed picture back as text, one letter per
 * pixel row, so that a level can be checked as a number of lit rows. The fixture loads the lit and
 * dark pictures, rows() matches the meter's picture against both, and expected() builds the string
 * to compare with. The picture follows in the event loop, so the tests set levels first and then
 * pump events until it matches or time runs out.
 */
#include "gui/widgets/PeakMeter.h"
#include "gui/framework/TrunelGUI.h"

#include "GuiFixtures.h"

#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "support/BuildPaths.h"
#include "support/TempSettings.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zentor
{
namespace
{

// The program's own meter pictures (10 x 100), found through imagePath.
class PeakMeterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Prefs::writeString(SettingsKeys::Application_baseDir_x64, TRUNEL_SOURCE_DIR);
        imagePath("peakOn.gif", litPath);
        imagePath("peakOff.gif", darkPath);
        ASSERT_TRUE(lit.LoadFile(litPath, wxBITMAP_TYPE_GIF));
        ASSERT_TRUE(dark.LoadFile(darkPath, wxBITMAP_TYPE_GIF));
        // rows() can tell lit from dark only if the two pictures differ in every row, so equal
        // rows fail here with their number.
        for (int row = 0; row < lit.GetHeight(); ++row)
            ASSERT_NE(0, std::memcmp(rowOf(lit, row), rowOf(dark, row), lit.GetWidth() * 3)) << row;
    }

    static const unsigned char* rowOf(const wxImage& image, int row)
    {
        return image.GetData() + static_cast<size_t>(row) * image.GetWidth() * 3;
    }

    // "L" for a row of the lit picture, "." for one of the dark picture.
    std::string rows(const wxImage& picture) const
    {
        std::string result;
        for (int row = 0; row < picture.GetHeight(); ++row)
        {
            if (std::memcmp(rowOf(picture, row), rowOf(lit, row), lit.GetWidth() * 3) == 0)
                result += 'L';
            else if (std::memcmp(rowOf(picture, row), rowOf(dark, row), lit.GetWidth() * 3) == 0)
                result += '.';
            else
                result += '?';
        }
        return result;
    }

    // Row 0 is the top and a vertical bar grows upwards, so dark rows come first: expected(90, 50)
    // is 90 dark and 10 lit rows with row 50 turned lit. A negative peakRow means no line.
    static std::string expected(int darkRows, int peakRow = -1)
    {
        std::string result = std::string(darkRows, '.') + std::string(100 - darkRows, 'L');
        if (peakRow >= 0)
            result[peakRow] = 'L';
        return result;
    }

    test::TempSettings settings;
    std::string litPath;
    std::string darkPath;
    wxImage lit;
    wxImage dark;
};

TEST_F(PeakMeterTest, LevelsLightRowsOnACubeRootScale)
{
    test::ShownFrame shown;
    auto* meter = new PeakMeter(shown.panel, -1, litPath, darkPath, wxBITMAP_TYPE_GIF, false);
    ASSERT_TRUE(meter->isOk());
    EXPECT_EQ(wxSize(10, 100), meter->GetSize());
    // A level lights cbrt(level) * 100 rows: 0.125 gives 50, and 0.001 gives 10, leaving 90 dark.
    // The peak line sits at 100 minus the same product, rounded down: 1.5e-6 gives about 1.14,
    // hence row 98. Levels above 1 just fill the bar.
    const struct
    {
        float level;
        float peak;
        std::string rows;
    } cases[] = {
        {1.0f, 0.0f, expected(0)},    {0.125f, 0.0f, expected(50)},       {0.001f, 0.0f, expected(90)},
        {0.0f, 0.0f, expected(100)},  {0.001f, 0.125f, expected(90, 50)}, {0.0f, 1.5e-6f, expected(100, 98)},
        {4.0f, 2.0f, expected(0, 0)}, {0.0f, 1e-7f, expected(100)}, // the peak line would be the bottom row
    };
    for (const auto& c : cases)
    {
        meter->setLevels(c.level, c.peak);
        EXPECT_TRUE(test::pumpUntil([&] { return rows(meter->picture()) == c.rows; }, 3000))
            << c.level << " " << c.peak << ": " << rows(meter->picture());
    }
}

TEST_F(PeakMeterTest, TheSameLevelWithANewPeakRepaintsNothing)
{
    test::ShownFrame shown;
    auto* meter = new PeakMeter(shown.panel, -1, litPath, darkPath, wxBITMAP_TYPE_GIF, false);
    meter->setLevels(0.001f, 0.125f);
    ASSERT_TRUE(test::pumpUntil([&] { return rows(meter->picture()) == expected(90, 50); }, 3000));
    // A peak of 1 would move the line to row 0, so a line still at row 50 shows that the new peak
    // was ignored.
    meter->setLevels(0.001f, 1.0f);
    meter->Refresh(false); // even a later paint keeps the old peak
    test::pumpEvents(200);
    EXPECT_EQ(expected(90, 50), rows(meter->picture()));
}

TEST_F(PeakMeterTest, AHorizontalBarGrowsFromTheLeftWithoutAPeakLine)
{
    test::ShownFrame shown;
    auto* meter = new PeakMeter(shown.panel, -1, litPath, darkPath, wxBITMAP_TYPE_GIF, true);
    meter->setLevels(0.125f, 1.0f);
    // 10 columns: g = 5, the first 5 pixels of every row lit.
    auto leftHalfLit = [&]
    {
        // At three bytes a pixel, 15 bytes are five columns; a line for the peak of 1 would break
        // the dark half.
        const wxImage& picture = meter->picture();
        for (int row = 0; row < 100; ++row)
            if (std::memcmp(rowOf(picture, row), rowOf(lit, row), 15) != 0 ||
                std::memcmp(rowOf(picture, row) + 15, rowOf(dark, row) + 15, 15) != 0)
                return false;
        return true;
    };
    EXPECT_TRUE(test::pumpUntil(leftHalfLit, 3000));
}

TEST_F(PeakMeterTest, MissingPicturesLeaveABlankMeter)
{
    test::ShownFrame shown;
    // One unreadable picture is enough to leave the meter blank, as the dark one does exist.
    auto* meter =
        new PeakMeter(shown.panel, -1, "/nonexistent/peakOn.gif", darkPath, wxBITMAP_TYPE_GIF, false);
    EXPECT_FALSE(meter->isOk());
    meter->setLevels(0.5f, 0.5f);
    test::pumpEvents(100);
    EXPECT_FALSE(meter->picture().IsOk());
}

} // namespace
} // namespace zentor
