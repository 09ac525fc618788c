// The snapper, the crossfader, the binary operators and the breeders: bin
// values from a table of cases, the operator change at the frame boundary
// and the rename it asks for.

#include "foundation/LookupTables.h"
#include "model/parameters/Parameter.h"
#include "modules/spectral/BinaryOperators.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

using Bins = std::vector<float>;

// Feeds every frame of spectral input (kind, index) with the same bins,
// repeated to the bin count.
void feed(ModuleBench& bench, int32_t kind, int index, Bins bins)
{
    // The callback keeps its own copy of the bins, since it runs in runCycles, after this function
    // has returned.
    bench.setSpectralInput(kind, index,
                           [bins](uint64_t, uint32_t, float* out, uint32_t count)
                           {
                               // The list repeats: {3, -7} fills the frame with 3, -7, 3, -7 and
                               // so on. An empty list would divide by zero here, so callers skip
                               // feed for an input that should stay unconnected.
                               for (uint32_t k = 0; k < count; ++k)
                                   out[k] = bins[k % bins.size()];
                           });
}

// The first n bins of the last frame of an output.
Bins lastBins(const ModuleBench& bench, int32_t kind, size_t n)
{
    const std::vector<float>& all = bench.spectralOutput(kind, 0);
    // Needs at least one recorded frame and n no larger than the bin count. With two frames of 256
    // bins recorded, the last starts at 256.
    const size_t start = all.size() - bench.module().getDSPInfo()->bins;
    return Bins(all.begin() + std::ptrdiff_t(start), all.begin() + std::ptrdiff_t(start + n));
}

// Compares bytes where == would mislead: a NaN equals itself here, and -0.0 differs from 0.0.
bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(Snapper, FrequenciesSnapToNotesMagnitudesPassBitForBit)
{
    ModuleBench bench(44100, 256, 512, 2);
    Trunel& snapper = bench.create("com.zentor.SpectralZorudeze");
    EXPECT_EQ(snapper.getTypeName(), "Spectral Snapizer");
    EXPECT_EQ(snapper.getGUIType(), EditorKindNone);
    EXPECT_FALSE(snapper.hasFlags(TrunelFlags::Presets));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Half a semitone is a factor of about 1.0293, so 1.03 lies just beyond it and the value must
    // pass unchanged.
    const float top = noteFrequency(127) * 1.03f; // above note 127 by more than half a semitone
    // 453.1 and 452.8 sit on either side of the point where the nearest note changes from 440 to
    // 466.16. Zero, negative and NaN frequencies have no note and stay as they are. The two last
    // values are close to notes 0 and 127, the ends of the range that still snap.
    const Bins in = {446.0f, 453.1f, 452.8f, 0.0f, -20.0f, nan, top, 8.2f, 12543.85f};
    const Bins out = {440.0f,           466.16376f,        440.0f, 0.0f, -20.0f, nan, top,
                      noteFrequency(0), noteFrequency(127)};
    // Values that arithmetic could alter: a NaN, a negative zero, and 1e-38, which is subnormal in
    // a float and would become 0 under flush-to-zero.
    const Bins magnitudes = {0.1f, nan, -0.0f, 1e-38f, 3.0f, 0.5f, 1.0f, 0.25f, 0.125f};
    feed(bench, ChannelKindFrequency, 0, in);
    feed(bench, ChannelKindMagnitude, 0, magnitudes);
    bench.runCycles(1);
    const Bins frequencies = lastBins(bench, ChannelKindFrequency, in.size());
    const Bins passed = lastBins(bench, ChannelKindMagnitude, in.size());
    for (size_t k = 0; k < in.size(); ++k)
    {
        EXPECT_TRUE(sameBits(frequencies[k], out[k])) << "bin " << k << ": " << frequencies[k];
        EXPECT_TRUE(sameBits(passed[k], magnitudes[k])) << "bin " << k;
    }
}

