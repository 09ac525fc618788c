#include "foundation/TimePosition.h"
#include "foundation/RealtimeSection.h"
#include "foundation/RepeatedLineLimiter.h"
#include "support/LogCapture.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zentor
{
namespace
{

template <class T> void put(std::vector<unsigned char>& image, size_t offset, T value)
{
    std::memcpy(image.data() + offset, &value, sizeof(T));
}

template <class T> T get(const unsigned char* image, size_t offset)
{
    T value;
    std::memcpy(&value, image + offset, sizeof(T));
    return value;
}

// A field of the record, the offset of its bytes in the image, and a value.
template <class T> struct Field
{
    T TimePosition::*member;
    size_t offset;
    T value;
};

template <class T, size_t N> void setFields(TimePosition& p, const Field<T> (&fields)[N])
{
    for (const Field<T>& f : fields)
        p.*f.member = f.value;
}

// A playing 4/4 record at 120 bpm, as a source writes it before update.
TimePosition playingRecord(double ppq, double barStart)
{
    TimePosition p;
    p.playing = 1;
    p.ppqPos = ppq;
    p.barStartPos = barStart;
    return p;
}

TEST(TimePositionLayout, ResetImageIsZeroExceptTheDefaults)
{
    TimePosition p;
    p.samplePos = 77;
    p.playing = 1;
    p.reserved120[3] = 9;
    p.reset();
    std::vector<unsigned char> expected(128, 0);
    put(expected, 32, 120.0);
    put(expected, 64, int32_t(4));
    put(expected, 68, int32_t(4));
    put(expected, 92, int32_t(9999999));
    put(expected, 96, 4.0);
    put(expected, 112, -1.0);
    EXPECT_EQ(0, std::memcmp(&p, expected.data(), 128));
}

TEST(TimePositionLayout, ImageAtOffsetFourReadsBackEqual)
{
    // Each field, where the other deliverable expects its bytes, and a value.
    const Field<double> doubles[] = {
        {&TimePosition::samplePos, 0, 1234567.0}, {&TimePosition::sampleRate, 8, 44100.0},
        {&TimePosition::nanoSeconds, 16, 9.5e12}, {&TimePosition::ppqPos, 24, 17.25},
        {&TimePosition::tempo, 32, 133.5},        {&TimePosition::barStartPos, 40, 16.0},
        {&TimePosition::cycleStartPos, 48, 8.0},  {&TimePosition::cycleEndPos, 56, 24.0},
        {&TimePosition::barLength, 96, 3.5},      {&TimePosition::blockLength, 104, 0.0625},
        {&TimePosition::lastLoggedPpq, 112, 2.0},
    };
    const Field<int32_t> words[] = {
        {&TimePosition::timeSigNumerator, 64, 7},    {&TimePosition::timeSigDenominator, 68, 8},
        {&TimePosition::samplesToNextClock, 72, 11}, {&TimePosition::smpteOffset, 76, -3},
        {&TimePosition::smpteFrameRate, 80, 5},      {&TimePosition::samplesToNextBar, 92, 4321},
    };
    const Field<uint8_t> flags[] = {
        {&TimePosition::playing, 84, 1},     {&TimePosition::looping, 86, 1},
        {&TimePosition::changed, 87, 1},     {&TimePosition::barInBlock, 88, 1},
        {&TimePosition::loopInBlock, 89, 1},
    };
    TimePosition written;
    setFields(written, doubles);
    setFields(written, words);
    setFields(written, flags);
    written.blockFrames = 0xBEEF;

    // The shared block holds a 4-byte word first, so the image is not 8-aligned.
    std::vector<unsigned char> block(4 + 128 + 4, 0xAA);
    std::memcpy(block.data() + 4, &written, sizeof(written));
    const unsigned char* image = block.data() + 4;

    for (const Field<double>& f : doubles)
        EXPECT_EQ(get<double>(image, f.offset), f.value) << f.offset;
    for (const Field<int32_t>& f : words)
        EXPECT_EQ(get<int32_t>(image, f.offset), f.value) << f.offset;
    for (const Field<uint8_t>& f : flags)
        EXPECT_EQ(image[f.offset], f.value) << f.offset;
    EXPECT_EQ(image[85], 0);
    EXPECT_EQ(image[90], 0xEF); // little-endian
    EXPECT_EQ(image[91], 0xBE);
    for (size_t i = 120; i < 128; ++i)
        EXPECT_EQ(image[i], 0) << i;
    EXPECT_EQ(block[3], 0xAA);
    EXPECT_EQ(block[4 + 128], 0xAA);

    TimePosition read;
    std::memcpy(&read, image, sizeof(read));
    EXPECT_EQ(0, std::memcmp(&read, &written, sizeof(read)));
    EXPECT_EQ(read.ppqPos, 17.25);
    EXPECT_EQ(read.blockFrames, 0xBEEF);
}

TEST(TimePositionUpdate, StoppedDefaultRecordIsCompletedWithoutValidation)
{
    test::LogCapture capture;
    TimePosition p;
    p.update(256, 44100.0, "Transport");
    EXPECT_EQ(p.playing, 0);
    EXPECT_EQ(p.sampleRate, 44100.0);
    EXPECT_EQ(p.blockFrames, 256);
    EXPECT_EQ(p.barLength, 4.0);
    EXPECT_EQ(p.samplesToNextBar, 0);
    EXPECT_DOUBLE_EQ(p.blockLength, 120.0 / 60.0 / 44100.0 * 256.0);
    EXPECT_NEAR(p.blockLength, 0.011610, 1e-6);
    EXPECT_EQ(p.barInBlock, 1);
    EXPECT_EQ(p.loopInBlock, 0);

    // Zero tempo while stopped: no log line, both lengths come out 0.
    TimePosition still;
    still.tempo = 0.0;
    still.ppqPos = 1.0;
    still.update(256, 44100.0, "Transport");
    EXPECT_EQ(still.samplesToNextBar, 0);
    EXPECT_EQ(still.blockLength, 0.0);
    EXPECT_EQ(capture.text(), "");
}

TEST(TimePositionUpdate, DerivedValuesOfAPlayingRecord)
{
    TimePosition p = playingRecord(1.0, 0.0);
    p.update(512, 48000.0, "T");
    EXPECT_EQ(p.playing, 1);
    EXPECT_EQ(p.samplesToNextBar, 72000); // 3 quarters at 2 per second
    EXPECT_DOUBLE_EQ(p.blockLength, 2.0 / 48000.0 * 512.0);
    EXPECT_EQ(p.barInBlock, 0);

    // The last block before the bar line holds it.
    TimePosition late = playingRecord(3.99, 0.0);
    late.update(1024, 48000.0, "T");
    EXPECT_EQ(late.barInBlock, 1);

    // 16-bit frame field, full frame count in the quarter-note length.
    TimePosition big = playingRecord(0.0, 0.0);
    big.update(70000, 44100.0, "T");
    EXPECT_EQ(big.blockFrames, 4464);
    EXPECT_DOUBLE_EQ(big.blockLength, 2.0 / 44100.0 * 70000.0);

    // 6/8 bar.
    TimePosition six = playingRecord(1.5, 0.0);
    six.timeSigNumerator = 6;
    six.timeSigDenominator = 8;
    six.update(256, 48000.0, "T");
    EXPECT_EQ(six.barLength, 3.0);
    EXPECT_EQ(six.samplesToNextBar, 36000);
}

TEST(TimePositionUpdate, LoopFlags)
{
    struct Case
    {
        double ppq, start, end;
        uint8_t looping, loopInBlock;
    };
    // blockLength at 120 bpm, 48000 Hz, 4800 frames is 0.2 quarter notes.
    const Case cases[] = {
        {2.0, 2.0, 4.0, 1, 1},  // block starts on the loop start
        {3.9, 2.0, 4.0, 1, 1},  // loop end inside the block
        {3.0, 2.0, 4.0, 1, 0},  // inside the loop, no point in the block
        {3.0, 2.0, 3.0, 1, 1},  // exactly at the end: still looping, end falls in the block
        {1.0, 12.0, 8.0, 0, 0}, // end before start: loop switched off
        {3.5, 2.0, 3.0, 0, 0},  // past the end: switched off
        {1.0, 3.0, 8.0, 0, 0},  // start beyond this block (previous blockLength 0): switched off
    };
    for (const Case& c : cases)
    {
        test::LogCapture capture;
        TimePosition p = playingRecord(c.ppq, 0.0);
        p.looping = 1;
        p.cycleStartPos = c.start;
        p.cycleEndPos = c.end;
        p.update(4800, 48000.0, "T");
        EXPECT_EQ(p.playing, 1) << c.ppq;
        EXPECT_EQ(p.looping, c.looping) << c.ppq << " " << c.start << " " << c.end;
        EXPECT_EQ(p.loopInBlock, c.loopInBlock) << c.ppq << " " << c.start << " " << c.end;
        EXPECT_EQ(capture.text(), "");
    }

    // The loop-start test uses the block length of the previous update.
    TimePosition p = playingRecord(1.0, 0.0);
    p.looping = 1;
    p.cycleStartPos = 1.1;
    p.cycleEndPos = 8.0;
    p.update(4800, 48000.0, "T");
    EXPECT_EQ(p.looping, 0);
    p.looping = 1;
    p.update(4800, 48000.0, "T");
    EXPECT_EQ(p.looping, 1);
}

TEST(TimePositionCheck, ErrorCodes)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* what;
        void (*edit)(TimePosition&);
        int code;
    };
    const Case cases[] = {
        {"valid", [](TimePosition&) {}, 0},
        {"stopped records are not validated",
         [](TimePosition& p) { p.playing = 0, p.tempo = -1, p.sampleRate = 0; }, 0},
        {"sample rate", [](TimePosition& p) { p.sampleRate = 0; }, 1},
        {"tempo", [](TimePosition& p) { p.tempo = 0; }, 3},
        {"numerator", [](TimePosition& p) { p.timeSigNumerator = 0; }, 5},
        {"denominator", [](TimePosition& p) { p.timeSigDenominator = -4; }, 6},
        {"bar start after position", [](TimePosition& p) { p.barStartPos = 4.0, p.ppqPos = 3.9; }, 7},
        {"position beyond the bar", [](TimePosition& p) { p.ppqPos = 4.5; }, 8},
        {"loop end negative", [](TimePosition& p) { p.looping = 1, p.cycleEndPos = -1.0; }, 9},
        {"loop start negative",
         [](TimePosition& p) { p.looping = 1, p.cycleEndPos = 4, p.cycleStartPos = -1; }, 10},
        {"bad loop while not looping", [](TimePosition& p) { p.cycleEndPos = -1.0; }, 0},
    };
    for (const Case& c : cases)
    {
        TimePosition p = playingRecord(1.0, 0.0);
        p.sampleRate = 48000.0;
        c.edit(p);
        EXPECT_EQ(p.check(), c.code) << c.what;
    }

    // A NaN never passes as a playing record.
    TimePosition p = playingRecord(1.0, 0.0);
    p.sampleRate = 48000.0;
    p.tempo = nan;
    EXPECT_EQ(p.check(), 3);
    p.tempo = 120.0;
    p.ppqPos = nan;
    EXPECT_EQ(p.check(), 7);
    p.ppqPos = 1.0;
    p.looping = 1;
    p.cycleEndPos = nan;
    EXPECT_EQ(p.check(), 9);
}

