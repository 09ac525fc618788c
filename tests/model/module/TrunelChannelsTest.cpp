// Channels, links and the pull path.

#include "model/TrunelFixture.h"

#include "foundation/MidiActivityFlags.h"
#include "foundation/PeakMeterState.h"
#include "foundation/RealtimeSection.h"
#include "support/LogCapture.h"
#include "support/NullContext.h"
#include "support/RealtimeGuard.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

// Channels of every kind, recording the connection hook.
class AllKindsModule : public TestModule
{
public:
    AllKindsModule() : TestModule("AllKinds")
    {
        for (int32_t kind : {ChannelKindAudio, ChannelKindMIDI, ChannelKindMagnitude, ChannelKindFrequency})
        {
            setChannelCount(ChannelDirectionInput, kind, kind == ChannelKindAudio ? 2 : 1);
            setChannelCount(ChannelDirectionOutput, kind, 1);
        }
    }
    void channelConnectionChange(int32_t direction, int32_t index, bool disconnected) override
    {
        changes.push_back(std::to_string(direction) + ":" + std::to_string(index) +
                          (disconnected ? "-" : "+"));
    }
    std::vector<std::string> changes;

protected:
    void render() override
    {
        for (uint32_t f = 0; f < getDSPInfo()->framesPerBlock; ++f)
            for (uint32_t b = 0; b < getDSPInfo()->bins; ++b)
            {
                getMagnitudeOut(0, int32_t(f))[b] = magnitude;
                getFrequencyOut(0, int32_t(f))[b] = 2 * magnitude;
            }
    }

public:
    float magnitude = 0.0f;
};

// Spins for a while inside process and records how many threads were inside.
class SlowModule : public ConstantModule
{
public:
    SlowModule() : ConstantModule(0.0f) {}
    std::atomic<int> inside{0};
    std::atomic<int> mostInside{0};
    std::atomic<uint64_t> lastValue{0};

protected:
    void render() override
    {
        const int now = inside.fetch_add(1) + 1;
        int seen = mostInside.load();
        while (now > seen && !mostInside.compare_exchange_weak(seen, now))
        {
        }
        // Writes the block slowly, so a reader that did not wait sees a mix.
        const float next = static_cast<float>(lastValue.fetch_add(1) + 1);
        float* out = getSampleOut(0);
        for (uint32_t j = 0; j < getDSPInfo()->blockSize; ++j)
        {
            out[j] = next;
            if (j % 32 == 0)
                std::this_thread::yield();
        }
        inside.fetch_sub(1);
    }
};

using TrunelChannels = TrunelTest;

TEST_F(TrunelChannels, EntriesRunAudioMIDIFrequencyMagnitudeWithTheirNames)
{
    auto module = make<AllKindsModule>();
    const Trunel::ChannelList& inputs = module->getChannelList(ChannelDirectionInput);
    struct Expected
    {
        int32_t kind;
        int32_t index;
        const char* name;
    };
    const Expected in[] = {{ChannelKindAudio, 0, "Sample Input Channel 1"},
                           {ChannelKindAudio, 1, "Sample Input Channel 2"},
                           {ChannelKindMIDI, 0, "MIDI Input Port 1"},
                           {ChannelKindFrequency, 0, "Frequency Input Channel 1"},
                           {ChannelKindMagnitude, 0, "Magnitude Input Channel 1"}};
    ASSERT_EQ(inputs.size(), 5u);
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        EXPECT_EQ(inputs[i].position, int32_t(i));
        EXPECT_EQ(inputs[i].kind, in[i].kind);
        EXPECT_EQ(inputs[i].index, in[i].index);
        EXPECT_EQ(inputs[i].name, in[i].name);
        EXPECT_EQ(inputs[i].links, 0);
    }
    const Trunel::ChannelList& outputs = module->getChannelList(ChannelDirectionOutput);
    ASSERT_EQ(outputs.size(), 4u);
    EXPECT_EQ(outputs[0].name, "Sample Output Channel 1");
    EXPECT_EQ(outputs[1].name, "MIDI Output Port 1");
    EXPECT_EQ(outputs[2].name, "Frequency Output Channel 1");
    EXPECT_EQ(outputs[3].name, "Magnitude Output Port 1");

    EXPECT_EQ(module->findChannelOfKind(ChannelKindAudio, 1, true, 0), 1);
    EXPECT_EQ(module->findChannelOfKind(ChannelKindAudio, 0, true, 1), 1);
    EXPECT_EQ(module->findChannelOfKind(ChannelKindMagnitude, 0, false, 0), 3);
    EXPECT_EQ(module->findChannelOfKind(ChannelKindMIDI, 1, true, 0), -1);
    Trunel::ChannelList audio;
    module->getChannelsOfKind(ChannelDirectionInput, ChannelKindAudio, audio);
    EXPECT_EQ(audio.size(), 2u);
    module->setChannelName(ChannelDirectionOutput, 0, "Left");
    module->setChannelName(ChannelDirectionOutput, 9, "ignored");
    EXPECT_EQ(module->getChannelList(ChannelDirectionOutput)[0].name, "Left");
}

// Modules of a kind keep one copy of the names they share (channels,
// built-in parameters, type): a rename gives one module its own.
TEST_F(TrunelChannels, ModulesOfAKindKeepOneCopyOfTheirNames)
{
    auto first = make<AllKindsModule>();
    auto second = make<AllKindsModule>();
    first->setTypeId("com.zentor.TestAllKindsWithALongType");
    second->setTypeId(std::string("com.zentor.TestAllKindsWithALongType"));
    EXPECT_EQ(&first->getTypeId(), &second->getTypeId());
    const Trunel::ChannelList& a = first->getChannelList(ChannelDirectionInput);
    const Trunel::ChannelList& b = second->getChannelList(ChannelDirectionInput);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(&a[i].name.str(), &b[i].name.str()) << i;
    for (int32_t id : {BuiltinParameter::Mode, BuiltinParameter::UseFades, BuiltinParameter::NumColumns})
    {
        ASSERT_NE(first->getParameter(id), nullptr);
        EXPECT_EQ(&first->getParameter(id)->getName(), &second->getParameter(id)->getName()) << id;
    }
    const std::string modeName = second->getParameter(BuiltinParameter::Mode)->getName();
    second->setChannelName(ChannelDirectionInput, 0, "Left");
    first->getParameter(BuiltinParameter::Mode)->setName("Mode of the first");
    EXPECT_EQ(a[0].name, "Sample Input Channel 1");
    EXPECT_EQ(b[0].name, "Left");
    EXPECT_EQ(second->getParameter(BuiltinParameter::Mode)->getName(), modeName);
    EXPECT_EQ(first->getParameter(BuiltinParameter::Mode)->getName(), "Mode of the first");
}

TEST_F(TrunelChannels, ConnectionCountsCallTheHookAndRefuseBadCalls)
{
    auto module = make<AllKindsModule>();
    LogCapture log;
    module->channelConnectionOperation(ChannelDirectionInput, 0, 0);
    module->channelConnectionOperation(ChannelDirectionInput, 0, 0);
    EXPECT_TRUE(module->isChannelConnected(ChannelDirectionInput, 0));
    module->channelConnectionOperation(ChannelDirectionInput, 0, 1);
    module->channelConnectionOperation(ChannelDirectionInput, 0, 1);
    module->channelConnectionOperation(ChannelDirectionInput, 0, 1);
    module->channelConnectionOperation(ChannelDirectionOutput, 1, 0);
    module->channelConnectionOperation(ChannelDirectionOutput, 1, 1);
    module->channelConnectionOperation(ChannelDirectionOutput, 1, 1);
    module->channelConnectionOperation(ChannelDirectionInput, 7, 0);
    EXPECT_EQ(module->changes, (std::vector<std::string>{"0:0+", "0:0-", "1:1+", "1:1-"}));
    EXPECT_EQ(module->getChannelList(ChannelDirectionInput)[0].links, 0);
    EXPECT_FALSE(module->isChannelConnected(ChannelDirectionInput, 0));
    EXPECT_FALSE(module->isChannelConnected(ChannelDirectionInput, 99));
    EXPECT_EQ(log.count("disconnect?!?!?"), 1u);
    EXPECT_EQ(log.count("output disconnect?!?!?"), 1u);
    EXPECT_TRUE(log.contains("channelConnectionOperation.input ChannelId out of bounds! for  - "
                             "com.zentor.test.AllKinds : 7 but 5"));
}

