// Channel changes of a plug-in in a group with cables on both sides, and
// changes a plug-in reports before its module is ready.

#include "VSTTestPlugins.h"
#include "model/groups/TrunelGroup.h"
#include "support/LogCapture.h"
#include "support/TestModules.h"

#include <gtest/gtest.h>

namespace zentor::test
{
namespace
{

// The holder and the module open the same path, and the holder is set up first, so its settings
// are in place when init() makes the plug-in report its change. Loading must succeed in both
// cases. Mode 2 gets the answer 0 and two outputs, mode 1 the answer 1 and three.
TEST(TrunelVSTIOChange, ChangesBeforeTheModuleIsReadyAreLoggedAndOnlyTheLatencyIsTaken)
{
    const struct
    {
        int32_t ioMode;
        const char* line;
        int64_t answer;
        int32_t outputs;
    } cases[] = {
        {2, " iochanged with diff i/o called before being ready!", 0, 2},
        // The latency output is built with the channels.
        {1, "latency changed before we're ready!", 1, 3},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.ioMode);
        const std::string path = testPluginPath("IOChange");
        LoadedPlugin holder(path, true);
        holder.configure("reset", 0);
        holder.configure("ioMode", test.ioMode);
        holder.configure("ioBeforeReady", 1);
        // Has to exist before init(), since the line looked for is written during loading.
        LogCapture log;
        PluginModule loaded(path);
        ASSERT_TRUE(loaded.init());
        EXPECT_EQ(holder.value("ioAnswer"), test.answer);
        EXPECT_NE(log.text().find(test.line), std::string::npos) << log.text();
        EXPECT_EQ(loaded.module->getChannelCount(1, 0), test.outputs);
        // A change taken during loading goes straight into the channels as they are built, so no
        // channels-changed event may be waiting afterwards.
        for (const InstanceEvent& event : loaded.context.takeEvents())
            EXPECT_NE(event.kind, InstanceEventChannelsChanged);
    }
}

// A plug-in module between a source and a sink of four audio channels and
// a MIDI one.
struct CabledPlugin
{
    explicit CabledPlugin(int32_t ioMode)
        : holder(path, true), dsp(48000, 256, 512, 2, 0, false), context(&dsp)
    {
        holder.configure("reset", 0);
        holder.configure("ioMode", ioMode);
        // Answers yes to receiveVstMidiEvent, which gives the module the MIDI input that one of
        // the cables needs.
        holder.configure("canDo5", 1);
        group.init(&context, &dsp);
        module = new TrunelVST("1416852545", "TestPlugin", "Test Vendor", path);
        module->setContext(&context);
        EXPECT_TRUE(source->init(&context, &dsp));
        EXPECT_TRUE(sink->init(&context, &dsp));
        EXPECT_TRUE(module->init(&context, &dsp));
        for (Trunel* child :
             {static_cast<Trunel*>(source), static_cast<Trunel*>(sink), static_cast<Trunel*>(module)})
            EXPECT_TRUE(group.addTrunel(child));
    }
    TrunelLink link(const Trunel& from, uint32_t output, const Trunel& to, uint32_t input) const
    {
        return TrunelLink{from.getUID(), output, to.getUID(), input};
    }
    // The plug-in changes (parameter 0 up or down) and the change is applied
    // as the instance does without a patch window.
    void change(float target)
    {
        // The order counts: the parameter holds the target before the vendor call, that call must
        // answer 1, and only then is the change applied. Channel counts are worth checking only
        // after all three.
        module->setPluginParameter(0, target);
        EXPECT_EQ(module->dispatch(effVendorSpecific, 8), 1);
        module->applyIOChange();
    }

    // Members are built in the order they are declared, so path exists before holder opens it, and
    // dsp before context takes its address.
    const std::string path = testPluginPath("IOChange");
    LoadedPlugin holder;
    DSPInfo dsp;
    SyncRecordingContext context;
    TrunelGroup group;
    ThroughModule* source = new ThroughModule(4, 1);
    ThroughModule* sink = new ThroughModule(4, 0);
    TrunelVST* module = nullptr;
};

TEST(TrunelVSTIOChange, CablesFollowTheirChannelsThroughLatencyAndInputChanges)
{
    const struct
    {
        const char* name;
        int32_t ioMode;
        int32_t audioInputs;
        int32_t outputs;
    } cases[] = {
        {"latency 0 to 256", 1, 2, 3},
        {"inputs 2 to 3", 3, 3, 2},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        CabledPlugin cabled(test.ioMode);
        TrunelVST& module = *cabled.module;
        const Trunel& source = *cabled.source;
        const Trunel& sink = *cabled.sink;
        ASSERT_EQ(module.getChannelList(0).size(), 3u); // two audio inputs, one MIDI input
        // MIDI channels come after the audio ones. The source's four audio outputs are 0 to 3 and
        // its MIDI output is 4; the module's two audio inputs are 0 and 1 and its MIDI input is 2.
        const std::vector<TrunelLink> cables = {
            cabled.link(source, 0, module, 0), cabled.link(source, 1, module, 1),
            cabled.link(source, 4, module, 2), cabled.link(module, 0, sink, 0),
            cabled.link(module, 1, sink, 1)};
        for (const TrunelLink& cable : cables)
            ASSERT_TRUE(cabled.group.linkTrunels(cable, true));
        // Muted first, so that finding Process after the change shows that the change set it.
        module.setMode(ProcessingModeMute, false);

        cabled.change(1.0f);
        ASSERT_EQ(module.getChannelCount(0, 0), test.audioInputs);
        ASSERT_EQ(module.getChannelCount(1, 0), test.outputs);
        EXPECT_EQ(module.getProcessingMode(), ProcessingModeProcess);
        // The MIDI cable goes to the MIDI input wherever it now is.
        const uint32_t midiInput = uint32_t(test.audioInputs);
        EXPECT_EQ(module.getChannelList(0)[midiInput].kind, ChannelKindMIDI);
        std::vector<TrunelLink> after = cables;
        // Only this cable may move. With three audio inputs its destination goes from 2 to 3; in
        // the latency case it stays 2.
        after[2].destinationChannel = midiInput;
        // The equal count together with the lookups below shows that no cable was lost and none
        // was added.
        EXPECT_EQ(cabled.group.getLinks().size(), after.size());
        for (const TrunelLink& kept : after)
            EXPECT_TRUE(cabled.group.hasLink(kept)) << kept.sourceChannel << " " << kept.destinationChannel;
        // The added channel must start without a cable. When the inputs grow it takes index 2,
        // where the MIDI cable ended before, so a cable left at its old index would show up here.
        if (test.ioMode == 1)
        {
            EXPECT_EQ(module.getChannelList(1)[2].name, "Latency in samples");
            EXPECT_FALSE(module.isChannelConnected(1, 2));
        }
        else
            EXPECT_FALSE(module.isChannelConnected(0, 2));

        // Unchanged counts: the pins are read again, nothing is rebuilt.
        cabled.holder.clearJournal();
        // Drops the events of the change above, so that the loop below sees only what ioChanged()
        // causes.
        cabled.context.takeEvents();
        EXPECT_EQ(module.ioChanged(), 0);
        EXPECT_FALSE(journalWith(cabled.holder.journal(), "dispatch effGetOutputProperties").empty());
        for (const InstanceEvent& event : cabled.context.takeEvents())
            EXPECT_NE(event.kind, InstanceEventChannelsChanged);
    }
}

} // namespace
} // namespace zentor::test
