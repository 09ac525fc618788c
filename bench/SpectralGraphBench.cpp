// 1000 Graph EQs (N 512, overlap 2) at 48000 Hz through the pull path, in
// blocks of 64 and 256 frames, each fed one magnitude stream, against a
// plain loop doing the same per-bin maxima and products over 1000 gain and
// maxima rows in the same run. The counters take the medians:
// "ns_per_sample" (per module and frame), "loop_ns_per_sample" and
// "ratio_to_loop", the modules' time over the loop's; "nothing_ns_per_sample"
// and "nothing_ratio_to_loop" are the same for 1000 modules of the same
// channels whose process does nothing, pulled alike: the pull path's own
// share, measured in the same run. The EQ takes eight bins at a time where
// the processor has AVX; the loop is plain C++ compiled for the same
// instruction set, picked by the same rule. graphModuleMemory
// reports the memory a module of each graph type holds once initialised,
// on the heap and in the packed store of module objects and block data
// ("bytes_per_module", its bin parameters included).

#include "FamilyBenchRig.h"
#include "SameDispatch.h"
#include "engine_records/DSPInfo.h"
#include "model/module/TrunelStorage.h"
#include "modules/spectral/SpectralUsingGraph.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{

using namespace zentor;

constexpr int kModules = 1000;
constexpr int kSampleRate = 48000;

float inputValue(uint64_t frame, uint32_t bin)
{
    return float((frame * 3 + bin) % 17) / 16.0f;
}

float gainValue(uint32_t bin)
{
    return float(bin % 5) / 4.0f;
}

// One magnitude output whose frames change from block to block.
class MagnitudeSource : public Trunel
{
public:
    MagnitudeSource() { setChannelCount(ChannelDirectionOutput, ChannelKindMagnitude, 1); }
    void process() override
    {
        const DSPInfo& dsp = *getDSPInfo();
        for (uint32_t f = 0; f < dsp.framesPerBlock; ++f, ++frame)
        {
            float* out = getMagnitudeOut(0, int32_t(f));
            for (uint32_t b = 0; b < dsp.bins; ++b)
                out[b] = inputValue(frame % 64, b);
        }
    }

private:
    uint64_t frame = 0;
};

// A magnitude input and output, and a process that does nothing.
class DoNothingMagnitude : public Trunel
{
public:
    DoNothingMagnitude()
    {
        setChannelCount(ChannelDirectionInput, ChannelKindMagnitude, 1);
        setChannelCount(ChannelDirectionOutput, ChannelKindMagnitude, 1);
    }
    void process() override {}
};

LOOP_ALWAYS_INLINE void applyRowGains(const float* x, const float* gains, float* peaks, float* out,
                                      uint32_t bins)
{
    for (uint32_t b = 0; b < bins; ++b)
    {
        const float value = x[b];
        peaks[b] = value > peaks[b] ? value : peaks[b];
        out[b] = gains[b] * value;
    }
}

void gainsPlain(const float* x, const float* gains, float* peaks, float* out, uint32_t bins)
{
    applyRowGains(x, gains, peaks, out, bins);
}

__attribute__((target("avx"))) void gainsEightWide(const float* x, const float* gains, float* peaks,
                                                   float* out, uint32_t bins)
{
    applyRowGains(x, gains, peaks, out, bins);
}

// The EQ without the module: per row of gains and maxima, each frame's bins
// raise the maxima and are multiplied by the gains, compiled for the
// instruction set the EQ picks.
class PlainEQLoop
{
public:
    explicit PlainEQLoop(const DSPInfo& dsp)
        : bins(dsp.bins), frames(dsp.framesPerBlock),
          kernel(bench::avxKernels() ? gainsEightWide : gainsPlain)
    {
        rows.resize(kModules);
        for (Row& row : rows)
        {
            row.gains.resize(bins);
            for (uint32_t b = 0; b < bins; ++b)
                row.gains[b] = gainValue(b);
            row.peaks.assign(bins, 0.0f);
            row.out.assign(size_t(bins) * frames, 0.0f);
        }
        input.resize(size_t(bins) * frames);
    }

