// A followed transport rendered for outside equipment: MIDI clock with its
// start, continue, stop and song position messages, looped back into MIDI
// clock to sync, and DIN sync pulses. 48 kHz, blocks of 512, 120 bpm unless
// a case says otherwise: a clock every 1000 samples.

#include "model/parameters/Parameter.h"
#include "modules/sync/MIDIToSync.h"
#include "modules/sync/SyncToDINSync.h"
#include "modules/sync/SyncToMIDI.h"
#include "modules/sync/SyncTransport.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Stores the value before firing the update. An unknown id ends this helper alone: the fatal
// assertion returns to the calling test, which runs on with the failure recorded.
void setModuleValue(Trunel& module, int32_t id, double value)
{
    Parameter* parameter = module.getParameter(id);
    ASSERT_NE(parameter, nullptr);
    module.setParameterDouble(parameter, value);
    module.fireParameterUpdate(parameter, true);
}

// The module under test follows a transport made beside it.
struct FollowedTransport
{
    FollowedTransport(const std::string& type, double bpm = 120.0) : bench(48000, 512)
    {
        bench.create(type);
        // The reference cast throws std::bad_cast if the companion is of another type, so the
        // stored pointer is not null once construction succeeds.
        transport = &dynamic_cast<SyncTransport&>(bench.createCompanion("com.zentor.SyncTransport"));
        setModuleValue(*transport, SyncTransport::ParameterBPM, bpm);
        // With Out at 100000 quarter notes and In at 0, a locate to x / 100000 lands on quarter
        // note x. It also keeps the runs below far from the Out point.
        setModuleValue(*transport, SyncTransport::ParameterOutPPQ, 100000.0);
        bench.follow(*transport);
    }
    void play(bool on) { setModuleValue(*transport, SyncTransport::ParameterPlay, on ? 1.0 : 0.0); }
    // The output gathers events over all cycles since the last clearOutputs, so a test clears
    // first when it wants the messages of one step.
    std::vector<uint8_t> statuses() const
    {
        std::vector<uint8_t> out;
        for (const MIDIEvent& event : bench.midiOutput(0))
            out.push_back(event.status);
        return out;
    }

    ModuleBench bench;
    // Points at the companion made by the bench; nothing here deletes it.
    SyncTransport* transport = nullptr;
};

// Drops 0xF8, the MIDI clock, and keeps the order of the rest, so a comparison doesn't depend on
// how many clocks fall in the run.
std::vector<uint8_t> withoutClocks(const std::vector<uint8_t>& statuses)
{
    std::vector<uint8_t> out;
    for (uint8_t status : statuses)
        if (status != 0xF8)
            out.push_back(status);
    return out;
}

TEST(MIDIClockOut, StartFromZeroSendsStartThenClocksAtTheirFrames)
{
    FollowedTransport f("com.zentor.SyncToMIDI");
    f.play(true);
    f.bench.runCycles(250); // 128000 samples
    const std::vector<MIDIEvent>& out = f.bench.midiOutput(0);
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[0].status, 0xFA);
    EXPECT_EQ(out[1].status, 0xF8);
    EXPECT_EQ(out[1].frame, 0);
    // Clock 128 is due on the first frame after the run; rounding may put it
    // at the end of the last block, never twice.
    ASSERT_GE(out.size(), 2u + 127u);
    // Clocks 0 to 127 fall on samples 0 to 127000. With the start message that makes 129 events,
    // or 130 when clock 128 rounds in.
    ASSERT_LE(out.size(), 2u + 128u);
    for (uint32_t j = 1; j <= 127; ++j)
    {
        // Event 0 is the start and event 1 is clock 0, so clock j sits at index 1 + j.
        const MIDIEvent& clock = out[1 + j];
        ASSERT_EQ(clock.status, 0xF8);
        // Clock j is due at sample 1000 j: frame (511 x its share of the block) there.
        const uint32_t block = 1000 * j / 512;
        // Event frames count from the start of the run. For j = 1, sample 1000 lies 488 samples
        // into block 1, and 512 + 511 * 488 / 512 gives 999 in integer division.
        const uint32_t expected = 512 * block + 511 * (1000 * j - 512 * block) / 512;
        EXPECT_EQ(uint32_t(clock.frame), expected) << j;
        // The time stamp is in nanoseconds and keeps the exact position: clock 1 is stamped 1000 /
        // 48000 s, about 20833333 ns, though its frame is 999. The tolerance of 1 covers rounding
        // to a whole nanosecond.
        EXPECT_NEAR(double(clock.timeStamp),
                    (512.0 * block + 512.0 * (1000 * j - 512 * block) / 512) / 48000 * 1e9, 1.0)
            << j;
    }
}

