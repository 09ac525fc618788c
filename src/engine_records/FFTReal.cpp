/*
 * Transforms 2^bits real samples into a packed spectrum and back. The constructor builds a
 * bit-reversal permutation and cosine tables, which both directions only read. Forward gathers the
 * samples in bit-reversed order and merges short spectra into ones twice as long, level by level;
 * inverse walks the levels downwards and scatters the samples at the end. Lengths 1, 2 and 4 are
 * written out, and from 64 the four lowest passes are fused in vector code. Other passes alternate
 * between the output and the caller's buffer, so concurrent transforms need separate buffers.
 */
#include "engine_records/FFTReal.h"

#include "foundation/AlignedMemory.h"

#include <immintrin.h>

#include <cmath>
#include <new>
#include <stdexcept>
#include <utility>

namespace
{

// The level passes. Level p (m = 2^p, q = m / 2) combines blocks of m into
// blocks of 2m. Entries 1 to q - 1 of a half block are done four (or eight)
// at a time; the first group starts at entry 1 and overlaps the next one by
// an entry, which is then computed twice to the same value. Every vector
// lane does exactly the scalar steps, so all paths give the same floats.

inline __m128 reversed(__m128 v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3));
}

// Merges entry i of two spectra of length m, s1 from the even and s2 from the odd samples of the
// combined sequence. Each holds real parts at 0 to q and the imaginary part of entry i at q + i.
// cosP[i] is cos(pi i / m) and cosP[q - i] is the sine of the same angle, so one table serves for
// both. The sum and difference with v yield entry i and its mirror m - i from the same products.
inline void forwardScalar(const float* s1, const float* s2, float* d1, float* d2, int m, int q, int i,
                          const float* cosP)
{
    const float co = cosP[i];
    const float si = cosP[q - i];
    float v = s2[i] * co - s2[q + i] * si;
    d1[i] = s1[i] + v;
    d1[m - i] = s1[i] - v;
    v = s2[i] * si + s2[q + i] * co;
    d2[i] = v + s1[q + i];
    d2[m - i] = v - s1[q + i];
}

// Mirrored entries run downwards in memory, so four of them are stored from their lowest address,
// m - i - 3, in reversed order; the sines are loaded the same way. With m = 16 and i = 1 this
// fills d1[1..4] and d1[12..15].
inline void forwardFour(const float* s1, const float* s2, float* d1, float* d2, int m, int q, int i,
                        const float* cosP)
{
    const __m128 co = _mm_loadu_ps(cosP + i);
    const __m128 si = reversed(_mm_loadu_ps(cosP + q - i - 3));
    const __m128 re2 = _mm_loadu_ps(s2 + i);
    const __m128 im2 = _mm_loadu_ps(s2 + q + i);
    const __m128 re1 = _mm_loadu_ps(s1 + i);
    const __m128 im1 = _mm_loadu_ps(s1 + q + i);
    __m128 v = _mm_sub_ps(_mm_mul_ps(re2, co), _mm_mul_ps(im2, si));
    _mm_storeu_ps(d1 + i, _mm_add_ps(re1, v));
    _mm_storeu_ps(d1 + m - i - 3, reversed(_mm_sub_ps(re1, v)));
    v = _mm_add_ps(_mm_mul_ps(re2, si), _mm_mul_ps(im2, co));
    _mm_storeu_ps(d2 + i, _mm_add_ps(v, im1));
    _mm_storeu_ps(d2 + m - i - 3, reversed(_mm_sub_ps(v, im1)));
}

// One forward pass of level p from src into dst.
void forwardLevel(const float* src, float* dst, int n, int p, const float* cosP)
{
    const int m = 1 << p;
    const int q = m >> 1;
    for (int c = 0; c < n; c += 2 * m)
    {
        const float* s1 = src + c;
        const float* s2 = s1 + m;
        float* d1 = dst + c;
        float* d2 = d1 + m;
        // Entry 0 has cosine 1 and sine 0, and entry q has cosine 0 and sine 1, so neither needs a
        // multiplication. At entry q the real part of s2 therefore lands unchanged in the
        // imaginary half of the result.
        d1[0] = s1[0] + s2[0];
        d2[0] = s1[0] - s2[0];
        d1[q] = s1[q];
        d2[q] = s2[q];
        // With q = 4 a group starting at entry 1 would run on to entry 4, which is q itself and
        // already set above, so the scalar loop does entries 1 to 3. At q = 8 the groups starting
        // at 1 and 4 cover entries 1 to 7 exactly.
        if (q < 8)
        {
            for (int i = 1; i < q; ++i)
                forwardScalar(s1, s2, d1, d2, m, q, i, cosP);
            continue;
        }
        forwardFour(s1, s2, d1, d2, m, q, 1, cosP);
        for (int i = 4; i < q; i += 4)
            forwardFour(s1, s2, d1, d2, m, q, i, cosP);
    }
}