    void runBlock()
    {
        for (uint32_t f = 0; f < frames; ++f, ++frame)
            for (uint32_t b = 0; b < bins; ++b)
                input[size_t(f) * bins + b] = inputValue(frame % 64, b);
        for (Row& row : rows)
        {
            for (uint32_t f = 0; f < frames; ++f)
                kernel(input.data() + size_t(f) * bins, row.gains.data(), row.peaks.data(),
                       row.out.data() + size_t(f) * bins, bins);
            benchmark::DoNotOptimize(row.out.data());
            benchmark::DoNotOptimize(row.peaks.data());
        }
    }

private:
    struct Row
    {
        std::vector<float> gains, peaks, out;
    };
    const uint32_t bins;
    const uint32_t frames;
    void (*kernel)(const float*, const float*, float*, float*, uint32_t);
    uint64_t frame = 0;
    std::vector<float> input;
    std::vector<Row> rows;
};

void thousandGraphEQs(benchmark::State& state)
{
    const int blockSize = int(state.range(0));
    const int blocksPerStretch = 4096 / blockSize;
    bench::FamilyRig<> rig(kSampleRate, blockSize);
    MagnitudeSource source;
    source.init(&rig.context, &rig.dsp);
    std::vector<std::unique_ptr<Trunel>> modules =
        rig.makeCabled("com.zentor.SpectralGraphEditor", kModules, source,
                       [](Trunel& module)
                       {
                           auto& eq = dynamic_cast<SpectralUsingGraph&>(module);
                           for (int32_t b = 0; b < eq.getBinCount(); ++b)
                               eq.setValue(b, gainValue(uint32_t(b)));
                           module.start();
                       });
    std::vector<std::unique_ptr<Trunel>> nothing;
    for (int m = 0; m < kModules; ++m)
    {
        nothing.push_back(std::make_unique<DoNothingMagnitude>());
        nothing.back()->init(&rig.context, &rig.dsp);
        nothing.back()->start();
        bench::link(source, 0, *nothing.back(), 0);
    }
    PlainEQLoop loop(rig.dsp);
    std::vector<float*> magnitude(rig.dsp.framesPerBlock), frequency(rig.dsp.framesPerBlock);
    CycleStamp stamp = 0;
    auto pull = [&](const std::vector<std::unique_ptr<Trunel>>& pulled)
    {
        for (int block = 0; block < blocksPerStretch; ++block, stamp += CycleStamp(blockSize))
        {
            Trunel::setOnlyPullerFor(stamp);
            for (const auto& module : pulled)
            {
                module->fetchOutput(module->getChannelList(ChannelDirectionOutput)[0], stamp, nullptr,
                                    nullptr, magnitude.data(), frequency.data());
                benchmark::DoNotOptimize(magnitude[0]);
            }
        }
    };
    auto runLoop = [&]
    {
        for (int block = 0; block < blocksPerStretch; ++block)
            loop.runBlock();
    };
    bench::StretchTimes times;
    bench::StretchTimes nothingTimes;
    for (auto _ : state)
    {
        times.measure([&] { pull(modules); }, runLoop);
        nothingTimes.measure([&] { pull(nothing); }, runLoop);
    }
    nothingTimes.report(state, double(blocksPerStretch) * kModules * blockSize);
    state.counters["nothing_ns_per_sample"] = state.counters["ns_per_sample"];
    state.counters["nothing_ratio_to_loop"] = state.counters["ratio_to_loop"];
    times.report(state, double(blocksPerStretch) * kModules * blockSize);
    nothing.clear();
    modules.clear();
}

size_t memoryInUse()
{
    return mallinfo2().uordblks + TrunelStorage::bytesInUse();
}

const char* const graphTypes[] = {"com.zentor.SpectralGraph", "com.zentor.SpectralGraphAnalyzer_1",
                                  "com.zentor.SpectralGraphAnalyzer_4", "com.zentor.SpectralGraphEditor",
                                  "com.zentor.SpectralBinDelay2"};

void graphModuleMemory(benchmark::State& state)
{
    const char* type = graphTypes[state.range(0)];
    state.SetLabel(type);
    bench::FamilyRig<> rig(kSampleRate, 256);
    size_t bytes = 0;
    for (auto _ : state)
    {
        const size_t before = memoryInUse();
        std::unique_ptr<Trunel> module(rig.factory.createTrunel(&rig.context, type));
        module->init(&rig.context, &rig.dsp);
        bytes = memoryInUse() - before;
    }
    state.counters["bytes_per_module"] = double(bytes);
}

BENCHMARK(graphModuleMemory)->DenseRange(0, 4)->Iterations(1);
BENCHMARK(thousandGraphEQs)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(21)->UseRealTime();

} // namespace
