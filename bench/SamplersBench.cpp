// The sampler family's kernels against plain loops of the same arithmetic in
// the same run.
//
// thousandCrushers: 1000 bit crushers ("Sample Rate" 0.97, a new sample every
// 4 frames; "Bit Depth" 0.5, 32 levels) at 48000 Hz through the pull path, in
// blocks of 64 and 256 frames, against a plain loop doing the same hold and
// quantise over 1000 states, each with output blocks of its own. Counters
// (medians): "ns_per_sample" (per module and frame), "loop_ns_per_sample" and
// "ratio_to_loop".
// "idle_ns_per_block" and "idle_ratio_to_loop": as many modules of the same
// channels and cables that do nothing, pulled alike against the same loop
// (the pull path's share).
//
// convolver: one block convolver at block lengths 16 to 8192, on its direct
// path and on its transform path, against a plain direct-form loop over the
// same half-blocks. Counters (medians, per block): "direct_us", "transform_us",
// "loop_us", "transform_over_direct" (below 1 where the transform wins) and
// "ratio_to_loop" (the default path's time over the loop's).

#include "BenchModules.h"
#include "FamilyBenchRig.h"
#include "engine_records/DSPInfo.h"
#include "factory/BasicTrunelsFactory.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "modules/samplers/Reducers.h"
#include "modules/samplers/TimeDomainConvolver.h"
#include "support/NullContext.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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
constexpr double kSampleRateSetting = 0.97;
constexpr double kBitDepthSetting = 0.5;

// Two channels of a slow ramp, different every block, by the frames of the
// cycle's stamp (pulls on stamps of their own leave the modules' ramp as it
// was).
class RampSource : public Trunel
{
public:
    RampSource() { setChannelCount(ChannelDirectionOutput, ChannelKindAudio, 2); }
    void process() override
    {
        const uint32_t frames = getDSPInfo()->blockSize;
        uint64_t frame = getCurrentStamp();
        for (uint32_t n = 0; n < frames; ++n, ++frame)
        {
            getSampleOut(0)[n] = float(frame % 2000) * 0.001f - 1.0f;
            getSampleOut(1)[n] = 1.0f - float(frame % 1500) * 0.001f;
        }
    }
};

// The crusher's hold and quantise over 1000 states.
class PlainCrusherLoop
{
public:
    explicit PlainCrusherLoop(int blockSize)
        : blockSize(blockSize), left(size_t(blockSize)), right(size_t(blockSize))
    {
        hold = int32_t((1.0 - kSampleRateSetting) * 100.0);
        levels = 1 << int32_t(float(kBitDepthSetting * 10.0));
        states.resize(kModules);
        for (State& state : states)
        {
            state.left.assign(size_t(blockSize), 0.0f);
            state.right.assign(size_t(blockSize), 0.0f);
        }
    }

    void runBlock()
    {
        for (int n = 0; n < blockSize; ++n, ++frame)
        {
            left[size_t(n)] = float(frame % 2000) * 0.001f - 1.0f;
            right[size_t(n)] = 1.0f - float(frame % 1500) * 0.001f;
        }
        const float scale = float(levels);
        const float inverse = 1.0f / scale;
        for (State& state : states)
        {
            float* outLeft = state.left.data();
            float* outRight = state.right.data();
            for (int n = 0; n < blockSize; ++n)
            {
                if (state.counter < hold)
                    ++state.counter;
                else
                {
                    state.heldLeft = std::trunc(scale * left[size_t(n)] + 0.5f) * inverse;
                    state.heldRight = std::trunc(scale * right[size_t(n)] + 0.5f) * inverse;
                    state.counter = 0;
                }
                outLeft[n] = state.heldLeft;
                outRight[n] = state.heldRight;
            }
            benchmark::DoNotOptimize(outLeft);
            benchmark::DoNotOptimize(outRight);
        }
    }

private:
    struct State
    {
        int32_t counter = 0;
        float heldLeft = 0.0f, heldRight = 0.0f;
        std::vector<float> left, right;
    };
    int blockSize;
    int32_t hold = 0;
    int32_t levels = 1;
    uint64_t frame = 0;
    std::vector<float> left, right;
    std::vector<State> states;
};

void setNumber(Trunel& module, int32_t id, double value)
{
    Parameter* parameter = module.getParameter(id);
    module.setParameterDouble(parameter, value);
    module.fireParameterUpdate(parameter, true);
}

