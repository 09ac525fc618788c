#pragma once
// The step sequencer's play list as a table of 18 rows (the 16 channels'
// sequences, the tempo, the number of steps) and one column per event, read
// from and written to the module's list at once; and what the window's
// fields do with their texts. No toolkit. GUI thread only.

#include <cstddef>
#include <string>

namespace zentor
{

class StepSequencerPort;

namespace playlist
{

constexpr int kRows = 18;
constexpr int kTempoRow = 16;
constexpr int kStepsRow = 17;

// A whole base-10 integer, blanks around it allowed.
bool readInteger(const std::string& text, long& value);

std::string typeName(int row);
std::string value(StepSequencerPort& module, int row, int column);
// False when nothing was stored.
bool setValue(StepSequencerPort& module, int row, int column, const std::string& text);
long valueAsLong(StepSequencerPort& module, int row, int column);
bool setValueAsLong(StepSequencerPort& module, int row, int column, long value);
std::string rowLabel(int row);
std::string columnLabel(int column);

// What a text typed as the list's length does.
struct LengthChange
{
    enum Kind
    {
        Ignored,  // below 1: nothing at all
        Restored, // unreadable or too long: the box shows the old length
        Resized
    } kind = Ignored;
    size_t before = 0;
    size_t after = 0;
};
LengthChange applyLength(StepSequencerPort& module, const std::string& text);

// The first or last event from a text; false (nothing set) when the text
// does not read or the module refuses it.
bool applyStart(StepSequencerPort& module, const std::string& text);
bool applyEnd(StepSequencerPort& module, const std::string& text);
bool applyDefaultTempo(StepSequencerPort& module, const std::string& text);
bool applyDefaultSteps(StepSequencerPort& module, const std::string& text);

std::string integerText(long value);
// "%.3f"
std::string tempoText(double tempo);
std::string currentEventText(unsigned event);

} // namespace playlist
} // namespace zentor
