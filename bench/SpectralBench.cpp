// 1000 FFT modules (Hanning, N 512, overlap 2) at 48000 Hz through the pull
// path, in blocks of 64 and 256 frames, each cycle ticking their pre-block
// listeners first as the clock does, against a plain loop doing the same
// framing, windowing, FFTReal::forward and per-bin magnitude and phase over
// 1000 analysis states in the same run. Each iteration times a stretch of
// blocks of both, one after the other; the counters take the medians:
// "ns_per_sample" (per module and frame), "loop_ns_per_sample" and
// "ratio_to_loop", the modules' time over the loop's.

#include "BenchModules.h"
#include "engine_records/ClockListener.h"
#include "engine_records/DSPInfo.h"
#include "engine_records/FFTReal.h"
#include "factory/BasicTrunelsFactory.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "support/NullContext.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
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

// Keeps the pre-block listeners and hands out one shared transform.
class SpectralContext : public test::NullContext
{
public:
    explicit SpectralContext(DSPInfo* dsp) : NullContext(dsp), transform(int(dsp->fftSize)) {}
    void addPreClockListener(ClockListener* listener) override { preBlock.push_back(listener); }
    bool removePreClockListener(ClockListener* listener) override
    {
        for (auto at = preBlock.begin(); at != preBlock.end(); ++at)
            if (*at == listener)
            {
                preBlock.erase(at);
                return true;
            }
        return false;
    }
    FFTReal* getFFTReal() const override { return const_cast<FFTReal*>(&transform); }

    std::vector<ClockListener*> preBlock;

private:
    FFTReal transform;
};

// A slowly moving tone on output 0.
class ToneSource : public Trunel
{
public:
    ToneSource() { setChannelCount(ChannelDirectionOutput, ChannelKindAudio, 1); }
    void process() override
    {
        float* out = getSampleOut(0);
        for (uint32_t i = 0; i < getDSPInfo()->blockSize; ++i, ++t)
            out[i] = float(std::sin(0.0576 * double(t)));
    }

private:
    uint64_t t = 0;
};

// The analysis of the modules without the module: a frame of N samples
// filled a hop at a time, windowed, transformed, and per bin a magnitude
// and a phase.
class PlainAnalysisLoop
{
public:
    PlainAnalysisLoop(int blockSize, const DSPInfo& dsp, const FFTReal& transform)
        : blockSize(uint32_t(blockSize)), window(dsp.windows[DSPWindowHann]), transform(transform),
          input(size_t(blockSize))
    {
        for (size_t i = 0; i < input.size(); ++i)
            input[i] = float(std::sin(0.0576 * double(i)));
        states.resize(kModules);
        for (State& state : states)
        {
            state.frame.assign(kSize, 0.0f);
            state.magnitude.assign(kSize / 2, 0.0f);
            state.phase.assign(kSize / 2, 0.0f);
            state.work = transform.allocBuffer();
        }
        windowed.assign(kSize, 0.0f);
        spectrum.assign(kSize, 0.0f);
    }
    ~PlainAnalysisLoop()
    {
        for (State& state : states)
            FFTReal::freeBuffer(state.work);
    }

    void runBlock()
    {
        const uint32_t hop = kSize / kOverlap;
        for (State& state : states)
        {
            for (uint32_t i = 0; i < blockSize; ++i)
            {
                state.frame[state.fill++] = input[i];
                if (state.fill < kSize)
                    continue;
                for (uint32_t j = 0; j < kSize; ++j)
                    windowed[j] = state.frame[j] * window[j];
                transform.forward(spectrum.data(), windowed.data(), state.work);
                for (uint32_t k = 0; k < kSize / 2; ++k)
                {
                    const float re = spectrum[k], im = -spectrum[kSize / 2 + k];
                    state.magnitude[k] = std::sqrt(re * re + im * im) * (2.0f / kSize);
                    state.phase[k] = std::atan2(im, re);
                }
                std::memmove(state.frame.data(), state.frame.data() + hop, (kSize - hop) * sizeof(float));
                state.fill = kSize - hop;
            }
            benchmark::DoNotOptimize(state.magnitude.data());
            benchmark::DoNotOptimize(state.phase.data());
        }
    }

private:
    struct State
    {
        std::vector<float> frame, magnitude, phase;
        uint32_t fill = kSize - kSize / kOverlap;
        float* work = nullptr;
    };
    uint32_t blockSize;
    const float* window;
    const FFTReal& transform;
    std::vector<float> input, windowed, spectrum;
    std::vector<State> states;
};

void thousandFFTs(benchmark::State& state)
{
    const int blockSize = int(state.range(0));
    const int blocksPerStretch = 4096 / blockSize;
    std::ostringstream quiet;
    std::streambuf* report = std::cout.rdbuf(quiet.rdbuf());
    {
        DSPInfo dsp(kSampleRate, blockSize, int(kSize), kOverlap, 0, false);
        SpectralContext context(&dsp);
        BasicTrunelsFactory factory;
        std::vector<TrunelDescription> descriptions;
        factory.getDescriptions(descriptions);
        ToneSource tone;
        tone.init(&context, &dsp);
        std::vector<std::unique_ptr<Trunel>> modules;
        for (int m = 0; m < kModules; ++m)
        {
            std::unique_ptr<Trunel> fft(factory.createTrunel(&context, "com.zentor.FFT"));
            fft->init(&context, &dsp);
            fft->start();
            bench::link(tone, 0, *fft, 0);
            modules.push_back(std::move(fft));
        }
        PlainAnalysisLoop loop(blockSize, dsp, *context.getFFTReal());

        std::vector<float*> frequency(dsp.framesPerBlock), magnitude(dsp.framesPerBlock);
        CycleStamp stamp = 0;
        bench::StretchTimes times;
        for (auto _ : state)
            times.measure(
                [&]
                {
                    for (int block = 0; block < blocksPerStretch; ++block, stamp += CycleStamp(blockSize))
                    {
                        for (ClockListener* listener : context.preBlock)
                            listener->tick(stamp, true);
                        for (const auto& module : modules)
                        {
                            module->fetchOutput(module->getChannelList(ChannelDirectionOutput)[0], stamp,
                                                nullptr, nullptr, magnitude.data(), frequency.data());
                            benchmark::DoNotOptimize(frequency[0]);
                        }
                    }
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

BENCHMARK(thousandFFTs)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(21)->UseRealTime();

} // namespace
