// One cycle of 8 independent chains of 100 modules, each module doing a
// fixed amount of arithmetic per sample, summed into one output, run by the
// driving thread alone or spread over 1, 3 or 7 DSP workers. Chain c runs on
// thread c mod (workers + 1), where the last thread is the driver itself.
// Compare the real time per cycle against the 0-worker case for the speed-up.

#include "engine/DSPInfo.h"
#include "engine/DSPWorkerThreadPool.h"
#include "model/Trunel.h"
#include "platform/threads/WorkerScheduling.h"

#include <benchmark/benchmark.h>

#include <sched.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

namespace
{

using namespace zentor;

constexpr int kChains = 8;
constexpr int kChainLength = 100;
constexpr int kStepsPerSample = 16;

// One input, one output: each sample goes through a fixed recurrence.
class ArithmeticModule : public Trunel
{
public:
    ArithmeticModule()
    {
        setChannelCount(ChannelDirectionInput, ChannelKindAudio, 1);
        setChannelCount(ChannelDirectionOutput, ChannelKindAudio, 1);
    }
    void process() override
    {
        const float* in = getSampleIn(0);
        float* out = getSampleOut(0);
        for (uint32_t j = 0; j < getDSPInfo()->blockSize; ++j)
        {
            float v = in[j] + 0.25f;
            for (int k = 0; k < kStepsPerSample; ++k)
                v = v * 0.75f + 0.125f;
            out[j] = v;
        }
    }
};

class MixModule : public Trunel
{
public:
    MixModule()
    {
        setChannelCount(ChannelDirectionInput, ChannelKindAudio, kChains);
        setChannelCount(ChannelDirectionOutput, ChannelKindAudio, 1);
    }
    void process() override
    {
        const uint32_t frames = getDSPInfo()->blockSize;
        float* out = getSampleOut(0);
        for (uint32_t j = 0; j < frames; ++j)
            out[j] = 0.0f;
        for (int c = 0; c < kChains; ++c)
            for (uint32_t j = 0; j < frames; ++j)
                out[j] += getSampleIn(c)[j];
    }
};

void link(Trunel& source, Trunel& destination, uint32_t input)
{
    source.channelConnectionOperation(ChannelDirectionOutput, 0, 0);
    destination.channelConnectionOperation(ChannelDirectionInput, int32_t(input), 0);
    destination.addInputLink(&source, TrunelLink{source.getUID(), 0, destination.getUID(), input});
}

void cycleOfEightChains(benchmark::State& state)
{
    const int workers = int(state.range(0));
    // The settings, the pool and the modules log their life; keep it out of the report.
    std::ostringstream quiet;
    std::streambuf* report = std::cout.rdbuf(quiet.rdbuf());
    {
        DSPInfo dsp(44100, 256, 512, 2, 0, false);
        DSPWorkerThreadPool pool;
        pool.setNumWorkers(workers);
        // Processing runs at real-time priority where the system allows it,
        // and the workers take the driver's scheduling as in a device's
        // first callback.
        const platform::ThreadScheduling before = platform::systemWorkerScheduling().current();
        platform::systemWorkerScheduling().apply(platform::ThreadScheduling{SCHED_FIFO, 10, 0});
        pool.matchCallerPriority();
        MixModule mix;
        mix.init(nullptr, &dsp);
        std::vector<std::unique_ptr<ArithmeticModule>> modules;
        for (int c = 0; c < kChains; ++c)
        {
            const int thread = c % (workers + 1);
            ArithmeticModule* previous = nullptr;
            for (int i = 0; i < kChainLength; ++i)
            {
                modules.push_back(std::make_unique<ArithmeticModule>());
                ArithmeticModule* module = modules.back().get();
                module->init(nullptr, &dsp);
                if (previous)
                    link(*previous, *module, 0);
                if (thread < workers)
                    pool.assignWorker(module, thread);
                previous = module;
            }
            link(*previous, mix, uint32_t(c));
        }

        const ChannelEntry& out = mix.getChannelList(ChannelDirectionOutput)[0];
        CycleStamp stamp = 0;
        // Microseconds per cycle spent waking the workers, pulling the mix
        // (the driver's own chains and its waits) and waiting for the passes.
        double wake = 0, pull = 0, finish = 0;
        for (auto _ : state)
        {
            auto t0 = std::chrono::steady_clock::now();
            pool.signalWorkers(stamp);
            auto t1 = std::chrono::steady_clock::now();
            float* samples = nullptr;
            mix.fetchOutput(out, stamp, &samples, nullptr, nullptr, nullptr);
            benchmark::DoNotOptimize(samples);
            auto t2 = std::chrono::steady_clock::now();
            pool.waitForWorkers();
            auto t3 = std::chrono::steady_clock::now();
            wake += std::chrono::duration<double, std::micro>(t1 - t0).count();
            pull += std::chrono::duration<double, std::micro>(t2 - t1).count();
            finish += std::chrono::duration<double, std::micro>(t3 - t2).count();
            stamp += 256;
        }
        state.counters["wake_us"] = wake / double(state.iterations());
        state.counters["pull_us"] = pull / double(state.iterations());
        state.counters["finish_us"] = finish / double(state.iterations());
        state.counters["per_module"] =
            benchmark::Counter(double(state.iterations()) * kChains * kChainLength,
                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        for (auto& module : modules)
            pool.removeFromWorker(module->getWorkerNumber(), module.get());
        platform::systemWorkerScheduling().apply(before);
    }
    std::cout.rdbuf(report);
}
BENCHMARK(cycleOfEightChains)
    ->ArgName("workers")
    ->Arg(0)
    ->Arg(1)
    ->Arg(3)
    ->Arg(7)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
