// The MIDI file recorder on the module bench: positions free running and
// following a transport (from a bar start or a bar line inside a block),
// the names of takes, the written file as midicsv reads it, the media-pool
// load, takes restarted before their end command, full storage, and
// "Recording" and a looper's file changed from another thread during blocks.

#include "modules/midifiles/MIDIFileRecorder.h"

#include "MIDIFileFixtures.h"
#include "engine_records/InstanceEvent.h"
#include "foundation/FileUtilities.h"
#include "model/parameters/Parameter.h"
#include "modules/midifiles/MIDIFileLooper.h"
#include "modules/midifiles/MIDIFilePlayer.h"
#include "support/LogCapture.h"
#include "support/ModuleBench.h"
#include "support/PatchRoundTrip.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

using R = MIDIFileRecorder;

// The rigs below run in blocks of this many frames, and the expected positions divide by it. The
// threaded test at the end opens its own bench with 128 frames and uses neither constant.
constexpr int kBlock = 512;
// Length of one block in seconds, about 0.01161. The 512 repeats kBlock and has to change with it.
// Times bpm / 60 it gives the quarter notes one block covers: 2 x 0.01161 = 0.02322 at 120 bpm.
constexpr double kSeconds = 512.0 / 44100.0;

// Keys have to stay within 0 to 127, which is why callers that count upwards reduce the number
// modulo 128 first.
MIDIEvent note(uint8_t key, uint8_t velocity = 100)
{
    return makeMIDIEvent(0x90, key, velocity, 0);
}

// A bench with one recorder, free running by default. With `following` the recorder takes its time
// from the bench's scripted source, whose script the test sets before the first block runs.
struct RecorderRig
{
    explicit RecorderRig(bool following = false) : bench(44100, kBlock)
    {
        if (following)
            bench.scriptedSource();
        // The cast to a reference throws if the module has another type, so `recorder` is never
        // null once the rig is built.
        recorder = &dynamic_cast<MIDIFileRecorder&>(bench.create("com.zentor.MIDIFileRecorder"));
        if (following)
            bench.follow(bench.scriptedSource());
    }

    void file(const std::string& path) { bench.setParameterText(R::ParameterFile, path); }
    // Switching off only requests the end of the take. The file is written when deliverCommands
    // runs, so a test that looks for it must call that first.
    void record(bool on) { bench.setParameter(R::ParameterRecording, on ? 1.0 : 0.0); }
    // One take of a block with a note at frame 0, ended by its command.
    void take()
    {
        record(true);
        // The bench's clock runs on from take to take, so the note is stamped with the current
        // position and not with 0. That puts it at the first frame of the block about to run.
        bench.addMIDIInput(0, bench.samplePosition(), note(60));
        bench.runCycles(1);
        record(false);
        bench.deliverCommands();
    }
    // Reduces each recorded event to its position in quarter notes from the start of the take and
    // its first data byte, which is the key for the notes used here.
    std::vector<std::pair<double, int>> positions()
    {
        std::vector<std::pair<double, int>> taken;
        for (const auto& [at, event] : recorder->recordedEvents())
            taken.emplace_back(at, event.data1);
        return taken;
    }

    // Declared before the bench and therefore destroyed after it: the modules are gone before the
    // folder their files lie in. `recorder` points to a module created by the bench and is valid
    // only as long as that is.
    TempFolder folder;
    ModuleBench bench;
    MIDIFileRecorder* recorder = nullptr;
};

