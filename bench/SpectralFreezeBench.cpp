// 1000 frozen spectral freezes (N 512, overlap 2) at 48000 Hz through the
// pull path, in blocks of 64 and 256 frames: the gate held open, the
// capture taken once, every block scanning gate and trigger and replaying
// the captured frames. Against a plain loop doing the same gate and trigger
// scan and frame copies over 1000 captures in the same run. Each iteration
// times a stretch of blocks of both, one after the other; the counters take
// the medians: "ns_per_sample" (per module and frame), "loop_ns_per_sample"
// and "ratio_to_loop", the modules' time over the loop's.

#include "BenchModules.h"
#include "engine_records/DSPInfo.h"
#include "factory/BasicTrunelsFactory.h"
#include "model/module/Trunel.h"
#include "support/NullContext.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

namespace
{

using namespace zentor;

constexpr int kModules = 1000;
constexpr int kSampleRate = 48000;
constexpr uint32_t kSize = 512;
constexpr uint32_t kOverlap = 2;

// The gate (1.0) and trigger (0.0) signals and a changing spectrum.
class FreezeSource : public Trunel
{
public:
    FreezeSource()
    {
        setChannelCount(ChannelDirectionOutput, ChannelKindAudio, 2);
        setChannelCount(ChannelDirectionOutput, ChannelKindFrequency, 1);
        setChannelCount(ChannelDirectionOutput, ChannelKindMagnitude, 1);
    }
    void process() override
    {
        const DSPInfo& dsp = *getDSPInfo();
        std::fill_n(getSampleOut(0), dsp.blockSize, 1.0f);
        std::fill_n(getSampleOut(1), dsp.blockSize, 0.0f);
        ++count;
        for (uint32_t f = 0; f < dsp.framesPerBlock; ++f)
        {
            std::fill_n(getFrequencyOut(0, int32_t(f)), dsp.bins, float(count % 97));
            std::fill_n(getMagnitudeOut(0, int32_t(f)), dsp.bins, float(count % 89) * 0.01f);
        }
    }

private:
    uint64_t count = 0;
};

// The freeze without the module: per capture, the scan of both audio
// inputs and the copy of each captured frame of both kinds to its output.
class PlainFreezeLoop
{
public:
    PlainFreezeLoop(const DSPInfo& dsp)
        : blockSize(dsp.blockSize), frames(dsp.framesPerBlock), bins(dsp.bins), gate(dsp.blockSize, 1.0f),
          trigger(dsp.blockSize, 0.0f)
    {
        const size_t count = size_t(frames) * bins;
        captures.resize(kModules);
        for (Capture& capture : captures)
        {
            capture.magnitudes.assign(count, 0.25f);
            capture.frequencies.assign(count, 440.0f);
            capture.magnitudeOut.assign(count, 0.0f);
            capture.frequencyOut.assign(count, 0.0f);
        }
    }

    void runBlock()
    {
        for (Capture& capture : captures)
        {
            bool triggered = false;
            bool open = true;
            for (uint32_t i = 0; i < blockSize; ++i)
            {
                triggered |= trigger[i] == 1.0f || trigger[i] != trigger[i];
                open &= gate[i] == 1.0f || gate[i] != gate[i];
            }
            benchmark::DoNotOptimize(triggered);
            if (!open)
                continue;
            for (uint32_t f = 0; f < frames; ++f)
            {
                const size_t at = size_t(f) * bins;
                std::copy_n(capture.magnitudes.data() + at, bins, capture.magnitudeOut.data() + at);
                std::copy_n(capture.frequencies.data() + at, bins, capture.frequencyOut.data() + at);
            }
            benchmark::DoNotOptimize(capture.magnitudeOut.data());
            benchmark::DoNotOptimize(capture.frequencyOut.data());
        }
    }

private:
    struct Capture
    {
        std::vector<float> magnitudes, frequencies, magnitudeOut, frequencyOut;
    };
    uint32_t blockSize;
    uint32_t frames;
    uint32_t bins;
    std::vector<float> gate, trigger;
    std::vector<Capture> captures;
};

void thousandFrozenFreezes(benchmark::State& state)
{
    const int blockSize = int(state.range(0));
    const int blocksPerStretch = 4096 / blockSize;
    std::ostringstream quiet;
    std::streambuf* report = std::cout.rdbuf(quiet.rdbuf());
    {
        DSPInfo dsp(kSampleRate, blockSize, int(kSize), kOverlap, 0, false);
        test::NullContext context(&dsp);
        BasicTrunelsFactory factory;
        std::vector<TrunelDescription> descriptions;
        factory.getDescriptions(descriptions);
        FreezeSource source;
        source.init(&context, &dsp);
        std::vector<std::unique_ptr<Trunel>> modules;
        for (int m = 0; m < kModules; ++m)
        {
            std::unique_ptr<Trunel> freeze(factory.createTrunel(&context, "com.zentor.SpectralFreeze"));
            freeze->init(&context, &dsp);
            // Gate, trigger, frequency and magnitude.
            for (int32_t channel = 0; channel < 4; ++channel)
                bench::link(source, channel, *freeze, channel);
            modules.push_back(std::move(freeze));
        }
        PlainFreezeLoop loop(dsp);

        std::vector<float*> frequency(dsp.framesPerBlock), magnitude(dsp.framesPerBlock);
        CycleStamp stamp = 0;
        const auto pullBlock = [&]
        {
            // As a device pulls without DSP workers: the only thread that pulls.
            Trunel::setOnlyPullerFor(stamp);
            for (const auto& module : modules)
            {
                module->fetchOutput(module->getChannelList(ChannelDirectionOutput)[0], stamp, nullptr,
                                    nullptr, magnitude.data(), frequency.data());
                benchmark::DoNotOptimize(frequency[0]);
            }
            stamp += CycleStamp(blockSize);
        };
        // The first block opens the gate and captures.
        pullBlock();
        bench::StretchTimes times;
        for (auto _ : state)
            times.measure(
                [&]
                {
                    for (int block = 0; block < blocksPerStretch; ++block)
                        pullBlock();
                },
                [&]
                {
                    for (int block = 0; block < blocksPerStretch; ++block)
                        loop.runBlock();
                });
        times.report(state, double(blocksPerStretch) * kModules * blockSize);
        modules.clear();
    }
    std::cout.rdbuf(report);
}

BENCHMARK(thousandFrozenFreezes)
    ->Arg(64)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(21)
    ->UseRealTime();

} // namespace
