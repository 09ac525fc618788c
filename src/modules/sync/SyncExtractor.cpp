#include "modules/sync/SyncExtractor.h"

#include "engine_records/DSPInfo.h"
#include "foundation/AlignedMemory.h"
#include "modules/sync/Sync.h"

namespace zentor
{

SyncExtractor::SyncExtractor()
{
    setTypeName("Sync Extractor");
    setName("Sync Extractor");
    addAudioOutputs(OutputCount);
    setEditorKind(EditorKindNone);
    setCapabilityFlags((getCapabilityFlags() | TrunelFlags::FollowsSync) &
                       ~(TrunelFlags::RandomizeMutate | TrunelFlags::Presets));
}

void SyncExtractor::nameChannels()
{
    const char* const names[] = {"Playing (1 or 0)",
                                 "BPM",
                                 "Numerator",
                                 "Denominator",
                                 "Samples per ppq",
                                 "ppqPos (in 1 ppq)",
                                 "Last Bar Started at (in 1 ppq)",
                                 "Trigger on bar Start",
                                 "Looping",
                                 "Cycle Start Pos",
                                 "Cycle End Pos",
                                 "Sample Pos"};
    for (int32_t i = 0; i < OutputCount; ++i)
        nameOutput(i, names[i]);
}

void SyncExtractor::initialize()
{
    if (const DSPInfo* dsp = getDSPInfo())
        defaultSamplesPerQuarterNote.store(dsp->sampleRate * 60.0 / 120.0, std::memory_order_release);
}

void SyncExtractor::postDSPInfoChanged()
{
    initialize();
}

void SyncExtractor::process()
{
    const DSPInfo& dsp = *getDSPInfo();
    const uint32_t frames = dsp.blockSize;
    const double defaultRate = defaultSamplesPerQuarterNote.load(std::memory_order_acquire);
    float values[OutputCount] = {0.0f, 120.0f, 4.0f, 4.0f, float(defaultRate), 0.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f,   0.0f, 0.0f};
    uint32_t trigger = frames + 1;
    bool counting = false;
    if (const TimePosition* t = getSource() ? getPosition() : nullptr)
    {
        values[OutputPlaying] = t->playing ? 1.0f : 0.0f;
        values[OutputBPM] = float(t->tempo);
        values[OutputNumerator] = float(t->timeSigNumerator);
        values[OutputDenominator] = float(t->timeSigDenominator);
        values[OutputSamplesPerQuarterNote] =
            float(t->tempo != 0.0 ? t->sampleRate * 60.0 / t->tempo : defaultRate);
        values[OutputPosition] = float(t->ppqPos);
        values[OutputLastBarStart] = float(t->barStartPos);
        values[OutputLooping] = t->looping ? 1.0f : 0.0f;
        values[OutputCycleStart] = float(t->cycleStartPos);
        values[OutputCycleEnd] = float(t->cycleEndPos);
        values[OutputSamplePosition] = float(t->samplePos);
        if (t->playing)
        {
            counting = true;
            if (t->samplesToNextBar >= 0)
                trigger = uint32_t(t->samplesToNextBar);
        }
    }
    for (int32_t k = 0; k < OutputCount; ++k)
        if (k != OutputBarTrigger && k != OutputSamplePosition)
            fillHeldValue(getSampleOut(k), values[k], frames);
    // Only the last trigger needs clearing; the rest of the row is 0.
    float* bar = getSampleOut(OutputBarTrigger);
    if (lastTrigger < frames)
        bar[lastTrigger] = 0.0f;
    fillHeldValue(bar, 0.0f, frames);
    lastTrigger = trigger;
    if (trigger < frames)
        bar[trigger] = 1.0f;
    float* samples = getSampleOut(OutputSamplePosition);
    if (counting)
        for (uint32_t i = 0; i < frames; ++i)
            samples[i] = values[OutputSamplePosition] + float(i);
    else
        fillFloats(samples, values[OutputSamplePosition], frames);
}

} // namespace zentor
