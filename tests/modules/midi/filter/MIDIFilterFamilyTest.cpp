// The MIDI filter family: its registry rows, what each type declares (ports,
// switch names, bounds, cached note lists, editor panels), updates that name
// no switch, and switch states and bounds kept through a saved patch and a
// preset recall.

#include "model/midi/MIDIParamsSource.h"
#include "model/parameters/Parameter.h"
#include "modules/midi/filter/MIDIFilterDynamic.h"
#include "modules/midi/filter/MIDIFilterMessageKinds.h"
#include "modules/midi/filter/MIDIFilterModules.h"
#include "modules/midi/filter/MIDIFilterRanges.h"
#include "modules/midi/filter/MIDIFilterSignals.h"
#include "modules/midi/filter/MIDIFilterSwitchTables.h"
#include "support/AskedPanel.h"
#include "support/BuiltinFamilyCheck.h"
#include "support/ModuleBench.h"
#include "support/PatchRoundTrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// The expected 17 equals the number of cases in DeclareTheirTypesPortsAndParameters below. Nothing
// in the code ties the two together, so a new filter row means raising this number and adding a
// case there by hand.
TEST(MIDIFilters, BoundRowsCreateTheirTypes)
{
    EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindMIDIFilters), 17u);
    expectBuiltIntoTheProgram(bindMIDIFilters);
}

std::string parameterName(const Trunel& module, int32_t id)
{
    const Parameter* parameter = module.getParameter(id);
    return parameter ? parameter->getName() : "<none>";
}

