// One processing cycle of a chain of 1000 trivial modules, as a fallback
// timer runs it: try the graph lock, begin the cycle, let a post-block
// listener pull the end of the chain, finish the cycle. The counter
// "per_module" is the time per module per block.

#include "BenchModules.h"
#include "engine/DeviceManager.h"
#include "engine/TrunelInstance.h"
#include "engine_records/ClockListener.h"
#include "engine_records/DSPInfo.h"
#include "foundation/Singleton.h"
#include "model/module/Trunel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

namespace
{

using namespace zentor;
using bench::CopyModule;

// Pulls the last module of the chain after each block, as an output module does.
class ChainSink : public ClockListener
{
public:
    explicit ChainSink(Trunel& last) : last(last) {}
    void tick(uint64_t samplePosition, bool) override
    {
        float* samples = nullptr;
        last.fetchOutput(last.getChannelList(ChannelDirectionOutput)[0], samplePosition, &samples, nullptr,
                         nullptr, nullptr);
        benchmark::DoNotOptimize(samples);
    }

private:
    Trunel& last;
};

void link(Trunel& source, Trunel& destination)
{
    source.channelConnectionOperation(ChannelDirectionOutput, 0, 0);
    destination.channelConnectionOperation(ChannelDirectionInput, 0, 0);
    destination.addInputLink(&source, TrunelLink{source.getUID(), 0, destination.getUID(), 0});
}

void cycleOfAChain(benchmark::State& state)
{
    constexpr int modules = 1000;
    const int blockSize = int(state.range(0));

    // The instance and the modules log their life; keep it out of the report.
    std::ostringstream quiet;
    std::streambuf* report = std::cout.rdbuf(quiet.rdbuf());
    {
        TrunelInstance instance;
        instance.init(44100, blockSize, "", false);
        std::vector<std::unique_ptr<CopyModule>> chain;
        for (int i = 0; i < modules; ++i)
        {
            chain.push_back(std::make_unique<CopyModule>());
            chain.back()->init(&instance, instance.getDSPInfo());
            if (i > 0)
                link(*chain[size_t(i) - 1], *chain.back());
        }
        ChainSink sink(*chain.back());
        instance.addPostClockListener(&sink);
        DeviceManager& devices = Singleton<DeviceManager>::instance();

        for (auto _ : state)
        {
            if (instance.GraphTryLock())
            {
                devices.beginCycle(&instance);
                devices.runCycle(&instance);
                instance.GraphUnlock();
            }
        }
        state.counters["per_module"] = benchmark::Counter(
            double(state.iterations()) * modules, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        instance.removePostClockListener(&sink);
        chain.clear();
    }
    std::cout.rdbuf(report);
}
BENCHMARK(cycleOfAChain)->Arg(64)->Arg(256);

} // namespace
