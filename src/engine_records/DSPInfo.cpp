/*
 * Turns requested audio settings into one consistent set of derived values and tables. Rate, block
 * size, FFT size and overlap are settled in that order, because the FFT size depends on the block
 * size and the table lengths depend on the settled values. The object owns its tables, and
 * freeTables releases them both on destruction and when construction fails part way.
 */
#include "engine_records/DSPInfo.h"

#include "engine_records/Clock.h"
#include "engine_records/FFTReal.h"
#include "foundation/AlignedMemory.h"
#include "foundation/Constants.h"
#include "foundation/Log.h"
#include "foundation/SystemProbe.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace zentor
{

namespace
{

const int listedRates[] = {3000,  6000,  8000,  9600,   11025,  12000,  16000,  19200,  22050,  24000, 32000,
                           38400, 42336, 44056, 44100,  44144,  45937,  46080,  47952,  48000,  48048, 50000,
                           64000, 88200, 96000, 128000, 176400, 192000, 352800, 384000, 705600, 768000};

const int acceptedFFTSizes[] = {512, 1024, 2048, 4096, 8192, 16384, 32768, 65536, 131072};
const unsigned acceptedOverlaps[] = {1, 2, 4, 8, 16, 32, 64, 128};

template <class T, size_t N, class V> bool listed(const T (&values)[N], V value)
{
    return std::find(std::begin(values), std::end(values), value) != std::end(values);
}

bool isNativeBlockSize(int size)
{
    // A power of two has a single set bit, which size & (size - 1) clears: 64 & 63 is 0, but 96 &
    // 95 is 64. The lower bound is needed because 0 would pass the bit test.
    return size >= 1 && size <= 65536 && (size & (size - 1)) == 0;
}

// The smallest power of two not below value (value from 32 to 4096).
int nextPowerOfTwo(int value)
{
    // Subtracting one first lets an exact power of two map to itself. The shifts then copy the
    // highest set bit into every lower one: 480 becomes 479, then 511, and the result is 512.
    unsigned v = static_cast<unsigned>(value) - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return static_cast<int>(v + 1);
}

// A zeroed, 16-byte aligned block of count values, rounded up to a whole
// number of groups of four so that vector code may read a group past the end.
template <class T> T* allocateZeroed(size_t count)
{
    const size_t bytes = roundedFloatCount(count) * sizeof(T);
    void* block = alignedAlloc(bytes);
    if (!block)
        throw std::bad_alloc();
    std::memset(block, 0, bytes);
    return static_cast<T*>(block);
}

} // namespace

DSPInfo::DSPInfo(int requestedRate, int requestedBlock, int requestedFFT, unsigned requestedOverlap,
                 int higherPrecision, bool ownObjects)
{
    const int rate = (requestedRate == 400 || listed(listedRates, requestedRate)) ? requestedRate : 44100;

    int block = requestedBlock;
    if (!isNativeBlockSize(block))
    {
        logInfoLine() << "DSPInfo buffersize:" << block << " NOT a native size";
        // Only non-native sizes are clamped: 5000 drops to 4096, while 8192 is native and passes
        // unchanged. Anything below 32, zero and negative values included, becomes 32, and 480
        // rounds up to 512.
        block = block > 4096 ? 4096 : block < 32 ? 32 : nextPowerOfTwo(block);
    }
    blockSize = static_cast<uint32_t>(block);

    // Blocks of 1 or 2 frames cannot fill a group of four, so the vector paths are switched off
    // for them.
    if (blockSize >= 4)
        std::copy(std::begin(systemInfo().vectorFlags), std::end(systemInfo().vectorFlags), vectorFlags);
    else
    {
        logInfo("DSPInfo buffersize is less than 4, turning off vector availability");
        std::fill(std::begin(vectorFlags), std::end(vectorFlags), false);
    }

    const int fft = listed(acceptedFFTSizes, requestedFFT) ? requestedFFT : 512;
    // A request of 1024 with a block of 4096 gives 4096. Both operands are powers of two, so the
    // result is one too, as the FFTReal constructor demands.
    fftSize = std::max(static_cast<uint32_t>(fft), blockSize);

    // The destructor does not run for an object whose constructor threw, so the catch block has to
    // release whatever was allocated up to that point.
    try
    {
        if (ownObjects)
        {
            ownFFT = new FFTReal(static_cast<int>(fftSize));
            ownClock = new Clock();
        }

        overlap = listed(acceptedOverlaps, requestedOverlap) ? requestedOverlap : 2u;

        higherPrecisionFFT = higherPrecision;
        sampleRate = rate;
        sampleRateInt = static_cast<uint32_t>(rate);
        samplePeriod = 1.0 / sampleRate;
        samplesPerMs = sampleRate * 0.001;
        blockBytes = blockSize * 4;
        blockSeconds = samplePeriod * blockSize;
        blockInverse = 1.0 / blockSize;
        nyquist = sampleRate * 0.5;
        nyquistFloat = static_cast<float>(nyquist);
        // The product is truncated: 264 frames at 44100 Hz and 2 at 400 Hz, the lowest accepted
        // rate, so the fade table is never empty.
        fadeLength = static_cast<uint32_t>(sampleRate * static_cast<double>(0.006f));
        bins = fftSize / 2;
        binBytes = bins * 4;
        // The division is done in double because an integer quotient would be 0 for blocks shorter
        // than the FFT. A block of 2048 with FFT size 2048 and overlap 4 gives 4; a block of 64
        // gives 0.125, raised to 1.
        framesPerBlock = static_cast<uint32_t>(
            std::max(1.0, static_cast<double>(blockSize) / static_cast<double>(fftSize) * overlap));

        logInfoLine() << "Using SampleRate: " << sampleRate;
        logInfoLine() << "Using BufferSize: " << blockSize;
        logInfoLine() << "Using FFTSize: " << fftSize;
        logInfoLine() << "Using FFTOverlap: " << overlap;

        phaseStep512 = static_cast<float>(512.0 / sampleRate);
        phaseStep512Double = 512.0 / sampleRate;
        phaseStep65536 = static_cast<float>(65536.0 / sampleRate);

        // Windows over N = fftSize entries, centred on a = N / 2.
        const int n = static_cast<int>(fftSize);
        const int a = n / 2;
        for (float*& window : windows)
            window = allocateZeroed<float>(fftSize);
        const float aFloat = static_cast<float>(a);
        for (int j = 0; j < n; ++j)
        {
            // x runs from -1 at entry 0 to just under 1 at the last entry, with the peak at N / 2,
            // so entry 0 has no mirror image. Hann divides by a + 1 instead of a, which keeps its
            // first entry slightly above zero, whereas the triangular window starts at zero.
            const double x = static_cast<double>(j - a) / a;
            windows[DSPWindowRectangular][j] = 1.0f;
            windows[DSPWindowTriangular][j] = 1.0f - std::fabs(static_cast<float>(j) - aFloat) / aFloat;
            windows[DSPWindowHamming][j] = static_cast<float>(0.54 + 0.46 * std::cos(kPi * x));
            windows[DSPWindowHann][j] = static_cast<float>(0.5 * (1.0 + std::cos(kPi * (j - a) / (a + 1.0))));
            windows[DSPWindowBlackman][j] =
                static_cast<float>(0.42 + 0.5 * std::cos(kPi * x) + 0.08 * std::cos(kTwoPi * x));
        }

        fadeCurve = allocateZeroed<double>(fadeLength);
        for (uint32_t j = 0; j < fadeLength; ++j)
            fadeCurve[j] = std::sin(static_cast<double>(j) / fadeLength * kHalfPi);

        binFrequencies = allocateZeroed<float>(bins);
        binPhaseAdvance = allocateZeroed<float>(bins);
        // The smallest FFT size is 512 and the largest overlap 128, so the hop is at least 4
        // frames. The phase advance is not wrapped: with overlap 4 it grows by a quarter turn per
        // bin, and bin 8 holds two full turns.
        const uint32_t hop = fftSize / overlap;
        for (uint32_t i = 0; i < bins; ++i)
        {
            binFrequencies[i] = static_cast<float>(sampleRate / fftSize * i);
            binPhaseAdvance[i] = static_cast<float>(hop * kTwoPi / fftSize * i);
        }

        silentBlock = allocateZeroed<float>(blockSize);
        silentBins = allocateZeroed<float>(bins);
    }
    catch (...)
    {
        freeTables();
        throw;
    }
}

DSPInfo::~DSPInfo()
{
    freeTables();
}

void DSPInfo::freeTables()
{
    alignedFree(binFrequencies);
    alignedFree(binPhaseAdvance);
    for (float*& window : windows)
    {
        alignedFree(window);
        window = nullptr;
    }
    alignedFree(fadeCurve);
    alignedFree(silentBlock);
    alignedFree(silentBins);
    binFrequencies = binPhaseAdvance = silentBlock = silentBins = nullptr;
    fadeCurve = nullptr;
    delete ownFFT;
    delete ownClock;
    ownFFT = nullptr;
    ownClock = nullptr;
}

void DSPInfo::nativeBlockSizes(std::vector<int>& sizes)
{
    sizes.clear();
    for (int size = 1; size <= 65536; size *= 2)
        sizes.push_back(size);
}

void DSPInfo::listedSampleRates(std::vector<int>& rates)
{
    rates.assign(std::begin(listedRates), std::end(listedRates));
}

} // namespace zentor
