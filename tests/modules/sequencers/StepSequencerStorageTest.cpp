// The step sequencer's state through the patch writer and reader, in its
// custom data, and in ".tmsd" files; hostile stored data held within the
// module's bounds while it goes on playing.

#include "engine_records/InstanceEvent.h"
#include "foundation/Base64.h"
#include "modules/sequencers/MIDIStepSequencer.h"
#include "support/LogCapture.h"
#include "support/ModuleBench.h"
#include "support/PatchRoundTrip.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

using Bytes = std::vector<unsigned char>;

std::string base64(const Bytes& bytes)
{
    std::string text;
    encodeBase64(bytes.data(), bytes.size(), text);
    return text;
}

// The channel table as the file and the patch hold it: 16 int32, bytes in
// the order given.
Bytes table(const std::vector<int32_t>& entries, bool mostSignificantFirst)
{
    // Most significant byte first, 5 becomes 00 00 00 05, otherwise 05 00 00 00. Entries left out
    // are 0, so the result has 64 bytes however few are given.
    Bytes bytes;
    for (int32_t c = 0; c < 16; ++c)
    {
        // Going through uint32_t lets a negative entry such as -5 be split by shifts as its two's
        // complement, FFFFFFFB.
        const uint32_t v = uint32_t(c < int32_t(entries.size()) ? entries[size_t(c)] : 0);
        for (int b = 0; b < 4; ++b)
            bytes.push_back(uint8_t(v >> (8 * (mostSignificantFirst ? 3 - b : b))));
    }
    return bytes;
}

void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Bytes count as signed, so FF adds -1 and not 255. The sums stored beside the bank and the
// channel table are formed this way, and an unsigned sum would differ as soon as a byte is above
// 7F.
int64_t byteSum(const unsigned char* bytes, size_t count)
{
    int64_t sum = 0;
    for (size_t k = 0; k < count; ++k)
        sum += int8_t(bytes[k]);
    return sum;
}

// A few cells spread over the bank, the same for every test.
void fillCells(MIDIStepSequencer& q)
{
    // The values take in a note with its -1 and -2 cells, the smallest and largest positive
    // velocity, and -128, the lowest a signed byte holds. Sequence 63 with note 127 reaches the
    // upper edge of two of the indices.
    q.setCell(0, 0, 60, 100);
    q.setCell(0, 1, 60, -1);
    q.setCell(0, 2, 60, -2);
    q.setCell(17, 31, 0, 1);
    q.setCell(63, 5, 127, 127);
    q.setCell(63, 6, 127, -128);
}

void expectCellsFilled(const MIDIStepSequencer& q)
{
    EXPECT_EQ(q.getCell(0, 0, 60), 100);
    EXPECT_EQ(q.getCell(0, 1, 60), -1);
    EXPECT_EQ(q.getCell(0, 2, 60), -2);
    EXPECT_EQ(q.getCell(17, 31, 0), 1);
    EXPECT_EQ(q.getCell(63, 5, 127), 127);
    EXPECT_EQ(q.getCell(63, 6, 127), -128);
    // Never written, and one sequence away from the first cell, so a mixed-up sequence index shows
    // here.
    EXPECT_EQ(q.getCell(1, 0, 60), 0);
}

MIDIStepSequencer& addSequencer(PatchRoundTrip& patch)
{
    // Built with new and not through the bench, so the type id is set by hand before the patch
    // gets the module.
    auto* made = new MIDIStepSequencer;
    made->setTypeId("com.zentor.MidiStepSequencer");
    return dynamic_cast<MIDIStepSequencer&>(patch.add(made));
}

// Gives the text of the first error box among the events taken, or an empty string if there is
// none. Taking the events uses them up, so each call reports just what was posted since the call
// before.
std::string errorText(RecordingContext& context)
{
    for (const InstanceEvent& event : context.takeEvents())
        if (event.kind == InstanceEventShowError)
            return std::string(event.getText());
    return {};
}

