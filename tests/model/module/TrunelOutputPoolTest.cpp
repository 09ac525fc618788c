// Output blocks reused along chains of single cables: which outputs are
// pooled, and that every reader (the next module, a second reader, a loop,
// a meter, the puller) still reads the output it asks for.

#include "engine_records/DSPInfo.h"
#include "foundation/PeakMeterState.h"
#include "model/module/Trunel.h"
#include "support/RecordingContext.h"
#include "support/TempSettings.h"
#include "support/TestModules.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// No inputs; every sample of a block is the number of blocks run.
class PoolCounter : public Trunel
{
public:
    PoolCounter()
    {
        setTypeName("Pool Counter");
        addAudioOutputs(1);
        setWritesOutputsEveryBlock();
    }
    void process() override
    {
        blocks += 1.0f;
        std::fill_n(getSampleOut(0), getDSPInfo()->blockSize, blocks);
    }

private:
    float blocks = 0.0f;
};

// One input, one output = input + 1; keeps the first and last sample it read.
class PoolStep : public Trunel
{
public:
    explicit PoolStep(bool pooled = true, int outputs = 1)
    {
        setTypeName("Pool Step");
        addAudioInputs(1);
        addAudioOutputs(outputs);
        if (pooled)
            setWritesOutputsEveryBlock();
    }
    void process() override
    {
        const uint32_t frames = getDSPInfo()->blockSize;
        const float* in = getSampleIn(0);
        float* out = getSampleOut(0);
        firstRead = in[0];
        lastRead = in[frames - 1];
        for (uint32_t i = 0; i < frames; ++i)
            out[i] = in[i] + 1.0f;
        // Any other output is silent, written every block too.
        for (int32_t o = 1; o < getChannelCount(ChannelDirectionOutput, ChannelKindAudio); ++o)
            std::fill_n(getSampleOut(o), frames, 0.0f);
    }
    float firstRead = -1.0f;
    float lastRead = -1.0f;
};

// A graph of a counter (module 0) and steps (modules 1 ..), cabled by the
// case; pulled at `pulled`, and at `alsoPulled` after it when set.
struct PoolGraph
{
    explicit PoolGraph(uint32_t blockSize) : dsp(44100, blockSize, 512, 2, 0, false), context(&dsp) {}

    template <class Module, class... Arguments> Module& add(Arguments&&... arguments)
    {
        modules.push_back(std::make_unique<Module>(std::forward<Arguments>(arguments)...));
        EXPECT_TRUE(modules.back()->init(&context, &dsp));
        return static_cast<Module&>(*modules.back());
    }
    PoolStep& step(size_t index) { return static_cast<PoolStep&>(*modules.at(index)); }

    TempSettings settings;
    DSPInfo dsp;
    RecordingContext context;
    std::vector<std::unique_ptr<Trunel>> modules;
};

struct PoolCase
{
    const char* name;
    uint32_t blockSize;
    // Adds the steps after the counter and cables them; returns the module
    // pulled.
    std::function<size_t(PoolGraph&)> build;
    // Which modules' outputs are pooled, by index.
    std::vector<bool> pooled;
    // What the pulled output holds after block n (all frames alike).
    std::function<float(int)> pulledValue;
    // A module pulled after it in each block (or -1), and what it holds
    // then over the block number.
    int alsoPulled = -1;
    int alsoAbove = 0;
};

// counter -> 1 -> 2 -> ... -> count, each cable the only one of its output.
size_t buildChain(PoolGraph& graph, size_t count, const std::function<void(PoolGraph&, size_t)>& adjust = {})
{
    graph.add<PoolCounter>();
    for (size_t i = 1; i <= count; ++i)
    {
        graph.add<PoolStep>();
        if (adjust)
            adjust(graph, i);
        linkModules(*graph.modules[i - 1], 0, *graph.modules[i], 0);
    }
    return count;
}

