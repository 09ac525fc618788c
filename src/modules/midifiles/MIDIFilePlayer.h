#pragma once
// Plays a MIDI file of the media pool in musical time: on its own clock at
// the file's tempo times "Speed" (publishing its own transport as a sync
// source), or following a sync source's position, tempo, loop and, when
// asked, play state. With one output all tracks go out merged; with 32 or
// 64, track i goes out on output i.
//
// Free running, the block's events are computed in the per-cycle
// sync-source update (connectListeners), where the player's own record is
// written for its followers, and process copies them to the outputs.
// Following a source, the player's followers get that source's record, so
// the block waits for process: it reads the source's record of the cycle,
// complete by then, and writes the events straight to the outputs; process
// marks the block played (a following block since the last pass, in an
// unchanged mode) in the pass mark the manager gave the player
// (SyncSource::passMarkAssigned), or without one on the source part's first
// line (SyncSource::markPassIdle; ownerFollowing there mirrors getSource()
// != nullptr), and the manager's pass then skips the player. The player
// follows in the pass only when process did not reach it (muted, bypassed,
// pulled by nobody).
//
// Threads. The file, the play position, the seek and bar state belong to
// the block update (the sync pass or process: the processing thread or a
// DSP worker, one after the other), which only tries the lock "TMFP" and
// sends nothing in a block that finds it busy. The GUI and OSC sides take
// it for a file change or a seek; a file is loaded into the pool before the
// lock is taken, so a disk load never holds it. "Play" is an atomic; "Speed" and the switches
// are mirrored into atomics.
// What the block update changes of the parameters ("Play" at the end of the
// file or following the transport, "Loop Mode" when slaving changes) is
// posted as a module command and written on the GUI thread; its log lines
// are posted. The panel's accessors read atomics the update keeps.

