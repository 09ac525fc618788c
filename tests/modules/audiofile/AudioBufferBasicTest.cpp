// The basic RAM buffer: sizes, clears, gates and the reads through the module.

#include "model/parameters/Parameter.h"
#include "modules/audiofile/AudioBuffer.h"
#include "modules/audiofile/BasicAudioBuffer.h"
#include "modules/audiofile/BasicAudioBuffer2.h"
#include "modules/audiofile/BufferStorage.h"
#include "support/LogCapture.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

using Input = BasicAudioBuffer::Input;

// Records known samples into the RAM buffer modules through their inputs and checks what the play
// side reads back. Signals are functions of the absolute frame, so a gate and a position per frame
// decide which index is written or read. A new size takes effect only in the idle pass, so the
// tests call idle between setting it and relying on it. Rig covers one recording and one playback
// at 8 samples; fill and playAll do the same in whole blocks of 128 on a bench the test keeps
// using. The last two tests swap the storage allocator for one that gives nothing.
float ramp(uint64_t k)
{
    return float(double(k) + std::sin(double(k)));
}

// At 8000 Hz, 1 ms holds 8 samples: block 0 records s[k] = k + sin(k) at
// k = 0..7, the blocks after it play `positions` one per frame under `gate`.
struct Rig
{
    explicit Rig(int kind, std::vector<float> positions, float gate = 1.0f) : bench(8000, 16)
    {
        bench.create("com.zentor.BasicAudioBuffer");
        bench.setParameter(BasicAudioBuffer::ParameterSize, 1.0);
        // Without this pass the buffer would still have its default length, not 8 samples. The
        // interpolation kind set next needs no such pass before the run.
        bench.idle();
        bench.setParameter(BasicAudioBuffer::ParameterInterpolation, kind);
        bench.setAudioInput(Input::InputAudio, [](uint64_t f) { return ramp(f); });
        bench.setAudioInput(Input::InputRecordPosition, [](uint64_t f) { return float(f); });
        bench.setAudioInput(Input::InputRecordGate, [](uint64_t f) { return f < 8 ? 1.0f : 0.0f; });
        bench.setAudioInput(Input::InputPlayGate, [gate](uint64_t f) { return f >= 16 ? gate : 0.0f; });
        // The signal holds its own copy of the positions, because the bench keeps it after the
        // constructor's argument is gone. Past the last position it gives 0, which no test looks
        // at.
        bench.setAudioInput(Input::InputPlayPosition, [positions](uint64_t f)
                            { return f >= 16 && f - 16 < positions.size() ? positions[f - 16] : 0.0f; });
        // Block 0 records and the second block has room for 16 positions: 1 or 4 positions give 2
        // blocks, 16 would give 3.
        bench.run(2 + int(positions.size()) / 16);
    }
    // What frame j of the playing blocks gave.
    float played(size_t j) const { return bench.output(0)[16 + j]; }

    ModuleBench bench;
};

