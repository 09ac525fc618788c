#pragma once
// A followed transport as MIDI clock: start (0xFA), continue (0xFB), stop
// (0xFC), song position (0xF2) and timing clocks (0xF8, 24 a quarter note)
// on the one MIDI output, each clock at its frame in the block and with a
// time stamp counted from the last start at position 0. A jump of the
// position (back, or more than a block ahead) sends the song position,
// framed by stop and start with "Stop and Start on Song Position". A clock
// line that falls on a block's first frame goes out at frame 0 of that block.
// Without a source nothing is written.
//
// Threads: process runs on the processing thread and owns the state; the
// option is an atomic that parameter updates write.

#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class SyncToMIDI : public Trunel
{
public:
    enum Parameters
    {
        ParameterStopAndStart = 0
    };

    SyncToMIDI();

    // Processing thread.
    void process() override;

private:
    void send(uint8_t status, uint8_t data1, uint8_t data2, int32_t frame, uint64_t timeStamp);

    std::atomic<bool> stopAndStart{false};
    double runningTime = 0.0;
    double previousPosition = 0.0;
    // 0xFF matches neither state, so the first cycle with a source sends one.
    uint8_t previousPlaying = 0xFF;
};

} // namespace zentor
