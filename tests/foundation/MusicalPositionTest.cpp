/*
 * Checks the conversion between a position in quarter notes and its bar.beat.tick text, both ways.
 * The numbers fix the scale: 120 ticks to a quarter, so 480 / denominator to a beat, with bars and
 * beats counted from 1 and ticks from 0. Text, quarters and bar start have to agree after a change
 * of position or signature, and refused input has to leave them as they were.
 */
#include "foundation/MusicalPosition.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace zentor
{
namespace
{

TEST(MusicalPosition, StartsAtTheFirstBeat)
{
    MusicalPosition p;
    EXPECT_STREQ(p.text(), "1.01.000");
    EXPECT_EQ(p.quarterNotes(), 0.0);
    EXPECT_EQ(p.barStart(), 0.0);
    int num = 0, den = 0;
    p.getTimeSignature(num, den);
    EXPECT_EQ(num, 4);
    EXPECT_EQ(den, 4);
}

TEST(MusicalPosition, QuarterNotesToBarBeatTick)
{
    struct Case
    {
        int num, den;
        double quarters;
        const char* text;
        double barStart;
    };
    // In 4/4, 5.5 lies 1.5 quarters past the bar start 4.0: bar 2, beat 2, half a beat or 60
    // ticks. In 6/8 a bar is 3 quarters, so 5.5 is five eighths past 3.0: beat 6, tick 0. Ticks
    // are cut, not rounded: 0.999 of a beat is 119.88 and shows 119.
    const Case cases[] = {
        {4, 4, 5.5, "2.02.060", 4.0},    {6, 8, 5.5, "2.06.000", 3.0},
        {4, 4, 0.0, "1.01.000", 0.0},    {4, 4, 3.999, "1.04.119", 0.0},
        {3, 4, 7.25, "3.02.030", 6.0},   {7, 8, 3.75, "2.01.030", 3.5}, // 30 of the 60 ticks of an eighth
        {5, 32, 1.0, "2.04.000", 0.625},                                // 15 ticks to a beat
        {1, 1, 9.0, "3.01.120", 8.0},                                   // whole-note beats: 480 ticks
    };
    for (const Case& c : cases)
    {
        MusicalPosition p;
        ASSERT_TRUE(p.setTimeSignature(c.num, c.den));
        ASSERT_TRUE(p.setQuarterNotes(c.quarters, true));
        EXPECT_STREQ(p.text(), c.text) << c.num << "/" << c.den << " " << c.quarters;
        EXPECT_DOUBLE_EQ(p.barStart(), c.barStart) << c.num << "/" << c.den << " " << c.quarters;
        EXPECT_EQ(p.quarterNotes(), c.quarters);
    }
}

TEST(MusicalPosition, KeptBarStartCountsBeatsFromIt)
{
    MusicalPosition p;
    p.setBarStart(5.0);
    // With false the start stays at 5.0 and 1.5 quarters give beat 2, tick 60. A recalculated
    // start of 4.0 would give 2.03.060.
    ASSERT_TRUE(p.setQuarterNotes(6.5, false));
    EXPECT_EQ(p.barStart(), 5.0);
    EXPECT_STREQ(p.text(), "2.02.060"); // bar from the position, beats from the kept start
}

TEST(MusicalPosition, ParseTable)
{
    struct Case
    {
        int num, den;
        const char* input;
        bool accepted;
        double quarters, barStart;
        const char* text;
    };
    // Missing zeros and trailing characters are accepted, a missing field is not. Beats have an
    // upper limit only: "1.-1.000" is two beats before beat 1, so -2.0.
    const Case cases[] = {
        {4, 4, "2.02.060", true, 5.5, 4.0, "2.02.060"},
        {4, 4, "2.2.60", true, 5.5, 4.0, "2.02.060"},
        {6, 8, "2.06.000", true, 5.5, 3.0, "2.06.000"},
        {4, 4, "3.04.119xyz", true, 11.0 + 119.0 / 120.0, 8.0, "3.04.119"},
        {4, 4, "0.01.000", true, -4.0, -4.0, "0.01.000"}, // bar 0 taken as typed
        {4, 4, "1.-1.000", true, -2.0, 0.0, "1.-1.000"},
        {4, 4, "1.05.000", false, 0, 0, nullptr}, // beat above the numerator
        {4, 4, "1.01.120", false, 0, 0, nullptr}, // tick beyond the beat
        {6, 8, "1.01.060", false, 0, 0, nullptr}, // an eighth has 60 ticks
        {4, 4, "2.02", false, 0, 0, nullptr},
        {4, 4, "2", false, 0, 0, nullptr},
        {4, 4, "", false, 0, 0, nullptr},
        {4, 4, "2:02:060", false, 0, 0, nullptr},
        {4, 4, "99999999999.01.000", false, 0, 0, nullptr}, // no int holds that bar
    };
    for (const Case& c : cases)
    {
        MusicalPosition p;
        ASSERT_TRUE(p.setTimeSignature(c.num, c.den));
        ASSERT_TRUE(p.setQuarterNotes(1.0, true));
        const std::string before = p.text();
        EXPECT_EQ(p.parse(c.input), c.accepted) << c.input;
        if (c.accepted)
        {
            EXPECT_DOUBLE_EQ(p.quarterNotes(), c.quarters) << c.input;
            EXPECT_DOUBLE_EQ(p.barStart(), c.barStart) << c.input;
            EXPECT_STREQ(p.text(), c.text) << c.input;
        }
        else
        {
            EXPECT_EQ(p.text(), before) << c.input;
            EXPECT_EQ(p.quarterNotes(), 1.0) << c.input;
        }
    }
}

TEST(MusicalPosition, RefusedValuesChangeNothing)
{
    MusicalPosition p;
    ASSERT_TRUE(p.setQuarterNotes(5.5, true));
    for (auto [num, den] : {std::pair{4, 3}, {0, 4}, {65, 4}, {4, 64}, {4, 0}})
    {
        EXPECT_FALSE(p.setTimeSignature(num, den)) << num << "/" << den;
        int n = 0, d = 0;
        p.getTimeSignature(n, d);
        EXPECT_EQ(n, 4);
        EXPECT_EQ(d, 4);
    }
    // NaN compares false with everything, so a test for negative numbers alone would let it
    // through.
    for (double bad :
         {-0.5, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(p.setQuarterNotes(bad, true)) << bad;
    EXPECT_STREQ(p.text(), "2.02.060");
    EXPECT_EQ(p.quarterNotes(), 5.5);
    EXPECT_EQ(p.barStart(), 4.0);

    // A new signature keeps the position and renumbers it.
    ASSERT_TRUE(p.setTimeSignature(3, 4));
    EXPECT_EQ(p.quarterNotes(), 5.5);
    // In 3/4, 5.5 lies 2.5 quarters past the second bar's start at 3.0.
    EXPECT_EQ(p.barStart(), 3.0);
    EXPECT_STREQ(p.text(), "2.03.060");
}

} // namespace
} // namespace zentor