TEST(MIDIFileRecorder, OnItsOwnClockItRecordsAt120BpmIn44FromTheStart)
{
    RecorderRig rig;
    rig.file(rig.folder.path() + "/free.mid");
    rig.record(true);
    EXPECT_TRUE(rig.recorder->isRecording());
    // Stamp 1244 is frame 220 of the third block. At 120 bpm that is 1244 x 2 / 44100 = 0.0564
    // quarter notes, the same as two whole spans plus 220/512 of one.
    rig.bench.addMIDIInput(0, 2 * kBlock + 220, note(61));
    rig.bench.runCycles(4);
    const double span = 2.0 * kSeconds;
    ASSERT_EQ(rig.positions().size(), 1u);
    EXPECT_NEAR(rig.positions()[0].first, 2.0 * span + 220.0 * span / kBlock, 1e-12);
    // The length counts the blocks run and not the last event: four blocks give 0.0929 quarter
    // notes although the note lies in the third.
    EXPECT_NEAR(rig.recorder->getLength(), 4.0 * span, 1e-12);
    const auto signatures = rig.recorder->recordedSignatures();
    ASSERT_EQ(signatures.size(), 1u);
    EXPECT_EQ(signatures.begin()->first, 0.0);
    EXPECT_EQ(signatures.begin()->second.numerator, 4);
    EXPECT_EQ(signatures.begin()->second.bpm, 120.0);
}

TEST(MIDIFileRecorder, TheIdleCallShowsTheElapsedMusicalTime)
{
    RecorderRig rig;
    rig.file(rig.folder.path() + "/elapsed.mid");
    rig.record(true);
    rig.bench.runCycles(44); // 1.0217 quarter notes
    // The elapsed time is read as text only after this call, which is what brings the parameter up
    // to date.
    rig.bench.idle();
    std::string shown;
    rig.recorder->getParameter(R::ParameterElapsedTime)->getValue(shown);
    EXPECT_EQ(shown, "1.02.002");
}

// A transport of `bpm` in numerator/4 from `start` quarter notes.
void playTransport(ModuleBench& bench, double bpm, int32_t numerator, double start)
{
    // Quarter notes per block, for example 1.5 x 0.01161 = 0.01742 at 90 bpm.
    const double span = bpm / 60.0 * kSeconds;
    // The lambda captures by value because the source calls it during later blocks, when this
    // function has long returned.
    bench.scriptedSource().setScript(
        [=](uint64_t stamp, TimePosition& t)
        {
            t.playing = 1;
            t.tempo = bpm;
            t.timeSigNumerator = numerator;
            t.timeSigDenominator = 4;
            // The integer division turns the stamp into a block number, so each stamp within a
            // block gives the position of that block's start.
            t.ppqPos = start + double(stamp / kBlock) * span;
            // The denominator is fixed at 4, so a bar is as many quarter notes long as the
            // numerator says.
            const double bar = numerator;
            // The 1e-9 absorbs rounding: a position that should be 3 but comes out a hair below
            // would otherwise still be placed in the bar at 0.
            t.barStartPos = std::floor(t.ppqPos / bar + 1e-9) * bar;
        });
}

TEST(MIDIFileRecorder, FollowingFromABarStartTheTakeOpensWithTheSourceSignature)
{
    RecorderRig rig(true);
    rig.file(rig.folder.path() + "/bars.mid");
    playTransport(rig.bench, 90.0, 3, 0.0);
    rig.record(true);
    // Unlike the free-running recorder, which records as soon as the parameter is on, a following
    // one has to see the transport in a block before it can tell where the take starts.
    EXPECT_FALSE(rig.recorder->isRecording()) << "armed until the next block";
    rig.bench.addMIDIInput(0, 0, note(62));
    rig.bench.runCycles(1);
    EXPECT_TRUE(rig.recorder->isRecording());
    // 3 quarter notes at 90 bpm take 3 / (1.5 x 512 / 44100) blocks.
    rig.bench.runCycles(180);
    EXPECT_EQ(rig.positions(), (std::vector<std::pair<double, int>>{{0.0, 62}}));
    const auto signatures = rig.recorder->recordedSignatures();
    // A bar takes about 172.3 blocks, so the 181 blocks run here cross one bar line, at 3. Each of
    // the two entries stands for a bar start, though tempo and meter stay the same.
    ASSERT_EQ(signatures.size(), 2u);
    auto first = signatures.begin();
    EXPECT_EQ(first->first, 0.0);
    EXPECT_EQ(std::make_tuple(first->second.numerator, first->second.denominator, first->second.bpm),
              std::make_tuple(3, 4, 90.0));
    // The entry lies on the bar line itself, which falls inside a block, and not at the start of a
    // block on either side.
    EXPECT_DOUBLE_EQ(std::next(first)->first, 3.0);
}

