/*
 * Turns frames of magnitudes and frequencies back into samples, one hop at a time. Before a block,
 * tick decides whether frames are due: a position on a multiple of N restarts the ring positions,
 * and later hop boundaries count only once that has happened. process lets synthesiseFrame write
 * the due hops into the ring before it copies a block out, so a block can play what was made in
 * the same call. Phases and accumulator carry over between frames and start from zero after
 * clearState.
 */
#include "modules/spectral/iFFT.h"

#include "engine_records/FFTReal.h"
#include "foundation/Constants.h"
#include "model/parameters/Parameter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zentor
{

namespace
{

template <typename T> T wrapPhase(T phase)
{
    // NaN fails both comparisons and leaves remainder as NaN, as infinity does, so both end as 0.
    // A finite 4.0 becomes 4.0 - 6.283 = -2.283.
    if (phase >= T(-kPi) && phase <= T(kPi))
        return phase;
    const T wrapped = std::remainder(phase, T(kTwoPi));
    return std::isfinite(wrapped) ? wrapped : T(0);
}

} // namespace

iFFT::iFFT() : SpectralFraming("iFFT", ChannelDirectionOutput) {}

iFFT::~iFFT()
{
    closeDown();
}

bool iFFT::allocateArrays(size_t n, size_t bins)
{
    // The accumulator takes 2N because the shift in synthesiseFrame reads N floats starting one
    // hop in, and a hop can be as long as N. The first failed allocation ends the chain and
    // returns false.
    return magnitude.allocate(n) && frequency.allocate(n) && phase.allocate(bins) &&
           phaseFloat.allocate(bins) && spectrum.allocate(n) && timeFrame.allocate(n) &&
           accumulator.allocate(2 * n) && ring.allocate(n);
}

void iFFT::freeArrays()
{
    for (AlignedArray<float>* array :
         {&magnitude, &frequency, &phaseFloat, &spectrum, &timeFrame, &accumulator, &ring})
        array->reset();
    phase.reset();
}

void iFFT::clearState()
{
    phase.clear();
    phaseFloat.clear();
    accumulator.clear();
    ring.clear();
    timeFrame.clear();
    writePosition = 0;
    frameCounter = 0;
    readPosition = 0;
    aligned = false;
    running = false;
    frameDue = false;
}

void iFFT::tick(uint64_t position, bool)
{
    if (!tickContinues(position))
        return;
    const DSPInfo* dsp = getDSPInfo();
    const uint64_t hop = dsp->fftSize / dsp->overlap;
    // With N = 1024 and overlap 4, position 2048 restarts the ring and makes a frame due, while
    // 2304 only makes a frame due.
    if (position % dsp->fftSize == 0)
    {
        running = true;
        aligned = true;
        frameDue = true;
        writePosition = 0;
        frameCounter = 0;
        readPosition = 0;
    }
    else if (position % hop == 0 && running)
        frameDue = true;
}

void iFFT::process()
{
    lastCycleStamp = getCurrentStamp();
    const DSPInfo& dsp = *getDSPInfo();
    float* out = getSampleOut(0);
    if (!ring.data())
    {
        std::fill_n(out, dsp.blockSize, 0.0f);
        return;
    }
    if ((aligned || running) && frameDue && transform)
    {
        const bool vector = useVectorPath(dsp);
        for (uint32_t f = 0; f < dsp.framesPerBlock; ++f)
            synthesiseFrame(int32_t(f), vector);
    }
    const int32_t n = int32_t(dsp.fftSize);
    if (readPosition >= n || readPosition + int32_t(dsp.blockSize) > n)
        readPosition = 0;
    aligned = false;
    frameDue = false;
    std::memcpy(out, ring.data() + readPosition, dsp.blockSize * sizeof(float));
    readPosition += int32_t(dsp.blockSize);
}

void iFFT::synthesiseFrame(int32_t frame, bool vector)
{
    const DSPInfo& dsp = *getDSPInfo();
    const uint32_t n = dsp.fftSize;
    const uint32_t bins = dsp.bins;
    const uint32_t overlap = dsp.overlap;
    const int32_t hop = int32_t(n / overlap);
    std::memcpy(magnitude.data(), getMagnitudeIn(0)[frame], bins * sizeof(float));
    std::memcpy(frequency.data(), getFrequencyIn(0)[frame], bins * sizeof(float));
    for (uint32_t k = 0; k < bins; ++k)
    {
        if (!std::isfinite(magnitude[k]))
            magnitude[k] = 0.0f;
        if (!(frequency[k] == frequency[k]))
            frequency[k] = 0.0f;
        // Bin 0 is exempt because 0 Hz is its own centre frequency. An infinite frequency passes
        // these tests, and wrapPhase then sets that bin's phase to 0.
        if (k > 0 && frequency[k] == 0.0f)
            magnitude[k] = 0.0f;
    }
    ++frameCounter;

    // Real parts fill the first half and negated imaginary parts the second, so the layout has
    // room for N / 2 bins.
    float* re = spectrum.data();
    float* negatedIm = spectrum.data() + n / 2;
    if (vector)
    {
        const float toPhase = float(double(n) / dsp.sampleRate) * float(kTwoPi / overlap);
        const float* advance = dsp.binPhaseAdvance;
        const float* centre = dsp.binFrequencies;
        float* phases = phaseFloat.data();
        for (uint32_t k = 0; k < bins; ++k)
        {
            const float amplitude = float(n) * magnitude[k];
            phases[k] = wrapPhase(phases[k] + (frequency[k] - centre[k]) * toPhase + advance[k]);
            re[k] = std::cos(phases[k]) * amplitude;
            negatedIm[k] = -(std::sin(phases[k]) * amplitude);
        }
    }
    else
    {
        const double binWidth = dsp.sampleRate / double(n);
        const double toPhase = (double(n) / dsp.sampleRate) * (kTwoPi / overlap);
        const double expected = double(hop) * kTwoPi / double(n);
        double* phases = phase.data();
        for (uint32_t k = 0; k < bins; ++k)
        {
            const float amplitude = float(n) * magnitude[k];
            // The offset from the bin centre and the centre's own advance add up to the turn over
            // one hop. At 48000 Hz, N = 1024 and overlap 4, 100 Hz in bin 2 is 6.25 Hz off centre:
            // 6.25 x 0.0335 + 2 x 1.571 = 3.351, wrapped to -2.932 from a phase of 0.
            phases[k] = wrapPhase(phases[k] + (double(frequency[k]) - double(k) * binWidth) * toPhase +
                                  double(k) * expected);
            re[k] = float(std::cos(phases[k]) * amplitude);
            negatedIm[k] = float(-(std::sin(phases[k]) * amplitude));
        }
    }
    transform->inverse(spectrum.data(), timeFrame.data(), scratch);
    transform->rescale(timeFrame.data());

    const float* window = dsp.windows[windowIndex.load(std::memory_order_relaxed)];
    const float gain = 2.0f / float(overlap);
    float* sum = accumulator.data();
    for (uint32_t j = 0; j < n; ++j)
        sum[j] = gain * timeFrame[j] * window[j] + sum[j];
    if (writePosition + hop > int32_t(n))
        writePosition = 0;
    std::memcpy(ring.data() + writePosition, sum, size_t(hop) * sizeof(float));
    writePosition += hop;
    // The frames overlap in place, hence memmove. Nothing is ever added past N, so the shift draws
    // in zeros behind the tail that the next frames still add to.
    std::memmove(sum, sum + hop, n * sizeof(float));
    if (frameCounter == int32_t(overlap))
    {
        writePosition = 0;
        frameCounter = 0;
    }
}

} // namespace zentor
