/*
 * Checks the conversion between TimePosition and the VST host's VstTimeInfo in both directions,
 * and two small MIDI helpers. Towards the host, the transport fields are copied and the flags word
 * is built from the three state bytes. From the host, a group is taken only when its valid bit is
 * set, and the bar start is recomputed when it is missing or does not fit the position. The
 * warning about that is governed by a bool the caller owns and passes to each call, so its value
 * going in matters as much as its value coming out.
 */
#include "foundation/TransportConversion.h"
#include "foundation/MidiHelpers.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace zentor
{
namespace
{

// Builds a 4/4 host record at 120 bpm; groups not set here stay zero. The sample position is not
// tied to ppq: 441000 samples at 44100 Hz are 10 s, or 20 quarter notes, whatever ppq is passed.
VstTimeInfo hostRecord(double ppq, double barStart, int32_t flags)
{
    VstTimeInfo info;
    std::memset(&info, 0, sizeof(info));
    info.samplePos = 441000.0;
    info.sampleRate = 44100.0;
    info.ppqPos = ppq;
    info.tempo = 120.0;
    info.barStartPos = barStart;
    info.timeSigNumerator = 4;
    info.timeSigDenominator = 4;
    info.flags = flags;
    return info;
}

constexpr int32_t allValid = kVstNanosValid | kVstPpqPosValid | kVstTempoValid | kVstBarsValid |
                             kVstCyclePosValid | kVstTimeSigValid | kVstSmpteValid | kVstClockValid;

TEST(ToVstTimeInfo, CopiesTheTransportAndSetsTheFlags)
{
    TimePosition p;
    p.samplePos = 1000.0;
    p.sampleRate = 48000.0;
    p.nanoSeconds = 5e9;
    p.ppqPos = 9.5;
    p.tempo = 140.0;
    p.barStartPos = 8.0;
    p.cycleStartPos = 4.0;
    p.cycleEndPos = 12.0;
    p.timeSigNumerator = 3;
    p.timeSigDenominator = 8;
    p.samplesToNextClock = 77;
    p.smpteOffset = 5;
    p.smpteFrameRate = 6;

    struct Case
    {
        uint8_t playing, looping, changed;
        int32_t flags;
    };
    // 0x3F00 is the six valid bits from nanoseconds to time signature. The SMPTE and clock bits,
    // 0x4000 and 0x8000, stay clear. The low bits are changed 1, playing 2 and looping 4, so all
    // three together add 7.
    const Case cases[] = {
        {0, 0, 0, 0x3F00}, {1, 0, 0, 0x3F02}, {0, 1, 0, 0x3F04}, {0, 0, 1, 0x3F01}, {1, 1, 1, 0x3F07},
    };
    for (const Case& c : cases)
    {
        p.playing = c.playing;
        p.looping = c.looping;
        p.changed = c.changed;
        VstTimeInfo info;
        // Filling with 0xFF makes each double a NaN and each integer -1, so a field that the
        // conversion leaves unwritten fails its comparison. It also shows that the flags are
        // assigned, not merged into old bits.
        std::memset(&info, 0xFF, sizeof(info));
        toVstTimeInfo(p, info);
        EXPECT_EQ(info.flags, c.flags);
        EXPECT_EQ(info.samplePos, 1000.0);
        EXPECT_EQ(info.sampleRate, 48000.0);
        EXPECT_EQ(info.nanoSeconds, 5e9);
        EXPECT_EQ(info.ppqPos, 9.5);
        EXPECT_EQ(info.tempo, 140.0);
        EXPECT_EQ(info.barStartPos, 8.0);
        EXPECT_EQ(info.cycleStartPos, 4.0);
        EXPECT_EQ(info.cycleEndPos, 12.0);
        EXPECT_EQ(info.timeSigNumerator, 3);
        EXPECT_EQ(info.timeSigDenominator, 8);
        // The SMPTE fields come out as 0 although the source holds 5 and 6, while the clock
        // distance below is copied even though its valid bit is clear.
        EXPECT_EQ(info.smpteOffset, 0);
        EXPECT_EQ(info.smpteFrameRate, 0);
        EXPECT_EQ(info.samplesToNextClock, 77);
    }
}

TEST(FromVstTimeInfo, BarStartIsKeptOrRecomputedWithOneWarning)
{
    struct Case
    {
        const char* what;
        double ppq, barStart;
        int32_t flags;
        double expectedBarStart;
        std::vector<std::string> lines;
    };
    // A 4/4 bar is 4 quarter notes long, and a host bar start is kept while the position lies from
    // it up to and including the next bar line, so 12 with a start of 8 passes. Otherwise the
    // start is the last whole multiple of the bar length: 9 and 9.5 both give 2 * 4 = 8. The two
    // ways of being wrong have different texts, and a clear bars bit warns even if the value would
    // have fitted.
    const Case cases[] = {
        {"consistent", 9.0, 8.0, allValid, 8.0, {}},
        {"at the next bar line", 12.0, 8.0, allValid, 8.0, {}},
        {"position beyond the bar",
         9.0,
         4.0,
         allValid,
         8.0,
         {"kVstBarsValid is set but its NOT RIGHT! Compensating, but NO time signatures changes can occur",
          "in more details, sync->ppqPos:9 and sync->barStartPos:4"}},
        {"position before the bar",
         9.5,
         12.0,
         allValid,
         8.0,
         {"2 -kVstBarsValid is set but its NOT RIGHT! Compensating, but NO time signatures changes can occur",
          "2- in more details, sync->ppqPos:9.5 and sync->barStartPos:12"}},
        {"bars not valid",
         9.0,
         8.0,
         allValid & ~kVstBarsValid,
         8.0,
         {"kVstBarsValid NOT SET ! Compensating, but NO time signatures changes can occur"}},
    };
    for (const Case& c : cases)
    {
        test::LogCapture capture;
        const VstTimeInfo info = hostRecord(c.ppq, c.barStart, c.flags);
        TimePosition p;
        bool warned = false;
        fromVstTimeInfo(info, p, warned);
        EXPECT_EQ(p.barStartPos, c.expectedBarStart) << c.what;
        EXPECT_EQ(capture.messages(), c.lines) << c.what;
        for (const std::string& line : capture.lines())
            EXPECT_EQ(line.compare(0, 4, "E:0x"), 0) << line;
        // The flag turns true only in the cases that logged something; a consistent record leaves
        // the caller's one warning unspent.
        EXPECT_EQ(warned, !c.lines.empty()) << c.what;

        // Each caller warns once; a caller that starts warned never does.
        capture.clear();
        fromVstTimeInfo(info, p, warned);
        bool silent = true;
        TimePosition q;
        fromVstTimeInfo(info, q, silent);
        EXPECT_EQ(capture.text(), "") << c.what;
        // Silence affects only the log: the bar start is still corrected for a caller that was
        // already warned.
        EXPECT_EQ(q.barStartPos, c.expectedBarStart) << c.what;
    }
}

TEST(FromVstTimeInfo, OnlyValidGroupsAreCopied)
{
    VstTimeInfo info = hostRecord(6.0, 4.0, 0);
    info.nanoSeconds = 1e9;
    info.tempo = 90.0;
    info.cycleStartPos = 2.0;
    info.cycleEndPos = 10.0;
    info.timeSigNumerator = 3;
    info.timeSigDenominator = 4;
    info.smpteOffset = 11;
    info.smpteFrameRate = 12;
    info.samplesToNextClock = 13;

    struct Group
    {
        int32_t bit;
        // Gets the converted record and whether this group's bit was set, and expects the host's
        // values or the preset ones accordingly.
        void (*check)(const TimePosition&, bool copied);
    };
    const Group groups[] = {
        {kVstNanosValid, [](const TimePosition& p, bool on) { EXPECT_EQ(p.nanoSeconds, on ? 1e9 : -1.0); }},
        {kVstPpqPosValid, [](const TimePosition& p, bool on) { EXPECT_EQ(p.ppqPos, on ? 6.0 : -2.0); }},
        {kVstTempoValid, [](const TimePosition& p, bool on) { EXPECT_EQ(p.tempo, on ? 90.0 : -3.0); }},
        {kVstCyclePosValid,
         [](const TimePosition& p, bool on)
         {
             EXPECT_EQ(p.cycleStartPos, on ? 2.0 : -4.0);
             EXPECT_EQ(p.cycleEndPos, on ? 10.0 : -5.0);
         }},
        {kVstTimeSigValid,
         [](const TimePosition& p, bool on)
         {
             EXPECT_EQ(p.timeSigNumerator, on ? 3 : 6);
             EXPECT_EQ(p.timeSigDenominator, on ? 4 : 8);
         }},
        {kVstSmpteValid,
         [](const TimePosition& p, bool on)
         {
             EXPECT_EQ(p.smpteOffset, on ? 11 : -6);
             EXPECT_EQ(p.smpteFrameRate, on ? 12 : -7);
         }},
        {kVstClockValid,
         [](const TimePosition& p, bool on) { EXPECT_EQ(p.samplesToNextClock, on ? 13 : -8); }},
    };
    // Each pass sets a single valid bit and then runs the checks of all groups, so a bit that also
    // lets another group through is caught.
    for (const Group& only : groups)
    {
        // The preset values differ from the host's, so an untouched field can be told from a
        // copied one. Sample position and rate have no group here and must be overwritten in every
        // pass.
        TimePosition p;
        p.samplePos = -1.0;
        p.sampleRate = -1.0;
        p.nanoSeconds = -1.0;
        p.ppqPos = -2.0;
        p.tempo = -3.0;
        p.cycleStartPos = -4.0;
        p.cycleEndPos = -5.0;
        p.timeSigNumerator = 6;
        p.timeSigDenominator = 8;
        p.smpteOffset = -6;
        p.smpteFrameRate = -7;
        p.samplesToNextClock = -8;
        p.playing = 1;
        // The cycle bit must turn looping on, while playing, preset to 1, must drop to 0 because
        // its bit is clear. The state bytes are therefore replaced in both directions.
        info.flags = only.bit | kVstTransportCycleActive;
        // No pass sets the bars bit, which would log a warning each time; starting as warned keeps
        // the log quiet.
        bool warned = true;
        fromVstTimeInfo(info, p, warned);
        EXPECT_EQ(p.samplePos, 441000.0);
        EXPECT_EQ(p.sampleRate, 44100.0);
        for (const Group& g : groups)
        {
            // The expectations sit inside the shared lambdas, so a failure there would not say
            // which bit and group were being tried without this trace.
            SCOPED_TRACE(testing::Message() << "valid bit " << only.bit << ", group " << g.bit);
            g.check(p, g.bit == only.bit);
        }
        EXPECT_EQ(p.playing, 0);
        EXPECT_EQ(p.looping, 1);
        EXPECT_EQ(p.changed, 0);
    }

    // The bar start is computed with the time signature just taken: 3/4 at 6.0 is bar 3 at 6.0.
    info.flags = kVstPpqPosValid | kVstTimeSigValid | kVstTransportPlaying | kVstTransportChanged;
    TimePosition p;
    bool warned = true;
    fromVstTimeInfo(info, p, warned);
    // Were the default 4/4 still in use, the result would be 1 * 4 = 4, which is also the host's
    // own bar start. Only 3/4 applied first gives 2 * 3 = 6.
    EXPECT_EQ(p.barStartPos, 6.0);
    EXPECT_EQ(p.playing, 1);
    EXPECT_EQ(p.changed, 1);
    EXPECT_EQ(p.looping, 0);
}

TEST(FromVstTimeInfo, RoundTripKeepsTheTransport)
{
    TimePosition p;
    p.samplePos = 96000.0;
    p.sampleRate = 48000.0;
    p.nanoSeconds = 2e9;
    p.ppqPos = 5.25;
    p.tempo = 100.0;
    // A 6/8 bar is 6 * 4 / 8 = 3 quarter notes, so 5.25 lies between 3 and 6 and the bar start
    // survives without a warning.
    p.barStartPos = 3.0;
    p.cycleStartPos = 0.0;
    p.cycleEndPos = 12.0;
    p.timeSigNumerator = 6;
    p.timeSigDenominator = 8;
    p.samplesToNextClock = 9;
    p.playing = 1;
    p.looping = 1;
    VstTimeInfo info;
    toVstTimeInfo(p, info);
    TimePosition back;
    bool warned = false;
    test::LogCapture capture;
    fromVstTimeInfo(info, back, warned);
    EXPECT_FALSE(warned);
    EXPECT_EQ(back.samplePos, p.samplePos);
    EXPECT_EQ(back.sampleRate, p.sampleRate);
    EXPECT_EQ(back.nanoSeconds, p.nanoSeconds);
    EXPECT_EQ(back.ppqPos, p.ppqPos);
    EXPECT_EQ(back.tempo, p.tempo);
    EXPECT_EQ(back.barStartPos, p.barStartPos);
    EXPECT_EQ(back.cycleStartPos, p.cycleStartPos);
    EXPECT_EQ(back.cycleEndPos, p.cycleEndPos);
    EXPECT_EQ(back.timeSigNumerator, 6);
    EXPECT_EQ(back.timeSigDenominator, 8);
    EXPECT_EQ(back.samplesToNextClock, 0); // the clock is not marked valid
    EXPECT_EQ(back.playing, 1);
    EXPECT_EQ(back.looping, 1);
    EXPECT_EQ(back.changed, 0);
}

TEST(MidiHelpers, FourteenBitValues)
{
    int lsb = -1, msb = -1;
    splitMidi14Bit(8192, lsb, msb);
    EXPECT_EQ(lsb, 0);
    EXPECT_EQ(msb, 64);
    EXPECT_EQ(joinMidi14Bit(0, 64), 8192);
    // These values sit at the edges of the two 7-bit halves: 127 is lsb 127 and msb 0, 128 is lsb
    // 0 and msb 1, and 16383 fills both with 127.
    for (int value : {0, 1, 127, 128, 8191, 8193, 16383})
    {
        splitMidi14Bit(value, lsb, msb);
        EXPECT_GE(lsb, 0);
        EXPECT_LE(lsb, 127);
        EXPECT_EQ(joinMidi14Bit(lsb, msb), value) << value;
    }
    EXPECT_EQ(joinMidi14Bit(0x17F, 0x101), (0x01 << 7) | 0x7F); // only the low bytes count
}

TEST(MidiHelpers, EventsPerBlock)
{
    struct Case
    {
        double rate;
        int block;
        int expected;
    };
    // The expected counts grow with the block's duration and round up: 48000 frames at 48 kHz last
    // one second and give 1042, and 4096 frames give 89. A zero or negative rate, or an empty
    // block, still gives 1.
    const Case cases[] = {
        {44100, 256, 7}, {44100, 1, 1}, {48000, 4096, 89}, {48000, 48000, 1042},
        {96000, 64, 1},  {0, 256, 1},   {-44100, 256, 1},  {44100, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(midiEventsPerBlock(c.rate, c.block), c.expected) << c.rate << " " << c.block;
}

} // namespace
} // namespace zentor
