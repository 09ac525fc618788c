#pragma once
// "MIDI Monitor 2": the last 63 events as plain descriptions that begin with
// the channel, without header or number columns.

#include "modules/monitors/MIDIMonitorBase.h"

namespace zentor
{

class MIDIMonitor2 : public MIDIMonitorBase
{
public:
    // 1 (the registry's plain row passes nothing): no output; otherwise passthrough.
    explicit MIDIMonitor2(int plain = 1);

protected:
    void formatLine(const MIDIEvent& event, uint64_t position, char* line) override;

private:
    char description[lineSize] = {};
};

} // namespace zentor
