// The signal shapers (clip, wave folder, sanitizer) and the random source:
// their registry rows and declarations, tables of values on the block and
// the value path, and the random source's hold, noise and line against the
// seeded shared generator.

#include "engine_records/DSPInfo.h"
#include "foundation/Random.h"
#include "model/parameters/Parameter.h"
#include "modules/triggers/Clip.h"
#include "modules/triggers/Sanitizer.h"
#include "modules/triggers/Triggers.h"
#include "modules/triggers/TrunelRandom.h"
#include "modules/triggers/WaveFolder.h"
#include "support/BuiltinFamilyCheck.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace zentor::test
{
namespace
{

TEST(TriggerModules, BoundRowsCreateTheirTypes)
{
    // The helper returns the number of rows it went through, so this count has to change whenever
    // a trigger module is added or removed.
    EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindTriggerModules), 23u);
    expectBuiltIntoTheProgram(bindTriggerModules);
}

// Names come in channel order, so comparing the result checks the order of the inputs as well as
// their names.
std::vector<std::string> inputNames(const Trunel& module)
{
    std::vector<std::string> names;
    for (const ChannelEntry& entry : module.getChannelList(ChannelDirectionInput))
        names.push_back(entry.name);
    return names;
}

TEST(TriggerModules, ShapersAndRandomDeclareTheirPortsParametersAndFlags)
{
    // The upper limit in the random source's first input name is the sample rate of the bench,
    // 48000 in this loop. The 44100 bench further down shows that it follows the rate.
    struct
    {
        const char* type;
        const char* name;
        std::vector<std::string> inputs;
        bool randomize;
        bool presets;
        int32_t editor;
    } cases[] = {
        {"com.zentor.Clip", "Clip", {"Sample Input Channel 1"}, false, true, EditorKindContainer},
        {"com.zentor.WaveFolder",
         "WaveFolder",
         {"Sample Input", "Folding Threshold Minimum", "Folding Threshold Maximum"},
         false,
         true,
         EditorKindContainer},
        {"com.zentor.Sanitizer", "Sanitizer", {"Sample Input Channel 1"}, false, false, EditorKindNone},
        {"com.zentor.Random",
         "Random",
         {"Frequency Input (Hz) [0, 48000]", "Amplitude Input [0, 1]"},
         true,
         true,
         EditorKindContainer},
    };
    for (const auto& c : cases)
    {
        ModuleBench bench(48000, 64);
        Trunel& module = bench.create(c.type);
        EXPECT_EQ(module.getTypeName(), c.name);
        EXPECT_EQ(inputNames(module), c.inputs) << c.type;
        ASSERT_EQ(module.getChannelList(ChannelDirectionOutput).size(), 1u);
        EXPECT_EQ(module.getChannelList(ChannelDirectionOutput)[0].name, "Sample Output Channel 1");
        EXPECT_TRUE(module.hasFlags(TrunelFlags::OneSampleBlock)) << c.type;
        EXPECT_EQ(module.hasFlags(TrunelFlags::RandomizeMutate), c.randomize) << c.type;
        EXPECT_EQ(module.hasFlags(TrunelFlags::Presets), c.presets) << c.type;
        EXPECT_EQ(module.getGUIType(), c.editor) << c.type;
    }

    // The shape cases that set no parameter for the clip depend on the default bounds checked
    // here, -1 and 1.
    ModuleBench bench(44100, 64);
    Trunel& clip = bench.create("com.zentor.Clip");
    const std::pair<int32_t, const char*> bounds[] = {{Clip::ParameterLowerBound, "Lower Bound"},
                                                      {Clip::ParameterHigherBound, "Higher Bound"}};
    // Both bounds share one set of limits, so either can be set beyond the other; the crossed case
    // below does just that.
    for (const auto& [id, name] : bounds)
    {
        Parameter* bound = clip.getParameter(id);
        ASSERT_NE(bound, nullptr);
        EXPECT_EQ(bound->getName(), name);
        EXPECT_EQ(bound->getGuiType(), GuiType::Textbox);
        EXPECT_EQ(bound->getMax(), 3.4028234663852886e38);
        EXPECT_EQ(bound->getMin(), -3.4028234663852886e38);
        double value = 0.0;
        bound->getValue(value);
        EXPECT_EQ(value, id == Clip::ParameterLowerBound ? -1.0 : 1.0);
    }
    ModuleBench other(44100, 64);
    Trunel& random = other.create("com.zentor.Random");
    EXPECT_EQ(inputNames(random)[0], "Frequency Input (Hz) [0, 44100]");
    ASSERT_NE(random.getParameter(TrunelRandom::ParameterInterpolate), nullptr);
    EXPECT_EQ(random.getParameter(TrunelRandom::ParameterInterpolate)->getName(),
              "Interpolate between values");
}