TEST(BasicAudioBuffer, ReadsThroughTheModuleWithGuardsBoundsAndFloors)
{
    // Worked from s[k] = k + sin(k): s[7] is 7.65699 and s[0] is 0, so linear at 7.5 gives their
    // mean, 3.82849. Kind 0 at 7.9 gives s[7], so it drops the fraction rather than rounding.
    const struct
    {
        int kind;
        float position;
        float expected;
    } cases[] = {
        // Linear at n - 0.5 reads between the last sample and the mirrored first.
        {2, 7.5f, 3.82849336f},
        {1, 7.5f, 0.0f},
        {5, 7.5f, 3.82948327f},
        {4, 3.7f, 3.16551971f},
        // The 4-point kinds read s[1] below 1, the 6-point kind s[2] below 2.
        {3, 0.5f, ramp(1)},
        {4, 0.0f, ramp(1)},
        {5, 1.25f, ramp(2)},
        // Outside [0, n) nothing plays.
        {0, -0.1f, 0.0f},
        {2, 8.0f, 0.0f},
        {5, -0.1f, 0.0f},
        {0, 7.9f, ramp(7)},
    };
    // Outside [0, n) no kind plays.
    for (int kind = 0; kind < 6; ++kind)
    {
        SCOPED_TRACE("kind " + std::to_string(kind));
        // Just below the range, the count itself as the first position past the end, far beyond
        // it, and NaN, which fails every ordered comparison and so must not slip through a bounds
        // test.
        Rig rig(kind, {-0.1f, 8.0f, 1e9f, std::nanf("")});
        for (size_t j = 0; j < 4; ++j)
            EXPECT_EQ(rig.played(j), 0.0f) << j;
    }
    for (const auto& c : cases)
    {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " at " + std::to_string(c.position));
        Rig rig(c.kind, {c.position});
        // Near 7.66 neighbouring floats lie about 4.8e-7 apart, so the tolerance allows only a few
        // rounding steps.
        EXPECT_NEAR(rig.played(0), c.expected, 2e-6f);
        // Output 1 carries the sample count: 1 ms at 8000 Hz is 8. Frame 16 is the first playing
        // frame.
        EXPECT_EQ(rig.bench.output(1)[16], 8.0f);
        EXPECT_TRUE(rig.bench.realtimeGuard().counts().clean());
    }
}

TEST(BasicAudioBuffer, GatesCountOnlyAtExactlyOne)
{
    for (float gate : {0.999f, 2.0f, 0.0f, 1.0f})
    {
        SCOPED_TRACE(gate);
        Rig gated(0, {3.0f}, gate);
        EXPECT_EQ(gated.played(0), gate == 1.0f ? ramp(3) : 0.0f);
    }
    // A record gate of 0.999 or 2.0 records nothing, a record position in (-1, 0) records at 0.
    ModuleBench bench(8000, 16);
    bench.create("com.zentor.BasicAudioBuffer");
    bench.setParameter(BasicAudioBuffer::ParameterSize, 1.0);
    bench.setParameter(BasicAudioBuffer::ParameterInterpolation, 0);
    bench.idle();
    bench.setAudioInput(Input::InputAudio, [](uint64_t f) { return float(f + 1); });
    // Frame 0 writes 1 at index 0, then frame 2 writes 3 over it, since -0.5 truncates to 0. Index
    // 2 is therefore never written, and indices 1 and 3 stay 0 because their gates are 0.999 and
    // 2.0.
    bench.setAudioInput(Input::InputRecordPosition, [](uint64_t f) { return f == 2 ? -0.5f : float(f); });
    bench.setAudioInput(Input::InputRecordGate,
                        [](uint64_t f) {
                            return f == 1 ? 0.999f : f == 3 ? 2.0f : f < 8 ? 1.0f : 0.0f;
                        });
    bench.setAudioInput(Input::InputPlayGate, [](uint64_t f) { return f >= 16 ? 1.0f : 0.0f; });
    bench.setAudioInput(Input::InputPlayPosition, [](uint64_t f) { return float(f % 16); });
    bench.run(2);
    const std::vector<float>& out = bench.output(0);
    EXPECT_EQ(std::vector<float>(out.begin() + 16, out.begin() + 24),
              (std::vector<float>{3.0f, 0.0f, 0.0f, 0.0f, 5.0f, 6.0f, 7.0f, 8.0f}));
}

// Records value + k at every index below count, in one block of 128.
void fill(ModuleBench& bench, int count, float value)
{
    // The modulo restarts the pattern at index 0 in every block, which holds only on a bench with
    // blocks of 128 that has run whole blocks. With value 100, index 87 holds 187.
    bench.setAudioInput(Input::InputAudio, [=](uint64_t f) { return value + float(f % 128); });
    bench.setAudioInput(Input::InputRecordPosition, [](uint64_t f) { return float(f % 128); });
    bench.setAudioInput(Input::InputRecordGate,
                        [=](uint64_t f) { return int(f % 128) < count ? 1.0f : 0.0f; });
    bench.setAudioInput(Input::InputPlayGate, 0.0f);
    bench.run(1);
}

