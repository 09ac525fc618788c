// The trigger: a press on a connected and an unconnected module, the
// automatic modes (start, bar lines of a transport, load, also through the
// patch reader), what an automatic pulse sends on, the value path, and its
// pre-block listener through changes into and out of a DSP adapter.

#include "modules/triggers/Trigger.h"
#include "engine_records/Clock.h"
#include "engine_records/DSPInfo.h"
#include "foundation/Prefs.h"
#include "model/groups/TrunelGroup.h"
#include "model/parameters/Parameter.h"
#include "serialization/ParserLibrary.h"
#include "serialization/XMLSerializer.h"
#include "support/BuildPaths.h"
#include "support/BuiltinOnlyEnvironment.h"
#include "support/ModuleBench.h"
#include "support/NullContext.h"
#include "support/TempFolder.h"
#include "support/TempSettings.h"
#include "support/TestModules.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// A constant, because it is also used as a pulse position in braced lists of size_t: braces accept
// an int there only when the compiler knows its value and it fits.
constexpr int kTriggerBlock = 64;

// The positions of the samples at 1.0 and whether every other sample is 0.
std::vector<size_t> pulsesOf(const std::vector<float>& samples)
{
    // Stray values are reported with EXPECT, as ASSERT can't be used in a function that returns a
    // value.
    std::vector<size_t> at;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        if (samples[i] == 1.0f)
            at.push_back(i);
        else
            EXPECT_EQ(samples[i], 0.0f) << "sample " << i;
    }
    return at;
}

bool buttonOn(Trunel& trigger)
{
    // Starts on, so a getValue that writes nothing reads as a pressed button and fails the checks
    // for off.
    bool on = true;
    trigger.getParameter(Trigger::ParameterSendTrigger)->getValue(on);
    return on;
}

// Each block as the instance runs it: the pre-block tick, then the block.
void runPreTicked(ModuleBench& bench, int blocks)
{
    for (int b = 0; b < blocks; ++b)
    {
        // The tick comes first: it is where a press on an unconnected output is dropped, before
        // the block could play it.
        bench.tickClock(true);
        bench.run(1);
    }
}

// A switch that follows a linked parameter and counts its updates.
class LinkTarget : public TestModule
{
public:
    LinkTarget() : TestModule("LinkTarget") { addToggle(0, "Follows"); }
    void parameterUpdate(int32_t id, Parameter* parameter) override
    {
        Trunel::parameterUpdate(id, parameter);
        if (id == 0)
            updates.fetch_add(1);
    }
    bool on() const
    {
        bool value = false;
        getParameter(0)->getValue(value);
        return value;
    }
    std::atomic<int> updates{0};

protected:
    void render() override {}
};

TEST(Trigger, APressOnAConnectedTriggerFiresAtSampleZeroOfTheNextBlockAndTheButtonReturnsOff)
{
    ModuleBench bench(48000, kTriggerBlock);
    Trunel& trigger = bench.create("com.zentor.Trigger");
    trigger.channelConnectionOperation(ChannelDirectionOutput, 0, 0);
    runPreTicked(bench, 1);
    // Positions count from here on, so the block run for 0.999 holds samples 0 to 63 and the press
    // lands at 64.
    bench.clearOutputs();

    // A strict switch: 0.999 is no press.
    bench.setParameter(Trigger::ParameterSendTrigger, 0.999);
    runPreTicked(bench, 1);
    EXPECT_TRUE(pulsesOf(bench.output(0)).empty());

    bench.setParameter(Trigger::ParameterSendTrigger, 1.0);
    EXPECT_TRUE(buttonOn(trigger));
    runPreTicked(bench, 1);
    EXPECT_FALSE(buttonOn(trigger));
    // Two more blocks show that the press is spent: one left armed would add a pulse at 128 or
    // 192.
    runPreTicked(bench, 2);
    EXPECT_EQ(pulsesOf(bench.output(0)), (std::vector<size_t>{kTriggerBlock}))
        << "one pulse at the first sample of the block after the press, the next blocks all zeros";
}

TEST(Trigger, APressOnAnUnconnectedTriggerIsDroppedBeforeTheNextBlock)
{
    ModuleBench bench(48000, kTriggerBlock);
    Trunel& trigger = bench.create("com.zentor.Trigger");
    bench.setParameter(Trigger::ParameterSendTrigger, 1.0);
    runPreTicked(bench, 1);
    EXPECT_FALSE(buttonOn(trigger));
    // Connected later, the old press does not come back.
    trigger.channelConnectionOperation(ChannelDirectionOutput, 0, 0);
    runPreTicked(bench, 2);
    EXPECT_TRUE(pulsesOf(bench.output(0)).empty());
}