TEST(StepSequencerStorage, APatchKeepsBankChannelTablePlayListAndDefaults)
{
    PatchRoundTrip patch;
    auto& q = addSequencer(patch);
    fillCells(q);
    // Gives 0, 5, 10 up to 60, then 0, 5, 10 again: values within 0 to 64 that differ from the
    // default table, where channel c plays sequence c (except at channel 0).
    for (int32_t c = 0; c < 16; ++c)
        q.setChannelSequence(c, (c * 5) % 65);
    ASSERT_TRUE(q.setDefaultBPM(133.5f));
    ASSERT_TRUE(q.setDefaultNumSteps(12));
    q.resizePlayList(20);
    // 87.25, like 133.5 above, has an exact binary form, so the tempos can be compared for
    // equality after their trip through the patch.
    q.getPlayListEntry(3)->assign(7, 87.25f, 9);
    q.getPlayListEntry(19)->sequence[15].store(63);
    q.getPlayListEntry(19)->bpm.store(140.0f);
    // The end is set before the start, because a start above the end is refused. Both count from
    // 1, so 18 is the entry at index 17.
    ASSERT_TRUE(q.setPlayListEndEvent(18));
    ASSERT_TRUE(q.setPlayListStartEvent(4));

    auto* copy = dynamic_cast<MIDIStepSequencer*>(patch.reopen());
    ASSERT_NE(copy, nullptr);
    expectCellsFilled(*copy);
    for (int32_t c = 0; c < 16; ++c)
        EXPECT_EQ(copy->getChannelSequence(c), (c * 5) % 65) << c;
    EXPECT_EQ(copy->getDefaultBPM(), 133.5f);
    EXPECT_EQ(copy->getDefaultNumSteps(), 12);
    EXPECT_EQ(copy->getPlayListStartEvent(), 4u);
    EXPECT_EQ(copy->getPlayListEndEvent(), 18u);
    ASSERT_EQ(copy->getPlayList().size(), 20u);
    // The original is still there beside its copy, so the entries are compared pairwise, including
    // those left at their defaults.
    for (size_t k = 0; k < 20; ++k)
    {
        const PlayListEntry& a = *q.getPlayListEntry(k);
        const PlayListEntry& b = *copy->getPlayListEntry(k);
        for (int32_t j = 0; j < 16; ++j)
            EXPECT_EQ(a.sequence[j].load(), b.sequence[j].load()) << k << " " << j;
        EXPECT_EQ(a.bpm.load(), b.bpm.load()) << k;
        EXPECT_EQ(a.numSteps.load(), b.numSteps.load()) << k;
    }
    EXPECT_EQ(copy->getPlayListEntry(3)->numSteps.load(), 9);
    EXPECT_EQ(copy->getPlayListEntry(19)->bpm.load(), 140.0f);
}

TEST(StepSequencerStorage, PreSaveWritesCompressedBankWithTheSumOfZlibsBytes)
{
    PatchRoundTrip patch;
    auto& q = addSequencer(patch);
    q.preSave();

    // A new sequencer has 0 in its cells, so compressing as many zero bytes with zlib here must
    // give the same size and sum as preSave stored.
    Bytes zeros(MIDIStepSequencer::kBankBytes, 0);
    // Tells compress how much room there is and comes back as the size it used, so the sum below
    // leaves out the unused tail of the buffer.
    uLongf length = uLongf(compressedSizeBound(zeros.size()));
    Bytes compressed(length);
    ASSERT_EQ(compress(compressed.data(), &length, zeros.data(), uLong(zeros.size())), Z_OK);
    const int64_t sum = byteSum(compressed.data(), length);
    // With a sum of 0, a preSave that never added anything up could pass the next check.
    EXPECT_NE(sum, 0);
    EXPECT_EQ(q.getCustomData("sequencesSum"), std::to_string(sum));
    EXPECT_EQ(q.getCustomData("sequencesCompressed"), "yes");
    EXPECT_EQ(q.getCustomData("sequencesCompressedSize"), std::to_string(length));
    EXPECT_EQ(q.getCustomData("defaultBPM"), "120.0");
    EXPECT_EQ(q.getCustomData("playListSize"), "16");
    // One line per entry: sixteen sequence numbers, the tempo with one decimal and the step count.
    // 64 is the silent sequence, so a new list is silent on each channel.
    const std::string line = "64,64,64,64,64,64,64,64,64,64,64,64,64,64,64,64,120.0,32\n";
    EXPECT_EQ(q.getCustomData("playList").substr(0, line.size()), line);
}

