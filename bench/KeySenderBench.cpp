// 1000 idle key senders at 48000 Hz in blocks of 64 and 256 frames, ticked
// through the post-block list of their DSP settings' own clock, both inputs
// cabled from one source of silence. Beside them in the same run, in
// alternating rounds of thread time, a plain loop (compiled for the
// instruction set the sender picks) scans the same two buffers for 1.0 once
// per sender, 1000 do-nothing listeners on a clock of
// their own show what the list costs alone, and 1000 listeners that only
// gather their two inputs, cabled as the senders are, show the list with
// the gathering. Counters: "ns_per_sample" (per sender and frame),
// "plain_ns_per_sample", "ratio" (the first over the second),
// "empty_listener_ns_per_sample", "gathering_listener_ns_per_sample" and
// "gathering_ratio" (the gathering listeners over the plain loop);
// "above_idle_ns_per_block", "kernel_ns_per_block" and
// "above_idle_ratio_to_kernel": the senders' time less the gathering
// listeners' over the plain loop's, per sender and block.

#include "BenchModules.h"
#include "SameDispatch.h"
#include "engine_records/Clock.h"
#include "engine_records/ClockListener.h"
#include "engine_records/DSPInfo.h"
#include "factory/BasicTrunelsFactory.h"
#include "model/module/Trunel.h"
#include "support/NullContext.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

namespace
{

using namespace zentor;
using bench::link;

constexpr int kSenders = 1000;
constexpr int kSampleRate = 48000;

LOOP_ALWAYS_INLINE int countOnesIn(const float* down, const float* up, size_t frames)
{
    int found = 0;
    for (size_t n = 0; n < frames; ++n)
    {
        found += down[n] == 1.0f;
        found += up[n] == 1.0f;
    }
    return found;
}

int countOnesPlain(const float* down, const float* up, size_t frames)
{
    return countOnesIn(down, up, frames);
}

__attribute__((target("avx"))) int countOnesEightWide(const float* down, const float* up, size_t frames)
{
    return countOnesIn(down, up, frames);
}

class SilentSource : public Trunel
{
public:
    SilentSource() { setChannelCount(ChannelDirectionOutput, ChannelKindAudio, 2); }
    void process() override
    {
        std::fill_n(getSampleOut(0), getDSPInfo()->blockSize, 0.0f);
        std::fill_n(getSampleOut(1), getDSPInfo()->blockSize, 0.0f);
    }
};

class EmptyListener : public ClockListener
{
public:
    void tick(uint64_t, bool) override {}
};

// Two audio inputs gathered on every tick, and nothing done with them.
class GatheringListener : public Trunel, public ClockListener
{
public:
    GatheringListener() { setChannelCount(ChannelDirectionInput, ChannelKindAudio, 2); }
    void process() override {}
    void tick(uint64_t samplePosition, bool) override { gatherInputs(CycleStamp(samplePosition), true); }
};

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void idleKeySenders(benchmark::State& state)
{
    const int blockSize = int(state.range(0));
    const int blocksPerRound = std::max(1, kSampleRate / 10 / blockSize);
    constexpr int kRounds = 10;

    std::ostringstream quiet;
    std::streambuf* report = std::cout.rdbuf(quiet.rdbuf());
    {
        DSPInfo dsp(kSampleRate, blockSize, 512, 2, 0, true);
        test::NullContext context(&dsp);
        BasicTrunelsFactory factory;
        std::vector<TrunelDescription> descriptions;
        factory.getDescriptions(descriptions);
        SilentSource source;
        source.init(&context, &dsp);
        std::vector<std::unique_ptr<Trunel>> senders;
        for (int s = 0; s < kSenders; ++s)
        {
            std::unique_ptr<Trunel> sender(factory.createTrunel(&context, "com.zentor.KeySender"));
            sender->init(&context, &dsp);
            link(source, 0, *sender, 0);
            link(source, 1, *sender, 1);
            senders.push_back(std::move(sender));
        }
        Clock emptyClock;
        std::vector<EmptyListener> empties(kSenders);
        for (EmptyListener& listener : empties)
            emptyClock.addPostClockListener(&listener);
        Clock gatheringClock;
        std::vector<std::unique_ptr<GatheringListener>> gatherers;
        for (int s = 0; s < kSenders; ++s)
        {
            gatherers.push_back(std::make_unique<GatheringListener>());
            GatheringListener& listener = *gatherers.back();
            listener.init(&context, &dsp);
            link(source, 0, listener, 0);
            link(source, 1, listener, 1);
            gatheringClock.addPostClockListener(&listener);
        }

        const size_t frames = size_t(blockSize);
        // The scan compiled for the instruction set the sender picks.
        auto* countOnes = bench::avxKernels() ? countOnesEightWide : countOnesPlain;
        std::vector<float> down(frames, 0.0f), up(frames, 0.0f);
        uint64_t stamp = 0, emptyStamp = 0, gatheringStamp = 0;
        int found = 0;
        double engineSeconds = 0.0, plainSeconds = 0.0, emptySeconds = 0.0, gatheringSeconds = 0.0;
        for (auto _ : state)
        {
            for (int round = 0; round < kRounds; ++round)
            {
                double begin = threadSeconds();
                for (int b = 0; b < blocksPerRound; ++b, stamp += frames)
                    dsp.ownClock->firePostClock(stamp);
                engineSeconds += threadSeconds() - begin;

                begin = threadSeconds();
                for (int b = 0; b < blocksPerRound; ++b)
                    for (int s = 0; s < kSenders; ++s)
                    {
                        benchmark::DoNotOptimize(down.data());
                        benchmark::DoNotOptimize(up.data());
                        found += countOnes(down.data(), up.data(), frames);
                        benchmark::ClobberMemory();
                    }
                plainSeconds += threadSeconds() - begin;

                begin = threadSeconds();
                for (int b = 0; b < blocksPerRound; ++b, emptyStamp += frames)
                    emptyClock.firePostClock(emptyStamp);
                emptySeconds += threadSeconds() - begin;

                begin = threadSeconds();
                for (int b = 0; b < blocksPerRound; ++b, gatheringStamp += frames)
                    gatheringClock.firePostClock(gatheringStamp);
                gatheringSeconds += threadSeconds() - begin;
            }
        }
        benchmark::DoNotOptimize(found);
        const double samples = double(state.iterations()) * kRounds * blocksPerRound * blockSize * kSenders;
        state.counters["ns_per_sample"] = engineSeconds * 1e9 / samples;
        state.counters["plain_ns_per_sample"] = plainSeconds * 1e9 / samples;
        state.counters["ratio"] = engineSeconds / plainSeconds;
        state.counters["empty_listener_ns_per_sample"] = emptySeconds * 1e9 / samples;
        state.counters["gathering_listener_ns_per_sample"] = gatheringSeconds * 1e9 / samples;
        state.counters["gathering_ratio"] = gatheringSeconds / plainSeconds;
        // Above the listeners that only gather, ticked the same way: the
        // sender's own work, against the scan.
        const double blocks = samples / blockSize;
        state.counters["above_idle_ns_per_block"] = (engineSeconds - gatheringSeconds) * 1e9 / blocks;
        state.counters["kernel_ns_per_block"] = plainSeconds * 1e9 / blocks;
        state.counters["above_idle_ratio_to_kernel"] = (engineSeconds - gatheringSeconds) / plainSeconds;
        senders.clear();
        gatherers.clear();
    }
    std::cout.rdbuf(report);
}

BENCHMARK(idleKeySenders)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
