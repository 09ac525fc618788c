/*
 * Builds the ports that the split filters share: any audio inputs first, then one MIDI input and
 * two outputs, named by their enum index.
 */
#include "modules/midi/filter/MIDISplitFilter.h"

namespace zentor
{

MIDISplitFilter::MIDISplitFilter(const char* typeName, const char* name, int32_t audioInputs)
{
    setTypeName(typeName);
    setName(name);
    if (audioInputs > 0)
        addAudioInputs(audioInputs);
    addMIDIInputs(1);
    setReadsMIDIInPlace(true);
    addMIDIOutputs(2);
}

void MIDISplitFilter::nameChannels()
{
    nameOutput(OutputFiltered, "Filtered Output");
    nameOutput(OutputRejected, "Rejected Output");
}

} // namespace zentor
