/*
 * Smooths a signal with a one-pole lag: each output is the input plus the remaining distance to it
 * times a coefficient. EnvelopeFollower applies this to the absolute input with separate
 * coefficients for rising and falling, while the two smoothers use the signed input and a single
 * coefficient. The level carries the state from block to block and is shared by process and
 * computeValues. Coefficients from parameters are computed outside the sample loop and read once
 * per block; BasicSmoother takes its time from an input on each sample.
 */
#include "modules/envelopes/Followers.h"

#include "engine_records/DSPInfo.h"
#include "model/parameters/Parameter.h"

#include <cmath>

namespace zentor
{

namespace
{

const double followerLogOnePercent = std::log(0.01);

// Keeps a silent level out of the denormal range.
double flushed(double level)
{
    return std::fabs(level) < 1e-10 ? 0.0 : level;
}

// Cuts to whole samples: 1 ms at 44.1 samples per millisecond gives 44. Without DSP info the
// result is 0, which makes the lag coefficient 0.
double millisecondsToSamples(const DSPInfo* dsp, double milliseconds)
{
    return std::trunc(milliseconds * (dsp ? dsp->samplesPerMs : 0.0));
}

} // namespace

// After the given number of samples the distance to a steady input has shrunk to 1 %; 480 samples
// give about 0.99045. For 0 samples the quotient is minus infinity and the coefficient 0, so the
// output equals the input.
double lagCoefficient(double samples)
{
    return std::exp(followerLogOnePercent / samples);
}

// --- EnvelopeFollower ---

EnvelopeFollower::EnvelopeFollower()
{
    setTypeName("Envelope Follower");
    setName("Envelope Follower");
    addAudioInputs(1);
    addAudioOutputs(2);
    addNumber(ParameterAttack, "Attack")
        .range(1.0, 60000.0)
        .step(0.01)
        .decimals(3)
        .unit("ms")
        .defaultValue(500.0);
    addNumber(ParameterRelease, "Release")
        .range(1.0, 60000.0)
        .step(0.01)
        .decimals(3)
        .unit("ms")
        .defaultValue(500.0);
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::OneSampleBlock);
}

void EnvelopeFollower::nameChannels()
{
    nameOutput(0, "Envelope Output");
    nameOutput(1, "Activity gate");
}

double EnvelopeFollower::coefficientOf(int32_t id) const
{
    return lagCoefficient(millisecondsToSamples(getDSPInfo(), getParameterNumber(id)));
}

void EnvelopeFollower::computeCoefficients()
{
    attackCoefficient.store(coefficientOf(ParameterAttack), std::memory_order_relaxed);
    releaseCoefficient.store(coefficientOf(ParameterRelease), std::memory_order_relaxed);
}

void EnvelopeFollower::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated)
        computeCoefficients();
    else if (id == ParameterAttack)
        attackCoefficient.store(coefficientOf(ParameterAttack), std::memory_order_relaxed);
    else if (id == ParameterRelease)
        releaseCoefficient.store(coefficientOf(ParameterRelease), std::memory_order_relaxed);
}

// The coefficients count in samples and so depend on the sample rate; the level starts again from
// silence.
void EnvelopeFollower::postDSPInfoChanged()
{
    level = 0.0;
    computeCoefficients();
}

void EnvelopeFollower::stop()
{
    Trunel::stop();
    // Clears the level so that the next run doesn't begin with the tail of this one.
    level = 0.0;
}

namespace
{

// Picks the attack coefficient while the level is below the rectified input, otherwise the
// release. From level 0, an input of -1 with an attack of 0.99 gives 1 + (0 - 1) * 0.99 = 0.01.
inline double follow(double level, float input, double attack, double release)
{
    const double x = std::fabs(input);
    return x + (level - x) * (level < x ? attack : release);
}

} // namespace

