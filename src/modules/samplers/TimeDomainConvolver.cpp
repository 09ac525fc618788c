/*
 * Multiplies two input signals into their convolution, half a block at a time. initialize, run
 * again whenever the DSP info changes, decides the path: it builds the transform and its buffers,
 * or leaves the pointer null. process reads that pointer alone to choose between the transform and
 * the direct sum, so a half-built set must not survive initialize.
 */
#include "modules/samplers/TimeDomainConvolver.h"

#include "engine_records/DSPInfo.h"
#include "engine_records/FFTReal.h"
#include "foundation/AlignedMemory.h"

#include <algorithm>
#include <cstring>

namespace zentor
{

TimeDomainConvolver::TimeDomainConvolver()
{
    setTypeName("Time-Domain Convolver");
    addAudioInputs(2);
    addAudioOutputs(2);
    setEditorKind(EditorKindNone);
    setCapabilityFlags(getCapabilityFlags() & ~(TrunelFlags::RandomizeMutate | TrunelFlags::Presets));
}

TimeDomainConvolver::~TimeDomainConvolver()
{
    release();
}

void TimeDomainConvolver::release()
{
    FFTReal::freeBuffer(work);
    alignedFree(padded);
    alignedFree(spectrumA);
    alignedFree(spectrumB);
    alignedFree(result);
    // Nulling the pointers lets release run repeatedly: at the start of initialize, after a failed
    // allocation and in the destructor.
    work = padded = spectrumA = spectrumB = result = nullptr;
    transform.reset();
}

void TimeDomainConvolver::initialize()
{
    release();
    const uint32_t h = getDSPInfo()->blockSize / 2;
    if (h == 0 || h < crossover)
        return;
    // A power of two above 2h - 1: the block length itself.
    uint32_t points = 1;
    // A linear convolution of two h-frame halves has 2h - 1 values; fewer points would wrap its
    // tail onto its start. h = 64 gives 128 points, h = 100 gives 256.
    while (points < 2 * h)
        points <<= 1;
    transform = std::make_unique<FFTReal>(int(points));
    work = transform->allocBuffer();
    const size_t bytes = points * sizeof(float);
    padded = static_cast<float*>(alignedAlloc(bytes));
    spectrumA = static_cast<float*>(alignedAlloc(bytes));
    spectrumB = static_cast<float*>(alignedAlloc(bytes));
    result = static_cast<float*>(alignedAlloc(bytes));
    // A failed allocation drops everything, transform included, so process falls back to the
    // direct sum.
    if (!padded || !spectrumA || !spectrumB || !result || (points >= 8 && !work))
        release();
}

void TimeDomainConvolver::postDSPInfoChanged()
{
    initialize();
}

void TimeDomainConvolver::convolveDirect(const float* a, const float* b, uint32_t h, float* out)
{
    // Rows accumulate, so the output must start at zero. With a = {1, 2} and b = {3, 4} it becomes
    // 3, 10, 8, 0.
    std::fill_n(out, 2 * h, 0.0f);
    for (uint32_t i = 0; i < h; ++i)
    {
        const float x = a[i];
        float* row = out + i;
        for (uint32_t j = 0; j < h; ++j)
            row[j] = x * b[j] + row[j];
    }
}

void TimeDomainConvolver::convolveTransform(const float* a, const float* b, float* out)
{
    const uint32_t n = uint32_t(transform->getLength());
    const uint32_t h = getDSPInfo()->blockSize / 2;
    std::copy_n(a, h, padded);
    std::fill(padded + h, padded + n, 0.0f);
    transform->forward(spectrumA, padded, work);
    std::copy_n(b, h, padded);
    transform->forward(spectrumB, padded, work);
    // Entries 0 and n/2 are real; entry k and n/2 + k hold the cosine and
    // sine sums of coefficient k, so the product keeps that form.
    const uint32_t half = n / 2;
    result[0] = spectrumA[0] * spectrumB[0];
    result[half] = spectrumA[half] * spectrumB[half];
    for (uint32_t k = 1; k < half; ++k)
    {
        const float ar = spectrumA[k], as = spectrumA[half + k];
        const float br = spectrumB[k], bs = spectrumB[half + k];
        result[k] = ar * br - as * bs;
        result[half + k] = ar * bs + as * br;
    }
    transform->inverse(result, padded, work);
    // The inverse leaves its values unscaled, so they are rescaled before the copy out.
    transform->rescale(padded);
    std::copy_n(padded, 2 * h - 1, out);
    out[2 * h - 1] = 0.0f;
}

void TimeDomainConvolver::process()
{
    const uint32_t h = getDSPInfo()->blockSize / 2;
    if (h == 0)
        return;
    const float* a = getSampleIn(0);
    const float* b = getSampleIn(1);
    for (int32_t half = 0; half < 2; ++half)
    {
        float* out = getSampleOut(half);
        if (transform)
            convolveTransform(a + half * h, b + half * h, out);
        else
            convolveDirect(a + half * h, b + half * h, h, out);
    }
}

} // namespace zentor
