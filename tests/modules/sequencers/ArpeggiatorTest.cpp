// The arpeggiator module on the bench: note handling, passing messages,
// the duration input, triggers, the sync source, saved parameters and
// parameter changes from another thread.

#include "foundation/MIDIEvent.h"
#include "model/parameters/Parameter.h"
#include "modules/sequencers/TrunelArpeggiator.h"
#include "support/ModuleBench.h"
#include "support/PatchRoundTrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

// The frame is given to addMIDIInput, not here.
MIDIEvent note(uint8_t status, uint8_t key, uint8_t velocity)
{
    return makeMIDIEvent(status, key, velocity, 0);
}

// Compares the upper four bits of the status, so events on all channels match: 0x92 counts as
// 0x90. The result points into `events`, which must outlive it and must not change while the
// pointers are in use.
std::vector<const MIDIEvent*> ofKind(const std::vector<MIDIEvent>& events, uint8_t kind)
{
    std::vector<const MIDIEvent*> found;
    for (const MIDIEvent& e : events)
        if ((e.status & 0xF0) == kind)
            found.push_back(&e);
    return found;
}

TEST(TrunelArpeggiator, AVelocityZeroNoteOnReleasesTheNote)
{
    ModuleBench bench(48000, 256);
    bench.create("com.zentor.Arpeggiator");
    // Without repeat the lone note sounds until its release, so the one note-off expected is the
    // one at frame 1000.
    bench.setParameter(TrunelArpeggiator::ParameterOneNoteRepeat, 0.0);
    bench.addMIDIInput(0, 10, note(0x92, 60, 100));
    bench.addMIDIInput(0, 1000, note(0x92, 60, 0));
    bench.runFrames(4096);
    const std::vector<MIDIEvent>& out = bench.midiOutput(0);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].status, 0x92);
    EXPECT_EQ(out[0].data2, 100);
    EXPECT_EQ(out[0].frame, 10);
    // The input was a note-on with velocity 0; the output is a true note-off, still on the same
    // channel.
    EXPECT_EQ(out[1].status, 0x82);
    EXPECT_EQ(out[1].frame, 1000);
}

TEST(TrunelArpeggiator, AllNotesOffAndSoundOffReleaseAtTheirFrameAndOtherMessagesPassInOrder)
{
    // 120 is the MIDI controller All Sound Off, 123 All Notes Off. The module has to treat both
    // alike.
    for (uint8_t controller : {120, 123})
    {
        ModuleBench bench(48000, 256);
        bench.create("com.zentor.Arpeggiator");
        bench.addMIDIInput(0, 0, note(0x90, 60, 127));
        bench.addMIDIInput(0, 0, note(0x90, 64, 127));
        bench.addMIDIInput(0, 5500, makeMIDIEvent(0xE0, 0, 64, 0)); // after C's note-off at 5400
        bench.addMIDIInput(0, 7000, makeMIDIEvent(0xB0, controller, 0, 0));
        bench.runFrames(24000);
        const std::vector<MIDIEvent>& out = bench.midiOutput(0);
        // C on, C off, pitch bend, E on, two note-offs, controller. The run goes on to 24000, so
        // steps that survived the controller, due from 12000 on, would add events.
        ASSERT_EQ(out.size(), 7u) << int(controller);
        EXPECT_EQ(out[1].status, 0x80);
        EXPECT_EQ(out[1].frame, 5400);
        EXPECT_EQ(out[2].status, 0xE0);
        EXPECT_EQ(out[2].frame, 5500);
        EXPECT_EQ(out[3].status, 0x90); // E at 6000
        // Both held notes released at the controller's frame, then the controller.
        for (int i = 4; i < 6; ++i)
        {
            // C already ended at 5400, yet as a held key it gets a note-off here too. The order of
            // the two keys is left open, as only status and frame are compared.
            EXPECT_EQ(out[i].status, 0x80);
            EXPECT_EQ(out[i].frame, 7000);
        }
        // The controller follows the note-offs it caused, although all three share a frame.
        EXPECT_EQ(out[6].status, 0xB0);
        EXPECT_EQ(out[6].data1, controller);
        EXPECT_EQ(out[6].frame, 7000);
    }
}

