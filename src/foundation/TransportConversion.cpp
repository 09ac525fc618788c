/*
 * Copies transport fields between TimePosition and VstTimeInfo, with the flag word saying which
 * groups count. Going out, the flags are built afresh; coming in, a group whose bit is clear
 * leaves the earlier value in position, so that record carries state from call to call. The bar
 * start is settled after the other groups because it depends on the song position and time
 * signature just taken over.
 */
#include "foundation/TransportConversion.h"

#include "foundation/Log.h"
#include "foundation/TextConversions.h"

#include <climits>

namespace zentor
{

void toVstTimeInfo(const TimePosition& position, VstTimeInfo& info)
{
    info.samplePos = position.samplePos;
    info.sampleRate = position.sampleRate;
    info.nanoSeconds = position.nanoSeconds;
    info.ppqPos = position.ppqPos;
    info.tempo = position.tempo;
    info.barStartPos = position.barStartPos;
    info.cycleStartPos = position.cycleStartPos;
    info.cycleEndPos = position.cycleEndPos;
    info.timeSigNumerator = position.timeSigNumerator;
    info.timeSigDenominator = position.timeSigDenominator;
    info.smpteOffset = 0;
    info.smpteFrameRate = 0;
    info.samplesToNextClock = position.samplesToNextClock;

    // Collected in a local and stored whole, so no bit left in info from an earlier use survives.
    int32_t flags = kVstNanosValid | kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstCyclePosValid |
                    kVstTimeSigValid;
    if (position.playing)
        flags |= kVstTransportPlaying;
    if (position.looping)
        flags |= kVstTransportCycleActive;
    if (position.changed)
        flags |= kVstTransportChanged;
    info.flags = flags;
}

void fromVstTimeInfo(const VstTimeInfo& info, TimePosition& position, bool& warned)
{
    const int32_t flags = info.flags;
    position.samplePos = info.samplePos;
    position.sampleRate = info.sampleRate;
    if (flags & kVstNanosValid)
        position.nanoSeconds = info.nanoSeconds;
    if (flags & kVstPpqPosValid)
        position.ppqPos = info.ppqPos;
    if (flags & kVstTempoValid)
        position.tempo = info.tempo;
    if (flags & kVstCyclePosValid)
    {
        position.cycleStartPos = info.cycleStartPos;
        position.cycleEndPos = info.cycleEndPos;
    }
    if (flags & kVstTimeSigValid)
    {
        position.timeSigNumerator = info.timeSigNumerator;
        position.timeSigDenominator = info.timeSigDenominator;
    }
    if (flags & kVstSmpteValid)
    {
        position.smpteOffset = info.smpteOffset;
        position.smpteFrameRate = info.smpteFrameRate;
    }
    if (flags & kVstClockValid)
        position.samplesToNextClock = info.samplesToNextClock;

    // Bar length in quarter notes: 4/4 gives 4.0, 6/8 gives 6 * 4.0 / 8 = 3.0. When the host sends
    // no signature, this is the one position already held.
    const double barLength = position.timeSigNumerator * 4.0 / position.timeSigDenominator;
    const double ppq = position.ppqPos;
    const double hostBarStart = info.barStartPos;
    const bool barsValid = (flags & kVstBarsValid) != 0;

    // Both ends count as inside: with a bar start of 8 and a length of 4, position 12 is still
    // accepted with bar start 8.
    if (barsValid && hostBarStart <= ppq && ppq <= hostBarStart + barLength)
    {
        position.barStartPos = hostBarStart;
    }
    else
    {
        // Position 9.5 in 4/4 gives 2.375, cut to 2, so the bar starts at 8. This takes all bars
        // from 0 on to have the present length, which is why signature changes cannot be followed.
        position.barStartPos = truncateToInt32(ppq / barLength) * barLength;
        // The flag belongs to the caller and silences only the log; the bar start is still
        // recomputed on each call that needs it.
        if (!warned)
        {
            warned = true;
            if (!barsValid)
            {
                logError("kVstBarsValid NOT SET ! Compensating, but NO time signatures changes can occur");
            }
            else if (ppq < hostBarStart)
            {
                logError("2 -kVstBarsValid is set but its NOT RIGHT! Compensating, but NO time signatures "
                         "changes can occur");
                logErrorLine() << "2- in more details, sync->ppqPos:" << ppq
                               << " and sync->barStartPos:" << hostBarStart;
            }
            else
            {
                logError(
                    "kVstBarsValid is set but its NOT RIGHT! Compensating, but NO time signatures changes "
                    "can occur");
                logErrorLine() << "in more details, sync->ppqPos:" << ppq
                               << " and sync->barStartPos:" << hostBarStart;
            }
        }
    }

    // These three are overwritten on each call, since a clear bit here means "off" and not
    // "unknown".
    position.playing = (flags & kVstTransportPlaying) ? 1 : 0;
    position.looping = (flags & kVstTransportCycleActive) ? 1 : 0;
    position.changed = (flags & kVstTransportChanged) ? 1 : 0;
}

} // namespace zentor
