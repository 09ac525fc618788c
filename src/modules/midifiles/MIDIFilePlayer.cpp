/*
 * Plays a MIDI file on one or more outputs, either on its own clock or at the position of a sync
 * source it follows. Free running, connectListeners plays the block into lists and fills the sync
 * record, and process then copies the lists out; following, process plays straight into the
 * outputs and the pass steps in for a player that process does not reach. File, position and
 * cursors are guarded by fileLock: control code locks it, while a block only tries to enter and
 * plays nothing when it is held. Parameter changes that arise in a block are flagged and written
 * later by a posted command. The panel reads atomics that are refreshed after each change of file
 * or position.
 */
#include "modules/midifiles/MIDIFilePlayer.h"

#include "engine_records/DSPInfo.h"
#include "engine_records/InstanceEvent.h"
#include "engine_records/TrunelContext.h"
#include "foundation/Log.h"
#include "foundation/MusicalPosition.h"
#include "foundation/RealtimeSection.h"
#include "foundation/ScopedLock.h"
#include "foundation/Singleton.h"
#include "media/MIDIFile.h"
#include "model/editors/EditorHost.h"
#include "model/module/ProcessingMode.h"
#include "model/parameters/Parameter.h"
#include "model/sync/SyncSourceManager.h"
#include "modules/MediaPoolShortcut.h"
#include "modules/midifiles/MIDIFileBlocks.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace zentor
{

namespace
{

const char* const kMethodSeek = "midifile_seek";
const char* const kMethodPosition = "position_set";
constexpr int32_t kToggleButton = 9;
constexpr int32_t kFileSelector = 7;

} // namespace

// The output count is clamped first, and everything else is sized from it. With one output the
// player is merged and needs no arrays; with more, the arrays hold one entry less than the
// outputs, because the first output's list, cursor and notes are plain members. Three outputs thus
// mean arrays of two.
MIDIFilePlayer::MIDIFilePlayer(int outputs)
    : outputCount(int8_t(std::clamp(outputs, 1, kMaxOutputs))), blockFlags(outputCount == 1 ? kMerged : 0),
      fileLock("TMFP"), moreLists(outputCount > 1 ? new MIDIEventVector[size_t(outputCount - 1)] : nullptr),
      moreCursors(outputCount > 1 ? new midifiles::WindowCursor[size_t(outputCount - 1)] : nullptr),
      moreNotes(outputCount > 1 ? new midifiles::SoundingNotes[size_t(outputCount - 1)] : nullptr)
{
    char identifier[64];
    std::snprintf(identifier, sizeof identifier, "com.zentor.MIDIFilePlayer_%d", outputs);
    setTypeId(identifier);
    setTypeName("MIDI File Player");
    setName("MIDI File Player");
    addMIDIOutputs(outputCount);
    setCapabilityFlags((getCapabilityFlags() | TrunelFlags::SyncSource | TrunelFlags::FollowsSync) &
                       ~TrunelFlags::RandomizeMutate);
    // Room is set aside here, so that a block of up to kListRoom events can append to its list
    // without allocating.
    for (int i = 0; i < outputCount; ++i)
        listOf(i).reserve(kListRoom);
    mirrorFollowing(&ownerFollowing);

    // The path is transient: it is not saved, and what a saved state brings back is the pool
    // choice in ParameterFile. The ChannelsCreated case of parameterUpdate tries the path first
    // and then that choice.
    Parameter& path = addText(ParameterPath, "MIDI File").control(kFileSelector).parameter();
    path.setExposed(false);
    path.setSaved(false);
    Parameter& play = addToggle(ParameterPlay, "Play").control(kToggleButton).parameter();
    play.addChoices({"Start", "Stop"});
    play.setStrictBool(true);
    addNumber(ParameterSpeed, "Speed")
        .range(0.001, 32.0)
        .step(0.01)
        .unit("x")
        .decimals(3)
        .defaultValue(1.0)
        .mirror(speed);
    addToggle(ParameterLoopMode, "Loop Mode").mirror(loop);
    // Home acts as a push button: parameterUpdate seeks to the start and then switches it off
    // again, so its state is not worth saving.
    Parameter& home = addToggle(ParameterHome, "Home").control(GuiType::NoGui).parameter();
    home.setSaved(false);
    home.setStrictBool(true);
    midifiles::declarePoolFileChoice(addText(ParameterFile, "MIDI File"));
    Parameter& shortcut =
        mediaPoolShortcut(addNumber(ParameterMediaPoolShortcut, kMediaPoolShortcutName)).parameter();
    shortcut.setExposed(false);
    addToggle(ParameterFollowTransport, "Follow Sync Source transport state").mirror(followTransport);
    addToggle(ParameterResetAtEnd, "Reset position to 0 after reaching end of file").mirror(resetAtEnd);
    // Registration comes last because the pool's calls end in mediaFileLoaded and
    // mediaFileUnloaded, which look up ParameterFile, declared above.
    Singleton<MediaPool>::instance().addUser(this, MediaPool::kMIDI);
}

MIDIFilePlayer::~MIDIFilePlayer()
{
    // The flag is set only where initialize really added the source, so a player that found no
    // manager removes nothing.
    if (registered)
        if (TrunelContext* context = getContext())
            if (SyncSourceManager* manager = context->getSyncSourceManager())
                manager->removeSource(this);
    if (MediaPool* pool = Singleton<MediaPool>::get())
    {
        // The player holds one pool reference for the file it has; this gives it back. The pool is
        // asked for with get and tested, so nothing happens here if it is already gone.
        if (file)
            pool->removeRef(file->getPath());
        pool->removeUser(this, MediaPool::kMIDI);
    }
    file = nullptr;
}

void MIDIFilePlayer::initialize()
{
    // Relaying before the per-block pass can reach the player.
    setRelaySource(this);
    setOwner(this);
    TrunelContext* context = getContext();
    if (SyncSourceManager* manager = context ? context->getSyncSourceManager() : nullptr)
    {
        manager->addSource(this);
        registered = true;
    }
    // Fetches the block settings at once. Until blockSettings is set, updateBlock and
    // playFollowingBlock return without doing anything.
    postDSPInfoChanged();
}

void MIDIFilePlayer::postDSPInfoChanged()
{
    blockSettings = getDSPInfo();
    // The own record was completed with the old settings. Clearing the flag makes the next
    // following block update it again and keeps playSteadyBlock out until that has happened.
    setFlag(kRecordSettled, false);
    for (int i = 0; i < outputCount; ++i)
        getMIDIOut(i).reserve(kListRoom);
}

void MIDIFilePlayer::setMode(int32_t mode, bool notify)
{
    // Compared before the base call, which sets the new mode; afterwards the two would be equal.
    const bool changes = mode != getProcessingMode();
    Trunel::setMode(mode, notify);
    // A block process played in the old mode says nothing of the next.
    if (changes)
    {
        // Without the marks the next pass cannot take the short way out of connectListeners. It
        // goes through updateInPass, which looks at the new mode and plays the block itself if
        // process will not.
        markPassIdle(false);
        if (std::atomic<uint8_t>* mark = passMark.load(std::memory_order_acquire))
            mark->store(0, std::memory_order_relaxed);
    }
}

// --- Parameters ---

void MIDIFilePlayer::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    switch (id)
    {
    case BuiltinParameter::ChannelsCreated:
    {
        std::string text = midifiles::textOf(*this, ParameterPath);
        if (text.empty())
            text = midifiles::textOf(*this, ParameterFile);
        // With neither a path nor a pool choice no file is loaded, but the play state below is
        // still taken over.
        if (!text.empty())
            setMIDIFile(text);
        // Loading a file stops the play: the saved state comes after it.
        playing.store(midifiles::switchOn(*this, ParameterPlay), std::memory_order_release);
        return;
    }
    case ParameterPlay:
        playing.store(midifiles::switchOn(*this, ParameterPlay), std::memory_order_release);
        // Returns after a block update in progress; never waits on the
        // processing side.
        if (!isInsideRealtimeSection())
        {
            // Once the lock has been held, a block that started with the old play state has ended,
            // and later ones read the new one. Inside a realtime section the wait is left out,
            // since it could stall processing.
            fileLock.lock();
            fileLock.unlock();
        }
        return;
    case ParameterHome:
        if (midifiles::switchOn(*this, ParameterHome))
        {
            seekNormalized(0.0);
            // If this write comes back as another update, switchOn finds the button off and
            // nothing more happens. While following, seekNormalized returns at once, but the
            // button is still reset.
            setParameterBool(getParameter(ParameterHome), false);
            panelPositionRequest().raise();
        }
        return;
    case ParameterFile:
    {
        MediaPool& pool = Singleton<MediaPool>::instance();
        const std::string path = pool.getPathFromName(midifiles::textOf(*this, ParameterFile));
        // An empty path means that the pool knows no such name, for instance when no file is
        // chosen; the null pointer then makes switchFile drop the current file.
        MIDIFile* chosen = path.empty() ? nullptr : pool.getMIDIFile(path);
        bool differs = false;
        {
            ScopedLock hold(fileLock);
            // Only the comparison is done under the lock, as switchFile and seekNormalized take it
            // themselves. If the choice names the file already held, as after setMIDIFile wrote
            // it, play and position stay untouched.
            differs = chosen != file;
        }
        if (differs)
        {
            // The file is switched before the seek, because seekNormalized multiplies by the
            // length of the file held at that moment.
            switchFile(chosen);
            seekNormalized(0.0);
        }
        return;
    }
    default:
        return;
    }
}