TEST(StepSequencerStorage, AnUncompressedBankDecodesStraightIntoTheCells)
{
    Bytes bank(MIDIStepSequencer::kBankBytes, 0);
    // A cell lies at sequence x 4096 + step x 128 + note, 4096 being 32 steps of 128 notes.
    // Sequence 0, step 3, note 64 is byte 448; the cell below is byte 163840 + 3968 + 1 = 167809.
    bank[0 * 4096 + 3 * 128 + 64] = 77;
    bank[40 * 4096 + 31 * 128 + 1] = uint8_t(-2);
    const struct
    {
        const char* name;
        const char* compressedFlag; // null: no key
    } cases[] = {{"no flag", nullptr}, {"not yes", "no"}, {"not exactly yes", "Yes"}};
    // Only the exact text "yes" marks a compressed bank. The three cases here store plain bytes,
    // and inflating them would lose both cells.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PatchRoundTrip patch;
        auto& q = addSequencer(patch);
        LogCapture log;
        q.setCustomData("sequences", base64(bank));
        // The sum belongs to the bytes as stored, here the plain bank, so the checksum message
        // must stay away.
        q.setCustomData("sequencesSum", std::to_string(byteSum(bank.data(), bank.size())));
        if (c.compressedFlag)
            q.setCustomData("sequencesCompressed", c.compressedFlag);
        q.setCustomData("playList", "");
        q.postLoad();
        EXPECT_EQ(q.getCell(0, 3, 64), 77);
        EXPECT_EQ(q.getCell(40, 31, 1), -2);
        EXPECT_FALSE(log.contains("ERROR! Checksum failed on sequences load!"));
    }
}

