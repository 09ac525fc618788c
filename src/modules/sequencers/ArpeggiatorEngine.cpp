/*
 * Keeps the held notes as an ordered list and walks a cursor along it, alternating note-ons and
 * note-offs. Notes and their octave copies enter through noteOn and insert; advanceSteps runs down
 * the countdown and lets runSteps take the steps that fall due, whose events pass through queue.
 * The sounding id and the step state are shared by the steps, the releases and the timing, so they
 * must change together. After a step, nextInterval has to be asked for the new interval, because
 * it reads the state that step has just set.
 */
#include "modules/sequencers/ArpeggiatorEngine.h"

#include "foundation/Random.h"

#include <algorithm>
#include <ctime>

namespace zentor
{

namespace
{

// Modes that begin upward keep the list lowest first, those that begin downward highest first;
// as-played and random satisfy neither test and fall back to arrival order.
bool sortsAscending(int32_t mode)
{
    return mode == ArpeggiatorEngine::ModeUp || mode == ArpeggiatorEngine::ModeUpDownExclusive ||
           mode == ArpeggiatorEngine::ModeUpDownInclusive;
}

bool sortsDescending(int32_t mode)
{
    return mode == ArpeggiatorEngine::ModeDown || mode == ArpeggiatorEngine::ModeDownUpExclusive ||
           mode == ArpeggiatorEngine::ModeDownUpInclusive;
}

} // namespace

ArpeggiatorEngine::ArpeggiatorEngine()
    : storage(makeInRoom<Storage>()), list(storage->list), events(storage->events), pool(storage->pool)
{
    seedRandomInt15(uint32_t(std::time(nullptr)));
}

void ArpeggiatorEngine::setEnabled(bool on)
{
    if (on)
    {
        disabled = false;
        return;
    }
    if (!disabled)
        allNotesOff();
    disabled = true;
}

// Searches round the pool from just past the last record given out, and returns null when all 512
// are in use. The record still counts as free until the caller gives it a note.
ArpNote* ArpeggiatorEngine::allocate()
{
    for (int32_t probe = 0; probe < kPoolSize; ++probe)
    {
        const uint32_t at = (poolCursor + uint32_t(probe)) % uint32_t(kPoolSize);
        if (pool[at].isFree())
        {
            poolCursor = (at + 1) % uint32_t(kPoolSize);
            return &pool[at];
        }
    }
    return nullptr;
}

// The default note value is what marks a record free. Callers take a listed record off the list
// first, and copy whatever they still need from it.
void ArpeggiatorEngine::release(ArpNote* record)
{
    *record = ArpNote();
}

// Whether a new record goes before b under the insertion rule of the mode.
bool ArpeggiatorEngine::before(const ArpNote& a, const ArpNote& b, int32_t mode) const
{
    // The octave copy index ranks before the pitch. The comparison is strict, so a record with
    // equal octave and note goes behind the one already listed.
    if (sortsAscending(mode))
        return b.octaveIndex() > a.octaveIndex() || (b.octaveIndex() == a.octaveIndex() && b.note > a.note);
    if (sortsDescending(mode))
        return b.octaveIndex() < a.octaveIndex() || (b.octaveIndex() == a.octaveIndex() && b.note < a.note);
    // The copy index sits in the top bits of the id, so all first copies follow all played notes:
    // ids 0 and 1, then 16777216 and 16777217.
    return b.id > a.id;
}

// Takes over the record: it is either listed or, with an invalid mode or a full list, freed again.
// Callers must not rely on its contents afterwards.
void ArpeggiatorEngine::insert(ArpNote* record)
{
    if (arpMode < 0 || arpMode > ModeRandomInclusive || held >= kPoolSize)
    {
        release(record);
        return;
    }
    int32_t position = held;
    for (int32_t i = 0; i < held; ++i)
        if (before(*record, *list[i], arpMode))
        {
            position = i;
            break;
        }
    for (int32_t i = held; i > position; --i)
        list[i] = list[i - 1];
    list[position] = record;
    ++held;
    // The cursor follows its record when something is inserted ahead of it. With 60, 64, 67 and
    // the cursor on 64, adding 50 moves it from 1 to 2; adding 62 leaves it at 1, so 62 plays
    // next.
    if (position < currentIndex)
        ++currentIndex;
    else if (position == held - 1 && held == 2 && singleNote)
    {
        // A lone note leaves the cursor wrapped to 0, which would repeat it. In as-played and
        // random modes the second note, appended at 1, is therefore made the next one.
        if (!sortsAscending(arpMode) && !sortsDescending(arpMode))
            currentIndex = 1;
        else if (playMode == PlayLooped)
            currentIndex = oneNoteRepeat ? 1 : std::min(currentIndex, 1);
    }
}

// Closes the hole in the list but neither frees the record nor moves the cursor; both are left to
// the caller.
void ArpeggiatorEngine::removeAt(int32_t position)
{
    for (int32_t i = position; i + 1 < held; ++i)
        list[i] = list[i + 1];
    --held;
    list[held] = nullptr;
}

int32_t ArpeggiatorEngine::findId(uint32_t id) const
{
    for (int32_t i = 0; i < held; ++i)
        if (list[i]->id == id)
            return i;
    return -1;
}

const ArpNote* ArpeggiatorEngine::soundingRecord() const
{
    // Records in use are listed and their ids differ, and a record let go
    // is free: a hint with the sounding id is the one a search finds.
    if (soundingHint && !soundingHint->isFree() && soundingHint->id == soundingId)
        return soundingHint;
    const int32_t i = findId(soundingId);
    return i >= 0 ? list[i] : nullptr;
}

void ArpeggiatorEngine::resetWhenEmpty()
{
    // Arrival numbers may restart here because no listed record carries one any more.
    nextId = 0;
    stepState = 0;
    soundingId = kNoSound;
    singleNote = false;
}

// Lets one record go and returns its note, or -1 if the id is not listed. A sounding record is
// merely marked, and the step that queues its note-off removes it; other records leave at once.
int32_t ArpeggiatorEngine::releaseById(uint32_t id)
{
    const int32_t i = findId(id);
    if (i < 0)
        return -1;
    ArpNote* record = list[i];
    const int32_t note = record->note;
    // The sounding note stays listed until its note-off, let go once or
    // twice (its key, then a lowered range).
    if (id == soundingId && (stepState == 2 || record->released))
    {
        record->released = 1;
        // Leaving state 2 also ends a lone sustained note, which advanceSteps would otherwise
        // skip. The zero countdown makes its note-off due in the next span.
        stepState = 1;
        if (held == 1)
            countdown = 0.0;
    }
    else
    {
        if (i == currentIndex && held == 1)
            currentIndex = -1;
        // Of three notes with the cursor at 2, removing the first moves it to 1; removing the
        // third, under the cursor, wraps it to 0.
        if (currentIndex > i)
            --currentIndex;
        else if (currentIndex == held - 1)
            currentIndex = 0;
        removeAt(i);
        release(record);
        if (held == 0)
            singleNote = false;
    }
    // What remains is just waiting for its note-off, so neither the rest of the step nor a gap is
    // worth counting.
    if (held == 1 && list[0]->released)
    {
        storedGap = 0.0;
        countdown = 0.0;
    }
    if (held == 0)
    {
        resetWhenEmpty();
        countdown = 0.0;
    }
    return note;
}

// Drops a record without queuing an event; the calling step deals with the note-off. The cursor
// may end up one past the list, which pickNextNote clamps.
void ArpeggiatorEngine::removeSilently(uint32_t id)
{
    const int32_t i = findId(id);
    if (i < 0)
        return;
    ArpNote* record = list[i];
    removeAt(i);
    release(record);
    if (currentIndex == i && held == 0)
        currentIndex = -1;
    else if (currentIndex > i)
        --currentIndex;
    if (held == 0)
        resetWhenEmpty();
}

void ArpeggiatorEngine::setMode(int32_t mode)
{
    // insert relies on the list being ordered by the current mode, so a change of mode sorts it
    // again. The random modes skip this, as the order doesn't matter to them. The cursor keeps its
    // position, not its record.
    if (sortsAscending(mode) || sortsDescending(mode) || mode == ModeAsPlayed)
    {
        // Insertion sort: stable, in place.
        for (int32_t i = 1; i < held; ++i)
        {
            ArpNote* record = list[i];
            int32_t j = i;
            const auto after = [&](const ArpNote& a, const ArpNote& b)
            {
                if (sortsAscending(mode))
                    return a.octaveIndex() > b.octaveIndex() ||
                           (a.octaveIndex() == b.octaveIndex() && a.note > b.note);
                if (sortsDescending(mode))
                    return a.octaveIndex() < b.octaveIndex() ||
                           (a.octaveIndex() == b.octaveIndex() && a.note < b.note);
                return a.id > b.id;
            };
            while (j > 0 && after(*list[j - 1], *record))
            {
                list[j] = list[j - 1];
                --j;
            }
            list[j] = record;
        }
    }
    arpMode = mode;
}

void ArpeggiatorEngine::setPlayMode(int32_t mode)
{
    playMode = mode;
    waiting = mode == PlayOneShot || mode == PlayOneShotSustainLast;
    passRunning = false;
    allNotesOff();
    // A chord window is 1/32 of a second: 1378.125 frames at 44100.
    chordWindow = sampleRate / 32.0;
}

void ArpeggiatorEngine::addCopies(int32_t index)
{
    ArpNote* played[kPoolSize];
    int32_t count = 0;
    // The played notes are gathered first, because insert shifts the list while the copies go in.
    for (int32_t i = 0; i < held; ++i)
        if (list[i]->octaveIndex() == 0)
            played[count++] = list[i];
    for (int32_t i = 0; i < count; ++i)
    {
        // A copy taken away while it sounds stays listed until its note-off:
        // it is held again, not doubled.
        const uint32_t id = played[i]->id + uint32_t(index) * kCopyStep;
        const int32_t listed = findId(id);
        if (listed >= 0)
        {
            list[listed]->released = 0;
            // Undoes what releaseById did to the sounding copy, so it counts as sounding again and
            // not as on its way out.
            if (id == soundingId && stepState == 1)
                stepState = 2;
            continue;
        }
        ArpNote* copy = allocate();
        if (!copy)
        {
            ++rejectedNoteOns;
            continue;
        }
        *copy = *played[i];
        // A copy that would leave the note range drops to the highest octave that fits: for index
        // 2, note 110 gives 122 and note 120 stays 120. The id keeps the full index, so the copy
        // can still be found by it.
        int32_t j = index;
        while (j > 0 && played[i]->note + 12 * j >= 128)
            --j;
        copy->note = played[i]->note + 12 * j;
        copy->id += uint32_t(index) * kCopyStep;
        copy->status = 128;
        copy->released = 0;
        insert(copy);
    }
}

void ArpeggiatorEngine::removeCopies(int32_t index)
{
    uint32_t ids[kPoolSize];
    int32_t count = 0;
    // Ids are collected before any release, since releaseById closes up the list. A sounding copy
    // may stay listed until its note-off.
    for (int32_t i = 0; i < held; ++i)
        if (list[i]->octaveIndex() == index)
            ids[count++] = list[i]->id;
    for (int32_t i = 0; i < count; ++i)
        releaseById(ids[i]);
    if (currentIndex >= held)
        currentIndex = held - 1;
}

// The tests look at the old range, so a jump passes through both levels: 0 to 2 adds copies 1 and
// then 2, 2 to 0 removes 2 and then 1.
void ArpeggiatorEngine::setOctaveRange(int32_t range)
{
    const int32_t old = octaveRange;
    if (old == 0 && range >= 1)
        addCopies(1);
    if (old <= 1 && range == 2)
        addCopies(2);
    if (old == 2 && range <= 1)
        removeCopies(2);
    if (old >= 1 && range == 0)
        removeCopies(1);
    octaveRange = range;
}

void ArpeggiatorEngine::setVelocityMode(int32_t mode)
{
    // Mode 1 fixes the velocity of the first listed note. With none held the override is 0, which
    // queue takes as no override, until noteOn starts a new list and sets it.
    if (mode == 1)
        velocityOverride = held > 0 ? list[0]->velocity : 0.0f;
    else if (mode == 2)
        velocityOverride = 0.8f;
    else
        velocityOverride = 0.0f;
    velocityMode = mode;
}

void ArpeggiatorEngine::setGateRatio(double ratio)
{
    // While notes are held the new ratio waits for nextInterval to reach a gap, so a note and the
    // gap after it are measured with the same ratio.
    pendingGateRatio = ratio;
    if (held == 0)
        gateRatio = ratio;
}

void ArpeggiatorEngine::setSwing(double amount)
{
    // Turning swing on begins with the lengthened step.
    if (swing == 0.0 && amount > 0.0)
        swingPhase = true;
    swing = amount;
}

void ArpeggiatorEngine::setTempo(double bpm)
{
    const double limited = std::min(500.0, std::max(10.0, bpm));
    // Keeps the same share of a beat to go: 11025 frames left at 120 become 22050 at 60. This must
    // precede the assignment below, since it needs the old tempo.
    if (countdown >= 0.0001 && held > 0)
    {
        countdown *= tempo / limited;
        storedGap *= tempo / limited;
    }
    tempo = limited;
    framesPerBeat = 60.0 / tempo * sampleRate;
}

void ArpeggiatorEngine::noteOn(int32_t note, float velocity, int32_t channel)
{
    if (disabled)
        return;
    // A note that arrives during a one-shot pass, or while the last note of a finished pass is
    // still sustained, ends that pass and begins a new chord.
    if (passRunning || (playMode == PlayOneShotSustainLast && held == 0 && chordArmed))
    {
        allNotesOff();
        waiting = true;
        passRunning = false;
        chordWindow = sampleRate / 32.0;
    }
    if (playMode == PlayOneShotSustainLast && held == 0)
        chordArmed = true;
    for (int32_t i = 0; i < held; ++i)
    {
        const ArpNote& r = *list[i];
        // A key already held is ignored. One that was let go but still awaits its note-off does
        // not match, so it can be struck again.
        if (r.note == note && r.channel == channel && !r.released && r.octaveIndex() == 0)
            return;
    }
    // The next id would spill into the copy index bits. Numbering restarts once the list has been
    // emptied.
    if (nextId == kCopyStep)
        return;
    ArpNote* record = allocate();
    if (!record)
    {
        ++rejectedNoteOns;
        return;
    }
    // This arrival number means that nothing sounds, so it is skipped: 1023 is followed by 1025.
    if (nextId == kNoSound)
        nextId = kNoSound + 1;
    record->id = nextId++;
    record->status = 128;
    record->velocity = velocity;
    // Note 128 would mark the record as free, so high values wrap: 130 becomes 2.
    record->note = note >= 128 ? (note & 0x7F) : note;
    record->channel = channel;
    record->released = 0;
    if (held == 0)
    {
        currentIndex = 0;
        // stepLooped does nothing in state 0; this lets the first step pick a note.
        stepState = 1;
        swingPhase = true;
        if (velocityMode == 1)
            velocityOverride = velocity;
    }
    // Copied beforehand because insert may free the record.
    const ArpNote played = *record;
    insert(record);
    int32_t copyNote = played.note;
    for (int32_t k = 1; k <= octaveRange && k <= 2; ++k)
    {
        ArpNote* copy = allocate();
        if (!copy)
        {
            ++rejectedNoteOns;
            break;
        }
        *copy = played;
        if (copyNote + 12 < 128)
            copyNote += 12;
        copy->note = copyNote;
        copy->id = played.id + uint32_t(k) * kCopyStep;
        copy->status = 128;
        insert(copy);
    }
    // Each accepted note restarts the window, so a chord may spread over longer than 1/32 of a
    // second as long as its notes follow closely.
    if (waiting)
        chordWindow = sampleRate / 32.0;
}

// In one-shot play, releasing a key changes nothing and the pass runs out. With sustain, the
// release that counts is that of the key behind the last listed or sustained note. In looped play
// the note goes together with its octave copies.
bool ArpeggiatorEngine::noteOff(int32_t note, int32_t frame, int32_t channel)
{
    if (disabled)
        return false;
    if (playMode == PlayOneShot)
        return true;
    if (playMode == PlayOneShotSustainLast)
    {
        const bool ended = waiting;
        bool wasFree = pending.isFree();
        if (chordArmed)
        {
            if (held > 0)
                pending = *list[held - 1];
            wasFree = pending.isFree();
            // Takes the octave shift back off to compare with the key: a second copy at 84 belongs
            // to key 60.
            if (!pending.isFree() && note == pending.note - 12 * pending.octaveIndex())
            {
                // With the flag down, a pass still running ends its last note normally in
                // stepOneShot. If the pass is already over, the sustained note is ended here.
                chordArmed = false;
                if (waiting && !pending.isFree())
                {
                    queue(pending, 128, frame);
                    pending = ArpNote();
                }
            }
        }
        return !(ended && wasFree);
    }
    for (int32_t i = 0; i < held; ++i)
    {
        const ArpNote& r = *list[i];
        if (r.note == note && r.channel == channel && !r.released && r.octaveIndex() == 0)
        {
            // The id is copied because r refers to a record that releaseById may wipe.
            const uint32_t id = r.id;
            releaseById(id);
            if (octaveRange >= 1)
                releaseById(id + kCopyStep);
            if (octaveRange == 2)
                releaseById(id + 2 * kCopyStep);
            return true;
        }
    }
    return false;
}

// Queues a note-off for every listed record, sounding or not, at the current position. Working
// from the back avoids shifting the list.
void ArpeggiatorEngine::allNotesOff()
{
    const int32_t frame = int32_t(framePosition);
    while (held > 0)
    {
        ArpNote* record = list[held - 1];
        removeAt(held - 1);
        queue(*record, 128, frame);
        release(record);
    }
    if (playMode == PlayOneShotSustainLast && chordArmed && !pending.isFree())
    {
        queue(pending, 128, frame);
        pending = ArpNote();
    }
    soundingId = kNoSound;
    currentIndex = -1;
    nextId = 0;
    passSteps = 0;
    stepState = 0;
    swingPhase = true;
    if (arpMode == ModeUpDownExclusive || arpMode == ModeUpDownInclusive)
        forward = true;
    else if (arpMode == ModeDownUpExclusive || arpMode == ModeDownUpInclusive)
        forward = false;
}

// Returns the record under the cursor as the sounding one, then moves the cursor on for the next
// call. Returns null if there is nothing to play.
ArpNote* ArpeggiatorEngine::pickNextNote()
{
    const int32_t n = held;
    if (currentIndex >= n)
        currentIndex = n - 1;
    if (currentIndex < 0)
        return nullptr;
    const int32_t picked = currentIndex;
    ArpNote* record = list[picked];
    soundingId = record->id;
    soundingHint = record;
    switch (arpMode)
    {
    case ModeUpDownExclusive:
    case ModeDownUpExclusive:
        // Turns without repeating the end notes: three notes taken forward give positions 0, 1, 2,
        // 1, 0, 1. With a single note both turns land on 0.
        if (forward)
        {
            if (++currentIndex >= n)
            {
                forward = false;
                currentIndex = std::max(n - 2, 0);
            }
        }
        else if (--currentIndex < 0)
        {
            currentIndex = 1 < n ? 1 : n - 1;
            forward = true;
        }
        break;
    case ModeUpDownInclusive:
    case ModeDownUpInclusive:
        // Plays the end notes twice: 0, 1, 2, 2, 1, 0, 0, 1.
        if (forward)
        {
            if (++currentIndex >= n)
            {
                currentIndex = n - 1;
                forward = false;
            }
        }
        else if (--currentIndex < 0)
        {
            currentIndex = 0;
            forward = true;
        }
        break;
    case ModeRandomInclusive:
    case ModeRandomExclusive:
    {
        // A draw of 32767 gives n, one past the list, hence the clamp below. The exclusive mode
        // moves a repeat to a neighbouring position.
        int32_t next = int32_t(double(randomInt15()) / 32767.0 * n);
        if (arpMode == ModeRandomExclusive && next == picked)
            next = picked == 0 ? 1 : picked - 1;
        currentIndex = std::min(std::max(next, 0), n - 1);
        break;
    }
    default:
        if (++currentIndex >= n)
            currentIndex = 0;
        break;
    }
    if (n == 1)
        singleNote = true;
    nextHint = list[currentIndex];
    return record;
}

// Returns the frames until the next step. With duration 0.25, gate ratio 0.1 and no swing, a note
// lasts 0.225 beats and its gap 0.025: 4961.25 and 551.25 frames at 120 beats per minute and
// 44100.
double ArpeggiatorEngine::nextInterval()
{
    const double d = duration;
    const int32_t n = held;
    const double g = gateRatio;
    const double s = swing;
    // With proportional division the duration covers one round of the held notes: 1 beat over 4
    // notes gives 0.25 each.
    double length = proportional && n > 0 ? d / n : d;
    if (s == 0.0)
        length *= 1.0 - g;
    const double w = d * 0.5 * s;
    double on = length;
    double off = d - length;
    if (s > 0.0)
    {
        // Long and short steps alternate and make up two plain ones: 0.25 with swing 0.5 gives
        // 0.3125 and 0.1875. The gate is then cut from the swung length.
        on = swingPhase ? length + w : length - w;
        const double gate = on * g;
        off += gate;
        on -= gate;
    }
    if (stepState == 2)
    {
        // The gap is worked out with its note and kept, so changes made while the note sounds
        // don't alter it, apart from tempo and a release that zeroes it.
        storedGap = proportional ? framesPerBeat * (d / std::max(n, 1) - length) : framesPerBeat * off;
        return framesPerBeat * on;
    }
    if (stepState == 1)
    {
        gateRatio = pendingGateRatio;
        swingPhase = !swingPhase;
        return storedGap;
    }
    return framesPerBeat * on;
}

void ArpeggiatorEngine::queue(const ArpNote& record, int32_t status, int32_t frame)
{
    // A taker gets the event directly and the ring is left alone. Without one, a full ring drops
    // the newest event and counts it.
    if (eventTaker)
    {
        const float velocity = velocityOverride > 0.0f ? velocityOverride : record.velocity;
        eventTaker->take(status, record.note, status == 128 ? 0.0f : velocity, frame, record.channel);
        return;
    }
    if (queueCount >= kQueueSize)
    {
        ++droppedEvents;
        return;
    }
    ArpNote& event = events[writeIndex];
    event = record;
    event.status = status;
    event.frame = frame;
    if (velocityOverride > 0.0f)
        event.velocity = velocityOverride;
    writeIndex = (writeIndex + 1) % kQueueSize;
    ++queueCount;
}

void ArpeggiatorEngine::stepLooped()
{
    if (stepState == 0)
        return;
    if (soundingId == kNoSound)
    {
        stepState = 2;
        if (ArpNote* record = pickNextNote())
            queue(*record, 144, stepFrame());
        return;
    }
    if (const ArpNote* sounding = soundingRecord())
    {
        // A copy is needed, as removeSilently wipes the record.
        const ArpNote record = *sounding;
        queue(record, 128, stepFrame());
        if (record.released)
            removeSilently(record.id);
        soundingId = kNoSound;
        // Set after the removal, which resets the state to 0 when the list empties.
        stepState = 1;
        return;
    }
    soundingId = kNoSound;
}

// Like the looped step, but notes leave the list as they finish, so the pass ends when the list is
// empty.
void ArpeggiatorEngine::stepOneShot()
{
    bool noteOnQueued = false;
    if (soundingId == kNoSound)
    {
        stepState = 2;
        if (ArpNote* record = pickNextNote())
        {
            queue(*record, 144, stepFrame());
            noteOnQueued = true;
        }
    }
    else
    {
        if (const ArpNote* sounding = soundingRecord())
        {
            stepState = 1;
            const ArpNote record = *sounding;
            const bool exclusive = arpMode == ModeUpDownExclusive || arpMode == ModeDownUpExclusive;
            const bool inclusive = arpMode == ModeUpDownInclusive || arpMode == ModeDownUpInclusive;
            // Up-down passes keep their notes on the way out and remove them on the way back. With
            // three notes the exclusive form plays 0, 1, 2, 1, 0 and the inclusive one 0, 1, 2, 2,
            // 1, 0.
            const bool keep = (exclusive && passSteps < held) || (inclusive && passSteps <= held);
            soundingId = kNoSound;
            if (!keep)
            {
                if (playMode == PlayOneShotSustainLast && held == 1)
                    pending = record;
                removeSilently(record.id);
            }
            // The last note gets no note-off while its key counts as down; the copy in pending
            // lets noteOff or allNotesOff end it later.
            if (!(playMode == PlayOneShotSustainLast && held == 0 && chordArmed))
                queue(record, 128, stepFrame());
        }
        else
            soundingId = kNoSound;
    }
    if (noteOnQueued)
        ++passSteps;
    if (held == 0)
    {
        waiting = true;
        passRunning = false;
        passSteps = 0;
    }
}

// The steps of a span, from the countdown on; an interval below one frame
// counts as one frame, so a span takes at most its frame count of steps.
void ArpeggiatorEngine::runSteps(uint32_t frames, bool looped)
{
    const auto step = [&]
    {
        if (looped)
            stepLooped();
        else
            stepOneShot();
    };
    step();
    double e = std::max(1.0, nextInterval());
    if (looped && loneSustain())
    {
        swingPhase = false;
        countdown = e;
        return;
    }
    const double start = framePosition;
    double remaining = frames;
    // With 512 frames, a countdown of 100 and intervals of 200, steps fall at 100, 300 and 500; 12
    // frames remain, so the countdown becomes 188.
    while (e < remaining - countdown && (looped || passRunning))
    {
        framePosition += countdown + e;
        remaining -= countdown + e;
        countdown = 0.0;
        step();
        e = std::max(1.0, nextInterval());
    }
    framePosition = start;
    countdown = e - (remaining - countdown);
}

void ArpeggiatorEngine::advanceSteps(uint32_t frames, uint32_t startFrame)
{
    if (disabled)
        return;
    framePosition = startFrame;
    if (playMode == PlayLooped && !waiting && !passRunning)
    {
        if (held == 0)
        {
            singleNote = false;
            chordArmed = true;
            countdown = 0.0;
        }
        else if (!loneSustain())
        {
            // A step due exactly at the end of the span is left to the first frame of the next.
            if (frames > countdown || countdown == 0.0)
                runSteps(frames, true);
            else
                countdown -= frames;
        }
    }
    else
    {
        if (waiting)
        {
            if (frames > chordWindow)
            {
                closeChordWindow();
            }
            else
                chordWindow -= frames;
            // If the window has just closed, the pass starts at the beginning of this same span,
            // in the branch below.
            countdown = 0.0;
        }
        if (passRunning)
        {
            if (frames > countdown)
                runSteps(frames, false);
            else
                countdown -= frames;
        }
    }
    // The position carries over for allNotesOff, which stamps its events with it; at the end of
    // the block it returns to the start.
    framePosition = double(startFrame) + frames;
    if (framePosition >= blockFrames)
        framePosition -= blockFrames;
}

void ArpeggiatorEngine::closeChordWindow()
{
    if (held == 0)
    {
        singleNote = false;
        chordWindow = sampleRate / 32.0;
    }
    else
    {
        waiting = false;
        passRunning = true;
    }
}

// Takes one step at the given frame on an outside trigger, without asking nextInterval. It closes
// an open chord window early, so the first trigger already plays.
void ArpeggiatorEngine::triggerStep(uint32_t frame)
{
    if (disabled)
        return;
    framePosition = frame;
    if (waiting)
    {
        closeChordWindow();
        countdown = 0.0;
    }
    if (passRunning)
    {
        stepOneShot();
        return;
    }
    if (playMode != PlayLooped)
        return;
    if (held == 0)
    {
        countdown = 0.0;
        singleNote = false;
        chordArmed = true;
        return;
    }
    // A lone sustained note is not cut off or struck again by further triggers.
    if (loneSustain())
        return;
    stepLooped();
    if (loneSustain())
        swingPhase = false;
}

} // namespace zentor
