/*
 * Transforms a block of real samples into a spectrum of the same length and back, for power-of-two
 * lengths. The constructor prepares the bit-reversal and cosine tables, which the transforms only
 * read. Lengths 1, 2 and 4 are written out; longer ones run one pass per bit, alternating between
 * the output and a work buffer from allocBuffer. With length n, the spectrum holds real parts at 0
 * to n/2 and the imaginary part of bin k at n/2 + k. The inverse is unscaled, so rescale must
 * follow it to get the original samples back.
 */
#include "engine/FFTReal.h"

#include "foundation/AlignedMemory.h"

#include <cmath>
#include <new>
#include <utility>

namespace {

// One forward pass of level p (m = 2^p, q = m / 2) from src into dst.
void forwardLevel(const float* src, float* dst, int n, int p, const float* cosP)
{
    const int m = 1 << p;
    const int q = m >> 1;
    // Each block of 2m values joins two half-size spectra, s1 and s2, into one. Within each, real
    // parts lie at 0 to q and imaginary parts from q + 1.
    for (int c = 0; c < n; c += 2 * m)
    {
        const float* s1 = src + c;
        const float* s2 = s1 + m;
        float* d1 = dst + c;
        float* d2 = d1 + m;
        d1[0] = s1[0] + s2[0];
        d2[0] = s1[0] - s2[0];
        d1[q] = s1[q];
        d2[q] = s2[q];
        for (int i = 1; i < q; ++i)
        {
            const float co = cosP[i];
            // The table holds cos(i * pi / m) for i below q. As sin(x) = cos(pi/2 - x), reading it
            // backwards from q gives the sine, and no second table is needed.
            const float si = cosP[q - i];
            float v = s2[i] * co - s2[q + i] * si;
            d1[i] = s1[i] + v;
            d1[m - i] = s1[i] - v;
            v = s2[i] * si + s2[q + i] * co;
            d2[i] = v + s1[q + i];
            d2[m - i] = v - s1[q + i];
        }
    }
}

// One inverse pass of level p from src into dst.
void inverseLevel(const float* src, float* dst, int n, int p, const float* cosP)
{
    const int m = 1 << p;
    const int q = m >> 1;
    for (int c = 0; c < n; c += 2 * m)
    {
        const float* sr = src + c;
        const float* si = sr + m;
        float* d1 = dst + c;
        float* d2 = d1 + m;
        d1[0] = sr[0] + si[0];
        d2[0] = sr[0] - si[0];
        // The other outputs come from sums and differences that double the value the forward pass
        // started from. These two were merely copied there, so they are doubled here to give every
        // value the same factor.
        d1[q] = 2.0f * sr[q];
        d2[q] = 2.0f * si[q];
        for (int i = 1; i < q; ++i)
        {
            const float co = cosP[i];
            const float sn = cosP[q - i];
            d1[i] = sr[i] + si[-i];
            d1[q + i] = si[i] - si[m - i];
            const float vr = sr[i] - si[-i];
            const float vi = si[i] + si[m - i];
            d2[i] = vr * co + vi * sn;
            d2[q + i] = vi * co - vr * sn;
        }
    }
}

} // namespace

