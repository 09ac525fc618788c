// MIDI clock to sync at 48 kHz, blocks of 512: the tempo estimate over its
// window, song positions, hard resynchronisation, mute, clocks without
// usable time stamps, and "Tempo" showing the estimate.

#include "modules/sync/MIDIToSync.h"
#include "model/parameters/Parameter.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace zentor::test
{
namespace
{

constexpr uint64_t kClockNanoseconds = 20833333; // 24 a quarter note at 120 bpm

MIDIEvent message(uint8_t status, uint8_t data1 = 0, uint8_t data2 = 0, uint64_t timeStamp = 0)
{
    MIDIEvent event = makeMIDIEvent(status, data1, data2, 0);
    event.timeStamp = timeStamp;
    return event;
}

class ClockIn : public ::testing::Test
{
protected:
    ClockIn() : module(dynamic_cast<MIDIToSync&>(bench.create("com.zentor.MIDIToSync"))) {}

    const TimePosition& record() const { return module.getTimePosition(); }
    // A message arriving at `nanoseconds` on the bench's time line, stamped with `stamp`.
    void at(uint64_t nanoseconds, const MIDIEvent& event)
    {
        bench.addMIDIInput(0, uint64_t(double(nanoseconds) * 48000.0 / 1e9), event);
    }
    // Clocks every interval from `first`, each stamped with its arrival time.
    void clocks(uint64_t first, int count, uint64_t interval = kClockNanoseconds)
    {
        for (int i = 0; i < count; ++i)
            at(first + uint64_t(i) * interval, message(0xF8, 0, 0, first + uint64_t(i) * interval));
    }
    // Runs until the frame, returning the estimate after every block in which it changed.
    std::vector<double> estimatesUntil(uint64_t frame)
    {
        std::vector<double> seen;
        while (bench.samplePosition() < frame)
        {
            const double before = module.getTempoEstimate();
            bench.runCycles(1);
            if (module.getTempoEstimate() != before)
                seen.push_back(module.getTempoEstimate());
        }
        return seen;
    }

    ModuleBench bench{48000, 512};
    MIDIToSync& module;
};

// Window 30: the first interval runs from time 0 to the first clock at 1 s,
// so each window keeps a quarter of the previous estimate until it settles.
TEST_F(ClockIn, EstimatesTheTempoOverItsWindow)
{
    bench.setParameter(MIDIToSync::ParameterRoundTempo, 1.0);
    clocks(1000000000, 30 * 8 + 1);
    const std::vector<double> estimates = estimatesUntil(uint64_t(48000 * 6.2));
    ASSERT_EQ(estimates.size(), 8u);
    double expected = 120.0;
    double measured = 60.0 / ((1e9 + 29.0 * kClockNanoseconds) / 30.0 * 1e-9) / 24.0;
    for (size_t w = 0; w < estimates.size(); ++w)
    {
        expected = (3.0 * measured + expected) / 4.0;
        measured = 60.0 / (kClockNanoseconds * 1e-9) / 24.0;
        EXPECT_NEAR(estimates[w], expected, 1e-6) << w;
        if (w >= 4)
        {
            EXPECT_NEAR(estimates[w], 120.0, 0.25) << w;
            EXPECT_EQ(std::floor(estimates[w] + 0.5), 120.0) << w;
        }
    }
    EXPECT_LT(estimates[3], 119.5);
    EXPECT_EQ(record().tempo, 120.0);

    // "Tempo" shows it once the GUI side has run the posted command.
    EXPECT_GE(bench.deliverCommands(), 1u);
    double shown = 0.0;
    module.getParameter(MIDIToSync::ParameterTempo)->getValue(shown);
    EXPECT_EQ(shown, 120.0);
}

TEST_F(ClockIn, WindowOfOneEstimatesAtEachClock)
{
    bench.setParameter(MIDIToSync::ParameterWindow, 1.0);
    clocks(1000000000, 4);
    const std::vector<double> estimates = estimatesUntil(48000 * 2);
    ASSERT_EQ(estimates.size(), 4u);
    double expected = (3.0 * 60.0 / 1.0 / 24.0 + 120.0) / 4.0;
    EXPECT_NEAR(estimates[0], expected, 1e-9);
    for (size_t i = 1; i < estimates.size(); ++i)
    {
        expected = (3.0 * 60.0 / (kClockNanoseconds * 1e-9) / 24.0 + expected) / 4.0;
        EXPECT_NEAR(estimates[i], expected, 1e-6) << i;
    }
}

TEST_F(ClockIn, SongPositionMovesThePositionAndTheCount)
{
    struct
    {
        uint8_t low;
        uint8_t high;
        double quarterNotes;
        uint64_t count;
        double barStart;
    } cases[] = {
        {0x7F, 0x7F, 4095.75, 98298, 4092.0},
        {0x00, 0x00, 0.0, 0, 0.0},
        {0x05, 0x01, 33.25, 798, 32.0},
    };
    for (const auto& c : cases)
    {
        bench.addMIDIInput(0, bench.samplePosition(), message(0xF2, c.low, c.high));
        bench.runCycles(1);
        EXPECT_DOUBLE_EQ(record().ppqPos, c.quarterNotes);
        EXPECT_EQ(module.getClockCount(), c.count);
        EXPECT_DOUBLE_EQ(record().barStartPos, c.barStart);
        EXPECT_EQ(record().changed, 1);
        EXPECT_EQ(record().playing, 0);
    }
}

// "each measure" in 4/4: every 96 clocks the position becomes count / 24,
// unless a block holds two clocks and steps over the multiple.
TEST_F(ClockIn, ResynchronisesOnWholeMeasures)
{
    struct
    {
        bool twoClocksInOneBlock;
        bool resynchronised;
    } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases)
    {
        ModuleBench bench(48000, 512);
        auto& module = dynamic_cast<MIDIToSync&>(bench.create("com.zentor.MIDIToSync"));
        bench.setParameter(MIDIToSync::ParameterOverrideTempo, 1.0);
        bench.setParameter(MIDIToSync::ParameterTempo, 100.0);
        bench.addMIDIInput(0, 0, message(0xFA));
        // A clock every two blocks; clock 97 in the block of clock 96 for the second case.
        for (uint64_t k = 1; k <= 100; ++k)
        {
            uint64_t block = 2 * k;
            if (c.twoClocksInOneBlock && k == 97)
                block = 2 * 96;
            bench.addMIDIInput(0, block * 512 + 10, message(0xF8, 0, 0, k * kClockNanoseconds));
        }
        bench.runCycles(1);
        bool resynchronised = false;
        for (int block = 1; block < 2 * 100 + 2; ++block)
        {
            bench.runCycles(1);
            const TimePosition& t = module.getTimePosition();
            if (t.changed)
            {
                resynchronised = true;
                EXPECT_EQ(module.getClockCount(), 96u);
                EXPECT_DOUBLE_EQ(t.ppqPos, 4.0);
                EXPECT_DOUBLE_EQ(t.barStartPos, 4.0);
            }
        }
        EXPECT_EQ(resynchronised, c.resynchronised) << c.twoClocksInOneBlock;
        EXPECT_EQ(module.getTimePosition().tempo, 100.0);
    }
}

TEST_F(ClockIn, MuteFreezesTheRecord)
{
    at(0, message(0xFA));
    bench.runCycles(1);
    ASSERT_EQ(record().playing, 1);
    ASSERT_EQ(record().changed, 1);
    const double position = record().ppqPos;
    module.setMode(ProcessingModeMute, false);
    bench.addMIDIInput(0, 1024, message(0xFC));
    bench.runCycles(5);
    EXPECT_EQ(record().playing, 1);
    EXPECT_EQ(record().changed, 1);
    EXPECT_EQ(record().ppqPos, position);
}

// Clocks without time stamps, and a driver clock that wraps once: the
// estimate stays where the real clock put it.
TEST_F(ClockIn, ClocksWithoutUsableTimeStampsKeepTheEstimate)
{
    struct
    {
        const char* name;
        bool wraps;
    } cases[] = {{"all stamped 0", false}, {"one stamp before the previous", true}};
    for (const auto& c : cases)
    {
        ModuleBench bench(48000, 512);
        auto& module = dynamic_cast<MIDIToSync&>(bench.create("com.zentor.MIDIToSync"));
        bench.setParameter(MIDIToSync::ParameterWindow, 4.0);
        uint64_t stamp = 0;
        for (int k = 0; k < 400; ++k)
        {
            const uint64_t arrival = 1000000000 + uint64_t(k) * kClockNanoseconds;
            if (c.wraps)
                stamp = k == 200 ? 5 : (k > 200 ? 5 + uint64_t(k - 200) * kClockNanoseconds : arrival);
            bench.addMIDIInput(0, uint64_t(double(arrival) * 48000.0 / 1e9), message(0xF8, 0, 0, stamp));
        }
        for (int block = 0; block < 48000 * 10 / 512; ++block)
        {
            bench.runCycles(1);
            const double estimate = module.getTempoEstimate();
            ASSERT_TRUE(std::isfinite(estimate)) << c.name;
            if (!c.wraps)
                ASSERT_EQ(estimate, 120.0) << c.name;
            else if (module.getClockCount() > 100)
            {
                ASSERT_NEAR(estimate, 120.0, 0.5) << c.name << " clock " << module.getClockCount();
            }
        }
        EXPECT_EQ(module.getClockCount(), 400u) << c.name;
    }
}

} // namespace
} // namespace zentor::test
