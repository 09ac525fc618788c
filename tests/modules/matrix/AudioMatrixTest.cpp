// The audio matrices: sums at unity, stereo pairs, the vector path, fades
// over the fade table and clearing after blocks the base wrote.

#include "MatrixTestSupport.h"

#include "engine_records/DSPInfo.h"
#include "model/module/TrunelLink.h"
#include "modules/matrix/AudioMatrix.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <ostream>
#include <utility>
#include <vector>

namespace zentor::test
{
namespace
{

// A different signal on every input port.
float signal(int port, uint64_t frame)
{
    // Frequency, phase and level all depend on the port, so a swapped or doubled input changes the
    // result. The value depends only on port and frame, which lets a test work out any output
    // sample again.
    return float(std::sin(0.01 * double(frame) * (port + 1) + port)) * (0.25f + 0.1f * float(port));
}

// Entry j of the fade table, from its definition.
double fadeTable(uint32_t j, uint32_t length)
{
    // A quarter of a sine, since 2 * atan(1) is half of pi: entry 0 is 0, and for a length of 264
    // entry 132 is about 0.707. The tests compare samples exactly, so the order of these
    // operations matters.
    return std::sin(double(j) * (1.0 / double(length)) * (2.0 * std::atan(1.0)));
}

// One crosspoint. On a stereo matrix the numbers count pairs and not ports.
struct Route
{
    int32_t input;
    int32_t output;
};

struct SumCase
{
    const char* type;
    std::vector<Route> routes;
    // Inputs left unconnected.
    std::vector<int> unfed;
};

std::ostream& operator<<(std::ostream& out, const SumCase& c)
{
    return out << c.type << " with " << c.routes.size() << " routes";
}

class AudioMatrixSums : public ::testing::TestWithParam<SumCase>
{
};

// Compares for equality without a tolerance, so the test has to add the same floats in the same
// order as the matrix.
TEST_P(AudioMatrixSums, EveryOutputIsTheExactSumOfItsRoutedInputs)
{
    const SumCase& c = GetParam();
    ModuleBench bench(44100, 64);
    auto& matrix = dynamic_cast<AudioCrosspointMatrix&>(bench.create(c.type));
    const int32_t n = matrix.getSize();
    const int channels = matrix.isStereo() ? 2 : 1;
    const int ports = n * channels;
    auto fed = [&](int port)
    {
        // Dividing by the channel count turns a port into its input number. On a stereo matrix,
        // ports 12 and 13 both belong to input 6 and are left open together.
        for (int unfed : c.unfed)
            if (unfed == port / channels)
                return false;
        return true;
    };
    for (int port = 0; port < ports; ++port)
        if (fed(port))
            bench.setAudioInput(port, [port](uint64_t frame) { return signal(port, frame); });
    // Crosspoints are numbered row by row, with the input as the row. On the 8 by 8 matrix, route
    // {2, 1} is parameter 2 * 8 + 1 = 17.
    for (const Route& route : c.routes)
        bench.setParameter(route.input * n + route.output, 1.0);
    bench.run(3);

    for (int out = 0; out < ports; ++out)
    {
        const std::vector<float>& got = bench.output(out);
        ASSERT_EQ(got.size(), 192u);
        for (uint64_t frame = 0; frame < got.size(); ++frame)
        {
            // In routing order: input 0 first.
            float expected = 0.0f;
            // Goes through the inputs in rising order, whatever order the case lists its routes
            // in. Float addition is not associative, so another order could differ in the last
            // bit.
            for (int32_t in = 0; in < n; ++in)
                for (const Route& route : c.routes)
                    if (route.input == in && route.output == out / channels)
                    {
                        // Takes the same side of the input pair. On a stereo matrix, output port 3
                        // is the right side of pair 1, so input 0 contributes its port 1.
                        const int port = in * channels + out % channels;
                        expected += fed(port) ? signal(port, frame) : 0.0f;
                    }
            ASSERT_EQ(got[frame], expected) << "output port " << out << " frame " << frame;
        }
    }
}

// Covers a matrix with nothing routed, several inputs on one output, one input on two outputs, and
// corner crosspoints such as {0, 15} and {15, 0}. Each unfed input is also routed, so an
// unconnected input must add silence. The last case puts twenty inputs on a single output.
INSTANTIATE_TEST_SUITE_P(
    Cases, AudioMatrixSums,
    ::testing::Values(SumCase{"com.zentor.AudioMatrix", {}, {}},
                      SumCase{"com.zentor.AudioMatrix", {{0, 0}, {1, 0}}, {}},
                      SumCase{"com.zentor.AudioMatrix", {{2, 1}, {3, 1}, {7, 7}, {7, 0}}, {3}},
                      SumCase{"com.zentor.AudioMatrix2_16", {{0, 15}, {15, 0}, {9, 15}, {4, 4}}, {9}},
                      SumCase{"com.zentor.AudioMatrix2S_8", {{0, 1}, {1, 1}, {6, 0}}, {6}},
                      SumCase{"com.zentor.AudioMatrix2_32",
                              {{0, 5},  {1, 5},  {2, 5},  {3, 5},  {4, 5},  {5, 5},  {6, 5},
                               {7, 5},  {8, 5},  {9, 5},  {10, 5}, {11, 5}, {12, 5}, {13, 5},
                               {14, 5}, {15, 5}, {16, 5}, {17, 5}, {18, 5}, {19, 5}, {3, 6}},
                              {7}}));

// Without fades, each block sums exactly the crosspoints on when it starts:
// switches between blocks of a running matrix, on both matrix forms.
TEST(AudioMatrix, EachBlockSumsTheCrosspointsOnAtItsStart)
{
    // Crosspoints to switch before one block. Those in `on` are switched first, then those in
    // `off`.
    struct Step
    {
        std::vector<Route> on, off;
    };
    // Output 0 carries inputs 0 and 3, then 3 alone, then nothing, then 0. Output 2 joins with
    // input 5, falls silent in the third step and returns with inputs 2 and 7. The silent step
    // matters because an output that loses its last route must not repeat its old block.
    const std::vector<Step> steps = {
        {{{0, 0}, {3, 0}}, {}}, {{{5, 2}}, {{0, 0}}}, {{}, {{3, 0}, {5, 2}}}, {{{2, 2}, {0, 0}, {7, 2}}, {}}};
    for (const char* type : {"com.zentor.AudioMatrix", "com.zentor.AudioMatrix2_16"})
    {
        ModuleBench bench(44100, 64);
        auto& matrix = dynamic_cast<AudioCrosspointMatrix&>(bench.create(type));
        const int32_t n = matrix.getSize();
        for (int port = 0; port < n; ++port)
            bench.setAudioInput(port, [port](uint64_t frame) { return signal(port, frame); });
        // The expected state of the crosspoints. Looking up a pair that was never switched creates
        // it as false, so it counts as off.
        std::map<std::pair<int, int>, bool> on;
        uint64_t first = 0;
        for (size_t k = 0; k < steps.size(); ++k)
        {
            for (const Route& route : steps[k].on)
            {
                bench.setParameter(route.input * n + route.output, 1.0);
                on[{route.input, route.output}] = true;
            }
            for (const Route& route : steps[k].off)
            {
                bench.setParameter(route.input * n + route.output, 0.0);
                on[{route.input, route.output}] = false;
            }
            bench.run(1);
            // The steps route only to outputs 0 and 2, and output 1 is checked as one that never
            // gets a route.
            for (int out = 0; out < 3; ++out)
                for (uint64_t frame = first; frame < first + 64; ++frame)
                {
                    float expected = 0.0f;
                    for (int32_t in = 0; in < n; ++in)
                        if (on[{in, out}])
                            expected += signal(in, frame);
                    // The outputs are not cleared between steps, so they are indexed by the frame
                    // since the start of the bench, and `first` marks where the current block
                    // begins.
                    ASSERT_EQ(bench.output(out)[frame], expected)
                        << type << " step " << k << " output " << out << " frame " << frame;
                }
            first += 64;
        }
    }
}

TEST(AudioMatrix, AStereoCrosspointRoutesLeftToLeftAndRightToRightOnly)
{
    ModuleBench bench(44100, 64);
    auto& matrix = dynamic_cast<Matrix2&>(bench.create("com.zentor.AudioMatrix2S_8"));
    ASSERT_EQ(matrix.getSize(), 8);
    bench.setAudioInput(4, 0.25f); // pair 2 Left
    bench.setAudioInput(5, 0.5f);  // pair 2 Right
    // Input pair 2 to output pair 3, which are input ports 4 and 5 and output ports 6 and 7. The
    // two sides have different levels, so swapping or mixing them would show.
    bench.setParameter(2 * 8 + 3, 1.0);
    bench.run(1);
    for (int port = 0; port < 16; ++port)
    {
        const float expected = port == 6 ? 0.25f : port == 7 ? 0.5f : 0.0f;
        for (float v : bench.output(port))
            ASSERT_EQ(v, expected) << port;
    }
}

// Output 1 cabled back into input 1, crosspoints (0, 1) and (1, 0): the
// crosspoints act in their order, so output 0 takes the block that input 0
// just gave output 1, not the one of the block before.
TEST(AudioMatrix, AnInputFedByItsOwnOutputReadsItAsTheCrosspointsBeforeWroteIt)
{
    for (const char* type : {"com.zentor.AudioMatrix", "com.zentor.AudioMatrix2_16"})
    {
        ModuleBench bench(44100, 64);
        Trunel& matrix = bench.create(type);
        const int32_t n = dynamic_cast<Matrix2&>(matrix).getSize();
        bench.setAudioInput(0, [](uint64_t frame) { return signal(0, frame); });
        matrix.channelConnectionOperation(ChannelDirectionOutput, 1, 0);
        matrix.channelConnectionOperation(ChannelDirectionInput, 1, 0);
        // The link has the module at both ends: output 1 feeds input 1 of the same matrix.
        matrix.addInputLink(&matrix, TrunelLink{matrix.getUID(), 1, matrix.getUID(), 1});
        bench.setParameter(0 * n + 1, 1.0);
        bench.setParameter(1 * n + 0, 1.0);
        bench.run(3);
        const std::vector<float>& out = bench.output(0);
        ASSERT_EQ(out.size(), 192u);
        // Equal from the very first frame. If the feedback arrived one block late, the first 64
        // frames would be silent.
        for (uint64_t frame = 0; frame < out.size(); ++frame)
            ASSERT_EQ(out[frame], signal(0, frame)) << type << " frame " << frame;
    }
}

TEST(AudioMatrix, TheVectorSumEqualsTheScalarSumBitForBit)
{
    std::vector<std::vector<float>> results;
    for (bool vector : {true, false})
    {
        ModuleBench bench(48000, 64);
        bench.create("com.zentor.AudioMatrix2_16");
        // Set before the first block runs, so that all four blocks of this pass use the same flag.
        bench.dsp().vectorFlags[1] = vector;
        // Scaled up to about a thousand, and all sixteen inputs go to one output. The partial sums
        // then round often, and a vector path that added in another order would be likely to give
        // other bits.
        for (int port = 0; port < 16; ++port)
            bench.setAudioInput(port, [port](uint64_t frame) { return signal(port, frame) * 1e3f; });
        for (int in = 0; in < 16; ++in)
            bench.setParameter(in * 16 + 3, 1.0);
        bench.run(4);
        results.push_back(bench.output(3));
    }
    ASSERT_EQ(results[0].size(), results[1].size());
    // Compares bytes, because == would treat 0 and -0 as equal.
    EXPECT_EQ(std::memcmp(results[0].data(), results[1].data(), results[0].size() * sizeof(float)), 0);
}

// A crosspoint switched on with fades at 44.1 kHz: where the fade stands
// after each block, and the samples against the table.
struct FadeCase
{
    uint32_t block;
    // One entry per block up to the one in which the fade ends. A position equal to the length
    // never appears, because the position falls back to 0 at the end.
    std::vector<int32_t> positionsAfterBlocks; // 0: the fade ended
};

std::ostream& operator<<(std::ostream& out, const FadeCase& c)
{
    return out << "blocks of " << c.block;
}

class AudioMatrixFadeIn : public ::testing::TestWithParam<FadeCase>
{
};

TEST_P(AudioMatrixFadeIn, RunsLMinusOneSamplesOnTheTableThenUnity)
{
    const FadeCase& c = GetParam();
    ModuleBench bench(44100, int(c.block));
    auto& matrix = dynamic_cast<AudioCrosspointMatrix&>(bench.create("com.zentor.AudioMatrix"));
    const uint32_t length = bench.dsp().fadeLength;
    // The expected positions below are worked out for this length. The ramp plays table entries 0
    // to 262 and sample 263 is the first at unity.
    ASSERT_EQ(length, 264u);
    bench.setAudioInput(2, [](uint64_t frame) { return signal(2, frame); });
    bench.setParameter(matrix.useFadesParameterId(), 1.0);
    // One block with fades on but nothing routed, so the crosspoint is switched in a running
    // matrix and the measured frames do not begin at frame 0.
    bench.run(1);
    bench.clearOutputs();
    const uint64_t start = bench.samplePosition();
    bench.setParameter(2 * 8 + 5, 1.0);
    // The fade is armed as soon as the parameter changes, before any block runs. A state of 1 is a
    // fade-in and -1 a fade-out.
    EXPECT_EQ(matrix.fadeState(2, 5), 1);

    for (size_t k = 0; k < c.positionsAfterBlocks.size(); ++k)
    {
        bench.run(1);
        EXPECT_EQ(matrix.fadePosition(2, 5), c.positionsAfterBlocks[k]) << "after block " << k;
        // The state stays 1 up to the last entry. With blocks of 64, the fifth block starts at
        // 256, plays the remaining seven ramp samples, goes on at unity, and leaves state and
        // position at 0.
        EXPECT_EQ(matrix.fadeState(2, 5), k + 1 < c.positionsAfterBlocks.size() ? 1 : 0)
            << "after block " << k;
    }
    // One more block after the end of the fade, to see that the gain stays at unity.
    bench.run(1);
    const std::vector<float>& out = bench.output(5);
    for (uint32_t n = 0; n < out.size(); ++n)
    {
        const float x = signal(2, start + n);
        // Multiplied in double and rounded to float once. Rounding the table entry first could
        // change the last bit and break the exact comparison.
        const float expected = n < length - 1 ? float(double(x) * fadeTable(n, length)) : x;
        ASSERT_EQ(out[n], expected) << "sample " << n;
    }
    EXPECT_EQ(out[0], 0.0f) << "from silence";
}

// With 512 the whole fade fits inside one block, with 256 just seven samples spill into the
// second, and the smaller sizes spread it over three or five blocks.
INSTANTIATE_TEST_SUITE_P(BlockSizes, AudioMatrixFadeIn,
                         ::testing::Values(FadeCase{64, {64, 128, 192, 256, 0}}, FadeCase{256, {256, 0}},
                                           FadeCase{512, {0}}, FadeCase{128, {128, 256, 0}}));

// Input 1 on to output 1 and off to output 2; both crosspoints switch
// together with fades on.
TEST(AudioMatrix, AFadeInAndAFadeOutOfOneInputAddUpToTheInput)
{
    ModuleBench bench(44100, 64);
    auto& matrix = dynamic_cast<AudioCrosspointMatrix&>(bench.create("com.zentor.AudioMatrix"));
    bench.setAudioInput(0, [](uint64_t frame) { return signal(0, frame); });
    bench.setParameter(matrix.useFadesParameterId(), 1.0);
    bench.setParameter(0 * 8 + 0, 1.0);
    // Six blocks are 384 samples, more than the 263 of the ramp, so the first crosspoint has
    // finished its own fade-in before it is switched off.
    bench.run(6);
    bench.clearOutputs();
    const uint64_t start = bench.samplePosition();
    bench.setParameter(0 * 8 + 0, 0.0);
    bench.setParameter(0 * 8 + 1, 1.0);
    EXPECT_EQ(matrix.fadeState(0, 0), -1);
    bench.run(6);
    const std::vector<float>& out = bench.output(0);
    // Output 1, the one fading in, while `out` is output 0 and fades out.
    const std::vector<float>& in = bench.output(1);
    const uint32_t length = bench.dsp().fadeLength;
    for (uint32_t n = 0; n < out.size(); ++n)
    {
        const float x = signal(0, start + n);
        // The fade-out uses one minus the table entry, so the two gains add up to 1. The tolerance
        // is there because each output is rounded to float on its own.
        ASSERT_NEAR(out[n] + in[n], x, 1e-7) << n;
        if (n < length - 1)
            ASSERT_EQ(out[n], float(double(x) * (1.0 - fadeTable(n, length)))) << n;
        else
            ASSERT_EQ(out[n], 0.0f) << n;
    }
}

TEST(AudioMatrix, SwitchingAgainMidFadeRestartsFromPositionZero)
{
    ModuleBench bench(44100, 64);
    auto& matrix = dynamic_cast<AudioCrosspointMatrix&>(bench.create("com.zentor.AudioMatrix"));
    bench.setAudioInput(0, 0.5f);
    bench.setParameter(matrix.useFadesParameterId(), 1.0);
    bench.setParameter(0, 1.0);
    bench.run(2);
    // Two blocks in, still well short of the end, so the next switch does interrupt a running
    // fade.
    ASSERT_EQ(matrix.fadePosition(0, 0), 128);
    bench.setParameter(0, 0.0);
    EXPECT_EQ(matrix.fadeState(0, 0), -1);
    // The position goes back at the switch itself and is not carried over into the fade-out.
    EXPECT_EQ(matrix.fadePosition(0, 0), 0);
    bench.clearOutputs();
    bench.run(1);
    // The fade-out starts from the top of the table again.
    const uint32_t length = bench.dsp().fadeLength;
    // The first sample is the full 0.5, even though the interrupted fade-in had only reached a
    // gain of about 0.69. The new fade starts from its own beginning, not from the current level.
    for (uint32_t n = 0; n < 64; ++n)
        ASSERT_EQ(bench.output(0)[n], float(0.5 * (1.0 - fadeTable(n, length)))) << n;
    bench.setParameter(0, 1.0);
    bench.clearOutputs();
    bench.run(1);
    EXPECT_EQ(bench.output(0)[0], 0.0f) << "the fade-in restarts from silence";
    EXPECT_EQ(bench.output(0)[63], float(0.5 * fadeTable(63, length)));
}

TEST(AudioMatrix, WithoutFadeWindowsASwitchActsAtTheNextBlockAndFadesInProgressEnd)
{
    ModuleBench bench(44100, 64);
    auto& matrix = dynamic_cast<AudioCrosspointMatrix&>(bench.create("com.zentor.AudioMatrix"));
    bench.setAudioInput(0, 0.5f);
    bench.setParameter(0, 1.0);
    bench.run(1);
    for (float v : bench.output(0))
        ASSERT_EQ(v, 0.5f) << "no ramp without fade windows";

    // A fade-in and a fade-out under way when the fade windows go off.
    bench.setParameter(matrix.useFadesParameterId(), 1.0);
    // Output 0 is on and now fades out while output 1 fades in. One block takes both to position
    // 64 of 264 before the fades are turned off.
    bench.setParameter(0, 0.0);
    bench.setParameter(1, 1.0);
    bench.run(1);
    bench.setParameter(matrix.useFadesParameterId(), 0.0);
    // Turning fades off clears both states at once, before another block has run.
    EXPECT_EQ(matrix.fadeState(0, 0), 0);
    EXPECT_EQ(matrix.fadeState(0, 1), 0);
    bench.clearOutputs();
    bench.run(1);
    for (uint32_t n = 0; n < 64; ++n)
    {
        ASSERT_EQ(bench.output(0)[n], 0.0f) << "the fade-out stops at once";
        ASSERT_EQ(bench.output(1)[n], 0.5f) << "the fade-in jumps to unity";
    }
}

TEST(AudioMatrix, AModuleOpenedWithFadesOnFadesEveryActiveCrosspointIn)
{
    ModuleBench bench(44100, 256);
    // Built outside the bench, so its parameters are already set when the bench takes it over, as
    // with a module that is opened from stored settings.
    auto made = std::make_unique<AudioMatrix2>(16);
    made->setTypeId("com.zentor.AudioMatrix2_16");
    // Two crosspoints and the switch for fades. The 16 by 16 crosspoints take ids 0 to 255, so the
    // switch is the next one, 256.
    for (int32_t id : {0 * 16 + 0, 3 * 16 + 5, 16 * 16})
        made->setParameterBool(made->getParameter(id), true);
    auto& matrix = dynamic_cast<AudioCrosspointMatrix&>(bench.adopt(std::move(made)));
    EXPECT_EQ(matrix.fadeState(0, 0), 1);
    EXPECT_EQ(matrix.fadeState(3, 5), 1);
    EXPECT_EQ(matrix.fadeState(1, 1), 0);
    bench.setAudioInput(0, 1.0f);
    bench.setAudioInput(3, 0.5f);
    bench.run(2);
    const uint32_t length = bench.dsp().fadeLength;
    for (uint32_t n = 0; n < 512; ++n)
    {
        const double gain = n < length - 1 ? fadeTable(n, length) : 1.0;
        // Input 0 is a constant 1, so output 0 shows the gain itself. Output 5 follows the same
        // ramp at half the level, which shows that both crosspoints started together.
        ASSERT_EQ(bench.output(0)[n], float(gain)) << n;
        ASSERT_EQ(bench.output(5)[n], float(0.5 * gain)) << n;
    }

    // Through the patch writer and reader too.
    PatchRoundTrip patch;
    auto* saved = new AudioMatrix2(16);
    saved->setTypeId("com.zentor.AudioMatrix2_16");
    patch.add(saved);
    // Crosspoint (3, 5) again with fades on, but (0, 0) stays off this time, so that the last
    // check can see that an inactive crosspoint gets no fade.
    for (int32_t id : {3 * 16 + 5, 16 * 16})
    {
        saved->setParameterBool(saved->getParameter(id), true);
        saved->fireParameterUpdate(saved->getParameter(id), true);
    }
    auto* reopened = dynamic_cast<AudioCrosspointMatrix*>(patch.reopen());
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(reopened->isOn(3, 5));
    EXPECT_EQ(reopened->fadeState(3, 5), 1);
    // No block has run since the patch was reopened, so the fade is armed but has not moved.
    EXPECT_EQ(reopened->fadePosition(3, 5), 0);
    EXPECT_EQ(reopened->fadeState(0, 0), 0);
}

// After a block that the base wrote (bypass passes every input through), a
// port that the matrix does not route must be silent again.
struct BaseWriteCase
{
    const char* type;
    // Whether changes of processing mode are faded. This goes to setUseFades and is separate from
    // the parameter that fades the crosspoints.
    bool modeFades;
};

std::ostream& operator<<(std::ostream& out, const BaseWriteCase& c)
{
    return out << c.type << (c.modeFades ? " with mode fades" : "");
}

class AudioMatrixAfterBypass : public ::testing::TestWithParam<BaseWriteCase>
{
};

// The matrix has to notice that its buffers were written by something other than its own sums. If
// it relied on unrouted ports being silent already, the bypassed inputs would remain there.
TEST_P(AudioMatrixAfterBypass, UnroutedPortsAreSilentOnceProcessingIsBack)
{
    const BaseWriteCase& c = GetParam();
    ModuleBench bench(44100, 64);
    Trunel& matrix = bench.create(c.type);
    matrix.setUseFades(c.modeFades);
    const int ports = int(matrix.getChannelList(ChannelDirectionOutput).size());
    // Parameter 0 is crosspoint (0, 0). On a stereo matrix it routes a pair, so ports 0 and 1 both
    // carry signal.
    const int routed = dynamic_cast<Matrix2&>(matrix).isStereo() ? 2 : 1;
    // A different level on each port and never 0, so a leftover sample shows which input it came
    // from.
    for (int port = 0; port < ports; ++port)
        bench.setAudioInput(port, float(port + 1));
    bench.setParameter(0, 1.0);
    bench.run(2);
    for (int32_t mode : {ProcessingModeBypass, ProcessingModeMute})
    {
        matrix.setMode(mode, false);
        // Eight blocks are 512 samples, more than the 264 of a fade, so the mode is fully in
        // effect before processing returns.
        bench.run(8);
        matrix.setMode(ProcessingModeProcess, false);
        // The fades between modes are over after five blocks of 64.
        bench.run(6);
        // Drops the blocks in which the modes were still fading, so only one settled block is
        // compared.
        bench.clearOutputs();
        bench.run(1);
        for (int port = 0; port < ports; ++port)
            for (float v : bench.output(port))
                ASSERT_EQ(v, port < routed ? float(port + 1) : 0.0f)
                    << "port " << port << " after mode " << mode;
    }
}

// Runs the 16 by 16 type with and without mode fades, and the stereo and the 8 by 8 type with
// them.
INSTANTIATE_TEST_SUITE_P(Types, AudioMatrixAfterBypass,
                         ::testing::Values(BaseWriteCase{"com.zentor.AudioMatrix2_16", false},
                                           BaseWriteCase{"com.zentor.AudioMatrix2_16", true},
                                           BaseWriteCase{"com.zentor.AudioMatrix2S_8", true},
                                           BaseWriteCase{"com.zentor.AudioMatrix", true}));

} // namespace
} // namespace zentor::test