// Undoes forwardScalar, leaving everything doubled. Since si is sr + m, si[-i] is sr[m - i]:
// adding the mirrored real entries cancels v and leaves twice the s1 value. The opposite
// combinations, vr and vi, hold twice the rotated s2 entry, and turning them back by the same
// angle recovers it.
inline void inverseScalar(const float* sr, const float* si, float* d1, float* d2, int m, int q, int i,
                          const float* cosP)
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

// Here the mirrored entries are on the reading side, so the loads from m - i - 3 are reversed
// while all four stores run upwards.
inline void inverseFour(const float* sr, const float* si, float* d1, float* d2, int m, int q, int i,
                        const float* cosP)
{
    const __m128 co = _mm_loadu_ps(cosP + i);
    const __m128 sn = reversed(_mm_loadu_ps(cosP + q - i - 3));
    const __m128 reLow = _mm_loadu_ps(sr + i);
    const __m128 reHigh = reversed(_mm_loadu_ps(sr + m - i - 3));
    const __m128 imLow = _mm_loadu_ps(si + i);
    const __m128 imHigh = reversed(_mm_loadu_ps(si + m - i - 3));
    _mm_storeu_ps(d1 + i, _mm_add_ps(reLow, reHigh));
    _mm_storeu_ps(d1 + q + i, _mm_sub_ps(imLow, imHigh));
    const __m128 vr = _mm_sub_ps(reLow, reHigh);
    const __m128 vi = _mm_add_ps(imLow, imHigh);
    _mm_storeu_ps(d2 + i, _mm_add_ps(_mm_mul_ps(vr, co), _mm_mul_ps(vi, sn)));
    _mm_storeu_ps(d2 + q + i, _mm_sub_ps(_mm_mul_ps(vi, co), _mm_mul_ps(vr, sn)));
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
        // Entry q is its own mirror and has no partner to be added to, so it is doubled
        // explicitly. Without that it would come out at half the gain of its neighbours.
        d1[q] = 2.0f * sr[q];
        d2[q] = 2.0f * si[q];
        if (q < 8)
        {
            for (int i = 1; i < q; ++i)
                inverseScalar(sr, si, d1, d2, m, q, i, cosP);
            continue;
        }
        inverseFour(sr, si, d1, d2, m, q, 1, cosP);
        for (int i = 4; i < q; i += 4)
            inverseFour(sr, si, d1, d2, m, q, i, cosP);
    }
}

#if defined(__GNUC__) && defined(__x86_64__)
#define TRUNEL_FFT_AVX 1

// Eight at a time, for processors with AVX (chosen at run time; the build
// targets the baseline instruction set). Needs q >= 16.
__attribute__((target("avx"))) inline __m256 reversed8(__m256 v)
{
    // The in-lane shuffle cannot move values between the two 128-bit halves, so the halves are
    // swapped first: 0..7 becomes 4 5 6 7 0 1 2 3 and then 7 down to 0.
    return _mm256_permute_ps(_mm256_permute2f128_ps(v, v, 1), _MM_SHUFFLE(0, 1, 2, 3));
}

