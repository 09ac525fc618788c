// The DSP workers on a patch opened from its document, the driving thread
// and the workers pinned to a few cores of the process's own (the first
// ones it may run on), at the scheduling of the offline timer's thread.
//
// The patch: 1000 sine oscillators in equal sub-mixes (pass-throughs), each
// oscillator fed by its own frequency constant, the sub-mixes cabled into one
// terminal. With "shared" 0 each sub-mix has its own amplitude constant; with
// 1 all oscillators share one, which the first thread to ask for it runs
// while the others wait. Each of the workers holds one sub-mix, the driver
// pulls the last one through the terminal, as a cycle does: signalWorkers,
// the pull, waitForWorkers.
//
// Every iteration renders the same cycles on the driver alone (no module
// assigned) and with the workers, on the same cores; "speedup" is the median
// over the iterations of the ratio of the two times. "alone_us_per_cycle" and
// "workers_us_per_cycle" are medians too. Arguments: workers, cores,
// shared; the sub-mixes are one more than the workers.

#include "BenchModules.h"
#include "PatchDocument.h"
#include "engine/DSPWorkerThreadPool.h"
#include "modules/control/Constant.h"

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace zentor;
using Clock = std::chrono::steady_clock;

constexpr int kWorkerSampleRate = 48000;
constexpr uint32_t kWorkerBlockSize = 64;
constexpr int kOscillators = 1000;
void buildSubMixes(bench::PatchWriter& patch, int mixes, bool shared)
{
    Trunel& terminal = patch.add("com.zentor.Dummy");
    Trunel* sharedAmplitude = nullptr;
    if (shared)
    {
        sharedAmplitude = &patch.add("com.zentor.Constant");
        patch.set(*sharedAmplitude, Constant::ParameterValue, 0.001);
    }
    int made = 0;
    for (int m = 0; m < mixes; ++m)
    {
        Trunel& mix = patch.add("com.zentor.Dummy");
        patch.link(mix, 0, terminal, 0);
        Trunel* amplitude = sharedAmplitude;
        if (!amplitude)
        {
            amplitude = &patch.add("com.zentor.Constant");
            patch.set(*amplitude, Constant::ParameterValue, 0.001);
        }
        const int count = (kOscillators - made) / (mixes - m);
        for (int i = 0; i < count; ++i, ++made)
        {
            Trunel& frequency = patch.add("com.zentor.Constant");
            patch.set(frequency, Constant::ParameterValue, 100.0 + 0.37 * made);
            Trunel& osc = patch.add("com.zentor.Oscillator");
            patch.set(osc, 0, 0.0); // "Wave Type": the sine
            patch.link(frequency, 0, osc, 0);
            patch.link(*amplitude, 0, osc, 1);
            patch.link(osc, 0, mix, 0);
        }
    }
}

// Pins the calling thread to the first `cores` processors it may run on,
// and puts the former set back at the end.
class CorePinning
{
public:
    explicit CorePinning(int cores)
    {
        CPU_ZERO(&before);
        pthread_getaffinity_np(pthread_self(), sizeof(before), &before);
        cpu_set_t chosen;
        CPU_ZERO(&chosen);
        int taken = 0;
        for (int c = 0; c < CPU_SETSIZE && taken < cores; ++c)
            if (CPU_ISSET(c, &before))
            {
                CPU_SET(c, &chosen);
                ++taken;
            }
        pinned = taken == cores && pthread_setaffinity_np(pthread_self(), sizeof(chosen), &chosen) == 0;
    }
    ~CorePinning() { pthread_setaffinity_np(pthread_self(), sizeof(before), &before); }
    bool isPinned() const { return pinned; }

private:
    cpu_set_t before;
    bool pinned = false;
};

// Arguments: workers, cores, shared.
void loadedSubMixesOnWorkers(benchmark::State& state)
{
    const int workers = int(state.range(0));
    const int cores = int(state.range(1));
    const bool shared = state.range(2) != 0;
    const int mixes = workers + 1;
    constexpr int kWarmingCycles = 16;
    constexpr int kCyclesPerRun = 200;

    const std::string path = "/tmp/trunel-bench-workers-" + std::to_string(getpid()) + "-" +
                             std::to_string(mixes) + "-" + std::to_string(int(shared)) + ".trunel";
    bench::ReaderSetting setting(kWorkerSampleRate, kWorkerBlockSize);
    {
        bench::PatchWriter writer(setting);
        buildSubMixes(writer, mixes, shared);
        if (!writer.save(path))
        {
            state.SkipWithError("the patch could not be written");
            return;
        }
    }
    std::unique_ptr<GroupHandle> patch;
    {
        XMLSerializer reader;
        reader.setWholeDocument(true);
        patch = reader.load(path, &setting.context, nullptr);
    }
    std::remove(path.c_str());
    Trunel* terminal = patch ? bench::findSink(*patch->get()) : nullptr;
    const std::vector<Trunel*> subMixes =
        terminal ? bench::producersOf(*patch->get(), *terminal) : std::vector<Trunel*>();
    if (!terminal || int(subMixes.size()) != mixes)
    {
        state.SkipWithError("the patch did not load");
        return;
    }

    // The workers start on the driver's cores.
    CorePinning pinning(cores);
    if (!pinning.isPinned())
    {
        state.SkipWithError("not enough cores to pin to");
        return;
    }
    DSPWorkerThreadPool pool;
    pool.setNumWorkers(workers);
    pool.matchCallerPriority();

    CycleStamp stamp = 0;
    auto pullTerminal = [&]
    {
        float* samples = nullptr;
        terminal->fetchOutput(terminal->getChannelList(ChannelDirectionOutput)[0], stamp, &samples, nullptr,
                              nullptr, nullptr);
        return samples;
    };
    auto render = [&]
    {
        auto begin = Clock::now();
        for (int c = 0; c < kWarmingCycles + kCyclesPerRun; ++c, stamp += kWorkerBlockSize)
        {
            if (c == kWarmingCycles)
                begin = Clock::now();
            pool.signalWorkers(stamp);
            benchmark::DoNotOptimize(pullTerminal());
            pool.waitForWorkers();
        }
        return std::chrono::duration<double, std::micro>(Clock::now() - begin).count() / kCyclesPerRun;
    };
    std::vector<double> alone, parallel, speedup;
    for (auto _ : state)
    {
        alone.push_back(render());
        state.PauseTiming();
        for (int w = 0; w < workers; ++w)
            pool.assignWorker(subMixes[size_t(w)], w);
        state.ResumeTiming();
        parallel.push_back(render());
        state.PauseTiming();
        for (int w = 0; w < workers; ++w)
            pool.removeFromWorker(w, subMixes[size_t(w)]);
        state.ResumeTiming();
        speedup.push_back(alone.back() / parallel.back());
    }
    state.counters["alone_us_per_cycle"] = bench::median(alone);
    state.counters["workers_us_per_cycle"] = bench::median(parallel);
    state.counters["speedup"] = bench::median(speedup);
    // The workers listen to the patch's group: the patch goes first.
    patch.reset();
}
// Targets: speedup at least 1.0 for 3 workers on 3 cores; for 2 workers on
// 3 cores at least 2.2 with sub-mixes of their own, 1.6 with the shared
// amplitude.
BENCHMARK(loadedSubMixesOnWorkers)
    ->ArgNames({"workers", "cores", "shared"})
    ->Args({3, 3, 0})
    ->Args({3, 3, 1})
    ->Args({2, 3, 0})
    ->Args({2, 3, 1})
    ->Iterations(15)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
