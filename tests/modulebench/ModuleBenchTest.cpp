// The module bench itself: what it feeds reaches the module's inputs at the
// right frames, what the module writes comes back, the listeners it
// registers are called, a held lock is held against the processing side,
// the real-time guard watches the processing side, and a WAV file holds the
// render.

#include "support/ModuleBench.h"
#include "engine_records/ClockListener.h"
#include "foundation/IdleListeners.h"
#include "foundation/Mutex.h"
#include "support/TempFolder.h"
#include "support/TestModules.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <memory>
#include <vector>

namespace zentor::test
{
namespace
{

// Audio and MIDI pass through; magnitudes are doubled; the lock is tried
// once per block and a failed try gives a silent block.
class BenchedModule : public ThroughModule,
                      public ClockListener,
                      public GuiIdleListener,
                      public NonGuiIdleListener
{
public:
    // Feeds modules through the bench block by block and compares what they wrote with what went
    // in. BenchedModule copies its inputs, doubles the magnitudes and notes listener calls in
    // public fields, which a test reads after driving the bench. The bench owns an adopted module,
    // so a test keeps only a reference, good while the bench lives. Outputs pile up over
    // successive runs until clearOutputs, so an index into them counts frames from the first run
    // or the last clear.
    BenchedModule() : ThroughModule(1, 1), lock("TBM")
    {
        setChannelCount(ChannelDirectionInput, ChannelKindMagnitude, 1);
        setChannelCount(ChannelDirectionOutput, ChannelKindMagnitude, 1);
        // Room for 64 positions up front: push_back in tick allocates nothing for the first 64
        // ticks.
        ticks.reserve(64);
    }
    ~BenchedModule() override
    {
        // initialize handed the context a bare this three times. Each registration has to go
        // before the object does, or a later tick or idle would reach a dead module.
        getContext()->removePostClockListener(this);
        getContext()->removeGuiIdleListener(this);
        getContext()->removeNonGuiIdleListener(this);
    }
    void initialize() override
    {
        getContext()->addPostClockListener(this);
        getContext()->addGuiIdleListener(this);
        getContext()->addNonGuiIdleListener(this);
    }
    void tick(uint64_t position, bool) override { ticks.push_back(position); }
    void onGuiIdle(double elapsedMs) override { guiIdles.push_back(elapsedMs); }
    void onIdle() override { ++idles; }

    Mutex lock;
    std::vector<uint64_t> ticks;
    std::vector<double> guiIdles;
    int idles = 0;

protected:
    void render() override
    {
        const DSPInfo& dsp = *getDSPInfo();
        if (!lock.tryLock())
        {
            // No unlock on this path, since the lock was not taken. Magnitudes and MIDI are
            // skipped along with the copy; only the audio output is written.
            std::fill_n(getSampleOut(0), dsp.blockSize, 0.0f);
            return;
        }
        ThroughModule::render();
        for (uint32_t f = 0; f < dsp.framesPerBlock; ++f)
            for (uint32_t b = 0; b < dsp.bins; ++b)
                getMagnitudeOut(0, int32_t(f))[b] = 2.0f * getMagnitudeIn(0)[f][b];
        lock.unlock();
    }
};

TEST(ModuleBench, FeedsInputsAndRecordsOutputsOfEveryKind)
{
    ModuleBench bench(44100, 64, 128, 2);
    auto& module = dynamic_cast<BenchedModule&>(bench.adopt(std::make_unique<BenchedModule>()));
    bench.setAudioInput(0, ModuleBench::Signal([](uint64_t frame) { return float(frame); }));
    MIDIEvent note;
    note.status = 0x90;
    note.data1 = 60;
    note.data2 = 100;
    // Event frames count from the start of the run, not within a block: with blocks of 64, frame
    // 70 is offset 6 of block 1 and frame 200 is offset 8 of block 3.
    bench.addMIDIInput(0, 70, note);
    bench.addMIDIInput(0, 200, note);
    bench.setSpectralInput(ChannelKindMagnitude, 0,
                           [](uint64_t block, uint32_t frame, float* bins, uint32_t count)
                           {
                               for (uint32_t b = 0; b < count; ++b)
                                   bins[b] = float(block * 1000 + frame * 100 + b);
                           });
    bench.run(4);

    ASSERT_EQ(bench.output(0).size(), 256u);
    for (size_t n = 0; n < 256; ++n)
        ASSERT_EQ(bench.output(0)[n], float(n));
    ASSERT_EQ(bench.midiOutput(0).size(), 2u);
    EXPECT_EQ(bench.midiOutput(0)[0].frame, 70);
    EXPECT_EQ(bench.midiOutput(0)[1].frame, 200);
    EXPECT_EQ(bench.midiOutput(0)[1].data1, 60);
    const std::vector<float>& magnitudes = bench.spectralOutput(ChannelKindMagnitude, 0);
    const uint32_t bins = bench.dsp().bins, frames = bench.dsp().framesPerBlock;
    ASSERT_EQ(magnitudes.size(), size_t(4 * frames * bins));
    // Blocks lie one after another, frames * bins values each. This index is block 3, frame 0, bin
    // 5: fed as 3005, doubled to 6010.
    EXPECT_EQ(magnitudes[size_t(3 * frames * bins + 5)], 2.0f * (3000 + 5));
    EXPECT_EQ(bench.samplePosition(), 256u);

    // Samples play once from the next frame on.
    bench.clearOutputs();
    bench.setAudioSamples(0, {7.0f, 8.0f});
    bench.runValues(3);
    EXPECT_EQ(bench.output(0), (std::vector<float>{7.0f, 8.0f, 0.0f}));
    (void)module;
}

TEST(ModuleBench, CallsTheListenersTheModuleRegistered)
{
    ModuleBench bench(44100, 64);
    auto& module = dynamic_cast<BenchedModule&>(bench.adopt(std::make_unique<BenchedModule>()));
    bench.run(2);
    bench.tickClock();
    bench.guiIdle(50.0);
    bench.idle();
    bench.idle();
    // Two blocks of 64 put the position at 128. The single entry also shows that run sends no tick
    // itself.
    EXPECT_EQ(module.ticks, std::vector<uint64_t>{128});
    EXPECT_EQ(module.guiIdles, std::vector<double>{50.0});
    EXPECT_EQ(module.idles, 2);
}

TEST(ModuleBench, AHeldLockFailsTheModulesTryLock)
{
    ModuleBench bench(44100, 64);
    auto& module = dynamic_cast<BenchedModule&>(bench.adopt(std::make_unique<BenchedModule>()));
    bench.setAudioInput(0, 1.0f);
    {
        // The inner scope ends the hold between the two runs: frames 0 to 63 come from the failed
        // try, frame 64 is the first after the release.
        HeldLock held(module.lock);
        bench.run(1);
    }
    bench.run(1);
    EXPECT_EQ(bench.output(0)[0], 0.0f);
    EXPECT_EQ(bench.output(0)[64], 1.0f);
}

// Processing that allocates or waits on a lock fails a bench test; the
// same on the GUI side does not.
TEST(ModuleBench, TheRealTimeGuardWatchesTheProcessingSide)
{
    class Careless : public ThroughModule
    {
    public:
        Careless() : ThroughModule(1, 0), lock("careless") {}
        Mutex lock;
        bool allocate = false;
        bool wait = false;

    protected:
        void render() override
        {
            // Kept in a member so that one block makes one allocation and no free; a second block
            // with the flag set would also free the earlier int.
            if (allocate)
                kept = std::make_unique<int>(1);
            if (wait)
            {
                lock.lock();
                lock.unlock();
            }
            ThroughModule::render();
        }
        std::unique_ptr<int> kept;
    };
    ModuleBench bench(44100, 64);
    auto& module = dynamic_cast<Careless&>(bench.adopt(std::make_unique<Careless>()));
    bench.setAudioInput(0, 1.0f);
    bench.run(2);
    EXPECT_TRUE(bench.realtimeGuard().takeCounts().clean());
    module.allocate = true;
    bench.run(1);
    EXPECT_EQ(bench.realtimeGuard().takeCounts().allocations, 1u);
    // The test-wide check caught them too: taken, so that they do not fail
    // this test of the guard.
    EXPECT_EQ(takeRealtimeFaults().calls, 1u);
    // render allocates before it locks, so with this flag still set the first fault taken below
    // would not be the lock.
    module.allocate = false;
    module.wait = true;
    bench.run(1);
    EXPECT_EQ(bench.realtimeGuard().takeCounts().blockingLocks, 1u);
    EXPECT_EQ(takeRealtimeFaults().first, "Mutex::lock careless");
    module.wait = false;
    bench.setAudioInput(0, 0.5f);
    bench.guiIdle();
    // The counts of the locking block were taken above, so this result speaks only for
    // setAudioInput and guiIdle.
    EXPECT_TRUE(bench.realtimeGuard().counts().clean());
}

TEST(ModuleBench, WritesTheRenderAsAWavFile)
{
    TempFolder folder;
    ModuleBench bench(48000, 64);
    bench.adopt(std::make_unique<BenchedModule>());
    // Dividing by 256 keeps all 128 samples below 0.5 and exact in float, which lets the file be
    // compared for equality below.
    bench.setAudioInput(0, ModuleBench::Signal([](uint64_t frame) { return float(frame) / 256.0f; }));
    bench.run(2);
    const std::string path = folder.path() + "/render.wav";
    ASSERT_TRUE(bench.writeWav(path, 0));

    // libsndfile wants the format field zeroed before a file is opened for reading; the empty
    // braces do that.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(info.samplerate, 48000);
    EXPECT_EQ(info.channels, 1);
    std::vector<float> read(128);
    EXPECT_EQ(sf_readf_float(file, read.data(), 128), 128);
    sf_close(file);
    EXPECT_EQ(read, bench.output(0));
    // The folder "missing" was not made, and writeWav reports the failure in its result instead of
    // making it.
    EXPECT_FALSE(ModuleBench::writeWav(folder.path() + "/missing/render.wav", read, 48000));
}

} // namespace
} // namespace zentor::test
