/*
 * Folds a signal at a lower and an upper threshold, by mirroring the part that overshoots. process
 * runs fold on each sample, with repeated passes and optional rescaling, while computeValues has
 * its own short form without either. No state is kept between samples.
 */
#include "modules/triggers/WaveFolder.h"

#include "engine_records/DSPInfo.h"
#include "model/parameters/Parameter.h"

namespace zentor
{

namespace
{

float fold(float x, float lo, float hi, bool rescale)
{
    if (lo == 0.0f && hi == 0.0f)
        return 0.0f;
    float y = x;
    // Between -1 and 1, an input of 2.5 overshoots by 1.5 and becomes -0.5, which is inside, so
    // the loop ends after one pass. The limit of 8 also ends it when lo is above hi, where no
    // value counts as inside.
    for (int pass = 1; pass <= 8; ++pass)
    {
        if (y < lo)
            y = lo - (y - lo);
        if (y > hi)
            y = hi - (y - hi);
        if (pass == 8)
        {
            if (y < 0.0f)
                y = lo;
            else if (y > 0.0f)
                y = hi;
            break;
        }
        if (lo <= y && y <= hi)
            break;
    }
    if (rescale)
    {
        // With lo at -0.5, a y of -0.25 becomes -0.5, half of the full range. The test against 0
        // avoids a division by zero.
        if (y < 0.0f && lo != 0.0f)
            y *= static_cast<float>(-1.0 / double(lo));
        if (y > 0.0f && hi != 0.0f)
            y *= static_cast<float>(1.0 / double(hi));
    }
    return y;
}

} // namespace

WaveFolder::WaveFolder()
{
    setTypeName("WaveFolder");
    setName("WaveFolder");
    addAudioInputs(3);
    addAudioOutputs(1);
    addToggle(ParameterRescale, "Rescale output").defaultValue(true).mirror(rescale);
    setCapabilityFlags((getCapabilityFlags() | TrunelFlags::OneSampleBlock) & ~TrunelFlags::RandomizeMutate);
}

void WaveFolder::nameChannels()
{
    nameInput(InputSignal, "Sample Input");
    nameInput(InputMinimum, "Folding Threshold Minimum");
    nameInput(InputMaximum, "Folding Threshold Maximum");
}

void WaveFolder::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    const bool scaled = rescale.load(std::memory_order_relaxed);
    const float* x = getSampleIn(InputSignal);
    const float* lo = getSampleIn(InputMinimum);
    const float* hi = getSampleIn(InputMaximum);
    float* out = getSampleOut(0);
    for (uint32_t i = 0; i < frames; ++i)
        out[i] = fold(x[i], lo[i], hi[i], scaled);
}

void WaveFolder::computeValues()
{
    const float lo = getInputValue(InputMinimum);
    const float hi = getInputValue(InputMaximum);
    float y = getInputValue(InputSignal);
    // The result of the first mirror goes into the second: between 0 and 1, an input of -1.5
    // becomes 1.5 and then 0.5.
    if (y < lo)
        y = lo - (y - lo);
    if (y > hi)
        y = hi - (y - hi);
    outputValue(0) = y;
}

} // namespace zentor