TEST(Trigger, OnBarLinesItFiresAtTheBarWhileAFollowedTransportPlays)
{
    // 120 bpm at 44100 Hz: 22050 samples a quarter note; the bar line of 4/4
    // at quarter note 4 comes 300 samples into the block.
    struct
    {
        const char* what;
        bool follows;
        bool playing;
        std::vector<size_t> pulses;
    } cases[] = {
        {"playing", true, true, {300}},
        {"stopped", true, false, {}},
        {"no sync source", false, true, {}},
    };
    for (const auto& c : cases)
    {
        RecordTransport transport;
        transport.record.tempo = 120.0;
        // The bar line lies 300.5 samples ahead and must be read as 300. The half sample keeps
        // rounding errors of the division away from the whole numbers, where they could move the
        // result by one.
        transport.record.ppqPos = 4.0 - 300.5 / 22050.0;
        transport.record.barStartPos = 0.0;
        transport.record.playing = c.playing ? 1 : 0;
        // Block size and sample rate must be those of the bench below, since the offset of the bar
        // is counted in samples of that block.
        transport.record.update(512, 44100.0, "Transport");
        ASSERT_EQ(transport.record.samplesToNextBar, 300);

        ModuleBench bench(44100, 512);
        Trunel& trigger = bench.create("com.zentor.Trigger");
        EXPECT_TRUE(trigger.hasFlags(TrunelFlags::FollowsSync));
        bench.setParameter(Trigger::ParameterTriggerAt, Trigger::StartOfEachMeasure);
        if (c.follows)
        {
            trigger.setSource(&transport);
            transport.addListener(&trigger);
            transport.forwardPosition(&transport.record);
        }
        runPreTicked(bench, 1);
        EXPECT_EQ(pulsesOf(bench.output(0)), c.pulses) << c.what;
        // The bench is declared after the transport and is destroyed before it; taking the trigger
        // off the list first leaves the transport no pointer to a destroyed listener.
        if (c.follows)
            transport.removeListener(&trigger);
    }
}

TEST(Trigger, AutomaticModesFireOnStartOrAfterLoadingAndSendTheButtonOnToItsLinks)
{
    struct
    {
        int mode;
        bool firesOnStart;
        bool firesAfterLoad;
    } cases[] = {
        {Trigger::ManualOnly, false, false},
        {Trigger::StartOfProcessing, true, false},
        {Trigger::StartOfEachMeasure, false, false},
        {Trigger::AtLoad, false, true},
    };
    // Eight runs, each on a new bench: every mode is started in one and loaded in the other, never
    // both, so a mode that answers the wrong event shows up. Bar lines fire in neither, as no
    // transport is attached.
    for (const auto& c : cases)
        for (bool load : {false, true})
        {
            ModuleBench bench(48000, kTriggerBlock);
            Trunel& trigger = bench.create("com.zentor.Trigger");
            trigger.channelConnectionOperation(ChannelDirectionOutput, 0, 0);
            // Declared after the bench, so it is destroyed first; the link is therefore removed at
            // the end of each run, before its parameter goes.
            LinkTarget target;
            trigger.addParameterLink(Trigger::ParameterSendTrigger, target.getParameter(0));
            bench.setParameter(Trigger::ParameterTriggerAt, c.mode);
            load ? trigger.postLoad() : bench.start();
            // The pulse belongs in the first of the three blocks; the other two would show a
            // second one.
            runPreTicked(bench, 3);
            const bool fires = load ? c.firesAfterLoad : c.firesOnStart;
            EXPECT_EQ(pulsesOf(bench.output(0)), fires ? std::vector<size_t>{0} : std::vector<size_t>{})
                << "mode " << c.mode << (load ? " after loading" : " on start");
            // The link took the pulse; the trigger's own update did not run,
            // or it would have armed a second pulse.
            EXPECT_EQ(target.on(), fires) << "mode " << c.mode;
            // One update with the target still on: the button's return to off is not sent along
            // the link.
            EXPECT_EQ(target.updates.load(), fires ? 1 : 0) << "mode " << c.mode;
            EXPECT_FALSE(buttonOn(trigger));
            trigger.removeParameterLink(Trigger::ParameterSendTrigger, target.getParameter(0));
        }
}

TEST(Trigger, TheValuePathFiresOnTheFirstValueAfterAPress)
{
    ModuleBench bench(48000, kTriggerBlock);
    Trunel& trigger = bench.create("com.zentor.Trigger");
    EXPECT_TRUE(trigger.hasFlags(TrunelFlags::OneSampleBlock));
    trigger.channelConnectionOperation(ChannelDirectionOutput, 0, 0);
    // Three silent values take positions 0 to 2, so the first value after the press is position 3.
    // The test makes no tick here; running the values has to fire the pulse and turn the button
    // off.
    bench.runValues(3);
    bench.setParameter(Trigger::ParameterSendTrigger, 1.0);
    bench.runValues(4);
    EXPECT_EQ(pulsesOf(bench.output(0)), (std::vector<size_t>{3}));
    EXPECT_FALSE(buttonOn(trigger));
}