TEST(MIDIFileRecorder, ATempoChangeInsideABarLiesAtTheStartOfTheBlockThatShowsIt)
{
    RecorderRig rig(true);
    rig.file(rig.folder.path() + "/tempo.mid");
    // Captured by reference, so that the assignment further down changes what the script reports
    // from the next block on.
    double tempo = 120.0;
    rig.bench.scriptedSource().setScript(
        [&tempo](uint64_t stamp, TimePosition& t)
        {
            t.playing = 1;
            t.tempo = tempo;
            t.timeSigNumerator = 4;
            t.timeSigDenominator = 4;
            // The position keeps advancing at the rate for 120 bpm whatever `tempo` says. That
            // does no harm here, since a single block follows the change and its start is still
            // right.
            t.ppqPos = double(stamp / kBlock) * 2.0 * kSeconds;
            t.barStartPos = 0.0;
        });
    rig.record(true);
    rig.bench.runCycles(10);
    const double before = rig.recorder->getLength();
    EXPECT_NEAR(before, 10 * 2.0 * kSeconds, 1e-12);
    tempo = 100.0;
    // Half a block into the block with the new tempo: 0.2322 + 0.5 x 0.01935 = 0.2419 quarter
    // notes. Counted at the old tempo it would come out at 0.2438.
    rig.bench.addMIDIInput(0, rig.bench.samplePosition() + 256, note(60));
    rig.bench.runCycles(1);
    const auto signatures = rig.recorder->recordedSignatures();
    ASSERT_EQ(signatures.size(), 2u);
    // Compared exactly, because the change has to lie on the very position where the previous
    // block ended.
    EXPECT_EQ(std::next(signatures.begin())->first, before);
    EXPECT_EQ(std::next(signatures.begin())->second.bpm, 100.0);
    const double span = 100.0 / 60.0 * kSeconds;
    EXPECT_NEAR(rig.positions().at(0).first, before + 256.0 * span / kBlock, 1e-12) << "at the new tempo";
}

TEST(MIDIFileRecorder, ABarLineInsideABlockStartsTheTakeWithoutGapOrOverlap)
{
    RecorderRig rig(true);
    rig.file(rig.folder.path() + "/inside.mid");
    const double span = 2.0 * kSeconds;
    // The bar line at 4 lies 0.4 of the way into the first block: frame 204.8.
    playTransport(rig.bench, 120.0, 4, 4.0 - 0.4 * span);
    rig.record(true);
    // Frames 204 and 205 lie on either side of the bar line at 204.8. The first whole frame after
    // the line becomes position 0 of the take, so key 63 is left out and key 64 opens it.
    rig.bench.addMIDIInput(0, 204, note(63));
    rig.bench.addMIDIInput(0, 205, note(64));
    rig.bench.addMIDIInput(0, 511, note(65));
    // The first frame of the second block, one frame after key 65. It shows that the offset found
    // in the first block is carried over to the next.
    rig.bench.addMIDIInput(0, kBlock, note(66));
    rig.bench.runCycles(2);
    const auto recorded = rig.positions();
    ASSERT_EQ(recorded.size(), 3u) << "frame 204 lies before the bar line";
    EXPECT_EQ(recorded[0], std::make_pair(0.0, 64));
    // Frame 511 is 511 - 205 = 306 frames after the start of the take.
    EXPECT_NEAR(recorded[1].first, 306.0 * span / kBlock, 1e-12);
    EXPECT_NEAR(recorded[2].first - recorded[1].first, span / kBlock, 1e-12) << "no gap, no overlap";
    // 307 frames are left of the first block and 512 follow from the second, 819 in all, or 0.0371
    // quarter notes.
    EXPECT_NEAR(rig.recorder->getLength(), (kBlock - 205 + kBlock) * span / kBlock, 1e-12);
    // 202 blocks bring the source from 3.99 to about 8.68, past the bar line at 8 but short of the
    // one at 12, so exactly one more signature is due.
    rig.bench.runCycles(200);
    const auto signatures = rig.recorder->recordedSignatures();
    ASSERT_EQ(signatures.size(), 2u);
    EXPECT_EQ(signatures.begin()->first, 0.0);
    EXPECT_EQ(std::next(signatures.begin())->first, 4.0) << "the bar at 8 of the source";
}

