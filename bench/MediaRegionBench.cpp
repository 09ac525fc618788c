// 64 looped region streamers at 48 kHz in blocks of 64 with the 4-point
// hermite read, each over a file of its own held in memory (16 segments of
// one beat at 125 BPM over a region cut at 120 BPM, so the read steps 1.04
// source frames a sample), against a plain hermite loop over the same files
// and steps in the same run. Each iteration times a stretch of blocks of
// both, one after the other in alternating order; the counters take the
// medians: "ns_per_sample" (per streamer and frame), "loop_ns_per_sample"
// and "ratio_to_loop". Target: a ratio of at most 1.5.

#include "media/AudioRegionStreamer.h"
#include "media/ZxAudioFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace
{

using namespace zentor;

constexpr int kStreamers = 64;
constexpr double kRate = 48000.0;
constexpr int kBlock = 64;
constexpr int kSegments = 16;
constexpr int kFramesPerBeat = 24000;
constexpr double kTempo = 125.0;
constexpr int kBlocksPerStretch = 200;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The hermite read of the streamer's resampling path, without spans or fades.
class PlainHermiteLoop
{
public:
    PlainHermiteLoop(const std::vector<std::unique_ptr<ZxAudioFile>>& files, double step)
        : step(step), outputs(files.size(), std::vector<float>(kBlock)), positions(files.size(), 0.0)
    {
        for (const auto& file : files)
            sources.push_back(file->getChannelData(0));
        frames = double(files.front()->getNumFrames());
    }

    void runBlock()
    {
        for (size_t s = 0; s < sources.size(); ++s)
        {
            const float* source = sources[s];
            float* out = outputs[s].data();
            double x = positions[s];
            for (int k = 0; k < kBlock; ++k)
            {
                const auto i = int64_t(std::floor(x));
                const double t = x - double(i);
                const double a = source[i - 1], b = source[i], c = source[i + 1], d = source[i + 2];
                const double c1 = 0.5 * (c - a);
                const double c2 = a - 2.5 * b + 2.0 * c - 0.5 * d;
                const double c3 = 1.5 * (b - c) + 0.5 * (d - a);
                out[k] = float(((c3 * t + c2) * t + c1) * t + b);
                x += step;
            }
            positions[s] = x >= frames - 4 ? 0.0 : x;
            benchmark::DoNotOptimize(out);
        }
    }

private:
    double step;
    double frames = 0.0;
    std::vector<const float*> sources;
    std::vector<std::vector<float>> outputs;
    std::vector<double> positions;
};

void regionStreamers(benchmark::State& state)
{
    std::vector<std::unique_ptr<ZxAudioFile>> files;
    std::vector<std::unique_ptr<AudioRegionStreamer>> streamers;
    for (int s = 0; s < kStreamers; ++s)
    {
        std::vector<float> samples(size_t(kSegments) * kFramesPerBeat);
        for (size_t k = 0; k < samples.size(); ++k)
            samples[k] = float(0.5 * std::sin(0.001 * double(s + 1) * double(k)));
        files.push_back(
            std::make_unique<ZxAudioFile>("/bench/region", kRate, std::vector<std::vector<float>>{samples}));
        RegionSegments segments;
        for (int g = 0; g < kSegments; ++g)
        {
            RegionSegment& segment = segments[double(g)];
            segment.length = 1.0;
            segment.channelData[0] = files.back()->getChannelData(0);
            segment.sourceFrames = files.back()->getNumFrames();
            segment.sourceStart = double(g) * kFramesPerBeat;
            segment.sourceEnd = double(g + 1) * kFramesPerBeat;
        }
        auto streamer = std::make_unique<AudioRegionStreamer>(kRate);
        streamer->setInterpolation(4);
        streamer->setSegments(segments);
        streamers.push_back(std::move(streamer));
    }
    const double span = kTempo / 60.0 * kBlock / kRate;
    PlainHermiteLoop loop(files, kFramesPerBeat * span / kBlock);
    std::vector<std::vector<float>> outputs(kStreamers, std::vector<float>(kBlock));
    double position = 0.0;

    auto runStreamers = [&]
    {
        for (int b = 0; b < kBlocksPerStretch; ++b)
        {
            for (int s = 0; s < kStreamers; ++s)
            {
                streamers[size_t(s)]->read(outputs[size_t(s)].data(), nullptr, kBlock, span, position);
                benchmark::DoNotOptimize(outputs[size_t(s)].data());
            }
            position = std::fmod(position + span, double(kSegments));
        }
    };
    auto runLoop = [&]
    {
        for (int b = 0; b < kBlocksPerStretch; ++b)
            loop.runBlock();
    };
    auto timed = [](auto&& run)
    {
        const auto start = std::chrono::steady_clock::now();
        run();
        const double samples = double(kBlocksPerStretch) * kBlock * kStreamers;
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
               samples;
    };

    // The order alternates, so that neither side always runs on a warmer cache.
    std::vector<double> streamerTimes, loopTimes;
    bool streamersFirst = true;
    for (auto _ : state)
    {
        if (streamersFirst)
        {
            streamerTimes.push_back(timed(runStreamers));
            loopTimes.push_back(timed(runLoop));
        }
        else
        {
            loopTimes.push_back(timed(runLoop));
            streamerTimes.push_back(timed(runStreamers));
        }
        streamersFirst = !streamersFirst;
    }
    const double streamerMedian = median(streamerTimes), loopMedian = median(loopTimes);
    state.counters["ns_per_sample"] = streamerMedian;
    state.counters["loop_ns_per_sample"] = loopMedian;
    state.counters["ratio_to_loop"] = streamerMedian / loopMedian;
}

BENCHMARK(regionStreamers)->Unit(benchmark::kMillisecond)->Iterations(31)->UseRealTime();

} // namespace
