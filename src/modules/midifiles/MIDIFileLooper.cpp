/*
 * Plays a pool MIDI file in a loop and acts as a sync source, or follows another source's tempo
 * and play state. choose leaves a new file in pending, and takePending makes it current, called
 * under the claim by either updateBlock or the idle call. connectListeners runs updateBlock, which
 * fills merged and moves the position; process only copies merged to the output. The looper holds
 * one pool reference for each file it has waiting or playing, and must give each back.
 */
#include "modules/midifiles/MIDIFileLooper.h"

#include "engine_records/DSPInfo.h"
#include "engine_records/TrunelContext.h"
#include "foundation/Log.h"
#include "foundation/Singleton.h"
#include "media/MIDIFile.h"
#include "model/parameters/Parameter.h"
#include "model/sync/SyncSourceManager.h"
#include "modules/MediaPoolShortcut.h"
#include "modules/midifiles/MIDIFileBlocks.h"

#include <algorithm>
#include <cstdio>

namespace zentor
{

namespace
{

void giveBack(MIDIFile* file)
{
    // Null stands for no file and holds no reference. The pool itself may already be gone at
    // shutdown.
    if (file)
        if (MediaPool* pool = Singleton<MediaPool>::get())
            pool->removeRef(file->getPath());
}

} // namespace

MIDIFile* MIDIFileLooper::noChange()
{
    // The address is only a mark and is never read as a file. It differs from null, which in
    // pending is a real request: play no file.
    alignas(alignof(std::max_align_t)) static char tag[1];
    return reinterpret_cast<MIDIFile*>(tag);
}

MIDIFileLooper::MIDIFileLooper(int outputs) : pending(noChange())
{
    char identifier[64];
    std::snprintf(identifier, sizeof identifier, "com.zentor.MIDIFileLooper_%d", outputs);
    setTypeId(identifier);
    setTypeName("MIDI File Looper");
    setName("MIDI File Looper");
    // Every track goes out merged on the first output.
    addMIDIOutputs(std::max(outputs, 1));
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::SyncSource | TrunelFlags::FollowsSync);
    merged.reserve(kListRoom);

    midifiles::declarePoolFileChoice(addText(ParameterFile, "MIDI File"));
    Parameter& shortcut =
        mediaPoolShortcut(addNumber(ParameterMediaPoolShortcut, kMediaPoolShortcutName)).parameter();
    shortcut.setExposed(false);
    addNumber(ParameterSpeed, "Speed").range(0.001, 32.0).step(0.01).unit("x").decimals(3).defaultValue(1.0);
    addToggle(ParameterKeepPosition, "Keep current PPQ position on file changes").mirror(keepPosition);
    Singleton<MediaPool>::instance().addUser(this, MediaPool::kMIDI);
}

MIDIFileLooper::~MIDIFileLooper()
{
    if (TrunelContext* context = getContext())
    {
        // Leaves the idle calls first, so that onIdle cannot take a file while the rest is torn
        // down.
        idle.leave();
        if (registered)
            if (SyncSourceManager* manager = context->getSyncSourceManager())
                manager->removeSource(this);
    }
    // No block runs any more.
    MIDIFile* waiting = pending.exchange(noChange(), std::memory_order_acq_rel);
    // A file still waiting has its own reference, apart from that of the current file.
    if (waiting != noChange())
        giveBack(waiting);
    giveBack(file);
    file = nullptr;
    if (MediaPool* pool = Singleton<MediaPool>::get())
        pool->removeUser(this, MediaPool::kMIDI);
}

void MIDIFileLooper::initialize()
{
    if (TrunelContext* context = getContext())
    {
        if (SyncSourceManager* manager = context->getSyncSourceManager())
        {
            manager->addSource(this);
            // Remembered so that the destructor removes only a source that was added.
            registered = true;
        }
        idle.join(*this);
    }
    setRelaySource(this);
    setOwner(this);
    postDSPInfoChanged();
}

