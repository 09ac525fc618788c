#pragma once
// Frequency responses of rendered impulse responses: the project's FFT
// (rectangular, no window) for whole spectra, and a direct sum for one
// frequency.

#include "engine_records/FFTReal.h"

#include <cmath>
#include <complex>
#include <vector>

namespace zentor::test
{

// Bins 0 .. N/2 of the transform of the first N samples of h.
inline std::vector<std::complex<double>> spectrumOf(const std::vector<float>& h, int n)
{
    FFTReal fft(n);
    std::vector<float> samples(h.begin(), h.begin() + n);
    std::vector<float> spectrum(size_t(n), 0.0f);
    float* work = fft.allocBuffer();
    fft.forward(spectrum.data(), samples.data(), work);
    FFTReal::freeBuffer(work);
    std::vector<std::complex<double>> bins(size_t(n / 2 + 1));
    for (int k = 0; k <= n / 2; ++k)
    {
        const double im = k == 0 || k == n / 2 ? 0.0 : -double(spectrum[size_t(n / 2 + k)]);
        bins[size_t(k)] = {double(spectrum[size_t(k)]), im};
    }
    return bins;
}

// sum h[n] e^(-i w n) at f.
inline std::complex<double> responseAt(const std::vector<float>& h, double f, double rate)
{
    const double w = 2.0 * M_PI * f / rate;
    std::complex<double> sum = 0.0;
    for (size_t n = 0; n < h.size(); ++n)
        sum += double(h[n]) * std::polar(1.0, -w * double(n));
    return sum;
}

// -d phase / d w at f: Re(sum n h[n] e^(-i w n) / sum h[n] e^(-i w n)).
inline double groupDelayAt(const std::vector<float>& h, double f, double rate)
{
    const double w = 2.0 * M_PI * f / rate;
    std::complex<double> sum = 0.0, moment = 0.0;
    for (size_t n = 0; n < h.size(); ++n)
    {
        const std::complex<double> term = double(h[n]) * std::polar(1.0, -w * double(n));
        sum += term;
        moment += double(n) * term;
    }
    return (moment / sum).real();
}

inline double dB(double magnitude)
{
    return 20.0 * std::log10(magnitude);
}

inline std::vector<float> unitImpulse(size_t length)
{
    std::vector<float> samples(length, 0.0f);
    samples[0] = 1.0f;
    return samples;
}

} // namespace zentor::test