TEST(MIDIFileRecorder, TakesAreNamedFromFileWithTheirNumberBeforeTheExtension)
{
    namespace fs = std::filesystem;
    // Without a file per take the name is used as it stands, even with no extension. With one, the
    // number goes before the extension, and `.mid` is added where there is none. In the last case
    // the dot belongs to the folder and must not be taken for the start of an extension.
    struct
    {
        const char* file;
        bool perRecord;
        int takes;
        std::vector<std::string> written;
    } cases[] = {
        {"take.mid", true, 2, {"take_0001.mid", "take_0002.mid"}},
        {"take", false, 1, {"take"}},
        {"take", true, 1, {"take_0001.mid"}},
        {"my.rec/take", true, 1, {"my.rec/take_0001.mid"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        RecorderRig rig;
        // Needed by the last case only, and harmless for the others.
        fs::create_directories(rig.folder.path() + "/my.rec");
        rig.bench.setParameter(R::ParameterNewFilePerRecord, c.perRecord ? 1.0 : 0.0);
        rig.file(rig.folder.path() + "/" + c.file);
        for (int k = 0; k < c.takes; ++k)
            rig.take();
        for (const std::string& name : c.written)
            EXPECT_TRUE(fileExists(rig.folder.path() + "/" + name)) << name;
    }

    // The take under a.mid has already used number 1. If the count ran on across a change of File,
    // the next take would be called b_0002.mid.
    RecorderRig rig;
    rig.bench.setParameter(R::ParameterNewFilePerRecord, 1.0);
    rig.file(rig.folder.path() + "/a.mid");
    rig.take();
    rig.file(rig.folder.path() + "/b.mid");
    rig.take();
    EXPECT_TRUE(fileExists(rig.folder.path() + "/b_0001.mid")) << "a new File counts from 1 again";
    std::string shown;
    rig.recorder->getParameter(R::ParameterCurrentTake)->getValue(shown);
    EXPECT_EQ(shown, "0001");
}

TEST(MIDIFileRecorder, NeverOverwriteAddsTheDateAndThenACountWhenThatExistsToo)
{
    namespace fs = std::filesystem;
    RecorderRig rig;
    const std::string path = rig.folder.path() + "/kept.mid";
    // The file has to exist before the first take, or that take would simply be written as
    // kept.mid.
    rig.folder.write("kept.mid", "old");
    rig.bench.setParameter(R::ParameterNeverOverwrite, 1.0);
    rig.file(path);
    rig.take();
    // Usually falls within the same second as the first take, so the dated name is taken as well
    // and a count is added.
    rig.take();
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(rig.folder.path()))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified. Sorting puts kept.mid first, and the dated name before the
    // same name with `_1`, because a dot sorts before an underscore.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(readFile(path), "old");
    ASSERT_EQ(names.size(), 3u);
    // kept_<date>.mid and kept_<date>_1.mid, or two dates a second apart.
    const size_t dated = std::string("kept_2026-01-01_00-00-00.mid").size();
    EXPECT_EQ(names[1].rfind("kept_20", 0), 0u) << names[1];
    EXPECT_EQ(names[1].size(), dated) << names[1];
    EXPECT_EQ(names[2].rfind("kept_20", 0), 0u) << names[2];
    if (names[2].size() != dated)
    {
        // Dropping the last 4 characters removes `.mid`, and the count goes in its place. When the
        // takes fell in different seconds both names have the plain dated length and this check is
        // skipped.
        EXPECT_EQ(names[2], names[1].substr(0, dated - 4) + "_1.mid");
    }
}

TEST(MIDIFileRecorder, ATakeReadsBackWithMidicsvAsFormat1WithItsSignatureAndClosingNote)
{
    RecorderRig rig(true);
    const std::string path = rig.folder.path() + "/csv.mid";
    rig.file(path);
    playTransport(rig.bench, 90.0, 3, 0.0);
    rig.record(true);
    rig.bench.addMIDIInput(0, 0, note(60));
    rig.bench.addMIDIInput(0, 100, makeMIDIEvent(0xB0, 7, 90, 0));
    rig.bench.runCycles(3);
    rig.record(false);
    // Ending the take must not touch the disk by itself. The file appears only once the command is
    // delivered on the next line.
    EXPECT_FALSE(fileExists(path)) << "written on the GUI thread's command";
    rig.bench.deliverCommands();
    EXPECT_FALSE(rig.recorder->isRecording());
    // Reading the file with a separate program keeps the check independent of the project's own
    // MIDI code. The test needs midicsv installed on the machine.
    std::istringstream csv(commandOutput("midicsv '" + path + "'"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(csv, line);)
        lines.push_back(line);
    const auto has = [&](const std::string& text)
    { return std::find(lines.begin(), lines.end(), text) != lines.end(); };
    EXPECT_TRUE(has("0, 0, Header, 1, 1, 960"));
    // 60,000,000 / 90 is 666,666.67 microseconds per quarter note; rounding down or to the nearest
    // is accepted.
    EXPECT_TRUE(has("1, 0, Tempo, 666666") || has("1, 0, Tempo, 666667"));
    // The denominator is stored as a power of two, so 3/4 reads as 3, 2. The fields after it are
    // left unchecked.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& line)
                            { return line.rfind("1, 0, Time_signature, 3, 2,", 0) == 0; }));
    EXPECT_TRUE(has("1, 0, Note_on_c, 0, 60, 100"));
    // Frame 100 at 90 bpm is 100 / 44100 x 1.5 x 960 = 3.27 ticks, so the controller is expected
    // at tick 3.
    const double controlTick = 100.0 * 1.5 * kSeconds / kBlock * 960.0;
    const auto control = [](double tick)
    { return "1, " + std::to_string(int64_t(tick)) + ", Control_c, 0, 7, 90"; };
    EXPECT_TRUE(has(control(std::floor(controlTick))) || has(control(std::round(controlTick))))
        << controlTick;
    // A note-on with velocity 0 counts as a note-off. No note-off was sent, so the one line of
    // this kind must have been added when the take ended.
    size_t closing = 0;
    for (const std::string& line : lines)
        if (line.find("Note_on_c, 0, 60, 0") != std::string::npos)
            ++closing;
    EXPECT_EQ(closing, 1u) << "the note still sounding is closed";
}