void thousandCrushers(benchmark::State& state)
{
    const int blockSize = int(state.range(0));
    {
        bench::FamilyRig<> rig(kSampleRate, blockSize);
        auto& [quiet, dsp, context, factory, descriptions] = rig;
        RampSource source;
        source.init(&context, &dsp);
        std::vector<std::unique_ptr<Trunel>> modules;
        for (int m = 0; m < kModules; ++m)
        {
            std::unique_ptr<Trunel> crusher(factory.createTrunel(&context, "com.zentor.Didarevirizud"));
            crusher->init(&context, &dsp);
            crusher->start();
            setNumber(*crusher, Didarevirizud::ParameterSampleRate, kSampleRateSetting);
            setNumber(*crusher, Didarevirizud::ParameterBitDepth, kBitDepthSetting);
            bench::link(source, 0, *crusher, 0);
            bench::link(source, 1, *crusher, 1);
            modules.push_back(std::move(crusher));
        }
        PlainCrusherLoop loop(blockSize);
        std::vector<std::unique_ptr<Trunel>> idle = bench::makeIdleAudioLike(modules, &context, &dsp);
        bench::timeAgainstLoopAndIdle(state, modules, idle, loop, kBlocksPerStretch, blockSize);
        modules.clear();
    }
}

BENCHMARK(thousandCrushers)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(21)->UseRealTime();

// The direct form over both half-blocks, in single precision.
void plainConvolution(const float* a, const float* b, uint32_t h, float* out1, float* out2)
{
    for (int half = 0; half < 2; ++half)
    {
        float* out = half == 0 ? out1 : out2;
        const float* x = a + half * h;
        const float* y = b + half * h;
        std::fill_n(out, 2 * h, 0.0f);
        for (uint32_t i = 0; i < h; ++i)
        {
            const float xi = x[i];
            float* row = out + i;
            for (uint32_t j = 0; j < h; ++j)
                row[j] = xi * y[j] + row[j];
        }
    }
}

template <typename Work> double secondsOf(Work&& work, int repeats)
{
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i)
        work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() / repeats;
}

void convolver(benchmark::State& state)
{
    const int blockSize = int(state.range(0));
    const uint32_t h = uint32_t(blockSize) / 2;
    // About the same work per stretch at every size.
    const int repeats = std::max(1, int(4000000 / (uint64_t(h) * h + 1)));
    {
        bench::FamilyRig<> rig(kSampleRate, blockSize);
        auto& [quiet, dsp, context, factory, descriptions] = rig;
        RampSource source;
        source.init(&context, &dsp);
        auto makeConvolver = [&](uint32_t crossover)
        {
            auto module = std::make_unique<TimeDomainConvolver>();
            module->setTypeId("com.zentor.TimeDomainConvolver");
            module->setCrossover(crossover);
            module->init(&context, &dsp);
            module->start();
            bench::link(source, 0, *module, 0);
            bench::link(source, 1, *module, 1);
            return module;
        };
        std::vector<std::unique_ptr<Trunel>> direct, transform, standard;
        direct.push_back(makeConvolver(1u << 30));
        transform.push_back(makeConvolver(1));
        standard.push_back(makeConvolver(TimeDomainConvolver::kCrossover));
        const size_t frames = static_cast<size_t>(blockSize);
        std::vector<float> a(frames), b(frames), out1(frames), out2(frames);
        for (int n = 0; n < blockSize; ++n)
        {
            a[size_t(n)] = float(n % 2000) * 0.001f - 1.0f;
            b[size_t(n)] = 1.0f - float(n % 1500) * 0.001f;
        }
        CycleStamp stamp = 0;
        std::vector<double> directTimes, transformTimes, standardTimes, loopTimes;
        for (auto _ : state)
        {
            directTimes.push_back(
                secondsOf([&] { bench::pullBlocks(direct, 1, blockSize, stamp); }, repeats));
            transformTimes.push_back(
                secondsOf([&] { bench::pullBlocks(transform, 1, blockSize, stamp); }, repeats));
            standardTimes.push_back(
                secondsOf([&] { bench::pullBlocks(standard, 1, blockSize, stamp); }, repeats));
            loopTimes.push_back(secondsOf(
                [&]
                {
                    plainConvolution(a.data(), b.data(), h, out1.data(), out2.data());
                    benchmark::DoNotOptimize(out1.data());
                    benchmark::DoNotOptimize(out2.data());
                },
                repeats));
        }
        state.counters["direct_us"] = bench::median(directTimes) * 1e6;
        state.counters["transform_us"] = bench::median(transformTimes) * 1e6;
        state.counters["loop_us"] = bench::median(loopTimes) * 1e6;
        state.counters["transform_over_direct"] = bench::median(transformTimes) / bench::median(directTimes);
        state.counters["ratio_to_loop"] = bench::median(standardTimes) / bench::median(loopTimes);
    }
}

BENCHMARK(convolver)
    ->RangeMultiplier(2)
    ->Range(16, 8192)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9)
    ->UseRealTime();

} // namespace
