// Every module of the MIDI families (and the MIDI switchers) that takes MIDI
// takes a block whose input list is full without allocating: its outputs
// keep room for what a whole input list makes, its splits for the slices.

#include "factory_binder/BuiltinModuleBinder.h"
#include "factory_binder/BuiltinModuleTable.h"
#include "model/midi/MIDIEventBuffer.h"
#include "model/module/Trunel.h"
#include "modules/midi/control/MIDIControlModules.h"
#include "modules/midi/convert/MIDIConvertModules.h"
#include "modules/midi/filter/MIDIFilterModules.h"
#include "modules/midi/remap/MIDIRemapModules.h"
#include "modules/midi/transform/MIDITransformModules.h"
#include "modules/switchers/Switchers.h"
#include "support/BuiltinFamilyCheck.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

constexpr int kBlock = 64;

// The identifiers of the rows whose classes the family binds.
std::vector<std::string> familyTypes(const BindFamily& bindFamily)
{
    BuiltinModuleBinder binder;
    bindFamily(binder);
    std::vector<std::string> types;
    for (const BuiltinModuleRow& row : builtinModuleRows())
        if (binder.boundType(row.moduleClass))
            types.emplace_back(row.identifier);
    return types;
}

// A full input list in one block, in time order: rounds of 128 rising note
// ons on channel 1, each the highest so far, then their note offs from the
// highest down, so that a module that follows the highest or lowest note
// moves its selection at every event.
void feedFullBlock(ModuleBench& bench)
{
    const size_t count = Trunel::kMIDIInputRoom;
    for (size_t i = 0; i < count; ++i)
    {
        const auto step = int(i % 256);
        const bool on = step < 128;
        const auto note = uint8_t(on ? step : 255 - step);
        const auto frame = uint64_t(i * kBlock / count);
        bench.addMIDIInput(0, frame, makeMIDIEvent(on ? 0x90 : 0x80, note, on ? 100 : 0, 0));
    }
}

TEST(MIDIFamilies, AFullInputListAllocatesNothingOnAnyModuleThatTakesMIDI)
{
    const BindFamily families[] = {bindMIDIFilters,    bindMIDIRemappers,      bindMIDITransforms,
                                   bindMIDIConverters, bindMIDIControlModules, bindSwitchers};
    size_t tested = 0;
    for (const BindFamily& family : families)
        for (const std::string& type : familyTypes(family))
        {
            SCOPED_TRACE(type);
            ModuleBench bench(48000, kBlock);
            Trunel& module = bench.create(type);
            if (module.getChannelCount(ChannelDirectionInput, ChannelKindMIDI) == 0)
                continue;
            ++tested;
            feedFullBlock(bench);
            MIDIEventBuffer::takeDroppedCount();
            bench.run(2);
            const std::string counted = bench.realtimeGuard().describe();
            EXPECT_TRUE(bench.realtimeGuard().takeCounts().clean()) << counted;
            EXPECT_EQ(MIDIEventBuffer::takeDroppedCount(), 0u);
        }
    // Filters, remappers, transformers, converters and selectors at the least.
    EXPECT_GE(tested, 80u);
}

} // namespace
} // namespace zentor::test