TEST(MIDIClockOut, StateAndSongPositionMessages)
{
    struct
    {
        const char* name;
        bool option;
        double locateTo;
        std::vector<uint8_t> sent;
        // Song position counts sixteenths in 14 bits, low seven bits first. Quarter note 8 is 32;
        // 4095.75 is 16383, both halves 0x7F; 4096 is 16384, which wraps to 0; 4100.25 is 16401,
        // which wraps to 17.
        uint8_t low;
        uint8_t high;
    } cases[] = {
        {"play after a stopped locate", false, 8.0, {0xFB, 0xF2}, 32, 0},
        {"with stop and start", true, 8.0, {0xFB, 0xFC, 0xF2, 0xFA}, 32, 0},
        {"song position below 16384 sixteenths", false, 4095.75, {0xFB, 0xF2}, 0x7F, 0x7F},
        {"4096 quarter notes wrap", false, 4096.0, {0xFB, 0xF2}, 0, 0},
        {"and on", false, 4100.25, {0xFB, 0xF2}, 17, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FollowedTransport f("com.zentor.SyncToMIDI");
        setModuleValue(f.bench.module(), SyncToMIDI::ParameterStopAndStart, c.option ? 1.0 : 0.0);
        f.bench.runCycles(1);
        // The first cycle with a stopped source sends one stop. The list is compared unfiltered,
        // so this also shows that no clocks run while stopped.
        EXPECT_EQ(f.statuses(), (std::vector<uint8_t>{0xFC}));
        f.transport->locate(c.locateTo / 100000.0);
        // Lets the module see the new position while still stopped; clearing afterwards leaves
        // just what the play command sends.
        f.bench.runCycles(1);
        f.bench.clearOutputs();
        f.play(true);
        f.bench.runCycles(1);
        EXPECT_EQ(withoutClocks(f.statuses()), c.sent);
        for (const MIDIEvent& event : f.bench.midiOutput(0))
            if (event.status == 0xF2)
            {
                EXPECT_EQ(event.data1, c.low);
                EXPECT_EQ(event.data2, c.high);
            }
        f.bench.clearOutputs();
        // Twenty more blocks of steady playing may add clocks but no second continue or song
        // position.
        f.bench.runCycles(20);
        EXPECT_EQ(withoutClocks(f.statuses()), std::vector<uint8_t>{});
        f.bench.clearOutputs();
        f.play(false);
        f.bench.runCycles(1);
        EXPECT_EQ(f.statuses(), (std::vector<uint8_t>{0xFC}));
    }
}

TEST(MIDIClockOut, LoopWrapSendsTheSongPositionAlone)
{
    FollowedTransport f("com.zentor.SyncToMIDI");
    setModuleValue(*f.transport, SyncTransport::ParameterOutPPQ, 4.0);
    setModuleValue(*f.transport, SyncTransport::ParameterLoopMode, 1.0);
    f.play(true);
    f.bench.runCycles(2);
    f.bench.clearOutputs();
    // With the two blocks before, 202 blocks cover about 4.31 quarter notes, so the loop from 0 to
    // 4 wraps once and the next wrap is far off.
    f.bench.runCycles(200); // past 4 quarter notes once
    EXPECT_EQ(withoutClocks(f.statuses()), (std::vector<uint8_t>{0xF2}));
}

TEST(MIDIClockOut, NoSourceNoOutput)
{
    ModuleBench bench(48000, 512);
    bench.create("com.zentor.SyncToMIDI");
    bench.runCycles(10);
    // Without a source even the stop message that a stopped transport causes is absent.
    EXPECT_TRUE(bench.midiOutput(0).empty());
}

// 60 s of a 137 bpm transport through MIDI clock and back into MIDI clock to
// sync, the clocks' time stamps carried along.
TEST(MIDIClockOut, LoopedIntoClockInAt137)
{
    FollowedTransport f("com.zentor.SyncToMIDI", 137.0);
    f.play(true);
    // This is exactly 5625 blocks, so the run ends on the sample where the clock at 60 s is due.
    f.bench.runCycles(48000 * 60 / 512);
    const std::vector<MIDIEvent> sent = f.bench.midiOutput(0);
    size_t clocks = 0;
    ModuleBench back(48000, 512);
    auto& in = dynamic_cast<MIDIToSync&>(back.create("com.zentor.MIDIToSync"));
    for (const MIDIEvent& event : sent)
    {
        // The clock due at 60 s itself may round into the last block.
        if (event.status == 0xF8 && event.timeStamp < uint64_t(59.99e9))
            ++clocks;
        // The frame counts from the start of the run, so the event enters the second bench at the
        // frame where it left the first.
        back.addMIDIInput(0, uint64_t(event.frame), event);
    }
    EXPECT_EQ(clocks, 3288u);
    int windows = 0;
    for (int block = 0; block < int(48000.0 * 60 / 512); ++block)
    {
        const double before = in.getTempoEstimate();
        back.runCycles(1);
        // A change in the estimate counts as one finished window. The first ten may still be
        // settling; from the eleventh on the estimate is checked after each block.
        if (in.getTempoEstimate() != before)
            ++windows;
        if (windows > 10)
        {
            ASSERT_NEAR(in.getTempoEstimate(), 137.0, 0.01) << "window " << windows;
        }
    }
    EXPECT_GT(windows, 100);
    EXPECT_EQ(in.getTimePosition().playing, 1);
}

TEST(DINSyncOut, PulsesOnTheGridOfTheChosenNote)
{
    struct
    {
        const char* name;
        bool override;
        double userLength;
        int32_t pulseLength;
        // Without the override the entered 1000 stays, though it exceeds the maximum of 500. With
        // it, 600 is written back as 500.
        int32_t shownUserLength;
    } cases[] = {
        {"half a period", false, 1000.0, 500, 1000},
        {"one sample", true, 1.0, 1, 1},
        {"clamped", true, 600.0, 500, 500},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FollowedTransport f("com.zentor.SyncToDINSync");
        Trunel& din = f.bench.module();
        setModuleValue(din, SyncToDINSync::ParameterPulseAt, 12.0); // "1/96"
        setModuleValue(din, SyncToDINSync::ParameterOverride, c.override ? 1.0 : 0.0);
        setModuleValue(din, SyncToDINSync::ParameterUserLength, c.userLength);
        f.play(true);
        f.bench.runCycles(40); // 20480 samples
        const std::vector<float>& pulse = f.bench.output(0);
        const std::vector<float>& gate = f.bench.output(1);
        ASSERT_EQ(pulse.size(), 20480u);
        for (size_t i = 0; i < pulse.size(); ++i)
        {
            // The period is 1000 samples, 24 to the quarter note. The first pulse comes at sample
            // 1000, not at the start: with length 500, samples 1000 to 1499 are high and 1500 to
            // 1999 low, while the gate is high from sample 0.
            const bool high = i >= 1000 && i % 1000 < size_t(c.pulseLength);
            ASSERT_EQ(pulse[i], high ? 1.0f : 0.0f) << i;
            ASSERT_EQ(gate[i], 1.0f) << i;
        }
        // The processing side only posts; the GUI side writes the parameters.
        int32_t maximum = 0;
        din.getParameter(SyncToDINSync::ParameterMaximumLength)->getValue(maximum);
        EXPECT_EQ(maximum, 1000);
        // Until the commands are delivered the parameter still reads 1000, although the audio
        // above already used 500.
        EXPECT_GE(f.bench.deliverCommands(), 1u);
        din.getParameter(SyncToDINSync::ParameterMaximumLength)->getValue(maximum);
        EXPECT_EQ(maximum, 500);
        int32_t user = 0;
        din.getParameter(SyncToDINSync::ParameterUserLength)->getValue(user);
        EXPECT_EQ(user, c.shownUserLength);
    }
}

TEST(DINSyncOut, StoppedOrMissingSourceGivesZeros)
{
    FollowedTransport f("com.zentor.SyncToDINSync");
    f.bench.runCycles(4);
    ModuleBench alone(48000, 512);
    alone.create("com.zentor.SyncToDINSync");
    alone.runCycles(4);
    for (const ModuleBench* bench : {&f.bench, &alone})
        for (int output : {0, 1})
        {
            // An empty output would pass the loop below without a single comparison, so the size
            // of 4 * 512 is checked first.
            ASSERT_EQ(bench->output(output).size(), 2048u);
            for (float value : bench->output(output))
                ASSERT_EQ(value, 0.0f);
        }
}

} // namespace
} // namespace zentor::test
