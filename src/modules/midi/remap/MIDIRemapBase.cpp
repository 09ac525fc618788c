/*
 * Holds what the remappers build on: shared label lists, port setup, buffer room and the reading
 * of parameter values. The label lists are indexed by the enum and handed out by reference to the
 * parameter declarations. A subclass declares its parameters in its constructor, initialize and
 * postDSPInfoChanged size the ports from the block settings, and process then appends to output 0
 * within that room.
 */
#include "modules/midi/remap/MIDIRemapBase.h"

#include "engine_records/DSPInfo.h"
#include "foundation/Constants.h"
#include "foundation/LookupTables.h"
#include "foundation/MidiHelpers.h"
#include "model/midi/MIDIParamsSource.h"
#include "model/parameters/Parameter.h"
#include "modules/midi/MIDILabels.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace zentor
{

namespace
{

// Events a port keeps room for at the least.
constexpr size_t kMinimumRoom = 64;

std::vector<std::string> makeLabels(RemapLabels list)
{
    buildStartupTables();
    const int count = list == RemapLabels::ChannelPressures || list == RemapLabels::Channels ? 16 : 128;
    std::vector<std::string> labels;
    labels.reserve(size_t(count));
    char text[96];
    for (int i = 0; i < count; ++i)
    {
        // The note and controller cases push a finished label and continue the loop; the others
        // format into text and reach the shared push after the switch.
        switch (list)
        {
        case RemapLabels::Notes:
            labels.push_back(midilabels::noteLabel(i));
            continue;
        case RemapLabels::Controllers:
            labels.push_back(midilabels::controllerLabel(i));
            continue;
        case RemapLabels::Programs:
            std::snprintf(text, sizeof(text), " Program Change #%3d", i);
            break;
        case RemapLabels::Aftertouches:
            std::snprintf(text, sizeof(text), "%s Aftertouch: %3d", noteName(i), i);
            break;
        // Shown counting from 1: index 0 reads 1 and index 15 reads 16.
        case RemapLabels::ChannelPressures:
            std::snprintf(text, sizeof(text), "Channel Pressure:%2d", i + 1);
            break;
        case RemapLabels::Channels:
            std::snprintf(text, sizeof(text), "Channel:%2d", i + 1);
            break;
        case RemapLabels::Values:
            std::snprintf(text, sizeof(text), "%3d", i);
            break;
        }
        labels.emplace_back(text);
    }
    return labels;
}

} // namespace

const std::vector<std::string>& remapLabels(RemapLabels list)
{
    // The first call builds all seven lists, in the enum's order because the enum value is the
    // index. Initialising a function-local static is thread-safe, so concurrent first calls wait
    // for one build.
    static const std::vector<std::string> lists[] = {makeLabels(RemapLabels::Notes),
                                                     makeLabels(RemapLabels::Controllers),
                                                     makeLabels(RemapLabels::Programs),
                                                     makeLabels(RemapLabels::Aftertouches),
                                                     makeLabels(RemapLabels::ChannelPressures),
                                                     makeLabels(RemapLabels::Channels),
                                                     makeLabels(RemapLabels::Values)};
    return lists[static_cast<int>(list)];
}

const char* remapLabelsName(RemapLabels list)
{
    // Same order as the enum; a new list needs an entry here and in remapLabels.
    static const char* const names[] = {
        "MIDINotes", "MIDICCs", "MIDIPCs", "MIDIAftertouchs", "MIDIChannelPressures", "MIDIChannels", "0127"};
    return names[static_cast<int>(list)];
}

// At least 1, since a factor of 0 would leave output room for a single event whatever the input
// holds.
MIDIRemapper::MIDIRemapper(size_t outputs) : outputsPerEvent(std::max<size_t>(outputs, 1))
{
    addMIDIInputs(1);
    setReadsMIDIInPlace(true);
    addMIDIOutputs(1);
}

void MIDIRemapper::initialize()
{
    reserveRoom();
}

void MIDIRemapper::postDSPInfoChanged()
{
    reserveRoom();
}

void MIDIRemapper::reserveRoom()
{
    // When this is null, the fixed minimum stands.
    const DSPInfo* dsp = getDSPInfo();
    // At least what the input list holds, however many events a block has.
    size_t room = std::max(kMinimumRoom, kMIDIInputRoom);
    if (dsp)
        room = std::max(room, 2 * size_t(midiEventsPerBlock(dsp->sampleRate, int(dsp->blockSize))));
    // A room of 100 with two outputs per event reserves 100 on the input and 201 on the output.
    getMIDIIn(0).reserve(room);
    // One event more for a module that sends one of its own.
    getMIDIOut(0).reserve(room * outputsPerEvent + 1);
}

MIDIRemapper::EventSpan MIDIRemapper::copyInput()
{
    const MIDIEventBuffer& in = readMIDIIn(0);
    MIDIEventBuffer& out = getMIDIOut(0);
    // Kept as an index, since insert may move the storage. The returned pointers hold until the
    // output grows past its capacity; with no input, first equals last.
    const size_t before = out.size();
    out.insert(out.end(), in.begin(), in.end());
    return {out.data() + before, out.data() + out.size()};
}

Parameter& MIDIRemapper::declareTableEntry(int32_t id, const std::string& name, int32_t value,
                                           RemapLabels list)
{
    return addChoice(id, name, SharedChoiceList(remapLabelsName(list), remapLabels(list)))
        .untranslated()
        .defaultValue(value)
        .parameter();
}

Parameter& MIDIRemapper::declareInteger(int32_t id, const std::string& name, int32_t value, int32_t minimum,
                                        int32_t maximum)
{
    return addInteger(id, name).untranslated().range(minimum, maximum).defaultValue(value).parameter();
}

int32_t MIDIRemapper::integerOf(int32_t id) const
{
    return integerOf(getParameter(id));
}

int32_t MIDIRemapper::integerOf(const Parameter* parameter)
{
    int value = 0;
    if (parameter)
        parameter->getValue(value);
    return value;
}

} // namespace zentor
