// The multi-tap delay: buffer sizes, the tap bounds, resizing and clearing on
// the idle pass, its OSC methods, the lock and refused memory.

#include "modules/delays/MultitapDelay.h"
#include "model/parameters/Parameter.h"
#include "modules/common/DelayRing.h"
#include "modules/delays/DelayInterpolation.h"
#include "modules/delays/DelayLine.h"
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

// Never 0, so silence and signal cannot be confused, and each value tells which frame it was.
// Frame 128 gives 129.
float rampAt(uint64_t frame)
{
    return float(frame + 1);
}

// Reads the parameter itself, not getAcceptedSize(), so that a test can see whether a refused size
// was replaced there too.
double sizeParameter(Trunel& module)
{
    double value = 0.0;
    module.getParameter(MultitapDelay::ParameterSize)->getValue(value);
    return value;
}

TEST(MultitapDelay, SizeInMillisecondsGivesAPowerOfTwoAbove)
{
    struct Case
    {
        int rate;
        double ms;
        uint64_t buffer;
    };
    // The sizes in samples are 220500, 44.1, 12000 and 5760000, each taken to the next power of
    // two. The last buffer is twice the 4194304 at which DelayRing::reserve() stops in the ring's
    // own test.
    for (const Case& c : {Case{44100, 5000, 262144}, Case{44100, 1, 64}, Case{48000, 250, 16384},
                          Case{48000, 120000, 8388608}})
    {
        ModuleBench bench(c.rate, 64);
        auto& taps = dynamic_cast<MultitapDelay&>(bench.create("com.zentor.MultitapDelay"));
        bench.setParameter(MultitapDelay::ParameterSize, c.ms);
        // Setting the parameter only asks for the new size. The buffer changes in the idle pass.
        EXPECT_TRUE(taps.isResizePending());
        bench.idle();
        EXPECT_EQ(taps.getBufferSize(), c.buffer) << c.ms << " ms at " << c.rate;
        EXPECT_EQ(taps.getAcceptedSize(), int32_t(c.ms));
    }
}

TEST(MultitapDelay, TapBoundsWithTruncation)
{
    // 1 ms at 44100 Hz: a buffer of 64.
    struct Case
    {
        float delay;
        bool readsTheInput;
    };
    // -0.5 truncates to 0 and is allowed, while -1 is out. 64 equals the buffer's size and comes
    // round to the frame just written, so it reads like 0. 65 is past the end and gives silence,
    // as do NaN and the huge values.
    const Case cases[] = {{0.0f, true},   {-0.5f, true}, {-1.0f, false},  {64.0f, true},
                          {65.0f, false}, {NAN, false},  {-1e30f, false}, {1e30f, false}};
    ModuleBench bench(44100, 64);
    bench.create("com.zentor.MultitapDelay");
    bench.setParameter(MultitapDelay::ParameterSize, 1.0);
    bench.setParameter(MultitapDelay::ParameterInterpolation, DelayTruncation);
    bench.idle();
    // Takes kTaps cases per round, so their number has to be a multiple of kTaps or cases[first +
    // j] would run past the array.
    for (size_t first = 0; first < std::size(cases); first += MultitapDelay::kTaps)
    {
        bench.clearOutputs();
        bench.setAudioInput(MultitapDelay::InputAudio, rampAt);
        for (int j = 0; j < MultitapDelay::kTaps; ++j)
            bench.setAudioInput(MultitapDelay::InputFirstTap + j, cases[first + j].delay);
        // The inputs go by the bench's running position but the cleared outputs start again at
        // index 0, so start links the two.
        const uint64_t start = bench.samplePosition();
        bench.run(2);
        for (int j = 0; j < MultitapDelay::kTaps; ++j)
            for (size_t n = 0; n < 128; ++n)
                ASSERT_EQ(bench.output(j)[n], cases[first + j].readsTheInput ? rampAt(start + n) : 0.0f)
                    << "delay " << cases[first + j].delay << " frame " << n;
    }
}

TEST(MultitapDelay, TapsReadAsTheDelayLineDoes)
{
    const float length = 37.3f;
    for (int kind = DelayTruncation; kind <= DelaySpline6; ++kind)
    {
        auto signal = [](uint64_t frame)
        { return std::sin(0.05f * float(frame)) + 0.01f * float(frame % 7); };
        ModuleBench taps(48000, 64);
        taps.create("com.zentor.MultitapDelay");
        taps.setParameter(MultitapDelay::ParameterInterpolation, kind);
        taps.setAudioInput(MultitapDelay::InputAudio, signal);
        // Uses the third tap, so a mix-up of tap inputs and outputs would show. The delay line
        // serves as the reference, and equality is exact, including the silence before the first
        // delayed frame.
        taps.setAudioInput(MultitapDelay::InputFirstTap + 2, length);
        taps.run(8);
        ModuleBench line(48000, 64);
        line.create("com.zentor.DelayLine");
        line.setParameter(DelayLine::ParameterInterpolation, kind);
        line.setAudioInput(0, signal);
        line.setAudioInput(1, length);
        line.run(8);
        EXPECT_EQ(taps.output(2), line.output(0)) << kDelayInterpolationNames[kind];
    }
}