const float quietNan = std::numeric_limits<float>::quiet_NaN();
const float infinity = std::numeric_limits<float>::infinity();

// One row drives two renderings of the same input, by block and by value. Each has its own
// expected list because the wave folder gives different results on the two paths.
struct ShapeCase
{
    const char* label;
    const char* type;
    // Parameter id and value, set before the inputs; an empty list keeps the defaults.
    std::vector<std::pair<int32_t, double>> parameters;
    // Per input, the samples played from frame 0.
    std::vector<std::vector<float>> inputs;
    // The length of this list decides how many frames both paths render, so the other list must
    // have the same length or the size check fails.
    std::vector<float> block;
    std::vector<float> values;
};

// GoogleTest prints a parameter through this operator, so a failure shows the label of the row.
std::ostream& operator<<(std::ostream& out, const ShapeCase& c)
{
    return out << c.label;
}

class Shapes : public ::testing::TestWithParam<ShapeCase>
{
protected:
    // Every call builds its own bench, so nothing left over from the block path can reach the
    // value path.
    static std::vector<float> render(const ShapeCase& c, bool values)
    {
        // With four samples per block the eight sanitizer samples span two blocks, while the three
        // samples of the crossed clip end inside one.
        ModuleBench bench(48000, 4);
        bench.create(c.type);
        for (const auto& [id, value] : c.parameters)
            bench.setParameter(id, value);
        // The position in the list is the input number. Inputs without a list are left unset, as
        // both thresholds are in the row for zero thresholds.
        for (size_t input = 0; input < c.inputs.size(); ++input)
            bench.setAudioSamples(int(input), c.inputs[input]);
        const size_t frames = c.block.size();
        if (values)
            bench.runValues(frames);
        else
            bench.runFrames(frames);
        // Taken as a copy because it is cut to the compared frames, which need not fill the last
        // block.
        std::vector<float> out = bench.output(0);
        out.resize(frames);
        return out;
    }
};

// Bit-exact, so that -0 against +0 and NaN count.
void expectSameBits(const std::vector<float>& actual, const std::vector<float>& expected, const char* path)
{
    // A failed assertion leaves only this helper, so the test still goes on to check the other
    // path.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
    {
        // NaN never compares equal, so it is tested on its own. The sign bit is compared as well
        // because -0 == +0 holds, and the sanitizer has to turn -0 into +0.
        if (std::isnan(expected[i]))
            EXPECT_TRUE(std::isnan(actual[i])) << path << " sample " << i;
        else
            EXPECT_TRUE(actual[i] == expected[i] && std::signbit(actual[i]) == std::signbit(expected[i]))
                << path << " sample " << i << ": " << actual[i] << ", expected " << expected[i];
    }
}

TEST_P(Shapes, GiveTheirValuesOnTheBlockAndTheValuePath)
{
    const ShapeCase& c = GetParam();
    expectSameBits(render(c, false), c.block, "block");
    expectSameBits(render(c, true), c.values, "values");
}

