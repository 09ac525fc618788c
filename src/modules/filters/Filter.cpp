/*
 * Turns three control inputs into biquad coefficients and runs a second-order recursion over the
 * signal. process handles a whole block and computeValues a single value; both go through prepare,
 * which limits the controls and calls computeCoefficients, then filter, then call endBlock to
 * check the history. The coefficients are cached with the inputs they came from, so the
 * trigonometry is redone just when one of those changes. A change of processing mode does not
 * touch the history itself but leaves an atomic request that prepare takes up.
 */
#include "modules/filters/Filter.h"

#include "engine_records/DSPInfo.h"
#include "foundation/Constants.h"
#include "model/parameters/Parameter.h"
#include "modules/common/NyquistRange.h"
#include "modules/filters/Filters.h"

#include <algorithm>
#include <cmath>

namespace zentor
{

namespace
{

// The value of sinh(30) is about 5.3e12, large but far from overflow, so alpha stays finite.
constexpr double kSpreadLimit = 30.0;

} // namespace

Filter::Filter()
{
    setTypeName("Biquad Filter");
    addAudioInputs(4);
    addAudioOutputs(1);
    // The names stand in the order of enum Type, because the chosen index is what coefficientsFor
    // switches on.
    addChoice(
        ParameterType, "Filter Type",
        {"Low pass", "High pass", "Band pass", "Notch", "Peaking band", "Low shelf", "High shelf", "Allpass"})
        .mirror(type);
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::OneSampleBlock);
}

bool Filter::coefficientsFor(int type, double gainDb, double frequencyHz, double bandwidthOctaves,
                             double sampleRate, Coefficients& out)
{
    // A is the square root of the linear gain, used by the peaking band and the shelves: 6 dB
    // gives 10^0.15 = 1.41, and the peak gain A * A is about 2.
    const double A = std::pow(10.0, gainDb * 0.025);
    const double w0 = kTwoPi * frequencyHz * (1.0 / sampleRate);
    const double s = std::sin(w0);
    const double c = std::cos(w0);
    // Near half the rate w0 / s grows without bound; past sinh(30) alpha
    // makes no audible difference, and a finite alpha keeps the poles inside.
    const double spread = std::min(bandwidthOctaves * 0.34657359027997264 * w0 / s, kSpreadLimit);
    // At 1000 Hz, a rate of 48000 Hz and 1 octave, spread is 0.3476 and alpha 0.0463.
    const double alpha = std::sinh(spread) * s;
    // The shelves use beta in place of alpha, so the bandwidth input has no effect on them.
    const double beta = std::sqrt(2.0 * A) * s;
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a0 = 1.0, a1 = 0.0, a2 = 0.0;
    switch (type)
    {
    case LowPass:
        b0 = (1.0 - c) / 2.0, b1 = 1.0 - c, b2 = (1.0 - c) / 2.0;
        a0 = 1.0 + alpha, a1 = -2.0 * c, a2 = 1.0 - alpha;
        break;
    case HighPass:
        b0 = (1.0 + c) / 2.0, b1 = -(1.0 + c), b2 = (1.0 + c) / 2.0;
        a0 = 1.0 + alpha, a1 = -2.0 * c, a2 = 1.0 - alpha;
        break;
    case BandPass:
        b0 = alpha, b1 = 0.0, b2 = -alpha;
        a0 = 1.0 + alpha, a1 = -2.0 * c, a2 = 1.0 - alpha;
        break;
    case Notch:
        b0 = 1.0, b1 = -2.0 * c, b2 = 1.0;
        a0 = 1.0 + alpha, a1 = -2.0 * c, a2 = 1.0 - alpha;
        break;
    case PeakingBand:
        b0 = 1.0 + alpha * A, b1 = -2.0 * c, b2 = 1.0 - alpha * A;
        a0 = 1.0 + alpha / A, a1 = -2.0 * c, a2 = 1.0 - alpha / A;
        break;
    case LowShelf:
        b0 = A * ((A + 1.0) - (A - 1.0) * c + beta);
        b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * c);
        b2 = A * ((A + 1.0) - (A - 1.0) * c - beta);
        a0 = (A + 1.0) + (A - 1.0) * c + beta;
        a1 = -2.0 * ((A - 1.0) + (A + 1.0) * c);
        a2 = (A + 1.0) + (A - 1.0) * c - beta;
        break;
    case HighShelf:
        b0 = A * ((A + 1.0) + (A - 1.0) * c + beta);
        b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * c);
        b2 = A * ((A + 1.0) + (A - 1.0) * c - beta);
        a0 = (A + 1.0) - (A - 1.0) * c + beta;
        a1 = 2.0 * ((A - 1.0) - (A + 1.0) * c);
        a2 = (A + 1.0) - (A - 1.0) * c - beta;
        break;
    case Allpass:
        // The numerator is the denominator in reverse order, which keeps the magnitude at 1 and
        // changes the phase alone.
        b0 = 1.0 - alpha, b1 = -2.0 * c, b2 = 1.0 + alpha;
        a0 = 1.0 + alpha, a1 = -2.0 * c, a2 = 1.0 - alpha;
        break;
    default:
        // A type outside the range passes the signal.
        break;
    }
    // Dividing by a0 here lets the recursion run without a division per sample. The default case
    // has a0 = b0 = 1 and zeros elsewhere, so it copies the input.
    out.b0 = b0 / a0;
    out.b1 = b1 / a0;
    out.b2 = b2 / a0;
    out.a1 = a1 / a0;
    out.a2 = a2 / a0;
    // The set in out has been written even when the answer is false, so a caller must pass one it
    // can throw away.
    return std::isfinite(out.b0) && std::isfinite(out.b1) && std::isfinite(out.b2) && std::isfinite(out.a1) &&
           std::isfinite(out.a2);
}

