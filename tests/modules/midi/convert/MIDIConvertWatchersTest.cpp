// The stream watchers: activity pulses, the note closer's releases at the
// trigger frame, frames between messages, and sounding voices; each passes
// its input through unchanged.

#include "MIDIConvertTestSupport.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <vector>

namespace zentor::test
{
namespace
{

// Runs watcher modules that copy their MIDI input to their output and derive something from it: a
// signal, or extra release messages. Events are queued at absolute frames and may fall in any
// block of the run, so state such as sounding notes or the last message's frame has to carry over
// from block to block. Signals are checked sample by sample or at chosen frames, and the MIDI
// output is compared as a list, which also fixes the order of messages that share a frame.
TEST(MIDIWatchers, ActivityPulsesOnEveryFrameThatCarriesAMessage)
{
    ModuleBench bench(44100, 64);
    bench.create("com.zentor.MIDIActivity");
    const std::vector<MIDIEvent> in = {message(0x90, 60, 1), message(0xF8, 0, 0), message(0xB0, 7, 9)};
    // Two messages share frame 3, one of them a system message. The output is still 1 there, not a
    // count of 2.
    bench.addMIDIInput(0, 3, in[0]);
    bench.addMIDIInput(0, 3, in[1]);
    bench.addMIDIInput(0, 40, in[2]);
    bench.run(2);
    for (size_t i = 0; i < 128; ++i)
        ASSERT_EQ(bench.output(0)[i], i == 3 || i == 40 ? 1.0f : 0.0f) << i;
    EXPECT_EQ(sentOf(bench.midiOutput(0)),
              (std::vector<Sent>{{3, 0x90, 60, 1}, {3, 0xF8, 0, 0}, {40, 0xB0, 7, 9}}));
}

TEST(MIDIWatchers, TheNoteCloserReleasesWhatSoundsAtTheTriggerFrame)
{
    ModuleBench bench(44100, 64);
    bench.create("com.zentor.MIDINoteCloser");
    bench.addMIDIInput(0, 2, message(0x90, 60, 100));
    bench.addMIDIInput(0, 4, message(0x90, 64, 100));
    bench.addMIDIInput(0, 10, message(0xB0, 1, 5));
    bench.addMIDIInput(0, 20, message(0x90, 67, 100, 12.5f));
    // 1.5 counts as a trigger like 1. The one at frame 69 finds nothing sounding and adds no
    // message.
    bench.setAudioSamples(0, withAt(128, {{10, 1.0f}, {30, 1.5f}, {64 + 5, 1.0f}}));
    bench.run(2);
    const std::vector<MIDIEvent>& out = bench.midiOutput(0);
    // The note-on at 20 came after the trigger at 10: the next trigger ends it.
    EXPECT_EQ(sentOf(out), (std::vector<Sent>{{2, 0x90, 60, 100},
                                              {4, 0x90, 64, 100},
                                              {10, 0xB0, 1, 5},
                                              {10, 0x90, 60, 0},
                                              {10, 0x90, 64, 0},
                                              {20, 0x90, 67, 100},
                                              {30, 0x90, 67, 0}}));
    // The last event is the release of 67. It repeats the note-on's detune, so a receiver that
    // matches by detune can pair the two.
    EXPECT_EQ(out.back().detune, 12.5f);
    // Releases are put in among the passed messages, so the merged stream is checked for frame
    // order over both blocks.
    expectFrameOrder(out, 128);
}

TEST(MIDIWatchers, TheNoteCloserEndsEachChannelOnItsOwnChannel)
{
    ModuleBench bench(44100, 64);
    bench.create("com.zentor.MIDINoteCloser");
    bench.addMIDIInput(0, 0, message(0x92, 50, 100));
    bench.addMIDIInput(0, 0, message(0x90, 70, 100));
    // A release of a note that isn't sounding passes through and leaves the list of sounding notes
    // as it was.
    bench.addMIDIInput(0, 1, message(0x80, 99, 0));
    // The trigger at 8 releases by channel, nibble 0 before 2, although the note on 2 came first.
    // The one at 9 adds nothing, since closed notes are no longer counted as sounding.
    bench.setAudioSamples(0, withAt(64, {{8, 1.0f}, {9, 1.0f}}));
    bench.run(1);
    EXPECT_EQ(
        sentOf(bench.midiOutput(0)),
        (std::vector<Sent>{
            {0, 0x92, 50, 100}, {0, 0x90, 70, 100}, {1, 0x80, 99, 0}, {8, 0x90, 70, 0}, {8, 0x92, 50, 0}}));
}

TEST(MIDIWatchers, TimeDeltaCountsFramesBetweenTheLastTwoMessages)
{
    ModuleBench bench(44100, 64);
    bench.create("com.zentor.MIDITimeDelta");
    bench.addMIDIInput(0, 100, message(0x90, 60, 100));
    // Had this system message counted, the next output would be 156 and not 356 - 100 = 256.
    bench.addMIDIInput(0, 200, message(0xF8, 0, 0)); // not counted
    bench.addMIDIInput(0, 356, message(0x80, 60, 0));
    bench.addMIDIInput(0, 400, message(0xB0, 1, 1));
    // The second message at 400 follows the first by 0 frames, which replaces the 44 frames since
    // 356.
    bench.addMIDIInput(0, 400, message(0xB0, 1, 2));
    bench.run(8);
    const std::vector<float>& out = bench.output(0);
    for (size_t i = 0; i < 512; ++i)
    {
        // One message alone gives no distance, so the output stays at 0 until the second counted
        // message at 356.
        const float expected = i < 356 ? 0.0f : (i < 400 ? 256.0f : 0.0f);
        ASSERT_EQ(out[i], expected) << i;
    }
    EXPECT_EQ(bench.midiOutput(0).size(), 5u);

    // A stop starts the count again.
    bench.stop();
    bench.start();
    bench.clearOutputs();
    bench.addMIDIInput(0, 520, message(0x90, 1, 1));
    bench.addMIDIInput(0, 530, message(0x90, 1, 1));
    bench.run(1);
    // Recording restarted at absolute frame 512, so that offset is taken off the index.
    EXPECT_EQ(bench.output(0)[519 - 512], 0.0f);
    // 530 - 520 = 10: the count runs from the first message after the restart, not from the one at
    // 400.
    EXPECT_EQ(bench.output(0)[530 - 512], 10.0f);
}

TEST(MIDIWatchers, TheVoiceCounterCountsSoundingNotesPerChannel)
{
    ModuleBench bench(44100, 64);
    bench.create("com.zentor.MIDIVoiceCounter");
    // A note is known by channel, number and detune. Pressing 60 again adds no voice, and
    // releasing 60 with a detune of 7 ends none. Controllers 123 and 120 clear the voices of their
    // own channel, so the first leaves the two on nibble 1.
    const std::vector<MIDIEvent> in = {message(0x90, 60, 100),     message(0x90, 64, 100),
                                       message(0x90, 67, 100),                             // 3
                                       message(0x90, 60, 90),                              // still 3
                                       message(0x80, 64, 0),                               // 2
                                       message(0x91, 60, 100),     message(0x91, 64, 100), // 4
                                       message(0x80, 60, 0, 7.0f),                         // other detune: 4
                                       message(0xC0, 5, 0),                                // 4
                                       message(0xB0, 123, 0),                              // 2
                                       message(0xB1, 120, 0)};                             // 0
    const std::vector<float> counts = {1, 2, 3, 3, 2, 3, 4, 4, 4, 2, 0};
    // Message k arrives at frame 4k + 1 and its count is read one frame later. The eleventh is at
    // 41, so one block of 64 holds them all.
    for (size_t k = 0; k < in.size(); ++k)
        bench.addMIDIInput(0, 4 * k + 1, in[k]);
    bench.run(1);
    for (size_t k = 0; k < in.size(); ++k)
        EXPECT_EQ(bench.output(0)[4 * k + 2], counts[k]) << k;
    EXPECT_EQ(bench.output(0)[0], 0.0f);
    EXPECT_EQ(bench.midiOutput(0).size(), in.size());
}

TEST(MIDIWatchers, PassingThroughKeepsEveryFieldAndTheOrder)
{
    for (const char* type : {"com.zentor.MIDIActivity", "com.zentor.MIDINoteCloser",
                             "com.zentor.MIDITimeDelta", "com.zentor.MIDIVoiceCounter"})
    {
        ModuleBench bench(48000, 64);
        bench.create(type);
        MIDIEvent event = message(0x9A, 61, 33, -3.25f);
        // Fields that a module could easily lose get values other than zero, so rebuilding an
        // event from its three bytes would show.
        event.timeStamp = 777;
        event.reserved2 = 9;
        for (uint64_t k = 0; k < 20; ++k)
        {
            // The running number marks each event, so a swapped or dropped one is noticed. The
            // last is at frame 57, inside the one block.
            event.data1 = uint8_t(k);
            bench.addMIDIInput(0, k * 3, event);
        }
        bench.run(1);
        const std::vector<MIDIEvent>& out = bench.midiOutput(0);
        // Stops here on a wrong count, before the loop indexes the events.
        ASSERT_EQ(out.size(), 20u) << type;
        for (size_t k = 0; k < out.size(); ++k)
        {
            EXPECT_EQ(out[k].data1, k) << type;
            EXPECT_EQ(out[k].frame, int32_t(3 * k)) << type;
            EXPECT_EQ(out[k].detune, -3.25f) << type;
            EXPECT_EQ(out[k].timeStamp, 777u) << type;
            EXPECT_EQ(out[k].reserved2, 9u) << type;
        }
    }
}

} // namespace
} // namespace zentor::test