#include "foundation/MIDIEvent.h"
#include "foundation/Mutex.h"
#include "media/MIDIFilePlayerBase.h"
#include "media/MediaPool.h"
#include "model/midi/MIDIEventBuffer.h"
#include "model/midi/MIDINoteMonitor.h"
#include "model/module/Trunel.h"
#include "modules/midifiles/MIDIFileBlocks.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zentor
{

class DSPInfo;
class MIDIFile;

class MIDIFilePlayer final : public MIDIFilePlayerBase, public SyncSource, public MediaPoolUser
{
public:
    enum Parameters
    {
        ParameterPath = 0,
        ParameterPlay = 1,
        ParameterSpeed = 2,
        ParameterLoopMode = 3,
        ParameterHome = 4,
        ParameterFile = 5,
        ParameterMediaPoolShortcut = 6,
        ParameterFollowTransport = 7,
        ParameterResetAtEnd = 8
    };

    static constexpr int32_t kMaxOutputs = 64;
    // Events a list holds before it must grow.
    static constexpr size_t kListRoom = 256 + MIDINoteMonitor::kReleaseRoom;
    static constexpr char kPublishCommand[] = "TMFP_publish";

    explicit MIDIFilePlayer(int outputs);
    ~MIDIFilePlayer() override;

    const std::string& getUID() const override { return Trunel::getUID(); }
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    // Processing thread: copies the block's lists to the outputs.
    void process() override;
    void initialize() override;
    void postDSPInfoChanged() override;
    // Any thread; the next sync pass then looks whether process will
    // reach the player.
    void setMode(int32_t mode, bool notify) override;
    bool handleCommand(const std::string& command, const std::string& argument) override;
    // "MIDIFilePlayerGUI" from the module panel factory.
    ContainedGUI* createGUI(wxWindow* window) override;

    void getOSCMethods(std::vector<std::string>& methods) override;
    bool getOSCMethodDescription(const std::string& method, std::string& help) override;
    void oscCallback(const std::string& address, const OSCArgumentList& arguments) override;

    // The per-cycle update; processing thread.
    void connectListeners() override;
    void passMarkAssigned(std::atomic<uint8_t>* mark) override
    {
        passMark.store(mark, std::memory_order_release);
    }

    void mediaFileLoaded(const std::string& path, const std::string& name) override;
    void mediaFileUnloaded(const std::string& path, const std::string& name) override;

    // --- The panel's accessors, GUI thread ---

    // The position over the file's length; 0 without a file.
    double getPlayFraction() const override;
    bool isPlaying() const override { return playing.load(std::memory_order_acquire); }
    bool hasFile() const override { return fileLength.load(std::memory_order_acquire) >= 0.0; }
    // Moves to the fraction of the file's length; nothing while following.
    void seekNormalized(double fraction) override;
    // "trks:2 bpm:120.00 4/4 ppq:0.00/16.00", or "no info yet" without a file.
    const std::string& getInfoText() override;

    // Loads the pool file of that name or path (into the pool when needed).
    // False when there is no such file or it has more tracks than outputs.
    bool setMIDIFile(const std::string& nameOrPath);

    int getOutputCount() const { return outputCount; }
    bool isMerged() const { return outputCount == 1; }
    // The position the next block starts at, in quarter notes.
    double getPosition() const { return shownPosition.load(std::memory_order_acquire); }
    double getSampleCounter() const { return shownSampleCounter.load(std::memory_order_acquire); }
    // The lock of the file and position state ("TMFP").
    Lockable& getFileLock() { return fileLock; }

private:
    struct Window
    {
        double from = 0.0;
        double span = 0.0;
        double loopStart = 0.0;
        double loopEnd = 0.0;
        bool looping = false;
        bool endNotesAtWrap = false;
    };

    // GUI thread.
    void switchFile(MIDIFile* newFile);
    // With the lock held: the file is let go (no reference, no file).
    void dropFile();
    // With the lock held.
    void holdFile(MIDIFile* newFile);
    void forgetCursors();
    bool refuseTrackCount(MIDIFile* candidate);
    void postError(const std::string& text);
    void seekTo(double quarterNotes);
    void refreshShown();
    void requestPublication();

    // Processing thread.
    // The pass of connectListeners when it has something to do.
    [[gnu::noinline]] void updateInPass();
    // process of a player that follows nothing: the lists to the outputs.
    [[gnu::noinline]] void copyLists();
    void updateBlock();
    // The usual following block: merged, playing, no seek, no wrap, no
    // change of slaving or play state, the own record settled; false,
    // having changed nothing, for any other block.
    bool playSteadyBlock();
    // The events of the merged track's window into output 0, with the
    // lock held.
    [[gnu::noinline]] void takeWindow(double from, double to, double span, int32_t frames);
    // The usual window of a steady block: the one event the cursor is at
    // into output 0, with the lock held; false, having changed nothing, for
    // any other window or a full output.
    [[gnu::noinline]] bool takeOneEvent(const Zmds_track& track, double from, double to, double span,
                                        int32_t frames);
    // The rest of a steady block whose window may hold events: they go
    // into output 0, then finishSteadyBlock.
    [[gnu::noinline]] void playSteadyWindow(const TimePosition& followed, const Zmds_track& track,
                                            double from, double to, double span, int32_t frames);
    // The end of a steady block: what the panel sees, the flags cleared,
    // the notes ended when stopped during the block; leaves the lock.
    void finishSteadyBlock(const TimePosition& followed, double from);
    [[gnu::noinline]] void endSteadyBlockStopped();
    // playFollowingBlock into the outputs.
    [[gnu::noinline]] void playFollowingToOutputs();
    // Following: the block into lists(i), output i's list.
    template <typename Lists> void playFollowingBlock(Lists lists);
    // A following block played in process: the next pass has nothing to
    // do. Through the manager's mark while there is one, so that the pass
    // reads none of the player's lines (a record hint still on means the
    // player was linked since the last pass, whose link change makes the
    // next pass ask every source itself); otherwise through markPassIdle.
    void markPlayed()
    {
        if (std::atomic<uint8_t>* mark = passMark.load(std::memory_order_acquire))
            mark->store(1, std::memory_order_relaxed);
        else
            markPassIdle(true);
    }
    // Whether a block was marked played since the last pass; clears the marks.
    bool takePlayed()
    {
        bool played = passIdleMarked();
        if (played)
            markPassIdle(false);
        if (std::atomic<uint8_t>* mark = passMark.load(std::memory_order_acquire))
            if (mark->load(std::memory_order_relaxed) != 0)
            {
                mark->store(0, std::memory_order_relaxed);
                played = true;
            }
        return played;
    }
    // The block's start on either path: the slaving change and, following
    // the transport state, "Play".
    void beginBlock(bool follows, const TimePosition* followed);
    void announceSlaving(bool follows);
    void takeSourcePlayState(const TimePosition* followed);
    // A following block of the usual kind: merged, no seek, no wrap; false
    // for any other, which playBlock plays.
    template <typename Lists>
    bool playPlainBlock(const TimePosition& followed, int32_t frames, double seconds, Lists lists);
    template <typename Lists>
    void playBlock(bool follows, const TimePosition* followed, int32_t frames, double seconds, Lists lists);
    template <typename Lists> void endAllNotes(Lists lists);
    void clearLists();

    enum BlockFlag : uint8_t
    {
        kPreviousPlaying = 1,
        kPreviousFollowing = 2,
        // The sync pass played the block free running, into the lists; set
        // until process copies them.
        kListsReady = 4,
        // While following, the own record changes only with the block: it
        // is completed again only when the block size or rate changes
        // (postDSPInfoChanged, with processing stopped). Set only with
        // blockSettings known and of a block of frames.
        kRecordSettled = 8,
        // isMerged(), fixed.
        kMerged = 16
    };
    bool flag(BlockFlag which) const { return (blockFlags & which) != 0; }
    void setFlag(BlockFlag which, bool on)
    {
        blockFlags = uint8_t(on ? blockFlags | which : blockFlags & ~which);
    }

    // What the sync pass and a following block read come first, in two
    // cache lines from a line's start: the gate's head last, its mutex,
    // what a block only writes, and what only other threads, free-running
    // or rare blocks read follow.
    // At most kMaxOutputs.
    alignas(64) const int8_t outputCount;
    // Processing thread: the block's flags, in one byte that a steady block
    // tests at once.
    uint8_t blockFlags;
    // Under the lock.
    bool seek = false;
    // Parameters as the block update reads them.
    std::atomic<bool> playing{false};
    std::atomic<bool> loop{false};
    std::atomic<bool> followTransport{false};
    // The module's settings, as postDSPInfoChanged last found them.
    const DSPInfo* blockSettings = nullptr;
    // Under the lock.
    MIDIFile* file = nullptr;
    // Where the last window of output 0's track ended, then those of the
    // other outputs.
    midifiles::WindowCursor firstCursor;

    // For the panel, written by every playing block.
    std::atomic<double> shownPosition{0.0};
    std::atomic<double> shownTempo{120.0};
    // The numerator in the low half, the denominator in the high half.
    std::atomic<uint64_t> shownSignature{signatureOf(4, 4)};
    static constexpr uint64_t signatureOf(int32_t numerator, int32_t denominator)
    {
        return uint64_t(uint32_t(numerator)) | uint64_t(uint32_t(denominator)) << 32;
    }
    void showSignature(int32_t numerator, int32_t denominator)
    {
        shownSignature.store(signatureOf(numerator, denominator), std::memory_order_relaxed);
    }
    // A following block that wrapped nowhere: where the source is, for the
    // panel, and its tempo as the player's.
    void showFollowed(const TimePosition& followed, double from)
    {
        const double followedTempo = followed.tempo;
        tempo = followedTempo;
        wrapped = false;
        shownPosition.store(from, std::memory_order_release);
        shownTempo.store(followedTempo, std::memory_order_relaxed);
        showSignature(followed.timeSigNumerator, followed.timeSigDenominator);
    }
    // Under the lock; a following block only clears the flags.
    double tempo = 120.0;
    bool wrapped = false;
    bool markChanged = false;
    bool resetPublished = false;
    // The manager's pass mark of the player, null while it has none.
    std::atomic<std::atomic<uint8_t>*> passMark{nullptr};
    BlockGate fileLock;

    std::atomic<bool> resetAtEnd{false};
    // What the posted command writes into the parameters.
    std::atomic<bool> following{false};
    std::atomic<bool> playChanged{false};
    std::atomic<bool> slavingChanged{false};
    std::atomic<bool> publicationPosted{false};
    std::atomic<double> speed{1.0};
    // Under the lock.
    double playPosition = 0.0;
    double sampleCounter = 0.0;
    size_t barCursor = 0;

    // The events of output 0's block, then those of the other outputs.
    MIDIEventVector firstList;
    std::unique_ptr<MIDIEventVector[]> moreLists;
    MIDIEventVector& listOf(int i) { return i == 0 ? firstList : moreLists[size_t(i - 1)]; }
    std::unique_ptr<midifiles::WindowCursor[]> moreCursors;
    midifiles::WindowCursor& cursorOf(int i) { return i == 0 ? firstCursor : moreCursors[size_t(i - 1)]; }
    // The notes each output let through and has not ended.
    midifiles::SoundingNotes firstNotes;
    std::unique_ptr<midifiles::SoundingNotes[]> moreNotes;
    midifiles::SoundingNotes& notesOf(int i) { return i == 0 ? firstNotes : moreNotes[size_t(i - 1)]; }

    // For the panel: the length is -1 without a file.
    std::atomic<double> fileLength{-1.0};
    std::atomic<double> shownSampleCounter{0.0};
    std::atomic<int64_t> shownTracks{0};
    std::string infoText;
    bool registered = false;
};

} // namespace zentor
