// The arpeggiator engine driven directly: note orders, step lengths, play
// modes, octave copies and the limits of its fixed storage.

#include "modules/sequencers/ArpeggiatorEngine.h"
#include "foundation/Random.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

namespace zentor::test
{
namespace
{

// One event popped from the engine. The channel is not kept, so these tests don't compare it.
struct Out
{
    int32_t status;
    int32_t note;
    float velocity;
    // Counted from the start of the run, not from the start of the block the event was popped in.
    int64_t frame;
};

constexpr uint32_t kBlock = 512;

// An enabled engine at 48 kHz, 120 bpm, 1/16, gate 0.1.
std::unique_ptr<ArpeggiatorEngine> makeEngine()
{
    auto engine = std::make_unique<ArpeggiatorEngine>();
    engine->setSampleRate(48000.0);
    // With these settings a beat is 24000 frames and a 1/16 step 6000, of which a note sounds for
    // 5400. Most frame numbers in the tests below follow from that.
    engine->setBlockSize(kBlock);
    engine->setEnabled(true);
    return engine;
}

// Empties the queue and appends to `out`, which keeps what it already holds. The engine reports
// frames within the block, so `blockStart` has to be the absolute frame at which the block just
// advanced began.
void drainInto(ArpeggiatorEngine& engine, std::vector<Out>& out, int64_t blockStart)
{
    Out o{};
    int32_t frame = 0;
    int32_t channel = 0;
    while (engine.popEvent(o.status, o.note, o.velocity, frame, channel))
    {
        o.frame = blockStart + frame;
        out.push_back(o);
    }
}

// Runs whole blocks from the absolute frame `start`.
std::vector<Out> run(ArpeggiatorEngine& engine, int blocks, int64_t start = 0)
{
    std::vector<Out> out;
    for (int b = 0; b < blocks; ++b)
    {
        engine.advance(kBlock, 0);
        // Draining after each block keeps the queue from filling up and ties each event to its own
        // block: a note-off at 5400 is popped from block 10 as frame 280 and stored as 5120 + 280.
        drainInto(engine, out, start + int64_t(b) * kBlock);
    }
    return out;
}

// Returns the keys of the first `count` note-ons (status 144). If fewer were played the result is
// shorter, so comparing it with a full list fails instead of reading past the end.
std::vector<int32_t> noteOns(const std::vector<Out>& events, size_t count)
{
    std::vector<int32_t> notes;
    for (const Out& e : events)
        if (e.status == 144 && notes.size() < count)
            notes.push_back(e.note);
    return notes;
}

constexpr int C = 60, E = 64, G = 67;

TEST(ArpeggiatorEngine, PlaysTheHeldChordInTheOrderOfEachMode)
{
    // Each list runs past one pass to show how the pass wraps. The exclusive modes play the
    // turning notes once (C E G E, then C), the inclusive ones twice (C E G G E C, then C).
    const struct
    {
        int mode;
        std::vector<int32_t> expected;
    } cases[] = {
        {ArpeggiatorEngine::ModeUp, {C, E, G, C}},
        {ArpeggiatorEngine::ModeDown, {G, E, C, G}},
        {ArpeggiatorEngine::ModeUpDownExclusive, {C, E, G, E, C, E}},
        {ArpeggiatorEngine::ModeUpDownInclusive, {C, E, G, G, E, C, C, E}},
        {ArpeggiatorEngine::ModeDownUpExclusive, {G, E, C, E, G, E}},
        {ArpeggiatorEngine::ModeDownUpInclusive, {G, G, E, C, C, E, G, G}},
    };
    for (const auto& c : cases)
    {
        auto engine = makeEngine();
        engine->setMode(c.mode);
        // Nothing is held yet; the call must leave the engine ready to play the notes that follow
        // from the start of the pass.
        engine->allNotesOff();
        for (int note : {C, E, G})
            engine->noteOn(note, 1.0f, 0);
        // 120 blocks are 61440 frames, enough for 11 steps of 6000; the longest list needs 8.
        EXPECT_EQ(noteOns(run(*engine, 120), c.expected.size()), c.expected) << "mode " << c.mode;
    }
}

TEST(ArpeggiatorEngine, AsPlayedFollowsArrivalWithTheCopiesLast)
{
    auto engine = makeEngine();
    engine->setMode(ArpeggiatorEngine::ModeAsPlayed);
    // A range of 1 adds one copy of each note an octave up, so three keys make a pass of six steps
    // and the seventh is G again.
    engine->setOctaveRange(1);
    for (int note : {G, C, E})
        engine->noteOn(note, 1.0f, 0);
    EXPECT_EQ(noteOns(run(*engine, 160), 7), (std::vector<int32_t>{G, C, E, G + 12, C + 12, E + 12, G}));
}

TEST(ArpeggiatorEngine, RandomExclusiveNeverRepeatsThePickJustMade)
{
    auto engine = makeEngine();
    engine->setMode(ArpeggiatorEngine::ModeRandomExclusive);
    // A quarter of the 1/16 step, 1500 frames, so 1200 blocks hold about 410 steps, more than the
    // 300 compared.
    engine->setDuration(0.0625);
    // The fixed seed keeps the counts checked below repeatable.
    seedRandomInt15(12345);
    for (int note : {C, E, G, 71})
        engine->noteOn(note, 1.0f, 0);
    const std::vector<int32_t> notes = noteOns(run(*engine, 1200), 300);
    ASSERT_EQ(notes.size(), 300u);
    std::vector<int> seen(128, 0);
    for (size_t i = 1; i < notes.size(); ++i)
    {
        EXPECT_NE(notes[i], notes[i - 1]) << i;
        ++seen[notes[i]];
    }
    // An even share of the 299 counted picks would be about 75 each. The loose bound of 30 still
    // catches a mode that merely alternates between two notes.
    for (int note : {C, E, G, 71})
        EXPECT_GT(seen[note], 30) << note;
}

// Frames of the note-ons and note-offs of two held notes.
std::vector<int64_t> edges(ArpeggiatorEngine& engine, size_t count)
{
    // Takes on and off frames alike, in the order they were popped, and stops collecting at
    // `count`.
    std::vector<int64_t> frames;
    for (const Out& e : run(engine, 200))
        if (frames.size() < count)
            frames.push_back(e.frame);
    return frames;
}

// Expected frames from step_lengths.py.
TEST(ArpeggiatorEngine, StepsLastTheirShareOfTheDurationWithGateAndSwing)
{
    // Swing lengthens one step and shortens the next by the same amount: at 0.5 they last 7500 and
    // 4500 frames, together the 12000 of two straight steps. The gate takes its tenth from each
    // step's own length, which gives 6750 + 750 and 4050 + 450.
    const struct
    {
        double swing;
        bool proportional;
        std::vector<int64_t> expected;
    } cases[] = {
        // on 5400, off 600
        {0.0, false, {0, 5400, 6000, 11400, 12000}},
        // on 6750, off 750, then on 4050, off 450
        {0.5, false, {0, 6750, 7500, 11550, 12000, 18750}},
        // the 1/16 shared by two notes: on 2700, off 300
        {0.0, true, {0, 2700, 3000, 5700, 6000}},
    };
    for (const auto& c : cases)
    {
        auto engine = makeEngine();
        // Durations are in beats: 0.25 of 24000 frames is 6000.
        engine->setDuration(0.25);
        // The ratio is the silent share of a step, so 0.1 leaves 600 frames of rest after 5400 of
        // sound.
        engine->setGateRatio(0.1);
        engine->setSwing(c.swing);
        engine->setProportionalDivision(c.proportional);
        engine->noteOn(C, 1.0f, 0);
        engine->noteOn(E, 1.0f, 0);
        EXPECT_EQ(edges(*engine, c.expected.size()), c.expected) << c.swing << " " << c.proportional;
    }
}

TEST(ArpeggiatorEngine, ATempoChangeMidStepRescalesItsRestAndTempiAreLimited)
{
    auto engine = makeEngine();
    engine->noteOn(C, 1.0f, 0);
    engine->noteOn(E, 1.0f, 0);
    std::vector<Out> out;
    engine->advance(kBlock, 0); // note-on at 0, 5400 frames to its note-off
    drainInto(*engine, out, 0);
    engine->setTempo(240.0); // 4888 frames left become 2444
    // Drops the note-on from block 0, so that out[0] below is the next event after the tempo
    // change.
    out.clear();
    // Counting starts at 1 because block 0 has been advanced already. The note-off at 2956 falls
    // in block 5; the limit of 20 ends the loop if no event comes.
    for (int b = 1; b < 20 && out.empty(); ++b)
    {
        engine->advance(kBlock, 0);
        drainInto(*engine, out, int64_t(b) * kBlock);
    }
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0].status, 128);
    EXPECT_EQ(out[0].frame, 512 + 2444);

