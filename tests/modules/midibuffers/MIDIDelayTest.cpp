// The MIDI delays on the bench: milliseconds, frames from an audio input and
// quarter notes of the sync source's tempo.

#include "foundation/MIDIEvent.h"
#include "foundation/TimePosition.h"
#include "modules/midibuffers/EventsSeen.h"
#include "modules/midibuffers/MIDIDelays.h"
#include "support/LogCapture.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

TEST(MIDIDelay, EventsLeaveTheDelayInFramesLaterInFrameOrderTiesInInputOrder)
{
    const struct
    {
        double milliseconds;
        int sampleRate;
        int64_t delay;
    } cases[] = {
        {0.0, 44100, 0},
        {10.0, 44100, 441}, // frame 100 of the first block leaves at frame 29 of the third
        {2.7, 48000, 129},
        {-3.0, 48000, 0},
    };
    for (const auto& c : cases)
    {
        ModuleBench bench(c.sampleRate, 256);
        auto& delay = dynamic_cast<MIDIDelay&>(bench.create("com.zentor.MIDIDelay"));
        bench.setParameter(MIDIDelay::ParameterDelayTime, c.milliseconds);
        EXPECT_EQ(delay.delayFrames(), c.delay) << c.milliseconds;
        bench.addMIDIInput(0, 200, noteOn(64));
        bench.addMIDIInput(0, 100, noteOn(60));
        bench.addMIDIInput(0, 100, noteOn(61));
        bench.runFrames(2048);
        const std::vector<Seen> expected = {
            {0x90, 60, 100, 100 + c.delay}, {0x90, 61, 100, 100 + c.delay}, {0x90, 64, 100, 200 + c.delay}};
        EXPECT_EQ(seen(bench.midiOutput(0)), expected) << c.milliseconds;
    }
}

TEST(MIDIDelay, AShortenedDelayLeavesPendingEventsOnTheirScheduleAndNewOnesOvertake)
{
    ModuleBench bench(44100, 256);
    auto& delay = dynamic_cast<MIDIDelay&>(bench.create("com.zentor.MIDIDelay"));
    bench.setParameter(MIDIDelay::ParameterDelayTime, 100.0); // 4410 frames
    bench.addMIDIInput(0, 10, noteOn(60));
    bench.run(2);
    bench.setParameter(MIDIDelay::ParameterDelayTime, 0.0);
    bench.addMIDIInput(0, 600, noteOn(61));
    bench.runFrames(5000);
    EXPECT_EQ(seen(bench.midiOutput(0)), (std::vector<Seen>{{0x90, 61, 100, 600}, {0x90, 60, 100, 4420}}));
    bench.addMIDIInput(0, bench.samplePosition() + 5, noteOn(62));
    bench.setParameter(MIDIDelay::ParameterDelayTime, 1000.0);
    bench.run(1);
    EXPECT_EQ(delay.pendingCount(), 1u);
    bench.stop();
    bench.start();
    EXPECT_EQ(delay.pendingCount(), 0u) << "a start empties the queue";
}

TEST(MIDIDelay, ASystemMessageWaitsWholeInTheQueue)
{
    ModuleBench bench(44100, 256);
    bench.create("com.zentor.MIDIDelay");
    bench.setParameter(MIDIDelay::ParameterDelayTime, 10.0);
    MIDIEvent system = makeMIDIEvent(0xF0, 0x43, 0x10, 0);
    system.timeStamp = 0xFEDCBA9876543210ull;
    system.detune = 3.5f;
    system.reserved1 = 11;
    bench.addMIDIInput(0, 100, system);
    bench.run(4);
    ASSERT_EQ(bench.midiOutput(0).size(), 1u);
    MIDIEvent expected = system;
    expected.frame = 541;
    EXPECT_EQ(std::memcmp(&bench.midiOutput(0)[0], &expected, sizeof expected), 0);
}

TEST(MIDIDelay, ABurstBeyondTheQueueAllocatesNothingAndIsDroppedCountedAndLogged)
{
    ModuleBench bench(48000, 256);
    auto& delay = dynamic_cast<MIDIDelay&>(bench.create("com.zentor.MIDIDelay"));
    bench.setParameter(MIDIDelay::ParameterDelayTime, 5000.0);
    constexpr int kPerBlock = 600;
    for (int i = 0; i < kPerBlock; ++i)
        bench.addMIDIInput(0, uint64_t(i % 256), control(1, 1));
    bench.run(1);
    const int blocks = int(MIDIFrameDelay::kQueueRoom / kPerBlock) + 2;
    for (int b = 1; b <= blocks; ++b)
        for (int i = 0; i < kPerBlock; ++i)
            bench.addMIDIInput(0, uint64_t(b * 256 + i % 256), control(1, 1));
    bench.run(blocks);
    EXPECT_TRUE(bench.realtimeGuard().takeCounts().clean()) << bench.realtimeGuard().describe();
    EXPECT_EQ(delay.pendingCount(), MIDIFrameDelay::kQueueRoom);
    EXPECT_EQ(delay.droppedCount(), uint64_t((blocks + 1) * kPerBlock) - MIDIFrameDelay::kQueueRoom);
    LogCapture log;
    bench.idle();
    const std::string line =
        "MIDI Delay: " + std::to_string(delay.droppedCount()) + " MIDI events dropped, no room left";
    EXPECT_EQ(log.count(line), 1u) << log.text();
}

