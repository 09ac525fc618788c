/*
 * Produces a decaying envelope by multiplying one value by a constant factor on each sample. Both
 * classes share decayStep, on the audio path and the value path alike, and keep the running value
 * between calls, so the two paths continue from the same state. They differ in when the factor is
 * computed: ExpEnvelope does it when its parameter or the DSP info changes, BasicExpEnvelope when
 * its decay input changes.
 */
#include "modules/envelopes/ExpEnvelopes.h"

#include "engine_records/DSPInfo.h"
#include "foundation/Translation.h"
#include "model/parameters/Parameter.h"

#include <cmath>

namespace zentor
{

namespace
{

const double logOnePercent = std::log(0.01);

// One sample: the output, then the decay. Returns the activity.
inline float decayStep(double& value, double coefficient, float trigger, float& out)
{
    // A trigger that stays nonzero sets the value again on each sample and so holds the output at
    // 1; the decay shows from the first sample at 0.
    if (trigger != 0.0f)
        value = 1.0;
    out = float(value);
    value *= coefficient;
    // Tests the value after the decay, which is the next sample's output if no trigger comes.
    return value > 0.0001 ? 1.0f : 0.0f;
}

} // namespace

// With 48 samples per millisecond and a decay of 99, the fall to 1 % takes 100 * 48 = 4800 samples
// and the factor is about 0.99904. The added millisecond keeps the divisor above 0 for a decay of
// 0. A rate of 0 gives exp of minus infinity, a factor of 0.
double exponentialDecayCoefficient(double decayMilliseconds, double samplesPerMs)
{
    return std::exp(logOnePercent / ((decayMilliseconds + 1.0) * samplesPerMs));
}

// --- ExpEnvelope ---

ExpEnvelope::ExpEnvelope()
{
    setTypeName("Exponential Envelope");
    setName("Exponential Envelope");
    addAudioInputs(1);
    addAudioOutputs(2);
    addNumber(ParameterDecay, "Decay")
        .range(0.0, 60000.0)
        .step(0.01)
        .decimals(3)
        .unit(translate("ms"))
        .defaultValue(100.0);
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::OneSampleBlock);
}

void ExpEnvelope::nameChannels()
{
    nameInput(0, "Trigger Input");
    nameOutput(0, "Envelope Output");
    nameOutput(1, "Activity Gate");
}

void ExpEnvelope::computeCoefficient()
{
    double decay = 0.0;
    if (Parameter* parameter = getParameter(ParameterDecay))
        parameter->getValue(decay);
    const DSPInfo* dsp = getDSPInfo();
    coefficient.store(exponentialDecayCoefficient(decay, dsp ? dsp->samplesPerMs : 0.0),
                      std::memory_order_relaxed);
}

void ExpEnvelope::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated || id == ParameterDecay)
        computeCoefficient();
}

// The factor applies per sample, so it has to be computed again for a new sample rate.
void ExpEnvelope::postDSPInfoChanged()
{
    value = 0.0;
    computeCoefficient();
}

void ExpEnvelope::start()
{
    value = 0.0;
}

void ExpEnvelope::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    // Loaded once, so a parameter change during the block takes effect in the next one.
    const double c = coefficient.load(std::memory_order_relaxed);
    const float* trigger = getSampleIn(0);
    float* out = getSampleOut(0);
    float* activity = getSampleOut(1);
    double v = value;
    for (uint32_t i = 0; i < frames; ++i)
        activity[i] = decayStep(v, c, trigger[i], out[i]);
    value = v;
}

void ExpEnvelope::computeValues()
{
    outputValue(1) =
        decayStep(value, coefficient.load(std::memory_order_relaxed), getInputValue(0), outputValue(0));
}

// --- BasicExpEnvelope ---

BasicExpEnvelope::BasicExpEnvelope()
{
    setTypeName("Basic Exponential Envelope");
    setName("Basic Exponential Envelope");
    setCapabilityFlags((getCapabilityFlags() & ~(TrunelFlags::RandomizeMutate | TrunelFlags::Presets)) |
                       TrunelFlags::OneSampleBlock);
    setEditorKind(EditorKindNone);
    addAudioInputs(2);
    addAudioOutputs(2);
}

void BasicExpEnvelope::nameChannels()
{
    nameInput(InputTrigger, "Trigger Input");
    nameInput(InputDecay, "Decay Time (ms) [0,...]");
    nameOutput(0, "Envelope Output");
    nameOutput(1, "Activity Gate");
}

void BasicExpEnvelope::postDSPInfoChanged()
{
    // The stored factor belongs to the previous sample rate; forgetting the decay time makes the
    // next nonzero decay input compute it again.
    lastDecayTime = 0.0;
}

void BasicExpEnvelope::start()
{
    value = 0.0;
}

// Calls the exponential only when the decay has changed. The sign is dropped, so -50 decays like
// 50.
void BasicExpEnvelope::takeDecay(float decayInput)
{
    const double decay = std::fabs(double(decayInput));
    // A NaN input keeps the coefficient.
    if (decay < lastDecayTime || decay > lastDecayTime)
    {
        coefficient = exponentialDecayCoefficient(decay, getDSPInfo()->samplesPerMs);
        lastDecayTime = decay;
    }
}

void BasicExpEnvelope::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    takeDecay(getSampleIn(InputDecay)[0]);
    const float* trigger = getSampleIn(InputTrigger);
    float* out = getSampleOut(0);
    float* activity = getSampleOut(1);
    double v = value;
    for (uint32_t i = 0; i < frames; ++i)
        activity[i] = decayStep(v, coefficient, trigger[i], out[i]);
    value = v;
}

void BasicExpEnvelope::computeValues()
{
    takeDecay(getInputValue(InputDecay));
    outputValue(1) = decayStep(value, coefficient, getInputValue(InputTrigger), outputValue(0));
}

} // namespace zentor
