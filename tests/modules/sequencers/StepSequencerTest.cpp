// The step sequencer on the bench at 48 kHz in blocks of 256 through whole
// processing cycles. At 120 bpm a quarter note is 24000 frames and a step
// (a thirty-second note) 3000. An event due at quarter note d of a block
// that starts at t0 and lasts a goes out at frame offset
// trunc((d - t0) / a x 255), the program's convention for timed MIDI.

#include "foundation/MIDIEvent.h"
#include "model/parameters/Parameter.h"
#include "model/sync/SyncSourceManager.h"
#include "modules/midi/MIDIEventTools.h"
#include "modules/sequencers/MIDIStepSequencer.h"
#include "support/LogCapture.h"
#include "support/ModuleBench.h"
#include "support/PassTimeProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zentor::test
{
namespace
{

constexpr int kStepBlock = 256;
// 256 frames at 48000 Hz last 5.33 ms, and at two quarter notes a second that is 0.010667 of a
// quarter note.
constexpr double kBlockQuarterNotes = 2.0 * kStepBlock / 48000.0; // at 120 bpm
constexpr double kFrameQuarterNotes = 1.0 / 24000.0;

// The absolute frame of an event due at quarter note d of a pattern that
// started at frame 0.
int64_t conventionFrame(double d)
{
    // Step 1, at d = 0.125, is 11.71875 blocks in: block 11 starts at frame 2816 and 0.71875 x 255
    // cuts to 183, giving 2999. The factor is 255 and not 256, so a result can lie a frame before
    // the exact 3000.
    const int64_t block = int64_t(std::floor(d / kBlockQuarterNotes));
    const double within = (d - block * kBlockQuarterNotes) / kBlockQuarterNotes;
    return block * kStepBlock + int64_t(within * (kStepBlock - 1));
}

struct Note
{
    uint8_t status;
    uint8_t note;
    uint8_t velocity;
    int64_t frame;
    // Takes in the frame, so a note of the right pitch a frame early or late counts as different.
    bool operator==(const Note& o) const
    {
        return status == o.status && note == o.note && velocity == o.velocity && frame == o.frame;
    }
};

// Lets the test library print readable notes when lists differ. The casts matter because a uint8_t
// would be written as a character, and the return to decimal because hex would otherwise stay on
// for the numbers after the status.
std::ostream& operator<<(std::ostream& out, const Note& n)
{
    return out << "{" << std::hex << int(n.status) << std::dec << " " << int(n.note) << " " << int(n.velocity)
               << " @" << n.frame << "}";
}

// Note events before a frame.
std::vector<Note> notesBefore(const std::vector<MIDIEvent>& events, int64_t limit)
{
    // The sequencer ends a note with status 0x90 and velocity 0, so ends are kept here along with
    // starts. The controller messages of a stop are left out.
    std::vector<Note> out;
    for (const MIDIEvent& e : events)
        if ((e.status & 0xF0) == 0x90 && e.frame < limit)
            out.push_back({e.status, e.data1, e.data2, e.frame});
    return out;
}

// Unlike the list above, this leaves out the velocity 0 events that end notes, so each frame is
// the start of a note, on whichever channel.
std::vector<int64_t> noteOnFrames(const std::vector<MIDIEvent>& events, uint8_t note)
{
    std::vector<int64_t> frames;
    for (const MIDIEvent& e : events)
        if (isSoundingNoteOn(e) && e.data1 == note)
            frames.push_back(e.frame);
    return frames;
}

// A bench with one step sequencer on it. Parameter changes act in the cycles run after them, so a
// test sets up its cells and calls play() before runCycles().
struct StepBench
{
    StepBench() : bench(48000, kStepBlock)
    {
        sequencer = &dynamic_cast<MIDIStepSequencer&>(bench.create("com.zentor.MidiStepSequencer"));
    }
    void play(bool on = true) { bench.setParameter(MIDIStepSequencer::ParameterPlay, on ? 1.0 : 0.0); }
    // Sequence s, note n: the cells of the first steps.
    void setCells(int32_t s, int32_t n, const std::vector<int32_t>& values)
    {
        // The position in the list is the step; steps beyond the list keep their 0.
        for (size_t t = 0; t < values.size(); ++t)
            sequencer->setCell(s, int32_t(t), n, values[t]);
    }
    Parameter& parameter(int32_t id) { return *bench.module().getParameter(id); }

    ModuleBench bench;
    MIDIStepSequencer* sequencer = nullptr;
};

TEST(MIDIStepSequencer, CellsPlayNotesThatEndAFrameBeforeTheirLastStep)
{
    // Ends are written as the end of the last held step less one frame. The note of cells 100, -1,
    // -2 covers steps 0 to 2 and so ends at 3 x 0.125 = 0.375 less a frame.
    constexpr double bpf = kFrameQuarterNotes;
    const struct
    {
        const char* name;
        std::vector<int32_t> cells; // steps 0 ... of note 60, sequence 0
        std::vector<Note> expected;
    } cases[] = {
        {"held over two steps",
         {100, -1, -2, 0},
         {{0x90, 60, 100, 0}, {0x90, 60, 0, conventionFrame(0.375 - bpf)}}},
        {"two positive cells in a row",
         {100, 90},
         {{0x90, 60, 100, 0},
          {0x90, 60, 0, conventionFrame(0.125 - bpf)},
          {0x90, 60, 90, conventionFrame(0.125)},
          {0x90, 60, 0, conventionFrame(0.25 - bpf)}}},
        {"held through the last step",
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 70, -2},
         {{0x90, 60, 70, conventionFrame(30 * 0.125)}, {0x90, 60, 0, conventionFrame(4.0 - bpf)}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        StepBench s;
        s.setCells(0, 60, c.cells);
        s.play();
        // 375 x 256 = 96000 frames, 32 steps of 3000.
        s.bench.runCycles(375); // one pass: 4 quarter notes
        EXPECT_EQ(notesBefore(s.bench.midiOutput(0), 96000 - 1), c.expected);
        // The longest case ends at 4.0 less a frame: block 374 starts at 95744, and 255 / 256 x
        // 255 cuts to 254, giving 95998. In the case of two notes in a row the same rule puts the
        // end at 2998 and the next start at 2999, so the end cannot cut off the new note.
        EXPECT_LT(c.expected.back().frame, 96000 - 1) << "a note ends before the frame of its end step";
    }
}

TEST(MIDIStepSequencer, StepCountsPublishTheirSignatureAndPassLength)
{
    const struct
    {
        int32_t steps;
        int32_t numerator;
        int32_t denominator;
        // Steps x 3000 frames: 16 steps make 48000.
        int64_t passFrames;
    } cases[] = {{16, 2, 4, 48000}, {24, 3, 4, 72000}, {12, 3, 8, 36000}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.steps);
        StepBench s;
        s.setCells(0, 64, {100});
        s.bench.setParameter(MIDIStepSequencer::ParameterSteps, c.steps);
        s.play();
        // Cut down to whole blocks, so the run stops just short of the fourth pass: 3 x 48000 /
        // 256 gives 562 cycles, or 143872 frames, and a fourth note would be due at 144000.
        s.bench.runCycles(int(3 * c.passFrames / kStepBlock));
        const TimePosition& published = s.sequencer->getTimePosition();
        EXPECT_EQ(published.timeSigNumerator, c.numerator);
        EXPECT_EQ(published.timeSigDenominator, c.denominator);
        EXPECT_EQ(noteOnFrames(s.bench.midiOutput(0), 64),
                  (std::vector<int64_t>{0, c.passFrames, 2 * c.passFrames}));
    }

    // Steps over 32 as a reduced fraction, except that whole quarter notes keep 4 below: 6 give
    // 3/16 and 30 give 15/16, but 32 give 4/4 and not 1/1.
    const struct
    {
        int32_t steps;
        int32_t numerator;
        int32_t denominator;
    } signatures[] = {{1, 1, 32}, {2, 1, 16}, {4, 1, 8}, {6, 3, 16}, {8, 1, 4}, {30, 15, 16}, {32, 4, 4}};
    for (const auto& c : signatures)
    {
        int32_t numerator = 0;
        int32_t denominator = 0;
        EXPECT_TRUE(MIDIStepSequencer::signatureOfSteps(c.steps, numerator, denominator));
        EXPECT_EQ(numerator, c.numerator) << c.steps;
        EXPECT_EQ(denominator, c.denominator) << c.steps;
    }
    // Neither 0 nor 33 is a step count. The 7 shows that a refused count leaves the numerator as
    // the caller had it.
    int32_t numerator = 7;
    int32_t denominator = 7;
    EXPECT_FALSE(MIDIStepSequencer::signatureOfSteps(0, numerator, denominator));
    EXPECT_FALSE(MIDIStepSequencer::signatureOfSteps(33, numerator, denominator));
    EXPECT_EQ(numerator, 7);
}

TEST(MIDIStepSequencer, StepsChangedWhilePlayingActAtTheNextPassAndTheSignatureTheBlockAfter)
{
    StepBench s;
    s.setCells(0, 64, {100});
    s.play();
    // Ends at frame 25600, well inside the first pass of 96000.
    s.bench.runCycles(100);
    s.bench.setParameter(MIDIStepSequencer::ParameterSteps, 16);
    // No cycle has run since the change, so the record must still show the old signature.
    EXPECT_EQ(s.sequencer->getTimePosition().timeSigNumerator, 4);

    // Block by block up to the block that starts the second pass.
    size_t seen = noteOnFrames(s.bench.midiOutput(0), 64).size();
    int blocks = 0;
    // About 275 blocks remain to the boundary. The bound of 400 ends the loop if no second note
    // ever comes.
    while (noteOnFrames(s.bench.midiOutput(0), 64).size() == seen && blocks < 400)
    {
        s.bench.runCycles(1);
        ++blocks;
    }
    const int64_t secondPass = noteOnFrames(s.bench.midiOutput(0), 64).back();
    // Allows one frame either way for the rounding of event offsets within a block.
    EXPECT_NEAR(double(secondPass), 96000.0, 1.0) << "the first pass keeps its 32 steps";
    EXPECT_EQ(s.sequencer->getTimePosition().timeSigNumerator, 4) << "the block of the pass boundary";
    // The block in which the pass begins has already published the old signature; the new one is
    // in the record from the next block on.
    s.bench.runCycles(1);
    EXPECT_EQ(s.sequencer->getTimePosition().timeSigNumerator, 2);
    EXPECT_EQ(s.sequencer->getTimePosition().timeSigDenominator, 4);

    // 102400 frames hold two more passes of 48000, which gives the four notes that the distances
    // below need.
    s.bench.runCycles(400);
    const std::vector<int64_t> ons = noteOnFrames(s.bench.midiOutput(0), 64);
    ASSERT_GE(ons.size(), 4u);
    EXPECT_NEAR(double(ons[2] - ons[1]), 48000.0, 1.0);
    EXPECT_NEAR(double(ons[3] - ons[2]), 48000.0, 1.0);
}

TEST(MIDIStepSequencer, PlayOffSilencesEveryChannelInThatBlock)
{
    StepBench s;
    // By default channel c plays sequence c, so each channel gets a note of its own. It is held to
    // step 7, or 24000 frames, while the stop comes after 5120: sixteen notes are sounding at that
    // moment.
    for (int32_t c = 0; c < 16; ++c)
        s.setCells(c, 40 + c, {100, -1, -1, -1, -1, -1, -1, -2});
    s.play();
    s.bench.runCycles(20);
    EXPECT_EQ(noteOnFrames(s.bench.midiOutput(0), 55).size(), 1u) << "channel 16 plays sequence 16";
    s.bench.clearOutputs();

    // Read before the cycle runs, since running moves the position on. The events of the stop must
    // carry the first frame of their block.
    const uint64_t blockStart = s.bench.samplePosition();
    s.play(false);
    s.bench.runCycles(1);
    std::vector<MIDIEvent> expected = midievents::allNotesOffEvents();
    // Two controllers for each of the 16 channels: 123, all notes off, then 120, all sound off. So
    // k / 2 below is the channel, and an even k is the 123.
    ASSERT_EQ(expected.size(), 32u);
    const std::vector<MIDIEvent>& out = s.bench.midiOutput(0);
    ASSERT_EQ(out.size(), expected.size());
    for (size_t k = 0; k < out.size(); ++k)
    {
        EXPECT_EQ(out[k].status, 0xB0 | (k / 2)) << k;
        EXPECT_EQ(out[k].data1, k % 2 == 0 ? 123 : 120) << k;
        EXPECT_EQ(out[k].data2, 0);
        EXPECT_EQ(uint64_t(out[k].frame), blockStart);
    }
    // More than a whole pass later the count must be unchanged.
    s.bench.runCycles(400);
    EXPECT_EQ(s.bench.midiOutput(0).size(), expected.size()) << "nothing plays once stopped";
    EXPECT_FALSE(s.sequencer->isPlaying());
}

// A cycle whose sync update did not run (its pass could not take the
// registry's lock) sends nothing: the events of the last update went once,
// and those due next go with the next update.
TEST(MIDIStepSequencer, ACycleWithoutItsUpdateSendsNoEventTwice)
{
    const struct
    {
        const char* name;
        bool stop; // the block before is the stop's (its kept events)
        size_t events;
    } cases[] = {{"a block's range of the pass", false, 1}, {"the notes-off of a stop", true, 32}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        StepBench s;
        s.setCells(0, 60, {100, -1});
        s.play();
        if (c.stop)
        {
            // Gets a note sounding first, then drops its events, so the count of 32 belongs to the
            // stop alone.
            s.bench.runCycles(4);
            s.bench.clearOutputs();
            s.play(false);
        }
        s.bench.runCycles(1);
        ASSERT_EQ(s.bench.midiOutput(0).size(), c.events);
        // Unlike runCycles, run processes a block without the sync update before it. The outputs
        // add up from block to block, so an unchanged count means that this block sent nothing.
        s.bench.run(1);
        EXPECT_EQ(s.bench.midiOutput(0).size(), c.events);
    }

    StepBench s;
    s.setCells(0, 60, {100, -1});
    s.play();
    s.bench.runCycles(1);
    // The pattern moves on with its updates while the frame count moves on with the blocks. One
    // block without an update therefore puts what follows 256 frames later: the end due at 5998
    // goes out at 6254.
    s.bench.run(1);
    s.bench.runCycles(30);
    const std::vector<Note> notes = notesBefore(s.bench.midiOutput(0), 96000);
    // Step 2 holds 0 and not -2, yet the note still ends, at the close of its last -1 step.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[1], (Note{0x90, 60, 0, conventionFrame(0.25 - kFrameQuarterNotes) + kStepBlock}))
        << "the note-off one block late";
}

TEST(MIDIStepSequencer, AChosenSourceDrivesThePatternAndLosingItStops)
{
    StepBench s;
    s.setCells(0, 60, {100});
    LogCapture log;
    ScriptedSyncSource& source = s.bench.scriptedSource();
    // The source starts out stopped, so following it must not start the pattern.
    source.record().playing = 0;
    s.bench.follow(source);
    s.bench.runCycles(2);
    // The log lines and the enabled state are looked at only after the commands are delivered; the
    // cycles alone come before that.
    s.bench.deliverCommands();
    const std::string name = s.bench.module().getName();
    EXPECT_TRUE(log.contains("MIDIStepSequencer slaving changed on:" + name));
    EXPECT_TRUE(log.contains(name + " Now slaved"));
    // While slaved, the source sets tempo, step count and play state, so these three cannot be
    // edited by hand.
    for (int32_t id : {MIDIStepSequencer::ParameterBPM, MIDIStepSequencer::ParameterSteps,
                       MIDIStepSequencer::ParameterPlay})
        EXPECT_FALSE(s.parameter(id).isEnabled()) << id;
    EXPECT_TRUE(s.bench.midiOutput(0).empty());

    // The source plays from its bar 1 at 120 bpm: the pattern follows its bars.
    source.setScript(
        [](uint64_t stamp, TimePosition& t)
        {
            // At 120 bpm and 48 kHz a quarter note is 24000 frames. The bar start rounds down to a
            // multiple of 4: position 5.5 belongs to the bar that starts at 4.
            t.ppqPos = double(stamp) / 24000.0;
            t.barStartPos = std::floor(t.ppqPos / 4.0) * 4.0;
            t.tempo = 120.0;
            t.playing = 1;
            t.timeSigNumerator = 4;
            t.timeSigDenominator = 4;
        });
    // 102400 frames are a little over four quarter notes, so the pattern crosses into the second
    // bar.
    s.bench.runCycles(400);
    s.bench.deliverCommands();
    EXPECT_TRUE(s.sequencer->isPlaying());
    bool play = false;
    s.parameter(MIDIStepSequencer::ParameterPlay).getValue(play);
    EXPECT_TRUE(play) << "Play mirrors the source";
    EXPECT_FALSE(noteOnFrames(s.bench.midiOutput(0), 60).empty());

    // Cleared while still playing, so the count at the end of the test holds only what losing the
    // source sends.
    s.bench.clearOutputs();
    log.clear();
    s.sequencer->setSource(nullptr);
    s.bench.runCycles(1);
    s.bench.deliverCommands();
    EXPECT_TRUE(log.contains(name + " Now free running"));
    EXPECT_FALSE(s.sequencer->isPlaying());
    s.parameter(MIDIStepSequencer::ParameterPlay).getValue(play);
    EXPECT_FALSE(play);
    for (int32_t id : {MIDIStepSequencer::ParameterBPM, MIDIStepSequencer::ParameterSteps,
                       MIDIStepSequencer::ParameterPlay})
        EXPECT_TRUE(s.parameter(id).isEnabled()) << id;
    EXPECT_EQ(s.bench.midiOutput(0).size(), 32u) << "the stop silences every channel";
}

// Playing free, the record it publishes carries the time read once for the
// registry's pass (here as a source registered after it sees it).
TEST(MIDIStepSequencer, ItsRecordCarriesThePassTime)
{
    StepBench s;
    PassTimeProbe probe;
    s.bench.context().syncSources.addSource(&probe);
    s.play();
    s.bench.runCycles(3);
    EXPECT_EQ(s.sequencer->getTimePosition().playing, 1);
    // Compared for equality and not nearness: a second reading of the clock would give a slightly
    // different time.
    EXPECT_EQ(s.sequencer->getTimePosition().nanoSeconds, probe.seconds * 1e9);
    // The probe is declared after the bench and is destroyed before it, so it has to leave the
    // registry here, or the registry would keep a pointer to an object that is gone.
    s.bench.context().syncSources.removeSource(&probe);
}

// The update follows new DSP settings and the module's activity.
TEST(MIDIStepSequencer, TheUpdateFollowsNewSettingsAndTheActivity)
{
    StepBench s;
    s.play();
    s.bench.runCycles(2);
    // A reference, so the checks below see the record as it is after each later cycle.
    const TimePosition& record = s.sequencer->getTimePosition();
    EXPECT_EQ(record.sampleRate, 48000.0);
    // The position is where the last block started: after two blocks of 256 it is 256, not 512.
    EXPECT_EQ(record.samplePos, double(kStepBlock));

    s.bench.changeSettings(96000, 128, 512, 2, false);
    s.bench.runCycles(1);
    EXPECT_EQ(record.sampleRate, 96000.0);
    EXPECT_EQ(record.blockFrames, 128);
    // The position goes on counting frames across the change of rate: the first block of 128
    // starts at 512, the one after it at 640.
    EXPECT_EQ(record.samplePos, double(2 * kStepBlock));
    s.bench.runCycles(1);
    EXPECT_EQ(record.samplePos, double(2 * kStepBlock + 128));

    s.bench.module().setActive(false);
    s.bench.runCycles(2);
    EXPECT_EQ(record.samplePos, double(2 * kStepBlock + 128)) << "an inactive module's record stands";
    s.bench.module().setActive(true);
    s.bench.runCycles(1);
    // Goes on from 640 to 768. The two cycles spent inactive are not made up for.
    EXPECT_EQ(record.samplePos, double(2 * kStepBlock + 256));
}

TEST(MIDIStepSequencer, PlayListPassesAdvanceBetweenStartAndEnd)
{
    StepBench s;
    s.setCells(0, 60, {100});
    s.setCells(1, 62, {100});
    s.bench.setParameter(MIDIStepSequencer::ParameterPlaylistMode, 1.0);
    ASSERT_EQ(s.sequencer->getPlayList().size(), 16u);
    // 8 steps of 0.125 make one quarter note, 24000 frames.
    for (size_t k = 0; k < 16; ++k)
        s.sequencer->getPlayListEntry(k)->numSteps.store(8); // a pass of one quarter note
    // Indices 1 and 2 here are the events 2 and 3 below, which count from 1. Only the first
    // channel gets a sequence; the others stay on the silent one.
    s.sequencer->getPlayListEntry(1)->sequence[0].store(0);
    s.sequencer->getPlayListEntry(2)->sequence[0].store(1);
    EXPECT_TRUE(s.sequencer->setPlayListEndEvent(3));
    EXPECT_TRUE(s.sequencer->setPlayListStartEvent(2));
    s.play();

    std::vector<uint8_t> notes;
    std::vector<uint32_t> entries;
    for (int pass = 0; pass < 4; ++pass)
    {
        // One cycle into the pass shows which entry is playing. With the 93 after it that is 24064
        // frames, 64 more than a pass, so by the fourth round the sample is taken only 192 frames
        // late.
        s.bench.runCycles(1);
        entries.push_back(s.sequencer->getCurrentPlayListEntry() + 1);
        s.bench.runCycles(93); // the rest of the quarter note
    }
    for (const MIDIEvent& e : s.bench.midiOutput(0))
        if (isSoundingNoteOn(e) && e.frame < 90000)
            notes.push_back(e.data1);
    EXPECT_EQ(notes, (std::vector<uint8_t>{60, 62, 60, 62}));
    EXPECT_EQ(entries, (std::vector<uint32_t>{2, 3, 2, 3}));
}

TEST(MIDIStepSequencer, ANewPlayListPlaysSilence)
{
    StepBench s;
    // Puts notes into the sixteen sequences of the default channel table, so the silence can come
    // only from the entries of the list, which start on sequence 64.
    for (int32_t c = 0; c < 16; ++c)
        s.setCells(c, 60, {100, 100, 100, 100});
    s.bench.setParameter(MIDIStepSequencer::ParameterPlaylistMode, 1.0);
    s.play();
    s.bench.runCycles(800);
    EXPECT_TRUE(s.sequencer->isPlaying());
    EXPECT_TRUE(s.bench.midiOutput(0).empty());
}

TEST(MIDIStepSequencer, SettersRefuseValuesOutOfRange)
{
    StepBench s;
    MIDIStepSequencer& q = *s.sequencer;
    // Leaves a range of 4 to 9 in a list of 16, so a value can be refused for passing the other
    // end as well as for passing the size.
    ASSERT_TRUE(q.setPlayListStartEvent(4));
    ASSERT_TRUE(q.setPlayListEndEvent(9));
    const struct
    {
        const char* name;
        bool taken;
    } refused[] = {
        {"start 0", q.setPlayListStartEvent(0)},
        {"start above the end", q.setPlayListStartEvent(10)},
        {"start above size", q.setPlayListStartEvent(17)},
        {"end 0", q.setPlayListEndEvent(0)},
        {"end below the start", q.setPlayListEndEvent(3)},
        {"end above size", q.setPlayListEndEvent(17)},
        {"0 bpm", q.setDefaultBPM(0.0f)},
        {"1000 bpm", q.setDefaultBPM(1000.0f)},
        {"0 steps", q.setDefaultNumSteps(0)},
        {"33 steps", q.setDefaultNumSteps(33)},
    };
    for (const auto& r : refused)
        EXPECT_FALSE(r.taken) << r.name;
    EXPECT_EQ(q.getPlayListStartEvent(), 4u);
    EXPECT_EQ(q.getPlayListEndEvent(), 9u);
    EXPECT_EQ(q.getDefaultBPM(), 120.0f);
    EXPECT_EQ(q.getDefaultNumSteps(), 32);

    // The tempo must lie above 0 and below 1000, so 999.5 is taken.
    EXPECT_TRUE(q.setDefaultBPM(999.5f));
    EXPECT_TRUE(q.setDefaultNumSteps(1));
    // A new default also reaches the entries already in the list, here the last and the first.
    EXPECT_EQ(q.getPlayListEntry(15)->bpm.load(), 999.5f);
    EXPECT_EQ(q.getPlayListEntry(0)->numSteps.load(), 1);
    // The index after the last entry gives null, so callers have to test what they get back.
    EXPECT_EQ(q.getPlayListEntry(16), nullptr);
}

TEST(MIDIStepSequencer, CellsAndChannelTableReachTheirAccessors)
{
    StepBench s;
    MIDIStepSequencer& q = *s.sequencer;
    for (int32_t c = 0; c < 16; ++c)
        EXPECT_EQ(q.getChannelSequence(c), c);
    q.setCell(63, 31, 127, -2);
    q.setCell(64, 0, 0, 100); // the silent sequence is never written
    EXPECT_EQ(q.getCell(63, 31, 127), -2);
    EXPECT_EQ(q.getCell(64, 0, 0), 0);
    s.bench.setParameter(MIDIStepSequencer::ParameterChannel, 3);
    // The parameters count from 1 and the accessors from 0: value 40 is sequence 39, and the
    // offset 2 is the third channel, the one that Channel = 3 names.
    s.bench.setParameter(MIDIStepSequencer::ParameterFirstChannelSequence + 2, 40);
    EXPECT_EQ(q.getChannelSequence(2), 39);
    double shown = 0.0;
    s.parameter(MIDIStepSequencer::ParameterSequence).getValue(shown);
    EXPECT_EQ(shown, 40.0) << "Sequence shows the sequence of the channel Channel names";

    // A crowded sequence gets room for all its events before it plays.
    for (int32_t t = 0; t < 32; ++t)
        for (int32_t n = 0; n < 128; ++n)
            q.setCell(5, t, n, 1 + (t + n) % 100);
    // The cells just set run from 1 to 100, so each of the 32 x 128 starts a note of its own and
    // needs a start and an end. Times 16, as each channel could be given this sequence: 131072
    // events.
    EXPECT_GE(q.patternRoom(), size_t(32 * 128 * 2 * 16));
    q.setChannelSequence(0, 5);
    // The other channels go to the silent sequence, so the pattern played is the crowded one
    // alone.
    for (int32_t c = 1; c < 16; ++c)
        q.setChannelSequence(c, 64);
    s.play();
    // A pass is 375 cycles, so the crowded pattern plays through and starts again.
    s.bench.runCycles(400);
    EXPECT_EQ(q.droppedEvents(), 0u);
}

} // namespace
} // namespace zentor::test
