// Group channels, connectors and processing in block and value mode.

#include "model/GroupFixture.h"
#include "support/RealtimeGuard.h"

#include "support/LogCapture.h"

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Throws from process when told to, leaving the pull path's busy flags set
// as an escaped exception does.
class ThrowingModule : public GainModule
{
public:
    bool throwNow = false;

protected:
    void render() override
    {
        if (throwNow)
        {
            RealtimeGuardExemption exempt("a fake that throws, to test the crash path");
            throw std::runtime_error("render failed");
        }
        GainModule::render();
    }
};

// Passes MIDI through one frame at a time, emptying its input after each.
class MIDIFrameThrough : public TestModule
{
public:
    MIDIFrameThrough() : TestModule("MIDIFrameThrough")
    {
        setChannelCount(ChannelDirectionInput, ChannelKindMIDI, 1);
        setChannelCount(ChannelDirectionOutput, ChannelKindMIDI, 1);
    }

protected:
    void render() override {}
    void computeValues() override
    {
        getMIDIOut(0) = getMIDIIn(0);
        getMIDIIn(0).clear();
    }
};

class FailingReset : public GainModule
{
public:
    bool resetDSPInfo(DSPInfo*) override { return false; }
};

// Two outside constants feed a group of two gains:
//
//   c0 ──> in0 ──> gain0 ──> out0
//   c1 ──> in1 ──> gain1 ──> out1
class GroupProcessing : public GroupTest
{
protected:
    void SetUp() override
    {
        group = makeGroup(2, 2);
        c0 = std::make_unique<ConstantModule>(0.5f);
        c1 = std::make_unique<ConstantModule>(-1.5f);
        for (ConstantModule* c : {c0.get(), c1.get()})
            c->init(&context, &dsp);
        linkModules(*c0, 0, *group, 0);
        linkModules(*c1, 0, *group, 1);
        gain0 = addChild<GainModule>(*group, "gain0", 2.0f);
        gain1 = addChild<GainModule>(*group, "gain1", 3.0f);
        for (auto l : {link(*group, 0, *gain0, 0), link(*gain0, 0, *group, 0), link(*group, 1, *gain1, 0),
                       link(*gain1, 0, *group, 1)})
            ASSERT_TRUE(group->linkTrunels(l, true));
    }
    void TearDown() override
    {
        unlinkModules(*c0, 0, *group, 0);
        unlinkModules(*c1, 0, *group, 1);
    }

    std::unique_ptr<TrunelGroup> group;
    std::unique_ptr<ConstantModule> c0;
    std::unique_ptr<ConstantModule> c1;
    GainModule* gain0 = nullptr;
    GainModule* gain1 = nullptr;
};

using GroupChannels = GroupTest;

TEST_F(GroupProcessing, BlockModeRunsTheInsideOncePerStamp)
{
    for (CycleStamp stamp = 1; stamp <= 3; ++stamp)
    {
        c0->value = float(stamp);
        const float* out0 = pullAudio(*group, 0, stamp);
        const float* out1 = pullAudio(*group, 1, stamp);
        for (uint32_t j = 0; j < dsp.blockSize; ++j)
        {
            ASSERT_EQ(out0[j], 2.0f * float(stamp));
            ASSERT_EQ(out1[j], -4.5f);
        }
    }
    EXPECT_EQ(gain0->processCount(), 3);
    EXPECT_EQ(gain1->processCount(), 3);
    EXPECT_FALSE(group->isGroupBusy());
    EXPECT_FALSE(group->getInputConnector()->isFresh());
}

TEST_F(GroupProcessing, ValueModeRunsOneFrameAtATime)
{
    const ChannelEntry& out0 = group->getChannelList(ChannelDirectionOutput)[0];
    const ChannelEntry& out1 = group->getChannelList(ChannelDirectionOutput)[1];
    for (CycleStamp stamp = 10; stamp < 14; ++stamp)
    {
        c0->value = float(stamp);
        float first = 0.0f;
        float second = 0.0f;
        group->pullValue(out0, stamp, &first, nullptr);
        group->pullValue(out1, stamp, &second, nullptr);
        EXPECT_EQ(first, 2.0f * float(stamp));
        EXPECT_EQ(second, -4.5f);
    }
    EXPECT_TRUE(group->getInputConnector()->isValueMode());
    EXPECT_EQ(gain0->processCount(), 0);
}

