// The MIDI file looper on the module bench: the wrap at the end of the
// file, file changes with and without the kept position, a followed source
// that stops, and many file changes on a looper nothing pulls.

#include "modules/midifiles/MIDIFileLooper.h"

#include "MIDIFileFixtures.h"
#include "foundation/RepeatedLineLimiter.h"
#include "foundation/TimePosition.h"
#include "model/parameters/Parameter.h"
#include "support/LogCapture.h"
#include "support/ModuleBench.h"
#include "support/PatchRoundTrip.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace zentor::test
{
namespace
{

using L = MIDIFileLooper;
using Sent = std::tuple<int, int, int>; // frame, note, velocity

// A tempo whose window over a block of `seconds` is exactly `span`.
double tempoFor(double span, double seconds)
{
    // The division rounds, so the product may miss span by a few last bits. Each pass moves tempo
    // to the neighbouring double, up when the product is too small and down when it is too large,
    // for at most 64 steps. The tests compare positions with exact equality and build on this.
    double tempo = span * 60.0 / seconds;
    for (int i = 0; i < 64 && tempo / 60.0 * seconds != span; ++i)
        tempo = std::nextafter(tempo, tempo / 60.0 * seconds < span ? 1e9 : 0.0);
    EXPECT_EQ(tempo / 60.0 * seconds, span);
    return tempo;
}

// A looper following the bench's scripted source, which plays at a tempo
// the test sets per block.
struct LooperRig
{
    LooperRig() : bench(44100, 512)
    {
        bench.scriptedSource();
        looper = &dynamic_cast<MIDIFileLooper&>(bench.create("com.zentor.MIDIFileLooper_1"));
        bench.follow(bench.scriptedSource());
        // The script reads the members through this, so a test changes tempo or sourcePlays
        // between cycles and the next block follows it. The rig has to stay where it was built.
        bench.scriptedSource().setScript(
            [this](uint64_t, TimePosition& t)
            {
                t.playing = sourcePlays ? 1 : 0;
                t.tempo = tempo;
            });
        tempo = tempoFor(0.5, bench.dsp().blockSeconds);
    }

    std::string add(const std::string& name, int64_t quarterNotes, const std::vector<TrackRecord>& records)
    {
        // Lengths come in quarter notes; at the writer's default division 8 of them are 7680
        // ticks.
        files.push_back(
            std::make_unique<PoolFile>(writeMIDIFile(folder.path(), name, 1, quarterNotes * 960, records)));
        return files.back()->name();
    }
    void choose(const std::string& name) { bench.setParameterText(L::ParameterFile, name); }
    std::vector<Sent> cycle()
    {
        std::vector<Sent> sent;
        for (const MIDIEvent& event : cycleEvents(bench))
            sent.emplace_back(event.frame, event.data1, event.data2);
        return sent;
    }

    // Members are destroyed in reverse order: the bench with its looper goes first, then the pool
    // files, then the folder they were written to.
    TempFolder folder;
    std::vector<std::unique_ptr<PoolFile>> files;
    ModuleBench bench;
    MIDIFileLooper* looper = nullptr;
    double tempo = 120.0;
    bool sourcePlays = true;
};

TEST(MIDIFileLooper, TheFileEndWrapsAtAFrameCountedWithTheWholeBlock)
{
    LooperRig rig;
    rig.choose(
        rig.add("eight", 8, {{0, 7560, noteOnRow(60)}, {0, 120, noteOnRow(61)}, {0, 240, noteOnRow(62)}}));
    const double half = rig.tempo;
    // One block of 0.25 and fifteen of 0.5 reach 7.75, so the next window runs from 7.75 to 8.25
    // and crosses the file end halfway. Tick 7560 is 7.875, a quarter of the way in: trunc(0.25 x
    // 511) = 127.
    rig.tempo = tempoFor(0.25, rig.bench.dsp().blockSeconds);
    rig.cycle();
    rig.tempo = half;
    for (int b = 0; b < 15; ++b)
        rig.cycle();
    ASSERT_EQ(rig.looper->getPosition(), 7.75);
    // E = trunc(0.5 x 512) = 256; 0.125 goes out at 256 + trunc(0.25 x 511).
    EXPECT_EQ(rig.cycle(), (std::vector<Sent>{{127, 60, 100}, {383, 61, 100}}));
    EXPECT_EQ(rig.looper->getPosition(), 0.25);
    // Tick 240 is 0.25, the excluded end of the wrapped window, so it opens this block.
    EXPECT_EQ(rig.cycle(), (std::vector<Sent>{{0, 62, 100}}));
}

TEST(MIDIFileLooper, SpeedSetWhileFollowingIsIgnoredAndTheFileTempoReturnsOnItsOwnClock)
{
    LooperRig rig;
    rig.choose(rig.add("speed", 8, {{0, 0, "Tempo, 1000000"}}));
    rig.cycle();
    rig.bench.setParameter(L::ParameterSpeed, 2.0);
    rig.cycle();
    EXPECT_EQ(rig.looper->getPosition(), 1.0) << "the source's tempo, no speed";
    // The link is undone on both sides, in the looper and in the source's listeners; from here the
    // looper runs on its own clock.
    rig.looper->setSource(nullptr);
    rig.bench.scriptedSource().removeListener(rig.looper);
    rig.cycle();
    // 60 bpm from the file, speed 1: the change made while following was not taken.
    EXPECT_DOUBLE_EQ(rig.looper->getTimePosition().tempo, 60.0);
    // 60 bpm is one quarter note a second, so one block adds blockSeconds. Had the speed of 2 been
    // kept, it would add twice that.
    EXPECT_NEAR(rig.looper->getPosition(), 1.0 + 1.0 * rig.bench.dsp().blockSeconds, 1e-12);
}

// A file whose tempo is 1 us a quarter note, played on the looper's own
// clock for a minute: every block's record is refused, and the log grows by
// a few lines posted from the processing thread, not one a block (once
// 120 MB an hour).
TEST(MIDIFileLooper, AOneMicrosecondTempoForAMinuteGrowsTheLogByAFewLines)
{
    // The limiter lives outside the rig, so what earlier tests left in it is cleared first.
    transportRefusalLimiter().reset();
    LooperRig rig;
    rig.choose(rig.add("fast", 8, {{0, 0, "Tempo, 1"}}));
    rig.cycle();
    rig.looper->setSource(nullptr);
    rig.bench.scriptedSource().removeListener(rig.looper);
    // Started after the set-up, so only lines from the minute itself count. About 5167 blocks
    // follow, against a limit of 12 lines.
    LogCapture log;
    const int blocks = int(60.0 / rig.bench.dsp().blockSeconds);
    for (int block = 0; block < blocks; ++block)
        rig.cycle();
    const std::string text = log.text();
    size_t refused = 0;
    for (const std::string& line : log.lines())
        refused += line.find("MIDI File Looper:  8 ppq:") != std::string::npos;
    // Without this the upper limits would also hold if no record had been refused at all.
    EXPECT_GE(refused, 1u) << "no record was refused";
    EXPECT_LE(log.lines().size(), 12u) << text.substr(0, 2000);
    EXPECT_LT(text.size(), 100u * 1024u);
}

TEST(MIDIFileLooper, AFileChangeKeepsThePositionOnlyWhenAskedAndWhenItFits)
{
    // Twenty blocks of 0.5 put the looper at 10.0 in the first file. That fits a file of 32
    // quarter notes but not one of 8, so the short one starts at 0 even when asked to keep the
    // position.
    struct
    {
        bool keep;
        int64_t length;
        double expected;
    } cases[] = {{true, 8, 0.0}, {true, 32, 10.0}, {false, 32, 0.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "keep " << c.keep << ", " << c.length << " quarter notes");
        LooperRig rig;
        const std::string sixteen = rig.add("sixteen", 16, {});
        const std::string other = rig.add("other", c.length, {});
        rig.bench.setParameter(L::ParameterKeepPosition, c.keep ? 1.0 : 0.0);
        rig.choose(sixteen);
        for (int b = 0; b < 20; ++b)
            rig.cycle();
        ASSERT_EQ(rig.looper->getPosition(), 10.0);
        rig.choose(other);
        // The idle call applies the change and plays no block, so the position is seen unmoved.
        rig.bench.idle();
        EXPECT_EQ(rig.looper->getPosition(), c.expected);
        EXPECT_EQ(rig.files[0]->references(), 0);
        EXPECT_EQ(rig.files[1]->references(), 1);
    }
}

TEST(MIDIFileLooper, AStoppingSourceEndsTheNotesAndSendsTheLoopBackToTheStart)
{
    for (const bool held : {true, false})
    {
        SCOPED_TRACE(held ? "a note held" : "no note held");
        LooperRig rig;
        // Tick 11040 is 11.5, the start of the last of 24 blocks. With the extra record at 11050
        // the note also ends inside that block, so nothing sounds when the source stops.
        std::vector<TrackRecord> records = {
            {0, 0, noteOnRow(50)}, {0, 100, noteOnRow(50, 0)}, {0, 11040, noteOnRow(64)}};
        if (!held)
            records.push_back({0, 11050, noteOnRow(64, 0)});
        rig.choose(rig.add("stop", 16, records));
        for (int b = 0; b < 24; ++b)
            rig.cycle();
        ASSERT_EQ(rig.looper->getPosition(), 12.0);
        rig.sourcePlays = false;
        const std::vector<Sent> releases = held ? std::vector<Sent>{{0, 64, 0}} : std::vector<Sent>{};
        EXPECT_EQ(rig.cycle(), releases);
        EXPECT_EQ(rig.looper->getPosition(), 0.0);
        EXPECT_TRUE(rig.cycle().empty());
        rig.sourcePlays = true;
        // Tick 100 lies 0.1042 into a window of 0.5, which gives trunc(0.2083 x 511) = 106.
        EXPECT_EQ(rig.cycle(), (std::vector<Sent>{{0, 50, 100}, {106, 50, 0}})) << "again from the start";
    }
}

TEST(MIDIFileLooper, AChangeTheIdleCallTakesEndsTheOldNotesInTheNextBlock)
{
    LooperRig rig;
    const std::string first = rig.add("first", 8, {{0, 0, noteOnRow(60)}});
    const std::string second = rig.add("second", 8, {{0, 0, noteOnRow(70)}});
    rig.choose(first);
    EXPECT_EQ(rig.cycle(), (std::vector<Sent>{{0, 60, 100}}));
    rig.choose(second);
    rig.bench.idle();
    EXPECT_EQ(rig.files[0]->references(), 0);
    // The first file is already released, yet its held note still ends, at frame 0 and ahead of
    // the new file's note at the same frame.
    EXPECT_EQ(rig.cycle(), (std::vector<Sent>{{0, 60, 0}, {0, 70, 100}}));
    EXPECT_TRUE(rig.bench.realtimeGuard().counts().clean()) << rig.bench.realtimeGuard().describe();
}

TEST(MIDIFileLooper, ALooperNothingPullsKeepsEveryPoolCountRightOverManyChanges)
{
    TempFolder folder;
    PoolFile a(writeMIDIFile(folder.path(), "a", 1, 7680, {{0, 0, noteOnRow(60)}}));
    PoolFile b(writeMIDIFile(folder.path(), "b", 1, 15360, {{0, 0, noteOnRow(61)}}));
    {
        // The player is the module the bench pulls; the looper sits beside it as a companion. The
        // scope destroys both before the last counts of the two files are checked.
        ModuleBench bench(44100, 512);
        bench.create("com.zentor.MIDIFilePlayer_1");
        auto& looper = dynamic_cast<MIDIFileLooper&>(bench.createCompanion("com.zentor.MIDIFileLooper_1"));
        std::mt19937 random(7);
        Parameter* choice = looper.getParameter(L::ParameterFile);
        for (int k = 0; k < 1000; ++k)
        {
            const bool first = random() % 2 == 0;
            choice->setValue(first ? a.name() : b.name());
            looper.fireParameterUpdate(choice, true);
            // A change is applied by a cycle, by the idle call, or left waiting. Once one is
            // applied the chosen file has one reference and the other none, however many waiting
            // choices were replaced in between.
            switch (random() % 3)
            {
            case 0:
                bench.runCycles(1);
                break;
            case 1:
                bench.idle();
                break;
            default:
                continue; // the next change replaces this one unapplied
            }
            ASSERT_EQ(a.references(), first ? 1 : 0) << k;
            ASSERT_EQ(b.references(), first ? 0 : 1) << k;
            ASSERT_TRUE(looper.hasFile());
        }
        choice->setValue(std::string("        None"));
        looper.fireParameterUpdate(choice, true);
        bench.runCycles(1);
        EXPECT_FALSE(looper.hasFile());
        EXPECT_EQ(a.references(), 0);
        EXPECT_EQ(b.references(), 0);
        // Left waiting on purpose: the looper is destroyed before a cycle or an idle call can
        // apply it.
        choice->setValue(a.name());
        looper.fireParameterUpdate(choice, true);
    }
    EXPECT_EQ(a.references(), 0) << "a change still waiting goes with the looper";
}

TEST(MIDIFileLooper, PlayerAndLooperChoicesFollowThePoolsMIDIFiles)
{
    const struct
    {
        const char* type;
        int32_t choice;
    } cases[] = {{"com.zentor.MIDIFileLooper_1", L::ParameterFile}, {"com.zentor.MIDIFilePlayer_64", 5}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        TempFolder folder;
        ModuleBench bench(44100, 512);
        Trunel& module = bench.create(c.type);
        // Taken first, so the comparison holds whatever else the pool already lists; the new name
        // has to come last.
        const std::vector<std::string> before = module.getParameter(c.choice)->getChoices();
        ASSERT_FALSE(before.empty());
        EXPECT_EQ(before.front(), "        None");
        std::string name;
        {
            PoolFile file(writeMIDIFile(folder.path(), "arrives", 1, 960, {}));
            name = file.name();
            std::vector<std::string> after = before;
            after.push_back(name);
            EXPECT_EQ(module.getParameter(c.choice)->getChoices(), after);
        }
        EXPECT_EQ(module.getParameter(c.choice)->getChoices(), before) << name << " left with the unload";
    }
}

TEST(MIDIFileLooper, AReopenedPatchFindsItsFileByPoolName)
{
    TempFolder folder;
    PoolFile file(writeMIDIFile(folder.path(), "kept", 1, 7680, {{0, 0, noteOnRow(60)}}));
    PatchRoundTrip patch;
    Trunel& looper = patch.add(new MIDIFileLooper(1));
    Parameter* choice = looper.getParameter(L::ParameterFile);
    choice->setValue(file.name());
    looper.fireParameterUpdate(choice, true);
    // The first looper stays alive beside the reopened one. Neither gets a cycle or an idle call,
    // so both choices are still waiting, and each holds a reference.
    Trunel* reopened = patch.reopen();
    ASSERT_NE(reopened, nullptr);
    std::string name;
    reopened->getParameter(L::ParameterFile)->getValue(name);
    EXPECT_EQ(name, file.name());
    EXPECT_EQ(file.references(), 2) << "the pending file of each copy";
}

} // namespace
} // namespace zentor::test
