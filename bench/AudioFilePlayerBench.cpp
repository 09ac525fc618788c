// The audio file player against a plain loop of the same interpolation in
// the same run.
//
// sixtyFourPlayers: 64 choice players of one 48 kHz stereo pool file with
// the 6-point spline, fed a position ramp (one frame a frame, a fraction
// apart from whole frames), at 48000 Hz in blocks of 64 through the pull
// path, against a plain loop that clamps the same positions and reads the
// same spline for 64 states with output blocks of their own. Counters
// (medians): "ns_per_sample" (per player, channel and frame),
// "loop_ns_per_sample" and "ratio_to_loop".
//
// playersWhilePoolChanges: the same 64 players for 10,000 blocks while
// another thread loads and unloads other files of the pool, each block timed
// alone, then 10,000 more beside a thread that only spins, for the cost of a
// busy thread on the machine alone. Counters: "median_block_us",
// "worst_block_us", "worst_block_us_beside_spinning_thread" and
// "worst_to_median".

#include "BenchModules.h"
#include "FamilyBenchRig.h"
#include "engine_records/DSPInfo.h"
#include "factory/BasicTrunelsFactory.h"
#include "foundation/Singleton.h"
#include "media/MediaPool.h"
#include "media/ZxAudioFile.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "modules/audiofile/SampleInterpolation.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace zentor;

constexpr int kPlayers = 64;
constexpr int kSampleRate = 48000;
constexpr int kBlockSize = 64;
constexpr int kBlocksPerStretch = 100;
constexpr uint32_t kFileFrames = 10 * 48000;
constexpr float kFraction = 0.37f;
constexpr float kAmplitude = 0.8f;
const char* const kPath = "/bench/players/stereo.wav";

std::vector<std::vector<float>> stereoFile()
{
    std::vector<std::vector<float>> channels(2, std::vector<float>(kFileFrames));
    for (uint32_t k = 0; k < kFileFrames; ++k)
    {
        channels[0][k] = float(std::sin(k * 0.0131));
        channels[1][k] = float(std::cos(k * 0.0077));
    }
    return channels;
}

// Trigger (once), gate, position ramp and amplitude of the players.
class PlayerControls : public Trunel
{
public:
    PlayerControls() { setChannelCount(ChannelDirectionOutput, ChannelKindAudio, 4); }
    void process() override
    {
        const uint32_t frames = getDSPInfo()->blockSize;
        for (uint32_t n = 0; n < frames; ++n, ++frame)
        {
            getSampleOut(0)[n] = frame == 0 ? 1.0f : 0.0f;
            getSampleOut(1)[n] = 1.0f;
            getSampleOut(2)[n] = float(frame % (kFileFrames - 1)) + kFraction;
            getSampleOut(3)[n] = kAmplitude;
        }
    }

private:
    uint64_t frame = 0;
};

// The players' clamp and spline over 64 states.
class PlainPlayerLoop
{
public:
    explicit PlainPlayerLoop(const ZxAudioFile& file)
        : left(file.getChannelData(0)), right(file.getChannelData(1)), frames(float(file.getNumFrames())),
          position(kBlockSize), states(kPlayers)
    {
        for (State& state : states)
            for (std::vector<float>& out : state.out)
                out.assign(kBlockSize, 0.0f);
    }

    void runBlock()
    {
        for (int n = 0; n < kBlockSize; ++n, ++frame)
            position[size_t(n)] = float(frame % (kFileFrames - 1)) + kFraction;
        const double last = double(frames) - 1.0;
        for (State& state : states)
        {
            for (int n = 0; n < kBlockSize; ++n)
            {
                double p = position[size_t(n)];
                if (!(p >= 0.0))
                    p = 0.0;
                if (p >= double(frames))
                    p = last;
                state.out[0][size_t(n)] = interpolateSpline6(left, p) * kAmplitude;
                state.out[1][size_t(n)] = interpolateSpline6(right, p) * kAmplitude;
            }
            std::fill(state.out[2].begin(), state.out[2].end(), frames);
            std::fill(state.out[3].begin(), state.out[3].end(), float(kSampleRate));
            for (std::vector<float>& out : state.out)
                benchmark::DoNotOptimize(out.data());
        }
    }

private:
    struct State
    {
        std::vector<float> out[4];
    };
    const float* left;
    const float* right;
    float frames;
    uint64_t frame = 0;
    std::vector<float> position;
    std::vector<State> states;
};

