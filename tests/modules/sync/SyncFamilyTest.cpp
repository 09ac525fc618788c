// The sync family: its registry rows, what each type declares, and a patch
// with a transport and a MIDI clock follower reopening alike.

#include "model/parameters/Parameter.h"
#include "model/sync/SyncSourceManager.h"
#include "modules/sync/MIDIToSync.h"
#include "modules/sync/Sync.h"
#include "modules/sync/SyncCreator.h"
#include "modules/sync/SyncExtractor.h"
#include "modules/sync/SyncToDINSync.h"
#include "modules/sync/SyncToMIDI.h"
#include "modules/sync/SyncTransport.h"
#include "support/BuiltinFamilyCheck.h"
#include "support/ModuleBench.h"
#include "support/PassTimeProbe.h"
#include "support/PatchRoundTrip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

TEST(SyncModules, BoundRowsCreateTheirTypes)
{
    EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindSyncModules), 6u);
    expectBuiltIntoTheProgram(bindSyncModules);
}

TEST(SyncModules, DeclareTheirNamesFlagsChannelsAndParameters)
{
    struct
    {
        const char* type;
        const char* name;
        uint32_t flagsSet;
        uint32_t flagsCleared;
        size_t inputs;
        size_t outputs;
        std::vector<std::string> parameters;
    } cases[] = {
        {"com.zentor.SyncTransport",
         "Sync Transport",
         TrunelFlags::SyncSource,
         TrunelFlags::ProcessingMode | TrunelFlags::RandomizeMutate | TrunelFlags::Presets,
         0,
         0,
         {"Play", "Pause", "Home", "Rewind", "FF", "End", "BPM", "Time signature numerator",
          "Time signature denominator", "Loop Mode", "InPPQ", "OutPPQ"}},
        {"com.zentor.MIDIToSync",
         "MIDI Clock To Sync",
         TrunelFlags::SyncSource,
         0,
         1,
         0,
         {"Override tempo", "Tempo", "Time signature numerator", "Time signature denominator",
          "Hard Clock Resynch", "Use last n values", "Round tempo"}},
        {"com.zentor.SyncToMIDI",
         "Sync To MIDI Clock",
         TrunelFlags::FollowsSync,
         0,
         0,
         1,
         {"Stop and Start on Song Position"}},
        {"com.zentor.SyncToDINSync",
         "Sync To DINSync",
         TrunelFlags::FollowsSync,
         0,
         0,
         2,
         {"Pulse At", "Calculated Maximum Pulse Length", "Override Pulse Length", "User-set Pulse Length"}},
        {"com.zentor.SyncCreator",
         "Sync Creator",
         TrunelFlags::SyncSource,
         0,
         7,
         0,
         {"Time signature numerator", "Time signature denominator"}},
        {"com.zentor.SyncExtractor",
         "Sync Extractor",
         TrunelFlags::FollowsSync,
         TrunelFlags::RandomizeMutate | TrunelFlags::Presets,
         0,
         12,
         {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        ModuleBench bench(48000, 512);
        Trunel& module = bench.create(c.type);
        EXPECT_EQ(module.getName(), c.name);
        EXPECT_TRUE(module.hasFlags(c.flagsSet));
        for (uint32_t bit = 1; bit < 0x100; bit <<= 1)
            if (c.flagsCleared & bit)
            {
                EXPECT_FALSE(module.hasFlags(bit)) << bit;
            }
        EXPECT_EQ(module.getChannelList(ChannelDirectionInput).size(), c.inputs);
        EXPECT_EQ(module.getChannelList(ChannelDirectionOutput).size(), c.outputs);
        for (size_t id = 0; id < c.parameters.size(); ++id)
        {
            Parameter* parameter = module.getParameter(int32_t(id));
            ASSERT_NE(parameter, nullptr) << id;
            EXPECT_EQ(parameter->getName(), c.parameters[id]);
        }
        EXPECT_EQ(module.getParameter(int32_t(c.parameters.size())), nullptr);
    }

    ModuleBench bench(48000, 512);
    Trunel& din = bench.create("com.zentor.SyncToDINSync");
    EXPECT_EQ(channelNames(din, ChannelDirectionOutput),
              (std::vector<std::string>{"Pulse for beat", "Playing gate"}));
    Trunel& creator = bench.create("com.zentor.SyncCreator");
    EXPECT_EQ(
        channelNames(creator, ChannelDirectionInput),
        (std::vector<std::string>{"Playing Gate", "Tempo in BPM", "Reset to 0 at trigger", "Offset in PPQ",
                                  "Looping Gate", "Cycle Start Pos in PPQ", "Cycle End Pos in PPQ"}));
    Trunel& extractor = bench.create("com.zentor.SyncExtractor");
    EXPECT_EQ(extractor.getGUIType(), EditorKindNone);
    const std::vector<std::string> outputs = channelNames(extractor, ChannelDirectionOutput);
    ASSERT_EQ(outputs.size(), 12u);
    EXPECT_EQ(outputs[4], "Samples per ppq");
    EXPECT_EQ(outputs[7], "Trigger on bar Start");
    EXPECT_EQ(outputs[11], "Sample Pos");
}

void set(Trunel& module, int32_t id, double value)
{
    Parameter* parameter = module.getParameter(id);
    ASSERT_NE(parameter, nullptr) << id;
    module.setParameterDouble(parameter, value);
    module.fireParameterUpdate(parameter, true);
}

double valueOf(const Trunel& module, int32_t id)
{
    double value = -1.0;
    module.getParameter(id)->getValue(value);
    return value;
}

TEST(SyncModules, ATransportReopensAlikeWithoutItsPlayState)
{
    PatchRoundTrip patch;
    auto* made = new SyncTransport();
    made->setTypeId("com.zentor.SyncTransport");
    auto& transport = dynamic_cast<SyncTransport&>(patch.add(made));
    set(transport, SyncTransport::ParameterBPM, 137.0);
    set(transport, SyncTransport::ParameterNumerator, 2.0);
    set(transport, SyncTransport::ParameterLoopMode, 1.0);
    set(transport, SyncTransport::ParameterOutPPQ, 16.0);
    set(transport, SyncTransport::ParameterInPPQ, 4.0);
    set(transport, SyncTransport::ParameterPlay, 1.0);
    auto* copy = dynamic_cast<SyncTransport*>(patch.reopen());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(valueOf(*copy, SyncTransport::ParameterBPM), 137.0);
    EXPECT_EQ(valueOf(*copy, SyncTransport::ParameterNumerator), 2.0);
    EXPECT_EQ(valueOf(*copy, SyncTransport::ParameterLoopMode), 1.0);
    EXPECT_EQ(copy->getInPPQ(), 4.0);
    EXPECT_EQ(copy->getOutPPQ(), 16.0);
    std::string text;
    copy->getOutText(text);
    EXPECT_EQ(text, "6.02.000"); // 3/4: bar 6 starts at 15
    EXPECT_EQ(valueOf(*copy, SyncTransport::ParameterPlay), 0.0);
    EXPECT_FALSE(copy->getParameter(SyncTransport::ParameterPlay)->isSaved());
}

TEST(SyncModules, ClockInSavesItsTempoOnlyWhileOverriding)
{
    for (bool override : {true, false})
    {
        PatchRoundTrip patch;
        auto* made = new MIDIToSync();
        made->setTypeId("com.zentor.MIDIToSync");
        Trunel& module = patch.add(made);
        set(module, MIDIToSync::ParameterOverrideTempo, override ? 1.0 : 0.0);
        set(module, MIDIToSync::ParameterTempo, 100.0);
        set(module, MIDIToSync::ParameterResync, 2.0);
        Trunel* copy = patch.reopen();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(valueOf(*copy, MIDIToSync::ParameterOverrideTempo), override ? 1.0 : 0.0);
        EXPECT_EQ(valueOf(*copy, MIDIToSync::ParameterTempo), override ? 100.0 : 120.0) << override;
        EXPECT_EQ(valueOf(*copy, MIDIToSync::ParameterResync), 2.0);
    }
}

TEST(SyncModules, TransportsStampTheirRecordWithThePassTime)
{
    for (const char* type : {"com.zentor.SyncCreator", "com.zentor.SyncTransport"})
    {
        SCOPED_TRACE(type);
        ModuleBench bench(48000, 512);
        auto* source = dynamic_cast<SyncSource*>(&bench.create(type));
        ASSERT_NE(source, nullptr);
        PassTimeProbe probe;
        bench.context().syncSources.addSource(&probe);
        bench.runCycles(2);
        EXPECT_EQ(source->getTimePosition().nanoSeconds, probe.seconds * 1e9);
        bench.context().syncSources.removeSource(&probe);
    }
}

} // namespace
} // namespace zentor::test
