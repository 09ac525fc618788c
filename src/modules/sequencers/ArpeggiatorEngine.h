#pragma once
// The arpeggiator engine: turns the notes a player holds into single notes,
// one after another, in the order of its mode, one step every duration
// (beats at a tempo). It knows nothing of modules or ports: the module feeds
// it notes and time and drains the events it queues.
//
// Time is counted in frames of the current block, as doubles. All storage
// is fixed and taken when the engine is made, apart from the engine itself,
// which keeps only what a block reads: a pool of 512 note records (held
// notes and their octave copies), a held list of pointers into it and a ring
// of 1024 output events. The storage lives in the storage's engine area
// (EngineRooms.h), in the order the engines were made. No lock, no
// allocation: every operation, the setters included, belongs to one thread
// at a time (the module calls them all on the processing thread).

#include "modules/sequencers/EngineRooms.h"

#include <cstddef>
#include <cstdint>

namespace zentor
{

struct ArpNote
{
    static constexpr int32_t kFree = 128;
    int32_t note = kFree;
    float velocity = 1.0f;
    int32_t status = 144;
    int32_t channel = 0;
    // Low 24 bits: arrival number; top 8 bits: octave copy index.
    uint32_t id = 0;
    int32_t frame = 0;
    uint8_t released = 0;

    int32_t octaveIndex() const { return int32_t(id >> 24); }
    bool isFree() const { return note == kFree; }
};

class ArpeggiatorEngine
{
public:
    // Takes the events of steps as they are taken, in place of the queue.
    class EventTaker
    {
    public:
        virtual void take(int32_t status, int32_t note, float velocity, int32_t frame, int32_t channel) = 0;

    protected:
        ~EventTaker() = default;
    };

    static constexpr int32_t kPoolSize = 512;
    static constexpr uint32_t kQueueSize = 1024;
    static constexpr uint32_t kNoSound = 1024;
    static constexpr uint32_t kCopyStep = 1u << 24;

    enum Mode
    {
        ModeUp = 0,
        ModeDown,
        ModeUpDownExclusive,
        ModeUpDownInclusive,
        ModeDownUpExclusive,
        ModeDownUpInclusive,
        ModeAsPlayed,
        ModeRandomExclusive,
        ModeRandomInclusive
    };

    enum PlayMode
    {
        PlayLooped = 0,
        PlayOneShot = 1,
        PlayOneShotSustainLast = 2
    };

    // Seeds the 15-bit sequence with the time in seconds.
    ArpeggiatorEngine();
    // The list and the pool point into the engine's own storage.
    ArpeggiatorEngine(const ArpeggiatorEngine&) = delete;
    ArpeggiatorEngine& operator=(const ArpeggiatorEngine&) = delete;

    void setEnabled(bool on);
    bool isEnabled() const { return !disabled; }
    void setSampleRate(double rate)
    {
        sampleRate = rate;
        framesPerBeat = 60.0 / tempo * sampleRate;
    }
    void setBlockSize(uint32_t frames) { blockFrames = frames; }
    uint32_t getBlockSize() const { return uint32_t(blockFrames); }
    void setMode(int32_t mode);
    int32_t getMode() const { return arpMode; }
    void setPlayMode(int32_t mode);
    void setOctaveRange(int32_t range);
    int32_t getOctaveRange() const { return octaveRange; }
    void setVelocityMode(int32_t mode);
    void setDuration(double beats) { duration = beats; }
    void setGateRatio(double ratio);
    void setSwing(double amount);
    void setProportionalDivision(bool on) { proportional = on; }
    void setOneNoteRepeat(bool on) { oneNoteRepeat = on; }
    // Limited to 10..500; rescales the countdown of the current step.
    void setTempo(double bpm);
    double getTempo() const { return tempo; }

    void noteOn(int32_t note, float velocity, int32_t channel);
    bool noteOff(int32_t note, int32_t frame, int32_t channel);
    void allNotesOff();
    // Whether a span of `frames` only counts down: a looped run whose next
    // step falls after it. Reads the first line alone.
    bool onlyCountsDown(uint32_t frames) const
    {
        return steadyRun() && countdown != 0.0 && !(frames > countdown);
    }
    // Whether the engine is in a looped run that only steps at its
    // countdown: until a note, a setting or the tempo comes, a span only
    // counts down while its step falls after it.
    bool steadyRun() const
    {
        return !disabled && playMode == PlayLooped && !waiting && !passRunning && held > 0 && !loneSustain();
    }
    // In a steady run: a whole block that only counts down, when its step
    // falls after it (else false, and nothing changed). The position in
    // the block stays at its start, where every whole block leaves it.
    bool countDownBlock()
    {
        if (!(countdown >= blockFrames))
            return false;
        countdown -= blockFrames;
        return true;
    }
    // A span for which onlyCountsDown holds.
    void countDown(uint32_t frames, uint32_t startFrame)
    {
        countdown -= frames;
        framePosition = double(startFrame) + frames;
        if (framePosition >= blockFrames)
            framePosition -= blockFrames;
    }
    // A span, stepping where its steps fall; advance takes the short way
    // when it only counts down.
    void advanceSteps(uint32_t frames, uint32_t startFrame);
    // advanceSteps with the span's events handed to `taker` in the order
    // the queue would give them, when nothing is queued.
    void advanceStepsInto(uint32_t frames, uint32_t startFrame, EventTaker& taker)
    {
        // The records the step reads, asked for at once rather than one
        // after the other (the list's line, then its record); the sounding
        // one, which may end on the next line, from the first line.
        askForLine(soundingHint);
        askForLine(
            reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(soundingHint) + sizeof(ArpNote) - 1));
        askForLine(nextHint);
        askForLine(list + (currentIndex > 0 ? currentIndex : 0));
        eventTaker = &taker;
        advanceSteps(frames, startFrame);
        eventTaker = nullptr;
    }
    void advance(uint32_t frames, uint32_t startFrame)
    {
        if (onlyCountsDown(frames))
            countDown(frames, startFrame);
        else
            advanceSteps(frames, startFrame);
    }
    void triggerStep(uint32_t frame);

