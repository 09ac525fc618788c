// 1000 8 x 8 audio matrices with the diagonal on, at 48000 Hz in blocks of
// 64 and 256 frames, pulled output by output as a device pulls them, their
// inputs cabled from one source of eight outputs. Beside them in the same
// run, in alternating rounds of thread time, a plain loop does the same
// eight sums per matrix (each output the sum of its inputs that are on) on
// the same buffers: the source's outputs into each matrix's own
// outputs; the same loop over flat arrays in one run of memory shows what
// the spread of the buffers costs; and 1000 modules of eight inputs and
// eight outputs that do nothing, cabled and pulled the same way, show what
// the pull costs alone. Counters: "ns_per_sample" (per matrix and frame),
// "plain_ns_per_sample", "ratio" (the first over the second),
// "flat_plain_ns_per_sample" and "flat_ratio" (the matrices over the flat
// loop), "pull_only_ns_per_sample" and "pull_only_ratio" (the do-nothing
// modules over the plain loop).

#include "BenchModules.h"
#include "engine_records/DSPInfo.h"
#include "factory/BasicTrunelsFactory.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "support/NullContext.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

namespace
{

using namespace zentor;
using bench::link;

constexpr int kMatrices = 1000;
constexpr int kPorts = 8;
constexpr int kSampleRate = 48000;

// Eight outputs of different constant levels.
class EightSource : public Trunel
{
public:
    EightSource() { setChannelCount(ChannelDirectionOutput, ChannelKindAudio, kPorts); }
    void process() override
    {
        for (int k = 0; k < kPorts; ++k)
            std::fill_n(getSampleOut(k), getDSPInfo()->blockSize, 0.125f * float(k + 1));
    }
};

// Eight inputs, eight outputs, and nothing done.
class EightDoNothing : public Trunel
{
public:
    EightDoNothing()
    {
        setChannelCount(ChannelDirectionInput, ChannelKindAudio, kPorts);
        setChannelCount(ChannelDirectionOutput, ChannelKindAudio, kPorts);
    }
    void process() override {}
};

// Pulls the eight outputs of every module for one block, as the driving
// thread of a cycle without DSP workers does.
void pullEight(const std::vector<std::unique_ptr<Trunel>>& modules, CycleStamp stamp)
{
    Trunel::setOnlyPullerFor(stamp);
    for (const auto& module : modules)
    {
        const Trunel::ChannelList& outs = module->getChannelList(ChannelDirectionOutput);
        for (int k = 0; k < kPorts; ++k)
        {
            float* samples = nullptr;
            module->fetchOutput(outs[size_t(k)], stamp, &samples, nullptr, nullptr, nullptr);
            benchmark::DoNotOptimize(samples);
        }
    }
}

// The plain loop's eight sums of one matrix: each output the sum of the
// inputs whose crosspoint with it is on (the diagonal), the first written and
// the others added; an output with none is cleared.
void plainSums(float* const* outs, const float* const* ins, int blockSize)
{
    for (int j = 0; j < kPorts; ++j)
    {
        const float* on[kPorts];
        int count = 0;
        for (int i = 0; i < kPorts; ++i)
            if (i == j)
                on[count++] = ins[i];
        float* target = outs[j];
        if (count == 0)
        {
            std::memset(target, 0, size_t(blockSize) * sizeof(float));
            continue;
        }
        for (int n = 0; n < blockSize; ++n)
            target[n] = on[0][n];
        for (int k = 1; k < count; ++k)
            for (int n = 0; n < blockSize; ++n)
                target[n] += on[k][n];
    }
    benchmark::DoNotOptimize(outs);
    benchmark::ClobberMemory();
}

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void diagonalMatrices(benchmark::State& state)
{
    const int blockSize = int(state.range(0));
    const int blocksPerRound = std::max(1, 48000 / 10 / blockSize);
    constexpr int kRounds = 10;

    std::ostringstream quiet;
    std::streambuf* report = std::cout.rdbuf(quiet.rdbuf());
    {
        DSPInfo dsp(kSampleRate, blockSize, 512, 2, 0, false);
        test::NullContext context(&dsp);
        BasicTrunelsFactory factory;
        std::vector<TrunelDescription> descriptions;
        factory.getDescriptions(descriptions);
        EightSource source;
        source.init(&context, &dsp);
        std::vector<std::unique_ptr<Trunel>> matrices;
        for (int m = 0; m < kMatrices; ++m)
        {
            std::unique_ptr<Trunel> matrix(factory.createTrunel(&context, "com.zentor.AudioMatrix"));
            matrix->init(&context, &dsp);
            for (int k = 0; k < kPorts; ++k)
            {
                Parameter* crosspoint = matrix->getParameter(k * kPorts + k);
                matrix->setParameterBool(crosspoint, true);
                matrix->fireParameterUpdate(crosspoint, true);
                link(source, k, *matrix, k);
            }
            matrices.push_back(std::move(matrix));
        }
        std::vector<std::unique_ptr<Trunel>> idle;
        for (int m = 0; m < kMatrices; ++m)
        {
            idle.push_back(std::make_unique<EightDoNothing>());
            idle.back()->init(&context, &dsp);
            for (int k = 0; k < kPorts; ++k)
                link(source, k, *idle.back(), k);
        }

        // The plain loop's buffers: the source's outputs, which the
        // matrices read, and each matrix's own outputs; beside them the same
        // sums over flat arrays of one run of memory.
        std::vector<const float*> sourceBlocks;
        for (int k = 0; k < kPorts; ++k)
            sourceBlocks.push_back(source.getSampleOut(k));
        std::vector<float*> matrixBlocks;
        for (const auto& matrix : matrices)
            for (int k = 0; k < kPorts; ++k)
                matrixBlocks.push_back(matrix->getSampleOut(k));
        std::vector<float> inputs(size_t(kPorts) * size_t(blockSize));
        for (int k = 0; k < kPorts; ++k)
            std::fill_n(&inputs[size_t(k) * size_t(blockSize)], blockSize, 0.125f * float(k + 1));
        std::vector<float> outputs(size_t(kMatrices) * kPorts * size_t(blockSize));
        std::vector<const float*> flatInputs;
        for (int k = 0; k < kPorts; ++k)
            flatInputs.push_back(&inputs[size_t(k) * size_t(blockSize)]);
        std::vector<float*> flatOutputs;
        for (size_t k = 0; k < size_t(kMatrices) * kPorts; ++k)
            flatOutputs.push_back(&outputs[k * size_t(blockSize)]);
        auto timePlain = [&](const std::vector<const float*>& ins, const std::vector<float*>& outs)
        {
            const double begin = threadSeconds();
            for (int b = 0; b < blocksPerRound; ++b)
                for (int m = 0; m < kMatrices; ++m)
                    plainSums(&outs[size_t(m) * kPorts], ins.data(), blockSize);
            return threadSeconds() - begin;
        };

        CycleStamp stamp = 0, idleStamp = 0;
        double engineSeconds = 0.0, plainSeconds = 0.0, idleSeconds = 0.0, flatSeconds = 0.0;
        for (auto _ : state)
        {
            for (int round = 0; round < kRounds; ++round)
            {
                double begin = threadSeconds();
                for (int b = 0; b < blocksPerRound; ++b, stamp += CycleStamp(blockSize))
                    pullEight(matrices, stamp);
                engineSeconds += threadSeconds() - begin;

                begin = threadSeconds();
                for (int b = 0; b < blocksPerRound; ++b, idleStamp += CycleStamp(blockSize))
                    pullEight(idle, idleStamp);
                idleSeconds += threadSeconds() - begin;

                plainSeconds += timePlain(sourceBlocks, matrixBlocks);
                flatSeconds += timePlain(flatInputs, flatOutputs);
            }
        }
        const double samples = double(state.iterations()) * kRounds * blocksPerRound * blockSize * kMatrices;
        state.counters["ns_per_sample"] = engineSeconds * 1e9 / samples;
        state.counters["plain_ns_per_sample"] = plainSeconds * 1e9 / samples;
        state.counters["ratio"] = engineSeconds / plainSeconds;
        state.counters["pull_only_ns_per_sample"] = idleSeconds * 1e9 / samples;
        state.counters["pull_only_ratio"] = idleSeconds / plainSeconds;
        state.counters["flat_plain_ns_per_sample"] = flatSeconds * 1e9 / samples;
        state.counters["flat_ratio"] = engineSeconds / flatSeconds;
        matrices.clear();
        idle.clear();
    }
    std::cout.rdbuf(report);
}

BENCHMARK(diagonalMatrices)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
