// The sounding-note tracker: what stays sounding after a list of events, and
// the releases it appends.

#include "model/midi/MIDINoteMonitor.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <vector>

namespace zentor::test
{
namespace
{

// Frame 17, time stamp 99 and reserved 5 are marks: a release that copied them from its note-on
// would fail the byte comparison below.
MIDIEvent note(uint8_t status, uint8_t number, uint8_t velocity, float detune = 0.0f)
{
    MIDIEvent event = makeMIDIEvent(status, number, velocity, 17);
    event.detune = detune;
    event.timeStamp = 99;
    event.reserved = 5;
    return event;
}

struct Release
{
    uint8_t status;
    uint8_t note;
    float detune;
};

struct TrackCase
{
    const char* what;
    bool perChannel;
    MIDIEventBuffer events;
    std::vector<Release> releases;
};

// gtest prints the parameter of a failing case through this, found by its namespace; without it
// the case would show as raw bytes.
std::ostream& operator<<(std::ostream& out, const TrackCase& c)
{
    return out << c.what;
}

class NoteMonitorTracking : public ::testing::TestWithParam<TrackCase>
{
};

TEST_P(NoteMonitorTracking, ReleasesWhatStillSoundsInOrder)
{
    const TrackCase& c = GetParam();
    MIDINoteMonitor monitor(c.perChannel);
    monitor.trackEvents(c.events);
    MIDIEventBuffer out;
    // A clock message already in the list shows that releaseAll appends and neither clears nor
    // overwrites.
    out.push_back(makeMIDIEvent(0xF8, 0, 0, 3));
    monitor.releaseAll(out, 5);
    // Fatal, because the loop indexes out by the expected count.
    ASSERT_EQ(out.size(), c.releases.size() + 1) << "appended after what the list held";
    EXPECT_EQ(out[0].status, 0xF8);
    for (size_t k = 0; k < c.releases.size(); ++k)
    {
        const MIDIEvent& release = out[k + 1];
        MIDIEvent expected = makeMIDIEvent(c.releases[k].status, c.releases[k].note, 0, 5);
        expected.detune = c.releases[k].detune;
        // Compares every byte, so frame, time stamp and reserved count too, and a detune of -0
        // would not pass for +0.
        EXPECT_EQ(std::memcmp(&release, &expected, sizeof(MIDIEvent)), 0)
            << k << ": " << int(release.status) << " " << int(release.data1) << " " << int(release.data2)
            << " at " << release.frame << " detune " << release.detune;
    }
    EXPECT_TRUE(monitor.empty());
    out.clear();
    monitor.releaseAll(out, 0);
    EXPECT_TRUE(out.empty()) << "a release empties the sets";
}

// Worked cases: note 0xBC & 0x7F is 60, and velocity 0x80 & 0x7F is 0, which turns that note-on
// into an end. Where two channels play note 60, 0x91 comes in first but 0x90 goes out first, since
// order follows channel, then note, then detune, not arrival. A note-off must match the detune
// too: 12.0 leaves the 12.5 note sounding.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoteMonitorTracking,
    ::testing::Values(
        TrackCase{
            "a note-on of velocity 0 ends the note", true, {note(0x90, 60, 100), note(0x90, 60, 0)}, {}},
        TrackCase{"a note-off ends the note", true, {note(0x93, 60, 100), note(0x83, 60, 64)}, {}},
        TrackCase{"velocity 0x80 counts as 0", true, {note(0x90, 60, 100), note(0x90, 60, 0x80)}, {}},
        TrackCase{"one note on two channels, channel 1 first",
                  true,
                  {note(0x91, 60, 100), note(0x90, 60, 100)},
                  {{0x90, 60, 0.0f}, {0x91, 60, 0.0f}}},
        TrackCase{"the single set releases once on channel 1",
                  false,
                  {note(0x91, 60, 100), note(0x90, 60, 100)},
                  {{0x90, 60, 0.0f}}},
        TrackCase{"a note started twice is one entry",
                  true,
                  {note(0x90, 60, 100), note(0x90, 60, 90), note(0x80, 60, 0)},
                  {}},
        TrackCase{"notes ascend within a channel, channels ascend",
                  true,
                  {note(0x95, 64, 1), note(0x92, 67, 1), note(0x92, 60, 1), note(0x95, 61, 1)},
                  {{0x92, 60, 0.0f}, {0x92, 67, 0.0f}, {0x95, 61, 0.0f}, {0x95, 64, 0.0f}}},
        TrackCase{"two detunes are two entries, ordered by detune",
                  true,
                  {note(0x90, 60, 1, 12.5f), note(0x90, 60, 1, -3.0f)},
                  {{0x90, 60, -3.0f}, {0x90, 60, 12.5f}}},
        TrackCase{"a note-off of another detune leaves the note",
                  true,
                  {note(0x90, 60, 1, 12.5f), note(0x80, 60, 0, 12.0f)},
                  {{0x90, 60, 12.5f}}},
        TrackCase{"+0 and -0 are one detune", true, {note(0x90, 60, 1, 0.0f), note(0x80, 60, 0, -0.0f)}, {}},
        TrackCase{"note numbers lose their top bit", true, {note(0x90, 0xBC, 1)}, {{0x90, 60, 0.0f}}},
        TrackCase{"controllers and other messages are ignored",
                  true,
                  {note(0xB0, 60, 1), note(0xA0, 60, 1), note(0xE0, 60, 1)},
                  {}}));

TEST(MIDINoteMonitor, NaNDetunesStayOrderedAndDistinct)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    MIDINoteMonitor monitor(true);
    // NaN is unequal to itself and unordered by <, so plain comparisons would keep both NaN notes
    // or break the order. The set must treat them as one entry, sorted after 1.0: three note-ons
    // give size 2.
    monitor.trackEvents({note(0x90, 60, 1, nan), note(0x90, 60, 1, 1.0f), note(0x90, 60, 1, nan)});
    EXPECT_EQ(monitor.size(), 2u);
    MIDIEventBuffer out;
    monitor.releaseAll(out, 0);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].detune, 1.0f);
    EXPECT_TRUE(std::isnan(out[1].detune));
}

