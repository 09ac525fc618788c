// 1000 sine oscillators rendering 10 seconds of audio at 48000 Hz in blocks
// of 256 frames, offline: every block pulls each oscillator once, its
// frequency and amplitude inputs fed by one source. The counter
// "realtime_factor" is seconds of audio per second of processing.

#include "BenchModules.h"
#include "engine_records/DSPInfo.h"
#include "factory/BasicTrunelsFactory.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "support/NullContext.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

namespace
{

using namespace zentor;
using bench::ControlSource;
using bench::makeSine;

void thousandSineOscillators(benchmark::State& state)
{
    constexpr int oscillators = 1000;
    constexpr int sampleRate = 48000;
    constexpr int blockSize = 256;
    constexpr double seconds = 10.0;
    // The division comes out whole: 10.0 * 48000 / 256 = 1875 blocks, so the cast to int drops
    // nothing.
    const int blocks = int(seconds * sampleRate / blockSize);

    std::ostringstream quiet;
    // From here to the restore at the end, std::cout writes into quiet; the inner scope closes
    // before that, so output from the destructors is caught too.
    std::streambuf* report = std::cout.rdbuf(quiet.rdbuf());
    {
        DSPInfo dsp(sampleRate, blockSize, 512, 2, 0, false);
        test::NullContext context(&dsp);
        BasicTrunelsFactory factory;
        std::vector<TrunelDescription> descriptions;
        factory.getDescriptions(descriptions);

        ControlSource controls;
        controls.init(&context, &dsp);
        std::vector<std::unique_ptr<Trunel>> modules;
        for (int i = 0; i < oscillators; ++i)
        {
            modules.push_back(makeSine(factory, &context, &dsp, controls));
        }

        // Declared outside the benchmark loop so that no block repeats a stamp: a pass advances it
        // by 1875 * 256 = 480000, and the next pass carries on from there.
        CycleStamp stamp = 0;
        double processing = 0.0;
        for (auto _ : state)
        {
            const auto begin = std::chrono::steady_clock::now();
            for (int b = 0; b < blocks; ++b, stamp += blockSize)
                for (const auto& osc : modules)
                {
                    float* samples = nullptr;
                    osc->fetchOutput(osc->getChannelList(ChannelDirectionOutput)[0], stamp, &samples, nullptr,
                                     nullptr, nullptr);
                    // Keeps the compiler from treating the fetched pointer as unused.
                    benchmark::DoNotOptimize(samples);
                }
            processing += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        }
        // processing sums all the passes, so the audio length is multiplied by their number: 3
        // passes taking 1.5 s together give 10 * 3 / 1.5 = 20.
        state.counters["realtime_factor"] = seconds * double(state.iterations()) / processing;
        for (auto& osc : modules)
            osc.reset();
    }
    // Must run before quiet is destroyed, or std::cout would keep a dangling buffer pointer.
    std::cout.rdbuf(report);
}

BENCHMARK(thousandSineOscillators)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

} // namespace