TEST(MIDIFilters, DeclareTheirTypesPortsAndParameters)
{
    // Shared by every case but the dynamic filter, which names its own two outputs. The lists are
    // compared as vectors, so the order of the ports counts as well as their names.
    const std::vector<std::string> filterOutputs = {"Filtered Output", "Rejected Output"};
    struct Case
    {
        const char* type;
        const char* typeName;
        std::vector<std::string> inputs;
        std::vector<std::string> outputs;
        // Parameters with ids 0 and up, and the names of a few of them.
        int32_t parameters;
        std::vector<std::pair<int32_t, std::string>> names;
    };
    // The numbers inside the names are padded to three places, hence "CC#  7", "CC# 64" and
    // "CC#127". Octaves are counted from C0 at note 0: 60 = 5 * 12 + 0 gives C5, and 127 = 10 * 12
    // + 7 gives G10.
    const std::vector<Case> cases = {
        {"com.zentor.MIDICCFilter",
         "CC Filter",
         {"MIDI Input Port 1"},
         filterOutputs,
         128,
         {{7, " CC#  7 : Channel Volume"},
          {64, " CC# 64 : Damper pedal on/off (Sustain)"},
          {127, " CC#127 : " + std::string(MIDICCSource::ccNames[127])}}},
        {"com.zentor.MIDIAftertouchFilter",
         "Aftertouch Filter",
         {"MIDI Input Port 1"},
         filterOutputs,
         128,
         {{60, "C5 Aftertouch: 60"}, {0, "C0 Aftertouch:  0"}, {127, "G10 Aftertouch:127"}}},
        {"com.zentor.MIDIPCFilter",
         "PC Filter",
         {"MIDI Input Port 1"},
         filterOutputs,
         128,
         {{0, "Program Change #  0"}, {127, "Program Change #127"}}},
        {"com.zentor.MidiNoteFilter",
         "Note Filter",
         {"MIDI Input Port 1"},
         filterOutputs,
         128,
         {{60, "C5 Note: 60"}}},
        {"com.zentor.MidiChannelFilter",
         "Channel Filter",
         {"MIDI Input Port 1"},
         filterOutputs,
         16,
         {{0, "Channel 1"}, {15, "Channel 16"}}},
        {"com.zentor.MIDIChannelPressureFilter",
         "Channel Pressure Filter",
         {"MIDI Input Port 1"},
         filterOutputs,
         16,
         {{0, "Channel Pressure 1"}, {15, "Channel Pressure 16"}}},
        {"com.zentor.MIDICCValueFilter",
         "CC Value Filter",
         {"MIDI Input Port 1"},
         filterOutputs,
         2,
         {{0, "Min Value"}, {1, "Max Value"}}},
        {"com.zentor.MIDIAftertouchPressureFilter",
         "Aftertouch Pressure Filter",
         {"MIDI Input Port 1"},
         filterOutputs,
         2,
         {}},
        {"com.zentor.MIDIChannelPressurePressureFilter",
         "Channel Pressure Pressure Filter",
         {"MIDI Input Port 1"},
         filterOutputs,
         2,
         {}},
        {"com.zentor.MIDINoteVelocityFilter",
         "Note Velocity Filter",
         {"MIDI Input Port 1"},
         filterOutputs,
         2,
         {}},
        {"com.zentor.MIDIPitchbendValueFilter",
         "Pitchbend Value Filter",
         {"MIDI Input Port 1"},
         filterOutputs,
         2,
         {}},
        {"com.zentor.MIDINoteFilterRange",
         "Note Filter (Range)",
         {"MIDI Input Port 1"},
         filterOutputs,
         2,
         {{0, "Min Note"}, {1, "Max Note"}}},
        {"com.zentor.MIDIMessageFilter",
         "Message Filter",
         {"MIDI Input Port 1"},
         filterOutputs,
         8,
         {{0, "Note On"}, {1, "Note Off"}, {7, "Misc Sysex"}}},
        {"com.zentor.MIDIMiscSysexFilter",
         "Misc Sysex Filter",
         {"MIDI Input Port 1"},
         filterOutputs,
         14,
         {{0, "MTC Quarter Frame"}, {4, "Clock"}, {9, "Reset"}, {12, "0xF9"}, {13, "0xFD"}}},
        {"com.zentor.MIDIGate", "MIDI Gate", {"Gate Signal", "MIDI Input Port 1"}, filterOutputs, 0, {}},
        {"com.zentor.MIDIComparisonFilter",
         "Comparison Filter",
         {"Value to use for comparison", "MIDI Input Port 1"},
         filterOutputs,
         2,
         {{0, "Comparison value"}, {1, "Comparison operator"}}},
        {"com.zentor.MIDINoteDynamicFilter",
         "Note Filter (Dynamic)",
         {"MIDI Input Port 1"},
         {"Filtered note", "Other notes"},
         1,
         {{0, "Filter mode"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        ModuleBench bench(48000, 64);
        Trunel& filter = bench.create(c.type);
        EXPECT_EQ(filter.getTypeName(), c.typeName);
        EXPECT_EQ(channelNames(filter, ChannelDirectionInput), c.inputs);
        EXPECT_EQ(channelNames(filter, ChannelDirectionOutput), c.outputs);
        // Ids run from 0 to the count less one, so two probes pin the count: with 16 parameters,
        // id 16 must be absent and id 15 present.
        EXPECT_EQ(filter.getParameter(c.parameters), nullptr);
        // The gate has no parameters, so its last id would be -1; for that type only the check
        // that id 0 is absent applies.
        if (c.parameters > 0)
        {
            EXPECT_NE(filter.getParameter(c.parameters - 1), nullptr);
        }
        for (const auto& [id, name] : c.names)
            EXPECT_EQ(parameterName(filter, id), name) << id;
        // The std::string makes this a comparison of text; two const char pointers would be
        // compared by address. The gate is the one type here without an editor, as it has nothing
        // to set.
        EXPECT_EQ(filter.getGUIType(),
                  std::string(c.type) == "com.zentor.MIDIGate" ? EditorKindNone : EditorKindContainer);
    }
}

// The 128-entry tables start with every switch off, while the channel, channel pressure, message
// and sysex tables start with every switch on. A fresh filter of the first group therefore has
// nothing selected until a switch is set.
TEST(MIDIFilters, SwitchesStartAsTheirKindSays)
{
    struct Case
    {
        const char* type;
        int32_t switches;
        bool on;
    };
    for (const Case& c :
         {Case{"com.zentor.MIDICCFilter", 128, false}, Case{"com.zentor.MIDIAftertouchFilter", 128, false},
          Case{"com.zentor.MIDIPCFilter", 128, false}, Case{"com.zentor.MidiNoteFilter", 128, false},
          Case{"com.zentor.MidiChannelFilter", 16, true},
          Case{"com.zentor.MIDIChannelPressureFilter", 16, true},
          Case{"com.zentor.MIDIMessageFilter", 8, true}, Case{"com.zentor.MIDIMiscSysexFilter", 14, true}})
    {
        ModuleBench bench(48000, 64);
        Trunel& filter = bench.create(c.type);
        for (int32_t k = 0; k < c.switches; ++k)
        {
            const Parameter* parameter = filter.getParameter(k);
            ASSERT_NE(parameter, nullptr) << c.type << " " << k;
            EXPECT_EQ(parameter->getKind(), ParameterKind::Bool);
            EXPECT_EQ(parameter->getGuiType(), GuiType::Checkbox);
            // Starts as the opposite of the expected state, so a getValue that leaves its argument
            // untouched fails the comparison instead of passing by luck.
            bool value = !c.on;
            parameter->getValue(value);
            EXPECT_EQ(value, c.on) << c.type << " " << k;
        }
    }
}

TEST(MIDIFilters, BoundsAreNumbersOrCachedNoteLists)
{
    // Only the first pair spells out its type: the element type of the braced list is deduced from
    // it, and the later entry is converted to it.
    for (const auto& [type, largest] : {std::pair<const char*, double>{"com.zentor.MIDICCValueFilter", 127},
                                        {"com.zentor.MIDIPitchbendValueFilter", 16383}})
    {
        ModuleBench bench(48000, 64);
        Trunel& filter = bench.create(type);
        for (int32_t id : {0, 1})
        {
            const Parameter* bound = filter.getParameter(id);
            ASSERT_NE(bound, nullptr);
            EXPECT_EQ(bound->getKind(), ParameterKind::Number);
            EXPECT_EQ(bound->getMin(), 0.0);
            EXPECT_EQ(bound->getMax(), largest);
            EXPECT_EQ(bound->getStep(), 1.0);
            EXPECT_EQ(bound->getDecimals(), 0);
        }
        // The cast is to a reference, so a type that is not a range filter throws and fails the
        // test. The bounds read here are the filter's own numbers, apart from the parameters
        // checked above, and a fresh filter must span the full range, such as 0 to 16383 for pitch
        // bend.
        auto& range = dynamic_cast<MIDIRangeFilter&>(filter);
        EXPECT_EQ(range.lowerBound(), 0);
        EXPECT_EQ(range.upperBound(), int32_t(largest));
    }
    ModuleBench bench(48000, 64);
    Trunel& notes = bench.create("com.zentor.MIDINoteFilterRange");
    for (int32_t id : {0, 1})
    {
        const Parameter* bound = notes.getParameter(id);
        ASSERT_NE(bound, nullptr);
        EXPECT_EQ(bound->getKind(), ParameterKind::Int);
        EXPECT_EQ(bound->getGuiType(), GuiType::Choice);
        // ASSERT rather than EXPECT, because the next lines index entries 60 and 127 directly. The
        // position in the list is the note number, so a stored value of 60 picks "C5 Note: 60".
        ASSERT_EQ(bound->getChoices().size(), 128u);
        EXPECT_EQ(bound->getChoices()[60], "C5 Note: 60");
        EXPECT_EQ(bound->getChoices()[127], "G10 Note:127");
        // One string serves both attribute checks. The text is compared only when getAttribute
        // reports success, so a value left over from the first call cannot stand in for a missing
        // second one.
        std::string attribute;
        EXPECT_TRUE(bound->getAttribute("useCachedChoice", attribute) && attribute == "1");
        EXPECT_TRUE(bound->getAttribute("cachedChoiceName", attribute) && attribute == "MIDINotes");
        // No entry of the list has the index -1, so a value that was never written cannot match
        // either default: 0 for the lower bound, 127 for the upper.
        int value = -1;
        bound->getValue(value);
        EXPECT_EQ(value, id == 0 ? 0 : 127);
    }
}

// The panel must be asked for with the filter itself, compared by address, and with as many points
// as the filter has switches. A count that differs from the number of parameters would leave
// switches without a point or points without a switch.
TEST(MIDIFilters, SwitchTablesOpenTheGridPanelWithTheirCount)
{
    for (const auto& [type, count] : {std::pair<const char*, int>{"com.zentor.MIDICCFilter", 128},
                                      {"com.zentor.MIDIAftertouchFilter", 128},
                                      {"com.zentor.MIDIPCFilter", 128},
                                      {"com.zentor.MidiNoteFilter", 128},
                                      {"com.zentor.MidiChannelFilter", 16},
                                      {"com.zentor.MIDIChannelPressureFilter", 16}})
    {
        ModuleBench bench(48000, 64);
        Trunel& filter = bench.create(type);
        const AskedPanel panels = panelAskedBy(filter);
        EXPECT_EQ(panels.panel, "MIDIFilterGUI") << type;
        EXPECT_EQ(panels.asked, &filter) << type;
        EXPECT_EQ(panels.points, count) << type;
    }
    ModuleBench bench(48000, 64);
    Trunel& range = bench.create("com.zentor.MIDICCValueFilter");
    EXPECT_EQ(panelAskedBy(range).panel, "") << "the range filters keep the generic panel";
}

// An update whose id is past the last switch, or negative other than -1,
// carries a parameter whose value would change an entry if it were read.
TEST(MIDIFilters, AnUpdateThatNamesNoSwitchChangesNoEntry)
{
    ModuleBench bench(48000, 64);
    auto& filter = dynamic_cast<MIDISwitchTableFilter&>(bench.create("com.zentor.MidiChannelFilter"));
    Parameter* first = filter.getParameter(0);
    // Setting the parameter does not touch the filter's table; only parameterUpdate copies the
    // value over. Parameter 0 now says off while entry 0 is still on, so any entry that wrongly
    // reads this parameter below would turn off and be seen.
    filter.setParameterBool(first, false);
    for (int32_t id : {16, 17, 127, 128, 1000, -2, -5, -9, -100})
        filter.parameterUpdate(id, first);
    for (int32_t k = 0; k < 16; ++k)
        EXPECT_TRUE(filter.isSwitchOn(k)) << k;
    // No parameter is handed over with -1, so the filter has to fetch the values itself. Entry 0
    // turns off here, which also proves that the parameter held false throughout the loop above.
    filter.parameterUpdate(-1, nullptr);
    EXPECT_FALSE(filter.isSwitchOn(0)) << "id -1 reads every switch";

    ModuleBench kinds(48000, 64);
    // The same check for the filters whose switches stand for message kinds. This one has 14, so
    // 14 is the first id past the end.
    auto& system = dynamic_cast<MIDIKindSwitchFilter&>(kinds.create("com.zentor.MIDIMiscSysexFilter"));
    Parameter* clock = system.getParameter(4);
    system.setParameterBool(clock, false);
    for (int32_t id : {14, 15, 127, -2, -3})
        system.parameterUpdate(id, clock);
    EXPECT_TRUE(system.isSwitchOn(4));
    // With the matching id the same parameter does take effect. Without this step the check before
    // it would also pass for a filter that ignores every update.
    system.parameterUpdate(4, clock);
    EXPECT_FALSE(system.isSwitchOn(4));
}

// A filter type with the parameter ids and values to give it. Values are doubles so that switches
// (0 or 1), choices and numbers fit one list. For a range filter the tests read the first two
// entries by position as its two bounds, so both must be present.
struct SavedState
{
    const char* type;
    std::vector<std::pair<int32_t, double>> settings;
};

// Builds the module directly, without a bench, so that the caller can hand it to a patch. Every
// type listed in savedStates() needs a branch here: an unknown name leaves the pointer empty, and
// the type id is set through it right after.
std::unique_ptr<Trunel> makeFilter(const std::string& type)
{
    std::unique_ptr<Trunel> made;
    if (type == "com.zentor.MIDICCFilter")
        made = std::make_unique<MIDICCFilter>();
    else if (type == "com.zentor.MidiChannelFilter")
        made = std::make_unique<MIDIChannelFilter>();
    else if (type == "com.zentor.MIDIPitchbendValueFilter")
        made = std::make_unique<MIDIPitchbendValueFilter>();
    else if (type == "com.zentor.MIDINoteFilterRange")
        made = std::make_unique<MIDINoteFilterRange>();
    else if (type == "com.zentor.MIDIMiscSysexFilter")
        made = std::make_unique<MIDIMiscSysexFilter>();
    else if (type == "com.zentor.MIDIComparisonFilter")
        made = std::make_unique<MIDIComparisonFilter>();
    else if (type == "com.zentor.MIDINoteDynamicFilter")
        made = std::make_unique<MIDINoteDynamicFilter>();
    made->setTypeId(type);
    return made;
}

// Sets each value and then announces it, in that order, because a filter copies the value into its
// own table or bounds when the update arrives. ASSERT_NE needs a function returning void, and a
// failure leaves only this function; the calling test carries on.
void apply(Trunel& module, const std::vector<std::pair<int32_t, double>>& settings)
{
    for (const auto& [id, value] : settings)
    {
        Parameter* parameter = module.getParameter(id);
        ASSERT_NE(parameter, nullptr) << id;
        module.setParameterDouble(parameter, value);
        module.fireParameterUpdate(parameter, true);
    }
}

// The -1.0 lies outside all the saved values, so a value that was never read shows up as a
// mismatch. The id must exist, as the parameter is used without a null check.
double valueOf(const Trunel& module, int32_t id)
{
    double value = -1.0;
    module.getParameter(id)->getValue(value);
    return value;
}

// The switch and range rows differ from the defaults tested above, so a setting lost on the way
// cannot pass unnoticed: CC switches start off and are set to 1, channel and sysex switches start
// on and are set to 0. The pitch bend bounds are crossed on purpose, 8192 for the minimum and 100
// for the maximum.
const std::vector<SavedState>& savedStates()
{
    static const std::vector<SavedState> states = {
        {"com.zentor.MIDICCFilter", {{7, 1}, {64, 1}, {127, 1}}},
        {"com.zentor.MidiChannelFilter", {{0, 0}, {8, 0}, {15, 0}}},
        {"com.zentor.MIDIPitchbendValueFilter", {{0, 8192}, {1, 100}}},
        {"com.zentor.MIDINoteFilterRange", {{0, 60}, {1, 72}}},
        {"com.zentor.MIDIMiscSysexFilter", {{4, 0}, {12, 0}}},
        {"com.zentor.MIDIComparisonFilter", {{0, 2}, {1, 5}}},
        {"com.zentor.MIDINoteDynamicFilter", {{0, 3}}},
    };
    return states;
}

TEST(MIDIFilters, SwitchesAndBoundsSurviveASavedPatch)
{
    for (const SavedState& state : savedStates())
    {
        SCOPED_TRACE(state.type);
        PatchRoundTrip patch;
        // release() gives up ownership, so the patch receives a raw pointer and the unique_ptr no
        // longer deletes the module.
        Trunel& filter = patch.add(makeFilter(state.type).release());
        apply(filter, state.settings);
        Trunel* copy = patch.reopen();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getTypeId(), state.type);
        for (const auto& [id, value] : state.settings)
            EXPECT_EQ(valueOf(*copy, id), value) << id;
        // Each pointer cast yields null for other types, so a block runs only for the filters it
        // concerns. The parameters keep the values as set, but the filter sorts them: 8192 and 100
        // must come back as a lower bound of 100 and an upper bound of 8192.
        if (auto* range = dynamic_cast<MIDIRangeFilter*>(copy))
        {
            EXPECT_EQ(range->lowerBound(),
                      int32_t(std::min(state.settings[0].second, state.settings[1].second)));
            EXPECT_EQ(range->upperBound(),
                      int32_t(std::max(state.settings[0].second, state.settings[1].second)));
        }
        if (auto* table = dynamic_cast<MIDISwitchTableFilter*>(copy))
        {
            for (const auto& [id, value] : state.settings)
                EXPECT_EQ(table->isSwitchOn(id), value != 0.0)
                    << "the table follows the loaded switch " << id;
        }
        // The literals belong to this type's row in savedStates(): 2 for parameter 0 is
        // ComparedChannel and 5 for parameter 1 is Different. Changing that row means changing
        // these two lines.
        if (auto* comparison = dynamic_cast<MIDIComparisonFilter*>(copy))
        {
            EXPECT_EQ(comparison->comparedNumber(), MIDIComparisonFilter::ComparedChannel);
            EXPECT_EQ(comparison->comparisonOperator(), MIDIComparisonFilter::Different);
        }
    }
}

TEST(MIDIFilters, APresetRecallSetsSwitchesAndBounds)
{
    for (const SavedState& state : savedStates())
    {
        SCOPED_TRACE(state.type);
        ModuleBench bench(48000, 64);
        Trunel& filter = bench.create(state.type);
        // Read from the fresh filter instead of written out, so the test holds whatever the
        // defaults are. They must be taken before apply() changes them.
        std::vector<double> before;
        for (const auto& setting : state.settings)
            before.push_back(valueOf(filter, setting.first));
        ASSERT_EQ(filter.addPreset(false, false), 1);
        ASSERT_EQ(filter.addPreset(false, false), 2);
        // Preset 1 is made current before the edits so that they belong to it. Preset 0, which
        // exists from the start, then still holds the original values, and going to 0 and back to
        // 1 shows that each keeps its own.
        filter.setPreset(1);
        apply(filter, state.settings);
        filter.setPreset(0);
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(valueOf(filter, state.settings[i].first), before[i]);
        filter.setPreset(1);
        for (const auto& [id, value] : state.settings)
            EXPECT_EQ(valueOf(filter, id), value) << id;
        // Checking the parameters alone is not enough: the filter works from its own table, so a
        // recall must also refresh that. For the channel filter, entries 0, 8 and 15 must be off
        // again once preset 1 returns.
        if (auto* table = dynamic_cast<MIDISwitchTableFilter*>(&filter))
        {
            for (const auto& [id, value] : state.settings)
                EXPECT_EQ(table->isSwitchOn(id), value != 0.0) << id;
        }
        if (auto* range = dynamic_cast<MIDIRangeFilter*>(&filter))
        {
            EXPECT_EQ(range->lowerBound(),
                      int32_t(std::min(state.settings[0].second, state.settings[1].second)));
        }
    }
}

} // namespace
} // namespace zentor::test