double Filter::limitedFrequency(float frequencyIn, double sampleRate)
{
    // At half the rate and above the sine turns and the poles leave the circle.
    const double top = sampleRate / 2.0 - 1.0;
    // Written as a negation so that NaN, which fails the comparison, also takes this branch.
    if (!(frequencyIn >= 0.25f))
        return 0.25;
    // At 48000 Hz top is 23999, so an input of 30000 or infinity gives 23999.
    return double(frequencyIn) < top ? double(frequencyIn) : top;
}

double Filter::limitedBandwidth(float bandwidthIn)
{
    if (!(bandwidthIn > 0.0f))
        return 0.001;
    return bandwidthIn < kMaximumBandwidth ? double(bandwidthIn) : kMaximumBandwidth;
}

double Filter::limitedGain(float gainIn)
{
    // NaN has to be caught first: std::min and std::max in this argument order would turn it into
    // -96 dB instead of 0.
    if (std::isnan(gainIn))
        return 0.0;
    return std::max(-kMaximumGainDb, std::min(double(gainIn), kMaximumGainDb));
}

void Filter::computeCoefficients(double gainDb, double frequencyHz, double bandwidthOctaves)
{
    // Read once, so that the coefficients, the cache key and the history check agree even if the
    // type changes meanwhile.
    const int32_t current = type.load(std::memory_order_acquire);
    const double rate = getDSPInfo()->sampleRate;
    // The same type and inputs as the last computation give the same
    // coefficients (or the same refusal): steady control inputs cost nothing.
    const bool same = computedValid && current == computedType && gainDb == computedGain &&
                      frequencyHz == computedFrequency && bandwidthOctaves == computedBandwidth &&
                      rate == computedRate;
    if (!same)
    {
        Coefficients fresh;
        if (coefficientsFor(current, gainDb, frequencyHz, bandwidthOctaves, rate, fresh))
            coefficients = fresh;
        // The key is kept after a refusal too; otherwise the same refused inputs would be computed
        // again at every block.
        computedValid = true;
        computedType = current;
        computedGain = gainDb;
        computedFrequency = frequencyHz;
        computedBandwidth = bandwidthOctaves;
        computedRate = rate;
    }
    // Outputs made by the former response would otherwise feed back into the new one.
    if (current != previousType)
        clearHistory();
    previousType = current;
}

void Filter::clearHistory()
{
    x1 = x2 = y1 = y2 = 0.0;
}

void Filter::initialize()
{
    frequency = 440.0;
    bandwidth = 1.0;
    gain = 0.0;
    coefficients = Coefficients{};
    // Dropping the cache key makes the next computeCoefficients work out a fresh set; the zeroed
    // one gives silence.
    computedValid = false;
    clearHistory();
}

