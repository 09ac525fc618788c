#pragma once
// The step sequencer: plays the sixteen MIDI channels from a bank of 64
// step sequences (32 steps by 128 notes, a velocity a cell; sequence 64 is
// silence). Each channel plays the sequence its table entry names or, in
// play-list mode, the one of the play-list entry of the current pass; the
// list advances one entry a pass. It runs free at its own tempo or follows
// a sync source, and publishes its own transport as a sync source. A step
// is a thirty-second note; n steps publish n/32 reduced, the denominator at
// least 4.
//
// A pass is built once, in time order, into a preallocated pattern; a
// block looks up the range of time it covers. The state is kept in the
// patch as compressed base64 custom data and in ".tmsd" files
// (MIDIStepSequencerStorage.cpp).
//
// Threads. The per-cycle update (connectListeners) and process run on the
// processing thread. The accessors, loads, saves and parameter reactions
// run on the GUI thread. Cells, tables and play-list fields are atomics, so
// edits reach a pass untorn. The play list and the pattern storage are
// replaced, never resized in place: the GUI thread publishes a new one and
// the processing thread takes it at its next pass (PassHandOver). The
// pattern storage is sized on the GUI side from the largest count of
// positive cells of a sequence. What the processing side changes of the
// parameters ("Play", the enabled states while slaved) is posted as a
// module command and written on the GUI thread; its log lines are posted.

