// The MIDI file player on the module bench: where the events of a block
// window go out, tempo and speed, the loop wrap free running and following
// a looping transport, the end of the file, seeks, per-track outputs, file
// choice and refusal, the panel's accessors and the lock a file change holds.
//
// At 48 kHz a block of 512 frames at 120 bpm is 8/375 quarter note: files of
// 375 ticks a quarter note put events exactly on a window's end.

#include "modules/midifiles/MIDIFilePlayer.h"

#include "MIDIFileFixtures.h"
#include "engine_records/InstanceEvent.h"
#include "foundation/RealtimeSection.h"
#include "foundation/Singleton.h"
#include "media/MediaPool.h"
#include "model/module/ProcessingMode.h"
#include "model/parameters/Parameter.h"
#include "support/ModuleBench.h"
#include "support/PatchRoundTrip.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace zentor::test
{
namespace
{

using P = MIDIFilePlayer;
using Sent = std::tuple<int, int, int>; // block, frame, note of a note-on

// A tempo record on the first track, in microseconds a quarter note: 500000 is 120 bpm and 250000
// is 240.
TrackRecord tempoAt(int64_t tick, int64_t microseconds)
{
    return {0, tick, "Tempo, " + std::to_string(microseconds)};
}

// One player on its own bench, with the pool files it plays. Tests drive it by parameters, by OSC
// messages or by the scripted source, and read back sent events, the published transport record
// and the panel's accessors.
struct PlayerRig
{
    explicit PlayerRig(int rate, int block, const std::string& type = "com.zentor.MIDIFilePlayer_1",
                       bool scripted = false)
        : bench(rate, block)
    {
        // The first call makes the source, so making it here puts it ahead of the player in the
        // sync pass. Without it the source joins at its first use in a test, behind the player.
        if (scripted)
            bench.scriptedSource(); // updated before the player in each cycle
        player = &dynamic_cast<MIDIFilePlayer&>(bench.create(type));
    }

    // The end is in ticks of the given division, so 1500 at 375 and 3840 at 960 both last four
    // quarter notes.
    std::string add(const std::string& name, int tracks, int64_t endTick,
                    const std::vector<TrackRecord>& records, int division = 960)
    {
        files.push_back(std::make_unique<PoolFile>(
            writeMIDIFile(folder.path(), name, tracks, endTick, records, division)));
        return files.back()->name();
    }
    void choose(const std::string& poolName) { bench.setParameterText(P::ParameterFile, poolName); }
    void set(int32_t id, double value) { bench.setParameter(id, value); }
    void osc(const std::string& method, const OSCArgument& argument)
    {
        player->oscCallback("/MIDI File Player/" + method, {argument});
    }
    void seekTo(float quarterNotes) { osc("position_set", OSCArgument::fromFloat(quarterNotes)); }
    // The player follows the scripted source, which plays at 120 bpm from
    // quarter note 0, block by block.
    void followSteadyTransport()
    {
        bench.follow(bench.scriptedSource());
        // One block in quarter notes, 8/375 at 48 kHz. The stamp counts frames, so block k starts
        // at k x span. The script takes both values by copy, as these locals are gone when it
        // runs.
        const double span = 120.0 / 60.0 * bench.dsp().blockSeconds;
        const double frames = double(bench.dsp().blockSize);
        bench.scriptedSource().setScript(
            [span, frames](uint64_t stamp, TimePosition& t)
            {
                t.playing = 1;
                t.tempo = 120.0;
                t.ppqPos = double(stamp) / frames * span;
            });
    }
    std::vector<MIDIEvent> cycle(int output = 0) { return cycleEvents(bench, output); }
    // The note-ons of the next blocks.
    std::vector<Sent> noteOns(int blocks)
    {
        // Block numbers in the result count from this call and not from the start of the test. A
        // note-on with velocity 0 is a release and is left out.
        std::vector<Sent> sent;
        for (int b = 0; b < blocks; ++b)
            for (const MIDIEvent& event : cycle())
                if ((event.status & 0xF0) == 0x90 && event.data2 > 0)
                    sent.emplace_back(b, event.frame, event.data1);
        return sent;
    }
    const TimePosition& record() const { return player->getTimePosition(); }
    bool playParameter() const
    {
        // The parameter and the player's own play state can differ until the commands for the GUI
        // thread are delivered, so tests read them separately.
        bool on = false;
        player->getParameter(P::ParameterPlay)->getValue(on);
        return on;
    }

    TempFolder folder;
    std::vector<std::unique_ptr<PoolFile>> files;
    ModuleBench bench;
    MIDIFilePlayer* player = nullptr;
};

TEST(MIDIFilePlayer, EventsGoOutAtTheirPlaceInTheBlockWindow)
{
    // The window of a block starts at P and spans B quarter notes. An event at distance d goes out
    // at trunc(d / B x 511). In the first case d / B is just over one half, which gives 255; in
    // the second, tick 7 of a window of 8 ticks gives trunc(447.1) = 447.
    struct Case
    {
        const char* what;
        int rate;
        int division;
        double speed;
        float seek; // negative: from 0
        std::vector<TrackRecord> records;
        // The last tempo in the window rules the whole block: at 240 bpm it spans 16 ticks, so
        // tick 15 gives 479 and tick 16 waits for the next block. At 100 bpm and speed 2 it spans
        // 13.33 ticks: tick 13 gives trunc(0.975 x 511) = 498, and tick 14 lies 0.67 ticks into
        // the next block, at 25.
        std::vector<Sent> expected;
        double tempo; // published in the first block
    } cases[] = {
        {"0.01161 after P, 120 bpm at 44.1 kHz",
         44100,
         960,
         1.0,
         0.98839f,
         {{0, 960, noteOnRow(60)}},
         {{0, 255, 60}},
         120.0},
        {"an event at P + B opens the next block",
         48000,
         375,
         1.0,
         -1.0f,
         {{0, 8, noteOnRow(61)}, {0, 7, noteOnRow(62)}},
         {{0, 447, 62}, {1, 0, 61}},
         120.0},
        {"two tempo changes in one window: the later one",
         48000,
         375,
         1.0,
         -1.0f,
         {tempoAt(0, 500000),
          tempoAt(2, 1000000),
          tempoAt(4, 250000),
          {0, 15, noteOnRow(63)},
          {0, 16, noteOnRow(64)}},
         {{0, 479, 63}, {1, 0, 64}},
         240.0},
        {"speed 2 at 100 bpm",
         48000,
         375,
         2.0,
         -1.0f,
         {tempoAt(0, 600000), {0, 13, noteOnRow(65)}, {0, 14, noteOnRow(66)}},
         {{0, 498, 65}, {1, 25, 66}},
         200.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PlayerRig rig(c.rate, 512);
        rig.choose(rig.add("window", 1, 4 * c.division, c.records, c.division));
        rig.set(P::ParameterSpeed, c.speed);
        if (c.seek >= 0.0f)
            rig.seekTo(c.seek);
        rig.set(P::ParameterPlay, 1.0);
        std::vector<Sent> sent;
        for (int b = 0; b < 2; ++b)
        {
            for (const MIDIEvent& event : rig.cycle())
                if ((event.status & 0xF0) == 0x90 && event.data2 > 0)
                    sent.emplace_back(b, event.frame, event.data1);
            if (b == 0)
            {
                // The published tempo includes the speed: 100 bpm at speed 2 shows as 200.
                EXPECT_DOUBLE_EQ(rig.record().tempo, c.tempo);
                EXPECT_EQ(rig.record().playing, 1);
                EXPECT_EQ(rig.record().changed, 1);
            }
        }
        EXPECT_EQ(sent, c.expected);
    }
}

TEST(MIDIFilePlayer, LoopModeWrapsInsideTheBlockAndRestartsTheSampleCounter)
{
    // B = 0.861328125 x 2 x 512 / 44100 = 0.02 quarter notes.
    PlayerRig rig(44100, 512);
    // The file is 16 quarter notes long. Tick 15355 lies 0.0048 after 15.99: trunc(0.2396 x 511) =
    // 122. Tick 5 comes after the wrap at 255 + trunc(0.2604 x 511) = 388. Tick 10 is 0.0104, just
    // past the 0.01 where the first block stopped, so it falls to the second block at frame 10.
    rig.choose(rig.add(
        "loop16", 1, 15360,
        {{0, 15355, noteOnRow(70)}, {0, 0, noteOnRow(71)}, {0, 5, noteOnRow(72)}, {0, 10, noteOnRow(73)}}));
    rig.set(P::ParameterSpeed, 0.861328125);
    rig.set(P::ParameterLoopMode, 1.0);
    rig.seekTo(15.99f);
    rig.set(P::ParameterPlay, 1.0);
    const std::vector<Sent> sent = rig.noteOns(2);
    // [15.99, 16) first, then [0, 0.01) from frame trunc(0.5 x 511).
    EXPECT_EQ(sent, (std::vector<Sent>{{0, 122, 70}, {0, 255, 71}, {0, 388, 72}, {1, 10, 73}}));
    EXPECT_NEAR(rig.record().ppqPos, 0.01, 1e-6);
    // The counter went back to 0 at the wrap, so the second block's record starts at sample 0 and
    // the counter stands at 512 once that block is done.
    EXPECT_DOUBLE_EQ(rig.record().samplePos, 0.0);
    EXPECT_DOUBLE_EQ(rig.player->getSampleCounter(), 512.0);
}

TEST(MIDIFilePlayer, ALoopEndExactlyAtTheWindowEndWrapsOnlyInTheNextBlock)
{
    PlayerRig rig(44100, 512, "com.zentor.MIDIFilePlayer_1", true);
    rig.choose(rig.add("edge", 1, 30720, {{0, 7680, noteOnRow(71)}}));
    rig.bench.follow(rig.bench.scriptedSource());
    rig.set(P::ParameterPlay, 1.0);
    const double span = 120.0 / 60.0 * rig.bench.dsp().blockSeconds;
    // The loop end is placed exactly one block after 15.5. The second record then stands on the
    // loop end itself, which the player reads as the loop start, 8.0, where tick 7680 lies.
    const double end = 15.5 + span;
    rig.bench.scriptedSource().setScript(
        [end](uint64_t stamp, TimePosition& t)
        {
            t.playing = 1;
            t.looping = 1;
            t.tempo = 120.0;
            t.cycleStartPos = 8.0;
            t.cycleEndPos = end;
            t.barStartPos = 12.0;
            t.ppqPos = stamp == 0 ? 15.5 : end;
        });
    EXPECT_TRUE(rig.noteOns(1).empty()) << "P + B equal to the loop end is no wrap";
    EXPECT_EQ(rig.noteOns(1), (std::vector<Sent>{{0, 0, 71}}));
}

TEST(MIDIFilePlayer, FollowingALoopingTransportEndsNotesAndWrapsAtTheLoopEnd)
{
    PlayerRig rig(44100, 512, "com.zentor.MIDIFilePlayer_1", true);
    const double span = 120.0 / 60.0 * 512.0 / 44100.0;
    // 8 + 4/960 after the wrap; 16 + 4/960 lies past the loop end.
    rig.choose(rig.add("follow32", 1, 30720,
                       {{0, 14400, noteOnRow(64)}, {0, 7684, noteOnRow(65)}, {0, 15364, noteOnRow(66)}}));
    rig.bench.follow(rig.bench.scriptedSource());
    rig.set(P::ParameterPlay, 1.0);
    rig.bench.scriptedSource().setScript(
        [span](uint64_t stamp, TimePosition& t)
        {
            t.playing = 1;
            t.looping = 1;
            t.tempo = 120.0;
            t.cycleStartPos = 8.0;
            t.cycleEndPos = 16.0;
            t.barStartPos = 12.0;
            // The second block begins half a window before the loop end, so half of it plays up to
            // 16 and the other half from 8.
            t.ppqPos = stamp == 0 ? 15.0 : 16.0 - span / 2.0;
        });
    std::vector<MIDIEvent> first = rig.cycle();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].data1, 64);
    EXPECT_EQ(first[0].frame, 0);
    const std::vector<MIDIEvent> wrap = rig.cycle();
    ASSERT_EQ(wrap.size(), 2u);
    // The note held at the wrap ends at C = trunc(0.5 x 511), then 8 + d
    // goes out at C + trunc(d / B x 511).
    EXPECT_EQ(std::make_tuple(wrap[0].status, wrap[0].data1, wrap[0].data2, wrap[0].frame),
              std::make_tuple(uint8_t(0x90), uint8_t(64), uint8_t(0), 255));
    // Tick 7684 is 0.004167 after 8.0: 255 + trunc(0.1794 x 511) = 346.
    EXPECT_EQ(std::make_tuple(wrap[1].data1, wrap[1].frame), std::make_tuple(uint8_t(65), 346));
}

TEST(MIDIFilePlayer, AFollowingPlayerPlaysTheRecordOfTheSameCycleWhicheverSourceCameFirst)
{
    for (const bool sourceFirst : {true, false})
    {
        SCOPED_TRACE(sourceFirst ? "source registered first" : "player registered first");
        // With false the source is first made by followSteadyTransport, after the player, so the
        // two cases register them in opposite order.
        PlayerRig rig(48000, 512, "com.zentor.MIDIFilePlayer_1", sourceFirst);
        // A window is 8 ticks: tick 12 lies halfway through block 1, tick
        // 44 halfway through block 5.
        rig.choose(rig.add("order", 1, 1500, {{0, 12, noteOnRow(60)}, {0, 44, noteOnRow(61)}}, 375));
        rig.followSteadyTransport();
        rig.set(P::ParameterPlay, 1.0);
        // A player that took the record of the cycle before would send both notes one block late.
        EXPECT_EQ(rig.noteOns(6), (std::vector<Sent>{{1, 255, 60}, {5, 255, 61}}));
    }
}

TEST(MIDIFilePlayer, AFollowingPlayerTakesTheWindowOfEachRecordWhereverTheSourceMoves)
{
    using Out = std::tuple<int, int, int, int>; // block, frame, note, velocity
    // A window is 8 ticks, so tick 2 goes out at trunc(0.25 x 511) = 127. In the second case the
    // windows start at ticks 0, 16 and 40, so tick 12 lies in none of them. In the third the last
    // window starts 3 ticks before the loop end, and the held note ends at trunc(0.375 x 511) =
    // 191.
    struct Case
    {
        const char* what;
        std::vector<TrackRecord> records;
        std::vector<int> startTicks; // the source's position, block by block
        bool looping;                // over the first quarter note
        std::vector<Out> expected;
    } cases[] = {
        {"back to a window already played",
         {{0, 2, noteOnRow(60)}},
         {0, 8, 0},
         false,
         {{0, 127, 60, 100}, {2, 127, 60, 100}}},
        {"a jump takes its own window only",
         {{0, 2, noteOnRow(60)}, {0, 12, noteOnRow(61)}, {0, 20, noteOnRow(62)}},
         {0, 16, 40},
         false,
         {{0, 127, 60, 100}, {1, 255, 62, 100}}},
        {"a wrap with nothing after it still ends the held note",
         {{0, 6, noteOnRow(60)}},
         {0, 8, 372},
         true,
         {{0, 383, 60, 100}, {2, 191, 60, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // 375 ticks a quarter note: a window is 8 ticks.
        PlayerRig rig(48000, 512, "com.zentor.MIDIFilePlayer_1", true);
        rig.choose(rig.add("moves", 1, 3000, c.records, 375));
        rig.bench.follow(rig.bench.scriptedSource());
        rig.set(P::ParameterPlay, 1.0);
        const std::vector<int> ticks = c.startTicks;
        const bool looping = c.looping;
        // The stamp divided by 512 is the block number. Past the end of the list the last position
        // repeats, so the index stays in range.
        rig.bench.scriptedSource().setScript(
            [ticks, looping](uint64_t stamp, TimePosition& t)
            {
                t.playing = 1;
                t.tempo = 120.0;
                t.looping = looping ? 1 : 0;
                t.cycleStartPos = 0.0;
                t.cycleEndPos = 1.0;
                t.ppqPos = ticks[std::min<size_t>(stamp / 512, ticks.size() - 1)] / 375.0;
            });
        std::vector<Out> sent;
        for (int b = 0; b < int(ticks.size()); ++b)
            for (const MIDIEvent& event : rig.cycle())
                sent.emplace_back(b, event.frame, event.data1, event.data2);
        EXPECT_EQ(sent, c.expected);
    }
}

// Most following blocks hold nothing and change nothing; one that looks
// alike still takes what changed since the last.
TEST(MIDIFilePlayer, AFollowingBlockAfterAnEmptyOneTakesATempoChangeAndASeek)
{
    using Out = std::tuple<int, int, int, int>; // block, frame, note, velocity
    // In the first case block 1 covers 16 ticks, so tick 20 is 12 ticks in: trunc(0.75 x 511) =
    // 383. In the second no event of the file lies in block 1, which covers ticks 8 to 16, so the
    // release alone comes out there.
    struct Case
    {
        const char* what;
        std::vector<double> tempos; // the source's, block by block
        std::vector<int> startTicks;
        bool seekAfterFirstBlock;
        std::vector<Out> expected;
    } cases[] = {
        // Block 1 spans ticks 8 to 24 at the doubled tempo, not 8 to 16.
        {"a doubled tempo widens the window",
         {120.0, 240.0, 240.0},
         {0, 8, 24},
         false,
         {{0, 127, 60, 100}, {1, 383, 61, 100}}},
        {"a seek ends the held note",
         {120.0, 120.0, 120.0},
         {0, 8, 16},
         true,
         {{0, 127, 60, 100}, {1, 0, 60, 0}, {2, 255, 61, 100}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // 375 ticks a quarter note: a window is 8 ticks at 120 bpm.
        PlayerRig rig(48000, 512, "com.zentor.MIDIFilePlayer_1", true);
        rig.choose(rig.add("quiet", 1, 3000, {{0, 2, noteOnRow(60)}, {0, 20, noteOnRow(61)}}, 375));
        rig.bench.follow(rig.bench.scriptedSource());
        rig.set(P::ParameterPlay, 1.0);
        const std::vector<double> tempos = c.tempos;
        const std::vector<int> ticks = c.startTicks;
        rig.bench.scriptedSource().setScript(
            [tempos, ticks](uint64_t stamp, TimePosition& t)
            {
                const size_t block = std::min<size_t>(stamp / 512, tempos.size() - 1);
                t.playing = 1;
                t.tempo = tempos[block];
                t.ppqPos = ticks[block] / 375.0;
            });
        std::vector<Out> sent;
        for (int b = 0; b < int(tempos.size()); ++b)
        {
            // The seek falls between two blocks of a following player. It ends the held note, but
            // the windows still come from the source: block 2 starts at tick 16 and finds tick 20
            // at frame 255.
            if (b == 1 && c.seekAfterFirstBlock)
                rig.seekTo(0.0f);
            for (const MIDIEvent& event : rig.cycle())
                sent.emplace_back(b, event.frame, event.data1, event.data2);
        }
        EXPECT_EQ(sent, c.expected);
    }
}

TEST(MIDIFilePlayer, AFollowingPlayerThatProcessDoesNotReachKeepsFollowingTheTransport)
{
    for (const bool muted : {true, false})
    {
        SCOPED_TRACE(muted ? "muted" : "pulled by nobody");
        PlayerRig rig(48000, 512, "com.zentor.MIDIFilePlayer_1", true);
        // A window is 8 ticks; a note halfway through blocks 1 and 3.
        rig.choose(rig.add("muted", 1, 1500, {{0, 12, noteOnRow(60)}, {0, 28, noteOnRow(61)}}, 375));
        rig.followSteadyTransport();
        rig.set(P::ParameterFollowTransport, 1.0);
        if (muted)
        {
            // The muted player still takes part in the bench's cycles but sends no note, although
            // tick 12 lies in the second block.
            rig.player->setMode(ProcessingModeMute, false);
            EXPECT_EQ(rig.noteOns(2), std::vector<Sent>{});
        }
        else
            for (uint64_t stamp : {0, 512})
            {
                // Only the sync pass runs for the two blocks, at stamps 0 and 512; process is not
                // called, as for a player no output pulls.
                rig.bench.scriptedSource().setStamp(stamp);
                RealtimeSection section;
                rig.bench.context().syncSources.updateSources();
            }
        EXPECT_TRUE(rig.player->isPlaying()) << "the transport's play state";
        // Two blocks in, where the second began: 120 bpm for one block.
        EXPECT_DOUBLE_EQ(rig.player->getPosition(), 120.0 / 60.0 * 512.0 / 48000.0) << "the panel's position";
        if (!muted)
            continue;
        rig.player->setMode(ProcessingModeProcess, false);
        // Blocks 2 and 3 of the transport follow, counted 0 and 1 here. Tick 28 lies halfway
        // through block 3, and the note passed over while muted is not made up for.
        EXPECT_EQ(rig.noteOns(2), (std::vector<Sent>{{1, 255, 61}}));
    }
}

// A block that process played leaves the next pass nothing to do only while
// process goes on reaching the player.
TEST(MIDIFilePlayer, AFollowingPlayerThatProcessStopsReachingFollowsFromTheNextBlockOn)
{
    // Block 0 is played by process in each row, then the row's mode takes over for two more
    // blocks. When nobody pulls, the first pass leaves the position at block 0, where process
    // played last; the second finds that the pull did not come and follows the record to block 2.
    struct Row
    {
        const char* name;
        int32_t mode;
        bool fades;
        bool pulled;
        // Where the panel sees the player after blocks 1 and 2, in blocks:
        // a pass cannot know that the pull after it will not come.
        int shown[2];
    };
    const Row rows[] = {
        {"pulled in process mode", ProcessingModeProcess, false, true, {1, 2}},
        {"pulled by nobody", ProcessingModeProcess, false, false, {0, 2}},
        {"muted", ProcessingModeMute, false, true, {1, 2}},
        {"muted with a fade", ProcessingModeMute, true, true, {1, 2}},
        {"bypassed", ProcessingModeBypass, false, true, {1, 2}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        PlayerRig rig(48000, 512, "com.zentor.MIDIFilePlayer_1", true);
        rig.choose(rig.add("reach", 1, 1500, {{0, 12, noteOnRow(60)}}, 375));
        rig.followSteadyTransport();
        rig.set(P::ParameterFollowTransport, 1.0);
        rig.bench.runCycles(1);
        ASSERT_DOUBLE_EQ(rig.player->getPosition(), 0.0) << "block 0, played by process";
        rig.player->setUseFades(row.fades);
        rig.player->setMode(row.mode, false);
        const double span = 120.0 / 60.0 * 512.0 / 48000.0;
        for (int block = 1; block <= 2; ++block)
        {
            if (row.pulled)
                rig.bench.runCycles(1);
            else
            {
                rig.bench.scriptedSource().setStamp(uint64_t(block) * 512);
                RealtimeSection section;
                rig.bench.context().syncSources.updateSources();
            }
            EXPECT_DOUBLE_EQ(rig.player->getPosition(), row.shown[block - 1] * span) << "block " << block;
        }
    }
}

TEST(MIDIFilePlayer, ABlockThatNoSyncPassReachedSendsNothingAndTheFileGoesOnAfterIt)
{
    PlayerRig rig(48000, 512);
    // A window is 8 ticks: a note at the start of blocks 0 and 1.
    rig.choose(rig.add("missed", 1, 1500, {{0, 0, noteOnRow(60)}, {0, 8, noteOnRow(61)}}, 375));
    rig.set(P::ParameterPlay, 1.0);
    EXPECT_EQ(rig.noteOns(1), (std::vector<Sent>{{0, 0, 60}}));
    // cycleEvents clears the outputs before its block; here the test does it itself, so a note
    // found below can only come from this pull.
    rig.bench.clearOutputs();
    rig.bench.run(1); // pulled without the sync pass
    EXPECT_TRUE(rig.bench.midiOutput(0).empty()) << "the last block's events go out once";
    // The position did not move in the missed block, so tick 8 opens the next one that has a sync
    // pass.
    EXPECT_EQ(rig.noteOns(1), (std::vector<Sent>{{0, 0, 61}}));
}

TEST(MIDIFilePlayer, FollowingTheTransportStateSetsPlayWithoutEndingNotes)
{
    PlayerRig rig(48000, 512, "com.zentor.MIDIFilePlayer_1", true);
    rig.choose(rig.add("state", 1, 3840, {{0, 0, noteOnRow(60)}}));
    rig.bench.follow(rig.bench.scriptedSource());
    rig.set(P::ParameterFollowTransport, 1.0);
    bool sourcePlays = true;
    rig.bench.scriptedSource().setScript(
        [&sourcePlays](uint64_t stamp, TimePosition& t)
        {
            t.playing = sourcePlays ? 1 : 0;
            t.tempo = 120.0;
            t.ppqPos = double(stamp) / 512.0 / 32.0;
        });
    rig.set(P::ParameterLoopMode, 1.0);
    EXPECT_EQ(rig.cycle().size(), 1u);
    EXPECT_TRUE(rig.player->isPlaying());
    // isPlaying changed in the cycle itself; the Play parameter is written when the commands are
    // delivered.
    rig.bench.deliverCommands();
    EXPECT_TRUE(rig.playParameter());
    Parameter* loopMode = rig.player->getParameter(P::ParameterLoopMode);
    bool loopOn = true;
    loopMode->getValue(loopOn);
    EXPECT_FALSE(loopOn) << "Loop Mode is cleared while following";
    EXPECT_FALSE(loopMode->isEnabled());
    // The note from the first block is still held at this stop. A followed stop leaves it
    // sounding, where the end of the file in the player's own play would release it.
    sourcePlays = false;
    EXPECT_TRUE(rig.cycle().empty()) << "a followed stop sends no note-offs";
    EXPECT_FALSE(rig.player->isPlaying());
    rig.bench.deliverCommands();
    EXPECT_FALSE(rig.playParameter());
}

TEST(MIDIFilePlayer, TheEndOfTheFileStopsAnnouncesAndRewindsWhenAsked)
{
    for (const bool reset : {false, true})
    {
        SCOPED_TRACE(reset ? "reset at end" : "stays at the end");
        PlayerRig rig(48000, 512);
        // The file is 1500 ticks, 187.5 windows of 8. Block 187 crosses the end, and block 188
        // starts at tick 1504, past it, and stops the play; counted from 0 that makes 189 blocks.
        // The note at tick 1400 has no end in the file, so the stop has one to release.
        rig.choose(rig.add("bar", 1, 1500, {{0, 1400, noteOnRow(60)}}, 375));
        rig.set(P::ParameterResetAtEnd, reset ? 1.0 : 0.0);
        rig.set(P::ParameterPlay, 1.0);
        std::vector<MIDIEvent> last;
        int blocks = 0;
        while (rig.player->isPlaying() && blocks < 200)
        {
            last = rig.cycle();
            ++blocks;
        }
        ASSERT_FALSE(rig.player->isPlaying());
        // Block 188 starts past 4.0, in no bar.
        EXPECT_EQ(blocks, 189);
        ASSERT_EQ(last.size(), 1u);
        EXPECT_EQ(std::make_tuple(last[0].status, last[0].data1, last[0].data2, last[0].frame),
                  std::make_tuple(uint8_t(0x90), uint8_t(60), uint8_t(0), 0));
        EXPECT_EQ(rig.record().playing, 0);
        EXPECT_EQ(rig.record().changed, 1);
        // The record of the stop shows the file's end and not the 4.0107 where block 188 would
        // have begun.
        EXPECT_DOUBLE_EQ(rig.record().ppqPos, 4.0);
        EXPECT_TRUE(rig.playParameter()) << "written on the GUI thread";
        EXPECT_EQ(rig.bench.deliverCommands(), 1u);
        EXPECT_FALSE(rig.playParameter());
        EXPECT_DOUBLE_EQ(rig.player->getPosition(), reset ? 0.0 : 4.0);

        // From 4.0 a new start is at the end at once; from 0 it goes on. No note comes in either
        // case, as the only one is at tick 1400.
        rig.set(P::ParameterPlay, 1.0);
        const std::vector<Sent> again = rig.noteOns(1);
        EXPECT_EQ(rig.player->isPlaying(), reset) << "without the reset a new start stops at once";
        EXPECT_TRUE(again.empty());
    }
}

TEST(MIDIFilePlayer, PositionSetTakesQuarterNotesOrMusicalTimeInsideTheFile)
{
    PlayerRig rig(48000, 512, "com.zentor.MIDIFilePlayer_1", true);
    rig.choose(rig.add("seek16", 1, 15360, {}));
    // Bars and beats count from 1 and a beat has 120 ticks: 3.2.60 is 8 + 1 + 0.5 = 9.5. Positions
    // run from 0 up to but not including 16, so 16.0 is refused, as are -1.0, a fifth beat in 4/4
    // and tick 120.
    struct
    {
        OSCArgument argument;
        double expected;
    } cases[] = {
        {OSCArgument::fromString("3.2.60"), 9.5},  {OSCArgument::fromFloat(-1.0f), 1.0},
        {OSCArgument::fromFloat(16.0f), 1.0},      {OSCArgument::fromString("1.5.0"), 1.0},
        {OSCArgument::fromString("1.1.120"), 1.0}, {OSCArgument::fromFloat(15.5f), 15.5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.argument.kind == OSCArgument::String ? c.argument.text
                                                            : std::to_string(c.argument.floatValue));
        // A refused value leaves the position alone, so the expected 1.0 is what this seek set.
        rig.seekTo(1.0f);
        rig.osc("position_set", c.argument);
        EXPECT_DOUBLE_EQ(rig.player->getPosition(), c.expected);
    }

    rig.seekTo(1.0f);
    // midifile_seek takes a fraction of the file: 0.5 x 16 = 8.0.
    rig.osc("midifile_seek", OSCArgument::fromFloat(0.5f));
    EXPECT_DOUBLE_EQ(rig.player->getPosition(), 8.0);
    rig.bench.follow(rig.bench.scriptedSource());
    rig.cycle();
    rig.osc("midifile_seek", OSCArgument::fromFloat(0.25f));
    EXPECT_DOUBLE_EQ(rig.player->getPosition(), 8.0) << "ignored while following";
    rig.osc("position_set", OSCArgument::fromFloat(2.0f));
    EXPECT_DOUBLE_EQ(rig.player->getPosition(), 2.0) << "position_set does not look at following";
}

TEST(MIDIFilePlayer, EachTrackHasItsOutputOrAllGoMerged)
{
    // Listed out of track order; the writer sorts them. All three notes fall on tick 0, so the
    // merged output shows the tracks in order.
    const std::vector<TrackRecord> records = {
        {2, 0, noteOnRow(42)}, {0, 0, noteOnRow(40)}, {1, 0, noteOnRow(41)}};
    struct
    {
        const char* type;
        // In the 32 and 64 types output k carries track k alone, and the fourth output stays empty
        // for a file of three tracks.
        std::vector<std::vector<int>> notes; // per output
    } cases[] = {
        {"com.zentor.MIDIFilePlayer_1", {{40, 41, 42}}},
        {"com.zentor.MIDIFilePlayer_32", {{40}, {41}, {42}, {}}},
        {"com.zentor.MIDIFilePlayer_64", {{40}, {41}, {42}, {}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        PlayerRig rig(48000, 512, c.type);
        rig.choose(rig.add("three", 3, 3840, records));
        rig.set(P::ParameterPlay, 1.0);
        rig.bench.runCycles(1);
        for (size_t out = 0; out < c.notes.size(); ++out)
        {
            std::vector<int> notes;
            for (const MIDIEvent& event : rig.bench.midiOutput(int(out)))
                notes.push_back(event.data1);
            EXPECT_EQ(notes, c.notes[out]) << "output " << out;
        }
    }
}

TEST(MIDIFilePlayer, AFileWithMoreTracksThanOutputsIsRefusedWithTheErrorBox)
{
    TempFolder folder;
    const std::string path = writeMIDIFile(folder.path(), "many", 33, 3840, {{32, 0, noteOnRow(60)}});
    PatchRoundTrip patch;
    auto& player = dynamic_cast<MIDIFilePlayer&>(patch.add(new MIDIFilePlayer(32)));
    // Drops whatever events adding the player left, so only those of the refused load are
    // searched.
    patch.context.takeEvents();
    EXPECT_FALSE(player.setMIDIFile(path));
    EXPECT_FALSE(player.hasFile());
    std::vector<std::string> errors;
    for (const InstanceEvent& event : patch.context.takeEvents())
        if (event.kind == InstanceEventShowError)
            errors.emplace_back(event.getText());
    EXPECT_EQ(errors, std::vector<std::string>{"MIDI file has 33 tracks and this trunel can only process the "
                                               "first 32 channel(s). Please use the Merged tracks trunel"});
    MediaPool& pool = Singleton<MediaPool>::instance();
    // The refused load holds no reference. No PoolFile owns this path, so the test takes it out of
    // the pool itself.
    EXPECT_EQ(pool.getRefCount(path), 0);
    pool.unload(path);
}

TEST(MIDIFilePlayer, ChoosingNoneLetsTheFileGoAndEndsItsNotes)
{
    PlayerRig rig(48000, 512);
    const std::string name = rig.add("held", 1, 3840, {{0, 0, noteOnRow(60)}});
    rig.choose(name);
    EXPECT_EQ(rig.files.back()->references(), 1);
    rig.set(P::ParameterPlay, 1.0);
    EXPECT_EQ(rig.cycle().size(), 1u);
    rig.choose("        None");
    EXPECT_FALSE(rig.player->hasFile());
    // The count falls in the call that makes the choice, before another block runs. The player
    // keeps track of the note on its own, so the next block can still end it without the file.
    EXPECT_EQ(rig.files.back()->references(), 0);
    const std::vector<MIDIEvent> release = rig.cycle();
    ASSERT_EQ(release.size(), 1u);
    EXPECT_EQ(std::make_tuple(release[0].data1, release[0].data2), std::make_tuple(uint8_t(60), uint8_t(0)));
    EXPECT_TRUE(rig.cycle().empty());
}

TEST(MIDIFilePlayer, ThePanelSeesInfoPositionAndPlayState)
{
    PlayerRig rig(48000, 512);
    EXPECT_EQ(rig.player->getInfoText(), "no info yet");
    EXPECT_FALSE(rig.player->hasFile());
    EXPECT_DOUBLE_EQ(rig.player->getPlayFraction(), 0.0);
    rig.choose(rig.add("info", 2, 15360, {tempoAt(0, 500000), {1, 0, noteOnRow(60)}}));
    EXPECT_TRUE(rig.player->hasFile());
    // The length shown is 15360 ticks / 960 = 16 quarter notes, and the tempo comes from the
    // record of 500000 microseconds.
    EXPECT_EQ(rig.player->getInfoText(), "trks:2 bpm:120.00 4/4 ppq:0.00/16.00");
    // No cycle runs in this test, so the seek, the start and Home each show as soon as the call
    // returns.
    rig.player->seekNormalized(0.25);
    EXPECT_DOUBLE_EQ(rig.player->getPlayFraction(), 0.25);
    EXPECT_FALSE(rig.player->isPlaying());
    rig.set(P::ParameterPlay, 1.0);
    EXPECT_TRUE(rig.player->isPlaying());
    rig.set(P::ParameterHome, 1.0);
    EXPECT_DOUBLE_EQ(rig.player->getPlayFraction(), 0.0);
    bool home = true;
    rig.player->getParameter(P::ParameterHome)->getValue(home);
    EXPECT_FALSE(home) << "Home is a trigger";
}

TEST(MIDIFilePlayer, APlayChangeOnTheProcessingThreadNeverWaitsForTheFileLock)
{
    PlayerRig rig(48000, 512);
    rig.choose(rig.add("locked", 1, 3840, {{0, 0, noteOnRow(60)}}));
    {
        // A held lock plays the part of a file change in progress.
        HeldLock held(rig.player->getFileLock());
        {
            // The play change is made as the processing thread would make it, and it goes through
            // although the lock is taken.
            RealtimeSection section;
            Parameter* play = rig.player->getParameter(P::ParameterPlay);
            play->setValue(true);
            rig.player->parameterUpdate(P::ParameterPlay, play);
        }
        EXPECT_TRUE(rig.player->isPlaying());
        EXPECT_TRUE(rig.cycle().empty()) << "a busy lock gives up the block";
        // The block given up does not move the position, so the note at tick 0 is still ahead when
        // the lock is free.
        EXPECT_DOUBLE_EQ(rig.player->getPosition(), 0.0);
    }
    EXPECT_EQ(rig.cycle().size(), 1u) << "the next block plays the window it missed";
    EXPECT_TRUE(rig.bench.realtimeGuard().counts().clean()) << rig.bench.realtimeGuard().describe();
}

TEST(MIDIFilePlayer, AReopenedPatchFindsItsFileByPoolName)
{
    TempFolder folder;
    PoolFile file(writeMIDIFile(folder.path(), "saved", 2, 15360, {{1, 0, noteOnRow(60)}}));
    PatchRoundTrip patch;
    Trunel& player = patch.add(new MIDIFilePlayer(1));
    Parameter* choice = player.getParameter(P::ParameterFile);
    choice->setValue(file.name());
    player.fireParameterUpdate(choice, true);
    ASSERT_TRUE(dynamic_cast<MIDIFilePlayer&>(player).hasFile());
    auto* reopened = dynamic_cast<MIDIFilePlayer*>(patch.reopen());
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(reopened->hasFile());
    // The file has no tempo or meter record, so 120 bpm and 4/4 are the defaults of the format.
    EXPECT_EQ(reopened->getInfoText(), "trks:2 bpm:120.00 4/4 ppq:0.00/16.00");
}

// Loading the file stops the play and shows the tempo at the speed: both
// after the saved values are in.
TEST(MIDIFilePlayer, AReopenedPatchPlaysAndShowsItsTempoAtItsSavedSpeed)
{
    TempFolder folder;
    PoolFile file(writeMIDIFile(folder.path(), "fast", 2, 15360, {{1, 0, noteOnRow(60)}}));
    PatchRoundTrip patch;
    Trunel& player = patch.add(new MIDIFilePlayer(1));
    // Play comes last because loading a file stops the play. In this order the first player is
    // left playing at speed 2 when the patch is reopened.
    const std::pair<int32_t, std::string> saved[] = {
        {P::ParameterFile, file.name()}, {P::ParameterSpeed, "2"}, {P::ParameterPlay, "1"}};
    for (const auto& [id, text] : saved)
    {
        Parameter* parameter = player.getParameter(id);
        parameter->setValue(text);
        player.fireParameterUpdate(parameter, true);
    }
    auto* reopened = dynamic_cast<MIDIFilePlayer*>(patch.reopen());
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(reopened->isPlaying());
    EXPECT_EQ(reopened->getInfoText(), "trks:2 bpm:240.00 4/4 ppq:0.00/16.00");
}

// What the module asks of its panel, each case from a fresh player whose
// pending requests were taken first.
TEST(MIDIFilePlayer, PanelRequestsFollowFilesRewindsAndHome)
{
    // Each case gives the requests expected after its steps: file is 1 for a loaded file, 0 for
    // none and kNone when nothing was asked; the two flags stand for a rewind at the end of the
    // file and for a position moved by Home.
    struct Case
    {
        const char* name;
        std::function<void(PlayerRig&)> steps;
        int file;
        bool rewound;
        bool position;
    };
    const std::vector<Case> cases = {
        {"nothing", [](PlayerRig&) {}, PendingState::kNone, false, false},
        {"a chosen file", [](PlayerRig& r) { r.choose(r.add("one", 1, 1500, {}, 375)); }, 1, false, false},
        {"None after a file",
         [](PlayerRig& r)
         {
             r.choose(r.add("one", 1, 1500, {}, 375));
             r.choose("        None");
         },
         0, false, false},
        {"a file that does not load",
         [](PlayerRig& r)
         {
             r.choose(r.add("one", 1, 1500, {}, 375));
             // The load fails, and the panel is asked to show no file although one was chosen
             // before.
             r.player->setMIDIFile(r.folder.path() + "/missing.mid");
             r.bench.context().takeErrors();
         },
         0, false, false},
        {"Home moves the position",
         [](PlayerRig& r)
         {
             r.choose(r.add("one", 1, 1500, {}, 375));
             // The request from choosing the file is taken here, so what remains comes from Home
             // alone.
             r.player->panelFileRequest().take();
             r.set(P::ParameterHome, 1.0);
         },
         PendingState::kNone, false, true},
        {"the end with the reset rewinds",
         [](PlayerRig& r)
         {
             r.choose(r.add("bar", 1, 1500, {{0, 1400, noteOnRow(60)}}, 375));
             r.player->panelFileRequest().take();
             r.set(P::ParameterResetAtEnd, 1.0);
             r.set(P::ParameterPlay, 1.0);
             // The file ends in block 188, so 200 cycles are enough; the loop leaves as soon as
             // play has stopped.
             for (int b = 0; b < 200 && r.player->isPlaying(); ++b)
                 r.cycle();
         },
         PendingState::kNone, true, false},
        {"the end without the reset does not",
         [](PlayerRig& r)
         {
             r.choose(r.add("bar", 1, 1500, {{0, 1400, noteOnRow(60)}}, 375));
             r.player->panelFileRequest().take();
             r.set(P::ParameterPlay, 1.0);
             for (int b = 0; b < 200 && r.player->isPlaying(); ++b)
                 r.cycle();
         },
         PendingState::kNone, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlayerRig rig(48000, 512);
        rig.player->panelFileRequest().take();
        c.steps(rig);
        EXPECT_EQ(rig.player->panelFileRequest().take(), c.file);
        EXPECT_EQ(rig.player->panelRewoundRequest().take(), c.rewound);
        EXPECT_EQ(rig.player->panelPositionRequest().take(), c.position);
        EXPECT_EQ(rig.player->panelFileRequest().take(), PendingState::kNone) << "taken once";
        EXPECT_FALSE(rig.player->panelRewoundRequest().take());
    }
}

// The rewind is stored on the processing thread while the GUI thread takes
// the requests, as panels that open and close do.
TEST(MIDIFilePlayer, PanelRequestsFromTheProcessingThreadWhilePanelsComeAndGo)
{
    PlayerRig rig(48000, 512);
    MIDIFilePlayer& player = *rig.player;
    std::atomic<bool> done{false};
    std::thread processing(
        [&]
        {
            // Each round stores into all three requests while the other thread takes them. The
            // file state alternates between 0 and 1.
            for (int i = 0; i < 100000; ++i)
            {
                player.panelRewoundRequest().raise();
                player.panelFileRequest().request(i & 1);
                player.panelPositionRequest().raise();
            }
            done.store(true);
        });
    int opened = 0;
    int rewinds = 0;
    // Both conditions count: the takes go on until the thread is done, and at least 1000 are made
    // even if it finishes early.
    while (!done.load() || opened < 1000)
    {
        const int state = player.panelFileRequest().take();
        // The thread stores 0 or 1, and an empty request gives kNone, so nothing outside that
        // range may come out.
        EXPECT_TRUE(state >= PendingState::kNone && state <= 1);
        rewinds += player.panelRewoundRequest().take() ? 1 : 0;
        player.panelPositionRequest().take();
        ++opened;
    }
    processing.join();
    // Several raises between two takes count as one, so the number taken can be smaller than the
    // number raised but not larger.
    EXPECT_LE(rewinds, 100000);
}

} // namespace
} // namespace zentor::test