void Filter::postDSPInfoChanged()
{
    initialize();
}

void Filter::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    // The first computation does not clear the history; the processing
    // thread, at its next block, clears it once for a new type.
    if (id == BuiltinParameter::ChannelsCreated)
    {
        previousType = type.load(std::memory_order_acquire);
        computeCoefficients(gain, frequency, bandwidth);
    }
}

void Filter::nameChannels()
{
    const DSPInfo* dsp = getDSPInfo();
    nameInput(InputSample, "Sample Input");
    setChannelName(ChannelDirectionInput, InputFrequency,
                   withNyquistRange("Frequency Input (Hz)", dsp ? dsp->nyquist : 0.0));
    nameInput(InputBandwidth, "Q/Bandwidth Input [0, 10]");
    nameInput(InputGain, "Gain Input (dB)");
}

void Filter::prepare(float frequencyIn, float bandwidthIn, float gainIn)
{
    // The plain load keeps the usual block free of an atomic write. The exchange then takes the
    // request once, and one made afterwards waits for the next block.
    if (historyClearRequested.load(std::memory_order_acquire) &&
        historyClearRequested.exchange(false, std::memory_order_acq_rel))
        clearHistory();
    frequency = limitedFrequency(frequencyIn, getDSPInfo()->sampleRate);
    bandwidth = 1.0;
    // An unconnected bandwidth means 1 octave and an unconnected gain 0 dB, whereas a connected
    // bandwidth of 0 becomes 0.001.
    if (isChannelConnected(ChannelDirectionInput, InputBandwidth))
        bandwidth = limitedBandwidth(bandwidthIn);
    gain = isChannelConnected(ChannelDirectionInput, InputGain) ? limitedGain(gainIn) : 0.0;
    computeCoefficients(gain, frequency, bandwidth);
}

double Filter::step(double x)
{
    const Coefficients& k = coefficients;
    const double y = k.b0 * x + k.b1 * x1 + k.b2 * x2 - k.a1 * y1 - k.a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    // Rounding to float before storing makes the feedback match the one in process, where the
    // history also carries the written output.
    const float written = static_cast<float>(y);
    y1 = written;
    return written;
}

void Filter::endBlock()
{
    // One NaN or infinity in y1 or y2 would feed back into later outputs even after the input is
    // finite again.
    if (!std::isfinite(x1) || !std::isfinite(x2) || !std::isfinite(y1) || !std::isfinite(y2))
        clearHistory();
}

void Filter::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    // The first frame of each control stands for the whole block; later changes within it are not
    // seen.
    prepare(getSampleIn(InputFrequency)[0], getSampleIn(InputBandwidth)[0], getSampleIn(InputGain)[0]);
    const float* in = getSampleIn(InputSample);
    float* out = getSampleOut(0);
    const Coefficients k = coefficients;
    double h1 = x1, h2 = x2, o1 = y1, o2 = y2;
    for (uint32_t n = 0; n < frames; ++n)
    {
        const double x = in[n];
        const double y = k.b0 * x + k.b1 * h1 + k.b2 * h2 - k.a1 * o1 - k.a2 * o2;
        h2 = h1;
        h1 = x;
        o2 = o1;
        out[n] = static_cast<float>(y);
        // The history carries the output as it was written.
        o1 = out[n];
    }
    // Must come before endBlock, which checks the members and not the local copies.
    x1 = h1, x2 = h2, y1 = o1, y2 = o2;
    endBlock();
}

void Filter::computeValues()
{
    prepare(getInputValue(InputFrequency), getInputValue(InputBandwidth), getInputValue(InputGain));
    outputValue(0) = static_cast<float>(step(getInputValue(InputSample)));
    endBlock();
}

void Filter::start()
{
    Trunel::start();
    clearHistory();
}

void Filter::stop()
{
    Trunel::stop();
    clearHistory();
}

void Filter::setMode(int32_t mode, bool notify)
{
    const int32_t leaving = getProcessingMode();
    Trunel::setMode(mode, notify);
    // The history still holds samples from before the mute or bypass. It belongs to the processing
    // thread, so it is cleared by request and not here.
    if (mode == ProcessingModeProcess && (leaving == ProcessingModeMute || leaving == ProcessingModeBypass))
        historyClearRequested.store(true, std::memory_order_release);
}

} // namespace zentor