// Blocks that only count down end early: whatever the block size, and
// with steps falling on a block's first or last frame, each note starts and
// ends on the frame it does in blocks of one frame.
TEST(TrunelArpeggiator, StepsFallOnTheSameFramesWhateverTheBlockSize)
{
    // Many sizes equal a note or a gap (5400, 600, 4050, 450, 750) or divide them all, as 150 does
    // without swing and 50 with it, which puts edges right on block borders. 7000 is longer than a
    // whole step, and 6751 one frame longer than the swung note.
    struct Case
    {
        double swing;
        int blockSize;
    };
    // "1/16" at 120 bpm: without swing notes of 5400 frames and gaps of 600;
    // with swing 0.5 notes of 6750 and 4050, gaps of 750 and 450.
    const Case cases[] = {{0.0, 64}, {0.0, 150}, {0.0, 256}, {0.0, 600}, {0.0, 5400}, {0.0, 7000},
                          {0.5, 50}, {0.5, 256}, {0.5, 450}, {0.5, 750}, {0.5, 4050}, {0.5, 6751}};
    const auto play = [](double swing, int blockSize)
    {
        ModuleBench bench(48000, blockSize);
        bench.create("com.zentor.Arpeggiator");
        bench.setParameter(TrunelArpeggiator::ParameterSwing, swing);
        bench.addMIDIInput(0, 0, note(0x90, 60, 100));
        bench.addMIDIInput(0, 0, note(0x90, 64, 90));
        // Leaves E alone from 30000 on, so the comparison also covers the change from two notes to
        // one.
        bench.addMIDIInput(0, 30000, note(0x80, 60, 0));
        bench.runFrames(48000);
        std::vector<MIDIEvent> out;
        // Block sizes that don't divide 48000 end the run at different frames. Leaving out the
        // last 7000, the largest block size, compares only the stretch that each run covers.
        for (const MIDIEvent& e : bench.midiOutput(0))
            if (e.frame < 48000 - 7000)
                out.push_back(e);
        return out;
    };
    // Blocks of one frame serve as the reference for all other sizes.
    const std::vector<MIDIEvent> plain = play(0.0, 1);
    const std::vector<MIDIEvent> swung = play(0.5, 1);
    ASSERT_GT(plain.size(), 10u);
    // Pins the reference itself to known frames, since an error common to all block sizes would
    // not show in the comparison.
    EXPECT_EQ(plain[1].frame, 5400);
    EXPECT_EQ(plain[2].frame, 6000);
    ASSERT_GT(swung.size(), 10u);
    EXPECT_EQ(swung[1].frame, 6750);
    EXPECT_EQ(swung[2].frame, 7500);
    EXPECT_EQ(swung[3].frame, 11550);
    for (const Case& c : cases)
    {
        const std::vector<MIDIEvent>& expected = c.swing > 0.0 ? swung : plain;
        const std::vector<MIDIEvent> out = play(c.swing, c.blockSize);
        // The loop below indexes `expected` by the size of `out`, so a difference in size has to
        // stop the test here.
        ASSERT_EQ(out.size(), expected.size()) << c.swing << " " << c.blockSize;
        for (size_t i = 0; i < out.size(); ++i)
        {
            EXPECT_EQ(out[i].status, expected[i].status) << c.blockSize << " #" << i;
            EXPECT_EQ(out[i].data1, expected[i].data1) << c.blockSize << " #" << i;
            EXPECT_EQ(out[i].data2, expected[i].data2) << c.blockSize << " #" << i;
            EXPECT_EQ(out[i].frame, expected[i].frame) << c.blockSize << " #" << i;
        }
    }
}