// The group is fed a block and its output connector is run frame by frame
// (as a DSP adapter runs it): frames 0 ... N-1 come out in order.
TEST_F(GroupProcessing, AFrameByFrameRunHandsOutTheBlockInOrder)
{
    std::vector<float> ramp0(dsp.blockSize), ramp1(dsp.blockSize);
    for (uint32_t j = 0; j < dsp.blockSize; ++j)
    {
        ramp0[j] = float(j);
        ramp1[j] = -float(j);
    }
    float* inputs[2] = {ramp0.data(), ramp1.data()};
    std::vector<float> result0(dsp.blockSize, 0.0f), result1(dsp.blockSize, 0.0f);
    float* outputs[2] = {result0.data(), result1.data()};

    group->preProcess();
    group->getInputConnector()->feedBlock(inputs, nullptr, nullptr, nullptr);
    const CycleStamp last = group->getOutputConnector()->pullInputValueBlock(1000, dsp.blockSize, outputs);
    EXPECT_EQ(last, 1000u + dsp.blockSize - 1);
    for (uint32_t j = 0; j < dsp.blockSize; ++j)
    {
        ASSERT_EQ(result0[j], 2.0f * float(j)) << j;
        ASSERT_EQ(result1[j], -3.0f * float(j)) << j;
    }
    // Asked again for the same first stamp it does nothing.
    EXPECT_EQ(group->getOutputConnector()->pullInputValueBlock(last, 7, outputs), 7u);
}

// A second cable from gain1 into out0: the output connector adds both in
// value mode and frame by frame; an output without a buffer is passed over.
//
//   c0 ──> in0 ──> gain0 ──> out0
//   c1 ──> in1 ──> gain1 ──┴──> out1
TEST_F(GroupProcessing, TwoCablesIntoOneGroupOutputAddUpOnEveryPull)
{
    ASSERT_TRUE(group->linkTrunels(link(*gain1, 0, *group, 0), true));
    const ChannelEntry& out0 = group->getChannelList(ChannelDirectionOutput)[0];
    for (CycleStamp stamp = 10; stamp < 13; ++stamp)
    {
        c0->value = float(stamp);
        float sum = 0.0f;
        group->pullValue(out0, stamp, &sum, nullptr);
        EXPECT_EQ(sum, 2.0f * float(stamp) - 4.5f) << stamp;
    }

    std::vector<float> ramp0(dsp.blockSize), ramp1(dsp.blockSize);
    for (uint32_t j = 0; j < dsp.blockSize; ++j)
    {
        ramp0[j] = float(j);
        ramp1[j] = 10.0f;
    }
    float* inputs[2] = {ramp0.data(), ramp1.data()};
    std::vector<float> result0(dsp.blockSize, 0.0f);
    float* outputs[2] = {result0.data(), nullptr};
    group->preProcess();
    group->getInputConnector()->feedBlock(inputs, nullptr, nullptr, nullptr);
    group->getOutputConnector()->pullInputValueBlock(1000, dsp.blockSize, outputs);
    for (uint32_t j = 0; j < dsp.blockSize; ++j)
        ASSERT_EQ(result0[j], 2.0f * float(j) + 30.0f) << j;
}

TEST_F(GroupChannels, FrameByFrameMIDIKeepsEachEventsFrame)
{
    auto group = makeGroup(0, 0, 1, 1);
    auto* through = addChild<MIDIFrameThrough>(*group, "through");
    ASSERT_TRUE(group->linkTrunels(link(*group, 0, *through, 0), true));
    ASSERT_TRUE(group->linkTrunels(link(*through, 0, *group, 0), true));

    MIDIEventBuffer events{makeMIDIEvent(0x90, 60, 100, 3), makeMIDIEvent(0x80, 60, 0, 7)};
    group->preProcess();
    group->getInputConnector()->feedBlock(nullptr, &events, nullptr, nullptr);
    group->getOutputConnector()->pullInputValueBlock(1, 16, nullptr);
    const MIDIEventBuffer& arrived = group->getOutputConnector()->getMIDIIn(0);
    ASSERT_EQ(arrived.size(), 2u);
    EXPECT_EQ(arrived[0].status, 0x90);
    EXPECT_EQ(arrived[0].frame, 3);
    EXPECT_EQ(arrived[1].frame, 7);
}