// With crossed clip bounds 0.5 becomes 1: it lies below the lower bound and is not tested against
// the higher one afterwards, as a maximum followed by a minimum would do. The folder mirrors once
// at the threshold passed: 1.5 gives 2 - 1.5 = 0.5, and 100 gives 2 - 100 = -98, which only the
// block path limits to -1. At thresholds of 0.5, 0.75 folds to 0.25, and the block path rescales
// it to 0.25 / 0.5 = 0.5. The sanitizer zeroes 1e-40, which is below the smallest normal float,
// but keeps 1e-30.
INSTANTIATE_TEST_SUITE_P(
    Cases, Shapes,
    ::testing::Values(ShapeCase{"clip -1 1",
                                "com.zentor.Clip",
                                {},
                                {{-2, -0.5f, 3, quietNan}},
                                {-1, -0.5f, 1, -1},
                                {-1, -0.5f, 1, -1}},
                      ShapeCase{"clip with the bounds crossed",
                                "com.zentor.Clip",
                                {{Clip::ParameterLowerBound, 1.0}, {Clip::ParameterHigherBound, -1.0}},
                                {{2, 1, 0.5f}},
                                {-1, -1, 1},
                                {-1, -1, 1}},
                      ShapeCase{"fold -1 1 rescaled",
                                "com.zentor.WaveFolder",
                                {},
                                {{1.5f, -1.25f, 100, 0.5f}, {-1, -1, -1, -1}, {1, 1, 1, 1}},
                                {0.5f, -0.75f, -1, 0.5f},
                                {0.5f, -0.75f, -98, 0.5f}},
                      ShapeCase{"fold -0.5 0.5 rescaled",
                                "com.zentor.WaveFolder",
                                {},
                                {{0.75f, -0.75f}, {-0.5f, -0.5f}, {0.5f, 0.5f}},
                                {0.5f, -0.5f},
                                {0.25f, -0.25f}},
                      ShapeCase{"fold -0.5 0.5 as folded",
                                "com.zentor.WaveFolder",
                                {{WaveFolder::ParameterRescale, 0.0}},
                                {{0.75f, -0.75f}, {-0.5f, -0.5f}, {0.5f, 0.5f}},
                                {0.25f, -0.25f},
                                {0.25f, -0.25f}},
                      ShapeCase{
                          "fold at zero thresholds", "com.zentor.WaveFolder", {}, {{0.3f}}, {0}, {-0.3f}},
                      ShapeCase{"sanitize",
                                "com.zentor.Sanitizer",
                                {},
                                {{1e-40f, infinity, -infinity, quietNan, -0.0f, -3.5f, 1e-30f, 3e38f}},
                                {0, 0, 0, 0, 0, -3.5f, 1e-30f, 3e38f},
                                {0, 0, 0, 0, 0, -3.5f, 1e-30f, 3e38f}}));

// Runs of equal samples, in order.
std::vector<size_t> runLengths(const std::vector<float>& samples)
{
    // For example 0, 0, 5 gives 2, 1. The first sample always opens a run, so back() is never
    // called on an empty vector. Two equal draws in a row would merge into one run, which makes
    // the expected lengths depend on the seed.
    std::vector<size_t> runs;
    for (size_t i = 0; i < samples.size(); ++i)
        if (i == 0 || samples[i] != samples[i - 1])
            runs.push_back(1);
        else
            ++runs.back();
    return runs;
}

TEST(TrunelRandom, HoldsEachValueForTheSampleRateOverTheFrequencyOnBothPaths)
{
    for (bool values : {false, true})
    {
        ModuleBench bench(48000, 64);
        bench.create("com.zentor.Random");
        // Seeded after the module exists and right before the run, so the first draw of the run is
        // the first of the sequence.
        ModuleBench::seedRandom(11);
        bench.setAudioInput(TrunelRandom::InputFrequency, 1000.0f);
        bench.setAudioInput(TrunelRandom::InputAmplitude, 0.5f);
        // 48000 / 1000 gives holds of 48 samples, and six of them make 288 frames. Blocks of 64 do
        // not line up with that, so holds have to carry across block borders.
        if (values)
            bench.runValues(48 * 6);
        else
            bench.runFrames(48 * 6);
        const std::vector<float>& out = bench.output(0);
        // The first 48 samples hold the start value 0, then each draw.
        EXPECT_EQ(out[0], 0.0f);
        // Cut to exactly six holds; samples beyond them would lengthen the last run or add
        // another.
        EXPECT_EQ(runLengths(std::vector<float>(out.begin(), out.begin() + 48 * 6)),
                  (std::vector<size_t>(6, 48)))
            << (values ? "values" : "block");
        // The same seed replays the sequence the module drew from. Each call advances the shared
        // generator, so the two checks have to stay in the order of the output.
        ModuleBench::seedRandom(11);
        EXPECT_EQ(out[48], randomFloatSigned() * 0.5f);
        EXPECT_EQ(out[96], randomFloatSigned() * 0.5f);
    }
}

