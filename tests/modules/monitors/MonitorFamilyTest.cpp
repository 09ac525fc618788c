// The monitor family: its registry rows, what each type declares, and the
// clocked forms' place on exactly one post-block list, the instance's or a
// DSP adapter's, through settings changes.

#include "engine_records/Clock.h"
#include "engine_records/DSPInfo.h"
#include "factory/BasicTrunelsFactory.h"
#include "model/module/Trunel.h"
#include "model/module/TrunelLink.h"
#include "model/parameters/Parameter.h"
#include "modules/monitors/Monitors.h"
#include "support/BuiltinFamilyCheck.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Checks the monitor types as a group, from their registration to their ports, parameters and
// flags, and then their place on the clocks. The declaration tests create each type on a bench and
// compare it with a table row. The clock tests build context, settings and factory by hand, since
// they move one module between an instance's settings and those of adapters with a clock of their
// own. Throughout, a form without outputs must be on one post-block list, and a form with outputs
// on none.
TEST(Monitors, BoundRowsCreateTheirTypes)
{
    // The count is fixed, so adding or removing a monitor row means changing it here too.
    EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindMonitors), 24u);
    expectBuiltIntoTheProgram(bindMonitors);
}

// The complete declaration expected of one type. Port counts are exact, so a form that gains or
// loses a port fails even if it still works.
struct DeclarationCase
{
    const char* type;
    const char* typeName;
    int audioIn, audioOut, midiIn, midiOut;
    bool presets;
    int32_t editorKind;
    // Own parameters in id order, "name:linkable:saved".
    std::vector<std::string> parameters;
};

std::ostream& operator<<(std::ostream& out, const DeclarationCase& c)
{
    return out << c.type;
}

class MonitorDeclaration : public ::testing::TestWithParam<DeclarationCase>
{
};

TEST_P(MonitorDeclaration, DeclaresItsPortsParametersAndFlags)
{
    const DeclarationCase& c = GetParam();
    ModuleBench bench(44100, 256);
    Trunel& module = bench.create(c.type);
    EXPECT_EQ(module.getTypeName(), c.typeName);
    EXPECT_EQ(module.getChannelCount(ChannelDirectionInput, ChannelKindAudio), c.audioIn);
    EXPECT_EQ(module.getChannelCount(ChannelDirectionOutput, ChannelKindAudio), c.audioOut);
    EXPECT_EQ(module.getChannelCount(ChannelDirectionInput, ChannelKindMIDI), c.midiIn);
    EXPECT_EQ(module.getChannelCount(ChannelDirectionOutput, ChannelKindMIDI), c.midiOut);
    // This holds for every row, so it needs no column in the table.
    EXPECT_FALSE(module.hasFlags(TrunelFlags::RandomizeMutate));
    EXPECT_EQ(module.hasFlags(TrunelFlags::Presets), c.presets);
    EXPECT_EQ(module.getGUIType(), c.editorKind);
    std::vector<std::string> parameters;
    // The walk stops at the first id without a parameter, so a type's own ids must run from 0
    // without a gap. Each entry joins name, exposed and saved: "Freeze:linkable:" is exposed but
    // not saved, "User-friendly display::saved" the reverse, and a plain "::" neither.
    for (int32_t id = 0; Parameter* parameter = module.getParameter(id); ++id)
        parameters.push_back(parameter->getName() + (parameter->isExposed() ? ":linkable" : ":") +
                             (parameter->isSaved() ? ":saved" : ":"));
    // Comparing whole vectors also fixes the order, and with it the ids.
    EXPECT_EQ(parameters, c.parameters);
}

// Shared by both forms of the statistics, which differ in their outputs but not in their
// parameters; none is exposed or saved.
const std::vector<std::string> kAudioStats = {
    "First sample::", "Last sample::", "Minimum sample::", "Maximum sample::", "Average sample::"};