const PoolCase kPoolCases[] = {
    // Each step writes the block of the module two places before it; the
    // first two lend theirs.
    {"chain of four",
     64,
     [](PoolGraph& g) { return buildChain(g, 4); },
     {true, true, true, true, true},
     [](int n) { return float(n + 4); }},
    // A second reader of step 2 (another class, as a monitor or OSC module
    // reading a cable would be): steps 3 and 4 keep their own blocks, and
    // step 1's block is lent to nobody.
    {"second reader in the middle",
     64,
     [](PoolGraph& g)
     {
         buildChain(g, 4);
         auto& reader = g.add<SumModule>(1);
         linkModules(*g.modules[2], 0, reader, 0);
         return size_t(4);
     },
     // The reader, pulled after the chain ran, still finds step 2's output.
     {true, false, true, false, false, false},
     [](int n) { return float(n + 4); },
     5,
     2},
    // A cable back from step 3 into step 1 (now summing two cables): the
    // loop reads the block before, from step 3's own block.
    {"loop back",
     64,
     [](PoolGraph& g)
     {
         buildChain(g, 3);
         linkModules(*g.modules[3], 0, *g.modules[1], 0);
         return size_t(3);
     },
     {false, false, false, false},
     // step 1 = counter n + step 3 of block n - 1, + 1; step 3 = step 1 + 2.
     [](int n) { return float(n * (n + 1) / 2 + 3 * n); }},
    // Three steps in a circle, pulled from outside: no module without inputs
    // before them, so none is pooled; each block adds three.
    {"circle without a source",
     64,
     [](PoolGraph& g)
     {
         g.add<PoolCounter>();
         for (int i = 0; i < 3; ++i)
             g.add<PoolStep>();
         for (size_t i = 1; i <= 3; ++i)
             linkModules(*g.modules[i], 0, *g.modules[i % 3 + 1], 0);
         return size_t(3);
     },
     {false, false, false, false},
     [](int n) { return float(3 * n); }},
    // Meters on step 2: it and what follows keep their own blocks.
    {"meters in the middle",
     64,
     [](PoolGraph& g) {
         return buildChain(g, 4, [](PoolGraph& graph, size_t i) { graph.modules[i]->setMonitoring(i == 2); });
     },
     {false, false, false, false, false},
     [](int n) { return float(n + 4); }},
    // A class that does not write its outputs every block (or whose panel
    // reads them) breaks the chain.
    {"class without the promise",
     64,
     [](PoolGraph& g)
     {
         g.add<PoolCounter>();
         g.add<PoolStep>();
         g.add<PoolStep>(false);
         g.add<PoolStep>();
         g.add<PoolStep>();
         for (size_t i = 1; i <= 4; ++i)
             linkModules(*g.modules[i - 1], 0, *g.modules[i], 0);
         return size_t(4);
     },
     {false, false, false, false, false},
     [](int n) { return float(n + 4); }},
    // A module a DSP worker holds keeps its own block, and so do those after.
    {"worker in the middle",
     64,
     [](PoolGraph& g)
     {
         return buildChain(
             g, 5, [](PoolGraph& graph, size_t i) { graph.modules[i]->setWorkerNumber(i == 3 ? 0 : -1); });
     },
     {true, false, true, false, false, false},
     [](int n) { return float(n + 5); }},
    // Outputs longer than the room inside the module lie on the heap, and
    // are pooled the same.
    {"long blocks",
     256,
     [](PoolGraph& g) { return buildChain(g, 4); },
     {true, true, true, true, true},
     [](int n) { return float(n + 4); }},
    // A step of two outputs after a step of one: the counter's block is too
    // small for it, so it keeps its own; those after it still share.
    {"long blocks, a lender too small",
     256,
     [](PoolGraph& g)
     {
         g.add<PoolCounter>();
         g.add<PoolStep>();
         g.add<PoolStep>(true, 2);
         g.add<PoolStep>();
         g.add<PoolStep>();
         for (size_t i = 1; i <= 4; ++i)
             linkModules(*g.modules[i - 1], 0, *g.modules[i], 0);
         return size_t(4);
     },
     {true, true, false, true, true},
     [](int n) { return float(n + 4); }},
};