FFTReal::FFTReal(int n) : length(n)
{
    // Adding 0.5 before floor rounds to the nearest whole number, as the quotient of logarithms
    // may land just below it. n must be a power of two, since the tables are sized by bits but the
    // passes run over length.
    bits = static_cast<int32_t>(std::floor(std::log(static_cast<double>(n)) / std::log(2.0) + 0.5));
    const int32_t tableLength = int32_t(1) << bits;

    bitReversal = new int32_t[tableLength];
    bitReversal[0] = 0;
    int32_t counter = 0;
    for (int32_t i = 1; i < tableLength; ++i)
    {
        // Adds one to a counter whose bits are mirrored: the carry runs from the top bit down. For
        // length 8 this gives 0, 4, 2, 6, 1, 5, 3, 7.
        int32_t bit = tableLength >> 1;
        counter ^= bit;
        while ((counter & bit) == 0)
        {
            bit >>= 1;
            counter ^= bit;
        }
        bitReversal[i] = counter;
    }

    if (bits > 3)
    {
        // Levels 3 to bits - 1 need 4, 8, 16 and so on entries, stored back to back. For bits = 5
        // that is 4 + 8 = 12, and level 4 starts at offset 8 - 4 = 4.
        const size_t count = (size_t(1) << (bits - 1)) - 4;
        cosines = static_cast<float*>(zentor::alignedAlloc(count * sizeof(float)));
        if (!cosines)
        {
            // The destructor does not run when a constructor throws, so the first table is freed
            // by hand.
            delete[] bitReversal;
            throw std::bad_alloc();
        }
        const double pi = 4.0 * std::atan(1.0);
        for (int p = 3; p < bits; ++p)
        {
            const int levelCount = 1 << (p - 1);
            float* level = cosines + levelCount - 4;
            const double step = pi / static_cast<double>(1 << p);
            for (int i = 0; i < levelCount; ++i)
                level[i] = static_cast<float>(std::cos(i * step));
        }
    }
}

FFTReal::~FFTReal()
{
    delete[] bitReversal;
    zentor::alignedFree(cosines);
}

float* FFTReal::allocBuffer() const
{
    // Null here means that no buffer is needed, not that allocation failed: lengths below 8 never
    // touch it.
    if (bits < 3)
        return nullptr;
    float* buffer = static_cast<float*>(zentor::alignedAlloc(sizeof(float) * static_cast<size_t>(length)));
    if (!buffer)
        throw std::bad_alloc();
    return buffer;
}

void FFTReal::freeBuffer(float* buffer)
{
    zentor::alignedFree(buffer);
}

void FFTReal::forward(float* spectrum, const float* samples, float* buffer) const
{
    switch (bits)
    {
    case 0:
        spectrum[0] = samples[0];
        return;
    case 1:
        spectrum[0] = samples[0] + samples[1];
        spectrum[1] = samples[0] - samples[1];
        return;
    case 2:
    {
        // Samples 1, 2, 3, 4 give 10, -2, -2, -2. The output is written while samples are still to
        // be read, so the two arrays must not overlap.
        spectrum[1] = samples[0] - samples[2];
        spectrum[3] = samples[1] - samples[3];
        const float s0 = samples[0] + samples[2];
        const float s2 = samples[1] + samples[3];
        spectrum[0] = s0 + s2;
        spectrum[2] = s0 - s2;
        return;
    }
    default:
        forwardPasses(spectrum, samples, buffer);
    }
}

void FFTReal::inverse(const float* spectrum, float* samples, float* buffer) const
{
    switch (bits)
    {
    case 0:
        samples[0] = spectrum[0];
        return;
    case 1:
        samples[0] = spectrum[0] + spectrum[1];
        samples[1] = spectrum[0] - spectrum[1];
        return;
    case 2:
    {
        const float b0 = spectrum[0] + spectrum[2];
        const float b2 = spectrum[0] - spectrum[2];
        samples[0] = b0 + 2.0f * spectrum[1];
        samples[2] = b0 - 2.0f * spectrum[1];
        samples[1] = b2 + 2.0f * spectrum[3];
        samples[3] = b2 - 2.0f * spectrum[3];
        return;
    }
    default:
        inversePasses(spectrum, samples, buffer);
    }
}

// Undoes the gain of forward followed by inverse, which is the length: at length 4 a sample of 1
// comes back as 4 and is multiplied by 0.25.
void FFTReal::rescale(float* samples) const
{
    const float factor = static_cast<float>(1.0 / length);
    for (int i = length - 1; i >= 0; --i)
        samples[i] *= factor;
}