TEST(MIDIBasicDelay, TheAudioInputGivesTheDelayInWholeFramesAndBadValuesNoDelay)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float value;
        int64_t delay; // -1: still pending after the run
    } cases[] = {
        {1000.0f, 1000}, {2.7f, 2}, {0.0f, 0}, {-5.0f, 0}, {nan, 0}, {-inf, 0}, {1e12f, -1}, {inf, 0},
    };
    for (const auto& c : cases)
    {
        ModuleBench bench(48000, 256);
        auto& delay = dynamic_cast<MIDIBasicDelay&>(bench.create("com.zentor.MIDIBasicDelay"));
        bench.setAudioInput(0, c.value);
        bench.addMIDIInput(0, 300, noteOn(60));
        bench.runFrames(4096);
        if (c.delay < 0)
        {
            EXPECT_TRUE(bench.midiOutput(0).empty()) << c.value;
            EXPECT_EQ(delay.pendingCount(), 1u) << c.value;
        }
        else
            EXPECT_EQ(seen(bench.midiOutput(0)), (std::vector<Seen>{{0x90, 60, 100, 300 + c.delay}}))
                << c.value;
        for (const MIDIEvent& event : bench.midiOutput(0))
            EXPECT_GE(event.frame, 0);
    }
    EXPECT_EQ(MIDIBasicDelay::framesOfValue(1e12f), MIDIFrameDelay::kLongestDelay);
}

// --- MIDISyncedDelay ---

struct SyncedDelayRig
{
    SyncedDelayRig(int sampleRate, int blockSize) : bench(sampleRate, blockSize)
    {
        delay = &dynamic_cast<MIDISyncedDelay&>(bench.create("com.zentor.MIDISyncedDelay"));
    }
    void follow(ScriptedSyncSource::Script script)
    {
        bench.scriptedSource().setScript(std::move(script));
        bench.follow(bench.scriptedSource());
    }
    ModuleBench bench;
    MIDISyncedDelay* delay = nullptr;
};

TEST(MIDISyncedDelay, OneQuarterNoteIsHalfASecondAtOneHundredTwentyAndFollowsATempoChange)
{
    const struct
    {
        bool followSource;
        double expectedFrame;
    } cases[] = {
        {false, 24000.0}, // no source: 120 bpm
        {true, 35712.0},  // 120 bpm for 48 blocks (0.512 quarter notes), then 60 bpm
    };
    for (const auto& c : cases)
    {
        SyncedDelayRig rig(48000, 256);
        rig.bench.setParameter(MIDISyncedDelay::ParameterDelayTime, 1.0);
        if (c.followSource)
            rig.follow(
                [](uint64_t stamp, TimePosition& t)
                {
                    t.playing = 1;
                    t.tempo = stamp < 48 * 256 ? 120.0 : 60.0;
                });
        rig.bench.addMIDIInput(0, 0, noteOn(60));
        rig.bench.runCycles(200);
        ASSERT_EQ(rig.bench.midiOutput(0).size(), 1u) << c.followSource;
        EXPECT_NEAR(double(rig.bench.midiOutput(0)[0].frame), c.expectedFrame, 2.0) << c.followSource;
    }
}

TEST(MIDISyncedDelay, AStopEndsStartedNotesOnTheirChannelsDropsInputAndStillSendsWhatIsPending)
{
    SyncedDelayRig rig(48000, 256);
    rig.bench.setParameter(MIDISyncedDelay::ParameterDelayTime, 0.25); // 6000 frames
    constexpr uint64_t kStop = 38 * 256;
    rig.follow(
        [](uint64_t stamp, TimePosition& t)
        {
            t.tempo = 120.0;
            t.playing = stamp < kStop ? 1 : 0;
            t.changed = stamp == kStop ? 1 : 0;
        });
    rig.bench.addMIDIInput(0, 0, noteOn(60, 100, 4));
    rig.bench.addMIDIInput(0, 6500, noteOn(61));
    rig.bench.addMIDIInput(0, 10000, noteOn(62)); // the transport stands
    rig.bench.runCycles(100);
    const std::vector<MIDIEvent>& out = rig.bench.midiOutput(0);
    ASSERT_EQ(out.size(), 3u) << ::testing::PrintToString(seen(out));
    EXPECT_EQ(seen({out[1]}), (std::vector<Seen>{{0x94, 60, 0, int64_t(kStop)}}));
    EXPECT_EQ(out[0].data1, 60);
    EXPECT_NEAR(double(out[0].frame), 6000.0, 2.0);
    EXPECT_EQ(out[2].data1, 61);
    EXPECT_NEAR(double(out[2].frame), 12500.0, 2.0);
    EXPECT_EQ(rig.delay->pendingCount(), 0u);
}

TEST(MIDISyncedDelay, AnEventDueAtTheBlockStartLeavesAtZeroAndOneAHairBeforeTheNextAt510)
{
    const struct
    {
        double blocks; // the delay in blocks
        int64_t frame;
    } cases[] = {
        {0.0, 0},
        {1.0, 512},
        {1.0 - 1e-9, 510},
    };
    for (const auto& c : cases)
    {
        SyncedDelayRig rig(48000, 512);
        // Quarter notes per block at 120 bpm, as the module counts them.
        const double block = rig.bench.dsp().blockSeconds * 2.0;
        rig.bench.setParameter(MIDISyncedDelay::ParameterDelayTime, c.blocks * block);
        rig.bench.addMIDIInput(0, 0, control(10, 1));
        rig.bench.runCycles(3);
        EXPECT_EQ(seen(rig.bench.midiOutput(0)), (std::vector<Seen>{{0xB0, 10, 1, c.frame}})) << c.blocks;
    }
}

} // namespace
} // namespace zentor::test
