#pragma once
// Small modules and helpers the engine benchmarks build their patches from.

#include "engine_records/DSPInfo.h"
#include "factory/BasicTrunelsFactory.h"
#include "foundation/LookupTables.h"
#include "model/module/Trunel.h"
#include "model/module/TrunelLink.h"
#include "model/parameters/Parameter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace zentor::bench
{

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

// One audio input (the pull sums its cables) copied to one audio output.
class CopyModule : public Trunel
{
public:
    CopyModule()
    {
        setChannelCount(ChannelDirectionInput, ChannelKindAudio, 1);
        setChannelCount(ChannelDirectionOutput, ChannelKindAudio, 1);
    }
    void process() override { std::copy_n(getSampleIn(0), getDSPInfo()->blockSize, getSampleOut(0)); }
};

// A cable from an output to an input, as the patch reader makes it.
inline void link(Trunel& source, int32_t output, Trunel& destination, int32_t input)
{
    source.channelConnectionOperation(ChannelDirectionOutput, output, 0);
    destination.channelConnectionOperation(ChannelDirectionInput, input, 0);
    destination.addInputLink(
        &source, TrunelLink{source.getUID(), uint32_t(output), destination.getUID(), uint32_t(input)});
}

// A sine oscillator from the factory, its frequency and amplitude fed by
// controls; "Wave Type" 0 is the sine, set as an editor would.
inline std::unique_ptr<Trunel> makeSine(BasicTrunelsFactory& factory, TrunelContext* context, DSPInfo* dsp,
                                        Trunel& controls)
{
    std::unique_ptr<Trunel> osc(factory.createTrunel(context, "com.zentor.Oscillator"));
    osc->init(context, dsp);
    Parameter* wave = osc->getParameter(0);
    osc->setParameterDouble(wave, 0.0);
    osc->fireParameterUpdate(wave, true);
    link(controls, 0, *osc, 0);
    link(controls, 1, *osc, 1);
    return osc;
}

// The oscillator's table path written out on flat arrays.
inline double referencePhase(double p)
{
    constexpr double length = interpolationTableLength;
    if (p >= 0.0 && p < length)
        return p;
    if (p >= length && p < 2.0 * length)
        return p - length;
    return std::fmod(std::fabs(p), length);
}

// The table-lookup sines of `phases`, one block each, summed in cable order
// into `sum` as a module's summed input is.
inline void referenceSines(const WaveTablePoint* table, double step, float nyquist, const float* frequency,
                           const float* amplitude, std::vector<double>& phases, float* voice, float* sum,
                           uint32_t frames)
{
    const size_t count = phases.size();
    for (size_t v = 0; v < count; ++v)
    {
        double p = phases[v];
        for (uint32_t i = 0; i < frames; ++i)
        {
            if (frequency[i] > nyquist)
            {
                voice[i] = 0.0f;
                continue;
            }
            p = referencePhase(p + frequency[i] * step);
            const int j = static_cast<int>(p);
            voice[i] = static_cast<float>(table[j].value + (p - j) * table[j].delta) * amplitude[i];
        }
        phases[v] = p;
        // The first cable's block, then each next one added.
        if (v == 0)
            std::copy_n(voice, frames, sum);
        else
            for (uint32_t i = 0; i < frames; ++i)
                sum[i] += voice[i];
    }
}

// Pulls output 0 of every module for `blocks` blocks, as a device would
// without DSP workers (the only thread that pulls); the stamp moves on by
// the blocks.
inline void pullBlocks(const std::vector<std::unique_ptr<Trunel>>& modules, int blocks, int blockSize,
                       CycleStamp& stamp)
{
    for (int block = 0; block < blocks; ++block, stamp += CycleStamp(blockSize))
    {
        Trunel::setOnlyPullerFor(stamp);
        for (const auto& module : modules)
        {
            float* samples = nullptr;
            module->fetchOutput(module->getChannelList(ChannelDirectionOutput)[0], stamp, &samples, nullptr,
                                nullptr, nullptr);
            benchmark::DoNotOptimize(samples);
        }
    }
}

// The middle of the values (the upper middle of an even count): a stall of
// the shared machine moves it little.
// Whether two blocks agree to within `tolerance` at every frame (the
// oscillator may compute its table reads instead of reading the table, equal
// to within 1e-6 of amplitude).
inline bool sameWithin(const float* a, const float* b, size_t frames, double tolerance)
{
    for (size_t i = 0; i < frames; ++i)
        if (!(std::fabs(double(a[i]) - double(b[i])) <= tolerance))
            return false;
    return true;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The engine's and the plain loop's time of one stretch each, taken one after
// the other in every iteration; the counters are medians, so that a stall of
// the shared machine moves neither.
class StretchTimes
{
public:
    template <typename Engine, typename Plain> void measure(Engine&& engine, Plain&& plain)
    {
        const double engineTime = secondsOf(engine);
        const double plainTime = secondsOf(plain);
        engineTimes.push_back(engineTime);
        plainTimes.push_back(plainTime);
        ratios.push_back(engineTime / plainTime);
    }

    // The last stretch's times, in seconds.
    double lastEngine() const { return engineTimes.back(); }
    double lastPlain() const { return plainTimes.back(); }

    // "ns_per_sample", "loop_ns_per_sample" and "ratio_to_loop".
    void report(benchmark::State& state, double samplesPerStretch) const
    {
        state.counters["ns_per_sample"] = median(engineTimes) * 1e9 / samplesPerStretch;
        state.counters["loop_ns_per_sample"] = median(plainTimes) * 1e9 / samplesPerStretch;
        state.counters["ratio_to_loop"] = median(ratios);
    }

private:
    template <typename Work> static double secondsOf(Work& work)
    {
        const auto begin = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    std::vector<double> engineTimes, plainTimes, ratios;
};

// Times, stretch by stretch, the modules' pull of `blocks` blocks against the
// plain loop's `runBlock` as often, and reports the medians per sample.
template <typename Loop>
void timeAgainstLoop(benchmark::State& state, const std::vector<std::unique_ptr<Trunel>>& modules, Loop& loop,
                     int blocks, int blockSize)
{
    CycleStamp stamp = 0;
    StretchTimes times;
    for (auto _ : state)
        times.measure([&] { pullBlocks(modules, blocks, blockSize, stamp); },
                      [&]
                      {
                          for (int block = 0; block < blocks; ++block)
                              loop.runBlock();
                      });
    times.report(state, double(blocks) * double(modules.size()) * blockSize);
}

} // namespace zentor::bench
