/*
 * Supplies the plain-text line for the shared monitor log by storing each event's long description
 * as it stands.
 */
#include "modules/monitors/MIDIMonitor2.h"

#include "modules/monitors/MIDIEventText.h"

#include <cstdio>

namespace zentor
{

MIDIMonitor2::MIDIMonitor2(int plainForm)
    : MIDIMonitorBase(plainForm, 63, "", "nothing", false, "MIDIMONITOR2 NOT ENOUGH SPACE IN CHAR ARRAY")
{
    setTypeId(isPlain() ? "com.zentor.MIDIMonitor2" : "com.zentor.MIDIMonitor2.Passthrough");
    setTypeName("MIDI Monitor 2");
    setName("MIDI Monitor 2");
}

void MIDIMonitor2::formatLine(const MIDIEvent& event, uint64_t, char* line)
{
    describeEvent(event, description, sizeof description);
    // Both buffers hold lineSize characters, so a description that fitted the first is not
    // shortened again here.
    std::snprintf(line, lineSize, "%s", description);
}

} // namespace zentor
