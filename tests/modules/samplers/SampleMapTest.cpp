// The map modules: audio-rate writes, reads and clears on exact triggers,
// the MIDI map's stored events, the text form, and the table travelling
// through patches, presets, map files and OSC (inside the maps folder).

#include "foundation/Prefs.h"
#include "model/parameters/Parameter.h"
#include "modules/samplers/SampleMaps.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/ModuleBench.h"
#include "support/PatchRoundTrip.h"
#include "support/TempFolder.h"
#include "support/TempSettings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// One frame of the sample map's eight inputs and the two outputs it gives.
struct MapFrame
{
    // The order is that of the input ports 0 to 7. The rows and the values array in the test
    // depend on it.
    float readIndex, readTrigger, writeIndex, writeTrigger, writeValue, clearIndex, clearTrigger, clearAll;
    // The two outputs expected in the same frame: the value read, or 0 when nothing is read, and
    // the number of entries after that frame's write and clears.
    float value, elements;
    const char* what;
};

TEST(SampleMap, WritesReadsAndClearsAtTheFramesOfExactTriggers)
{
    // Each row is one frame and builds on the table left by the rows before it, so rows cannot be
    // reordered. Within a frame the read comes first, then the write, then the clears: the row
    // that reads and writes index 3 returns the old 0.25, and a write at 9 together with a
    // clear-all leaves 0 entries. Indices truncate toward zero, so -0.5 is 0 and -1.5 is -1.
    const std::vector<MapFrame> frames = {
        {0, 0, 3, 1, 0.25f, 0, 0, 0, 0.0f, 1, "0.25 written at 3"},
        {3.7f, 1, 0, 0, 0, 0, 0, 0, 0.25f, 1, "3.7 reads index 3"},
        {-0.5f, 1, 0, 0, 0, 0, 0, 0, 0.0f, 1, "-0.5 reads the absent index 0"},
        {0, 0, 0, 1, 0.75f, 0, 0, 0, 0.0f, 2, "0.75 written at 0"},
        {-0.5f, 1, 0, 0, 0, 0, 0, 0, 0.75f, 2, "-0.5 reads index 0"},
        {3, 0.99f, 5, 0.99f, 9.0f, 3, 0.99f, 0.99f, 0.0f, 2, "0.99 triggers nothing"},
        {3, 1.01f, 5, 1.01f, 9.0f, 3, 1.01f, 1.01f, 0.0f, 2, "1.01 triggers nothing"},
        {3, 1, 3, 1, 0.5f, 0, 0, 0, 0.25f, 2, "read and write in one frame read the old value"},
        {3, 1, 0, 0, 0, 0, 0, 0, 0.5f, 2, "the new value"},
        {-1.5f, 1, -1.5f, 1, -2.0f, 0, 0, 0, 0.0f, 3, "-1.5 is index -1"},
        {-1, 1, 0, 0, 0, 3, 1, 0, -2.0f, 2, "clearing index 3"},
        {3, 1, 0, 0, 0, 0, 0, 0, 0.0f, 2, "index 3 is gone"},
        {0, 0, 9, 1, 1.0f, 0, 0, 1, 0.0f, 0, "clear-all with a write leaves nothing"},
        {9, 1, 0, 0, 0, 0, 0, 0, 0.0f, 0, "the write was cleared"},
    };
    ModuleBench bench(44100, 16);
    // The cast to a reference throws if the registry made another type, so the test stops here
    // instead of using a null pointer.
    auto& map = dynamic_cast<SampleMap&>(bench.create("com.zentor.SampleMap"));
    std::vector<float> inputs[8];
    for (const MapFrame& frame : frames)
    {
        const float values[8] = {frame.readIndex,  frame.readTrigger, frame.writeIndex,   frame.writeTrigger,
                                 frame.writeValue, frame.clearIndex,  frame.clearTrigger, frame.clearAll};
        // This turns the rows into one stream per port, so that sample f of each stream belongs to
        // row f.
        for (int i = 0; i < 8; ++i)
            inputs[i].push_back(values[i]);
    }
    for (int i = 0; i < 8; ++i)
        bench.setAudioSamples(i, inputs[i]);
    bench.run(1);
    for (size_t f = 0; f < frames.size(); ++f)
    {
        SCOPED_TRACE(frames[f].what);
        EXPECT_EQ(bench.output(0)[f], frames[f].value);
        EXPECT_EQ(bench.output(1)[f], frames[f].elements);
    }
    // An empty map reads 0 everywhere.
    EXPECT_TRUE(map.getTable().empty());
    EXPECT_EQ(bench.output(0)[15], 0.0f);
    EXPECT_EQ(bench.output(1)[15], 0.0f);
}

