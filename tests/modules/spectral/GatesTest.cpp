// The logic gates' truth table (NaN included) and port names, and the band
// gates' bounds: the frequency gate's move across the bins of the next
// block, the magnitude gate's block of delay, and the frequency bounds'
// range at the settings' half sample rate.

#include "modules/spectral/Gates.h"
#include "model/parameters/Parameter.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

using Bins = std::vector<float>;
// Half of the FFT size of 512 the gate tests run with, so one output frame has this many values.
// lastFrame cuts by it and fits no other FFT size.
constexpr uint32_t kGateBins = 256;
// NaN is unequal even to itself, so it appears only in inputs. The expected outputs are ordinary
// numbers, which ASSERT_EQ can compare.
const float nan = std::numeric_limits<float>::quiet_NaN();

// The (L, R) pairs of the truth table; bin k holds pair k mod 10.
const float pairs[10][2] = {{1, 2}, {2, 1},   {3, 3},   {0, 0},     {3, 0},
                            {0, 3}, {nan, 1}, {1, nan}, {nan, nan}, {nan, 0}};
// Per code, whether the condition holds for each pair.
const char* const truthTable[12] = {
    "TFFFFTFFFF", // Less than
    "TFTTFTFFFF", // Less than or equal
    "FTFFTFTTTT", // Greater than
    "FTTTTFTTTT", // Greater than or equal
    "FFTTFFTTTT", // Equal
    "TTFFTTFFFF", // Different
    "TTTFFFFFFF", // And
    "TTTFTTTTFF", // Or
    "TTFFTTFFFF", // XOR
    "FFFTTTTTTT", // NAND
    "FFFTFFFFTT", // NOR
    "FFTTFFTTTT", // XNOR
};

// The block number and offset are ignored, so an input repeats the same values in each block, and
// a change in the output comes from the gate alone.
void feed(ModuleBench& bench, int32_t kind, int index, std::function<float(uint32_t)> bin)
{
    // The inner lambda holds its own copy of bin, because the parameter is gone once feed returns
    // while the bench asks for the values later, in runCycles.
    bench.setSpectralInput(kind, index,
                           [bin](uint64_t, uint32_t, float* out, uint32_t count)
                           {
                               for (uint32_t k = 0; k < count; ++k)
                                   out[k] = bin(k);
                           });
}

// The bench's output grows with the cycles run, so the newest frame is its tail. At least one
// whole frame must have been collected, or the start iterator would lie before the vector's
// beginning.
Bins lastFrame(const ModuleBench& bench, int32_t kind)
{
    const std::vector<float>& all = bench.spectralOutput(kind, 0);
    return Bins(all.end() - kGateBins, all.end());
}

std::vector<std::string> inputNames(const Trunel& module)
{
    std::vector<std::string> names;
    for (const ChannelEntry& entry : module.getChannelList(ChannelDirectionInput))
        names.push_back(entry.name);
    return names;
}

// With code 0, bin 11 holds pair 1, (2, 1): 2 < 1 is false, so the outputs must be 200 + 11 = 211
// and 0.5 + 11 = 11.5. One comparison thus steers both the frequency and the magnitude of a bin,
// whichever kind is compared.
TEST(LogicGate, TheTwelveConditionsPickWholeBinsFromTheTrueOrFalsePair)
{
    for (bool frequencyGate : {true, false})
        for (int code = 0; code < 12; ++code)
        {
            SCOPED_TRACE(std::string(frequencyGate ? "frequency" : "magnitude") + " gate, code " +
                         std::to_string(code));
            // A fresh bench for each of the 24 combinations keeps one condition's inputs and
            // output out of the next.
            ModuleBench bench(44100, 256, 512, 2);
            bench.create(frequencyGate ? "com.zentor.FrequencyLogicGate" : "com.zentor.MagnitudeLogicGate");
            // The code is also the row of truthTable, so the table's order must stay that of the
            // parameter's values.
            bench.setParameter(0, code);
            const int32_t arguments = frequencyGate ? ChannelKindFrequency : ChannelKindMagnitude;
            const int own = 2; // the argument kind's true and false values follow its two arguments
            feed(bench, arguments, 0, [](uint32_t k) { return pairs[k % 10][0]; });
            feed(bench, arguments, 1, [](uint32_t k) { return pairs[k % 10][1]; });
            // Within a bin the true and false values differ by 100, and they rise with k, so the
            // result shows which input it came from and that the bin did not shift.
            feed(bench, ChannelKindFrequency, frequencyGate ? own : 0, [](uint32_t k) { return 100.0f + k; });
            feed(bench, ChannelKindFrequency, frequencyGate ? own + 1 : 1,
                 [](uint32_t k) { return 200.0f + k; });
            // The kind that is not compared has no arguments, so its true and false values start
            // at input 0 instead of 2. The fractions 0.25 and 0.5 stay exact up to bin 255.
            feed(bench, ChannelKindMagnitude, frequencyGate ? 0 : own, [](uint32_t k) { return 0.25f + k; });
            feed(bench, ChannelKindMagnitude, frequencyGate ? 1 : own + 1,
                 [](uint32_t k) { return 0.5f + k; });
            bench.runCycles(1);
            const Bins frequency = lastFrame(bench, ChannelKindFrequency);
            const Bins magnitude = lastFrame(bench, ChannelKindMagnitude);
            for (uint32_t k = 0; k < kGateBins; ++k)
            {
                const bool holds = truthTable[code][k % 10] == 'T';
                ASSERT_EQ(frequency[k], (holds ? 100.0f : 200.0f) + k) << "bin " << k;
                ASSERT_EQ(magnitude[k], (holds ? 0.25f : 0.5f) + k) << "bin " << k;
            }
        }
}

