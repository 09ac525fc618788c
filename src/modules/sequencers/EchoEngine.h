#pragma once
// The echo engine of the MIDI echo: every played note gets a voice which,
// once its key is released, replays the note in a two-note swing pattern,
// one echo every duration, losing the decay of its level at each echo until
// the level would fall below zero. In mono mode one note sounds at a time.
//
// All storage is fixed and taken when the engine is made, apart from the
// engine itself, which keeps only what a block reads: 512 event records for
// pattern steps, 128 patterns, 128 voices, a voice map over the voices kept
// in (note, extra) order, and rings of 1024 events for the pending and the
// output queue. The storage lives in the storage's engine area
// (EngineRooms.h), in the order the engines were made, apart from the module
// objects and their lists: a busy block reads a few lines of it, on few
// pages. A span in which no voice steps and nothing
// waits to go out only adds its frames to a count, which the voices'
// countdowns lose when something happens. No lock, no allocation: the
// module calls every operation, setters included, on the processing thread
// (only making and destroying an engine take or give a room, under a lock,
// on the thread that makes or destroys modules).

#include "model/midi/MIDINoteMonitor.h"
#include "modules/sequencers/EngineRooms.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace zentor
{

// 32 bytes: the two rings' first events and a pattern's step records lie on
// fewer lines.
struct EchoEvent
{
    static constexpr int32_t kFree = 128;
    int32_t note = kFree;
    float velocity = 1.0f;
    int32_t frame = 0;
    float extra = 0.0f;
    // Pattern steps: beats to wait after this step before the next.
    double time = 0.0;
    int16_t status = 144;
    int16_t channel = 0;
    uint8_t echo = 0;
    // Pattern steps: the record (index in the step records) of the
    // pattern's next step, the first after the last, so that a step reads
    // no pattern.
    uint16_t next = 0;

    bool isFree() const { return note == kFree; }
};
static_assert(sizeof(EchoEvent) == 32, "two events to a line");

// The four steps of an echo: note, gap, note, gap. A pattern in use holds
// all four.
struct EchoPattern
{
    static constexpr int32_t kRoom = 4;
    bool free = true;
    int32_t count = 0;
    EchoEvent* steps[kRoom] = {};
};

// The echo notes one voice keeps sounding at most.
constexpr size_t kEchoVoiceNotes = 8;

struct EchoVoice
{
    EchoVoice() : monitor(false, kEchoVoiceNotes) {}
    int32_t note = 0;
    float level = 0.0f;
    float extra = 0.0f;
    // -1 while the key is held. Kept before the countdown: what a step
    // reads fits in 48 bytes.
    int32_t step = -1;
    double countdown = 0.0;
    EchoPattern* pattern = nullptr;
    // The pattern's step at the step index, null when there is none: a step
    // finds it without reading the pattern first.
    EchoEvent* current = nullptr;
    bool free = true;
    // The last echo note event not yet given to the monitor (status 0: none),
    // kept with what a step reads. Events of one note leave the monitor as
    // the last of them alone does, so a run of them reaches it once, when
    // another note comes or the monitor is read. The monitor reads the low
    // 8 bits of the status, the note and the velocity.
    uint8_t heldStatus = 0;
    uint8_t heldVelocity = 0;
    uint8_t heldNote = 0;
    float heldExtra = 0.0f;
    // The echo notes this voice has sounding.
    MIDINoteMonitor monitor;
};

class EchoEngine
{
public:
    static constexpr int32_t kEventRecords = 512;
    static constexpr int32_t kPatterns = 128;
    static constexpr int32_t kVoices = 128;
    static constexpr uint32_t kRingSize = 1024;
    static_assert(kVoices == kPatterns, "the voices' and patterns' free stacks interleave");

    EchoEngine();
    // The rings point into the engine's own storage.
    EchoEngine(const EchoEngine&) = delete;
    EchoEngine& operator=(const EchoEngine&) = delete;

    void setSampleRate(double rate)
    {
        sampleRate = rate;
        framesPerBeat = 60.0 / tempo * sampleRate;
    }
    void setDuration(double beats) { duration = beats; }
    void setSwing(double amount) { swing = amount; }
    void setDecay(double amount) { decay = amount; }
    void setMonoMode(bool on);
    bool getMonoMode() const { return mono; }
    // Limited to 10..500.
    void setTempo(double bpm);
    double getTempo() const { return tempo; }

    void noteOn(int32_t note, float velocity, float extra, int32_t frame, int32_t channel)
    {
        startVoice(note, velocity, extra, frame, channel);
        updateQuiet();
    }
    bool noteOff(int32_t note, float extra, int32_t frame, int32_t channel)
    {
        const bool echoes = releaseVoice(note, extra, frame, channel);
        updateQuiet();
        return echoes;
    }
    void advance(uint32_t frames, uint32_t startFrame, uint32_t blockSize)
    {
        if (onlyCounts(frames))
            count(frames, startFrame, blockSize);
        else
            advanceSteps(frames, startFrame, blockSize);
    }
    // A whole block for which onlyCounts does not hold.
    void stepBlock(uint32_t frames) { advanceSteps(frames, 0, frames); }
    // A span for which onlyCounts holds: its frames only count.
    void count(uint32_t frames, uint32_t startFrame, uint32_t blockSize)
    {
        // Without voices nothing reads it before the next voice clears it.
        elapsed += frames;
        framePosition = double(startFrame) + frames;
        if (framePosition >= blockSize)
            framePosition -= blockSize;
    }

    // A whole block for which onlyCounts holds: count from its first frame,
    // which leaves the frame position at the next block's start.
    void countBlock(uint32_t frames)
    {
        elapsed += frames;
        framePosition = 0.0;
    }

    // No voice steps in the next span of `frames` (each stepping one's
    // countdown is not 0 and not below the span) and nothing waits to go
    // out: the span only counts, reading no voice.
    bool onlyCounts(uint32_t frames) const
    {
        const double due = quietDue - elapsed;
        return due > 0.0 && due >= double(frames);
    }

    uint32_t queuedEventCount() const { return outputCount; }
    // Hands each queued output event to `take`, oldest first, in place, and
    // empties the queue.
    template <class Take> void takeOutput(Take&& take)
    {
        for (; outputCount > 0; --outputCount)
        {
            take(static_cast<const EchoEvent&>(output.at(output.readIndex)));
            output.readIndex = (output.readIndex + 1) % kRingSize;
        }
        output.readIndex = output.writeIndex = 0;
    }

    int32_t voiceCount() const { return mapped; }
    // Asks for the lines of the voices that the next advance reads.
    void prefetchVoices() const
    {
        for (int32_t i = 0; i < mapped; ++i)
            __builtin_prefetch(storage->map[i], 1);
    }
    // Note-ons that found no voice, pattern or step record (passed without an echo).
    uint64_t getUnechoedNotes() const { return unechoed; }
    uint64_t getDroppedEvents() const { return dropped; }

private:
    // A ring of kRingSize events in the fixed storage, every other one of
    // an array the two rings share: the first events of both, which a busy
    // block uses, lie side by side. Its count is kept with what a quiet
    // block reads.
    struct Ring
    {
        Ring(uint32_t& counter, EchoEvent* storage) : count(counter), events(storage) {}
        EchoEvent& at(uint32_t index) const { return events[2 * index]; }
        uint32_t& count;
        uint32_t readIndex = 0;
        uint32_t writeIndex = 0;
        EchoEvent* const events;
    };

    bool push(Ring& ring, const EchoEvent& event);
    // The slot the next event takes, null (the event dropped) when full.
    EchoEvent* pushSlot(Ring& ring);
    bool pop(Ring& ring, EchoEvent& event);
    // Entry `index` (0 at the bottom) of each free stack.
    uint8_t& freeVoiceEntry(int32_t index) const { return storage->freeVoicesPatterns[index][0]; }
    uint8_t& freePatternEntry(int32_t index) const { return storage->freeVoicesPatterns[index][1]; }
    uint16_t& freeRecordEntry(int32_t index) const { return storage->freeRecords[kEventRecords - 1 - index]; }
    EchoEvent* takeRecord();
    void freeRecord(EchoEvent* record);
    EchoPattern* takePattern();
    void releasePattern(EchoPattern* pattern);
    EchoVoice* takeVoice();
    void freePattern(EchoVoice& voice);
    void freeVoice(EchoVoice& voice);
    int32_t findVoice(int32_t note, float extra) const;
    void mapVoice(EchoVoice* voice);
    void unmapAt(int32_t position);
    // Tracks an echo note event of the voice; flushHeld hands the one
    // waiting to the monitor.
    static void trackEcho(EchoVoice& voice, int32_t status, int32_t note, int32_t velocity, float extra);
    static void flushHeld(EchoVoice& voice);
    void releaseSounding(EchoVoice& voice, int32_t frame);
    EchoEvent* currentStep(const EchoVoice& voice) const { return voice.current; }
    // Sets the step index and the step it reads.
    static void setStep(EchoVoice& voice, int32_t index);
    double waitOf(const EchoVoice& voice) const;
    bool voiceStep(EchoVoice& voice);
    // The step of a voice whose level would fall below zero: it ends.
    [[gnu::noinline]] void endVoice(EchoVoice& voice);
    void sortPending();
    void emit(const EchoEvent& event);
    void emitOff(const EchoEvent& event, int32_t frame);
    int32_t lastFrame() const;
    void moveToOutput();

    // The fixed storage, apart from the engine: a room of its blocks, which
    // starts on a line, as its arrays do.
    struct alignas(64) Storage
    {
        EchoVoice* map[kVoices] = {};
        // The free stacks: the voices' and the patterns' interleaved, their
        // bottoms first, then the records', its bottom last. While few slots
        // are taken the three tops lie on the line where the two arrays meet.
        uint8_t freeVoicesPatterns[kVoices][2];
        uint16_t freeRecords[kEventRecords];
        EchoVoice voices[kVoices];
        EchoEvent records[kEventRecords];
        EchoPattern patterns[kPatterns];
        struct Key
        {
            int32_t note;
            float extra;
        } finished[kRingSize];
        // The output ring's events at even indices, the pending ring's at odd.
        EchoEvent ringEvents[2 * kRingSize];
        EchoEvent sorted[kRingSize];
    };

    void advanceSteps(uint32_t frames, uint32_t startFrame, uint32_t blockSize);
    // The step of one voice in advanceSteps.
    void advanceVoice(EchoVoice& voice, uint32_t frames);
    void startVoice(int32_t note, float velocity, float extra, int32_t frame, int32_t channel);
    bool releaseVoice(int32_t note, float extra, int32_t frame, int32_t channel);
    // After each change of the voices, the pending queue, the mono record or
    // the mode: the next due when a span without a step would only count,
    // else -inf (a span right after mono mode came on never only counts, so
    // a quiet span need not clear justSwitched). Also notes the first
    // voice's step for the next busy span.
    void updateQuiet()
    {
        quietDue = pendingCount == 0 && !justSwitched && (mapped > 0 || monoRecord.isFree())
                       ? nextDue
                       : -std::numeric_limits<double>::infinity();
        firstStep = firstVoice ? firstVoice->current : nullptr;
    }
    // Asks at once for the lines a busy span reads first, their addresses
    // all on the quiet block's line: the first voice, its step and the
    // rings' first events.
    void prefetchFirst() const
    {
        __builtin_prefetch(firstVoice ? static_cast<const void*>(firstVoice) : storage.get(), 1);
        __builtin_prefetch(firstStep ? static_cast<const void*>(firstStep) : storage.get(), 1);
        __builtin_prefetch(storage->ringEvents, 1);
    }
    // Takes the frames of the quiet spans off the voices' countdowns.
    void settle();
    // The least countdown of the voices that step.
    void findNextDue();

    // What a quiet block reads and writes comes first: it reads no more.
    // Frames of quiet spans not yet taken off the countdowns.
    double elapsed = 0.0;
    // What onlyCounts compares the elapsed frames with (updateQuiet).
    double quietDue = std::numeric_limits<double>::infinity();
    double framePosition = 0.0;
    // On the same line, where a busy block's first reads start: the voice
    // map (storage->map: voices by (note, extra), ascending), the rings'
    // events and the finished ring are read through it, with no pointer of
    // their own.
    RoomPtr<Storage> storage;
    // storage->map[0], kept here: a busy block's first voice is one read away.
    EchoVoice* firstVoice = nullptr;
    // firstVoice->current when the voices last changed (updateQuiet), only
    // for prefetchFirst.
    const EchoEvent* firstStep = nullptr;
    // Then the rest of what a busy block reads, and the rest after it.
    bool justSwitched = false;
    bool mono = true;
    int32_t mapped = 0;
    // The least countdown of the stepping voices when elapsed was 0.
    double nextDue = std::numeric_limits<double>::infinity();
    uint32_t pendingCount = 0;
    uint32_t outputCount = 0;
    // Its note first.
    EchoEvent monoRecord;
    Ring output;
    Ring pending;
    uint32_t finishedCount = 0;
    // 60 / tempo * sampleRate.
    double framesPerBeat = 60.0 / 120.0 * 44100.0;
    double decay = 0.3;
    uint64_t dropped = 0;
    double tempo = 120.0;
    double sampleRate = 44100.0;
    double duration = 0.5;
    double swing = 0.0;
    int32_t freeRecordCount = 0;
    int32_t freePatternCount = 0;
    int32_t freeVoiceCount = 0;
    uint64_t unechoed = 0;
    MIDIEventVector releases;
    EchoEvent* const sorted;
};

} // namespace zentor