    // Tempi outside 10 to 500 are limited to the nearest end rather than refused, and getTempo
    // returns the limited value.
    engine->setTempo(5.0);
    EXPECT_EQ(engine->getTempo(), 10.0);
    engine->setTempo(900.0);
    EXPECT_EQ(engine->getTempo(), 500.0);
}

TEST(ArpeggiatorEngine, OneShotPlaysTheCapturedChordOnceWhateverIsReleased)
{
    auto engine = makeEngine();
    engine->setPlayMode(ArpeggiatorEngine::PlayOneShot);
    for (int note : {C, E, G})
        engine->noteOn(note, 1.0f, 0);
    // The keys go up before the first advance, so nothing has sounded yet. The captured chord must
    // play all the same.
    for (int note : {C, E, G})
        EXPECT_TRUE(engine->noteOff(note, 0, 0));
    // 200 blocks have room for 17 steps, so a second pass would show up as extra events.
    const std::vector<Out> out = run(*engine, 200);
    EXPECT_EQ(noteOns(out, 10), (std::vector<int32_t>{C, E, G}));
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out.back().status, 128);
    EXPECT_EQ(out.back().note, G);
}

TEST(ArpeggiatorEngine, OneShotAndSustainLastHoldsTheLastNoteUntilItsKeyIsReleased)
{
    auto engine = makeEngine();
    engine->setPlayMode(ArpeggiatorEngine::PlayOneShotSustainLast);
    for (int note : {C, E, G})
        engine->noteOn(note, 1.0f, 0);
    std::vector<Out> out = run(*engine, 200);
    ASSERT_EQ(out.size(), 5u); // G's note-off waits
    EXPECT_EQ(out.back().status, 144);
    EXPECT_EQ(out.back().note, G);
    // C and E had their note-offs during the pass, so releasing their keys must queue nothing.
    engine->noteOff(C, 0, 0);
    engine->noteOff(E, 0, 0);
    EXPECT_EQ(engine->queuedEventCount(), 0u);
    // The release itself queues the held-back note-off, at frame 100 of the block that follows.
    engine->noteOff(G, 100, 0);
    out = run(*engine, 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].status, 128);
    EXPECT_EQ(out[0].note, G);
    EXPECT_EQ(out[0].frame, 100);

    // A key released before the pass reached it ends at its normal time.
    auto early = makeEngine();
    early->setPlayMode(ArpeggiatorEngine::PlayOneShotSustainLast);
    for (int note : {C, E, G})
        early->noteOn(note, 1.0f, 0);
    out = run(*early, 4); // the chord window has passed, C sounds
    early->noteOff(G, 0, 0);
    // Continues the absolute count from the four blocks already run. Without that start the frame
    // difference below would be wrong.
    const std::vector<Out> rest = run(*early, 200, 4 * kBlock);
    out.insert(out.end(), rest.begin(), rest.end());
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out.back().status, 128);
    EXPECT_EQ(out.back().note, G);
    // Events alternate on and off, so out[4] is G's note-on, and G lasts the plain 5400 frames.
    EXPECT_EQ(out.back().frame - out[4].frame, 5400);
}

