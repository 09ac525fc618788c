/*
 * Converts both ways between a quarter-note position and bar, beat and tick numbers, keeping the
 * two forms and their text together. Text goes through parse, which derives the position from the
 * numbers; setQuarterNotes goes the other way, and setTimeSignature reuses it to renumber. Each of
 * these checks its input first and rewrites the text last.
 */
#include "foundation/MusicalPosition.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zentor
{

namespace
{

// Toward zero; saturates outside the int range, NaN gives 0.
int truncateToInt(double value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return INT_MAX;
    if (value <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(value);
}

// A decimal number as far as its digits go; false when it does not fit an int.
bool readNumber(const char*& cursor, int& out)
{
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an earlier error would be mistaken
    // for one here.
    errno = 0;
    const long value = std::strtol(cursor, &end, 10);
    if (errno == ERANGE || value > INT_MAX || value < INT_MIN)
        return false;
    out = static_cast<int>(value);
    cursor = end;
    return true;
}

} // namespace

MusicalPosition::MusicalPosition()
{
    writeText();
}

void MusicalPosition::getTimeSignature(int& numeratorOut, int& denominatorOut) const
{
    numeratorOut = numerator;
    denominatorOut = denominator;
}

bool MusicalPosition::parse(const std::string& input)
{
    const char* cursor = input.c_str();
    int newBar = 0, newBeat = 0, newTick = 0;
    if (!readNumber(cursor, newBar) || *cursor != '.')
        return false;
    ++cursor;
    if (!readNumber(cursor, newBeat) || *cursor != '.')
        return false;
    ++cursor;
    if (!readNumber(cursor, newTick))
        return false;
    if (newBeat > numerator || newTick > ticksPerBeat() - 1)
        return false;

    bar = newBar;
    beat = newBeat;
    tick = newTick;
    barStartPos = (static_cast<double>(bar) - 1.0) * barLength();
    // 120 ticks make a quarter note whatever the denominator. In 6/8, 2.03.010 gives (10 + 60 * (2
    // + 6)) / 120 = 4.083, with the bar start at 3.
    position = (static_cast<double>(tick) + ticksPerBeat() * (static_cast<double>(beat) - 1.0 +
                                                              numerator * (static_cast<double>(bar) - 1.0))) /
               120.0;
    writeText();
    return true;
}

bool MusicalPosition::setQuarterNotes(double quarterNotes, bool updateBarStart)
{
    if (!(quarterNotes >= 0.0) || !std::isfinite(quarterNotes))
        return false;
    const double length = barLength();
    const double bars = std::trunc(quarterNotes / length);
    if (updateBarStart)
        barStartPos = bars * length;
    bar = truncateToInt(bars + 1.0);
    position = quarterNotes;

    // In 4/4, 5.5 lies 1.5 beats after the bar start at 4, which reads 2.02.060. With a kept bar
    // start the beat can pass the numerator or fall below 1.
    const double beats = (position - barStartPos) * numerator / length;
    const double wholeBeats = std::trunc(beats);
    beat = truncateToInt(wholeBeats + 1.0);
    tick = truncateToInt((beats - wholeBeats) * ticksPerBeat());
    writeText();
    return true;
}

bool MusicalPosition::setTimeSignature(int newNumerator, int newDenominator)
{
    if (newNumerator < 1 || newNumerator > 64)
        return false;
    switch (newDenominator)
    {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 32:
        break;
    default:
        return false;
    }
    numerator = newNumerator;
    denominator = newDenominator;
    // Runs after both fields are stored, because the bar length and the ticks per beat come from
    // them.
    return setQuarterNotes(position, true);
}

void MusicalPosition::writeText()
{
    std::snprintf(textBuffer, sizeof(textBuffer), "%d.%02d.%03d", bar, beat, tick);
}

} // namespace zentor
