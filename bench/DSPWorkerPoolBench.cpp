// The DSP worker pool in a cycle.
//
// wakeWorkers/N: N workers, each holding one module that does nothing; a
// cycle wakes them (signalWorkers) and waits for their passes. The counter
// wake_us_per_worker is the driver's time in signalWorkers per worker,
// cycle_us_per_worker the whole cycle per worker. conditionWake/N is the
// reference of the same shape: each thread sleeps on a Condition (a mutex
// and a condition variable) and is woken by signal(), and the driver waits
// for the passes on a futex word as the pool does.
//
// fourSubMixes: 4 equal sub-mixes of 250 sine oscillators (each sub-mix
// with its own frequency and amplitude source) summed into one terminal.
// Every iteration renders the same cycles with the driver alone and with 3
// workers holding one sub-mix each (the driver pulls the fourth); the
// counter speedup is the median over the iterations of the ratio of the two
// times, the times per cycle are medians too. With the second argument 1
// the sub-mixes share one frequency and amplitude source, which the first
// thread to ask for it runs while the others wait.
// The same iteration renders the same work without the engine (oscillators
// of their own, each sub-mix's run by their process and summed on flat
// arrays, the sub-mixes summed by the driver), once on the driver alone and
// once on 4 plain threads meeting at a spin barrier every cycle:
// plain_speedup is what the machine allows, of_plain_speedup the median of
// the engine's speed-up over the plain one (per iteration, both measured in
// it), same_sum whether both rendered the same last block (to within 1e-6
// of each oscillator's amplitude). Neither way pins its threads.
//
// cycleOfEightChains: 8 independent chains of 100 arithmetic modules, each
// chain on thread c mod (workers + 1), the last thread being the driver.
//
// Processing runs at real-time priority where the system allows it, and
// the workers take the driver's scheduling as in a device's first callback.

#include "BenchModules.h"
#include "engine/DSPWorkerThreadPool.h"
#include "engine_records/DSPInfo.h"
#include "factory/BasicTrunelsFactory.h"
#include "foundation/Condition.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "platform/clock/PlatformClock.h"
#include "platform/threads/CpuRelax.h"
#include "platform/threads/WordWait.h"
#include "platform/threads/WorkerScheduling.h"
#include "support/NullContext.h"

#include <benchmark/benchmark.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

