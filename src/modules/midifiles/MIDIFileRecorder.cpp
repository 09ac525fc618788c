/*
 * Records MIDI input 0 into an open take and writes it out as a MIDI file when the take ends. The
 * clock's tick hands each block to recordBlock, or keeps it in carried while another thread holds
 * takeLock, so that it is recorded later in order. Positions count in quarter notes from the
 * take's start. Three flags carry the state: requested is what the switch asks for, takeOpen marks
 * a take not yet ended, and recording is true only once events are taken, which under a sync
 * source waits for a bar line. startRecording and endRecording clear and copy out the lists under
 * takeLock, and the file is written after the lock is released.
 */
#include "modules/midifiles/MIDIFileRecorder.h"

#include "engine_records/DSPInfo.h"
#include "engine_records/InstanceEvent.h"
#include "engine_records/TrunelContext.h"
#include "foundation/FileUtilities.h"
#include "foundation/Log.h"
#include "foundation/MusicalPosition.h"
#include "foundation/ScopedLock.h"
#include "model/parameters/Parameter.h"
#include "modules/TakeNames.h"
#include "modules/midifiles/MIDIFileBlocks.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace zentor
{

namespace
{

constexpr int32_t kRecorderFileSelector = 7;
constexpr int32_t kRecorderToggleButton = 9;
// A take with a longer name is still written to disk; only the request to load it into the pool is
// left out.
constexpr size_t kLongestPoolPath = 511;

} // namespace

MIDIFileRecorder::MIDIFileRecorder() : takeLock("TMFR"), carried(new CarriedBlock[kCarriedBlocks])
{
    setTypeId("com.zentor.MIDIFileRecorder");
    setTypeName("MIDI File Recorder");
    setName("MIDI File Recorder");
    addMIDIInputs(1);
    setCapabilityFlags((getCapabilityFlags() | TrunelFlags::FollowsSync) & ~TrunelFlags::RandomizeMutate);
    // The block side only appends while there is spare capacity, so this room must exist before
    // the first tick. onIdle enlarges it later.
    events.reserve(kInitialEventRoom);
    signatures.reserve(kInitialSignatureRoom);

    Parameter& file = addText(ParameterFile, "File").control(kRecorderFileSelector).parameter();
    file.setExposed(false);
    file.setSaved(false);
    Parameter& record = addToggle(ParameterRecording, "Recording").control(kRecorderToggleButton).parameter();
    record.addChoices({"Start", "Stop"});
    record.setSaved(false);
    record.setStrictBool(true);
    // Stays disabled until parameterUpdate receives a non-empty file text.
    record.setEnabled(false);
    Parameter& elapsed = addText(ParameterElapsedTime, "Elapsed time").control(GuiType::Label).parameter();
    elapsed.setExposed(false);
    elapsed.setSaved(false);
    elapsed.setAttribute("isDisabled", "1");
    addToggle(ParameterNewFilePerRecord, "Create new file for each record").mirror(newFilePerRecord);
    Parameter& take = addText(ParameterCurrentTake, "Current take").control(GuiType::Label).parameter();
    take.setExposed(false);
    take.setSaved(false);
    addToggle(ParameterAddToPool, "Add recorded file to Mediapool").mirror(addToPool);
    addToggle(ParameterNeverOverwrite, "Never overwrite files").mirror(neverOverwrite);
    // Not mirrored into an atomic like the other switches: only parameterUpdate needs it, and
    // reads the parameter itself.
    addToggle(ParameterSaveFilename, "Save filename");
}

MIDIFileRecorder::~MIDIFileRecorder()
{
    // Idle and clock are left before the take is ended. A take still waiting for its bar line has
    // no events and is not written.
    if (TrunelContext* context = getContext())
    {
        idle.leave();
        clock.leave(*this);
    }
    if (recording.load(std::memory_order_acquire))
        endRecording();
}

void MIDIFileRecorder::initialize()
{
    getMIDIIn(0).reserve(kInputRoom);
    clock.join(*this);
    idle.join(*this);
}

void MIDIFileRecorder::preDSPInfoChanged()
{
    clock.beforeSettingsChange();
}

void MIDIFileRecorder::postDSPInfoChanged()
{
    getMIDIIn(0).reserve(kInputRoom);
    clock.afterSettingsChange(*this);
}

// --- Parameters ---

void MIDIFileRecorder::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    switch (id)
    {
    case BuiltinParameter::ChannelsCreated:
    {
        if (midifiles::switchOn(*this, ParameterNewFilePerRecord))
        {
            ScopedLock hold(takeLock);
            takeCounter = 0;
        }
        // The constructor marks the file text as not saved, so a switch that is already on has to
        // be applied again here.
        if (midifiles::switchOn(*this, ParameterSaveFilename))
        {
            Parameter* file = getParameter(ParameterFile);
            file->setSaved(true);
            fireParameterUpdate(file, true);
        }
        return;
    }
    case ParameterFile:
    {
        const std::string text = getParameter(ParameterFile)->getTextValue();
        // An empty text leaves the earlier path, the take counter and the Recording switch as they
        // are.
        if (text.empty())
            return;
        {
            ScopedLock hold(takeLock);
            // Must be compared before path is overwritten. Naming the same file again goes on
            // counting: after takes 1 and 2 the next is 3, while another file starts again at 1.
            if (newFilePerRecord.load(std::memory_order_relaxed) && text != path)
                takeCounter = 0;
            path = text;
        }
        setParameterState(getParameter(ParameterRecording), true);
        Parameter* elapsed = getParameter(ParameterElapsedTime);
        setParameterText(elapsed, "");
        fireParameterUpdate(elapsed, true);
        return;
    }
    case ParameterRecording:
    {
        const bool on = midifiles::switchOn(*this, ParameterRecording);
        // The exchange returns the previous wish, so a repeated update with the same value neither
        // restarts nor ends a take.
        if (requested.exchange(on, std::memory_order_acq_rel) == on)
            return;
        // A start acts at once, a stop only posts a command. Until that command runs, recording
        // stays true and blocks still go into the take.
        if (on)
            startRecording();
        else
            postCommand(kEndCommand, "");
        return;
    }
    case ParameterNewFilePerRecord:
        if (midifiles::switchOn(*this, ParameterNewFilePerRecord))
        {
            ScopedLock hold(takeLock);
            takeCounter = 0;
        }
        return;
    case ParameterSaveFilename:
        getParameter(ParameterFile)->setSaved(midifiles::switchOn(*this, ParameterSaveFilename));
        return;
    default:
        return;
    }
}

