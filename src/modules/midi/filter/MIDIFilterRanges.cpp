/*
 * Passes or rejects events by comparing one number from each with a pair of bounds. The base class
 * declares the two parameters and stores them in sorted order; each subclass only hands route a
 * small function that picks the number out of an event, or kOtherKind when the event is not its
 * concern. The note range filter differs twice: it declares its own parameters and lets other
 * kinds through.
 */
#include "modules/midi/filter/MIDIFilterRanges.h"

#include "foundation/LookupTables.h"
#include "foundation/MIDIEvent.h"
#include "foundation/MidiHelpers.h"
#include "foundation/Translation.h"
#include "model/parameters/Parameter.h"
#include "modules/midi/MIDILabels.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace zentor
{

MIDIRangeFilter::MIDIRangeFilter(const char* typeName, int32_t largest, bool declareBounds)
    : MIDISplitFilter(typeName, typeName)
{
    // The note range filter stops here and adds the same two ids itself, with note names as
    // choices.
    if (!declareBounds)
        return;
    addNumber(ParameterMin, "Min Value").range(0, largest).step(1).decimals(0).defaultValue(0);
    addNumber(ParameterMax, "Max Value").range(0, largest).step(1).decimals(0).defaultValue(largest);
}

void MIDIRangeFilter::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id != BuiltinParameter::ChannelsCreated && id != ParameterMin && id != ParameterMax)
        return;
    // Both bounds are read again whichever one changed, because a change to one can swap their
    // roles. With 100 as the minimum and 20 as the maximum, lower becomes 20 and upper 100. A
    // parameter that is not found counts as 0.
    int first = 0;
    int second = 0;
    if (const Parameter* minimum = getParameter(ParameterMin))
        minimum->getValue(first);
    if (const Parameter* maximum = getParameter(ParameterMax))
        maximum->getValue(second);
    lower.store(std::min(first, second), std::memory_order_relaxed);
    upper.store(std::max(first, second), std::memory_order_relaxed);
}

namespace
{

bool isNote(const MIDIEvent& event)
{
    return statusKind(event) == MIDIStatus::NoteOff || statusKind(event) == MIDIStatus::NoteOn;
}

} // namespace

MIDICCValueFilter::MIDICCValueFilter() : MIDIRangeFilter("CC Value Filter", 127) {}

void MIDICCValueFilter::process()
{
    // The mask keeps the value within 0 to 127, so a real value can never equal kOtherKind, which
    // is -1.
    route([](const MIDIEvent& e)
          { return statusKind(e) == MIDIStatus::ControlChange ? e.data2 & 0x7F : kOtherKind; },
          OutputRejected);
}

MIDIAftertouchPressureFilter::MIDIAftertouchPressureFilter()
    : MIDIRangeFilter("Aftertouch Pressure Filter", 127)
{
}

void MIDIAftertouchPressureFilter::process()
{
    route([](const MIDIEvent& e)
          { return statusKind(e) == MIDIStatus::PolyPressure ? e.data2 & 0x7F : kOtherKind; },
          OutputRejected);
}

MIDIChannelPressurePressureFilter::MIDIChannelPressurePressureFilter()
    : MIDIRangeFilter("Channel Pressure Pressure Filter", 127)
{
}

void MIDIChannelPressurePressureFilter::process()
{
    // A channel pressure message has a single data byte, so the amount is in data 1, not in data 2
    // as for the other pressure filter.
    route([](const MIDIEvent& e)
          { return statusKind(e) == MIDIStatus::ChannelPressure ? e.data1 & 0x7F : kOtherKind; },
          OutputRejected);
}

MIDINoteVelocityFilter::MIDINoteVelocityFilter() : MIDIRangeFilter("Note Velocity Filter", 127) {}

void MIDINoteVelocityFilter::process()
{
    route([](const MIDIEvent& e) { return isNote(e) ? e.data2 & 0x7F : kOtherKind; }, OutputRejected);
}

MIDIPitchbendValueFilter::MIDIPitchbendValueFilter() : MIDIRangeFilter("Pitchbend Value Filter", 16383) {}

void MIDIPitchbendValueFilter::process()
{
    // Data 1 holds the low seven bits and data 2 the high seven: 0 and 64 give 64 * 128 = 8192,
    // the centre.
    route([](const MIDIEvent& e)
          { return statusKind(e) == MIDIStatus::PitchBend ? joinMidi14Bit(e.data1, e.data2) : kOtherKind; },
          OutputRejected);
}

MIDINoteFilterRange::MIDINoteFilterRange() : MIDIRangeFilter("Note Filter (Range)", 127, false)
{
    buildStartupTables();
    // One label per note, in note order, so that the position of a label in the list is the note
    // number the parameter holds.
    std::vector<std::string> notes;
    notes.reserve(midiNoteCount);
    for (int n = 0; n < midiNoteCount; ++n)
        notes.push_back(midilabels::noteLabel(n));
    const std::pair<int32_t, const char*> bounds[] = {{ParameterMin, "Min Note"}, {ParameterMax, "Max Note"}};
    for (const auto& [id, name] : bounds)
        addInteger(id, name)
            .range(0, 127)
            .defaultValue(id == ParameterMin ? 0 : 127)
            .choices(SharedChoiceList("MIDINotes", notes));
}

void MIDINoteFilterRange::process()
{
    // OutputFiltered makes route pass what is not a note, so controllers and pitch bends are
    // unaffected by the note bounds.
    route([](const MIDIEvent& e) { return isNote(e) ? e.data1 & 0x7F : kOtherKind; }, OutputFiltered);
}

} // namespace zentor
