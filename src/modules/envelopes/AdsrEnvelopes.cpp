/*
 * Runs ADSR and AHDSR envelopes as a state machine that moves a value by one increment per sample
 * in each ramp. The parameter-driven kinds work out their increments when a parameter changes and
 * keep them in atomics; the basic kinds derive them from their inputs at every block. segmentsFrom
 * gathers either into one AdsrSegments, with which process or computeValues steps the machine. A
 * release measured from the current value rewrites the release increment in that struct, and the
 * parameter-driven kinds store it back for later blocks.
 */
#include "modules/envelopes/AdsrEnvelopes.h"

#include "engine_records/DSPInfo.h"
#include "foundation/TriggerSample.h"
#include "model/parameters/Parameter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zentor
{

namespace
{

// One step, inlined into the block loops; WithHold picks the AHDSR states.
template <bool WithHold>
__attribute__((always_inline)) inline float stepMachine(AdsrStateMachine& machine, bool gate, bool retrigger,
                                                        AdsrSegments& segments, double storedValue,
                                                        const double* fade, uint32_t fadeLength)
{
    using State = AdsrStateMachine;
    // References, so the code below writes straight into the machine. target has three uses: the
    // level that ends a ramp, the sample counter of Hold and the end threshold of SmoothZero.
    double& value = machine.value;
    int32_t& state = machine.state;
    double& target = machine.target;
    uint32_t& fadeIndex = machine.fadeIndex;
    constexpr int32_t Idle = State::Idle, Attack = State::Attack, Hold = State::Hold, Decay = State::Decay,
                      Sustain = State::Sustain, Release = State::Release, SmoothZero = State::SmoothZero;
    bool restart = false;
    // The first switch answers the gate and the retrigger, the second moves the value, so a change
    // of state acts in the same sample: a gate in Idle yields the first attack step at once. A
    // retrigger without a gate is ignored in Idle.
    switch (state)
    {
    case Idle:
        if (gate)
        {
            state = Attack;
            target = 1.0;
        }
        break;
    case Attack:
    case Hold:
    case Decay:
    case Sustain:
        if (!gate)
        {
            state = Release;
            target = 0.0;
            if (segments.releaseFromCurrentValue)
            {
                // A value kept at 0 (the gate fell in the block the attack
                // began) would never fall: the current value is used then.
                const double from = storedValue > 0.0 ? storedValue : value;
                // Slope from the starting level: 0.5 over 100 samples gives -0.005 a sample, and 0
                // samples drop the whole level in one step.
                segments.releaseIncrement =
                    segments.releaseSamples > 0 ? -(from / segments.releaseSamples) : -from;
                segments.releaseIncrementChanged = true;
            }
        }
        else if (retrigger)
            restart = true;
        break;
    case Release:
        // Either signal starts a new attack out of a release, from the present value unless
        // zeroOnRetrigger is set.
        restart = gate || retrigger;
        break;
    // Gate and retrigger have no effect during SmoothZero; a gate that fell meanwhile is noticed
    // once the attack state is back.
    default:
        break;
    }
    if (restart)
    {
        state = Attack;
        target = 1.0;
        if (segments.zeroOnRetrigger)
        {
            if (segments.smoothZeroOnRetrigger)
            {
                state = SmoothZero;
                // Lets the fade end as soon as the value is no larger than one attack step.
                target = segments.attackIncrement;
                fadeIndex = 0;
            }
            else
                value = 0.0;
        }
    }

    switch (state)
    {
    case Attack:
        value += segments.attackIncrement;
        if (value >= target)
        {
            // Clamped, so an overshoot or an infinite increment still peaks at exactly 1.
            value = 1.0;
            if (WithHold)
            {
                state = Hold;
                // From here on target counts the held samples.
                target = 0.0;
            }
            else
            {
                state = Decay;
                target = segments.sustain;
            }
        }
        return 1.0f;
    case Hold:
        // Counted before the test: a holdSamples of 3 keeps the peak for three more samples, and 0
        // still keeps it for one.
        target += 1.0;
        if (target >= segments.holdSamples)
        {
            state = Decay;
            target = segments.sustain;
        }
        return 1.0f;
    case Decay:
        value += segments.decayIncrement;
        // Negated so that NaN ends the segment too: a sustain of 1 over 0 samples gives an
        // increment of 0 / 0.
        if (!(value > target))
        {
            value = segments.sustain;
            state = Sustain;
        }
        return 1.0f;
    case Sustain:
        // The value stays as the decay left it; a later change of the sustain level does not move
        // it here.
        return 1.0f;
    case Release:
        value += segments.releaseIncrement;
        // Unless measured from the current value, the increment is sized for the sustain level, so
        // a release from higher up takes longer: at -0.75 / 480 a fall from 1 takes about 640
        // samples.
        if (!(value > target))
        {
            value = 0.0;
            state = Idle;
        }
        return 1.0f;
    case SmoothZero:
        // Each factor acts on the already reduced value. When the fade ends, the value is set to 0
        // and the attack takes its first step in the next sample; the activity output is 0
        // meanwhile.
        if (fadeIndex < fadeLength)
            value *= 1.0 - fade[fadeIndex];
        ++fadeIndex;
        if (!(value > target) || fadeIndex >= fadeLength)
        {
            state = Attack;
            target = 1.0;
            value = 0.0;
        }
        return 0.0f;
    default:
        value = 0.0;
        return 0.0f;
    }
}

} // namespace

// Turns the run-time choice of hold into one of two compiled variants. The return value is the
// activity level; the envelope itself is left in the machine's value, and segments may come back
// with a new release increment.
float AdsrStateMachine::step(bool gate, bool retrigger, AdsrSegments& segments, bool withHold,
                             double storedValue, const double* fade, uint32_t fadeLength)
{
    return withHold ? stepMachine<true>(*this, gate, retrigger, segments, storedValue, fade, fadeLength)
                    : stepMachine<false>(*this, gate, retrigger, segments, storedValue, fade, fadeLength);
}

namespace
{

// Fills envelope and activity for one block. machine and segments are in-out: the step loop works
// on copies and writes both back after the last frame, and the caller then looks in segments for a
// changed release increment.
template <bool WithHold>
void runBlock(AdsrStateMachine& machine, const float* gate, const float* retrigger, AdsrSegments& segments,
              const DSPInfo& dsp, float* out, float* activity, uint32_t frames)
{
    // Idle without a gate, or sustained without a change: the block is one level.
    if (machine.state == AdsrStateMachine::Idle || machine.state == AdsrStateMachine::Sustain)
    {
        const bool idle = machine.state == AdsrStateMachine::Idle;
        bool changes = false;
        // The scan covers the whole block: a gate that rises at frame 10 sends all frames through
        // the step loop.
        for (uint32_t i = 0; i < frames; ++i)
            changes |= idle ? isTriggerExactlyOne(gate[i])
                            : (!isTriggerExactlyOne(gate[i])) | (isTriggerExactlyOne(retrigger[i]));
        if (!changes)
        {
            if (idle)
                machine.value = 0.0;
            std::fill_n(out, frames, float(machine.value));
            std::fill_n(activity, frames, idle ? 0.0f : 1.0f);
            return;
        }
    }
    AdsrStateMachine m = machine;
    AdsrSegments s = segments;
    // The level before the first frame; a release that starts anywhere in this block is measured
    // from it if it is above 0.
    const double stored = m.value;
    const double* fade = dsp.fadeCurve;
    const uint32_t fadeLength = dsp.fadeLength;
    for (uint32_t i = 0; i < frames; ++i)
    {
        activity[i] = stepMachine<WithHold>(m, isTriggerExactlyOne(gate[i]),
                                            isTriggerExactlyOne(retrigger[i]), s, stored, fade, fadeLength);
        out[i] = float(m.value);
    }
    machine = m;
    segments = s;
}

} // namespace

// withHold adds the hold segment; basic takes times and sustain from audio inputs instead of
// parameters.
AdsrEnvelopeBase::AdsrEnvelopeBase(bool withHold, bool basic) : withHold(withHold), basic(basic)
{
    if (basic)
        setCapabilityFlags(getCapabilityFlags() & ~(TrunelFlags::RandomizeMutate | TrunelFlags::Presets));
    // The basic kinds have four segment inputs, or five with hold, ahead of the gate and the
    // retrigger; the others have those two alone.
    addAudioInputs(basic ? (withHold ? 7 : 6) : 2);
    addAudioOutputs(2);
    auto time = [this](int32_t id, const char* name, double minimum)
    {
        addNumber(id, name)
            .range(minimum, 60000.0)
            .step(0.01)
            .decimals(3)
            .unit("ms")
            .defaultValue(id == releaseId() ? 10.0 : 5.0);
    };
    if (!basic)
    {
        time(attackId(), "Attack", 0.2);
        if (withHold)
            time(holdId(), "Hold", 0.2);
        time(decayId(), "Decay", 1.0);
        addNumber(sustainId(), "Sustain")
            .range(0.0, 100.0)
            .step(0.01)
            .decimals(3)
            .unit("%")
            .defaultValue(75.0);
        time(releaseId(), "Release", 10.0);
    }
    addToggle(switchId(), "Zero on Retrigger");
    addToggle(switchId() + 1, "Smooth Zero on Retrigger");
    addToggle(switchId() + 2, "Release time from current value");
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::OneSampleBlock);
}