TEST(TrunelRandom, NoFrequencyOrOneAtTheSampleRateGivesWhiteNoiseTimesTheAmplitude)
{
    // A period of one sample or less, a zero and a NaN all end in one fresh draw per sample. The
    // negative rate shows that the sign does not matter here.
    for (float frequency : {0.0f, 48000.0f, -48000.0f, 96000.0f, quietNan})
    {
        ModuleBench bench(48000, 64);
        bench.create("com.zentor.Random");
        bench.setAudioInput(TrunelRandom::InputFrequency, frequency);
        // The amplitude changes with every sample, so a module that read it once per block would
        // fail.
        bench.setAudioInput(TrunelRandom::InputAmplitude,
                            [](uint64_t frame) { return 0.01f * float(frame); });
        ModuleBench::seedRandom(5);
        bench.run(2);
        ModuleBench::seedRandom(5);
        const std::vector<float>& out = bench.output(0);
        ASSERT_EQ(out.size(), 128u);
        // The loop consumes one draw per sample, so it must start at 0 and skip none. Sample 0 has
        // amplitude 0, yet its draw still counts; without it all later ones would be off by one.
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], randomFloatSigned() * (0.01f * float(i)))
                << "frequency " << frequency << " sample " << i;
    }
}

TEST(TrunelRandom, InterpolationMovesAlongAStraightLineTowardsEachNewValue)
{
    ModuleBench bench(48000, 64);
    bench.create("com.zentor.Random");
    bench.setParameter(TrunelRandom::ParameterInterpolate, 1.0);
    ModuleBench::seedRandom(3);
    bench.setAudioInput(TrunelRandom::InputFrequency, 4000.0f);
    bench.setAudioInput(TrunelRandom::InputAmplitude, 1.0f);
    // 48000 / 4000 gives a period of 12 samples, so this covers four periods.
    bench.runFrames(12 * 4);
    ModuleBench::seedRandom(3);
    // Drawn in separate statements to keep their order: the first is the target from sample 12 on,
    // the second from sample 24 on.
    const float first = randomFloatSigned();
    const float second = randomFloatSigned();
    const std::vector<float>& out = bench.output(0);
    // P = 12: the first draw comes at sample 12 with a count of 13.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(out[size_t(i)], 0.0f) << i;
    // The line rises from the held 0 towards the first draw, divided by the count of 13 and not by
    // the period of 12.
    const float slope = first / 13.0f;
    // k = 1 is sample 12 and k = 12 is sample 23, so the line ends at 12/13 of the first draw and
    // does not reach it within the period.
    for (int k = 1; k <= 12; ++k)
        EXPECT_EQ(out[size_t(11 + k)], float(k) * slope) << "sample " << 11 + k;
    // The next line starts from the first draw itself, not from the 12/13 last played, and is
    // already one step along at sample 24. The product is written out so that the float operations
    // match for an exact comparison.
    EXPECT_EQ(out[24], 1.0f * ((second - first) / 13.0f) + first);
}

TEST(TrunelRandom, ATinyFrequencyHoldsTheLongestCountAndAStopDrawsAfresh)
{
    ModuleBench bench(48000, 64);
    // The cast gives access to the sample count; a module of another type would throw here.
    auto& random = dynamic_cast<TrunelRandom&>(bench.create("com.zentor.Random"));
    bench.setAudioInput(TrunelRandom::InputFrequency, 1e-30f);
    bench.setAudioInput(TrunelRandom::InputAmplitude, 1.0f);
    bench.run(2);
    // 48000 / 1e-30 is far beyond 32 bits, so the count has to stop at the largest unsigned value
    // instead of overflowing in the conversion.
    EXPECT_EQ(random.getSamplesPerValue(), 4294967295u);
    // The stop clears the count to 0, and after the restart the new frequency is in force within
    // the first block: 48000 / 1000 gives 48.
    bench.stop();
    EXPECT_EQ(random.getSamplesPerValue(), 0u);
    bench.start();
    // A negative frequency on the block path acts as its absolute value.
    bench.setAudioInput(TrunelRandom::InputFrequency, -1000.0f);
    bench.run(1);
    EXPECT_EQ(random.getSamplesPerValue(), 48u);
}

} // namespace
} // namespace zentor::test
