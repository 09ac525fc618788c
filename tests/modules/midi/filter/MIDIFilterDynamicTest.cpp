// The dynamic note filter: a chord's selection under each mode, a mode
// change with held notes, releases keyed by note and detune, chords from a
// MIDI file written with mido, and a list of held notes whose room is fixed.

#include "modules/midi/filter/MIDIFilterDynamic.h"
#include "modules/midi/filter/MIDIFilterTestStreams.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace zentor::test
{
namespace
{

using Dynamic = MIDINoteDynamicFilter;

Dynamic& makeDynamic(ModuleBench& bench, int mode)
{
    auto& filter = dynamic_cast<Dynamic&>(bench.create("com.zentor.MIDINoteDynamicFilter"));
    bench.setParameter(Dynamic::ParameterFilterMode, mode);
    return filter;
}

struct Timed
{
    Bytes bytes;
    int32_t frame;
    bool operator==(const Timed& other) const { return bytes == other.bytes && frame == other.frame; }
};

std::ostream& operator<<(std::ostream& out, const Timed& t)
{
    return out << t.bytes << "@" << t.frame;
}

std::vector<Timed> timed(const std::vector<MIDIEvent>& events)
{
    std::vector<Timed> out;
    for (const MIDIEvent& event : events)
        out.push_back({bytesOf(event), event.frame});
    return out;
}

TEST(MIDINoteDynamicFilter, HighestNoteOfAChordArrivingInOrder)
{
    ModuleBench bench(48000, 64);
    makeDynamic(bench, Dynamic::HighestNote);
    bench.addMIDIInput(0, 1, noteEvent(0x90, 60, 100));
    bench.addMIDIInput(0, 2, noteEvent(0x90, 64, 90));
    bench.addMIDIInput(0, 3, noteEvent(0x90, 67, 80));
    bench.run(1);
    EXPECT_EQ(timed(bench.midiOutput(Dynamic::OutputFiltered)), (std::vector<Timed>{{{0x90, 60, 100}, 1},
                                                                                    {{0x90, 60, 0}, 2},
                                                                                    {{0x90, 64, 90}, 2},
                                                                                    {{0x90, 64, 0}, 3},
                                                                                    {{0x90, 67, 80}, 3}}));
    EXPECT_EQ(timed(bench.midiOutput(Dynamic::OutputOthers)),
              (std::vector<Timed>{{{0x90, 60, 100}, 2}, {{0x90, 64, 90}, 3}}));

    // Releasing 67 hands the selection to 64 at the note off's frame.
    bench.clearOutputs();
    bench.addMIDIInput(0, 70, noteEvent(0x80, 67, 64));
    bench.run(1);
    EXPECT_EQ(timed(bench.midiOutput(Dynamic::OutputFiltered)),
              (std::vector<Timed>{{{0x90, 67, 0}, 70}, {{0x90, 64, 90}, 70}}));
    EXPECT_EQ(timed(bench.midiOutput(Dynamic::OutputOthers)), (std::vector<Timed>{{{0x90, 64, 0}, 70}}));
}

TEST(MIDINoteDynamicFilter, AModeChangeMovesTheSelectionAtFrameZero)
{
    ModuleBench bench(48000, 64);
    Dynamic& filter = makeDynamic(bench, Dynamic::LowestNote);
    bench.addMIDIInput(0, 5, noteEvent(0x90, 60, 100));
    bench.addMIDIInput(0, 6, noteEvent(0x90, 64, 100));
    bench.addMIDIInput(0, 7, noteEvent(0x90, 67, 100));
    bench.run(1);
    bench.clearOutputs();
    bench.setParameter(Dynamic::ParameterFilterMode, Dynamic::HighestNote);
    bench.run(1);
    EXPECT_EQ(timed(bench.midiOutput(Dynamic::OutputFiltered)),
              (std::vector<Timed>{{{0x90, 60, 0}, 64}, {{0x90, 67, 100}, 64}}));
    EXPECT_EQ(timed(bench.midiOutput(Dynamic::OutputOthers)),
              (std::vector<Timed>{{{0x90, 67, 0}, 64}, {{0x90, 60, 100}, 64}}));
    EXPECT_EQ(bytesOf(filter.heldNotes()), (std::vector<Bytes>{{0x90, 64, 100}, {0x90, 60, 100}}));

    // Only the selected note held: a mode change releases it, and its later
    // note off goes to "Other notes".
    ModuleBench alone(48000, 64);
    Dynamic& single = makeDynamic(alone, Dynamic::LowestNote);
    alone.addMIDIInput(0, 3, noteEvent(0x90, 50, 100));
    alone.run(1);
    alone.clearOutputs();
    alone.setParameter(Dynamic::ParameterFilterMode, Dynamic::LowestNote);
    alone.addMIDIInput(0, 64 + 9, noteEvent(0x80, 50, 0));
    alone.run(1);
    EXPECT_EQ(timed(alone.midiOutput(Dynamic::OutputFiltered)), (std::vector<Timed>{{{0x90, 50, 0}, 64}}));
    EXPECT_EQ(timed(alone.midiOutput(Dynamic::OutputOthers)), (std::vector<Timed>{{{0x80, 50, 0}, 73}}));
    EXPECT_FALSE(single.hasSelectedNote());
}

TEST(MIDINoteDynamicFilter, ReleasesAreKeyedByNoteAndDetune)
{
    ModuleBench bench(48000, 64);
    Dynamic& filter = makeDynamic(bench, Dynamic::HighestNote);
    bench.addMIDIInput(0, 1, noteEvent(0x90, 60, 100, 25.0f));
    bench.addMIDIInput(0, 2, noteEvent(0x80, 60, 0, -25.0f));
    bench.addMIDIInput(0, 3, makeMIDIEvent(0xB0, 64, 127, 0));
    bench.addMIDIInput(0, 4, makeMIDIEvent(0xE0, 0, 64, 0));
    bench.addMIDIInput(0, 5, makeMIDIEvent(0xC0, 3, 0, 0));
    bench.run(1);
    EXPECT_EQ(bytesOf(bench.midiOutput(Dynamic::OutputFiltered)), (std::vector<Bytes>{{0x90, 60, 100}}));
    EXPECT_EQ(bytesOf(bench.midiOutput(Dynamic::OutputOthers)), (std::vector<Bytes>{{0x80, 60, 0}}))
        << "a note off of another detune is forwarded; controllers, bends and programs are dropped";
    EXPECT_TRUE(filter.hasSelectedNote());

    // The channel of a release is not compared with the selected note's.
    bench.clearOutputs();
    bench.addMIDIInput(0, 64 + 1, noteEvent(0x85, 60, 0, 25.0f));
    bench.run(1);
    ASSERT_EQ(bench.midiOutput(Dynamic::OutputFiltered).size(), 1u);
    EXPECT_EQ(bytesOf(bench.midiOutput(Dynamic::OutputFiltered)[0]), (Bytes{0x90, 60, 0}));
    EXPECT_EQ(bench.midiOutput(Dynamic::OutputFiltered)[0].detune, 25.0f);
    EXPECT_FALSE(filter.hasSelectedNote());
}

TEST(MIDINoteDynamicFilter, TiesKeepTheSelectedOrEarliestNote)
{
    // Quietest with every note at 127: the first stays selected.
    ModuleBench quiet(48000, 64);
    makeDynamic(quiet, Dynamic::QuietestNote);
    for (uint8_t note : {60, 62, 64})
        quiet.addMIDIInput(0, note, noteEvent(0x90, note, 127));
    quiet.run(2);
    EXPECT_EQ(bytesOf(quiet.midiOutput(Dynamic::OutputFiltered)), (std::vector<Bytes>{{0x90, 60, 127}}));
    EXPECT_EQ(bytesOf(quiet.midiOutput(Dynamic::OutputOthers)),
              (std::vector<Bytes>{{0x90, 62, 127}, {0x90, 64, 127}}));

    // Loudest: on release the loudest held note, the earliest of equals, takes over.
    ModuleBench loud(48000, 64);
    Dynamic& filter = makeDynamic(loud, Dynamic::LoudestNote);
    loud.addMIDIInput(0, 1, noteEvent(0x90, 50, 120));
    loud.addMIDIInput(0, 2, noteEvent(0x90, 51, 90));
    loud.addMIDIInput(0, 3, noteEvent(0x90, 52, 100));
    loud.addMIDIInput(0, 4, noteEvent(0x90, 53, 100));
    loud.addMIDIInput(0, 5, noteEvent(0x80, 50, 0));
    loud.run(1);
    EXPECT_EQ(filter.selectedNote().data1, 52);
    EXPECT_EQ(bytesOf(filter.heldNotes()), (std::vector<Bytes>{{0x90, 51, 90}, {0x90, 53, 100}}));

    // Lowest: a second note on with the selected number goes to the others.
    ModuleBench low(48000, 64);
    Dynamic& lowest = makeDynamic(low, Dynamic::LowestNote);
    low.addMIDIInput(0, 1, noteEvent(0x90, 60, 100));
    low.addMIDIInput(0, 2, noteEvent(0x91, 60, 80));
    low.run(1);
    EXPECT_EQ(bytesOf(low.midiOutput(Dynamic::OutputOthers)), (std::vector<Bytes>{{0x91, 60, 80}}));
    EXPECT_EQ(lowest.heldNotes().size(), 1u);
}

// Chords from a file mido wrote: after every frame, "Filtered note" sounds
// the highest held note alone and "Other notes" every other held note.
TEST(MIDINoteDynamicFilter, ChordsFromAMidoFileSoundTheHighestNoteApart)
{
    struct FileEvent
    {
        uint64_t frame;
        uint8_t status;
        uint8_t data1;
        uint8_t data2;
    };
    const std::vector<FileEvent> file = {
#include "MIDIFilterChords.inc"
    };
    ModuleBench bench(48000, 256);
    makeDynamic(bench, Dynamic::HighestNote);
    for (const FileEvent& e : file)
        bench.addMIDIInput(0, e.frame, makeMIDIEvent(e.status, e.data1, e.data2, 0));
    bench.runFrames(file.back().frame + 1);

    // What sounds on each output after the events of each frame.
    auto sounding = [](const std::vector<MIDIEvent>& events, uint64_t upTo)
    {
        std::multiset<int> notes;
        for (const MIDIEvent& event : events)
        {
            if (uint64_t(event.frame) > upTo)
                break;
            if ((event.status >> 4) == 0x9 && event.data2 > 0)
                notes.insert(event.data1);
            else if (notes.count(event.data1))
                notes.erase(notes.find(event.data1));
        }
        return notes;
    };
    std::set<int> held;
    for (size_t i = 0; i < file.size(); ++i)
    {
        const FileEvent& e = file[i];
        if ((e.status >> 4) == 0x9 && e.data2 > 0)
            held.insert(e.data1);
        else
            held.erase(e.data1);
        if (i + 1 < file.size() && file[i + 1].frame == e.frame)
            continue;
        std::multiset<int> top;
        std::multiset<int> rest;
        if (!held.empty())
            top.insert(*held.rbegin());
        for (int note : held)
            if (note != *held.rbegin())
                rest.insert(note);
        EXPECT_EQ(sounding(bench.midiOutput(Dynamic::OutputFiltered), e.frame), top) << "frame " << e.frame;
        EXPECT_EQ(sounding(bench.midiOutput(Dynamic::OutputOthers), e.frame), rest) << "frame " << e.frame;
    }
}

// A stream that never releases fills the list's fixed room: later note ons
// still play on "Other notes", unlisted and counted, and nothing allocates.
TEST(MIDINoteDynamicFilter, UnmatchedNoteOnsBeyondTheRoomAllocateNothing)
{
    ModuleBench bench(48000, 64);
    Dynamic& filter = makeDynamic(bench, Dynamic::LowestNote);
    constexpr int kNotes = 3000;
    bench.addMIDIInput(0, 0, noteEvent(0x90, 10, 100));
    for (int i = 0; i < kNotes; ++i)
        bench.addMIDIInput(0, 1 + uint64_t(i) * 4, noteEvent(uint8_t(0x90 | (i % 16)), 60, 100));
    bench.runFrames(uint64_t(kNotes) * 4 + 1);
    EXPECT_TRUE(bench.realtimeGuard().takeCounts().clean());
    EXPECT_EQ(bench.midiOutput(Dynamic::OutputFiltered).size(), 1u) << "note 10 stays the lowest";
    EXPECT_EQ(bench.midiOutput(Dynamic::OutputOthers).size(), size_t(kNotes));
    EXPECT_EQ(filter.heldNotes().size(), Dynamic::kHeldRoom);
    EXPECT_EQ(filter.unlistedNoteOns(), uint64_t(kNotes) - Dynamic::kHeldRoom);
    EXPECT_EQ(filter.heldNotes().capacity(), Dynamic::kHeldRoom);

    // A note off finds the last listed note of its channel.
    bench.clearOutputs();
    bench.addMIDIInput(0, bench.samplePosition(), noteEvent(0x93, 60, 0));
    bench.run(1);
    EXPECT_EQ(filter.heldNotes().size(), Dynamic::kHeldRoom - 1);
    EXPECT_EQ(bytesOf(bench.midiOutput(Dynamic::OutputOthers)), (std::vector<Bytes>{{0x93, 60, 0}}));
}

} // namespace
} // namespace zentor::test