TEST(StepSequencerStorage, TablesOfTheOtherByteOrderAreSwapped)
{
    // Read least significant byte first, 00 00 00 05 is 83886080, far outside 0 to 64, which gives
    // the other byte order away. Zeros read the same either way, and a table that holds 64 in the
    // expected order must not be swapped.
    const struct
    {
        const char* name;
        bool file;
        Bytes bytes;
        std::vector<int32_t> expected;
    } cases[] = {
        {"patch, 00 00 00 05", false, table({5, 0, 63}, true), {5, 0, 63}},
        {"patch, zeros", false, table({}, true), {0, 0, 0}},
        {"file, 00 00 00 05", true, table({5, 0, 64}, true), {5, 0, 64}},
        {"file, 64 as it stands", true, table({64, 3}, false), {64, 3, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PatchRoundTrip patch;
        auto& q = addSequencer(patch);
        if (c.file)
        {
            // A file is the bank followed directly by the 64 bytes of the channel table, with
            // nothing before or between them.
            Bytes file(MIDIStepSequencer::kBankBytes, 0);
            file.insert(file.end(), c.bytes.begin(), c.bytes.end());
            // Lives to the end of this block, so the folder is still there when manualLoad reads
            // the file.
            TempFolder folder;
            const std::string path = folder.path() + "/table.tmsd";
            writeFile(path, file);
            q.manualLoad(path);
        }
        else
        {
            q.setCustomData("seqsPlaying", base64(c.bytes));
            // The patch keeps a sum beside the table as well, taken over the bytes in their stored
            // order, before any swap.
            q.setCustomData("seqsPlayingSum", std::to_string(byteSum(c.bytes.data(), c.bytes.size())));
            q.setCustomData("playList", "");
            q.postLoad();
        }
        for (size_t k = 0; k < c.expected.size(); ++k)
            EXPECT_EQ(q.getChannelSequence(int32_t(k)), c.expected[k]) << k;
    }
}

TEST(StepSequencerStorage, ABadDefaultTempoGives120AndAPatchWithoutPlayListDropsItsData)
{
    PatchRoundTrip patch;
    auto& q = addSequencer(patch);
    LogCapture log;
    // The tempo cannot be read as a number, yet the step count after it must still be taken: one
    // bad value does not end the load.
    q.setCustomData("defaultBPM", "abc");
    q.setCustomData("defaultNumSteps", "7");
    q.setCustomData("playList", "");
    q.postLoad();
    EXPECT_TRUE(log.contains("Trunel MIDI SEquencer default bpm read error!!"));
    EXPECT_EQ(q.getDefaultBPM(), 120.0f);
    EXPECT_EQ(q.getDefaultNumSteps(), 7);

    PatchRoundTrip old;
    auto& r = addSequencer(old);
    // This module never gets the playList key, and after postLoad its stored values must read as
    // empty, the unrelated key included.
    r.setCustomData("defaultNumSteps", "9");
    r.setCustomData("someOtherKey", "x");
    r.postLoad();
    for (const std::string& key : r.getCustomDataKeys())
        EXPECT_EQ(r.getCustomData(key), "") << key;
}

TEST(StepSequencerStorage, SequenceFilesRoundTripAndLeaveTheRestAlone)
{
    PatchRoundTrip patch;
    auto& q = addSequencer(patch);
    fillCells(q);
    q.setChannelSequence(0, 64);
    q.setChannelSequence(15, 33);
    TempFolder folder;
    const std::string path = folder.path() + "/bank.tmsd";
    q.manualSave(path);
    // 64 sequences x 32 steps x 128 notes are 262144 bytes, and sixteen int32 add 64.
    EXPECT_EQ(readFile(path).size(), 262208u);

    PatchRoundTrip other;
    auto& r = addSequencer(other);
    r.setCell(5, 5, 5, 9); // replaced by the file's bank
    // Tempo and play list are not part of a sequence file. They get values other than the defaults
    // here, so a load that reset them would be noticed.
    ASSERT_TRUE(r.setDefaultBPM(99.0f));
    r.resizePlayList(3);
    r.getPlayListEntry(1)->sequence[2].store(12);
    r.manualLoad(path);
    expectCellsFilled(r);
    EXPECT_EQ(r.getCell(5, 5, 5), 0);
    EXPECT_EQ(r.getChannelSequence(0), 64);
    EXPECT_EQ(r.getChannelSequence(15), 33);
    EXPECT_EQ(r.getChannelSequence(1), 1);
    EXPECT_EQ(r.getDefaultBPM(), 99.0f);
    EXPECT_EQ(r.getPlayList().size(), 3u);
    EXPECT_EQ(r.getPlayListEntry(1)->sequence[2].load(), 12);
    // Sequence 64 is one past the bank, and in the file the channel table follows there. It must
    // read as silence whatever was loaded.
    for (int32_t t = 0; t < 32; ++t)
        EXPECT_EQ(r.getCell(64, t, 60), 0);
    EXPECT_EQ(errorText(other.context), "");
}

TEST(StepSequencerStorage, FilesThatCannotBeReadOrWrittenPostAnErrorBox)
{
    PatchRoundTrip patch;
    auto& q = addSequencer(patch);
    fillCells(q);
    TempFolder folder;
    const std::string missing = folder.path() + "/missing.tmsd";
    q.manualLoad(missing);
    EXPECT_EQ(errorText(patch.context), "Midi Sequencer loading error : Unable to load " + missing);
    // The failed load must leave the cells as they were.
    expectCellsFilled(q);

    // The parent folders do not exist, so the file cannot be created. The message is only searched
    // for the path, as its other words are not fixed here.
    const std::string unwritable = folder.path() + "/no/such/folder/bank.tmsd";
    q.manualSave(unwritable);
    EXPECT_NE(errorText(patch.context).find(unwritable), std::string::npos);

    q.manualLoad("");
    q.manualSave("");
    EXPECT_EQ(errorText(patch.context), "") << "an empty path does nothing";
}

// Each case loads stored data that is out of the module's bounds: a line
// names the bound, and the module goes on playing.
TEST(StepSequencerStorage, HostileStoredDataIsBoundedAndTheModulePlaysOn)
{
    // Base64 packs three bytes into four characters: this text holds 786432 bytes for a table of
    // 64, and the next one 300000 bytes for a bank of 262144.
    const std::string bigTable = std::string(1 << 20, 'A');
    const std::string pastTheBank = std::string(400000, 'B');
    const struct
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> data;
        const char* line; // the start of the expected log message
    } cases[] = {
        {"sequences past the bank",
         {{"sequences", pastTheBank}, {"playList", ""}},
         "MIDIStepSequencer::postLoad sequences longer than the bank"},
        {"compressed size 4e9",
         {{"sequences", pastTheBank},
          {"sequencesCompressed", "yes"},
          {"sequencesCompressedSize", "4000000000"},
          {"playList", ""}},
         "MIDIStepSequencer::postLoad sequencesCompressedSize 4000000000 limited to"},
        {"1 MB seqsPlaying",
         {{"seqsPlaying", bigTable}, {"playList", ""}},
         "MIDIStepSequencer::postLoad seqsPlaying longer"},
        {"entries 1000 and -5",
         {{"seqsPlaying", base64(table({1000, -5}, false))}, {"playList", ""}},
         "MIDIStepSequencer::postLoad seqsPlaying entries outside"},
        {"sequence 99 in the play list",
         {{"playList", "99,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,120.0,32\n"}},
         "MIDIStepSequencer::postLoad play-list sequences outside"},
        {"steps 0 and 50 in the play list",
         {{"playList",
           "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,120.0,0\n0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,120.0,50\n"}},
         "MIDIStepSequencer::postLoad play-list step counts limited"},
        {"size 1e9",
         {{"playListSize", "1000000000"}, {"playListEndEvent", "999999999"}, {"playList", ""}},
         "MIDIStepSequencer::postLoad playListSize 1000000000 limited"},
        {"a 100-byte file", {}, "MIDIStepSequencer::manualLoad "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ModuleBench bench(48000, 256);
        auto& q = dynamic_cast<MIDIStepSequencer&>(bench.create("com.zentor.MidiStepSequencer"));
        // Gives the default pattern a note to play in the cases that leave the bank alone.
        q.setCell(0, 0, 60, 100);
        LogCapture log;
        // A case without stored data is the one that goes through a file.
        if (c.data.empty())
        {
            TempFolder folder;
            const std::string path = folder.path() + "/short.tmsd";
            writeFile(path, Bytes(100, 0x7F));
            // Clears away what creating the module posted, so the comparison below sees the events
            // of the load alone: exactly one error box.
            bench.context().takeEventKinds();
            q.manualLoad(path);
            EXPECT_EQ(bench.context().takeEventKinds(), std::vector<int32_t>{InstanceEventShowError});
            EXPECT_EQ(q.getCell(0, 0, 60), 100) << "a short file changes nothing";
            EXPECT_EQ(q.getChannelSequence(3), 3);
        }
        else
        {
            for (const auto& [key, value] : c.data)
                q.setCustomData(key, value);
            q.postLoad();
        }
        bool found = false;
        for (const std::string& message : log.messages())
            found = found || message.rfind(c.line, 0) == 0;
        EXPECT_TRUE(found) << log.text();
        EXPECT_LE(q.getPlayList().size(), MIDIStepSequencer::kMaxPlayListSize);
        // The end counts from 1 and may equal the size, hence the + 1. The case with end 999999999
        // depends on this bound.
        EXPECT_LT(q.getPlayListEndEvent(), q.getPlayList().size() + 1);
        for (int32_t ch = 0; ch < 16; ++ch)
        {
            EXPECT_GE(q.getChannelSequence(ch), 0);
            EXPECT_LE(q.getChannelSequence(ch), 64);
        }
        // Free mode takes its sequences from the channel table and list mode from the play list,
        // so both kinds of stored data get played.
        for (bool listMode : {false, true})
        {
            bench.setParameter(MIDIStepSequencer::ParameterPlaylistMode, listMode ? 1.0 : 0.0);
            bench.setParameter(MIDIStepSequencer::ParameterPlay, 1.0);
            bench.runCycles(200);
            bench.setParameter(MIDIStepSequencer::ParameterPlay, 0.0);
            // The change of Play acts in a cycle, so one more is needed before the module counts
            // as stopped.
            bench.runCycles(1);
        }
        EXPECT_TRUE(q.isPlaying() == false);
        EXPECT_FALSE(bench.midiOutput(0).empty());
    }
}

// Another thread stands for the editor: it resizes the play list and edits
// cells and entries while blocks play. The bench's real-time guard watches
// the blocks. On a loaded machine the editor may not run for a long stretch
// of blocks (or stop at a round whose entry is silent), so the blocks play
// on until it has made its rounds and a note came out, within a bound.
TEST(StepSequencerStorage, EditsFromAnotherThreadReachThePlayingPattern)
{
    ModuleBench bench(48000, 64);
    auto& q = dynamic_cast<MIDIStepSequencer&>(bench.create("com.zentor.MidiStepSequencer"));
    bench.setParameter(MIDIStepSequencer::ParameterSteps, 2); // a pass every 0.25 quarter note
    bench.setParameter(MIDIStepSequencer::ParameterPlaylistMode, 1.0);
    bench.setParameter(MIDIStepSequencer::ParameterPlay, 1.0);
    std::atomic<bool> done{false};
    std::atomic<int> roundsMade{0};
    std::thread editor(
        [&]
        {
            for (int round = 0; !done.load(); ++round)
            {
                // Sizes run from 1 to 40 and drop back to 1, so the list both grows and shrinks
                // under the playing module.
                q.resizePlayList(size_t(1 + round % 40));
                for (size_t k = 0; k < q.getPlayList().size(); ++k)
                {
                    // No other thread here resizes the list, so the entry stays in place until the
                    // next round.
                    PlayListEntry& entry = *q.getPlayListEntry(k);
                    // Goes through 0 to 64, the silent sequence included; the step counts below
                    // stay within 1 to 32.
                    entry.sequence[k % 16].store(int32_t(round % 65));
                    entry.numSteps.store(1 + round % 32);
                }
                q.setCell(round % 64, round % 32, round % 128, round % 2 ? 100 : -1);
                // Puts a note on the first step of one sequence after another, so that entries
                // pointing at them have something to play.
                q.setCell(round % 64, 0, 60, 100);
                // Stored after the edits, so the count covers finished rounds only.
                roundsMade.store(round + 1);
            }
        });
    constexpr int kRounds = 200;
    constexpr int kMostCycles = 1000000;
    int cycles = 0;
    // Plays at least 3000 cycles, then on until 200 rounds are made and some output exists. The
    // upper bound turns a stuck editor into a failed check and not an endless loop.
    while (cycles < kMostCycles &&
           (cycles < 3000 || roundsMade.load() < kRounds || bench.midiOutput(0).empty()))
    {
        bench.runCycles(100);
        cycles += 100;
    }
    // The editor loops until it sees this, so the flag must be set before the join. The join in
    // turn comes before the checks and before the locals the thread refers to go away.
    done.store(true);
    editor.join();
    EXPECT_GE(roundsMade.load(), kRounds) << cycles << " cycles";
    EXPECT_TRUE(bench.realtimeGuard().counts().clean()) << bench.realtimeGuard().describe();
    EXPECT_FALSE(bench.midiOutput(0).empty());
    // The room for events has to keep up with the edits: a pattern that outgrew it would lose
    // notes and be counted here.
    EXPECT_EQ(q.droppedEvents(), 0u);
}

} // namespace
} // namespace zentor::test