TEST(TimePositionUpdate, FailedCheckLogsOnceAndResets)
{
    transportRefusalLimiter().reset();
    test::LogCapture capture;
    TimePosition p = playingRecord(3.5, 0.0);
    p.timeSigNumerator = 6;
    p.timeSigDenominator = 8;
    p.tempo = 90.0;
    p.samplePos = 168000.0;
    p.update(256, 48000.0, "Transport");

    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].compare(0, 4, "E:0x"), 0) << lines[0];
    EXPECT_EQ(test::messageOf(lines[0]),
              "Transport:  8 ppq:       3.5 L:         0 D:         4.5 bar:     0 (6/8)"
              " bpm:    90 play:1 loop:0 diff:0 sr:48000 sl:  256 sp:168000 ls:0 le:0");

    TimePosition defaults;
    EXPECT_EQ(0, std::memcmp(&p, &defaults, sizeof(p)));
    EXPECT_EQ(p.sampleRate, 0.0);
    EXPECT_EQ(p.lastLoggedPpq, -1.0);

    // Every failure shows D as ppq + 1, since the reset forgets the last ppq.
    capture.clear();
    TimePosition q = playingRecord(4.0, 5.0);
    q.update(256, 48000.0, "Transport");
    TimePosition r = playingRecord(4.0, 5.0);
    r.update(256, 48000.0, "Transport");
    const auto more = capture.messages();
    ASSERT_EQ(more.size(), 2u);
    EXPECT_EQ(more[0], more[1]);
    EXPECT_NE(more[0].find(" D:           5 "), std::string::npos) << more[0];
}