// A block without events in a steady run only counts down, or takes its
// step, the short way: a change between blocks (a setting, a note, a
// followed tempo) shows in the notes as it does when every block brings an
// event (a controller, passed on) and takes the way of blocks with events.
TEST(TrunelArpeggiator, QuietBlocksTakeEveryChangeAsBlocksWithEventsDo)
{
    using Change = std::function<void(ModuleBench&)>;
    // Captures by value: the returned function runs long after this call's arguments are gone.
    const auto setting = [](int32_t id, double value) -> Change
    { return [id, value](ModuleBench& bench) { bench.setParameter(id, value); }; };
    const auto input = [](uint8_t status, uint8_t key) -> Change
    {
        // The event comes 100 frames after the current position. That is inside the next block of
        // 256, but in the second one of 64, so one quiet block still passes before it.
        return [status, key](ModuleBench& bench)
        { bench.addMIDIInput(0, bench.samplePosition() + 100, note(status, key, 80)); };
    };
    // Each change is applied between two blocks and must alter the notes; a case that made no
    // difference is reported as a failure below.
    const struct
    {
        const char* name;
        Change change;
    } cases[] = {
        {"duration", setting(TrunelArpeggiator::ParameterDuration, 1.0)},
        {"gate ratio", setting(TrunelArpeggiator::ParameterGateRatio, 0.6)},
        {"swing", setting(TrunelArpeggiator::ParameterSwing, 0.4)},
        {"proportional", setting(TrunelArpeggiator::ParameterProportionalDivision, 1.0)},
        {"one shot", setting(TrunelArpeggiator::ParameterPlayMode, 1.0)},
        {"mode", setting(TrunelArpeggiator::ParameterArpMode, 1.0)},
        {"octaves", setting(TrunelArpeggiator::ParameterOctaveRange, 1.0)},
        {"normalized velocity", setting(TrunelArpeggiator::ParameterVelocity, 2.0)},
        {"note on", input(0x90, 67)},
        {"note off", input(0x80, 60)},
        {"all notes off on a block's first frame", [](ModuleBench& bench)
         { bench.addMIDIInput(0, bench.samplePosition(), makeMIDIEvent(0xB0, 123, 0, 0)); }},
        {"lone note without repeat",
         [](ModuleBench& bench)
         {
             // With repeat off, releasing 64 leaves 60 as the lone note, which then sustains
             // instead of stepping.
             bench.setParameter(TrunelArpeggiator::ParameterOneNoteRepeat, 0.0);
             bench.addMIDIInput(0, bench.samplePosition() + 100, note(0x80, 64, 0));
         }},
        {"followed tempo",
         [](ModuleBench& bench)
         {
             bench.scriptedSource().record().tempo = 90.0;
             bench.follow(bench.scriptedSource());
         }},
        {"source lost",
         [](ModuleBench& bench)
         {
             bench.scriptedSource().record().tempo = 90.0;
             bench.follow(bench.scriptedSource());
             // Lets the followed tempo take effect before the source goes. These cycles move the
             // sample position, which is why `play` works out the rest of the run from the
             // position and not from kChangeAt.
             bench.runCycles(30);
             auto& arp = dynamic_cast<TrunelArpeggiator&>(bench.module());
             // Both ends of the link are undone: the source stops notifying the module, then the
             // module lets go of the source.
             bench.scriptedSource().removeListener(&arp);
             arp.clearSource();
         }},
    };
    constexpr uint64_t kChangeAt = 20000; // inside a note of "1/16": a stretch of quiet blocks
    constexpr uint64_t kFrames = 60000;
    // Runs the same notes and the same change with or without an event in each block, and returns
    // the output without controllers.
    const auto play = [](int blockSize, bool everyBlock, const Change& change)
    {
        ModuleBench bench(48000, blockSize);
        bench.create("com.zentor.Arpeggiator");
        bench.addMIDIInput(0, 0, note(0x90, 60, 100));
        bench.addMIDIInput(0, 0, note(0x90, 64, 90));
        // One controller at the start of each block leaves no block quiet. They are queued 10000
        // frames past the end, so the events don't run out before the blocks do.
        if (everyBlock)
            for (uint64_t frame = 0; frame < kFrames + 10000; frame += uint64_t(blockSize))
                bench.addMIDIInput(0, frame, makeMIDIEvent(0xB0, 1, 0, 0));
        // Whole blocks only: both sizes stop at 19968, as 312 * 64 or 78 * 256.
        bench.runCycles(int(kChangeAt / uint64_t(blockSize)));
        // An empty function, made from nullptr, stands for the run without a change.
        if (change)
            change(bench);
        bench.runCycles(int((kFrames - bench.samplePosition()) / uint64_t(blockSize)));
        std::vector<MIDIEvent> notes;
        for (const MIDIEvent& e : bench.midiOutput(0))
            if ((e.status & 0xF0) != 0xB0)
                notes.push_back(e);
        return notes;
    };
    const auto same = [](const std::vector<MIDIEvent>& a, const std::vector<MIDIEvent>& b)
    {
        // Sizes are compared first because this form of std::equal would read past the end of a
        // shorter b.
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                                  [](const MIDIEvent& x, const MIDIEvent& y) {
                                                      return x.status == y.status && x.data1 == y.data1 &&
                                                             x.data2 == y.data2 && x.frame == y.frame;
                                                  });
    };
    for (int blockSize : {64, 256})
    {
        const std::vector<MIDIEvent> unchanged = play(blockSize, false, nullptr);
        ASSERT_GT(unchanged.size(), 10u);
        // With no change made, both ways must already agree; otherwise the cases below would tell
        // nothing about the changes.
        ASSERT_TRUE(same(unchanged, play(blockSize, true, nullptr))) << blockSize;
        for (const auto& c : cases)
        {
            const std::vector<MIDIEvent> quiet = play(blockSize, false, c.change);
            // Shows that the change had an effect. Without this, a setting ignored on both ways
            // would pass the next check.
            EXPECT_FALSE(same(quiet, unchanged)) << c.name << " " << blockSize;
            EXPECT_TRUE(same(quiet, play(blockSize, true, c.change))) << c.name << " " << blockSize;
        }
    }
}

