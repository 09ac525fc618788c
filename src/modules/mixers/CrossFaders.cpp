/*
 * Turns a fade angle and a curve index into a pair of gains and applies them to audio channels. In
 * the ramped classes a parameter change computes new targets and publishes them through the
 * hand-over; the next processed block takes them, begins a ramp and steps the gains frame by frame
 * until it settles. The shared block loop leaves the mixing itself to a small function passed in
 * by the derived class, which decides how the two gains meet its channels. The basic class uses
 * neither hand-over nor ramp and evaluates the curve anew for each sample.
 */
#include "modules/mixers/CrossFaders.h"

#include "engine_records/DSPInfo.h"
#include "foundation/Constants.h"
#include "foundation/TextConversions.h"
#include "foundation/Translation.h"
#include "model/parameters/Parameter.h"

#include <cmath>

namespace zentor
{

namespace
{

// The root of a positive number; 0 for anything else.
double root(double v)
{
    // The test keeps a negative argument away from sqrt, which would give NaN; 1 - f falls below 0
    // as soon as x passes pi/2.
    return v > 0.0 ? std::sqrt(v) : 0.0;
}

} // namespace

const std::vector<std::string>& crossfadeCurveNames()
{
    // The order is tied to the case numbers in crossfadeGains: index 5, "Pow/Linear", must stay
    // the case with a root for A and a plain fraction for B.
    static const std::vector<std::string> names = {"Cos/Sin",    "Linear/Linear", "Cos/Linear",
                                                   "Linear/Sin", "Pow/Pow",       "Pow/Linear",
                                                   "Pow/Sin",    "Cos/Pow",       "Linear/Pow"};
    return names;
}

bool crossfadeGains(int curve, double x, double& a, double& b)
{
    // The fraction drives the linear and root curves, the angle itself the cosine and sine ones.
    // At x = pi/4, f is 0.5: curve 0 gives 0.707 for both gains, curve 1 gives 0.5 and curve 4
    // gives 0.707 again.
    const double f = x / kHalfPi;
    switch (curve)
    {
    case 0:
        a = std::cos(x), b = std::sin(x);
        return true;
    case 1:
        a = 1.0 - f, b = f;
        return true;
    case 2:
        a = std::cos(x), b = f;
        return true;
    case 3:
        a = 1.0 - f, b = std::sin(x);
        return true;
    case 4:
        a = root(1.0 - f), b = root(f);
        return true;
    case 5:
        a = root(1.0 - f), b = f;
        return true;
    case 6:
        a = root(1.0 - f), b = std::sin(x);
        return true;
    case 7:
        a = std::cos(x), b = root(f);
        return true;
    case 8:
        a = 1.0 - f, b = root(f);
        return true;
    default:
        // Neither gain is written here, so the caller keeps whatever it put in them beforehand.
        return false;
    }
}

// --- RampedCrossFader ---

RampedCrossFader::RampedCrossFader()
{
    addAudioInputs(4);
    addAudioOutputs(2);
    addNumber(ParameterFader, "Fader").range(0.0, kHalfPi).step(0.01).decimals(3).defaultValue(kQuarterPi);
    addChoice(ParameterCurve, "Crossfade Type", crossfadeCurveNames()).decimals(0);
}

void RampedCrossFader::computeGains()
{
    double x = 0.0;
    if (Parameter* fader = getParameter(ParameterFader))
        fader->getValue(x);
    const int curve = getParameterInteger(ParameterCurve);
    double a = 0.0, b = 0.0;
    // An unknown curve index leaves the previous targets standing, and parameterUpdate then
    // publishes those again.
    if (!crossfadeGains(curve, x, a, b))
        return;
    // cos(pi/2) is not exactly 0.
    if ((curve == 0 || curve == 3) && x == kHalfPi)
        a = 0.0;
    targets[0] = a;
    targets[1] = b;
}

void RampedCrossFader::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    // The creation of the channels counts as a change too, so targets are published before either
    // control has been moved.
    if (id == BuiltinParameter::ChannelsCreated || id == ParameterFader || id == ParameterCurve)
    {
        computeGains();
        handOver.publish(targets);
    }
}

void RampedCrossFader::getDisplayValue(Parameter* parameter, std::string& out)
{
    if (!parameter || parameter->getId() != ParameterFader)
    {
        Trunel::getDisplayValue(parameter, out);
        return;
    }
    double v = 0.0;
    parameter->getValue(v);
    out = leftRightAngleText(v);
}

void RampedCrossFader::initialize()
{
    ramp.setLength(gainRampLength(getDSPInfo()->sampleRate));
}