TEST(TrunelOutputPool, PoolsChainsOfSingleCablesAndEveryReaderReadsItsOutput)
{
    for (const PoolCase& c : kPoolCases)
    {
        SCOPED_TRACE(c.name);
        PoolGraph graph(c.blockSize);
        const size_t pulled = c.build(graph);
        ASSERT_EQ(graph.modules.size(), c.pooled.size());
        const float* out = nullptr;
        for (int n = 1; n <= 5; ++n)
        {
            out = pullAudio(*graph.modules[pulled], 0, CycleStamp(n) * c.blockSize);
            ASSERT_NE(out, nullptr);
            if (c.alsoPulled >= 0)
            {
                EXPECT_EQ(pullAudio(*graph.modules[size_t(c.alsoPulled)], 0, CycleStamp(n) * c.blockSize)[0],
                          float(n + c.alsoAbove));
            }
            EXPECT_EQ(out[0], c.pulledValue(n)) << "block " << n;
            EXPECT_EQ(out[c.blockSize - 1], c.pulledValue(n)) << "block " << n;
        }
        for (size_t i = 0; i < graph.modules.size(); ++i)
            EXPECT_EQ(graph.modules[i]->hasPooledOutputs(), c.pooled[i]) << "module " << i;
        // Each step of the counter's chain read what the module before it wrote.
        for (size_t i = 1; i < graph.modules.size(); ++i)
        {
            auto* step = dynamic_cast<PoolStep*>(graph.modules[i].get());
            if (!step || std::string(c.name).find("circle") != std::string::npos ||
                std::string(c.name).find("loop") != std::string::npos)
                continue;
            EXPECT_EQ(step->firstRead, float(5 + i - 1)) << "module " << i;
            EXPECT_EQ(step->lastRead, float(5 + i - 1)) << "module " << i;
        }
    }
}

// The meters of a module whose outputs are pooled read them in its own run.
TEST(TrunelOutputPool, MetersSwitchedOnLaterReadThePooledOutput)
{
    PoolGraph graph(64);
    buildChain(graph, 4);
    pullAudio(*graph.modules[4], 0, 64);
    ASSERT_TRUE(graph.modules[3]->hasPooledOutputs());
    graph.modules[3]->setMonitoring(true);
    pullAudio(*graph.modules[4], 0, 128);
    EXPECT_EQ(graph.modules[3]->getAudioMeter(ChannelDirectionOutput, 0)->getHeldPeak(), 5.0f);
    EXPECT_EQ(graph.step(4).firstRead, 5.0f);
}

// A muted module of a chain writes nothing, so its block is cleared every
// block while others write it too.
TEST(TrunelOutputPool, MutedPooledModuleStaysSilentBlockAfterBlock)
{
    PoolGraph graph(64);
    buildChain(graph, 4);
    graph.modules[3]->setUseFades(false);
    graph.modules[3]->setMode(ProcessingModeMute, false);
    for (int n = 1; n <= 4; ++n)
    {
        const float* out = pullAudio(*graph.modules[4], 0, CycleStamp(n) * 64);
        EXPECT_EQ(out[0], 1.0f) << n;
        EXPECT_EQ(out[63], 1.0f) << n;
    }
    EXPECT_TRUE(graph.modules[3]->hasPooledOutputs());
}