TEST(SampleMap, WritesAndReadsItsTableAsText)
{
    ModuleBench bench(44100, 16);
    auto& map = dynamic_cast<SampleMap&>(bench.create("com.zentor.SampleMap"));
    map.readContents("7;2;3;0.5;");
    // Entries come out in index order, whatever order they were read in. A whole number is written
    // with one decimal and a fraction with six.
    EXPECT_EQ(map.writeContents(), "3;0.500000;7;2.0;");

    const struct
    {
        const char* text;
        // A value that is not a number drops its pair, as with 7;abc and the empty value after 5,
        // while an index that is not a number counts as 0, as with x. An index may have a leading
        // space, a plus sign and trailing letters, so " +12abc" is 12, and the later 12;6 then
        // replaces its value. A lone last index is dropped.
        std::map<int32_t, double> table;
    } cases[] = {
        {"1;2.5;7;abc;4;5.0", {{1, 2.5}, {4, 5.0}}},
        {"1;2;3", {{1, 2.0}}},
        {"x;1.5;-3;25e-2;", {{0, 1.5}, {-3, 0.25}}},
        {" +12abc;4;12;6", {{12, 6.0}}},
        {"5;;6;7", {{6, 7.0}}},
        {"", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Each call replaces the whole table, so nothing carries over from the case before, and an
        // empty text empties it.
        map.readContents(c.text);
        EXPECT_EQ(map.getTable(), c.table);
    }
    EXPECT_EQ(map.writeContents(), "");
}

MIDIEvent noteOn(uint8_t key, uint8_t velocity)
{
    // 0x90 is the MIDI status of a note-on for the first channel, which the events count as
    // channel 0.
    return makeMIDIEvent(0x90, key, velocity, 0);
}

TEST(MIDIMap, StoresTheEventsOfAWriteFrameAndReplaysThemInArrivalOrder)
{
    ModuleBench bench(44100, 32);
    auto& map = dynamic_cast<MIDIMap&>(bench.create("com.zentor.MIDIMap"));
    // The index stream is 0 except at frame 10, so the second write, at frame 20, goes to index 0.
    std::vector<float> writeIndex(32, 0.0f), writeTrigger(32, 0.0f);
    writeIndex[10] = 5.0f;
    writeTrigger[10] = 1.0f;
    // A write without an event still counts.
    writeTrigger[20] = 1.0f;
    bench.setAudioSamples(MIDIMap::InputWriteIndex, writeIndex);
    bench.setAudioSamples(MIDIMap::InputWriteTrigger, writeTrigger);
    MIDIEvent first = noteOn(60, 100);
    // Detune is not part of the three MIDI bytes. A value other than 0 shows that the whole event
    // is stored, not just its bytes.
    first.detune = 12.5f;
    // The notes at frames 9 and 11 are one frame off the write on either side and must not be
    // stored. The two events at frame 10 both are.
    bench.addMIDIInput(0, 9, noteOn(59, 1));
    bench.addMIDIInput(0, 10, first);
    bench.addMIDIInput(0, 10, makeMIDIEvent(0x80, 61, 0, 0));
    bench.addMIDIInput(0, 11, noteOn(62, 1));
    bench.run(1);
    EXPECT_EQ(bench.output(0)[9], 0.0f);
    // The output counts stored events, not indices: index 5 holds two. It is still 2 at frame 31,
    // because the write at frame 20 had no event to store.
    EXPECT_EQ(bench.output(0)[10], 2.0f);
    EXPECT_EQ(bench.output(0)[31], 2.0f);
    EXPECT_TRUE(bench.midiOutput(0).empty());

    // A read at offset 3 of the third block.
    bench.run(1);
    std::vector<float> readIndex(32, 0.0f), readTrigger(32, 0.0f);
    // 5.9 truncates to index 5, where the two events are.
    readIndex[3] = 5.9f;
    readTrigger[3] = 1.0f;
    bench.setAudioSamples(MIDIMap::InputReadIndex, readIndex);
    bench.setAudioSamples(MIDIMap::InputReadTrigger, readTrigger);
    bench.run(1);
    const std::vector<MIDIEvent>& out = bench.midiOutput(0);
    ASSERT_EQ(out.size(), 2u);
    // Replayed events carry the frame of the read, not that of their arrival. Frames are counted
    // from the start of the run, so offset 3 after two blocks of 32 is 67.
    EXPECT_EQ(out[0].frame, 64 + 3);
    EXPECT_EQ(out[0].data1, 60);
    EXPECT_EQ(out[0].detune, 12.5f);
    EXPECT_EQ(out[1].frame, 64 + 3);
    EXPECT_EQ(out[1].status, 0x80);
    EXPECT_EQ(out[1].data1, 61);
    // Each event is a group of five: index, status, two data bytes and detune. Two events under
    // one index repeat that index, in arrival order. 144 and 128 are 0x90 and 0x80 in decimal.
    EXPECT_EQ(map.writeContents(), "5;144;60;100;12.5;5;128;61;0;0;");

    // Clearing the index empties the table.
    std::vector<float> clearIndex(32, 5.0f), clearTrigger(32, 0.0f);
    clearTrigger[0] = 1.0f;
    bench.setAudioSamples(MIDIMap::InputClearIndex, clearIndex);
    bench.setAudioSamples(MIDIMap::InputClearTrigger, clearTrigger);
    bench.run(1);
    EXPECT_EQ(bench.output(0).back(), 0.0f);
    EXPECT_TRUE(map.getTable().empty());
}

TEST(MIDIMap, WritesAndReadsItsTableAsText)
{
    ModuleBench bench(44100, 16);
    auto& map = dynamic_cast<MIDIMap&>(bench.create("com.zentor.MIDIMap"));
    map.readContents("2;144;60;100;0;");
    EXPECT_EQ(map.writeContents(), "2;144;60;100;0;");
    const auto table = map.getTable();
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table.begin()->first, 2);
    EXPECT_EQ(table.begin()->second.status, 0x90);
    EXPECT_EQ(table.begin()->second.channel(), 0);
    // A bad float skips its group; bytes keep their low 8 bits; a short group is dropped.
    map.readContents("1;144;1;2;x;3;400;-1;7;0.25;9;1;2");
    // Read in groups of five: the first ends in x and is skipped, the second is kept, and 9;1;2 is
    // too short. In the second, 400 becomes 400 - 256 = 144 and -1 becomes 255, so data bytes are
    // not limited to 7 bits.
    EXPECT_EQ(map.writeContents(), "3;144;255;7;0.25;");
}

