// A module that runs itself and only gathers its inputs (a terminal's tick):
// its sources run in the order its earlier gatherings recorded, once per
// block, and a change of the graph or of a mode is followed at once.

#include "model/TrunelFixture.h"

#include "foundation/PeakMeterState.h"
#include "model/module/ParallelRunner.h"
#include "model/module/ProcessingMode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Audio inputs only, gathered as a terminal's tick gathers them.
class GatheringTerminal : public TestModule
{
public:
    explicit GatheringTerminal(int inputs) : TestModule("Gathering Terminal")
    {
        setChannelCount(ChannelDirectionInput, ChannelKindAudio, inputs);
    }
    void tick(CycleStamp stamp) { gatherInputs(stamp, true); }

protected:
    void render() override {}
};

class TrunelGatherOrder : public TrunelTest
{
};

// Two constants; one feeds a chain of two doublers into input 0, the other
// input 1 directly, and input 1 also sums the first doubler. Each row
// changes something before its blocks: the inputs the terminal then holds
// and how often each module ran in all.
TEST_F(TrunelGatherOrder, SourcesRunOncePerBlockAndFollowEveryChange)
{
    auto one = make<ConstantModule>(1.0f);
    auto three = make<ConstantModule>(3.0f);
    auto first = make<GainModule>(2.0f);
    auto second = make<GainModule>(2.0f);
    auto terminal = make<GatheringTerminal>(2);
    first->setUseFades(false);
    second->setUseFades(false);
    linkModules(*one, 0, *first, 0);
    linkModules(*first, 0, *second, 0);
    linkModules(*second, 0, *terminal, 0);
    linkModules(*three, 0, *terminal, 1);
    linkModules(*first, 0, *terminal, 1);

    struct Row
    {
        const char* change;
        float input0;
        float input1;
        // Runs of one, three, first, second after the row's blocks (a
        // bypassed module passes its input on without running).
        std::vector<int> runs;
    };
    const Row rows[] = {
        {"none", 4.0f, 5.0f, {4, 4, 4, 4}},
        {"second pulled from outside first", 4.0f, 5.0f, {8, 8, 8, 8}},
        {"second fed by one directly", 2.0f, 5.0f, {12, 12, 12, 12}},
        {"first unlinked from the terminal", 2.0f, 3.0f, {16, 16, 12, 16}},
        {"second bypassed", 1.0f, 3.0f, {20, 20, 12, 16}},
    };
    CycleStamp stamp = 1;
    for (const Row& row : rows)
    {
        const std::string change = row.change;
        if (change == "second fed by one directly")
        {
            unlinkModules(*first, 0, *second, 0);
            linkModules(*one, 0, *second, 0);
        }
        else if (change == "first unlinked from the terminal")
        {
            unlinkModules(*first, 0, *terminal, 1);
        }
        else if (change == "second bypassed")
        {
            second->setMode(ProcessingModeBypass, false);
        }
        for (int block = 0; block < 4; ++block, ++stamp)
        {
            if (change == "second pulled from outside first")
                pullAudio(*second, 0, stamp);
            terminal->tick(stamp);
            EXPECT_EQ(terminal->getSampleIn(0)[0], row.input0) << change << ", block " << stamp;
            EXPECT_EQ(terminal->getSampleIn(0)[255], row.input0) << change << ", block " << stamp;
            EXPECT_EQ(terminal->getSampleIn(1)[255], row.input1) << change << ", block " << stamp;
            // Gathered again for the same block: nothing runs twice.
            terminal->tick(stamp);
        }
        const std::vector<int> runs{one->processCount(), three->processCount(), first->processCount(),
                                    second->processCount()};
        EXPECT_EQ(runs, row.runs) << change;
    }
}

// A chain one -> first (x2) -> second (x2) -> terminal, gathered block after
// block, by a thread that alone pulls for its blocks and by one that does
// not: a mode or the meters changed on a module of the order that the
// gathering replays act on the next blocks.
TEST_F(TrunelGatherOrder, ReplayedModulesFollowModesAndMeters)
{
    for (const bool alone : {false, true})
    {
        auto one = make<ConstantModule>(1.0f);
        auto first = make<GainModule>(2.0f);
        auto second = make<GainModule>(2.0f);
        auto terminal = make<GatheringTerminal>(1);
        first->setUseFades(false);
        second->setUseFades(false);
        linkModules(*one, 0, *first, 0);
        linkModules(*first, 0, *second, 0);
        linkModules(*second, 0, *terminal, 0);

        struct Row
        {
            const char* change;
            // The terminal's input on the row's last block.
            float input;
        };
        const Row rows[] = {
            {"none", 4.0f},
            {"first metered", 4.0f},
            {"second muted", 0.0f},
            {"second processing", 4.0f},
        };
        CycleStamp stamp = 1;
        for (const Row& row : rows)
        {
            const std::string change = row.change;
            const std::string where = change + (alone ? ", alone" : ", not alone");
            if (change == "first metered")
                first->setMonitoring(true);
            else if (change == "second muted")
                second->setMode(ProcessingModeMute, false);
            else if (change == "second processing")
                second->setMode(ProcessingModeProcess, false);
            const int runsBefore = one->processCount();
            for (int block = 0; block < 4; ++block, ++stamp)
            {
                if (alone)
                    Trunel::setOnlyPullerFor(stamp);
                terminal->tick(stamp);
                terminal->tick(stamp);
                Trunel::setOnlyPullerFor(ParallelRunner::kNoPass);
            }
            EXPECT_EQ(terminal->getSampleIn(0)[255], row.input) << where;
            EXPECT_EQ(one->processCount() - runsBefore, 4) << where;
            if (change == "first metered")
                EXPECT_FLOAT_EQ(first->getAudioMeter(ChannelDirectionOutput, 0)->getHeldPeak(), 2.0f)
                    << where;
        }
    }
}

} // namespace
} // namespace zentor::test
