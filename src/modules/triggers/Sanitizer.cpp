/*
 * Copies one audio channel through a bit test on each sample, shared by the block path and the
 * single-value path, and keeps no state between calls.
 */
#include "modules/triggers/Sanitizer.h"

#include "engine_records/DSPInfo.h"

#include <cstdint>
#include <cstring>

namespace zentor
{

namespace
{
// A normal number keeps its value; an exponent field of 0 or 255 gives +0.
float sanitize(float x)
{
    // The exponent is tested as an integer, so no float comparison is involved that a NaN could
    // upset. 1.0f is 0x3F800000 with exponent 127 and passes; -0.0f has exponent 0 and loses its
    // sign.
    uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    const uint32_t exponent = (bits >> 23) & 0xFFu;
    return exponent == 0u || exponent == 0xFFu ? 0.0f : x;
}
} // namespace

Sanitizer::Sanitizer()
{
    setTypeName("Sanitizer");
    setName("Sanitizer");
    addAudioInputs(1);
    addAudioOutputs(1);
    setEditorKind(EditorKindNone);
    setCapabilityFlags((getCapabilityFlags() | TrunelFlags::OneSampleBlock) &
                       ~(TrunelFlags::RandomizeMutate | TrunelFlags::Presets));
}

void Sanitizer::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    const float* in = getSampleIn(0);
    float* out = getSampleOut(0);
    for (uint32_t i = 0; i < frames; ++i)
        out[i] = sanitize(in[i]);
}

void Sanitizer::computeValues()
{
    outputValue(0) = sanitize(getInputValue(0));
}

} // namespace zentor
