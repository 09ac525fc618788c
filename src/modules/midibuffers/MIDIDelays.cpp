/*
 * Each incoming event gets an absolute due time and goes into a time-sorted list; each block then
 * emits the entries that fall due before its end. MIDIFrameDelay does this in frames, and its two
 * subclasses differ in delayOf, which is asked once per event on arrival, so a later change of the
 * delay leaves waiting events where they are. MIDISyncedDelay keeps its own clock in quarter
 * notes, which advances by the tempo of each block, and tracks sounding notes so that it can end
 * them when the source stops. In both, start empties the list before the first block.
 */
#include "modules/midibuffers/MIDIDelays.h"

#include "engine_records/DSPInfo.h"
#include "engine_records/TrunelContext.h"
#include "foundation/TimePosition.h"
#include "model/parameters/Parameter.h"

#include <algorithm>
#include <cmath>

namespace zentor
{

namespace
{
} // namespace

// --- MIDIFrameDelay ---

MIDIFrameDelay::MIDIFrameDelay()
{
    queue.reserve(kQueueRoom);
    report.watch(&queue.droppedCounter());
    report.watch(&droppedOutput);
}

MIDIFrameDelay::~MIDIFrameDelay()
{
    // The report was given pointers to counters inside this object, so it is detached before they
    // go.
    report.detach();
}

void MIDIFrameDelay::initialize()
{
    getMIDIIn(0).reserve(kInputRoom);
    getMIDIOut(0).reserve(kOutputRoom);
    report.setName(getTypeName());
    report.attach(getContext());
}

void MIDIFrameDelay::postDSPInfoChanged()
{
    getMIDIIn(0).reserve(kInputRoom);
    getMIDIOut(0).reserve(kOutputRoom);
}

void MIDIFrameDelay::start()
{
    Trunel::start();
    queue.clear();
}

void MIDIFrameDelay::process()
{
    const int64_t frames = int64_t(getDSPInfo()->blockSize);
    // Input is queued before the due events are taken out, so an event with no delay still leaves
    // in its own block. With blockStart 512, a block of 256, an event at frame 10 and a delay of
    // 300, the due time is 822; this block ends at 768, so the next one emits the event at frame
    // 54.
    for (const MIDIEvent& event : getMIDIIn(0))
        queue.insert(blockStart + std::max<int64_t>(0, event.frame) + delayOf(event), event);
    const int64_t next = blockStart + frames;
    MIDIEventBuffer& out = getMIDIOut(0);
    size_t due = 0;
    for (; due < queue.size() && queue[due].time < next; ++due)
    {
        MIDIEvent event = queue[due].event;
        event.frame = int32_t(std::max<int64_t>(0, queue[due].time - blockStart));
        appendWithinRoom(out, event, droppedOutput);
    }
    // The emitted entries are removed together after the loop, which keeps the indices valid while
    // it runs.
    if (due > 0)
        queue.dropFront(due);
    blockStart = next;
}

// --- MIDIDelay ---

MIDIDelay::MIDIDelay()
{
    setTypeId("com.zentor.MIDIDelay");
    setTypeName("MIDI Delay");
    setName("MIDI Delay");
    addMIDIInputs(1);
    addMIDIOutputs(1);
    addNumber(ParameterDelayTime, "Delay time")
        .range(0.0, 300000.0)
        .step(0.001)
        .decimals(3)
        .unit("ms")
        .parameter()
        .setUserMax(10000.0);
}

void MIDIDelay::parameterUpdate(int32_t id, Parameter* parameter)
{
    MIDIFrameDelay::parameterUpdate(id, parameter);
    if (id == ParameterDelayTime || id == BuiltinParameter::ChannelsCreated)
        computeDelay();
}

void MIDIDelay::postDSPInfoChanged()
{
    MIDIFrameDelay::postDSPInfoChanged();
    // The delay is held in frames, so a new sample rate needs a new value even when the parameter
    // stays the same.
    computeDelay();
}

void MIDIDelay::computeDelay()
{
    const DSPInfo* dsp = getDSPInfo();
    if (!dsp)
        return;
    // Fractions of a frame are cut off: 1.5 ms at 44100 Hz is 66.15, which gives 66 frames. The
    // limit is applied while the value is still a double, because converting one beyond the int32
    // range is undefined.
    const double value = std::trunc(getParameterNumber(ParameterDelayTime) * dsp->sampleRate * 0.001);
    const double bounded = std::isfinite(value) ? std::clamp(value, 0.0, double(INT32_MAX)) : 0.0;
    frames.store(int32_t(bounded), std::memory_order_relaxed);
}

int64_t MIDIDelay::delayOf(const MIDIEvent&)
{
    return frames.load(std::memory_order_relaxed);
}

// --- MIDIBasicDelay ---

MIDIBasicDelay::MIDIBasicDelay()
{
    setTypeId("com.zentor.MIDIBasicDelay");
    setTypeName("MIDI Delay Basic");
    setName("MIDI Delay Basic");
    addAudioInputs(1);
    addMIDIInputs(1);
    addMIDIOutputs(1);
    setEditorKind(EditorKindNone);
    setCapabilityFlags(getCapabilityFlags() & ~(TrunelFlags::RandomizeMutate | TrunelFlags::Presets));
}

void MIDIBasicDelay::nameChannels()
{
    nameInput(0, "Delay time in samples");
}

int64_t MIDIBasicDelay::framesOfValue(float value)
{
    if (!std::isfinite(value) || value <= 0.0f)
        return 0;
    // The comparison comes before the conversion, so a huge float never reaches the integer cast.
    // Smaller values lose their fraction: 99.9 gives 99.
    if (double(value) >= double(kLongestDelay))
        return kLongestDelay;
    return int64_t(value);
}

int64_t MIDIBasicDelay::delayOf(const MIDIEvent& event)
{
    // The event's frame serves as an index into the audio input, so it is held inside the block:
    // in a block of 64, frame 70 reads sample 63.
    const int32_t last = int32_t(getDSPInfo()->blockSize) - 1;
    return framesOfValue(getSampleIn(0)[std::clamp(event.frame, 0, last)]);
}

// --- MIDISyncedDelay ---

MIDISyncedDelay::MIDISyncedDelay()
{
    setTypeId("com.zentor.MIDISyncedDelay");
    setTypeName("MIDI Synced Delay");
    setName("MIDI Synced Delay");
    addMIDIInputs(1);
    addMIDIOutputs(1);
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::FollowsSync);
    addNumber(ParameterDelayTime, "Delay time")
        .range(0.0, 1000.0)
        .step(0.01)
        .decimals(3)
        .unit("quarternotes");
    pending.reserve(kPendingRoom);
    report.watch(&pending.droppedCounter());
    report.watch(&held.droppedCounter());
    report.watch(&droppedOutput);
}

