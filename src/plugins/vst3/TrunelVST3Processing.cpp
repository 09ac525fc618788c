// One block of the plug-in: audio, notes, mapped controllers, the values
// set outside the block and the transport in; audio, notes and values out.
// Start, stop, the offline switch and the block size change around it.
//
// The block never allocates nor waits: the carriers, the event room and the
// parameter slots are made at load; the gate "VST3P" is only entered (a
// held gate skips the block). The plug-in reads copies of the inputs and
// writes the module's outputs in place.

#include "plugins/vst3/TrunelVST3.h"

#include "engine_records/DSPInfo.h"
#include "engine_records/InstanceEvent.h"
#include "engine_records/TrunelContext.h"
#include "foundation/Log.h"
#include "foundation/MIDIEvent.h"
#include "foundation/Time.h"
#include "platform/guard/FaultGuard.h"

#include <cmath>
#include <cstring>
#include <exception>

namespace zentor
{
namespace
{

// Carries one block between the module and a VST3 plug-in, and moves the plug-in through its
// setup, active and processing states. In a block, process enters the gate, fills the transport,
// the input copies, the parameter points and the notes, makes the guarded call, leaves the gate
// and then turns the plug-in's output into pending values and MIDI. Values cross threads through
// two sets of slots: one is drained into the processor by process or flushProcessorValues, the
// other into the controller by onGuiIdle. A fault sets _processFaulted, which keeps process out of
// the plug-in until the mode is set back to processing. prepareBlockCarriers has to run before the
// first block, since the rooms and channel counts used there come from it.
constexpr uint8_t kNoteOff = 0x80;
constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kPolyPressure = 0xA0;
constexpr uint8_t kController = 0xB0;
constexpr uint8_t kProgramChange = 0xC0;
constexpr uint8_t kChannelPressure = 0xD0;
constexpr uint8_t kPitchBend = 0xE0;

// Stable and in place: the block may not allocate, and notes mostly come
// in order already.
void sortByOffset(std::vector<MIDIEvent>& events)
{
    // Insertion sort: close to linear when the list is nearly in order. Frames 10, 40, 20 leave 10
    // alone, shift 40 up and put 20 between them.
    for (size_t i = 1; i < events.size(); ++i)
    {
        if (events[i - 1].frame <= events[i].frame)
            continue;
        const MIDIEvent moved = events[i];
        size_t j = i;
        // Strictly greater, so that events on the same frame keep their order; a note-off followed
        // by a note-on at one frame must not swap.
        while (j > 0 && events[j - 1].frame > moved.frame)
        {
            events[j] = events[j - 1];
            --j;
        }
        events[j] = moved;
    }
}

} // namespace

// Gathers the ids first, then sizes the slots and queues from them, so a parameter or mapping
// added later has no room until this runs again. It also caches the channel counts that the block
// reads.
void TrunelVST3::prepareBlockCarriers()
{
    std::vector<vst3::ParamID> ids;
    std::vector<Parameter*> all;
    collectParameters(all);
    // Negative ids are left out: they are not the plug-in's, and turned into a ParamID they would
    // name some huge, unrelated id.
    for (Parameter* parameter : all)
        if (parameter && parameter->getId() >= 0)
            ids.push_back(vst3::ParamID(parameter->getId()));
    if (_programChangeParameter)
        ids.push_back(vst3::ParamID(_programChangeParameter->getId()));
    _pendingProcessorValues.assign(ids);
    _pendingParameterValues.assign(ids);
    // Every id a block can name: the slots' and the mapped ones.
    std::vector<vst3::ParamID> named = ids;
    for (const MidiMap* map : {&_ccToParam, &_pbToParam, &_cpToParam, &_pcToParam})
        for (const auto& entry : *map)
            named.push_back(entry.second);
    // unique drops only neighbouring duplicates, so the sort has to come first. Two controllers
    // mapped to one parameter then take a single queue.
    std::sort(named.begin(), named.end());
    named.erase(std::unique(named.begin(), named.end()), named.end());
    // Many parameters: fewer points each, so that the room stays small.
    const vst3::int32 pointRoom = named.size() > 1024 ? 4 : kPointRoom;
    _inputParameterChanges.reserve(vst3::int32(named.size()), pointRoom);
    // At least one queue is reserved, even for a plug-in without parameters.
    _outputParameterChanges.reserve(vst3::int32(std::max<size_t>(ids.size(), 1)), pointRoom);
    _midiInputPorts = getChannelCount(ChannelDirectionInput, ChannelKindMIDI);
    _midiOutputPorts = getChannelCount(ChannelDirectionOutput, ChannelKindMIDI);
    _audioInputChannels = getChannelCount(ChannelDirectionInput, ChannelKindAudio);
    _audioOutputChannels = getChannelCount(ChannelDirectionOutput, ChannelKindAudio);
}

// Finds or makes the queue of the id and adds one point to it. process, gatherMidi and
// flushProcessorValues call it with the gate held, because they fill the same list.
bool TrunelVST3::addInputPoint(vst3::ParamID id, vst3::int32 offset, double value)
{
    vst3::int32 index = 0;
    TrunelVST3ParameterValueQueue* queue = _inputParameterChanges.addParameterData(id, index);
    // A new offset beyond the reserved points would allocate: dropped.
    if (!queue || !queue->hasRoomFor(offset))
        return false;
    vst3::int32 pointIndex = 0;
    return queue->addPoint(offset, value, pointIndex) == vst3::kResultOk;
}

// Works in two passes. The first sends mapped controllers straight to the parameter queues and
// keeps the notes of the ports in one list; the second turns that list, once sorted, into VST3
// events.
void TrunelVST3::gatherMidi(int32_t frames)
{
    _midiInputEvents.clear();
    for (int32_t port = 0; port < _midiInputPorts; ++port)
        for (const MIDIEvent& event : getMIDIIn(port))
        {
            const uint8_t kind = statusKind(event);
            const uint8_t channel = event.status & 0x0F;
            const uint8_t data1 = event.data1 & 0x7F;
            const uint8_t data2 = event.data2 & 0x7F;
            if (kind == kNoteOff || kind == kNoteOn || kind == kPolyPressure)
            {
                // Beyond the room the list was made with, notes are dropped.
                if (_midiInputEvents.size() >= _midiInputEvents.capacity())
                    continue;
                MIDIEvent& kept = _midiInputEvents.emplace_back(event);
                // The list merges the ports, so the port number travels in the reserved byte and
                // comes back below as the bus index.
                kept.reserved = uint8_t(port);
                continue;
            }
            const MidiMap* map = nullptr;
            // Only the controller case sets key.controller; the other kinds look up with the value
            // the key was made with.
            MidiMappingKey key;
            key.bus = port;
            key.channel = channel;
            double value = 0.0;
            switch (kind)
            {
            case kController:
                map = &_ccToParam;
                key.controller = data1;
                // Seven bits become 0 to 1: 0 gives 0.0, 64 gives about 0.504 and 127 gives 1.0.
                value = double(float(data2) / 127.0f);
                break;
            case kProgramChange:
                map = &_pcToParam;
                value = double(float(data1) / 127.0f);
                break;
            case kChannelPressure:
                map = &_cpToParam;
                value = double(float(data1) / 127.0f);
                break;
            case kPitchBend:
                map = &_pbToParam;
                // Fourteen bits, with data2 as the high seven: the centre 64, 0 is 8192 / 16383,
                // about 0.50003, and 127, 127 is 16383 / 16383, exactly 1.0.
                value = double(event.data2 * 128 + event.data1) / 16383.0;
                break;
            // Any other kind leaves map null and is skipped below.
            default:
                break;
            }
            if (!map)
                continue;
            // A controller without a mapping is dropped here; it does not reach the plug-in as an
            // event.
            auto found = map->find(key);
            if (found == map->end())
                continue;
            addInputPoint(found->second, event.frame, value);
        }
    (void)frames;
    // The ports were read one after the other: port 0 with frames 0 and 300, then port 1 with
    // frame 100, must become 0, 100, 300.
    sortByOffset(_midiInputEvents);
    for (const MIDIEvent& event : _midiInputEvents)
    {
        vst3::Event* e = _inputEvents.appendEvent();
        // Without a further event the rest of the list is given up; as it is sorted, that is the
        // latest part of the block.
        if (!e)
            break;
        const uint8_t kind = statusKind(event);
        const int16_t channel = int16_t(event.status & 0x0F);
        const int16_t pitch = int16_t(event.data1 & 0x7F);
        const float data2 = float(event.data2 & 0x7F) / 127.0f;
        e->busIndex = event.reserved;
        e->sampleOffset = event.frame;
        e->ppqPosition = 0;
        e->flags = vst3::Event::kIsLive;
        // By MIDI convention a note-on with velocity 0 is a note-off, so it falls through to the
        // next branch and gets a release velocity of 0.
        if (kind == kNoteOn && data2 > 0.0f)
        {
            e->type = vst3::Event::kNoteOnEvent;
            e->noteOn.channel = channel;
            e->noteOn.pitch = pitch;
            e->noteOn.velocity = data2;
            e->noteOn.tuning = event.detune;
            e->noteOn.length = 0;
            // -1 says that the note has no id; the plug-in matches its note-off by channel and
            // pitch.
            e->noteOn.noteId = -1;
        }
        else if (kind == kNoteOn || kind == kNoteOff)
        {
            e->type = vst3::Event::kNoteOffEvent;
            e->noteOff.channel = channel;
            e->noteOff.pitch = pitch;
            e->noteOff.velocity = kind == kNoteOn ? 0.0f : data2;
            e->noteOff.noteId = -1;
            e->noteOff.tuning = event.detune;
        }
        else
        {
            // Only poly pressure can get here, since the first pass kept no other kind than the
            // two note kinds and this one.
            e->type = vst3::Event::kPolyPressureEvent;
            e->polyPressure.channel = channel;
            e->polyPressure.pitch = pitch;
            e->polyPressure.pressure = data2;
            e->polyPressure.noteId = -1;
        }
    }
}

// Inlined into the block, its one caller.
[[gnu::always_inline]] inline void TrunelVST3::fillProcessContext()
{
    // Has two sources: the position of the module's source when there is one, otherwise a
    // stand-still transport at 120 in 4/4. The context is a member that lives on between blocks,
    // so fields left unwritten keep their former values and the state bits must tell which ones
    // count.
    const DSPInfo* settings = getDSPInfo();
    vst3::ProcessContext& c = _processContext;
    c.sampleRate = settings ? settings->sampleRate : 0.0;
    const TimePosition* position = getSource() ? getPosition() : nullptr;
    using PC = vst3::ProcessContext;
    if (position)
    {
        uint32_t state = PC::kSystemTimeValid | PC::kTempoValid | PC::kTimeSigValid |
                         PC::kProjectTimeMusicValid | PC::kClockValid;
        // The bar position is written below in either case but announced as valid only while
        // playing.
        if (position->playing)
            state |= PC::kPlaying | PC::kBarPositionValid;
        if (position->looping)
        {
            // The cycle bounds are written only while looping; otherwise these two bits stay off
            // and the old bounds in the struct are not to be read.
            state |= PC::kCycleActive | PC::kCycleValid;
            c.cycleStartMusic = position->cycleStartPos;
            c.cycleEndMusic = position->cycleEndPos;
        }
        c.state = state;
        c.projectTimeSamples = vst3::TSamples(position->samplePos);
        c.continousTimeSamples = vst3::TSamples(position->samplePos);
        c.systemTime = vst3::int64(position->nanoSeconds);
        c.projectTimeMusic = position->ppqPos;
        c.barPositionMusic = position->barStartPos;
        c.tempo = position->tempo;
        c.timeSigNumerator = position->timeSigNumerator;
        c.timeSigDenominator = position->timeSigDenominator;
        c.samplesToNextClock = position->samplesToNextClock;
        return;
    }
    // The state is assigned whole, which also clears playing and cycle bits left from an earlier
    // block that had a position.
    c.state = PC::kSystemTimeValid | PC::kTempoValid | PC::kTimeSigValid;
    TrunelContext* context = getContext();
    const uint64_t samples = context ? context->getSamplePosition() : 0;
    c.projectTimeSamples = vst3::TSamples(samples);
    // One reading of the clock for every module this thread runs in a block.
    thread_local const TrunelContext* timedContext = nullptr;
    thread_local uint64_t timedPosition = 0;
    thread_local vst3::int64 timedNanoseconds = 0;
    // The clock is read anew when the context or its sample position differs from the last
    // reading; 0 means none was made yet. Modules run by one thread at position 4800 thus share
    // one time, and at 5056 the clock is read again.
    if (context != timedContext || samples != timedPosition || timedNanoseconds == 0)
    {
        double seconds = 0.0;
        getTimeSeconds(&seconds);
        timedContext = context;
        timedPosition = samples;
        timedNanoseconds = vst3::int64(seconds * 1e9);
    }
    c.systemTime = timedNanoseconds;
    // Zeroed so that values of an earlier transport do not linger in the struct; the musical
    // position, bar, cycle and clock fields are not announced as valid here.
    c.continousTimeSamples = 0;
    c.projectTimeMusic = 0;
    c.barPositionMusic = 0;
    c.cycleStartMusic = 0;
    c.cycleEndMusic = 0;
    c.samplesToNextClock = 0;
    c.tempo = 120.0;
    c.timeSigNumerator = 4;
    c.timeSigDenominator = 4;
}

// The order matters: lists cleared, inputs and places set, values and notes added, then the call.
// What the plug-in gave back is taken only after a call that returned in time.
void TrunelVST3::process()
{
    // The acquire load pairs with the release stores made where a fault is found. parameterUpdate
    // clears the flag when the mode returns to processing.
    if (!Trunel::isActive() || _processFaulted.load(std::memory_order_acquire))
        return;
    // flushProcessorValues and offlineChanged hold the gate while they use the plug-in; a block
    // that comes meanwhile ends here.
    if (!_lock.enter())
        return;
    _inputEvents.clear();
    _outputEvents.clear();
    const DSPInfo* settings = getDSPInfo();
    // Without settings the block has 0 frames: nothing is copied, yet the plug-in is still called
    // and can take its values.
    const int32_t frames = settings ? int32_t(settings->blockSize) : 0;
    if (_audioProcessor)
    {
        fillProcessContext();
        const size_t bytes = size_t(frames) * sizeof(float);
        for (const InputCopy& copy : _inputCopies)
            std::memcpy(copy.bus, getSampleIn(copy.channel), bytes);
        for (const OutputPlace& place : _outputPlaces)
            *place.bus = getSampleOut(place.channel);
        // Values set outside the block first, then the mapped controllers.
        _pendingProcessorValues.drain([this](vst3::ParamID id, double value)
                                      { addInputPoint(id, 0, value); });
        if (_midiInputPorts > 0)
            gatherMidi(frames);
        _processData.processMode = settings && settings->offline ? vst3::kOffline : vst3::kRealtime;
        _processData.numSamples = frames;
        // The watch spans the plug-in's call alone. checkStuckBlock looks at it from outside while
        // the call runs, and leave tells this thread afterwards whether it took too long.
        _stuckWatch.enter();
        const bool returned = callProcess(_processData);
        const bool stuck = _stuckWatch.leave();
        // Two ways to fail: the call faulted, or it came back too late. The second is only seen
        // here once the call has returned at last.
        if (!returned || stuck)
        {
            _inputParameterChanges.clear();
            // The gate has to be left on this way out too, or no later block could enter it.
            _lock.leave();
            processFaulted(returned ? "call that did not return within 1 s" : nullptr);
            return;
        }
    }
    // Cleared with the gate still held, because flushProcessorValues fills the same list.
    _inputParameterChanges.clear();
    _lock.leave();

    if (_outputParameterChanges.getParameterCount() > 0)
        takeOutputValues();
    _outputParameterChanges.clear();
    if (_outputEvents.getEventCount() > 0)
        takeOutputEvents(frames);
    _outputEvents.clear();

    // A channel number at or above the output count means that there is no latency output to
    // write.
    if (_latencyChannel < uint32_t(_audioOutputChannels) && frames > 0)
    {
        const float latency = _latencyValue.load(std::memory_order_relaxed);
        float* out = getSampleOut(int32_t(_latencyChannel));
        // The channel holds one constant, so its first sample stands for the whole buffer. With
        // 512 in it and 512 reported nothing is written; when 640 is reported, the block is filled
        // again.
        if (out[0] != latency)
            for (int32_t i = 0; i < frames; ++i)
                out[i] = latency;
    }
}

// Keeps the last point of each queue, as a slot holds one value: 0.2 at offset 0 and 0.8 at offset
// 200 leave 0.8. onGuiIdle later passes it to the controller.
void TrunelVST3::takeOutputValues()
{
    const vst3::int32 changed = _outputParameterChanges.getParameterCount();
    for (vst3::int32 i = 0; i < changed; ++i)
    {
        vst3::IParamValueQueue* queue = _outputParameterChanges.getParameterData(i);
        const vst3::int32 points = queue ? queue->getPointCount() : 0;
        if (points <= 0)
            continue;
        vst3::int32 offset = 0;
        double value = 0.0;
        if (queue->getPoint(points - 1, offset, value) == vst3::kResultOk)
            _pendingParameterValues.set(queue->getParameterId(), value);
    }
}

// The way back of gatherMidi: note-on, note-off and poly pressure become MIDI on the port of their
// bus, and other event types are skipped.
void TrunelVST3::takeOutputEvents(int32_t frames)
{
    const vst3::int32 outgoing = _outputEvents.getEventCount();
    for (vst3::int32 i = 0; i < outgoing; ++i)
    {
        vst3::Event e{};
        if (_outputEvents.getEvent(i, e) != vst3::kResultOk)
            continue;
        // The bus index comes from the plug-in and picks a port below, so one outside the ports is
        // dropped first.
        if (e.busIndex < 0 || e.busIndex >= _midiOutputPorts)
            continue;
        MIDIEvent event;
        float value = 0.0f;
        int32_t channel = 0;
        int32_t pitch = 0;
        // Generic in the note, because note-on and note-off are different structs that share these
        // four fields.
        const auto takeNote = [&](uint8_t status, const auto& note)
        {
            event.status = status;
            channel = note.channel;
            pitch = note.pitch;
            value = note.velocity;
            event.detune = note.tuning;
        };
        if (e.type == vst3::Event::kNoteOnEvent)
            takeNote(kNoteOn, e.noteOn);
        else if (e.type == vst3::Event::kNoteOffEvent)
            takeNote(kNoteOff, e.noteOff);
        else if (e.type == vst3::Event::kPolyPressureEvent)
        {
            event.status = kPolyPressure;
            channel = e.polyPressure.channel;
            pitch = e.polyPressure.pitch;
            value = e.polyPressure.pressure;
        }
        else
            continue;
        // The channel goes into the low four bits: a note-on (0x90) on channel 3 becomes 0x93.
        event.status = uint8_t(event.status | (channel & 0x0F));
        event.data1 = uint8_t(pitch);
        // Adding 0.5 rounds to the nearest step: 0.5 gives 63.5 + 0.5 = 64, and 1.0 gives 127.5,
        // cut to 127.
        event.data2 = uint8_t(int32_t(value * 127.0f + 0.5f));
        // Offsets outside the block are pulled to its ends: with 256 frames, 300 becomes 255 and
        // -3 becomes 0.
        event.frame = e.sampleOffset >= frames ? frames - 1 : (e.sampleOffset < 0 ? 0 : e.sampleOffset);
        MIDIEventBuffer& port = getMIDIOut(e.busIndex);
        // A full port drops the event, since push_back beyond the capacity would allocate within
        // the block.
        if (port.size() < port.capacity())
            port.push_back(event);
    }
}

// Two nets around the call: the catch takes C++ exceptions, and runGuardedCall reports faults by
// their signal. The result is true only when neither happened. Both callers hold the gate.
bool TrunelVST3::callProcess(vst3::ProcessData& data)
{
    bool threw = false;
    auto call = [&]
    {
        // Caught inside the guarded function, so the exception ends before it reaches the guard;
        // the flag carries it out.
        try
        {
            _audioProcessor->process(data);
        }
        catch (...)
        {
            threw = true;
        }
    };
    int signalNumber = 0;
    const platform::GuardOutcome outcome = platform::runGuardedCall(call, &signalNumber);
    if (outcome == platform::GuardOutcome::Returned && !threw)
        return true;
    // 0 stands for an exception, which is how processFaulted tells it from a signal.
    _processFaultSignal = threw || outcome == platform::GuardOutcome::Threw ? 0 : signalNumber;
    return false;
}

// Gives the pending values to the processor without waiting for a block. preSave relies on it, so
// that the state it asks for holds the latest values.
void TrunelVST3::flushProcessorValues()
{
    if (!_audioProcessor || !_component || _faulted || _processFaulted.load(std::memory_order_acquire) ||
        !_pendingProcessorValues.hasPending())
        return;
    // Blocks are skipped while this is held, and the input list shared with process can be used.
    _lock.lock();
    _inputParameterChanges.clear();
    _pendingProcessorValues.drain([this](vst3::ParamID id, double value) { addInputPoint(id, 0, value); });
    if (_inputParameterChanges.getParameterCount() > 0)
    {
        // A processor that is not running is started for the call only.
        const bool bracket = !_processing;
        vst3::tresult result = vst3::kResultOk;
        if (bracket)
        {
            guarded("IComponent::setActive", [&] { result = _component->setActive(true); });
            guarded("IAudioProcessor::setProcessing", [&] { result = _audioProcessor->setProcessing(true); });
        }
        // Carries no samples, buses or events, which VST3 knows as a parameter flush. No output
        // lists are handed over either, so process's own stay untouched.
        vst3::ProcessData flush{};
        flush.processMode = _offline ? vst3::kOffline : vst3::kRealtime;
        flush.symbolicSampleSize = vst3::kSample32;
        flush.inputParameterChanges = &_inputParameterChanges;
        if (!callProcess(flush))
        {
            logErrorLine() << getName() << " faulted taking its parameter values outside a block";
            _processFaulted.store(true, std::memory_order_release);
        }
        if (bracket)
        {
            guarded("IAudioProcessor::setProcessing",
                    [&] { result = _audioProcessor->setProcessing(false); });
            guarded("IComponent::setActive", [&] { result = _component->setActive(false); });
        }
    }
    _inputParameterChanges.clear();
    _lock.unlock();
}

// Ends a block whose call failed. A null name is filled in from the signal callProcess left. The
// flag is set first, so that the next block already stays out of the plug-in.
void TrunelVST3::processFaulted(const char* what)
{
    _processFaulted.store(true, std::memory_order_release);
    // The line is written once; later faults still bypass the module but add nothing to the log.
    if (!_processFaultReported)
    {
        _processFaultReported = true;
        if (!what)
            what = _processFaultSignal ? platform::faultName(_processFaultSignal) : "exception";
        postLogLine('E', {getName(), " caused a ", what, " in process and will be set to bypass!!"});
    }
    // This block already as the bypassed ones go: the inputs through.
    passThrough(ChannelKindAll);
    setMode(ProcessingModeBypass, false);
    postEvent(InstanceEventRedrawCanvas);
}

// Finds faults in threads that the plug-in started itself, which the guard around process cannot
// see. It compares a running count with the last one seen: going from 0 to 2 reports once, and the
// next call finds 2 again and returns false.
bool TrunelVST3::checkOwnThreadFaults()
{
    int signalNumber = 0;
    const int faults = platform::foreignThreadFaults(_ownCodeLibrary, &signalNumber);
    if (faults == _ownThreadFaultsSeen)
        return false;
    _ownThreadFaultsSeen = faults;
    logErrorLine() << "VST3: " << _pluginName << " (" << getName() << ") faulted ("
                   << platform::faultName(signalNumber)
                   << ") in a thread of its own; the thread is stopped and the plug-in bypassed";
    // Set besides the mode, so process stays out of the plug-in from its next block on.
    _processFaulted.store(true, std::memory_order_release);
    setMode(ProcessingModeBypass, false);
    postEvent(InstanceEventRedrawCanvas);
    return true;
}

// Only reports: the thread is still inside the plug-in, and process does the bypass when the call
// returns. The log line and the returned state are separate answers of the watch.
bool TrunelVST3::checkStuckBlock()
{
    const StuckBlockWatch::Check found = _stuckWatch.check();
    if (found.report)
        logErrorLine() << "VST3: " << _pluginName << " (" << getName()
                       << ") has not returned from its processing for " << kStuckBlockMs
                       << " ms; it is bypassed once it does";
    return found.stuck;
}

// The GUI side of the module: looks for stuck blocks and faulted threads, then hands the
// controller the values that blocks and parameter changes left for it.
void TrunelVST3::onGuiIdle(double)
{
    checkStuckBlock();
    checkOwnThreadFaults();
    _pendingParameterValues.drain(
        [this](vst3::ParamID id, double value)
        {
            // Without a controller the values are still drained, and thereby dropped.
            if (_controller)
                guarded("IEditController::setParamNormalized",
                        [&] { _controller->setParamNormalized(id, value); });
        });
}

// Built from the current settings, with the mode as an argument so that offlineChanged can ask for
// the new one before _offline follows. Without settings, block size and rate are 0.
vst3::ProcessSetup TrunelVST3::makeSetup(bool offline) const
{
    const DSPInfo* settings = getDSPInfo();
    vst3::ProcessSetup setup{};
    setup.processMode = offline ? vst3::kOffline : vst3::kRealtime;
    setup.symbolicSampleSize = vst3::kSample32;
    setup.maxSamplesPerBlock = settings ? int32_t(settings->blockSize) : 0;
    setup.sampleRate = settings ? settings->sampleRate : 0.0;
    return setup;
}

// Follows the order VST3 asks for: setupProcessing while inactive, then setActive, then
// setProcessing. A refused step is logged and the next one still tried.
void TrunelVST3::start()
{
    Trunel::start();
    const DSPInfo* settings = getDSPInfo();
    const bool offline = settings && settings->offline;
    vst3::ProcessSetup setup = makeSetup(offline);
    // Remembers the mode the plug-in is set up with; offlineChanged compares against it.
    _offline = offline;
    if (!_audioProcessor)
    {
        logErrorLine() << getName() << "no _audioProcessor!?!?";
        return;
    }
    vst3::tresult result = vst3::kResultOk;
    if (guarded("IAudioProcessor::setupProcessing",
                [&] { result = _audioProcessor->setupProcessing(setup); }) &&
        result != vst3::kResultOk)
        logErrorLine() << "setupProcessing failed " << _pluginName << " :" << result;
    if (!_component)
    {
        logErrorLine() << getName() << "no _component!?!?";
        return;
    }
    if (guarded("IComponent::setActive", [&] { result = _component->setActive(true); }) &&
        result != vst3::kResultOk)
        logErrorLine() << "setActive failed " << _pluginName << " :" << result;
    // kNotImplemented is no error here: plug-ins may leave setProcessing out.
    if (guarded("IAudioProcessor::setProcessing", [&] { result = _audioProcessor->setProcessing(true); }) &&
        result != vst3::kResultOk && result != vst3::kNotImplemented)
        logErrorLine() << "setProcessing failed " << _pluginName << " :" << result;
    // Tells flushProcessorValues that it need not start the processor around its call.
    _processing = true;
}

// Undoes start in reverse: processing off first, then inactive. _processing is cleared beforehand,
// so a later flush starts the processor for itself.
void TrunelVST3::stop()
{
    Trunel::stop();
    _processing = false;
    vst3::tresult result = vst3::kResultOk;
    if (_audioProcessor &&
        guarded("IAudioProcessor::setProcessing", [&] { result = _audioProcessor->setProcessing(false); }) &&
        result != vst3::kResultOk && result != vst3::kNotImplemented)
        logErrorLine() << "setProcessing(false) failed : " << _pluginName;
    if (_component && guarded("IComponent::setActive", [&] { result = _component->setActive(false); }) &&
        result != vst3::kResultOk)
        logErrorLine() << "setActive(false) failed : " << _pluginName;
}

// A running plug-in cannot take a new process mode, so it is stopped, set up again and started.
// Nothing happens when the mode is the one it already has.
void TrunelVST3::offlineChanged()
{
    Trunel::offlineChanged();
    const DSPInfo* settings = getDSPInfo();
    const bool offline = settings && settings->offline;
    if (offline == _offline)
        return;
    logInfoLine() << "VST3 " << getName() << " offline changed : " << (offline ? "offline" : "realtime");
    if (!_audioProcessor)
    {
        logErrorLine() << getName() << " offlineChanged no _audioProcessor!?!?";
        return;
    }
    if (!_component)
    {
        logErrorLine() << getName() << " offlineChanged no _component!?!?";
        return;
    }
    // Held over the whole sequence: a block in between would call a plug-in that is inactive or
    // half set up.
    _lock.lock();
    vst3::tresult result = vst3::kResultOk;
    if (guarded("IAudioProcessor::setProcessing", [&] { result = _audioProcessor->setProcessing(false); }) &&
        result != vst3::kResultOk && result != vst3::kNotImplemented)
        logErrorLine() << "offlineChanged setProcessing(false) failed : " << _pluginName;
    if (guarded("IComponent::setActive", [&] { result = _component->setActive(false); }) &&
        result != vst3::kResultOk)
        logErrorLine() << "offlineChanged setActive(false) failed : " << _pluginName;
    vst3::ProcessSetup setup = makeSetup(offline);
    if (guarded("IAudioProcessor::setupProcessing",
                [&] { result = _audioProcessor->setupProcessing(setup); }) &&
        result != vst3::kResultOk)
        logErrorLine() << "offlineChanged setupProcessing failed " << _pluginName << " :" << result;
    if (guarded("IComponent::setActive", [&] { result = _component->setActive(true); }) &&
        result != vst3::kResultOk)
        logErrorLine() << "offlineChanged setActive failed " << _pluginName << " :" << result;
    if (guarded("IAudioProcessor::setProcessing", [&] { result = _audioProcessor->setProcessing(true); }) &&
        result != vst3::kResultOk && result != vst3::kNotImplemented)
        logErrorLine() << "offlineChanged setProcessing failed " << _pluginName << " :" << result;
    // Follows only now, after the plug-in has been given the new setup.
    _offline = offline;
    _lock.unlock();
}

void TrunelVST3::postDSPInfoChanged()
{
    Trunel::postDSPInfoChanged();
    if (!isActive())
        return;
    // The bus buffers again, of the new block length and zeroed.
    const bool offline = _offline;
    prepareProcessData();
    _offline = offline;
}

// Only stores the value; the processor gets it with the next block or flush.
bool TrunelVST3::setProcessorValue(vst3::ParamID id, double value)
{
    return _pendingProcessorValues.set(id, value);
}

void TrunelVST3::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::Mode)
    {
        // Switching back to processing is what gives a faulted plug-in another try.
        if (getProcessingMode() == ProcessingModeProcess)
            _processFaulted.store(false, std::memory_order_release);
        return;
    }
    if (id == BuiltinParameter::PresetNumber)
    {
        presetNumberChanged(parameter);
        return;
    }
    // What is left with a negative id belongs to the module itself, not to the plug-in.
    if (id < 0 || !parameter)
        return;
    double value = 0.0;
    if (!parameter->getValue(value))
        return;
    // The processor and the controller are separate halves in VST3, so the value goes to both,
    // each through slots drained on its own side.
    _pendingProcessorValues.set(vst3::ParamID(id), value);
    _pendingParameterValues.set(vst3::ParamID(id), value);
}

} // namespace zentor
