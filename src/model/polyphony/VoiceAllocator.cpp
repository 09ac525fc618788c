/*
 * Sorts a block's channel messages into the event lists of the voice slots. A note-on first looks
 * for a slot already bearing the same note and detune, then takes a free slot, and with one free
 * slot left steals a held voice. The slot states and the free list must agree: a slot leaves the
 * list when a note is set up in it and comes back through freeSlot. rebuild has to run before
 * dispatch can reach any voice.
 */
#include "model/polyphony/VoiceAllocator.h"

#include "foundation/LookupTables.h"
#include "foundation/MIDIEvent.h"

#include <cmath>

namespace zentor
{

namespace
{

float noteHertz(int32_t note, float detune)
{
    // Detune is in cents, 1200 to the octave: 1200 doubles the frequency, 100 multiplies it by
    // about 1.0595.
    return float(double(noteFrequency(note)) * std::pow(2.0, double(detune) * (1.0 / 1200.0)));
}

} // namespace

void VoiceAllocator::rebuild(uint64_t count)
{
    // Clearing first makes resize build fresh slots; otherwise the surviving ones would keep their
    // old notes and status.
    freeStates();
    voiceCount = count;
    states.resize(size_t(count + 1));
    for (VoiceState& slot : states)
        slot.events.reserve(kEventsPerSlot);
    // Neither list can outgrow the slot count, so later pushes on the processing thread stay
    // within this capacity.
    freeVoices.reserve(states.size());
    candidates.reserve(states.size());
    for (size_t i = 0; i < states.size(); ++i)
        freeVoices.push_back(int32_t(i));
}

void VoiceAllocator::freeStates()
{
    states.clear();
    freeVoices.clear();
}

bool VoiceAllocator::runsSlot(size_t slot) const
{
    if (slot >= states.size() || states[slot].status == VoiceFree)
        return false;
    return !(slot == 1 && isMono());
}

void VoiceAllocator::startSinks(int32_t slot)
{
    if (sinks != nullptr)
        sinks->setVoiceSinksProcessing(slot);
}

void VoiceAllocator::deliver(VoiceState& slot, const MIDIEvent& event)
{
    // The size test keeps push_back inside the capacity rebuild reserved, so delivering does not
    // allocate.
    if (slot.events.size() < kEventsPerSlot)
        slot.events.push_back(event);
    else
        droppedEvents.fetch_add(1, std::memory_order_relaxed);
}

void VoiceAllocator::sendToSounding(const MIDIEvent& event)
{
    for (VoiceState& slot : states)
        if (slot.status != VoiceFree)
            deliver(slot, event);
}

void VoiceAllocator::dispatch(const MIDIEventVector& input, int64_t stamp, float nyquist)
{
    for (VoiceState& slot : states)
        slot.events.clear();
    if (states.empty())
        return;
    for (const MIDIEvent& event : input)
    {
        const uint8_t kind = statusKind(event);
        if (!event.isChannelMessage())
            continue;
        const int32_t note = event.data1 & 0x7F;
        switch (kind)
        {
        case MIDIStatus::PolyPressure:
            for (VoiceState& slot : states)
                if (slot.status != VoiceFree && slot.note == note)
                    deliver(slot, event);
            break;
        case MIDIStatus::ControlChange:
            // Controllers 123 (all notes off) and 120 (all sound off) release the slots but do not
            // free them, so sendToSounding still passes the message on to those voices.
            if (event.data1 == 123 || event.data1 == 120)
                for (VoiceState& slot : states)
                    if (slot.status != VoiceFree)
                        slot.status = VoiceReleased;
            sendToSounding(event);
            break;
        case MIDIStatus::ProgramChange:
            // Kept because silent voices do not receive it; deliverNoteOn replays it to a voice
            // when its next note starts.
            lastProgramChange = event;
            lastProgramChangeValid = true;
            sendToSounding(event);
            break;
        case MIDIStatus::ChannelPressure:
            sendToSounding(event);
            break;
        case MIDIStatus::PitchBend:
            lastPitchBend = event;
            lastPitchBendValid = true;
            sendToSounding(event);
            break;
        case MIDIStatus::NoteOff:
            noteOff(event);
            break;
        case MIDIStatus::NoteOn:
            // By MIDI convention a note-on with velocity 0 is a note-off.
            if ((event.data2 & 0x7F) == 0)
                noteOff(event);
            else
                noteOn(event, stamp, nyquist);
            break;
        default:
            break;
        }
    }
}

void VoiceAllocator::deliverNoteOn(VoiceState& slot, const MIDIEvent& event)
{
    // The remembered bend and program go in ahead of the note, moved to its frame, since their own
    // frame may belong to an earlier block. A note-on can therefore use up to three places of the
    // slot's list.
    if (lastPitchBendValid)
    {
        MIDIEvent bend = lastPitchBend;
        bend.frame = event.frame;
        deliver(slot, bend);
    }
    if (lastProgramChangeValid)
    {
        MIDIEvent program = lastProgramChange;
        program.frame = event.frame;
        deliver(slot, program);
    }
    deliver(slot, event);
}

void VoiceAllocator::setUp(int32_t index, const MIDIEvent& event, int64_t stamp)
{
    // The caller has already taken the index off the free list.
    VoiceState& slot = states[size_t(index)];
    slot.status = VoiceHeld;
    startSinks(index);
    slot.noteOnTime = stamp + event.frame;
    slot.velocity = event.data2 & 0x7F;
    slot.note = event.data1 & 0x7F;
    slot.detune = event.detune;
    slot.frequency = noteHertz(slot.note, slot.detune);
}

void VoiceAllocator::noteOn(const MIDIEvent& event, int64_t stamp, float nyquist)
{
    const int32_t note = event.data1 & 0x7F;
    if (isMono())
    {
        // Mono mode plays everything in slot 0 without taking it off the free list or storing the
        // note. The note stays -1, so noteOff passes its event straight to this slot instead of
        // searching for a match.
        deliverNoteOn(states[0], event);
        startSinks(0);
        states[0].status = VoiceReleased;
        return;
    }
    for (size_t i = 0; i < states.size(); ++i)
    {
        VoiceState& slot = states[i];
        // Matches held and released slots alike; a freed slot has note -1 and cannot match. The
        // slot is already off the free list, so only its status and time change.
        if (slot.note == note && slot.detune == event.detune)
        {
            slot.status = VoiceHeld;
            startSinks(int32_t(i));
            slot.noteOnTime = stamp + event.frame;
            deliverNoteOn(slot, event);
            return;
        }
    }
    // The last free slot is kept as the spare. With 4 voices there are 5 slots: four different
    // notes take slots 4, 3, 2 and 1, and a fifth finds only slot 0 free and has to steal.
    if (freeVoices.size() >= 2)
    {
        const int32_t index = freeVoices.back();
        freeVoices.pop_back();
        setUp(index, event, stamp);
        deliverNoteOn(states[size_t(index)], event);
        return;
    }
    if (freeVoices.size() == 1)
    {
        const int32_t victim = chooseVoiceToSteal(note, event.detune, stamp, nyquist);
        // With no voice to steal the new note is dropped and the spare stays free.
        if (victim < 0)
            return;
        const int32_t spare = freeVoices.back();
        freeVoices.pop_back();
        VoiceState& stolen = states[size_t(victim)];
        // The note-off takes frame and channel from the new note, so the release starts on the
        // frame where the new note begins, but note and detune from the stolen voice.
        MIDIEvent off = event;
        off.status = uint8_t(MIDIStatus::NoteOff | event.channel());
        off.data1 = uint8_t(stolen.note);
        off.detune = stolen.detune;
        deliver(stolen, off);
        stolen.status = VoiceReleased;
        setUp(spare, event, stamp);
        deliverNoteOn(states[size_t(spare)], event);
    }
}

void VoiceAllocator::noteOff(const MIDIEvent& event)
{
    const int32_t note = event.data1 & 0x7F;
    if (isMono())
    {
        deliver(states[0], event);
        return;
    }
    for (VoiceState& slot : states)
    {
        // At most one slot can match, because noteOn reuses a matching slot before setting up
        // another. Detune is compared exactly.
        if (slot.note == note && slot.detune == event.detune)
        {
            if (slot.status != VoiceFree)
            {
                slot.status = VoiceReleased;
                deliver(slot, event);
            }
            return;
        }
    }
}

int32_t VoiceAllocator::chooseVoiceToSteal(int32_t note, float detune, int64_t stamp, float nyquist)
{
    const float target = noteHertz(note, detune);
    const int32_t protection = getNoteProtection();
    const int32_t priority = getVoiceStealingMode();
    if (protection == NoteProtectionAll)
        return -1;
    candidates.clear();
    for (size_t i = 0; i < states.size(); ++i)
    {
        VoiceState& slot = states[i];
        // Released voices are passed over; they are already on their way to being freed.
        if (slot.note == -1 || slot.status != VoiceHeld)
            continue;
        slot.candidateIndex = int32_t(i);
        if (priority == StealingClosest)
            slot.distance = std::fabs(slot.frequency - target);
        candidates.push_back(&slot);
    }
    // Takes the protected note out of the running. With 110, 220 and 440 Hz held, protecting the
    // lowest leaves 220 and 440; a single held note leaves no candidate and is not stolen.
    if (protection == NoteProtectionLowest || protection == NoteProtectionHighest)
    {
        const bool lowest = protection == NoteProtectionLowest;
        float bound = lowest ? 100000000.0f : -1.0f;
        int32_t found = -1;
        for (size_t i = 0; i < candidates.size(); ++i)
        {
            const float f = candidates[i]->frequency;
            if (lowest ? f < bound : f > bound)
            {
                bound = f;
                found = int32_t(i);
            }
        }
        if (found >= 0)
            candidates.erase(candidates.begin() + found);
    }
    if (candidates.empty())
        return -1;
    if (candidates.size() == 1)
        return candidates[0]->candidateIndex;

    int32_t chosen = -1;
    // Candidates are in slot order and the comparisons are strict, so the lowest slot wins a tie.
    switch (priority)
    {
    case StealingArbitrary:
        chosen = candidates[0]->candidateIndex;
        break;
    case StealingQuietest:
    {
        int32_t bound = 127;
        for (const VoiceState* c : candidates)
            if (c->velocity < bound)
            {
                bound = c->velocity;
                chosen = c->candidateIndex;
            }
        break;
    }
    case StealingClosest:
    {
        // Distance is in hertz, not semitones: for a 440 Hz note, a held 392 Hz (48 away) is
        // chosen over 494 Hz (54 away).
        float bound = nyquist;
        for (const VoiceState* c : candidates)
            if (c->distance < bound)
            {
                bound = c->distance;
                chosen = c->candidateIndex;
            }
        break;
    }
    case StealingOldest:
    {
        int64_t bound = stamp;
        for (const VoiceState* c : candidates)
            if (c->noteOnTime < bound)
            {
                bound = c->noteOnTime;
                chosen = c->candidateIndex;
            }
        break;
    }
    case StealingNewest:
    {
        int64_t bound = 0;
        for (const VoiceState* c : candidates)
            if (c->noteOnTime > bound)
            {
                bound = c->noteOnTime;
                chosen = c->candidateIndex;
            }
        break;
    }
    default:
        break;
    }
    return chosen;
}

void VoiceAllocator::freeSlot(int32_t slot)
{
    if (slot < 0 || size_t(slot) >= states.size())
        return;
    VoiceState& state = states[size_t(slot)];
    state.status = VoiceFree;
    // Without this reset noteOn would match the freed slot and play in it while it is still on the
    // free list.
    state.note = -1;
    // A slot listed twice could be given to two notes. Slot 0 in mono mode is still on the list
    // when it is freed.
    for (int32_t index : freeVoices)
        if (index == slot)
            return;
    freeVoices.push_back(slot);
}

} // namespace zentor
