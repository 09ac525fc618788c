/*
 * Routes each event by the value a control signal has at that event's frame. Both process methods
 * give splitEvents a test that samples the signal with sampleAt. The gate tests the sample alone,
 * while the comparison filter first takes a number from the event with comparedNumberOf and then
 * applies the chosen operator in holds.
 */
#include "modules/midi/filter/MIDIFilterSignals.h"

#include "engine_records/DSPInfo.h"
#include "foundation/MidiHelpers.h"
#include "foundation/TriggerSample.h"
#include "model/parameters/Parameter.h"
#include "modules/midi/MIDIEventTools.h"

#include <cmath>

namespace zentor
{

namespace
{

// No number, or the compared number of the event.
constexpr int kRejected = -2;

int comparedNumberOf(const MIDIEvent& event, int32_t compared)
{
    if (!isStatusByte(event.status))
        return -1;
    // Channels count from 0 here: status 0x93 gives 3, so the signal must carry 3 to equal it.
    if (compared == MIDIComparisonFilter::ComparedChannel)
        return event.status & 0x0F;
    switch (event.status >> 4)
    {
    case 0x8:
    case 0x9:
    case 0xA:
    case 0xB:
        // Notes, poly pressure and control changes have both: data 1 is the note or controller
        // number, data 2 the velocity, pressure or controller value.
        return compared == MIDIComparisonFilter::ComparedNumber ? event.data1 & 0x7F : event.data2 & 0x7F;
    case 0xC:
        // A program change has a number but no value, so comparing by value rejects it. The next
        // two kinds are the reverse: they have a value but no number.
        return compared == MIDIComparisonFilter::ComparedNumber ? event.data1 & 0x7F : kRejected;
    case 0xD:
        return compared == MIDIComparisonFilter::ComparedValue ? event.data1 & 0x7F : kRejected;
    case 0xE:
        return compared == MIDIComparisonFilter::ComparedValue ? joinMidi14Bit(event.data1, event.data2)
                                                               : kRejected;
    default:
        return kRejected;
    }
}

bool holds(int32_t operation, float c, float s)
{
    // Plain C++ comparisons with a NaN are false except for "different". This branch gives the
    // opposite: less than, less than or equal and equal hold, the other three fail. It must stay
    // ahead of the switch.
    if (std::isnan(s))
        return operation == MIDIComparisonFilter::LessThan ||
               operation == MIDIComparisonFilter::LessThanOrEqual || operation == MIDIComparisonFilter::Equal;
    switch (operation)
    {
    case MIDIComparisonFilter::LessThan:
        return c < s;
    case MIDIComparisonFilter::LessThanOrEqual:
        return c <= s;
    case MIDIComparisonFilter::GreaterThan:
        return c > s;
    case MIDIComparisonFilter::GreaterThanOrEqual:
        return c >= s;
    // The match is exact, with no tolerance: a signal of 64.5 equals no event, since c is a whole
    // number.
    case MIDIComparisonFilter::Equal:
        return c == s;
    case MIDIComparisonFilter::Different:
        return c != s;
    default:
        return false;
    }
}

} // namespace

MIDIGate::MIDIGate() : MIDISplitFilter("MIDI Gate", "Gate", 1)
{
    setEditorKind(EditorKindNone);
}

void MIDIGate::nameChannels()
{
    nameInput(0, "Gate Signal");
    MIDISplitFilter::nameChannels();
}

void MIDIGate::process()
{
    const float* gate = getSampleIn(0);
    const uint32_t blockSize = getDSPInfo()->blockSize;
    midievents::splitEvents(readMIDIIn(0), getMIDIOut(OutputFiltered), getMIDIOut(OutputRejected),
                            [&](const MIDIEvent& event)
                            {
                                // The gate is read separately for a note on and its note off. If
                                // it is 1 at the first and 0 at the second, the two leave on
                                // different outputs.
                                const float s = midievents::sampleAt(gate, event.frame, blockSize);
                                return isTriggerOneOrNaN(s);
                            });
}

MIDIComparisonFilter::MIDIComparisonFilter() : MIDISplitFilter("Comparison Filter", "Comparison Filter", 1)
{
    // The position of a choice is the number mirrored into the atomic, so both lists must keep the
    // order of the Compared and Operator enums.
    addChoice(ParameterComparisonValue, "Comparison value", {"Number", "Value", "Channel"}).mirror(compared);
    addChoice(
        ParameterComparisonOperator, "Comparison operator",
        {"Less than", "Less than or equal", "Greater than", "Greater than or equal", "Equal", "Different"})
        .mirror(operation);
}

void MIDIComparisonFilter::nameChannels()
{
    nameInput(0, "Value to use for comparison");
    MIDISplitFilter::nameChannels();
}

void MIDIComparisonFilter::process()
{
    const float* signal = getSampleIn(0);
    const uint32_t blockSize = getDSPInfo()->blockSize;
    // Each setting is loaded once, so a change made during the block cannot split it. They are two
    // separate loads, so a block may still pair a new setting with an old one.
    const int32_t which = compared.load(std::memory_order_relaxed);
    const int32_t operation = this->operation.load(std::memory_order_relaxed);
    midievents::splitEvents(readMIDIIn(0), getMIDIOut(OutputFiltered), getMIDIOut(OutputRejected),
                            [&](const MIDIEvent& event)
                            {
                                const int c = comparedNumberOf(event, which);
                                // kRejected is tested first; otherwise -2 would be compared as a
                                // number and would pass "Less than" against a signal of 0.
                                return c != kRejected &&
                                       holds(operation, float(c),
                                             midievents::sampleAt(signal, event.frame, blockSize));
                            });
}

} // namespace zentor
