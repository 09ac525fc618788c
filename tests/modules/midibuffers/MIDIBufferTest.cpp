// The looping MIDI recorders on the bench: loop points, the run across the
// loop end, capture, speed, held notes and the busy lock. At 48 kHz with
// blocks of 256 frames unless a test says otherwise.

#include "foundation/MIDIEvent.h"
#include "foundation/TimePosition.h"
#include "modules/midibuffers/EventsSeen.h"
#include "modules/midibuffers/MIDILoopBuffers.h"
#include "support/LogCapture.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

using Base = MIDILoopBufferBase;

struct BufferRig
{
    explicit BufferRig(int sampleRate = 48000, int blockSize = 256) : bench(sampleRate, blockSize)
    {
        buffer = &dynamic_cast<MIDIBuffer&>(bench.create("com.zentor.MIDIBuffer"));
    }
    void setMode(int mode) { bench.setParameter(Base::ParameterBufferMode, mode); }
    ModuleBench bench;
    MIDIBuffer* buffer = nullptr;
};

TEST(MIDIBuffer, LoopPointsComeFromTheLengthAndThePercentsEitherWayRound)
{
    const struct
    {
        double milliseconds, in, out;
        int sampleRate;
        int64_t frames, start, end;
    } cases[] = {
        {1500, 0, 100, 48000, 72000, 0, 72000},
        {2000, 20, 80, 48000, 96000, 19200, 76800},
        {2000, 80, 20, 48000, 96000, 19200, 76800},
        {10.9, 50, 50, 44100, 441, 220, 220}, // whole milliseconds; an empty loop
    };
    for (const auto& c : cases)
    {
        BufferRig rig(c.sampleRate);
        rig.bench.setParameter(Base::ParameterBufferLength, c.milliseconds);
        rig.bench.setParameter(Base::ParameterLoopIn, c.in);
        rig.bench.setParameter(Base::ParameterLoopOut, c.out);
        EXPECT_EQ(rig.buffer->lengthFrames(), c.frames) << c.milliseconds;
        EXPECT_EQ(rig.buffer->loopStartFrame(), c.start) << c.in << " " << c.out;
        EXPECT_EQ(rig.buffer->loopEndFrame(), c.end) << c.in << " " << c.out;
    }
}

TEST(MIDIBuffer, CaptureSendsEachEventTwiceAndBypassOnce)
{
    for (int mode : {Base::ModeCapture, Base::ModeBypass})
    {
        BufferRig rig;
        rig.setMode(mode);
        rig.bench.addMIDIInput(0, 100, noteOn(60));
        rig.bench.run(2);
        std::vector<Seen> expected(mode == Base::ModeCapture ? 2 : 1, Seen{0x90, 60, 100, 100});
        EXPECT_EQ(seen(rig.bench.midiOutput(0)), expected) << mode;
        EXPECT_EQ(rig.buffer->recordedCount(), mode == Base::ModeCapture ? 1u : 0u);
    }
}

TEST(MIDIBuffer, ABlockAcrossTheLoopEndPlaysToItEndsHeldNotesThereAndGoesOnFromTheStart)
{
    BufferRig rig;
    rig.bench.setParameter(Base::ParameterBufferLength, 10); // 480 frames
    rig.setMode(Base::ModeCapture);
    rig.bench.addMIDIInput(0, 10, noteOn(60));
    rig.bench.addMIDIInput(0, 470, noteOn(62));
    rig.bench.run(2);
    rig.setMode(Base::ModePlayback); // from the loop start at frame 512
    rig.bench.clearOutputs();
    rig.bench.run(4);
    const std::vector<Seen> expected = {
        {0x90, 60, 100, 522}, {0x90, 62, 100, 982},  {0x90, 60, 0, 992},
        {0x90, 62, 0, 992},   {0x90, 60, 100, 1002}, {0x90, 62, 100, 1462},
        {0x90, 60, 0, 1472},  {0x90, 62, 0, 1472},   {0x90, 60, 100, 1482},
    };
    EXPECT_EQ(seen(rig.bench.midiOutput(0)), expected);
}

TEST(MIDIBuffer, AtSpeedTwoAnEventReplaysAtHalfItsDistanceFromTheLoopStart)
{
    BufferRig rig;
    rig.setMode(Base::ModeCapture);
    rig.bench.addMIDIInput(0, 1000, control(7, 1));
    rig.bench.run(4); // recorded at 1000
    rig.bench.setParameter(MIDIBuffer::ParameterSpeed, 2.0);
    rig.setMode(Base::ModePlayback); // restarts at frame 1024
    rig.bench.clearOutputs();
    rig.bench.run(4);
    EXPECT_EQ(seen(rig.bench.midiOutput(0)), (std::vector<Seen>{{0xB0, 7, 1, 1024 + 500}}));
}

