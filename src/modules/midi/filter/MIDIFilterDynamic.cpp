/*
 * Splits the notes of one input over two outputs: a selected note on the first, the rest on the
 * second. The selected note is kept apart from the list of held ones, and a note that changes
 * sides is released on one output and started on the other. process first applies a pending mode
 * change at frame 0, then hands each note-on and release to its handler, which updates the list
 * and writes the messages together. Messages that are not notes reach neither output.
 */
#include "modules/midi/filter/MIDIFilterDynamic.h"

#include "model/parameters/Parameter.h"
#include "modules/midi/MIDIEventTools.h"

#include <cstring>

namespace zentor
{

namespace
{

int keyOf(const MIDIEvent& event, int32_t mode)
{
    return mode == MIDINoteDynamicFilter::LowestNote || mode == MIDINoteDynamicFilter::HighestNote
               ? event.data1 & 0x7F
               : event.data2 & 0x7F;
}

bool lowerWins(int32_t mode)
{
    return mode == MIDINoteDynamicFilter::LowestNote || mode == MIDINoteDynamicFilter::QuietestNote;
}

// Strict on purpose of ties: an equal key is not better. In the loudest mode, a new note of
// velocity 100 does not displace a selected one of velocity 100.
bool isBetter(const MIDIEvent& candidate, const MIDIEvent& than, int32_t mode)
{
    const int a = keyOf(candidate, mode);
    const int b = keyOf(than, mode);
    return lowerWins(mode) ? a < b : a > b;
}

// Keeps the status, channel, number and detune of the start and sets velocity 0, which makes a
// note-on a release that receivers can match to it.
MIDIEvent releaseCopy(const MIDIEvent& note, int32_t frame)
{
    MIDIEvent release = note;
    release.data2 = 0;
    release.frame = frame;
    return release;
}

// Compares field by field, so padding bytes cannot matter. The detune is compared by its bits: a
// NaN equals itself, while 0.0 and -0.0 differ.
bool sameEvent(const MIDIEvent& a, const MIDIEvent& b)
{
    return a.status == b.status && a.data1 == b.data1 && a.data2 == b.data2 && a.reserved == b.reserved &&
           a.frame == b.frame && a.timeStamp == b.timeStamp &&
           std::memcmp(&a.detune, &b.detune, sizeof a.detune) == 0;
}

} // namespace

MIDINoteDynamicFilter::MIDINoteDynamicFilter()
{
    setTypeName("Note Filter (Dynamic)");
    setName("Note Filter (Dynamic)");
    addMIDIInputs(1);
    setReadsMIDIInPlace(true);
    addMIDIOutputs(2);
    held.reserve(kHeldRoom);
    addChoice(ParameterFilterMode, "Filter mode",
              {"Lowest Note", "Highest Note", "Quietest Note", "Loudest Note"});
}

void MIDINoteDynamicFilter::initialize()
{
    Trunel::initialize();
    // The handlers add at most two messages to an output for one event, and a mode change adds at
    // most two more.
    midievents::keepInputRoomOnOutputs(*this, 2, 2);
}

void MIDINoteDynamicFilter::postDSPInfoChanged()
{
    Trunel::postDSPInfoChanged();
    midievents::keepInputRoomOnOutputs(*this, 2, 2);
}

void MIDINoteDynamicFilter::nameChannels()
{
    nameOutput(OutputFiltered, "Filtered note");
    nameOutput(OutputOthers, "Other notes");
}

void MIDINoteDynamicFilter::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id != BuiltinParameter::ChannelsCreated && id != ParameterFilterMode)
        return;
    int value = 0;
    if (const Parameter* filterMode = getParameter(ParameterFilterMode))
        filterMode->getValue(value);
    mode.store(value, std::memory_order_relaxed);
    // Creating the channels raises this as well; with no note held or sounding, the change then
    // finds nothing to do.
    modeChangePending.store(true, std::memory_order_release);
}

// Gives an index into the held list, or -1 when it is empty. Among equal keys the entry nearest
// the front wins, as a later one must be strictly better.
int MIDINoteDynamicFilter::selectHeldNote(int32_t currentMode) const
{
    int best = -1;
    for (size_t i = 0; i < held.size(); ++i)
        if (best < 0 || isBetter(held[i], held[size_t(best)], currentMode))
            best = int(i);
    return best;
}

// Keeps the list within its reserved room, so adding a note never reallocates. A note that finds
// the list full is only counted: it cannot be selected later, though its messages still go to the
// other output.
void MIDINoteDynamicFilter::hold(const MIDIEvent& note)
{
    if (held.size() < kHeldRoom)
        held.push_back(note);
    else
        unlisted.fetch_add(1, std::memory_order_relaxed);
}

