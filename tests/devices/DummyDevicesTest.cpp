// The dummy device modules: their registry rows and shapes, the plain
// pass-through and the terminals that make their sources run every block.

#include "devices/DummyDevices.h"
#include "engine/InstanceFixture.h"
#include "engine_records/Clock.h"
#include "engine_records/DSPInfo.h"
#include "factory/BasicTrunelsFactory.h"
#include "support/BuiltinFamilyCheck.h"
#include "support/RecordingContext.h"
#include "support/TestModules.h"

#include <algorithm>

namespace zentor::test
{
namespace
{

// The whole set of bound rows is pinned by one number, so binding one more row or dropping one
// makes this test fail until the 14 is changed with it.
TEST(DummyDeviceModules, BoundRowsCreateTheirTypes)
{
    EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindDummyDeviceModules), 14u);
    expectBuiltIntoTheProgram(bindDummyDeviceModules);
}

TEST(DummyDeviceModules, ShapesIdentifiersAndFlags)
{
    struct Case
    {
        const char* identifier;
        const char* typeName;
        int audioInputs, audioOutputs, midiInputs, midiOutputs;
        uint32_t flags;
    };
    // The audio rows expect 204 and the MIDI rows 76. The number also drives the OneSampleBlock
    // check in the loop, which is expected exactly where the row says 204, so changing an audio
    // row's flags turns that expectation round as well.
    const Case cases[] = {
        {"com.zentor.Dummy", "Audio Dummy", 2, 2, 0, 0, 204},
        {"com.zentor.Dummy_8", "Audio Dummy", 8, 8, 0, 0, 204},
        {"com.zentor.DummyTerminal", "Audio Dummy", 2, 0, 0, 0, 204},
        {"com.zentor.DummyTerminal_16", "Audio Dummy", 16, 0, 0, 0, 204},
        {"com.zentor.MIDIDummy", "MIDI Dummy", 0, 0, 1, 1, 76},
        {"com.zentor.MIDIDummyTerminal", "MIDI Dummy", 0, 0, 1, 0, 76},
    };
    BasicTrunelsFactory factory;
    std::vector<TrunelDescription> listed;
    factory.getDescriptions(listed);
    RecordingContext context;
    for (const Case& row : cases)
    {
        std::unique_ptr<Trunel> module(factory.createTrunel(&context, row.identifier));
        SCOPED_TRACE(row.identifier);
        // Stops the test at the first identifier the factory does not know, since every check
        // after it goes through the pointer. The trace set just before names the row.
        ASSERT_TRUE(module);
        EXPECT_EQ(module->getTypeId(), row.identifier);
        EXPECT_EQ(module->getTypeName(), row.typeName);
        EXPECT_EQ(module->getChannelCount(ChannelDirectionInput, ChannelKindAudio), row.audioInputs);
        EXPECT_EQ(module->getChannelCount(ChannelDirectionOutput, ChannelKindAudio), row.audioOutputs);
        EXPECT_EQ(module->getChannelCount(ChannelDirectionInput, ChannelKindMIDI), row.midiInputs);
        EXPECT_EQ(module->getChannelCount(ChannelDirectionOutput, ChannelKindMIDI), row.midiOutputs);
        EXPECT_TRUE(module->hasFlags(row.flags));
        EXPECT_FALSE(module->hasFlags(TrunelFlags::Presets));
        EXPECT_FALSE(module->hasFlags(TrunelFlags::RandomizeMutate));
        EXPECT_EQ(module->hasFlags(TrunelFlags::OneSampleBlock), row.flags == 204);
        EXPECT_EQ(module->getGUIType(), EditorKindNone);
    }

    // A count no row names keeps the shape.
    AudioDummy three(3);
    // Three channels come straight from the constructor, without the factory. Leaving out the
    // second argument makes a plain dummy, so the outputs follow the inputs.
    EXPECT_EQ(three.getChannelCount(ChannelDirectionInput, ChannelKindAudio), 3);
    EXPECT_EQ(three.getChannelCount(ChannelDirectionOutput, ChannelKindAudio), 3);
}

// Every test here runs on an instance made with 44100 and 256. The literal 256 in buffer fills,
// loops and clock times is that block length, so the two must be changed together.
class DummyDevices : public InstanceTest
{
protected:
    DummyDevices() { make(44100, 256); }

    // Builds a module and initialises it on the fixture's instance and settings. A failed init is
    // recorded with EXPECT because ASSERT cannot return from a function that yields a value, so
    // the module is handed back even then.
    template <class Module, class... Arguments> std::unique_ptr<Module> made(Arguments&&... arguments)
    {
        auto module = std::make_unique<Module>(std::forward<Arguments>(arguments)...);
        EXPECT_TRUE(module->init(instance.get(), instance->getDSPInfo()));
        return module;
    }
};

TEST_F(DummyDevices, APlainDummyPassesEachLinkedInputToItsOutputInTheSameBlock)
{
    auto dummy = made<AudioDummy>(8);
    auto source = made<ConstantModule>(0.5f);
    // Input 3 rather than 0, so a dummy that copied to the wrong channel would not pass.
    linkModules(*source, 0, *dummy, 3);
    const float* out = pullAudio(*dummy, 3, 0);
    ASSERT_NE(out, nullptr);
    for (uint32_t i = 0; i < 256; ++i)
        ASSERT_EQ(out[i], 0.5f);
    // One pull of the dummy ran the source exactly once, within the same block.
    EXPECT_EQ(source->processCount(), 1);
    unlinkModules(*source, 0, *dummy, 3);
}

