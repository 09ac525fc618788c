// The table remappers: entries, the events each table changes, names and
// shared label lists, and a changed table through a patch and a preset.

#include "modules/midi/remap/MIDIRemapTables.h"
#include "model/parameters/Parameter.h"
#include "modules/midi/remap/MIDIRemapBase.h"
#include "modules/midi/remap/MIDIRemapTestSupport.h"
#include "support/PatchRoundTrip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Key aftertouch for note 60 keeps its number even though the note itself moves to 72. The last
// event, at frame 70, falls in the second 64-frame block, so the mapping and the frame count must
// both carry over a block boundary. Events that share a frame keep their order.
TEST(MIDINoteRemapperMulti, MapsNoteOnAndOffOfOneNoteOnAnyChannelAndNothingElse)
{
    Remap remap("com.zentor.MIDINoteRemapperMulti");
    remap.set(60, 72);
    const std::vector<Message> in = {{0x90, 60, 100, 3}, {0x85, 60, 64, 3}, {0x9F, 60, 0, 7},
                                     {0x90, 61, 100, 7}, {0xB0, 60, 10, 9}, {0xA2, 60, 30, 9},
                                     {0xC0, 60, 0, 12},  {0xF8, 60, 0, 12}, {0x93, 60, 90, 70}};
    const std::vector<Message> out = {{0x90, 72, 100, 3}, {0x85, 72, 64, 3}, {0x9F, 72, 0, 7},
                                      {0x90, 61, 100, 7}, {0xB0, 60, 10, 9}, {0xA2, 60, 30, 9},
                                      {0xC0, 60, 0, 12},  {0xF8, 60, 0, 12}, {0x93, 72, 90, 70}};
    EXPECT_EQ(remap.play(in), out);
}

// The table is read per event, with no memory of what the note-on became: the note-on leaves as
// 72, and after the edit its note-off leaves as 64.
TEST(MIDINoteRemapperMulti, ANoteOffTakesTheEntryThatHoldsWhenItArrives)
{
    Remap remap("com.zentor.MIDINoteRemapperMulti");
    remap.set(60, 72);
    EXPECT_EQ(remap.play({{0x90, 60, 100, 5}}), (std::vector<Message>{{0x90, 72, 100, 5}}));
    remap.set(60, 64);
    EXPECT_EQ(remap.play({{0x80, 60, 0, 5}}), (std::vector<Message>{{0x80, 64, 0, 5}}));
}

// One entry changed; the events of the table's kind change data 1 alone,
// every other event passes.
struct EntryCase
{
    const char* type;
    // Parameter id, which is also the incoming value it maps: a data 1 value, or for the channel
    // table the low four bits of the status.
    int32_t entry;
    int value;
    Message in;
    Message out;
};

// Lets a failing case print its type and message instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const EntryCase& c)
{
    return out << c.type << " " << c.in;
}

class TableEntry : public ::testing::TestWithParam<EntryCase>
{
};

// Each case starts from a fresh module with one entry changed, so an event that misses that entry
// must come out as it went in. For the channel table the field that changes is the low half of the
// status, not data 1.
TEST_P(TableEntry, ChangesOneFieldOfItsKind)
{
    const EntryCase& c = GetParam();
    Remap remap(c.type);
    remap.set(c.entry, c.value);
    EXPECT_EQ(remap.play({c.in}), std::vector<Message>{c.out});
}

// Most tables get a message of their own kind and one of another kind with the same data 1, which
// must pass. In the channel table 0xF8 has low bits 8, so entry 8 set to 3 turns it into 0xF3. An
// entry of 200 written unchecked into 0x81 would spill into the kind bits; held at 15 it gives
// 0x8F.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableEntry,
    ::testing::Values(
        EntryCase{"com.zentor.MIDICCRemapperMulti", 7, 10, {0xB3, 7, 85, 1}, {0xB3, 10, 85, 1}},
        EntryCase{"com.zentor.MIDICCRemapperMulti", 7, 10, {0x93, 7, 85, 1}, {0x93, 7, 85, 1}},
        EntryCase{"com.zentor.MIDIPCRemapperMulti", 5, 9, {0xC2, 5, 0, 2}, {0xC2, 9, 0, 2}},
        EntryCase{"com.zentor.MIDIPCRemapperMulti", 5, 9, {0xD2, 5, 0, 2}, {0xD2, 5, 0, 2}},
        EntryCase{"com.zentor.MIDIAftertouchRemapperMulti", 60, 61, {0xA1, 60, 40, 3}, {0xA1, 61, 40, 3}},
        EntryCase{"com.zentor.MIDIAftertouchRemapperMulti", 60, 61, {0x91, 60, 40, 3}, {0x91, 60, 40, 3}},
        EntryCase{"com.zentor.MIDIChannelPressureRemapperMulti", 3, 7, {0xD0, 3, 0, 4}, {0xD0, 7, 0, 4}},
        EntryCase{"com.zentor.MIDIChannelPressureRemapperMulti", 3, 7, {0xDE, 3, 0, 4}, {0xDE, 7, 0, 4}},
        EntryCase{"com.zentor.MIDIChannelPressureRemapperMulti", 3, 7, {0xD0, 4, 0, 4}, {0xD0, 4, 0, 4}},
        EntryCase{"com.zentor.MIDIChannelPressureRemapperMulti", 3, 7, {0xC0, 3, 0, 4}, {0xC0, 3, 0, 4}},
        EntryCase{"com.zentor.MIDIChannelRemapperMulti", 0, 9, {0x90, 60, 100, 5}, {0x99, 60, 100, 5}},
        EntryCase{"com.zentor.MIDIChannelRemapperMulti", 0, 9, {0xE0, 1, 2, 5}, {0xE9, 1, 2, 5}},
        EntryCase{"com.zentor.MIDIChannelRemapperMulti", 0, 9, {0x91, 60, 100, 5}, {0x91, 60, 100, 5}},
        EntryCase{"com.zentor.MIDIChannelRemapperMulti", 8, 3, {0xF8, 0, 0, 6}, {0xF3, 0, 0, 6}},
        // A channel entry beyond 15 is kept at 15: the kind stays.
        EntryCase{"com.zentor.MIDIChannelRemapperMulti", 1, 200, {0x81, 60, 0, 6}, {0x8F, 60, 0, 6}}));