// Each map type with two tables in their text form.
struct Persisted
{
    // The type id picks the class in makeMap as well as naming the type.
    const char* type;
    // Both texts must be exactly as writeContents would give them, sorted and with its number
    // formats, because the test compares them character by character.
    const char* contents;
    const char* other;
};

// The caller owns the returned map. Any type other than the sample map's gives a MIDIMap, so a
// third map type would need its own branch here.
TableMap* makeMap(const std::string& type)
{
    TableMap* map = nullptr;
    if (type == "com.zentor.SampleMap")
        map = new SampleMap();
    else
        map = new MIDIMap();
    // The map is constructed directly and not through the registry, so its type id has to be set
    // by hand.
    map->setTypeId(type);
    return map;
}

class MapPersistence : public ::testing::TestWithParam<Persisted>
{
};

TEST_P(MapPersistence, APatchAPresetAndAMapFileGiveTheSameTable)
{
    const Persisted& p = GetParam();
    PatchRoundTrip patch;
    auto& map = dynamic_cast<TableMap&>(patch.add(makeMap(p.type)));
    map.readContents(p.contents);
    // This makes sure the text survives a plain read and write, so that a later mismatch comes
    // from the patch, preset or file and not from the text form.
    ASSERT_EQ(map.writeContents(), p.contents);

    Trunel* reopened = patch.reopen();
    ASSERT_NE(reopened, nullptr);
    auto* copy = dynamic_cast<TableMap*>(reopened);
    ASSERT_NE(copy, nullptr) << reopened->getTypeId();
    EXPECT_EQ(copy->writeContents(), p.contents);

    // The result is the new preset's number. The map starts with preset 0, so the two calls give 1
    // and 2.
    ASSERT_EQ(map.addPreset(false, false), 1);
    ASSERT_EQ(map.addPreset(false, false), 2);
    map.setPreset(1);
    map.readContents(p.other);
    // Leaving a preset stores the current table in it. That is why the table read while preset 1
    // was active comes back when it is selected again, and preset 0 still has the first one.
    map.setPreset(0);
    EXPECT_EQ(map.writeContents(), p.contents);
    map.setPreset(1);
    EXPECT_EQ(map.writeContents(), p.other);

    TempFolder folder;
    const std::string path = folder.path() + "/table.map";
    // Preset 1 was active, so the test returns to preset 0 to have the first table in the file.
    map.setPreset(0);
    map.saveMap(path);
    EXPECT_EQ(readFile(path), p.contents);
    std::unique_ptr<TableMap> fresh(makeMap(p.type));
    fresh->loadMap(path);
    EXPECT_EQ(fresh->writeContents(), p.contents);
    // A file without the final ";" loads every entry; an empty one changes nothing.
    std::string cut = p.contents;
    cut.pop_back();
    std::unique_ptr<TableMap> second(makeMap(p.type));
    second->loadMap(folder.write("cut.map", cut));
    EXPECT_EQ(second->writeContents(), p.contents);
    // Loading an empty file differs from reading an empty text, which empties the table.
    second->loadMap(folder.write("empty.map", ""));
    second->loadMap(folder.path() + "/missing.map");
    EXPECT_EQ(second->writeContents(), p.contents);
}