TEST(LogicGate, UnconnectedInputsReadZeros)
{
    ModuleBench bench(44100, 256, 512, 2);
    Trunel& gate = bench.create("com.zentor.FrequencyLogicGate");
    // The list runs through the frequency inputs first and then the magnitude inputs, so this
    // gate's arguments come at the front.
    EXPECT_EQ(inputNames(gate),
              (std::vector<std::string>{"Left-Side Argument Input", "Right-Side Argument Input",
                                        "Value for True Input", "Value for False Input",
                                        "Value for True Input", "Value for False Input"}));
    // "Greater than" with no right argument: bins above 0 Hz take the true
    // pair, 0 Hz the false pair, which is not connected.
    bench.setParameter(0, SpectralLogicGate::GreaterThan);
    // Even bins compare 0 > 0, which is false, and odd bins 50 > 0, which is true. Both outcomes
    // thus occur in one frame.
    feed(bench, ChannelKindFrequency, 0, [](uint32_t k) { return k % 2 == 0 ? 0.0f : 50.0f; });
    feed(bench, ChannelKindFrequency, 2, [](uint32_t) { return 7.0f; });
    feed(bench, ChannelKindMagnitude, 0, [](uint32_t) { return 0.75f; });
    bench.runCycles(1);
    const Bins frequency = lastFrame(bench, ChannelKindFrequency);
    const Bins magnitude = lastFrame(bench, ChannelKindMagnitude);
    for (uint32_t k = 0; k < kGateBins; ++k)
    {
        ASSERT_EQ(frequency[k], k % 2 == 0 ? 0.0f : 7.0f) << k;
        ASSERT_EQ(magnitude[k], k % 2 == 0 ? 0.0f : 0.75f) << k;
    }
    ModuleBench other(44100, 256, 512, 2);
    Trunel& magnitudeGate = other.create("com.zentor.MagnitudeLogicGate");
    // Here the two frequency values come first and the arguments only in third place, since the
    // magnitude inputs follow the frequency inputs.
    EXPECT_EQ(inputNames(magnitudeGate),
              (std::vector<std::string>{"Value for True Input", "Value for False Input",
                                        "Left-Side Argument Input", "Right-Side Argument Input",
                                        "Value for True Input", "Value for False Input"}));
    EXPECT_EQ(magnitudeGate.getChannelList(ChannelDirectionOutput)[0].name, "Result Output");
}