bool MIDIFileRecorder::handleCommand(const std::string& command, const std::string& argument)
{
    if (command != kEndCommand)
        return Trunel::handleCommand(command, argument);
    // A take started again before this command ran is not this command's.
    if (!requested.load(std::memory_order_acquire))
        endRecording();
    return true;
}

// --- Takes ---

void MIDIFileRecorder::startRecording()
{
    // A take that still waits for its end command is written first.
    endRecording();
    std::string takeText;
    {
        ScopedLock hold(takeLock);
        // Clearing keeps the capacity, so room grown during earlier takes stays available.
        events.clear();
        signatures.clear();
        length = 0.0;
        lastBarStart = -1.0;
        barPosition = 0.0;
        shownLength.store(0.0, std::memory_order_release);
        // Set even while the take waits for a bar line, when recording is still false;
        // endRecording goes by this flag.
        takeOpen = true;
        if (newFilePerRecord.load(std::memory_order_relaxed))
            takeText = takeNumberText(uint32_t(++takeCounter));
        if (getSource())
            lastTempo = -1.0; // from the next bar line on
        else
        {
            // Without a source there is no bar line to wait for. The 4/4 at 120 bpm entered here
            // matches the tempo recordBlock assumes for untimed blocks.
            recording.store(true, std::memory_order_release);
            signatures.push_back({0.0, TempoSignature{4, 4, 120.0}});
            lastTempo = 120.0;
        }
    }
    // Under a source this is normally still false, and recordBlock notifies the context when the
    // bar line arrives.
    if (recording.load(std::memory_order_acquire))
        notifyContext(getContext());
    if (!takeText.empty())
    {
        Parameter* take = getParameter(ParameterCurrentTake);
        setParameterText(take, takeText);
        fireParameterUpdate(take, true);
    }
}