TEST(ArpeggiatorEngine, ALoneNoteSustainsOrRepeatsAndARepeatedNoteOnAddsNothing)
{
    for (bool repeat : {false, true})
    {
        auto engine = makeEngine();
        engine->setOneNoteRepeat(repeat);
        engine->noteOn(C, 1.0f, 0);
        // The same key on the same channel again: it must not take a second place in the pass.
        engine->noteOn(C, 1.0f, 0);
        EXPECT_EQ(engine->heldCount(), 1);
        const std::vector<Out> out = run(*engine, 60);
        // 60 blocks are 30720 frames, with steps at 0, 6000 and so on up to 30000: six note-ons
        // when repeating, one when sustaining.
        EXPECT_EQ(noteOns(out, 100).size(), repeat ? 6u : 1u) << repeat;
        if (!repeat)
        {
            EXPECT_EQ(out.size(), 1u);
            // The module advances to the release's frame first.
            engine->advance(37, 0);
            EXPECT_TRUE(engine->noteOff(C, 37, 0));
            // Finishes the same block from offset 37, so the note-off keeps its place within the
            // block.
            engine->advance(kBlock - 37, 37);
            std::vector<Out> off;
            drainInto(*engine, off, 0);
            ASSERT_EQ(off.size(), 1u);
            EXPECT_EQ(off[0].status, 128);
            EXPECT_EQ(off[0].frame, 37);
        }
    }
}