TEST_F(TrunelChannels, UnlinkedInputsReadSilenceAndASingleLinkIsAnAlias)
{
    auto one = make<ConstantModule>(1.0f);
    auto two = make<ConstantModule>(2.0f);
    auto sum = make<SumModule>(1);
    pullAudio(*sum, 0, 1);
    EXPECT_EQ(sum->getSampleIn(0), dsp.silentBlock);
    EXPECT_EQ(pullAudio(*sum, 0, 1)[0], 0.0f);

    linkModules(*one, 0, *sum, 0);
    const float* out = pullAudio(*sum, 0, 2);
    EXPECT_EQ(sum->getSampleIn(0), one->getSampleOut(0));
    EXPECT_EQ(out[255], 1.0f);

    linkModules(*two, 0, *sum, 0);
    out = pullAudio(*sum, 0, 3);
    EXPECT_NE(sum->getSampleIn(0), one->getSampleOut(0));
    EXPECT_EQ(out[0], 3.0f);
    EXPECT_EQ(out[255], 3.0f);

    unlinkModules(*one, 0, *sum, 0);
    out = pullAudio(*sum, 0, 4);
    EXPECT_EQ(sum->getSampleIn(0), two->getSampleOut(0));
    EXPECT_EQ(out[0], 2.0f);

    unlinkModules(*two, 0, *sum, 0);
    EXPECT_EQ(sum->getSampleIn(0), dsp.silentBlock);
    EXPECT_EQ(pullAudio(*sum, 0, 5)[0], 0.0f);
}

// Modules of one to five inputs, input k fed by a constant 10^k: each input
// reads its own cable's buffer, an unlinked one silence, before and after the
// buffers are rebuilt for new settings.
TEST_F(TrunelChannels, EveryInputOfAWideModuleReadsItsOwnCable)
{
    DSPInfo bigger(48000, 512, 512, 2, 0, false);
    for (int inputs : {1, 2, 3, 5})
    {
        auto sum = make<SumModule>(inputs);
        std::vector<std::unique_ptr<ConstantModule>> sources;
        float expected = 0.0f;
        for (int k = 0; k < inputs; ++k)
        {
            sources.push_back(make<ConstantModule>(std::pow(10.0f, float(k))));
            linkModules(*sources.back(), 0, *sum, k);
            expected += sources.back()->value;
        }
        CycleStamp stamp = 1;
        for (; stamp <= 2; ++stamp)
            EXPECT_EQ(pullAudio(*sum, 0, stamp)[255], expected) << inputs;
        for (int k = 0; k < inputs; ++k)
            EXPECT_EQ(sum->getSampleIn(k), sources[size_t(k)]->getSampleOut(0)) << inputs << " " << k;

        for (auto& source : sources)
            ASSERT_TRUE(source->resetDSPInfo(&bigger));
        ASSERT_TRUE(sum->resetDSPInfo(&bigger));
        EXPECT_EQ(pullAudio(*sum, 0, stamp++)[511], expected) << inputs;

        unlinkModules(*sources.back(), 0, *sum, inputs - 1);
        expected -= sources.back()->value;
        EXPECT_EQ(pullAudio(*sum, 0, stamp)[511], expected) << inputs;
        EXPECT_EQ(sum->getSampleIn(inputs - 1), bigger.silentBlock) << inputs;
    }
}

// Inputs fed by single cables from one two-output source, from two sources
// and from three: whichever way a block was gathered (sources run by the
// consumer, found up to date, through gatherInputs, from a source switched
// off, across an unlink), the next block's inputs read their own cables and
// every active source ran once.
TEST_F(TrunelChannels, InputsReadTheirCablesAgainAfterABlockGatheredAnotherWay)
{
    enum Way
    {
        ConsumerFirst,
        SourcesFirst,
        FirstSourceFirst,
        Gather,
        FirstSourceOff,
        SecondCableOff
    };
    const Way ways[] = {ConsumerFirst,  SourcesFirst, SourcesFirst, FirstSourceFirst, SourcesFirst,
                        FirstSourceOff, SourcesFirst, Gather,       ConsumerFirst,    SecondCableOff,
                        SourcesFirst,   Gather,       SourcesFirst};
    for (int sourceCount : {1, 2, 3})
    {
        const int inputs = std::max(2, sourceCount);
        auto sum = make<SumModule>(inputs);
        std::vector<std::unique_ptr<ConstantModule>> sources;
        for (int s = 0; s < sourceCount; ++s)
            sources.push_back(make<ConstantModule>(float(s + 1), 2));
        auto sourceOf = [&](int k) -> ConstantModule& { return *sources[size_t(k % sourceCount)]; };
        auto outputOf = [&](int k) { return uint32_t(sourceCount == 1 ? k : 0); };
        for (int k = 0; k < inputs; ++k)
            linkModules(sourceOf(k), outputOf(k), *sum, uint32_t(k));
        std::vector<int> runs(sources.size(), 0);
        CycleStamp stamp = 1;
        for (Way way : ways)
        {
            const std::string where =
                std::to_string(sourceCount) + " sources, block " + std::to_string(stamp);
            if (way == FirstSourceOff)
                sources[0]->setActive(false);
            if (way == SecondCableOff)
                unlinkModules(sourceOf(1), outputOf(1), *sum, 1);
            if (way == FirstSourceFirst)
                pullAudio(*sources[0], 0, stamp);
            else if (way != ConsumerFirst)
                for (auto& source : sources)
                    pullAudio(*source, 0, stamp);
            if (way == Gather)
                sum->gatherInputs(stamp, true);
            const float* out = pullAudio(*sum, 0, stamp);
            float expected = 0.0f;
            for (int k = 0; k < inputs; ++k)
            {
                ConstantModule& source = sourceOf(k);
                const float* cable = source.getSampleOut(source.isActive() ? int32_t(outputOf(k)) : 0);
                if (way == SecondCableOff && k == 1)
                    cable = dsp.silentBlock;
                EXPECT_EQ(sum->getSampleIn(k), cable) << where << ", input " << k;
                expected += cable[0];
            }
            EXPECT_EQ(out[255], expected) << where;
            for (size_t s = 0; s < sources.size(); ++s)
            {
                runs[s] += sources[s]->isActive() ? 1 : 0;
                EXPECT_EQ(sources[s]->processCount(), runs[s]) << where << ", source " << s;
            }
            if (way == FirstSourceOff)
                sources[0]->setActive(true);
            if (way == SecondCableOff)
                linkModules(sourceOf(1), outputOf(1), *sum, 1);
            ++stamp;
        }
    }
}

TEST_F(TrunelChannels, ThreeCablesIntoOneInputSumEveryBlock)
{
    std::vector<std::unique_ptr<ConstantModule>> sources;
    auto sum = make<SumModule>(1);
    for (float value : {1.0f, 10.0f, 100.0f})
    {
        sources.push_back(make<ConstantModule>(value));
        linkModules(*sources.back(), 0, *sum, 0);
    }
    for (CycleStamp stamp = 1; stamp <= 3; ++stamp)
    {
        sources[0]->value = static_cast<float>(stamp);
        const float* out = pullAudio(*sum, 0, stamp);
        const float expected = static_cast<float>(stamp) + 110.0f;
        EXPECT_EQ(out[0], expected);
        EXPECT_EQ(out[255], expected);
    }
    EXPECT_EQ(sum->processCount(), 3);
    for (const auto& source : sources)
        EXPECT_EQ(source->processCount(), 3);
}

// An input that gets its cables one by one, loses some and gets them back
// sums exactly the sources cabled at each pull (each a power of two, so any
// other set gives another sum).
TEST_F(TrunelChannels, AnInputSumsTheCablesItHasAfterEachEdit)
{
    constexpr int kSources = 20;
    std::vector<std::unique_ptr<ConstantModule>> sources;
    auto sum = make<SumModule>(1);
    std::vector<bool> cabled(kSources, false);
    CycleStamp stamp = 0;
    auto check = [&](const std::string& edit)
    {
        float expected = 0.0f;
        for (int i = 0; i < kSources; ++i)
            if (cabled[size_t(i)])
                expected += float(1 << i);
        const float* out = pullAudio(*sum, 0, ++stamp);
        ASSERT_EQ(out[0], expected) << edit;
        ASSERT_EQ(out[255], expected) << edit;
    };
    for (int i = 0; i < kSources; ++i)
    {
        sources.push_back(make<ConstantModule>(float(1 << i)));
        linkModules(*sources.back(), 0, *sum, 0);
        cabled[size_t(i)] = true;
        check("cable " + std::to_string(i) + " added");
    }
    for (int i = 0; i < kSources; i += 3)
    {
        unlinkModules(*sources[size_t(i)], 0, *sum, 0);
        cabled[size_t(i)] = false;
        check("cable " + std::to_string(i) + " removed");
    }
    for (int i = 0; i < kSources; i += 3)
    {
        linkModules(*sources[size_t(i)], 0, *sum, 0);
        cabled[size_t(i)] = true;
        check("cable " + std::to_string(i) + " added again");
    }
    EXPECT_EQ(sum->getInputLinks().size(), size_t(kSources));
}