// A lender that goes gives its borrowers their own blocks at once (the
// checker build catches a write into the freed one); the next block places
// the outputs again, step 1 (now without inputs) starting the chain.
TEST(TrunelOutputPool, LenderThatGoesLeavesNoBorrowerInItsBlock)
{
    PoolGraph graph(64);
    buildChain(graph, 4);
    pullAudio(*graph.modules[4], 0, 64);
    ASSERT_TRUE(graph.modules[4]->hasPooledOutputs());
    Trunel& second = *graph.modules[2];
    unlinkModules(*graph.modules[0], 0, *graph.modules[1], 0);
    graph.modules[0].reset();
    EXPECT_FALSE(second.hasPooledOutputs());
    for (size_t i = 1; i <= 4; ++i)
        graph.modules[i]->stop();
    // Step 1 now reads the silent block.
    const float* out = pullAudio(*graph.modules[4], 0, 128);
    EXPECT_EQ(out[0], 4.0f);
    EXPECT_EQ(out[63], 4.0f);
    for (size_t i = 1; i <= 4; ++i)
        EXPECT_TRUE(graph.modules[i]->hasPooledOutputs()) << i;
}

// While any module is run by a DSP worker, no outputs are pooled (a worker
// may bring a chain up to date on its own thread); pooled ones go back to
// their own blocks at the next block, and come back once the worker is gone.
TEST(TrunelOutputPool, NoOutputsArePooledWhileAWorkerRunsAModule)
{
    PoolGraph graph(64);
    buildChain(graph, 4);
    auto& elsewhere = graph.add<PoolCounter>();
    EXPECT_EQ(pullAudio(*graph.modules[4], 0, 64)[0], 5.0f);
    ASSERT_TRUE(graph.modules[4]->hasPooledOutputs());
    elsewhere.setParallelProcessing(true);
    EXPECT_EQ(pullAudio(*graph.modules[4], 0, 128)[0], 6.0f);
    for (size_t i = 0; i <= 4; ++i)
        EXPECT_FALSE(graph.modules[i]->hasPooledOutputs()) << i;
    EXPECT_EQ(graph.step(4).firstRead, 5.0f);
    elsewhere.setParallelProcessing(false);
    EXPECT_EQ(pullAudio(*graph.modules[4], 0, 192)[0], 7.0f);
    for (size_t i = 0; i <= 4; ++i)
        EXPECT_TRUE(graph.modules[i]->hasPooledOutputs()) << i;
}

// A module that goes while a worker runs leaves its lender's list (the
// checker build catches the lender walking a freed borrower).
TEST(TrunelOutputPool, BorrowerThatGoesWhileAWorkerRunsLeavesItsLender)
{
    PoolGraph graph(64);
    buildChain(graph, 4);
    auto& elsewhere = graph.add<PoolCounter>();
    pullAudio(*graph.modules[4], 0, 64);
    ASSERT_TRUE(graph.modules[0]->hasPooledOutputs());
    elsewhere.setParallelProcessing(true);
    pullAudio(*graph.modules[4], 0, 128);
    for (size_t i : {4u, 3u, 2u})
    {
        unlinkModules(*graph.modules[i - 1], 0, *graph.modules[i], 0);
        graph.modules[i].reset();
    }
    unlinkModules(*graph.modules[0], 0, *graph.modules[1], 0);
    graph.modules[0].reset();
    elsewhere.setParallelProcessing(false);
    EXPECT_EQ(pullAudio(*graph.modules[1], 0, 192)[0], 1.0f);
}

TEST(TrunelOutputPool, AModuleThatGoesWhileAWorkerRunsItNoLongerHoldsPoolingOff)
{
    PoolGraph graph(64);
    buildChain(graph, 4);
    graph.add<PoolCounter>().setParallelProcessing(true);
    pullAudio(*graph.modules[4], 0, 64);
    ASSERT_FALSE(graph.modules[0]->hasPooledOutputs());
    graph.modules.back().reset();
    pullAudio(*graph.modules[4], 0, 128);
    EXPECT_TRUE(graph.modules[0]->hasPooledOutputs());
}

} // namespace
} // namespace zentor::test