TEST(MIDINoteMonitor, NoteEventByPartsTracksAsTheEventDoes)
{
    MIDINoteMonitor monitor(true);
    // The last argument is the channel and wins over the status nibble: each status here says
    // channel 0, but the note comes out as 0x93.
    monitor.noteEvent(0x90, 60, 100, 0.0f, 3);
    monitor.noteEvent(0x190, 62, 0x101, 0.0f, 3); // low 8 bits: 0x90, velocity 1
    monitor.noteEvent(0xB0, 64, 100, 0.0f, 3);
    // Ends 60, and the controller never started 64, so 62 is the one note left.
    monitor.noteEvent(0x80, 60, 0, 0.0f, 3);
    MIDIEventBuffer out;
    monitor.releaseAll(out, 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].status, 0x93);
    EXPECT_EQ(out[0].data1, 62);
}

TEST(MIDINoteMonitor, OneChannelReleasesAndClearsAlone)
{
    MIDINoteMonitor monitor(true);
    monitor.trackEvents({note(0x90, 64, 1), note(0x90, 60, 1), note(0x91, 50, 1), note(0x92, 40, 1)});
    MIDIEventBuffer out;
    // Frame 9, channel 0: the notes come out as 60, 64 though tracked as 64, 60.
    monitor.releaseChannel(out, 9, 0);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].data1, 60);
    EXPECT_EQ(out[1].data1, 64);
    EXPECT_EQ(out[1].frame, 9);

    out.clear();
    // Channel 16 is past the last one, so this release and the clear below do nothing; the two
    // notes left are those of 0x91 and 0x92.
    monitor.releaseChannel(out, 0, 16);
    monitor.releaseChannel(out, 0, 256); // taken as the byte 0: channel 0, which is empty now
    monitor.clearChannel(16);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(monitor.size(), 2u);

    // clearChannel drops note 50 without a release, so releaseAll gives just the 0x92 note.
    monitor.clearChannel(1);
    monitor.releaseAll(out, 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].status, 0x92);

    MIDINoteMonitor single(false);
    // The single set drops the channel: a note from 0x95 belongs to channel 0, so asking for
    // channel 1 finds nothing and channel 0 releases it as 0x90.
    single.trackEvent(note(0x95, 60, 1));
    out.clear();
    single.releaseChannel(out, 0, 1);
    EXPECT_TRUE(out.empty());
    single.releaseChannel(out, 0, 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].status, 0x90);
    single.trackEvent(note(0x95, 60, 1));
    single.clear();
    EXPECT_TRUE(single.empty());
}

TEST(MIDINoteMonitor, TracksWithoutAllocatingAndDropsNotesBeyondItsRoom)
{
    MIDINoteMonitor monitor(true, 4);
    MIDIEventBuffer events;
    for (uint8_t n = 0; n < 6; ++n)
        events.push_back(note(0x90, uint8_t(70 - n), 1));
    MIDIEventBuffer out;
    // Reserved before the guard starts, so that appending the releases needs no allocation of its
    // own.
    out.reserve(16);
    {
        RealtimeGuard guard;
        RealtimeSection section;
        monitor.trackEvents(events);
        monitor.trackEvent(note(0x80, 70, 0));
        monitor.trackEvent(note(0x90, 60, 1));
        monitor.releaseAll(out, 0);
        EXPECT_EQ(guard.counts().allocations, 0u);
    }
    // 70, 69, 68 and 67 found room; 70 ended, then 60 took its place.
    ASSERT_EQ(out.size(), 4u);
    // Released in ascending order: 60, 67, 68, 69.
    EXPECT_EQ(out[0].data1, 60);
    EXPECT_EQ(out[1].data1, 67);
    EXPECT_EQ(out[3].data1, 69);
}

// The default room holds every note of every channel; both forms release
// all of them without allocating.
TEST(MIDINoteMonitor, TheDefaultRoomHoldsEveryNoteOfEveryChannel)
{
    for (bool perChannel : {true, false})
    {
        MIDINoteMonitor monitor(perChannel);
        MIDIEventBuffer events;
        events.reserve(128 * 16);
        for (int channel = 0; channel < 16; ++channel)
            for (int key = 0; key < 128; ++key)
                events.push_back(note(uint8_t(0x90 | channel), uint8_t(key), 1));
        MIDIEventBuffer out;
        out.reserve(MIDINoteMonitor::kReleaseRoom);
        {
            RealtimeGuard guard;
            RealtimeSection section;
            monitor.trackEvents(events);
            monitor.releaseAll(out, 3);
            EXPECT_TRUE(guard.counts().clean()) << guard.describe();
        }
        // Sixteen channels of 128 keys are 2048 entries; in the single set the same key from all
        // channels is one entry, so 128 remain.
        EXPECT_EQ(out.size(), perChannel ? 128u * 16u : 128u);
        EXPECT_TRUE(monitor.empty());
    }
}

} // namespace
} // namespace zentor::test
