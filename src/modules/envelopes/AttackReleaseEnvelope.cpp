/*
 * Turns a gate or trigger into an envelope by moving one phase along a curve and scaling the
 * result by a level. For each sample, process takes the gate and level from the cycle flag, a
 * pending trigger or the gate input, then runs two switches: the first changes the state and sets
 * its starting phase, the second advances the phase and writes the output. A state entered on a
 * sample therefore makes its first step on that same sample. Later parameter changes arrive as
 * atomic words and request bits, which applyRequests takes before the loop.
 */
#include "modules/envelopes/AttackReleaseEnvelope.h"

#include "engine_records/DSPInfo.h"
#include "foundation/TriggerSample.h"
#include "model/parameters/Parameter.h"

#include <cmath>

namespace zentor
{

namespace
{

constexpr double e = 2.718281828459045;
constexpr double eMinusOne = 1.718281828459045;
constexpr double inverseEMinusOne = 0.5819767068693265;

// The logarithmic curve takes phases from 1 to e, since ln(1) = 0 and ln(e) = 1; the other two
// take phases from 0 to 1. Over its own range each curve rises from 0 to 1.
double curveValue(int32_t curve, double p)
{
    switch (curve)
    {
    case TrunelAR::CurveLogarithmic:
        return std::log(p);
    case TrunelAR::CurveExponential:
        return (std::exp(p) - 1.0) * inverseEMinusOne;
    default:
        return p;
    }
}

// The phase step that crosses the whole curve in the given time: 100 samples give 0.01, or about
// 0.01718 on the logarithmic curve, whose phase spans e - 1. A NaN time fails the comparison and
// counts as one sample.
double increment(int32_t curve, float time)
{
    const double samples = time > 1.0f ? double(time) : 1.0;
    return (curve == TrunelAR::CurveLogarithmic ? eMinusOne : 1.0) / samples;
}

double attackStart(int32_t curve)
{
    return curve == TrunelAR::CurveLogarithmic ? 1.0 : 0.0;
}

double releaseStart(int32_t curve)
{
    return curve == TrunelAR::CurveLogarithmic ? e : 1.0;
}

// Where the release curve reaches 0.
double releaseEnd(int32_t curve)
{
    return curve == TrunelAR::CurveLogarithmic ? 1.0 : 0.0;
}

} // namespace

TrunelAR::TrunelAR()
{
    setTypeName("Attack Release");
    setName("Attack Release");
    addAudioInputs(4);
    addAudioOutputs(4);
    const std::vector<std::string> curves = {"Linear", "Logarithmic", "Exponential"};
    addChoice(ParameterAttackCurve, "Attack Curve Type", curves).decimals(0);
    addChoice(ParameterReleaseCurve, "Release Curve Type", curves).decimals(0);
    addToggle(ParameterCycleMode, "Cycle Mode");
}

void TrunelAR::nameChannels()
{
    nameInput(InputAttackTime, "Attack time in samples");
    nameInput(InputReleaseTime, "Release time in samples");
    nameInput(InputGate, "Gate");
    nameInput(InputTrigger, "Trigger Input");
    nameOutput(OutputEnvelope, "Envelope Output");
    nameOutput(OutputActivity, "Activity Gate");
    nameOutput(OutputEndOfAttack, "End Of Attack Trigger");
    nameOutput(OutputEndOfRelease, "End Of Release Trigger");
}

int32_t TrunelAR::numberOf(int32_t id) const
{
    int value = 0;
    if (Parameter* parameter = getParameter(id))
        parameter->getValue(value);
    return value;
}

void TrunelAR::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    uint32_t request = RequestNone;
    if (id == BuiltinParameter::ChannelsCreated || id == ParameterAttackCurve)
    {
        attackCurve.store(numberOf(ParameterAttackCurve), std::memory_order_relaxed);
        request |= RequestRestartAttack;
    }
    if (id == BuiltinParameter::ChannelsCreated || id == ParameterReleaseCurve)
    {
        releaseCurve.store(numberOf(ParameterReleaseCurve), std::memory_order_relaxed);
        request |= RequestRestartRelease;
    }
    if (id == BuiltinParameter::ChannelsCreated || id == ParameterCycleMode)
    {
        bool on = false;
        if (Parameter* cycle = getParameter(ParameterCycleMode))
            cycle->getValue(on);
        cycleMode.store(on, std::memory_order_relaxed);
        // The initial call only takes the gate; a change also stops the envelope.
        request |= id == ParameterCycleMode ? RequestCycleChanged : RequestNone;
        if (id == BuiltinParameter::ChannelsCreated)
            cycleGate = on;
    }
    // The initial call fills the processing side's copies itself and leaves no request, so the
    // first block has nothing to restart.
    if (id == BuiltinParameter::ChannelsCreated)
    {
        attackCurveNow = attackCurve.load(std::memory_order_relaxed);
        releaseCurveNow = releaseCurve.load(std::memory_order_relaxed);
        cycleModeNow = cycleMode.load(std::memory_order_relaxed);
        return;
    }
    // The bits add up until process takes them, so several changes between two blocks are applied
    // together.
    if (request != RequestNone)
        requests.fetch_or(request, std::memory_order_release);
}

