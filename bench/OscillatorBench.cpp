// 1000 sine oscillators rendering 10 seconds of audio at 48000 Hz in blocks
// of 256 frames, offline: every block pulls each oscillator once, its
// frequency and amplitude inputs fed by one source. The counter
// "realtime_factor" is seconds of audio per second of processing.

#include "engine/DSPInfo.h"
#include "factory/BasicTrunelsFactory.h"
#include "model/Parameter.h"
#include "model/Trunel.h"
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

// Output 0 a frequency, output 1 an amplitude, the same every block.
class ControlSource : public Trunel
{
public:
    ControlSource() { setChannelCount(ChannelDirectionOutput, ChannelKindAudio, 2); }
    void process() override
    {
        std::fill_n(getSampleOut(0), getDSPInfo()->blockSize, 440.0f);
        std::fill_n(getSampleOut(1), getDSPInfo()->blockSize, 0.001f);
    }
};

void link(Trunel& source, int32_t output, Trunel& destination, int32_t input)
{
    source.channelConnectionOperation(ChannelDirectionOutput, output, 0);
    destination.channelConnectionOperation(ChannelDirectionInput, input, 0);
    destination.addInputLink(
        &source, TrunelLink{source.getUID(), uint32_t(output), destination.getUID(), uint32_t(input)});
}

void thousandSineOscillators(benchmark::State& state)
{
    constexpr int oscillators = 1000;
    constexpr int sampleRate = 48000;
    constexpr int blockSize = 256;
    constexpr double seconds = 10.0;
    const int blocks = int(seconds * sampleRate / blockSize);

    std::ostringstream quiet;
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
            modules.emplace_back(factory.createTrunel(&context, "com.zentor.Oscillator"));
            Trunel& osc = *modules.back();
            osc.init(&context, &dsp);
            // "Wave Type" 0 is the sine; set it as an editor would.
            Parameter* wave = osc.getParameter(0);
            osc.setParameterDouble(wave, 0.0);
            osc.fireParameterUpdate(wave, true);
            link(controls, 0, osc, 0);
            link(controls, 1, osc, 1);
        }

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
                    benchmark::DoNotOptimize(samples);
                }
            processing += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        }
        state.counters["realtime_factor"] = seconds * double(state.iterations()) / processing;
        for (auto& osc : modules)
            osc.reset();
    }
    std::cout.rdbuf(report);
}

BENCHMARK(thousandSineOscillators)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

} // namespace
