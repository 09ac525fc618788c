// The MIDI monitors' lines and texts, their ring of lines, clearing and
// freezing, and the MIDI value display's renames.

#include "foundation/LookupTables.h"
#include "foundation/MIDIEvent.h"
#include "model/parameters/Parameter.h"
#include "modules/monitors/MIDIEventText.h"
#include "modules/monitors/MIDIMonitorBase.h"
#include "modules/monitors/MIDIValueDisplay.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

// Feeds MIDI events at absolute frames into the monitors and the value display, runs blocks, and
// compares the resulting text, renames and passed-on events with literal expectations. The text
// functions are tested alone first, since the monitors' lines are built of the same wording. For a
// monitor the order is events, then blocks, then an idle call, then reading the activity
// parameter, because the shown text changes only at idle. One test breaks that order on purpose
// and idles while another thread processes. The value display is read through the names it asks
// the context for.
constexpr char kMIDIHeader[] = "Tick     BO  ST D1 D2 CH Event";

std::string activity(Trunel& monitor)
{
    return monitor.getParameter(MIDIMonitorBase::ParameterMIDIActivity)->getTextValue();
}

std::vector<std::string> linesOf(const std::string& text)
{
    // A newline at the end adds no empty line, and an empty text gives no lines at all.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// One event and the text expected for it. A null description also means that the function must
// return false.
struct DescriptionCase
{
    MIDIEvent event;
    const char* description; // null: the previous text stays
};

std::ostream& operator<<(std::ostream& out, const DescriptionCase& c)
{
    // The bytes are cast to int so that a failure prints numbers and not raw characters.
    return out << "status " << int(c.event.status) << " " << int(c.event.data1) << " " << int(c.event.data2);
}

TEST(MIDIEventText, DescribesEveryKindOfEvent)
{
    // The note names, as the program builds them at start-up.
    buildStartupTables();
    // The channel is the low status nibble plus one, so 0xBF gives 16. The octave is the note
    // divided by 12: 60 gives C5, and 127 gives 10 with remainder 7, G10. A note on with velocity
    // 0 reads as a note off. Two data bytes combine low byte first, 1 + 2 * 128 = 257 for the song
    // position. Pitch bend runs from -8191 to 8191, and both middle values, 8191 and 8192, show 0.
    // The quarter frame prints its whole data byte, 0x91 as 145.
    const DescriptionCase cases[] = {
        {makeMIDIEvent(0x90, 60, 100, 0), "Chn:  1 Note On ( 60 -   C5): 100"},
        {makeMIDIEvent(0x90, 60, 0, 0), "Chn:  1 Note Off( 60 -   C5):   0"},
        {makeMIDIEvent(0x8F, 127, 64, 0), "Chn: 16 Note Off(127 -  G10):  64"},
        {makeMIDIEvent(0xA2, 0, 33, 0), "Chn:  3 Aftertouch(  0 -   C0):  33"},
        {makeMIDIEvent(0xBF, 7, 127, 0), "Chn: 16 CC(  7): 127"},
        {makeMIDIEvent(0xC0, 5, 0, 0), "Chn:  1 Program(  5)"},
        {makeMIDIEvent(0xD1, 90, 0, 0), "Chn:  2 Channel Pressure:  90"},
        {makeMIDIEvent(0xE0, 0, 64, 0), "Chn:  1 Pitch Bend:    0"},
        {makeMIDIEvent(0xE0, 0, 0, 0), "Chn:  1 Pitch Bend: -8191"},
        {makeMIDIEvent(0xE0, 127, 63, 0), "Chn:  1 Pitch Bend:    0"},
        {makeMIDIEvent(0xE0, 127, 127, 0), "Chn:  1 Pitch Bend: 8191"},
        {makeMIDIEvent(0xF1, 0x91, 0, 0), "MTC Qtr Frame: 145"},
        {makeMIDIEvent(0xF2, 1, 2, 0), "Song Position Ptr:   257"},
        {makeMIDIEvent(0xF3, 4, 0, 0), "Song Select:   4"},
        {makeMIDIEvent(0xF8, 0, 0, 0), "Clock"},
        {makeMIDIEvent(0xFA, 0, 0, 0), "Start"},
        {makeMIDIEvent(0xFC, 0, 0, 0), "Stop"},
        {makeMIDIEvent(0xFE, 0, 0, 0), "Active Sense"},
        {makeMIDIEvent(0xFF, 0, 0, 0), "Reset"},
        {makeMIDIEvent(0xF0, 1, 2, 0), nullptr},
        {makeMIDIEvent(0xF7, 0, 0, 0), nullptr},
        {makeMIDIEvent(0x40, 0, 0, 0), nullptr},
    };
    for (const DescriptionCase& c : cases)
    {
        // The preset text reveals a write: for an event without a description the buffer must come
        // back untouched, as callers rely on the old text staying.
        char text[64] = "previous";
        EXPECT_EQ(describeEvent(c.event, text, sizeof text), c.description != nullptr) << c;
        EXPECT_STREQ(text, c.description ? c.description : "previous") << c;
    }
    // The short form has no padding and no value, and names the note only for note on and off;
    // aftertouch gives the bare number 12. Unlike the long form it accepts 0xF0, and it calls
    // every system status tried here "Misc Sysex". Only a byte below 0x80 is refused.
    const DescriptionCase names[] = {
        {makeMIDIEvent(0x90, 60, 100, 0), "Note On (C5)"},
        {makeMIDIEvent(0x90, 60, 0, 0), "Note Off(C5)"},
        {makeMIDIEvent(0x81, 61, 9, 0), "Note Off(C#5)"},
        {makeMIDIEvent(0xA0, 12, 1, 0), "Aftertouch(12)"},
        {makeMIDIEvent(0xB3, 7, 1, 0), "CC(7)"},
        {makeMIDIEvent(0xC0, 9, 0, 0), "Program(9)"},
        {makeMIDIEvent(0xD0, 9, 0, 0), "Channel Pressure"},
        {makeMIDIEvent(0xE5, 0, 64, 0), "Pitch Bend"},
        {makeMIDIEvent(0xF0, 0, 0, 0), "Misc Sysex"},
        {makeMIDIEvent(0xF8, 0, 0, 0), "Misc Sysex"},
        {makeMIDIEvent(0x7F, 0, 0, 0), nullptr},
    };
    for (const DescriptionCase& c : names)
    {
        char text[64] = "previous";
        EXPECT_EQ(describeEventName(c.event, text, sizeof text), c.description != nullptr) << c;
        EXPECT_STREQ(text, c.description ? c.description : "previous") << c;
    }
}

TEST(MIDIMonitor, WritesTheLineOfAnEventUnderTheHeader)
{
    ModuleBench bench(44100, 256);
    Trunel& monitor = bench.create("com.zentor.MIDIMonitor");
    EXPECT_EQ(activity(monitor), kMIDIHeader);
    // 1029 = 4 * 256 + 5, so the line shows the block's start 1024 as 00000400 and the offset 5 as
    // 005. All columns but the channel's are plainly hexadecimal: 60 is 3C and 100 is 64.
    bench.addMIDIInput(0, 1029, makeMIDIEvent(0x90, 60, 100, 0));
    // 1300 = 5 * 256 + 20, in the sixth block, at offset 0x014.
    bench.addMIDIInput(0, 1300, makeMIDIEvent(0x90, 60, 0, 0));
    // Five blocks cover frames 0 to 1279, so the second event must not show yet.
    runTicked(bench, 5);
    bench.idle();
    EXPECT_EQ(activity(monitor), std::string(kMIDIHeader) + "\n00000400 005 90 3C 64 01 Note On (C5)");
    runTicked(bench, 1);
    bench.idle();
    EXPECT_EQ(activity(monitor),
              std::string(kMIDIHeader) +
                  "\n00000400 005 90 3C 64 01 Note On (C5)\n00000500 014 90 3C 00 01 Note Off(C5)");
}

TEST(MIDIMonitor2, WritesDescriptionsAndRepeatsThePreviousOneForASysex)
{
    ModuleBench bench(44100, 256);
    Trunel& monitor = bench.create("com.zentor.MIDIMonitor2");
    // This form has no header; the placeholder stands until the first line replaces it.
    EXPECT_EQ(activity(monitor), "nothing");
    bench.addMIDIInput(0, 10, makeMIDIEvent(0x90, 60, 100, 0));
    bench.addMIDIInput(0, 20, makeMIDIEvent(0xE0, 0, 64, 0));
    // The long description refuses 0xF0 and leaves its buffer alone, yet the event still takes a
    // line, which therefore repeats the pitch bend before it.
    bench.addMIDIInput(0, 30, makeMIDIEvent(0xF0, 1, 2, 0));
    runTicked(bench, 1);
    bench.idle();
    EXPECT_EQ(activity(monitor),
              "Chn:  1 Note On ( 60 -   C5): 100\nChn:  1 Pitch Bend:    0\nChn:  1 Pitch Bend:    0");
}

// What one monitor type keeps when more events arrive than fit. Both kinds show 63 lines in total:
// the header plus 62 events, or 63 events.
struct RingCase
{
    const char* type;
    size_t kept;
    bool header;
};

std::ostream& operator<<(std::ostream& out, const RingCase& c)
{
    return out << c.type;
}

class MonitorRing : public ::testing::TestWithParam<RingCase>
{
};

// Each event carries its own number as the controller, so the lines that remain tell exactly which
// events were dropped.
TEST_P(MonitorRing, KeepsTheNewestLines)
{
    const RingCase& c = GetParam();
    ModuleBench bench(44100, 256);
    Trunel& monitor = bench.create(c.type);
    // Ten events a block, within the room the input lists keep.
    for (int i = 0; i < 70; ++i)
        bench.addMIDIInput(0, uint64_t(i / 10 * 256 + i % 10), makeMIDIEvent(0xB0, uint8_t(i), 0, 0));
    // Event 37, for example, waits at 3 * 256 + 7 = 775, in the fourth block. Seven blocks deliver
    // all 70.
    runTicked(bench, 7);
    bench.idle();
    std::vector<std::string> lines = linesOf(activity(monitor));
    if (c.header)
    {
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), kMIDIHeader);
        // The header is removed so that index 0 is the oldest kept event in both kinds.
        lines.erase(lines.begin());
    }
    ASSERT_EQ(lines.size(), c.kept);
    // The oldest line left is event 8 with a header (70 - 62) and event 7 without (70 - 63).
    const size_t firstKept = 70 - c.kept;
    for (size_t i = 0; i < c.kept; ++i)
    {
        const std::string controller = std::to_string(firstKept + i);
        // The header forms write the short "CC(8)", the others pad to three places as in "CC(
        // 8)". Controllers end at 69, so one or two digits are the only cases.
        EXPECT_NE(lines[i].find("CC(" +
                                std::string(c.header                 ? ""
                                            : controller.size() == 1 ? "  "
                                                                     : " ") +
                                controller + ")"),
                  std::string::npos)
            << lines[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, MonitorRing,
                         ::testing::Values(RingCase{"com.zentor.MIDIMonitor", 62, true},
                                           RingCase{"com.zentor.MIDIMonitor.Passthrough", 62, true},
                                           RingCase{"com.zentor.MIDIMonitor2", 63, false},
                                           RingCase{"com.zentor.MIDIMonitor2.Passthrough", 63, false}));

// Reads the clear switch back. The monitor turns it off itself once a block has dealt with the
// request, so false after a run means handled, not necessarily cleared.
bool clearSwitch(Trunel& monitor)
{
    bool on = false;
    monitor.getParameter(MIDIMonitorBase::ParameterClearBuffer)->getValue(on);
    return on;
}

TEST(MIDIMonitor, ClearEmptiesTheLogAtTheNextBlockUnlessFrozen)
{
    ModuleBench bench(44100, 256);
    Trunel& monitor = bench.create("com.zentor.MIDIMonitor");
    bench.addMIDIInput(0, 3, makeMIDIEvent(0x90, 64, 90, 0));
    runTicked(bench, 1);
    bench.idle();
    const std::string logged = activity(monitor);
    ASSERT_NE(logged, kMIDIHeader);

    // Frozen: the switch turns off, the log stays.
    bench.setParameter(MIDIMonitorBase::ParameterFreeze, 1.0);
    // Freeze is set first, so the same block sees both switches and must drop the request instead
    // of keeping it for later.
    bench.setParameter(MIDIMonitorBase::ParameterClearBuffer, 1.0);
    // Frame 300 falls in the second block, the one that runs frozen, so the event must leave no
    // line.
    bench.addMIDIInput(0, 300, makeMIDIEvent(0x90, 65, 90, 0));
    runTicked(bench, 1);
    bench.idle();
    EXPECT_FALSE(clearSwitch(monitor));
    EXPECT_EQ(activity(monitor), logged) << "frozen: no line, no clear";

    bench.setParameter(MIDIMonitorBase::ParameterFreeze, 0.0);
    // The request has to be made again, since the frozen block used up the first one.
    bench.setParameter(MIDIMonitorBase::ParameterClearBuffer, 1.0);
    // Idling without a block must not clear: the processing side empties the log, and idle only
    // shows the result.
    bench.idle();
    EXPECT_EQ(activity(monitor), logged) << "the clear waits for a block";
    runTicked(bench, 1);
    bench.idle();
    EXPECT_FALSE(clearSwitch(monitor));
    // A cleared log shows the header with a newline after it, unlike a new monitor, which shows
    // the header alone.
    EXPECT_EQ(activity(monitor), std::string(kMIDIHeader) + "\n");
}

// Freezing stops only the log. Events must come out complete and in order, while the text stays at
// its default.
TEST(MIDIMonitor, FrozenPassthroughFormsPassEveryEvent)
{
    for (const char* type : {"com.zentor.MIDIMonitor.Passthrough", "com.zentor.MIDIMonitor2.Passthrough"})
    {
        ModuleBench bench(44100, 64);
        Trunel& monitor = bench.create(type);
        bench.setParameter(MIDIMonitorBase::ParameterFreeze, 1.0);
        std::vector<MIDIEvent> sent;
        for (int i = 0; i < 40; ++i)
        {
            // The sixteen channels are cycled and the extra fields get their own values, so an
            // event copied only in part, or rebuilt from its three bytes, would fail.
            MIDIEvent event = makeMIDIEvent(uint8_t(0x90 + i % 16), uint8_t(i), uint8_t(i + 1), 0);
            event.detune = float(i);
            event.reserved2 = uint32_t(i * 7);
            bench.addMIDIInput(0, uint64_t(i * 5), event);
            // The expected frame counts from the start of the run, not of the block: event 20 is
            // due at 100, although it sits at offset 36 of the second block.
            event.frame = i * 5;
            sent.push_back(event);
        }
        // Four blocks of 64 reach frame 255, past the last event at 39 * 5 = 195.
        bench.run(4);
        bench.idle();
        const std::vector<MIDIEvent>& out = bench.midiOutput(0);
        ASSERT_EQ(out.size(), sent.size()) << type;
        for (size_t i = 0; i < sent.size(); ++i)
        {
            EXPECT_EQ(out[i].status, sent[i].status);
            EXPECT_EQ(out[i].frame, sent[i].frame);
            EXPECT_EQ(out[i].detune, sent[i].detune);
            EXPECT_EQ(out[i].reserved2, sent[i].reserved2);
        }
        EXPECT_EQ(activity(monitor),
                  monitor.getParameter(MIDIMonitorBase::ParameterMIDIActivity)->getDefaultText())
            << type;
    }
}

// One thread writes lines while this one idles and reads. Whatever moment idle hits, each line
// shown must be one of the four complete texts.
TEST(MIDIMonitor2, TheIdleCallNeverShowsATextBeingWritten)
{
    ModuleBench bench(44100, 64);
    Trunel& monitor = bench.create("com.zentor.MIDIMonitor2");
    // Lines of different lengths, so that a torn text shows as a line of
    // neither.
    const MIDIEvent events[] = {makeMIDIEvent(0xBF, 7, 127, 0), makeMIDIEvent(0x9F, 127, 127, 0),
                                makeMIDIEvent(0xF8, 0, 0, 0), makeMIDIEvent(0xA0, 1, 2, 0)};
    // Each of the four events has a description, so the buffer below is always written before it
    // is stored here.
    std::set<std::string> valid;
    for (const MIDIEvent& event : events)
    {
        char text[64];
        describeEvent(event, text, sizeof text);
        valid.insert(text);
    }
    // All input is queued before the thread starts, so the test never adds events to a bench that
    // is running.
    constexpr int blocks = 3000;
    for (int b = 0; b < blocks; ++b)
        for (int e = 0; e < 4; ++e)
            bench.addMIDIInput(0, uint64_t(b * 64 + e), events[(b + e) % 4]);

    std::atomic<bool> running{true};
    // The worker clears the flag after its last block, which ends the loop below.
    std::thread processing(
        [&]
        {
            runTicked(bench, blocks);
            running = false;
        });
    int shown = 0;
    size_t torn = 0;
    while (running)
    {
        bench.idle();
        const std::string text = activity(monitor);
        // The placeholder is no logged line and would count as torn.
        if (text == "nothing")
            continue;
        ++shown;
        for (const std::string& line : linesOf(text))
            torn += valid.count(line) ? 0 : 1;
    }
    // Joining comes before the expectations, so the worker has finished with the bench and its
    // locals when the test ends.
    processing.join();
    EXPECT_EQ(torn, 0u);
    // Without this, a run in which idle never showed a line would pass unnoticed.
    EXPECT_GT(shown, 0);
}

// --- MIDI Value Display ---

class MIDIValueDisplayForms : public ::testing::TestWithParam<const char*>
{
};

// Renames are drained after each block, so every comparison covers that block alone.
TEST_P(MIDIValueDisplayForms, RenamesItselfAfterTheLastEventOfABlockThatChanged)
{
    const std::string type = GetParam();
    ModuleBench bench(44100, 256);
    bench.create(type);
    // Discards any renames made while the module was created.
    bench.context().takeRenames();
    bench.addMIDIInput(0, 4, makeMIDIEvent(0x90, 60, 100, 0));
    // A block of two events shows the second.
    bench.addMIDIInput(0, 300, makeMIDIEvent(0x80, 60, 0, 0));
    // The second event of block two (256 to 511) overrides the first, which must cause no rename
    // of its own.
    bench.addMIDIInput(0, 301, makeMIDIEvent(0xBF, 7, 127, 0));
    // The stored event again changes nothing.
    bench.addMIDIInput(0, 600, makeMIDIEvent(0xBF, 7, 127, 0));
    runTicked(bench, 1);
    // The default form is the three bytes in lower-case hexadecimal.
    EXPECT_EQ(bench.context().takeRenames(), std::vector<std::string>{"90 - 3c - 64"});
    runTicked(bench, 1);
    EXPECT_EQ(bench.context().takeRenames(), std::vector<std::string>{"bf - 7 - 7f"});
    runTicked(bench, 1);
    EXPECT_TRUE(bench.context().takeRenames().empty());

    // The switch alone causes no rename; the new wording appears with the next change.
    bench.setParameter(MIDIValueDisplay::ParameterUserFriendly, 1.0);
    bench.addMIDIInput(0, 1024, makeMIDIEvent(0xBF, 7, 126, 0));
    // This equals the event stored before the block, yet the block renames, because the 126 in
    // between changed the stored event first.
    bench.addMIDIInput(0, 1025, makeMIDIEvent(0xBF, 7, 127, 0));
    // Three blocks have run, so the next is empty (768 to 1023) and the one after it holds both
    // events.
    runTicked(bench, 2);
    EXPECT_EQ(bench.context().takeRenames(), std::vector<std::string>{"Chn: 16 CC(  7): 127"});
    if (type == "com.zentor.MIDI.ValueDisplay")
    {
        // Four events before the switch and two after it, including the repeated one that caused
        // no rename.
        EXPECT_EQ(bench.midiOutput(0).size(), 6u) << "every event is passed on";
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, MIDIValueDisplayForms,
                         ::testing::Values("com.zentor.MIDI.ValueDisplay",
                                           "com.zentor.MIDI.ValueDisplay.Terminal"));

} // namespace
} // namespace zentor::test