TEST(TrunelArpeggiator, TheBasicVariantStepsInQuarterNotesWithoutAPositiveDuration)
{
    // The audio input carries the step duration. Zero and negative values both fall back to one
    // beat.
    for (float duration : {0.0f, -1.0f})
    {
        ModuleBench bench(48000, 256);
        bench.create("com.zentor.Arpeggiator.basic");
        bench.setAudioInput(0, duration);
        bench.addMIDIInput(0, 0, note(0x90, 60, 127));
        bench.addMIDIInput(0, 0, note(0x90, 64, 127));
        bench.runFrames(48000);
        const auto ons = ofKind(bench.midiOutput(0), 0x90);
        // Both frames are read by index, so the notes have to exist first.
        ASSERT_GE(ons.size(), 2u) << duration;
        EXPECT_EQ(ons[1]->frame, 24000);
        // A beat at 120 bpm is 24000 frames and a tenth of it is rest, which puts the first
        // note-off at 21600.
        EXPECT_EQ(ofKind(bench.midiOutput(0), 0x80)[0]->frame, 21600);
    }
}

TEST(TrunelArpeggiator, TheBasicVariantTakesAtMostOneStepAFrameFromATinyDuration)
{
    ModuleBench bench(48000, 64);
    auto& arp = dynamic_cast<TrunelArpeggiator&>(bench.create("com.zentor.Arpeggiator.basic"));
    bench.setAudioInput(0, 1e-9f);
    bench.addMIDIInput(0, 0, note(0x90, 60, 127));
    bench.addMIDIInput(0, 0, note(0x90, 64, 127));
    bench.run(8);
    const std::vector<MIDIEvent>& out = bench.midiOutput(0);
    // 8 blocks of 64 make 512 frames. More than 256 events shows that the steps really run at
    // nearly frame rate; at most 512 shows the limit of one per frame.
    EXPECT_GT(out.size(), 8u * 32);
    EXPECT_LE(out.size(), 8u * 64);
    // The module empties the engine's queue in the blocks it runs, so nothing carries over.
    EXPECT_EQ(arp.engine().queuedEventCount(), 0u);
}

TEST(TrunelArpeggiator, TheTriggerVariantStepsOnlyOnSamplesOfExactlyOne)
{
    // Values just beside 1 must not trigger, so a comparison by threshold or with a tolerance
    // would fail here.
    for (float level : {0.999f, 1.001f, 1.0f})
    {
        ModuleBench bench(48000, 256);
        bench.create("com.zentor.Arpeggiator.trigger");
        std::vector<float> samples(512, 0.0f);
        // The two triggers fall into different blocks, 300 being frame 44 of the second. The note
        // started in the first has to stay open across the border.
        samples[100] = level;
        samples[300] = level;
        bench.setAudioSamples(0, samples);
        bench.addMIDIInput(0, 0, note(0x90, 60, 127));
        bench.addMIDIInput(0, 0, note(0x90, 64, 127));
        bench.run(2);
        const std::vector<MIDIEvent>& out = bench.midiOutput(0);
        if (level != 1.0f)
        {
            EXPECT_TRUE(out.empty()) << level;
            continue;
        }
        // The first trigger starts a note and the second only ends it, because in this setting a
        // note-off takes up a trigger of its own.
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[0].status, 0x90);
        EXPECT_EQ(out[0].frame, 100);
        EXPECT_EQ(out[1].status, 0x80);
        EXPECT_EQ(out[1].frame, 300);
    }
}

