// The MIDI echo on the bench at 48 kHz, 120 bpm (24000 frames a beat).
// Note-offs fall on block starts (blocks of 256): a release later in a
// block shifts the measured hold by its offset.

#include "foundation/MIDIEvent.h"
#include "model/parameters/Parameter.h"
#include "modules/sequencers/EchoEngine.h"
#include "modules/sequencers/TrunelMIDIEcho.h"
#include "support/ModuleBench.h"
#include "support/PatchRoundTrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

namespace zentor::test
{
namespace
{

// Unsigned, so a frame computed from it at run time is cast to int64_t before it goes into a Seen:
// braces accept that narrowing for constants alone. A beat is not a whole number of 256-frame
// blocks: 93 blocks are 23808 frames, so frame 24000 lies 192 frames into the block after them.
constexpr uint64_t kBeat = 24000;

// The part of a MIDIEvent that the tests compare. Detune is left out, so two events that differ in
// it alone count as equal.
struct Seen
{
    uint8_t status;
    uint8_t note;
    uint8_t velocity;
    int64_t frame;
    bool operator==(const Seen& o) const
    {
        return status == o.status && note == o.note && velocity == o.velocity && frame == o.frame;
    }
};

// GoogleTest prints the values of a failed comparison through this operator. The casts to int keep
// a uint8_t from being written as a character, and std::dec is needed because std::hex would stay
// in force for the numbers after the status.
std::ostream& operator<<(std::ostream& out, const Seen& s)
{
    return out << "{" << std::hex << int(s.status) << std::dec << " " << int(s.note) << " " << int(s.velocity)
               << " @" << s.frame << "}";
}

std::vector<Seen> seen(const std::vector<MIDIEvent>& events)
{
    std::vector<Seen> out;
    for (const MIDIEvent& e : events)
        out.push_back({e.status, e.data1, e.data2, e.frame});
    return out;
}

// The channel counts from zero and is or-ed into the status, so channel 5 gives 0x95. The event's
// own frame stays 0; its place in time is the frame handed to addMIDIInput.
MIDIEvent on(uint8_t note, uint8_t velocity, uint8_t channel = 0)
{
    return makeMIDIEvent(uint8_t(0x90 | channel), note, velocity, 0);
}

MIDIEvent off(uint8_t note, uint8_t channel = 0)
{
    return makeMIDIEvent(uint8_t(0x80 | channel), note, 0, 0);
}

// A bench with one echo module in it. A test scripts its input at absolute frames, runs the bench
// and then reads midiOutput(0), where played notes and echoes share one list. Making a new rig for
// each case keeps the voices of one case out of the next.
struct EchoBench
{
    explicit EchoBench(bool mono, const char* type = "com.zentor.MIDIEcho") : bench(48000, 256)
    {
        // The cast to a reference throws std::bad_cast if the type id makes some other module, so
        // a wrong id cannot go on with a null pointer. The mode is set even when it is false,
        // which frees the tests from its default.
        echo = &dynamic_cast<TrunelMIDIEcho&>(bench.create(type));
        bench.setParameter(TrunelMIDIEcho::ParameterMonoMode, mono ? 1.0 : 0.0);
    }
    ModuleBench bench;
    TrunelMIDIEcho* echo = nullptr;
};

// The level starts at the played velocity and loses the decay once per echo. From 127 with decay
// 0.3 the levels are 0.7, 0.4 and 0.1, times 127 and rounded 89, 51 and 13; the next would be
// -0.2, so the echoes end. With 0.5 they are 0.5, which is 63.5 rounded up to 64, and exactly 0.
TEST(TrunelMIDIEcho, EchoesLoseTheDecayUntilTheLevelWouldFallBelowZero)
{
    const struct
    {
        double decay;
        std::vector<uint8_t> velocities;
    } cases[] = {
        {0.3, {89, 51, 13}}, {0.5, {64, 0}}, // a level landing on 0 still sends its note-on
    };
    for (const auto& c : cases)
    {
        EchoBench rig(false);
        rig.bench.setParameter(TrunelMIDIEcho::ParameterDecay, c.decay);
        rig.bench.addMIDIInput(0, 0, on(60, 127));
        rig.bench.addMIDIInput(0, 1024, off(60));
        // Six beats reach well past the last expected echo, at beat three, so one echo too many
        // would show up as extra events.
        rig.bench.runFrames(6 * kBeat);
        std::vector<Seen> expected = {{0x90, 60, 127, 0}, {0x80, 60, 0, 1024}};
        for (size_t i = 0; i < c.velocities.size(); ++i)
        {
            const int64_t at = int64_t((i + 1) * kBeat);
            expected.push_back({0x90, 60, c.velocities[i], at});
            // Each echo is held as long as the played note was, 1024 frames.
            expected.push_back({0x80, 60, 0, at + 1024});
        }
        EXPECT_EQ(seen(rig.bench.midiOutput(0)), expected) << c.decay;
    }
}

// At the followed source's 60 bpm a beat is 48000 frames; without the source
// the echo is back at 120 bpm.
TEST(TrunelMIDIEcho, FollowsTheSourcesTempoUntilTheSourceGoes)
{
    EchoBench rig(false);
    ScriptedSyncSource& source = rig.bench.scriptedSource();
    source.record().tempo = 60.0;
    rig.bench.follow(source);
    rig.bench.addMIDIInput(0, 0, on(60, 127));
    rig.bench.addMIDIInput(0, 1024, off(60));
    // The division drops half a block: 50048 / 256 gives 195 cycles, or 49920 frames. That is past
    // the echo's end at 49024 and far short of a second echo at 96000.
    rig.bench.runCycles(int(2 * kBeat + 2048) / 256);
    EXPECT_EQ(rig.echo->engine().getTempo(), 60.0);
    const std::vector<Seen> expected = {
        {0x90, 60, 127, 0}, {0x80, 60, 0, 1024}, {0x90, 60, 89, 2 * kBeat}, {0x80, 60, 0, 2 * kBeat + 1024}};
    EXPECT_EQ(seen(rig.bench.midiOutput(0)), expected);

    source.removeListener(rig.echo);
    // The engine is looked at after one more cycle, in which the loss of the source can reach it.
    rig.bench.runCycles(1);
    EXPECT_EQ(rig.echo->engine().getTempo(), 120.0);
}

// Played events keep their channel, while the echo of a note on channel 5 comes out as 0x90 and
// 0x80. The release of note 62 matches no held note and is expected twice on the same frame, as
// two equal entries.
TEST(TrunelMIDIEcho, EchoesGoOutOnChannelOneAndAnUnmatchedNoteOffLeavesTwice)
{
    EchoBench rig(false);
    rig.bench.addMIDIInput(0, 0, on(60, 127, 5));
    rig.bench.addMIDIInput(0, 1024, off(60, 5));
    rig.bench.addMIDIInput(0, 2048, off(62, 3));
    // 26000 frames take in the end of the first echo at 25024 and stop before the second at 48000.
    rig.bench.runFrames(kBeat + 2000);
    const std::vector<Seen> expected = {{0x95, 60, 127, 0},  {0x85, 60, 0, 1024},   {0x83, 62, 0, 2048},
                                        {0x83, 62, 0, 2048}, {0x90, 60, 89, 24000}, {0x80, 60, 0, 25024}};
    EXPECT_EQ(seen(rig.bench.midiOutput(0)), expected);
}

TEST(TrunelMIDIEcho, AnEchoDueAtEitherEdgeOfABlockWithoutInputGoesOutOnItsFrame)
{
    // Blocks of 256; a note held for 1024 frames, struck at frame s of its
    // block, echoes a beat and s frames later: for s = 31, 32 and 33 just
    // before a block starts, on its first frame and just after, and its echo
    // ends as far after; blocks between carry no input.
    for (bool mono : {false, true})
        for (int64_t struck : {31, 32, 33})
        {
            EchoBench rig(mono);
            rig.bench.addMIDIInput(0, uint64_t(struck), on(60, 127));
            rig.bench.addMIDIInput(0, uint64_t(struck) + 1024, off(60));
            rig.bench.runFrames(kBeat + 2048 + 256);
            // The strike offset counts twice: once because the note starts at that frame, once
            // because its release lies as far into a block and lengthens the delay. With 32 the
            // echo falls on 24064, which is 94 * 256 and so a block's first frame; 31 gives 24062
            // and 33 gives 24066.
            const int64_t echo = int64_t(kBeat) + 2 * struck;
            const std::vector<Seen> expected = {{0x90, 60, 127, struck},
                                                {0x80, 60, 0, struck + 1024},
                                                {0x90, 60, 89, echo},
                                                {0x80, 60, 0, echo + 1024}};
            EXPECT_EQ(seen(rig.bench.midiOutput(0)), expected) << mono << " " << struck;
        }
}

// The case is chosen by comparing the hold with the beat of 24000 frames. At 6144 the echoes stay
// on a grid counted from the strike, with the odd ones 6000 late: 24000 + 6000, 48000, 72000 +
// 6000. At 35840 they follow one another from the release, with lengths of 18000, 30000 and 18000.
TEST(TrunelMIDIEcho, AShortNoteEchoesAtItsLengthAndALongOneAlternatesWithTheSwing)
{
    const struct
    {
        uint64_t hold;
        std::vector<int64_t> echoFrames; // note-on, note-off, note-on, ...
    } cases[] = {
        // W = a quarter beat: each first echo of a pair comes 6000 frames late.
        {6144, {30000, 36144, 48000, 54144, 78000, 84144}},
        // Legato from the release: D - W, then D + W.
        {35840, {35840, 53840, 53840, 83840, 83840, 101840}},
    };
    for (const auto& c : cases)
    {
        EchoBench rig(false);
        rig.bench.setParameter(TrunelMIDIEcho::ParameterSwing, 0.5);
        // A small decay leaves levels of 0.9, 0.8 and 0.7 for the three echoes looked at, so none
        // of them is lost to the level.
        rig.bench.setParameter(TrunelMIDIEcho::ParameterDecay, 0.1);
        rig.bench.addMIDIInput(0, 0, on(60, 127));
        rig.bench.addMIDIInput(0, c.hold, off(60));
        rig.bench.runFrames(105000);
        std::vector<int64_t> frames;
        const std::vector<MIDIEvent>& out = rig.bench.midiOutput(0);
        // The first two events are the played note-on and note-off. In the long case the first
        // echo starts on the very frame of the release, so this also relies on the played note-off
        // coming out first. Too few events leave the list short and fail the comparison.
        for (size_t i = 2; i < out.size() && frames.size() < c.echoFrames.size(); ++i)
            frames.push_back(out[i].frame);
        EXPECT_EQ(frames, c.echoFrames) << c.hold;
    }
}

TEST(TrunelMIDIEcho, InMonoModeAnEchoNeverCutsAPlayedNoteAndALouderEchoReplacesASofterOne)
{
    {
        EchoBench rig(true);
        rig.bench.addMIDIInput(0, 0, on(60, 127));
        rig.bench.addMIDIInput(0, 1000, off(60));
        rig.bench.addMIDIInput(0, 20000, on(64, 100));
        rig.bench.addMIDIInput(0, 30000, off(64));
        // The echo of note 60 is due at 24000, while note 64 is held from 20000 to 30000. It is
        // left out altogether, not put off until the release; the run ends before the first echo
        // of 64 is due.
        rig.bench.runFrames(31000);
        const std::vector<Seen> expected = {
            {0x90, 60, 127, 0}, {0x80, 60, 0, 1000}, {0x90, 64, 100, 20000}, {0x80, 64, 0, 30000}};
        EXPECT_EQ(seen(rig.bench.midiOutput(0)), expected);
    }
    {
        EchoBench rig(true);
        // A's second echo (level 0.4) sounds when B's first (0.7) comes.
        rig.bench.addMIDIInput(0, 0, on(60, 127));
        // This long hold makes each echo of note 60 long enough to be cut. The first would sound
        // from 24000 to 36288, but the played 64 ends it at 25600. The second would last from
        // 48000 to 60288, but the echo of 64, due at 25600 + 24000, ends it at 49600 with the
        // higher velocity, 89 against 51.
        rig.bench.addMIDIInput(0, 12288, off(60));
        rig.bench.addMIDIInput(0, 25600, on(64, 127));
        rig.bench.addMIDIInput(0, 26624, off(64));
        rig.bench.runFrames(52000);
        const std::vector<Seen> expected = {
            {0x90, 60, 127, 0},     {0x80, 60, 0, 12288}, {0x90, 60, 89, 24000}, {0x80, 60, 0, 25600},
            {0x90, 64, 127, 25600}, {0x80, 64, 0, 26624}, {0x90, 60, 51, 48000}, {0x80, 60, 0, 49600},
            {0x90, 64, 89, 49600},  {0x80, 64, 0, 50624}};
        EXPECT_EQ(seen(rig.bench.midiOutput(0)), expected);
    }
}

TEST(TrunelMIDIEcho, ANoteOffThatEndsNothingInMonoModeLeavesTheNextEchoOnItsFrame)
{
    // The echo of a note released at 12000 is due at 24000; a note-off of
    // another note comes some quiet blocks before it, or none.
    for (uint64_t at : {12800u, 20000u, 23808u})
    {
        EchoBench rig(true);
        rig.bench.addMIDIInput(0, 0, on(60, 127));
        rig.bench.addMIDIInput(0, 12000, off(60));
        rig.bench.addMIDIInput(0, at, off(70));
        rig.bench.runFrames(30000);
        // The unmatched note-off goes out once here, unlike without mono mode, where it leaves
        // twice. No release of the echo is expected, since it lasts until 36000 and the run stops
        // at 30000.
        const std::vector<Seen> expected = {
            {0x90, 60, 127, 0}, {0x80, 60, 0, 12000}, {0x80, 70, 0, int64_t(at)}, {0x90, 60, 89, 24000}};
        EXPECT_EQ(seen(rig.bench.midiOutput(0)), expected) << at;
    }
}

TEST(TrunelMIDIEcho, SwitchingMonoModeEndsTheSoundingEchoesAndDropsTheVoices)
{
    EchoBench rig(false);
    rig.bench.addMIDIInput(0, 0, on(60, 127));
    rig.bench.addMIDIInput(0, 12000, off(60));
    rig.bench.runFrames(30000);
    // The precondition of the test: the last event out is the echo's note-on, so the echo is
    // sounding when the mode changes. It would have ended at 36000.
    ASSERT_EQ(seen(rig.bench.midiOutput(0)).back(), (Seen{0x90, 60, 89, 24000}));
    EXPECT_EQ(rig.echo->engine().voiceCount(), 1);
    rig.bench.clearOutputs();
    rig.bench.setParameter(TrunelMIDIEcho::ParameterMonoMode, 1.0);
    // Three more beats cover the times of the second and third echo, at 48000 and 72000. A voice
    // that outlived the switch would add events to the single note-off expected below.
    rig.bench.runFrames(3 * kBeat);
    const std::vector<MIDIEvent>& out = rig.bench.midiOutput(0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].status, 0x80);
    EXPECT_EQ(out[0].data1, 60);
    EXPECT_EQ(rig.echo->engine().voiceCount(), 0);
}

TEST(TrunelMIDIEcho, AModeSwitchInABlockWithoutInputEndsTheSoundingEchoOnItsFirstFrame)
{
    // An echo sounds from 24000 to 36000; the switch comes with a block in
    // which nothing else happens.
    const struct
    {
        bool monoBefore;
        int releases;
    } cases[] = {{false, 1}, {true, 2}}; // the mono record's own note-off as well
    for (const auto& c : cases)
    {
        EchoBench rig(c.monoBefore);
        rig.bench.addMIDIInput(0, 0, on(60, 127));
        rig.bench.addMIDIInput(0, 12000, off(60));
        rig.bench.runFrames(30000);
        ASSERT_EQ(seen(rig.bench.midiOutput(0)).back(), (Seen{0x90, 60, 89, 24000})) << c.monoBefore;
        rig.bench.clearOutputs();
        // Read after the run and before the switch, this is the first frame of the block that will
        // carry the switch, and so the frame on which the release is expected.
        const int64_t start = int64_t(rig.bench.samplePosition());
        rig.bench.setParameter(TrunelMIDIEcho::ParameterMonoMode, c.monoBefore ? 0.0 : 1.0);
        rig.bench.run(1);
        // The round brackets matter: they ask for that many copies of one event. Leaving mono mode
        // gives two equal note-offs, entering it one.
        const std::vector<Seen> expected(size_t(c.releases), Seen{0x80, 60, 0, start});
        EXPECT_EQ(seen(rig.bench.midiOutput(0)), expected) << c.monoBefore;
        EXPECT_EQ(rig.echo->engine().voiceCount(), 0) << c.monoBefore;
    }
}

// The input counts in beats: 0.5 puts the first echo at 12000 frames. An input of 0 does not mean
// an echo at once but one after a whole beat, at 24000.
TEST(TrunelMIDIEcho, TheBasicVariantReadsTheDurationInBeatsFromItsInput)
{
    for (float beats : {0.5f, 0.0f})
    {
        EchoBench rig(false, "com.zentor.MIDIEcho.basic");
        rig.bench.setAudioInput(0, beats);
        rig.bench.addMIDIInput(0, 0, on(60, 127));
        rig.bench.addMIDIInput(0, 1000, off(60));
        rig.bench.runFrames(kBeat + 2000);
        const std::vector<MIDIEvent>& out = rig.bench.midiOutput(0);
        // Stops here if there is no echo, because the next line reads the third event, the one
        // after the played note-on and note-off.
        ASSERT_GE(out.size(), 3u) << beats;
        EXPECT_EQ(out[2].frame, beats > 0.0f ? 12000 : 24000) << beats;
    }
}

TEST(TrunelMIDIEcho, HeldNotesBeyondTheVoicesPassWithoutAnEchoAndAreCounted)
{
    EchoBench rig(false);
    for (int i = 0; i < 200; ++i)
    {
        MIDIEvent event = on(uint8_t(i % 128), 100);
        // An integer division on purpose: it gives 0 for the first 128 notes and 1 for the other
        // 72. Those 72 repeat note numbers that are still held, and the detune makes them notes of
        // their own instead of keys played again.
        event.detune = float(i / 128);
        rig.bench.addMIDIInput(0, uint64_t(i) * 10, event);
    }
    rig.bench.runFrames(3000);
    // While the keys are held no voice comes free, so the voices fill up and the rest is counted.
    // Those notes are still passed on: the output has all 200 note-ons.
    EXPECT_EQ(rig.echo->engine().voiceCount(), EchoEngine::kVoices);
    EXPECT_EQ(rig.echo->engine().getUnechoedNotes(), 200u - EchoEngine::kVoices);
    EXPECT_EQ(rig.bench.midiOutput(0).size(), 200u);
    for (int i = 0; i < 200; ++i)
    {
        MIDIEvent event = off(uint8_t(i % 128));
        // Each release carries the detune of its note-on, so that it names the same note of the
        // two that share a number.
        event.detune = float(i / 128);
        rig.bench.addMIDIInput(0, 3000 + uint64_t(i) * 10, event);
    }
    rig.bench.runFrames(4 * kBeat);
    EXPECT_GT(rig.bench.midiOutput(0).size(), 400u);
}

TEST(TrunelMIDIEcho, EndedEchoesGiveTheirVoicesAndRecordsToLaterNotes)
{
    // Many more notes, one after another, than voices, patterns and records.
    EchoBench rig(false);
    rig.bench.setParameter(TrunelMIDIEcho::ParameterDuration, 10); // 1/96: 1000 frames
    constexpr int kNotes = 600;
    // One note is over before the next begins: its echoes start 1000, 2000 and 3000 frames after
    // it, and the last ends at 3256, short of 4096. The period is also 16 whole blocks, which puts
    // each release, 256 frames on, at a block start.
    constexpr uint64_t kPeriod = 4096;
    for (int i = 0; i < kNotes; ++i)
    {
        const uint8_t note = uint8_t(40 + i % 60);
        rig.bench.addMIDIInput(0, uint64_t(i) * kPeriod, on(note, 127));
        rig.bench.addMIDIInput(0, uint64_t(i) * kPeriod + 256, off(note));
    }
    rig.bench.runFrames(uint64_t(kNotes) * kPeriod);
    constexpr uint8_t kLevels[] = {89, 51, 13};
    int echoes[3] = {};
    // Echoes are told from played notes by velocity alone. This works because the played 127 is
    // not one of the three levels.
    for (const MIDIEvent& e : rig.bench.midiOutput(0))
        if ((e.status & 0xF0) == 0x90)
            for (int k = 0; k < 3; ++k)
                echoes[k] += e.data2 == kLevels[k];
    EXPECT_EQ(echoes[0], kNotes);
    EXPECT_EQ(echoes[1], kNotes);
    EXPECT_EQ(echoes[2], kNotes);
    EXPECT_EQ(rig.echo->engine().getUnechoedNotes(), 0u);
    EXPECT_EQ(rig.echo->engine().voiceCount(), 0);
}

// A cut (a mode switch, or the key played again) releases exactly the echo
// notes a voice still has sounding: those a set of notes holds when it is
// given every echo event that went out before the cut, a note-on whose
// velocity rounds to 0 removing its note. Two voices in 64-frame blocks;
// the second's last echo rounds to velocity 0.
TEST(EchoEngine, ACutReleasesExactlyTheEchoNotesStillSounding)
{
    constexpr uint32_t kBlock = 64;
    const struct
    {
        const char* name;
        bool replay;
    } cuts[] = {{"mode switch", false}, {"key played again", true}};
    for (const auto& cut : cuts)
        for (int cutBlock = 0; cutBlock < 420; cutBlock += 3)
        {
            EchoEngine engine;
            engine.setSampleRate(48000.0);
            engine.setDuration(0.25); // 6000 frames
            engine.setDecay(0.3);
            engine.setMonoMode(false);
            std::set<int32_t> sounding[2];
            const int32_t notes[2] = {60, 64};
            // Empties the engine's output and keeps the record of sounding echo notes up to date;
            // with a vector given, it also hands on the events. Played notes are skipped, since a
            // cut is judged by echoes alone.
            const auto take = [&](std::vector<EchoEvent>* kept)
            {
                engine.takeOutput(
                    [&](const EchoEvent& e)
                    {
                        if (kept)
                            kept->push_back(e);
                        if (!e.echo)
                            return;
                        std::set<int32_t>& set = sounding[e.note == notes[0] ? 0 : 1];
                        // A note-on sounds only if its velocity, rounded as for MIDI, is not 0.
                        // The second voice shows why: 0.301 - 0.3 leaves 0.001, times 127 plus 0.5
                        // is 0.627, cut to 0, so its note-on takes the note out of the set.
                        if (e.status == 144 && (int32_t(e.velocity * 127.0f + 0.5f) & 0xFF) != 0)
                            set.insert(e.note);
                        else
                            set.erase(e.note);
                    });
            };
            for (int block = 0; block < cutBlock; ++block)
            {
                if (block == 0)
                    engine.noteOn(notes[0], 1.0f, 0.0f, 0, 0);
                if (block == 3)
                    engine.noteOn(notes[1], 0.301f, 0.5f, 10, 0);
                if (block == 20)
                    engine.noteOff(notes[0], 0.0f, 0, 0);
                if (block == 30)
                    engine.noteOff(notes[1], 0.5f, 7, 0);
                engine.advance(kBlock, 0, kBlock);
                take(nullptr);
            }
            // Copied before the cut, because taking the output afterwards changes the sets again.
            // Playing the first key again concerns that voice alone; the mode switch concerns
            // both, so the second set is added there.
            std::set<int32_t> expected = sounding[0];
            if (cut.replay)
                engine.noteOn(notes[0], 1.0f, 0.0f, 0, 0);
            else
            {
                expected.insert(sounding[1].begin(), sounding[1].end());
                engine.setMonoMode(true);
            }
            engine.advance(kBlock, 0, kBlock);
            std::vector<EchoEvent> after;
            take(&after);
            std::set<int32_t> released;
            for (const EchoEvent& e : after)
                if (e.status == 128 && e.echo && e.frame == 0 && (!cut.replay || e.note == notes[0]))
                    released.insert(e.note);
            EXPECT_EQ(released, expected) << cut.name << ", cut at block " << cutBlock;
        }
}

// The engines' storage is used again after an engine goes: an engine made
// where one with sounding echoes and waiting events was, plays what an
// engine made before it did.
TEST(EchoEngine, AnEngineMadeAfterOneWentPlaysAsTheFirstDid)
{
    constexpr uint32_t kBlock = 64;
    const auto setUp = [](EchoEngine& engine, bool mono)
    {
        engine.setSampleRate(48000.0);
        engine.setDuration(0.25);
        engine.setDecay(0.3);
        engine.setMonoMode(mono);
    };
    // Plays one fixed phrase and lists what comes out. The note runs from frame 133 (2 * 64 + 5)
    // to 616 (9 * 64 + 40), and block offsets are turned into absolute frames so that two runs can
    // be compared event by event.
    const auto play = [&](EchoEngine& engine, bool mono, int blocks)
    {
        setUp(engine, mono);
        std::vector<std::tuple<int32_t, int32_t, int32_t, int>> out;
        for (int block = 0; block < blocks; ++block)
        {
            if (block == 2)
                engine.noteOn(62, 0.9f, 0.0f, 5, 0);
            if (block == 9)
                engine.noteOff(62, 0.0f, 40, 0);
            engine.advance(kBlock, 0, kBlock);
            engine.takeOutput([&](const EchoEvent& e)
                              { out.emplace_back(e.status, e.note, block * int(kBlock) + e.frame, e.echo); });
        }
        return out;
    };
    for (const bool mono : {false, true})
    {
        std::vector<std::tuple<int32_t, int32_t, int32_t, int>> first;
        {
            EchoEngine engine;
            first = play(engine, mono, 400);
        }
        // Guards against a comparison of next to nothing: more than four events means more than
        // the played note and one echo.
        ASSERT_GT(first.size(), 4u);
        {
            // Many voices in the middle of their echoes when it goes.
            EchoEngine busy;
            // The opposite mode from the engines compared, so what is left behind differs from
            // what they would set up themselves.
            setUp(busy, !mono);
            for (int32_t note = 30; note < 90; ++note)
                busy.noteOn(note, 0.8f, 0.0f, 0, 0);
            busy.advance(kBlock, 0, kBlock);
            // Every second key is released and the rest stay held, so the engine goes with both
            // kinds of voice. Its output is not taken at any point, which leaves events waiting in
            // it.
            for (int32_t note = 30; note < 90; note += 2)
                busy.noteOff(note, 0.0f, 0, 0);
            for (int block = 0; block < 100; ++block)
                busy.advance(kBlock, 0, kBlock);
        }
        EchoEngine after;
        EXPECT_EQ(play(after, mono, 400), first) << (mono ? "mono" : "poly");
    }
}

// Without mono mode the voices are independent: two notes together echo
// as each does alone, whichever blocks one voice ends or steps in while the
// other waits. The second note's single echo ends its voice.
TEST(TrunelMIDIEcho, WithoutMonoModeTwoNotesEchoAsEachAlone)
{
    struct Note
    {
        uint8_t note;
        uint8_t velocity;
        uint64_t on;
        uint64_t off;
    };
    const auto play = [](const std::vector<Note>& notes)
    {
        EchoBench rig(false);
        for (const Note& n : notes)
        {
            rig.bench.addMIDIInput(0, n.on, on(n.note, n.velocity));
            rig.bench.addMIDIInput(0, n.off, off(n.note));
        }
        rig.bench.runFrames(6 * kBeat);
        std::vector<Seen> out = seen(rig.bench.midiOutput(0));
        // The order of events on one frame may depend on which voice is handled first, which is
        // not under test. Sorting by all four fields removes it; events that still tie are
        // identical.
        std::sort(out.begin(), out.end(),
                  [](const Seen& a, const Seen& b)
                  {
                      return std::tie(a.frame, a.note, a.status, a.velocity) <
                             std::tie(b.frame, b.note, b.status, b.velocity);
                  });
        return out;
    };
    const Note first{60, 127, 0, 12000};
    // The starts are set around the first note's own events: with it, soon after it, just before
    // and exactly at its release at 12000, just before its echo at 24000, and just after that echo
    // ends at 36000.
    for (uint64_t start : {0u, 300u, 11900u, 12000u, 23900u, 36100u})
    {
        // Velocity 40 is a level of about 0.315, so one echo remains at about 0.015 and the next
        // would be below zero.
        const Note second{64, 40, start, start + 3000};
        std::vector<Seen> alone = play({first});
        const std::vector<Seen> other = play({second});
        ASSERT_EQ(other.size(), 4u) << start; // played, and one echo
        alone.insert(alone.end(), other.begin(), other.end());
        std::sort(alone.begin(), alone.end(),
                  [](const Seen& a, const Seen& b)
                  {
                      return std::tie(a.frame, a.note, a.status, a.velocity) <
                             std::tie(b.frame, b.note, b.status, b.velocity);
                  });
        EXPECT_EQ(play({first, second}), alone) << start;
    }
}

TEST(TrunelMIDIEcho, MonoChangedFromAnotherThreadReachesTheNextBlock)
{
    EchoBench rig(false);
    // The editor's thread sets and fires "Mono Mode" while blocks run.
    Parameter* mono = rig.echo->getParameter(TrunelMIDIEcho::ParameterMonoMode);
    std::atomic<bool> done{false};
    // The thread uses the rig and the flag by reference, so it has to be joined before they go out
    // of scope.
    std::thread editor(
        [&]
        {
            for (int i = 0; !done.load(); ++i)
            {
                rig.echo->setParameterDouble(mono, i % 2);
                rig.echo->fireParameterUpdate(mono, true);
                std::this_thread::yield();
            }
        });
    for (int i = 0; i < 300; ++i)
    {
        if (i % 10 == 0)
            rig.bench.addMIDIInput(0, rig.bench.samplePosition(), on(uint8_t(60 + i % 12), 100));
        // (i - 5) gives the block of the matching note-on, so each key is released five blocks
        // after it was struck.
        if (i % 10 == 5)
            rig.bench.addMIDIInput(0, rig.bench.samplePosition(), off(uint8_t(60 + (i - 5) % 12)));
        rig.bench.run(1);
    }
    done = true;
    // Joined before the last setting: a toggle from the editor arriving later could overwrite it,
    // and the check would depend on timing.
    editor.join();
    rig.bench.setParameter(TrunelMIDIEcho::ParameterMonoMode, 1.0);
    rig.bench.run(1);
    EXPECT_TRUE(rig.echo->engine().getMonoMode());
}

TEST(TrunelMIDIEcho, AReopenedPatchKeepsEveryParameterOfEachVariant)
{
    const struct
    {
        bool basic;
        const char* type;
        std::vector<std::pair<int32_t, double>> values;
    } cases[] = {
        {false, "com.zentor.MIDIEcho", {{0, 7}, {1, 0.35}, {2, 0.6}, {3, 0}}},
        {true, "com.zentor.MIDIEcho.basic", {{1, 0.8}, {2, 0.15}, {3, 0}}},
    };
    for (const auto& c : cases)
    {
        PatchRoundTrip patch;
        auto* made = new TrunelMIDIEcho(c.basic);
        made->setTypeId(c.type);
        Trunel& echo = patch.add(made);
        // The basic variant has no duration parameter, which is why its list of values starts at
        // id 1.
        EXPECT_EQ(echo.getParameter(TrunelMIDIEcho::ParameterDuration) != nullptr, !c.basic);
        for (const auto& [id, value] : c.values)
        {
            Parameter* parameter = echo.getParameter(id);
            ASSERT_NE(parameter, nullptr) << c.type << " " << id;
            echo.setParameterDouble(parameter, value);
            echo.fireParameterUpdate(parameter, true);
        }
        Trunel* copy = patch.reopen();
        ASSERT_NE(copy, nullptr) << c.type;
        for (const auto& [id, value] : c.values)
        {
            // -1 is not among the saved values, so a read that leaves the variable untouched fails
            // the comparison.
            double read = -1.0;
            copy->getParameter(id)->getValue(read);
            EXPECT_DOUBLE_EQ(read, value) << c.type << " " << id;
        }
    }
}

} // namespace
} // namespace zentor::test