ContainedGUI* MIDIFilePlayer::createGUI(wxWindow* window)
{
    if (ModulePanelFactory* factory = getModulePanelFactory())
        if (ContainedGUI* panel = factory->createModulePanel("MIDIFilePlayerGUI", *this, window))
            return panel;
    return Trunel::createGUI(window);
}

bool MIDIFilePlayer::handleCommand(const std::string& command, const std::string& argument)
{
    if (command != kPublishCommand)
        return Trunel::handleCommand(command, argument);
    // Cleared before the change flags are read. A change raised while this command runs then posts
    // a new command; cleared at the end, such a change could be left waiting with no command on
    // its way.
    publicationPosted.store(false, std::memory_order_release);
    if (slavingChanged.exchange(false, std::memory_order_acq_rel))
    {
        Parameter* loopMode = getParameter(ParameterLoopMode);
        // The parameter's state depends on whether the player runs free, and its value goes to off
        // to match the loop flag that announceSlaving has already cleared.
        setParameterState(loopMode, !following.load(std::memory_order_acquire));
        setParameterBool(loopMode, false);
    }
    if (playChanged.exchange(false, std::memory_order_acq_rel))
    {
        Parameter* play = getParameter(ParameterPlay);
        // Takes the play state of this moment, not of the time the flag was raised, so several
        // changes before the command runs end in one update with the latest state.
        setParameterBool(play, playing.load(std::memory_order_acquire));
        fireParameterUpdate(play, true);
    }
    return true;
}

void MIDIFilePlayer::requestPublication()
{
    // Only the caller that turns the flag from false to true posts. If three blocks in a row flag
    // a change before the command is handled, one command is waiting, not three.
    if (!publicationPosted.exchange(true, std::memory_order_acq_rel))
        postCommand(kPublishCommand, "");
}