// Plays indices 0..127 in one block; what was read.
std::vector<float> playAll(ModuleBench& bench)
{
    // fill leaves its record gate signal in place; left open, this block would record over the
    // samples it is meant to read.
    bench.setAudioInput(Input::InputRecordGate, 0.0f);
    bench.setAudioInput(Input::InputPlayGate, 1.0f);
    bench.setAudioInput(Input::InputPlayPosition, [](uint64_t f) { return float(f % 128); });
    // With earlier frames dropped, position n of the result is what index n gave. Output 1
    // restarts too, so a test can read the count of this block at its frame 0.
    bench.clearOutputs();
    bench.run(1);
    return bench.output(0);
}

TEST(BasicAudioBuffer, SizesShrinkAndRegrowKeepingTheStorageUpToTheAllocation)
{
    ModuleBench bench(44100, 128);
    auto& buffer = static_cast<BasicAudioBuffer&>(bench.create("com.zentor.BasicAudioBuffer"));
    // The default is 5000 ms: 5 * 44100 = 220500 samples.
    EXPECT_EQ(buffer.getSampleCount(), 220500);
    bench.setParameter(BasicAudioBuffer::ParameterInterpolation, 0);
    bench.setParameter(BasicAudioBuffer::ParameterSize, 6000.0);
    // The size waits for the idle pass.
    EXPECT_EQ(buffer.getSampleCount(), 220500);
    bench.idle();
    EXPECT_EQ(buffer.getSampleCount(), 264600);
    bench.setParameter(BasicAudioBuffer::ParameterSize, 2.0);
    bench.idle();
    // 2 ms at 44100 Hz is 88.2 samples, and the fraction is dropped.
    ASSERT_EQ(buffer.getSampleCount(), 88);
    fill(bench, 88, 100.0f);
    std::vector<float> out = playAll(bench);
    EXPECT_EQ(out[87], 187.0f);
    EXPECT_EQ(out[88], 0.0f);
    EXPECT_EQ(bench.output(1)[0], 88.0f);

    // 1 ms at 44100 Hz holds 44 samples.
    bench.setParameter(BasicAudioBuffer::ParameterSize, 1.0);
    bench.idle();
    EXPECT_EQ(buffer.getSampleCount(), 44);
    out = playAll(bench);
    EXPECT_EQ(out[43], 143.0f);
    EXPECT_EQ(out[44], 0.0f);

    // A clear after the shrink zeroes only the current count and its guards.
    bench.setAudioInput(Input::InputClear, [](uint64_t f) { return f % 128 == 0 ? 1.0f : 0.0f; });
    bench.run(1);
    bench.setAudioInput(Input::InputClear, 0.0f);
    // The clear input is back at 0 and any clear left to the idle pass is done before the size
    // grows again, so it covers 44 samples and not 88.
    bench.idle();
    bench.setParameter(BasicAudioBuffer::ParameterSize, 2.0);
    bench.idle();
    EXPECT_EQ(buffer.getSampleCount(), 88);
    out = playAll(bench);
    EXPECT_EQ(out[43], 0.0f);
    EXPECT_EQ(out[50], 0.0f);
    // The clear zeroed indices 0 to 50: 44 samples and 7 guards after them. Index 51 still holds
    // 100 + 51 from the first fill, so neither shrinking nor growing back touched it.
    EXPECT_EQ(out[51], 151.0f);
    EXPECT_EQ(out[87], 187.0f);
    EXPECT_FLOAT_EQ(buffer.getAllocatedMs(), 6000.0f);

    // Beyond the allocation the storage starts from silence.
    bench.setParameter(BasicAudioBuffer::ParameterSize, 7000.0);
    bench.idle();
    EXPECT_EQ(buffer.getSampleCount(), 308700);
    out = playAll(bench);
    // 7000 ms is more than the 6000 ms allocated, so new storage replaces the old and the 187
    // recorded here is gone.
    EXPECT_EQ(out[87], 0.0f);
    EXPECT_FLOAT_EQ(buffer.getAllocatedMs(), 7000.0f);
}

