/*
 * Turns an audio stream into frames of per-bin magnitude and frequency. Before a block, tick looks
 * for a sample position on which framing may start; process then feeds samples into a sliding
 * buffer and hands each full buffer to analyseFrame. Frequency comes from comparing a bin's phase
 * with that of the frame analysed before, so the previous-phase arrays carry state across blocks.
 * Fill level, frame counter and the aligned and running flags link tick and process, and
 * clearState resets them together.
 */
#include "modules/spectral/FFT.h"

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

// The phase difference d folded into [-pi, pi] by an even multiple of pi
// (the quotient rounded away from zero to an even number).
template <typename T> T foldPhase(T d)
{
    // NaN and quotients beyond any phase difference give 0.
    const T quotient = d * T(1.0 / kPi);
    // The range test keeps the conversion to int defined. Odd quotients then move outwards to
    // even: d = 3.5 gives 1.11, q = 1, then 2, and the result 3.5 - 2 pi = -2.78; d = 2 gives q =
    // 0 and stays as it is.
    int32_t q = quotient > T(-1e9) && quotient < T(1e9) ? int32_t(quotient) : 0;
    q = q >= 0 ? q + (q & 1) : q - (q & 1);
    return d - T(q) * T(kPi);
}

} // namespace

FFT::FFT() : SpectralFraming("FFT", ChannelDirectionInput) {}

// Called here because virtual calls from the base destructor would no longer reach this class's
// overrides, and the arrays would already be destroyed.
FFT::~FFT()
{
    closeDown();
}

bool FFT::allocateArrays(size_t n, size_t bins)
{
    return input.allocate(n) && windowed.allocate(n) && spectrum.allocate(n) &&
           previousPhase.allocate(bins) && previousPhaseFloat.allocate(bins);
}

void FFT::freeArrays()
{
    input.reset();
    windowed.reset();
    spectrum.reset();
    previousPhase.reset();
    previousPhaseFloat.reset();
}

// With both flags down, process does nothing until tick meets a multiple of the FFT size.
void FFT::clearState()
{
    input.clear();
    previousPhase.clear();
    previousPhaseFloat.clear();
    fillCount = 0;
    frameCounter = 0;
    aligned = false;
    running = false;
}

void FFT::tick(uint64_t position, bool)
{
    if (!tickContinues(position))
        return;
    const DSPInfo* dsp = getDSPInfo();
    if (!aligned && position % dsp->fftSize == 0)
    {
        aligned = true;
        running = true;
        fillCount = 0;
        frameCounter = 0;
    }
}

void FFT::process()
{
    lastCycleStamp = getCurrentStamp();
    if (!aligned && !running)
        return;
    const DSPInfo& dsp = *getDSPInfo();
    if (!transform || !input.data())
    {
        // Dropping the flag lets tick align again later, as it only does so while aligned is
        // false.
        aligned = false;
        return;
    }
    const bool vector = useVectorPath(dsp);
    const int32_t n = int32_t(dsp.fftSize);
    const int32_t hop = n / int32_t(dsp.overlap);
    const float* in = getSampleIn(0);
    // A fill count of 0 marks a fresh start, where only one hop is awaited. With n = 1024 and
    // overlap 4 the hop is 256, filling starts at 768, and the first frame completes after 256
    // samples.
    int32_t fill = fillCount == 0 ? n - hop : fillCount;
    int32_t frame = 0;
    for (uint32_t i = 0; i < dsp.blockSize; ++i)
    {
        input[size_t(fill++)] = in[i];
        if (fill < n)
            continue;
        // A frame beyond the block's output frames has nowhere to go and is skipped, but the
        // buffer still moves on by a hop.
        if (frame < int32_t(dsp.framesPerBlock))
            analyseFrame(frame, vector);
        ++frame;
        // The newest n - hop samples become the start of the next frame. Source and destination
        // can overlap, hence memmove.
        std::memmove(input.data(), input.data() + hop, size_t(n - hop) * sizeof(float));
        fill = n - hop;
    }
    fillCount = fill;
    aligned = false;
}

void FFT::analyseFrame(int32_t frame, bool vector)
{
    const DSPInfo& dsp = *getDSPInfo();
    const uint32_t n = dsp.fftSize;
    const uint32_t bins = dsp.bins;
    const uint32_t overlap = dsp.overlap;
    // Read once per frame, so a newly chosen window never applies to part of a frame.
    const float* window = dsp.windows[windowIndex.load(std::memory_order_relaxed)];
    for (uint32_t i = 0; i < n; ++i)
        windowed[i] = input[i] * window[i];
    transform->forward(spectrum.data(), windowed.data(), scratch);
    const float* re = spectrum.data();
    // The second half of the spectrum holds imaginary parts with their sign flipped, which both
    // paths undo before taking the phase.
    const float* negatedIm = spectrum.data() + n / 2;
    float* magnitude = getMagnitudeOut(0, frame);
    float* frequency = getFrequencyOut(0, frame);

    // Same analysis in float, with the expected phase advance and centre frequency of each bin
    // taken from tables. It keeps its own float phases, and here the frame counter only wraps
    // while running stays set.
    if (vector)
    {
        const float scale = 2.0f * (1.0f / float(n));
        const float toHertz = float(double(overlap) / kTwoPi) * float(dsp.sampleRate / n);
        const float* advance = dsp.binPhaseAdvance;
        const float* centre = dsp.binFrequencies;
        float* previous = previousPhaseFloat.data();
        for (uint32_t k = 0; k < bins; ++k)
        {
            const float r = re[k];
            const float im = -negatedIm[k];
            magnitude[k] = std::sqrt(r * r + im * im) * scale;
            const float phase = std::atan2(im, r);
            const float d = phase - previous[k] - advance[k];
            previous[k] = phase;
            frequency[k] = foldPhase(d) * toHertz + centre[k];
        }
        if (++frameCounter == int32_t(overlap))
            frameCounter = 0;
        return;
    }

    const double scale = 2.0 * (1.0 / double(n));
    // Phase a bin-centred tone gains per hop, per bin number: pi / 2 at overlap 4.
    const double expected = double(n / overlap) * kTwoPi / double(n);
    const double binWidth = dsp.sampleRate / double(n);
    double* previous = previousPhase.data();
    for (uint32_t k = 0; k < bins; ++k)
    {
        const double r = re[k];
        const double im = -double(negatedIm[k]);
        magnitude[k] = float(std::sqrt(r * r + im * im) * scale);
        const double phase = std::atan2(im, r);
        double d = phase - previous[k];
        // The raw phase is stored, not the folded difference, since the next frame subtracts it.
        previous[k] = phase;
        d = foldPhase(d - double(k) * expected);
        // The folded deviation becomes an offset in bins. With overlap 4 and d = pi / 4 it is half
        // a bin, so bin 10 at a width of 46.875 Hz reads 10.5 * 46.875 = 492.19 Hz.
        frequency[k] = float((d * double(overlap) / kTwoPi + double(k)) * binWidth);
    }
    // The analysis rests until the next alignment, which the block after
    // the overlap-th frame starts on.
    if (++frameCounter >= int32_t(overlap))
        running = false;
}

} // namespace zentor