void AdsrEnvelopeBase::nameChannels()
{
    // segmentsFrom reads these inputs by position, so both places must keep the same order.
    if (basic)
    {
        int32_t input = 0;
        nameInput(input++, "Attack Time (ms) [0,...]");
        if (withHold)
            nameInput(input++, "Hold Time (ms) [0,...]");
        nameInput(input++, "Decay Time (ms) [0,...]");
        nameInput(input++, "Sustain (%) [0,...]");
        nameInput(input++, "Release Time (ms) [0,...]");
    }
    nameInput(gateInput(), "Gate Input");
    nameInput(gateInput() + 1, "Retrigger Input");
    nameOutput(0, "Envelope Output");
    nameOutput(1, "Activity gate");
}

// Truncates to whole samples: 0.2 ms at 48 samples per ms is 9.6 and gives 9. Negative values, NaN
// and absent DSP settings give 0. A count past the int32_t range is capped, since casting it would
// be undefined.
int32_t AdsrEnvelopeBase::samplesOf(double milliseconds) const
{
    const DSPInfo* dsp = getDSPInfo();
    const double samples = std::trunc(milliseconds * (dsp ? dsp->samplesPerMs : 0.0));
    if (!(samples > 0.0))
        return 0;
    return samples < double(std::numeric_limits<int32_t>::max()) ? int32_t(samples)
                                                                 : std::numeric_limits<int32_t>::max();
}

