/*
 * Derives a transport from seven audio inputs. Each working tick reduces a block of them to gates,
 * averages and loop ends, then resets or advances the position; connectListeners copies the result
 * into the source's record and calls the base to pass it on. The listener sits on one clock list
 * at a time, chosen by joinClock, and the DSP-change hooks move it when the settings are replaced.
 * The time signature waits in two atomics until the position is at its origin, a reset arrives or
 * a bar ends.
 */
#include "modules/sync/SyncCreator.h"

#include "engine_records/Clock.h"
#include "engine_records/DSPInfo.h"
#include "engine_records/TrunelContext.h"
#include "foundation/TriggerSample.h"
#include "model/parameters/Parameter.h"
#include "model/sync/SyncSourceManager.h"
#include "modules/sync/Sync.h"

#include <cmath>

namespace zentor
{

SyncCreator::SyncCreator()
{
    setTypeName("Sync Creator");
    setName("Sync Creator");
    addAudioInputs(7);
    addChoice(ParameterNumerator, "Time signature numerator", numeratorChoices()).defaultValue(3);
    addChoice(ParameterDenominator, "Time signature denominator", denominatorChoices()).defaultValue(2);
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::SyncSource);
}

SyncCreator::~SyncCreator()
{
    leaveClock();
    // Set only if a manager took the source, so a module that was never registered skips the
    // removal.
    if (registered)
        if (TrunelContext* context = getContext())
            if (SyncSourceManager* manager = context->getSyncSourceManager())
                manager->removeSource(this);
}

void SyncCreator::nameChannels()
{
    // The order must follow the Inputs enum, since tick reads the channels by those indices.
    const char* const names[] = {"Playing Gate",        "Tempo in BPM", "Reset to 0 at trigger",
                                 "Offset in PPQ",       "Looping Gate", "Cycle Start Pos in PPQ",
                                 "Cycle End Pos in PPQ"};
    for (int32_t i = 0; i < 7; ++i)
        nameInput(i, names[i]);
}

// Puts the listener on the settings' own clock if there is one, else on the instance's list,
// leaving the other place first so that a block is not ticked twice. Calling it again with
// unchanged settings changes nothing.
void SyncCreator::joinClock()
{
    const DSPInfo* dsp = getDSPInfo();
    if (dsp && dsp->ownClock)
    {
        if (onInstanceList)
            if (TrunelContext* context = getContext())
                context->removePostClockListener(this);
        onInstanceList = false;
        if (ownClock != dsp->ownClock)
        {
            if (ownClock)
                ownClock->removePostClockListener(this);
            ownClock = dsp->ownClock;
            ownClock->addPostClockListener(this);
        }
    }
    else if (!onInstanceList)
    {
        if (ownClock)
            ownClock->removePostClockListener(this);
        ownClock = nullptr;
        if (TrunelContext* context = getContext())
        {
            context->addPostClockListener(this);
            onInstanceList = true;
        }
    }
}

// Works in any state: a null ownClock and a false onInstanceList mean there is nothing to remove.
void SyncCreator::leaveClock()
{
    if (ownClock)
        ownClock->removePostClockListener(this);
    ownClock = nullptr;
    if (onInstanceList)
        if (TrunelContext* context = getContext())
            context->removePostClockListener(this);
    onInstanceList = false;
}

void SyncCreator::initialize()
{
    TrunelContext* context = getContext();
    if (SyncSourceManager* manager = context ? context->getSyncSourceManager() : nullptr)
    {
        manager->addSource(this);
        registered = true;
    }
    // Owner and clock are set even without a manager; only the registry entry depends on it.
    setOwner(this);
    joinClock();
}

void SyncCreator::preDSPInfoChanged()
{
    // The settings being replaced still hold their clock here.
    if (ownClock)
        ownClock->removePostClockListener(this);
    // Forgotten as well as left, so joinClock does not touch the old clock after the change and
    // joins the new one even if its address is the same. Membership of the instance's list is kept
    // until then.
    ownClock = nullptr;
}

void SyncCreator::postDSPInfoChanged()
{
    joinClock();
}

void SyncCreator::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    storeTimeSignature(*this, id, ParameterNumerator, ParameterDenominator, pendingNumerator,
                       pendingDenominator);
}

