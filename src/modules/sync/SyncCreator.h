#pragma once
// A sync source made from audio-rate signals: a playing gate, a tempo, a
// reset trigger, a position offset, a looping gate and the two ends of a
// loop cycle. The post-block tick (on the DSP settings' own clock inside a
// DSP adapter, else on the instance's post-block list) reads a block of the
// inputs and moves the position; the next cycle's sync-source update
// publishes it, so followers see a block's inputs one cycle later.
//
// A block holding a reset trigger publishes as sample position the block
// length minus the index of its first trigger sample.
//
// Threads: the tick and the update run on the processing thread one after
// the other and share the state without a lock; parameter updates (GUI
// thread) write only the pending signature, an atomic.

#include "engine_records/ClockListener.h"
#include "foundation/MusicalPosition.h"
#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace zentor
{

class Clock;

class SyncCreator : public Trunel, public ClockListener, public SyncSource
{
public:
    enum Inputs
    {
        InputPlaying = 0,
        InputTempo = 1,
        InputReset = 2,
        InputOffset = 3,
        InputLooping = 4,
        InputCycleStart = 5,
        InputCycleEnd = 6
    };
    enum Parameters
    {
        ParameterNumerator = 0,
        ParameterDenominator = 1
    };

    SyncCreator();
    // Leaves the registry and the clock list it is on. GUI thread.
    ~SyncCreator() override;

    const std::string& getUID() const override { return Trunel::getUID(); }
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void postDSPInfoChanged() override;
    void nameChannels() override;
    void process() override {}
    void preDSPInfoChanged() override;
    void initialize() override;
    // Processing thread, from the post-block list.
    void tick(uint64_t samplePosition, bool beforeBlock) override;
    // Processing thread: publishes what the last tick computed.
    void connectListeners() override;

    // The own clock the listener sits on, or null when on the instance's list.
    Clock* listenerClock() const { return ownClock; }

private:
    void joinClock();
    void leaveClock();

    std::atomic<int32_t> pendingNumerator{4};
    std::atomic<int32_t> pendingDenominator{4};

    // Processing thread.
    float tempo = 120.0f;
    int32_t appliedNumerator = 4;
    int32_t appliedDenominator = 4;
    double accumulated = 0.0;
    double quarterNotes = 0.0;
    double barBase = 0.0;
    double barBaseWithOffset = 0.0;
    bool playing = false;
    bool reset = false;
    bool looping = false;
    bool previousPlaying = false;
    bool previousLooping = false;
    int32_t resetOffset = 0;
    double cycleStart = 0.0;
    double cycleEnd = 0.0;
    double previousCycleStart = 0.0;
    double previousCycleEnd = 0.0;
    MusicalPosition record;

    // GUI thread.
    Clock* ownClock = nullptr;
    bool onInstanceList = false;
    bool registered = false;
};

} // namespace zentor