TEST(CrossFader, HalfWayScalesMagnitudesByEqualPowerAndAveragesFrequencies)
{
    // At 0.5 each side gets the gain 0.7071, so the magnitude is 0.7071 * 1 + 0.7071 * 0.5 =
    // 1.0607, while the frequency weights are linear: 0.5 * 440 + 0.5 * 880 = 660. An unconnected
    // side B counts as zeros, which leaves 0.7071 and 220. At the ends one side passes alone.
    struct Case
    {
        double fader;
        bool sideB;
        float magnitude;
        float frequency;
    };
    // Side A: magnitude 1, 440 Hz; side B: magnitude 0.5, 880 Hz.
    const Case cases[] = {{0.5, true, 0.70710677f * 1.5f, 660.0f},
                          {0.5, false, 0.70710677f, 220.0f},
                          {0.0, true, 1.0f, 440.0f},
                          {1.0, true, 0.5f, 880.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("fader " + std::to_string(c.fader) + (c.sideB ? "" : ", side B unconnected"));
        ModuleBench bench(44100, 256, 512, 2);
        bench.create("com.zentor.SpectralCrossFader");
        bench.setParameter(0, c.fader);
        feed(bench, ChannelKindMagnitude, 0, {1.0f});
        feed(bench, ChannelKindFrequency, 0, {440.0f});
        if (c.sideB)
        {
            feed(bench, ChannelKindMagnitude, 1, {0.5f});
            feed(bench, ChannelKindFrequency, 1, {880.0f});
        }
        bench.runCycles(1);
        EXPECT_NEAR(lastBins(bench, ChannelKindMagnitude, 1)[0], c.magnitude, 1e-6);
        EXPECT_NEAR(lastBins(bench, ChannelKindFrequency, 1)[0], c.frequency, 1e-3);
    }
}

TEST(BinaryOperator, TheOperatorsOnATableOfBins)
{
    struct Case
    {
        const char* type;
        // The position in the operator list: 0 is +, 1 is -, 2 is *, 3 is /, 4 is Min, 5 is Max.
        double code;
        Bins a;
        Bins b; // empty: the second input unconnected
        Bins out;
    };
    // The quotient for a divisor of 6e-10, about 5e9, computed in float so that the exact
    // comparison below holds.
    const float big = 3.0f / 6e-10f;
    // Division gives 1 when the divisor is as small as 5e-10 in size, and divides from 6e-10 on,
    // with either sign. An unconnected second input acts as zeros: division gives 1 again, and
    // minus returns the first input.
    const Case cases[] = {
        {"com.zentor.MagBinaryOperator",
         3,
         {3, 3, 3, 3, 3, 3},
         {0, 5e-10f, -5e-10f, 6e-10f, 2, -6e-10f},
         {1, 1, 1, big, 1.5f, -big}},
        {"com.zentor.FrequencyBinaryOperator", 3, {3, -7}, {}, {1, 1}},
        {"com.zentor.FrequencyBinaryOperator", 1, {3, -7.5f}, {}, {3, -7.5f}},
        {"com.zentor.MagBinaryOperator", 0, {3, -7.5f}, {1, 0.5f}, {4, -7}},
        {"com.zentor.MagBinaryOperator", 2, {3, -7.5f}, {2, 0.5f}, {6, -3.75f}},
        {"com.zentor.FrequencyBinaryOperator", 4, {3, -7.5f, 2}, {1, 0.5f, 2}, {1, -7.5f, 2}},
        {"com.zentor.FrequencyBinaryOperator", 5, {3, -7.5f, 2}, {1, 0.5f, 2}, {3, 0.5f, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + " code " + std::to_string(int(c.code)));
        ModuleBench bench(44100, 256, 512, 2);
        Trunel& module = bench.create(c.type);
        // Set before init would be; here through the initial read.
        module.getParameter(0)->setValue(c.code);
        // Makes the module take the value as its starting operator. A change made later waits for
        // a frame boundary, which would come after the single block this test runs.
        module.parameterUpdate(BuiltinParameter::ChannelsCreated, nullptr);
        const int32_t kind = std::string(c.type).find("Frequency") != std::string::npos
                                 ? ChannelKindFrequency
                                 : ChannelKindMagnitude;
        feed(bench, kind, 0, c.a);
        if (!c.b.empty())
            feed(bench, kind, 1, c.b);
        bench.runCycles(1);
        // The count comes from the expected values, so the repeats of the list further up the
        // frame are not looked at.
        const Bins got = lastBins(bench, kind, c.out.size());
        for (size_t k = 0; k < c.out.size(); ++k)
            EXPECT_EQ(got[k], c.out[k]) << "bin " << k;
    }
}

TEST(BinaryOperator, MaxRenamesAtOnceAndTakesOverAtTheFrameBoundary)
{
    // B 64, N 512, O 2: a frame boundary after every fourth block.
    ModuleBench bench(44100, 64, 512, 2);
    SpectralBinaryOperator& module =
        static_cast<SpectralBinaryOperator&>(bench.create("com.zentor.MagBinaryOperator"));
    EXPECT_EQ(module.getName(), "Binary Operator");
    EXPECT_EQ(module.getParameter(0)->getChoices(),
              (std::vector<std::string>{"+", "-", "*", "/", "Min", "Max"}));
    // One registration; through it the module learns of the frame boundaries at which a new
    // operator takes over.
    EXPECT_EQ(bench.context().fftSyncListeners.size(), 1u);
    // Inputs 3 and 1 give each operator used here its own result: + is 4, Max is 3, - is 2.
    feed(bench, ChannelKindMagnitude, 0, {3.0f});
    feed(bench, ChannelKindMagnitude, 1, {1.0f});
    // Drops the requests left from creation, so the next take holds those of the change alone.
    bench.context().takeRenames();

    bench.setParameter(0, SpectralBinaryOperator::Max);
    // No block has run yet: the name follows the choice at once, the sound later.
    EXPECT_EQ(bench.context().takeRenames(), std::vector<std::string>{"Max"});
    std::vector<float> outputs;
    for (int block = 0; block < 6; ++block)
    {
        bench.runCycles(1);
        outputs.push_back(lastBins(bench, ChannelKindMagnitude, 1)[0]);
    }
    // The change is made before block 1, yet blocks 1 to 4 still add. The boundary after the
    // fourth puts Max in place for the fifth.
    EXPECT_EQ(outputs, (std::vector<float>{4, 4, 4, 4, 3, 3}));

    // From another thread the same request is posted; "-" waits for the
    // boundary after the eighth block.
    std::thread([&] { bench.setParameter(0, SpectralBinaryOperator::Minus); }).join();
    EXPECT_EQ(bench.context().takeRenames(), std::vector<std::string>{"-"});
    outputs.clear();
    for (int block = 0; block < 3; ++block)
    {
        bench.runCycles(1);
        outputs.push_back(lastBins(bench, ChannelKindMagnitude, 1)[0]);
    }
    // These are blocks 7 to 9: Max holds through the eighth, then 3 - 1 = 2.
    EXPECT_EQ(outputs, (std::vector<float>{3, 3, 2}));

    // A code beyond the list asks for the current name and writes nothing.
    bench.setParameter(0, 9);
    EXPECT_EQ(bench.context().takeRenames(), std::vector<std::string>{module.getName()});

    // New settings: the listener leaves and comes back once.
    bench.changeSettings(48000, 256, 512, 2, false);
    // Zero would mean the module no longer hears of boundaries, two that it registered again
    // without leaving.
    EXPECT_EQ(bench.context().fftSyncListeners.size(), 1u);
    // The code beyond the list stays pending as it was set, also across the new settings.
    EXPECT_EQ(module.getPendingOperator(), 9);
}

TEST(Breeder, TheRatioMixesTheInputsAndCrazyGeneticsStaysBetweenThem)
{
    struct Case
    {
        // The weight of the first input: 0.25 gives 0.25 * 4 + 0.75 * 2 = 2.5. These ratios and
        // inputs are exact in binary, so the results can be compared with ==.
        double ratio;
        float out;
    };
    // First input 4, second 2.
    for (const Case& c : {Case{1.0, 4.0f}, Case{0.0, 2.0f}, Case{0.5, 3.0f}, Case{0.25, 2.5f}})
        for (const char* type : {"com.zentor.FrequencyBreeder", "com.zentor.MagnitudeBreeder"})
        {
            SCOPED_TRACE(std::string(type) + " ratio " + std::to_string(c.ratio));
            ModuleBench bench(44100, 256, 512, 2);
            bench.create(type);
            bench.setParameter(0, c.ratio);
            const int32_t kind = std::string(type).find("Frequency") != std::string::npos
                                     ? ChannelKindFrequency
                                     : ChannelKindMagnitude;
            feed(bench, kind, 0, {4.0f});
            feed(bench, kind, 1, {2.0f});
            bench.runCycles(1);
            // All 256 bins, since the ratio must hold across the whole frame.
            const Bins got = lastBins(bench, kind, 256);
            for (float value : got)
                ASSERT_EQ(value, c.out);
        }

    ModuleBench bench(44100, 256, 512, 2);
    bench.create("com.zentor.MagnitudeBreeder");
    bench.setParameter(1, 1.0);
    feed(bench, ChannelKindMagnitude, 0, {4.0f});
    feed(bench, ChannelKindMagnitude, 1, {2.0f});
    // A fixed seed gives the same mix on each run, so the comparison of the two frames at the end
    // cannot fail by chance.
    ModuleBench::seedRandom(7);
    bench.runCycles(2);
    const std::vector<float>& frames = bench.spectralOutput(ChannelKindMagnitude, 0);
    ASSERT_EQ(frames.size(), 512u);
    for (float value : frames)
        ASSERT_TRUE(value >= 2.0f && value <= 4.0f) << value;
    // Both frames had the same input, so a difference shows that the mix is drawn anew for the
    // second one.
    EXPECT_FALSE(std::equal(frames.begin(), frames.begin() + 256, frames.begin() + 256));
}

} // namespace
} // namespace zentor::test