struct PlayerRig
{
    PlayerRig()
    {
        Singleton<MediaPool>::instance().addAudioFile(
            std::make_unique<ZxAudioFile>(kPath, double(kSampleRate), stereoFile()));
        controls.init(&rig.context, &rig.dsp);
        const std::string name = Singleton<MediaPool>::instance().getName(kPath);
        for (int m = 0; m < kPlayers; ++m)
        {
            std::unique_ptr<Trunel> player(
                rig.factory.createTrunel(&rig.context, "com.zentor.BasicAudioFilePlayer"));
            player->init(&rig.context, &rig.dsp);
            player->start();
            Parameter* file = player->getParameter(0);
            player->setParameterText(file, name);
            player->fireParameterUpdate(file, true);
            for (int32_t input = 0; input < 4; ++input)
                bench::link(controls, input, *player, input);
            players.push_back(std::move(player));
        }
    }
    ~PlayerRig()
    {
        players.clear();
        Singleton<MediaPool>::instance().unload(kPath);
    }

    bench::FamilyRig<> rig{kSampleRate, kBlockSize};
    PlayerControls controls;
    std::vector<std::unique_ptr<Trunel>> players;
};

void sixtyFourPlayers(benchmark::State& state)
{
    PlayerRig players;
    PlainPlayerLoop loop(*Singleton<MediaPool>::instance().getAudioFile(kPath));
    bench::timeAgainstLoop(state, players.players, loop, kBlocksPerStretch, kBlockSize);
    // Per channel: two audio outputs a player.
    state.counters["ns_per_sample"] = state.counters["ns_per_sample"] / 2.0;
    state.counters["loop_ns_per_sample"] = state.counters["loop_ns_per_sample"] / 2.0;
}

BENCHMARK(sixtyFourPlayers)->Unit(benchmark::kMillisecond)->Iterations(41)->UseRealTime();

// Each of 10,000 blocks of the players timed alone while `other` runs on a
// thread of its own, sorted.
template <typename Other> std::vector<double> blockTimes(PlayerRig& players, CycleStamp& stamp, Other other)
{
    std::atomic<bool> running{true};
    std::thread beside(
        [&]()
        {
            for (int n = 0; running.load(); ++n)
                other(n);
        });
    std::vector<double> blocks;
    blocks.reserve(10000);
    for (int b = 0; b < 10000; ++b)
    {
        const auto begin = std::chrono::steady_clock::now();
        bench::pullBlocks(players.players, 1, kBlockSize, stamp);
        blocks.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
    running = false;
    beside.join();
    std::sort(blocks.begin(), blocks.end());
    return blocks;
}

void playersWhilePoolChanges(benchmark::State& state)
{
    PlayerRig players;
    CycleStamp stamp = 0;
    MediaPool& pool = Singleton<MediaPool>::instance();
    const auto churn = [&](int n)
    {
        const std::string path = "/bench/players/churn" + std::to_string(n % 4) + ".wav";
        pool.addAudioFile(std::make_unique<ZxAudioFile>(
            path, 44100.0, std::vector<std::vector<float>>(2, std::vector<float>(4096, 0.5f))));
        pool.unload(path);
    };
    // The same load on the processor without the pool: what the machine alone costs.
    const auto spin = [](int)
    {
        volatile double sum = 0.0;
        for (int k = 0; k < 100000; ++k)
            sum = sum + k;
    };
    std::vector<double> changing, spinning;
    for (auto _ : state)
    {
        changing = blockTimes(players, stamp, churn);
        spinning = blockTimes(players, stamp, spin);
    }
    state.counters["median_block_us"] = changing[changing.size() / 2] * 1e6;
    state.counters["worst_block_us"] = changing.back() * 1e6;
    state.counters["worst_block_us_beside_spinning_thread"] = spinning.back() * 1e6;
    state.counters["worst_to_median"] = changing.back() / changing[changing.size() / 2];
}

BENCHMARK(playersWhilePoolChanges)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
