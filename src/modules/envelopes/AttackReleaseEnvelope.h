#pragma once
// The attack-release envelope: rises and falls along a linear, logarithmic
// or exponential curve over times in samples from its first two inputs
// (a time not above 1 counts as one sample). It follows the "Gate" input
// (its level is the gate's value) or, from a single trigger of exactly 1.0,
// runs a whole attack at level 1 and the release after it; the end of each
// phase is reported with a one-sample trigger. In cycle mode it restarts an
// attack whenever a release ends, an oscillator between 0 and 1.
//
// The release phase stops at its curve's end whatever the release time
// does, so a release always ends and the curves never see a phase outside
// their domain.
//
// Threads: parameterUpdate runs on the thread that set the parameter and
// writes the curve and cycle words and a restart request; process runs on
// the processing thread, which owns the phase, the output and the state.

#include "model/module/Trunel.h"

#include <atomic>

namespace zentor
{

class TrunelAR : public Trunel
{
public:
    enum Parameters
    {
        ParameterAttackCurve = 0,
        ParameterReleaseCurve = 1,
        ParameterCycleMode = 2
    };
    enum Inputs
    {
        InputAttackTime = 0,
        InputReleaseTime = 1,
        InputGate = 2,
        InputTrigger = 3
    };
    enum Outputs
    {
        OutputEnvelope = 0,
        OutputActivity = 1,
        OutputEndOfAttack = 2,
        OutputEndOfRelease = 3
    };
    enum Curve
    {
        CurveLinear = 0,
        CurveLogarithmic = 1,
        CurveExponential = 2
    };
    enum State
    {
        StateIdle = 0,
        StateAttack = 1,
        StateSustain = 2,
        StateRelease = 3
    };

    TrunelAR();

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void nameChannels() override;
    // Processing thread.
    void process() override;

    // The phase at which the current state's curve begins.
    double startPhase() const;
    // The attack phase that gives the current output at the current peak.
    double resumePhase() const;

    // For tests.
    int32_t getState() const { return state; }
    double getPhase() const { return phase; }

private:
    // Requests that process applies on its next block.
    enum Request
    {
        RequestNone = 0,
        RequestRestartAttack = 1,
        RequestRestartRelease = 2,
        RequestCycleChanged = 4
    };

    int32_t numberOf(int32_t id) const;
    void applyRequests();

    double phase = 0.0;
    float output = 0.0f;
    float peak = 0.0f;
    int32_t state = StateIdle;
    int32_t attackCurveNow = CurveLinear;
    int32_t releaseCurveNow = CurveLinear;
    bool cycleModeNow = false;
    bool cycleGate = false;
    bool triggerPending = false;

    std::atomic<int32_t> attackCurve{CurveLinear};
    std::atomic<int32_t> releaseCurve{CurveLinear};
    std::atomic<bool> cycleMode{false};
    std::atomic<uint32_t> requests{RequestNone};
};

} // namespace zentor