// The input and output counts show how the forms are laid out. BasicWaveViewer_2 has four inputs
// for two outputs, because the gate and the clear trigger come on top of its two sample channels,
// while WaveViewer_4 has four of each. The statistics' passthrough form has one audio output for
// the signal and five for its values.
INSTANTIATE_TEST_SUITE_P(
    Types, MonitorDeclaration,
    ::testing::Values(
        DeclarationCase{"com.zentor.AudioMonitor",
                        "Audio Monitor",
                        1,
                        0,
                        0,
                        0,
                        false,
                        EditorKindContainer,
                        {"Freeze:linkable:", "Audio Activity::", "Reset min/max:linkable:"}},
        DeclarationCase{"com.zentor.AudioStats", "Audio Stats", 1, 0, 0, 0, false, EditorKindContainer,
                        kAudioStats},
        DeclarationCase{"com.zentor.AudioStats.passthrough", "Audio Stats", 1, 6, 0, 0, false,
                        EditorKindContainer, kAudioStats},
        DeclarationCase{
            "com.zentor.AudioValueDisplay", "Audio Value Display", 1, 1, 0, 0, false, EditorKindNone, {}},
        DeclarationCase{"com.zentor.AudioValueDisplay.Terminal",
                        "Audio Value Display",
                        1,
                        0,
                        0,
                        0,
                        false,
                        EditorKindNone,
                        {}},
        DeclarationCase{
            "com.zentor.AudioLevelMeter", "Level Meter", 2, 2, 0, 0, false, EditorKindContainer, {}},
        DeclarationCase{"com.zentor.WaveViewer_4",
                        "WaveViewer",
                        4,
                        4,
                        0,
                        0,
                        true,
                        EditorKindContainer,
                        {"Size in ms:linkable:saved"}},
        DeclarationCase{"com.zentor.BasicWaveViewer_2",
                        "WaveViewer",
                        4,
                        2,
                        0,
                        0,
                        true,
                        EditorKindContainer,
                        {"Size in ms:linkable:saved"}},
        DeclarationCase{"com.zentor.MIDIMonitor",
                        "MIDI Monitor",
                        0,
                        0,
                        1,
                        0,
                        false,
                        EditorKindContainer,
                        {"Freeze:linkable:", "MIDI Activity::", "Clear Buffer:linkable:"}},
        DeclarationCase{"com.zentor.MIDIMonitor2.Passthrough",
                        "MIDI Monitor 2",
                        0,
                        0,
                        1,
                        1,
                        false,
                        EditorKindContainer,
                        {"Freeze:linkable:", "MIDI Activity::", "Clear Buffer:linkable:"}},
        DeclarationCase{"com.zentor.MIDI.ValueDisplay.Terminal",
                        "MIDI Value Display",
                        0,
                        0,
                        1,
                        0,
                        false,
                        EditorKindContainer,
                        {"User-friendly display::saved"}}));

TEST(Monitors, NameTheirOwnPorts)
{
    ModuleBench bench(44100, 256);
    EXPECT_EQ(channelNames(bench.create("com.zentor.AudioStats.passthrough"), ChannelDirectionOutput),
              (std::vector<std::string>{"Passthrough Audio", "First sample of buffer",
                                        "Last sample of buffer", "Minimum sample of buffer",
                                        "Maximum sample of buffer", "Average sample of buffer"}));
    EXPECT_EQ(channelNames(bench.create("com.zentor.BasicWaveViewer_1"), ChannelDirectionInput),
              (std::vector<std::string>{"Sample Input Channel 1", "Capture Gate", "Clear Contents Trigger"}));
    Trunel& monitor2 = bench.create("com.zentor.MIDIMonitor2");
    Parameter* activity = monitor2.getParameter(1);
    ASSERT_NE(activity, nullptr);
    EXPECT_EQ(activity->getTextValue(), "nothing");
    // The text is for display, so its parameter must be there but disabled.
    EXPECT_FALSE(activity->isEnabled());
    Trunel& display = bench.create("com.zentor.MIDI.ValueDisplay");
    EXPECT_FALSE(display.getParameter(BuiltinParameter::Mode)->isExposed());
    EXPECT_FALSE(display.getParameter(BuiltinParameter::OpenUI)->isExposed());
    // The list starts with an entry so that the call is seen to empty it, and not merely to add
    // nothing.
    std::vector<std::string> methods{"left over"};
    display.getOSCMethods(methods);
    EXPECT_TRUE(methods.empty());
}

// One audio and one MIDI output that stay silent.
class SilentSource : public Trunel
{
public:
    // One output of each kind lets the same source feed both the audio and the MIDI monitors.
    SilentSource()
    {
        setChannelCount(ChannelDirectionOutput, ChannelKindAudio, 1);
        setChannelCount(ChannelDirectionOutput, ChannelKindMIDI, 1);
    }
    void process() override {}
};

// Joins a matching output of the source to the module's first input. The kind is read from the
// module, so the helper works for audio and MIDI forms alike. Both ends are told of the connection
// before the link itself is added to the module.
void linkFirstInput(SilentSource& source, Trunel& module)
{
    const int32_t kind = module.getChannelList(ChannelDirectionInput)[0].kind;
    const int32_t output = source.findChannelOfKind(kind, 0, false, 0);
    source.channelConnectionOperation(ChannelDirectionOutput, output, 0);
    module.channelConnectionOperation(ChannelDirectionInput, 0, 0);
    module.addInputLink(&source, TrunelLink{source.getUID(), uint32_t(output), module.getUID(), 0});
}