TEST(MIDIFileRecorder, ANoteHeldAtTheStopEndsAtTheStop)
{
    RecorderRig rig;
    const std::string path = rig.folder.path() + "/held.mid";
    rig.file(path);
    rig.record(true);
    rig.bench.addMIDIInput(0, 0, note(64));
    rig.bench.runCycles(10);
    rig.record(false);
    rig.bench.deliverCommands();
    const std::string csv = commandOutput("midicsv '" + path + "'");
    // Ten blocks at 120 bpm, in ticks of 960 a quarter note.
    const double stop = 10.0 * 2.0 * kSeconds * 960.0;
    const auto closing = [](double tick)
    { return "1, " + std::to_string(int64_t(tick)) + ", Note_on_c, 0, 64, 0"; };
    EXPECT_TRUE(csv.find(closing(std::floor(stop))) != std::string::npos ||
                csv.find(closing(std::round(stop))) != std::string::npos)
        << stop << "\n"
        << csv;
}

TEST(MIDIFileRecorder, AddToPoolPostsTheLoadUnlessThePathIsTooLong)
{
    namespace fs = std::filesystem;
    for (const bool tooLong : {false, true})
    {
        SCOPED_TRACE(tooLong ? "600 characters" : "a short path");
        RecorderRig rig;
        std::string folder = rig.folder.path();
        // Each step adds 61 characters until the folder has at least 590, which makes the whole
        // path at least 599 long. Many short names are used because file systems limit the length
        // of a single one. For the short path the loop does not run.
        while (tooLong && folder.size() < 590)
            folder += "/" + std::string(60, 'd');
        fs::create_directories(folder);
        const std::string path = folder + "/pool.mid";
        rig.bench.setParameter(R::ParameterAddToPool, 1.0);
        rig.file(path);
        // Empties the list of posted events, so that what is found after the take was posted by
        // the take.
        rig.bench.context().takeEventKinds();
        LogCapture log;
        rig.take();
        // The file is written in both cases. A path that is too long costs only the load into the
        // pool, and the log says so.
        EXPECT_TRUE(fileExists(path));
        const std::vector<int32_t> kinds = rig.bench.context().takeEventKinds();
        const bool loaded = std::find(kinds.begin(), kinds.end(), InstanceEventLoadMediaFile) != kinds.end();
        EXPECT_EQ(loaded, !tooLong);
        EXPECT_EQ(log.contains("MIDIFileRecorder::endRecording, filename is too long!!"), tooLong);
    }
}