// A count of 0 makes the increment infinite, and the clamp in the attack then reaches 1 in one
// sample.
void AdsrEnvelopeBase::computeAttack()
{
    attackIncrement.store(1.0 / samplesOf(getParameterNumber(attackId())), std::memory_order_relaxed);
}

void AdsrEnvelopeBase::computeHold()
{
    holdSamples.store(withHold ? samplesOf(getParameterNumber(holdId())) : 0, std::memory_order_relaxed);
}

// The sustain level shapes both slopes, so they are worked out together. With 75 %, 240 decay
// samples and 480 release samples they are -0.25 / 240 and -0.75 / 480.
void AdsrEnvelopeBase::computeDecayAndRelease()
{
    const int32_t decay = samplesOf(getParameterNumber(decayId()));
    const double sustain = getParameterNumber(sustainId()) * 0.01;
    const int32_t release = samplesOf(getParameterNumber(releaseId()));
    sustainLevel.store(sustain, std::memory_order_relaxed);
    releaseSamples.store(release, std::memory_order_relaxed);
    decayIncrement.store(-((1.0 - sustain) / decay), std::memory_order_relaxed);
    // Below 1 % the slope for 1 % is used: a sustain of 0 would give a slope of 0, and a release
    // begun during the attack would never end.
    releaseIncrement.store(sustain >= 0.01 ? -(sustain / release) : -(0.01 / release),
                           std::memory_order_relaxed);
}

void AdsrEnvelopeBase::computeTimes()
{
    computeAttack();
    computeHold();
    computeDecayAndRelease();
}

void AdsrEnvelopeBase::readSwitches()
{
    auto on = [this](int32_t id)
    {
        bool value = false;
        if (Parameter* parameter = getParameter(id))
            parameter->getValue(value);
        return value;
    };
    zeroOnRetrigger.store(on(switchId()), std::memory_order_relaxed);
    smoothZeroOnRetrigger.store(on(switchId() + 1), std::memory_order_relaxed);
    releaseFromCurrentValue.store(on(switchId() + 2), std::memory_order_relaxed);
}

void AdsrEnvelopeBase::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated)
    {
        if (!basic)
            computeTimes();
        readSwitches();
        return;
    }
    if (id < 0)
        return;
    if (!basic)
    {
        if (id == attackId())
            computeAttack();
        else if (withHold && id == holdId())
            computeHold();
        else if (id >= decayId() && id <= releaseId())
            computeDecayAndRelease();
    }
    if (id >= switchId() && id <= switchId() + 2)
    {
        readSwitches();
        // A release from the current value may have overwritten the stored increment, so switching
        // that mode off brings back the slope based on the sustain level.
        if (id == switchId() + 2 && !basic && !releaseFromCurrentValue.load(std::memory_order_relaxed))
            computeDecayAndRelease();
    }
}

// Sample counts depend on the rate, so a running envelope is dropped to the machine's initial
// state. The basic kinds need no new times here, as they derive them at every block.
void AdsrEnvelopeBase::postDSPInfoChanged()
{
    machine = AdsrStateMachine();
    if (!basic)
        computeTimes();
}

