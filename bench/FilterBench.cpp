// 1000 biquad low passes (1000 Hz, one octave) at 48000 Hz through the pull
// path, in blocks of 64 and 256 frames, against a plain loop doing the same
// recursion (coefficients once per block, the history in double, the output
// rounded to single precision) over 1000 histories in the same run, each
// with an output block of its own as each module has. Each iteration times a stretch of blocks of both, one
// after the other; the counters take the medians, so that a stall of the shared machine moves neither:
// "ns_per_sample" (per module and frame), "loop_ns_per_sample" and "ratio_to_loop", the modules' time over
// the loop's.
// "idle_ns_per_block" and "idle_ratio_to_loop": as many modules of the same
// channels and cables that do nothing, pulled alike against the same loop
// (the pull path's share).

#include "BenchModules.h"
#include "FamilyBenchRig.h"
#include "engine_records/DSPInfo.h"
#include "factory/BasicTrunelsFactory.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "modules/filters/Filter.h"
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

// The same arithmetic as the module: coefficients once per block, then the
// recursion with the rounded output in the history.
class PlainBiquadLoop
{
public:
    explicit PlainBiquadLoop(int blockSize) : blockSize(blockSize), input(size_t(blockSize), 0.001f)
    {
        states.resize(kModules);
        for (State& state : states)
            state.output.assign(size_t(blockSize), 0.0f);
    }

    void runBlock()
    {
        for (State& state : states)
        {
            Filter::Coefficients c;
            Filter::coefficientsFor(Filter::LowPass, 0.0, 1000.0, 1.0, kSampleRate, c);
            float* output = state.output.data();
            double x1 = state.x1, x2 = state.x2, y1 = state.y1, y2 = state.y2;
            for (int i = 0; i < blockSize; ++i)
            {
                const double x = input[size_t(i)];
                const double y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
                x2 = x1;
                x1 = x;
                y2 = y1;
                output[i] = static_cast<float>(y);
                y1 = output[i];
            }
            state.x1 = x1, state.x2 = x2, state.y1 = y1, state.y2 = y2;
            benchmark::DoNotOptimize(output);
        }
    }

private:
    struct State
    {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        std::vector<float> output;
    };
    int blockSize;
    std::vector<float> input;
    std::vector<State> states;
};

// 1000 Hz on output 0.
class CutoffSource : public Trunel
{
public:
    CutoffSource() { setChannelCount(ChannelDirectionOutput, ChannelKindAudio, 1); }
    void process() override { std::fill_n(getSampleOut(0), getDSPInfo()->blockSize, 1000.0f); }
};

void thousandBiquads(benchmark::State& state)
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
        CutoffSource frequency;
        frequency.init(&context, &dsp);
        std::vector<std::unique_ptr<Trunel>> modules;
        for (int m = 0; m < kModules; ++m)
        {
            std::unique_ptr<Trunel> filter(factory.createTrunel(&context, "com.zentor.BiquadFilter"));
            filter->init(&context, &dsp);
            filter->start();
            bench::link(controls, 1, *filter, Filter::InputSample);
            bench::link(frequency, 0, *filter, Filter::InputFrequency);
            modules.push_back(std::move(filter));
        }
        PlainBiquadLoop loop(blockSize);

        std::vector<std::unique_ptr<Trunel>> idle = bench::makeIdleAudioLike(modules, &context, &dsp);
        bench::timeAgainstLoopAndIdle(state, modules, idle, loop, kBlocksPerStretch, blockSize);
        modules.clear();
    }
    std::cout.rdbuf(report);
}

BENCHMARK(thousandBiquads)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(21)->UseRealTime();

} // namespace