void MIDINoteDynamicFilter::removeHeld(size_t index)
{
    // Erasing keeps the order of the rest, on which the choice between equal keys depends.
    held.erase(held.begin() + long(index));
}

void MIDINoteDynamicFilter::applyModeChange(int32_t currentMode)
{
    MIDIEventBuffer& filtered = getMIDIOut(OutputFiltered);
    MIDIEventBuffer& others = getMIDIOut(OutputOthers);
    const int h = selectHeldNote(currentMode);
    if (h < 0)
    {
        if (selectedSounding)
        {
            filtered.push_back(releaseCopy(selected, 0));
            selectedSounding = false;
        }
        return;
    }
    // A copy, not a reference: the list is changed below while m is still needed.
    const MIDIEvent m = held[size_t(h)];
    if (selectedSounding)
    {
        if (sameEvent(m, selected))
            return;
        selected.frame = 0;
        filtered.push_back(releaseCopy(selected, 0));
        // With 60 selected and 48 taken from the list, the filtered output gets the release of 60
        // and the start of 48, the other output the release of 48 and the start of 60.
        others.push_back(releaseCopy(m, 0));
        others.push_back(selected);
        // The selected note takes the place that m leaves, at the end of the list.
        removeHeld(size_t(h));
        // Follows the removal, since on a full list hold would turn the note away.
        hold(selected);
    }
    else
    {
        others.push_back(releaseCopy(m, 0));
        removeHeld(size_t(h));
        selectedSounding = true;
    }
    selected = m;
    selected.frame = 0;
    filtered.push_back(selected);
}

// In the highest mode with 60 selected, a 64 sends the release of 60 and then its own start to the
// filtered output, while 60 starts again on the other. A 55 after that goes to the other output
// only.
void MIDINoteDynamicFilter::noteOn(const MIDIEvent& event, int32_t currentMode)
{
    MIDIEventBuffer& filtered = getMIDIOut(OutputFiltered);
    MIDIEventBuffer& others = getMIDIOut(OutputOthers);
    if (selectedSounding && !isBetter(event, selected, currentMode))
    {
        hold(event);
        others.push_back(event);
        return;
    }
    if (selectedSounding)
    {
        // The displaced note starts anew on the other output at this moment, so it takes the new
        // event's frame and keeps it in the list.
        selected.frame = event.frame;
        filtered.push_back(releaseCopy(selected, event.frame));
        others.push_back(selected);
        hold(selected);
    }
    selected = event;
    selectedSounding = true;
    filtered.push_back(event);
}

void MIDINoteDynamicFilter::noteOff(const MIDIEvent& event, int32_t currentMode)
{
    MIDIEventBuffer& filtered = getMIDIOut(OutputFiltered);
    MIDIEventBuffer& others = getMIDIOut(OutputOthers);
    if (selectedSounding && (event.data1 & 0x7F) == (selected.data1 & 0x7F) &&
        event.detune == selected.detune)
    {
        // The release sent is built from the stored note, not passed on from the input. The best
        // held note then moves up at the same frame, after the release, so the filtered output
        // carries one note at a time.
        filtered.push_back(releaseCopy(selected, event.frame));
        const int h = selectHeldNote(currentMode);
        if (h < 0)
        {
            selectedSounding = false;
            return;
        }
        selected = held[size_t(h)];
        selected.frame = event.frame;
        filtered.push_back(selected);
        others.push_back(releaseCopy(selected, event.frame));
        // The index is still good here because nothing has touched the list since it was found.
        removeHeld(size_t(h));
        return;
    }
    // Searches from the back, so of several equal notes the one listed last goes first, and one
    // release removes one entry. Testing before the decrement keeps the unsigned index from
    // wrapping below 0.
    for (size_t i = held.size(); i-- > 0;)
    {
        const MIDIEvent& entry = held[i];
        if ((entry.status & 0x0F) == (event.status & 0x0F) && (entry.data1 & 0x7F) == (event.data1 & 0x7F) &&
            entry.detune == event.detune)
        {
            removeHeld(i);
            break;
        }
    }
    // Sent even when no entry matched, which lets the release of a note that found the list full
    // still get through.
    others.push_back(event);
}

void MIDINoteDynamicFilter::process()
{
    const int32_t currentMode = mode.load(std::memory_order_relaxed);
    // Must run before the events: its messages carry frame 0 and so have to come first in the
    // outputs.
    if (modeChangePending.exchange(false, std::memory_order_acq_rel))
        applyModeChange(currentMode);
    for (const MIDIEvent& event : readMIDIIn(0))
    {
        if (isSoundingNoteOn(event))
            noteOn(event, currentMode);
        else if (isNoteRelease(event))
            noteOff(event, currentMode);
    }
}

} // namespace zentor
