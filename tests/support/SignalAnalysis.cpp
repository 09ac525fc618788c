/*
 * Turns a stretch of samples into a windowed power and phase spectrum, from which the other
 * functions read tone levels, residue and frequency. The spectrum carries its size, sample rate
 * and window energy, so that bins can be turned into hertz and power into amplitude. Measuring a
 * frequency starts from one spectrum's peak and then compares that bin's phase with later frames.
 */
#include "support/SignalAnalysis.h"

#include "engine_records/FFTReal.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zentor::test
{

namespace
{

const double pi = 3.14159265358979323846;

// Brings an angle into the range from -pi up to, but not including, pi: 1.5 pi becomes -0.5 pi.
double wrapAngle(double a)
{
    return a - 2.0 * pi * std::floor((a + pi) / (2.0 * pi));
}

} // namespace

Spectrum analyse(const std::vector<float>& samples, std::size_t first, int size, double sampleRate)
{
    if (first + std::size_t(size) > samples.size())
        throw std::out_of_range("analyse: not enough samples");
    Spectrum result;
    result.size = size;
    result.sampleRate = sampleRate;

    std::vector<float> windowed(size), spectrum(size);
    for (int n = 0; n < size; ++n)
    {
        const double x = 2.0 * pi * n / size;
        const double w =
            0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        // toneAmplitude divides by this sum to undo the window's effect on the level.
        result.windowEnergy += w * w;
        windowed[n] = static_cast<float>(w * samples[first + n]);
    }
    FFTReal fft(size);
    float* buffer = fft.allocBuffer();
    fft.forward(spectrum.data(), windowed.data(), buffer);
    FFTReal::freeBuffer(buffer);

    const int half = size / 2;
    result.power.resize(half + 1);
    result.phase.resize(half + 1);
    for (int k = 0; k <= half; ++k)
    {
        // Real parts lie at 0 to half and imaginary parts from half + 1 on. Bins 0 and half have
        // no imaginary part: for k = half the index would be one past the end.
        const double re = spectrum[k];
        // FFTReal's imaginary part has the opposite sign of e^(-i w n).
        const double im = k == 0 || k == half ? 0.0 : -double(spectrum[half + k]);
        result.power[k] = re * re + im * im;
        result.phase[k] = std::atan2(im, re);
    }
    return result;
}

double Spectrum::powerNear(double frequency, int halfWidth) const
{
    // At 48000 Hz and size 8192 a bin is about 5.86 Hz wide, so 1000 Hz falls at 170.67, rounds to
    // 171 and sums bins 165 to 177.
    const int centre = int(std::lround(frequency / binWidth()));
    double sum = 0.0;
    for (int k = std::max(0, centre - halfWidth); k <= std::min(size / 2, centre + halfWidth); ++k)
        sum += power[k];
    return sum;
}

double Spectrum::powerAwayFrom(const std::vector<double>& frequencies, int halfWidth) const
{
    double sum = 0.0;
    for (int k = 1; k <= size / 2; ++k)
    {
        bool near = false;
        // Distance is taken from the unrounded position, hence the extra half bin. For 1000 Hz in
        // the example above this leaves out the same bins 165 to 177.
        for (double f : frequencies)
            near = near || std::abs(k - f / binWidth()) <= halfWidth + 0.5;
        if (!near)
            sum += power[k];
    }
    return sum;
}

double Spectrum::toneAmplitude(double frequency, int halfWidth) const
{
    // A sine of amplitude A leaves about A * A / 4 * size * windowEnergy in its peak, which is
    // solved here for A.
    return std::sqrt(4.0 * powerNear(frequency, halfWidth) / (double(size) * windowEnergy));
}

double measureFrequency(const std::vector<float>& signal, double sampleRate)
{
    // Without its mean, so that no offset's lobe hides a low partial.
    double mean = 0.0;
    for (float v : signal)
        mean += v;
    mean /= double(std::max<std::size_t>(signal.size(), 1));
    std::vector<float> samples(signal.size());
    for (std::size_t i = 0; i < signal.size(); ++i)
        samples[i] = float(signal[i] - mean);

    int size = 8192;
    // Halves the frame until two fit in the signal: 10000 samples give 4096. Below 64 samples
    // analyse throws.
    while (size > 64 && std::size_t(size) * 2 > samples.size())
        size /= 2;
    const Spectrum start = analyse(samples, 0, size, sampleRate);
    // The search leaves out the first and last bins, so the peak has a neighbour on both sides.
    int peak = 1;
    for (int k = 2; k < size / 2; ++k)
        if (start.power[k] > start.power[peak])
            peak = k;
    // A parabola through the three log powers places the peak between bins. The tiny addend keeps
    // the logarithm finite for silence, where curve is 0 and no offset is added.
    const double below = std::log(start.power[peak - 1] + 1e-300);
    const double at = std::log(start.power[peak] + 1e-300);
    const double above = std::log(start.power[peak + 1] + 1e-300);
    const double curve = below - 2.0 * at + above;
    double frequency = (peak + (curve != 0.0 ? 0.5 * (below - above) / curve : 0.0)) * start.binWidth();

    const std::size_t longest = samples.size() - std::size_t(size);
    // Phase is known only up to whole turns, so the estimate must already be within half a turn
    // over the distance. A short first step allows an error of two bins, and its result is then
    // good enough for a longer one. One second at 48000 Hz uses distances 2048, 16384 and 39808.
    for (std::size_t distance = std::size_t(size) / 4; distance > 0;)
    {
        const Spectrum later = analyse(samples, distance, size, sampleRate);
        const double expected = 2.0 * pi * frequency * double(distance) / sampleRate;
        const double error = wrapAngle(later.phase[peak] - start.phase[peak] - expected);
        frequency += error * sampleRate / (2.0 * pi * double(distance));
        if (distance == longest)
            break;
        distance = std::min(distance * 8, longest);
    }
    return frequency;
}

double decibels(double powerA, double powerB)
{
    return 10.0 * std::log10(powerA / powerB);
}

double rms(const std::vector<float>& samples, std::size_t first, std::size_t count)
{
    double sum = 0.0;
    // Samples past the end count as zeros, since the sum is still divided by count: 4 samples of
    // 1.0 with count 16 give 0.5.
    for (std::size_t i = first; i < first + count && i < samples.size(); ++i)
        sum += double(samples[i]) * samples[i];
    return count ? std::sqrt(sum / double(count)) : 0.0;
}

} // namespace zentor::test