TEST(BasicAudioBuffer, OutOfRangeSizeReturnsToTheAllocatedSize)
{
    for (double size : {400000.0, 0.5, -3.0, std::nan("")})
    {
        SCOPED_TRACE(size);
        ModuleBench bench(44100, 64);
        auto& buffer = static_cast<BasicAudioBuffer&>(bench.create("com.zentor.BasicAudioBuffer"));
        // Growing to 6000 and then shrinking to 2 makes the allocated size differ from both the
        // current size and the default of 5000, so the value restored below can only be the
        // allocated one.
        bench.setParameter(BasicAudioBuffer::ParameterSize, 6000.0);
        bench.idle();
        bench.setParameter(BasicAudioBuffer::ParameterSize, 2.0);
        bench.idle();
        bench.setParameter(BasicAudioBuffer::ParameterSize, size);
        bench.idle();
        EXPECT_DOUBLE_EQ(buffer.getParameterNumber(BasicAudioBuffer::ParameterSize), 6000.0);
        // The pass that rejects the size only puts the parameter back; the count stays at 88 until
        // the next pass applies the 6000 ms, 264600 samples.
        EXPECT_EQ(buffer.getSampleCount(), 88);
        bench.idle();
        EXPECT_EQ(buffer.getSampleCount(), 264600);
    }
}

TEST(BasicAudioBuffer, DeferredClearSilencesUntilTheIdlePassImmediateClearsAtOnce)
{
    for (bool immediate : {false, true})
    {
        SCOPED_TRACE(immediate);
        ModuleBench bench(44100, 128);
        bench.create("com.zentor.BasicAudioBuffer");
        bench.setParameter(BasicAudioBuffer::ParameterSize, 1.0);
        bench.setParameter(BasicAudioBuffer::ParameterInterpolation, 0);
        bench.setParameter(BasicAudioBuffer::ParameterImmediateClear, immediate ? 1.0 : 0.0);
        bench.idle();
        fill(bench, 44, 100.0f);
        // Frame 10 triggers: frames up to 10 still play, recording goes on.
        bench.setAudioInput(Input::InputClear, [](uint64_t f) { return f % 128 == 10 ? 1.0f : 0.0f; });
        bench.setAudioInput(Input::InputRecordGate, [](uint64_t f) { return f % 128 == 30 ? 1.0f : 0.0f; });
        bench.setAudioInput(Input::InputRecordPosition, 5.0f);
        bench.setAudioInput(Input::InputAudio, 7.0f);
        bench.setAudioInput(Input::InputPlayGate, 1.0f);
        // The position runs through 0 to 15 over and over, so index 5 is read at frames 5, 21 and
        // 37. Frame 37 is the first such read after frame 30 records the 7.
        bench.setAudioInput(Input::InputPlayPosition, [](uint64_t f) { return float(f % 16); });
        bench.clearOutputs();
        bench.run(1);
        const std::vector<float>& out = bench.output(0);
        EXPECT_EQ(out[10], 110.0f);
        EXPECT_EQ(out[11], 0.0f);
        // Immediately cleared, the buffer holds the 7 recorded after the clear.
        EXPECT_EQ(out[37], immediate ? 7.0f : 0.0f);
        EXPECT_EQ(out[38], 0.0f);
        bench.setAudioInput(Input::InputClear, 0.0f);
        bench.setAudioInput(Input::InputRecordGate, 0.0f);
        bench.idle();
        const std::vector<float> after = playAll(bench);
        // The deferred clear runs in the idle pass, after the recording, and wipes the 7 with the
        // rest. The immediate one ran at frame 10, so the 7 written at frame 30 stays.
        EXPECT_EQ(after[5], immediate ? 7.0f : 0.0f);
        EXPECT_EQ(after[6], 0.0f);
    }
}