TEST(TimePositionLog, LineTextAndLevel)
{
    test::LogCapture capture;
    TimePosition p;
    p.playing = 1;
    p.looping = 1;
    p.changed = 1;
    p.ppqPos = 17.123456789;
    p.blockLength = 0.0116099773;
    p.lastLoggedPpq = -1.0;
    p.barStartPos = 16.0;
    p.tempo = 133.5;
    p.sampleRate = 44100.0;
    p.blockFrames = 64;
    p.samplePos = 1234567.0;
    p.cycleStartPos = -1.0;
    p.cycleEndPos = 32.0;
    p.log(0, "Seq");
    p.log(10, "Seq");

    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].compare(0, 4, "I:0x"), 0) << lines[0];
    EXPECT_EQ(lines[1].compare(0, 4, "E:0x"), 0) << lines[1];
    EXPECT_EQ(test::messageOf(lines[0]), "Seq:  0 ppq:   17.1235 L:   0.01161 D:     18.1235 bar:    16 (4/4)"
                                         " bpm: 133.5 play:1 loop:1 diff:1 sr:44100 sl:   64 sp:1.23457e+06"
                                         " ls:-1 le:32");
    // The second line measures from the first.
    const std::string second = "Seq: 10 ppq:   17.1235 L:   0.01161 D:           0 bar:";
    EXPECT_EQ(test::messageOf(lines[1]).compare(0, second.size(), second), 0) << lines[1];
    EXPECT_EQ(p.lastLoggedPpq, p.ppqPos);

    // A long source name is kept whole.
    capture.clear();
    const std::string longName(600, 'n');
    p.log(1, longName);
    const auto messages = capture.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].compare(0, 602, longName + ": "), 0);
    EXPECT_NE(messages[0].find(" le:32"), std::string::npos);
}

