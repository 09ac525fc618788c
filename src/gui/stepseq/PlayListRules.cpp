/*
 * Turns the cells and text fields of the play-list window into reads and writes on a
 * StepSequencerPort, and module values back into display text. No module data is kept here: values
 * are read anew on request, so a stored edit shows as soon as its cell is next read. Input is
 * parsed first, and where a setter of the module is reached, its answer decides whether the edit
 * counts. Sequences and columns count from 0 inside and from 1 on screen.
 */
#include "gui/stepseq/PlayListRules.h"

#include "foundation/TextConversions.h"
#include "foundation/Translation.h"
#include "model/editors/StepSequencerPort.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace zentor::playlist
{

namespace
{
// With 4 events, columns 0 to 3 pass while -1 and 4 fail. The callers rely on this before they
// cast the column to size_t.
bool hasEvent(StepSequencerPort& module, int column)
{
    return column >= 0 && size_t(column) < module.playListSize();
}
} // namespace

// On failure value is left untouched, so callers must test the result before using it.
bool readInteger(const std::string& text, long& value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    const long read = std::strtol(begin, &end, 10);
    if (end == begin || errno == ERANGE)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    // Anything left after the number rejects the whole text: "12 " reads as 12, while "12.5" stops
    // at the point and fails.
    if (*end != '\0')
        return false;
    value = read;
    return true;
}

// These are wxGrid type names, from which the grid picks a cell's editor and renderer. The choice
// list follows the colon, separated by commas: "choice:1,2," and so on up to "64,none".
std::string typeName(int row)
{
    if (row < kTempoRow)
    {
        std::string name = "choice:";
        for (int k = 1; k <= 64; ++k)
            name += std::to_string(k) + ",";
        return name + "none";
    }
    return row == kTempoRow ? "double" : "long";
}

// A stored sequence 4 shows as "5". A column without an event reads as the translated "none" in
// every row.
std::string value(StepSequencerPort& module, int row, int column)
{
    if (!hasEvent(module, column))
        return translate("none");
    const size_t event = size_t(column);
    if (row < kTempoRow)
    {
        const int32_t sequence = module.playListSequence(event, row);
        return sequence == StepSequencerPort::kNoSequence ? translate("none") : std::to_string(sequence + 1);
    }
    if (row == kTempoRow)
        return numberToText(module.playListTempo(event));
    return std::to_string(module.playListSteps(event));
}

bool setValue(StepSequencerPort& module, int row, int column, const std::string& text)
{
    if (!hasEvent(module, column))
        return false;
    const size_t event = size_t(column);
    if (row < kTempoRow)
    {
        // Both spellings count, because the drop-down offers the plain "none" while value()
        // returns the translated one.
        if (text == "none" || text == translate("none"))
            return module.setPlayListSequence(event, row, StepSequencerPort::kNoSequence);
        long number = 0;
        if (!readInteger(text, number) || number < 1 || number > StepSequencerPort::kEditableSequences)
            return false;
        // The screen number is one higher than the stored one: "5" is stored as 4.
        return module.setPlayListSequence(event, row, int32_t(number - 1));
    }
    if (row == kTempoRow)
    {
        double tempo = 0.0;
        if (!ZStringToDouble(text, &tempo))
            return false;
        return module.setPlayListTempo(event, tempo);
    }
    // The steps row takes no text; its edits come through setValueAsLong.
    return false;
}

long valueAsLong(StepSequencerPort& module, int row, int column)
{
    if (row == kStepsRow && hasEvent(module, column))
        return module.playListSteps(size_t(column));
    return 1;
}

// The range is checked before the value is narrowed to int32_t.
bool setValueAsLong(StepSequencerPort& module, int row, int column, long value)
{
    if (row != kStepsRow || !hasEvent(module, column) || value < 1 || value > StepSequencerPort::kSteps)
        return false;
    return module.setPlayListSteps(size_t(column), int32_t(value));
}

std::string rowLabel(int row)
{
    if (row < kTempoRow)
        return translate("Channel") + " " + std::to_string(row + 1);
    return row == kTempoRow ? translate("BPM") : translate("Nb of steps");
}

std::string columnLabel(int column)
{
    return std::to_string(column + 1);
}

LengthChange applyLength(StepSequencerPort& module, const std::string& text)
{
    LengthChange change;
    change.before = module.playListSize();
    change.after = change.before;
    long length = 0;
    if (!readInteger(text, length))
    {
        change.kind = LengthChange::Restored;
        return change;
    }
    // The kind is still Ignored here and after equals before, so the caller has nothing to update.
    if (length < 1)
        return change;
    if (size_t(length) > module.maxPlayListLength() || !module.setPlayListLength(size_t(length)))
    {
        change.kind = LengthChange::Restored;
        return change;
    }
    change.kind = LengthChange::Resized;
    // The new size is read back from the module, since the caller derives the number of grid
    // columns to add or remove from before and after.
    change.after = module.playListSize();
    return change;
}

bool applyStart(StepSequencerPort& module, const std::string& text)
{
    long n = 0;
    return readInteger(text, n) && n >= 0 && n <= long(std::numeric_limits<uint32_t>::max()) &&
           module.setPlayListStartEvent(uint32_t(n));
}

bool applyEnd(StepSequencerPort& module, const std::string& text)
{
    long n = 0;
    return readInteger(text, n) && n >= 0 && n <= long(std::numeric_limits<uint32_t>::max()) &&
           module.setPlayListEndEvent(uint32_t(n));
}

bool applyDefaultTempo(StepSequencerPort& module, const std::string& text)
{
    double tempo = 0.0;
    return ZStringToDouble(text, &tempo) && module.setDefaultBPM(float(tempo));
}

bool applyDefaultSteps(StepSequencerPort& module, const std::string& text)
{
    long steps = 0;
    return readInteger(text, steps) && steps >= 1 && steps <= StepSequencerPort::kSteps &&
           module.setDefaultNumSteps(int32_t(steps));
}

std::string integerText(long value)
{
    return std::to_string(value);
}

std::string tempoText(double tempo)
{
    return numberToText(tempo, NumberFormat::Fixed, 3);
}

std::string currentEventText(unsigned event)
{
    // The number is put in by hand, so a translation that lacks the placeholder still shows it,
    // appended at the end.
    std::string text = translate("Current event: %d");
    const size_t at = text.find("%d");
    if (at == std::string::npos)
        return text + " " + std::to_string(event);
    return text.replace(at, 2, std::to_string(event));
}

} // namespace zentor::playlist