// The same merge as forwardFour with groups of eight, so the mirrored groups start at m - i - 7.
// With m = 32 and i = 1 it writes d1[1..8] and d1[24..31]; the next group, at i = 8, writes
// entries 8 and 24 again with equal values.
__attribute__((target("avx"))) inline void forwardEight(const float* s1, const float* s2, float* d1,
                                                        float* d2, int m, int q, int i, const float* cosP)
{
    const __m256 co = _mm256_loadu_ps(cosP + i);
    const __m256 si = reversed8(_mm256_loadu_ps(cosP + q - i - 7));
    const __m256 re2 = _mm256_loadu_ps(s2 + i);
    const __m256 im2 = _mm256_loadu_ps(s2 + q + i);
    const __m256 re1 = _mm256_loadu_ps(s1 + i);
    const __m256 im1 = _mm256_loadu_ps(s1 + q + i);
    __m256 v = _mm256_sub_ps(_mm256_mul_ps(re2, co), _mm256_mul_ps(im2, si));
    _mm256_storeu_ps(d1 + i, _mm256_add_ps(re1, v));
    _mm256_storeu_ps(d1 + m - i - 7, reversed8(_mm256_sub_ps(re1, v)));
    v = _mm256_add_ps(_mm256_mul_ps(re2, si), _mm256_mul_ps(im2, co));
    _mm256_storeu_ps(d2 + i, _mm256_add_ps(v, im1));
    _mm256_storeu_ps(d2 + m - i - 7, reversed8(_mm256_sub_ps(v, im1)));
}

__attribute__((target("avx"))) void forwardLevelAvx(const float* src, float* dst, int n, int p,
                                                    const float* cosP)
{
    const int m = 1 << p;
    const int q = m >> 1;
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
        // At q = 16 the groups starting at 1 and 8 end at entry 15. At q = 8 the first group would
        // already run on to entry 8, past the half block, which is why forwardPass keeps smaller
        // levels away from here.
        forwardEight(s1, s2, d1, d2, m, q, 1, cosP);
        for (int i = 8; i < q; i += 8)
            forwardEight(s1, s2, d1, d2, m, q, i, cosP);
    }
}

__attribute__((target("avx"))) inline void inverseEight(const float* sr, const float* si, float* d1,
                                                        float* d2, int m, int q, int i, const float* cosP)
{
    const __m256 co = _mm256_loadu_ps(cosP + i);
    const __m256 sn = reversed8(_mm256_loadu_ps(cosP + q - i - 7));
    const __m256 reLow = _mm256_loadu_ps(sr + i);
    const __m256 reHigh = reversed8(_mm256_loadu_ps(sr + m - i - 7));
    const __m256 imLow = _mm256_loadu_ps(si + i);
    const __m256 imHigh = reversed8(_mm256_loadu_ps(si + m - i - 7));
    _mm256_storeu_ps(d1 + i, _mm256_add_ps(reLow, reHigh));
    _mm256_storeu_ps(d1 + q + i, _mm256_sub_ps(imLow, imHigh));
    const __m256 vr = _mm256_sub_ps(reLow, reHigh);
    const __m256 vi = _mm256_add_ps(imLow, imHigh);
    _mm256_storeu_ps(d2 + i, _mm256_add_ps(_mm256_mul_ps(vr, co), _mm256_mul_ps(vi, sn)));
    _mm256_storeu_ps(d2 + q + i, _mm256_sub_ps(_mm256_mul_ps(vi, co), _mm256_mul_ps(vr, sn)));
}

__attribute__((target("avx"))) void inverseLevelAvx(const float* src, float* dst, int n, int p,
                                                    const float* cosP)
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
        d1[q] = 2.0f * sr[q];
        d2[q] = 2.0f * si[q];
        // The grouping and the lower limit on q are those of forwardLevelAvx; inversePass applies
        // the same level test.
        inverseEight(sr, si, d1, d2, m, q, 1, cosP);
        for (int i = 8; i < q; i += 8)
            inverseEight(sr, si, d1, d2, m, q, i, cosP);
    }
}

bool detectAvx()
{
    __builtin_cpu_init(); // may run before the library's own detection
    return __builtin_cpu_supports("avx");
}

// One flag for the whole process, consulted again for every level. It is false until its
// initialiser has run, so a transform made during earlier static initialisation takes the
// four-lane path and gets the same floats.
bool haveAvx = detectAvx();
#endif

using LevelPass = void (*)(const float*, float*, int, int, const float*);

// The pass of level p for this processor.
LevelPass forwardPass(int p)
{
#ifdef TRUNEL_FFT_AVX
    // Level 5 means m = 32 and q = 16, the smallest half block that groups of eight fit.
    if (haveAvx && p >= 5)
        return forwardLevelAvx;
#endif
    (void)p;
    return forwardLevel;
}

LevelPass inversePass(int p)
{
#ifdef TRUNEL_FFT_AVX
    if (haveAvx && p >= 5)
        return inverseLevelAvx;
#endif
    (void)p;
    return inverseLevel;
}

} // namespace

