/*
 * Measures each block in one pass and sends out the statistics that differ from those last sent.
 * The passthrough form is driven by process, the plain form by the clock's tick, and both end in
 * measure. The array of last sent values links one block to the next, and start sets it back to
 * zero.
 */
#include "modules/monitors/AudioStats.h"

#include "engine_records/DSPInfo.h"
#include "model/parameters/Parameter.h"

#include <algorithm>

namespace zentor
{

AudioStats::AudioStats(bool passthroughForm)
    : passthrough(passthroughForm), clock(*this, ClockRegistration::List::PostBlock)
{
    setTypeId(passthrough ? "com.zentor.AudioStats.passthrough" : "com.zentor.AudioStats");
    setTypeName("Audio Stats");
    setName("Audio Stats");
    addAudioInputs(1);
    if (passthrough)
        addAudioOutputs(6);
    const char* names[StatisticCount] = {"First sample", "Last sample", "Minimum sample", "Maximum sample",
                                         "Average sample"};
    for (int32_t id = 0; id < StatisticCount; ++id)
    {
        Parameter& statistic = addNumber(id, names[id])
                                   .range(-1e10, 1e10)
                                   .step(0.01)
                                   .decimals(3)
                                   .control(GuiType::Label)
                                   .parameter();
        statistic.setExposed(false);
        statistic.setSaved(false);
    }
    setCapabilityFlags(getCapabilityFlags() & ~(TrunelFlags::RandomizeMutate | TrunelFlags::Presets));
}

AudioStats::~AudioStats()
{
    clock.leave(*this);
}

void AudioStats::initialize()
{
    // Only the plain form joins the clock; the other is already called through process and would
    // otherwise be called twice a block.
    if (!passthrough)
        clock.join(*this);
}

void AudioStats::preDSPInfoChanged()
{
    clock.beforeSettingsChange();
}

void AudioStats::postDSPInfoChanged()
{
    if (!passthrough)
        clock.afterSettingsChange(*this);
}

void AudioStats::nameChannels()
{
    if (!passthrough)
        return;
    const char* names[] = {"Passthrough Audio",        "First sample of buffer",
                           "Last sample of buffer",    "Minimum sample of buffer",
                           "Maximum sample of buffer", "Average sample of buffer"};
    for (int32_t i = 0; i < 6; ++i)
        nameOutput(i, names[i]);
}

void AudioStats::start()
{
    std::fill(std::begin(published), std::end(published), 0.0f);
}

void AudioStats::process()
{
    if (passthrough)
        measure(getSampleIn(0), getDSPInfo()->blockSize, true);
}

void AudioStats::tick(uint64_t samplePosition, bool)
{
    if (passthrough || getProcessingMode() != ProcessingModeProcess ||
        !isChannelConnected(ChannelDirectionInput, 0))
        return;
    // The plain form fetches its own input here, before the activity test, so the input is
    // gathered even while inactive.
    gatherInputs(CycleStamp(samplePosition), true);
    const DSPInfo* dsp = getDSPInfo();
    if (dsp && isActive())
        measure(getSampleIn(0), dsp->blockSize, false);
}

void AudioStats::measure(const float* in, uint32_t frames, bool withOutputs)
{
    const DSPInfo& dsp = *getDSPInfo();
    const float first = in[0];
    // Needs at least one frame, as the first and last samples are read without a test.
    const float last = in[frames - 1];
    float minimum = first;
    float maximum = first;
    float sum = 0.0f;
    float* through = withOutputs ? getSampleOut(0) : nullptr;
    for (uint32_t i = 0; i < frames; ++i)
    {
        const float x = in[i];
        if (through)
            through[i] = x;
        // A NaN inside the block fails both comparisons and is passed over, but a NaN as first
        // sample stays minimum and maximum for the whole block. Either way the sum, and so the
        // mean, becomes NaN.
        if (x < minimum)
            minimum = x;
        if (x > maximum)
            maximum = x;
        sum += x;
    }
    const float mean = float(double(sum) * dsp.blockInverse);
    // The order must match the parameter ids, since s picks the value, the parameter and output s
    // + 1. For samples 0, 0.5, -0.25, 0.25 the values are 0, 0.25, -0.25, 0.5 and 0.125.
    const float values[StatisticCount] = {first, last, minimum, maximum, mean};
    // The outputs are filled on every block, changed or not, and also carry a NaN that the
    // parameters leave out.
    if (withOutputs)
        for (int32_t s = 0; s < StatisticCount; ++s)
            std::fill_n(getSampleOut(s + 1), frames, values[s]);
    for (int32_t s = 0; s < StatisticCount; ++s)
    {
        // A NaN compares unequal to everything but never counts as a change.
        if (!(values[s] != published[s]) || values[s] != values[s])
            continue;
        Parameter* statistic = getParameter(s);
        setParameterFloat(statistic, values[s]);
        fireParameterUpdate(statistic, true);
        // Stored only when sent, so a mean going from 0.2 to NaN and back to 0.2 sends nothing
        // new.
        published[s] = values[s];
    }
}

} // namespace zentor
