#pragma once
// A headless bench for one module: made by type identifier through the
// built-in factory, initialised under its own DSP settings and a context
// that keeps every listener the module registers, then driven block by block
// through the pull path as a running instance drives it.
//
//   ModuleBench bench(48000, 256);
//   Trunel& osc = bench.create("com.zentor.Oscillator");
//   bench.setParameter(0, 3.0);          // "Wave Type": Square
//   bench.setAudioInput(0, 1000.0f);     // frequency
//   bench.setAudioInput(1, 1.0f);        // amplitude
//   bench.runFrames(48000);
//   const std::vector<float>& out = bench.output(0);
//
// Inputs are fed by a source module linked to just the inputs a test feeds
// (an unfed input stays unconnected). Outputs of every kind are recorded
// from the first block on; clearOutputs forgets them. The value path
// (computeValues, one frame per pull) runs through runValues. Everything
// here runs on the test's thread, which stands for the GUI thread and the
// processing thread at once; holdLock takes a lock on a thread of its own,
// so that the module's try-lock on the processing side fails.
//
// The bench runs a real-time guard from construction to destruction: every
// pull and clock tick is a real-time section, and an allocation, blocking
// lock or call in one fails the test (the test-wide guard fails it too,
// whatever the bench's counts say). realtimeGuard() gives the counts.
//
// runCycles drives whole processing cycles as the engine does: the
// pre-block listeners, the sync-source update of the context's real
// SyncSourceManager, the pull, the post-block listeners, then the sample
// position advances. With ownClock the DSP settings carry a clock of their
// own (as inside a DSP adapter) and the cycle fires its lists after the
// context's. Companion modules (createCompanion) live in the same context
// and settings and take part in the cycle through their listeners and sync
// sources; they are not pulled. After each cycle's post-block listeners the
// FFT-sync listeners are called every max(1, ceil(N / O / B)) cycles, as
// the instance's frame synchroniser calls them; skipCycle is a cycle whose
// pull the engine gave up (the clock and the synchroniser run, nothing is
// pulled). The scripted source is a sync source whose
// record the test writes between cycles or through a script run in each
// update pass:
//
//   bench.follow(bench.scriptedSource());
//   bench.scriptedSource().setScript([](uint64_t stamp, TimePosition& t) { t.ppqPos = stamp / 24000.0; });
//   bench.runCycles(10);

#include "engine_records/DSPInfo.h"
#include "engine_records/FFTReal.h"
#include "engine_records/InstanceEvent.h"
#include "foundation/MIDIEvent.h"
#include "foundation/TimePosition.h"
#include "model/module/Trunel.h"
#include "model/sync/SyncSource.h"
#include "model/sync/SyncSourceManager.h"
#include "support/NullContext.h"
#include "support/RealtimeGuard.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zentor
{
class BasicTrunelsFactory;
class Lockable;
} // namespace zentor

namespace zentor::test
{

// The names of a module's channels in a direction, in order.
inline std::vector<std::string> channelNames(const Trunel& module, int32_t direction)
{
    std::vector<std::string> names;
    for (const ChannelEntry& entry : module.getChannelList(direction))
        names.push_back(entry.name);
    return names;
}

// Records what modules register and post; the bench calls the listeners.
class BenchContext : public NullContext
{
public:
    explicit BenchContext(DSPInfo* dspInfo)
        : NullContext(dspInfo), fftReal(new FFTReal(int(dspInfo->fftSize)))
    {
        eventKinds.reserve(kEventRoom);
        commandEvents.reserve(kCommandRoom);
        renames.reserve(kRenameRoom);
        mediaLoads.reserve(kRenameRoom);
        errors.reserve(kErrorRoom);
    }

    void addGuiIdleListener(GuiIdleListener* listener) override;
    void addNonGuiIdleListener(NonGuiIdleListener* listener) override;
    void addFFTSyncListener(FFTSyncListener* listener) override;
    void addPreClockListener(ClockListener* listener) override;
    void addPostClockListener(ClockListener* listener) override;
    bool removeGuiIdleListener(GuiIdleListener* listener) override;
    bool removeNonGuiIdleListener(NonGuiIdleListener* listener) override;
    bool removeFFTSyncListener(FFTSyncListener* listener) override;
    bool removePreClockListener(ClockListener* listener) override;
    bool removePostClockListener(ClockListener* listener) override;
    // Any thread.
    void pushEvent(int32_t kind, InstanceEvent* event) override;
    // The shared transform, of the FFT size of the settings in use.
    FFTReal* getFFTReal() const override { return fftReal.get(); }
    // The bench's position: the stamp of the next block.
    uint64_t getSamplePosition() override { return position ? *position : 0; }
    const uint64_t* position = nullptr;
    void replaceFFTReal(int fftSize) { fftReal.reset(new FFTReal(fftSize)); }