// Reads path and takeCounter, so the caller must hold takeLock, as endRecording does.
std::string MIDIFileRecorder::takeName() const
{
    return takeFileName(path, newFilePerRecord.load(std::memory_order_relaxed), uint32_t(takeCounter),
                        neverOverwrite.load(std::memory_order_relaxed), takeStamp(),
                        [](const std::string& name) { return fileExists(name); });
}

void MIDIFileRecorder::endRecording()
{
    std::multimap<double, MIDIEvent> takenEvents;
    std::map<double, TempoSignature> takenSignatures;
    std::string name;
    double takeLength = 0.0;
    {
        ScopedLock hold(takeLock);
        // Makes a second call harmless: startRecording, the end command and the destructor may
        // each call this without knowing whether a take is open.
        if (!takeOpen)
            return;
        takeOpen = false;
        // Without a path the take is closed and its events never reach a file.
        if (!path.empty())
        {
            name = takeName();
            // recordedEvents and recordedSignatures take takeLock again while it is held here, so
            // the lock must allow the same thread to take it twice.
            takenEvents = recordedEvents();
            takeLength = length;
            // One signature a position: the last one there.
            takenSignatures = recordedSignatures();
        }
        recording.store(false, std::memory_order_release);
    }
    notifyContext(getContext());
    if (name.empty())
        return;
    // Notes still held end at the stop.
    MIDIFileWriter(name).write(takenEvents, takenSignatures, takeLength);
    if (!addToPool.load(std::memory_order_relaxed))
        return;
    if (name.size() > kLongestPoolPath)
    {
        logError("MIDIFileRecorder::endRecording, filename is too long!!");
        return;
    }
    InstanceEvent event(InstanceEventLoadMediaFile);
    event.setText(name);
    postEvent(InstanceEventLoadMediaFile, event);
}

std::multimap<double, MIDIEvent> MIDIFileRecorder::recordedEvents()
{
    std::multimap<double, MIDIEvent> taken;
    ScopedLock hold(takeLock);
    // The hint at the end keeps events of equal position in the order they were recorded, so a
    // note-off before a note-on at the same position stays before it.
    for (const Recorded& recorded : events)
        taken.emplace_hint(taken.end(), recorded.position, recorded.event);
    return taken;
}

std::map<double, TempoSignature> MIDIFileRecorder::recordedSignatures()
{
    std::map<double, TempoSignature> taken;
    ScopedLock hold(takeLock);
    for (const auto& [at, signature] : signatures)
        taken[at] = signature;
    return taken;
}

void MIDIFileRecorder::onIdle()
{
    if (recording.load(std::memory_order_acquire))
    {
        MusicalPosition elapsed;
        elapsed.setTimeSignature(4, 4);
        // Counted in 4/4 whatever signature the take itself follows.
        elapsed.setQuarterNotes(shownLength.load(std::memory_order_acquire), true);
        Parameter* shown = getParameter(ParameterElapsedTime);
        setParameterText(shown, elapsed.text());
        fireParameterUpdate(shown, true);
    }
    {
        // Room for the blocks to come, grown while no block records.
        ScopedLock hold(takeLock);
        // Doubles once more than half is used: with a capacity of 1000, the 501st event leads to
        // 2000. Reallocating happens here under the lock, and a tick that finds the lock busy
        // carries its block instead.
        if (events.size() * 2 > events.capacity())
            events.reserve(events.capacity() * 2);
        if (signatures.size() * 2 > signatures.capacity())
            signatures.reserve(signatures.capacity() * 2);
    }
    // Reading and zeroing in one step loses no drop counted in between; droppedTotal keeps the
    // running sum.
    const uint64_t lost = dropped.exchange(0, std::memory_order_acq_rel);
    if (lost > 0)
        logError("MIDIFileRecorder dropped " + std::to_string(lost) + " events, the recording room was full");
}

