// 1000 "Level Meter"s at 48000 Hz through the pull path, in blocks of 64 and
// 256 frames, both channels fed by one source, against a plain loop doing
// the same copy, peak search and meter-record arithmetic over 1000 records
// of plain fields, each meter with output blocks of its own, in the same
// run. A second benchmark pulls 1000 modules of the same shape that do
// nothing, which shows the pull path's own cost against the same loop.
// Counters (medians over stretches of blocks): "ns_per_sample" per meter and
// frame (two channels), "loop_ns_per_sample" and "ratio_to_loop";
// "idle_ns_per_block" and "idle_ratio_to_loop": the rig's idle modules of
// the same channels and cables pulled alike against the same loop in the
// same run.

#include "BenchModules.h"
#include "FamilyBenchRig.h"
#include "engine_records/DSPInfo.h"
#include "factory/BasicTrunelsFactory.h"
#include "model/module/Trunel.h"
#include "support/NullContext.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using namespace zentor;

constexpr int kMeters = 1000;
constexpr int kChannels = 2;
constexpr int kSampleRate = 48000;
constexpr int kBlocksPerStretch = 40;

float signalAt(int channel, int frame)
{
    return std::sin(0.01f * float(frame) * float(channel + 1)) * 0.7f;
}

// The two channels, the same every block.
class StereoSource : public Trunel
{
public:
    StereoSource() { setChannelCount(ChannelDirectionOutput, ChannelKindAudio, kChannels); }
    void process() override
    {
        for (int c = 0; c < kChannels; ++c)
            for (uint32_t i = 0; i < getDSPInfo()->blockSize; ++i)
                getSampleOut(c)[i] = signalAt(c, int(i));
    }
};

// Two inputs, two outputs, no work: what the pull itself costs.
class IdleModule : public Trunel
{
public:
    IdleModule()
    {
        setChannelCount(ChannelDirectionInput, ChannelKindAudio, kChannels);
        setChannelCount(ChannelDirectionOutput, ChannelKindAudio, kChannels);
    }
    void process() override {}
};

// The meter's arithmetic on plain fields: copy, largest magnitude with its
// sample, clip flag, decaying peak, display maximum and held peak.
class PlainMeterLoop
{
public:
    explicit PlainMeterLoop(int blockSize) : blockSize(blockSize)
    {
        for (int c = 0; c < kChannels; ++c)
            for (int i = 0; i < blockSize; ++i)
                inputs[c].push_back(signalAt(c, i));
        meters.resize(kMeters);
        for (Meter& meter : meters)
            for (Channel& channel : meter.channels)
                channel.output.assign(size_t(blockSize), 0.0f);
    }

    void runBlock()
    {
        const double seconds = double(blockSize) / kSampleRate;
        for (Meter& meter : meters)
            for (int c = 0; c < kChannels; ++c)
            {
                Channel& channel = meter.channels[c];
                const float* in = inputs[c].data();
                float* out = channel.output.data();
                std::copy_n(in, blockSize, out);
                const double decay = std::pow(0.5, blockSize / (0.1 * kSampleRate));
                float peak = 0.0f, peakSample = 0.0f;
                for (int i = 0; i < blockSize; ++i)
                {
                    const float magnitude = std::fabs(out[i]);
                    if (magnitude > peak)
                    {
                        peak = magnitude;
                        peakSample = out[i];
                    }
                }
                channel.lastPeak = peakSample;
                if (peak > 1.0001f)
                    channel.clip = true;
                peak = std::fmin(peak, std::numeric_limits<float>::max());
                channel.decaying = peak > channel.decaying ? peak : float(channel.decaying * decay);
                channel.displayMaximum = std::max(channel.displayMaximum, channel.decaying);
                if (peak > channel.held)
                {
                    channel.held = peak;
                    channel.holdTime = 0.0;
                }
                channel.holdTime += seconds;
                if (channel.holdTime >= 1.0)
                    channel.held = 0.0f;
                channel.newReading = true;
                benchmark::DoNotOptimize(out);
            }
        benchmark::ClobberMemory();
    }

private:
    struct Channel
    {
        std::vector<float> output;
        bool clip = false, newReading = false;
        float decaying = 0.0f, displayMaximum = 0.0f, held = 0.0f, lastPeak = 0.0f;
        double holdTime = 0.0;
    };
    struct Meter
    {
        Channel channels[kChannels];
    };
    int blockSize;
    std::vector<float> inputs[kChannels];
    std::vector<Meter> meters;
};

template <typename Make> void thousandPulled(benchmark::State& state, Make make)
{
    const int blockSize = int(state.range(0));
    {
        bench::FamilyRig<> rig(kSampleRate, blockSize);
        auto& [quiet, dsp, context, factory, descriptions] = rig;
        StereoSource source;
        source.init(&context, &dsp);
        std::vector<std::unique_ptr<Trunel>> modules;
        for (int m = 0; m < kMeters; ++m)
        {
            std::unique_ptr<Trunel> module = make(factory, context);
            module->init(&context, &dsp);
            for (int c = 0; c < kChannels; ++c)
                bench::link(source, c, *module, c);
            modules.push_back(std::move(module));
        }
        PlainMeterLoop loop(blockSize);
        std::vector<std::unique_ptr<Trunel>> idle = bench::makeIdleAudioLike(modules, &context, &dsp);
        bench::timeAgainstLoopAndIdle(state, modules, idle, loop, kBlocksPerStretch, blockSize);
        modules.clear();
    }
}

void thousandLevelMeters(benchmark::State& state)
{
    thousandPulled(
        state, [](BasicTrunelsFactory& factory, TrunelContext& context)
        { return std::unique_ptr<Trunel>(factory.createTrunel(&context, "com.zentor.AudioLevelMeter")); });
}

void thousandModulesDoingNothing(benchmark::State& state)
{
    thousandPulled(state, [](BasicTrunelsFactory&, TrunelContext&)
                   { return std::unique_ptr<Trunel>(new IdleModule()); });
}

BENCHMARK(thousandLevelMeters)
    ->Arg(64)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(21)
    ->UseRealTime();
BENCHMARK(thousandModulesDoingNothing)
    ->Arg(64)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(21)
    ->UseRealTime();

} // namespace