// Returns whether the eight-lane path is now in use, so passing true still yields false on a
// processor without AVX. The flag is a plain bool shared by all FFTReal objects, so it must not be
// changed while another thread is transforming.
bool FFTReal::setWideVectorsForTesting(bool allowed)
{
#ifdef TRUNEL_FFT_AVX
    haveAvx = allowed && detectAvx();
    return haveAvx;
#else
    (void)allowed;
    return false;
#endif
}

FFTReal::FFTReal(int n) : length(n)
{
    // The first test rejects zero and negative lengths, and zero would otherwise pass the bit
    // test. A length of 1 is accepted.
    if (n < 1 || (n & (n - 1)) != 0)
        throw std::invalid_argument("FFTReal length must be a power of two");
    // Adding a half before the floor rounds to the nearest integer, so a quotient that lands just
    // below a whole number does not lose a level.
    bits = static_cast<int32_t>(std::floor(std::log(static_cast<double>(n)) / std::log(2.0) + 0.5));
    const int32_t tableLength = int32_t(1) << bits;

    bitReversal = new int32_t[tableLength];
    bitReversal[0] = 0;
    int32_t counter = 0;
    // Counts upwards with the bits mirrored: the top bit is flipped, and whenever it falls to 0
    // the carry moves one bit down. For length 8 the table becomes 0, 4, 2, 6, 1, 5, 3, 7. The
    // inner loop ends because i stays below the table length, so some bit is always still clear to
    // take the carry.
    for (int32_t i = 1; i < tableLength; ++i)
    {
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
        // Level p stores 2^(p-1) cosines at offset 2^(p-1) - 4, which packs the levels without
        // gaps from level 3 on. For length 32, level 3 takes entries 0 to 3 and level 4 entries 4
        // to 11, 12 in all. Lengths up to 8 have no such level and need no table.
        const size_t count = (size_t(1) << (bits - 1)) - 4;
        cosines = static_cast<float*>(zentor::alignedAlloc(count * sizeof(float)));
        if (!cosines)
        {
            // The destructor will not run after this throw, so the permutation table has to be
            // released by hand.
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

// Returns null for lengths 1, 2 and 4, whose transforms never touch the buffer. Otherwise the
// caller owns the block and gives it back through freeBuffer.
float* FFTReal::allocBuffer() const
{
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

// The packed result holds the cosine sums of bins 0 to N / 2 first, then the sine sums of bins 1
// to N / 2 - 1. For N = 8 those are entries 0 to 4 and 5 to 7. The sine sums carry a plus sign,
// the opposite of the imaginary part under the exp(-i w t) convention. Samples and spectrum must
// be separate arrays, because at some lengths the first pass writes the spectrum while samples are
// still being read.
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
        // Samples 1, 2, 3, 4 give the spectrum 10, -2, -2, -2: the sum, the two real parts, then
        // the single sine sum.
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

// Returns the samples multiplied by the length; rescale removes that factor. It is kept apart so
// that a caller can fold the factor into a gain of its own.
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
        // The spectrum 10, -2, -2, -2 gives b0 = 8 and b2 = 12, hence the samples 4, 8, 12, 16,
        // which are four times 1, 2, 3, 4.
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

void FFTReal::rescale(float* samples) const
{
    // The length is a power of two, so the factor is exact in float and the scaling adds no
    // rounding error in the normal range.
    const float factor = static_cast<float>(1.0 / length);
    for (int i = length - 1; i >= 0; --i)
        samples[i] *= factor;
}

void FFTReal::forwardPasses(float* spectrum, const float* x, float* buffer) const
{
    const int n = length;
    if (n >= 64)
    {
        // The first four passes at once, then levels 4 and up, alternating so
        // that the last pass writes the spectrum.
        float* dst = (bits & 1) ? buffer : spectrum;
        // There are bits - 4 passes left after the fused one, so the parity of bits picks the
        // starting array. For N = 512 the fused pass writes the buffer and five more passes end in
        // the spectrum; for N = 256 it writes the spectrum and four more return to it.
        float* spare = (bits & 1) ? spectrum : buffer;
        forwardFirstPassesVector(dst, x);
        for (int p = 4; p < bits; ++p)
        {
            forwardPass(p)(dst, spare, n, p, levelCosines(p));
            std::swap(dst, spare);
        }
        return;
    }

    // Only lengths 8, 16 and 32 get here. Length 8 goes from the buffer straight to the spectrum
    // in the third pass; length 16 starts in the spectrum, passes through the buffer and returns
    // with level 3.
    float* a = (bits & 1) ? buffer : spectrum;
    float* b = (bits & 1) ? spectrum : buffer;
    const float h = sqrt2Half;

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
    for (int c = 0; c < n; c += 8)
    {
        const float* s = a + c;
        float* d = b + c;
        d[0] = s[0] + s[4];
        d[4] = s[0] - s[4];
        d[2] = s[2];
        d[6] = s[6];
        // At this angle, 45 degrees, cosine and sine are equal, so one factor h replaces the table
        // and each rotation costs a single multiplication.
        float v = (s[5] - s[7]) * h;
        d[1] = s[1] + v;
        d[3] = s[1] - v;
        v = (s[5] + s[7]) * h;
        d[5] = v + s[3];
        d[7] = v - s[3];
    }

    float* src = b;
    float* dst = a;
    for (int p = 3; p < bits; ++p)
    {
        forwardLevel(src, dst, n, p, levelCosines(p));
        std::swap(src, dst);
    }
}

namespace
{

// The offsets, in sixteenths of N, of the samples that entry k of a block of
// sixteen reads: the bit reversal of k in four bits.
constexpr int reversed4[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};

} // namespace

// The first four passes at once (N >= 64), four blocks of sixteen in the
// four lanes. Taking the blocks in bit-reversed order makes the samples each
// lane needs contiguous: block g = bitReversal[16 y] reads
// x[y + reversed4[k] N / 16]. Every lane does the scalar steps of the passes.
void FFTReal::forwardFirstPassesVector(float* dst, const float* x) const
{
    // A length of at least 64 makes this a multiple of four, so the loop over y fills all four
    // lanes in every round.
    const int sixteenth = length >> 4;
    const __m128 h = _mm_set1_ps(sqrt2Half);
    const float* cos3 = levelCosines(3);
    __m128 co[4], si[4];
#pragma GCC unroll 16
    for (int i = 1; i < 4; ++i)
    {
        // Each factor is spread over all lanes, since the lanes work on different blocks at the
        // same entry. Index 0 stays unset, and the loops below start at 1.
        co[i] = _mm_set1_ps(cos3[i]);
        si[i] = _mm_set1_ps(cos3[4 - i]);
    }

    for (int y = 0; y < sixteenth; y += 4)
    {
        __m128 e[16];
#pragma GCC unroll 16
        for (int half = 0; half < 2; ++half)
        {
            __m128 in[8];
#pragma GCC unroll 16
            for (int j = 0; j < 8; ++j)
                in[j] = _mm_loadu_ps(x + y + reversed4[8 * half + j] * sixteenth);

            // First and second pass.
            const __m128 a1 = _mm_sub_ps(in[0], in[1]);
            const __m128 a3 = _mm_sub_ps(in[2], in[3]);
            const __m128 s0 = _mm_add_ps(in[0], in[1]);
            const __m128 s2 = _mm_add_ps(in[2], in[3]);
            const __m128 a0 = _mm_add_ps(s0, s2);
            const __m128 a2 = _mm_sub_ps(s0, s2);
            const __m128 a5 = _mm_sub_ps(in[4], in[5]);
            const __m128 a7 = _mm_sub_ps(in[6], in[7]);
            const __m128 s4 = _mm_add_ps(in[4], in[5]);
            const __m128 s6 = _mm_add_ps(in[6], in[7]);
            const __m128 a4 = _mm_add_ps(s4, s6);
            const __m128 a6 = _mm_sub_ps(s4, s6);

            // Third pass.
            __m128* d = e + 8 * half;
            d[0] = _mm_add_ps(a0, a4);
            d[4] = _mm_sub_ps(a0, a4);
            d[2] = a2;
            d[6] = a6;
            __m128 v = _mm_mul_ps(_mm_sub_ps(a5, a7), h);
            d[1] = _mm_add_ps(a1, v);
            d[3] = _mm_sub_ps(a1, v);
            v = _mm_mul_ps(_mm_add_ps(a5, a7), h);
            d[5] = _mm_add_ps(v, a3);
            d[7] = _mm_sub_ps(v, a3);
        }

        // Level 3: s1 = e[0..7], s2 = e[8..15].
        const __m128* s1 = e;
        const __m128* s2 = e + 8;
        __m128 out[16];
        __m128* d1 = out;
        __m128* d2 = out + 8;
        d1[0] = _mm_add_ps(s1[0], s2[0]);
        d2[0] = _mm_sub_ps(s1[0], s2[0]);
        d1[4] = s1[4];
        d2[4] = s2[4];
#pragma GCC unroll 16
        for (int i = 1; i < 4; ++i)
        {
            __m128 v = _mm_sub_ps(_mm_mul_ps(s2[i], co[i]), _mm_mul_ps(s2[4 + i], si[i]));
            d1[i] = _mm_add_ps(s1[i], v);
            d1[8 - i] = _mm_sub_ps(s1[i], v);
            v = _mm_add_ps(_mm_mul_ps(s2[i], si[i]), _mm_mul_ps(s2[4 + i], co[i]));
            d2[i] = _mm_add_ps(v, s1[4 + i]);
            d2[8 - i] = _mm_sub_ps(v, s1[4 + i]);
        }

#pragma GCC unroll 16

        // Until here each vector holds one entry of four blocks. Transposing every group of four
        // turns out[4 * group + lane] into four consecutive entries of a single block, ready to be
        // stored.
        for (int group = 0; group < 4; ++group)
            _MM_TRANSPOSE4_PS(out[4 * group], out[4 * group + 1], out[4 * group + 2], out[4 * group + 3]);
#pragma GCC unroll 16
        for (int lane = 0; lane < 4; ++lane)
        {
            // The four low bits of 16 * (y + lane) are zero, so its reversal is a block number
            // below N / 16. For N = 64 the lanes 0 to 3 go to blocks 0, 2, 1, 3, that is to dst
            // offsets 0, 32, 16, 48.
            float* block = dst + 16 * bitReversal[16 * (y + lane)];
#pragma GCC unroll 16
            for (int group = 0; group < 4; ++group)
                _mm_storeu_ps(block + 4 * group, out[4 * group + lane]);
        }
    }
}

void FFTReal::inversePasses(const float* spectrum, float* samples, float* buffer) const
{
    const int n = length;
    const float* src = spectrum;
    if (n >= 64)
    {
        // Levels down to 4, alternating so that they end in the work buffer,
        // then the last four passes at once into the samples.
        float* dst = (bits & 1) ? buffer : samples;
        // The parity is chosen so that the last of the bits - 4 passes writes the buffer. The
        // fused pass scatters its results all over the samples and so could not read its input
        // from there. The caller's spectrum is only read, as the source of the first pass.
        float* spare = (bits & 1) ? samples : buffer;
        for (int p = bits - 1; p >= 4; --p)
        {
            inversePass(p)(src, dst, n, p, levelCosines(p));
            src = dst;
            std::swap(dst, spare);
        }
        inverseLastPassesVector(src, samples);
        return;
    }

    // The first pass reads the spectrum; the rest alternate between the
    // work buffer and the samples, ending in the work buffer.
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
        // With s[1] and s[3] mirrored around the middle entry, their sum and difference separate
        // the two halves again. The rotation back by 45 degrees needs only h, as in the forward
        // pass.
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
        // Writing through the same permutation that the forward pass read through puts each sample
        // back at its own position.
        samples[bitReversal[c]] = b0 + b1;
        samples[bitReversal[c + 1]] = b0 - b1;
        samples[bitReversal[c + 2]] = b2 + b3;
        samples[bitReversal[c + 3]] = b2 - b3;
    }
}

// The last four inverse passes at once (N >= 64), the mirror of
// forwardFirstPassesVector: four blocks of sixteen are read and transposed
// into the lanes, and each lane's results land at contiguous sample positions.
void FFTReal::inverseLastPassesVector(const float* src, float* samples) const
{
    const int sixteenth = length >> 4;
    const __m128 h = _mm_set1_ps(sqrt2Half);
    const __m128 two = _mm_set1_ps(2.0f);
    const float* cos3 = levelCosines(3);
    __m128 co[4], sn[4];
#pragma GCC unroll 16
    for (int i = 1; i < 4; ++i)
    {
        co[i] = _mm_set1_ps(cos3[i]);
        sn[i] = _mm_set1_ps(cos3[4 - i]);
    }

    for (int y = 0; y < sixteenth; y += 4)
    {
        __m128 s[16];
#pragma GCC unroll 16
        for (int lane = 0; lane < 4; ++lane)
        {
            // The block numbers are those forwardFirstPassesVector stored to, so lane l ends up
            // with the samples at y + l.
            const float* block = src + 16 * bitReversal[16 * (y + lane)];
#pragma GCC unroll 16
            for (int group = 0; group < 4; ++group)
                s[4 * group + lane] = _mm_loadu_ps(block + 4 * group);
        }
#pragma GCC unroll 16
        // A transpose is its own inverse, so this turns four consecutive entries per vector back
        // into one entry of four blocks.
        for (int group = 0; group < 4; ++group)
            _MM_TRANSPOSE4_PS(s[4 * group], s[4 * group + 1], s[4 * group + 2], s[4 * group + 3]);

        // Level 3 undone: sr = s[0..7], si = s[8..15].
        const __m128* sr = s;
        const __m128* si = s + 8;
        __m128 e[16];
        __m128* d1 = e;
        __m128* d2 = e + 8;
        d1[0] = _mm_add_ps(sr[0], si[0]);
        d2[0] = _mm_sub_ps(sr[0], si[0]);
        d1[4] = _mm_mul_ps(two, sr[4]);
        d2[4] = _mm_mul_ps(two, si[4]);
#pragma GCC unroll 16
        for (int i = 1; i < 4; ++i)
        {
            // These are the steps of inverseScalar with m = 8 and q = 4, where sr[8 - i] takes the
            // place of si[-i].
            d1[i] = _mm_add_ps(sr[i], sr[8 - i]);
            d1[4 + i] = _mm_sub_ps(si[i], si[8 - i]);
            const __m128 vr = _mm_sub_ps(sr[i], sr[8 - i]);
            const __m128 vi = _mm_add_ps(si[i], si[8 - i]);
            d2[i] = _mm_add_ps(_mm_mul_ps(vr, co[i]), _mm_mul_ps(vi, sn[i]));
            d2[4 + i] = _mm_sub_ps(_mm_mul_ps(vi, co[i]), _mm_mul_ps(vr, sn[i]));
        }

#pragma GCC unroll 16

        for (int half = 0; half < 2; ++half)
        {
            const __m128* part = e + 8 * half;
            // Third pass undone.
            __m128 d[8];
            d[0] = _mm_add_ps(part[0], part[4]);
            d[4] = _mm_sub_ps(part[0], part[4]);
            d[2] = _mm_mul_ps(two, part[2]);
            d[6] = _mm_mul_ps(two, part[6]);
            d[1] = _mm_add_ps(part[1], part[3]);
            d[3] = _mm_sub_ps(part[5], part[7]);
            const __m128 vr = _mm_sub_ps(part[1], part[3]);
            const __m128 vi = _mm_add_ps(part[5], part[7]);
            d[5] = _mm_mul_ps(_mm_add_ps(vr, vi), h);
            d[7] = _mm_mul_ps(_mm_sub_ps(vi, vr), h);

            // First and second pass undone.
            float* base = samples + y;
            const int* offsets = reversed4 + 8 * half;
#pragma GCC unroll 16
            for (int c = 0; c < 8; c += 4)
            {
                const __m128 b0 = _mm_add_ps(d[c], d[c + 2]);
                const __m128 b2 = _mm_sub_ps(d[c], d[c + 2]);
                const __m128 b1 = _mm_mul_ps(two, d[c + 1]);
                const __m128 b3 = _mm_mul_ps(two, d[c + 3]);
                // Each store writes four neighbouring samples, one from each lane. As y and the
                // sixteen offsets run through their values, every sample position is written
                // exactly once.
                _mm_storeu_ps(base + offsets[c] * sixteenth, _mm_add_ps(b0, b1));
                _mm_storeu_ps(base + offsets[c + 1] * sixteenth, _mm_sub_ps(b0, b1));
                _mm_storeu_ps(base + offsets[c + 2] * sixteenth, _mm_add_ps(b2, b3));
                _mm_storeu_ps(base + offsets[c + 3] * sixteenth, _mm_sub_ps(b2, b3));
            }
        }
    }
}
