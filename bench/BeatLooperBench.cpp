// The beat looper against a plain interpolating loop in the same run.
//
// sixtyFourBeatLoopers: 64 beat loopers of one 48 kHz stereo pool file (8
// beats in 4/4 at 120 BPM, stretch "None", the 6-point spline, "Trunc-n-Mute")
// following one transport at 125 BPM, at 48000 Hz in blocks of 64 through the
// pull path; every 100 blocks the transport's bar turns from 4/4 to 3/4 or
// back, so that every looper rebuilds its segments. Against a plain loop
// that reads the same spline at the same step for 64 stereo states and
// applies two gains. Counters (medians): "ns_per_sample" (per looper and
// frame), "loop_ns_per_sample" and "ratio_to_loop". Target: a ratio of at
// most 1.5.
//
// beatLooperBlocks: the same loopers for 10,000 blocks, each timed alone.
// Counters: "median_block_us" and "worst_block_us".

#include "BenchModules.h"
#include "FamilyBenchRig.h"
#include "foundation/Singleton.h"
#include "foundation/TimePosition.h"
#include "media/MediaPool.h"
#include "media/ZxAudioFile.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "model/sync/SyncSource.h"
#include "modules/audiofile/AudioFileLooper2.h"
#include "modules/audiofile/SampleInterpolation.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace zentor;

constexpr int kLoopers = 64;
constexpr int kSampleRate = 48000;
constexpr int kBlockSize = 64;
constexpr int kBlocksPerStretch = 200;
constexpr int kBlocksPerBarChange = 100;
constexpr double kTempo = 125.0;
// 8 beats at 120 BPM.
constexpr uint32_t kFileFrames = 4 * 48000;
const char* const kPath = "/bench/beatlooper/loop.wav";

std::vector<std::vector<float>> stereoFile()
{
    std::vector<std::vector<float>> channels(2, std::vector<float>(kFileFrames));
    for (uint32_t k = 0; k < kFileFrames; ++k)
    {
        channels[0][k] = float(0.5 * std::sin(k * 0.0131));
        channels[1][k] = float(0.5 * std::cos(k * 0.0077));
    }
    return channels;
}

// A transport whose bar changes between 4/4 and 3/4 every 100 blocks.
class BarChangingTransport : public SyncSource
{
public:
    BarChangingTransport()
    {
        setName("BarChangingTransport");
        position.playing = 1;
        position.tempo = kTempo;
        position.timeSigNumerator = 4;
        position.timeSigDenominator = 4;
    }
    const std::string& getUID() const override { return uid; }

    // Before block `block`: the record of that block, handed to the loopers.
    void advance(uint64_t block)
    {
        if (block % kBlocksPerBarChange == 0)
        {
            position.timeSigNumerator = position.timeSigNumerator == 4 ? 3 : 4;
            position.changed = 1;
        }
        else
            position.changed = 0;
        position.ppqPos = double(block) * kBlockSize / kSampleRate * kTempo / 60.0;
        const double bar = position.timeSigNumerator * 4.0 / position.timeSigDenominator;
        position.barStartPos = std::floor(position.ppqPos / bar) * bar;
        connectListeners();
    }

private:
    std::string uid = "UID_BarChangingTransport";
};

// The 6-point spline at the loopers' step over 64 stereo states, with the
// master and file gains.
class PlainSplineLoop
{
public:
    PlainSplineLoop(const ZxAudioFile& file, double step)
        : left(file.getChannelData(0)), right(file.getChannelData(1)), step(step), states(kLoopers)
    {
        for (State& state : states)
            for (std::vector<float>& out : state.out)
                out.assign(kBlockSize, 0.0f);
    }

    void runBlock()
    {
        const double end = double(kFileFrames) - 8.0;
        for (State& state : states)
        {
            double x = state.position;
            for (int n = 0; n < kBlockSize; ++n, x += step)
            {
                state.out[0][size_t(n)] = master * interpolateSpline6(left, x) * fileGain;
                state.out[1][size_t(n)] = master * interpolateSpline6(right, x) * fileGain;
            }
            state.position = x >= end ? 0.0 : x;
            for (std::vector<float>& out : state.out)
                benchmark::DoNotOptimize(out.data());
        }
    }

private:
    struct State
    {
        std::vector<float> out[2];
        double position = 0.0;
    };
    const float* left;
    const float* right;
    double step;
    float master = 0.9f;
    float fileGain = 0.8f;
    std::vector<State> states;
};