TEST(MIDIFileRecorder, RecordingOnAgainBeforeTheEndCommandWritesBothTakes)
{
    RecorderRig rig;
    rig.bench.setParameter(R::ParameterNewFilePerRecord, 1.0);
    rig.file(rig.folder.path() + "/twice.mid");
    rig.record(true);
    rig.bench.addMIDIInput(0, 0, note(60));
    rig.bench.runCycles(1);
    rig.record(false);
    // No command has been delivered since the take was switched off, so its end is still pending.
    // Switching on again has to write that take at once, or the new one would replace its events.
    rig.record(true);
    EXPECT_TRUE(fileExists(rig.folder.path() + "/twice_0001.mid")) << "the first take is written first";
    rig.bench.addMIDIInput(0, rig.bench.samplePosition(), note(61));
    rig.bench.runCycles(1);
    // Delivers the end command left over from the first take while the second is running. It must
    // neither stop the second take nor write anything for it.
    rig.bench.deliverCommands();
    EXPECT_TRUE(rig.recorder->isRecording()) << "the old command leaves the new take alone";
    EXPECT_EQ(rig.positions(), (std::vector<std::pair<double, int>>{{0.0, 61}}));
    rig.record(false);
    rig.bench.deliverCommands();
    EXPECT_FALSE(rig.recorder->isRecording());
    EXPECT_TRUE(fileExists(rig.folder.path() + "/twice_0002.mid"));
    // A third file would mean that the leftover command had been counted as the end of a take.
    EXPECT_FALSE(fileExists(rig.folder.path() + "/twice_0003.mid"));
}

TEST(MIDIFileRecorder, BlocksThatFindTheTakeBusyAreRecordedWithTheNextOne)
{
    RecorderRig rig;
    rig.file(rig.folder.path() + "/busy.mid");
    rig.record(true);
    rig.bench.addMIDIInput(0, 10, note(60));
    rig.bench.addMIDIInput(0, kBlock + 20, note(61));
    rig.bench.addMIDIInput(0, 2 * kBlock + 30, note(62));
    {
        // Holds the take's lock for two whole blocks. The blocks have to go through without
        // waiting for it and keep their events until a later block can store them.
        HeldLock held(rig.recorder->getTakeLock());
        rig.bench.runCycles(2);
    }
    // With the lock released, this block stores its own event and those of the two before it.
    rig.bench.runCycles(1);
    const double span = 2.0 * kSeconds;
    const auto recorded = rig.positions();
    ASSERT_EQ(recorded.size(), 3u);
    for (int k = 0; k < 3; ++k)
    {
        // The late events keep the positions of their own blocks: frames 10, 532 and 1054 of the
        // take, not frames of the block that stored them.
        EXPECT_NEAR(recorded[size_t(k)].first, k * span + (10 + 10 * k) * span / kBlock, 1e-12) << k;
        EXPECT_EQ(recorded[size_t(k)].second, 60 + k);
    }
    EXPECT_TRUE(rig.bench.realtimeGuard().counts().clean()) << rig.bench.realtimeGuard().describe();
}

