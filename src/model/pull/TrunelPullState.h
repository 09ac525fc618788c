#pragma once
// What the pull of one module keeps (Trunel.h, TrunelPull.cpp): the claim of
// a cycle stamp, the modes and fades, the links as last resolved, the
// gathering in progress, the recorded run order and the flat schedule; and,
// sharing their cache lines, the block pointers process reads.
//
// The layout is part of the design: bringing a module whose cables are
// single audio cables up to date touches the first two lines and its output
// buffer right after them; the gathering's line follows. The checks at the
// end keep each field in its line.
//
// Threads. Written by the pulling thread that holds the claim, by the GUI
// thread under the graph lock (links, channels) and, for the atomics, by the
// setters named beside them.

#include "model/module/ParallelRunner.h"
#include "model/module/ProcessingMode.h"
#include "model/module/TrunelStorage.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zentor
{

class DSPInfo;
class MIDIEventBuffer;
class Trunel;
struct PullScheduleStep;
class PullScheduleArena;

struct TrunelPullState
{
    // The last stamp of a module that never ran.
    static constexpr CycleStamp kNeverRan = 0x7FFFFFFF;

    // An input link as the pull reads it every block: kept in a flat array,
    // rebuilt whenever the links change (GUI thread, under the graph lock).
    // What the positions name is resolved when the channels of any module
    // change, before the next gathering.
    struct Link
    {
        Trunel* source = nullptr;
        // The source's audio buffer of an audio link, else null.
        float* sourceBuffer = nullptr;
        // The source's list of a MIDI link, else null, and with it the
        // source's word for that list's frame order (sortedForReaders).
        const MIDIEventBuffer* sourceList = nullptr;
        std::atomic<uint64_t>* sourceListOrder = nullptr;
        int32_t inputPosition = 0;
        int32_t sourceOutputPosition = 0;
        // The kind both ends share; -1 when the link joins no channels.
        int32_t kind = -1;
        // The input's index among the inputs of its kind, and whether it
        // has two or more links (it sums into its own buffer).
        int32_t inputIndex = 0;
        bool summed = false;
    };
    using Links = std::vector<Link, TrunelStorageAllocator<Link>>;
    // Input pointers packed beside the module (audio beyond the inline ones,
    // spectral frames).
    using InputPointers = std::vector<float*, TrunelStorageAllocator<float*>>;

    // --- What the pull of a module touches every block: two cache lines
    // apart from what the GUI thread reads and writes, so that bringing a
    // module with single audio cables up to date touches these two lines,
    // the first of the object and its buffers ---

    // The claim, the stamps, the modes and the flags the pull tests.
    // The pulling thread that claimed the module; null while idle.
    alignas(64) std::atomic<const void*> holder{nullptr};
    std::atomic<CycleStamp> lastStamp{kNeverRan};
    std::atomic<CycleStamp> currentStamp{kNeverRan};
    // Bumped when a run ends while somebody sleeps on it, and at the end of
    // a worker's pass; sleepers wait on it.
    std::atomic<uint32_t> outputSequence{0};
    std::atomic<int32_t> outputWaiters{0};
    std::atomic<int32_t> appliedMode{ProcessingModeProcess};
    // Processing mode (written by setMode on any thread, read per block).
    std::atomic<int32_t> requestedMode{ProcessingModeProcess};
    std::atomic<int32_t> fadeFromMode{ProcessingModeProcess};
    // The channel layout the links were resolved against.
    uint32_t linksLayout = 0;
    std::atomic<bool> deferred{false};
    std::atomic<bool> active{true};
    std::atomic<bool> parallel{false};
    std::atomic<bool> monitoring{false};
    std::atomic<bool> useFades{true};
    bool ownFetch = false;
    bool muteClearPending = false;
    // The buffers as built have MIDI inputs / outputs; outputs of any kind.
    bool hasMIDIInputs = false;
    bool hasMIDIOutputs = false;
    bool hasOutputs = false;
    // Every link a single audio cable from a source that hands over through
    // the pull (as last resolved).
    bool directAudioLinks = false;
    bool anyDeferred = false;
    // With directAudioLinks, how many sources directSources holds (every
    // source of the links), else -1; and whether each linked input points
    // at its source's buffer, as resolved (set by the gathering from done
    // sources, withdrawn by every other gathering and by changes).
    int8_t directSourceCount = -1;
    bool directInputsSet = false;
    // Set by the class (setReadsMIDIInPlace); whether a MIDI input reads a
    // source's list in the current run (sharedMIDIIn).
    bool readsMIDIInPlace = false;
    bool midiInShared = false;

    // What process reads: where each audio input's block is this cycle (the
    // first kInlineInputs pointers inside the module, more in
    // heapInputPointers), the output buffers and the settings; and the
    // sources of a module whose every link is a single audio cable, when
    // they are at most kDirectSources modules (directSourceCount).
    static constexpr size_t kInlineInputs = 2;
    alignas(64) float** sampleInPointers = inlineInputPointers;
    float* inlineInputPointers[kInlineInputs] = {};
    // The audio output buffers: inlineSampleOut when they fit, else
    // heapSampleOut.
    float* sampleOut = nullptr;
    DSPInfo* dspInfo = nullptr;
    size_t audioStride = 0; // floats between two audio buffers
    static constexpr size_t kDirectSources = 2;
    Trunel* directSources[kDirectSources] = {};
    // The output buffers of small blocks, right after the lines above, so
    // that a module's pull and its output make one run of memory.
    static constexpr size_t kInlineOutputFloats = 128;
    alignas(64) float inlineSampleOut[kInlineOutputFloats] = {};

    // --- The gathering in progress and the linked run order: read when a
    // module gathers its cables ---

    // The module whose gathering waits for this one, the next link (or
    // deferred link) and whether the link under the cursor had its source
    // run and is still to be gathered.
    alignas(64) Trunel* waiter = nullptr;
    uint32_t cursor = 0;
    uint32_t sampleInCount = 0;
    // Inputs with two or more links, as the links were last resolved.
    int32_t summedInputs = 0;
    std::atomic<uint32_t> fadePosition{0};
    bool deferredPhase = false;
    bool resume = false;
    // The gathering ran a source of its own.
    bool ranSource = false;
    // Every link an audio cable that joins two channels, some inputs
    // summing two or more (as last resolved); read only where the links are
    // not all single, so that the lines above stay two.
    bool summedAudioLinks = false;
    // The place of this module in the recorded run order of the pull that
    // ran it: that pull's module and recording, the module run next and the
    // one kOrderLookAhead places later.
    std::atomic<uint32_t> orderTag{0};
    std::atomic<const Trunel*> orderOwner{nullptr};
    std::atomic<Trunel*> nextInOrder{nullptr};
    std::atomic<Trunel*> aheadInOrder{nullptr};

    // The source lists that MIDI inputs read in the current run, null for
    // an input that reads its own (only while midiInShared, before the run
    // ends).
    static constexpr size_t kSharedMIDIInputs = 2;
    const MIDIEventBuffer* sharedMIDIIn[kSharedMIDIInputs] = {};
    Links links;
    InputPointers heapInputPointers;
    std::atomic<ParallelRunner*> parallelRunner{nullptr};
    // The gathering's deferred links (room for every link, reserved when the
    // links change).
    std::vector<const Link*> deferredLinks;
    // The run order recorded by the last pull from this module (its sources
    // in the order they ran), the recording's tag and the graph it holds
    // for; written by the pulling thread while it holds the claim.
    Trunel* firstInOrder = nullptr;
    uint32_t recordedTag = 0;
    uint32_t recordedLayout = 0;
    bool recordedOrderValid = false;
    // After an irregular recording, the pulls of the same graph that run
    // without recording before the next try.
    static constexpr uint32_t kIrregularPullsBetweenRecordings = 63;
    uint32_t recordingsToSkip = 0;
    // The flat run order of the last regular recording, in a region of the
    // arena of this module's group, for the arena's epoch and the graph it
    // holds for.
    PullScheduleStep* scheduleSteps = nullptr;
    const PullScheduleArena* scheduleArena = nullptr;
    uint32_t scheduleCount = 0;
    uint32_t scheduleRoom = 0;
    uint32_t scheduleEpoch = 0;
    uint32_t scheduleLayout = 0;
    // Where the sources of a spectral input with two or more cables hand
    // over their frames before they are summed (a frame pointer each).
    InputPointers temporaryMagnitude;
    InputPointers temporaryFrequency;
};

// The claim and the flags fill the first line, the block pointers the
// second; the output buffer follows, then the gathering's line.
static_assert(alignof(TrunelPullState) == 64);
static_assert(offsetof(TrunelPullState, holder) == 0);
static_assert(offsetof(TrunelPullState, midiInShared) < 64);
static_assert(offsetof(TrunelPullState, sampleInPointers) == 64);
static_assert(offsetof(TrunelPullState, directSources) + sizeof(TrunelPullState::directSources) <= 128);
static_assert(offsetof(TrunelPullState, inlineSampleOut) == 128);
static_assert(offsetof(TrunelPullState, waiter) ==
              128 + TrunelPullState::kInlineOutputFloats * sizeof(float));
static_assert(offsetof(TrunelPullState, aheadInOrder) + sizeof(TrunelPullState::aheadInOrder) <=
              offsetof(TrunelPullState, waiter) + 64);
// The last line is full: a field added anywhere costs every module a line.
static_assert(sizeof(TrunelPullState) ==
              offsetof(TrunelPullState, temporaryFrequency) + sizeof(TrunelPullState::InputPointers));

} // namespace zentor
