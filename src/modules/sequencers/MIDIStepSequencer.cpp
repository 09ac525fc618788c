/*
 * Plays step patterns as MIDI, at its own tempo or following another sync source. The editor's
 * side writes cells, channel sequences and play list entries as atomics, and publishes larger
 * rooms and resized lists whole. The per-cycle update, connectListeners, settles start and stop,
 * moves the position on and, at a pattern's end, emits the tail and has buildPattern lay out the
 * next pass as a list of events sorted by time. It leaves a range of beats in block, which process
 * turns into events with frames, so the update must come before process in a cycle.
 */
#include "modules/sequencers/MIDIStepSequencer.h"

#include "engine_records/DSPInfo.h"
#include "engine_records/InstanceEvent.h"
#include "engine_records/TrunelContext.h"
#include "foundation/Log.h"
#include "model/editors/EditorHost.h"
#include "model/parameters/Parameter.h"
#include "model/sync/SyncSourceManager.h"
#include "modules/midi/MIDIEventTools.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace zentor
{

namespace
{

// Values of playRequest; 0 there means that nothing is asked.
constexpr int32_t kRequestStart = 1;
constexpr int32_t kRequestStop = 2;
// Positions add up block by block, so a time that falls on a frame may
// come out a hair before it: frame positions within this of the next frame
// count as that frame.
constexpr double kFrameTolerance = 1e-6;
// Pattern room before any cell is set, in events.
constexpr size_t kMinimumPatternRoom = 1024;

// A missing parameter reads as off.
bool switchOn(const Trunel& module, int32_t id)
{
    bool on = false;
    if (Parameter* parameter = module.getParameter(id))
        parameter->getValue(on);
    return on;
}

// A missing parameter reads as 0.
double numberOf(const Trunel& module, int32_t id)
{
    double value = 0.0;
    if (Parameter* parameter = module.getParameter(id))
        parameter->getValue(value);
    return value;
}

} // namespace

void PlayListEntry::assign(int32_t sequenceOfAll, float tempo, int32_t steps)
{
    for (auto& s : sequence)
        s.store(sequenceOfAll, std::memory_order_relaxed);
    bpm.store(tempo, std::memory_order_relaxed);
    numSteps.store(steps, std::memory_order_relaxed);
}

// Each field is copied by itself, so a write to the other entry at the same moment may show in
// some fields and not in others.
void PlayListEntry::copyFrom(const PlayListEntry& other)
{
    for (int32_t j = 0; j < 16; ++j)
        sequence[j].store(other.sequence[j].load(std::memory_order_relaxed), std::memory_order_relaxed);
    bpm.store(other.bpm.load(std::memory_order_relaxed), std::memory_order_relaxed);
    numSteps.store(other.numSteps.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

MIDIStepSequencer::MIDIStepSequencer()
    : cells(new std::atomic<int8_t>[size_t(kSequences) * kSteps * kNotes]),
      noteInUse(new std::atomic<uint8_t>[size_t(kSequences) * kNotes]),
      blockEventRoom(new MIDIEvent[kBlockEventRoom])
{
    for (size_t k = 0; k < size_t(kSequences) * kSteps * kNotes; ++k)
        cells[k].store(0, std::memory_order_relaxed);
    for (size_t k = 0; k < size_t(kSequences) * kNotes; ++k)
        noteInUse[k].store(0, std::memory_order_relaxed);
    // block only borrows this room; blockEventRoom owns it and must not be replaced while block
    // points into it.
    block.blockEvents = blockEventRoom.get();
    block.name = &NamedObject::getName();
    for (int32_t c = 0; c < kChannels; ++c)
        channelSequence[c].store(c, std::memory_order_relaxed);
    // Both are published here because later code uses what newest() and take() give without a null
    // check. The list of zero entries makes buildPattern return early until initialize gives it a
    // size.
    playLists.publish(std::make_unique<StepPlayList>(0));
    patterns.publish(std::make_unique<Pattern>(kMinimumPatternRoom));

    setTypeName("Step Sequencer");
    setName("Step Sequencer");
    addMIDIOutputs(1);
    setCapabilityFlags((getCapabilityFlags() | TrunelFlags::SyncSource | TrunelFlags::FollowsSync) &
                       ~TrunelFlags::Presets);
    addNumber(ParameterBPM, "BPM")
        .range(0.001, 999.999)
        .step(0.01)
        .decimals(3)
        .defaultValue(120.0)
        .mirror(bpmValue);
    addNumber(ParameterSequence, "Sequence").range(1.0, 64.0).step(1.0).decimals(0).defaultValue(1.0);
    addNumber(ParameterSteps, "Steps")
        .range(1.0, 32.0)
        .step(1.0)
        .decimals(0)
        .defaultValue(32.0)
        .mirror(stepsValue);
    addNumber(ParameterChannel, "Channel").range(1.0, 16.0).step(1.0).decimals(0).defaultValue(1.0);
    addToggle(ParameterPlaylistMode, "Playlist Mode").mirror(playlistMode);
    getParameter(ParameterPlaylistMode)->setExposed(false);
    addToggle(ParameterPlay, "Play");
    getParameter(ParameterPlay)->setSaved(false);
    for (int32_t c = 0; c < kChannels; ++c)
    {
        // The channels have consecutive ids, so parameterUpdate gets the channel back by
        // subtracting ParameterFirstChannelSequence.
        const int32_t id = ParameterFirstChannelSequence + c;
        addNumber(id, "Sequence for Channel " + std::to_string(c + 1))
            .range(1.0, 64.0)
            .step(1.0)
            .decimals(0)
            .defaultValue(1.0)
            .control(GuiType::NoGui);
        getParameter(id)->setSaved(false);
    }
}

MIDIStepSequencer::~MIDIStepSequencer()
{
    // registered is set only once initialize has found a manager, so a module that was never
    // initialized removes nothing.
    if (registered)
        if (TrunelContext* context = getContext())
            if (SyncSourceManager* manager = context->getSyncSourceManager())
                manager->removeSource(this);
}

void MIDIStepSequencer::initialize()
{
    TrunelContext* context = getContext();
    if (SyncSourceManager* manager = context ? context->getSyncSourceManager() : nullptr)
    {
        manager->addSource(this);
        registered = true;
    }
    for (size_t k = 0; k < size_t(kSequences) * kSteps * kNotes; ++k)
        cells[k].store(0, std::memory_order_relaxed);
    // Runs after the cells are cleared, because it counts them: it brings the positive-cell counts
    // to zero, which setCell only adjusts by differences.
    recomputeAllNotesInUse();
    // The resize keeps entries that already exist, so on a repeated initialize it is resetPlayList
    // below that silences them.
    resizePlayList(16);
    playListEnd.store(15, std::memory_order_release);
    resetPlayList();
    setRelaySource(this);
    setOwner(this);
    getMIDIOut(0).reserve(kBlockEventRoom);
    dspCopy.store(getDSPInfo(), std::memory_order_release);
}

void MIDIStepSequencer::postDSPInfoChanged()
{
    getMIDIOut(0).reserve(kBlockEventRoom);
}

// The base goes first, because the copy takes what getDSPInfo returns after the change.
// connectListeners works from this copy.
bool MIDIStepSequencer::resetDSPInfo(DSPInfo* settings)
{
    const bool done = Trunel::resetDSPInfo(settings);
    dspCopy.store(getDSPInfo(), std::memory_order_release);
    return done;
}

// While the copy is false, connectListeners moves no position and prepares no range for process.
void MIDIStepSequencer::setActive(bool on)
{
    Trunel::setActive(on);
    activeCopy.store(on, std::memory_order_release);
}

// --- Bounds ---

int32_t MIDIStepSequencer::boundedSequence(int64_t sequence)
{
    // A number out of range becomes the silent sequence instead of a neighbour: -1 gives
    // kSilentSequence, not 0. buildPattern uses the result as an index into noteInUse and cells
    // without another check.
    return sequence >= 0 && sequence <= kSilentSequence ? int32_t(sequence) : kSilentSequence;
}

int32_t MIDIStepSequencer::boundedSteps(int64_t count)
{
    // At least one step, so a pass built from the result never has zero length.
    return int32_t(std::clamp<int64_t>(count, 1, kSteps));
}

// Reduces count/kSteps to lowest terms, then widens the fraction until the denominator is at least
// 4. With kSteps at 32, 24 steps share the divisor 8 and give 3/4, 12 share 4 and give 3/8, and 32
// give 1/1, widened to 4/4. A count out of range returns false and leaves both outputs as they
// were.
bool MIDIStepSequencer::signatureOfSteps(int32_t count, int32_t& numerator, int32_t& denominator)
{
    if (count < 1 || count > kSteps)
        return false;
    const int32_t common = std::gcd(count, kSteps);
    numerator = count / common;
    denominator = kSteps / common;
    while (denominator < 4)
    {
        numerator *= 2;
        denominator *= 2;
    }
    return true;
}

// --- Parameters ---

void MIDIStepSequencer::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == ParameterPlay)
    {
        const bool on = switchOn(*this, ParameterPlay);
        // playing is the state to show, playRequest the order to carry out. The next active
        // connectListeners takes the order once; a newer order overwrites one not yet taken.
        playing.store(on, std::memory_order_release);
        playRequest.store(on ? kRequestStart : kRequestStop, std::memory_order_release);
        return;
    }
    if (id >= ParameterFirstChannelSequence && id < ParameterFirstChannelSequence + kChannels)
    {
        // In playlist mode the entries choose the sequences, so a change of these parameters is
        // not taken over.
        if (playlistMode.load(std::memory_order_relaxed))
            return;
        const double value = numberOf(*this, id);
        // The parameters count sequences from 1, the stored values from 0: 5 is kept as 4.
        setChannelSequence(id - ParameterFirstChannelSequence, int32_t(value) - 1);
        // The Sequence parameter shows the sequence of the channel picked in Channel, so it
        // follows only when that channel is the one that changed.
        if (int32_t(numberOf(*this, ParameterChannel)) == id - ParameterFirstChannelSequence + 1)
        {
            Parameter* shown = getParameter(ParameterSequence);
            setParameterInt(shown, int32_t(value));
            fireParameterUpdate(shown, true);
        }
    }
}

bool MIDIStepSequencer::handleCommand(const std::string& command, const std::string& argument)
{
    if (command == kPublishTransportCommand)
    {
        // Lowered before the state is read: a change that arrives during the update can then post
        // a new command instead of being lost.
        publicationPosted.store(false, std::memory_order_release);
        const bool free = !shownSlaved.load(std::memory_order_acquire);
        // In playlist mode the tempo and the steps come from the entries, so the state of these
        // two controls is left alone here.
        if (!playlistMode.load(std::memory_order_relaxed))
        {
            setParameterState(getParameter(ParameterBPM), free);
            setParameterState(getParameter(ParameterSteps), free);
        }
        setParameterState(getParameter(ParameterPlay), free);
        setParameterBool(getParameter(ParameterPlay), playing.load(std::memory_order_acquire));
        return true;
    }
    return Trunel::handleCommand(command, argument);
}

void MIDIStepSequencer::requestPublication()
{
    // Only the caller that raises the flag posts, so many changes before the command runs cost one
    // command.
    if (!publicationPosted.exchange(true, std::memory_order_acq_rel))
        postCommand(kPublishTransportCommand, "");
}

// --- The editor's accessors ---

int32_t MIDIStepSequencer::getChannelSequence(int32_t channel) const
{
    return channel >= 0 && channel < kChannels ? channelSequence[channel].load(std::memory_order_relaxed) : 0;
}

void MIDIStepSequencer::setChannelSequence(int32_t channel, int32_t sequence)
{
    if (channel >= 0 && channel < kChannels)
        channelSequence[channel].store(boundedSequence(sequence), std::memory_order_relaxed);
}

int32_t MIDIStepSequencer::getCell(int32_t sequence, int32_t step, int32_t note) const
{
    if (sequence < 0 || sequence >= kSequences || step < 0 || step >= kSteps || note < 0 || note >= kNotes)
        return 0;
    return cell(sequence, step, note).load(std::memory_order_relaxed);
}

void MIDIStepSequencer::setCell(int32_t sequence, int32_t step, int32_t note, int32_t value)
{
    // kSilentSequence is a valid index for reading but is refused here, which keeps its cells at
    // 0.
    if (sequence < 0 || sequence >= kSilentSequence || step < 0 || step >= kSteps || note < 0 ||
        note >= kNotes)
        return;
    const int8_t stored = int8_t(std::clamp(value, -128, 127));
    std::atomic<int8_t>& target = cell(sequence, step, note);
    const int8_t before = target.load(std::memory_order_relaxed);
    target.store(stored, std::memory_order_relaxed);
    // Counts only crossings between positive and not positive: 0 to 100 adds 1, 100 to 50 adds
    // nothing, 100 to -1 takes 1 away. ensurePatternRoom below relies on the new count.
    positiveCells[sequence] += (stored > 0 ? 1 : 0) - (before > 0 ? 1 : 0);
    recomputeNoteInUse(sequence, note);
    ensurePatternRoom();
}

void MIDIStepSequencer::recomputeNoteInUse(int32_t sequence, int32_t note)
{
    // Worked out aside and stored once, so a pass built meanwhile never finds a used note marked
    // as unused. Negative cells do not count: without a positive cell in the row there is no note
    // for them to hold.
    uint8_t used = 0;
    for (int32_t step = 0; step < kSteps; ++step)
        if (cell(sequence, step, note).load(std::memory_order_relaxed) > 0)
            used = 1;
    noteInUse[size_t(sequence) * kNotes + size_t(note)].store(used, std::memory_order_relaxed);
}

// Rebuilds the flags and the counts from the cells in one sweep. The pattern room is checked once
// at the end, when the counts of all sequences are final.
void MIDIStepSequencer::recomputeAllNotesInUse()
{
    for (int32_t s = 0; s < kSequences; ++s)
    {
        positiveCells[s] = 0;
        for (int32_t n = 0; n < kNotes; ++n)
        {
            uint8_t used = 0;
            for (int32_t t = 0; t < kSteps; ++t)
                if (cell(s, t, n).load(std::memory_order_relaxed) > 0)
                {
                    used = 1;
                    ++positiveCells[s];
                }
            noteInUse[size_t(s) * kNotes + size_t(n)].store(used, std::memory_order_relaxed);
        }
    }
    ensurePatternRoom();
}

size_t MIDIStepSequencer::patternRoom() const
{
    return patterns.newest()->capacity;
}

void MIDIStepSequencer::ensurePatternRoom()
{
    // A channel sends at most a note-on and a note-off per positive cell.
    const int32_t most = *std::max_element(positiveCells, positiveCells + kSequences);
    // The channels may all play the fullest sequence at once. With 16 channels, 32 positive cells
    // need 1024 events and fit the minimum room; 33 need 1056, and since a new room has at least
    // twice the old capacity, 2048 are published. The room never shrinks when cells are cleared.
    const size_t needed = std::max(kMinimumPatternRoom, size_t(most) * 2 * kChannels);
    if (needed > patterns.newest()->capacity)
        patterns.publish(std::make_unique<Pattern>(std::max(needed, patterns.newest()->capacity * 2)));
    else
        patterns.releaseUnused();
}

void MIDIStepSequencer::togglePlay()
{
    Parameter* play = getParameter(ParameterPlay);
    const bool on = !switchOn(*this, ParameterPlay);
    setParameterBool(play, on);
    playing.store(on, std::memory_order_release);
}

// The pointer leads into the list that is current now. A resize publishes a copy, and writes
// through an older pointer do not reach it, so fetch the entry again for each edit.
PlayListEntry* MIDIStepSequencer::getPlayListEntry(size_t index)
{
    StepPlayList& list = getPlayList();
    return index < list.size() ? &list[index] : nullptr;
}

// Refuses a bad length, where resizePlayList by itself would clamp it.
bool MIDIStepSequencer::setPlayListLength(size_t length)
{
    if (length < 1 || length > kMaxPlayListSize)
        return false;
    resizePlayList(length);
    return true;
}

// A missing entry or channel gives -1, since 0 is a valid sequence.
int32_t MIDIStepSequencer::playListSequence(size_t event, int32_t channel)
{
    PlayListEntry* entry = getPlayListEntry(event);
    if (!entry || channel < 0 || channel >= kChannels)
        return -1;
    return entry->sequence[channel].load(std::memory_order_relaxed);
}

double MIDIStepSequencer::playListTempo(size_t event)
{
    PlayListEntry* entry = getPlayListEntry(event);
    return entry ? double(entry->bpm.load(std::memory_order_relaxed)) : 0.0;
}

int32_t MIDIStepSequencer::playListSteps(size_t event)
{
    PlayListEntry* entry = getPlayListEntry(event);
    return entry ? entry->numSteps.load(std::memory_order_relaxed) : 0;
}

// Sequences count from 0 here. kSilentSequence is accepted and mutes the channel for that entry;
// other values out of range are refused, not clamped.
bool MIDIStepSequencer::setPlayListSequence(size_t event, int32_t channel, int32_t sequence)
{
    PlayListEntry* entry = getPlayListEntry(event);
    if (!entry || channel < 0 || channel >= kChannels || sequence < 0 || sequence > kSilentSequence)
        return false;
    entry->sequence[channel].store(sequence, std::memory_order_relaxed);
    return true;
}

bool MIDIStepSequencer::setPlayListTempo(size_t event, double tempo)
{
    PlayListEntry* entry = getPlayListEntry(event);
    // The negated test refuses NaN as well, for which each comparison is false.
    if (!entry || !(tempo > 0.0 && tempo <= 999.99))
        return false;
    entry->bpm.store(float(tempo), std::memory_order_relaxed);
    return true;
}

bool MIDIStepSequencer::setPlayListSteps(size_t event, int32_t steps)
{
    PlayListEntry* entry = getPlayListEntry(event);
    if (!entry || steps < 1 || steps > kSteps)
        return false;
    entry->numSteps.store(steps, std::memory_order_relaxed);
    return true;
}

ContainedGUI* MIDIStepSequencer::createGUI(wxWindow* window)
{
    if (ModulePanelFactory* factory = getModulePanelFactory())
        if (ContainedGUI* panel = factory->createModulePanel("MIDIStepSequencerGUI", *this, window))
            return panel;
    return Trunel::createGUI(window);
}

// Events count from 1 and are stored from 0, so 3 is kept as 2. The start may not pass the end: to
// move a range of 1 to 4 up to 6 to 8, set the end first.
bool MIDIStepSequencer::setPlayListStartEvent(uint32_t n)
{
    if (n == 0 || n > getPlayList().size() || n > getPlayListEndEvent())
        return false;
    playListStart.store(n - 1, std::memory_order_release);
    return true;
}

// The end may not fall below the start, so to move a range towards the front of the list, set the
// start first.
bool MIDIStepSequencer::setPlayListEndEvent(uint32_t n)
{
    if (n == 0 || n > getPlayList().size() || n < getPlayListStartEvent())
        return false;
    playListEnd.store(n - 1, std::memory_order_release);
    return true;
}

// Overwrites the tempo of the entries already in the list, not just of those added later, so
// tempos set one by one are lost. NaN is refused.
bool MIDIStepSequencer::setDefaultBPM(float bpm)
{
    if (!(bpm > 0.0f && bpm < 1000.0f))
        return false;
    defaultBPM = bpm;
    StepPlayList& list = getPlayList();
    for (size_t k = 0; k < list.size(); ++k)
        list[k].bpm.store(bpm, std::memory_order_relaxed);
    return true;
}

// As with the default tempo, step counts set for single entries are overwritten.
bool MIDIStepSequencer::setDefaultNumSteps(int32_t count)
{
    if (count < 1 || count > kSteps)
        return false;
    defaultNumSteps = count;
    StepPlayList& list = getPlayList();
    for (size_t k = 0; k < list.size(); ++k)
        list[k].numSteps.store(count, std::memory_order_relaxed);
    return true;
}

void MIDIStepSequencer::resetPlayList()
{
    StepPlayList& list = getPlayList();
    for (size_t k = 0; k < list.size(); ++k)
        list[k].assign(kSilentSequence, defaultBPM, defaultNumSteps);
}

// Needs a list of at least one entry, because size - 1 would wrap around at zero. A start past the
// list goes back to the first entry, an end past it to the last: with 16 entries cut to 8, a start
// of 9 and an end of 15 become 0 and 7.
void MIDIStepSequencer::clampPlayListBounds()
{
    const size_t size = getPlayList().size();
    if (playListStart.load(std::memory_order_relaxed) >= size)
        playListStart.store(0, std::memory_order_release);
    if (playListEnd.load(std::memory_order_relaxed) >= size)
        playListEnd.store(uint32_t(size - 1), std::memory_order_release);
}

void MIDIStepSequencer::resizePlayList(size_t size)
{
    size = std::clamp<size_t>(size, 1, kMaxPlayListSize);
    const StepPlayList& old = getPlayList();
    auto list = std::make_unique<StepPlayList>(size);
    for (size_t k = 0; k < size; ++k)
    {
        if (k < old.size())
            (*list)[k].copyFrom(old[k]);
        else
            (*list)[k].assign(kSilentSequence, defaultBPM, defaultNumSteps);
    }
    // The new list is filled before it is published, and the old one is not read afterwards. Until
    // the bounds are clamped they may point past the new list; buildPattern limits them to the
    // list it took, which covers that moment.
    playLists.publish(std::move(list));
    clampPlayListBounds();
}

void MIDIStepSequencer::postError(const std::string& text)
{
    InstanceEvent event(InstanceEventShowError);
    event.setText(text);
    postEvent(InstanceEventShowError, event);
}

// --- Processing ---

void MIDIStepSequencer::start()
{
    Trunel::start();
    // With a source set, or outside playlist mode, the place in the list is kept.
    if (playlistMode.load(std::memory_order_relaxed) && !getSource())
    {
        const uint32_t first = playListStart.load(std::memory_order_acquire);
        nextEntry.store(first, std::memory_order_relaxed);
        currentEntry.store(first, std::memory_order_release);
    }
}

// Reads passList, the list last taken for playing, and not the newest one, so an index still
// matches the entry that was chosen after the editor resizes the list. Without a list, or with an
// index past it, the default tempo applies.
double MIDIStepSequencer::entryTempo(uint32_t entry) const
{
    if (!passList || entry >= passList->size())
        return defaultBPM;
    return (*passList)[entry].bpm.load(std::memory_order_relaxed);
}

// A count that signatureOfSteps refuses keeps the signature in force. The length is in quarter
// notes: 3/4 gives 3.0 and 3/8 gives 1.5.
void MIDIStepSequencer::applySteps(int32_t stepCount)
{
    int32_t numerator = 0;
    int32_t denominator = 0;
    if (signatureOfSteps(stepCount, numerator, denominator))
    {
        position.timeSigNumerator = numerator;
        position.timeSigDenominator = denominator;
    }
    block.patternLength = double(position.timeSigNumerator) / double(position.timeSigDenominator) * 4.0;
}

void MIDIStepSequencer::buildPattern(bool restart)
{
    pattern = patterns.take();
    passList = playLists.take();
    // Cleared before the size is looked at, so that the early return for an empty list leaves no
    // events of the last pass to emit.
    pattern->count = 0;
    block.passCount = 0;
    setCursor(0);
    const uint32_t size = uint32_t(passList->size());
    if (size == 0)
        return;
    const uint32_t first = std::min(playListStart.load(std::memory_order_acquire), size - 1);
    const uint32_t last = std::min(playListEnd.load(std::memory_order_acquire), size - 1);
    uint32_t entry = nextEntry.load(std::memory_order_relaxed);
    // nextEntry is one past the entry last played, so running over the end bound leads back to the
    // start. A start bound moved beyond it does the same.
    if (restart || entry > last || entry < first)
        entry = first;
    const bool listMode = playlistMode.load(std::memory_order_relaxed);
    const PlayListEntry& played = (*passList)[entry];
    block.steps = boundedSteps(listMode ? played.numSteps.load(std::memory_order_relaxed)
                                        : stepsValue.load(std::memory_order_relaxed));
    block.patternPosition = 0.0;
    if (restart)
    {
        applySteps(block.steps);
        block.samplePosition = 0.0;
        block.patternStart = 0.0;
    }
    else
    {
        // The block being filled began under the old signature, so the new one waits for the next
        // connectListeners. This also leaves patternLength at its old value for the sum below,
        // which has to add the length of the pass that just ended.
        block.timeSignaturePending = true;
        block.pendingSteps = block.steps;
        block.patternStart += block.patternLength;
    }
    position.looping = 0;

    for (int32_t j = 0; j < kChannels; ++j)
    {
        const int32_t s = boundedSequence(listMode ? played.sequence[j].load(std::memory_order_relaxed)
                                                   : channelSequence[j].load(std::memory_order_relaxed));
        passSequence[j] = s;
        int32_t count = 0;
        // Lists the notes that have a positive cell, so the step loops below skip the empty rows.
        // The list keeps rising note order.
        for (int32_t k = 0; k < kNotes; ++k)
            if (noteInUse[size_t(s) * kNotes + size_t(k)].load(std::memory_order_relaxed))
            {
                passNotes[j][count++] = uint8_t(k);
                noteOn[j][k] = false;
            }
        passNoteCount[j] = count;
    }

    // Step by step, so the events come out in time order: at each step the
    // notes it ends, a frame before it, then the notes it starts.
    size_t count = 0;
    const size_t room = pattern->capacity;
    uint64_t lost = 0;
    const auto add = [&](double time, uint8_t status, uint8_t note, uint8_t velocity)
    {
        if (count >= room)
        {
            ++lost;
            return;
        }
        pattern->events[count] = PassEvent{time, status, note, velocity};
        ++count;
    };
    // One turn more than there are steps: the last one reads each value as 0, so notes still
    // sounding get their end a frame before the pattern is over.
    for (int32_t l = 0; l <= block.steps; ++l)
    {
        const double t = l * kStepLength;
        for (int32_t j = 0; j < kChannels; ++j)
            for (int32_t i = 0; i < passNoteCount[j]; ++i)
            {
                const int32_t k = passNotes[j][i];
                const int8_t v =
                    l < block.steps ? cell(passSequence[j], l, k).load(std::memory_order_relaxed) : 0;
                // Kept for the second loop, so that both act on the same value even if the editor
                // changes the cell in between.
                stepValue[j][k] = v;
                // A positive cell starts a note with that velocity, 0 ends it and a negative one
                // lets it sound on. The cells 100, -1, 0 make one note two steps long; 100, 100
                // end the first note a frame before the second starts.
                if (noteOn[j][k] && v >= 0)
                {
                    // In MIDI a note-on of velocity 0 counts as a note-off.
                    add(t - block.beatsPerFrame, uint8_t(MIDIStatus::NoteOn | j), uint8_t(k), 0);
                    noteOn[j][k] = false;
                }
            }
        if (l == block.steps)
            break;
        for (int32_t j = 0; j < kChannels; ++j)
            for (int32_t i = 0; i < passNoteCount[j]; ++i)
            {
                const int32_t k = passNotes[j][i];
                if (stepValue[j][k] > 0)
                {
                    add(t, uint8_t(MIDIStatus::NoteOn | j), uint8_t(k), uint8_t(stepValue[j][k]));
                    noteOn[j][k] = true;
                }
            }
    }
    pattern->count = count;
    block.passEvents = pattern->events.get();
    block.passCount = uint32_t(count);
    // Comes after the two lines above, because it reads the times through passEvents and
    // passCount.
    setCursor(0);
    if (lost)
        dropped.fetch_add(lost, std::memory_order_relaxed);
    currentEntry.store(entry, std::memory_order_release);
    nextEntry.store(entry + 1, std::memory_order_relaxed);
}

void MIDIStepSequencer::append(const MIDIEvent& event)
{
    // A full room drops the event and counts it, so the array is never written past its end or
    // enlarged.
    if (block.blockEventCount >= kBlockEventRoom)
    {
        dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    block.blockEvents[block.blockEventCount++] = event;
}

// Keeps the times on both sides of the cursor at hand, so emit and process can tell whether
// something is due without reading the events. At the ends infinities take their place: past the
// last event nothing is due, and before the first nothing lies behind.
void MIDIStepSequencer::setCursor(size_t k)
{
    constexpr double kNever = std::numeric_limits<double>::infinity();
    block.emitCursor = uint32_t(k);
    block.cursorTime = k < block.passCount ? block.passEvents[k].time : kNever;
    block.beforeCursorTime = k > 0 && k <= block.passCount ? block.passEvents[k - 1].time : -kNever;
}

// Sends the events with from <= time < to, so ranges that meet neither repeat nor miss one. The
// frame follows from the time's share of span: with from at 1.0, a span of 0.01 and 512 frames
// counted from frame 0, an event at 1.005 lands on frame 256. The list must be sorted by time, or
// the search and the early end of the loop would skip events.
template <class Add>
[[gnu::always_inline]] inline void MIDIStepSequencer::emit(double from, double to, int32_t firstFrame,
                                                           double span, int32_t frameCount, int32_t frames,
                                                           Add add)
{
    if (!block.passEvents || !(span > 0.0))
        return;
    const PassEvent* events = block.passEvents;
    const size_t count = block.passCount;
    // Playing on, a block starts where the last one ended: the cursor is
    // the first event at or after `from`; a jump searches.
    size_t k = block.emitCursor;
    // The cursor fits when its event is not before from and the one ahead of it is. Otherwise the
    // position has jumped, forwards or back, and the place is searched anew.
    if (k > count || block.cursorTime < from || block.beforeCursorTime >= from)
        k = size_t(std::lower_bound(events, events + count, from,
                                    [](const PassEvent& e, double time) { return e.time < time; }) -
                   events);
    else if (!(block.cursorTime < to))
        return;
    for (; k < count && events[k].time < to; ++k)
    {
        const double offset = (events[k].time - from) / span * frameCount + kFrameTolerance;
        int32_t frame = firstFrame + (offset > 0.0 ? int32_t(offset) : 0);
        // The tolerance or a crossing late in the block can lead past the last frame; the clamp
        // keeps the event inside the block.
        frame = std::clamp(frame, 0, frames - 1);
        add(events[k].status, events[k].note, events[k].velocity, frame);
    }
    setCursor(k);
}

[[gnu::always_inline]] inline void MIDIStepSequencer::updateBlockLength(double tempo, const DSPInfo& dsp,
                                                                        int32_t frames)
{
    // Equal inputs would give the same lengths, so the divisions run only when the tempo or the
    // block changes.
    if (tempo == block.blockTempo && dsp.blockSeconds == block.blockSeconds && frames == block.blockFrames)
        return;
    block.blockTempo = tempo;
    block.blockSeconds = dsp.blockSeconds;
    block.blockFrames = frames;
    // In quarter notes: 120 BPM and a block of 0.01 seconds give 0.02.
    block.blockLength = tempo / 60.0 * dsp.blockSeconds;
    block.frameLength = block.blockLength / frames;
}

void MIDIStepSequencer::connectListeners()
{
    const DSPInfo* dsp = dspCopy.load(std::memory_order_acquire);
    // Without settings, while inactive, or with a block of no frames, by which the code below
    // would divide, only the base's part runs.
    if (!dsp || !activeCopy.load(std::memory_order_acquire) || dsp->blockSize == 0)
    {
        SyncSource::connectListeners();
        return;
    }
    const int32_t frames = int32_t(dsp->blockSize);
    // What an earlier cycle prepared and process did not fetch is dropped here, so it cannot sound
    // late.
    block.blockEventCount = 0;
    block.rangePending = false;
    block.slaved = getSource() != nullptr;
    const TimePosition* followed = block.slaved ? SyncListener::getPosition() : nullptr;

    // Left by buildPattern when the last pass ended. It goes before the code below, which reads
    // patternLength and fills in position.
    if (block.timeSignaturePending)
    {
        block.timeSignaturePending = false;
        applySteps(block.pendingSteps);
    }

    bool startRequest = false;
    bool stopRequest = false;
    // The plain load spares the exchange in cycles without a request; the exchange back to 0 makes
    // sure a request is taken once.
    const int32_t request =
        playRequest.load(std::memory_order_relaxed) ? playRequest.exchange(0, std::memory_order_acq_rel) : 0;
    if (request == kRequestStart)
        startRequest = true;
    else if (request == kRequestStop)
        stopRequest = true;

    if (block.slaved != block.wasSlaved)
    {
        const std::string& name = getName();
        postLogLine('I', {"MIDIStepSequencer slaving changed on:", name});
        // Losing the source stops playback, and a start asked for in the same cycle is dropped.
        if (block.wasSlaved)
        {
            postLogLine('I', {name, " Now free running"});
            startRequest = false;
            stopRequest = true;
            playing.store(false, std::memory_order_release);
        }
        else
            postLogLine('I', {name, " Now slaved"});
        shownSlaved.store(block.slaved, std::memory_order_release);
        requestPublication();
    }

    // Acts when the source's state differs from running, and then overrides a Play request of the
    // same cycle. The publication brings the Play parameter into line with what the source did.
    if (block.slaved && followed)
    {
        if (block.running && !followed->playing)
        {
            startRequest = false;
            stopRequest = true;
            playing.store(false, std::memory_order_release);
            requestPublication();
        }
        else if (!block.running && followed->playing)
        {
            startRequest = true;
            stopRequest = false;
            playing.store(true, std::memory_order_release);
            requestPublication();
        }
    }

    position.changed = 0;
    if (block.running && stopRequest)
    {
        block.running = false;
        if (!block.slaved)
        {
            position.playing = 0;
            position.changed = 1;
        }
        // Notes whose ends lie later in the pattern would sound on without these. They go through
        // the block's own events, which process sends even when no range is pending.
        for (const MIDIEvent& event : midievents::allNotesOffEvents())
            append(event);
    }
    else if (!block.running && startRequest)
    {
        if (!block.slaved)
        {
            position.reset();
            position.playing = 1;
            position.changed = 1;
        }
        block.running = true;
        double startTempo = bpmValue.load(std::memory_order_relaxed);
        if (block.slaved && followed)
            startTempo = followed->tempo;
        else if (playlistMode.load(std::memory_order_relaxed))
        {
            // entryTempo reads passList, so the newest list is taken before it is asked.
            passList = playLists.take();
            startTempo = entryTempo(currentEntry.load(std::memory_order_relaxed));
        }
        // Must be known before buildPattern runs, which places each note's end one frame ahead of
        // its step.
        block.beatsPerFrame = startTempo / 60.0 * dsp->blockSeconds / frames;
        buildPattern(true);
    }

    if (block.running)
    {
        const bool followsRecord = block.slaved && followed;
        if (followsRecord)
        {
            // The source's bar serves as the pattern: blockStart is the distance from the start of
            // the bar, and the source's signature sets the length in place of the one from the
            // steps.
            block.patternPosition = followed->ppqPos;
            block.tempo = followed->tempo;
            block.blockStart = followed->ppqPos - followed->barStartPos;
            if (followed->timeSigDenominator > 0)
                block.patternLength = double(followed->timeSigNumerator) / followed->timeSigDenominator * 4.0;
        }
        else
        {
            block.tempo = playlistMode.load(std::memory_order_relaxed)
                              ? entryTempo(currentEntry.load(std::memory_order_relaxed))
                              : bpmValue.load(std::memory_order_relaxed);
            // patternPosition counts from the start of this pass. Adding patternStart, the lengths
            // of the passes before it, gives the running position that followers see.
            block.blockStart = block.patternPosition;
            position.samplePos = block.samplePosition;
            position.tempo = block.tempo;
            position.ppqPos = block.patternStart + block.blockStart;
            position.barStartPos = block.patternStart;
            position.cycleStartPos = 0.0;
            position.cycleEndPos = 0.0;
            const double seconds = SyncSourceManager::passSeconds();
            position.nanoSeconds = seconds * 1e9;
        }
        publishedBlockStart.store(block.blockStart, std::memory_order_release);
        updateBlockLength(block.tempo, *dsp, frames);
        const double a = block.blockLength;
        block.beatsPerFrame = block.frameLength;
        double blockEnd = block.blockStart + a;
        double length = block.patternLength;
        // A source loop that ends within the first 4 quarter notes moves the pattern's end to the
        // loop's end.
        const bool sourceLoops = followsRecord && followed->looping;
        if (sourceLoops && followed->cycleEndPos <= 4.0)
            length = followed->cycleEndPos;
        int32_t e = 0;
        int32_t remaining = frames - 1;
        double overflow = 0.0;
        // A block that ends exactly at the length is no crossing yet: when free running, the next
        // one starts at the length and crosses at frame 0. A tempo that gives no finite, positive
        // block length never crosses.
        if (std::isfinite(a) && a > 0.0 && blockEnd > length)
        {
            // The rebuild may reuse the pass's storage: its end goes now.
            emit(block.blockStart, length, 0, a, frames - 1, frames,
                 [this](uint8_t status, uint8_t note, uint8_t velocity, int32_t frame)
                 { append(makeMIDIEvent(status, note, velocity, frame)); });
            // The frame at which the new pass begins. With a length of 4.0, a blockStart of 3.99,
            // a block of 0.02 and 512 frames, half the block is left: e is 256, the overflow 0.01,
            // and 255 frames remain after the crossing.
            const double crossing = (length - block.blockStart) / a * frames + kFrameTolerance;
            e = crossing > 0.0 ? int32_t(std::min(crossing, double(frames - 1))) : 0;
            buildPattern(false);
            const double newStart =
                sourceLoops && followed->cycleStartPos <= 4.0 ? followed->cycleStartPos : 0.0;
            overflow = blockEnd - length;
            blockEnd = overflow + newStart;
            remaining = std::max(frames - e - 1, 0);
            block.blockStart = newStart;
        }
        // Handed to process together with blockStart. After a crossing the range covers just the
        // part of the block that lies in the new pass, as the tail has been emitted above.
        block.rangeEnd = blockEnd;
        block.rangeFirstFrame = e;
        block.rangeFrameCount = remaining;
        block.rangeBlockFrames = frames;
        block.rangePending = true;
        if (!block.slaved)
        {
            // buildPattern has set patternPosition to 0, so after a crossing only the overflow
            // counts. In both cases the sum equals rangeEnd, so the next block starts exactly
            // where this range ends and emit can go on from its cursor.
            if (overflow > 0.0)
                block.patternPosition += overflow;
            else
                block.patternPosition += a;
            block.samplePosition += frames;
        }
    }

    block.wasSlaved = block.slaved;
    position.update(frames, dsp->sampleRate, *block.name);
    SyncSource::connectListeners();
}

void MIDIStepSequencer::process()
{
    // What the last per-cycle update left goes once: a cycle without an
    // update sends nothing.
    MIDIEventBuffer& out = getMIDIOut(0);
    if (block.rangePending && block.cursorTime < block.rangeEnd)
    {
        // Something is due: the lines it reads and writes, all at once.
        __builtin_prefetch(block.passEvents + block.emitCursor);
        __builtin_prefetch(out.data(), 1);
    }
    out.clear();
    if (block.blockEventCount > 0)
    {
        // These go first: the tail of an ended pass has frames up to the crossing and the range
        // below begins there, so the output stays in frame order. append has kept their number
        // within the room reserved for out.
        out.insert(out.end(), block.blockEvents, block.blockEvents + block.blockEventCount);
        block.blockEventCount = 0;
    }
    if (!block.rangePending)
        return;
    block.rangePending = false;
    // The range is spread over the frames from rangeFirstFrame on. After the crossing worked out
    // in connectListeners, the beats from 0 to 0.01 map to the frames from 256 on.
    emit(block.blockStart, block.rangeEnd, block.rangeFirstFrame, block.rangeEnd - block.blockStart,
         block.rangeFrameCount, block.rangeBlockFrames,
         [this, &out](uint8_t status, uint8_t note, uint8_t velocity, int32_t frame)
         {
             // out has room reserved for kBlockEventRoom events; stopping there keeps it from
             // growing during processing, and the loss is counted.
             if (out.size() >= kBlockEventRoom)
             {
                 dropped.fetch_add(1, std::memory_order_relaxed);
                 return;
             }
             // Written in place: an event built aside and copied would be
             // read back whole before its parts are stored.
             MIDIEvent& event = out.emplace_back();
             event.status = status;
             event.data1 = note;
             event.data2 = velocity;
             event.frame = frame;
         });
}

} // namespace zentor