// Entry 8 still holds 8, so the clock comes out as it was even though it goes through the table.
// Channel index 2 is untouched for the same reason.
TEST(MIDIChannelRemapperMulti, ChannelOneMovesToTenAndATimingClockTakesEntryEight)
{
    Remap remap("com.zentor.MIDIChannelRemapperMulti");
    remap.set(0, 9);
    EXPECT_EQ(
        remap.play({{0x90, 60, 100, 0}, {0xB0, 7, 1, 1}, {0xF8, 0, 0, 2}, {0x92, 60, 100, 3}}),
        (std::vector<Message>{{0x99, 60, 100, 0}, {0xB9, 7, 1, 1}, {0xF8, 0, 0, 2}, {0x92, 60, 100, 3}}));
}

// Data bytes of 128 and more have no entry in the 128-entry tables, and channel pressure, with 16
// entries, has none from 16 up. These values must neither index past the table nor be wrapped into
// it.
TEST(MIDITableRemappers, DataBytesWithoutAnEntryPassUnchanged)
{
    for (const char* type : {"com.zentor.MIDINoteRemapperMulti", "com.zentor.MIDICCRemapperMulti",
                             "com.zentor.MIDIPCRemapperMulti", "com.zentor.MIDIAftertouchRemapperMulti",
                             "com.zentor.MIDIChannelPressureRemapperMulti"})
    {
        Remap remap(type);
        // Changes the entries all five tables have, so a wrapped index shows: 128 cut to seven
        // bits would be 0 and come out as 15. With the default table it would come out as 0.
        for (int32_t entry = 0; entry < 16; ++entry)
            remap.set(entry, 15 - entry);
        const std::vector<Message> in = {{0x90, 200, 1, 0}, {0x80, 128, 1, 0}, {0xB0, 255, 1, 1},
                                         {0xC0, 130, 0, 1}, {0xA0, 200, 9, 2}, {0xD0, 40, 0, 2},
                                         {0xD0, 16, 0, 3}};
        EXPECT_EQ(remap.play(in), in) << type;
    }
}

// One entry of one table: its own name, the text its choice list shows at the same index, and the
// name the list is shared under.
struct NamingCase
{
    const char* type;
    int32_t id;
    const char* name;
    const char* label;
    const char* cache;
    // Both the length of the choice list and the number of entries in the table.
    size_t entries;
};

std::ostream& operator<<(std::ostream& out, const NamingCase& c)
{
    return out << c.type << " " << c.id;
}

class TableNaming : public ::testing::TestWithParam<NamingCase>
{
};

// An entry is a whole number from 0 to the last index, shown as a choice. The default table
// changes nothing, as each entry holds its own id.
TEST_P(TableNaming, EntriesAreSharedChoiceLists)
{
    const NamingCase& c = GetParam();
    ModuleBench bench(48000, 64);
    Trunel& module = bench.create(c.type);
    Parameter* entry = module.getParameter(c.id);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->getName(), c.name);
    // Must hold before the list is indexed by the id.
    ASSERT_EQ(entry->getChoices().size(), c.entries);
    EXPECT_EQ(entry->getChoices()[size_t(c.id)], c.label);
    EXPECT_EQ(entry->getGuiType(), GuiType::Choice);
    EXPECT_EQ(entry->getKind(), ParameterKind::Number);
    EXPECT_EQ(entry->getMin(), 0.0);
    EXPECT_EQ(entry->getMax(), double(c.entries - 1));
    EXPECT_EQ(entry->getStep(), 1.0);
    EXPECT_EQ(entry->getDecimals(), 0);
    double value = -1.0;
    entry->getValue(value);
    EXPECT_EQ(value, double(c.id)) << "entry i holds i";
    std::string attribute;
    EXPECT_TRUE(entry->getAttribute("useCachedChoice", attribute));
    EXPECT_EQ(attribute, "1");
    EXPECT_TRUE(entry->getAttribute("cachedChoiceName", attribute));
    EXPECT_EQ(attribute, c.cache);
    // Every entry offers the one list.
    EXPECT_EQ(module.getParameter(0)->getChoices(), entry->getChoices());
    // The ids end with the table: the first one past the last entry has no parameter.
    EXPECT_FALSE(module.getParameter(int32_t(c.entries)));
}

