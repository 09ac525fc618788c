// The signal-controlled filters: the gate and the comparison read their
// signal at each event's own frame, exactly 1.0 opens the gate, a NaN opens
// it and holds "<", "<=" and "=", and an event outside the block reads the
// nearest frame of it.

#include "modules/midi/filter/MIDIFilterSignals.h"
#include "engine_records/DSPInfo.h"
#include "modules/midi/filter/MIDIFilterTestStreams.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace zentor::test
{
namespace
{

// Compares unequal to itself and to any number, so the expected results for it below have to be
// stated explicitly.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(MIDIGate, AnEventPassesWhereTheGateIsExactlyOne)
{
    ModuleBench bench(48000, 256);
    bench.create("com.zentor.MIDIGate");
    // The step lies inside the single block of 256 frames. A gate read once per block would send
    // both events the same way, while the test expects them to part at frames 99 and 100.
    bench.setAudioInput(0, ModuleBench::Signal([](uint64_t frame) { return frame >= 100 ? 1.0f : 0.0f; }));
    bench.addMIDIInput(0, 99, makeMIDIEvent(0x90, 60, 100, 0));
    bench.addMIDIInput(0, 100, makeMIDIEvent(0x90, 61, 100, 0));
    bench.run(1);
    ASSERT_EQ(bench.midiOutput(0).size(), 1u);
    EXPECT_EQ(bench.midiOutput(0)[0].data1, 61);
    EXPECT_EQ(bench.midiOutput(0)[0].frame, 100);
    ASSERT_EQ(bench.midiOutput(1).size(), 1u);
    EXPECT_EQ(bench.midiOutput(1)[0].data1, 60);
    // The rejected event must keep its own offset too, not the frame where the gate opened.
    EXPECT_EQ(bench.midiOutput(1)[0].frame, 99);
}

TEST(MIDIGate, OnlyOneAndNaNOpenIt)
{
    // The last case is the next float above 1.0, which shows that the gate has no tolerance, and
    // 2.0 shows that it is no threshold either. NaN passes although NaN == 1.0 is false in C++, so
    // the filter's test cannot be replaced by a plain equality.
    const struct
    {
        float gate;
        bool passes;
    } cases[] = {{1.0f, true},
                 {kNaN, true},
                 {0.999f, false},
                 {2.0f, false},
                 {0.0f, false},
                 {-1.0f, false},
                 {std::nextafter(1.0f, 2.0f), false}};
    for (const auto& c : cases)
    {
        ModuleBench bench(48000, 64);
        bench.create("com.zentor.MIDIGate");
        bench.setAudioInput(0, c.gate);
        bench.addMIDIInput(0, 5, makeMIDIEvent(0xB0, 1, 2, 0));
        bench.run(1);
        EXPECT_EQ(bench.midiOutput(0).size(), c.passes ? 1u : 0u) << c.gate;
        EXPECT_EQ(bench.midiOutput(1).size(), c.passes ? 0u : 1u) << c.gate;
    }
}

// The comparison under every operator against a signal that is a number
// and one that is not.
TEST(MIDIComparisonFilter, OperatorsCompareTheEventsNumberWithTheSignal)
{
    using C = MIDIComparisonFilter;
    // Plain C++ comparisons with NaN are false for "<", "<=" and "==" and true for "!=". The NaN
    // rows expect the opposite for these four, and false for ">" and ">=" as usual. Rewriting a
    // comparison into its negated form therefore changes results here.
    const struct
    {
        int32_t op;
        float signal;
        // Which of the values 59, 60, 61 (controller numbers) pass.
        bool passes[3];
    } cases[] = {
        {C::LessThan, 60, {true, false, false}},
        {C::LessThanOrEqual, 60, {true, true, false}},
        {C::GreaterThan, 60, {false, false, true}},
        {C::GreaterThanOrEqual, 60, {false, true, true}},
        {C::Equal, 60, {false, true, false}},
        {C::Different, 60, {true, false, true}},
        {C::LessThan, kNaN, {true, true, true}},
        {C::LessThanOrEqual, kNaN, {true, true, true}},
        {C::Equal, kNaN, {true, true, true}},
        {C::GreaterThan, kNaN, {false, false, false}},
        {C::GreaterThanOrEqual, kNaN, {false, false, false}},
        {C::Different, kNaN, {false, false, false}},
    };
    for (const auto& c : cases)
    {
        ModuleBench bench(48000, 64);
        bench.create("com.zentor.MIDIComparisonFilter");
        bench.setParameter(C::ParameterComparisonValue, C::ComparedNumber);
        bench.setParameter(C::ParameterComparisonOperator, c.op);
        bench.setAudioInput(0, c.signal);
        // Entry k of passes belongs to controller number 59 + k, sent at frame 10 + k, so the
        // expected list below is in input order.
        for (int k = 0; k < 3; ++k)
            bench.addMIDIInput(0, 10 + k, makeMIDIEvent(0xB3, uint8_t(59 + k), 0, 0));
        bench.run(1);
        std::vector<Bytes> expected;
        for (int k = 0; k < 3; ++k)
            if (c.passes[k])
                expected.push_back({0xB3, uint8_t(59 + k), 0});
        EXPECT_EQ(bytesOf(bench.midiOutput(0)), expected) << "operator " << c.op << " signal " << c.signal;
        // Together with the check above, this shows that the events which did not pass went to
        // output 1 and were not lost.
        EXPECT_EQ(bench.midiOutput(0).size() + bench.midiOutput(1).size(), 3u);
    }
}

TEST(MIDIComparisonFilter, TheSignalIsReadAtEachEventsFrame)
{
    using C = MIDIComparisonFilter;
    ModuleBench bench(48000, 64);
    bench.create("com.zentor.MIDIComparisonFilter");
    // The compared quantity is left at its default, and the expected lists hold only if that is
    // the number (data1). Velocity and channel are the same for all six events.
    bench.setParameter(C::ParameterComparisonOperator, C::Equal);
    // The signal equals the frame within the block, so at frame 17 it is 17.
    bench.setAudioInput(0, ModuleBench::Signal([](uint64_t frame) { return float(frame % 64); }));
    for (int frame : {0, 17, 63})
    {
        // Two events share each frame: at 17, note 17 equals the signal and passes, and note 18
        // does not. A signal read one frame too late would let note 18 through instead.
        bench.addMIDIInput(0, uint64_t(frame), makeMIDIEvent(0x90, uint8_t(frame), 1, 0));
        bench.addMIDIInput(0, uint64_t(frame), makeMIDIEvent(0x90, uint8_t(frame + 1), 1, 0));
    }
    bench.run(1);
    EXPECT_EQ(bytesOf(bench.midiOutput(0)), (std::vector<Bytes>{{0x90, 0, 1}, {0x90, 17, 1}, {0x90, 63, 1}}));
    EXPECT_EQ(bytesOf(bench.midiOutput(1)), (std::vector<Bytes>{{0x90, 1, 1}, {0x90, 18, 1}, {0x90, 64, 1}}));
}

// Events whose frame lies outside the block (an upstream fault) read the
// first or the last frame of the signal, never memory beside it. The
// signal's first frame opens the gate and its last closes it.
TEST(SignalFilters, AnEventOutsideTheBlockReadsTheNearestFrame)
{
    constexpr uint32_t kBlock = 64;
    for (const char* type : {"com.zentor.MIDIGate", "com.zentor.MIDIComparisonFilter"})
    {
        SCOPED_TRACE(type);
        ModuleBench bench(48000, kBlock);
        Trunel& filter = bench.create(type);
        if (std::string(type) == "com.zentor.MIDIComparisonFilter")
        {
            // The events sent below have value 1, so "Equal" passes them where the signal is 1.
            // Both filter types can then share one signal and one expected result.
            bench.setParameter(MIDIComparisonFilter::ParameterComparisonValue,
                               MIDIComparisonFilter::ComparedValue);
            bench.setParameter(MIDIComparisonFilter::ParameterComparisonOperator,
                               MIDIComparisonFilter::Equal);
        }
        // 1 at frame 0, 5 at the last frame, 2 between.
        bench.setAudioInput(0, ModuleBench::Signal(
                                   [](uint64_t frame)
                                   {
                                       const uint64_t at = frame % kBlock;
                                       return at == 0 ? 1.0f : at == kBlock - 1 ? 5.0f : 2.0f;
                                   }));
        // Runs a normal block first, so the signal is in place when process() is called directly
        // below.
        bench.run(1);
        // The events go straight into the filter's input buffer, because their frames must stay
        // outside the block, two of them negative.
        MIDIEventBuffer& in = filter.getMIDIIn(0);
        in.clear();
        for (int32_t frame : {-1, int32_t(kBlock), -100000, 1 << 30})
            in.push_back(makeMIDIEvent(0xB0, 7, 1, frame));
        // Empties the outputs so that they hold only what the direct call produces.
        filter.getMIDIOut(0).clear();
        filter.getMIDIOut(1).clear();
        {
            RealtimeSection section;
            filter.process();
        }
        std::vector<int32_t> passed;
        for (const MIDIEvent& event : filter.getMIDIOut(0))
            passed.push_back(event.frame);
        // Frames -1 and -100000 read frame 0, where the signal is 1, and pass. Frames 64 and 1 <<
        // 30 read frame 63, where it is 5, and are rejected. Only the read position is limited:
        // the events leave with their frames unchanged.
        EXPECT_EQ(passed, (std::vector<int32_t>{-1, -100000}));
        EXPECT_EQ(filter.getMIDIOut(1).size(), 2u);
    }
}

} // namespace
} // namespace zentor::test