    // The kinds posted since the last call, in order.
    std::vector<int32_t> takeEventKinds();
    // The module commands (kind 12) posted since the last call, in order;
    // those beyond the kept room are dropped.
    std::vector<InstanceEvent> takeCommandEvents();
    // A real registry, whose update pass runCycles runs.
    SyncSourceManager* getSyncSourceManager() override { return &syncSources; }
    SyncSourceManager syncSources;
    // The texts of the renames (kind 9) posted since the last call, in order.
    std::vector<std::string> takeRenames();
    // The paths of the media-pool loads (kind 6) posted since the last call.
    std::vector<std::string> takeMediaLoads();
    // The texts of the error boxes (kind 5) posted since the last call.
    std::vector<std::string> takeErrors();

    std::vector<GuiIdleListener*> guiIdleListeners;
    std::vector<NonGuiIdleListener*> idleListeners;
    std::vector<FFTSyncListener*> fftSyncListeners;
    std::vector<ClockListener*> preClockListeners;
    std::vector<ClockListener*> postClockListeners;

private:
    std::unique_ptr<FFTReal> fftReal;
    // Posting from the processing side takes kept room, as the instance's queue does.
    static constexpr size_t kEventRoom = 65536;
    static constexpr size_t kRenameRoom = 1024;
    // A spin lock, not a mutex: the processing side posts under it, and the
    // takers only swap a list out.
    struct SpinHold
    {
        explicit SpinHold(std::atomic_flag& flag) : flag(flag)
        {
            while (flag.test_and_set(std::memory_order_acquire))
                ;
        }
        ~SpinHold() { flag.clear(std::memory_order_release); }
        std::atomic_flag& flag;
    };
    std::vector<std::string> takeTexts(std::vector<InstanceEvent>& kept, size_t room);
    std::atomic_flag lock = ATOMIC_FLAG_INIT;
    std::vector<int32_t> eventKinds;
    static constexpr size_t kCommandRoom = 1024;
    std::vector<InstanceEvent> commandEvents;
    std::vector<InstanceEvent> renames;
    std::vector<InstanceEvent> mediaLoads;
    static constexpr size_t kErrorRoom = 256;
    std::vector<InstanceEvent> errors;
};

// A sync source whose record a test sets per block.
class ScriptedSyncSource : public SyncSource
{
public:
    // Writes the record of the cycle that starts at `stamp`; runs in the
    // update pass, inside the real-time section.
    using Script = std::function<void(uint64_t stamp, TimePosition& record)>;

    ScriptedSyncSource();
    const std::string& getUID() const override { return uid; }
    // Runs the script (if any), then hands the record to the followers.
    void connectListeners() override;

    // The record followers get at the next update pass.
    TimePosition& record() { return position; }
    void setScript(Script script) { writer = std::move(script); }
    void setStamp(uint64_t stamp) { cycleStamp = stamp; }

private:
    std::string uid = "UID_ScriptedSyncSource";
    Script writer;
    uint64_t cycleStamp = 0;
};

// A sync source named "Transport" (UID "UID_Transport") whose record a
// test writes directly.
class RecordTransport : public SyncSource
{
public:
    RecordTransport() { setName("Transport"); }
    const std::string& getUID() const override { return uid; }
    TimePosition record;

private:
    std::string uid = "UID_Transport";
};

// Holds a lock on a thread of its own from construction to destruction.
class HeldLock
{
public:
    explicit HeldLock(Lockable& lockable);
    ~HeldLock();
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    std::mutex state;
    std::condition_variable changed;
    bool taken = false;
    bool release = false;
    std::thread holder;
};

class ModuleBench
{
public:
    // A per-sample input signal: frame counts from the bench's first frame.
    using Signal = std::function<float(uint64_t frame)>;
    // Fills one spectral frame of `bins` floats for a block and a frame of it.
    using SpectralSignal = std::function<void(uint64_t block, uint32_t frame, float* bins, uint32_t count)>;

    ModuleBench(int sampleRate = 44100, int blockSize = 256, int fftSize = 512, unsigned overlap = 2,
                bool ownClock = false);
    ~ModuleBench();
    ModuleBench(const ModuleBench&) = delete;
    ModuleBench& operator=(const ModuleBench&) = delete;

    // Makes the module through the factory of the built-in types and
    // initialises it. A test failure (and an exception) when the factory does
    // not know the identifier or the module cannot be initialised.
    Trunel& create(const std::string& typeIdentifier);
    // Benches a module made elsewhere (a test module), initialising it.
    Trunel& adopt(std::unique_ptr<Trunel> module);
    Trunel& module() const { return *subject; }
    // Another module of the built-in types in the same context and settings,
    // kept until the bench goes; it runs only through its listeners and its
    // sync source. A test failure (and an exception) as for create.
    Trunel& createCompanion(const std::string& typeIdentifier);
    // The module under test follows the source (as the patch reader links it).
    void follow(SyncSource& source);
    // Registered with the context's manager at first use.
    ScriptedSyncSource& scriptedSource();
    // The settings in use: after changeSettings, the new ones.
    DSPInfo& dsp() { return *current; }
    BenchContext& context() { return benchContext; }
    RealtimeGuard& realtimeGuard() { return guard; }

