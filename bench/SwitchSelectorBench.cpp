// 1000 mono 8-input selectors with the "Pan" law, their selection a ramp
// from 1 to 8 over each second, at 48000 Hz in blocks of 64 and 256 frames,
// pulled as a device pulls them, their eight inputs and the selection cabled
// from one source. Beside them in the same run, in alternating rounds of
// thread time, a plain loop does the same blend per selector (pick inputs k
// and k + 1, mix them by cos and sin of f pi/2, keeping the last angle's
// sine and cosine) on flat arrays. Counters: "ns_per_sample" (per selector
// and frame), "plain_ns_per_sample" and "ratio", the first over the second.

#include "BenchModules.h"
#include "engine_records/DSPInfo.h"
#include "factory/BasicTrunelsFactory.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "support/NullContext.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

namespace
{

using namespace zentor;
using bench::link;

constexpr int kSelectors = 1000;
constexpr int kInputs = 8;
constexpr int kSampleRate = 48000;

float inputLevel(int k)
{
    return 0.1f * float(k + 1);
}

// The ramp of the selection over one second, 1 to 8.
float rampAt(uint64_t frame)
{
    return 1.0f + 7.0f * float(frame % kSampleRate) / float(kSampleRate);
}

// Outputs 0 to 7 the inputs, output 8 the selection ramp.
class SelectorSource : public Trunel
{
public:
    SelectorSource() { setChannelCount(ChannelDirectionOutput, ChannelKindAudio, kInputs + 1); }
    void process() override
    {
        const uint32_t frames = getDSPInfo()->blockSize;
        for (int k = 0; k < kInputs; ++k)
            std::fill_n(getSampleOut(k), frames, inputLevel(k));
        float* ramp = getSampleOut(kInputs);
        for (uint32_t n = 0; n < frames; ++n)
            ramp[n] = rampAt(getCurrentStamp() + n);
    }
};

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void panSelectors(benchmark::State& state)
{
    const int blockSize = int(state.range(0));
    const int blocksPerRound = std::max(1, kSampleRate / 10 / blockSize);
    constexpr int kRounds = 10;

    std::ostringstream quiet;
    std::streambuf* report = std::cout.rdbuf(quiet.rdbuf());
    {
        DSPInfo dsp(kSampleRate, blockSize, 512, 2, 0, false);
        test::NullContext context(&dsp);
        BasicTrunelsFactory factory;
        std::vector<TrunelDescription> descriptions;
        factory.getDescriptions(descriptions);
        SelectorSource source;
        source.init(&context, &dsp);
        std::vector<std::unique_ptr<Trunel>> selectors;
        for (int s = 0; s < kSelectors; ++s)
        {
            std::unique_ptr<Trunel> selector(factory.createTrunel(&context, "com.zentor.InputSelector"));
            selector->init(&context, &dsp);
            for (int k = 0; k <= kInputs; ++k)
                link(source, k, *selector, k);
            selectors.push_back(std::move(selector));
        }

        // The plain loop's arrays: the same inputs and ramp, one output per selector.
        const size_t frames = size_t(blockSize);
        std::vector<float> inputs(size_t(kInputs) * frames);
        for (int k = 0; k < kInputs; ++k)
            std::fill_n(&inputs[size_t(k) * frames], frames, inputLevel(k));
        std::vector<float> ramp(frames);
        std::vector<float> outputs(size_t(kSelectors) * frames);
        std::vector<double> angles(kSelectors, DBL_MAX), sines(kSelectors, 0.0), cosines(kSelectors, 1.0);
        const double halfPi = 2.0 * std::atan(1.0);

        CycleStamp stamp = 0;
        uint64_t plainFrame = 0;
        double engineSeconds = 0.0, plainSeconds = 0.0;
        for (auto _ : state)
        {
            for (int round = 0; round < kRounds; ++round)
            {
                double begin = threadSeconds();
                for (int b = 0; b < blocksPerRound; ++b, stamp += CycleStamp(blockSize))
                    for (const auto& selector : selectors)
                    {
                        float* samples = nullptr;
                        selector->fetchOutput(selector->getChannelList(ChannelDirectionOutput)[0], stamp,
                                              &samples, nullptr, nullptr, nullptr);
                        benchmark::DoNotOptimize(samples);
                    }
                engineSeconds += threadSeconds() - begin;

                begin = threadSeconds();
                for (int b = 0; b < blocksPerRound; ++b, plainFrame += frames)
                {
                    for (size_t n = 0; n < frames; ++n)
                        ramp[n] = rampAt(plainFrame + n);
                    for (int s = 0; s < kSelectors; ++s)
                    {
                        float* out = &outputs[size_t(s) * frames];
                        for (size_t n = 0; n < frames; ++n)
                        {
                            const float v = ramp[n];
                            const int k = int(v);
                            const float f = v - float(k);
                            const float a =
                                k >= 1 && k <= kInputs ? inputs[size_t(k - 1) * frames + n] : 0.0f;
                            const float next = k >= 0 && k < kInputs ? inputs[size_t(k) * frames + n] : 0.0f;
                            if (f == 0.0f)
                            {
                                out[n] = a;
                                continue;
                            }
                            const double angle = double(f) * halfPi;
                            if (angle != angles[size_t(s)])
                            {
                                angles[size_t(s)] = angle;
                                sines[size_t(s)] = std::sin(angle);
                                cosines[size_t(s)] = std::cos(angle);
                            }
                            out[n] = float(double(next) * sines[size_t(s)] + double(a) * cosines[size_t(s)]);
                        }
                        benchmark::DoNotOptimize(out);
                        benchmark::ClobberMemory();
                    }
                }
                plainSeconds += threadSeconds() - begin;
            }
        }
        const double samples = double(state.iterations()) * kRounds * blocksPerRound * blockSize * kSelectors;
        state.counters["ns_per_sample"] = engineSeconds * 1e9 / samples;
        state.counters["plain_ns_per_sample"] = plainSeconds * 1e9 / samples;
        state.counters["ratio"] = engineSeconds / plainSeconds;
        selectors.clear();
    }
    std::cout.rdbuf(report);
}

BENCHMARK(panSelectors)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