TEST(MIDIBuffer, ALoopShrunkBehindThePositionRestartsWithNoteEndsAtFrameZero)
{
    BufferRig rig;
    rig.setMode(Base::ModeCapture);
    rig.bench.addMIDIInput(0, 100, noteOn(60, 90, 3));
    rig.bench.run(4);                                    // the position is 1024, the note is held
    rig.bench.setParameter(Base::ParameterLoopOut, 1.0); // loop end 960
    rig.bench.clearOutputs();
    rig.bench.run(1);
    EXPECT_EQ(seen(rig.bench.midiOutput(0)), (std::vector<Seen>{{0x93, 60, 0, 1024}, {0x93, 60, 90, 1124}}));
}

TEST(MIDIBuffer, HeldNotesEndOnTheirOwnChannelsAtAWrapAndAtAClear)
{
    for (bool clear : {false, true})
    {
        BufferRig rig;
        rig.bench.setParameter(Base::ParameterBufferLength, 10); // 480 frames
        rig.setMode(Base::ModeCapture);
        for (uint8_t channel : {0, 4, 15})
            rig.bench.addMIDIInput(0, 10, noteOn(60, 100, channel));
        rig.bench.run(1);
        rig.bench.clearOutputs();
        if (clear)
            rig.bench.setParameter(Base::ParameterClearBuffer, 1.0);
        rig.bench.run(1); // block 256..512 crosses the loop end at 480
        const int64_t at = clear ? 256 : 480;
        std::vector<Seen> expected = {{0x90, 60, 0, at}, {0x94, 60, 0, at}, {0x9F, 60, 0, at}};
        if (!clear) // the loop goes on from its start at the wrap
            expected.insert(expected.end(),
                            {{0x90, 60, 100, 490}, {0x94, 60, 100, 490}, {0x9F, 60, 100, 490}});
        EXPECT_EQ(seen(rig.bench.midiOutput(0)), expected) << (clear ? "clear" : "wrap");
        if (clear)
        {
            EXPECT_EQ(rig.buffer->recordedCount(), 0u);
            rig.bench.idle();
            bool on = true;
            rig.buffer->getParameter(Base::ParameterClearBuffer)->getValue(on);
            EXPECT_FALSE(on) << "the button goes back to off";
        }
    }
}

TEST(MIDIBuffer, AHeldLockGivesOneSilentBlockAndThePositionStays)
{
    BufferRig rig;
    rig.setMode(Base::ModeBypass);
    rig.bench.run(1);
    rig.bench.addMIDIInput(0, 300, noteOn(60));
    {
        HeldLock held(rig.buffer->bufferLock());
        rig.bench.run(1);
    }
    EXPECT_TRUE(rig.bench.midiOutput(0).empty());
    EXPECT_EQ(rig.buffer->playPosition(), 256);
    rig.bench.addMIDIInput(0, 600, noteOn(61));
    rig.bench.run(2);
    EXPECT_EQ(seen(rig.bench.midiOutput(0)), (std::vector<Seen>{{0x90, 61, 100, 600}}));
    EXPECT_EQ(rig.buffer->playPosition(), 1024 - 256);
}

TEST(MIDIBuffer, ManyEventsInABlockAllocateNothingAndTheOverflowIsDroppedCountedAndLogged)
{
    BufferRig rig;
    rig.setMode(Base::ModeCapture);
    constexpr int kPerBlock = 500;
    // Every block is watched, the first burst too: the engine's lists hold
    // their room from the start.
    for (int i = 0; i < kPerBlock; ++i)
        rig.bench.addMIDIInput(0, uint64_t(i % 256), control(1, uint8_t(i % 128)));
    rig.bench.run(1);
    const size_t room = rig.buffer->recordedRoom();
    const int blocks = int(room / kPerBlock) + 2;
    for (int b = 1; b <= blocks; ++b)
        for (int i = 0; i < kPerBlock; ++i)
            rig.bench.addMIDIInput(0, uint64_t(b * 256 + i % 256), control(1, uint8_t(i % 128)));
    rig.bench.run(blocks);
    EXPECT_TRUE(rig.bench.realtimeGuard().takeCounts().clean()) << rig.bench.realtimeGuard().describe();
    EXPECT_EQ(rig.buffer->recordedCount(), room);
    EXPECT_GT(rig.buffer->droppedCount(), 0u);

    LogCapture log;
    rig.bench.idle();
    const std::vector<std::string> messages = log.messages();
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& m)
                            { return m.find("MIDI events dropped, no room left") != m.npos; }),
              1)
        << log.text();
    EXPECT_GT(rig.buffer->recordedRoom(), room) << "the idle call grows the room";
    EXPECT_EQ(rig.buffer->recordedCount(), room) << "growing keeps the recording";
}

