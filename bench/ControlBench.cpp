// 1000 binary operators ("*") at 48000 Hz through the pull path, in blocks
// of 64 and 256 frames, against a plain loop multiplying the same two input
// buffers into 1000 output blocks of their own in the same run. A second
// benchmark pulls 1000 modules that do nothing through the same patch, so
// the share of the pull itself shows beside the operators. Each iteration
// times a stretch of blocks of both, one after the other; the counters take
// the medians: "ns_per_sample" (per module and frame), "loop_ns_per_sample"
// and "ratio_to_loop", the modules' time over the loop's.

#include "BenchModules.h"
#include "engine/DSPInfo.h"
#include "factory/BasicTrunelsFactory.h"
#include "model/Parameter.h"
#include "model/Trunel.h"
#include "modules/control/BinaryOperator.h"
#include "support/NullContext.h"

#include <benchmark/benchmark.h>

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

// The operators' arithmetic: each output block the product of the inputs.
class PlainMultiplyLoop
{
public:
    explicit PlainMultiplyLoop(int blockSize)
        : blockSize(blockSize), left(size_t(blockSize), 440.0f), right(size_t(blockSize), 0.001f),
          outputs(kModules, std::vector<float>(size_t(blockSize), 0.0f))
    {
    }

    void runBlock()
    {
        for (std::vector<float>& output : outputs)
        {
            float* out = output.data();
            for (int i = 0; i < blockSize; ++i)
                out[i] = left[size_t(i)] * right[size_t(i)];
            benchmark::DoNotOptimize(out);
        }
    }

private:
    int blockSize;
    std::vector<float> left, right;
    std::vector<std::vector<float>> outputs;
};

// Two inputs and an output, like the operator, and nothing done.
class IdleModule : public Trunel
{
public:
    IdleModule()
    {
        setChannelCount(ChannelDirectionInput, ChannelKindAudio, 2);
        setChannelCount(ChannelDirectionOutput, ChannelKindAudio, 1);
    }
    void process() override {}
};

void runAgainstLoop(benchmark::State& state, bool operators)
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
            std::unique_ptr<Trunel> module;
            if (operators)
            {
                module.reset(factory.createTrunel(&context, "com.zentor.BinaryOperator"));
                module->init(&context, &dsp);
                Parameter* op = module->getParameter(BinaryOperator::ParameterOperator);
                module->setParameterDouble(op, double(BinaryOperator::Multiply));
                module->fireParameterUpdate(op, true);
            }
            else
            {
                module = std::make_unique<IdleModule>();
                module->init(&context, &dsp);
            }
            module->start();
            bench::link(controls, 0, *module, 0);
            bench::link(controls, 1, *module, 1);
            modules.push_back(std::move(module));
        }
        PlainMultiplyLoop loop(blockSize);

        bench::timeAgainstLoop(state, modules, loop, kBlocksPerStretch, blockSize);
        modules.clear();
    }
    std::cout.rdbuf(report);
}

void thousandMultiplyOperators(benchmark::State& state)
{
    runAgainstLoop(state, true);
}

void thousandIdleModules(benchmark::State& state)
{
    runAgainstLoop(state, false);
}

BENCHMARK(thousandMultiplyOperators)
    ->Arg(64)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(21)
    ->UseRealTime();
BENCHMARK(thousandIdleModules)
    ->Arg(64)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(21)
    ->UseRealTime();

} // namespace
