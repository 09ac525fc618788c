#pragma once
// The latches: momentary presses turned into toggles, one state per note or
// controller number across all 16 channels; nothing else passes.
//
//   MIDINoteLatch  a note sounds from one press of its key to the next
//                  (released on the channel of that second press); key
//                  releases are dropped; controller 123 (All Notes Off) on
//                  any channel releases every latched note on its own
//                  channel and is not passed on.
//   MIDICCLatch    a controller value of 127 alternates between 127 and 0;
//                  other values are dropped; "Reset all CCs" sends 0 for
//                  every latched controller (channel 1) at frame 0 of the
//                  next block.
//
// Threads: the tables belong to process (initialize runs before the first
// block); the reset request is an atomic flag that parameterUpdate sets and
// process takes.

#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class MIDINoteLatch : public Trunel
{
public:
    MIDINoteLatch();
    void initialize() override;
    // Processing thread.
    void process() override;

private:
    uint32_t latched[128] = {};
    uint32_t latchedChannel[128] = {};
};

class MIDICCLatch : public Trunel
{
public:
    enum Parameters
    {
        ParameterResetAll = 0
    };

    MIDICCLatch();
    void initialize() override;
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    // Processing thread.
    void process() override;

private:
    uint32_t latched[128] = {};
    std::atomic<bool> resetRequested{false};
};

} // namespace zentor
