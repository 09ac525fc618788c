/*
 * Turns the events of one MIDI input into a song position and a tempo. initialize enters the
 * object in the source registry and the post-clock list; after that each working tick handles
 * events first, then tempo, then position, and updates the record last. The clock count sets the
 * position only at a resynchronisation, and in other playing blocks the tempo moves it. The
 * signature in the record changes only while stopped, so bar length and resynchronisation period
 * hold still during play. A measured tempo travels back to its parameter through a posted command
 * that handleCommand answers.
 */
#include "modules/sync/MIDIToSync.h"

#include "engine_records/DSPInfo.h"
#include "engine_records/TrunelContext.h"
#include "foundation/MidiHelpers.h"
#include "model/parameters/Parameter.h"
#include "model/sync/SyncSourceManager.h"
#include "modules/sync/Sync.h"

#include <algorithm>
#include <cmath>

namespace zentor
{

namespace
{

} // namespace

MIDIToSync::MIDIToSync()
{
    setTypeName("MIDI Clock To Sync");
    setName("MIDI Clock To Sync");
    addMIDIInputs(1);
    addToggle(ParameterOverrideTempo, "Override tempo");
    addNumber(ParameterTempo, "Tempo")
        .range(0.001, 999.999)
        .step(0.001)
        .decimals(3)
        .unit("bpm")
        .defaultValue(120.0)
        .control(GuiType::Textbox)
        .mirror(fixedTempo);
    // A measured tempo is not worth saving, so the parameter starts unsaved; parameterUpdate makes
    // it saved while the override is on, when it holds a chosen value.
    getParameter(ParameterTempo)->setSaved(false);
    // The defaults are choice indices, not values: index 3 is numerator 4 and index 2 is
    // denominator 4, which matches the initial 4/4 of the atomics.
    addChoice(ParameterNumerator, "Time signature numerator", numeratorChoices()).defaultValue(3);
    addChoice(ParameterDenominator, "Time signature denominator", denominatorChoices()).defaultValue(2);
    addChoice(ParameterResync, "Hard Clock Resynch",
              {"each measure", "each 2 measure", "each 4 measure", "each 8 measure", "never"});
    addNumber(ParameterWindow, "Use last n values")
        .range(1.0, 50.0)
        .step(1.0)
        .decimals(0)
        .defaultValue(30.0)
        .control(GuiType::Textbox);
    getParameter(ParameterWindow)->setExposed(false);
    addToggle(ParameterRoundTempo, "Round tempo").mirror(rounding);
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::SyncSource);
}

MIDIToSync::~MIDIToSync()
{
    // Without a context initialize joined nothing, so there is nothing to leave.
    if (!registered)
        return;
    if (TrunelContext* context = getContext())
    {
        if (SyncSourceManager* manager = context->getSyncSourceManager())
            manager->removeSource(this);
        context->removePostClockListener(this);
    }
}

void MIDIToSync::initialize()
{
    TrunelContext* context = getContext();
    if (!context)
        return;
    context->addPostClockListener(this);
    if (SyncSourceManager* manager = context->getSyncSourceManager())
        manager->addSource(this);
    // Set even when there is no manager, because the listener entry alone already has to be
    // removed by the destructor.
    registered = true;
    setOwner(this);
    if (const DSPInfo* dsp = getDSPInfo())
        position.update(int(dsp->blockSize), dsp->sampleRate, getName());
}

void MIDIToSync::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    // ChannelsCreated stands for all parameters at once, so the atomics take over every value
    // then; later calls refresh only the one that changed.
    const bool all = id == BuiltinParameter::ChannelsCreated;
    if (all || id == ParameterOverrideTempo)
    {
        const bool on = getParameterSwitch(ParameterOverrideTempo);
        overrideTempo.store(on, std::memory_order_release);
        if (Parameter* tempo = getParameter(ParameterTempo))
            tempo->setSaved(on);
    }
    storeTimeSignature(*this, id, ParameterNumerator, ParameterDenominator, numerator, denominator);
    if (all || id == ParameterResync)
    {
        const int32_t index = std::clamp(int32_t(std::lround(getParameterNumber(ParameterResync))), 0, 4);
        // Indices 0 to 3 give 1, 2, 4 and 8 measures. Index 4, "never", gives 0, which makes the
        // period in tick 0 and so switches resynchronisation off.
        measures.store(index == 4 ? 0 : int32_t(1) << index, std::memory_order_release);
    }
    if (all || id == ParameterWindow)
        window.store(std::clamp(int32_t(std::lround(getParameterNumber(ParameterWindow))), 1, 50),
                     std::memory_order_release);
}

bool MIDIToSync::handleCommand(const std::string& command, const std::string& argument)
{
    if (command == kShowTempoCommand)
    {
        // Cleared before shownTempo is read. A tick that stores a newer tempo after this point
        // posts another command; clearing after the read could swallow that tempo.
        showPosted.store(false, std::memory_order_release);
        // The override may have been switched on while the command was waiting. The parameter then
        // holds the fixed tempo, which a measured one must not overwrite.
        if (overrideTempo.load(std::memory_order_acquire))
            return true;
        Parameter* tempo = getParameter(ParameterTempo);
        setParameterDouble(tempo, shownTempo.load(std::memory_order_acquire));
        fireParameterUpdate(tempo, true);
        return true;
    }
    return Trunel::handleCommand(command, argument);
}