void RampedCrossFader::postDSPInfoChanged()
{
    ramp.setLength(gainRampLength(getDSPInfo()->sampleRate));
}

template <class Frame> void RampedCrossFader::processRamped(Frame frame)
{
    // Newly published targets are taken once, at the start of the block, so a change made during
    // the block waits for the next one.
    double taken[2];
    if (handOver.take(taken))
        ramp.begin(taken);
    const uint32_t frames = getDSPInfo()->blockSize;
    uint32_t f = 0;
    if (ramp.pending)
    {
        const uint32_t m = ramp.takeFrames(frames);
        double a = ramp.current[0], b = ramp.current[1];
        const float stepA = float(ramp.step[0]), stepB = float(ramp.step[1]);
        for (; f < m; ++f)
        {
            frame(f, float(a), float(b));
            a += stepA;
            b += stepB;
        }
        ramp.current[0] = a;
        ramp.current[1] = b;
        // A countdown still above 0 means the ramp filled the whole block and goes on in the next,
        // from the gains just stored. Otherwise it is settled first, because the constant part
        // below reads its gains from ramp.current.
        if (ramp.countdown > 0)
            return;
        ramp.settle();
    }
    const float a = float(ramp.current[0]), b = float(ramp.current[1]);
    for (; f < frames; ++f)
        frame(f, a, b);
}

// --- CrossFader ---

CrossFader::CrossFader()
{
    setTypeName("CrossFader");
    setName("CrossFader");
}

void CrossFader::process()
{
    const float* aLeft = getSampleIn(0);
    const float* aRight = getSampleIn(1);
    const float* bLeft = getSampleIn(2);
    const float* bRight = getSampleIn(3);
    float* left = getSampleOut(0);
    float* right = getSampleOut(1);
    processRamped(
        [&](uint32_t i, float a, float b)
        {
            left[i] = b * bLeft[i] + a * aLeft[i];
            right[i] = b * bRight[i] + a * aRight[i];
        });
}

// --- FrossCader ---

FrossCader::FrossCader()
{
    setTypeName("FaderCross");
    setName("FaderCross");
    // The base constructor has already made four inputs and two outputs; splitting needs the
    // reverse.
    setChannelCount(ChannelDirectionInput, ChannelKindAudio, 2);
    setChannelCount(ChannelDirectionOutput, ChannelKindAudio, 4);
}

void FrossCader::process()
{
    const float* left = getSampleIn(0);
    const float* right = getSampleIn(1);
    float* aLeft = getSampleOut(0);
    float* aRight = getSampleOut(1);
    float* bLeft = getSampleOut(2);
    float* bRight = getSampleOut(3);
    processRamped(
        [&](uint32_t i, float a, float b)
        {
            aLeft[i] = a * left[i];
            aRight[i] = a * right[i];
            bLeft[i] = b * left[i];
            bRight[i] = b * right[i];
        });
}

// --- BasicCrossFader ---

BasicCrossFader::BasicCrossFader()
{
    setTypeName("CrossFader");
    setName("CrossFader");
    addAudioInputs(5);
    addAudioOutputs(2);
    addChoice(0, "Crossfade Type", crossfadeCurveNames()).decimals(0).mirror(curve);
}

void BasicCrossFader::nameChannels()
{
    const char* names[5] = {"Left Signal L", "Left Signal R", "Right Signal L", "Right Signal R",
                            "Fade value [0,1]"};
    for (int k = 0; k < 5; ++k)
        setChannelName(ChannelDirectionInput, k, names[k]);
}

void BasicCrossFader::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    // Read once, so the whole block uses one curve even if the choice changes meanwhile.
    const int c = curve.load(std::memory_order_relaxed);
    const float* aLeft = getSampleIn(0);
    const float* aRight = getSampleIn(1);
    const float* bLeft = getSampleIn(2);
    const float* bRight = getSampleIn(3);
    const float* fade = getSampleIn(4);
    float* left = getSampleOut(0);
    float* right = getSampleOut(1);
    for (uint32_t i = 0; i < frames; ++i)
    {
        double a = 0.0, b = 0.0;
        // A fade of 0 gives only A, 1 gives B, and 0.5 becomes pi/4, where both get 0.5 on the
        // linear curve. The result is not checked: an unknown index leaves both gains at the 0 set
        // above, which is silence.
        crossfadeGains(c, fade[i] * kHalfPi, a, b);
        const float ga = float(a), gb = float(b);
        left[i] = gb * bLeft[i] + ga * aLeft[i];
        right[i] = gb * bRight[i] + ga * aRight[i];
    }
}

} // namespace zentor
