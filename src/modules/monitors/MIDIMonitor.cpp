#include "modules/monitors/MIDIMonitor.h"

#include "modules/monitors/MIDIEventText.h"

#include <cstdio>

namespace zentor
{

MIDIMonitor::MIDIMonitor(int plainForm)
    : MIDIMonitorBase(plainForm, 62, header, header, true, "MIDIMONITOR NOT ENOUGH SPACE IN CHAR ARRAY")
{
    setTypeId(isPlain() ? "com.zentor.MIDIMonitor" : "com.zentor.MIDIMonitor.Passthrough");
    setTypeName("MIDI Monitor");
    setName("MIDI Monitor");
}

void MIDIMonitor::formatLine(const MIDIEvent& event, uint64_t position, char* line)
{
    describeEventName(event, description, sizeof description);
    std::snprintf(line, lineSize, "%08llX %03X %02X %02X %02X %02X %s",
                  static_cast<unsigned long long>(position), unsigned(event.frame), unsigned(event.status),
                  unsigned(event.data1), unsigned(event.data2), unsigned((event.status & 0x0F) + 1),
                  description);
}

} // namespace zentor
