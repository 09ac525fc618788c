/*
 * Filters one sample at a time with a recursion over at most two stored values, the last output y
 * and the last input x1. For each frame or value, the selected type limits the given frequency to
 * the range its formula can take, derives coefficients from it and updates the state it uses.
 * Because the types share y and x1 but use them differently, a type change requests a clear, which
 * the processing side carries out before its next block or value. The block path and the value
 * path use different formulas for some types.
 */
#include "modules/filters/BasicFilter.h"

#include "engine_records/DSPInfo.h"
#include "foundation/Constants.h"
#include "model/parameters/Parameter.h"
#include "modules/common/NyquistRange.h"
#include "modules/filters/Filters.h"

#include <cmath>

namespace zentor
{

namespace
{

// h and g of the one-zero forms from k.
void oneZero(double k, double& h, double& g)
{
    // Needs k of at least 1, which the callers get by limiting their frequency. Then h lies in (0,
    // 1], and g scales the pass band to a gain of 1. For k = 1.25 the root is 0.75, h is 0.5 and g
    // is 0.667; for k = 1, h is 1 and the low pass averages two samples.
    h = k - std::sqrt(k * k - 1.0);
    g = 1.0 / (h + 1.0);
}

// The one-zero low pass's angle: above pi / 2, below pi.
double lowPassAngle(double w)
{
    // The negated test also catches NaN, which gets the lower limit. Above pi / 2 the cosine is
    // negative, so 1 - 2 cos(w) stays above 1 for oneZero.
    if (!(w > kPi / 2.0))
        w = kPi / 2.0 + 0.001;
    if (w >= kPi)
        w = kPi - 0.001;
    return w;
}

// The one-pole and pole-zero types' frequency: [0, top], NaN giving 0.
// Below 0 their pole leaves the unit circle, and the tangent of the
// pole-zero forms turns at half the rate.
double limitedFrequency(double f, double top)
{
    if (!(f > 0.0))
        return 0.0;
    return f > top ? top : f;
}

// Just below half the rate, where the pole-zero forms' pole stays inside.
double poleZeroTop(double fs)
{
    // At half the rate the tangent would run off towards infinity and the pole reach -1. At 48000
    // Hz the limit is 23999 Hz.
    return fs / 2.0 - 1.0;
}

double oneZeroHighPassFrequency(double f, double fs)
{
    // Up to a quarter of the rate the cosine is not negative, so 2 cos(w) + 1 is at least 1, as
    // oneZero needs. At 48000 Hz, 15000 Hz becomes 11999.999.
    const double top = fs / 4.0 - 0.001;
    if (!(f > 0.0))
        return 0.0;
    return f > top ? top : f;
}

} // namespace

BasicFilter::BasicFilter()
{
    setTypeName("Basic Filter");
    addAudioInputs(2);
    addAudioOutputs(1);
    // The position of a name is the value mirrored into type, so the order must match the enum
    // Type.
    addChoice(0, "Type",
              {"One-Pole HP", "One-Pole LP", "One-Zero HP", "One-Zero LP", "One-Pole, One-Zero HP",
               "One-Pole, One-Zero LP"})
        .mirror(type);
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::OneSampleBlock);
}

void BasicFilter::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    // The state is not touched here, since a block may be using it; the request is picked up by
    // takeRequests.
    if (id == BuiltinParameter::ChannelsCreated || id == 0)
        clearRequested.store(true, std::memory_order_release);
}

void BasicFilter::nameChannels()
{
    const DSPInfo* dsp = getDSPInfo();
    nameInput(0, "Sample Input");
    setChannelName(ChannelDirectionInput, 1,
                   withNyquistRange("Frequency Input (Hz)", dsp ? dsp->nyquist : 0.0));
}

void BasicFilter::takeRequests()
{
    // Reading and resetting the flag in one step keeps a request that arrives meanwhile for the
    // next call.
    if (clearRequested.exchange(false, std::memory_order_acq_rel))
        y = x1 = 0.0;
}

void BasicFilter::start()
{
    Trunel::start();
    // A pending request is dropped because the state is cleared right here.
    clearRequested.store(false, std::memory_order_relaxed);
    y = x1 = 0.0;
}

