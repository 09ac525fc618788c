/*
 * Compares each input with the one before it and outputs the sign of the move. The block path and
 * the single-value path share previous, so either continues from the last input the other saw.
 */
#include "modules/control/Change.h"

#include "engine_records/DSPInfo.h"

namespace zentor
{

Change::Change()
{
    setTypeName("Change");
    setName("Change");
    addAudioInputs(1);
    addAudioOutputs(1);
    setCapabilityFlags((getCapabilityFlags() | TrunelFlags::OneSampleBlock) &
                       ~(TrunelFlags::RandomizeMutate | TrunelFlags::Presets));
    setEditorKind(EditorKindNone);
}

void Change::nameChannels()
{
    nameInput(0, "Value Input");
    nameOutput(0, "Change Output");
}

void Change::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    const float* in = getSampleIn(0);
    float* out = getSampleOut(0);
    // Kept in a local during the loop and stored once at the end: after 0, the inputs 0.2, 0.5,
    // 0.5, 0.1 give 1, 1, 0, -1.
    float p = previous;
    for (uint32_t i = 0; i < frames; ++i)
    {
        const float x = in[i];
        out[i] = p < x ? 1.0f : (p > x ? -1.0f : 0.0f);
        p = x;
    }
    previous = p;
}

void Change::computeValues()
{
    const float x = getInputValue(0);
    float result = 0.0f;
    if (x > previous)
        result = 1.0f;
    else if (!(x >= previous))
        result = -1.0f;
    outputValue(0) = result;
    previous = x;
}

} // namespace zentor
