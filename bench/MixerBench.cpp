// 1000 "Mono Mixer 08" at steady gains at 48000 Hz, their eight strips fed
// by one source, pulled block by block as a running instance pulls them,
// against a plain loop of the same eight-strip stereo sums over the same
// inputs into a bus of its own per mixer, in the same run. Counters: "ns_per_sample" of the mixers,
// "plain_ns_per_sample" of the loop and "ratio" (mixers / loop, 1.5 at
// most is the target), per output frame of one mixer.

#include "BenchModules.h"
#include "engine_records/DSPInfo.h"
#include "factory/BasicTrunelsFactory.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "support/NullContext.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

namespace
{

using namespace zentor;

constexpr int kMixers = 1000;
constexpr int kStrips = 8;
constexpr int kRate = 48000;
constexpr double kSeconds = 1.0;

float signalAt(int strip, uint32_t frame)
{
    return float((frame * (strip + 3)) % 97) / 97.0f - 0.5f;
}

// Eight strip signals, the same every block.
class StripSource : public Trunel
{
public:
    StripSource() { setChannelCount(ChannelDirectionOutput, ChannelKindAudio, kStrips); }
    void process() override
    {
        for (int s = 0; s < kStrips; ++s)
            for (uint32_t i = 0; i < getDSPInfo()->blockSize; ++i)
                getSampleOut(s)[i] = signalAt(s, i);
    }
};

double secondsSince(std::chrono::steady_clock::time_point begin)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void thousandMonoMixers(benchmark::State& state)
{
    const int blockSize = int(state.range(0));
    const int blocks = int(kSeconds * kRate / blockSize);
    std::ostringstream quiet;
    std::streambuf* report = std::cout.rdbuf(quiet.rdbuf());
    {
        DSPInfo dsp(kRate, blockSize, 512, 2, 0, false);
        test::NullContext context(&dsp);
        BasicTrunelsFactory factory;
        std::vector<TrunelDescription> descriptions;
        factory.getDescriptions(descriptions);
        StripSource source;
        source.init(&context, &dsp);
        std::vector<std::unique_ptr<Trunel>> mixers;
        for (int i = 0; i < kMixers; ++i)
        {
            mixers.emplace_back(factory.createTrunel(&context, "com.zentor.MonoMixer8"));
            Trunel& mixer = *mixers.back();
            mixer.init(&context, &dsp);
            for (int s = 0; s < kStrips; ++s)
            {
                bench::link(source, s, mixer, s);
                Parameter* pan = mixer.getParameter(4 * s);
                mixer.setParameterDouble(pan, 0.2 * s);
                mixer.fireParameterUpdate(pan, true);
            }
        }
        // The same gains for the plain loop.
        float left[kStrips], right[kStrips], volume[kStrips];
        for (int s = 0; s < kStrips; ++s)
        {
            left[s] = std::cos(float(0.2 * s));
            right[s] = std::sin(float(0.2 * s));
            volume[s] = 1.0f;
        }
        float master = 1.0f;
        // Unknown to the compiler, as the module's gains are: a product by a
        // known 1 would be left out of the loop.
        benchmark::DoNotOptimize(volume);
        benchmark::DoNotOptimize(master);
        std::vector<std::vector<float>> inputs(kStrips, std::vector<float>(size_t(blockSize)));
        for (int s = 0; s < kStrips; ++s)
            for (int i = 0; i < blockSize; ++i)
                inputs[size_t(s)][size_t(i)] = signalAt(s, uint32_t(i));
        // Each mixer's bus kept apart, as each module keeps its outputs.
        const size_t frameCount = size_t(blockSize);
        std::vector<float> buses(size_t(kMixers) * 2 * frameCount);

        CycleStamp stamp = 0;
        auto pullAll = [&]
        {
            for (const auto& mixer : mixers)
            {
                float* samples = nullptr;
                mixer->fetchOutput(mixer->getChannelList(ChannelDirectionOutput)[0], stamp, &samples, nullptr,
                                   nullptr, nullptr);
                benchmark::DoNotOptimize(samples);
            }
            stamp += CycleStamp(blockSize);
        };
        // Past the fade-in.
        for (int b = 0; b < 8; ++b)
            pullAll();

        double mixersTime = 0.0, plainTime = 0.0;
        for (auto _ : state)
        {
            auto begin = std::chrono::steady_clock::now();
            for (int b = 0; b < blocks; ++b)
                pullAll();
            mixersTime += secondsSince(begin);

            begin = std::chrono::steady_clock::now();
            for (int b = 0; b < blocks; ++b)
                for (int m = 0; m < kMixers; ++m)
                {
                    float* l = buses.data() + size_t(m) * 2 * frameCount;
                    float* r = l + frameCount;
                    for (int s = 0; s < kStrips; ++s)
                    {
                        const float* in = inputs[size_t(s)].data();
                        for (int i = 0; i < blockSize; ++i)
                        {
                            const float x = in[i];
                            l[i] = (s == 0 ? 0.0f : l[i]) + x * left[s] * volume[s];
                            r[i] = (s == 0 ? 0.0f : r[i]) + x * right[s] * volume[s];
                        }
                    }
                    for (int i = 0; i < blockSize; ++i)
                    {
                        l[i] *= master;
                        r[i] *= master;
                    }
                    benchmark::DoNotOptimize(l);
                    benchmark::ClobberMemory();
                }
            plainTime += secondsSince(begin);
        }
        const double frames = double(state.iterations()) * blocks * blockSize * kMixers;
        state.counters["ns_per_sample"] = mixersTime * 1e9 / frames;
        state.counters["plain_ns_per_sample"] = plainTime * 1e9 / frames;
        state.counters["ratio"] = mixersTime / plainTime;
        mixers.clear();
    }
    std::cout.rdbuf(report);
}

BENCHMARK(thousandMonoMixers)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