TEST(MIDIFileRecorder, EventsBeyondTheRoomAreDroppedCountedAndLoggedFromIdle)
{
    RecorderRig rig;
    rig.file(rig.folder.path() + "/full.mid");
    // A block of 250 events before the take, watched as every block is.
    for (int k = 0; k < 250; ++k)
        rig.bench.addMIDIInput(0, uint64_t(k), note(uint8_t(k % 128)));
    rig.bench.runCycles(1);
    rig.record(true);
    const uint64_t start = rig.bench.samplePosition();
    // The first division is an integer one and picks the block, the remainder picks the frame:
    // event 251 goes to frame 1 of the second block. 5000 events at 250 a block fill the 20 blocks
    // run below.
    for (int k = 0; k < 5000; ++k)
        rig.bench.addMIDIInput(0, start + uint64_t(k) / 250 * kBlock + uint64_t(k) % 250,
                               note(uint8_t(k % 128)));
    rig.bench.runCycles(20);
    EXPECT_EQ(rig.recorder->recordedEvents().size(), R::kInitialEventRoom);
    // The log text below gives the same figure: 904 dropped out of 5000 leaves 4096 kept.
    EXPECT_EQ(rig.recorder->droppedEvents(), 5000u - R::kInitialEventRoom);
    LogCapture log;
    rig.bench.idle();
    EXPECT_TRUE(log.contains("MIDIFileRecorder dropped 904 events, the recording room was full"))
        << log.text();
    // This event would be dropped like the others if the room were still full. Storage grows in
    // the idle call and not while a block is running.
    rig.bench.addMIDIInput(0, rig.bench.samplePosition(), note(1));
    rig.bench.runCycles(1);
    EXPECT_EQ(rig.recorder->recordedEvents().size(), R::kInitialEventRoom + 1) << "idle grew the room";
}

TEST(MIDIFileRecorder, TheFileIsSavedOnlyWithSaveFilename)
{
    for (const bool save : {false, true})
    {
        SCOPED_TRACE(save ? "saved" : "not saved");
        PatchRoundTrip patch;
        Trunel& recorder = patch.add(new MIDIFileRecorder);
        Parameter* saveName = recorder.getParameter(R::ParameterSaveFilename);
        // Setting the value and announcing it are separate steps here; the bench's setParameter is
        // not available on a patch.
        saveName->setValue(save);
        recorder.fireParameterUpdate(saveName, true);
        Parameter* file = recorder.getParameter(R::ParameterFile);
        // Wrapped in std::string because a bare literal converts to bool in preference to
        // std::string when both overloads exist.
        file->setValue(std::string("/tmp/kept-take.mid"));
        recorder.fireParameterUpdate(file, true);
        Trunel* reopened = patch.reopen();
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(reopened->getParameter(R::ParameterFile)->getTextValue(), save ? "/tmp/kept-take.mid" : "");
        // A recorder reopened without its File has nowhere to write, so Recording is enabled only
        // in the case where the name was saved.
        EXPECT_EQ(reopened->getParameter(R::ParameterRecording)->isEnabled(), save);
    }
}