TEST(MIDIBuffer, AStoredSystemMessageReplaysWholeAfterItsBlockIsGone)
{
    BufferRig rig;
    rig.bench.setParameter(Base::ParameterBufferLength, 10); // 480 frames
    rig.setMode(Base::ModeCapture);
    MIDIEvent system = makeMIDIEvent(0xF0, 0x7E, 0x09, 0);
    system.timeStamp = 0x0123456789ABCDEFull;
    system.reserved3 = 77;
    rig.bench.addMIDIInput(0, 20, system);
    rig.bench.run(1);
    rig.setMode(Base::ModePlayback);
    rig.bench.clearOutputs();
    rig.bench.run(1);
    ASSERT_EQ(rig.bench.midiOutput(0).size(), 1u);
    const MIDIEvent& replayed = rig.bench.midiOutput(0)[0];
    EXPECT_EQ(replayed.status, 0xF0);
    EXPECT_EQ(replayed.data1, 0x7E);
    EXPECT_EQ(replayed.timeStamp, system.timeStamp);
    EXPECT_EQ(replayed.reserved3, 77u);
    EXPECT_EQ(replayed.frame, 256 + 20);
}

// --- MIDISyncedBuffer ---

struct SyncedRig
{
    SyncedRig() : bench(48000, 256)
    {
        buffer = &dynamic_cast<MIDISyncedBuffer&>(bench.create("com.zentor.MIDISyncedBuffer"));
    }
    ModuleBench bench;
    MIDISyncedBuffer* buffer = nullptr;
};

TEST(MIDISyncedBuffer, WithoutASourceItRunsAtOneHundredTwentyBeatsAMinute)
{
    SyncedRig rig;
    rig.bench.setParameter(Base::ParameterBufferLength, 1.0); // 1 quarter note: 24000 frames
    rig.bench.setParameter(Base::ParameterBufferMode, Base::ModeCapture);
    rig.bench.addMIDIInput(0, 100, control(7, 9));
    rig.bench.runFrames(24000 * 2 + 512);
    const std::vector<MIDIEvent>& out = rig.bench.midiOutput(0);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[1].frame, 100);
    EXPECT_NEAR(double(out[2].frame), 24100.0, 1.0);
    EXPECT_NEAR(double(out[3].frame), 48100.0, 1.0);
}

TEST(MIDISyncedBuffer, AStoppedSourceSilencesEveryModeAndAStartRestartsTheLoop)
{
    for (int mode : {Base::ModeBypass, Base::ModeCapture, Base::ModePlayback})
    {
        SyncedRig rig;
        rig.bench.setParameter(Base::ParameterBufferMode, mode);
        TimePosition& record = rig.bench.scriptedSource().record();
        record.tempo = 120.0;
        record.playing = 0;
        rig.bench.follow(rig.bench.scriptedSource());
        rig.bench.addMIDIInput(0, 10, noteOn(60));
        rig.bench.runCycles(2);
        EXPECT_TRUE(rig.bench.midiOutput(0).empty()) << mode;
        record.playing = 1;
        rig.bench.addMIDIInput(0, 512 + 10, noteOn(61));
        rig.bench.runCycles(1);
        EXPECT_EQ(rig.bench.midiOutput(0).size(), mode == Base::ModePlayback  ? 0u
                                                  : mode == Base::ModeCapture ? 2u
                                                                              : 1u)
            << mode;
        EXPECT_NEAR(rig.buffer->playPosition(), 256.0 / 24000.0, 1e-12) << "restarted at the loop start";
    }
}

TEST(MIDISyncedBuffer, AStopEndsTheHeldNotesOnTheirOwnChannels)
{
    SyncedRig rig;
    rig.bench.setParameter(Base::ParameterBufferMode, Base::ModeCapture);
    TimePosition& record = rig.bench.scriptedSource().record();
    record.playing = 1;
    rig.bench.follow(rig.bench.scriptedSource());
    rig.bench.addMIDIInput(0, 5, noteOn(64, 100, 4));
    rig.bench.addMIDIInput(0, 6, noteOn(65, 100, 15));
    rig.bench.runCycles(1);
    record.playing = 0;
    rig.bench.clearOutputs();
    rig.bench.runCycles(2);
    EXPECT_EQ(seen(rig.bench.midiOutput(0)), (std::vector<Seen>{{0x94, 64, 0, 256}, {0x9F, 65, 0, 256}}));
    EXPECT_EQ(rig.buffer->heldNoteCount(), 0u);
}

} // namespace
} // namespace zentor::test
