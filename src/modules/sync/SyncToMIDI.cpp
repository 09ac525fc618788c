#include "modules/sync/SyncToMIDI.h"

#include "engine_records/DSPInfo.h"
#include "foundation/MidiHelpers.h"
#include "model/parameters/Parameter.h"

#include <cmath>

namespace zentor
{

SyncToMIDI::SyncToMIDI()
{
    setTypeName("Sync To MIDI Clock");
    setName("Sync To MIDI Clock");
    addMIDIOutputs(1);
    addToggle(ParameterStopAndStart, "Stop and Start on Song Position").mirror(stopAndStart);
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::FollowsSync);
}

void SyncToMIDI::send(uint8_t status, uint8_t data1, uint8_t data2, int32_t frame, uint64_t timeStamp)
{
    MIDIEvent event = makeMIDIEvent(status, data1, data2, frame);
    event.timeStamp = timeStamp;
    getMIDIOut(0).push_back(event);
}

void SyncToMIDI::process()
{
    const TimePosition* record = getSource() ? getPosition() : nullptr;
    if (!record)
        return;
    const DSPInfo& dsp = *getDSPInfo();
    const TimePosition& t = *record;
    const double q = t.tempo / 60.0 * dsp.blockSeconds;

    bool startClockSent = false;
    if (t.changed || t.playing != previousPlaying)
    {
        if (t.playing && t.ppqPos != 0.0)
            send(0xFB, 0, 0, 0, 0);
        else if (t.playing)
        {
            runningTime = 0.0;
            previousPosition = 0.0;
            send(0xFA, 0, 0, 0, 0);
            send(0xF8, 0, 0, 0, 0);
            startClockSent = true;
        }
        else
            send(0xFC, 0, 0, 0, 0);
        previousPlaying = t.playing;
    }
    if (!t.playing)
        return;

    const double jump = t.ppqPos - previousPosition;
    const double blockAhead = t.tempo / 60.0 / dsp.sampleRate * dsp.blockSize * 1.01;
    if (jump > blockAhead || jump < 0.0 || std::isnan(jump))
    {
        const bool option = stopAndStart.load(std::memory_order_acquire);
        const uint64_t stamp = uint64_t(runningTime);
        if (option)
            send(0xFC, 0, 0, 0, stamp);
        int first = 0;
        int second = 0;
        splitMidi14Bit(int(int64_t(t.ppqPos * 4.0) & 0x3FFF), first, second);
        send(0xF2, uint8_t(first), uint8_t(second), 0, stamp);
        if (option)
            send(0xFA, 0, 0, 0, stamp);
    }

    if (q > 0.0)
    {
        const double end = t.ppqPos + q;
        // Lines in [position, end): a line on the block's first frame is
        // sent there (the previous block ended before it), except the one
        // the start from 0 sent already.
        double k = std::floor(t.ppqPos * 24.0);
        if (k / 24.0 < t.ppqPos)
            k += 1.0;
        for (;; k += 1.0)
        {
            const double line = k / 24.0;
            if (!(line < end))
                break;
            if (line == t.ppqPos && startClockSent)
                continue;
            const double h = (line - t.ppqPos) / q;
            const int32_t frame = int32_t((dsp.blockSize - 1) * h);
            send(0xF8, 0, 0, frame, uint64_t(std::floor(h * dsp.blockSeconds * 1e9 + runningTime + 0.5)));
        }
    }
    previousPosition = t.ppqPos;
    runningTime += dsp.blockSeconds * 1e9;
}

} // namespace zentor