TEST(BasicAudioBuffer, StorageThatCannotBeHadGivesSilenceACountOfZeroAndOneLine)
{
    struct Refuse
    {
        Refuse()
        {
            BufferStorage::allocator = [](size_t) -> void* { return nullptr; };
        }
        ~Refuse() { BufferStorage::allocator = saved; }
        // The member initializer runs before the constructor's body, so this holds the allocator
        // from before the swap and the destructor can put it back. Otherwise later tests would get
        // no storage either.
        BufferStorage::Allocator saved = BufferStorage::allocator;
    };
    LogCapture log;
    // Set up before the bench so that the refusal is in force when the module is created, and
    // destroyed after it so that it lasts through the module's teardown.
    Refuse refuse;
    ModuleBench bench(44100, 64);
    bench.create("com.zentor.BasicAudioBuffer");
    bench.setAudioInput(Input::InputAudio, 1.0f);
    bench.setAudioInput(Input::InputRecordGate, 1.0f);
    bench.setAudioInput(Input::InputPlayGate, 1.0f);
    bench.setAudioInput(Input::InputRecordPosition, [](uint64_t f) { return float(f); });
    bench.setAudioInput(Input::InputPlayPosition, [](uint64_t f) { return float(f); });
    bench.setAudioInput(Input::InputClear, 1.0f);
    bench.run(2);
    bench.idle();
    bench.run(1);
    for (float v : bench.output(0))
        ASSERT_EQ(v, 0.0f);
    for (float v : bench.output(1))
        ASSERT_EQ(v, 0.0f);
    // Recording, playing, clearing and an idle pass all met the absent storage, yet the line
    // appears once, not once per block or pass.
    EXPECT_EQ(log.count("Basic Audio Buffer: can't allocate a buffer of 220500 samples"), 1u);
}

TEST(BasicAudioBuffer, EveryBufferWithoutStorageStaysSilentAndSaysSoOnce)
{
    struct Refuse
    {
        Refuse()
        {
            BufferStorage::allocator = [](size_t) -> void* { return nullptr; };
        }
        ~Refuse() { BufferStorage::allocator = saved; }
        BufferStorage::Allocator saved = BufferStorage::allocator;
    };
    const struct
    {
        const char* type;
        // -1 leaves the mode parameter alone, for the types that are not AudioBuffer.
        int32_t mode;
        const char* line;
        // Index of the output that carries the sample count, behind the audio outputs; -1 skips
        // that check.
        int countOutput;
    } cases[] = {
        {"com.zentor.BasicAudioBuffer2_2", -1,
         "Basic Audio Buffer 2: can't allocate a buffer of 2 x 220500 samples", 2},
        {"com.zentor.BasicAudioBuffer2Ex_1", -1,
         "Basic Audio Buffer 2 Ex: can't allocate a buffer of 1 x 220500 samples", 1},
        {"com.zentor.AudioBuffer", AudioBuffer::Capture, "Audio Buffer: can't allocate a ring of 861 blocks",
         -1},
        {"com.zentor.AudioBuffer", AudioBuffer::Playback, "Audio Buffer: can't allocate a ring of 861 blocks",
         -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        LogCapture log;
        Refuse refuse;
        ModuleBench bench(44100, 256);
        Trunel& module = bench.create(c.type);
        if (c.mode >= 0)
            bench.setParameter(AudioBuffer::ParameterMode, c.mode);
        // Every input at 1 opens the gates and triggers the clear as well, whatever inputs the
        // type has.
        for (size_t i = 0; i < module.getChannelList(ChannelDirectionInput).size(); ++i)
            bench.setAudioInput(int(i), 1.0f);
        bench.run(3);
        bench.idle();
        bench.run(1);
        const bool passes = c.mode == AudioBuffer::Capture;
        // The tenth frame of the fourth block, past the idle pass. Capture still passes its input
        // on without a ring; the others have nothing to play.
        EXPECT_EQ(bench.output(0)[3 * 256 + 9], passes ? 1.0f : 0.0f);
        if (c.countOutput >= 0)
        {
            EXPECT_EQ(bench.output(c.countOutput)[9], 0.0f);
        }
        EXPECT_EQ(log.count(c.line), 1u);
    }
}

} // namespace
} // namespace zentor::test