// The built-in modules only.
TEST(TriggerPatch, AtLoadFiresOnceThePatchIsOpened)
{
    ParserLibrary library;
    TempSettings settings;
    TempFolder folder;
    BuiltinOnlyEnvironment environment;
    setFactoryEnvironment(&environment);
    Prefs::writeString("Application.baseDir_x64", TRUNEL_SOURCE_DIR);
    DSPInfo dsp(48000, kTriggerBlock, 512, 2, 0, false);
    NullContext context(&dsp);
    const std::string path = folder.path() + "/triggers.trunel";
    {
        GroupHandle root(new TrunelGroup());
        ASSERT_TRUE(root.get()->init(&context, &dsp));
        for (int mode : {Trigger::AtLoad, Trigger::ManualOnly})
        {
            auto* trigger = new Trigger();
            // Made with new and not from its type id, so the id has to be set by hand.
            trigger->setTypeId("com.zentor.Trigger");
            ASSERT_TRUE(trigger->init(&context, &dsp));
            ASSERT_TRUE(root.get()->addTrunel(trigger));
            trigger->setName(mode == Trigger::AtLoad ? "AtLoad" : "Manual");
            Parameter* choice = trigger->getParameter(Trigger::ParameterTriggerAt);
            trigger->setParameterDouble(choice, mode);
            trigger->fireParameterUpdate(choice, true);
        }
        root.get()->saveCustomColour();
        XMLSerializer writer;
        writer.setWholeDocument(true);
        ASSERT_TRUE(writer.save(root, path, &context, false));
    }
    XMLSerializer reader;
    reader.setWholeDocument(true);
    std::unique_ptr<GroupHandle> loaded = reader.load(path, &context, nullptr);
    ASSERT_TRUE(loaded && loaded->get());
    int opened = 0;
    for (const auto& [id, child] : loaded->get()->getChildren())
    {
        auto* trigger = dynamic_cast<Trigger*>(child);
        if (!trigger)
            continue;
        ++opened;
        const bool atLoad = trigger->getName() == "AtLoad";
        // Pulled directly, with neither a start nor a press, so a pulse can only come from the
        // load.
        const float* first = pullAudio(*trigger, 0, 0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first[0], atLoad ? 1.0f : 0.0f) << trigger->getName();
        // The second block begins at position kTriggerBlock; a 1 here would be a pulse fired
        // again.
        EXPECT_EQ(pullAudio(*trigger, 0, kTriggerBlock)[0], 0.0f) << trigger->getName();
    }
    // Without the count a patch read back empty would pass, as the loop would check nothing.
    EXPECT_EQ(opened, 2);
    setFactoryEnvironment(nullptr);
}

TEST(Trigger, ItsListenerStaysOnExactlyOnePreBlockListThroughDSPChanges)
{
    DSPInfo instanceSettings(48000, kTriggerBlock, 512, 2, 0, false);
    DSPInfo adapted(96000, 32, 512, 2, 0, true);
    DSPInfo adaptedAgain(24000, 16, 512, 2, 0, true);
    ASSERT_NE(adapted.ownClock, nullptr);
    BenchContext context(&instanceSettings);
    // Held by pointer so the trigger can be destroyed below while the context and the clocks still
    // exist to be counted.
    auto trigger = std::make_unique<Trigger>();
    ASSERT_TRUE(trigger->init(&context, &instanceSettings));
    EXPECT_EQ(context.preClockListeners.size(), 1u);
    EXPECT_TRUE(context.postClockListeners.empty());

    struct Step
    {
        DSPInfo* settings;
        // Listeners expected on each of the three pre-block lists; they add up to one in every
        // step.
        size_t onInstance, onAdapted, onAdaptedAgain;
    };
    // The repeated rows reset to the settings already in use, which must neither add a second
    // entry nor lose the first. One row goes from adapter to adapter without passing the instance.
    // The last row has to be the adapted one, as its clock is fired below.
    const Step steps[] = {{&adapted, 0, 1, 0},          {&adapted, 0, 1, 0},
                          {&adaptedAgain, 0, 0, 1},     {&instanceSettings, 1, 0, 0},
                          {&instanceSettings, 1, 0, 0}, {&adapted, 0, 1, 0}};
    for (const Step& step : steps)
    {
        trigger->preDSPInfoChanged();
        ASSERT_TRUE(trigger->resetDSPInfo(step.settings));
        EXPECT_EQ(context.preClockListeners.size(), step.onInstance);
        EXPECT_EQ(adapted.ownClock->preClockListenerCount(), step.onAdapted);
        EXPECT_EQ(adaptedAgain.ownClock->preClockListenerCount(), step.onAdaptedAgain);
        // Sizes can't be negative, so a sum of zero proves all three post-block lists empty.
        EXPECT_EQ(adapted.ownClock->postClockListenerCount() +
                      adaptedAgain.ownClock->postClockListenerCount() + context.postClockListeners.size(),
                  0u);
    }
    // On the adapter's clock, its tick drops a press on the unconnected output.
    Parameter* button = trigger->getParameter(Trigger::ParameterSendTrigger);
    trigger->setParameterDouble(button, 1.0);
    trigger->fireParameterUpdate(button, true);
    adapted.ownClock->firePreClock(0);
    EXPECT_FALSE(buttonOn(*trigger));

    // Destruction has to take the listener off the adapter's list too, or the clock would keep a
    // pointer to a destroyed object.
    trigger.reset();
    EXPECT_TRUE(context.preClockListeners.empty());
    EXPECT_EQ(adapted.ownClock->preClockListenerCount(), 0u);
}

} // namespace
} // namespace zentor::test