    // Sets a parameter and fires its update as an editor does; a test
    // failure when the module has no such parameter.
    void setParameter(int32_t id, double value);
    void setParameterText(int32_t id, const std::string& text);

    // Feeds audio input `index` (counted among the audio inputs): a
    // constant, a signal, or samples played once from the next frame on and
    // zeros after them.
    void setAudioInput(int index, float value);
    void setAudioInput(int index, Signal signal);
    void setAudioSamples(int index, std::vector<float> samples);
    // An event on MIDI input `index` at an absolute frame (its frame field is
    // set to the offset within that frame's block).
    void addMIDIInput(int index, uint64_t frame, const MIDIEvent& event);
    // kind ChannelKindMagnitude or ChannelKindFrequency.
    void setSpectralInput(int32_t kind, int index, SpectralSignal signal);

    // Runs whole blocks; runFrames runs as many as cover the frames.
    void run(int blocks);
    void runFrames(uint64_t frames);
    // Runs the value path for that many frames, one pull of a stamp each.
    void runValues(uint64_t frames);
    // Whole processing cycles (see the top of this file).
    void runCycles(int blocks);
    // One cycle without its pull.
    void skipCycle();
    // Replaces the DSP settings in place, as the instance does with
    // processing stopped: preDSPInfoChanged on every module (the module
    // under test, the source, the companions), then each rebuilds under the
    // new settings (resetDSPInfo, ending in postDSPInfoChanged); the old
    // settings, with their own clock, go last. A test failure when a module
    // cannot rebuild. The sample position goes on.
    void changeSettings(int sampleRate, int blockSize, int fftSize, unsigned overlap, bool ownClock);
    // The frame the next block starts at (the cycle stamp of that block).
    uint64_t samplePosition() const { return position; }

    // Every sample of audio output `index` since the start or clearOutputs.
    const std::vector<float>& output(int index) const;
    // MIDI output events with their absolute frame in place of the offset.
    const std::vector<MIDIEvent>& midiOutput(int index) const;
    // The bins of spectral output `index` (kind magnitude or frequency),
    // one frame after another.
    const std::vector<float>& spectralOutput(int32_t kind, int index) const;
    void clearOutputs();

    // The module's listeners, as the clock and the GUI timer call them.
    void tickClock(bool beforeBlock = false);
    void guiIdle(double elapsedMs = 66.0);
    void idle();
    // Hands the module commands posted so far to their modules'
    // handleCommand, as the GUI thread's idle does; returns how many.
    size_t deliverCommands();
    // Processing stops and starts again, as the device manager does it.
    void stop();
    void start();

    // Seeds the process-wide random generator.
    static void seedRandom(uint32_t seed);
    // A 32-bit float WAV file; false when it cannot be written.
    static bool writeWav(const std::string& path, const std::vector<float>& samples, int sampleRate);
    bool writeWav(const std::string& path, int output) const;

private:
    class Source;
    struct Feed;
    Source& source();
    // Links source output `kind` number `index` to the same input of the module.
    void connect(int32_t kind, int index);
    void runBlock();
    void pullBlock();
    // The frame synchroniser's count after a cycle's post-block listeners.
    void countFrameSync();
    void collectBlock();

    DSPInfo initialSettings;
    // The settings in use and, after changeSettings, their owner.
    DSPInfo* current;
    std::unique_ptr<DSPInfo> replacedSettings;
    BenchContext benchContext;
    std::unique_ptr<BasicTrunelsFactory> factory;
    std::vector<std::unique_ptr<Trunel>> companions;
    std::unique_ptr<ScriptedSyncSource> scripted;
    std::unique_ptr<Trunel> subject;
    std::unique_ptr<Source> feeder;
    uint64_t position = 0;
    uint32_t frameSyncCount = 0;
    std::map<int, std::vector<float>> audioOut;
    std::map<int, std::vector<MIDIEvent>> midiOut;
    std::map<std::pair<int32_t, int>, std::vector<float>> spectralOut;
    // The list pulls append to, kept between pulls.
    MIDIEventBuffer pulledEvents;
    RealtimeGuard guard;
};

// Blocks as a clock-driven cycle runs them: the post-block list (where
// terminal modules run), then the pull.
inline void runTicked(ModuleBench& bench, int blocks)
{
    for (int b = 0; b < blocks; ++b)
    {
        bench.tickClock();
        bench.run(1);
    }
}

} // namespace zentor::test
