#pragma once
// Loops a MIDI file of the media pool, all tracks merged on one output. On
// its own clock it plays at the file's tempo times "Speed" and publishes its
// transport; following a sync source it takes only the tempo and the play
// state and keeps its own position, which a stop of the source sends back
// to 0. A new file takes effect at the start of the next block, optionally
// at the same position.
//
// Threads. A file change (GUI thread) references the new file and hands it
// over through one atomic slot; whichever side takes it from the slot (the
// block update, or the idle call when no block ran) applies it, holding the
// claim flag that every block update takes too, so the file and position
// never change under a running block. The notes of the old file are ended
// by the next block update: the idle side only raises a request, and never
// touches the lists that process reads. A block that finds the claim held
// sends nothing. References are given back lock-free.

#include "foundation/IdleListeners.h"
#include "foundation/MIDIEvent.h"
#include "media/MediaPool.h"
#include "model/editors/IdleSubscription.h"
#include "model/midi/MIDIEventBuffer.h"
#include "model/midi/MIDINoteMonitor.h"
#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace zentor
{

class MIDIFile;

class MIDIFileLooper : public Trunel, public SyncSource, public MediaPoolUser, public NonGuiIdleListener
{
public:
    enum Parameters
    {
        ParameterFile = 0,
        ParameterMediaPoolShortcut = 1,
        ParameterSpeed = 2,
        ParameterKeepPosition = 3
    };

    static constexpr size_t kListRoom = 256 + MIDINoteMonitor::kReleaseRoom;

    explicit MIDIFileLooper(int outputs);
    ~MIDIFileLooper() override;

    const std::string& getUID() const override { return Trunel::getUID(); }
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    // Processing thread: the block's events to the output.
    void process() override;
    void initialize() override;
    void postDSPInfoChanged() override;
    // The per-cycle update; processing thread.
    void connectListeners() override;

    void mediaFileLoaded(const std::string& path, const std::string& name) override;
    void mediaFileUnloaded(const std::string& path, const std::string& name) override;
    // GUI thread: applies a waiting file change when no block holds the claim.
    void onIdle() override;

    // The position the next block starts at, in quarter notes.
    double getPosition() const { return shownPosition.load(std::memory_order_acquire); }
    bool hasFile() const { return fileSet.load(std::memory_order_acquire); }

private:
    // The slot holds this while no change waits.
    static MIDIFile* noChange();

    // GUI thread: the file of that pool name (none for kNoFile) waits for the
    // next block.
    void choose(const std::string& name);
    // With the claim held: applies the waiting file, if any.
    void takePending();
    bool claim() { return !claimed.exchange(true, std::memory_order_acquire); }
    void unclaim() { claimed.store(false, std::memory_order_release); }

    // Processing thread.
    void updateBlock();

    MIDIEventVector merged;
    MIDINoteMonitor notes{true};
    std::atomic<MIDIFile*> pending;
    std::atomic<bool> claimed{false};

    // Under the claim.
    MIDIFile* file = nullptr;
    double playPosition = 0.0;
    double tempo = 120.0;
    double sampleCounter = 0.0;
    size_t barCursor = 0;
    bool wrapped = false;
    bool releaseRequested = false;

    // Processing thread.
    bool previousPlaying = false;
    bool previousFollowing = false;

    std::atomic<double> speed{1.0};
    std::atomic<bool> keepPosition{false};
    std::atomic<bool> following{false};
    std::atomic<double> shownPosition{0.0};
    std::atomic<bool> fileSet{false};
    bool registered = false;
    NonGuiIdleSubscription idle;
};

} // namespace zentor