TEST(ArpeggiatorEngine, OctaveCopiesStayBelow128AndALoweredRangeLetsASoundingCopyFinish)
{
    // A copy that would pass 127 plays the highest octave that still fits: 104 + 24 is 128, so the
    // third step repeats 116 instead of going back to 104. 103 + 24 is 127 and just fits.
    const struct
    {
        int note;
        std::vector<int32_t> expected;
    } cases[] = {
        {116, {116, 116, 116}},
        {104, {104, 116, 116}},
        {103, {103, 115, 127}},
    };
    for (const auto& c : cases)
    {
        auto engine = makeEngine();
        engine->setOctaveRange(2);
        engine->noteOn(c.note, 1.0f, 0);
        EXPECT_EQ(noteOns(run(*engine, 80), 3), c.expected) << c.note;
    }

    // C and E with their copies, run up to the note-on of the first copy
    // (C + 12, the third step); returns the engine, the frame reached and
    // that note-on's frame.
    const auto untilTheCopySounds = [](int64_t& at, int64_t& copyOn)
    {
        auto engine = makeEngine();
        engine->setOctaveRange(1);
        engine->noteOn(C, 1.0f, 0);
        engine->noteOn(E, 1.0f, 0);
        std::vector<Out> out;
        at = 0;
        // The third step begins at 12000, in block 23, so `at` ends at 12288, the start of the
        // next block to run. Callers pass it to `run` to keep frames absolute.
        while (noteOns(out, 3).size() < 3)
        {
            engine->advance(kBlock, 0);
            drainInto(*engine, out, at);
            at += kBlock;
        }
        EXPECT_EQ(out.back().note, C + 12);
        copyOn = out.back().frame;
        return engine;
    };
    int64_t at = 0, copyOn = 0;
    auto engine = untilTheCopySounds(at, copyOn);
    engine->setOctaveRange(0);
    // C, E and the sounding copy. E's copy was silent and goes at once, while C's has to stay
    // until its note-off has been sent.
    EXPECT_EQ(engine->heldCount(), 3);
    std::vector<Out> out = run(*engine, 60, at);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0].status, 128);
    EXPECT_EQ(out[0].note, C + 12);
    EXPECT_EQ(out[0].frame - copyOn, 5400);
    // The note-off gave the copy's place back.
    EXPECT_EQ(engine->heldCount(), 2);
    EXPECT_EQ(noteOns(out, 4), (std::vector<int32_t>{C, E, C, E}));

    // Raised again before that note-off: the sounding copy is held again,
    // not doubled, and ends when its step does; the pass starts over, as
    // when the note due next goes.
    engine = untilTheCopySounds(at, copyOn);
    engine->setOctaveRange(0);
    engine->setOctaveRange(1);
    // Two keys and two copies; a doubled C + 12 would make it five.
    EXPECT_EQ(engine->heldCount(), 4);
    out = run(*engine, 60, at);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0].status, 128);
    EXPECT_EQ(out[0].note, C + 12);
    EXPECT_EQ(out[0].frame - copyOn, 5400);
    EXPECT_EQ(engine->heldCount(), 4);
    EXPECT_EQ(noteOns(out, 4), (std::vector<int32_t>{C, E, C + 12, E + 12}));

    // Its key let go first, then the range lowered: the copy still ends at
    // its step, and E, left alone, sounds on.
    engine = untilTheCopySounds(at, copyOn);
    EXPECT_TRUE(engine->noteOff(C, 0, 0));
    engine->setOctaveRange(0);
    out = run(*engine, 60, at);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0].status, 128);
    EXPECT_EQ(out[0].note, C + 12);
    EXPECT_EQ(out[0].frame - copyOn, 5400);
    EXPECT_EQ(engine->heldCount(), 1);
    // Up to three note-ons are asked for and one is found: E starts once and then sustains.
    EXPECT_EQ(noteOns(out, 3), (std::vector<int32_t>{E}));
    for (const Out& e : out)
        EXPECT_TRUE(e.note == C + 12 || e.note == E) << e.note;
}

