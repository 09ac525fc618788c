// 1000 ADSR envelopes at 48000 Hz with the default times, their gates
// toggling every 4800 frames, pulled block by block as a running instance
// pulls them, against a plain loop of the same state machine over the same
// gate in the same run. Counters: "ns_per_sample" of the modules,
// "plain_ns_per_sample" of the loop and "ratio" (modules / loop, 1.5 at
// most is the target), per envelope sample.

#include "BenchModules.h"
#include "engine_records/DSPInfo.h"
#include "factory/BasicTrunelsFactory.h"
#include "model/module/Trunel.h"
#include "support/NullContext.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

namespace
{

using namespace zentor;

constexpr int kEnvelopes = 1000;
constexpr int kRate = 48000;
// Half a gate period. Attack plus decay take 480 frames and release 480, so the envelope reaches
// sustain or idle well before the next toggle at 4800.
constexpr uint64_t kToggle = 4800;
constexpr double kSeconds = 2.0;

// Frames 0 to 4799 give 1, 4800 to 9599 give 0, and so on. The value is exactly 1.0f because the
// plain loop tests the gate with ==.
float gateAt(uint64_t frame)
{
    return (frame / kToggle) % 2 == 0 ? 1.0f : 0.0f;
}

// The gate every envelope reads.
class GateSource : public Trunel
{
public:
    GateSource() { setChannelCount(ChannelDirectionOutput, ChannelKindAudio, 1); }
    void process() override
    {
        // The block's stamp serves as its first frame number, so the gate follows the pulled
        // stamps and matches the one built from plainFrame.
        const uint64_t first = getCurrentStamp();
        float* out = getSampleOut(0);
        for (uint32_t i = 0; i < getDSPInfo()->blockSize; ++i)
            out[i] = gateAt(first + i);
    }
};

// The envelope of the defaults at 48000 Hz as a plain loop: attack 240,
// decay 240 to 0.75, release 480 samples.
struct PlainAdsr
{
    double value = 0.0;
    int state = 0; // idle, attack, decay, sustain, release
    double target = 0.0;

    // Runs one block and carries value, target and state over, so a stage may span blocks. The
    // gate is tested before the step: the first open frame already outputs 1/240. A gate that
    // opens during release is ignored until the value reaches 0, and the attack starts on the
    // following frame.
    void run(const float* gate, float* out, float* activity, uint32_t frames)
    {
        constexpr double up = 1.0 / 240, down = -(0.25 / 240), fall = -(0.75 / 480), sustain = 0.75;
        double v = value, t = target;
        int s = state;
        for (uint32_t i = 0; i < frames; ++i)
        {
            const bool on = gate[i] == 1.0f;
            if (s == 0 && on)
            {
                s = 1;
                t = 1.0;
            }
            else if (s >= 1 && s <= 3 && !on)
            {
                s = 4;
                t = 0.0;
            }
            // Only idle frames report 0. The frame on which release ends still reports 1, with a
            // value of 0.
            float active = 1.0f;
            switch (s)
            {
            case 1:
                v += up;
                // Adding 1/240 repeatedly is inexact in binary, so the stage ends on a comparison
                // and snaps to exactly 1.0; the rounding error never reaches the decay.
                if (v >= t)
                {
                    v = 1.0;
                    s = 2;
                    t = sustain;
                }
                break;
            case 2:
                v += down;
                if (!(v > t))
                {
                    v = sustain;
                    s = 3;
                }
                break;
            case 4:
                v += fall;
                if (!(v > t))
                {
                    v = 0.0;
                    s = 0;
                }
                break;
            // Sustain needs its own empty case, as the default branch would zero the held value.
            case 3:
                break;
            default:
                v = 0.0;
                active = 0.0f;
            }
            out[i] = float(v);
            activity[i] = active;
        }
        value = v;
        target = t;
        state = s;
    }
};

double secondsSince(std::chrono::steady_clock::time_point begin)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void thousandAdsrEnvelopes(benchmark::State& state)
{
    const int blockSize = int(state.range(0));
    // 96000 frames per iteration: 1500 blocks of 64 or 375 of 256, both without remainder.
    const int blocks = int(kSeconds * kRate / blockSize);
    std::ostringstream quiet;
    // The inner scope ends before the old buffer is restored, so output from the modules'
    // destructors stays off the terminal too.
    std::streambuf* report = std::cout.rdbuf(quiet.rdbuf());
    {
        DSPInfo dsp(kRate, blockSize, 512, 2, 0, false);
        test::NullContext context(&dsp);
        BasicTrunelsFactory factory;
        std::vector<TrunelDescription> descriptions;
        factory.getDescriptions(descriptions);
        GateSource gate;
        gate.init(&context, &dsp);
        std::vector<std::unique_ptr<Trunel>> modules;
        for (int i = 0; i < kEnvelopes; ++i)
        {
            modules.emplace_back(factory.createTrunel(&context, "com.zentor.ADSREnvelope"));
            modules.back()->init(&context, &dsp);
            bench::link(gate, 0, *modules.back(), 0);
        }

        std::vector<PlainAdsr> plain(kEnvelopes);
        const size_t frames = size_t(blockSize);
        std::vector<float> gateBlock(frames), out(frames), activity(frames);
        // Both positions run on across iterations. Each iteration advances them by ten whole gate
        // periods, so it starts at the same gate phase.
        CycleStamp stamp = 0;
        uint64_t plainFrame = 0;
        double modulesTime = 0.0, plainTime = 0.0;
        for (auto _ : state)
        {
            auto begin = std::chrono::steady_clock::now();
            // Every module is pulled for one stamp before the stamp moves on, so stamps only ever
            // increase.
            for (int b = 0; b < blocks; ++b, stamp += CycleStamp(blockSize))
                for (const auto& envelope : modules)
                {
                    float* samples = nullptr;
                    envelope->fetchOutput(envelope->getChannelList(ChannelDirectionOutput)[0], stamp,
                                          &samples, nullptr, nullptr, nullptr);
                    benchmark::DoNotOptimize(samples);
                }
            modulesTime += secondsSince(begin);

            begin = std::chrono::steady_clock::now();
            for (int b = 0; b < blocks; ++b, plainFrame += uint64_t(blockSize))
            {
                // Built inside the timed part, but once per block for all 1000 envelopes, so it
                // adds little to the loop's time.
                for (int i = 0; i < blockSize; ++i)
                    gateBlock[size_t(i)] = gateAt(plainFrame + uint64_t(i));
                for (PlainAdsr& envelope : plain)
                {
                    envelope.run(gateBlock.data(), out.data(), activity.data(), uint32_t(blockSize));
                    benchmark::DoNotOptimize(out.data());
                    benchmark::ClobberMemory();
                }
            }
            plainTime += secondsSince(begin);
        }
        // Starting from a double keeps the product out of integer arithmetic: 3 iterations of
        // 96000 frames and 1000 envelopes make 288 million samples.
        const double samples = double(state.iterations()) * blocks * blockSize * kEnvelopes;
        state.counters["ns_per_sample"] = modulesTime * 1e9 / samples;
        state.counters["plain_ns_per_sample"] = plainTime * 1e9 / samples;
        state.counters["ratio"] = modulesTime / plainTime;
        modules.clear();
    }
    std::cout.rdbuf(report);
}

// The framework's own time covers modules and loop together; only the counters tell them apart.
BENCHMARK(thousandAdsrEnvelopes)
    ->Arg(64)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

} // namespace