TEST_F(TrunelChannels, MIDIFromSeveralCablesIsSortedByFrameKeepingCableOrder)
{
    auto first = make<MIDISourceModule>(
        std::vector<MIDIEvent>{makeMIDIEvent(0x90, 1, 1, 5), makeMIDIEvent(0x90, 2, 1, 20)});
    auto second = make<MIDISourceModule>(
        std::vector<MIDIEvent>{makeMIDIEvent(0x90, 3, 1, 5), makeMIDIEvent(0x90, 4, 1, 0)});
    auto through = make<ThroughModule>(0, 1);
    linkModules(*first, 0, *through, 0);
    linkModules(*second, 0, *through, 0);
    MIDIEventBuffer events = pullMIDI(*through, 0, 1);
    std::vector<int> order;
    for (const MIDIEvent& event : events)
        order.push_back(event.data1);
    EXPECT_EQ(order, (std::vector<int>{4, 1, 3, 2}));
    // The next block starts empty again.
    EXPECT_EQ(pullMIDI(*through, 0, 2).size(), 4u);
}

// 600 events a block, in a list that made room for them beforehand.
class SixHundredEvents : public TestModule
{
public:
    SixHundredEvents() : TestModule("SixHundred") { addMIDIOutputs(1); }
    void initialize() override { getMIDIOut(0).reserve(600); }

protected:
    void render() override
    {
        for (int i = 0; i < 600; ++i)
            getMIDIOut(0).push_back(makeMIDIEvent(0x90, uint8_t(i % 128), 1, i % 64));
    }
};

// Passes its input's events on, into a list with room for all of them.
class RoomyThrough : public ThroughModule
{
public:
    RoomyThrough() : ThroughModule(0, 1) {}
    void initialize() override { getMIDIOut(0).reserve(Trunel::kMIDIInputRoom); }
};

TEST_F(TrunelChannels, ManyMIDIEventsInABlockAllocateNothingAndWhatFindsNoRoomIsDropped)
{
    // Cables of 600 events each into one input of `through`, pulled inside a
    // real-time section from the first block on: one cable's events all
    // arrive; two offer more than the input's room, which takes the first
    // ones and counts the rest.
    struct Case
    {
        int cables;
        size_t arriving;
    };
    for (const Case& c : {Case{1, 600}, Case{2, Trunel::kMIDIInputRoom}})
    {
        std::vector<std::unique_ptr<SixHundredEvents>> sources;
        auto through = make<RoomyThrough>();
        for (int i = 0; i < c.cables; ++i)
        {
            sources.push_back(make<SixHundredEvents>());
            linkModules(*sources.back(), 0, *through, 0);
        }
        MIDIEventBuffer::takeDroppedCount();
        MIDIEventBuffer received;
        received.reserve(2 * Trunel::kMIDIInputRoom);
        RealtimeGuard guard;
        for (CycleStamp stamp = 1; stamp <= 3; ++stamp)
        {
            received.clear();
            RealtimeSection section;
            through->fetchOutput(through->getChannelList(ChannelDirectionOutput).at(0), stamp, nullptr,
                                 &received, nullptr, nullptr);
        }
        EXPECT_TRUE(guard.counts().clean()) << c.cables << " cables: " << guard.describe();
        guard.takeCounts();
        EXPECT_EQ(received.size(), c.arriving) << c.cables;
        EXPECT_EQ(MIDIEventBuffer::takeDroppedCount(), 3 * (600 * size_t(c.cables) - c.arriving)) << c.cables;
        // Sorted by frame, the first cable's events first among equal frames.
        EXPECT_TRUE(std::is_sorted(received.begin(), received.end(),
                                   [](const MIDIEvent& a, const MIDIEvent& b) { return a.frame < b.frame; }));
        EXPECT_EQ(received.front().data1, 0) << c.cables;
    }
}

TEST_F(TrunelChannels, LoopRunsEachModuleOncePerStampWithOneBlockOfDelay)
{
    // one -> a(0);  b -> a(1);  a -> b.  Pulling b: b asks a, a asks b,
    // which is busy and hands over its previous block.
    auto one = make<ConstantModule>(1.0f);
    auto a = make<SumModule>(2);
    auto b = make<GainModule>(1.0f);
    linkModules(*one, 0, *a, 0);
    linkModules(*b, 0, *a, 1);
    linkModules(*a, 0, *b, 0);
    std::vector<float> bOutputs;
    for (CycleStamp stamp = 1; stamp <= 5; ++stamp)
    {
        const float previousB = bOutputs.empty() ? 0.0f : bOutputs.back();
        const float* out = pullAudio(*b, 0, stamp);
        EXPECT_EQ(a->getSampleOut(0)[0], 1.0f + previousB) << stamp;
        bOutputs.push_back(out[0]);
        EXPECT_EQ(a->processCount(), int(stamp));
        EXPECT_EQ(b->processCount(), int(stamp));
    }
    EXPECT_EQ(bOutputs, (std::vector<float>{1, 2, 3, 4, 5}));
}

// A sum that writes its name into a shared list each time it runs.
class NamedSum : public SumModule
{
public:
    // The list gets room here: render runs on the processing side.
    NamedSum(const char* name, int inputs, std::vector<std::string>& runs)
        : SumModule(inputs), label(name), runs(runs)
    {
        runs.reserve(256);
    }

protected:
    void render() override
    {
        runs.push_back(label);
        SumModule::render();
    }

private:
    const char* label;
    std::vector<std::string>& runs;
};

TEST_F(TrunelChannels, SourcesRunInCableOrderOnceEachWithALoopReadingThePreviousBlock)
{
    //   s1 -> a(0)   s2 -> a(1)   c -> a(2)  (loop)
    //   a -> c(0)    b -> c(1)    s1 -> b(0)
    // Pulling c: a asks s1, s2 and c (busy: its previous block), then b
    // finds s1 done.
    std::vector<std::string> runs;
    auto s1 = make<ConstantModule>(1.0f);
    auto s2 = make<ConstantModule>(2.0f);
    auto a = make<NamedSum>("a", 3, runs);
    auto b = make<NamedSum>("b", 1, runs);
    auto c = make<NamedSum>("c", 2, runs);
    linkModules(*s1, 0, *a, 0);
    linkModules(*s2, 0, *a, 1);
    linkModules(*c, 0, *a, 2);
    linkModules(*a, 0, *c, 0);
    linkModules(*b, 0, *c, 1);
    linkModules(*s1, 0, *b, 0);
    const float expected[] = {4.0f, 8.0f, 12.0f};
    for (CycleStamp stamp = 1; stamp <= 3; ++stamp)
    {
        runs.clear();
        EXPECT_EQ(pullAudio(*c, 0, stamp)[0], expected[stamp - 1]) << stamp;
        EXPECT_EQ(runs, (std::vector<std::string>{"a", "b", "c"})) << stamp;
        EXPECT_EQ(s1->processCount(), int(stamp));
        EXPECT_EQ(s2->processCount(), int(stamp));
    }
}

// head -> a -> b -> c, pulled from c for two cycles, then edited: the third
// cycle runs what is upstream of c after the edit, in cable order, and
// nothing the edit cut off.
TEST_F(TrunelChannels, AnEditBetweenCyclesChangesWhatThePullRuns)
{
    enum Edit
    {
        None,
        MoveCableIntoB,
        DeactivateB,
        InsertDBeforeC,
        MuteA
    };
    struct Case
    {
        Edit edit;
        std::vector<std::string> runs;
        float output;
    };
    const Case cases[] = {
        {None, {"a", "b", "c"}, 1.0f}, {MoveCableIntoB, {"b", "c"}, 2.0f},
        {DeactivateB, {"c"}, 1.0f},    {InsertDBeforeC, {"a", "b", "d", "c"}, 1.0f},
        {MuteA, {"b", "c"}, 0.0f},
    };
    for (const Case& row : cases)
    {
        std::vector<std::string> runs;
        auto head = make<ConstantModule>(1.0f);
        auto other = make<ConstantModule>(2.0f);
        auto a = make<NamedSum>("a", 1, runs);
        auto b = make<NamedSum>("b", 1, runs);
        auto c = make<NamedSum>("c", 1, runs);
        auto d = make<NamedSum>("d", 1, runs);
        linkModules(*head, 0, *a, 0);
        linkModules(*a, 0, *b, 0);
        linkModules(*b, 0, *c, 0);
        for (CycleStamp stamp = 1; stamp <= 2; ++stamp)
            ASSERT_EQ(pullAudio(*c, 0, stamp)[0], 1.0f);
        switch (row.edit)
        {
        case None:
            break;
        case MoveCableIntoB:
            unlinkModules(*a, 0, *b, 0);
            linkModules(*other, 0, *b, 0);
            break;
        case DeactivateB:
            b->setActive(false);
            break;
        case InsertDBeforeC:
            unlinkModules(*b, 0, *c, 0);
            linkModules(*b, 0, *d, 0);
            linkModules(*d, 0, *c, 0);
            break;
        case MuteA:
            a->setUseFades(false);
            a->setMode(ProcessingModeMute, false);
            break;
        }
        runs.clear();
        EXPECT_EQ(pullAudio(*c, 0, 3)[0], row.output) << row.edit;
        EXPECT_EQ(runs, row.runs) << row.edit;
        EXPECT_EQ(head->processCount(), row.edit == MoveCableIntoB || row.edit == DeactivateB ? 2 : 3)
            << row.edit;
    }
}