void BasicFilter::process()
{
    takeRequests();
    const DSPInfo& dsp = *getDSPInfo();
    const uint32_t frames = dsp.blockSize;
    const double period = dsp.samplePeriod;
    const double fs = dsp.sampleRate;
    const float* in = getSampleIn(0);
    const float* frequency = getSampleIn(1);
    float* out = getSampleOut(0);
    // Read once, so a type change takes effect between blocks and not within one.
    const int32_t kind = type.load(std::memory_order_acquire);
    double a = 0.0;
    float lastFrequency = 0.0f;
    for (uint32_t n = 0; n < frames; ++n)
    {
        const double x = in[n];
        const float given = frequency[n];
        double result = 0.0;
        switch (kind)
        {
        case OnePoleHighPass:
        case OnePoleLowPass:
        {
            const double f = limitedFrequency(given, fs / 2.0);
            // At 48000 Hz, 1000 Hz gives p = 0.877, so y moves 12.3 % of the way to the input per
            // frame. At 0 Hz p is 1 and y stands still. The high pass is the input minus this low
            // pass.
            const double p = std::exp(kTwoPi * -1.0 * f * period);
            y = (1.0 - p) * x + p * y;
            result = kind == OnePoleHighPass ? x - y : y;
            break;
        }
        case OneZeroHighPass:
        {
            double h, g;
            oneZero(2.0 * std::cos(kTwoPi * oneZeroHighPassFrequency(given, fs) * period) + 1.0, h, g);
            result = g * x - g * h * x1;
            x1 = x;
            break;
        }
        case OneZeroLowPass:
        {
            // The low pass has its range above a quarter of the rate: at 48000 Hz, 5000 Hz or a
            // NaN is raised to 12000.001.
            const double bottom = fs / 4.0 + 0.001;
            const double raised = given >= fs / 4.0 ? double(given) : bottom;
            double h, g;
            // Above three quarters of the rate the angle stays below pi.
            double w = kTwoPi * raised * period;
            // Also catches an infinite frequency; at 48000 Hz, 30000 Hz would give 1.25 pi and
            // ends at pi - 0.001.
            if (!(w < kPi))
                w = kPi - 0.001;
            oneZero(1.0 - 2.0 * std::cos(w), h, g);
            result = g * h * x1 + g * x;
            x1 = x;
            break;
        }
        case PoleZeroHighPass:
        {
            // The tangent is computed again only when the frequency changes. Since a is local to
            // the call, frame 0 has to compute it, and a NaN, equal to nothing, recomputes at each
            // frame.
            if (n == 0 || !(given == lastFrequency))
            {
                const double f = limitedFrequency(given, poleZeroTop(fs));
                const double t = std::tan(f * period * kTwoPi * 0.5);
                a = (1.0 - t) / (1.0 + t);
            }
            lastFrequency = given;
            y = (x - x1) * (a + 1.0) * 0.5 + a * y;
            result = y;
            x1 = x;
            break;
        }
        case PoleZeroLowPass:
        {
            const double f = limitedFrequency(given, poleZeroTop(fs));
            // At a quarter of the rate t is 1 and a is 0, leaving the mean of the last two inputs.
            // Lower frequencies raise a towards 1, which lengthens the memory.
            const double t = std::tan(f * period * kTwoPi * 0.5);
            a = (1.0 - t) / (1.0 + t);
            y = (x + x1) * (1.0 - a) * 0.5 + a * y;
            result = y;
            x1 = x;
            break;
        }
        default:
            result = x;
            break;
        }
        out[n] = static_cast<float>(result);
    }
    // A NaN in y would feed itself back for good. The test runs after the loop, so samples already
    // written in this block stay as they are.
    if (!std::isfinite(y) || !std::isfinite(x1))
        y = x1 = 0.0;
}

void BasicFilter::computeValues()
{
    takeRequests();
    const DSPInfo& dsp = *getDSPInfo();
    const double period = dsp.samplePeriod;
    const double x = getInputValue(0);
    const double f = getInputValue(1);
    // The value path's one-pole types have the poles -(2f/Fs)^2 and
    // (1 - 2f/Fs)^2, inside the unit circle for f in [0, Fs/2).
    const double onePole = limitedFrequency(f, poleZeroTop(dsp.sampleRate));
    double result = 0.0;
    switch (type.load(std::memory_order_acquire))
    {
    case OnePoleHighPass:
    {
        // At 48000 Hz, 12000 Hz gives k = 0.5: y becomes -0.75 x - 0.25 y here, and 0.75 x + 0.25
        // y in the low pass below.
        const double k = onePole * 2.0 * period;
        y = (k * k - 1.0) * x - k * k * y;
        result = y;
        break;
    }
    case OnePoleLowPass:
    {
        const double k = onePole * 2.0 * period;
        const double p = (1.0 - k) * (1.0 - k);
        y = (1.0 - p) * x + p * y;
        result = y;
        break;
    }
    case OneZeroHighPass:
    {
        double h, g;
        oneZero(2.0 * std::cos(kTwoPi * oneZeroHighPassFrequency(f, dsp.sampleRate) * period) + 1.0, h, g);
        result = g * x - g * h * x1;
        x1 = x;
        break;
    }
    case OneZeroLowPass:
    {
        double h, g;
        // The raw frequency goes in, as lowPassAngle does the limiting, NaN included.
        oneZero(1.0 - 2.0 * std::cos(lowPassAngle(f * kTwoPi * period)), h, g);
        result = g * h * x1 + g * x;
        x1 = x;
        break;
    }
    case PoleZeroHighPass:
    case PoleZeroLowPass:
    {
        const double t = std::tan(limitedFrequency(f, poleZeroTop(dsp.sampleRate)) * period * kTwoPi * 0.5);
        const double a = (1.0 - t) / (1.0 + t);
        if (type.load(std::memory_order_relaxed) == PoleZeroHighPass)
            y = (x - x1) * (a + 1.0) * 0.5 + a * y;
        else
            y = (x + x1) * (1.0 - a) * 0.5 + a * y;
        result = y;
        x1 = x;
        break;
    }
    default:
        result = x;
        break;
    }
    outputValue(0) = static_cast<float>(result);
    // Tested after the output is set: this value goes out unchanged, and the next starts from a
    // cleared state.
    if (!std::isfinite(y) || !std::isfinite(x1))
        y = x1 = 0.0;
}

} // namespace zentor
