// The running side of the module: start and stop, one block (MIDI in,
// audio through the plug-in, MIDI out), the plug-in's own MIDI, its time
// record, the runs the clock makes and the work of each GUI idle.

#include "engine/DeviceManager.h"
#include "engine/TrunelInstance.h"
#include "engine_records/DSPInfo.h"
#include "engine_records/InstanceEvent.h"
#include "foundation/Log.h"
#include "foundation/RealtimeSection.h"
#include "foundation/Singleton.h"
#include "foundation/Time.h"
#include "foundation/TransportConversion.h"
#include "platform/guard/FaultGuard.h"
#include "plugins/vst2/TrunelVST.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <exception>

namespace zentor
{

namespace
{
// The pointer slots of an events block; a block of n events has room for n.
VstEvent** eventSlots(VstEvents* block)
{
    return reinterpret_cast<VstEvent**>(reinterpret_cast<unsigned char*>(block) +
                                        offsetof(VstEvents, events));
}

void fillMidiRecord(VstMidiEvent& record, uint8_t status, uint8_t data1, uint8_t data2, uint8_t port,
                    int32_t deltaFrames, float detune)
{
    std::memset(&record, 0, sizeof record);
    record.type = kVstMidiType;
    record.byteSize = int32_t(sizeof(VstMidiEvent));
    record.deltaFrames = deltaFrames;
    record.midiData[0] = char(status);
    record.midiData[1] = char(data1);
    record.midiData[2] = char(data2);
    record.midiData[3] = char(port);
    record.detune = char(int32_t(detune));
}

// The module whose block this thread is running: the plug-in's MIDI sent
// from inside its processing needs no lock.
thread_local const TrunelVST* processingModule = nullptr;

// The system time of the cycle a thread runs, read once for all the
// modules it runs in that cycle.
// Every start of processing begins a new run, whose stamps may repeat
// those of the one before.
struct CycleTime
{
    uint64_t stamp = ~uint64_t(0);
    uint32_t run = 0;
    double nanoseconds = 0.0;
};
thread_local CycleTime cycleTime;
std::atomic<uint32_t> processingRun{0};

double systemNanosecondsOfCycle(uint64_t stamp)
{
    const uint32_t run = processingRun.load(std::memory_order_relaxed);
    if (cycleTime.stamp != stamp || cycleTime.run != run)
    {
        double now = 0.0;
        getTimeSeconds(&now);
        cycleTime.stamp = stamp;
        cycleTime.run = run;
        cycleTime.nanoseconds = now * 1e9;
    }
    return cycleTime.nanoseconds;
}

} // namespace

int64_t TrunelVST::cycleTimeNanoseconds() const
{
    return instance ? Singleton<DeviceManager>::instance().getCycleValue(instance) : 0;
}

void TrunelVST::writeNotesOff(VstMidiEvent* records)
{
    for (int32_t channel = 0; channel < 16; ++channel)
    {
        fillMidiRecord(records[2 * channel], uint8_t(0xB0 + channel), 123, 0, 0, 0, 0.0f);
        fillMidiRecord(records[2 * channel + 1], uint8_t(0xB0 + channel), 120, 0, 0, 0, 0.0f);
    }
}

void TrunelVST::start()
{
    Trunel::start();
    processingRun.fetch_add(1, std::memory_order_relaxed);
    if (!notesOffData)
    {
        notesOffData.reset(new VstMidiEvent[kNotesOffEvents]());
        notesOffEvents.reset(new unsigned char[vstEventsSize(kMaxEvents)]());
        writeNotesOff(notesOffData.get());
        VstEvents* block = reinterpret_cast<VstEvents*>(notesOffEvents.get());
        block->numEvents = kNotesOffEvents;
        block->reserved = 0;
        for (int32_t i = 0; i < kNotesOffEvents; ++i)
            eventSlots(block)[i] = reinterpret_cast<VstEvent*>(&notesOffData[i]);
    }
    if (!pluginEffect)
        return;
    logInfoLine() << getName() << " resume in";
    dispatch(effMainsChanged, 0, 1);
    resumed = true;
    logInfoLine() << getName() << " resume out";
    if (latency != float(pluginEffect->initialDelay))
    {
        logInfoLine() << getName() << " restarted with latency: " << pluginEffect->initialDelay;
        latency = float(pluginEffect->initialDelay);
    }
    const intptr_t tail = dispatch(effGetTailSize);
    if (tail != tailSize && tail != 1 && tailSize != 0)
    {
        logInfoLine() << getName() << " restarted with tailSize: " << tail;
        tailSize = int32_t(tail);
    }
}

void TrunelVST::stop()
{
    Trunel::stop();
    const bool receivesMIDI =
        canDoFlags[CanReceiveVstMidiEvent] || (pluginEffect && (pluginEffect->flags & effFlagsIsSynth));
    if (receivesMIDI && notesOffEvents)
        dispatch(effProcessEvents, 0, 0, notesOffEvents.get());
    if (!pluginEffect)
        return;
    logInfoLine() << getName() << " suspend in";
    dispatch(effMainsChanged, 0, 0);
    resumed = false;
    logInfoLine() << getName() << " suspend out";
}

void TrunelVST::process()
{
    // A plug-in that faulted is not called again (not even in the fade to
    // bypass) until the user sets the module back to processing. Loading
    // makes the event block and the time record before anything can fail,
    // so a plug-in record comes with both.
    if (!isActive() || !pluginEffect || processingFaulted.load(std::memory_order_acquire))
    {
        clearBuffers(1, 4);
        return;
    }
    // What the steps read first, the plug-in's flags and the buffer tables
    // it gets, loads while the block gets ready.
    __builtin_prefetch(pluginEffect);
    if (!inputScratch.empty())
        __builtin_prefetch(inputScratch.data());
    if (!outputPointers.empty())
        __builtin_prefetch(outputPointers.data(), 1);
    // A plug-in that never asked for the time record gets none filled.
    const bool timeWanted = timeAsked.load(std::memory_order_relaxed);
    if (timeWanted)
        updateTimeInfo();

    // Only the pointers the last block set: the rest stayed null. The
    // block's count is written where it is sent, so a block without events
    // leaves the buffer untouched.
    if (eventsSetLastBlock > 0)
    {
        VstEvent** slots = eventSlots(eventBlock());
        for (int32_t i = 0; i < eventsSetLastBlock; ++i)
            slots[i] = nullptr;
        eventsSetLastBlock = 0;
    }

    int32_t count = 0;
    // The exchange (a locked instruction) only when a request is there.
    const bool notesOff = notesOffRequested.load(std::memory_order_acquire) &&
                          notesOffRequested.exchange(false, std::memory_order_acq_rel);
    if (notesOff)
    {
        VstEvents* block = eventBlock();
        VstEvent** slots = eventSlots(block);
        writeNotesOff(midiEventsArray.get());
        for (int32_t i = 0; i < kNotesOffEvents; ++i)
            slots[i] = reinterpret_cast<VstEvent*>(&midiEventsArray[i]);
        count = kNotesOffEvents;
        eventsSetLastBlock = count;
        block->numEvents = count;
    }

    bool eventsDropped = false;
    bool threw = false;
    char what[160];
    auto steps = [&]
    {
        try
        {
            processBlock(count);
        }
        catch (const std::exception& error)
        {
            threw = true;
            what[0] = 0;
            std::snprintf(what, sizeof what, "%s", error.what());
        }
    };
    const int32_t midiInputs = blockCounts.midiInputs;
    if (midiInputs > 0)
    {
        size_t total = size_t(count);
        for (int32_t port = 0; port < midiInputs; ++port)
            total += getMIDIIn(port).size();
        eventsDropped = total > size_t(kMaxEvents);
    }
    if (eventsDropped)
    {
        postLogLine('E', {getName(), " TrunelVST too many MIDI events sent to plug!! skipping"});
        // The notes off wait for a block that can take them: no note hangs.
        if (notesOff)
            notesOffRequested.store(true, std::memory_order_release);
        count = -1;
    }
    const TrunelVST* outer = processingModule;
    processingModule = this;
    stuckWatch.enter();
    const platform::GuardOutcome outcome = platform::runGuardedCall(steps);
    const bool stuck = stuckWatch.leave();
    processingModule = outer;
    if (threw)
        handleProcessingFault(what);
    else if (outcome != platform::GuardOutcome::Returned)
        handleProcessingFault(nullptr);
    else if (stuck)
        handleProcessingFault("processing call that did not return within 1 s");
    if (!timeWanted)
        followTempo();
    takeOutgoingEvents();
}

// count: the events already in the block, -1 when this block sends none.
void TrunelVST::processBlock(int32_t count)
{
    AEffect* const effect = pluginEffect;
    const int32_t midiInputs = blockCounts.midiInputs;
    if (midiInputs > 0 && count >= 0)
    {
        VstEvents* block = eventBlock();
        VstEvent** slots = eventSlots(block);
        for (int32_t port = 0; port < midiInputs; ++port)
            for (const MIDIEvent& event : getMIDIIn(port))
            {
                VstMidiEvent& record = midiEventsArray[count];
                fillMidiRecord(record, event.status, event.data1, event.data2, uint8_t(port), event.frame,
                               event.detune);
                slots[count++] = reinterpret_cast<VstEvent*>(&record);
            }
        eventsSetLastBlock = count;
        block->numEvents = count;
        block->reserved = 0;
        const bool receivesMIDI = canDoFlags[CanReceiveVstMidiEvent] || (effect->flags & effFlagsIsSynth);
        if (receivesMIDI && (count > 0 || alwaysSendEvents))
            dispatcherFunction(effect, effProcessEvents, 0, 0, block, 0.0f);
    }

    const DSPInfo* settings = getDSPInfo();
    const int32_t frames = settings ? int32_t(settings->blockSize) : 0;
    float** const inputs = inputScratch.empty() ? nullptr : inputScratch.data();
    for (int32_t i = 0; i < scratchInputs; ++i)
        if (inputs[i])
            std::memcpy(inputs[i], getSampleIn(i), size_t(frames) * sizeof(float));
    const int32_t audioOutputs = blockCounts.audioOutputs;
    float** const outputs = outputPointers.empty() ? nullptr : outputPointers.data();
    for (int32_t i = 0; i < audioOutputs; ++i)
        outputs[i] = getSampleOut(i);
    if ((effect->flags & effFlagsCanReplacing) && processReplacingFunction)
        processReplacingFunction(effect, inputs, outputs, frames);
    else if (processFunction)
    {
        clearBuffers(1, 0);
        processFunction(effect, inputs, outputs, frames);
    }
    zeroNonFiniteOutputs(outputs, std::min(audioOutputs, int32_t(pluginOutputs)), frames);

    if (pluginOutputs < uint32_t(audioOutputs))
    {
        float* latencyOut = getSampleOut(int32_t(pluginOutputs));
        if (frames > 0 && latencyOut[0] != latency)
            for (int32_t i = 0; i < frames; ++i)
                latencyOut[i] = latency;
    }
}

void TrunelVST::zeroNonFiniteOutputs(float* const* outputs, int32_t count, int32_t frames)
{
    // By the exponent's bits: NaN and both infinities have all of them set.
    uint64_t found = 0;
    for (int32_t channel = 0; channel < count; ++channel)
    {
        float* samples = outputs ? outputs[channel] : nullptr;
        if (!samples)
            continue;
        for (int32_t i = 0; i < frames; ++i)
        {
            uint32_t bits = 0;
            std::memcpy(&bits, &samples[i], sizeof bits);
            if ((bits & 0x7F800000u) == 0x7F800000u)
            {
                samples[i] = 0.0f;
                ++found;
            }
        }
    }
    if (found == 0)
        return;
    nonFiniteSamples.fetch_add(found, std::memory_order_relaxed);
    if (!nonFiniteReported)
    {
        nonFiniteReported = true;
        writeModuleLine('E', " TrunelVST: the plug-in wrote samples that are no numbers (NaN or infinity); "
                             "they are written as 0 and counted");
    }
}

void TrunelVST::handleProcessingFault(const char* what)
{
    if (!crashReported)
    {
        char message[224];
        if (what)
            std::snprintf(message, sizeof message, "caused a %s and will be set to bypass!!", what);
        else
            std::snprintf(message, sizeof message, "caused an unknown exception and will be set to bypass!!");
        // An error line naming the module.
        if (isInsideRealtimeSection())
            postLogLine('E', {"VST: ", getTypeName(), " (", getName(), ") ", message});
        else
            logErrorLine() << "VST: " << getTypeName() << " (" << getName() << ") " << message;
        crashReported = true;
    }
    clearBuffers(1, 0);
    processingFaulted.store(true, std::memory_order_release);
    setMode(ProcessingModeBypass, false);
    postEvent(InstanceEventRedrawCanvas);
}

void TrunelVST::deliverEvents(MIDIEventVector& events)
{
    const int32_t midiOutputs = blockCounts.midiOutputs;
    const bool withPorts = canDoFlags[CanSendVstMidiEventWithPorts];
    for (const MIDIEvent& event : events)
    {
        const int32_t port = withPorts ? int32_t(event.reserved) : 0;
        if (port < midiOutputs)
            keepEvent(getMIDIOut(port), event);
        else if (withPorts)
            reportOnce("plugin is sending MIDI data with higher port than defined!!");
    }
    events.clear();
}

void TrunelVST::keepEvent(MIDIEventVector& list, const MIDIEvent& event)
{
    if (list.size() < list.capacity())
    {
        list.push_back(event);
        return;
    }
    droppedEvents.fetch_add(1, std::memory_order_relaxed);
    const int64_t wanted = int64_t(list.size()) + 1;
    int64_t seen = wantedEventRoom.load(std::memory_order_relaxed);
    while (seen < wanted && !wantedEventRoom.compare_exchange_weak(seen, wanted, std::memory_order_relaxed))
    {
    }
}

void TrunelVST::growEventRoom()
{
    const uint64_t dropped = droppedEvents.exchange(0, std::memory_order_relaxed);
    const int64_t wanted = wantedEventRoom.exchange(0, std::memory_order_relaxed);
    if (dropped == 0)
        return;
    logErrorLine() << getName() << " dropped " << dropped
                   << " MIDI events from the plug-in: a block had no room for them";
    if (wanted <= eventRoom || eventRoom >= kMaxReceivedEvents)
        return;
    // Twice what was wanted, so a plug-in that sends a little more each
    // time does not make it grow every idle pass.
    const int32_t room = int32_t(std::min<int64_t>(2 * wanted, kMaxReceivedEvents));
    // The lists of the block are the processing thread's: they grow while
    // no block runs. Without an instance (a bench) nothing else runs them.
    const bool locked = instance && instance->GraphLock();
    if (instance && !locked)
        return;
    eventRoom = room;
    reserveEventRoom();
    if (locked)
        instance->GraphUnlock();
}

void TrunelVST::takeOutgoingEvents()
{
    if (!canDoFlags[CanSendVstMidiEvent])
        return;
    // What other threads of the plug-in sent waits while the lock is busy.
    if (mutex.tryLock())
    {
        deliverEvents(outgoingEvents);
        mutex.unlock();
    }
    deliverEvents(blockEvents);
}

intptr_t TrunelVST::receiveEvents(VstEvents* events)
{
    if (!canDoFlags[CanSendVstMidiEvent])
    {
        reportOnce("is sending MIDI data even if it said it can't.");
        return 0;
    }
    if (!events)
        return 0;
    // From inside the block the events are the processing thread's own;
    // from any other thread they wait under the lock.
    const bool inBlock = processingModule == this;
    MIDIEventVector& kept = inBlock ? blockEvents : outgoingEvents;
    if (!inBlock)
        mutex.lock();
    const DSPInfo* settings = getDSPInfo();
    const int32_t frames = settings ? int32_t(settings->blockSize) : 1;
    const double frameSeconds = settings && frames > 0 ? settings->blockSeconds / frames : 0.0;
    const int64_t cycle = cycleTimeNanoseconds();
    VstEvent** slots = eventSlots(events);
    for (int32_t i = 0; i < events->numEvents; ++i)
    {
        const VstEvent* event = slots[i];
        if (!event || event->type != kVstMidiType)
            continue;
        const VstMidiEvent* midi = reinterpret_cast<const VstMidiEvent*>(event);
        int32_t delta = midi->deltaFrames;
        if (delta < 0)
        {
            reportOnce("is trying to send MIDI events before the current buffer.");
            delta = 0;
        }
        else if (delta >= frames)
        {
            reportOnce("is trying to send MIDI events outside of the current buffer.");
            delta = frames - 1;
        }
        MIDIEvent out;
        out.status = uint8_t(midi->midiData[0]);
        out.data1 = uint8_t(midi->midiData[1]);
        out.data2 = uint8_t(midi->midiData[2]);
        out.reserved = uint8_t(midi->midiData[3]);
        out.frame = delta;
        out.timeStamp = uint64_t(cycle + int64_t(double(delta) * frameSeconds * 1e9));
        out.detune = float(midi->detune);
        keepEvent(kept, out);
    }
    if (!inBlock)
        mutex.unlock();
    return 1;
}

VstTimeInfo* TrunelVST::getTimeInfo()
{
    if (!timeAsked.load(std::memory_order_relaxed))
    {
        timeAsked.store(true, std::memory_order_relaxed);
        // Asked from inside its block: the record of this block, as the
        // block would have filled it. From elsewhere the next block fills it.
        if (processingModule == this)
            updateTimeInfo();
    }
    if (!canDoFlags[CanReceiveVstTimeInfo])
    {
        reportOnce("wants vstTimeInfo, but no cando(receiveVstTimeInfo)");
        canDoFlags[CanReceiveVstTimeInfo] = true;
        setCapabilityFlags(getCapabilityFlags() | TrunelFlags::FollowsSync);
        if (hasFlags(TrunelFlags::SyncSource))
        {
            setRelaySource(static_cast<SyncSource*>(this));
            setOwner(static_cast<SyncListener*>(this));
        }
        if (editorWindow)
            editorWindow->markParameter(BuiltinParameter::SyncSource);
        else if (genericWindow)
            genericWindow->markParameterChanged(BuiltinParameter::SyncSource);
        postEvent(InstanceEventRedrawCanvas);
        postCommand("TRU_syncable_state_change", "");
    }
    return timeInfo.get();
}

void TrunelVST::updateTimeInfo()
{
    VstTimeInfo& info = *timeInfo;
    const TimePosition* position = getSource() ? getPosition() : nullptr;
    if (position)
    {
        toVstTimeInfo(*position, info);
        // Compared at the precision the tempo is kept in, so that a tempo
        // a float cannot hold does not flag every block.
        const float positionTempo = float(position->tempo);
        if (positionTempo != previousTempo)
            info.flags |= kVstTransportChanged;
        previousTempo = positionTempo;
        tempo = positionTempo;
        return;
    }
    const DSPInfo* settings = getDSPInfo();
    info.samplePos = 0.0;
    info.sampleRate = settings ? settings->sampleRate : 44100.0;
    info.nanoSeconds = systemNanosecondsOfCycle(getCurrentStamp());
    info.ppqPos = 0.0;
    info.barStartPos = 0.0;
    info.cycleStartPos = 0.0;
    info.cycleEndPos = 0.0;
    info.smpteOffset = 0;
    info.smpteFrameRate = 0;
    info.samplesToNextClock = 0;
    info.tempo = 120.0;
    info.timeSigNumerator = 4;
    info.timeSigDenominator = 4;
    info.flags = kVstNanosValid | kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid;
    tempo = 120.0f;
}

void TrunelVST::followTempo()
{
    const TimePosition* position = getSource() ? getPosition() : nullptr;
    if (position)
        previousTempo = float(position->tempo);
    tempo = position ? previousTempo : 120.0f;
}

void TrunelVST::connectListeners()
{
    SyncSource::connectListeners();
}

void TrunelVST::tick(uint64_t samplePosition, bool beforeBlock)
{
    if (beforeBlock || !isActive())
        return;
    const bool noOutputs = getChannelList(1).empty();
    if (noOutputs || (canDoFlags[CanSendVstTimeInfo] && !outputConnected))
        runUnpulled(samplePosition);
}

void TrunelVST::runUnpulled(uint64_t stamp)
{
    const CycleStamp cycle = CycleStamp(stamp);
    if (!isActive() || getLastStamp() == cycle || isBusy())
        return;
    // Brings the sources up to date, empties the MIDI outputs and sorts the
    // MIDI inputs by frame.
    gatherInputs(cycle, true);
    switch (getProcessingMode())
    {
    case ProcessingModeProcess:
        process();
        break;
    case ProcessingModeMute:
        clearBuffers(1, 0);
        clearBuffers(1, 1);
        break;
    default:
        passThrough(1);
        passThrough(0);
        break;
    }
    clearBuffers(0, 0);
    clearBuffers(0, 1);
}

bool TrunelVST::checkStuckBlock()
{
    const StuckBlockWatch::Check found = stuckWatch.check();
    if (found.report)
        logErrorLine() << "VST: " << getTypeName() << " (" << getName()
                       << ") has not returned from its processing for " << kStuckBlockMs
                       << " ms; it is bypassed once it does";
    return found.stuck;
}

bool TrunelVST::checkOwnThreadFaults()
{
    int signalNumber = 0;
    const int faults = platform::foreignThreadFaults(ownCodeLibrary, &signalNumber);
    if (faults == ownThreadFaultsSeen)
        return false;
    ownThreadFaultsSeen = faults;
    logErrorLine() << "VST: " << getTypeName() << " (" << getName() << ") faulted ("
                   << platform::faultName(signalNumber)
                   << ") in a thread of its own; the thread is stopped and the plug-in bypassed";
    processingFaulted.store(true, std::memory_order_release);
    setMode(ProcessingModeBypass, false);
    postEvent(InstanceEventRedrawCanvas);
    return true;
}

void TrunelVST::onGuiIdle(double)
{
    if (!isActive() || !pluginEffect)
        return;
    checkStuckBlock();
    checkOwnThreadFaults();
    if (refreshAll.exchange(false, std::memory_order_acq_rel))
        refreshFromPlugin();
    if (droppedEvents.load(std::memory_order_relaxed) > 0)
        growEventRoom();
    if ((pluginEffect->flags & effFlagsHasEditor) && editorWindow && editorWindow->isShown() && editorOpen)
        dispatch(effEditIdle);
    // A faulted editor's window goes; the plug-in goes on processing.
    if (editorFaulted.load(std::memory_order_acquire) && editorWindow &&
        (pluginEffect->flags & effFlagsHasEditor))
    {
        closeGUI();
        if (Parameter* openUI = getParameter(BuiltinParameter::OpenUI))
        {
            openUI->setValue(false);
            fireParameterUpdate(openUI, true);
        }
    }
}

void TrunelVST::onIdle() {}

} // namespace zentor