// head -> m0 -> ... -> m23, pulled from m23 for two cycles; then one module
// is cut out and destroyed (its neighbours joined), or one far from the end
// gets a gain of 3. The next cycles run every module left once, with the
// new output, and nothing reads a destroyed module.
TEST_F(TrunelChannels, AnEditFarFromTheEndOfALongChainIsHeardInTheNextCycle)
{
    constexpr size_t kLength = 24;
    struct Case
    {
        size_t module;
        bool cutOut;
    };
    const Case cases[] = {{1, true}, {12, true}, {20, true}, {22, true}, {3, false}, {16, false}};
    for (const Case& row : cases)
    {
        auto head = make<ConstantModule>(1.0f);
        std::vector<std::unique_ptr<GainModule>> chain;
        for (size_t i = 0; i < kLength; ++i)
        {
            chain.push_back(make<GainModule>(1.0f));
            linkModules(i == 0 ? static_cast<Trunel&>(*head) : *chain[i - 1], 0, *chain[i], 0);
        }
        for (CycleStamp stamp = 1; stamp <= 2; ++stamp)
            ASSERT_EQ(pullAudio(*chain.back(), 0, stamp)[0], 1.0f);
        const size_t k = row.module;
        if (row.cutOut)
        {
            Trunel& before = k == 0 ? static_cast<Trunel&>(*head) : *chain[k - 1];
            unlinkModules(before, 0, *chain[k], 0);
            unlinkModules(*chain[k], 0, *chain[k + 1], 0);
            linkModules(before, 0, *chain[k + 1], 0);
            chain[k].reset();
        }
        else
        {
            chain[k]->gain = 3.0f;
        }
        for (CycleStamp stamp = 3; stamp <= 4; ++stamp)
        {
            head->value = float(stamp);
            EXPECT_EQ(pullAudio(*chain.back(), 0, stamp)[0], float(stamp) * (row.cutOut ? 1.0f : 3.0f))
                << k << " " << stamp;
        }
        for (size_t i = 0; i < kLength; ++i)
            if (chain[i])
            {
                EXPECT_EQ(chain[i]->processCount(), 4) << k << " " << i;
            }
    }
}

TEST_F(TrunelChannels, AChainOfAHundredThousandModulesRenders)
{
    // Short blocks and a context that keeps nothing keep the chain small;
    // its length is what counts.
    DSPInfo shortBlocks(44100, 16, 512, 2, 0, false);
    NullContext quiet(&shortBlocks);
    ConstantModule head(3.0f);
    ASSERT_TRUE(head.init(&quiet, &shortBlocks));
    constexpr int kLength = 100000;
    std::vector<std::unique_ptr<GainModule>> chain;
    chain.reserve(kLength);
    Trunel* previous = &head;
    for (int i = 0; i < kLength; ++i)
    {
        chain.push_back(std::make_unique<GainModule>(i % 2 == 0 ? 2.0f : 0.5f));
        ASSERT_TRUE(chain.back()->init(&quiet, &shortBlocks));
        linkModules(*previous, 0, *chain.back(), 0);
        previous = chain.back().get();
    }
    for (CycleStamp stamp = 1; stamp <= 2; ++stamp)
    {
        head.value = float(stamp);
        EXPECT_EQ(pullAudio(*chain.back(), 0, stamp)[15], float(stamp));
    }
    for (size_t i : {size_t(0), size_t(kLength / 2), size_t(kLength - 1)})
        EXPECT_EQ(chain[i]->processCount(), 2) << i;
    // The one-sample pull, as inside a DSP adapter, needs no stack either.
    const ChannelEntry& out = chain.back()->getChannelList(ChannelDirectionOutput)[0];
    for (CycleStamp stamp = 3; stamp <= 4; ++stamp)
    {
        head.value = float(stamp);
        float value = -1.0f;
        chain.back()->pullValue(out, stamp, &value, nullptr);
        EXPECT_EQ(value, float(stamp));
    }
}

TEST_F(TrunelChannels, OneBlockDelayModuleDelaysByOneBlock)
{
    auto source = make<ConstantModule>(0.0f);
    auto delay = make<DelayModule>();
    linkModules(*source, 0, *delay, 0);
    for (CycleStamp stamp = 1; stamp <= 4; ++stamp)
    {
        source->value = static_cast<float>(stamp);
        EXPECT_EQ(pullAudio(*delay, 0, stamp)[10], static_cast<float>(stamp - 1));
    }
}

TEST_F(TrunelChannels, AStampRunsOnceAndAnInactiveModuleHandsOutItsFirstOutput)
{
    auto source = make<ConstantModule>(4.0f, 2);
    pullAudio(*source, 1, 7);
    pullAudio(*source, 0, 7);
    EXPECT_EQ(source->processCount(), 1);

    auto idle = make<ConstantModule>(4.0f, 2);
    idle->setActive(false);
    const float* out = pullAudio(*idle, 1, 8);
    EXPECT_EQ(out, idle->getSampleOut(0));
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(idle->processCount(), 0);
    idle->setActive(true);
}

TEST_F(TrunelChannels, SpectralInputsAliasOneLinkAndSumSeveral)
{
    auto a = make<AllKindsModule>();
    auto b = make<AllKindsModule>();
    auto sink = make<AllKindsModule>();
    a->magnitude = 1.5f;
    b->magnitude = 2.0f;
    const int32_t magnitudeOut = 3, frequencyOut = 2, magnitudeIn = 4, frequencyIn = 3;
    linkModules(*a, magnitudeOut, *sink, magnitudeIn);
    linkModules(*a, frequencyOut, *sink, frequencyIn);
    EXPECT_EQ(sink->getMagnitudeIn(0)[0], dsp.silentBins);
    sink->gatherInputs(1, true);
    EXPECT_EQ(sink->getMagnitudeIn(0)[0], a->getMagnitudeOut(0, 0));
    EXPECT_EQ(sink->getFrequencyIn(0)[0][10], 3.0f);

    linkModules(*b, magnitudeOut, *sink, magnitudeIn);
    sink->gatherInputs(2, true);
    const float* summed = sink->getMagnitudeIn(0)[0];
    EXPECT_NE(summed, a->getMagnitudeOut(0, 0));
    EXPECT_EQ(summed[0], 3.5f);
    EXPECT_EQ(summed[255], 3.5f);
}

TEST_F(TrunelChannels, CablesFromSourcesThatRanReachEveryFrameOrSum)
{
    // Two spectral frames a block; the sources run before their consumers.
    DSPInfo twoFrames(44100, 512, 512, 2, 0, false);
    ASSERT_EQ(twoFrames.framesPerBlock, 2u);
    auto made = [&](float magnitude)
    {
        auto module = std::make_unique<AllKindsModule>();
        module->magnitude = magnitude;
        EXPECT_TRUE(module->init(&context, &twoFrames));
        return module;
    };
    auto a = made(1.5f);
    auto b = made(2.0f);
    auto sink = made(0.0f);
    auto summing = made(0.0f);
    const int32_t audioOut = 0, magnitudeOut = 3, frequencyOut = 2;
    const int32_t audioIn = 0, magnitudeIn = 4, frequencyIn = 3;
    linkModules(*a, audioOut, *sink, audioIn);
    linkModules(*a, magnitudeOut, *sink, magnitudeIn);
    linkModules(*a, frequencyOut, *sink, frequencyIn);
    linkModules(*a, magnitudeOut, *summing, magnitudeIn);
    linkModules(*b, magnitudeOut, *summing, magnitudeIn);
    for (CycleStamp stamp : {1, 2})
    {
        pullAudio(*a, 0, stamp);
        pullAudio(*b, 0, stamp);
        pullAudio(*sink, 0, stamp);
        pullAudio(*summing, 0, stamp);
        EXPECT_EQ(sink->getSampleIn(0), a->getSampleOut(0));
        for (int32_t f = 0; f < 2; ++f)
        {
            EXPECT_EQ(sink->getMagnitudeIn(0)[f], a->getMagnitudeOut(0, f));
            EXPECT_EQ(sink->getFrequencyIn(0)[f], a->getFrequencyOut(0, f));
            EXPECT_EQ(summing->getMagnitudeIn(0)[f][255], 3.5f);
        }
    }
    EXPECT_EQ(a->processCount(), 2);
    EXPECT_EQ(sink->processCount(), 2);
}

