#pragma once
// The real FFT every spectral module uses: a radix-2 transform of N real
// single-precision samples, N a power of two, with precomputed bit-reversal
// and cosine tables.
//
// Spectrum layout, for the forward result and the inverse input (N >= 2):
// entry k, 0 <= k <= N/2, is the real part of coefficient k,
// sum x[n] cos(2 pi k n / N); entry N/2 + k, 1 <= k < N/2, is
// sum x[n] sin(2 pi k n / N), the imaginary part with the opposite sign to
// the usual e^(-2 pi i k n / N) definition. Nothing is scaled: inverse gives
// N times the samples and rescale divides by N.
//
// One object serves any number of threads at once: the transforms only read
// the object and write the caller's arrays, each caller bringing its own work
// buffer from allocBuffer. Transforms and rescale neither allocate nor lock.

#include <cstdint>

class FFTReal
{
public:
    // n must be a power of two (std::invalid_argument otherwise).
    explicit FFTReal(int n);
    virtual ~FFTReal();
    FFTReal(const FFTReal&) = delete;
    FFTReal& operator=(const FFTReal&) = delete;

    // A 16-byte aligned work buffer of N floats; null when N < 8, where the
    // transforms need none. Not on the processing thread.
    float* allocBuffer() const;
    static void freeBuffer(float* buffer);

    // spectrum := the transform of N samples. The three arrays must not overlap.
    void forward(float* spectrum, const float* samples, float* buffer) const;
    // samples := N times the signal whose spectrum is given; spectrum is only read.
    void inverse(const float* spectrum, float* samples, float* buffer) const;
    // Multiplies the N samples by 1/N (in single precision).
    void rescale(float* samples) const;

    // Lets tests run the four-wide path on a processor with AVX; returns
    // whether the eight-wide path is now in use. Not while transforms run.
    static bool setWideVectorsForTesting(bool allowed);

    int getLength() const { return length; }
    int getBits() const { return bits; }

private:
    void forwardPasses(float* spectrum, const float* samples, float* buffer) const;
    void inversePasses(const float* spectrum, float* samples, float* buffer) const;
    void forwardFirstPassesVector(float* destination, const float* samples) const;
    void inverseLastPassesVector(const float* source, float* samples) const;
    // Cosines of level p: cos(i pi / 2^p) for i = 0 .. 2^(p-1) - 1.
    const float* levelCosines(int p) const { return cosines + (1 << (p - 1)) - 4; }

    int32_t* bitReversal = nullptr;
    float* cosines = nullptr;
    float sqrt2Half = 0.70710677f;
    int32_t length = 0;
    int32_t bits = 0;
};

namespace zentor
{
using ::FFTReal;
}