MIDISyncedDelay::~MIDISyncedDelay()
{
    report.detach();
}

void MIDISyncedDelay::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == ParameterDelayTime || id == BuiltinParameter::ChannelsCreated)
    {
        const double value = getParameterNumber(ParameterDelayTime);
        delay.store(std::isfinite(value) && value > 0.0 ? value : 0.0, std::memory_order_relaxed);
    }
}

void MIDISyncedDelay::initialize()
{
    getMIDIIn(0).reserve(kInputRoom);
    getMIDIOut(0).reserve(kOutputRoom);
    report.setName(getTypeName());
    report.attach(getContext());
}

void MIDISyncedDelay::postDSPInfoChanged()
{
    getMIDIIn(0).reserve(kInputRoom);
    getMIDIOut(0).reserve(kOutputRoom);
}

void MIDISyncedDelay::start()
{
    Trunel::start();
    pending.clear();
    held.clear();
    clock = 0.0;
}

void MIDISyncedDelay::process()
{
    const DSPInfo& dsp = *getDSPInfo();
    const uint32_t frames = dsp.blockSize;
    // Without a sync source these defaults stand: running, at two quarter notes per second.
    bool playing = true;
    bool stopEdge = false;
    double perSecond = 2.0;
    if (const TimePosition* transport = getSource() ? getPosition() : nullptr)
    {
        playing = transport->playing != 0;
        stopEdge = !playing && transport->changed != 0;
        perSecond = transport->tempo / 60.0;
    }
    // The length of this block in quarter notes, for example 0.02 for 10 ms at 120 bpm. An
    // unusable tempo counts as zero, which keeps NaN out of the clock for good.
    double g = dsp.blockSeconds * perSecond;
    if (!std::isfinite(g) || g < 0.0)
        g = 0.0;
    const double t0 = clock;
    clock = t0 + g;

    // Only new input depends on the source playing. The clock advances either way, so events that
    // already wait still come out at the source's tempo.
    if (playing)
    {
        const double wait = delay.load(std::memory_order_relaxed);
        for (const MIDIEvent& event : getMIDIIn(0))
            pending.insert(t0 + double(event.frame) / double(frames) * g + wait, event);
    }
    MIDIEventBuffer& out = getMIDIOut(0);
    // Held notes end at frame 0 before the due events are appended, so a note starting in this
    // block is not cut off by the release.
    if (stopEdge)
        held.releaseAll(out, 0, droppedOutput);

    const double end = t0 + g;
    const double last = double(frames) - 1.0;
    size_t due = 0;
    for (; due < pending.size() && pending[due].time < end; ++due)
    {
        const double d = pending[due].time;
        MIDIEvent event = pending[due].event;
        // An entry later than t0 and before end implies g above zero, so the division is defined.
        // Halfway through a block of 480 frames gives trunc(0.5 * 479), frame 239.
        event.frame = d > t0 ? int32_t(std::min(last, std::trunc((d - t0) / g * last))) : 0;
        // Only events that found room in the output are tracked, so the held notes match what was
        // really sent.
        if (appendWithinRoom(out, event, droppedOutput))
            held.track(event);
    }
    if (due > 0)
        pending.dropFront(due);
}

} // namespace zentor
