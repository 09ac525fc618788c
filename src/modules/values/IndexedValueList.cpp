/*
 * Looks up list entries by an input signal, remembering the last position and its value across
 * blocks. listChanged clears that memory, so that an unchanged input cannot go on sending an entry
 * of the old list.
 */
#include "modules/values/IndexedValueList.h"

#include "engine_records/DSPInfo.h"
#include "foundation/ScopedLock.h"
#include "foundation/TextConversions.h"

namespace zentor
{

IndexedValueList::IndexedValueList()
    : ValueListBase("TIVL", ParameterUseShuffled, ParameterShuffle, ParameterShuffledVersion)
{
    setTypeName("Value List (Indexed)");
    setName("Indexed Value List");
    addAudioInputs(1);
    addAudioOutputs(2);
}

void IndexedValueList::nameChannels()
{
    nameInput(0, "Index [0, Number of values -1 ]");
    nameOutput(OutputValue, "Value Output");
    nameOutput(OutputCount, "Number of Values");
}

void IndexedValueList::listChanged()
{
    // -1 paired with 0 is also a correct result: an input of -1 skips the lookup and gets the 0
    // that any negative position gives.
    lastIndex = -1;
    lastValue = 0.0f;
}

void IndexedValueList::process()
{
    // A try and not a wait, so the processing thread is never held up by a list being changed.
    ScopedLock hold(lock, ScopedLock::Try);
    if (!hold.isTaken())
        return;
    const uint32_t frames = getDSPInfo()->blockSize;
    const float* in = getSampleIn(0);
    float* out = getSampleOut(OutputValue);
    float* count = getSampleOut(OutputCount);
    const int64_t n = int64_t(values.size());
    int64_t last = lastIndex;
    float value = lastValue;
    for (uint32_t i = 0; i < frames; ++i)
    {
        // 2.9 reads entry 2, and -0.5 truncates to 0 and so reads the first entry.
        const int64_t k = truncateToInt32(in[i]);
        if (k != last)
        {
            value = k >= 0 && k < n ? entry(uint64_t(k)) : 0.0f;
            last = k;
        }
        out[i] = value;
        count[i] = float(n);
    }
    lastIndex = last;
    lastValue = value;
}

} // namespace zentor
