/*
 * Steps a cursor over the list that the base class parses and shuffles. process takes the stored
 * position into a local, moves it sample by sample and writes it back with the value and length
 * last used; a block that cannot take the lock repeats these. List edits arrive through
 * listChanged, called by the base under the same lock, and stop resets the cursor there too.
 * preSave and postLoad carry the position through custom data, and the preset methods reuse both.
 */
#include "modules/values/TrunelValueList.h"

#include "engine_records/DSPInfo.h"
#include "foundation/ScopedLock.h"
#include "foundation/TriggerSample.h"
#include "model/parameters/Parameter.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace zentor
{

TrunelValueList::TrunelValueList(bool secondVariant, int)
    : ValueListBase("TVL", ParameterUseShuffled, ParameterShuffle, ParameterShuffledVersion),
      secondVariant(secondVariant)
{
    setTypeName(secondVariant ? "Value List 2" : "Value List");
    setName("Value List");
    addToggle(ParameterSavePosition, "Save position").mirror(savePosition);
    addAudioInputs(3);
    addAudioOutputs(secondVariant ? 4 : 1);
}

void TrunelValueList::nameChannels()
{
    nameInput(InputNext, "Input Trigger for next entry");
    nameInput(InputReset, "Input Trigger for reset");
    nameInput(InputPrevious, "Input Trigger for previous entry");
    nameOutput(OutputValue, "Value Output");
    if (!secondVariant)
        return;
    nameOutput(OutputIndex, "Current Index Output");
    nameOutput(OutputTotal, "Total Elements Output");
    nameOutput(OutputWrap, "Wraparound Trigger Output");
}

void TrunelValueList::listChanged()
{
    // Position 5 goes to 0 when the list shrinks to 3 entries, while position 2 stays.
    if (getPosition() >= values.size())
        position.store(0, std::memory_order_relaxed);
}

void TrunelValueList::fillHeldOutputs(uint32_t frames)
{
    // This runs without the lock, so the length comes from heldLength and not from values, which
    // another thread may be changing. The wrap output is zero, so a pulse is not repeated.
    std::fill_n(getSampleOut(OutputValue), frames, heldValue);
    if (!secondVariant)
        return;
    std::fill_n(getSampleOut(OutputIndex), frames, float(getPosition()));
    std::fill_n(getSampleOut(OutputTotal), frames, float(heldLength));
    std::fill_n(getSampleOut(OutputWrap), frames, 0.0f);
}

void TrunelValueList::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    ScopedLock hold(lock, ScopedLock::Try);
    if (!hold.isTaken())
    {
        fillHeldOutputs(frames);
        return;
    }
    const float* next = getSampleIn(InputNext);
    const float* reset = getSampleIn(InputReset);
    const float* previous = getSampleIn(InputPrevious);
    float* out = getSampleOut(OutputValue);
    float* indexOut = secondVariant ? getSampleOut(OutputIndex) : nullptr;
    float* totalOut = secondVariant ? getSampleOut(OutputTotal) : nullptr;
    float* wrapOut = secondVariant ? getSampleOut(OutputWrap) : nullptr;

    const uint64_t n = values.size();
    uint64_t at = getPosition();
    // The entry is read afresh for each block, so an edited list is heard without waiting for a
    // trigger.
    float value = at < n ? entry(at) : 0.0f;
    for (uint32_t i = 0; i < frames; ++i)
    {
        float wrap = 0.0f;
        if (isTriggerExactlyOne(reset[i]))
        {
            at = 0;
            value = n > 0 ? entry(0) : 0.0f;
            wrap = 1.0f;
        }
        else if (isTriggerExactlyOne(next[i]) || isTriggerExactlyOne(previous[i]))
        {
            // The empty list is handled first because n - 1 would wrap round to a huge unsigned
            // number.
            if (n == 0)
                at = 0;
            else if (isTriggerExactlyOne(next[i]))
            {
                // From at or past the last entry: back to the first.
                if (at >= n - 1)
                {
                    at = 0;
                    wrap = 1.0f;
                }
                else
                    ++at;
            }
            else if (at == 0)
            {
                at = n - 1;
                wrap = 1.0f;
            }
            else
                at = std::min(at - 1, n - 1);
            // Position 9 in a list of 4 entries gives min(8, 3) = 3 on previous.
            value = n > 0 ? entry(at) : 0.0f;
        }
        out[i] = value;
        if (secondVariant)
        {
            indexOut[i] = float(at);
            totalOut[i] = float(n);
            wrapOut[i] = wrap;
        }
    }
    // Still under the lock, so a reset made by stop or listChanged cannot be overwritten by an
    // older position.
    position.store(at, std::memory_order_relaxed);
    heldValue = value;
    heldLength = n;
}

void TrunelValueList::stop()
{
    Trunel::stop();
    if (savePosition.load(std::memory_order_relaxed))
        return;
    // Waits for a running block to store its position before the zero goes in.
    ScopedLock hold(lock);
    position.store(0, std::memory_order_relaxed);
}

void TrunelValueList::preSave()
{
    Trunel::preSave();
    if (savePosition.load(std::memory_order_relaxed))
        setCustomData(kPositionKey, std::to_string(getPosition()));
}

void TrunelValueList::postLoad()
{
    Trunel::postLoad();
    if (!savePosition.load(std::memory_order_relaxed) || !hasCustomData(kPositionKey))
        return;
    // Text without a leading number reads as 0. The result is not checked against the list here,
    // since process copes with a position past the end.
    const uint64_t restored = std::strtoull(getCustomData(kPositionKey).c_str(), nullptr, 10);
    ScopedLock hold(lock);
    position.store(restored, std::memory_order_relaxed);
}

void TrunelValueList::storePreset()
{
    // Puts the current position into the custom data before the base stores the preset.
    preSave();
    Trunel::storePreset();
}

void TrunelValueList::setPreset(int32_t index)
{
    // Tested before the base call; an index outside the presets still reaches the base but skips
    // postLoad.
    const bool known = index >= 0 && size_t(index) < getPresets().size();
    Trunel::setPreset(index);
    if (known)
        postLoad();
}

} // namespace zentor