TEST(MultitapDelay, ASizeOutsideTheRangeIsSetBackToTheLastAcceptedOne)
{
    // One value below the accepted range and one above it.
    for (double refused : {0.0, 200000.0})
    {
        ModuleBench bench(48000, 64);
        auto& taps = dynamic_cast<MultitapDelay&>(bench.create("com.zentor.MultitapDelay"));
        bench.setParameter(MultitapDelay::ParameterSize, 300.0);
        bench.idle();
        bench.setAudioInput(MultitapDelay::InputAudio, 1.0f);
        bench.setAudioInput(MultitapDelay::InputFirstTap, 10.0f);
        bench.run(1);
        bench.setParameter(MultitapDelay::ParameterSize, refused);
        bench.idle();
        EXPECT_EQ(sizeParameter(taps), 300.0) << refused;
        EXPECT_EQ(taps.getAcceptedSize(), 300);
        EXPECT_EQ(taps.getBufferSize(), 16384u);
        // A second pass, because putting the old value back into the parameter could itself ask
        // for a resize. That must not empty the buffer either.
        bench.idle();
        bench.clearOutputs();
        bench.run(1);
        // The 1 read here was written at frame 54, ten frames before this block, so it is there
        // only if the contents survived.
        EXPECT_EQ(bench.output(0)[0], 1.0f) << "the buffer was kept: " << refused;
    }
}

TEST(MultitapDelay, OSCSizeResizesAtTheNextIdlePass)
{
    // The method takes an int or a float, and both must end as the same parameter value.
    for (const OSCArgument& argument : {OSCArgument::fromInt(250), OSCArgument::fromFloat(250.0f)})
    {
        ModuleBench bench(48000, 64);
        auto& taps = dynamic_cast<MultitapDelay&>(bench.create("com.zentor.MultitapDelay"));
        taps.oscCallback("/Multi-tap Delay/delay_size_set", {argument});
        EXPECT_EQ(sizeParameter(taps), 250.0);
        EXPECT_EQ(taps.getBufferSize(), 262144u) << "the old buffer until the pass";
        bench.idle();
        EXPECT_EQ(taps.getBufferSize(), 16384u);
        // A call without an argument is ignored and asks for nothing.
        taps.oscCallback("/Multi-tap Delay/delay_size_set", {});
        EXPECT_FALSE(taps.isResizePending());
    }
    ModuleBench bench(48000, 64);
    Trunel& taps = bench.create("com.zentor.MultitapDelay");
    std::vector<std::string> methods;
    taps.getOSCMethods(methods);
    ASSERT_GE(methods.size(), 2u);
    // The list may begin with methods that are not the delay's own, so only the last two names and
    // their order are checked.
    EXPECT_EQ(methods[methods.size() - 2], "delay_size_set");
    EXPECT_EQ(methods.back(), "delay_clear");
    std::string help;
    EXPECT_TRUE(taps.getOSCMethodDescription("delay_size_set", help));
    EXPECT_EQ(help, "Set the delay line size in milliseconds :\n[float|int]");
    EXPECT_TRUE(taps.getOSCMethodDescription("delay_clear", help));
    EXPECT_EQ(help, "Clear the delay line contents");
}