// --- Processing ---

void MIDIFileRecorder::tick(uint64_t samplePosition, bool beforeBlock)
{
    // Works after the block only. In any other processing mode nothing is recorded and the take's
    // length stands still, so that time leaves no gap in it.
    if (beforeBlock || getProcessingMode() != ProcessingModeProcess)
        return;
    const DSPInfo* dsp = getDSPInfo();
    // recordBlock divides by the frame count, so a zero block size must not get past here.
    if (!dsp || dsp->blockSize == 0)
        return;
    gatherInputs(CycleStamp(samplePosition), true);
    const bool follows = getSource() != nullptr;
    const TimePosition* followed = follows ? SyncListener::getPosition() : nullptr;
    const MIDIEventBuffer& input = getMIDIIn(0);
    const int32_t frames = int32_t(dsp->blockSize);
    // Only tries the lock, so the block never waits for a take being copied or for a list being
    // enlarged.
    ScopedLock hold(takeLock, ScopedLock::Try);
    if (!hold.isTaken())
    {
        if (requested.load(std::memory_order_acquire) || recording.load(std::memory_order_acquire))
            carry(input, follows, followed);
        return;
    }
    // Carried blocks go first because each one advances length, from which the next block's
    // positions are counted.
    for (size_t k = 0; k < carriedCount; ++k)
    {
        const CarriedBlock& block = carried[k];
        recordBlock(block.events, block.count, block.follows, block.hasPosition ? &block.followed : nullptr,
                    frames, dsp->blockSeconds);
    }
    carriedCount = 0;
    recordBlock(input.data(), input.size(), follows, followed, frames, dsp->blockSeconds);
    shownLength.store(length, std::memory_order_release);
}

void MIDIFileRecorder::carry(const MIDIEventBuffer& input, bool follows, const TimePosition* followed)
{
    // With all places taken, neither the block's events nor its time enter the take.
    if (carriedCount >= kCarriedBlocks)
    {
        dropped.fetch_add(input.size(), std::memory_order_relaxed);
        droppedTotal.fetch_add(input.size(), std::memory_order_relaxed);
        return;
    }
    CarriedBlock& block = carried[carriedCount++];
    block.follows = follows;
    block.hasPosition = followed != nullptr;
    // Copied by value because the source's position moves on before the block is recorded.
    if (followed)
        block.followed = *followed;
    // Keeps the first events up to the limit; the rest are counted as dropped below.
    block.count = std::min(input.size(), kCarriedEvents);
    std::copy(input.begin(), input.begin() + long(block.count), block.events);
    if (input.size() > block.count)
    {
        dropped.fetch_add(input.size() - block.count, std::memory_order_relaxed);
        droppedTotal.fetch_add(input.size() - block.count, std::memory_order_relaxed);
    }
}

// Never grows the list, as it runs within a block; an entry that finds no room counts as one drop,
// like an event.
void MIDIFileRecorder::addSignature(double at, int32_t numerator, int32_t denominator, double bpm)
{
    if (signatures.size() < signatures.capacity())
        signatures.push_back({at, TempoSignature{numerator, denominator, bpm}});
    else
    {
        dropped.fetch_add(1, std::memory_order_relaxed);
        droppedTotal.fetch_add(1, std::memory_order_relaxed);
    }
}