// A sink inside is pulled before the group: the input connector, not fresh,
// makes the group gather its inputs and run, and the group's outputs carry
// this cycle's inputs.
TEST_F(GroupProcessing, ASinkPulledFirstRunsTheGroup)
{
    auto* sink = addChild<SinkModule>(*group, "sink");
    ASSERT_TRUE(group->linkTrunels(link(*group, 0, *sink, 0), true));
    for (CycleStamp stamp = 1; stamp <= 2; ++stamp)
    {
        c0->value = 10.0f * float(stamp);
        sink->gatherInputs(stamp, true);
        sink->process();
        EXPECT_EQ(sink->heard.back(), 10.0f * float(stamp));
        EXPECT_EQ(gain0->processCount(), int(stamp));
        EXPECT_EQ(pullAudio(*group, 0, stamp)[0], 20.0f * float(stamp));
        EXPECT_EQ(gain0->processCount(), int(stamp));
    }
}

TEST_F(GroupChannels, ChangingChannelsTellsListenersAndRebuildsTheConnectors)
{
    auto group = makeGroup(1, 1);
    auto* gain = addChild<GainModule>(*group, "gain");
    ASSERT_TRUE(group->linkTrunels(link(*group, 0, *gain, 0), true));
    ASSERT_TRUE(group->linkTrunels(link(*gain, 0, *group, 0), true));
    EXPECT_TRUE(group->areChannelsConfigured());
    RecordingGroupListener listener;
    group->addListener(&listener);

    group->setChannels(2, 3, 1, 0, 0, 0, 0, 0);
    group->setChannels(0, 1, 0, 0, 0, 0, 1, 0);
    EXPECT_EQ(listener.events, (std::vector<std::string>{"2 ", "3 ", "2 ", "3 "}));
    EXPECT_EQ(listener.groups, (std::vector<TrunelGroup*>(4, group.get())));

    // No input connector without inputs; the output connector's inputs
    // match the group's outputs.
    EXPECT_EQ(group->getChannelList(ChannelDirectionInput).size(), 1u);
    EXPECT_EQ(group->getChannelList(ChannelDirectionInput)[0].kind, ChannelKindMagnitude);
    ASSERT_NE(group->getInputConnector(), nullptr);
    EXPECT_EQ(group->getInputConnector()->getChannelList(ChannelDirectionOutput).size(), 1u);
    EXPECT_EQ(group->getInputConnector()->getChannelList(ChannelDirectionOutput)[0].kind,
              ChannelKindMagnitude);
    EXPECT_TRUE(group->getInputConnector()->getChannelList(ChannelDirectionInput).empty());
    ASSERT_NE(group->getOutputConnector(), nullptr);
    EXPECT_EQ(group->getOutputConnector()->getChannelList(ChannelDirectionInput).size(), 1u);
    EXPECT_TRUE(group->getOutputConnector()->getChannelList(ChannelDirectionOutput).empty());
    EXPECT_EQ(group->getOutputConnector()->getTypeId(), "com.zentor.GroupConnector");

    // The links through the old connectors are gone on both sides.
    EXPECT_TRUE(group->getLinks().empty());
    EXPECT_TRUE(gain->getInputLinks().empty());
    EXPECT_EQ(gain->getChannelList(ChannelDirectionOutput)[0].links, 0);

    group->setChannels(0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(group->getInputConnector(), nullptr);
    EXPECT_EQ(group->getOutputConnector(), nullptr);
    group->removeListener(&listener);
}

TEST_F(GroupChannels, ADSPResetKeepsRenamedChannels)
{
    auto group = makeGroup(2, 1);
    group->setChannelName(ChannelDirectionInput, 1, "Left");
    group->setChannelName(ChannelDirectionOutput, 0, "Mix");

    DSPInfo faster(48000, 128, 512, 2, 0, false);
    ASSERT_TRUE(group->resetDSPInfo(&faster));
    EXPECT_EQ(group->getDSPInfo(), &faster);
    EXPECT_EQ(group->getChannelList(ChannelDirectionInput)[0].name, "Sample Input Channel 1");
    EXPECT_EQ(group->getChannelList(ChannelDirectionInput)[1].name, "Left");
    EXPECT_EQ(group->getChannelList(ChannelDirectionOutput)[0].name, "Mix");
    EXPECT_EQ(group->getInputConnector()->getDSPInfo(), &faster);

    group->setChannels(2, 1, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(group->getChannelList(ChannelDirectionInput)[1].name, "Sample Input Channel 2");
}

// Children reset in id order; after the second fails, the third and the
// connectors keep their old settings.
TEST_F(GroupChannels, ADSPResetStopsAtTheFirstFailure)
{
    auto group = makeGroup(1, 1);
    auto* first = new GainModule;
    auto* second = new FailingReset;
    auto* third = new GainModule;
    first->setUID("UID_a");
    second->setUID("UID_b");
    third->setUID("UID_c");
    for (Trunel* module :
         {static_cast<Trunel*>(first), static_cast<Trunel*>(second), static_cast<Trunel*>(third)})
    {
        module->init(&context, &dsp);
        group->addTrunel(module);
    }
    DSPInfo other(48000, 128, 512, 2, 0, false);
    EXPECT_FALSE(group->resetDSPInfo(&other));
    EXPECT_EQ(first->getDSPInfo(), &other);
    EXPECT_EQ(third->getDSPInfo(), &dsp);
    EXPECT_EQ(group->getInputConnector()->getDSPInfo(), &dsp);
    EXPECT_EQ(group->getOutputConnector()->getDSPInfo(), &dsp);
}

// An exception that escaped a cycle leaves the busy flags set. Under the
// graph lock no cycle can be running, so the change goes on after a while;
// without a lock to prove it, the channels are left alone.
TEST_F(GroupChannels, ABusyFlagLeftBehindDoesNotHoldChannelChangesForever)
{
    auto group = makeGroup(1, 1);
    ConstantModule outside(1.0f);
    outside.init(&context, &dsp);
    linkModules(outside, 0, *group, 0);
    auto* thrower = addChild<ThrowingModule>(*group, "thrower");
    ASSERT_TRUE(group->linkTrunels(link(*group, 0, *thrower, 0), true));
    ASSERT_TRUE(group->linkTrunels(link(*thrower, 0, *group, 0), true));
    thrower->throwNow = true;
    EXPECT_THROW(pullAudio(*group, 0, 1), std::runtime_error);
    ASSERT_TRUE(group->isBusy());
    unlinkModules(outside, 0, *group, 0);

    LogCapture log;
    group->setChannels(1, 2, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(group->getChannelList(ChannelDirectionOutput).size(), 2u);
    EXPECT_TRUE(log.text().find("marked busy with no cycle running") != std::string::npos);

    RecordingContext plain(&dsp);
    group->init(&plain, &dsp);
    group->setChannels(1, 3, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(group->getChannelList(ChannelDirectionOutput).size(), 2u);
    EXPECT_TRUE(log.text().find("stays busy") != std::string::npos);
    group->init(&context, &dsp);
}

// A reader sets the channels of every group and cloned voice it builds:
// with no processing inside the group there is nothing to wait for, with or
// without the graph lock (each call used to sleep 10 ms).
TEST_F(GroupChannels, ChannelsChangeWithoutWaitingWhenNothingIsInside)
{
    RecordingContext plain(&dsp);
    for (TrunelContext* under : {static_cast<TrunelContext*>(&context), static_cast<TrunelContext*>(&plain)})
    {
        TrunelGroup group;
        group.init(under, &dsp);
        const auto start = std::chrono::steady_clock::now();
        for (int32_t call = 0; call < 200; ++call)
            group.setChannels(call % 3, call % 2, 0, 0, 0, 0, 0, 0);
        const auto spent =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        EXPECT_LT(spent.count(), 1000);
        EXPECT_EQ(group.getChannelList(ChannelDirectionInput).size(), 199u % 3);
    }
}

} // namespace
} // namespace zentor::test