TEST(ArpeggiatorEngine, ATinyDurationTakesAtMostOneStepAFrame)
{
    auto engine = makeEngine();
    // A step of 1e-9 beats is far shorter than a frame, so the engine itself has to bound the work
    // per block.
    engine->setDuration(1e-9);
    engine->noteOn(C, 1.0f, 0);
    engine->noteOn(E, 1.0f, 0);
    engine->advance(64, 0);
    EXPECT_LE(engine->queuedEventCount(), 64u);
    EXPECT_GT(engine->queuedEventCount(), 0u);
    // Nothing is popped here, so the queue fills. Its count stops at kQueueSize and further events
    // are counted as dropped.
    for (int b = 0; b < 40; ++b)
        engine->advance(kBlock, 0);
    EXPECT_EQ(engine->queuedEventCount(), ArpeggiatorEngine::kQueueSize);
    EXPECT_GT(engine->getDroppedEvents(), 0u);
}

TEST(ArpeggiatorEngine, NoteOnsBeyondThePoolAreIgnoredAndCounted)
{
    auto engine = makeEngine();
    // The 600 pairs of key and channel all differ, channels 0 to 4, so no note-on is turned away
    // as a repeat and those beyond the pool size are the rejected ones.
    for (int i = 0; i < 600; ++i)
        engine->noteOn(i % 128, 1.0f, i / 128);
    EXPECT_EQ(engine->heldCount(), ArpeggiatorEngine::kPoolSize);
    EXPECT_EQ(engine->getRejectedNoteOns(), 600u - ArpeggiatorEngine::kPoolSize);
    // Lets a note sound first, so that allNotesOff has both held and sounding notes to give back.
    run(*engine, 20);
    engine->allNotesOff();
    EXPECT_EQ(engine->heldCount(), 0);
    // The pool is whole again.
    engine->noteOn(C, 1.0f, 0);
    EXPECT_EQ(engine->heldCount(), 1);
}

// The engines' storage is used again after an engine goes: an engine made
// where one with a full pool, a full queue and a sounding note was, plays
// what an engine made before it did.
TEST(ArpeggiatorEngine, AnEngineMadeAfterOneWentPlaysAsTheFirstDid)
{
    // Sets values away from the defaults, several velocities and a second channel, and releases a
    // key midway, so that state left in reused storage has many ways to change the result.
    const auto play = [](int32_t mode)
    {
        auto engine = makeEngine();
        engine->setMode(mode);
        engine->setOctaveRange(2);
        engine->setGateRatio(0.4);
        engine->setSwing(0.3);
        engine->noteOn(G, 0.5f, 0);
        engine->noteOn(C, 0.9f, 1);
        engine->noteOn(E, 0.7f, 0);
        std::vector<Out> out = run(*engine, 80);
        EXPECT_TRUE(engine->noteOff(E, 0, 0));
        const std::vector<Out> after = run(*engine, 40, 80 * int64_t(kBlock));
        out.insert(out.end(), after.begin(), after.end());
        EXPECT_EQ(engine->getRejectedNoteOns(), 0u);
        EXPECT_EQ(engine->getDroppedEvents(), 0u);
        return out;
    };
    // Tuples compare whole events with ==. Velocities may be compared exactly because both runs do
    // the same arithmetic.
    const auto asTuples = [](const std::vector<Out>& events)
    {
        std::vector<std::tuple<int32_t, int32_t, float, int64_t>> tuples;
        for (const Out& e : events)
            tuples.emplace_back(e.status, e.note, e.velocity, e.frame);
        return tuples;
    };
    for (const int32_t mode :
         {int32_t(ArpeggiatorEngine::ModeUp), int32_t(ArpeggiatorEngine::ModeDownUpInclusive),
          int32_t(ArpeggiatorEngine::ModeAsPlayed)})
    {
        const auto first = asTuples(play(mode));
        // Keeps the comparison below from passing on two nearly empty lists.
        ASSERT_GT(first.size(), 20u);
        {
            // The inner scope destroys this engine before `play` makes its next one. Its queue is
            // left undrained on purpose, and the assertion confirms that it was full.
            auto busy = makeEngine();
            busy->setOctaveRange(3);
            for (int i = 0; i < 600; ++i)
                busy->noteOn(i % 128, 1.0f, i / 128);
            busy->setDuration(1e-9);
            for (int b = 0; b < 10; ++b)
                busy->advance(kBlock, 0);
            ASSERT_EQ(busy->queuedEventCount(), ArpeggiatorEngine::kQueueSize);
        }
        EXPECT_EQ(asTuples(play(mode)), first) << mode;
    }
}

} // namespace
} // namespace zentor::test