TEST(TimePositionSamplesToNextBar, Cases)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double tempo, ppq, barStart, num, den, rate;
        int expected;
    };
    const Case cases[] = {
        {120, 1.0, 0.0, 4, 4, 48000, 72000},
        {120, 0.0, 0.0, 4, 4, 48000, 0},      // on the bar line
        {120, 1e-9, 0.0, 4, 4, 48000, 95999}, // just after it: almost a whole bar
        {60, 2.5, 0.0, 3, 4, 44100, 22050},   // 3/4: half a quarter left
        {120, 9.0, 4.0, 4, 4, 48000, 72000},  // bar start a bar behind
        {120, 1.0, 8.0, 4, 4, 48000, 72000},  // bar start ahead: folded into one bar
        {120, 0.0, 8.0, 4, 4, 48000, 96000},  // a whole number of bars ahead: one bar
        {120, 1.0, 0.0, 4, 0, 48000, 0},      // no bar length: infinite distance
        {120, 1.0, 0.0, 0, 0, 48000, 72000},  // 0/0 counts as a 4/4 bar
        {0, 1.0, 0.0, 4, 4, 48000, 0},        // no tempo
        {120, 1.0, 0.0, 4, 4, -48000, 0},     // negative result
        {120, 1.0, 0.0, 4, 4, 1e12, 0},       // beyond an int
        {120, nan, 0.0, 4, 4, 48000, 0},
        {120, inf, 0.0, 4, 4, 48000, 0},
        {120, -inf, 0.0, 4, 4, 48000, 0},
        {120, 1e15 + 1.0, 0.0, 4, 4, 48000, 72000}, // far away: reduced, not stepped
        {120, -1e300, 0.0, 4, 4, 48000, 96000},     // a whole number of bars ahead
        {120, 1e300, 0.0, 4, 4, 48000, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimePosition::computeSamplesToNextBar(c.tempo, c.ppq, c.barStart, c.num, c.den, c.rate),
                  c.expected)
            << c.tempo << " " << c.ppq << " " << c.barStart << " " << c.num << "/" << c.den << " " << c.rate;
}

} // namespace
} // namespace zentor

namespace zentor
{
namespace
{

// A source whose every record fails (a file's tempo of 1 us per quarter
// note), for a minute of 256-frame blocks at 48 kHz on a processing thread:
// the lines are posted, never written there, and the log grows by a few
// lines, not one a block.
TEST(TimePositionUpdate, ARecordRefusedEveryBlockForAMinuteLogsAFewLines)
{
    transportRefusalLimiter().reset();
    test::LogCapture capture;
    size_t posted = 0;
    {
        test::RealtimeGuard guard;
        std::thread(
            [&]
            {
                RealtimeSection section;
                for (int block = 0; block < 60 * 48000 / 256; ++block)
                {
                    TimePosition p = playingRecord(4.0, 5.0);
                    p.tempo = 60e6;
                    p.update(256, 48000.0, "Looper");
                    posted += p.sampleRate == 0.0;
                }
            })
            .join();
    }
    EXPECT_EQ(posted, size_t(60 * 48000 / 256)) << "every record is refused";
    const std::vector<std::string> lines = capture.lines();
    EXPECT_GE(lines.size(), 1u);
    EXPECT_LE(lines.size(), 12u);
    EXPECT_LT(capture.text().size(), 100u * 1024u);
}

TEST(RepeatedLineLimiter, AFewLinesAWindowThenOneCountLine)
{
    test::LogCapture capture;
    RepeatedLineLimiter limiter(2, 1000, 'E', "Refused");
    // time (ms) -> admitted
    const std::vector<std::pair<uint32_t, bool>> steps = {
        {5000, true}, {5001, true}, {5002, false}, {5999, false},
        {6000, true}, {6001, true}, {6002, false}, {9000, true},
    };
    for (const auto& [time, admitted] : steps)
        EXPECT_EQ(limiter.admitAt(time), admitted) << time;
    EXPECT_EQ(capture.messages(), (std::vector<std::string>{"Refused: 2 more lines not logged",
                                                            "Refused: 1 more lines not logged"}));
}

} // namespace
} // namespace zentor