// The MIDI text has two events under index 0, which checks that their order survives, and a
// negative detune.
INSTANTIATE_TEST_SUITE_P(
    Types, MapPersistence,
    ::testing::Values(Persisted{"com.zentor.SampleMap", "-3;1.500000;0;0.250000;", "8;-1.0;"},
                      Persisted{"com.zentor.MIDIMap", "0;176;7;127;0;0;144;60;1;-50;", "4;128;60;0;0;"}));

TEST(SampleMap, RefusesMapFilesAbove16MiBWithAnErrorLine)
{
    TempFolder folder;
    SampleMap map;
    map.readContents("1;1.0;");
    const std::string path = folder.write("huge.map", "2;2.0;");
    // Extending a file with truncate fills it with zero bytes, so 16 * 2^20 + 1 = 16777217 bytes
    // need no data written. The message below contains that size.
    ASSERT_EQ(::truncate(path.c_str(), (off_t(16) << 20) + 1), 0);
    LogCapture log;
    map.loadMap(path);
    EXPECT_TRUE(log.contains("SampleMap, cannot create buffer to load from file : 16777217"));
    EXPECT_EQ(map.writeContents(), "1;1.0;");
    // 16 MiB itself loads (the padding is a lone last piece).
    ASSERT_EQ(::truncate(path.c_str(), off_t(16) << 20), 0);
    map.loadMap(path);
    // The count is still the one from the first load, so the load at exactly the limit logged no
    // refusal.
    EXPECT_EQ(log.count("SampleMap, cannot create buffer to load from file : 16777217"), 1u);
    // The table was replaced by the file's one pair. The zero bytes after the last ";" form an
    // index without a value and are dropped.
    EXPECT_EQ(map.getTable(), (std::map<int32_t, double>{{2, 2.0}}));
}

