/*
 * Turns played notes into fading echoes and merges both into one output queue in frame order. A
 * note-on goes to the pending queue and maps a voice; its note-off measures how long the key was
 * held and links four step records into a loop. In a busy span advanceSteps lets each mapped voice
 * play the steps that fall due into pending, sorts pending, moves it to output under the mono
 * rules and then removes the voices that ended. Countdowns are too high by the frames in elapsed,
 * so settle runs before they are used, and updateQuiet after voices or queues change.
 */
#include "modules/sequencers/EchoEngine.h"

#include <algorithm>
#include <cstring>

namespace zentor
{

namespace
{

// Comparing bits tells 0.0 from -0.0 and finds a NaN equal to itself; comparing the floats does
// neither.
uint32_t bitsOf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

bool keyBefore(int32_t note, float extra, const EchoVoice& voice)
{
    return note < voice.note || (note == voice.note && extra < voice.extra);
}

} // namespace

// Members are initialised in the order the class declares them, so storage and the two counters
// must stay declared before the rings and sorted, which refer to them.
EchoEngine::EchoEngine()
    : storage(makeInRoom<Storage>()), output(outputCount, storage->ringEvents),
      pending(pendingCount, storage->ringEvents + 1), sorted(storage->sorted)
{
    releases.reserve(kEchoVoiceNotes);
    // Free indices as stacks, the lowest on top: a freed slot is the next
    // taken, so a few notes at a time keep to a few slots.
    for (int32_t i = 0; i < kEventRecords; ++i)
        freeRecordEntry(i) = uint16_t(kEventRecords - 1 - i);
    freeRecordCount = kEventRecords;
    for (int32_t i = 0; i < kPatterns; ++i)
        freePatternEntry(i) = uint8_t(kPatterns - 1 - i);
    freePatternCount = kPatterns;
    for (int32_t i = 0; i < kVoices; ++i)
        freeVoiceEntry(i) = uint8_t(kVoices - 1 - i);
    freeVoiceCount = kVoices;
}

// A full ring keeps what already waits: the new event is the one lost, and dropped counts it.
[[gnu::always_inline]] inline bool EchoEngine::push(Ring& ring, const EchoEvent& event)
{
    if (ring.count >= kRingSize)
    {
        ++dropped;
        return false;
    }
    ring.at(ring.writeIndex) = event;
    ring.writeIndex = (ring.writeIndex + 1) % kRingSize;
    ++ring.count;
    return true;
}

// The slot counts as queued at once and still holds an older event, so the caller must overwrite
// all of it before the ring is read.
[[gnu::always_inline]] inline EchoEvent* EchoEngine::pushSlot(Ring& ring)
{
    if (ring.count >= kRingSize)
    {
        ++dropped;
        return nullptr;
    }
    EchoEvent* slot = &ring.at(ring.writeIndex);
    ring.writeIndex = (ring.writeIndex + 1) % kRingSize;
    ++ring.count;
    return slot;
}

[[gnu::always_inline]] inline bool EchoEngine::pop(Ring& ring, EchoEvent& event)
{
    if (ring.count == 0)
        return false;
    event = ring.at(ring.readIndex);
    ring.readIndex = (ring.readIndex + 1) % kRingSize;
    // An empty ring starts again at its first events, which stay in cache.
    if (--ring.count == 0)
        ring.readIndex = ring.writeIndex = 0;
    return true;
}

[[gnu::always_inline]] inline EchoEvent* EchoEngine::takeRecord()
{
    if (freeRecordCount == 0)
        return nullptr;
    EchoEvent& record = storage->records[freeRecordEntry(--freeRecordCount)];
    record.note = 0;
    return &record;
}

// The record must come from storage->records, since its index is the pointer difference, and must
// be handed back once: a second time would put the index on the stack twice and let two patterns
// share it.
[[gnu::always_inline]] inline void EchoEngine::freeRecord(EchoEvent* record)
{
    *record = EchoEvent();
    freeRecordEntry(freeRecordCount++) = uint16_t(record - storage->records);
}

[[gnu::always_inline]] inline EchoPattern* EchoEngine::takePattern()
{
    if (freePatternCount == 0)
        return nullptr;
    EchoPattern& pattern = storage->patterns[freePatternEntry(--freePatternCount)];
    pattern.free = false;
    pattern.count = 0;
    return &pattern;
}

[[gnu::always_inline]] inline void EchoEngine::releasePattern(EchoPattern* pattern)
{
    pattern->free = true;
    freePatternEntry(freePatternCount++) = uint8_t(pattern - storage->patterns);
}

[[gnu::always_inline]] inline EchoVoice* EchoEngine::takeVoice()
{
    if (freeVoiceCount == 0)
        return nullptr;
    EchoVoice& voice = storage->voices[freeVoiceEntry(--freeVoiceCount)];
    voice.free = false;
    return &voice;
}

void EchoEngine::freePattern(EchoVoice& voice)
{
    if (!voice.pattern)
        return;
    for (int32_t i = 0; i < voice.pattern->count; ++i)
        freeRecord(voice.pattern->steps[i]);
    voice.pattern->count = 0;
    releasePattern(voice.pattern);
    voice.pattern = nullptr;
    voice.current = nullptr;
}

// Clears note and extra, the key the map is sorted by, so a caller also takes the voice out of the
// map before the next search; setMonoMode empties the whole map instead.
void EchoEngine::freeVoice(EchoVoice& voice)
{
    freePattern(voice);
    voice.monitor.clear();
    voice.heldStatus = 0;
    voice.note = 0;
    voice.level = 0.0f;
    voice.extra = 0.0f;
    voice.countdown = 0.0;
    setStep(voice, -1);
    // The flag keeps a voice that is already free from putting its index on the stack a second
    // time.
    if (!voice.free)
        freeVoiceEntry(freeVoiceCount++) = uint8_t(&voice - storage->voices);
    voice.free = true;
}

// Binary search for the first voice not below the key, so the map must be sorted. With notes 60,
// 64, 67 and equal extras, a search for 64 ends at position 1 and finds it; one for 62 also ends
// at 1, sees 64 there and gives -1.
int32_t EchoEngine::findVoice(int32_t note, float extra) const
{
    int32_t low = 0;
    int32_t high = mapped;
    while (low < high)
    {
        const int32_t middle = (low + high) / 2;
        const EchoVoice& voice = *storage->map[middle];
        if (voice.note < note || (voice.note == note && voice.extra < extra))
            low = middle + 1;
        else
            high = middle;
    }
    if (low < mapped && storage->map[low]->note == note && storage->map[low]->extra == extra)
        return low;
    return -1;
}

// Expects a key that is not in the map, which startVoice ensures by removing the old voice first.
// The map cannot overflow: it has kVoices places, and each voice comes from takeVoice.
void EchoEngine::mapVoice(EchoVoice* voice)
{
    int32_t position = mapped;
    for (int32_t i = 0; i < mapped; ++i)
        if (keyBefore(voice->note, voice->extra, *storage->map[i]))
        {
            position = i;
            break;
        }
    for (int32_t i = mapped; i > position; --i)
        storage->map[i] = storage->map[i - 1];
    storage->map[position] = voice;
    ++mapped;
    firstVoice = storage->map[0];
}

// The emptied last place becomes null, so firstVoice turns null when the last voice leaves. The
// voice itself is not freed here.
void EchoEngine::unmapAt(int32_t position)
{
    for (int32_t i = position; i + 1 < mapped; ++i)
        storage->map[i] = storage->map[i + 1];
    --mapped;
    storage->map[mapped] = nullptr;
    firstVoice = storage->map[0];
}

void EchoEngine::flushHeld(EchoVoice& voice)
{
    if (voice.heldStatus == 0)
        return;
    voice.monitor.noteEvent(voice.heldStatus, voice.heldNote, voice.heldVelocity, voice.heldExtra, 0);
    voice.heldStatus = 0;
}

// For one note and extra the newer event simply replaces the waiting one: on, off, on for note 60
// reaches the monitor as a single note-on.
[[gnu::always_inline]] inline void EchoEngine::trackEcho(EchoVoice& voice, int32_t status, int32_t note,
                                                         int32_t velocity, float extra)
{
    // Only note-ons and note-offs change the monitor.
    const uint8_t byte = uint8_t(status);
    if (byte != MIDIStatus::NoteOn && byte != MIDIStatus::NoteOff)
        return;
    // Another key, or the same extra in other bits (the monitor keeps the
    // first it was given): the waiting event goes first.
    if (voice.heldStatus != 0 &&
        (uint8_t(note) != voice.heldNote || bitsOf(extra) != bitsOf(voice.heldExtra)))
        flushHeld(voice);
    voice.heldStatus = uint8_t(status);
    voice.heldNote = uint8_t(note);
    voice.heldVelocity = uint8_t(velocity);
    voice.heldExtra = extra;
}

// The waiting event goes to the monitor first, or a note started by it would get no note-off. The
// note-offs are marked as echoes, so in mono mode they cannot end a played note.
void EchoEngine::releaseSounding(EchoVoice& voice, int32_t frame)
{
    flushHeld(voice);
    if (voice.monitor.empty())
        return;
    releases.clear();
    voice.monitor.releaseAll(releases, frame);
    for (const MIDIEvent& release : releases)
    {
        EchoEvent off;
        off.note = release.data1;
        off.velocity = 0.0f;
        off.status = 128;
        off.channel = 0;
        off.frame = frame;
        off.echo = 1;
        push(pending, off);
    }
}

// Must run before a countdown is set or read: a voice added earlier would also lose frames that
// passed before it began. A countdown of 1000 after three quiet spans of 256 becomes 232; held
// voices go below zero.
[[gnu::always_inline]] inline void EchoEngine::settle()
{
    if (elapsed == 0.0)
        return;
    // Each quiet span took whole frames off countdowns that stayed at or
    // above them, so one subtraction gives what one a span gave.
    for (int32_t i = 0; i < mapped; ++i)
        storage->map[i]->countdown -= elapsed;
    // The least of them loses the same, bit for bit.
    nextDue -= elapsed;
    elapsed = 0.0;
}

// Held voices (step -1) do not count, since no step of theirs can fall due. With none stepping the
// result stays infinite and spans of any length only count.
[[gnu::always_inline]] inline void EchoEngine::findNextDue()
{
    nextDue = std::numeric_limits<double>::infinity();
    for (int32_t i = 0; i < mapped; ++i)
        if (storage->map[i]->step != -1 && storage->map[i]->countdown < nextDue)
            nextDue = storage->map[i]->countdown;
}

// The voices' note-offs wait in pending for the next span. A note left in monoRecord is not
// touched here; updateQuiet sees it, or justSwitched, and makes the next span a busy one, which
// ends it.
void EchoEngine::setMonoMode(bool on)
{
    if (on == mono)
        return;
    settle();
    for (int32_t i = 0; i < mapped; ++i)
    {
        releaseSounding(*storage->map[i], int32_t(framePosition));
        freeVoice(*storage->map[i]);
        storage->map[i] = nullptr;
    }
    mapped = 0;
    firstVoice = nullptr;
    nextDue = std::numeric_limits<double>::infinity();
    mono = on;
    if (on)
        justSwitched = true;
    updateQuiet();
}

// Step times are kept in beats, so a new tempo applies from the next wait on; a countdown already
// running keeps its frames.
void EchoEngine::setTempo(double bpm)
{
    tempo = std::min(500.0, std::max(10.0, bpm));
    framesPerBeat = 60.0 / tempo * sampleRate;
}

void EchoEngine::startVoice(int32_t note, float velocity, float extra, int32_t frame, int32_t channel)
{
    settle();
    const int32_t existing = findVoice(note, extra);
    if (existing >= 0)
    {
        EchoVoice& old = *storage->map[existing];
        // Queued before the new note-on: at equal frames sortPending keeps the order of events of
        // different status, so the old echo ends before the note sounds again.
        releaseSounding(old, frame);
        unmapAt(existing);
        freeVoice(old);
        findNextDue();
    }
    EchoEvent played;
    played.note = note;
    played.status = 144;
    played.frame = frame;
    played.velocity = velocity;
    played.channel = int16_t(channel);
    push(pending, played);
    EchoVoice* voice = takeVoice();
    if (!voice)
    {
        ++unechoed;
        return;
    }
    voice->note = note;
    voice->level = velocity;
    voice->extra = extra;
    // Falls by each frame that passes while the key is held, so at release its distance below the
    // release frame is the length of the hold.
    voice->countdown = frame;
    setStep(*voice, -1);
    mapVoice(voice);
}

bool EchoEngine::releaseVoice(int32_t note, float extra, int32_t frame, int32_t channel)
{
    settle();
    // In mono mode the key of a note other than the one in monoRecord ends its voice without an
    // echo and queues no note-off.
    if (mono && note != monoRecord.note)
    {
        const int32_t at = findVoice(note, extra);
        if (at >= 0)
        {
            EchoVoice& voice = *storage->map[at];
            unmapAt(at);
            freeVoice(voice);
            findNextDue();
        }
        return false;
    }
    EchoEvent played;
    played.note = note;
    played.status = 128;
    played.frame = frame;
    played.channel = int16_t(channel);
    push(pending, played);

    const int32_t at = findVoice(note, extra);
    if (at < 0 || storage->map[at]->step != -1)
        return false;
    EchoVoice& voice = *storage->map[at];

    double lead = 0.0;
    // Zero or below: minus the frames held. Above zero the release lies before the note's own
    // start; the hold then counts as zero and the difference delays the first echo.
    const double y = voice.countdown - frame;
    if (y > 0.0)
    {
        lead = y;
        voice.countdown = 0.0;
    }
    else
        voice.countdown = y;
    const double d = duration;
    // The hold in beats. At 120 bpm and 48000 Hz a beat is 24000 frames, so 6000 frames held give
    // 0.25.
    const double hold = -voice.countdown * tempo / 60.0 / sampleRate;
    const double w = d * 0.5 * swing;
    const double framesPerBeat = 60.0 / tempo * sampleRate;

    double times[4];
    // Held longer than the echo distance: the first echo starts at the release, and each echo
    // lasts until the next begins, with no gap.
    if (hold > d)
    {
        times[0] = d - w;
        times[1] = 0.0;
        times[2] = d + w;
        times[3] = 0.0;
        voice.countdown = frame + lead;
    }
    else
    {
        // The two halves last d - w and d + w, so swing moves every second echo and leaves the
        // loop at 2d. With d 0.5, hold 0.25 and w 0.125 the times are 0.25, 0.125, 0.25, 0.375.
        // The part w comes off the gap, or off the note when the gap is too short for it.
        const double gap = d - hold;
        if (w > gap)
        {
            times[0] = hold - w;
            times[1] = gap;
        }
        else
        {
            times[0] = hold;
            times[1] = gap - w;
        }
        times[2] = hold;
        times[3] = gap + w;
        if (w > 0.0)
            lead += framesPerBeat * w;
        // The first echo comes d beats after the note began, plus w with swing. In the example
        // above that is 6000 + 3000 frames after the release.
        voice.countdown = framesPerBeat * (d - hold) + frame + lead;
    }

    // Set before the records are taken: if that fails, the voice has a step index but no current
    // step, and voiceStep ends it once its countdown runs out.
    voice.step = 0;
    EchoPattern* pattern = takePattern();
    EchoEvent* steps[4] = {};
    bool complete = pattern != nullptr;
    for (int i = 0; i < 4 && complete; ++i)
        complete = (steps[i] = takeRecord()) != nullptr;
    if (!complete)
    {
        // No room for the pattern: the note ends without an echo.
        for (EchoEvent* step : steps)
            if (step)
                freeRecord(step);
        if (pattern)
            releasePattern(pattern);
        ++unechoed;
        findNextDue();
        return true;
    }
    for (int i = 0; i < 4; ++i)
    {
        EchoEvent& step = *steps[i];
        step = EchoEvent();
        step.note = 60;
        step.echo = 1;
        step.status = i % 2 == 0 ? 144 : 128;
        step.velocity = i % 2 == 0 ? voice.level : 0.0f;
        step.time = times[i];
        step.next = uint16_t(steps[(i + 1) % 4] - storage->records);
        pattern->steps[i] = &step;
    }
    pattern->count = 4;
    voice.pattern = pattern;
    setStep(voice, 0);
    findNextDue();
    return true;
}

[[gnu::always_inline]] inline void EchoEngine::setStep(EchoVoice& voice, int32_t index)
{
    voice.step = index;
    const EchoPattern* pattern = voice.pattern;
    voice.current = pattern && index >= 0 && index < pattern->count ? pattern->steps[index] : nullptr;
}

// Frames to wait after the current step; a note's length below one frame
// counts as one frame, so a span takes at most two steps a frame.
[[gnu::always_inline]] inline double EchoEngine::waitOf(const EchoVoice& voice) const
{
    const EchoEvent* step = currentStep(voice);
    if (!step)
        return 0.0;
    const double wait = std::max(0.0, framesPerBeat * step->time);
    return step->status == 144 ? std::max(1.0, wait) : wait;
}

// The voice stays in the map, because advanceSteps is still walking it and a removal would shift
// the entries. Its key is noted, and advanceSteps removes it after the pass.
void EchoEngine::endVoice(EchoVoice& voice)
{
    setStep(voice, 0);
    releaseSounding(voice, int32_t(framePosition));
    if (finishedCount < kRingSize)
        storage->finished[finishedCount++] = {voice.note, voice.extra};
}

[[gnu::always_inline]] inline bool EchoEngine::voiceStep(EchoVoice& voice)
{
    EchoEvent* step = currentStep(voice);
    if (step && step->status == 144)
    {
        // The first echo loses the decay too. Level 0.8 with decay 0.3 gives echoes at 0.5 and
        // 0.2, then ends, as -0.1 is below zero; a level of exactly 0 still plays.
        const float level = float(voice.level - decay);
        if (level < 0.0f)
            step = nullptr;
        else
            voice.level = level;
    }
    if (!step)
    {
        endVoice(voice);
        return false;
    }
    if (step->status == 144)
        step->velocity = voice.level;
    // The next step through the record's link (the pattern holds four).
    voice.step = voice.step + 1 >= EchoPattern::kRoom ? 0 : voice.step + 1;
    voice.current = &storage->records[step->next];
    // Step notes below 128 are offsets from 60, so the 60 that releaseVoice writes gives the
    // voice's own note; from 128 on the low seven bits are the note itself.
    const int32_t note = step->note >= 128 ? (step->note & 0x7F) : step->note - 60 + voice.note;
    trackEcho(voice, step->status, note, int(step->velocity * 127.0f + 0.5f), step->extra);
    // Written where it waits, field by field, rather than copied there.
    if (EchoEvent* event = pushSlot(pending))
    {
        *event = *step;
        event->note = note;
        // The conversion cuts off the fraction, so the small addition keeps a sum such as
        // 99.9999999 from landing a frame early.
        event->frame = int32_t(framePosition + voice.countdown + 1e-6);
        event->channel = 0;
    }
    return outputCount < kRingSize;
}

void EchoEngine::sortPending()
{
    const uint32_t count = pendingCount;
    if (count < 2)
        return;
    for (uint32_t i = 0; i < count; ++i)
        pop(pending, sorted[i]);
    // Events of different status at one frame count as equal, so a louder note-on never passes a
    // note-off queued between. This is no consistent order for std::sort; the insertion sort below
    // compares neighbours only and keeps ties as they came. Played notes go before echoes and loud
    // before quiet, so in mono mode the loudest echo is met first.
    const auto goesBefore = [](const EchoEvent& a, const EchoEvent& b)
    {
        if (a.frame != b.frame)
            return a.frame < b.frame;
        if (a.status != b.status)
            return false;
        if (a.echo != b.echo)
            return a.echo < b.echo;
        return a.velocity > b.velocity;
    };
    for (uint32_t i = 1; i < count; ++i)
    {
        const EchoEvent moving = sorted[i];
        uint32_t j = i;
        while (j > 0 && goesBefore(moving, sorted[j - 1]))
        {
            sorted[j] = sorted[j - 1];
            --j;
        }
        sorted[j] = moving;
    }
    for (uint32_t i = 0; i < count; ++i)
        push(pending, sorted[i]);
}

[[gnu::always_inline]] inline void EchoEngine::emit(const EchoEvent& event)
{
    push(output, event);
}

void EchoEngine::emitOff(const EchoEvent& event, int32_t frame)
{
    EchoEvent off = event;
    off.status = 128;
    off.frame = frame;
    push(output, off);
}

// The newest queued event's frame, so that a note-off added behind it does not carry an earlier
// one.
int32_t EchoEngine::lastFrame() const
{
    if (outputCount == 0)
        return int32_t(framePosition);
    return output.at((output.writeIndex + kRingSize - 1) % kRingSize).frame;
}

// In mono mode monoRecord holds the sounding note. A played event always takes over, an echo never
// interrupts a played note, and among echoes only a louder one replaces the sounding one.
void EchoEngine::moveToOutput()
{
    // Read in place: only the output queue is written meanwhile.
    for (; pendingCount > 0; --pendingCount, pending.readIndex = (pending.readIndex + 1) % kRingSize)
    {
        const EchoEvent& p = pending.at(pending.readIndex);
        if (!mono)
        {
            if (p.status == 144 || p.status == 128)
                emit(p);
            continue;
        }
        EchoEvent& c = monoRecord;
        if (justSwitched && !c.isFree())
        {
            emitOff(c, lastFrame());
            c = EchoEvent();
        }
        if (c.isFree())
        {
            if (p.status == 144)
            {
                emit(p);
                c = p;
            }
            else if (justSwitched)
                emit(p);
            continue;
        }
        if (!p.echo)
        {
            // A different note is ended at the frame the new one starts; the same note starts
            // again with no note-off between.
            if (p.note != c.note)
                emitOff(c, p.frame);
            emit(p);
            c = p;
            if (p.status == 128)
                c = EchoEvent();
            continue;
        }
        if (!c.echo)
            continue;
        if (p.status == 128)
        {
            if (p.note == c.note)
            {
                emit(p);
                c = EchoEvent();
            }
            continue;
        }
        if (c.velocity >= p.velocity)
            continue;
        if (p.note != c.note)
            emitOff(c, p.frame);
        emit(p);
        c = p;
    }
    // An empty ring starts again at its first events, which stay in cache.
    pending.readIndex = pending.writeIndex = 0;
}

[[gnu::always_inline]] inline void EchoEngine::advanceVoice(EchoVoice& voice, uint32_t frames)
{
    if (voice.step == -1)
    {
        voice.countdown -= frames;
        return;
    }
    if (voice.countdown != 0.0 && !(voice.countdown < frames))
    {
        voice.countdown -= frames;
        return;
    }
    // Read before voiceStep, which moves the voice on to the following step.
    double wait = waitOf(voice);
    if (!voiceStep(voice))
        return;
    const double start = framePosition;
    double remaining = frames;
    bool stopped = false;
    // Plays each further step due in this span. With 512 frames, countdown 100 and wait 200,
    // events fall at 100 and 300, leaving 212 frames; a next wait of 6000 then leaves a countdown
    // of 5788.
    while (wait < remaining - voice.countdown)
    {
        framePosition += voice.countdown + wait;
        remaining -= voice.countdown + wait;
        voice.countdown = 0.0;
        wait = waitOf(voice);
        if (!voiceStep(voice))
        {
            stopped = true;
            break;
        }
    }
    framePosition = start;
    if (!stopped)
        voice.countdown = wait - (remaining - voice.countdown);
}

void EchoEngine::advanceSteps(uint32_t frames, uint32_t startFrame, uint32_t blockSize)
{
    // One pass: each voice loses the quiet frames (as settle takes them),
    // steps, and counts towards the next due unless it ended (findNextDue
    // after the ended ones leave the map).
    prefetchFirst();
    const double quiet = elapsed;
    elapsed = 0.0;
    framePosition = startFrame;
    double due = std::numeric_limits<double>::infinity();
    for (int32_t i = 0; i < mapped; ++i)
    {
        EchoVoice& voice = i == 0 ? *firstVoice : *storage->map[i];
        voice.countdown -= quiet;
        // endVoice leaves the step at 0, so only the grown count shows that this voice ended and
        // must not set the next due.
        const uint32_t ended = finishedCount;
        advanceVoice(voice, frames);
        if (voice.step != -1 && finishedCount == ended && voice.countdown < due)
            due = voice.countdown;
    }

    if (pendingCount > 1)
        sortPending();
    moveToOutput();
    justSwitched = false;
    // Without voices nothing would end the mono note. If the last voice leaves in the loop below,
    // updateQuiet forces another busy span, which sends this note-off.
    if (mapped == 0 && !monoRecord.isFree())
    {
        emitOff(monoRecord, lastFrame());
        monoRecord = EchoEvent();
    }

    // Finished voices are looked up by key, since each removal shifts the positions behind it.
    for (uint32_t k = 0; k < finishedCount; ++k)
    {
        const int32_t at = findVoice(storage->finished[k].note, storage->finished[k].extra);
        if (at < 0)
            continue;
        EchoVoice& voice = *storage->map[at];
        releaseSounding(voice, int32_t(framePosition));
        unmapAt(at);
        freeVoice(voice);
    }
    finishedCount = 0;
    nextDue = due;
    // Releases of finished voices go out with the next span.
    updateQuiet();

    framePosition = double(startFrame) + frames;
    if (framePosition >= blockSize)
        framePosition -= blockSize;
}

} // namespace zentor