void EnvelopeFollower::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    const double attack = attackCoefficient.load(std::memory_order_relaxed);
    const double release = releaseCoefficient.load(std::memory_order_relaxed);
    const float* in = getSampleIn(0);
    float* out = getSampleOut(0);
    float* activity = getSampleOut(1);
    double y = level;
    for (uint32_t i = 0; i < frames; ++i)
    {
        y = follow(y, in[i], attack, release);
        out[i] = float(y);
        activity[i] = y > 0.0001 ? 1.0f : 0.0f;
    }
    // The flush comes after the block's outputs are written, so it changes only the level that the
    // next block starts from.
    level = flushed(y);
}

void EnvelopeFollower::computeValues()
{
    const double y = follow(level, getInputValue(0), attackCoefficient.load(std::memory_order_relaxed),
                            releaseCoefficient.load(std::memory_order_relaxed));
    outputValue(0) = float(y);
    outputValue(1) = y > 0.0001 ? 1.0f : 0.0f;
    level = flushed(y);
}

// --- Smoother ---

Smoother::Smoother()
{
    setTypeName("Smoother");
    setName("Smoother");
    addAudioInputs(1);
    addAudioOutputs(1);
    addNumber(ParameterTime, "Time").range(1.0, 60000.0).step(0.01).decimals(3).unit("ms").defaultValue(10.0);
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::OneSampleBlock);
}

void Smoother::computeCoefficient()
{
    coefficient.store(lagCoefficient(millisecondsToSamples(getDSPInfo(), getParameterNumber(ParameterTime))),
                      std::memory_order_relaxed);
}

void Smoother::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated || id == ParameterTime)
        computeCoefficient();
}

void Smoother::postDSPInfoChanged()
{
    level = 0.0;
    computeCoefficient();
}

void Smoother::stop()
{
    Trunel::stop();
    level = 0.0;
}

void Smoother::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    const double c = coefficient.load(std::memory_order_relaxed);
    const float* in = getSampleIn(0);
    float* out = getSampleOut(0);
    double y = level;
    for (uint32_t i = 0; i < frames; ++i)
    {
        const double x = in[i];
        // The level keeps the sign of the signal, which is why flushed compares its absolute
        // value.
        y = x + (y - x) * c;
        out[i] = float(y);
    }
    level = flushed(y);
}

void Smoother::computeValues()
{
    const double x = getInputValue(0);
    const double y = x + (level - x) * coefficient.load(std::memory_order_relaxed);
    outputValue(0) = float(y);
    level = flushed(y);
}

// --- BasicSmoother ---

BasicSmoother::BasicSmoother()
{
    setTypeName("Smoother (basic)");
    setName("Smoother (basic)");
    addAudioInputs(2);
    addAudioOutputs(1);
    setEditorKind(EditorKindNone);
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::OneSampleBlock);
}

void BasicSmoother::nameChannels()
{
    nameInput(InputTime, "Smooth time in samples");
}

// The time is already in samples, so no sample rate enters here. The comparison skips the
// exponential for an unchanged time, and a NaN time keeps the last coefficient.
void BasicSmoother::takeTime(float time)
{
    if (time < lastTime || time > lastTime)
    {
        // A negative time would give a coefficient above 1, and the distance to the input would
        // grow on each sample instead of shrinking.
        coefficient = lagCoefficient(std::fabs(double(time)));
        lastTime = time;
    }
}

void BasicSmoother::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    const float* in = getSampleIn(InputSignal);
    const float* time = getSampleIn(InputTime);
    float* out = getSampleOut(0);
    double y = level;
    for (uint32_t i = 0; i < frames; ++i)
    {
        // Must come before the step below, so that a new time already acts on its own sample.
        takeTime(time[i]);
        const double x = in[i];
        y = x + (y - x) * coefficient;
        out[i] = float(y);
    }
    level = flushed(y);
}

void BasicSmoother::computeValues()
{
    // Shares the last time and coefficient with process, so an unchanged time costs no new
    // exponential on either path.
    takeTime(getInputValue(InputTime));
    const double x = getInputValue(InputSignal);
    const double y = x + (level - x) * coefficient;
    outputValue(0) = float(y);
    level = flushed(y);
}

} // namespace zentor
