// The MIDI filters' routing: the reference stream split into "Filtered",
// "Rejected" and dropped by every filter class under the settings that
// matter, in input order with offsets kept, and the switch tables, bounds
// and modes changed from a second thread while blocks run.

#include "foundation/MidiHelpers.h"
#include "modules/midi/filter/MIDIFilterDynamic.h"
#include "modules/midi/filter/MIDIFilterMessageKinds.h"
#include "modules/midi/filter/MIDIFilterSwitchTables.h"
#include "modules/midi/filter/MIDIFilterTestStreams.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zentor::test
{
namespace
{

// Filtered is checked against output 0 and Rejected against output 1. Dropped events are expected
// on neither output.
enum class Route
{
    Filtered,
    Rejected,
    Dropped
};
constexpr Route F = Route::Filtered;
constexpr Route R = Route::Rejected;
constexpr Route D = Route::Dropped;

// The upper four bits of the status: 0x90 and 0x93 both give 9, and 0xF0 to 0xFF give 0xF. A
// status below 0x80 gives less than 8, so the stream's 0x45 (kind 4) matches no message kind
// tested below.
int kind(const Bytes& b)
{
    return b.status >> 4;
}
// Zero-based, so "Channel 1" is 0. It is also taken from statuses that carry no channel: 0xF8
// gives 8 and 0x45 gives 5, and the channel rows expect the filters to route those events by the
// same four bits.
int channel(const Bytes& b)
{
    return b.status & 0x0F;
}
bool isNote(const Bytes& b)
{
    return kind(b) == 0x8 || kind(b) == 0x9;
}
// A note on with velocity 0 counts as a release here, so {0x90, 0x3C, 0x00} is expected to follow
// the note off switch and not the note on one.
bool isNoteOff(const Bytes& b)
{
    return kind(b) == 0x8 || (kind(b) == 0x9 && b.data2 == 0);
}
// Fourteen bits with data2 as the upper seven: data1 0x00 and data2 0x40 give 64 * 128 = 8192,
// while 0x7F and 0x3F give 63 * 128 + 127 = 8191. The shift binds tighter than the OR, so no
// parentheses are needed.
int bend(const Bytes& b)
{
    return b.data2 << 7 | b.data1;
}
// Leaves out 0xF0 and 0xF7, the two statuses that frame a system exclusive message. The system
// filter's rows expect both on "Rejected" whatever the switches say.
bool isListedSystem(const Bytes& b)
{
    return b.status >= 0xF1 && b.status != 0xF7;
}
// Route when the test holds, else the other one.
Route when(bool pass)
{
    return pass ? F : R;
}

// One row of the table: a filter type, how it is set up, and a rule that predicts the output of
// each event. The rule sees the three bytes and no history, so a filter that keeps state can have
// a row only if the bytes of this particular stream determine its result.
struct RoutingCase
{
    const char* what;
    const char* type;
    // Pairs of parameter id and value, applied in this order to a newly created filter. An empty
    // list tests the defaults.
    std::vector<std::pair<int32_t, double>> settings;
    // The constant signal of a signal-controlled filter.
    std::optional<float> signal;
    // Must give an answer for any status in the stream, including 0xF0 to 0xFF and the one below
    // 0x80, because it is called for each event of it.
    std::function<Route(const Bytes&)> route;
    // Events leave as whole copies of the input's records (the dynamic
    // filter's releases are copies of their note ons).
    bool wholeCopies = true;
};

// Comparison filter settings: compared number, operator.
constexpr int32_t kCompared = 0;
// The rows use operator 0 for less than, 3 for greater than or equal, 4 for equal and 5 for
// different. For the compared quantity they use 0 for number, 1 for value and 2 for channel.
constexpr int32_t kOperator = 1;

std::vector<RoutingCase> routingCases()
{
    const double on = 1.0;
    const double off = 0.0;
    // Turns on the switches 0 to 127. The stream also holds a program change with data 200, which
    // has no switch, so its row still expects that event on "Rejected".
    std::vector<std::pair<int32_t, double>> allPrograms;
    for (int32_t k = 0; k < 128; ++k)
        allPrograms.emplace_back(k, on);
    // Switch ids count from 0, so {8, off} is Channel 9, and that row also rejects 0xF8, whose low
    // four bits are 8. The row "100 to 20" gives its bounds in reverse and still expects the
    // values 20 to 100 to pass. "Aftertouch pressure 61 to 127" rejects the whole stream because
    // its aftertouch messages all have pressure 60. With "velocity minimum 1" the note on of
    // velocity 0 is rejected, but the note off passes on its release velocity of 64.
    return {
        {"CC defaults",
         "com.zentor.MIDICCFilter",
         {},
         {},
         [](const Bytes& b) { return when(kind(b) != 0xB); }},
        {"CC switch 64 on",
         "com.zentor.MIDICCFilter",
         {{64, on}},
         {},
         [](const Bytes& b) { return when(kind(b) != 0xB || b.data1 == 64); }},
        {"aftertouch defaults",
         "com.zentor.MIDIAftertouchFilter",
         {},
         {},
         [](const Bytes& b) { return when(kind(b) != 0xA); }},
        {"aftertouch switch 60 on",
         "com.zentor.MIDIAftertouchFilter",
         {{60, on}},
         {},
         [](const Bytes& b) { return when(kind(b) != 0xA || b.data1 == 60); }},
        {"program defaults",
         "com.zentor.MIDIPCFilter",
         {},
         {},
         [](const Bytes& b) { return when(kind(b) != 0xC); }},
        {"program all switches on",
         "com.zentor.MIDIPCFilter",
         allPrograms,
         {},
         [](const Bytes& b) { return when(kind(b) != 0xC || b.data1 < 128); }},
        {"note defaults",
         "com.zentor.MidiNoteFilter",
         {},
         {},
         [](const Bytes& b) { return when(!isNote(b)); }},
        {"note switch 60 on",
         "com.zentor.MidiNoteFilter",
         {{60, on}},
         {},
         [](const Bytes& b) { return when(!isNote(b) || b.data1 == 60); }},
        {"channel defaults", "com.zentor.MidiChannelFilter", {}, {}, [](const Bytes&) { return F; }},
        {"Channel 1 off",
         "com.zentor.MidiChannelFilter",
         {{0, off}},
         {},
         [](const Bytes& b) { return when(channel(b) != 0); }},
        {"Channel 9 off",
         "com.zentor.MidiChannelFilter",
         {{8, off}},
         {},
         [](const Bytes& b) { return when(channel(b) != 8); }},
        {"pressure defaults",
         "com.zentor.MIDIChannelPressureFilter",
         {},
         {},
         [](const Bytes& b) { return when(kind(b) != 0xD || b.data1 < 16); }},
        {"Channel Pressure 6 off",
         "com.zentor.MIDIChannelPressureFilter",
         {{5, off}},
         {},
         [](const Bytes& b) { return when(kind(b) != 0xD || (b.data1 < 16 && b.data1 != 5)); }},
        {"CC value defaults",
         "com.zentor.MIDICCValueFilter",
         {},
         {},
         [](const Bytes& b) { return when(kind(b) == 0xB); }},
        {"CC value 100 to 20",
         "com.zentor.MIDICCValueFilter",
         {{0, 100}, {1, 20}},
         {},
         [](const Bytes& b) { return when(kind(b) == 0xB && b.data2 >= 20 && b.data2 <= 100); }},
        {"CC value 64 to 64",
         "com.zentor.MIDICCValueFilter",
         {{0, 64}, {1, 64}},
         {},
         [](const Bytes& b) { return when(kind(b) == 0xB && b.data2 == 64); }},
        {"aftertouch pressure defaults",
         "com.zentor.MIDIAftertouchPressureFilter",
         {},
         {},
         [](const Bytes& b) { return when(kind(b) == 0xA); }},
        {"aftertouch pressure 61 to 127",
         "com.zentor.MIDIAftertouchPressureFilter",
         {{0, 61}},
         {},
         [](const Bytes&) { return R; }},
        {"pressure amount defaults",
         "com.zentor.MIDIChannelPressurePressureFilter",
         {},
         {},
         [](const Bytes& b) { return when(kind(b) == 0xD); }},
        {"pressure amount Max Value 79",
         "com.zentor.MIDIChannelPressurePressureFilter",
         {{1, 79}},
         {},
         [](const Bytes& b) { return when(kind(b) == 0xD && b.data1 <= 79); }},
        {"velocity defaults",
         "com.zentor.MIDINoteVelocityFilter",
         {},
         {},
         [](const Bytes& b) { return when(isNote(b)); }},
        {"velocity minimum 1",
         "com.zentor.MIDINoteVelocityFilter",
         {{0, 1}},
         {},
         [](const Bytes& b) { return when(isNote(b) && b.data2 >= 1); }},
        {"bend defaults",
         "com.zentor.MIDIPitchbendValueFilter",
         {},
         {},
         [](const Bytes& b) { return when(kind(b) == 0xE); }},
        {"bend 0 to 8191",
         "com.zentor.MIDIPitchbendValueFilter",
         {{1, 8191}},
         {},
         [](const Bytes& b) { return when(kind(b) == 0xE && bend(b) <= 8191); }},
        {"note range defaults", "com.zentor.MIDINoteFilterRange", {}, {}, [](const Bytes&) { return F; }},
        {"note range 60 to 72",
         "com.zentor.MIDINoteFilterRange",
         {{0, 60}, {1, 72}},
         {},
         [](const Bytes& b) { return when(!isNote(b) || (b.data1 >= 60 && b.data1 <= 72)); }},
        {"message defaults",
         "com.zentor.MIDIMessageFilter",
         {},
         {},
         [](const Bytes& b) { return b.status < 0x80 ? D : F; }},
        {"Note Off off",
         "com.zentor.MIDIMessageFilter",
         {{1, off}},
         {},
         [](const Bytes& b) { return b.status < 0x80 ? D : when(!isNoteOff(b)); }},
        {"Misc Sysex off",
         "com.zentor.MIDIMessageFilter",
         {{7, off}},
         {},
         [](const Bytes& b) { return b.status < 0x80 ? D : when(kind(b) != 0xF); }},
        {"system defaults",
         "com.zentor.MIDIMiscSysexFilter",
         {},
         {},
         [](const Bytes& b) { return when(isListedSystem(b)); }},
        {"Clock off",
         "com.zentor.MIDIMiscSysexFilter",
         {{4, off}},
         {},
         [](const Bytes& b) { return when(isListedSystem(b) && b.status != 0xF8); }},
        {"0xF9 off",
         "com.zentor.MIDIMiscSysexFilter",
         {{12, off}},
         {},
         [](const Bytes& b) { return when(isListedSystem(b) && b.status != 0xF9); }},
        {"gate at 1.0", "com.zentor.MIDIGate", {}, 1.0f, [](const Bytes&) { return F; }},
        {"gate at 0", "com.zentor.MIDIGate", {}, 0.0f, [](const Bytes&) { return R; }},
        {"Number Equal 60",
         "com.zentor.MIDIComparisonFilter",
         {{kCompared, 0}, {kOperator, 4}},
         60.0f,
         [](const Bytes& b) { return when(kind(b) >= 0x8 && kind(b) <= 0xC && b.data1 == 60); }},
        {"Channel Less than 1",
         "com.zentor.MIDIComparisonFilter",
         {{kCompared, 2}, {kOperator, 0}},
         1.0f,
         [](const Bytes& b) { return when(b.status < 0x80 || channel(b) == 0); }},
        {"Value Greater than or equal 8192",
         "com.zentor.MIDIComparisonFilter",
         {{kCompared, 1}, {kOperator, 3}},
         8192.0f,
         [](const Bytes& b) { return when(kind(b) == 0xE && bend(b) >= 8192); }},
        {"Number Less than 0",
         "com.zentor.MIDIComparisonFilter",
         {{kCompared, 0}, {kOperator, 0}},
         0.0f,
         [](const Bytes& b) { return when(b.status < 0x80); }},
        {"Value Different 100",
         "com.zentor.MIDIComparisonFilter",
         {{kCompared, 1}, {kOperator, 5}},
         100.0f,
         [](const Bytes& b)
         {
             // The stream's 0x45 event is expected to pass the comparison whatever the signal is,
             // as in the rows for channel and number.
             if (b.status < 0x80)
                 return F;
             // Notes, aftertouch and controllers carry their value in data2. The note on with
             // velocity 100 and controller 60 at 100 are the ones equal to the signal, so they are
             // rejected.
             if (kind(b) >= 0x8 && kind(b) <= 0xB)
                 return when(b.data2 != 100);
             // Channel pressure has a single data byte, so its value is data1. The stream has 5
             // and 80, and both pass.
             if (kind(b) == 0xD)
                 return when(b.data1 != 100);
             // A bend compares as its 14-bit value, and 8191 and 8192 both differ from 100.
             // Program changes and system messages have no value to compare and are rejected, even
             // under "Different".
             return when(kind(b) == 0xE);
         }},
        // Lowest note: the first channel's note on 60 is selected, its note
        // on of velocity 0 releases it, then 59 is selected; every later note
        // is no lower, so it plays on "Other notes", as do unmatched offs.
        {"dynamic note filter defaults",
         "com.zentor.MIDINoteDynamicFilter",
         {},
         {},
         [](const Bytes& b)
         {
             // This filter puts out notes alone; other events appear on neither output.
             if (!isNote(b))
                 return D;
             // On the first channel the opening note off has no note to release and is rejected.
             // The three note ons after it (60, its velocity 0 release, then 59) are filtered.
             // Note 59 is still held when the other channels play, so their notes are rejected.
             return when(channel(b) == 0 && kind(b) == 0x9);
         },
         false},
    };
}

// Turns each event into text such as "90 3C 64 @10", so a failed comparison prints readable bytes
// and frames. Fields outside these four are left to the memcmp in the tests.
std::vector<std::string> describe(const std::vector<MIDIEvent>& events)
{
    std::vector<std::string> out;
    for (const MIDIEvent& event : events)
    {
        std::ostringstream line;
        line << bytesOf(event) << "@" << event.frame;
        out.push_back(line.str());
    }
    return out;
}

TEST(MIDIFilterRouting, TheReferenceStreamSplitsAsEachSettingSays)
{
    const std::vector<TimedEvent> stream = referenceStream();
    std::set<std::string> typesSeen;
    for (const RoutingCase& c : routingCases())
    {
        SCOPED_TRACE(c.what);
        typesSeen.insert(c.type);
        // A new bench and filter for each row keep switches, held notes and collected output of
        // one row from reaching the next.
        ModuleBench bench(48000, 64);
        Trunel& filter = bench.create(c.type);
        for (const auto& [id, value] : c.settings)
            bench.setParameter(id, value);
        // Tests whether a signal was given, not its value, so the row "gate at 0" still sets its
        // 0.0.
        if (c.signal)
            bench.setAudioInput(0, *c.signal);
        feed(bench, stream);
        // The frame of the last event is an offset from 0, so one more frame is needed to include
        // it: event 77 lies at 77 * 8 + 2 = 618, hence 619 frames.
        bench.runFrames(stream.back().frame + 1);

        std::vector<MIDIEvent> expected[2];
        for (const TimedEvent& timed : stream)
        {
            const Route route = c.route(bytesOf(timed.event));
            if (route == D)
                continue;
            // The stream's events carry frame 0 and keep their time beside them. The copy takes
            // the absolute frame, which is what the bench's collected output is compared with.
            MIDIEvent event = timed.event;
            event.frame = int32_t(timed.frame);
            expected[route == F ? 0 : 1].push_back(event);
        }
        for (int output = 0; output < 2; ++output)
        {
            const std::vector<MIDIEvent>& got = bench.midiOutput(output);
            EXPECT_EQ(describe(got), describe(expected[output])) << "output " << output;
            // With unequal sizes the loop below could index past the end of the shorter list, and
            // the comparison above has already reported the difference.
            if (!c.wholeCopies || got.size() != expected[output].size())
                continue;
            // Compares the complete record, including the time stamp and reserved1. The stream
            // numbers its events in reserved1, so two events with the same bytes cannot be swapped
            // unnoticed.
            for (size_t i = 0; i < got.size(); ++i)
                EXPECT_EQ(std::memcmp(&got[i], &expected[output][i], sizeof(MIDIEvent)), 0)
                    << "output " << output << " event " << i << " is no whole copy";
        }
        EXPECT_EQ(filter.getChannelList(ChannelDirectionOutput).size(), 2u);
    }
    // The set merges the rows of one type, so this counts distinct types. A row for a further type
    // needs the number raised.
    EXPECT_EQ(typesSeen.size(), 17u) << "every class of the family has a row";
}

TEST(MIDIFilterRouting, AnEmptyInputLeavesBothOutputsEmpty)
{
    for (const char* type :
         {"com.zentor.MIDICCFilter", "com.zentor.MIDICCValueFilter", "com.zentor.MIDIMessageFilter",
          "com.zentor.MIDIComparisonFilter", "com.zentor.MIDINoteDynamicFilter"})
    {
        ModuleBench bench(48000, 64);
        bench.create(type);
        bench.run(4);
        EXPECT_TRUE(bench.midiOutput(0).empty()) << type;
        EXPECT_TRUE(bench.midiOutput(1).empty()) << type;
    }
}

// Blocks of more events than the reference stream puts in one, around the
// runs of 64 the switch tables split: every event where its channel says, in
// order, as whole copies.
TEST(MIDIFilterRouting, LongBlocksSplitInOrder)
{
    for (int count : {63, 64, 65, 128, 200})
    {
        SCOPED_TRACE(count);
        ModuleBench bench(48000, 64);
        bench.create("com.zentor.MidiChannelFilter");
        // Ids 1 and 9 switch off "Channel 2" and "Channel 10", whose events are then expected on
        // output 1.
        bench.setParameter(1, 0.0);
        bench.setParameter(9, 0.0);
        std::vector<MIDIEvent> expected[2];
        for (int i = 0; i < count; ++i)
        {
            // Channels in an order that leaves runs of either output of
            // many lengths, with system messages among them (0xF9 follows
            // "Channel 10").
            const int channel = (i * 7 + i / 5) % 17;
            // data1 and the frame depend on i too, so a misplaced event shows up. The channel runs
            // 0, 7, 14, 4, 11, 2 and so on, and the value 16 stands for the system message.
            MIDIEvent event = channel == 16 ? makeMIDIEvent(0xF9, 0, 0, 0)
                                            : makeMIDIEvent(uint8_t(0xB0 | channel), uint8_t(i % 128), 64, 0);
            event.reserved1 = uint32_t(i);
            // Integer division spreads the events over frames 0 to 63 in rising order, so one
            // block holds them all. With 200 events, numbers 0 to 3 share frame 0 and number 4
            // falls on frame 1.
            bench.addMIDIInput(0, i * 64 / count, event);
            event.frame = i * 64 / count;
            // Taken from the status and not from channel above, so 0xF9 gets key 9 and is expected
            // on output 1.
            const int key = event.status & 0x0F;
            expected[key == 1 || key == 9 ? 1 : 0].push_back(event);
        }
        bench.run(1);
        for (int output = 0; output < 2; ++output)
        {
            const std::vector<MIDIEvent>& got = bench.midiOutput(output);
            // Stops the test on a mismatch, since the loop below indexes both lists with the same
            // i.
            ASSERT_EQ(got.size(), expected[output].size()) << "output " << output;
            for (size_t i = 0; i < got.size(); ++i)
                EXPECT_EQ(std::memcmp(&got[i], &expected[output][i], sizeof(MIDIEvent)), 0)
                    << "output " << output << " event " << i;
        }
    }
}

TEST(MIDIFilterRouting, ANoteReleaseFollowsTheSwitchWhenItArrives)
{
    ModuleBench bench(48000, 64);
    bench.create("com.zentor.MidiNoteFilter");
    bench.setParameter(60, 1.0);
    bench.addMIDIInput(0, 10, noteEvent(0x90, 60, 100));
    bench.run(1);
    // The switch goes off between the note on in the first block and its release at frame 70 in
    // the second. The release is therefore expected on "Rejected" although its note on was
    // filtered: this filter does not pair them.
    bench.setParameter(60, 0.0);
    bench.addMIDIInput(0, 70, noteEvent(0x80, 60, 64));
    bench.run(1);
    EXPECT_EQ(bytesOf(bench.midiOutput(0)), (std::vector<Bytes>{{0x90, 60, 100}}));
    EXPECT_EQ(bytesOf(bench.midiOutput(1)), (std::vector<Bytes>{{0x80, 60, 64}}));
}

// Bypass copies the input to "Filtered Output", Mute leaves both empty.
TEST(MIDIFilterRouting, BypassAndMuteAreTheBaseModes)
{
    for (int32_t mode : {ProcessingModeBypass, ProcessingModeMute})
    {
        ModuleBench bench(48000, 64);
        Trunel& filter = bench.create("com.zentor.MIDICCFilter");
        // Just one block is run, so the mode has to be in full effect from its first frame,
        // without a fade.
        filter.setUseFades(false);
        filter.setMode(mode, false);
        // By default this filter rejects controller messages. Finding the event on output 0 under
        // bypass thus shows that the routing was skipped.
        bench.addMIDIInput(0, 3, makeMIDIEvent(0xB0, 7, 20, 0));
        bench.run(1);
        EXPECT_EQ(bench.midiOutput(0).size(), mode == ProcessingModeBypass ? 1u : 0u) << mode;
        EXPECT_TRUE(bench.midiOutput(1).empty()) << mode;
    }
}

// Switch tables, bounds and modes written on another thread while blocks
// run (for the thread sanitizer): every event still leaves by one output.
TEST(MIDIFilterRouting, SettingsChangedFromAnotherThreadWhileBlocksRun)
{
    const std::vector<TimedEvent> stream = referenceStream();
    for (const char* type :
         {"com.zentor.MidiChannelFilter", "com.zentor.MIDICCValueFilter", "com.zentor.MIDIMessageFilter",
          "com.zentor.MIDIComparisonFilter", "com.zentor.MIDINoteDynamicFilter"})
    {
        SCOPED_TRACE(type);
        ModuleBench bench(48000, 64);
        Trunel& filter = bench.create(type);
        // Only some of these types have an audio input, so the signal is set where there is one.
        if (filter.getChannelCount(ChannelDirectionInput, ChannelKindAudio) > 0)
            bench.setAudioInput(0, 1.0f);
        std::atomic<bool> done{false};
        // The thread uses filter and done by reference, so it must be joined before either goes
        // out of scope.
        std::thread flipper(
            [&]
            {
                for (int round = 0; !done.load(); ++round)
                    for (int32_t id = 0; id < 2; ++id)
                        if (Parameter* parameter = filter.getParameter(id))
                        {
                            // The two parameters get opposite values that swap each round: 0 and
                            // 1, then 1 and 0. The filter is notified after each write, as part of
                            // the same race with the running blocks.
                            filter.setParameterDouble(parameter, (round + id) % 2);
                            filter.parameterUpdate(id, parameter);
                        }
            });
        uint64_t fed = 0;
        for (int repeat = 0; repeat < 20; ++repeat)
        {
            // The stream's frames start at 0, so each repeat is moved to the bench's current
            // position.
            for (const TimedEvent& timed : stream)
                bench.addMIDIInput(0, bench.samplePosition() + timed.frame, timed.event);
            fed += stream.size();
            bench.runFrames(stream.back().frame + 1);
        }
        // Has to come before the join, as the thread loops until it sees the flag.
        done.store(true);
        flipper.join();
        const size_t left = bench.midiOutput(0).size() + bench.midiOutput(1).size();
        // Which output an event takes depends on timing, so only the sum is checked. The dynamic
        // filter drops other messages and makes its own releases, so its sum is not fixed. The
        // message filter loses one event in each of the 20 repeats: 20 * 78 = 1560 fed, 1540 left.
        if (std::string(type) == "com.zentor.MIDINoteDynamicFilter")
            EXPECT_GT(left, 0u);
        else if (std::string(type) == "com.zentor.MIDIMessageFilter")
            EXPECT_EQ(left, fed - 20) << "the byte below 0x80 vanishes";
        else
            EXPECT_EQ(left, fed);
    }
}

} // namespace
} // namespace zentor::test
