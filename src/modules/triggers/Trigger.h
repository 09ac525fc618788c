#pragma once
// A one-sample pulse of 1.0: on a press of "Send Trigger", when processing
// starts, on each bar line of the followed transport while it plays, or
// after the patch was loaded ("Trigger at"). A press fires at sample 0 of
// the next block; the button is set back to off once it fired, and a press
// on a module whose output has no cable is dropped by the pre-block tick.
// An automatic pulse also sends "Send Trigger" on to its linked parameters
// (without calling this module's own parameterUpdate) and sets it back.
//
// Threads: parameterUpdate (any thread) arms the pending position and the
// press flag, both atomics; process, computeValues and the pre-block tick
// run on the processing thread and set the button back from there.

#include "engine_records/ClockListener.h"
#include "model/module/Trunel.h"
#include "modules/common/ClockRegistration.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class Trigger : public Trunel, public ClockListener
{
public:
    enum Parameters
    {
        ParameterTriggerAt = 0,
        ParameterSendTrigger = 1
    };
    enum Mode
    {
        ManualOnly = 0,
        StartOfProcessing = 1,
        StartOfEachMeasure = 2,
        AtLoad = 3
    };

    Trigger();
    // Leaves the clock's pre-block list. GUI thread.
    ~Trigger() override;

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void nameChannels() override;
    void initialize() override;
    void preDSPInfoChanged() override;
    void postDSPInfoChanged() override;
    void start() override;
    void postLoad() override;
    // Processing thread.
    void process() override;
    void computeValues() override;
    // Processing thread, from the pre-block list.
    void tick(uint64_t samplePosition, bool beforeBlock) override;

    const ClockRegistration& clockRegistration() const { return clock; }

private:
    // After a pulse: the button back to off, or an automatic pulse sent on.
    void fired();

    // Sample of the next block to fire at; -1 none.
    std::atomic<int32_t> pending{-1};
    std::atomic<bool> pressed{false};
    std::atomic<int32_t> mode{ManualOnly};
    // The output holds the last block's pulse.
    bool clearNeeded = false;
    ClockRegistration clock;
};

} // namespace zentor