void MIDIFilePlayer::mediaFileLoaded(const std::string&, const std::string& name)
{
    midifiles::poolFileLoaded(getParameter(ParameterFile), name);
}

void MIDIFilePlayer::mediaFileUnloaded(const std::string&, const std::string& name)
{
    midifiles::poolFileUnloaded(getParameter(ParameterFile), name);
}

// --- Files ---

void MIDIFilePlayer::postError(const std::string& text)
{
    InstanceEvent event(InstanceEventShowError);
    event.setText(text);
    postEvent(InstanceEventShowError, event);
}

// Returns true when the file was refused and dropped. Both callers hold fileLock, which dropFile
// needs, and have already put the candidate in place. A merged player takes any number of tracks;
// with two outputs a file of two tracks stays and one of three is refused.
bool MIDIFilePlayer::refuseTrackCount(MIDIFile* candidate)
{
    if (isMerged() || !candidate || candidate->numTracks <= outputCount)
        return false;
    playing.store(false, std::memory_order_release);
    dropFile();
    setParameterText(getParameter(ParameterPath), "");
    postError("MIDI file has " + std::to_string(candidate->numTracks) +
              " tracks and this trunel can only process the first " + std::to_string(int(outputCount)) +
              " channel(s). Please use the Merged tracks trunel");
    return true;
}

void MIDIFilePlayer::forgetCursors()
{
    // A cursor remembers a place in a track, which means nothing in another file, so each change
    // of file starts all of them again.
    for (int i = 0; i < outputCount; ++i)
        cursorOf(i).reset();
}

// Needs fileLock held, and a reference on newFile already added by the caller, which the player
// owns from here on. As that one is added before the old one is given back, loading the held file
// again does not drop its last reference in between. Null means no file.
void MIDIFilePlayer::holdFile(MIDIFile* newFile)
{
    if (file)
        Singleton<MediaPool>::instance().removeRef(file->getPath());
    file = newFile;
    forgetCursors();
    barCursor = 0;
    wrapped = false;
    seek = false;
    // The file's first tempo replaces the current one. A file without tempo entries leaves it as
    // it is, which is the 120 set by setMIDIFile when the call comes from there.
    if (file && !file->tempos.empty())
        tempo = file->tempos.begin()->second;
    if (file)
        midifiles::logInitialTempo(tempo, file->tempos.size());
    // Makes the next free-running block mark its record as changed. A following player leaves its
    // own record alone, so there is nothing to mark.
    if (!following.load(std::memory_order_acquire))
        markChanged = true;
    refreshShown();
}

void MIDIFilePlayer::dropFile()
{
    if (file)
        Singleton<MediaPool>::instance().removeRef(file->getPath());
    file = nullptr;
    forgetCursors();
    // The record is not touched here, since the processing side writes it; the next free-running
    // block that enters the gate resets it.
    if (!following.load(std::memory_order_acquire))
        resetPublished = true;
    refreshShown();
}

// Accepts a pool name or a path: a name the pool does not know is taken as the path itself. Play
// stops in every case, so a caller that wants it on sets it afterwards. Returns false when the
// file cannot be loaded, has too many tracks for the outputs, or something throws.
bool MIDIFilePlayer::setMIDIFile(const std::string& nameOrPath)
{
    logInfo("---loading new midi file:" + nameOrPath + " ----");
    playing.store(false, std::memory_order_release);
    try
    {
        MediaPool& pool = Singleton<MediaPool>::instance();
        std::string path = pool.getPathFromName(nameOrPath);
        if (path.empty())
            path = nameOrPath;
        // The disk load happens before the lock, so no block waits for it.
        MIDIFile* loaded = pool.getMIDIFile(path);
        if (!loaded)
        {
            pool.load(path);
            loaded = pool.getMIDIFile(path);
        }
        // The reference is taken before waiting for the lock, so the file is already held when the
        // player starts to use it.
        if (loaded)
            pool.addRef(path);

        ScopedLock hold(fileLock);
        if (!loaded)
        {
            // A failed load also takes away the file held so far; the player is then empty and not
            // left with the old one.
            if (file)
                pool.removeRef(file->getPath());
            file = nullptr;
            forgetCursors();
            refreshShown();
            panelFileRequest().request(0);
            return false;
        }
        // Defaults go in before holdFile, which may replace the tempo by the file's own and then
        // publishes tempo and position together.
        tempo = 120.0;
        playPosition = 0.0;
        holdFile(loaded);
        Parameter* choice = getParameter(ParameterFile);
        const std::string& name = pool.getName(path);
        const std::vector<std::string>& choices = choice->getChoices();
        const auto found = std::find(choices.begin(), choices.end(), name);
        // A name missing from the choices selects entry 0.
        setParameterInt(choice, found == choices.end() ? 0 : int32_t(found - choices.begin()));
        const bool kept = !refuseTrackCount(loaded);
        // Asked after the track count check, so a refused file, already dropped by then, is
        // reported to the panel as 0.
        panelFileRequest().request(file ? 1 : 0);
        return kept;
    }
    catch (...)
    {
        postError("setMIDIFile unknown exception");
        playing.store(false, std::memory_order_release);
        setParameterText(getParameter(ParameterPath), "");
        // By now unwinding has released the lock, if it was taken, so the state is read through
        // hasFile and not from the guarded pointer.
        panelFileRequest().request(hasFile() ? 1 : 0);
        return false;
    }
}

// Changes to a file already in the pool, or to none for null. The position is not reset here; the
// caller seeks to the start afterwards.
void MIDIFilePlayer::switchFile(MIDIFile* newFile)
{
    playing.store(false, std::memory_order_release);
    if (newFile)
        Singleton<MediaPool>::instance().addRef(newFile->getPath());
    ScopedLock hold(fileLock);
    holdFile(newFile);
    refuseTrackCount(newFile);
    panelFileRequest().request(file ? 1 : 0);
}