// Counts one clock and adds its distance from the previous one to the window. When the window is
// full its mean gives a tempo, which is blended into the estimate, and a new window begins.
void MIDIToSync::clock(uint64_t timeStamp)
{
    // Counted before the time stamp is checked, so clocks without usable stamps still drive the
    // resynchronisation.
    ++clockCount;
    // A stamp not after the previous one measures nothing.
    if (timeStamp <= lastClockTime)
    {
        lastClockTime = timeStamp;
        return;
    }
    intervalSum += double(timeStamp - lastClockTime);
    lastClockTime = timeStamp;
    const int32_t n = window.load(std::memory_order_acquire);
    // The interval just added is not in intervalCount yet, hence n - 1: with n = 30 the window
    // closes on the thirtieth interval.
    if (intervalCount >= n - 1)
    {
        const double mean = intervalSum / n;
        // Stamps are taken as nanoseconds, with 24 clocks to a quarter note. A mean of 25,000,000
        // gives 60 / 0.025 / 24 = 100 bpm; from an estimate of 120 the blend gives (300 + 120) / 4
        // = 105.
        const double measured = 60.0 / (mean * 1e-9) / 24.0;
        if (mean > 0.0 && std::isfinite(measured))
            estimate = (3.0 * measured + estimate) / 4.0;
        intervalCount = 0;
        intervalSum = 0.0;
    }
    else
        ++intervalCount;
}

void MIDIToSync::tick(uint64_t samplePosition, bool)
{
    const DSPInfo* dsp = startSourceTick(*this, samplePosition);
    if (!dsp)
        return;
    // The flag describes this tick alone; the events and the resynchronisation below raise it
    // again.
    position.changed = 0;

    const int32_t n = window.load(std::memory_order_acquire);
    if (intervalCount >= n)
        intervalCount = n - 1;
    for (const MIDIEvent& event : getMIDIIn(0))
    {
        switch (event.status)
        {
        case 0xF2:
        {
            // Song position counts sixteenths, each a quarter of a quarter note and 6 clocks. A
            // value of 20 gives position 5.0 and count 120, and in 4/4 the bar start is 4.0.
            const int v = joinMidi14Bit(event.data1, event.data2);
            position.ppqPos = v * 0.25;
            clockCount = uint64_t(v) * 6;
            position.barStartPos = std::trunc(position.ppqPos / barLength) * barLength;
            position.changed = 1;
            break;
        }
        case 0xF8:
            clock(event.timeStamp);
            break;
        case 0xFA:
            position.playing = 1;
            position.ppqPos = 0.0;
            position.barStartPos = 0.0;
            position.samplePos = 0.0;
            // Both counts restart with the position, so the first resynchronisation falls a whole
            // period after the start.
            clockCount = 0;
            lastResyncCount = 0;
            position.changed = 1;
            break;
        case 0xFB:
            // Continue keeps position and counts, so play resumes where stop or a song position
            // message left them.
            position.playing = 1;
            position.changed = 1;
            break;
        case 0xFC:
            position.playing = 0;
            position.changed = 1;
            break;
        default:
            break;
        }
    }

    double tempo = 0.0;
    if (overrideTempo.load(std::memory_order_acquire))
        tempo = fixedTempo.load(std::memory_order_acquire);
    else
    {
        tempo = rounding.load(std::memory_order_acquire) ? std::floor(estimate + 0.5) : estimate;
        // Only a changed tempo is shown, and the exchange keeps at most one command pending; a
        // command still waiting reads the newest shownTempo when it runs.
        if (tempo != lastShown)
        {
            lastShown = tempo;
            shownTempo.store(tempo, std::memory_order_release);
            if (!showPosted.exchange(true, std::memory_order_acq_rel))
                postCommand(kShowTempoCommand, "");
        }
    }
    position.tempo = tempo;

    // The signature comes from the record, not from the parameters, since a new choice is taken
    // over only while stopped. The period is in clocks: 4/4 gives 96, 7/8 gives 84, and 4/4 over
    // two measures 192.
    const int32_t recordNumerator = position.timeSigNumerator;
    const int32_t recordDenominator = position.timeSigDenominator;
    const uint64_t period = recordDenominator > 0 ? uint64_t(recordNumerator * 96 / recordDenominator) *
                                                        uint64_t(measures.load(std::memory_order_acquire))
                                                  : 0;
    if (position.playing)
    {
        // The count can stay on a multiple for several blocks when no clock arrives. Comparing
        // with lastResyncCount lets the position snap once, after which it runs on by tempo
        // instead of being held there.
        if (period != 0 && clockCount != 0 && clockCount % period == 0 && clockCount != lastResyncCount)
        {
            position.ppqPos = double(clockCount) / 24.0;
            position.barStartPos = position.ppqPos;
            position.changed = 1;
            lastResyncCount = clockCount;
        }
        else
        {
            // A block of 0.01 seconds at 120 bpm adds 0.02 quarter notes.
            position.ppqPos += dsp->blockSeconds * tempo / 60.0;
            position.barStartPos = std::trunc(position.ppqPos / barLength) * barLength;
        }
        position.samplePos += dsp->blockSize;
    }
    else
    {
        position.timeSigNumerator = numerator.load(std::memory_order_acquire);
        position.timeSigDenominator = denominator.load(std::memory_order_acquire);
        // Bar length in quarter notes: 6/8 gives 3.0. It is kept for the bar starts computed while
        // playing and on song position messages.
        barLength = position.timeSigNumerator * 4.0 / position.timeSigDenominator;
    }
    position.cycleStartPos = 0.0;
    position.cycleEndPos = 0.0;
    position.looping = 0;
    const double seconds = SyncSourceManager::passSeconds();
    position.nanoSeconds = seconds * 1e9;
    position.update(int(dsp->blockSize), dsp->sampleRate, getName());
}

} // namespace zentor