void setValue(Trunel& module, int32_t id, double value)
{
    Parameter* parameter = module.getParameter(id);
    module.setParameterDouble(parameter, value);
    module.fireParameterUpdate(parameter, true);
}

struct LooperRig
{
    LooperRig()
    {
        Singleton<MediaPool>::instance().addAudioFile(
            std::make_unique<ZxAudioFile>(kPath, double(kSampleRate), stereoFile()));
        const std::string name = Singleton<MediaPool>::instance().getName(kPath);
        for (int m = 0; m < kLoopers; ++m)
        {
            std::unique_ptr<Trunel> looper(
                rig.factory.createTrunel(&rig.context, "com.zentor.AudioFileLooper2"));
            looper->init(&rig.context, &rig.dsp);
            looper->start();
            Parameter* file = looper->getParameter(AudioFileLooper2::ParameterAudioFile);
            looper->setParameterText(file, name);
            looper->fireParameterUpdate(file, true);
            setValue(*looper, AudioFileLooper2::ParameterNumberOfBeats, 8.0);
            setValue(*looper, AudioFileLooper2::ParameterStretchType, 0.0);
            setValue(*looper, AudioFileLooper2::ParameterInterpolation, InterpolationSpline6);
            setValue(*looper, AudioFileLooper2::ParameterMeterAdaptation, 1.0);
            setValue(*looper, AudioFileLooper2::ParameterMasterAmplitude, 0.9);
            setValue(*looper, AudioFileLooper2::ParameterFileAmplitude, 0.8);
            looper->setSource(&transport);
            transport.addListener(looper.get());
            loopers.push_back(std::move(looper));
        }
    }
    ~LooperRig()
    {
        loopers.clear();
        Singleton<MediaPool>::instance().unload(kPath);
    }

    // One block of every looper.
    void runBlock()
    {
        transport.advance(block++);
        bench::pullBlocks(loopers, 1, kBlockSize, stamp);
    }

    bench::FamilyRig<> rig{kSampleRate, kBlockSize};
    BarChangingTransport transport;
    std::vector<std::unique_ptr<Trunel>> loopers;
    uint64_t block = 0;
    CycleStamp stamp = 0;
};

void sixtyFourBeatLoopers(benchmark::State& state)
{
    LooperRig loopers;
    // 8 beats over the file's frames, at the transport's tempo.
    const double step = kTempo / 60.0 / kSampleRate * (double(kFileFrames) - 1.0) / 8.0;
    PlainSplineLoop loop(*Singleton<MediaPool>::instance().getAudioFile(kPath), step);
    bench::StretchTimes times;
    for (auto _ : state)
        times.measure(
            [&]
            {
                for (int b = 0; b < kBlocksPerStretch; ++b)
                    loopers.runBlock();
            },
            [&]
            {
                for (int b = 0; b < kBlocksPerStretch; ++b)
                    loop.runBlock();
            });
    times.report(state, double(kBlocksPerStretch) * kLoopers * kBlockSize);
}

BENCHMARK(sixtyFourBeatLoopers)->Unit(benchmark::kMillisecond)->Iterations(41)->UseRealTime();

void beatLooperBlocks(benchmark::State& state)
{
    LooperRig loopers;
    std::vector<double> blocks;
    for (auto _ : state)
    {
        blocks.clear();
        blocks.reserve(10000);
        for (int b = 0; b < 10000; ++b)
        {
            const auto begin = std::chrono::steady_clock::now();
            loopers.runBlock();
            blocks.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        }
    }
    std::sort(blocks.begin(), blocks.end());
    state.counters["median_block_us"] = blocks[blocks.size() / 2] * 1e6;
    state.counters["worst_block_us"] = blocks.back() * 1e6;
}

BENCHMARK(beatLooperBlocks)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
