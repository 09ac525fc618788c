/*
 * Puts a module back to its earlier parameters after a test with extreme values and counts the
 * output values that are not finite. A test calls keptParameters before it touches the parameters,
 * drives the module, and then hands the list to expectRecoversFromExtremes with the same bench and
 * module. The second function replaces the inputs, lets the module settle and judges only what
 * follows.
 */
#pragma once
// What the spectral extreme-value tests check once the extremes are gone:
// the module, given back its parameters and ordinary inputs (a sine, and
// steady frames of bin-centre partials), runs on with every output finite.

#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace zentor::test
{

// The values of the parameters a test is about to drive, to put back.
inline std::vector<std::pair<int32_t, double>> keptParameters(Trunel& module, const std::vector<int32_t>& ids)
{
    std::vector<std::pair<int32_t, double>> kept;
    // Ids the module does not have are left out, so a caller may ask for more than exist and the
    // restoring loop needs no null check.
    for (int32_t id : ids)
        if (Parameter* parameter = module.getParameter(id))
        {
            double value = 0.0;
            parameter->getValue(value);
            kept.emplace_back(id, value);
        }
    return kept;
}

inline void expectRecoversFromExtremes(ModuleBench& bench, Trunel& module,
                                       const std::vector<std::pair<int32_t, double>>& kept)
{
    for (const auto& [id, value] : kept)
    {
        Parameter* parameter = module.getParameter(id);
        parameter->setValue(value);
        // Reported the same way the extremes were set, so the module takes the old value over.
        module.parameterUpdate(id, parameter);
    }
    for (int i = 0; i < module.getChannelCount(ChannelDirectionInput, ChannelKindAudio); ++i)
        bench.setAudioInput(i,
                            ModuleBench::Signal([](uint64_t frame)
                                                { return float(0.25 * std::sin(double(frame) * 0.0627)); }));
    const double binWidth = bench.dsp().sampleRate / double(bench.dsp().fftSize);
    for (int32_t kind : {ChannelKindMagnitude, ChannelKindFrequency})
        for (int i = 0; i < module.getChannelCount(ChannelDirectionInput, kind); ++i)
            bench.setSpectralInput(kind, i,
                                   [kind, binWidth](uint64_t, uint32_t, float* bins, uint32_t count)
                                   {
                                       for (uint32_t k = 0; k < count; ++k)
                                           bins[k] =
                                               kind == ChannelKindMagnitude ? 0.01f : float(k * binWidth);
                                   });
    bench.runCycles(64);
    // The first 64 cycles are thrown away, because windows and overlapping tails may still hold
    // extremes. At a block of 64 they are 4096 samples, eight lengths of a 512-point FFT; the 16
    // cycles after them are the ones judged.
    bench.clearOutputs();
    bench.runCycles(16);
    size_t bad = 0, seen = 0;
    auto count = [&bad, &seen](const std::vector<float>& values)
    {
        for (float v : values)
        {
            ++seen;
            // Counted instead of asserted one by one, so a broken module gives a single message
            // with the total.
            bad += std::isfinite(v) ? 0 : 1;
        }
    };
    for (int i = 0; i < module.getChannelCount(ChannelDirectionOutput, ChannelKindAudio); ++i)
        count(bench.output(i));
    for (int32_t kind : {ChannelKindMagnitude, ChannelKindFrequency})
        for (int i = 0; i < module.getChannelCount(ChannelDirectionOutput, kind); ++i)
            count(bench.spectralOutput(kind, i));
    EXPECT_EQ(bad, 0u) << "of " << seen << " output values after the extremes";
    EXPECT_TRUE(bench.realtimeGuard().counts().clean()) << bench.realtimeGuard().describe();
}

} // namespace zentor::test