TEST(MIDIFileRecorder, RecordingAndALooperFileChangedFromAnotherThreadDuringBlocks)
{
    TempFolder folder;
    // Both files are declared outside the bench's scope, so that their reference counts can still
    // be read once the modules are gone.
    PoolFile a(writeMIDIFile(folder.path(), "ta", 1, 7680, {{0, 0, "Note_on_c, 0, 60, 100"}}));
    PoolFile b(writeMIDIFile(folder.path(), "tb", 1, 3840, {{0, 0, "Note_on_c, 0, 61, 100"}}));
    {
        ModuleBench bench(44100, 128);
        auto& recorder = dynamic_cast<MIDIFileRecorder&>(bench.create("com.zentor.MIDIFileRecorder"));
        auto& looper = dynamic_cast<MIDIFileLooper&>(bench.createCompanion("com.zentor.MIDIFileLooper_1"));
        auto& player = dynamic_cast<MIDIFilePlayer&>(bench.createCompanion("com.zentor.MIDIFilePlayer_1"));
        bench.setParameterText(R::ParameterFile, folder.path() + "/threads.mid");
        Parameter* recording = recorder.getParameter(R::ParameterRecording);
        Parameter* choice = looper.getParameter(MIDIFileLooper::ParameterFile);
        Parameter* played = player.getParameter(MIDIFilePlayer::ParameterFile);
        Parameter* play = player.getParameter(MIDIFilePlayer::ParameterPlay);
        // Looping keeps the player from running out of file, so it can still be expected to play
        // at the end, however many blocks the main thread gets through.
        player.getParameter(MIDIFilePlayer::ParameterLoopMode)->setValue(true);
        player.fireParameterUpdate(player.getParameter(MIDIFilePlayer::ParameterLoopMode), true);
        // The bench's input source joins the module registry before the
        // other thread looks modules up there.
        bench.addMIDIInput(0, 0, note(0));
        bench.runCycles(1);
        std::atomic<bool> done{false};
        // This thread takes the part of the GUI, with parameters, idle and commands, while the
        // main thread runs the blocks. The captures are references to locals of this scope, so it
        // has to be joined before the scope ends.
        std::thread other(
            [&]
            {
                for (int k = 0; k < 1000; ++k)
                {
                    // On for even k, off for odd. The last pass has k = 999, so Recording ends up
                    // off, as the check after the loop requires.
                    recording->setValue(k % 2 == 0);
                    recorder.fireParameterUpdate(recording, true);
                    choice->setValue(k % 3 == 0 ? a.name() : b.name());
                    looper.fireParameterUpdate(choice, true);
                    // Less often than the looper's change, and each time followed by Play. The
                    // last such pass is k = 995, which leaves the player on b and playing, while
                    // the looper ends on a, since 999 is divisible by 3.
                    if (k % 5 == 0)
                    {
                        played->setValue(k % 10 == 0 ? a.name() : b.name());
                        player.fireParameterUpdate(played, true);
                        play->setValue(true);
                        player.fireParameterUpdate(play, true);
                    }
                    if (k % 7 == 0)
                        player.seekNormalized(0.5);
                    if (k % 4 == 0)
                        bench.idle();
                    bench.deliverCommands();
                }
                done.store(true);
            });
        uint64_t blocks = 0;
        while (!done.load())
        {
            // The remainder keeps the frame inside the 128-frame block and the key within the MIDI
            // range.
            bench.addMIDIInput(0, bench.samplePosition() + blocks % 128, note(uint8_t(blocks % 128)));
            bench.runCycles(1);
            ++blocks;
        }
        other.join();
        // After the join nobody else uses the bench, so the main thread can run the last idle call
        // and deliver commands still pending before the state is checked.
        bench.idle();
        bench.deliverCommands();
        EXPECT_TRUE(bench.realtimeGuard().counts().clean()) << bench.realtimeGuard().describe();
        EXPECT_FALSE(recorder.isRecording());
        EXPECT_TRUE(player.isPlaying());
        // One reference for each module that has a file chosen. A higher sum would mean that one
        // of the many changes had failed to release the file it replaced.
        EXPECT_EQ(a.references() + b.references(), 2) << "the looper's file and the player's";
    }
    // The bench and its modules were destroyed at the end of the inner scope and must have given
    // back their files.
    EXPECT_EQ(a.references() + b.references(), 0);
}

} // namespace
} // namespace zentor::test