TEST_F(DummyDevices, TwoChannelsAreAlwaysCopiedOtherCountsOnlyWhereLinked)
{
    // Input 0 linked, output 1 holding an old block: the two-channel dummy
    // plays its silent input 1, the eight-channel one leaves output 1 alone.
    struct Case
    {
        int channels;
        float expected;
    };
    const Case cases[] = {{2, 0.0f}, {8, 7.0f}};
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.channels);
        // The two-channel case uses the default constructor, so the default count is covered too.
        auto dummy = row.channels == 2 ? made<AudioDummy>() : made<AudioDummy>(row.channels);
        auto source = made<ConstantModule>(0.5f);
        linkModules(*source, 0, *dummy, 0);
        // 7 differs from both silence and the source's 0.5, so it shows whether the dummy wrote to
        // output 1 at all. With two channels it becomes 0, with eight it stays 7.
        std::fill_n(dummy->getSampleOut(1), 256, 7.0f);
        EXPECT_EQ(pullAudio(*dummy, 0, 0)[0], 0.5f);
        EXPECT_EQ(dummy->getSampleOut(1)[255], row.expected);
        unlinkModules(*source, 0, *dummy, 0);
    }
}

TEST_F(DummyDevices, APlainMIDIDummyPassesEventsOnUnchanged)
{
    MIDIEvent note;
    note.status = 0x90;
    note.data1 = 60;
    note.data2 = 100;
    // A frame other than 0 makes a lost position within the block visible.
    note.frame = 17;
    auto dummy = made<MIDIDummy>();
    auto source = made<MIDISourceModule>(std::vector<MIDIEvent>{note});
    linkModules(*source, 0, *dummy, 0);
    const MIDIEventBuffer events = pullMIDI(*dummy, 0, 0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].status, 0x90);
    EXPECT_EQ(events[0].data1, 60);
    EXPECT_EQ(events[0].data2, 100);
    EXPECT_EQ(events[0].frame, 17);
    unlinkModules(*source, 0, *dummy, 0);
}

TEST_F(DummyDevices, ATerminalRunsItsSourceEveryBlockButNotWhileMuted)
{
    //   Constant -> DummyTerminal_16 input 0; nothing else pulls the constant.
    auto terminal = made<AudioDummy>(16u, true);
    auto source = made<ConstantModule>(0.5f);
    linkModules(*source, 0, *terminal, 0);
    // Fires at 0, 256 and 512, one block apart, which gives the three runs counted below.
    for (uint64_t block = 0; block < 3; ++block)
        instance->firePostClock(block * 256);
    EXPECT_EQ(source->processCount(), 3);

    // The firing at 768 must leave the count at 3. Back in process mode, the one at 1024 takes it
    // to 4, so muting pauses the terminal without taking it off the clock for good.
    terminal->setMode(ProcessingModeMute, false);
    instance->firePostClock(3 * 256);
    EXPECT_EQ(source->processCount(), 3);
    terminal->setMode(ProcessingModeProcess, false);
    instance->firePostClock(4 * 256);
    EXPECT_EQ(source->processCount(), 4);
    unlinkModules(*source, 0, *terminal, 0);

    // Gone, it is no longer ticked.
    const size_t listeners = instance->getClock()->postClockListenerCount();
    // Counted just before and just after the reset, so the drop of one belongs to the terminal
    // alone.
    terminal.reset();
    EXPECT_EQ(instance->getClock()->postClockListenerCount(), listeners - 1);
}

TEST_F(DummyDevices, AMIDITerminalGathersOnlyWhenItsInputIsLinked)
{
    auto terminal = made<MIDIDummy>(true);
    instance->firePostClock(0);
    // The clock has fired once, yet with nothing linked the terminal has not run, so its stamp
    // still has the starting value.
    EXPECT_EQ(terminal->getLastStamp(), Trunel::kNeverRan);

    // The source has no events to give: the link alone makes the terminal gather, not the presence
    // of notes.
    auto source = made<MIDISourceModule>();
    linkModules(*source, 0, *terminal, 0);
    instance->firePostClock(256);
    EXPECT_EQ(terminal->getLastStamp(), 256u);
    EXPECT_EQ(source->processCount(), 1);
    unlinkModules(*source, 0, *terminal, 0);
}

TEST_F(DummyDevices, ATerminalUnderSettingsWithTheirOwnClockIsTickedByThatClock)
{
    DSPInfo adapter(44100, 64, 512, 4, 0, true);
    ASSERT_NE(adapter.ownClock, nullptr);
    // Taken before the terminal exists, so an unchanged count after init shows that it did not
    // register with the instance's clock.
    const size_t instanceListeners = instance->getClock()->postClockListenerCount();
    {
        // The inner scope destroys the terminal while the adapter and its clock still exist, so
        // the listener count can be read afterwards and must be back at 0.
        AudioDummy terminal(2u, true);
        ASSERT_TRUE(terminal.init(instance.get(), &adapter));
        ConstantModule source(0.25f);
        ASSERT_TRUE(source.init(instance.get(), &adapter));
        linkModules(source, 0, terminal, 0);
        EXPECT_EQ(instance->getClock()->postClockListenerCount(), instanceListeners);

        instance->firePostClock(0);
        EXPECT_EQ(source.processCount(), 0);
        adapter.ownClock->firePostClock(0);
        EXPECT_EQ(source.processCount(), 1);
        unlinkModules(source, 0, terminal, 0);
    }
    EXPECT_EQ(adapter.ownClock->postClockListenerCount(), 0u);
}

} // namespace
} // namespace zentor::test