namespace
{

using namespace zentor;
using bench::ControlSource;
using bench::CopyModule;
using bench::link;
using Clock = std::chrono::steady_clock;

double microseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

float* pull(Trunel& module, CycleStamp stamp)
{
    float* samples = nullptr;
    module.fetchOutput(module.getChannelList(ChannelDirectionOutput)[0], stamp, &samples, nullptr, nullptr,
                       nullptr);
    return samples;
}

// The settings, the pool and the modules log their life; keeps it out of
// the report, and the driver at real-time priority, while it lives.
class BenchSetting
{
public:
    BenchSetting()
        : report(std::cout.rdbuf(quiet.rdbuf())), before(platform::systemWorkerScheduling().current())
    {
        platform::systemWorkerScheduling().apply(realTime());
    }
    ~BenchSetting()
    {
        platform::systemWorkerScheduling().apply(before);
        std::cout.rdbuf(report);
    }
    static platform::ThreadScheduling realTime() { return platform::ThreadScheduling{SCHED_FIFO, 10, 0}; }

private:
    std::ostringstream quiet;
    std::streambuf* report;
    platform::ThreadScheduling before;
};

// One output, nothing computed.
class IdleModule : public Trunel
{
public:
    IdleModule() { setChannelCount(ChannelDirectionOutput, ChannelKindAudio, 1); }
    void process() override {}
};

void wakeWorkers(benchmark::State& state)
{
    const int workers = int(state.range(0));
    BenchSetting setting;
    {
        DSPInfo dsp(44100, 256, 512, 2, 0, false);
        DSPWorkerThreadPool pool;
        pool.setNumWorkers(workers);
        pool.matchCallerPriority();
        std::vector<std::unique_ptr<IdleModule>> modules;
        for (int i = 0; i < workers; ++i)
        {
            modules.push_back(std::make_unique<IdleModule>());
            modules.back()->init(nullptr, &dsp);
            pool.assignWorker(modules.back().get(), i);
        }
        CycleStamp stamp = 0;
        double wake = 0;
        for (auto _ : state)
        {
            const auto t0 = Clock::now();
            pool.signalWorkers(stamp);
            const auto t1 = Clock::now();
            pool.waitForWorkers();
            wake += microseconds(t1 - t0);
            stamp += 256;
        }
        const double cycles = double(state.iterations());
        state.counters["wake_us_per_worker"] = wake / cycles / workers;
        state.counters["cycle_us_per_worker"] =
            benchmark::Counter(cycles * workers, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        for (auto& module : modules)
            pool.removeFromWorker(module->getWorkerNumber(), module.get());
    }
}
BENCHMARK(wakeWorkers)
    ->ArgName("workers")
    ->Arg(1)
    ->Arg(3)
    ->Arg(7)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// A thread woken through a Condition for an empty pass; the driver waits
// for the pass on a futex word.
class ConditionWorker
{
public:
    ConditionWorker() : wake("reference"), thread([this] { run(); }) {}
    ~ConditionWorker()
    {
        finish.store(true);
        wake.signal();
        thread.join();
    }
    void requestPass()
    {
        outstanding.store(true, std::memory_order_seq_cst);
        wake.signal();
    }
    void waitForPass()
    {
        const int64_t spinEnd = platform::performanceCounter() + 20000;
        while (outstanding.load(std::memory_order_seq_cst) && platform::performanceCounter() < spinEnd)
            cpuRelax();
        while (true)
        {
            waiters.fetch_add(1, std::memory_order_seq_cst);
            const uint32_t seen = sequence.load(std::memory_order_seq_cst);
            const bool pending = outstanding.load(std::memory_order_seq_cst);
            if (pending)
                platform::waitWhileWordEquals(sequence, seen, 1000);
            waiters.fetch_sub(1, std::memory_order_seq_cst);
            if (!pending)
                return;
        }
    }

private:
    void run()
    {
        platform::systemWorkerScheduling().apply(BenchSetting::realTime());
        while (true)
        {
            wake.lock();
            wake.wait();
            wake.unlock();
            if (finish.load())
                return;
            outstanding.store(false, std::memory_order_seq_cst);
            sequence.fetch_add(1, std::memory_order_seq_cst);
            if (waiters.load(std::memory_order_seq_cst) > 0)
                platform::wakeWordWaiters(sequence);
        }
    }

    Condition wake;
    std::atomic<bool> finish{false};
    std::atomic<bool> outstanding{false};
    std::atomic<uint32_t> sequence{0};
    std::atomic<int32_t> waiters{0};
    std::thread thread;
};

void conditionWake(benchmark::State& state)
{
    const int workers = int(state.range(0));
    BenchSetting setting;
    {
        std::vector<std::unique_ptr<ConditionWorker>> threads;
        for (int i = 0; i < workers; ++i)
            threads.push_back(std::make_unique<ConditionWorker>());
        double wake = 0;
        for (auto _ : state)
        {
            const auto t0 = Clock::now();
            for (auto& thread : threads)
            {
                thread->waitForPass();
                thread->requestPass();
            }
            const auto t1 = Clock::now();
            for (auto& thread : threads)
                thread->waitForPass();
            wake += microseconds(t1 - t0);
        }
        const double cycles = double(state.iterations());
        state.counters["wake_us_per_worker"] = wake / cycles / workers;
        state.counters["cycle_us_per_worker"] =
            benchmark::Counter(cycles * workers, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}
BENCHMARK(conditionWake)
    ->ArgName("workers")
    ->Arg(1)
    ->Arg(3)
    ->Arg(7)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The sub-mixes without the engine: oscillators of their own, made and
// cabled as the patch's, each pulled once so that its inputs point at its
// controls; from then on a cycle runs each sub-mix's controls and
// oscillators by their process alone and sums their blocks in cable order,
// as a summed input does. Each thread of a parallel cycle renders its own
// sub-mix, the driver the last one and then the terminal's sum. A cycle
// begins when the driver publishes its number and ends when every other
// thread has counted itself done; between cycles the threads spin.
class PlainSubMixes
{
public:
    PlainSubMixes(int mixes, int oscillators, BasicTrunelsFactory& factory, TrunelContext* context,
                  DSPInfo& dsp)
        : frames(dsp.blockSize), subMixes(size_t(mixes)), terminal(frames)
    {
        const CycleStamp setUp = 0;
        Trunel::setOnlyPullerFor(setUp);
        for (SubMix& mix : subMixes)
        {
            mix.controls = std::make_unique<ControlSource>();
            mix.controls->init(context, &dsp);
            for (int i = 0; i < oscillators; ++i)
            {
                mix.oscillators.push_back(bench::makeSine(factory, context, &dsp, *mix.controls));
                benchmark::DoNotOptimize(pull(*mix.oscillators.back(), setUp));
            }
            mix.sum.assign(frames, 0.0f);
        }
        Trunel::setOnlyPullerFor(ParallelRunner::kNoPass);
    }

    // The time of `cycles` cycles after `warming` untimed ones.
    Clock::duration renderAlone(int warming, int cycles)
    {
        auto begin = Clock::now();
        for (int c = 0; c < warming + cycles; ++c)
        {
            if (c == warming)
                begin = Clock::now();
            for (SubMix& mix : subMixes)
                render(mix);
            sumTerminal();
        }
        return Clock::now() - begin;
    }

    Clock::duration renderParallel(int warming, int cycles)
    {
        const int helpers = int(subMixes.size()) - 1;
        ready.value.store(0);
        cycle.value.store(-1);
        std::vector<std::thread> threads;
        for (int t = 0; t < helpers; ++t)
            threads.emplace_back([this, t] { serve(subMixes[size_t(t)]); });
        while (ready.value.load() < helpers)
            cpuRelax();
        auto begin = Clock::now();
        for (int c = 0; c < warming + cycles; ++c)
        {
            if (c == warming)
                begin = Clock::now();
            done.value.store(0, std::memory_order_relaxed);
            cycle.value.store(c, std::memory_order_release);
            render(subMixes.back());
            while (done.value.load(std::memory_order_acquire) < helpers)
                cpuRelax();
            sumTerminal();
        }
        const auto elapsed = Clock::now() - begin;
        cycle.value.store(kStop, std::memory_order_release);
        for (std::thread& thread : threads)
            thread.join();
        return elapsed;
    }

    const std::vector<float>& output() const { return terminal; }

private:
    static constexpr int kStop = -2;
    struct SubMix
    {
        std::unique_ptr<Trunel> controls;
        std::vector<std::unique_ptr<Trunel>> oscillators;
        std::vector<float> sum;
    };
    struct alignas(64) Word
    {
        std::atomic<int> value{0};
    };

    void render(SubMix& mix)
    {
        mix.controls->process();
        float* sum = mix.sum.data();
        for (size_t v = 0; v < mix.oscillators.size(); ++v)
        {
            Trunel& osc = *mix.oscillators[v];
            osc.process();
            const float* voice = osc.getSampleOut(0);
            // The first cable's block, then each next one added.
            if (v == 0)
                std::copy_n(voice, frames, sum);
            else
                for (uint32_t i = 0; i < frames; ++i)
                    sum[i] += voice[i];
        }
    }

    void sumTerminal()
    {
        std::copy_n(subMixes[0].sum.data(), frames, terminal.data());
        for (size_t m = 1; m < subMixes.size(); ++m)
            for (uint32_t i = 0; i < frames; ++i)
                terminal[i] += subMixes[m].sum[i];
        benchmark::DoNotOptimize(terminal.data());
    }

    void serve(SubMix& mix)
    {
        platform::systemWorkerScheduling().apply(BenchSetting::realTime());
        ready.value.fetch_add(1);
        int last = -1;
        while (true)
        {
            int current = cycle.value.load(std::memory_order_acquire);
            while (current == last)
            {
                cpuRelax();
                current = cycle.value.load(std::memory_order_acquire);
            }
            if (current == kStop)
                return;
            render(mix);
            last = current;
            done.value.fetch_add(1, std::memory_order_release);
        }
    }

    uint32_t frames;
    std::vector<SubMix> subMixes;
    std::vector<float> terminal;
    Word ready, cycle, done;
};

void fourSubMixes(benchmark::State& state)
{
    constexpr int kSubMixes = 4;
    constexpr int kOscillatorsPerMix = 250;
    // Each way runs cycles untimed first (the caches, the recorded orders,
    // the threads and their cores awake).
    constexpr int kWarmingCycles = 16;
    constexpr int kCyclesPerRun = 100;
    const int blockSize = int(state.range(0));
    const bool sharedSource = state.range(1) != 0;
    const int workers = kSubMixes - 1;
    BenchSetting setting;
    {
        DSPInfo dsp(48000, blockSize, 512, 2, 0, false);
        test::NullContext context(&dsp);
        BasicTrunelsFactory factory;
        std::vector<TrunelDescription> descriptions;
        factory.getDescriptions(descriptions);
        DSPWorkerThreadPool pool;
        pool.setNumWorkers(workers);
        pool.matchCallerPriority();

        std::vector<std::unique_ptr<Trunel>> modules;
        auto add = [&](Trunel* module)
        {
            module->init(&context, &dsp);
            modules.emplace_back(module);
            return module;
        };
        Trunel* terminal = add(new CopyModule);
        Trunel* subMixes[kSubMixes];
        Trunel* shared = sharedSource ? add(new ControlSource) : nullptr;
        for (int m = 0; m < kSubMixes; ++m)
        {
            Trunel* controls = shared ? shared : add(new ControlSource);
            subMixes[m] = add(new CopyModule);
            for (int i = 0; i < kOscillatorsPerMix; ++i)
            {
                Trunel* osc = add(factory.createTrunel(&context, "com.zentor.Oscillator"));
                // "Wave Type" 0 is the sine; set it as an editor would.
                Parameter* wave = osc->getParameter(0);
                osc->setParameterDouble(wave, 0.0);
                osc->fireParameterUpdate(wave, true);
                link(*controls, 0, *osc, 0);
                link(*controls, 1, *osc, 1);
                link(*osc, 0, *subMixes[m], 0);
            }
            link(*subMixes[m], 0, *terminal, 0);
        }

        CycleStamp stamp = 0;
        auto render = [&]
        {
            auto begin = Clock::now();
            for (int c = 0; c < kWarmingCycles + kCyclesPerRun; ++c, stamp += CycleStamp(blockSize))
            {
                if (c == kWarmingCycles)
                    begin = Clock::now();
                pool.signalWorkers(stamp);
                benchmark::DoNotOptimize(pull(*terminal, stamp));
                pool.waitForWorkers();
            }
            return Clock::now() - begin;
        };
        // The plain oscillators' first block was their set-up pull: the
        // patch renders one block first too, so that both end on the same.
        PlainSubMixes plain(kSubMixes, kOscillatorsPerMix, factory, &context, dsp);
        pool.signalWorkers(stamp);
        benchmark::DoNotOptimize(pull(*terminal, stamp));
        pool.waitForWorkers();
        stamp += CycleStamp(blockSize);
        // Per iteration: microseconds per cycle of each way, and the two ratios.
        std::vector<double> alone, parallel, plainAlone, plainParallel, speedup, plainSpeedup, ofPlain;
        auto perCycle = [](Clock::duration d) { return microseconds(d) / kCyclesPerRun; };
        for (auto _ : state)
        {
            plainAlone.push_back(perCycle(plain.renderAlone(kWarmingCycles, kCyclesPerRun)));
            plainParallel.push_back(perCycle(plain.renderParallel(kWarmingCycles, kCyclesPerRun)));
            alone.push_back(perCycle(render()));
            state.PauseTiming();
            for (int w = 0; w < workers; ++w)
                pool.assignWorker(subMixes[w], w);
            state.ResumeTiming();
            parallel.push_back(perCycle(render()));
            state.PauseTiming();
            for (int w = 0; w < workers; ++w)
                pool.removeFromWorker(w, subMixes[w]);
            state.ResumeTiming();
            speedup.push_back(alone.back() / parallel.back());
            plainSpeedup.push_back(plainAlone.back() / plainParallel.back());
            ofPlain.push_back(speedup.back() / plainSpeedup.back());
        }
        state.counters["alone_us_per_cycle"] = bench::median(alone);
        state.counters["workers_us_per_cycle"] = bench::median(parallel);
        state.counters["speedup"] = bench::median(speedup);
        state.counters["plain_alone_us_per_cycle"] = bench::median(plainAlone);
        state.counters["plain_parallel_us_per_cycle"] = bench::median(plainParallel);
        state.counters["plain_speedup"] = bench::median(plainSpeedup);
        state.counters["of_plain_speedup"] = bench::median(ofPlain);
        const std::vector<float>& expected = plain.output();
        state.counters["same_sum"] =
            double(bench::sameWithin(expected.data(), pull(*terminal, stamp - CycleStamp(blockSize)),
                                     expected.size(), 1e-6 * 0.001 * kSubMixes * kOscillatorsPerMix));
    }
}
BENCHMARK(fourSubMixes)
    ->ArgNames({"block", "shared"})
    ->Args({64, 0})
    ->Args({256, 0})
    ->Args({64, 1})
    ->Args({256, 1})
    ->Iterations(31)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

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

class ChainCopyModule : public Trunel
{
public:
    ChainCopyModule()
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

void cycleOfEightChains(benchmark::State& state)
{
    const int workers = int(state.range(0));
    BenchSetting setting;
    {
        DSPInfo dsp(44100, 256, 512, 2, 0, false);
        DSPWorkerThreadPool pool;
        pool.setNumWorkers(workers);
        pool.matchCallerPriority();
        ChainCopyModule mix;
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
                    link(*previous, 0, *module, 0);
                if (thread < workers)
                    pool.assignWorker(module, thread);
                previous = module;
            }
            link(*previous, 0, mix, c);
        }

        CycleStamp stamp = 0;
        // Microseconds per cycle spent waking the workers, pulling the mix
        // (the driver's own chains and its waits) and waiting for the passes.
        double wake = 0, pulling = 0, finish = 0;
        for (auto _ : state)
        {
            const auto t0 = Clock::now();
            pool.signalWorkers(stamp);
            const auto t1 = Clock::now();
            benchmark::DoNotOptimize(pull(mix, stamp));
            const auto t2 = Clock::now();
            pool.waitForWorkers();
            const auto t3 = Clock::now();
            wake += microseconds(t1 - t0);
            pulling += microseconds(t2 - t1);
            finish += microseconds(t3 - t2);
            stamp += 256;
        }
        state.counters["wake_us"] = wake / double(state.iterations());
        state.counters["pull_us"] = pulling / double(state.iterations());
        state.counters["finish_us"] = finish / double(state.iterations());
        state.counters["per_module"] =
            benchmark::Counter(double(state.iterations()) * kChains * kChainLength,
                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        for (auto& module : modules)
            pool.removeFromWorker(module->getWorkerNumber(), module.get());
    }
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
