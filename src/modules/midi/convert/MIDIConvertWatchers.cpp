/*
 * Copies a MIDI stream from input to output and derives a signal, or extra releases, from what
 * goes by. The base class reserves the output's room whenever the module is initialized or the DSP
 * info changes, and a module that adds messages of its own overrides the amount. Three modules
 * copy the whole input in one go; the note closer feeds it through frame by frame, because its
 * releases must land between the events. The time and voice modules split the block into events
 * and spans, changing state on an event and writing it out on a span.
 */
#include "modules/midi/convert/MIDIConvertWatchers.h"

#include "engine_records/DSPInfo.h"
#include "foundation/MIDIEvent.h"
#include "foundation/TriggerSample.h"
#include "modules/midi/convert/MIDIConvertHelpers.h"

#include <algorithm>

namespace zentor
{

namespace
{

// Events a block passes through without the output growing: a whole input
// list.
constexpr size_t kPassRoom = Trunel::kMIDIInputRoom;

} // namespace

// --- MIDIWatcherBase ---

MIDIWatcherBase::MIDIWatcherBase()
{
    setCapabilityFlags(getCapabilityFlags() & ~(TrunelFlags::RandomizeMutate | TrunelFlags::Presets));
    setEditorKind(EditorKindNone);
}

// Virtual and called from initialize, not from the constructor, where the call would not reach a
// derived class's override.
size_t MIDIWatcherBase::outputRoom() const
{
    return kPassRoom;
}

void MIDIWatcherBase::initialize()
{
    Trunel::initialize();
    getMIDIOut(0).reserve(outputRoom());
}

void MIDIWatcherBase::postDSPInfoChanged()
{
    Trunel::postDSPInfoChanged();
    getMIDIOut(0).reserve(outputRoom());
}

void MIDIWatcherBase::passThrough()
{
    const MIDIEventBuffer& in = getMIDIIn(0);
    MIDIEventBuffer& out = getMIDIOut(0);
    out.insert(out.end(), in.begin(), in.end());
}

// --- MIDIActivity ---

MIDIActivity::MIDIActivity()
{
    setTypeName("MIDI Activity");
    setName("MIDI Activity");
    addMIDIInputs(1);
    addAudioOutputs(1);
    addMIDIOutputs(1);
}

void MIDIActivity::nameChannels()
{
    nameOutput(0, "MIDI Event trigger");
    nameOutput(1, "MIDI Passthrough");
}

void MIDIActivity::process()
{
    const int32_t frames = int32_t(getDSPInfo()->blockSize);
    float* out = getSampleOut(0);
    std::fill_n(out, frames, 0.0f);
    // An event whose frame lies outside the block gives no pulse, as the index would miss the
    // buffer, but it is still passed on. Several events on one frame share one pulse.
    for (const MIDIEvent& event : getMIDIIn(0))
        if (event.frame >= 0 && event.frame < frames)
            out[event.frame] = 1.0f;
    passThrough();
}

// --- MIDINoteCloser ---

MIDINoteCloser::MIDINoteCloser() : MIDINoteMonitor(true)
{
    setTypeName("MIDI Note Closer");
    setName("MIDI Note Closer");
    addAudioInputs(1);
    addMIDIInputs(1);
    addMIDIOutputs(1);
}

void MIDINoteCloser::nameChannels()
{
    nameInput(0, "Send Notes Off Trigger");
}

size_t MIDINoteCloser::outputRoom() const
{
    // The releases come on top of the input's events, so a full input list alone would not be room
    // enough.
    return kPassRoom + MIDINoteMonitor::kReleaseRoom;
}

// Merges the input with the releases in one pass, using a cursor that only moves forward; this
// relies on events sorted by frame. Each event is tracked as it is passed on, so a note that
// starts on the trigger's own frame is already known and gets released there.
void MIDINoteCloser::process()
{
    const int32_t frames = int32_t(getDSPInfo()->blockSize);
    const float* trigger = getSampleIn(0);
    const MIDIEventBuffer& in = getMIDIIn(0);
    MIDIEventBuffer& out = getMIDIOut(0);
    size_t next = 0;
    auto passUpTo = [&](int32_t frame)
    {
        for (; next < in.size() && in[next].frame <= frame; ++next)
        {
            trackEvent(in[next]);
            out.push_back(in[next]);
        }
    };
    // A trigger frame ends what sounds once that frame's own events passed.
    for (int32_t j = 0; j < frames; ++j)
    {
        passUpTo(j);
        // A value such as 1.7 fires too, since it truncates to 1, while 0.9 does not.
        if (isTriggerTruncatingToOne(trigger[j]) && !empty())
            releaseAll(out, j);
    }
    // Events stamped past the block's last frame were not reached by the loop; without this call
    // they would be lost.
    passUpTo(INT32_MAX);
}

// --- MIDITimeDelta ---

MIDITimeDelta::MIDITimeDelta()
{
    setTypeName("Time Delta");
    setName("Time Delta");
    addMIDIInputs(1);
    addAudioOutputs(1);
    addMIDIOutputs(1);
    slices.reserve(kConverterSliceRoom);
}

void MIDITimeDelta::nameChannels()
{
    nameOutput(0, "Time in samples between last 2 events");
    nameOutput(1, "MIDI Passthrough");
}

// Returns to the state before any event, so the time spent stopped never shows up as a delta.
void MIDITimeDelta::restart()
{
    waitingForFirst = true;
    framesSinceEvent = 0;
    lastDelta = 0;
}

void MIDITimeDelta::start()
{
    Trunel::start();
    restart();
}

void MIDITimeDelta::stop()
{
    Trunel::stop();
    restart();
}

// With events at frames 100 and 350 of a 512-frame block, the first only starts the count, the
// span between adds 250, and the second makes 250 the output. The other 162 frames carry over, so
// an event at frame 38 of the next block gives 200. Two events on one frame give 0.
void MIDITimeDelta::process()
{
    passThrough();
    float* out = getSampleOut(0);
    walkEventsAndSpans(
        getMIDIIn(0), slices, getDSPInfo()->blockSize,
        [this](const MIDIEvent& event)
        {
            if (statusKind(event) == MIDIStatus::System)
                return;
            if (waitingForFirst)
                waitingForFirst = false;
            else
            {
                lastDelta = framesSinceEvent;
                framesSinceEvent = 0;
            }
        },
        [&](uint32_t from, uint32_t count)
        {
            if (!waitingForFirst)
                framesSinceEvent += count;
            // A float holds whole numbers exactly up to 16777216; longer gaps come out rounded.
            std::fill_n(out + from, count, float(lastDelta));
        });
}

// --- MIDIVoiceCounter ---

MIDIVoiceCounter::MIDIVoiceCounter() : voiceSets(true, kVoiceRoom)
{
    setTypeName("Voice Counter");
    setName("Voice Counter");
    addMIDIInputs(1);
    addAudioOutputs(1);
    addMIDIOutputs(1);
    slices.reserve(kConverterSliceRoom);
}

void MIDIVoiceCounter::nameChannels()
{
    nameOutput(0, "Current number of voices");
    nameOutput(1, "MIDI Passthrough");
}

void MIDIVoiceCounter::process()
{
    passThrough();
    float* out = getSampleOut(0);
    walkEventsAndSpans(
        getMIDIIn(0), slices, getDSPInfo()->blockSize,
        [this](const MIDIEvent& event)
        {
            const int kind = statusKind(event);
            if (kind == MIDIStatus::NoteOn || kind == MIDIStatus::NoteOff)
                voiceSets.trackEvent(event);
            else if (kind == MIDIStatus::ControlChange &&
                     ((event.data1 & 0x7F) == 123 || (event.data1 & 0x7F) == 120))
                voiceSets.clearChannel(event.status & 0x0F);
            else
                return;
            // Read from the set instead of being counted up and down, so the number cannot drift
            // away from the notes that are tracked.
            voiceCount = int32_t(voiceSets.size());
        },
        [&](uint32_t from, uint32_t count) { std::fill_n(out + from, count, float(voiceCount)); });
}

} // namespace zentor