void MIDIFileLooper::postDSPInfoChanged()
{
    // Matches the room of merged, which process copies here.
    getMIDIOut(0).reserve(kListRoom);
}

void MIDIFileLooper::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    switch (id)
    {
    case BuiltinParameter::ChannelsCreated:
        speed.store(getParameterNumber(ParameterSpeed, 1.0), std::memory_order_relaxed);
        choose(midifiles::textOf(*this, ParameterFile));
        return;
    case ParameterFile:
        choose(midifiles::textOf(*this, ParameterFile));
        return;
    case ParameterSpeed:
        // While following, the tempo is the source's.
        if (!following.load(std::memory_order_acquire))
            speed.store(getParameterNumber(ParameterSpeed, 1.0), std::memory_order_relaxed);
        return;
    default:
        return;
    }
}

void MIDIFileLooper::choose(const std::string& name)
{
    MediaPool& pool = Singleton<MediaPool>::instance();
    // A name with no path in the pool, such as the "None" entry, leaves chosen null and so asks
    // for the current file to go.
    const std::string path = pool.getPathFromName(name);
    // Only files already loaded: the looper never loads one.
    MIDIFile* chosen = path.empty() ? nullptr : pool.getMIDIFile(path);
    // The reference must be held before the exchange, because the processing side can take the
    // file at once.
    if (chosen)
        pool.addRef(path);
    // A waiting file nobody took is ours to give back.
    MIDIFile* replaced = pending.exchange(chosen, std::memory_order_acq_rel);
    if (replaced != noChange())
        giveBack(replaced);
}

void MIDIFileLooper::takePending()
{
    // One exchange both takes the file and marks pending as empty, so a file is taken only once.
    MIDIFile* taken = pending.exchange(noChange(), std::memory_order_acq_rel);
    if (taken == noChange())
        return;
    // Notes of the old file may still sound; the next updateBlock ends them.
    releaseRequested = true;
    giveBack(file);
    file = taken;
    barCursor = 0;
    tempo = 120.0;
    // A kept position must lie inside the new file: at position 10, a file of length 8 starts from
    // 0 and one of length 16 goes on from 10.
    if (!keepPosition.load(std::memory_order_relaxed) || (file && !(file->length > playPosition)))
        playPosition = 0.0;
    if (file && !file->tempos.empty())
        tempo = file->tempos.begin()->second;
    if (file)
        midifiles::logInitialTempo(tempo, file->tempos.size());
    fileSet.store(file != nullptr, std::memory_order_release);
    shownPosition.store(playPosition, std::memory_order_release);
}

void MIDIFileLooper::onIdle()
{
    // Lets a new file take effect even when no block runs. If a block holds the claim, the change
    // stays in pending for that block or a later idle call.
    if (pending.load(std::memory_order_acquire) == noChange() || !claim())
        return;
    takePending();
    unclaim();
}

void MIDIFileLooper::mediaFileLoaded(const std::string&, const std::string& name)
{
    midifiles::poolFileLoaded(getParameter(ParameterFile), name);
}

void MIDIFileLooper::mediaFileUnloaded(const std::string&, const std::string& name)
{
    midifiles::poolFileUnloaded(getParameter(ParameterFile), name);
}

// --- Processing ---

void MIDIFileLooper::connectListeners()
{
    // Runs before the base class's part, so the position is already that of this block.
    if (isActive())
        updateBlock();
    SyncSource::connectListeners();
}

