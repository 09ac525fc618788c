// The spectral family's registry rows, and every type under extreme values.

#include "SpectralRecovery.h"
#include "model/parameters/Parameter.h"
#include "modules/spectral/Spectral.h"
#include "support/BuiltinFamilyCheck.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace zentor::test
{
namespace
{

TEST(Spectral, BoundRowsCreateTheirTypes)
{
    // The count equals the number of names in spectralTypes below. Nothing links the two, so a
    // newly bound row needs this number raised and its name added there, or the extreme-value test
    // will pass it by.
    EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindSpectral), 27u);
    expectBuiltIntoTheProgram(bindSpectral);
}

} // namespace
} // namespace zentor::test

namespace zentor::test
{
namespace
{

// The types that the extreme-value test creates by name; a type missing from this list is simply
// not exercised there.
const char* const spectralTypes[] = {"com.zentor.FFT",
                                     "com.zentor.iFFT",
                                     "com.zentor.FrequencyValueDisplay",
                                     "com.zentor.FrequencyValueDisplay.Terminal",
                                     "com.zentor.MagnitudeValueDisplay",
                                     "com.zentor.MagnitudeValueDisplay.Terminal",
                                     "com.zentor.FrequencyValueExtractor",
                                     "com.zentor.FrequencyValueExtractor.Terminal",
                                     "com.zentor.MagnitudeValueExtractor",
                                     "com.zentor.MagnitudeValueExtractor.Terminal",
                                     "com.zentor.SpectralZorudeze",
                                     "com.zentor.SpectralCrossFader",
                                     "com.zentor.FrequencyBinaryOperator",
                                     "com.zentor.MagBinaryOperator",
                                     "com.zentor.FrequencyBreeder",
                                     "com.zentor.MagnitudeBreeder",
                                     "com.zentor.PitchScaler",
                                     "com.zentor.MagnitudeScaler",
                                     "com.zentor.FrequencyShifter",
                                     "com.zentor.MagnitudeShifter",
                                     "com.zentor.FrequencyStretcher",
                                     "com.zentor.MagnitudeStretcher",
                                     "com.zentor.FrequencyInversion",
                                     "com.zentor.FrequencyLogicGate",
                                     "com.zentor.MagnitudeLogicGate",
                                     "com.zentor.FrequencyGate",
                                     "com.zentor.MagnitudeGate"};

float familyExtreme(uint64_t at)
{
    // Besides NaN, the infinities and huge numbers, 3e9 does not fit a signed 32-bit integer, and
    // -0.5 is an ordinary number that is negative where a magnitude or frequency is expected.
    const float values[] = {std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            1e30f,
                            -1e30f,
                            0.0f,
                            3e9f,
                            -0.5f};
    // The eight values repeat: position 3 and position 11 both give 1e30.
    return values[at % 8];
}

// Every type under values no control offers: inputs of NaN, infinities and
// huge numbers, parameters set as links may set them (no range check).
// Runs clean under the sanitizers and the real-time guard, and afterwards,
// given ordinary inputs and its parameters back, every output is finite.
TEST(Spectral, EveryTypeSurvivesExtremeInputsAndLinkedParameters)
{
    for (const char* type : spectralTypes)
        for (int blockSize : {64, 1024})
        {
            SCOPED_TRACE(std::string(type) + " B " + std::to_string(blockSize));
            ModuleBench bench(44100, blockSize, 512, 4);
            Trunel& module = bench.create(type);
            for (int i = 0; i < module.getChannelCount(ChannelDirectionInput, ChannelKindAudio); ++i)
                bench.setAudioInput(i, ModuleBench::Signal(familyExtreme));
            for (int32_t kind : {ChannelKindMagnitude, ChannelKindFrequency})
                for (int i = 0; i < module.getChannelCount(ChannelDirectionInput, kind); ++i)
                    bench.setSpectralInput(kind, i,
                                           [i](uint64_t block, uint32_t, float* bins, uint32_t count)
                                           {
                                               // Adding block and input number shifts the pattern,
                                               // so a bin meets all eight values within eight
                                               // blocks, and two inputs of a module hold different
                                               // extremes in the same bin.
                                               for (uint32_t k = 0; k < count; ++k)
                                                   bins[k] = familyExtreme(block + k + uint64_t(i));
                                           });
            // This has to come before the loop below overwrites the parameters. The ids are the
            // same 0 and 1 that the loop drives.
            const auto kept = keptParameters(module, {0, 1});
            for (double value : {1e30, -1e30, std::numeric_limits<double>::quiet_NaN(), 3e9, -3.0})
            {
                for (int32_t id = 0; id < 2; ++id)
                    if (Parameter* parameter = module.getParameter(id))
                    {
                        parameter->setValue(value);
                        module.parameterUpdate(id, parameter);
                    }
                // At least 2048 samples for each value, which is four FFT lengths: 33 cycles of 64
                // or 3 cycles of 1024. That way the value also works on frames built entirely
                // while it was set.
                bench.runCycles(2048 / blockSize + 1);
                // The idle call lets the GUI side run as well while the extreme value is still in
                // place.
                bench.guiIdle();
            }
            expectRecoversFromExtremes(bench, module, kept);
        }
}

TEST(Spectral, AnIFFTFedNotANumberStaysFinite)
{
    ModuleBench bench(44100, 256, 512, 2);
    bench.create("com.zentor.iFFT");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    bench.setSpectralInput(ChannelKindMagnitude, 0,
                           [nan](uint64_t block, uint32_t, float* bins, uint32_t count)
                           {
                               std::fill_n(bins, count, 0.0f);
                               // Bin 5 turns to NaN in every second block, so good and bad frames
                               // follow each other and a NaN kept in the module's state would
                               // spoil later, ordinary blocks.
                               bins[5] = block % 2 == 0 ? nan : 0.25f;
                               bins[9] = 0.25f;
                           });
    bench.setSpectralInput(ChannelKindFrequency, 0,
                           [nan](uint64_t block, uint32_t, float* bins, uint32_t count)
                           {
                               // 86.1328125 is the bin width, 44100 / 512, so the partials sit at
                               // their bin centres.
                               for (uint32_t k = 0; k < count; ++k)
                                   bins[k] = k * 86.1328125f;
                               // A period of three against the two of the magnitudes gives blocks
                               // with both NaNs (0, 6), with one of them (2, 3) and with none (1,
                               // 5).
                               bins[9] = block % 3 == 0 ? nan : 9 * 86.1328125f;
                           });
    bench.runCycles(40);
    const std::vector<float>& out = bench.output(0);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_TRUE(std::isfinite(out[i])) << "sample " << i;
    // Bin 9 still carries a real partial, so the output must be audible; a module that answered
    // NaN with silence throughout would pass the loop above but not this. The finite check comes
    // first because a maximum over NaN means little.
    EXPECT_GT(*std::max_element(out.begin(), out.end()), 0.1f);
}

} // namespace
} // namespace zentor::test