// map_save and map_load take paths from the network: inside the user's maps
// folder unless the user allows any path.
TEST(SampleMap, OSCMapPathsStayInsideTheMapsFolder)
{
    // The settings are temporary because the test later turns on the preference that allows any
    // path, which must not reach the user's own settings.
    TempSettings settings;
    TempFolder home;
    TempFolder outside;
    // The maps folder is derived from this variable, so it has to be set before the first path is
    // resolved.
    ScopedEnv dataHome("XDG_DATA_HOME", home.path());
    const std::string maps = home.path() + "/Zentor/Trunel/maps";
    EXPECT_EQ(TableMap::mapsFolder(), maps);
    SampleMap map;
    map.readContents("3;0.5;");
    const std::string victim = outside.write("victim.map", "precious");
    // The last part of the address names the method, and the path is passed as the argument.
    auto call = [&map](const char* method, OSCArgument argument)
    { map.oscCallback(std::string("/patch/map/") + method, {argument}); };

    LogCapture log;
    // An absolute path, two ways of climbing out with "..", the bare parent and an empty path.
    // Each is tried with both methods, which gives the 10 refusals counted below.
    for (const std::string& refused : {victim, std::string("../escape.map"),
                                       std::string("a/../../escape.map"), std::string(".."), std::string("")})
    {
        SCOPED_TRACE(refused);
        call("map_save", OSCArgument::fromString(refused));
        call("map_load", OSCArgument::fromString(refused));
    }
    EXPECT_EQ(readFile(victim), "precious");
    EXPECT_EQ(map.writeContents(), "3;0.500000;");
    EXPECT_TRUE(log.contains("OSC map path refused (it must lie inside the maps folder): " + victim));
    size_t refusals = 0;
    // rfind with position 0 matches at the start of the message only, and the comparison adds 1 or
    // 0.
    for (const std::string& message : log.messages())
        refusals += message.rfind("OSC map path refused", 0) == 0;
    EXPECT_EQ(refusals, 10u);

    // A link inside the folder leads nowhere outside, and a final link is refused.
    call("map_save", OSCArgument::fromString("live/set.map"));
    // Nothing has made the live folder before, so the save creates the missing folders. The links
    // below need the maps folder to exist, so this save has to come first.
    EXPECT_EQ(readFile(maps + "/live/set.map"), "3;0.500000;");
    ASSERT_EQ(symlink(outside.path().c_str(), (maps + "/out").c_str()), 0);
    ASSERT_EQ(symlink(victim.c_str(), (maps + "/evil.map").c_str()), 0);
    // The first link is a folder in the middle of the path and the second is the file itself.
    // Following either one would overwrite the outside file.
    call("map_save", OSCArgument::fromString("out/victim.map"));
    call("map_save", OSCArgument::fromString("evil.map"));
    call("map_load", OSCArgument::fromString("evil.map"));
    EXPECT_EQ(readFile(victim), "precious");
    EXPECT_EQ(map.writeContents(), "3;0.500000;");

    // Inside the folder a save and a load work; an integer argument does nothing.
    std::ofstream(maps + "/other.map") << "7;7.0;";
    // The temporary stream is destroyed at the end of its statement, so the file is closed and
    // complete before this load.
    call("map_load", OSCArgument::fromString("other.map"));
    EXPECT_EQ(map.writeContents(), "7;7.0;");
    call("map_load", OSCArgument::fromInt(3));
    call("map_save", OSCArgument::fromInt(3));
    EXPECT_EQ(map.writeContents(), "7;7.0;");

    ASSERT_TRUE(Prefs::writeInt(TableMap::kAllowAnyPathKey, 1));
    // With the preference on, an absolute path outside the maps folder is accepted.
    call("map_load", OSCArgument::fromString(outside.write("any.map", "1;1.0;")));
    EXPECT_EQ(map.writeContents(), "1;1.0;");

    std::vector<std::string> methods;
    map.getOSCMethods(methods);
    ASSERT_GE(methods.size(), 2u);
    // The map's own methods come at the end of the list, after whatever the base class adds, so
    // the test looks at the last two.
    EXPECT_EQ(methods[methods.size() - 2], "map_save");
    EXPECT_EQ(methods.back(), "map_load");
    std::string help;
    EXPECT_TRUE(map.getOSCMethodDescription("map_load", help));
    EXPECT_EQ(help, "Load a file and use it to set map contents:\n[string]");
    EXPECT_FALSE(map.getOSCMethodDescription("map_other", help));
}

// A map save replaces the file whole: when the disk refuses the write or the
// folder cannot take the file, the previous file stays as it was and the
// user is told.
TEST(SampleMap, AFailedSaveKeepsThePreviousFileAndIsTold)
{
    TempFolder folder;
    ModuleBench bench(44100, 64);
    auto& map = dynamic_cast<TableMap&>(bench.create("com.zentor.SampleMap"));
    std::string table;
    // 500 entries at six decimals come to more than 6000 bytes, far above the limit of 1000, so
    // the save fails partway through its data.
    for (int index = 0; index < 500; ++index)
        table += std::to_string(index) + ";0.5;";
    map.readContents(table);
    ASSERT_GT(map.writeContents().size(), 1000u);
    const std::string path = folder.write("table.map", "7;0.5;");
    // The size limit applies to a whole process, so it is set in a child and cannot disturb the
    // other tests.
    runInChildWithFileSizeLimit(1000,
                                [&]
                                {
                                    // A failed expectation in the child would not reach the
                                    // parent, so the result is passed on as the exit status. _exit
                                    // also skips the destructors, which would otherwise remove the
                                    // temporary folder the parent still uses.
                                    const bool saved = map.saveMap(path);
                                    const std::vector<std::string> errors = bench.context().takeErrors();
                                    const bool told =
                                        errors.size() == 1 && errors[0].find("Unable to write the map file " +
                                                                             path) != std::string::npos;
                                    ::_exit(!saved && told && readFile(path) == "7;0.5;" ? 0 : 1);
                                });
    EXPECT_EQ(readFile(path), "7;0.5;");
    const std::string device = "/dev/null";
    EXPECT_FALSE(map.saveMap(folder.path() + "/missing/table.map"));
    EXPECT_FALSE(map.saveMap(device));
    // One message for each of the two failed saves above. The child's message stayed in the
    // child's memory.
    EXPECT_EQ(bench.context().takeErrors().size(), 2u);
    // A save to the same path works after the failures, which shows that they left nothing behind
    // that blocks it.
    EXPECT_TRUE(map.saveMap(path));
    EXPECT_EQ(readFile(path), map.writeContents());
}

} // namespace
} // namespace zentor::test