#include "foundation/MIDIEvent.h"
#include "model/editors/StepSequencerPort.h"
#include "model/module/Trunel.h"
#include "modules/sequencers/PassHandOver.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace zentor
{

// One play-list entry: the 0-based sequence of channels 1 to 16 (64 is
// silence), the tempo and the number of steps. The editor edits the fields
// in place.
struct PlayListEntry
{
    std::atomic<int32_t> sequence[16];
    std::atomic<float> bpm;
    std::atomic<int32_t> numSteps;

    void assign(int32_t sequenceOfAll, float tempo, int32_t steps);
    void copyFrom(const PlayListEntry& other);
};

static_assert(sizeof(PlayListEntry) == 72, "a play-list entry is 72 bytes");

// A play list of fixed size.
class StepPlayList
{
public:
    explicit StepPlayList(size_t size) : count(size), entries(new PlayListEntry[size]) {}
    size_t size() const { return count; }
    PlayListEntry& operator[](size_t index) { return entries[index]; }
    const PlayListEntry& operator[](size_t index) const { return entries[index]; }

private:
    size_t count;
    std::unique_ptr<PlayListEntry[]> entries;
};

class MIDIStepSequencer : public Trunel, public SyncSource, public StepSequencerPort
{
public:
    enum Parameters
    {
        ParameterBPM = 0,
        ParameterSequence = 1,
        ParameterSteps = 2,
        ParameterChannel = 3,
        ParameterPlaylistMode = 4,
        ParameterPlay = 5,
        ParameterFirstChannelSequence = 6
    };

    static constexpr int32_t kSequences = 65;
    static constexpr int32_t kSilentSequence = 64;
    static constexpr int32_t kSteps = 32;
    static constexpr int32_t kNotes = 128;
    static constexpr int32_t kChannels = 16;
    static constexpr double kStepLength = 0.125;
    // The bytes of sequences 0 to 63, and of a ".tmsd" file.
    static constexpr size_t kBankBytes = 64u * kSteps * kNotes;
    static constexpr size_t kTableBytes = 64;
    static constexpr size_t kFileBytes = kBankBytes + kTableBytes;
    // More play-list entries than any patch holds.
    static constexpr size_t kMaxPlayListSize = 4096;
    // Events one block can send.
    static constexpr size_t kBlockEventRoom = 2048;
    static constexpr char kPublishTransportCommand[] = "STEPSEQ_publishTransport";

    MIDIStepSequencer();
    // Leaves the sync-source registry. GUI thread.
    ~MIDIStepSequencer() override;

    const std::string& getUID() const override { return Trunel::getUID(); }
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void preSave() override;
    void postLoad() override;
    // Processing thread: the block's events to the output.
    void process() override;
    void start() override;
    void initialize() override;
    void postDSPInfoChanged() override;
    // These keep copies of the activity and of the DSP settings beside the
    // block's state. GUI thread.
    void setActive(bool on) override;
    bool resetDSPInfo(DSPInfo* settings) override;
    // The per-cycle transport update; processing thread.
    void connectListeners() override;
    bool handleCommand(const std::string& command, const std::string& argument) override;
    // The panel "MIDIStepSequencerGUI" from the module panel factory.
    ContainedGUI* createGUI(wxWindow* window) override;

    // --- The editor's accessors, GUI thread ---

    int32_t getChannelSequence(int32_t channel) const override;
    void setChannelSequence(int32_t channel, int32_t sequence) override;
    int32_t getCell(int32_t sequence, int32_t step, int32_t note) const override;
    // Sequences 0 to 63 only.
    void setCell(int32_t sequence, int32_t step, int32_t note, int32_t value) override;
    void togglePlay() override;
    bool isPlaying() const override { return playing.load(std::memory_order_acquire); }
    // The pattern position at the start of the last block, in quarter notes.
    double getPosition() const { return publishedBlockStart.load(std::memory_order_acquire); }
    double getPlayPosition() const override { return getPosition(); }
    StepPlayList& getPlayList() { return *playLists.newest(); }
    PlayListEntry* getPlayListEntry(size_t index);
    uint32_t getPlayListStartEvent() const override
    {
        return playListStart.load(std::memory_order_acquire) + 1;
    }
    uint32_t getPlayListEndEvent() const override { return playListEnd.load(std::memory_order_acquire) + 1; }
    bool setPlayListStartEvent(uint32_t n) override;
    bool setPlayListEndEvent(uint32_t n) override;
    uint32_t getCurrentPlayListEntry() const override { return currentEntry.load(std::memory_order_acquire); }
    float getDefaultBPM() const override { return defaultBPM; }
    int32_t getDefaultNumSteps() const override { return defaultNumSteps; }
    bool setDefaultBPM(float bpm) override;
    bool setDefaultNumSteps(int32_t steps) override;
    void resetPlayList() override;
    // A new list of size entries (1 to kMaxPlayListSize) that the next pass
    // takes; kept entries are copied, new ones get silence and the defaults.
    void resizePlayList(size_t size);
    void manualLoad(const std::string& path) override;
    void manualSave(const std::string& path) override;
    size_t playListSize() override { return getPlayList().size(); }
    // resizePlayList for 1 to kMaxPlayListSize; false for any other length.
    bool setPlayListLength(size_t length) override;
    size_t maxPlayListLength() const override { return kMaxPlayListSize; }
    int32_t playListSequence(size_t event, int32_t channel) override;
    double playListTempo(size_t event) override;
    int32_t playListSteps(size_t event) override;
    bool setPlayListSequence(size_t event, int32_t channel, int32_t sequence) override;
    bool setPlayListTempo(size_t event, double tempo) override;
    bool setPlayListSteps(size_t event, int32_t steps) override;

    // The signature n steps publish; false (nothing written) outside 1 to 32.
    static bool signatureOfSteps(int32_t steps, int32_t& numerator, int32_t& denominator);
    // The events that the storage could not hold in the passes so far.
    uint64_t droppedEvents() const { return dropped.load(std::memory_order_relaxed); }
    // The capacity of the newest pattern storage, in events.
    size_t patternRoom() const;

private:
    // One note message of a pass, due `time` quarter notes from its start.
    struct PassEvent
    {
        double time;
        uint8_t status;
        uint8_t note;
        uint8_t velocity;
    };
    // A pass of the pattern in time order.
    struct Pattern
    {
        explicit Pattern(size_t room) : capacity(room), events(new PassEvent[room]) {}
        size_t capacity;
        size_t count = 0;
        std::unique_ptr<PassEvent[]> events;
    };

    std::atomic<int8_t>& cell(int32_t sequence, int32_t step, int32_t note)
    {
        return cells[(size_t(sequence) * kSteps + size_t(step)) * kNotes + size_t(note)];
    }
    const std::atomic<int8_t>& cell(int32_t sequence, int32_t step, int32_t note) const
    {
        return cells[(size_t(sequence) * kSteps + size_t(step)) * kNotes + size_t(note)];
    }
    static int32_t boundedSequence(int64_t sequence);
    static int32_t boundedSteps(int64_t steps);

    // GUI thread.
    void recomputeNoteInUse(int32_t sequence, int32_t note);
    void recomputeAllNotesInUse();
    // Publishes a larger pattern storage when the positive cells need it.
    void ensurePatternRoom();
    void clampPlayListBounds();
    void postError(const std::string& text);

    // Processing thread.
    void buildPattern(bool restart);
    void applySteps(int32_t stepCount);
    // The first event not yet sent is the pass's k-th.
    void setCursor(size_t k);
    // The pass's events due in [from, to) to `add` (status, note,
    // velocity, frame), at their frames.
    template <class Add>
    void emit(double from, double to, int32_t firstFrame, double span, int32_t frameCount, int32_t frames,
              Add add);
    // Kept for process: events that cannot wait (the notes-off of a stop,
    // the end of a pass rebuilt in this block).
    void append(const MIDIEvent& event);
    // Sets blockLength and frameLength for the tempo and the DSP settings.
    void updateBlockLength(double tempo, const DSPInfo& dsp, int32_t frames);
    void requestPublication();
    double entryTempo(uint32_t entry) const;

    // The bank: [sequence][step][note], and which notes of a sequence have
    // a positive cell.
    std::unique_ptr<std::atomic<int8_t>[]> cells;
    std::unique_ptr<std::atomic<uint8_t>[]> noteInUse;
    // GUI thread: the positive cells of each sequence.
    int32_t positiveCells[kSequences] = {};
    std::atomic<int32_t> channelSequence[kChannels];

    PassHandOver<StepPlayList> playLists;
    std::atomic<uint32_t> playListStart{0};
    std::atomic<uint32_t> playListEnd{0};
    std::atomic<uint32_t> nextEntry{0};
    std::atomic<uint32_t> currentEntry{0};
    float defaultBPM = 120.0f;
    int32_t defaultNumSteps = 32;

    // Parameters as the processing side reads them. From here on, what
    // every block reads and writes sits on four cache lines of its own
    // (process reads one of them); what a pass build uses follows.
    alignas(64) std::atomic<double> bpmValue{120.0};
    std::atomic<int32_t> stepsValue{32};
    std::atomic<bool> playlistMode{false};
    // 1 start, 2 stop: the "Play" request of the GUI side, taken by a block.
    std::atomic<int32_t> playRequest{0};
    std::atomic<bool> playing{false};
    std::atomic<double> publishedBlockStart{0.0};
    // What the posted command writes into the parameters.
    std::atomic<bool> shownSlaved{false};
    std::atomic<bool> publicationPosted{false};
    // Copies of the module's activity and DSP settings (set where those
    // change), so that the update reads none of the module's other lines.
    std::atomic<bool> activeCopy{true};
    std::atomic<const DSPInfo*> dspCopy{nullptr};

    // Processing thread. The per-cycle update leaves the block's range of
    // the pass to process, which sends its events straight to the output
    // after those kept; the range starts at blockStart. What process reads
    // comes first, on a line of its own.
    struct alignas(64) BlockState
    {
        const PassEvent* passEvents = nullptr; // the pass being played
        // The times at the cursor and before it (infinite past the ends),
        // so a block with nothing due reads none of the pass.
        double cursorTime = 0.0;
        double beforeCursorTime = 0.0;
        double rangeEnd = 0.0; // the range process sends, when rangePending
        double blockStart = 0.0;
        uint32_t passCount = 0;
        uint32_t emitCursor = 0; // the first event not yet sent
        int32_t rangeFirstFrame = 0;
        int32_t rangeFrameCount = 0;
        int32_t rangeBlockFrames = 0; // the frames of the range's block
        uint16_t blockEventCount = 0;
        bool rangePending = false;

        MIDIEvent* blockEvents = nullptr;
        double tempo = 120.0;
        double patternPosition = 0.0;
        double samplePosition = 0.0;
        double patternLength = 4.0;
        double patternStart = 0.0;
        double beatsPerFrame = 0.0;
        bool slaved = false;
        bool wasSlaved = false;
        bool running = false;
        bool timeSignaturePending = false;
        // Read at an event, a stop or a pass boundary only.
        int32_t steps = 32;
        int32_t pendingSteps = 32;
        // The quarter notes of a block and of a frame at blockTempo, for
        // blockSeconds and blockFrames: computed again when one changes.
        double blockTempo = -1.0;
        double blockSeconds = -1.0;
        int32_t blockFrames = -1;
        double blockLength = 0.0;
        double frameLength = 0.0;
        // The module's name, for the record's log line (its own name member,
        // so reading it needs no call).
        const std::string* name = nullptr;
    };
    static_assert(kBlockEventRoom <= UINT16_MAX, "the kept events are counted in 16 bits");
    BlockState block;
    std::unique_ptr<MIDIEvent[]> blockEventRoom;
    PassHandOver<Pattern> patterns;
    Pattern* pattern = nullptr;
    StepPlayList* passList = nullptr;
    // The notes a pass plays per channel, and their state while it is built.
    uint8_t passNotes[kChannels][kNotes] = {};
    int32_t passNoteCount[kChannels] = {};
    int32_t passSequence[kChannels] = {};
    bool noteOn[kChannels][kNotes] = {};
    int8_t stepValue[kChannels][kNotes] = {};
    std::atomic<uint64_t> dropped{0};
    bool registered = false;
};

} // namespace zentor