void TrunelAR::applyRequests()
{
    attackCurveNow = attackCurve.load(std::memory_order_relaxed);
    releaseCurveNow = releaseCurve.load(std::memory_order_relaxed);
    cycleModeNow = cycleMode.load(std::memory_order_relaxed);
    const uint32_t pending = requests.exchange(RequestNone, std::memory_order_acquire);
    // A phase has a meaning only on its own curve: 0.3 from the linear curve would give ln(0.3),
    // about -1.2, on the logarithmic one. A running segment therefore starts over; in other states
    // the new curve is used when its segment next begins.
    if ((pending & RequestRestartAttack) && state == StateAttack)
        phase = attackStart(attackCurveNow);
    if ((pending & RequestRestartRelease) && state == StateRelease)
        phase = releaseStart(releaseCurveNow);
    // Switching the mode on leaves the cycle gate high in idle, so the next sample starts an
    // attack. Switching it off hands the gate back to the inputs.
    if (pending & RequestCycleChanged)
    {
        state = StateIdle;
        phase = 0.0;
        cycleGate = cycleModeNow;
    }
}

// Depends on the state, so callers set the new state before they call it.
double TrunelAR::startPhase() const
{
    if (state == StateAttack)
        return attackStart(attackCurveNow);
    if (state == StateRelease)
        return releaseStart(releaseCurveNow);
    return 0.0;
}

// Inverts the attack curve, so an attack that interrupts a release keeps the fraction of the peak
// that was left. For output 0.5 and peak 1 the logarithmic phase is exp(0.5), about 1.649, and the
// exponential one ln(0.5 * (e - 1) + 1), about 0.620. It must run before the attack step
// overwrites the peak.
double TrunelAR::resumePhase() const
{
    // Without a positive peak there is no fraction to invert, and the division below could be by
    // 0.
    if (!(peak > 0.0f))
        return attackStart(attackCurveNow);
    const float r = output / peak;
    switch (attackCurveNow)
    {
    case CurveLogarithmic:
        return std::exp(double(r));
    case CurveExponential:
        return std::log(r * eMinusOne + 1.0);
    default:
        return r;
    }
}