class ClockedMonitor : public ::testing::TestWithParam<const char*>
{
};

// Follows one module from its start on an adapter's clock through several changes of settings to
// its end. Being on no list would leave it without ticks, and being on two would tick it twice.
TEST_P(ClockedMonitor, TicksOnTheAdaptersClockAndStaysOnExactlyOneList)
{
    // The settings are declared before the module and so outlive it, which lets it leave their
    // clocks when it is destroyed.
    DSPInfo instanceSettings(48000, 256, 512, 2, 0, false);
    DSPInfo adapted(96000, 32, 512, 2, 0, true);
    // The second adapter differs in rate and block size and has its own clock, so a registration
    // left on the first one can be told apart.
    DSPInfo adaptedAgain(24000, 16, 512, 2, 0, true);
    BenchContext context(&instanceSettings);
    BasicTrunelsFactory factory;
    std::vector<TrunelDescription> descriptions;
    factory.getDescriptions(descriptions);
    SilentSource source;
    ASSERT_TRUE(source.init(&context, &adapted));
    std::unique_ptr<Trunel> module(factory.createTrunel(&context, GetParam()));
    ASSERT_NE(module, nullptr);
    // Given the adapter's settings, the module must join that adapter's clock and not the
    // context's list.
    ASSERT_TRUE(module->init(&context, &adapted));
    linkFirstInput(source, *module);
    EXPECT_EQ(adapted.ownClock->postClockListenerCount(), 1u);
    EXPECT_TRUE(context.postClockListeners.empty());
    // 320 is ten cycles of the adapter's 32 frames. The module must take over this stamp, not one
    // of the instance.
    adapted.ownClock->firePostClock(320);
    EXPECT_EQ(module->getLastStamp(), CycleStamp(320))
        << "the tick gathered the inputs of the adapter's cycle";

    // Settings to switch to, and the size each of the three lists must then have.
    struct Step
    {
        DSPInfo* settings;
        size_t onInstance, onAdapted, onAdaptedAgain;
    };
    // In each row the three counts add up to one. The repeated first row checks that setting the
    // same settings again adds no second entry; the others go from instance to adapter, adapter to
    // adapter and back again.
    const Step steps[] = {{&instanceSettings, 1, 0, 0}, {&instanceSettings, 1, 0, 0},
                          {&adaptedAgain, 0, 0, 1},     {&adapted, 0, 1, 0},
                          {&instanceSettings, 1, 0, 0}, {&adapted, 0, 1, 0}};
    for (const Step& step : steps)
    {
        // The notice before the change comes first, while the module still has its old settings.
        module->preDSPInfoChanged();
        ASSERT_TRUE(module->resetDSPInfo(step.settings));
        EXPECT_EQ(context.postClockListeners.size(), step.onInstance);
        EXPECT_EQ(adapted.ownClock->postClockListenerCount(), step.onAdapted);
        EXPECT_EQ(adaptedAgain.ownClock->postClockListenerCount(), step.onAdaptedAgain);
    }
    // Destroying the module must take it off every list, as an entry left behind would point to
    // freed memory at the next tick.
    module.reset();
    EXPECT_TRUE(context.postClockListeners.empty());
    EXPECT_TRUE(context.idleListeners.empty());
    EXPECT_TRUE(context.guiIdleListeners.empty());
    EXPECT_EQ(adapted.ownClock->postClockListenerCount(), 0u);
}

// These six forms have no outputs, the condition for being ticked by a clock.
INSTANTIATE_TEST_SUITE_P(TerminalForms, ClockedMonitor,
                         ::testing::Values("com.zentor.AudioMonitor", "com.zentor.AudioStats",
                                           "com.zentor.AudioValueDisplay.Terminal", "com.zentor.MIDIMonitor",
                                           "com.zentor.MIDIMonitor2",
                                           "com.zentor.MIDI.ValueDisplay.Terminal"));

TEST(Monitors, FormsWithOutputsStayOffEveryClock)
{
    // The counterparts with an output, checked against both the list before a block and the one
    // after it.
    for (const char* type : {"com.zentor.AudioStats.passthrough", "com.zentor.AudioValueDisplay",
                             "com.zentor.MIDIMonitor.Passthrough", "com.zentor.MIDI.ValueDisplay"})
    {
        // A new bench for each type keeps the lists free of entries from the type before.
        ModuleBench bench(44100, 256);
        bench.create(type);
        EXPECT_TRUE(bench.context().postClockListeners.empty()) << type;
        EXPECT_TRUE(bench.context().preClockListeners.empty()) << type;
    }
}

} // namespace
} // namespace zentor::test