void FFTReal::forwardPasses(float* spectrum, const float* x, float* buffer) const
{
    const int n = length;
    // The starting array depends on parity so that the last pass lands in spectrum. With bits = 3
    // the data goes buffer, spectrum; with bits = 4 it goes spectrum, buffer, spectrum.
    float* a = (bits & 1) ? buffer : spectrum;
    float* b = (bits & 1) ? spectrum : buffer;

    // First and second pass, reading the samples in bit-reversed order.
    for (int c = 0; c < n; c += 4)
    {
        const float x0 = x[bitReversal[c]];
        const float x1 = x[bitReversal[c + 1]];
        const float x2 = x[bitReversal[c + 2]];
        const float x3 = x[bitReversal[c + 3]];
        a[c + 1] = x0 - x1;
        a[c + 3] = x2 - x3;
        const float s0 = x0 + x1;
        const float s2 = x2 + x3;
        a[c] = s0 + s2;
        a[c + 2] = s0 - s2;
    }

    // Third pass.
    const float h = sqrt2Half;
    // This is forwardLevel with m = 4. Its only angle is 45 degrees, where sine and cosine are
    // equal, so one factor does and the tables can start at level 3.
    for (int c = 0; c < n; c += 8)
    {
        const float* s = a + c;
        float* d = b + c;
        d[0] = s[0] + s[4];
        d[4] = s[0] - s[4];
        d[2] = s[2];
        d[6] = s[6];
        float v = (s[5] - s[7]) * h;
        d[1] = s[1] + v;
        d[3] = s[1] - v;
        v = (s[5] + s[7]) * h;
        d[5] = v + s[3];
        d[7] = v - s[3];
    }

    const float* src = b;
    float* dst = a;
    for (int p = 3; p < bits; ++p)
    {
        forwardLevel(src, dst, n, p, levelCosines(p));
        const float* written = dst;
        // Casting const away is allowed because src is always one of the two writable work arrays,
        // never the caller's samples.
        dst = const_cast<float*>(src);
        src = written;
    }
}

void FFTReal::inversePasses(const float* spectrum, float* samples, float* buffer) const
{
    const int n = length;
    // The first pass reads the spectrum; the rest alternate between the
    // work buffer and the samples, ending in the work buffer.
    const float* src = spectrum;
    // Parity is chosen so that the last step reads the buffer and writes samples; its scattered
    // writes would overwrite unread values if both were one array.
    float* dst = (bits & 1) ? buffer : samples;
    float* spare = (bits & 1) ? samples : buffer;

    for (int p = bits - 1; p >= 3; --p)
    {
        inverseLevel(src, dst, n, p, levelCosines(p));
        src = dst;
        std::swap(dst, spare);
    }

    // Third pass undone.
    const float h = sqrt2Half;
    for (int c = 0; c < n; c += 8)
    {
        const float* s = src + c;
        float* d = dst + c;
        d[0] = s[0] + s[4];
        d[4] = s[0] - s[4];
        d[2] = 2.0f * s[2];
        d[6] = 2.0f * s[6];
        d[1] = s[1] + s[3];
        d[3] = s[5] - s[7];
        const float vr = s[1] - s[3];
        const float vi = s[5] + s[7];
        d[5] = (vr + vi) * h;
        d[7] = (vi - vr) * h;
    }

    // First and second pass undone, through the bit-reversal permutation.
    const float* d = dst;
    for (int c = 0; c < n; c += 4)
    {
        const float b0 = d[c] + d[c + 2];
        const float b2 = d[c] - d[c + 2];
        const float b1 = 2.0f * d[c + 1];
        const float b3 = 2.0f * d[c + 3];
        samples[bitReversal[c]] = b0 + b1;
        samples[bitReversal[c + 1]] = b0 - b1;
        samples[bitReversal[c + 2]] = b2 + b3;
        samples[bitReversal[c + 3]] = b2 - b3;
    }
}