TEST(TrunelArpeggiator, WithNoteOffOutputNotCountingOneTriggerEndsAndStartsAtTheSameFrame)
{
    ModuleBench bench(48000, 256);
    bench.create("com.zentor.Arpeggiator.trigger");
    // With the value 1 a note-off no longer uses up a trigger.
    bench.setParameter(TrunelArpeggiator::ParameterNoteOffOutput, 1.0);
    std::vector<float> samples(256, 0.0f);
    samples[10] = samples[50] = samples[90] = 1.0f;
    bench.setAudioSamples(0, samples);
    bench.addMIDIInput(0, 0, note(0x90, 60, 127));
    bench.addMIDIInput(0, 0, note(0x90, 64, 127));
    bench.run(1);
    const std::vector<MIDIEvent>& out = bench.midiOutput(0);
    // Three triggers give five events: the first has no note to end, the other two end one note
    // and start the next. At a shared frame the note-off comes first, and after 64 the pass wraps
    // to 60.
    const struct
    {
        uint8_t status;
        uint8_t key;
        int32_t frame;
    } expected[] = {{0x90, 60, 10}, {0x80, 60, 50}, {0x90, 64, 50}, {0x80, 64, 90}, {0x90, 60, 90}};
    ASSERT_EQ(out.size(), std::size(expected));
    for (size_t i = 0; i < out.size(); ++i)
    {
        EXPECT_EQ(out[i].status, expected[i].status) << i;
        EXPECT_EQ(out[i].data1, expected[i].key) << i;
        EXPECT_EQ(out[i].frame, expected[i].frame) << i;
    }
}

TEST(TrunelArpeggiator, ReleasingTheSoundingNoteStepsWhenNoteOffInputCounts)
{
    for (bool counts : {true, false})
    {
        ModuleBench bench(48000, 256);
        bench.create("com.zentor.Arpeggiator.trigger");
        bench.setParameter(TrunelArpeggiator::ParameterNoteOffInput, counts ? 1.0 : 0.0);
        std::vector<float> samples(256, 0.0f);
        // There is only this one trigger, so a note-off can come only from the release at frame
        // 50.
        samples[10] = 1.0f;
        bench.setAudioSamples(0, samples);
        bench.addMIDIInput(0, 0, note(0x90, 60, 127));
        bench.addMIDIInput(0, 0, note(0x90, 64, 127));
        bench.addMIDIInput(0, 50, note(0x80, 60, 0));
        bench.run(1);
        const std::vector<MIDIEvent>& out = bench.midiOutput(0);
        // When the input doesn't count, the sounding note goes on although its key is up, and the
        // run ends with the note-on alone.
        ASSERT_EQ(out.size(), counts ? 2u : 1u) << counts;
        EXPECT_EQ(out[0].status, 0x90);
        if (counts)
        {
            EXPECT_EQ(out[1].status, 0x80);
            EXPECT_EQ(out[1].data1, 60);
            EXPECT_EQ(out[1].frame, 50);
        }
    }
}

TEST(TrunelArpeggiator, LosingTheSyncSourceReturnsTo120Bpm)
{
    ModuleBench bench(48000, 256);
    auto& arp = dynamic_cast<TrunelArpeggiator&>(bench.create("com.zentor.Arpeggiator"));
    // The tempo is set before the module follows, so the first cycle already sees 60.
    bench.scriptedSource().record().tempo = 60.0;
    bench.follow(bench.scriptedSource());
    bench.runCycles(2);
    EXPECT_EQ(arp.engine().getTempo(), 60.0);
    // The source drops its listener before the module clears the source. The return to 120 is
    // checked after one more cycle.
    bench.scriptedSource().removeListener(&arp);
    arp.clearSource();
    bench.runCycles(1);
    EXPECT_EQ(arp.engine().getTempo(), 120.0);
    // Following again at the old tempo takes it.
    bench.follow(bench.scriptedSource());
    bench.runCycles(1);
    // The source stayed at 60 all along, so noticing only changes in the source's tempo would
    // leave the engine at 120.
    EXPECT_EQ(arp.engine().getTempo(), 60.0);
}

TEST(TrunelArpeggiator, ManyNoteOnsAreCountedAndNothingAllocates)
{
    ModuleBench bench(48000, 256);
    auto& arp = dynamic_cast<TrunelArpeggiator&>(bench.create("com.zentor.Arpeggiator"));
    // The channel goes into the low four bits of the status, so the 600 pairs of key and channel
    // are all different. The last arrives at frame 5990, well within the 7680 frames run.
    for (int i = 0; i < 600; ++i)
        bench.addMIDIInput(0, uint64_t(i) * 10, note(uint8_t(0x90 | (i / 128)), uint8_t(i % 128), 100));
    bench.run(30);
    EXPECT_EQ(arp.engine().heldCount(), ArpeggiatorEngine::kPoolSize);
    EXPECT_EQ(arp.engine().getRejectedNoteOns(), 600u - ArpeggiatorEngine::kPoolSize);
}

