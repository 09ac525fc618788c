#pragma once
// A position in quarter notes seen as bar, beat and tick under a time
// signature: 480 ticks to a whole note, bars and beats counted from 1, and
// the text "bar.beat.tick" formatted "%d.%02d.%03d".

#include <string>

namespace zentor
{

class MusicalPosition
{
public:
    MusicalPosition();

    double quarterNotes() const { return position; }
    double barStart() const { return barStartPos; }
    // Stores the bar start only.
    void setBarStart(double quarterNotes) { barStartPos = quarterNotes; }
    void getTimeSignature(int& numeratorOut, int& denominatorOut) const;
    const char* text() const { return textBuffer; }

    // Reads "bar.beat.tick". Refuses (false, nothing changed) a missing ".",
    // a beat above the numerator or a tick beyond the beat, and numbers that
    // do not fit an int; bar and beat may be 0 or negative.
    bool parse(const std::string& input);
    // Refuses a negative or undefined position. With updateBarStart off the
    // stored bar start is kept and beats count from it.
    bool setQuarterNotes(double quarterNotes, bool updateBarStart);
    // Numerator 1 to 64, denominator 1, 2, 4, 8, 16 or 32; renumbers the
    // stored position with the bar start recomputed.
    bool setTimeSignature(int newNumerator, int newDenominator);

private:
    void writeText();
    int ticksPerBeat() const { return 480 / denominator; }
    double barLength() const { return 4.0 * numerator / denominator; }

    int bar = 1;
    int beat = 1;
    int tick = 0;
    int numerator = 4;
    int denominator = 4;
    double position = 0.0;
    double barStartPos = 0.0;
    char textBuffer[32];
};

} // namespace zentor