void MIDIFileLooper::updateBlock()
{
    const DSPInfo* dsp = getDSPInfo();
    if (!dsp || dsp->blockSize == 0)
        return;
    const int32_t frames = int32_t(dsp->blockSize);
    const double seconds = dsp->blockSeconds;
    // Cleared before the claim, so a block that gives up sends nothing instead of repeating the
    // last events.
    merged.clear();
    const bool follows = getSource() != nullptr;
    const TimePosition* followed = follows ? SyncListener::getPosition() : nullptr;
    // The idle call holds the claim for a few moves only: this block stays
    // silent rather than wait.
    if (!claim())
        return;
    takePending();
    if (releaseRequested)
    {
        releaseRequested = false;
        // The releases come before the new file's events, so they cannot cut off a note that
        // starts at frame 0.
        notes.releaseAll(merged, 0);
    }
    if (follows != previousFollowing)
    {
        postLogLine('I', {"MIDIFileLooper slaving changed on: ", getName()});
        following.store(follows, std::memory_order_release);
    }
    // Without a source, or without a position from it, the looper plays freely.
    const bool playsNow = follows && followed ? followed->playing > 0 : true;

    if (file && playsNow)
    {
        const MIDIFile& f = *file;
        const double from = playPosition;
        const double rate = speed.load(std::memory_order_relaxed);
        double span = 0.0;
        if (follows && followed)
        {
            tempo = followed->tempo;
            // Quarter notes in this block: 120 bpm for 0.01 s gives 0.02. The speed setting has no
            // part in it while following.
            span = tempo / 60.0 * seconds;
        }
        else
        {
            // tempo still holds the source's value here, so the file's first tempo takes over
            // again.
            if (previousFollowing)
                tempo = f.tempos.empty() ? 120.0 : f.tempos.begin()->second;
            // The window is measured with the old tempo, and the last change found in it then
            // applies to the whole block.
            tempo = midifiles::lastTempoIn(f, from, from + rate * tempo / 60.0 * seconds, tempo);
            span = rate * tempo / 60.0 * seconds;
        }
        const double to = from + span;
        midifiles::appendWindow(f.mergedTrack, from, to, from, span, frames, 0, merged);
        // A window that ends exactly at the length does not wrap; the next block starts there and
        // wraps at frame 0.
        const bool wraps = to > f.length;
        if (wraps && span > 0.0)
        {
            // The wrap's frame counts N frames, the events after it N - 1.
            const double crossing = (f.length - from) / span * double(frames);
            const int32_t start = crossing > 0.0 ? std::min(int32_t(crossing), frames - 1) : 0;
            midifiles::appendWindow(f.mergedTrack, 0.0, to - f.length, 0.0, span, frames, start, merged);
        }
        notes.trackEvents(merged);

        MIDIBar bar;
        // 4/4 from 0 holds unless a lookup below fills in something else.
        bar.start = 0.0;
        bar.end = 0.0;
        bar.numerator = 4;
        bar.denominator = 4;
        // wrapped still tells whether the previous block wrapped; it gets this block's answer only
        // after the lookup.
        if (!f.findTimeSignature(barCursor, from, bar, wrapped) && !wrapped)
            f.findTimeSignature(barCursor, from, bar, true);
        wrapped = wraps;

        if (!follows)
        {
            // Speed is included, so that listeners see the rate at which ppqPos really moves.
            position.tempo = rate * tempo;
            position.playing = 1;
            position.ppqPos = from;
            position.barStartPos = bar.start;
            position.timeSigNumerator = bar.numerator;
            position.timeSigDenominator = bar.denominator;
            position.samplePos = sampleCounter;
            position.changed = previousPlaying ? 0 : 1;
            position.samplesToNextClock = 0;
            position.cycleStartPos = 0.0;
            position.cycleEndPos = 0.0;
            const double now = SyncSourceManager::passSeconds();
            position.nanoSeconds = now * 1e9;
            sampleCounter += frames;
        }
        // Carries the part beyond the end into the next round, so looping loses no time.
        playPosition = wrapped ? to - f.length : to;
    }
    // First block after the source stops: held notes end at frame 0, and the next start plays from
    // the top of the file.
    if (!playsNow && previousPlaying)
    {
        merged.clear();
        notes.releaseAll(merged, 0);
        playPosition = 0.0;
    }
    shownPosition.store(playPosition, std::memory_order_release);
    previousPlaying = playsNow;
    previousFollowing = follows;
    unclaim();
    position.update(frames, dsp->sampleRate, getName());
}

void MIDIFileLooper::process()
{
    getMIDIOut(0).assign(merged.begin(), merged.end());
}

} // namespace zentor