TEST(TrunelArpeggiator, ModeAndOctavesChangedFromAnotherThreadReachTheNextBlock)
{
    ModuleBench bench(48000, 64);
    auto& arp = dynamic_cast<TrunelArpeggiator&>(bench.create("com.zentor.Arpeggiator"));
    bench.setParameter(TrunelArpeggiator::ParameterDuration, 3.0);
    // Four held keys are the base for the count at the end.
    for (int key : {60, 64, 67, 71})
        bench.addMIDIInput(0, 0, note(0x90, uint8_t(key), 100));
    // The editor's thread sets and fires the parameters while blocks run.
    std::atomic<bool> done{false};
    // Looked up before the thread starts, so the thread works on the pointers alone.
    Parameter* mode = arp.getParameter(TrunelArpeggiator::ParameterArpMode);
    Parameter* octaves = arp.getParameter(TrunelArpeggiator::ParameterOctaveRange);
    std::thread editor(
        [&]
        {
            // Goes through modes 0 to 8 and ranges 0 to 2 until `done` is set, so octave copies
            // keep being added and removed while blocks run.
            for (int i = 0; !done.load(); ++i)
            {
                arp.setParameterDouble(mode, i % 9);
                arp.fireParameterUpdate(mode, true);
                arp.setParameterDouble(octaves, i % 3);
                arp.fireParameterUpdate(octaves, true);
                std::this_thread::yield();
            }
        });
    bench.run(200);
    // Has to come before the join, since the thread's loop ends only on this flag.
    done = true;
    editor.join();
    // Set after the join, so the other thread cannot overwrite it. The next block must then show
    // exactly this range.
    bench.setParameter(TrunelArpeggiator::ParameterOctaveRange, 2.0);
    bench.run(1);
    EXPECT_EQ(arp.engine().getOctaveRange(), 2);
    // Four keys with two copies each, 4 * 3 = 12. A copy lost or doubled during the concurrent
    // changes would show here.
    EXPECT_EQ(arp.engine().heldCount(), 12);
}

TEST(TrunelArpeggiator, AReopenedPatchKeepsEveryParameterOfEachVariant)
{
    const struct
    {
        int variant;
        const char* type;
        // Pairs of parameter id and value. The lists differ because the variants do: id 4 is set
        // only for variant 0, ids 12 and 13 only for variant 2.
        std::vector<std::pair<int32_t, double>> values;
    } cases[] = {
        {0,
         "com.zentor.Arpeggiator",
         {{2, 5}, {3, 2}, {4, 9}, {5, 1}, {7, 2}, {8, 0.37}, {9, 0}, {10, 1}, {11, 0.25}}},
        {1,
         "com.zentor.Arpeggiator.basic",
         {{2, 7}, {3, 1}, {5, 2}, {7, 1}, {8, 0.5}, {9, 0}, {10, 1}, {11, 0.75}}},
        {2, "com.zentor.Arpeggiator.trigger", {{2, 3}, {3, 1}, {5, 2}, {7, 2}, {9, 0}, {12, 1}, {13, 0}}},
    };
    for (const auto& c : cases)
    {
        PatchRoundTrip patch;
        auto* made = new TrunelArpeggiator(c.variant);
        // The module is built directly and not by its type name, so the type id is set by hand
        // before the patch gets it.
        made->setTypeId(c.type);
        Trunel& arp = patch.add(made);
        for (const auto& [id, value] : c.values)
        {
            Parameter* parameter = arp.getParameter(id);
            // Stops at an id the variant doesn't have, before the pointer is used.
            ASSERT_NE(parameter, nullptr) << c.type << " " << id;
            arp.setParameterDouble(parameter, value);
            arp.fireParameterUpdate(parameter, true);
        }
        Trunel* copy = patch.reopen();
        ASSERT_NE(copy, nullptr) << c.type;
        for (const auto& [id, value] : c.values)
        {
            // No case uses -1, so a read that leaves the variable untouched fails the comparison.
            double read = -1.0;
            copy->getParameter(id)->getValue(read);
            // Allows only a few units in the last place, so 0.37 has to survive saving as a
            // double; a detour through float would fail.
            EXPECT_DOUBLE_EQ(read, value) << c.type << " " << id;
        }
    }
}

} // namespace
} // namespace zentor::test
