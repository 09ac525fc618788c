#pragma once
// Hands the notes of a polyphonic module's MIDI input out to its voice
// slots, one note per slot, stealing a held voice when only the spare slot
// is left. With v voices there are v + 1 slots: a stolen voice finishes its
// release in its own slot while the new note starts in the spare.
//
// Processing thread (under the polyphonic module's lock), except the mode
// setters (GUI thread, no lock; a change takes effect at the next note) and
// rebuild. No allocation while dispatching: rebuild gives every slot room
// for kEventsPerSlot events of a block, and an event beyond that room is
// dropped and counted.

#include "model/midi/MIDIEventBuffer.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace zentor
{

enum NoteProtection : int32_t
{
    NoteProtectionNone = 0,
    NoteProtectionAll = 1,
    NoteProtectionLowest = 2,
    NoteProtectionHighest = 3
};

enum StealingPriority : int32_t
{
    StealingArbitrary = 0,
    StealingQuietest = 1,
    StealingClosest = 2,
    StealingOldest = 3,
    StealingNewest = 4
};

enum VoiceStatus : int32_t
{
    VoiceFree = 0,
    VoiceHeld = 1,
    VoiceReleased = 2
};

struct VoiceState
{
    int32_t note = -1;
    float detune = 0.0f;
    float frequency = 0.0f;
    int32_t velocity = 0;
    // The voice's MIDI input for the current block.
    MIDIEventBuffer events;
    int32_t status = VoiceFree;
    int64_t noteOnTime = 0;
    int32_t candidateIndex = 0;
    float distance = 0.0f;
};

// What the allocator asks of the voices it assigns.
class VoiceSinkControl
{
public:
    virtual ~VoiceSinkControl() = default;
    // The voice of the slot starts a note: its sinks process again.
    virtual void setVoiceSinksProcessing(int32_t slot) = 0;
};

class VoiceAllocator
{
public:
    static constexpr size_t kEventsPerSlot = 256;

    explicit VoiceAllocator(VoiceSinkControl* sinks = nullptr) : sinks(sinks) {}

    int32_t getNoteProtection() const { return noteProtection.load(std::memory_order_relaxed); }
    void setNoteProtection(int32_t value) { noteProtection.store(value, std::memory_order_relaxed); }
    int32_t getVoiceStealingMode() const { return stealingPriority.load(std::memory_order_relaxed); }
    void setVoiceStealingMode(int32_t value) { stealingPriority.store(value, std::memory_order_relaxed); }
    bool getRetrigger() const { return retrigger.load(std::memory_order_relaxed); }
    void setRetrigger(bool on) { retrigger.store(on, std::memory_order_relaxed); }

    // voiceCount + 1 free slots: every note is forgotten.
    void rebuild(uint64_t voiceCount);
    // Deletes the slots and empties the free list.
    void freeStates();
    bool hasStates() const { return !states.empty(); }
    uint64_t getVoiceCount() const { return voiceCount; }
    uint64_t getSlotCount() const { return states.size(); }

    // Empties every slot's events, then hands out the events in order.
    // `stamp` is the module's current cycle stamp; `nyquist` bounds the
    // closest-note search.
    void dispatch(const MIDIEventVector& input, int64_t stamp, float nyquist);
    // The slot of a held voice to steal for the note, or -1.
    int32_t chooseVoiceToSteal(int32_t note, float detune, int64_t stamp, float nyquist);
    // A released slot whose voice fell silent: free again (its index goes
    // back to the free list once).
    void freeSlot(int32_t slot);

    // True when the slot is to be run this block (mono mode never runs the spare).
    bool runsSlot(size_t slot) const;
    VoiceState& state(size_t slot) { return states[slot]; }
    const VoiceState& state(size_t slot) const { return states[slot]; }
    const std::vector<int32_t>& getFreeVoices() const { return freeVoices; }
    // Any thread: the events dropped for want of room since the last call.
    uint64_t takeDroppedEvents() { return droppedEvents.exchange(0, std::memory_order_relaxed); }

private:
    void noteOn(const MIDIEvent& event, int64_t stamp, float nyquist);
    void noteOff(const MIDIEvent& event);
    void deliverNoteOn(VoiceState& slot, const MIDIEvent& event);
    void setUp(int32_t index, const MIDIEvent& event, int64_t stamp);
    void sendToSounding(const MIDIEvent& event);
    void startSinks(int32_t slot);
    void deliver(VoiceState& slot, const MIDIEvent& event);
    bool isMono() const { return voiceCount == 1 && getRetrigger(); }

    VoiceSinkControl* sinks;
    std::vector<VoiceState> states;
    std::vector<int32_t> freeVoices;
    std::vector<VoiceState*> candidates;
    // Written on the GUI thread, read while dispatching.
    std::atomic<int32_t> noteProtection{NoteProtectionLowest};
    std::atomic<int32_t> stealingPriority{StealingQuietest};
    std::atomic<bool> retrigger{false};
    std::atomic<uint64_t> droppedEvents{0};
    uint64_t voiceCount = 0;
    MIDIEvent lastPitchBend;
    bool lastPitchBendValid = false;
    MIDIEvent lastProgramChange;
    bool lastProgramChangeValid = false;
};

} // namespace zentor