TEST(FrequencyGate, ANewBoundMovesAcrossTheBinsOfTheNextBlock)
{
    ModuleBench bench(44100, 256, 512, 2);
    bench.create("com.zentor.FrequencyGate");
    // Even bins sit on the moving bound 1000 + k x 1000 / 256, odd bins half
    // a hertz above it.
    auto onBound = [](uint32_t k) { return 1000.0f + k * 3.90625f + (k % 2 == 0 ? 0.0f : 0.5f); };
    feed(bench, ChannelKindFrequency, 0, onBound);
    bench.setParameter(SpectralGate::ParameterBound2, 1000.0);
    // The first cycle carries the bound from its starting value to 1000, and the second runs with
    // the bound at rest.
    bench.runCycles(2);
    Bins out = lastFrame(bench, ChannelKindFrequency);
    // A value equal to the bound passes, so the range includes its ends.
    EXPECT_EQ(out[0], 1000.0f);
    for (uint32_t k = 1; k < kGateBins; ++k)
        ASSERT_EQ(out[k], 0.0f) << "above 1000 Hz: bin " << k;

    bench.setParameter(SpectralGate::ParameterBound2, 2000.0);
    // After a single cycle the bound is still on its way. At bin 2 it is 1007.8125, equal to the
    // input, which passes; at bin 3 it is 1011.71875, and the input of 1012.21875 is blocked.
    bench.runCycles(1);
    out = lastFrame(bench, ChannelKindFrequency);
    for (uint32_t k = 0; k < kGateBins; ++k)
        ASSERT_EQ(out[k], k % 2 == 0 ? onBound(k) : 0.0f) << "moving bound: bin " << k;
    // The bound now rests at 2000. The highest input, bin 255 with 1996.59375, lies below it, so
    // the odd bins pass as well.
    bench.runCycles(1);
    out = lastFrame(bench, ChannelKindFrequency);
    for (uint32_t k = 0; k < kGateBins; ++k)
        ASSERT_EQ(out[k], onBound(k)) << "2000 Hz: bin " << k;

    // The bounds in either order pass the same bins; NaN never passes.
    feed(bench, ChannelKindFrequency, 0, [](uint32_t k) { return k == 3 ? nan : 990.0f + k * 10.0f; });
    // The first bound is now above the second. Inputs rise by 10 Hz from 990, so bin 1 (1000) and
    // bin 201 (3000) sit exactly on the ends and pass, while bins 0 and 202 are blocked.
    bench.setParameter(SpectralGate::ParameterBound1, 3000.0);
    bench.setParameter(SpectralGate::ParameterBound2, 1000.0);
    // Two cycles again, so that the frame read is one with both bounds at rest.
    bench.runCycles(2);
    out = lastFrame(bench, ChannelKindFrequency);
    for (uint32_t k = 0; k < kGateBins; ++k)
    {
        const float in = 990.0f + k * 10.0f;
        ASSERT_EQ(out[k], k != 3 && in >= 1000.0f && in <= 3000.0f ? in : 0.0f) << k;
    }
}

TEST(MagnitudeGate, AppliesTheBoundsOneBlockLate)
{
    ModuleBench bench(44100, 256, 512, 2);
    bench.create("com.zentor.MagnitudeGate");
    feed(bench, ChannelKindMagnitude, 0, [](uint32_t k) { return k == 0 ? 0.0f : k == 1 ? 0.25f : 0.75f; });
    // The first block still has the bounds 0 and 0: only exact zeros pass.
    bench.runCycles(1);
    Bins out = lastFrame(bench, ChannelKindMagnitude);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);
    bench.runCycles(1);
    out = lastFrame(bench, ChannelKindMagnitude);
    EXPECT_EQ(out[1], 0.25f);
    EXPECT_EQ(out[2], 0.75f);

    // The lower bound rises above bin 1's 0.25 but stays below the 0.75 of the later bins, so only
    // bin 1 can change.
    bench.setParameter(SpectralGate::ParameterBound1, 0.5);
    bench.runCycles(1);
    EXPECT_EQ(lastFrame(bench, ChannelKindMagnitude)[1], 0.25f) << "the block after the change";
    // The second block after the change is the first one judged by 0.5, and bin 1 drops out.
    bench.runCycles(1);
    out = lastFrame(bench, ChannelKindMagnitude);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], 0.75f);
}

TEST(FrequencyGate, TheBoundsReachHalfTheSampleRate)
{
    ModuleBench bench(48000, 256, 512, 2);
    Trunel& gate = bench.create("com.zentor.FrequencyGate");
    // The same two parameter pointers are read before and after the settings change, so the module
    // must adjust its parameters in place.
    Parameter* first = gate.getParameter(SpectralGate::ParameterBound1);
    Parameter* second = gate.getParameter(SpectralGate::ParameterBound2);
    EXPECT_EQ(first->getMax(), 24000.0);
    EXPECT_EQ(second->getMax(), 24000.0);
    EXPECT_EQ(second->getUserMax(), 24000.0);
    EXPECT_EQ(second->getDefaultText(), "24000.000000");
    double value = 0.0;
    second->getValue(value);
    EXPECT_EQ(value, 24000.0);
    EXPECT_EQ(second->getUnit(), "Hz");

    // Maximum and default text follow the new rate, 96000 / 2 = 48000, but the current value does
    // not, even though it stood at the old maximum.
    bench.changeSettings(96000, 256, 512, 2, false);
    EXPECT_EQ(second->getMax(), 48000.0);
    EXPECT_EQ(second->getDefaultText(), "48000.000000");
    second->getValue(value);
    EXPECT_EQ(value, 24000.0) << "the value stays";
}

} // namespace
} // namespace zentor::test