    uint32_t queuedEventCount() const { return uint32_t(queueCount); }
    bool popEvent(int32_t& status, int32_t& note, float& velocity, int32_t& frame, int32_t& channel)
    {
        if (queueCount == 0)
            return false;
        const ArpNote& event = events[readIndex];
        status = event.status;
        note = event.note;
        velocity = event.status == 128 ? 0.0f : event.velocity;
        frame = event.frame;
        channel = event.channel;
        readIndex = (readIndex + 1) % kQueueSize;
        // An empty queue starts again at its first events, which stay in cache.
        if (--queueCount == 0)
            readIndex = writeIndex = 0;
        return true;
    }

    int32_t heldCount() const { return held; }
    // Note-ons ignored for want of a free record; events dropped by the full queue.
    uint64_t getRejectedNoteOns() const { return rejectedNoteOns; }
    uint64_t getDroppedEvents() const { return droppedEvents; }

private:
    static void askForLine(const void* address);
    ArpNote* allocate();
    void release(ArpNote* record);
    bool before(const ArpNote& a, const ArpNote& b, int32_t mode) const;
    void insert(ArpNote* record);
    void removeAt(int32_t position);
    int32_t findId(uint32_t id) const;
    // The listed record of the sounding note, if any.
    const ArpNote* soundingRecord() const;
    int32_t releaseById(uint32_t id);
    void removeSilently(uint32_t id);
    void resetWhenEmpty();
    void addCopies(int32_t index);
    void removeCopies(int32_t index);
    ArpNote* pickNextNote();
    double nextInterval();
    void queue(const ArpNote& record, int32_t status, int32_t frame);
    // A step due within a rounding error of a frame falls on that frame.
    int32_t stepFrame() const { return int32_t(framePosition + countdown + 1e-6); }
    void stepLooped();
    void stepOneShot();
    bool loneSustain() const { return !oneNoteRepeat && held == 1 && stepState == 2; }
    void runSteps(uint32_t frames, bool looped);
    // The chord window has closed: with no note held a new window waits for
    // one, else the pass starts.
    void closeChordWindow();

    struct Storage
    {
        ArpNote* list[kPoolSize] = {};
        ArpNote pool[kPoolSize];
        ArpNote events[kQueueSize];
    };

    // What a block without a step reads comes first, together; then what a
    // step reads (in the module, a step of a steady run, which hands its
    // events to a taker, reads no more than the next two lines), ahead of
    // the fixed storage, which only a step or a note reaches.
    double countdown = 0.0;
    // The block size.
    double blockFrames = 512.0;
    // At most kQueueSize.
    uint16_t queueCount = 0;
    // 0 before the first step, 1 in a gap, 2 while a note sounds.
    uint8_t stepState = 0;
    bool disabled = true;
    int32_t held = 0;
    int32_t playMode = 0;
    bool oneNoteRepeat = false;
    bool waiting = false;
    bool passRunning = false;
    // The sounding record, if any: asked for ahead from the first line, and
    // checked before a search.
    const ArpNote* soundingHint = nullptr;
    double framePosition = 0.0;
    // Next (in the module, the line after its first, which the pull asks
    // for with the first): where a step's records and events lie, and what
    // its timing reads.
    RoomPtr<Storage> storage;
    // Into the storage.
    ArpNote** const list;
    ArpNote* const events;
    // The record to play next: asked for ahead.
    const ArpNote* nextHint = nullptr;
    double duration = 0.25;
    double gateRatio = 0.1;
    double swing = 0.0;
    // The rest of a step.
    double storedGap = 0.0;
    double pendingGateRatio = 0.1;
    // 60 / tempo * sampleRate, updated with either.
    double framesPerBeat = 60.0 / 120.0 * 44100.0;
    uint32_t soundingId = kNoSound;
    int32_t currentIndex = -1;
    int32_t arpMode = 0;
    float velocityOverride = 0.0f;
    bool proportional = false;
    bool swingPhase = true;
    bool forward = true;
    bool singleNote = false;
    bool chordArmed = true;
    // While set, where queue hands its events.
    EventTaker* eventTaker = nullptr;
    // What the queue, notes and settings read, which a step handing its
    // events to a taker does not.
    uint32_t readIndex = 0;
    uint32_t writeIndex = 0;
    uint32_t nextId = 0;
    uint32_t poolCursor = 0;
    int32_t passSteps = 0;
    int32_t octaveRange = 0;
    int32_t velocityMode = 0;
    double chordWindow = 0.0;
    double tempo = 120.0;
    double sampleRate = 44100.0;
    uint64_t rejectedNoteOns = 0;
    uint64_t droppedEvents = 0;
    ArpNote pending;
    ArpNote* const pool;
};

// An instruction the compiler keeps, unlike the prefetch builtin, which it
// drops in the engine's calls.
inline void ArpeggiatorEngine::askForLine(const void* address)
{
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetcht0 (%0)" : : "r"(address));
#else
    __builtin_prefetch(address);
#endif
}

} // namespace zentor
