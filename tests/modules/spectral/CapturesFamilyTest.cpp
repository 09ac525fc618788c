// The captures' registry rows, and every type under extreme values.

#include "model/Parameter.h"
#include "modules/spectral/SpectralCaptures.h"
#include "support/BuiltinFamilyCheck.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace zentor::test
{
namespace
{

TEST(SpectralCaptures, BoundRowsCreateTheirTypes)
{
    EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindSpectralCaptures), 11u);
    expectBuiltIntoTheProgram(bindSpectralCaptures);
}

float extreme(uint64_t at)
{
    const float values[] = {std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            1e30f,
                            -1e30f,
                            0.0f,
                            3e9f,
                            1.0f};
    return values[at % 8];
}

// Every type under inputs of NaN, infinities and huge numbers and
// parameters set as links may set them (no range check), with one and
// several frames a block: clean under the sanitizers and the real-time
// guard.
TEST(SpectralCaptures, EveryTypeSurvivesExtremeInputsAndLinkedParameters)
{
    const char* const types[] = {
        "com.zentor.SpectralFreeze",    "com.zentor.SpectralFileLooper",    "com.zentor.FrequencyBuffer",
        "com.zentor.MagnitudeBuffer",   "com.zentor.FrequencyVariable",     "com.zentor.MagnitudeVariable",
        "com.zentor.SpectralInverter",  "com.zentor.SpectralResynthesizer", "com.zentor.SpectralSustain",
        "com.zentor.SpectralToFreqAmp", "com.zentor.SpectralToMidi"};
    for (const char* type : types)
        for (int blockSize : {64, 1024})
        {
            SCOPED_TRACE(std::string(type) + " B " + std::to_string(blockSize));
            ModuleBench bench(44100, blockSize, 512, 4);
            Trunel& module = bench.create(type);
            for (int i = 0; i < module.getChannelCount(ChannelDirectionInput, ChannelKindAudio); ++i)
                bench.setAudioInput(i, ModuleBench::Signal(extreme));
            for (int32_t kind : {ChannelKindMagnitude, ChannelKindFrequency})
                for (int i = 0; i < module.getChannelCount(ChannelDirectionInput, kind); ++i)
                    bench.setSpectralInput(kind, i,
                                           [i](uint64_t block, uint32_t, float* bins, uint32_t count)
                                           {
                                               for (uint32_t k = 0; k < count; ++k)
                                                   bins[k] = extreme(block + k + uint64_t(i));
                                           });
            for (double value : {1e30, -1e30, std::numeric_limits<double>::quiet_NaN(), 3e9, -3.0, 1.0})
            {
                // The file name and the save are left alone: they write files.
                for (int32_t id = 0; id < 2; ++id)
                    if (Parameter* parameter = module.getParameter(id))
                    {
                        parameter->setValue(value);
                        module.parameterUpdate(id, parameter);
                    }
                bench.runCycles(2048 / blockSize + 1);
                bench.guiIdle();
                bench.idle();
            }
        }
}

} // namespace
} // namespace zentor::test