TEST(MultitapDelay, OSCClearSilencesEveryTapUntilThePassUnlessImmediate)
{
    for (bool immediate : {false, true})
    {
        ModuleBench bench(48000, 64);
        auto& taps = dynamic_cast<MultitapDelay&>(bench.create("com.zentor.MultitapDelay"));
        bench.setParameter(MultitapDelay::ParameterImmediateClearing, immediate ? 1.0 : 0.0);
        bench.setAudioInput(MultitapDelay::InputAudio, rampAt);
        // Tap j is delayed by 10 * j frames, so each tap gets its signal back at a different time.
        for (int j = 0; j < MultitapDelay::kTaps; ++j)
            bench.setAudioInput(MultitapDelay::InputFirstTap + j, float(10 * j));
        bench.run(2);
        taps.oscCallback("/Multi-tap Delay/delay_clear", {});
        EXPECT_EQ(taps.isClearPending(), !immediate);
        const uint64_t cleared = bench.samplePosition();
        bench.run(2);
        bench.idle();
        EXPECT_FALSE(taps.isClearPending());
        const uint64_t resumed = bench.samplePosition();
        bench.run(2);
        for (int j = 0; j < MultitapDelay::kTaps; ++j)
            for (uint64_t n = cleared; n < bench.output(j).size(); ++n)
            {
                const uint64_t delay = uint64_t(10 * j);
                // The frame from which the buffer fills again: 128 at once, or 256 after the pass.
                // Tap 1 is then silent up to frame 137 or 265, and its next frame gives the input
                // of 128 or 256. Tap 0 has no gap at all when clearing is immediate.
                const uint64_t empty = immediate ? cleared : resumed;
                const float expected =
                    (!immediate && n < resumed) || n < empty + delay ? 0.0f : rampAt(n - delay);
                ASSERT_EQ(bench.output(j)[n], expected)
                    << "immediate " << immediate << " tap " << j << " frame " << n;
            }
    }
}

TEST(MultitapDelay, ClearTriggerOfOneClearsAndAlmostOneDoesNothing)
{
    for (float trigger : {1.0f, 0.999f})
    {
        ModuleBench bench(48000, 64);
        auto& taps = dynamic_cast<MultitapDelay&>(bench.create("com.zentor.MultitapDelay"));
        bench.setAudioInput(MultitapDelay::InputAudio, rampAt);
        bench.setAudioInput(MultitapDelay::InputFirstTap, 5.0f);
        bench.setAudioInput(MultitapDelay::InputClear,
                            [&](uint64_t frame) { return frame == 100 ? trigger : 0.0f; });
        // No idle pass runs, so a clear that fired at frame 100 stays pending and the output is
        // silent to the end.
        bench.run(4);
        EXPECT_EQ(taps.isClearPending(), trigger == 1.0f);
        for (uint64_t n = 5; n < 256; ++n)
            ASSERT_EQ(bench.output(0)[n], trigger == 1.0f && n >= 100 ? 0.0f : rampAt(n - 5))
                << trigger << " " << n;
    }
}

TEST(MultitapDelay, AHeldLockGivesOneSilentBlock)
{
    ModuleBench bench(48000, 64);
    auto& taps = dynamic_cast<MultitapDelay&>(bench.create("com.zentor.MultitapDelay"));
    // No tap delay is set, and each tap then gives the input from frame 0 on. A 0 therefore marks
    // the block that met the held lock.
    bench.setAudioInput(MultitapDelay::InputAudio, 1.0f);
    bench.run(1);
    {
        HeldLock held(taps.getLock());
        bench.run(1);
    }
    bench.run(1);
    for (int j = 0; j < MultitapDelay::kTaps; ++j)
        for (size_t n = 0; n < 192; ++n)
            ASSERT_EQ(bench.output(j)[n], n >= 64 && n < 128 ? 0.0f : 1.0f) << j << " " << n;
}

TEST(MultitapDelay, MemoryThatCannotBeHadKeepsTheOldBufferAndLogsOnce)
{
    ModuleBench bench(48000, 64);
    auto& taps = dynamic_cast<MultitapDelay&>(bench.create("com.zentor.MultitapDelay"));
    bench.setAudioInput(MultitapDelay::InputAudio, 1.0f);
    bench.setAudioInput(MultitapDelay::InputFirstTap, 3.0f);
    LogCapture log;
    DelayRing::refuseMemoryForTests(true);
    bench.setParameter(MultitapDelay::ParameterSize, 100.0);
    bench.idle();
    // Sets the same size again so that a second pass tries and is refused too. The message must
    // still appear only once. 100 ms are 4800 samples, hence the 8192 in its text.
    bench.setParameter(MultitapDelay::ParameterSize, 100.0);
    bench.idle();
    // Turned off before the first check, since the switch is shared by the whole class and would
    // otherwise reach later tests.
    DelayRing::refuseMemoryForTests(false);
    EXPECT_EQ(taps.getBufferSize(), 262144u);
    EXPECT_EQ(taps.getAcceptedSize(), 5000);
    EXPECT_EQ(log.count("Multi-tap Delay: no memory for a buffer of 8192 samples"), 1u) << log.text();
    bench.run(1);
    // The old buffer still works: the tap delayed by 3 has its signal by frame 10.
    EXPECT_EQ(bench.output(0)[10], 1.0f);
}

} // namespace
} // namespace zentor::test