// Needs fileLock held. The bar found is thrown away: the call is made for barCursor, which must
// fit the new position, and its last argument starts the search at the first bar because the
// target may lie behind the cursor. The seek flag makes the next block played end the sounding
// notes first.
void MIDIFilePlayer::seekTo(double quarterNotes)
{
    playPosition = quarterNotes;
    MIDIBar bar;
    if (file)
        file->findTimeSignature(barCursor, quarterNotes, bar, true);
    seek = true;
    refreshShown();
}

void MIDIFilePlayer::seekNormalized(double fraction)
{
    // While following, the source dictates the position, so the request is dropped.
    if (following.load(std::memory_order_acquire))
        return;
    ScopedLock hold(fileLock);
    // The fraction is of the file's length: 0.25 in a file of 64 quarter notes seeks to 16.
    if (file)
        seekTo(file->length * fraction);
}

void MIDIFilePlayer::refreshShown()
{
    // A length of -1 stands for no file, and getPlayFraction turns it into 0.
    fileLength.store(file ? file->length : -1.0, std::memory_order_release);
    shownTracks.store(file ? file->numTracks : 0, std::memory_order_relaxed);
    shownPosition.store(playPosition, std::memory_order_release);
    shownSampleCounter.store(sampleCounter, std::memory_order_release);
    // Free running, the panel shows the tempo as heard: a file at 120 with a speed of 1.5 shows
    // 180. While following, the blocks store the source's tempo here, so this must not overwrite
    // it.
    if (!following.load(std::memory_order_acquire))
        shownTempo.store(tempo * speed.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

// --- The panel's accessors ---

double MIDIFilePlayer::getPlayFraction() const
{
    const double length = fileLength.load(std::memory_order_acquire);
    // The test covers both no file (-1) and a file of length 0, where a division would give no
    // usable fraction.
    return length > 0.0 ? shownPosition.load(std::memory_order_acquire) / length : 0.0;
}

// The returned reference is to a member that each call rewrites, so a caller that keeps the text
// has to copy it.
const std::string& MIDIFilePlayer::getInfoText()
{
    if (!hasFile())
    {
        infoText = "no info yet";
        return infoText;
    }
    char text[160];
    // Both numbers of the time signature travel in one atomic, the one before the slash in the low
    // 32 bits and the other in the high ones. One load therefore gives a matching pair: 3/4 cannot
    // show up as a mix with an earlier 6/8.
    const uint64_t signature = shownSignature.load(std::memory_order_relaxed);
    std::snprintf(text, sizeof text, "trks:%lld bpm:%.2f %d/%d ppq:%.2f/%.2f",
                  static_cast<long long>(shownTracks.load(std::memory_order_relaxed)),
                  shownTempo.load(std::memory_order_relaxed), int32_t(uint32_t(signature)),
                  int32_t(uint32_t(signature >> 32)), shownPosition.load(std::memory_order_acquire),
                  fileLength.load(std::memory_order_acquire));
    infoText = text;
    return infoText;
}

// --- OSC ---

void MIDIFilePlayer::getOSCMethods(std::vector<std::string>& methods)
{
    Trunel::getOSCMethods(methods);
    methods.push_back(kMethodSeek);
    methods.push_back(kMethodPosition);
}

bool MIDIFilePlayer::getOSCMethodDescription(const std::string& method, std::string& help)
{
    if (Trunel::getOSCMethodDescription(method, help))
        return true;
    if (method == kMethodSeek)
        help = "Seek to a specific normalized position in the MIDI file:\n[float]";
    else if (method == kMethodPosition)
        help = "Seek to a specific position in PPQ or musical time :\n [float|string]";
    else
        return false;
    return true;
}

void MIDIFilePlayer::oscCallback(const std::string& address, const OSCArgumentList& arguments)
{
    const std::string method = midifiles::lastComponent(address);
    if (method == kMethodSeek)
    {
        // Other argument types, an integer included, are ignored.
        if (!arguments.empty() && arguments.front().kind == OSCArgument::Float)
            seekNormalized(arguments.front().floatValue);
        return;
    }
    if (method != kMethodPosition)
    {
        Trunel::oscCallback(address, arguments);
        return;
    }
    if (arguments.empty())
        return;
    const OSCArgument& argument = arguments.front();
    // Held to the end of the call, because seekTo and the file's length both need it.
    ScopedLock hold(fileLock);
    if (!file)
        return;
    if (argument.kind == OSCArgument::Float)
    {
        const double value = argument.floatValue;
        // The end itself is excluded: with a length of 64, 63.9 is accepted and 64 is ignored.
        if (value >= 0.0 && value < file->length)
            seekTo(value);
    }
    else if (argument.kind == OSCArgument::String)
    {
        MusicalPosition parsed;
        if (parsed.parse(argument.text))
            seekTo(parsed.quarterNotes());
    }
}

// --- Processing ---

void MIDIFilePlayer::clearLists()
{
    for (int i = 0; i < outputCount; ++i)
        listOf(i).clear();
}

// Out of line, as the other rare paths: the usual block stays short.
template <typename Lists> [[gnu::noinline]] void MIDIFilePlayer::endAllNotes(Lists lists)
{
    for (int i = 0; i < outputCount; ++i)
    {
        auto& list = lists(i);
        // Whatever the block has gathered so far is dropped, so the list holds only the releases
        // at frame 0 and no note-on is left behind them.
        list.clear();
        notesOf(i).releaseAll(list, 0);
    }
}

void MIDIFilePlayer::connectListeners()
{
    // What the pass mostly finds: process played the last block following
    // the source and will play this one.
    if (ownerFollowing.load(std::memory_order_relaxed) && passIdleMarked() && !writesRecord())
    {
        // Still called on the short way, so that the mark left by process counts for one pass
        // only. If process does not come by again, the next pass notices and plays the block
        // itself.
        takePlayed();
        return;
    }
    updateInPass();
}

void MIDIFilePlayer::updateInPass()
{
    if (ownerFollowing.load(std::memory_order_relaxed))
    {
        // Its followers get the source's record: the block is played in
        // process, once every source of the cycle has written its record.
        // A player that process did not reach since the last pass (nobody
        // pulls it) or will not reach (muted, bypassed) follows here, its
        // events going nowhere. Before the player relays, the base hands
        // its own record on.
        const bool played = takePlayed();
        if ((!played || getProcessingMode() != ProcessingModeProcess) && isActive())
        {
            // Playing into the lists keeps cursors, notes and play state moving although nobody
            // hears the events: while following, process plays its own block and does not copy
            // these lists.
            clearLists();
            playFollowingBlock([this](int i) -> MIDIEventVector& { return listOf(i); });
        }
        setWritesRecord(false);
        if (!getRelaySource())
            SyncSource::connectListeners();
        return;
    }
    setWritesRecord(true);
    // The block comes before the base call, so that followers are handed the record of this block
    // and not of the last one. An inactive player leaves its record as it was.
    if (isActive())
        updateBlock();
    SyncSource::connectListeners();
}

void MIDIFilePlayer::announceSlaving(bool follows)
{
    postLogLine('I', {"MIDIFilePlayer slaving changed on: ", getName()});
    // The loop flag is cleared right here, so the block now starting already plays without it; the
    // "Loop Mode" parameter catches up when the command is handled.
    loop.store(false, std::memory_order_relaxed);
    following.store(follows, std::memory_order_release);
    // The flag is set before the command is requested, so the handler finds it whenever it runs.
    // The same order holds for playChanged.
    slavingChanged.store(true, std::memory_order_release);
    requestPublication();
    postLogLine('I', {follows ? "Now slaved" : "Now free running"});
}

void MIDIFilePlayer::takeSourcePlayState(const TimePosition* followed)
{
    // A source without a position counts as stopped.
    const bool sourcePlays = followed && followed->playing == 1;
    // Exchanged only when it differs: storing the same value changes nothing.
    if (playing.load(std::memory_order_acquire) != sourcePlays &&
        playing.exchange(sourcePlays, std::memory_order_acq_rel) != sourcePlays)
    {
        playChanged.store(true, std::memory_order_release);
        requestPublication();
    }
}

// Runs before the caller tries the gate and reads the play state. A start of the source therefore
// counts in this very block, and a change is announced even if the gate then turns out to be
// closed.
inline void MIDIFilePlayer::beginBlock(bool follows, const TimePosition* followed)
{
    if (follows != flag(kPreviousFollowing))
        announceSlaving(follows);
    if (follows && followTransport.load(std::memory_order_relaxed))
        takeSourcePlayState(followed);
}

void MIDIFilePlayer::updateBlock()
{
    const DSPInfo* dsp = blockSettings;
    if (!dsp || dsp->blockSize == 0)
        return;
    const int32_t frames = int32_t(dsp->blockSize);
    // Cleared and declared ready before the gate is tried, so a block that finds it closed hands
    // process empty lists.
    clearLists();
    setFlag(kListsReady, true);
    beginBlock(false, nullptr);
    setFlag(kPreviousFollowing, false);
    setFlag(kRecordSettled, false);
    if (!fileLock.enter())
    {
        // A file change or seek holds the lock: this block sends nothing.
        return;
    }
    // Leaves the gate on every way out from here on; a gate left closed would block each later
    // block and file change.
    struct Leave
    {
        BlockGate& gate;
        ~Leave() { gate.leave(); }
    } leave{fileLock};
    const auto lists = [this](int i) -> MIDIEventVector& { return listOf(i); };
    // Read once, so that the choice of branch and the flag stored below agree even if play is
    // switched meanwhile.
    const bool playsNow = playing.load(std::memory_order_acquire);
    if (playsNow && file)
        playBlock(false, nullptr, frames, dsp->blockSeconds, lists);
    else
    {
        position.changed = 0;
        // The first block after a stop ends the sounding notes and marks the record as changed;
        // further stopped blocks find the flag cleared and do neither.
        if (!playsNow && flag(kPreviousPlaying))
        {
            endAllNotes(lists);
            position.changed = 1;
        }
        setFlag(kPreviousPlaying, playsNow);
        position.playing = 0;
    }
    // This and the next step come after the block, since both branches above write
    // position.changed themselves and would overwrite the mark.
    if (resetPublished)
    {
        resetPublished = false;
        position.reset();
        position.changed = 1;
    }
    if (markChanged)
    {
        markChanged = false;
        position.changed = 1;
    }
    showSignature(position.timeSigNumerator, position.timeSigDenominator);
    position.update(frames, dsp->sampleRate, getName());
}

template <typename Lists> void MIDIFilePlayer::playFollowingBlock(Lists lists)
{
    const DSPInfo* dsp = blockSettings;
    if (!dsp || dsp->blockSize == 0)
        return;
    const int32_t frames = int32_t(dsp->blockSize);
    const TimePosition* followed = SyncListener::getPosition();
    // The outputs are empty: the pull clears them before process.
    beginBlock(true, followed);
    if (!fileLock.enter())
    {
        // The change to following was already announced in beginBlock. Without this flag the next
        // block would announce it a second time.
        setFlag(kPreviousFollowing, true);
        return;
    }
    struct Leave
    {
        BlockGate& gate;
        ~Leave() { gate.leave(); }
    } leave{fileLock};
    // The short way is tried first and needs a source position; when it returns false it has
    // played nothing, and playBlock does the whole block.
    if (playing.load(std::memory_order_acquire) && file &&
        !(followed && playPlainBlock(*followed, frames, dsp->blockSeconds, lists)))
        playBlock(true, followed, frames, dsp->blockSeconds, lists);
    // What these mark is the own record's, which a following block leaves alone.
    resetPublished = false;
    markChanged = false;
    // While following, the own record is brought up to date once and then left. The flag also
    // opens the way for playSteadyBlock in the blocks after this one.
    if (!flag(kRecordSettled))
    {
        position.update(frames, dsp->sampleRate, getName());
        setFlag(kRecordSettled, true);
    }
    setFlag(kPreviousFollowing, true);
}

template <typename Lists>
inline bool MIDIFilePlayer::playPlainBlock(const TimePosition& followed, int32_t frames, double seconds,
                                           Lists lists)
{
    // What playBlock does with a merged window that wraps nowhere after no
    // seek: its events, then where the source is for the panel.
    if (!isMerged() || seek)
        return false;
    const MIDIFile& f = *file;
    const double from = followed.ppqPos;
    // The block's length in quarter notes: at tempo 120 and 0.01 seconds, 120 / 60 * 0.01 = 0.02.
    const double span = followed.tempo / 60.0 * seconds;
    const double to = from + span;
    // The source's loop takes precedence; otherwise the player's own loop, if on, ends at the
    // file's length.
    const bool looping = followed.looping || loop.load(std::memory_order_relaxed);
    const double loopEnd = followed.looping ? followed.cycleEndPos : f.length;
    // Only a window that really crosses the loop end is left to playBlock. With the end at 16,
    // 15.99 to 16.01 crosses it, while 15.98 to 16 does not, and neither does a window that starts
    // beyond 16.
    if (looping && from <= loopEnd && to > loopEnd)
        return false;
    auto& out = lists(0);
    const size_t before = out.size();
    midifiles::appendWindow(f.mergedTrack, from, to, from, span, frames, 0, out, &firstCursor);
    if (out.size() != before)
        firstNotes.track(out, before);
    showFollowed(followed, from);
    // Play can be switched off while the block is being filled; the notes then end here, as the
    // flag stored below no longer tells a later block that anything was playing.
    if (!playing.load(std::memory_order_acquire))
    {
        if (flag(kPreviousPlaying))
            endAllNotes(lists);
        setFlag(kPreviousPlaying, false);
    }
    else if (!flag(kPreviousPlaying))
        setFlag(kPreviousPlaying, true);
    return true;
}

template <typename Lists>
[[gnu::noinline]] void MIDIFilePlayer::playBlock(bool follows, const TimePosition* followed, int32_t frames,
                                                 double seconds, Lists lists)
{
    // The caller has checked that there is a file and has entered the gate, so it cannot change
    // during the block.
    const MIDIFile& f = *file;
    if (seek)
    {
        // Done before new events are added, so the old position's releases stand first in the
        // list, at frame 0.
        endAllNotes(lists);
        seek = false;
    }
    double from = playPosition;
    double span = 0.0;
    double loopStart = 0.0;
    double loopEnd = f.length;
    bool looping = loop.load(std::memory_order_relaxed);
    bool endNotesAtWrap = false;
    // "Speed" counts only free running.
    double rate = 1.0;
    if (follows && followed)
    {
        from = followed->ppqPos;
        tempo = followed->tempo;
        span = tempo / 60.0 * seconds;
        if (followed->looping)
        {
            loopStart = followed->cycleStartPos;
            loopEnd = followed->cycleEndPos;
            looping = true;
            endNotesAtWrap = true;
        }
    }
    else
    {
        rate = speed.load(std::memory_order_relaxed);
        // The window is first measured with the old tempo to look for a tempo change in it, then
        // again with the tempo found, which counts for the whole block. At speed 1 and 0.01
        // seconds, 120 looks 0.02 quarter notes ahead; if that holds a change to 60, the block
        // spans 0.01.
        tempo = midifiles::lastTempoIn(f, from, from + rate * tempo / 60.0 * seconds, tempo);
        span = rate * tempo / 60.0 * seconds;
    }
    // Example: a block from 15.99 spanning 0.02 ends at 16.01. With a loop from 8 to 16 it plays
    // 15.99 to 16, then the remaining 0.01 as 8 to 8.01, placed from the crossing half-way through
    // the block.
    const double to = from + span;
    const bool wraps = looping && from <= loopEnd && to > loopEnd;
    // Past the loop end the block plays from the loop start, not on.
    const double firstEnd = wraps ? loopEnd : to;
    const double over = to - loopEnd;
    const int32_t crossing = wraps ? midifiles::frameOf(loopEnd, from, span, frames, 0) : 0;

    if (isMerged())
    {
        auto& out = lists(0);
        const size_t before = out.size();
        midifiles::appendWindow(f.mergedTrack, from, firstEnd, from, span, frames, 0, out, &firstCursor);
        if (wraps)
        {
            // The releases go in between the two windows, so a note that starts right at the loop
            // start follows them and is not cut off.
            if (endNotesAtWrap)
                firstNotes.releaseAll(out, crossing);
            midifiles::appendWindow(f.mergedTrack, loopStart, loopStart + over, loopStart, span, frames,
                                    crossing, out, &firstCursor);
        }
        // The whole block in order: the releases at the wrap end the notes
        // from before it.
        if (out.size() != before)
            firstNotes.track(out, before);
    }
    else
    {
        // Tracks are assigned by their index; one without a matching output is skipped.
        for (const auto& [index, track] : f.tracks)
            if (index >= 0 && index < outputCount)
                midifiles::appendWindow(track, from, firstEnd, from, span, frames, 0, lists(index),
                                        &cursorOf(index));
        if (wraps)
        {
            // A file may have fewer tracks than there are outputs, and only outputs that can carry
            // one need releases.
            const int64_t used = std::min<int64_t>(f.numTracks, outputCount);
            if (endNotesAtWrap)
                for (int64_t i = 0; i < used; ++i)
                    notesOf(int(i)).releaseAll(lists(int(i)), crossing);
            for (const auto& [index, track] : f.tracks)
                if (index >= 0 && index < outputCount)
                    midifiles::appendWindow(track, loopStart, loopStart + over, loopStart, span, frames,
                                            crossing, lists(index), &cursorOf(index));
        }
        for (int i = 0; i < outputCount; ++i)
            notesOf(i).track(lists(i));
    }
    // Picks up a tempo change just after the loop start, which the next block then begins with;
    // the span of this block is already fixed.
    if (wraps)
        tempo = midifiles::lastTempoIn(f, loopStart, loopStart + over, tempo);

    if (follows)
    {
        // The bar is the source's: no look-up. The bar cursor only says
        // where the next one starts, and one that misses starts again from
        // the first bar.
        wrapped = false;
        shownPosition.store(from, std::memory_order_release);
        shownTempo.store(tempo, std::memory_order_relaxed);
        if (followed)
        {
            showSignature(followed->timeSigNumerator, followed->timeSigDenominator);
        }
    }
    else
    {
        MIDIBar bar;
        // The search goes on from the last bar, or from the first one if the last block wrapped.
        // If that misses, it is repeated from the first bar before the position counts as lying
        // beyond the last bar.
        bool found = f.findTimeSignature(barCursor, from, bar, wrapped);
        if (!found && !wrapped)
            found = f.findTimeSignature(barCursor, from, bar, true);
        wrapped = false;
        const bool loopOn = loop.load(std::memory_order_relaxed);
        // The record carries the tempo as heard, so followers keep pace with the speed: 120 at 1.5
        // is published as 180.
        position.tempo = rate * tempo;
        position.playing = 1;
        position.ppqPos = from;
        if (loopOn && to > f.length)
            wrapped = true;
        if (found)
        {
            position.barStartPos = bar.start;
            position.timeSigNumerator = bar.numerator;
            position.timeSigDenominator = bar.denominator;
        }
        else if (!loopOn)
        {
            // The end of the file.
            playPosition = f.length;
            // The record stays at the file's end with playing at 0, so followers see where it
            // stopped, even when the own position goes back to 0 below.
            position.ppqPos = f.length;
            position.changed = 1;
            position.playing = 0;
            endAllNotes(lists);
            // Cleared because the notes have just been ended; the next start is then seen as a
            // change.
            setFlag(kPreviousPlaying, false);
            playing.store(false, std::memory_order_release);
            playChanged.store(true, std::memory_order_release);
            requestPublication();
            if (resetAtEnd.load(std::memory_order_relaxed))
            {
                playPosition = 0.0;
                barCursor = 0;
                panelRewoundRequest().raise();
            }
            refreshShown();
            return;
        }
        else
            wrapped = true;
        // Taken before the counter moves on, so it belongs to the first frame of the block, like
        // ppqPos.
        position.samplePos = sampleCounter;
        position.changed = flag(kPreviousPlaying) ? 0 : 1;
        position.samplesToNextClock = 0;
        position.cycleStartPos = 0.0;
        position.cycleEndPos = 0.0;
        const double now = SyncSourceManager::passSeconds();
        position.nanoSeconds = now * 1e9;
        playPosition = to;
        // Subtracting the length keeps the part played beyond the end: in a file of 64, a block
        // ending at 64.01 continues at 0.01 and the loop does not drift.
        if (wrapped)
        {
            playPosition -= f.length;
            sampleCounter = 0.0;
        }
        else
            sampleCounter += frames;
        refreshShown();
    }

    // Read again because play may have been switched off while the block ran. The flag then goes
    // to false, so the next block would not end these notes.
    const bool stillPlaying = playing.load(std::memory_order_acquire);
    if (!stillPlaying && flag(kPreviousPlaying))
        endAllNotes(lists);
    setFlag(kPreviousPlaying, stillPlaying);
}

void MIDIFilePlayer::process()
{
    // The second line of the block's state, asked for with the first.
    __builtin_prefetch(&tempo, 1);
    // A source linked since the lists were played takes over at once.
    if (ownerFollowing.load(std::memory_order_relaxed))
    {
        // A block fading out of process mode is the last process plays; the
        // manager's pass then skips the player (or its pass finds the mark).
        if (getProcessingMode() == ProcessingModeProcess)
            markPlayed();
        // Lists of a free-running block leave the flags of the steady one unset.
        if (playSteadyBlock())
            return;
        // Lists a free-running pass left behind are not sent any more. With the flag cleared, the
        // next block can take the steady way.
        if (flag(kListsReady))
            setFlag(kListsReady, false);
        playFollowingToOutputs();
        return;
    }
    copyLists();
}

void MIDIFilePlayer::playFollowingToOutputs()
{
    // Playing straight into the outputs saves the copy that free-running blocks need.
    playFollowingBlock([this](int i) -> MIDIEventBuffer& { return getMIDIOut(i); });
}

void MIDIFilePlayer::takeWindow(double from, double to, double span, int32_t frames)
{
    // appendWindowFrom and the notes' tracking, in one pass over the window.
    MIDIEventBuffer& out = getMIDIOut(0);
    // The same buffer seen as a plain vector: push_back on it skips the buffer's own handling of a
    // full list, so the function below has to test for that first.
    MIDIEventVector& list = out;
    midifiles::forWindowFrom(file->mergedTrack, from, to, from, span, frames, 0, &firstCursor,
                             [&](const MIDIEvent& event)
                             {
                                 // A full list of fixed room drops and counts the event, as
                                 // its push_back does; otherwise the event goes in and sounds.
                                 if (list.size() == list.capacity() && out.hasFixedRoom())
                                 {
                                     out.push_back(event);
                                     return;
                                 }
                                 list.push_back(event);
                                 firstNotes.track(event);
                             });
}

// The short way for a window that holds exactly one event. Returns false without adding anything
// when there is not one such event or the list is full, and takeWindow then does the work.
bool MIDIFilePlayer::takeOneEvent(const Zmds_track& track, double from, double to, double span,
                                  int32_t frames)
{
    size_t at = 0;
    MIDIEventBuffer& out = getMIDIOut(0);
    // A full list is takeWindow's: it drops or grows.
    if (!firstCursor.holdsOneAt(track, from, to, at) || out.size() == out.capacity())
        return false;
    // The room is there: the list never grows here.
    if (out.data() + out.size() == out.data() + out.capacity())
        __builtin_unreachable();
    const Zmds_placedEvent& placed = track.placed[at];
    MIDIEvent& event = out.MIDIEventVector::emplace_back();
    event.status = placed.status;
    event.data1 = placed.data1;
    event.data2 = placed.data2;
    event.frame = midifiles::frameOf(placed.position, from, span, frames, 0);
    firstNotes.track(event);
    // Moves the cursor beyond the event just sent, so it does not come up again in the next
    // window.
    firstCursor.passOne(track);
    return true;
}

inline bool MIDIFilePlayer::playSteadyBlock()
{
    // A settled record says the settings are known and of a block of frames;
    // the flags are tested as one byte.
    constexpr uint8_t tested = kPreviousPlaying | kPreviousFollowing | kListsReady | kRecordSettled | kMerged;
    // Four flags have to be set and kListsReady unset, so one masked comparison settles all five.
    // Returning false anywhere here means that no event was sent; process then has
    // playFollowingToOutputs play the block in full.
    if ((blockFlags & tested) != (kPreviousPlaying | kPreviousFollowing | kRecordSettled | kMerged))
        return false;
    const TimePosition* followed = SyncListener::getPosition();
    if (!followed)
        return false;
    const DSPInfo* dsp = blockSettings;
    // Following the transport state would change "Play".
    if (!playing.load(std::memory_order_acquire) ||
        (followTransport.load(std::memory_order_relaxed) && followed->playing != 1))
        return false;
    // There is no guard object here: from this point the early returns leave the gate by hand, and
    // the others through finishSteadyBlock. It must be left before returning false, because the
    // full block enters it again.
    if (!fileLock.enter())
        return false;
    // What playPlainBlock does; whatever calls out goes out of line, at the
    // end, so that the empty block saves no registers.
    const MIDIFile* f = file;
    if (!f || seek)
    {
        fileLock.leave();
        return false;
    }
    const double from = followed->ppqPos;
    const double span = followed->tempo / 60.0 * dsp->blockSeconds;
    const double to = from + span;
    const bool looping = followed->looping || loop.load(std::memory_order_relaxed);
    const double loopEnd = followed->looping ? followed->cycleEndPos : f->length;
    // The same test for a crossed loop end as in playPlainBlock; splitting the window is left to
    // the full block.
    if (looping && from <= loopEnd && to > loopEnd)
    {
        fileLock.leave();
        return false;
    }
    // An empty or backward window holds nothing either.
    if (!firstCursor.holdsNothing(f->mergedTrack, from, to) && span > 0.0 && to > from)
        playSteadyWindow(*followed, f->mergedTrack, from, to, span, int32_t(dsp->blockSize));
    else
        finishSteadyBlock(*followed, from);
    return true;
}

void MIDIFilePlayer::playSteadyWindow(const TimePosition& followed, const Zmds_track& track, double from,
                                      double to, double span, int32_t frames)
{
    if (!takeOneEvent(track, from, to, span, frames))
        takeWindow(from, to, span, frames);
    finishSteadyBlock(followed, from);
}

// Called with the gate entered, and leaves it on both ways, so the caller must not touch the file
// afterwards.
inline void MIDIFilePlayer::finishSteadyBlock(const TimePosition& followed, double from)
{
    showFollowed(followed, from);
    resetPublished = false;
    markChanged = false;
    // Stopped during the block: the notes it let through end.
    if (!playing.load(std::memory_order_acquire))
        endSteadyBlockStopped();
    else
        fileLock.leave();
}

void MIDIFilePlayer::endSteadyBlockStopped()
{
    // The gate is still held while the notes are ended. The flag cleared next keeps the following
    // block off the steady way.
    endAllNotes([this](int i) -> MIDIEventBuffer& { return getMIDIOut(i); });
    setFlag(kPreviousPlaying, false);
    fileLock.leave();
}

void MIDIFilePlayer::copyLists()
{
    // The flag is read and cleared together, so each set of lists is sent once; if no pass fills
    // new ones, the next block clears the outputs instead of repeating the old events.
    const bool fromLists = flag(kListsReady);
    setFlag(kListsReady, false);
    // Without lists of this cycle (no sync pass reached the player) the
    // block sends nothing.
    for (int i = 0; i < outputCount; ++i)
    {
        const MIDIEventVector& list = listOf(i);
        MIDIEventBuffer& out = getMIDIOut(i);
        if (!fromLists || list.empty())
            out.clear();
        else
            out.assign(list.begin(), list.end());
    }
}

} // namespace zentor