// Needs takeLock held and frames above zero. First decides whether a waiting take starts in this
// block, then notes signature or tempo changes, then places the events, and advances length last,
// since all positions before that count from the block's start.
void MIDIFileRecorder::recordBlock(const MIDIEvent* input, size_t count, bool follows,
                                   const TimePosition* followed, int32_t frames, double seconds)
{
    // Following without a position counts as untimed: a waiting take cannot start, and a running
    // one goes on at 120 bpm.
    const bool timed = follows && followed;
    int32_t start = 0;
    bool startsAtBarLine = false;
    double barLine = 0.0;
    if (requested.load(std::memory_order_acquire) && !recording.load(std::memory_order_acquire) && timed)
    {
        if (followed->barStartPos == followed->ppqPos)
        {
            recording.store(true, std::memory_order_release);
            notifyContext(getContext());
        }
        else
        {
            const double span = followed->tempo / 60.0 * seconds;
            // A bar in quarter notes: 6/8 gives 6 * 4 / 8 = 3. A denominator of zero falls back to
            // 4.
            const double bar = followed->timeSigDenominator > 0
                                   ? followed->timeSigNumerator * 4.0 / followed->timeSigDenominator
                                   : 4.0;
            barLine = followed->barStartPos + bar;
            // A bar line exactly at the block's end is left to the next block, which can start on
            // it through the equality test above.
            if (span > 0.0 && followed->ppqPos + span > barLine)
            {
                recording.store(true, std::memory_order_release);
                notifyContext(getContext());
                // The take starts at the first frame at or after the bar line.
                const double frame = (barLine - followed->ppqPos) / span * frames;
                // With 480 frames of 0.01 s at 120 bpm, span is 0.02; from 3.99 to a bar line at 4
                // gives frame 240. The small subtraction keeps a rounding error just above 240
                // from becoming 241.
                start = std::clamp(int32_t(std::ceil(frame - 1e-9)), 0, frames);
                startsAtBarLine = true;
            }
        }
    }
    if (!recording.load(std::memory_order_acquire))
        return;

    double span = 2.0 * seconds; // 120 bpm
    if (timed)
    {
        span = followed->tempo / 60.0 * seconds;
        // When the take starts inside this block, barStartPos still names the bar before it. Using
        // the bar line instead enters the new bar now and keeps the next block from entering it
        // again.
        const double barStart = startsAtBarLine ? barLine : followed->barStartPos;
        const int32_t numerator = followed->timeSigNumerator;
        const int32_t denominator = followed->timeSigDenominator;
        if (barStart != lastBarStart)
        {
            // Placed on the take's own bar grid, not at the block's start: in 4/4 the entries fall
            // at 0, 4, 8, even if the bar changes in the middle of a block.
            addSignature(barPosition, numerator, denominator, followed->tempo);
            lastTempo = followed->tempo;
            lastBarStart = barStart;
            barPosition += denominator > 0 ? numerator * 4.0 / denominator : 4.0;
        }
        else if (followed->tempo != lastTempo)
        {
            // A change inside a bar lies at the start of the block that shows it.
            lastTempo = followed->tempo;
            addSignature(length, numerator, denominator, followed->tempo);
        }
    }
    for (size_t k = 0; k < count; ++k)
    {
        const MIDIEvent& event = input[k];
        // Events before the bar line the take starts at do not belong to it.
        if (event.frame < start)
            continue;
        if (events.size() >= events.capacity())
        {
            dropped.fetch_add(1, std::memory_order_relaxed);
            droppedTotal.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        // Frames become quarter notes: with length 4, start 0, span 0.02 and 480 frames, an event
        // at frame 240 lands at 4.01.
        events.push_back({length + double(event.frame - start) * span / frames, event});
    }
    // Only the part from start on counts, so a take begun at frame 240 of 480 grows by half the
    // span.
    length += double(frames - start) * span / frames;
}

} // namespace zentor
