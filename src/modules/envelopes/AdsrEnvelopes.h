#pragma once
// Gated envelopes: a rise to 1, an optional hold at 1, a fall to the sustain
// level that lasts while the gate is held and a fall to 0 when it ends.
// ADSREnvelope and AHDSREnvelope take their times from parameters;
// BasicADSREnvelope and BasicAHDSREnvelope from audio inputs, read once per
// block (or per value). All four run one per-sample state machine on the
// audio path and on the value path. A gate or retrigger is high only on a
// sample of exactly 1.0.
//
// Threads: parameterUpdate runs on the thread that set the parameter and
// writes the segment words and switches; process and computeValues run on
// the processing thread, which owns the value, the state and the target,
// and read the words once per block. postDSPInfoChanged runs while the
// module is not processing.

#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class DSPInfo;

// What one segment step needs besides the state.
struct AdsrSegments
{
    double attackIncrement = 0.0;
    double decayIncrement = 0.0;
    double releaseIncrement = 0.0;
    double sustain = 0.0;
    int32_t releaseSamples = 0;
    int32_t holdSamples = 0;
    bool zeroOnRetrigger = false;
    bool smoothZeroOnRetrigger = false;
    bool releaseFromCurrentValue = false;
    // Set when a step changed the release increment.
    bool releaseIncrementChanged = false;
};

// The state of one envelope and its step.
struct AdsrStateMachine
{
    enum State
    {
        Idle,
        Attack,
        Hold,
        Decay,
        Sustain,
        Release,
        SmoothZero
    };

    // One sample: the reaction to the gate and retrigger, then the advance.
    // storedValue is the value the release from the current value starts
    // from; a gate falling with that switch on changes the segments' release
    // increment. Returns the activity (0 or 1); the value is the output.
    float step(bool gate, bool retrigger, AdsrSegments& segments, bool withHold, double storedValue,
               const double* fade, uint32_t fadeLength);

    double value = 0.0;
    int32_t state = Idle;
    // The level the segment runs to; in hold, the samples held.
    double target = 0.0;
    uint32_t fadeIndex = 0;
};

// The common part of the four envelope types.
class AdsrEnvelopeBase : public Trunel
{
public:
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void postDSPInfoChanged() override;
    void nameChannels() override;
    // Processing thread.
    void process() override;
    void computeValues() override;

    // For tests.
    double getValue() const { return machine.value; }
    bool isIdle() const { return machine.state == AdsrStateMachine::Idle; }

protected:
    // withHold: the hold segment and its time; basic: the times come from
    // audio inputs.
    AdsrEnvelopeBase(bool withHold, bool basic);

    // The parameter types: every time and the sustain from the parameters.
    void computeTimes();

private:
    int32_t attackId() const { return 0; }
    int32_t holdId() const { return 1; }
    int32_t decayId() const { return withHold ? 2 : 1; }
    int32_t sustainId() const { return decayId() + 1; }
    int32_t releaseId() const { return decayId() + 2; }
    // The id of the first switch.
    int32_t switchId() const { return basic ? 0 : releaseId() + 1; }
    int32_t gateInput() const { return basic ? (withHold ? 5 : 4) : 0; }
    int32_t samplesOf(double milliseconds) const;
    void computeAttack();
    void computeHold();
    void computeDecayAndRelease();
    void readSwitches();
    // The segments for the next block: the stored words, or for the basic
    // types the values of the time inputs.
    AdsrSegments segmentsFrom(const float* timeValues) const;

    const bool withHold;
    const bool basic;
    AdsrStateMachine machine;

    std::atomic<double> attackIncrement{0.0};
    std::atomic<double> decayIncrement{0.0};
    std::atomic<double> releaseIncrement{0.0};
    std::atomic<double> sustainLevel{0.0};
    std::atomic<int32_t> releaseSamples{0};
    std::atomic<int32_t> holdSamples{0};
    std::atomic<bool> zeroOnRetrigger{false};
    std::atomic<bool> smoothZeroOnRetrigger{false};
    std::atomic<bool> releaseFromCurrentValue{false};
};

class ADSREnvelope : public AdsrEnvelopeBase
{
public:
    ADSREnvelope();
};

class AHDSREnvelope : public AdsrEnvelopeBase
{
public:
    AHDSREnvelope();
};

class BasicADSREnvelope : public AdsrEnvelopeBase
{
public:
    BasicADSREnvelope();
};

class BasicAHDSREnvelope : public AdsrEnvelopeBase
{
public:
    BasicAHDSREnvelope();
};

} // namespace zentor