void TrunelAR::process()
{
    applyRequests();
    const uint32_t frames = getDSPInfo()->blockSize;
    const float* attackTime = getSampleIn(InputAttackTime);
    const float* releaseTime = getSampleIn(InputReleaseTime);
    const float* gateInput = getSampleIn(InputGate);
    const float* triggerInput = getSampleIn(InputTrigger);
    float* out = getSampleOut(OutputEnvelope);
    float* activity = getSampleOut(OutputActivity);
    float* endOfAttack = getSampleOut(OutputEndOfAttack);
    float* endOfRelease = getSampleOut(OutputEndOfRelease);
    const int32_t attackCurveUsed = attackCurveNow;
    const int32_t releaseCurveUsed = releaseCurveNow;

    for (uint32_t i = 0; i < frames; ++i)
    {
        bool gate;
        float level;
        if (cycleModeNow)
        {
            gate = cycleGate;
            level = cycleGate ? 1.0f : 0.0f;
        }
        else if (triggerPending)
        {
            // A triggered attack holds its own gate high until it reaches the top, whatever the
            // gate input does meanwhile.
            gate = true;
            level = 1.0f;
        }
        else
        {
            gate = gateInput[i] > 0.0f;
            level = gateInput[i];
        }
        const bool trigger = isTriggerExactlyOne(triggerInput[i]);
        const double attackIncrement = increment(attackCurveUsed, attackTime[i]);
        const double releaseIncrement = increment(releaseCurveUsed, releaseTime[i]);
        float attackEnded = 0.0f;
        float releaseEnded = 0.0f;

        switch (state)
        {
        case StateIdle:
            if (gate || trigger)
            {
                state = StateAttack;
                phase = startPhase();
                if (trigger)
                    triggerPending = true;
            }
            break;
        case StateAttack:
            if (!gate)
            {
                attackEnded = 1.0f;
                state = StateRelease;
                phase = startPhase();
            }
            else if (level - output <= 0.0001f)
            {
                // The comparison used the output of the sample before; its tolerance absorbs the
                // rounding of the summed phase steps.
                attackEnded = 1.0f;
                state = StateSustain;
                if (cycleModeNow)
                {
                    state = StateRelease;
                    // Were the cycle gate left high, the release would turn back into an attack on
                    // the next sample.
                    cycleGate = false;
                    phase = startPhase();
                }
                else if (triggerPending)
                {
                    state = StateRelease;
                    // The pending trigger forces the gate high, so it has to end here for the
                    // release to run on.
                    triggerPending = false;
                    phase = startPhase();
                }
            }
            break;
        case StateSustain:
            if (!gate)
            {
                state = StateRelease;
                phase = startPhase();
            }
            break;
        case StateRelease:
            if (trigger || gate)
            {
                state = StateAttack;
                phase = resumePhase();
                if (trigger)
                {
                    // The level read above came from the gate input and may be 0, but the attack
                    // step below already needs the trigger's level.
                    level = 1.0f;
                    triggerPending = true;
                }
            }
            break;
        default:
            break;
        }

        switch (state)
        {
        case StateAttack:
            // The release scales its curve by this remembered level, because the gate's own level
            // has usually gone by then.
            peak = level;
            phase += attackIncrement;
            output = float(level * curveValue(attackCurveUsed, phase));
            break;
        case StateSustain:
            peak = level;
            output = level;
            break;
        case StateRelease:
        {
            const double end = releaseEnd(releaseCurveUsed);
            phase -= releaseIncrement;
            if (!(phase > end))
                phase = end;
            output = float(peak * curveValue(releaseCurveUsed, phase));
            if (!(output > 0.0001f))
            {
                // This sample keeps the small output just computed; idle writes 0 from the next
                // one, unless a gate or trigger starts an attack there. In cycle mode the raised
                // gate does just that.
                state = StateIdle;
                releaseEnded = 1.0f;
                if (cycleModeNow)
                    cycleGate = true;
            }
            break;
        }
        default:
            phase = 0.0;
            output = 0.0f;
            break;
        }
        out[i] = output;
        activity[i] = output > 0.0001f ? 1.0f : 0.0f;
        endOfAttack[i] = attackEnded;
        endOfRelease[i] = releaseEnded;
    }
}

} // namespace zentor
