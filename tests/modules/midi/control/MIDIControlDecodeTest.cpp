// "CC To Params" decodes a block outside a learn on its own: the values, the
// linked parameters, the owner's updates and the OSC sends must be those of
// the controller source's decoder, for every encoding, with links made and
// taken away and with "Assume Channel 1" on.

#include "model/midi/MIDIParamsSource.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "model/parameters/ParameterServices.h"
#include "modules/midi/control/MIDIControlCCToParams.h"
#include "support/FakeEditorHost.h"
#include "support/ModuleBench.h"

#include "MIDIControlTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace zentor::test
{
namespace
{

// Every update the module is told of, without allocating up to the room
// reserved.
class RecordingCCToParams : public MIDICCToParams
{
public:
    RecordingCCToParams() : MIDICCToParams(true) { updates.reserve(8192); }
    void parameterUpdate(int32_t id, Parameter* parameter) override
    {
        MIDICCToParams::parameterUpdate(id, parameter);
        if (updates.size() < updates.capacity())
            updates.push_back(id);
    }
    std::vector<int32_t> updates;
};

// The OSC sends of each module's parameters, by owner.
class SendLog : public OscParameterSink
{
public:
    SendLog() { sends.reserve(16384); }
    void sendParameter(Parameter* parameter) override
    {
        if (sends.size() < sends.capacity())
            sends.emplace_back(parameter->getSource(), parameter->getId());
    }
    void addParameterAddress(Parameter*) override {}
    void removeParameterAddress(Parameter*) override {}
    void addTrunelMethods(ParameterSource*) override {}
    void removeTrunelMethods(ParameterSource*) override {}
    void removeTrunel(ParameterSource*) override {}

    std::vector<int32_t> of(const ParameterSource* owner) const
    {
        std::vector<int32_t> ids;
        for (const auto& [source, id] : sends)
            if (source == owner)
                ids.push_back(id);
        return ids;
    }

    std::vector<std::pair<const ParameterSource*, int32_t>> sends;
};

// One module with its targets: row 7 and row 10 (14 bit) drive the first
// target, row 20 (absolute) the second until relink, row 42 the third from
// then on, and row 1 was linked and unlinked.
struct Rig
{
    explicit Rig(RecordingCCToParams& module) : module(module)
    {
        const std::pair<int32_t, int32_t> types[] = {{7, 1},   {8, 2},   {9, 3},  {10, 4},
                                                     {138, 4}, {130, 1}, {300, 9}};
        for (const auto& [row, type] : types)
            module.setCCType(row, type);
        EXPECT_TRUE(linkParameters(module.getParameter(7), first.level()));
        EXPECT_TRUE(linkParameters(module.getParameter(10), first.level()));
        EXPECT_TRUE(linkParameters(module.getParameter(20), second.level()));
        EXPECT_TRUE(linkParameters(module.getParameter(1), second.level()));
        ParameterPool::instance().unlinkParameters(module.getParameter(1), second.level(), nullptr);
    }
    ~Rig() { ParameterPool::instance().removeLinksOf(&module); }

    // While blocks run: row 42 gains a link, row 20 loses its.
    void relink()
    {
        EXPECT_TRUE(linkParameters(module.getParameter(42), third.level()));
        ParameterPool::instance().unlinkParameters(module.getParameter(20), second.level(), nullptr);
    }

    void assumeChannel1()
    {
        Parameter* toggle = module.getParameter(MIDICCSource::kControllers);
        module.setParameterBool(toggle, true);
        module.fireParameterUpdate(toggle, true);
    }

    RecordingCCToParams& module;
    RecordingTarget first, second, third;
};

std::vector<MIDIEvent> randomBlock(std::mt19937& random, int blockSize)
{
    static const uint8_t controllers[] = {1, 7, 8, 9, 10, 42, 20, 39, 2, 127, 0, 44};
    static const uint8_t channels[] = {0, 1, 2, 15};
    std::vector<MIDIEvent> events;
    const int count = int(random() % 13);
    for (int i = 0; i < count; ++i)
    {
        const int frame = int(random() % uint32_t(blockSize));
        const uint8_t channel = channels[random() % 4];
        const uint8_t value = uint8_t(random() % 128);
        if (random() % 6 == 0)
            events.push_back(makeMIDIEvent(uint8_t(0x90 | channel), 60, value, frame));
        else
            events.push_back(
                makeMIDIEvent(uint8_t(0xB0 | channel), controllers[random() % 12], value, frame));
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const MIDIEvent& a, const MIDIEvent& b) { return a.frame < b.frame; });
    return events;
}

// Feeds `blocks` random blocks of `blockSize` frames to the bench's module
// and the same events to the reference's own decoder, calling beforeBlock
// first each time; checks that the module passed every event on and that
// every controller value and the channel switch agree. Returns the blocks.
std::vector<std::vector<MIDIEvent>> decodeAlongside(ModuleBench& bench, MIDICCSource& decoding,
                                                    MIDICCSource& reference, uint32_t seed, int blockSize,
                                                    int blocks, const std::function<void(int)>& beforeBlock)
{
    std::mt19937 random(seed);
    std::vector<std::vector<MIDIEvent>> fed;
    size_t inputs = 0;
    for (int block = 0; block < blocks; ++block)
    {
        beforeBlock(block);
        fed.push_back(randomBlock(random, blockSize));
        inputs += fed.back().size();
        for (const MIDIEvent& event : fed.back())
            bench.addMIDIInput(0, uint64_t(block) * uint64_t(blockSize) + uint64_t(event.frame), event);
        bench.runCycles(1);
        MIDIEventBuffer input(fed.back().begin(), fed.back().end());
        reference.handleCCEvents(input);
    }
    EXPECT_EQ(bench.midiOutput(0).size(), inputs);
    for (int32_t id = 0; id <= MIDICCSource::kControllers; ++id)
    {
        EXPECT_EQ(valueOf(decoding, id), valueOf(reference, id)) << "parameter " << id;
        if (valueOf(decoding, id) != valueOf(reference, id))
            break;
    }
    return fed;
}

TEST(MIDIControlDecode, OutsideALearnTheModuleDecodesAsTheControllerSource)
{
    constexpr int kBlock = 64;
    constexpr int kBlocks = 300;
    SendLog log;
    setOscParameterSink(&log);
    {
        ModuleBench bench(48000, kBlock);
        auto& decoding =
            dynamic_cast<RecordingCCToParams&>(bench.adopt(std::make_unique<RecordingCCToParams>()));
        RecordingCCToParams reference;
        reference.init(&bench.context(), &bench.dsp());
        decoding.updates.clear();
        reference.updates.clear();
        Rig decodingRig(decoding), referenceRig(reference);

        decodeAlongside(bench, decoding, reference, 70, kBlock, kBlocks,
                        [&](int block)
                        {
                            if (block == kBlocks / 3)
                            {
                                decodingRig.relink();
                                referenceRig.relink();
                            }
                            if (block == kBlocks * 2 / 3)
                            {
                                decodingRig.assumeChannel1();
                                referenceRig.assumeChannel1();
                            }
                        });
        EXPECT_EQ(decodingRig.first.heard, referenceRig.first.heard);
        EXPECT_EQ(decodingRig.second.heard, referenceRig.second.heard);
        EXPECT_EQ(decodingRig.third.heard, referenceRig.third.heard);
        EXPECT_GT(decodingRig.third.heard.size(), 5u);
        EXPECT_GT(decodingRig.first.heard.size(), 20u);
        EXPECT_GT(decodingRig.second.heard.size(), 5u);
        EXPECT_EQ(decoding.updates, reference.updates);
        EXPECT_GT(decoding.updates.size(), 500u);
        EXPECT_EQ(log.of(&decoding), log.of(&reference));
        EXPECT_EQ(log.of(&decodingRig.first), log.of(&referenceRig.first));
        EXPECT_EQ(log.of(&decodingRig.second), log.of(&referenceRig.second));
        EXPECT_EQ(log.of(&decodingRig.third), log.of(&referenceRig.third));
        EXPECT_FALSE(log.of(&decoding).empty());
    }
    setOscParameterSink(nullptr);
}

// The module itself stores a control change's value while nothing is
// linked, encoded otherwise, open or listening: through links made and
// taken away, another encoding, an OSC sink, "Assume Channel 1" and an open
// editor its values and its targets' must stay those of the source's
// decoder, and the editor is told.
TEST(MIDIControlDecode, WithNothingToTellAControlChangeOnlyStoresItsValue)
{
    constexpr int kBlock = 64;
    constexpr int kBlocks = 300;
    constexpr int kEditorBlock = 270;
    SendLog log;
    FakeEditorHost host;
    ModuleBench bench(48000, kBlock);
    auto& decoding = dynamic_cast<MIDICCToParams&>(bench.adopt(std::make_unique<MIDICCToParams>(true)));
    MIDICCToParams reference(true);
    reference.init(&bench.context(), &bench.dsp());
    RecordingTarget decodingTarget, referenceTarget;
    struct Change
    {
        int block;
        std::function<void(MIDICCToParams&, RecordingTarget&)> run;
    };
    const Change changes[] = {
        {40, [&](MIDICCToParams&, RecordingTarget&) { setOscParameterSink(&log); }},
        {60, [&](MIDICCToParams&, RecordingTarget&) { setOscParameterSink(nullptr); }},
        {100, [](MIDICCToParams& module, RecordingTarget& target)
         { EXPECT_TRUE(linkParameters(module.getParameter(20), target.level())); }},
        {150, [](MIDICCToParams& module, RecordingTarget&) { module.setCCType(7, CCTypeAbsolute14); }},
        {200, [](MIDICCToParams& module, RecordingTarget& target)
         { ParameterPool::instance().unlinkParameters(module.getParameter(20), target.level(), nullptr); }},
        {220, [](MIDICCToParams& module, RecordingTarget&) { module.setCCType(7, CCTypeAbsolute7); }},
        {250,
         [](MIDICCToParams& module, RecordingTarget&)
         {
             Parameter* toggle = module.getParameter(MIDICCSource::kControllers);
             module.setParameterBool(toggle, true);
             module.fireParameterUpdate(toggle, true);
         }},
        {kEditorBlock,
         [&](MIDICCToParams& module, RecordingTarget&)
         {
             if (&module != &decoding)
                 return;
             module.showGUI(nullptr);
             FakeEditorHost::of(module.getEditorContainer())->changedParameters.reserve(4096);
         }},
    };

    const std::vector<std::vector<MIDIEvent>> fed =
        decodeAlongside(bench, decoding, reference, 7070, kBlock, kBlocks,
                        [&](int block)
                        {
                            for (const Change& change : changes)
                                if (change.block == block)
                                {
                                    change.run(decoding, decodingTarget);
                                    change.run(reference, referenceTarget);
                                }
                        });
    EXPECT_EQ(decodingTarget.heard, referenceTarget.heard);
    EXPECT_GE(decodingTarget.heard.size(), 3u);
    EXPECT_EQ(log.of(&decoding), log.of(&reference));
    EXPECT_FALSE(log.of(&decoding).empty());
    // The open editor is told of each controller set from then on, on
    // channel 1 (rows 0 to 127), in order.
    std::vector<int> set;
    for (size_t block = kEditorBlock; block < fed.size(); ++block)
        for (const MIDIEvent& event : fed[block])
            if ((event.status & 0xF0) == 0xB0)
                set.push_back(event.data1 & 0x7F);
    ASSERT_NE(decoding.getEditorContainer(), nullptr);
    EXPECT_FALSE(set.empty());
    EXPECT_EQ(FakeEditorHost::of(decoding.getEditorContainer())->changedParameters, set);
    decoding.closeGUI();
    ParameterPool::instance().removeLinksOf(&decoding);
    ParameterPool::instance().removeLinksOf(&reference);
}

} // namespace
} // namespace zentor::test
