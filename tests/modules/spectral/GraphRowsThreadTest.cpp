// The curve rows of the graph analyser and the graph EQ while blocks run on
// another thread: the editor side reads, clears and writes them as the
// panels do, the processing side keeps its maxima and applies the gains,
// each entry whole (the thread checker build shows no race).

#include "modules/spectral/SpectralGraphAnalyzer.h"
#include "modules/spectral/SpectralGraphEditor.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace zentor::test
{
namespace
{

float rowsInput(uint64_t block, uint32_t k)
{
    return float((block * 3 + k) % 5) / 4.0f;
}

TEST(GraphRowsAcrossThreads, PanelReadsClearsAndWritesMeetRunningBlocksEntryByEntry)
{
    const char* types[] = {"com.zentor.SpectralGraphAnalyzer_2", "com.zentor.SpectralGraphEditor"};
    for (const char* type : types)
    {
        SCOPED_TRACE(type);
        ModuleBench bench(44100, 256, 512, 2);
        auto& graph = dynamic_cast<SpectralUsingGraph&>(bench.create(type));
        const int rows = graph.getGraphCount();
        const bool eq = graph.getTypeId() == "com.zentor.SpectralGraphEditor";
        // The EQ's second row shows its one input.
        for (int c = 0; c < (eq ? 1 : rows); ++c)
            bench.setSpectralInput(ChannelKindMagnitude, c,
                                   [](uint64_t block, uint32_t, float* bins, uint32_t count)
                                   {
                                       for (uint32_t k = 0; k < count; ++k)
                                           bins[k] = rowsInput(block, k);
                                   });
        const int bins = graph.getBinCount();
        bench.run(1);
        std::atomic<bool> done{false};
        std::atomic<int> blocks{0};
        std::thread processing(
            [&]
            {
                while (!done.load())
                {
                    bench.run(1);
                    bench.clearOutputs();
                    blocks.fetch_add(1);
                }
            });
        int rounds = 0;
        bool inRange = true;
        while (blocks.load() < 40 && rounds < 20000)
        {
            for (int index = 0; index < rows * bins; ++index)
            {
                const float value = graph.getValue(index);
                inRange = inRange && value >= 0.0f && value <= 1.0f;
            }
            graph.clearDisplay();
            graph.setValue(rounds % bins, 0.5f);
            ++rounds;
        }
        done.store(true);
        processing.join();
        EXPECT_TRUE(inRange) << "an entry outside what either side wrote";
        EXPECT_GE(blocks.load(), 40);
        // Quiet again: a block after a clear shows the maxima of its input,
        // every value of which reaches 1 within five bins.
        graph.clearDisplay();
        bench.run(1);
        for (int k = 0; k + 5 <= bins; k += 5)
        {
            float top = 0.0f;
            for (int j = k; j < k + 5; ++j)
                top = std::max(top, graph.getValue((eq ? 1 : 0) * bins + j));
            ASSERT_EQ(top, 1.0f) << "bins " << k << " to " << k + 4;
        }
    }
}

} // namespace
} // namespace zentor::test
