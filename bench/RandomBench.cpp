// A draw of the process-wide sequence against the bare std::mt19937 in the
// same run (the target is a ratio of at most 1.3).

#include "foundation/Random.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>

namespace
{

void RandomDrawOverMt19937(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    constexpr int batch = 1 << 14;
    zentor::seedRandom(5489);
    std::mt19937 reference(5489);
    // The fastest batch of each: the least disturbed by other work.
    double ownBest = 1e300, referenceBest = 1e300;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        for (int i = 0; i < batch; ++i)
            benchmark::DoNotOptimize(zentor::randomUInt32());
        const auto t1 = Clock::now();
        for (int i = 0; i < batch; ++i)
            benchmark::DoNotOptimize(reference());
        const auto t2 = Clock::now();
        ownBest = std::min(ownBest, std::chrono::duration<double, std::nano>(t1 - t0).count() / batch);
        referenceBest =
            std::min(referenceBest, std::chrono::duration<double, std::nano>(t2 - t1).count() / batch);
    }
    state.counters["draw_ns"] = ownBest;
    state.counters["mt19937_ns"] = referenceBest;
    state.counters["ratio"] = ownBest / referenceBest;
}
BENCHMARK(RandomDrawOverMt19937);

} // namespace