// Name and label are given apart because they can differ. A controller's label adds its
// description, and the program change name pads its number one place wider than the label. The
// channel texts count from 1, so entry 3 reads "Channel Pressure: 4".
INSTANTIATE_TEST_SUITE_P(
    Cases, TableNaming,
    ::testing::Values(
        NamingCase{"com.zentor.MIDINoteRemapperMulti", 60, "C5 Note: 60", "C5 Note: 60", "MIDINotes", 128},
        NamingCase{"com.zentor.MIDINoteRemapperMulti", 127, "G10 Note:127", "G10 Note:127", "MIDINotes", 128},
        NamingCase{"com.zentor.MIDICCRemapperMulti", 7, " CC#  7", " CC#  7 : Channel Volume", "MIDICCs",
                   128},
        NamingCase{"com.zentor.MIDIPCRemapperMulti", 7, " Program Change #   7", " Program Change #  7",
                   "MIDIPCs", 128},
        NamingCase{"com.zentor.MIDIAftertouchRemapperMulti", 61, "C#5 Aftertouch:  61", "C#5 Aftertouch:  61",
                   "MIDIAftertouchs", 128},
        NamingCase{"com.zentor.MIDIChannelPressureRemapperMulti", 3, "Channel Pressure: 4",
                   "Channel Pressure: 4", "MIDIChannelPressures", 16},
        NamingCase{"com.zentor.MIDIChannelRemapperMulti", 15, "Channel:16", "Channel:16", "MIDIChannels", 16},
        NamingCase{"com.zentor.MIDIChannelRemapperMulti", 0, "Channel: 1", "Channel: 1", "MIDIChannels",
                   16}));

// Comparing addresses, not contents, shows that a second call returns the same list instead of
// building an equal one.
TEST(MIDITableRemappers, EachLabelListIsBuiltOnceUnderItsName)
{
    const std::vector<std::string>& controllers = remapLabels(RemapLabels::Controllers);
    EXPECT_EQ(&remapLabels(RemapLabels::Controllers), &controllers);
    EXPECT_EQ(controllers.size(), 128u);
    EXPECT_EQ(std::string(remapLabelsName(RemapLabels::Controllers)), "MIDICCs");
    EXPECT_EQ(std::string(remapLabelsName(RemapLabels::Values)), "0127");
    EXPECT_EQ(remapLabels(RemapLabels::Values)[5], "  5");
}

// Covers two ways a table is restored: into a new module when the patch is reopened, and into the
// same module when a preset is recalled. Both checks read tableEntry, so the table itself must
// follow and not only the parameters.
TEST(MIDITableRemappers, AChangedTableSurvivesAReopenedPatchAndAPresetRecall)
{
    PatchRoundTrip patch;
    auto* made = new MIDINoteRemapperMulti();
    // This module is made with new rather than by its identifier, so the identifier is set by
    // hand.
    made->setTypeId("com.zentor.MIDINoteRemapperMulti");
    auto& remapper = dynamic_cast<MIDINoteRemapperMulti&>(patch.add(made));
    // Stores the value and then announces it; an edit here consists of both steps, in this order.
    auto set = [&remapper](int32_t id, int value)
    {
        Parameter* entry = remapper.getParameter(id);
        remapper.setParameterInt(entry, value);
        remapper.fireParameterUpdate(entry, true);
    };
    set(60, 72);
    set(0, 127);
    // The cast gives null if the reopened module is of another type, and the next check stops the
    // test before it is used.
    auto* copy = dynamic_cast<MIDINoteRemapperMulti*>(patch.reopen());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->tableEntry(60), 72);
    EXPECT_EQ(copy->tableEntry(0), 127);
    // An entry that was not edited still holds its own number.
    EXPECT_EQ(copy->tableEntry(61), 61);

    // Both presets are added while entry 60 is 72. The edit to 50 is made with preset 1 selected,
    // so it belongs to that preset alone: recalling 0 brings back 72, and recalling 1 brings back
    // 50.
    ASSERT_EQ(remapper.addPreset(false, false), 1);
    ASSERT_EQ(remapper.addPreset(false, false), 2);
    remapper.setPreset(1);
    set(60, 50);
    EXPECT_EQ(remapper.tableEntry(60), 50);
    remapper.setPreset(0);
    EXPECT_EQ(remapper.tableEntry(60), 72);
    remapper.setPreset(1);
    EXPECT_EQ(remapper.tableEntry(60), 50);
}

} // namespace
} // namespace zentor::test