// Input 0 sums three cables, input 1 has one. Whether the sources ran before
// the consumer's pull or the pull runs them, the sum is made once a stamp in
// cable order (1e8 + 1 - 1e8 is 0 in floats, any other order gives 1), the
// single cable is read where it lies, and a second pull changes nothing.
TEST_F(TrunelChannels, AudioCablesIntoASumAndBesideItGiveTheSameWhereverTheSourcesRan)
{
    struct Case
    {
        const char* name;
        bool sourcesFirst;
    };
    for (Case c : {Case{"the pull runs the sources", false}, Case{"the sources ran before", true}})
    {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<ConstantModule>> summed;
        auto sum = make<SumModule>(2);
        for (float value : {1e8f, 1.0f, -1e8f})
        {
            summed.push_back(make<ConstantModule>(value));
            linkModules(*summed.back(), 0, *sum, 0);
        }
        auto single = make<ConstantModule>(0.5f);
        linkModules(*single, 0, *sum, 1);
        for (CycleStamp stamp = 1; stamp <= 3; ++stamp)
        {
            single->value = 0.5f * float(stamp);
            if (c.sourcesFirst)
            {
                for (const auto& source : summed)
                    pullAudio(*source, 0, stamp);
                pullAudio(*single, 0, stamp);
            }
            const float* out = pullAudio(*sum, 0, stamp);
            EXPECT_EQ(out[0], 0.5f * float(stamp));
            EXPECT_EQ(out[255], 0.5f * float(stamp));
            EXPECT_EQ(sum->getSampleIn(0)[7], 0.0f);
            EXPECT_EQ(sum->getSampleIn(1), single->getSampleOut(0));
            EXPECT_EQ(pullAudio(*sum, 0, stamp)[0], 0.5f * float(stamp));
        }
        EXPECT_EQ(sum->processCount(), 3);
        for (const auto& source : summed)
            EXPECT_EQ(source->processCount(), 3);
    }
}

// Two inputs of many cables each, cabled one input after the other or in
// turns: each input sums its cables in cable order (the values such that
// another grouping gives another float) for every count around the sums
// made several cables at a time, whether all, none or all but one of the
// sources ran before the pull (the last makes a sum begun from done sources
// meet one that is not).
TEST_F(TrunelChannels, ManyCablesIntoTwoInputsSumInCableOrderWhereverTheSourcesRan)
{
    enum Ran
    {
        None,
        All,
        AllButOne
    };
    for (int cables = 1; cables <= 10; ++cables)
        for (bool inTurns : {false, true})
            for (Ran ran : {None, All, AllButOne})
            {
                SCOPED_TRACE("cables " + std::to_string(cables) +
                             (inTurns ? ", in turns" : ", one after the other") + ", ran " +
                             std::to_string(int(ran)));
                std::vector<std::unique_ptr<ConstantModule>> sources;
                auto sum = make<SumModule>(2);
                std::vector<float> values[2];
                for (int i = 0; i < 2 * cables; ++i)
                {
                    const int input = inTurns ? i % 2 : i / cables;
                    const int place = inTurns ? i / 2 : i % cables;
                    const float big = place % 4 == 0 ? 1e8f : -1e8f;
                    const float value = (place % 4 < 2 ? big : 3.0f) * (input == 0 ? 1.0f : -0.5f);
                    values[input].push_back(value);
                    sources.push_back(make<ConstantModule>(value));
                    linkModules(*sources.back(), 0, *sum, input);
                }
                float expected[2] = {};
                for (int input = 0; input < 2; ++input)
                {
                    expected[input] = values[input][0];
                    for (size_t k = 1; k < values[input].size(); ++k)
                        expected[input] += values[input][k];
                }
                for (CycleStamp stamp = 1; stamp <= 3; ++stamp)
                {
                    for (size_t i = 0; i < sources.size(); ++i)
                        if (ran == All || (ran == AllButOne && i + 1 != sources.size() / 2 + 1))
                            pullAudio(*sources[i], 0, stamp);
                    pullAudio(*sum, 0, stamp);
                    for (int input = 0; input < 2; ++input)
                    {
                        EXPECT_EQ(sum->getSampleIn(input)[0], expected[input]) << "input " << input;
                        EXPECT_EQ(sum->getSampleIn(input)[255], expected[input]) << "input " << input;
                    }
                }
                EXPECT_EQ(sum->processCount(), 3);
                for (const auto& source : sources)
                    EXPECT_EQ(source->processCount(), 3);
            }
}

// A consumer whose other source ran already runs a source without cables of
// its own at once: once a stamp, in its mode, and not at all while it is
// inactive.
TEST_F(TrunelChannels, ASourceWithoutCablesRunsOnceForItsConsumerInItsMode)
{
    struct Case
    {
        const char* name;
        int32_t mode;
        bool active;
        float expected;
        int runs;
    };
    for (Case c : {Case{"processing", ProcessingModeProcess, true, 3.0f, 2},
                   Case{"muted", ProcessingModeMute, true, 1.0f, 0},
                   Case{"inactive", ProcessingModeProcess, false, 1.0f, 0}})
    {
        SCOPED_TRACE(c.name);
        auto ran = make<ConstantModule>(1.0f);
        auto leaf = make<ConstantModule>(2.0f);
        auto sum = make<SumModule>(2);
        linkModules(*ran, 0, *sum, 0);
        linkModules(*leaf, 0, *sum, 1);
        leaf->setUseFades(false);
        leaf->setMode(c.mode, false);
        leaf->setActive(c.active);
        for (CycleStamp stamp = 1; stamp <= 2; ++stamp)
        {
            pullAudio(*ran, 0, stamp);
            const float* out = pullAudio(*sum, 0, stamp);
            EXPECT_EQ(out[0], c.expected);
            EXPECT_EQ(out[255], c.expected);
        }
        EXPECT_EQ(leaf->processCount(), c.runs);
        EXPECT_EQ(sum->processCount(), 2);
        leaf->setActive(true);
    }
}

