// The RAM buffer with takes against a plain loop of the same reads in the
// same run.
//
// loopers: 64 two-channel buffers with takes ("com.zentor.BasicAudioBuffer2_2",
// one second each, "4-point hermite"), looping their whole buffer at a speed
// of 0.73 under an open play gate, at 48000 Hz in blocks of 64 frames,
// through the pull path; against a plain loop doing the same position steps,
// wraps and hermite reads over 64 states with buffers of their own.
// Counters (medians over stretches of 100 blocks): "ns_per_sample" (per
// module, channel and frame), "loop_ns_per_sample", "ratio_to_loop"; and
// "worst_block_ns_per_sample", the slowest single block of 10,000 pulled
// one by one.

#include "BenchModules.h"
#include "FamilyBenchRig.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "modules/audiofile/BasicAudioBuffer2.h"
#include "modules/audiofile/SampleInterpolation.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{

using namespace zentor;

constexpr int kModules = 64;
constexpr int kChannels = 2;
constexpr int kSampleRate = 48000;
constexpr int kBlockSize = 64;
constexpr int kBlocksPerStretch = 100;
constexpr int kWorstBlocks = 10000;
constexpr double kSizeMs = 1000.0;
constexpr float kSpeed = 0.73f;

// Output 0: the play gate, always open; output 1: the speed.
class GateAndSpeed : public Trunel
{
public:
    GateAndSpeed() { setChannelCount(ChannelDirectionOutput, ChannelKindAudio, 2); }
    void process() override
    {
        const uint32_t frames = getDSPInfo()->blockSize;
        std::fill_n(getSampleOut(0), frames, 1.0f);
        std::fill_n(getSampleOut(1), frames, kSpeed);
    }
};

// The same steps, wraps and reads without the module around them.
class PlainHermiteLoop
{
public:
    PlainHermiteLoop()
    {
        const auto count = uint32_t(kSizeMs * kSampleRate / 1000.0);
        end = double(count - 1);
        for (State& state : states)
            for (int c = 0; c < kChannels; ++c)
            {
                state.samples[c].assign(count + 7, 0.0f);
                state.out[c].assign(kBlockSize, 0.0f);
            }
    }

    void runBlock()
    {
        for (State& state : states)
        {
            double position = state.position;
            for (int i = 0; i < kBlockSize; ++i)
            {
                position += kSpeed;
                if (position > end)
                    position = position - end;
                for (int c = 0; c < kChannels; ++c)
                    state.out[c][size_t(i)] = interpolateHermite4(state.samples[c].data(), position);
            }
            state.position = position;
            benchmark::DoNotOptimize(state.out[0].data());
            benchmark::DoNotOptimize(state.out[1].data());
        }
    }

private:
    struct State
    {
        double position = 0.0;
        std::vector<float> samples[kChannels];
        std::vector<float> out[kChannels];
    };
    double end = 0.0;
    State states[kModules];
};

void setNumber(Trunel& module, int32_t id, double value)
{
    Parameter* parameter = module.getParameter(id);
    module.setParameterDouble(parameter, value);
    module.fireParameterUpdate(parameter, true);
}

void loopers(benchmark::State& state)
{
    bench::FamilyRig<> rig(kSampleRate, kBlockSize);
    auto& [quiet, dsp, context, factory, descriptions] = rig;
    GateAndSpeed source;
    source.init(&context, &dsp);
    std::vector<std::unique_ptr<Trunel>> modules;
    for (int m = 0; m < kModules; ++m)
    {
        std::unique_ptr<Trunel> buffer(factory.createTrunel(&context, "com.zentor.BasicAudioBuffer2_2"));
        buffer->init(&context, &dsp);
        buffer->start();
        setNumber(*buffer, BasicAudioBuffer2::ParameterSize, kSizeMs);
        static_cast<NonGuiIdleListener&>(static_cast<BasicAudioBuffer2&>(*buffer)).onIdle();
        setNumber(*buffer, BasicAudioBuffer2::ParameterInterpolation, InterpolationHermite4);
        bench::link(source, 0, *buffer, kChannels);
        bench::link(source, 1, *buffer, kChannels + 1);
        modules.push_back(std::move(buffer));
    }
    PlainHermiteLoop loop;
    const double samples = double(kModules) * kChannels * kBlockSize;
    {
        CycleStamp stamp = 0;
        bench::StretchTimes times;
        for (auto _ : state)
            times.measure([&] { bench::pullBlocks(modules, kBlocksPerStretch, kBlockSize, stamp); },
                          [&]
                          {
                              for (int block = 0; block < kBlocksPerStretch; ++block)
                                  loop.runBlock();
                          });
        times.report(state, kBlocksPerStretch * samples);
        double worst = 0.0;
        for (int block = 0; block < kWorstBlocks; ++block)
        {
            const auto begin = std::chrono::steady_clock::now();
            bench::pullBlocks(modules, 1, kBlockSize, stamp);
            worst = std::max(worst,
                             std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        }
        state.counters["worst_block_ns_per_sample"] = worst * 1e9 / samples;
    }
    modules.clear();
}

BENCHMARK(loopers)->Unit(benchmark::kMillisecond)->Iterations(31)->UseRealTime();

} // namespace
