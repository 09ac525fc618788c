// Sync as audio signals at 48 kHz, blocks of 512: the creator's record from
// its gates, tempo, reset and loop inputs (published one cycle after the
// block it read), and the extractor's twelve outputs of a record.

#include "engine_records/Clock.h"
#include "modules/sync/SyncCreator.h"
#include "modules/sync/SyncExtractor.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace zentor::test
{
namespace
{

// Quarter notes a block at 120 bpm, as the creator computes them.
const double kBlock = 512.0 * (120.0f * (1.0f / 60.0f) * (1.0 / 48000.0));

struct Creator
{
    // The initialiser calls into the bench, so bench has to stay declared ahead of creator:
    // members are built in declaration order.
    Creator() : creator(dynamic_cast<SyncCreator&>(bench.create("com.zentor.SyncCreator")))
    {
        // A steady 1 on the gate and 120 on the tempo input make the creator play from the first
        // block; tests replace these signals before running where they need others.
        bench.setAudioInput(SyncCreator::InputPlaying, 1.0f);
        bench.setAudioInput(SyncCreator::InputTempo, 120.0f);
    }
    const TimePosition& record() const { return creator.getTimePosition(); }

    ModuleBench bench{48000, 512};
    SyncCreator& creator;
};

TEST(SyncCreator, PublishesEachBlockOneCycleLate)
{
    Creator c;
    c.bench.runCycles(1);
    // Block 0 has been read by now but its result isn't out yet, so the record still shows the
    // stopped state at position 0.
    EXPECT_EQ(c.record().playing, 0);
    EXPECT_EQ(c.record().ppqPos, 0.0);
    for (int n = 2; n < 200; ++n)
    {
        c.bench.runCycles(1);
        ASSERT_EQ(c.record().playing, 1);
        // After n cycles the record holds n - 1 blocks of movement: cycle 2 shows one kBlock. The
        // run ends near quarter note 4.22, so the bar start check also sees the step from 0 to 4.
        ASSERT_NEAR(c.record().ppqPos, (n - 1) * kBlock, 1e-9) << n;
        ASSERT_EQ(c.record().barStartPos, std::trunc(c.record().ppqPos / 4.0) * 4.0);
        // The sample position runs one block ahead of the quarter note position: at cycle 2 it is
        // 1024 while ppqPos stands one block in.
        ASSERT_EQ(c.record().samplePos, 512.0 * n);
    }
    EXPECT_EQ(c.record().tempo, 120.0);
    EXPECT_EQ(c.record().changed, 0);
}

TEST(SyncCreator, GateAndTempoOfABlock)
{
    struct
    {
        const char* name;
        float dip;    // on sample 300 of block 3
        float tempo;  // every sample
        // The gate has to be exactly 1 on the whole block: a single sample at 0.999 or at 1.001
        // makes the block count as stopped.
        bool playing; // in the record of block 3
        // A mean of 0.05 is too low to be taken, while 0.0625 is accepted. The 120 kept in the
        // first case is the record's own starting tempo, since the input is replaced before any
        // block runs.
        double bpm;
    } cases[] = {
        {"gate 1", 1.0f, 120.0f, true, 120.0},
        {"one sample at 0.999", 0.999f, 120.0f, false, 120.0},
        {"one sample above 1", 1.001f, 120.0f, false, 120.0},
        {"mean tempo 0.05", 1.0f, 0.05f, true, 120.0},
        {"mean tempo 0.0625", 1.0f, 0.0625f, true, 0.0625},
        {"mean tempo 90", 1.0f, 90.0f, true, 90.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Creator creator;
        const float dip = c.dip;
        creator.bench.setAudioInput(
            SyncCreator::InputPlaying,
            ModuleBench::Signal([dip](uint64_t frame) { return frame == 3 * 512 + 300 ? dip : 1.0f; }));
        creator.bench.setAudioInput(SyncCreator::InputTempo, c.tempo);
        // Four cycles read blocks 0 to 3, and the fifth publishes block 3, the one with the odd
        // sample at frame 1836.
        creator.bench.runCycles(4);
        const double before = creator.record().ppqPos;
        creator.bench.runCycles(1);
        EXPECT_EQ(creator.record().playing, c.playing ? 1 : 0);
        // A stopped block must leave the position where it was; even 0.0625 bpm moves it, by about
        // 0.00001 quarter notes.
        EXPECT_EQ(creator.record().ppqPos > before, c.playing);
        EXPECT_FLOAT_EQ(float(creator.record().tempo), float(c.bpm));
    }
}

// A reset trigger on sample k of a block: the next record stands at the
// offset, with the block length minus k as its sample position.
TEST(SyncCreator, ResetPublishesTheSamplesFromItsFirstTrigger)
{
    for (uint64_t k : {0u, 100u, 511u})
    {
        Creator c;
        c.bench.setAudioInput(SyncCreator::InputOffset, 2.0f);
        const uint64_t trigger = 5 * 512 + k;
        // The signal is high for three samples but is cut at the end of block 5. For k = 511 that
        // leaves frame 3071 alone, so the trigger doesn't reach into block 6.
        c.bench.setAudioInput(
            SyncCreator::InputReset,
            ModuleBench::Signal(
                [trigger](uint64_t frame)
                { return frame >= trigger && frame < trigger + 3 && frame < 6 * 512 ? 1.0f : 0.0f; }));
        c.bench.runCycles(6);
        // The position has to be well past the offset before the reset shows; otherwise reading
        // 2.0 afterwards would prove nothing.
        ASSERT_GT(c.record().ppqPos, 2.0 + 3 * kBlock);
        c.bench.runCycles(1);
        EXPECT_EQ(c.record().ppqPos, 2.0) << k;
        // Samples before the trigger don't count. For k = 0, 100 and 511 the record shows 512, 412
        // and 1, and one cycle later 1024, 924 and 513.
        EXPECT_EQ(c.record().samplePos, double(512 - k)) << k;
        c.bench.runCycles(1);
        EXPECT_EQ(c.record().samplePos, double(512 - k + 512)) << k;
        EXPECT_NEAR(c.record().ppqPos, 2.0 + kBlock, 1e-9) << k;
    }
}

TEST(SyncCreator, LoopWrapsByTheOvershoot)
{
    Creator c;
    c.bench.setAudioInput(SyncCreator::InputLooping, 1.0f);
    c.bench.setAudioInput(SyncCreator::InputCycleStart, 2.0f);
    c.bench.setAudioInput(SyncCreator::InputCycleEnd, 4.0f);
    c.bench.runCycles(2);
    // Looping is reported once the position is near the cycle (the record's own check).
    EXPECT_EQ(c.record().looping, 0);
    // The changed flag is up in this record, and the loop below expects it down in the following
    // ones, the wrap included.
    EXPECT_EQ(c.record().changed, 1);
    EXPECT_EQ(c.record().cycleStartPos, 2.0);
    EXPECT_EQ(c.record().cycleEndPos, 4.0);
    double expected = kBlock;
    bool wrapped = false;
    for (int n = 3; n < 400 && !wrapped; ++n)
    {
        expected += kBlock;
        // The comparison is strict, so the end point itself would not wrap. The 188th block
        // reaches about 4.0107, and the overshoot of 0.0107 is carried over to 2.0107.
        if (expected > 4.0)
        {
            expected = expected - 4.0 + 2.0;
            wrapped = true;
        }
        c.bench.runCycles(1);
        ASSERT_NEAR(c.record().ppqPos, expected, 1e-9) << n;
        ASSERT_EQ(c.record().changed, 0) << n;
    }
    EXPECT_TRUE(wrapped);
    EXPECT_EQ(c.record().looping, 1);
    // Position 2.0107 after the wrap lies in the first 4/4 bar, so the bar start is 0 and not the
    // cycle start.
    EXPECT_EQ(c.record().barStartPos, 0.0);
}

TEST(SyncCreator, InsideADSPAdapterTheListenerSitsOnItsOwnClock)
{
    ModuleBench bench(48000, 512, 512, 2, true);
    ASSERT_NE(bench.dsp().ownClock, nullptr);
    auto& creator = dynamic_cast<SyncCreator&>(bench.create("com.zentor.SyncCreator"));
    // The listener must be registered in one place: on the adapter's clock here, with the
    // instance's own list left empty.
    EXPECT_EQ(creator.listenerClock(), bench.dsp().ownClock);
    EXPECT_TRUE(bench.context().postClockListeners.empty());
    EXPECT_EQ(bench.dsp().ownClock->postClockListenerCount(), 1u);
    bench.setAudioInput(SyncCreator::InputPlaying, 1.0f);
    bench.setAudioInput(SyncCreator::InputTempo, 120.0f);
    bench.runCycles(3);
    // Three cycles give two blocks of movement, the same delay of one cycle as without an adapter.
    EXPECT_NEAR(creator.getTimePosition().ppqPos, 2 * kBlock, 1e-9);
    // A replacement joins as the old one leaves.
    bench.create("com.zentor.SyncCreator");
    // A count of 2 would mean that the replaced module is still registered. From here on creator
    // names that replaced module and isn't used again.
    EXPECT_EQ(bench.dsp().ownClock->postClockListenerCount(), 1u);

    ModuleBench plain(48000, 512);
    auto& onInstance = dynamic_cast<SyncCreator&>(plain.create("com.zentor.SyncCreator"));
    // With no adapter there is no clock of its own to report, and the listener goes into the
    // context's list instead.
    EXPECT_EQ(onInstance.listenerClock(), nullptr);
    EXPECT_EQ(plain.context().postClockListeners.size(), 1u);
}

// --- The extractor ---

std::vector<float> blockOf(const ModuleBench& bench, int output, size_t block)
{
    const std::vector<float>& all = bench.output(output);
    // The block number counts from the last clearOutputs, and that many blocks plus one must have
    // been run, or the range would pass the end of the vector.
    return std::vector<float>(all.begin() + long(block * 512), all.begin() + long((block + 1) * 512));
}

TEST(SyncExtractor, WritesTheRecordAsSignals)
{
    struct
    {
        const char* name;
        bool playing;
        double tempo;
        double ppq;
        double barStart;
        int numerator;
        double samplePos;
        // At 120 bpm, position 3.99 is 0.01 quarter notes before the bar, or 240 samples. In the
        // 3/4 case the bar line at 3.0 is 16000 samples away, outside the block. A stopped record
        // gives no trigger even at 3.99.
        int trigger; // sample of the bar trigger, -1 none
        // This is 48000 * 60 / tempo, so 32000 at 90 bpm. Tempo 0 can't be divided by, and the
        // output shows 24000 then, the value for 120 bpm.
        float samplesPerQuarterNote;
    } cases[] = {
        {"playing in 3/4", true, 90.0, 2.5, 0.0, 3, 1000.0, -1, 32000.0f},
        {"a bar line inside the block", true, 120.0, 3.99, 0.0, 4, 5000.0, 240, 24000.0f},
        {"starting on a bar line", true, 120.0, 4.0, 4.0, 4, 96000.0, 0, 24000.0f},
        {"stopped", false, 120.0, 3.99, 0.0, 4, 7000.0, -1, 24000.0f},
        {"stopped at tempo 0", false, 0.0, 1.0, 0.0, 4, 7000.0, -1, 24000.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ModuleBench bench(48000, 512);
        bench.create("com.zentor.SyncExtractor");
        ScriptedSyncSource& source = bench.scriptedSource();
        bench.follow(source);
        TimePosition& t = source.record();
        t.playing = c.playing ? 1 : 0;
        t.tempo = c.tempo;
        t.ppqPos = c.ppq;
        t.barStartPos = c.barStart;
        t.timeSigNumerator = c.numerator;
        t.samplePos = c.samplePos;
        t.looping = 1;
        t.cycleStartPos = 0.0;
        t.cycleEndPos = 8.0;
        // Derives fields such as samplesToNextBar from the ones set above, so it has to come after
        // them and before the cycle runs.
        t.update(512, 48000.0, "test");
        int trigger = c.trigger;
        if (trigger > 0)
        {
            // What the record computed, to the rounding of its sample count.
            EXPECT_NEAR(t.samplesToNextBar, trigger, 1);
            // Taking the record's own count keeps the comparison per sample below exact, even if
            // rounding puts it one sample beside 240.
            trigger = t.samplesToNextBar;
        }
        bench.runCycles(1);
        // Entries stand in the order of the output numbers. The bar trigger's entry is a filler
        // that the loop skips; sample position, the twelfth output, changes within the block and
        // is checked separately.
        const float expected[] = {c.playing ? 1.0f : 0.0f,
                                  float(c.tempo),
                                  float(c.numerator),
                                  4.0f,
                                  c.samplesPerQuarterNote,
                                  float(c.ppq),
                                  float(c.barStart),
                                  0.0f,
                                  1.0f,
                                  0.0f,
                                  8.0f};
        for (int output = 0; output < 11; ++output)
        {
            if (output == SyncExtractor::OutputBarTrigger)
                continue;
            for (float value : blockOf(bench, output, 0))
                ASSERT_EQ(value, expected[output]) << output;
        }
        const std::vector<float> bar = blockOf(bench, SyncExtractor::OutputBarTrigger, 0);
        const std::vector<float> samples = blockOf(bench, SyncExtractor::OutputSamplePosition, 0);
        for (int i = 0; i < 512; ++i)
        {
            ASSERT_EQ(bar[size_t(i)], i == trigger ? 1.0f : 0.0f) << i;
            // While playing the output climbs by one per sample, 1000 to 1511 in the first case;
            // stopped it holds 7000. These whole numbers are small enough for a float to hold
            // exactly.
            ASSERT_EQ(samples[size_t(i)], float(c.samplePos) + (c.playing ? float(i) : 0.0f)) << i;
        }
    }
}

// The outputs that keep their value are not written again while they hold
// it; a stop that clears them, or a mute with its fades, leaves them whole
// once the module processes again.
TEST(SyncExtractor, OutputsStayWholeAfterStopsAndMutes)
{
    for (bool mute : {false, true})
    {
        ModuleBench bench(48000, 512);
        Trunel& extractor = bench.create("com.zentor.SyncExtractor");
        bench.follow(bench.scriptedSource());
        TimePosition& t = bench.scriptedSource().record();
        t.playing = 1;
        t.ppqPos = 1.0;
        t.update(512, 48000.0, "test");
        // Two blocks are run first so that the held values have been written and are no longer new
        // when the stop or mute comes.
        bench.runCycles(2);
        if (mute)
        {
            extractor.setMode(ProcessingModeMute, false);
            // Three cycles on either side give the fade out and the fade in time to finish before
            // the output is judged.
            bench.runCycles(3);
            extractor.setMode(ProcessingModeProcess, false);
            bench.runCycles(3);
        }
        else
        {
            bench.stop();
            bench.start();
        }
        // Clears away the blocks with fades or zeros, so just the one block that follows is
        // compared.
        bench.clearOutputs();
        bench.runCycles(1);
        for (int output :
             {SyncExtractor::OutputPlaying, SyncExtractor::OutputBPM, SyncExtractor::OutputPosition})
            for (float value : bench.output(output))
                ASSERT_EQ(value, output == SyncExtractor::OutputBPM ? 120.0f : 1.0f)
                    << output << " mute " << mute;
    }
}

TEST(SyncExtractor, WithoutASourceEachOutputRests)
{
    ModuleBench bench(48000, 512);
    bench.create("com.zentor.SyncExtractor");
    bench.runCycles(1);
    // Without a source the extractor shows a stopped 4/4 transport at 120 bpm; 24000 is the
    // samples per quarter note that go with it at 48 kHz.
    const float resting[] = {0, 120, 4, 4, 24000, 0, 0, 0, 0, 0, 0, 0};
    for (int output = 0; output < 12; ++output)
        for (float value : bench.output(output))
            ASSERT_EQ(value, resting[output]) << output;
}

// The creator's records replayed into an extractor: the bar trigger falls
// on the sample where each bar starts, 4 x 24000 samples apart.
TEST(SyncExtractor, FollowsACreatorToTheSample)
{
    Creator c;
    std::vector<TimePosition> records;
    // Integer division gives 468 blocks, or 239616 samples: enough for the bars at 96000 and
    // 192000, short of the one at 288000.
    const int blocks = 48000 * 5 / 512;
    for (int n = 0; n < blocks; ++n)
    {
        c.bench.runCycles(1);
        // Stores a copy of the record, as the creator changes its own on the next cycle.
        records.push_back(c.record());
    }
    ModuleBench bench(48000, 512);
    bench.create("com.zentor.SyncExtractor");
    bench.follow(bench.scriptedSource());
    // The script looks up the record by the block's first sample, so frame 1024 gets records[2].
    // It holds a reference to the vector, which must outlive the run and have an entry for each
    // block.
    bench.scriptedSource().setScript([&records](uint64_t stamp, TimePosition& t)
                                     { t = records[stamp / 512]; });
    bench.runCycles(blocks);
    std::vector<size_t> bars;
    const std::vector<float>& trigger = bench.output(SyncExtractor::OutputBarTrigger);
    for (size_t i = 0; i < trigger.size(); ++i)
        if (trigger[i] == 1.0f)
            bars.push_back(i);
    // Block n replays the record of creator cycle n + 1: n blocks run, so
    // block n starts at n blocks' worth of position.
    ASSERT_EQ(bars.size(), 2u);
    for (size_t b = 0; b < bars.size(); ++b)
        EXPECT_NEAR(double(bars[b]), 96000.0 * double(b + 1), 1.0) << b;
    for (float value : blockOf(bench, SyncExtractor::OutputSamplesPerQuarterNote, 10))
        ASSERT_EQ(value, 24000.0f);
}

} // namespace
} // namespace zentor::test
