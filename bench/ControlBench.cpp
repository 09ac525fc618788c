// 1000 binary operators ("*") at 48000 Hz through the pull path, in blocks
// of 64 and 256 frames, against a plain loop multiplying the same buffers in
// the same run (compiled for the instruction set the operator picks): the source's two outputs, which the
// operators read, into each operator's own output buffer. Beside them, made in turn with the operators (so
// spread alike in memory) and cabled the same way, 1000 modules of two inputs and one output that do nothing
// show what the pull costs alone, and the same loop over flat arrays in one run of memory what the spread of
// the buffers costs. Each iteration times stretches of blocks of them, each beside one of the loop; the
// counters take the medians: "ns_per_sample" (per module and frame), "loop_ns_per_sample", "ratio_to_loop"
// (the operators' time over the loop's), "idle_ns_per_sample" and "idle_ratio_to_loop" (the do-nothing
// modules' time over the loop's), "flat_loop_ns_per_sample"; and, from stretches of their own,
// "above_idle_ns_per_sample", "kernel_ns_per_sample" and "above_idle_ratio_to_kernel": the operators' time
// less the do-nothing modules' over the loop's (target at most 1.5).

#include "BenchModules.h"
#include "FamilyBenchRig.h"
#include "SameDispatch.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "modules/control/BinaryOperator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace
{

using namespace zentor;

constexpr int kModules = 1000;
constexpr int kSampleRate = 48000;
constexpr int kBlocksPerStretch = 40;

LOOP_ALWAYS_INLINE void multiply(float* out, const float* left, const float* right, int frames)
{
    for (int i = 0; i < frames; ++i)
        out[i] = left[i] * right[i];
}

void multiplyPlain(float* out, const float* left, const float* right, int frames)
{
    multiply(out, left, right, frames);
}

__attribute__((target("avx"))) void multiplyEightWide(float* out, const float* left, const float* right,
                                                      int frames)
{
    multiply(out, left, right, frames);
}

__attribute__((target("avx512f"))) void multiplySixteenWide(float* out, const float* left, const float* right,
                                                            int frames)
{
    multiply(out, left, right, frames);
}

// The operators' arithmetic: each output block the product of the two
// inputs, compiled for the instruction set the operator picks.
class PlainMultiplyLoop
{
public:
    PlainMultiplyLoop(int blockSize, const float* left, const float* right, std::vector<float*> outputs)
        : blockSize(blockSize), left(left), right(right), outputs(std::move(outputs)),
          kernel(bench::sixteenWideOperatorKernels() ? multiplySixteenWide
                 : bench::avxKernels()               ? multiplyEightWide
                                                     : multiplyPlain)
    {
    }

    void runBlocks(int blocks)
    {
        for (int block = 0; block < blocks; ++block)
            runBlock();
    }

    void runBlock()
    {
        for (float* out : outputs)
        {
            kernel(out, left, right, blockSize);
            benchmark::DoNotOptimize(out);
        }
        benchmark::ClobberMemory();
    }

private:
    int blockSize;
    const float* left;
    const float* right;
    std::vector<float*> outputs;
    void (*kernel)(float*, const float*, const float*, int);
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

void thousandMultiplyOperators(benchmark::State& state)
{
    const int blockSize = int(state.range(0));
    bench::FamilyRig<> rig(kSampleRate, blockSize);
    bench::ControlSource controls;
    controls.init(&rig.context, &rig.dsp);
    std::vector<std::unique_ptr<Trunel>> operators, idle;
    for (int m = 0; m < kModules; ++m)
    {
        std::unique_ptr<Trunel> module(rig.factory.createTrunel(&rig.context, "com.zentor.BinaryOperator"));
        module->init(&rig.context, &rig.dsp);
        Parameter* op = module->getParameter(BinaryOperator::ParameterOperator);
        module->setParameterDouble(op, double(BinaryOperator::Multiply));
        module->fireParameterUpdate(op, true);
        operators.push_back(std::move(module));
        idle.push_back(std::make_unique<IdleModule>());
        idle.back()->init(&rig.context, &rig.dsp);
    }
    std::vector<float*> outputs;
    for (const auto* list : {&operators, &idle})
        for (const auto& module : *list)
        {
            module->start();
            bench::link(controls, 0, *module, 0);
            bench::link(controls, 1, *module, 1);
        }
    for (const auto& module : operators)
        outputs.push_back(module->getSampleOut(0));
    // The source's blocks, as the operators read them.
    CycleStamp stamp = 0;
    bench::pullBlocks(operators, 1, blockSize, stamp);
    PlainMultiplyLoop loop(blockSize, controls.getSampleOut(0), controls.getSampleOut(1), outputs);
    // The same products over flat arrays in one run of memory.
    std::vector<float> flatInputs(2 * size_t(blockSize)), flatOutputs(size_t(kModules) * size_t(blockSize));
    std::fill_n(flatInputs.begin(), blockSize, 440.0f);
    std::fill_n(flatInputs.begin() + blockSize, blockSize, 0.001f);
    std::vector<float*> flatBlocks;
    for (size_t m = 0; m < size_t(kModules); ++m)
        flatBlocks.push_back(&flatOutputs[m * size_t(blockSize)]);
    PlainMultiplyLoop flatLoop(blockSize, flatInputs.data(), flatInputs.data() + blockSize, flatBlocks);

    bench::StretchTimes times, idleTimes, flatTimes;
    bench::AboveIdleTimes aboveIdle;
    CycleStamp idleStamp = CycleStamp(1) << 40;
    for (auto _ : state)
    {
        aboveIdle.measure([&] { bench::pullBlocks(operators, kBlocksPerStretch, blockSize, stamp); },
                          [&] { bench::pullBlocks(idle, kBlocksPerStretch, blockSize, idleStamp); },
                          [&] { loop.runBlocks(kBlocksPerStretch); });
        times.measure([&] { bench::pullBlocks(operators, kBlocksPerStretch, blockSize, stamp); },
                      [&] { loop.runBlocks(kBlocksPerStretch); });
        idleTimes.measure([&] { bench::pullBlocks(idle, kBlocksPerStretch, blockSize, idleStamp); },
                          [&] { loop.runBlocks(kBlocksPerStretch); });
        flatTimes.measure([&] { flatLoop.runBlocks(kBlocksPerStretch); },
                          [&] { loop.runBlocks(kBlocksPerStretch); });
    }
    const double samples = double(kBlocksPerStretch) * kModules * blockSize;
    aboveIdle.report(state, samples, "sample");
    bench::reportIdlePerUnit(idleTimes, state, samples, "sample");
    benchmark::UserCounters counters;
    std::swap(counters, state.counters);
    flatTimes.report(state, samples);
    std::swap(counters, state.counters);
    state.counters["flat_loop_ns_per_sample"] = counters["ns_per_sample"];
    times.report(state, samples);
}

BENCHMARK(thousandMultiplyOperators)
    ->Arg(64)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(21)
    ->UseRealTime();

} // namespace
