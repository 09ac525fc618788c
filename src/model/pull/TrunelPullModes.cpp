// A block in a processing mode other than process, and the fades between
// modes (TrunelPull.cpp).

#include "model/pull/TrunelPullSteps.h"

namespace zentor
{

using namespace pullpath;

// --- Processing modes ---

void Trunel::runBlockForMode()
{
    // Read once, so the whole block follows one mode even when another thread requests a different
    // one meanwhile.
    const int32_t mode = pull.requestedMode.load(std::memory_order_relaxed);
    pull.appliedMode.store(mode, std::memory_order_relaxed);
    int32_t from = pull.fadeFromMode.load(std::memory_order_relaxed);
    if (mode == ProcessingModeProcess && from == ProcessingModeProcess)
    {
        // No fade to run or to end: nothing to write after the block.
        process();
        return;
    }
    // Kept for the compare-exchanges at the end, which write only if nobody changed these values
    // during the block.
    const int32_t fromAtStart = from;
    const uint32_t positionAtStart = pull.fadePosition.load(std::memory_order_relaxed);
    const bool fades = getUseFades();

    // The mode a running fade ends in, -1 when this block does not fade.
    int32_t fadeTarget = -1;
    switch (mode)
    {
    case ProcessingModeProcess:
        if (from == ProcessingModeProcess)
        {
            process();
        }
        else if (fades && from == ProcessingModeMute)
        {
            process();
            fadeOutputs(ChannelKindAll, false);
            fadeTarget = ProcessingModeProcess;
        }
        else if (fades && from == ProcessingModeBypass)
        {
            // The order matters: process fills the outputs, fadeOutputs scales them, and the
            // falling input is added last so that it is not scaled twice.
            process();
            fadeOutputs(ChannelKindAll, false);
            addFadedPassThrough(ChannelKindAll, true);
            fadeTarget = ProcessingModeProcess;
        }
        else
        {
            // Without fades, or from a mode not named above, the switch is immediate: from takes
            // the new mode and the position is not advanced.
            process();
            from = ProcessingModeProcess;
        }
        break;
    case ProcessingModeMute:
        // Silence stays in buffers of the module's own, so they are cleared once after a fade and
        // then left alone while the mute lasts.
        if (from == ProcessingModeMute)
        {
            // Pooled outputs hold another module's block since.
            if (pull.muteClearPending || hasPooledOutputs())
            {
                clearBuffers(ChannelDirectionOutput, ChannelKindAll);
                pull.muteClearPending = false;
            }
        }
        else if (fades && from == ProcessingModeProcess)
        {
            process();
            fadeOutputs(ChannelKindAll, true);
            fadeTarget = ProcessingModeMute;
        }
        else if (fades && from == ProcessingModeBypass)
        {
            // The fade from bypass to mute works on the inputs alone; the module's process does
            // not run.
            passThrough(ChannelKindAll);
            fadeOutputs(ChannelKindAll, true);
            fadeTarget = ProcessingModeMute;
        }
        else
        {
            from = ProcessingModeMute;
            clearBuffers(ChannelDirectionOutput, ChannelKindAll);
        }
        break;
    case ProcessingModeBypass:
        if (from == ProcessingModeBypass)
        {
            passThrough(ChannelKindAll);
        }
        else if (fades && from == ProcessingModeMute)
        {
            passThrough(ChannelKindAll);
            fadeOutputs(ChannelKindAll, false);
            fadeTarget = ProcessingModeBypass;
        }
        else if (fades && from == ProcessingModeProcess)
        {
            process();
            fadeOutputs(ChannelKindAll, true);
            addFadedPassThrough(ChannelKindAll, false);
            fadeTarget = ProcessingModeBypass;
        }
        else
        {
            from = ProcessingModeBypass;
            passThrough(ChannelKindAll);
        }
        break;
    default:
        // An unnamed mode gives silence and leaves the fade state as it was.
        clearBuffers(ChannelDirectionOutput, ChannelKindAll);
        break;
    }

    uint32_t position = positionAtStart;
    if (fadeTarget >= 0)
    {
        // With a fadeLength of 1000 and blocks of 256 the position goes 256, 512, 768; the fourth
        // block reaches 1024, which ends the fade, resets the position to 0 and makes the target
        // the new from.
        position += pull.dspInfo->blockSize;
        if (position >= pull.dspInfo->fadeLength)
        {
            position = 0;
            from = fadeTarget;
            // The block that ends the fade still carries its faded samples, so the next muted
            // block has to clear the outputs.
            if (fadeTarget == ProcessingModeMute)
                pull.muteClearPending = true;
        }
    }
    // A setMode that came in meanwhile wins over this block's bookkeeping;
    // nothing to write when the block changed nothing.
    if (from != fromAtStart)
    {
        int32_t expectedFrom = fromAtStart;
        pull.fadeFromMode.compare_exchange_strong(expectedFrom, from, std::memory_order_relaxed);
    }
    if (position != positionAtStart)
    {
        uint32_t expectedPosition = positionAtStart;
        pull.fadePosition.compare_exchange_strong(expectedPosition, position, std::memory_order_relaxed);
    }
}

} // namespace zentor
