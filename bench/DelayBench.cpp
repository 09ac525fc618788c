// 1000 "Delay Line 2" modules (10 ms, "2-point linear") at 48000 Hz through
// the pull path, in blocks of 64 and 256 frames, against a plain loop doing
// the same ring write and linear read over 1000 rings of the same size in
// the same run, each ring with an output block of its own as each module
// has. Each iteration times a stretch of blocks of both, one after the
// other; the counters take the medians, so that a stall of the shared
// machine moves neither: "ns_per_sample" (per module and frame),
// "loop_ns_per_sample" and "ratio_to_loop", the modules' time over the loop's.
// "idle_ns_per_block" and "idle_ratio_to_loop": as many modules of the same
// channels and cables that do nothing, pulled alike against the same loop
// (the pull path's share).

#include "BenchModules.h"
#include "FamilyBenchRig.h"
#include "engine_records/DSPInfo.h"
#include "factory/BasicTrunelsFactory.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "modules/common/DelayRing.h"
#include "support/NullContext.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

namespace
{

using namespace zentor;

constexpr int kModules = 1000;
constexpr int kSampleRate = 48000;
constexpr int kBlocksPerStretch = 40;

// The same arithmetic as the module: write, then (1 - x) y(0) + x y(1).
class PlainDelayLoop
{
public:
    explicit PlainDelayLoop(int blockSize) : blockSize(blockSize), input(size_t(blockSize), 0.001f)
    {
        rings.resize(kModules);
        for (Ring& ring : rings)
            ring.output.assign(size_t(blockSize), 0.0f);
    }

    void runBlock()
    {
        const uint32_t mask = DelayRing::kInitialSize - 1;
        const float d = float(10.0 * kSampleRate * 0.001);
        const uint32_t b = uint32_t(d);
        const float x = d - float(b);
        for (Ring& ring : rings)
        {
            float* data = ring.data.data();
            float* output = ring.output.data();
            uint32_t w = ring.position;
            for (int i = 0; i < blockSize; ++i)
            {
                const uint32_t oldest = w + b;
                data[w] = input[size_t(i)];
                w = (w - 1) & mask;
                output[i] = (1.0f - x) * data[oldest & mask] + x * data[(oldest + 1) & mask];
            }
            ring.position = w;
            benchmark::DoNotOptimize(output);
        }
    }

private:
    struct Ring
    {
        std::vector<float> data = std::vector<float>(DelayRing::kInitialSize, 0.0f);
        std::vector<float> output;
        uint32_t position = DelayRing::kInitialSize - 1;
    };
    int blockSize;
    std::vector<float> input;
    std::vector<Ring> rings;
};

void thousandDelayLines(benchmark::State& state)
{
    const int blockSize = int(state.range(0));
    std::ostringstream quiet;
    std::streambuf* report = std::cout.rdbuf(quiet.rdbuf());
    {
        DSPInfo dsp(kSampleRate, blockSize, 512, 2, 0, false);
        test::NullContext context(&dsp);
        BasicTrunelsFactory factory;
        std::vector<TrunelDescription> descriptions;
        factory.getDescriptions(descriptions);
        bench::ControlSource controls;
        controls.init(&context, &dsp);
        std::vector<std::unique_ptr<Trunel>> modules;
        for (int m = 0; m < kModules; ++m)
        {
            std::unique_ptr<Trunel> delay(factory.createTrunel(&context, "com.zentor.DelayLine2"));
            delay->init(&context, &dsp);
            Parameter* interpolation = delay->getParameter(0);
            delay->setParameterDouble(interpolation, 2.0);
            delay->fireParameterUpdate(interpolation, true);
            delay->start();
            bench::link(controls, 1, *delay, 0);
            modules.push_back(std::move(delay));
        }
        PlainDelayLoop loop(blockSize);

        std::vector<std::unique_ptr<Trunel>> idle = bench::makeIdleAudioLike(modules, &context, &dsp);
        bench::timeAgainstLoopAndIdle(state, modules, idle, loop, kBlocksPerStretch, blockSize);
        modules.clear();
    }
    std::cout.rdbuf(report);
}

BENCHMARK(thousandDelayLines)
    ->Arg(64)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(21)
    ->UseRealTime();

} // namespace