TEST_F(TrunelChannels, SpectralCablesFromSourcesOfOtherSettingsAreSilent)
{
    // The consumers: one frame of 256 bins a block. Each source hands over
    // frames that do not fit: more frames, more bins.
    struct Case
    {
        uint32_t blockSize, fftSize, overlap;
        const char* what;
    };
    const Case cases[] = {
        {512, 512, 4, "4 frames of 256 bins"},
        {256, 1024, 4, "1 frame of 512 bins"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        DSPInfo other(44100, c.blockSize, c.fftSize, c.overlap, 0, false);
        ASSERT_EQ(other.fftSize, c.fftSize);
        ASSERT_EQ(other.overlap, c.overlap);
        auto source = std::make_unique<AllKindsModule>();
        source->magnitude = 1.5f;
        ASSERT_TRUE(source->init(&context, &other));
        auto fitting = make<AllKindsModule>();
        fitting->magnitude = 2.0f;
        auto single = make<AllKindsModule>();
        auto summing = make<AllKindsModule>();
        const int32_t magnitudeOut = 3, frequencyOut = 2, magnitudeIn = 4, frequencyIn = 3;
        linkModules(*source, magnitudeOut, *single, magnitudeIn);
        linkModules(*source, frequencyOut, *single, frequencyIn);
        linkModules(*source, magnitudeOut, *summing, magnitudeIn);
        linkModules(*fitting, magnitudeOut, *summing, magnitudeIn);
        for (CycleStamp stamp : {1, 2})
        {
            // The source ran before its consumers, then as one of their sources.
            if (stamp == 1)
                pullAudio(*source, 0, stamp);
            pullAudio(*single, 0, stamp);
            pullAudio(*summing, 0, stamp);
            EXPECT_EQ(single->getMagnitudeIn(0)[0], dsp.silentBins);
            EXPECT_EQ(single->getFrequencyIn(0)[0], dsp.silentBins);
            EXPECT_EQ(summing->getMagnitudeIn(0)[0][0], 2.0f);
            EXPECT_EQ(summing->getMagnitudeIn(0)[0][255], 2.0f);
        }
    }
}

// One cable into the first input, or two into the second (summed in the
// input's own buffer), before and after the blocks grow.
TEST_F(TrunelChannels, ResetDSPInfoRebuildsBuffersAndKeepsLinkCounts)
{
    for (const int cables : {1, 2})
    {
        SCOPED_TRACE(cables);
        auto one = make<ConstantModule>(1.0f);
        auto ten = make<ConstantModule>(10.0f);
        auto sum = make<SumModule>(2);
        const int32_t input = cables - 1;
        linkModules(*one, 0, *sum, input);
        if (cables == 2)
            linkModules(*ten, 0, *sum, input);
        const float expected = cables == 2 ? 11.0f : 1.0f;
        EXPECT_EQ(pullAudio(*sum, 0, 1)[255], expected);
        DSPInfo bigger(48000, 512, 512, 2, 0, false);
        ASSERT_TRUE(one->resetDSPInfo(&bigger));
        ASSERT_TRUE(ten->resetDSPInfo(&bigger));
        ASSERT_TRUE(sum->resetDSPInfo(&bigger));
        EXPECT_EQ(sum->getChannelList(ChannelDirectionInput)[input].links, cables);
        EXPECT_EQ(one->getChannelList(ChannelDirectionOutput)[0].links, 1);
        const float* out = pullAudio(*sum, 0, 2);
        EXPECT_EQ(out[0], expected);
        EXPECT_EQ(out[511], expected);
    }
}

TEST_F(TrunelChannels, StopClearsEveryOutput)
{
    auto source = make<ConstantModule>(1.0f);
    pullAudio(*source, 0, 1);
    source->stop();
    EXPECT_EQ(source->getSampleOut(0)[0], 0.0f);
}

TEST_F(TrunelChannels, OneSamplePullSumsAndBypasses)
{
    auto one = make<ConstantModule>(1.0f);
    auto two = make<ConstantModule>(2.0f);
    auto sum = make<SumModule>(2);
    linkModules(*one, 0, *sum, 0);
    linkModules(*two, 0, *sum, 0);
    linkModules(*two, 0, *sum, 1);
    const ChannelEntry& out = sum->getChannelList(ChannelDirectionOutput)[0];
    float value = -1.0f;
    sum->pullValue(out, 1, &value, nullptr);
    EXPECT_EQ(value, 5.0f); // (1 + 2) + 2
    sum->setMode(ProcessingModeBypass, false);
    sum->pullValue(out, 2, &value, nullptr);
    EXPECT_EQ(value, 3.0f); // input 0 copied to output 0
    sum->setMode(ProcessingModeMute, false);
    sum->pullValue(out, 3, &value, nullptr);
    EXPECT_EQ(value, 0.0f);
}

TEST_F(TrunelChannels, ParallelSourceIsNeverRunByItsConsumer)
{
    auto source = make<ConstantModule>(6.0f);
    auto sum = make<SumModule>(1);
    linkModules(*source, 0, *sum, 0);
    source->setParallelProcessing(true);
    // The worker has not run the source yet: its outputs as they are.
    EXPECT_EQ(pullAudio(*sum, 0, 1)[0], 0.0f);
    EXPECT_EQ(source->processCount(), 0);
    // The worker pulls its module on its own thread.
    std::thread worker([&] { pullAudio(*source, 0, 2); });
    worker.join();
    EXPECT_EQ(pullAudio(*sum, 0, 2)[0], 6.0f);
    EXPECT_EQ(source->processCount(), 1);
}

//   k1 -> a(0)   k2 -> a(1)        two single cables
//   a -> b(0)    a -> c(0)         a fan-out
//   b -> d(0)    c -> d(0)         two cables summed in one input
//   k2 -> d(1)   d -> root(0)
// Pulled from root for eight cycles, the pulls after the first replaying
// its order; from cycle 4 a module may change mode. Every cycle runs each
// module once, in the order of the first, with the outputs the modes give.
TEST_F(TrunelChannels, ARepeatedPullRunsTheFirstOrderWithEveryModeChange)
{
    enum Change
    {
        None,
        MuteB,
        BypassD,
        FadeOutC
    };
    struct Case
    {
        Change change;
        // From this cycle on, the modules that run and root's output per
        // unit of the stamp (32 before the change; nothing is checked of a
        // fading block).
        CycleStamp settled;
        std::vector<std::string> laterRuns;
        float laterGain;
    };
    const Case cases[] = {{None, 4, {"a", "b", "c", "d", "root"}, 32.0f},
                          {MuteB, 4, {"a", "c", "d", "root"}, 21.0f},
                          {BypassD, 4, {"a", "b", "c", "root"}, 22.0f},
                          {FadeOutC, 6, {"a", "b", "d", "root"}, 21.0f}};
    for (const Case& row : cases)
    {
        std::vector<std::string> runs;
        auto k1 = make<ConstantModule>(0.0f);
        auto k2 = make<ConstantModule>(0.0f);
        auto a = make<NamedSum>("a", 2, runs);
        auto b = make<NamedSum>("b", 1, runs);
        auto c = make<NamedSum>("c", 1, runs);
        auto d = make<NamedSum>("d", 2, runs);
        auto root = make<NamedSum>("root", 1, runs);
        linkModules(*k1, 0, *a, 0);
        linkModules(*k2, 0, *a, 1);
        linkModules(*a, 0, *b, 0);
        linkModules(*a, 0, *c, 0);
        linkModules(*b, 0, *d, 0);
        linkModules(*c, 0, *d, 0);
        linkModules(*k2, 0, *d, 1);
        linkModules(*d, 0, *root, 0);
        for (CycleStamp stamp = 1; stamp <= 8; ++stamp)
        {
            if (stamp == 4)
                switch (row.change)
                {
                case None:
                    break;
                case MuteB:
                    b->setUseFades(false);
                    b->setMode(ProcessingModeMute, false);
                    break;
                case BypassD:
                    d->setUseFades(false);
                    d->setMode(ProcessingModeBypass, false);
                    break;
                case FadeOutC:
                    // A fade of 264 frames: over after the second block.
                    c->setMode(ProcessingModeMute, false);
                    break;
                }
            k1->value = float(stamp);
            k2->value = 10.0f * float(stamp);
            runs.clear();
            const float* out = pullAudio(*root, 0, stamp);
            const std::vector<std::string> all = {"a", "b", "c", "d", "root"};
            if (stamp >= row.settled)
            {
                EXPECT_EQ(out[dsp.blockSize - 1], row.laterGain * float(stamp)) << row.change << " " << stamp;
                EXPECT_EQ(runs, row.laterRuns) << row.change << " " << stamp;
            }
            else
            {
                if (stamp < 4)
                {
                    EXPECT_EQ(out[dsp.blockSize - 1], 32.0f * float(stamp)) << row.change << " " << stamp;
                }
                EXPECT_EQ(runs, all) << row.change << " " << stamp;
            }
        }
        EXPECT_EQ(k1->processCount(), 8);
        EXPECT_EQ(k2->processCount(), 8);
    }
}

// head -> slow -> gain -> end, pulled from end on one thread while another
// pulls slow for the same stamp: when the other thread holds slow, the
// repeated pull of end waits for its block instead of reading it half
// written.
TEST_F(TrunelChannels, ARepeatedPullWaitsForAModuleAnotherThreadRuns)
{
    auto slow = make<SlowModule>();
    auto gain = make<GainModule>(2.0f);
    auto end = make<GainModule>(1.0f);
    linkModules(*slow, 0, *gain, 0);
    linkModules(*gain, 0, *end, 0);
    constexpr int kStamps = 200;
    std::atomic<int> ready{0};
    std::vector<float> seen;
    auto puller = [&](Trunel* module, bool keep)
    {
        for (CycleStamp stamp = 1; stamp <= kStamps; ++stamp)
        {
            ready.fetch_add(1);
            while (ready.load() < int(stamp) * 2)
                std::this_thread::yield();
            const float* out = pullAudio(*module, 0, stamp);
            if (!keep)
                continue;
            bool uniform = true;
            for (uint32_t j = 0; j < dsp.blockSize; ++j)
                uniform = uniform && out[j] == out[0];
            seen.push_back(uniform ? out[0] : -1.0f);
        }
    };
    std::thread first(puller, end.get(), true);
    std::thread second(puller, slow.get(), false);
    first.join();
    second.join();
    EXPECT_EQ(slow->processCount(), kStamps);
    EXPECT_EQ(gain->processCount(), kStamps);
    EXPECT_EQ(slow->mostInside.load(), 1);
    for (int i = 0; i < kStamps; ++i)
        ASSERT_EQ(seen[size_t(i)], 2.0f * float(i + 1)) << "stamp " << i + 1;
}

// Two threads pull for stamps 1..stamps, both asking for each stamp at about
// the same time; what each saw: the block's value when its frames are all
// equal, else -1.
template <typename Pull>
std::array<std::vector<float>, 2> pullOnTwoThreadsInStep(int stamps, uint32_t frames, Pull pull)
{
    std::atomic<int> ready{0};
    std::array<std::vector<float>, 2> seen;
    auto puller = [&](int which)
    {
        for (CycleStamp stamp = 1; stamp <= CycleStamp(stamps); ++stamp)
        {
            ready.fetch_add(1);
            while (ready.load() < int(stamp) * 2)
                std::this_thread::yield();
            const float* out = pull(stamp);
            bool uniform = true;
            for (uint32_t j = 0; j < frames; ++j)
                uniform = uniform && out[j] == out[0];
            seen[size_t(which)].push_back(uniform ? out[0] : -1.0f);
        }
    };
    std::thread a(puller, 0);
    std::thread b(puller, 1);
    a.join();
    b.join();
    return seen;
}

// Two threads asking for one module for the same stamp: it runs once, never
// on both at the same time, and both get the finished block.
TEST_F(TrunelChannels, TwoThreadsPullingOneModuleRunItOnce)
{
    auto slow = make<SlowModule>();
    constexpr int kStamps = 200;
    const auto seen =
        pullOnTwoThreadsInStep(kStamps, 256, [&](CycleStamp stamp) { return pullAudio(*slow, 0, stamp); });
    EXPECT_EQ(slow->processCount(), kStamps);
    EXPECT_EQ(slow->mostInside.load(), 1);
    for (int which = 0; which < 2; ++which)
        for (int i = 0; i < kStamps; ++i)
            ASSERT_EQ(seen[which][i], float(i + 1)) << "thread " << which << " stamp " << i + 1;
}

// Runs for a time that changes from block to block around the time a
// waiting thread spins before it sleeps, then writes its block at once.
class LongRunModule : public ConstantModule
{
public:
    LongRunModule() : ConstantModule(0.0f) {}
    std::atomic<uint64_t> runs{0};

protected:
    void render() override
    {
        const uint64_t run = runs.fetch_add(1) + 1;
        const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(120 + (run * 37) % 200);
        while (std::chrono::steady_clock::now() < end)
        {
        }
        float* out = getSampleOut(0);
        for (uint32_t j = 0; j < getDSPInfo()->blockSize; ++j)
            out[j] = static_cast<float>(run);
    }
};

// The thread that finds the module held spins, then counts itself and
// sleeps; the holder releases before, while or after it does so. Each
// cycle the module runs once and both threads get the finished block.
TEST_F(TrunelChannels, AThreadSleepingOnAHeldModuleGetsTheBlockItsHolderReleases)
{
    auto held = make<LongRunModule>();
    constexpr int kStamps = 150;
    const auto seen = pullOnTwoThreadsInStep(kStamps, dsp.blockSize,
                                             [&](CycleStamp stamp) { return pullAudio(*held, 0, stamp); });
    EXPECT_EQ(held->processCount(), kStamps);
    for (int which = 0; which < 2; ++which)
        for (int i = 0; i < kStamps; ++i)
            ASSERT_EQ(seen[which][size_t(i)], float(i + 1)) << "thread " << which << " stamp " << i + 1;
}

// A thread that alone pulls for a stamp claims without locked operations:
// each module still runs once per stamp, a loop still reads the previous
// block, and every claim is given back for the next cycle. Two patches,
// pulled for five cycles each (the first records, the others replay):
//   loop:     one -> a(0);  b -> a(1);  a -> b;  pulled from b
//   diamond:  src -> x -> sum(0);  src -> y -> sum(1);  sum -> tail
TEST_F(TrunelChannels, APullAloneForItsStampRunsEachModuleOnceAndGivesEveryClaimBack)
{
    auto one = make<ConstantModule>(1.0f);
    auto a = make<SumModule>(2);
    auto b = make<GainModule>(1.0f);
    linkModules(*one, 0, *a, 0);
    linkModules(*b, 0, *a, 1);
    linkModules(*a, 0, *b, 0);
    auto src = make<ConstantModule>(1.5f);
    auto x = make<GainModule>(2.0f);
    auto y = make<GainModule>(-1.0f);
    auto sum = make<SumModule>(2);
    auto tail = make<GainModule>(1.0f);
    linkModules(*src, 0, *x, 0);
    linkModules(*src, 0, *y, 0);
    linkModules(*x, 0, *sum, 0);
    linkModules(*y, 0, *sum, 1);
    linkModules(*sum, 0, *tail, 0);
    const std::vector<TestModule*> all = {one.get(), a.get(), b.get(),   src.get(),
                                          x.get(),   y.get(), sum.get(), tail.get()};
    for (CycleStamp stamp = 1; stamp <= 5; ++stamp)
    {
        SCOPED_TRACE(stamp);
        Trunel::setOnlyPullerFor(stamp);
        EXPECT_EQ(pullAudio(*b, 0, stamp)[0], float(stamp));
        EXPECT_EQ(pullAudio(*tail, 0, stamp)[0], 1.5f);
        for (TestModule* module : all)
        {
            EXPECT_EQ(module->processCount(), int(stamp)) << module->getName();
            EXPECT_FALSE(module->isBusy()) << module->getName();
        }
    }
    Trunel::setOnlyPullerFor(ParallelRunner::kNoPass);
    // Afterwards the claims lock again: two threads still run a module once.
    auto slow = make<SlowModule>();
    std::thread other([&] { pullAudio(*slow, 0, 6); });
    pullAudio(*slow, 0, 6);
    other.join();
    EXPECT_EQ(slow->processCount(), 1);
    EXPECT_EQ(slow->mostInside.load(), 1);
}

// Two audio inputs and no outputs, as a module that reads its inputs in a
// clock tick; a run can be held inside until let go.
class SummingSinkModule : public TestModule
{
public:
    SummingSinkModule() : TestModule("Sink") { setChannelCount(ChannelDirectionInput, ChannelKindAudio, 2); }
    std::atomic<bool> hold{false};
    std::atomic<bool> inside{false};

protected:
    void render() override
    {
        inside.store(true);
        while (hold.load())
            std::this_thread::yield();
        inside.store(false);
    }
};

// A module without outputs claims without a race when no worker holds it:
// its ticks read the cables' blocks and give the claim back every cycle,
// whether they run its source (the first sink), find it run (the second,
// which then only checks it) or meet another thread pulling it. Held by a
// worker, it is claimed against the worker again: a tick that comes while
// the worker runs it waits for the run to end.
TEST_F(TrunelChannels, AModuleWithoutOutputsIsGatheredOncePerCycleAloneOrBesideItsWorker)
{
    auto source = make<SlowModule>();
    auto sink = make<SummingSinkModule>();
    auto second = make<SummingSinkModule>();
    for (SummingSinkModule* module : {sink.get(), second.get()})
    {
        linkModules(*source, 0, *module, 0);
        linkModules(*source, 0, *module, 1);
    }
    for (CycleStamp stamp = 1; stamp <= 5; ++stamp)
    {
        SCOPED_TRACE(stamp);
        std::thread other;
        if (stamp % 2 == 0)
            other = std::thread([&] { pullAudio(*source, 0, stamp); });
        sink->gatherInputs(stamp, true);
        second->gatherInputs(stamp, true);
        if (other.joinable())
            other.join();
        EXPECT_EQ(source->processCount(), int(stamp));
        EXPECT_EQ(source->mostInside.load(), 1);
        for (SummingSinkModule* module : {sink.get(), second.get()})
        {
            EXPECT_EQ(module->getLastStamp(), stamp) << module->getName();
            EXPECT_EQ(module->getCurrentStamp(), stamp) << module->getName();
            EXPECT_FALSE(module->isBusy()) << module->getName();
            for (int32_t input : {0, 1})
            {
                EXPECT_EQ(module->getSampleIn(input), source->getSampleOut(0)) << input;
                EXPECT_EQ(module->getSampleIn(input)[0], float(stamp)) << input;
            }
        }
    }
    EXPECT_EQ(sink->processCount(), 0);

    sink->setParallelProcessing(true);
    sink->hold.store(true);
    // What a worker pulls a module without outputs through.
    ChannelEntry noOutput;
    noOutput.kind = -1;
    std::thread worker(
        [&]
        {
            float* audio = nullptr;
            sink->fetchOutput(noOutput, 6, &audio, nullptr, nullptr, nullptr);
        });
    while (!sink->inside.load())
        std::this_thread::yield();
    std::atomic<bool> gathered{false};
    std::thread tick(
        [&]
        {
            sink->gatherInputs(6, true);
            gathered.store(!sink->inside.load() && sink->getLastStamp() == 6);
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(sink->inside.load());
    sink->hold.store(false);
    worker.join();
    tick.join();
    EXPECT_TRUE(gathered.load());
    EXPECT_EQ(sink->processCount(), 1);
    EXPECT_EQ(source->processCount(), 6);
    EXPECT_FALSE(sink->isBusy());
    sink->setParallelProcessing(false);
}

// A loop a -> b -> a pulled from both ends on two threads at once must not
// leave the two threads waiting for each other.
TEST_F(TrunelChannels, LoopPulledFromTwoThreadsFinishes)
{
    auto a = make<SlowModule>();
    auto b = make<SumModule>(1);
    a->setChannelCount(ChannelDirectionInput, ChannelKindAudio, 1);
    ASSERT_TRUE(a->createChannels());
    linkModules(*b, 0, *a, 0);
    linkModules(*a, 0, *b, 0);
    std::atomic<int> ready{0};
    auto puller = [&](Trunel* module)
    {
        for (CycleStamp stamp = 1; stamp <= 100; ++stamp)
        {
            ready.fetch_add(1);
            while (ready.load() < int(stamp) * 2)
                std::this_thread::yield();
            pullAudio(*module, 0, stamp);
        }
    };
    std::thread first(puller, a.get());
    std::thread second(puller, b.get());
    first.join();
    second.join();
    EXPECT_EQ(a->processCount(), 100);
    EXPECT_EQ(b->processCount(), 100);
    EXPECT_EQ(a->mostInside.load(), 1);
}

TEST_F(TrunelChannels, LinksAddAndRemoveMarkThePatchModified)
{
    auto source = make<ConstantModule>();
    auto sum = make<SumModule>(1);
    context.takeEvents();
    linkModules(*source, 0, *sum, 0);
    EXPECT_EQ(sum->getInputLinks().size(), 1u);
    EXPECT_EQ(context.takeKinds(), std::vector<int32_t>{InstanceEventPatchModified});
    sum->removeInputLink(TrunelLink{"UID_nobody", 0, sum->getUID(), 0});
    EXPECT_EQ(sum->getInputLinks().size(), 1u);
    EXPECT_EQ(context.takeKinds(), std::vector<int32_t>{InstanceEventPatchModified});
    unlinkModules(*source, 0, *sum, 0);
    EXPECT_TRUE(sum->getInputLinks().empty());
}

// One MIDI input passed to one MIDI output as process reads it; where the
// input's events lay in the last run.
class InPlaceReader : public TestModule
{
public:
    explicit InPlaceReader(bool inPlace) : TestModule("InPlaceReader")
    {
        addMIDIInputs(1);
        addMIDIOutputs(1);
        setReadsMIDIInPlace(inPlace);
    }
    const MIDIEventBuffer* readFrom = nullptr;

protected:
    void render() override
    {
        const MIDIEventBuffer& in = readMIDIIn(0);
        readFrom = &in;
        getMIDIOut(0).insert(getMIDIOut(0).end(), in.begin(), in.end());
    }
};

TEST_F(TrunelChannels, AModuleReadingInPlaceReadsOneCableFromARunSourceWhereItLiesAndGetsWhatACopyGets)
{
    // Each case pulls its sources first (unless told otherwise), then the
    // reader, three blocks: the reader sees the events a gathered copy holds
    // (sorted by frame, at most the input's room) and, once the first block
    // has resolved its links, reads the source's list only where that copy
    // would hold the same.
    std::vector<MIDIEvent> sorted{makeMIDIEvent(0x90, 1, 1, 0), makeMIDIEvent(0x91, 2, 1, 7),
                                  makeMIDIEvent(0x92, 3, 1, 7)};
    std::vector<MIDIEvent> unsorted{makeMIDIEvent(0x90, 1, 1, 9), makeMIDIEvent(0x91, 2, 1, 3)};
    std::vector<MIDIEvent> crowded;
    for (size_t i = 0; i < Trunel::kMIDIInputRoom + 10; ++i)
        crowded.push_back(makeMIDIEvent(0x90, uint8_t(i % 128), 1, int32_t(i / 32)));
    struct Case
    {
        const char* name;
        bool inPlace;
        std::vector<std::vector<MIDIEvent>> cables;
        bool sourcesFirst;
        int32_t mode;
        bool readsSource;
        std::vector<MIDIEvent> expected;
    };
    const std::vector<MIDIEvent> crowdedKept(crowded.begin(), crowded.begin() + Trunel::kMIDIInputRoom);
    const Case cases[] = {
        {"sorted", true, {sorted}, true, ProcessingModeProcess, true, sorted},
        {"not reading in place", false, {sorted}, true, ProcessingModeProcess, false, sorted},
        {"source not run yet", true, {sorted}, false, ProcessingModeProcess, false, sorted},
        {"unsorted", true, {unsorted}, true, ProcessingModeProcess, false, {unsorted[1], unsorted[0]}},
        {"more than the room", true, {crowded}, true, ProcessingModeProcess, false, crowdedKept},
        {"two cables",
         true,
         {sorted, unsorted},
         true,
         ProcessingModeProcess,
         false,
         {sorted[0], unsorted[1], sorted[1], sorted[2], unsorted[0]}},
        {"bypassed", true, {sorted}, true, ProcessingModeBypass, false, sorted},
    };
    for (const Case& c : cases)
    {
        std::vector<std::unique_ptr<MIDISourceModule>> sources;
        auto reader = make<InPlaceReader>(c.inPlace);
        for (const std::vector<MIDIEvent>& events : c.cables)
        {
            sources.push_back(make<MIDISourceModule>(events));
            sources.back()->getMIDIOut(0).reserve(2 * Trunel::kMIDIInputRoom);
            linkModules(*sources.back(), 0, *reader, 0);
        }
        reader->setUseFades(false);
        reader->setMode(c.mode, false);
        reader->setMonitoring(true);
        MIDIEventBuffer::takeDroppedCount();
        for (CycleStamp stamp = 1; stamp <= 3; ++stamp)
        {
            reader->readFrom = nullptr;
            if (c.sourcesFirst)
                for (const auto& source : sources)
                    pullMIDI(*source, 0, stamp);
            const MIDIEventBuffer events = pullMIDI(*reader, 0, stamp);
            ASSERT_EQ(events.size(), c.expected.size()) << c.name;
            for (size_t i = 0; i < events.size(); ++i)
                EXPECT_TRUE(std::memcmp(&events[i], &c.expected[i], sizeof(MIDIEvent)) == 0)
                    << c.name << " event " << i;
            if (c.mode == ProcessingModeProcess)
            {
                EXPECT_EQ(reader->readFrom == &sources[0]->getMIDIOut(0), c.readsSource && stamp > 1)
                    << c.name << " block " << stamp;
            }
            // Between runs the input reads its own list again.
            EXPECT_EQ(&reader->readMIDIIn(0), &reader->getMIDIIn(0)) << c.name;
            uint8_t channels[16] = {};
            ASSERT_TRUE(takeMidiActivity(*reader->getMIDIActivity(ChannelDirectionInput, 0), channels))
                << c.name;
            EXPECT_EQ(channels[0], 1) << c.name;
        }
        const size_t offered = c.cables.size() == 1 ? c.cables[0].size() : 0;
        EXPECT_EQ(MIDIEventBuffer::takeDroppedCount(),
                  offered > Trunel::kMIDIInputRoom ? 3 * (offered - Trunel::kMIDIInputRoom) : 0)
            << c.name;
    }
}

TEST_F(TrunelChannels, ReadersOfOneSourceReadItInPlaceOnlyInTheBlocksItIsSorted)
{
    // Two readers of one source whose list is sorted in odd blocks only:
    // the second reader of a block takes the first one's look at the list,
    // and a block's look never serves the next block.
    const std::vector<MIDIEvent> sorted{makeMIDIEvent(0x90, 1, 1, 2), makeMIDIEvent(0x91, 2, 1, 5)};
    const std::vector<MIDIEvent> unsorted{makeMIDIEvent(0x90, 1, 1, 9), makeMIDIEvent(0x91, 2, 1, 3)};
    auto source = make<MIDISourceModule>();
    auto first = make<InPlaceReader>(true);
    auto second = make<InPlaceReader>(true);
    for (InPlaceReader* reader : {first.get(), second.get()})
    {
        linkModules(*source, 0, *reader, 0);
        reader->setUseFades(false);
    }
    for (CycleStamp stamp = 1; stamp <= 6; ++stamp)
    {
        const bool inOrder = stamp % 2 == 1;
        source->setEvents(inOrder ? sorted : unsorted);
        pullMIDI(*source, 0, stamp);
        for (InPlaceReader* reader : {first.get(), second.get()})
        {
            reader->readFrom = nullptr;
            const MIDIEventBuffer events = pullMIDI(*reader, 0, stamp);
            ASSERT_EQ(events.size(), 2u);
            EXPECT_LE(events[0].frame, events[1].frame) << "block " << stamp;
            EXPECT_EQ(reader->readFrom == &source->getMIDIOut(0), inOrder && stamp > 1) << "block " << stamp;
        }
    }
}

TEST_F(TrunelChannels, MetersExistPerChannelAndOnlyInRange)
{
    auto module = make<AllKindsModule>();
    EXPECT_NE(module->getAudioMeter(ChannelDirectionInput, 1), nullptr);
    EXPECT_EQ(module->getAudioMeter(ChannelDirectionInput, 2), nullptr);
    EXPECT_NE(module->getAudioMeter(ChannelDirectionOutput, 0), nullptr);
    EXPECT_EQ(module->getAudioMeter(ChannelDirectionOutput, -1), nullptr);
    EXPECT_NE(module->getMIDIActivity(ChannelDirectionInput, 0), nullptr);
    EXPECT_EQ(module->getMIDIActivity(ChannelDirectionOutput, 1), nullptr);
}

TEST_F(TrunelChannels, MonitoringMetersEachProcessedBlock)
{
    auto source = make<ConstantModule>(0.5f);
    auto notes = make<MIDISourceModule>(std::vector<MIDIEvent>{makeMIDIEvent(0x93, 60, 100, 0)});
    auto through = make<ThroughModule>(1, 1);
    linkModules(*source, 0, *through, 0);
    linkModules(*notes, 0, *through, 1);
    bool clipped = true;
    float maximum = 0, held = 0, last = 0;
    pullAudio(*through, 0, 1);
    EXPECT_FALSE(
        through->getAudioMeter(ChannelDirectionOutput, 0)->takeReading(&clipped, &maximum, &held, &last));

    through->setMonitoring(true);
    pullAudio(*through, 0, 2);
    ASSERT_TRUE(
        through->getAudioMeter(ChannelDirectionInput, 0)->takeReading(&clipped, &maximum, &held, &last));
    EXPECT_EQ(last, 0.5f);
    EXPECT_FALSE(clipped);
    ASSERT_TRUE(
        through->getAudioMeter(ChannelDirectionOutput, 0)->takeReading(&clipped, &maximum, &held, &last));
    EXPECT_EQ(held, 0.5f);
    uint8_t channels[16] = {};
    ASSERT_TRUE(takeMidiActivity(*through->getMIDIActivity(ChannelDirectionOutput, 0), channels));
    EXPECT_EQ(channels[3], 1);
    EXPECT_EQ(channels[0], 0);
}

} // namespace
} // namespace zentor::test
