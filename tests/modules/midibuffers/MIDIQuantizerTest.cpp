// The grid quantizer on the bench. The scripted transport moves a tenth of a
// quarter note per block of 256 frames (the tempo a hair slower, so that a
// time on a block start falls in that block), so quarter-note position p
// lies at the start of block 10 p.

#include "modules/midibuffers/MIDIQuantizer.h"
#include "foundation/MIDIEvent.h"
#include "foundation/TimePosition.h"
#include "modules/midibuffers/EventsSeen.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zentor::test
{
namespace
{

constexpr int kBlock = 256;

int64_t frameOf(double quarterNotes)
{
    return int64_t(std::lround(quarterNotes * 10.0)) * kBlock;
}

struct QuantizerRig
{
    explicit QuantizerRig(bool basic = false, double jumpAt = -1.0, double jump = 0.0) : bench(48000, kBlock)
    {
        quantizer = &dynamic_cast<MIDIQuantizer&>(
            bench.create(basic ? "com.zentor.MIDIQuantizer.basic" : "com.zentor.MIDIQuantizer"));
        const double tempo = 0.1 / bench.dsp().blockSeconds * 60.0 * (1.0 - 1e-9);
        bench.scriptedSource().setScript(
            [=](uint64_t stamp, TimePosition& t)
            {
                const double position = double(stamp / kBlock) / 10.0;
                t.playing = 1;
                t.tempo = tempo;
                t.ppqPos = jumpAt >= 0.0 && position >= jumpAt ? position + jump : position;
            });
        bench.follow(bench.scriptedSource());
    }
    void flags(bool start, bool end)
    {
        bench.setParameter(MIDIQuantizer::ParameterQuantizeNoteStart, start ? 1.0 : 0.0);
        bench.setParameter(MIDIQuantizer::ParameterQuantizeNoteEnd, end ? 1.0 : 0.0);
    }
    void at(double quarterNotes, const MIDIEvent& event)
    {
        bench.addMIDIInput(0, uint64_t(frameOf(quarterNotes)), event);
    }
    ModuleBench bench;
    MIDIQuantizer* quantizer = nullptr;
};

struct Timed
{
    double position;
    MIDIEvent event;
};

TEST(MIDIQuantizer, NoteStartsGoToTheNextGridLineAndNoteEndsKeepTheLengthOrFollow)
{
    const struct
    {
        const char* name;
        bool start, end;
        std::vector<Timed> in;
        std::vector<Timed> out; // the position each leaves at, in order
    } cases[] = {
        {"start only",
         true,
         false,
         {{3.1, noteOn(60)}, {3.6, noteOff(60)}},
         {{4.0, noteOn(60)}, {4.5, noteOff(60)}}},
        {"start and end",
         true,
         true,
         {{3.1, noteOn(60)}, {3.6, noteOff(60)}},
         {{4.0, noteOn(60)}, {5.0, noteOff(60)}}},
        {"on a grid line", true, false, {{2.0, noteOn(60)}}, {{3.0, noteOn(60)}}},
        {"control, start flag", true, false, {{3.1, control(7, 1)}}, {{4.0, control(7, 1)}}},
        {"control, end flag", false, true, {{3.1, control(7, 1)}}, {{4.0, control(7, 1)}}},
        {"unmatched note-off", true, true, {{3.3, noteOff(61)}}, {{3.3, noteOff(61)}}},
        {"a velocity 0 ends a note",
         true,
         false,
         {{3.1, noteOn(60)}, {3.6, noteOn(60, 0)}},
         {{4.0, noteOn(60)}, {4.5, noteOn(60, 0)}}},
        {"second note-off unshifted",
         true,
         false,
         {{3.1, noteOn(60)}, {3.2, noteOn(60)}, {3.6, noteOff(60)}, {3.7, noteOff(60)}},
         {{3.7, noteOff(60)}, {4.0, noteOn(60)}, {4.0, noteOn(60)}, {4.5, noteOff(60)}}},
        {"both off",
         false,
         false,
         {{3.1, noteOn(60)}, {3.3, control(7, 1)}},
         {{3.1, noteOn(60)}, {3.3, control(7, 1)}}},
    };
    for (const auto& c : cases)
    {
        QuantizerRig rig;
        rig.flags(c.start, c.end);
        for (const Timed& t : c.in)
            rig.at(t.position, t.event);
        rig.bench.runCycles(60);
        std::vector<Seen> expected;
        for (const Timed& t : c.out)
            expected.push_back({t.event.status, t.event.data1, t.event.data2, frameOf(t.position)});
        EXPECT_EQ(seen(rig.bench.midiOutput(0)), expected) << c.name;
        EXPECT_EQ(rig.quantizer->scheduledCount(), 0u) << c.name;
    }
}

TEST(MIDIQuantizer, WithBothFlagsOffAnEventLeavesInItsBlockScaledToTheLastFrame)
{
    ModuleBench bench(48000, 512);
    bench.create("com.zentor.MIDIQuantizer");
    bench.setParameter(MIDIQuantizer::ParameterQuantizeNoteStart, 0.0);
    bench.addMIDIInput(0, 512 + 100, noteOn(60));
    bench.run(3);
    EXPECT_EQ(seen(bench.midiOutput(0)), (std::vector<Seen>{{0x90, 60, 100, 512 + 99}}));
}

TEST(MIDIQuantizer, TheChoiceSetsTheGridAndTheBasicVariantReadsItsInput)
{
    EXPECT_EQ(MIDIQuantizer::gridOfChoice(0), 4.0);
    EXPECT_EQ(MIDIQuantizer::gridOfChoice(3), 1.0);
    EXPECT_EQ(MIDIQuantizer::gridOfChoice(13), 4.0 / 192.0);
    EXPECT_EQ(MIDIQuantizer::gridOfChoice(14), 0.0);
    {
        QuantizerRig rig;
        EXPECT_EQ(rig.quantizer->grid(), 1.0) << "1/4 by default";
        rig.bench.setParameter(MIDIQuantizer::ParameterQuantizeToNext, 5.0);
        EXPECT_EQ(rig.quantizer->grid(), 0.5);
        rig.bench.setParameter(MIDIQuantizer::ParameterQuantizeToNext, 20.0);
        EXPECT_EQ(rig.quantizer->grid(), 0.5) << "an index outside the choices keeps the grid";
    }
    const struct
    {
        float input;
        double leaves;
    } cases[] = {{0.5f, 3.5}, {0.0f, 4.0}, {-1.0f, 4.0}, {2.0f, 4.0}};
    for (const auto& c : cases)
    {
        QuantizerRig rig(true);
        rig.bench.setAudioInput(0, c.input);
        rig.at(3.1, noteOn(60));
        rig.bench.runCycles(60);
        EXPECT_EQ(seen(rig.bench.midiOutput(0)), (std::vector<Seen>{{0x90, 60, 100, frameOf(c.leaves)}}))
            << c.input;
    }
}

TEST(MIDIQuantizer, AJumpForwardSendsEveryOverdueEventAtTheBlockStartInTimeOrder)
{
    QuantizerRig rig(false, 3.3, 8.0); // from block 33 on, 8 quarter notes ahead
    rig.at(3.1, noteOn(60));           // due at 4.0
    rig.at(3.1, control(1, 1));        // due at 4.0, after the note
    rig.at(3.2, noteOff(60));          // due at 4.1, keeping the length
    rig.bench.runCycles(40);
    const int64_t jump = frameOf(3.3);
    const std::vector<Seen> expected = {{0x90, 60, 100, jump}, {0xB0, 1, 1, jump}, {0x80, 60, 0, jump}};
    EXPECT_EQ(seen(rig.bench.midiOutput(0)), expected);
    EXPECT_EQ(rig.quantizer->noteStartCount(), 0u);
    EXPECT_EQ(rig.quantizer->scheduledCount(), 0u);
}

TEST(MIDIQuantizer, AFullScheduleDropsAndCountsWithoutAllocating)
{
    ModuleBench bench(48000, kBlock);
    auto& quantizer = dynamic_cast<MIDIQuantizer&>(bench.create("com.zentor.MIDIQuantizer"));
    bench.setParameter(MIDIQuantizer::ParameterQuantizeToNext, 0.0); // a grid of 4 quarter notes
    constexpr int kPerBlock = 600;
    for (int i = 0; i < kPerBlock; ++i)
        bench.addMIDIInput(0, uint64_t(i % kBlock), control(1, 1));
    bench.run(1);
    const int blocks = int(MIDIQuantizer::kScheduleRoom / kPerBlock) + 2;
    for (int b = 1; b <= blocks; ++b)
        for (int i = 0; i < kPerBlock; ++i)
            bench.addMIDIInput(0, uint64_t(b * kBlock + i % kBlock), control(1, 1));
    bench.run(blocks);
    EXPECT_TRUE(bench.realtimeGuard().takeCounts().clean()) << bench.realtimeGuard().describe();
    EXPECT_EQ(quantizer.scheduledCount(), MIDIQuantizer::kScheduleRoom);
    EXPECT_EQ(quantizer.droppedCount(), uint64_t((blocks + 1) * kPerBlock) - MIDIQuantizer::kScheduleRoom);
}

} // namespace
} // namespace zentor::test
