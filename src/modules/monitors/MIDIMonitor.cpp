/*
 * Supplies the column layout for the shared monitor log, which calls formatLine once for each
 * event it records and stores the result in its ring.
 */
#include "modules/monitors/MIDIMonitor.h"

#include "modules/monitors/MIDIEventText.h"

#include <algorithm>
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
    // Up to 32 bits of position the prefix takes 25 characters, which leaves 38 for the name. A
    // larger position widens the first column. Channel 16 appears as 10, since this column is
    // hexadecimal too.
    const int prefix = std::snprintf(line, lineSize, "%08llX %03X %02X %02X %02X %02X ",
                                     static_cast<unsigned long long>(position), unsigned(event.frame),
                                     unsigned(event.status), unsigned(event.data1), unsigned(event.data2),
                                     unsigned((event.status & 0x0F) + 1));
    // The description fills what is left of the 63 characters.
    size_t used = prefix < 0 ? 0 : std::min(size_t(prefix), size_t(lineSize - 1));
    for (const char* from = description; *from && used < size_t(lineSize - 1); ++from)
        line[used++] = *from;
    line[used] = '\0';
}

} // namespace zentor