// timeValues is read for the basic kinds alone and must hold their inputs in channel order.
AdsrSegments AdsrEnvelopeBase::segmentsFrom(const float* timeValues) const
{
    AdsrSegments segments;
    segments.zeroOnRetrigger = zeroOnRetrigger.load(std::memory_order_relaxed);
    segments.smoothZeroOnRetrigger = smoothZeroOnRetrigger.load(std::memory_order_relaxed);
    segments.releaseFromCurrentValue = releaseFromCurrentValue.load(std::memory_order_relaxed);
    if (!basic)
    {
        segments.attackIncrement = attackIncrement.load(std::memory_order_relaxed);
        segments.decayIncrement = decayIncrement.load(std::memory_order_relaxed);
        segments.releaseIncrement = releaseIncrement.load(std::memory_order_relaxed);
        segments.sustain = sustainLevel.load(std::memory_order_relaxed);
        segments.releaseSamples = releaseSamples.load(std::memory_order_relaxed);
        segments.holdSamples = holdSamples.load(std::memory_order_relaxed);
        return segments;
    }
    int32_t input = 0;
    // Signs are dropped, so -5 ms counts as 5 ms.
    const int32_t a = samplesOf(std::fabs(timeValues[input++]));
    const int32_t h = withHold ? samplesOf(std::fabs(timeValues[input++])) : 0;
    const int32_t d = samplesOf(std::fabs(timeValues[input++]));
    const double s = std::fabs(double(timeValues[input++])) * 0.01;
    const int32_t r = samplesOf(std::fabs(timeValues[input++]));
    // A count of 0 becomes a single step over the full distance instead of a division by zero: at
    // 50 % sustain the decay increment is then -0.5.
    segments.attackIncrement = a <= 0 ? 1.0 : 1.0 / a;
    segments.decayIncrement = d <= 0 ? -(1.0 - s) : -((1.0 - s) / d);
    const double fall = s >= 0.01 ? s : 0.01;
    segments.releaseIncrement = r <= 0 ? -fall : -(fall / r);
    segments.sustain = s;
    segments.releaseSamples = r;
    segments.holdSamples = h;
    return segments;
}

void AdsrEnvelopeBase::process()
{
    const DSPInfo& dsp = *getDSPInfo();
    const uint32_t frames = dsp.blockSize;
    float times[5] = {};
    // Only the first sample of the block counts; a time that changes later in it waits for the
    // next block.
    if (basic)
        for (int32_t k = 0; k < gateInput(); ++k)
            times[k] = getSampleIn(k)[0];
    AdsrSegments segments = segmentsFrom(times);
    const float* gate = getSampleIn(gateInput());
    const float* retrigger = getSampleIn(gateInput() + 1);
    float* out = getSampleOut(0);
    float* activity = getSampleOut(1);

    AdsrStateMachine m = machine;
    if (withHold)
        runBlock<true>(m, gate, retrigger, segments, dsp, out, activity, frames);
    else
        runBlock<false>(m, gate, retrigger, segments, dsp, out, activity, frames);
    machine = m;
    // segmentsFrom reloads the increment for the next block, so without this store a release
    // measured from the current value would go on at the old slope.
    if (!basic && segments.releaseIncrementChanged)
        releaseIncrement.store(segments.releaseIncrement, std::memory_order_relaxed);
}

// Single-sample form of process on the same machine. The step has to run before outputValue(0) is
// set, which reads the value it leaves; the storedValue passed in is the level before the step.
void AdsrEnvelopeBase::computeValues()
{
    const DSPInfo& dsp = *getDSPInfo();
    float times[5] = {};
    if (basic)
        for (int32_t k = 0; k < gateInput(); ++k)
            times[k] = getInputValue(k);
    AdsrSegments segments = segmentsFrom(times);
    outputValue(1) = machine.step(isTriggerExactlyOne(getInputValue(gateInput())),
                                  isTriggerExactlyOne(getInputValue(gateInput() + 1)), segments, withHold,
                                  machine.value, dsp.fadeCurve, dsp.fadeLength);
    outputValue(0) = float(machine.value);
    if (!basic && segments.releaseIncrementChanged)
        releaseIncrement.store(segments.releaseIncrement, std::memory_order_relaxed);
}

// The base takes the hold flag first and the basic flag second.
ADSREnvelope::ADSREnvelope() : AdsrEnvelopeBase(false, false)
{
    setTypeName("ADSR");
    setName("ADSR");
}

AHDSREnvelope::AHDSREnvelope() : AdsrEnvelopeBase(true, false)
{
    setTypeName("AHDSR");
    setName("AHDSR");
}

BasicADSREnvelope::BasicADSREnvelope() : AdsrEnvelopeBase(false, true)
{
    setTypeName("Basic ADSR");
    setName("Basic ADSR");
}

// Has the most inputs of the four: five for the segments, then gate and retrigger.
BasicAHDSREnvelope::BasicAHDSREnvelope() : AdsrEnvelopeBase(true, true)
{
    setTypeName("Basic AHDSR");
    setName("Basic AHDSR");
}

} // namespace zentor
