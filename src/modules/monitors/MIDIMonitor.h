#pragma once
// "MIDI Monitor": the last 62 events, one line each with the sample
// position, the offset in the block, the bytes, the channel and a short
// event name, under a header line.

#include "modules/monitors/MIDIMonitorBase.h"

namespace zentor
{

class MIDIMonitor : public MIDIMonitorBase
{
public:
    static constexpr char header[] = "Tick     BO  ST D1 D2 CH Event";

    // 1 (the registry's plain row passes nothing): no output; otherwise passthrough.
    explicit MIDIMonitor(int plain = 1);

protected:
    void formatLine(const MIDIEvent& event, uint64_t position, char* line) override;

private:
    char description[lineSize] = {};
};

} // namespace zentor
