#pragma once
// Measurements of rendered audio for module tests, made with the project's
// FFT (FFTReal) over Blackman-Harris windows (sidelobes below -92 dB).

#include <cstddef>
#include <vector>

namespace zentor::test
{

// The windowed spectrum of `size` samples (a power of two) from `first` on.
struct Spectrum
{
    int size = 0;
    double sampleRate = 0.0;
    // Bins 0 .. size/2.
    std::vector<double> power;
    std::vector<double> phase;
    // The sum of the squared window.
    double windowEnergy = 0.0;

    double binWidth() const { return sampleRate / size; }
    // Power of the bins within halfWidth of the bin nearest the frequency.
    double powerNear(double frequency, int halfWidth = 6) const;
    // Power of every bin from 1 on that lies farther than halfWidth bins
    // from each of the frequencies.
    double powerAwayFrom(const std::vector<double>& frequencies, int halfWidth = 6) const;
    // The amplitude of a sine near the frequency, from the power around it.
    double toneAmplitude(double frequency, int halfWidth = 6) const;
};

Spectrum analyse(const std::vector<float>& samples, std::size_t first, int size, double sampleRate);

// The frequency of the strongest partial: the peak of a first spectrum,
// refined from the phase advance of its bin between frames further and
// further apart, up to the length of the signal. A clean tone of a second or
// more is measured far below 1e-6 relative.
double measureFrequency(const std::vector<float>& samples, double sampleRate);

// 10 log10(a / b).
double decibels(double powerA, double powerB);
double rms(const std::vector<float>& samples, std::size_t first, std::size_t count);

} // namespace zentor::test