void SyncCreator::tick(uint64_t samplePosition, bool)
{
    const DSPInfo* dsp = startSourceTick(*this, samplePosition);
    if (!dsp)
        return;
    const uint32_t frames = dsp->blockSize;
    const int32_t numerator = pendingNumerator.load(std::memory_order_acquire);
    const int32_t denominator = pendingDenominator.load(std::memory_order_acquire);
    // Both gates start open and are closed by any sample that is not exactly one, so a single low
    // sample makes the whole block count as stopped or not looping.
    playing = true;
    looping = true;
    reset = false;
    resetOffset = 0;
    // Nothing has been played since the start or the last reset, so no bar is under way and a new
    // signature can apply at once.
    if (accumulated == 0.0)
    {
        appliedNumerator = numerator;
        appliedDenominator = denominator;
        record.setTimeSignature(numerator, denominator);
    }
    // Bar length in quarter notes: 3/4 gives 3.0, 6/8 also 3.0.
    const double bar = double(appliedNumerator) / appliedDenominator * 4.0;

    const float* gate = getSampleIn(InputPlaying);
    const float* tempoIn = getSampleIn(InputTempo);
    const float* trigger = getSampleIn(InputReset);
    const float* offsetIn = getSampleIn(InputOffset);
    const float* loopGate = getSampleIn(InputLooping);
    double tempoSum = 0.0;
    double offsetSum = 0.0;
    uint32_t resetIndex = 0;
    for (uint32_t i = 0; i < frames; ++i)
    {
        playing = playing && isTriggerExactlyOne(gate[i]);
        looping = looping && isTriggerExactlyOne(loopGate[i]);
        // Only the first trigger in the block counts; later ones do not move resetIndex.
        if (!reset && isTriggerExactlyOne(trigger[i]))
        {
            reset = true;
            resetIndex = i;
        }
        tempoSum += tempoIn[i];
        offsetSum += offsetIn[i];
    }
    // The loop ends are read once a block, from the first sample, while tempo and offset are
    // averaged over the block.
    cycleStart = getSampleIn(InputCycleStart)[0];
    cycleEnd = getSampleIn(InputCycleEnd)[0];

    tempo = float(tempoSum) / float(frames);
    // Written as a negated comparison so that a NaN falls back to 120 too, like a silent, negative
    // or very low tempo input.
    if (!(tempo > 0.05f))
        tempo = 120.0f;
    const double offset = offsetSum / frames;
    // Quarter notes per sample: at 120 bpm and 48000 Hz a block of 480 frames adds 0.02.
    const double perSample = tempo * (1.0f / 60.0f) * (1.0 / dsp->sampleRate);

    // A reset wins over playing and works with the gate closed; its block does not advance the
    // position. In a block of 512 frames a trigger at index 500 gives a resetOffset of 12.
    if (reset)
    {
        quarterNotes = offset;
        barBaseWithOffset = offset;
        resetOffset = int32_t(frames - resetIndex);
        appliedNumerator = numerator;
        appliedDenominator = denominator;
        accumulated = 0.0;
        barBase = 0.0;
        record.setTimeSignature(numerator, denominator);
        record.setQuarterNotes(looping ? cycleStart : 0.0, true);
    }
    else if (playing)
    {
        accumulated += frames * perSample;
        quarterNotes = accumulated + offset;
        record.setQuarterNotes(quarterNotes, true);
        // Strictly above the end, so a position exactly on it still plays. The overshoot is kept:
        // with a loop from 4 to 8, 8.02 becomes 4.02.
        if (looping && record.quarterNotes() > cycleEnd)
        {
            record.setQuarterNotes(record.quarterNotes() - cycleEnd + cycleStart, true);
            quarterNotes = record.quarterNotes();
            // Taken back from the wrapped position, since the next block adds to accumulated and
            // would otherwise leave the loop again. barBase moves to the bar holding the loop
            // start: 5 in 4/4 gives 4.
            accumulated = quarterNotes - offset;
            barBase = std::trunc(cycleStart / bar) * bar;
        }
        // A changed signature waits for this bar end. The bar length computed above belongs to the
        // old signature, so the new one takes effect on bars from the next tick.
        if ((accumulated - barBase) / bar >= 1.0)
        {
            barBase += bar;
            barBaseWithOffset = barBase + offset;
            if (numerator != appliedNumerator || denominator != appliedDenominator)
                record.setTimeSignature(numerator, denominator);
            appliedNumerator = numerator;
            appliedDenominator = denominator;
        }
    }
}

// Runs in the cycle after the tick and reads only what that tick left behind, so the steps here
// must not alter the position state.
void SyncCreator::connectListeners()
{
    const DSPInfo* dsp = getDSPInfo();
    if (!dsp)
        return;
    position.barStartPos = record.barStart();
    position.ppqPos = quarterNotes;
    position.playing = playing ? 1 : 0;
    position.samplePos = reset ? double(resetOffset) : position.samplePos + dsp->blockSize;
    position.timeSigNumerator = appliedNumerator;
    position.timeSigDenominator = appliedDenominator;
    position.tempo = tempo;
    position.samplesToNextClock = 0;
    // Compared with the gates last published, so the flag is raised for one update when either
    // gate flips.
    position.changed = (playing != previousPlaying || looping != previousLooping) ? 1 : 0;
    const double seconds = SyncSourceManager::passSeconds();
    position.nanoSeconds = seconds * 1e9;
    position.looping = looping ? 1 : 0;
    if (looping)
    {
        // Loop ends are compared and remembered only while looping. A change made with the loop
        // off is therefore noticed when it comes on again.
        if (cycleStart != previousCycleStart || cycleEnd != previousCycleEnd)
            position.changed = 1;
        position.cycleStartPos = cycleStart;
        position.cycleEndPos = cycleEnd;
        previousCycleStart = cycleStart;
        previousCycleEnd = cycleEnd;
    }
    position.update(int(dsp->blockSize), dsp->sampleRate, getName());
    previousPlaying = playing;
    previousLooping = looping;
    // Last, so that the base's update finds the record complete.
    SyncSource::connectListeners();
}

} // namespace zentor
