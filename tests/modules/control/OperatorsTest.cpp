// The binary and unary operators: declarations, tables of results on the
// block path (blocks of 4 and 64) and the value path, the single-precision
// library functions against a double reference, the clip option and the
// rename after the operator.

#include "ControlPaths.h"
#include "model/parameters/Parameter.h"
#include "modules/control/BinaryOperator.h"
#include "modules/control/UnaryOperator.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Checks the arithmetic modules in three ways: against tables of expected samples, by comparing
// block rendering with the value path, and against the double-precision library. The tables go
// through expectOnEveryPath, which renders a case on the three paths and compares sample by sample
// with sameFloat, so NaN results and the sign of zero count. Comparing the paths with each other
// covers inputs without listed results, but shows agreement only; the tables supply the correct
// values. The library functions may differ by one unit in the last place, measured by ulps.
const float nan = std::numeric_limits<float>::quiet_NaN();

// Same value, NaN equal to NaN, the sign of zero told apart.
bool sameFloat(float a, float b)
{
    // NaN is unequal even to itself, so it has to be handled before ==. Two NaNs match whatever
    // their sign or payload.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    // == takes 0 and -0 as equal, so the sign bits are compared as well. This is how the tables
    // see that 0 * -3 gives -0 and that inverting -0 gives 0.
    return a == b && std::signbit(a) == std::signbit(b);
}

// Distance in units of the last place.
int64_t ulps(float a, float b)
{
    int32_t ia, ib;
    std::memcpy(&ia, &a, 4);
    std::memcpy(&ib, &b, 4);
    // The bits of a negative float grow with its magnitude, so as integers they run the wrong way.
    // Subtracting them from the minimum maps -0 to 0 and the smallest negative subnormal to -1,
    // which puts all finite floats on one rising scale. The subtraction cannot overflow, since
    // `ia` is negative.
    if (ia < 0)
        ia = std::numeric_limits<int32_t>::min() - ia;
    if (ib < 0)
        ib = std::numeric_limits<int32_t>::min() - ib;
    // Widened first, because the distance can exceed 32 bits: 4 and -4 map to 1082130432 and its
    // negative, 2164260864 apart.
    return std::llabs(int64_t(ia) - int64_t(ib));
}

// One row of a result table: an operator with or without clipping, its operands and the expected
// samples, all indexed by frame. The length of `expected` sets how many frames are rendered, and
// an operand list shorter than that is continued with zeros. An empty `right` marks a unary
// operator.
struct OperatorCase
{
    int op;
    bool clip;
    std::vector<float> left;
    std::vector<float> right;
    std::vector<float> expected;
};

void expectOnEveryPath(const std::string& type, const OperatorCase& c)
{
    // Both operator modules take the operator as parameter 0 and the clip option as parameter 1,
    // so one function serves both.
    Render r{type, {{0, double(c.op)}, {1, c.clip ? 1.0 : 0.0}}, {c.left, c.right}, c.expected.size()};
    if (c.right.empty())
        r.inputs.pop_back();
    for (Path path : allPaths)
    {
        const std::vector<float> out = render(r, path)[0];
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_TRUE(sameFloat(out[i], c.expected[i]))
                << type << " operator " << c.op << (c.clip ? " clipped" : "") << ", sample " << i << ", "
                << pathName(path) << ": " << out[i] << " instead of " << c.expected[i];
    }
}

TEST(BinaryOperator, DeclaresItsOperatorAndClipOption)
{
    ModuleBench bench(48000, 64);
    Trunel& op = bench.create("com.zentor.BinaryOperator");
    EXPECT_EQ(op.getName(), "Binary Operator");
    ASSERT_EQ(op.getChannelList(ChannelDirectionInput).size(), 2u);
    EXPECT_EQ(op.getChannelList(ChannelDirectionInput)[1].name, "Sample Input Channel 2");
    EXPECT_TRUE(op.hasFlags(TrunelFlags::OneSampleBlock | TrunelFlags::Default));
    Parameter* choice = op.getParameter(BinaryOperator::ParameterOperator);
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->getName(), "Operator");
    EXPECT_EQ(choice->getChoices(), (std::vector<std::string>{"+", "-", "*", "/", "%", "**", "MIN", "MAX",
                                                              "LOUDEST", "QUIETEST", "ATAN2"}));
    EXPECT_TRUE(choice->isExposed());
    Parameter* clip = op.getParameter(BinaryOperator::ParameterClip);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->getName(), "Clip out of [-1;1]");
    EXPECT_EQ(clip->getGuiType(), GuiType::Checkbox);
}

TEST(BinaryOperator, TableOfResultsOnEveryPath)
{
    // Computed with the float library function, because sameFloat allows no rounding difference
    // from the module's result.
    const float quarterPi = std::atan2(1.0f, 1.0f);
    // Several rows pin results that plain float arithmetic would not give. A divisor of 0, -0 or
    // NaN makes Divide return 1, while Modulo by 0 stays NaN, and clipping turns that NaN into -1.
    // Minimum and Maximum return the other operand when the left one is NaN. Loudest and Quietest
    // compare magnitudes but keep the sign; for 0.5 and -0.5 Loudest takes the right operand and
    // Quietest the left. Atan2 gives 0 for 1 with 0, for 0 with 1 and for NaN with 1.
    const OperatorCase cases[] = {
        {BinaryOperator::Add, false, {1.5f, -2.0f}, {2.0f, 0.5f}, {3.5f, -1.5f}},
        {BinaryOperator::Add, true, {0.8f, -0.8f, 0.1f}, {0.7f, -0.7f, 0.2f}, {1.0f, -1.0f, 0.1f + 0.2f}},
        {BinaryOperator::Subtract, false, {1.0f, -2.0f}, {3.0f, -2.0f}, {-2.0f, 0.0f}},
        {BinaryOperator::Multiply, false, {1.5f, -2.0f, 0.0f}, {2.0f, 0.25f, -3.0f}, {3.0f, -0.5f, -0.0f}},
        {BinaryOperator::Divide,
         false,
         {6.0f, 5.0f, 1.0f, -3.0f},
         {3.0f, 0.0f, nan, -0.0f},
         {2.0f, 1.0f, 1.0f, 1.0f}},
        {BinaryOperator::Modulo, false, {-7.0f, 7.5f, 1.0f}, {3.0f, 2.0f, 0.0f}, {-1.0f, 1.5f, nan}},
        {BinaryOperator::Modulo, true, {1.0f, 5.0f}, {0.0f, 7.0f}, {-1.0f, 1.0f}},
        {BinaryOperator::Power, false, {2.0f, 9.0f, -8.0f}, {10.0f, 0.5f, 2.0f}, {1024.0f, 3.0f, 64.0f}},
        {BinaryOperator::Minimum,
         false,
         {1.0f, 3.0f, 2.0f, nan},
         {2.0f, -3.0f, 2.0f, 5.0f},
         {1.0f, -3.0f, 2.0f, 5.0f}},
        {BinaryOperator::Maximum, false, {1.0f, 3.0f, nan}, {2.0f, -3.0f, 4.0f}, {2.0f, 3.0f, 4.0f}},
        {BinaryOperator::Loudest, false, {-0.8f, 0.5f, 0.1f}, {0.5f, -0.5f, 0.2f}, {-0.8f, -0.5f, 0.2f}},
        {BinaryOperator::Quietest, false, {-0.8f, 0.5f, 0.1f}, {0.5f, -0.5f, 0.2f}, {0.5f, 0.5f, 0.1f}},
        {BinaryOperator::Atan2,
         false,
         {1.0f, 1.0f, 0.0f, nan},
         {0.0f, 1.0f, 1.0f, 1.0f},
         {0.0f, quarterPi, 0.0f, 0.0f}},
    };
    for (const OperatorCase& c : cases)
        expectOnEveryPath("com.zentor.BinaryOperator", c);
}

TEST(BinaryOperator, AFullBlockOfEveryOperatorMatchesTheValuePath)
{
    // 70 frames: a whole block of 64 and a part of the next, every operator.
    std::vector<float> left, right;
    for (int i = 0; i < 70; ++i)
    {
        left.push_back(std::sin(0.37f * float(i)) * 3.0f);
        // Every ninth right operand is 0, which brings the zero-divisor cases into the middle of a
        // block as well as to its start. Negative left operands with fractional exponents make
        // Power give NaN, which sameFloat accepts when both paths agree.
        right.push_back(i % 9 == 0 ? 0.0f : std::cos(0.23f * float(i)) * 2.0f);
    }
    for (int op = 0; op < BinaryOperator::OperatorCount; ++op)
        for (bool clip : {false, true})
        {
            Render r{
                "com.zentor.BinaryOperator", {{0, double(op)}, {1, clip ? 1.0 : 0.0}}, {left, right}, 70};
            // The value path serves as the reference, so an error shared by both paths passes
            // here.
            const std::vector<float> values = render(r, Path::Values)[0];
            for (Path path : {Path::Block4, Path::Block64})
            {
                const std::vector<float> block = render(r, path)[0];
                for (size_t i = 0; i < values.size(); ++i)
                    ASSERT_TRUE(sameFloat(block[i], values[i]))
                        << "operator " << op << " sample " << i << ", " << pathName(path);
            }
        }
}

TEST(BinaryOperator, SumsDifferencesAndProductsOfEveryBlockLengthMatchTheValuePath)
{
    // Blocks wider and narrower than the processor's steps and with a rest,
    // over NaNs, infinities, signed zeros and subnormals: each frame of a
    // block is the value path's, bit for bit.
    const float inf = std::numeric_limits<float>::infinity();
    const float tiny = std::numeric_limits<float>::denorm_min();
    // `tiny` is the smallest subnormal and -1e-38f lies just under the smallest normal magnitude,
    // so flushing subnormals to zero on one path only would show.
    const std::vector<float> specials = {nan, inf, -inf, 0.0f, -0.0f, tiny, -tiny, 1e38f, -1e-38f, 3.0f};
    std::vector<float> left, right;
    // The strides of 3 and 4 bring each of the ten specials to both sides, mostly against an
    // ordinary number. Every twelfth frame from 9 on pairs two of them: frame 9 has 3 with -inf,
    // frame 45 `tiny` with inf, and frame 81 inf with NaN.
    for (size_t i = 0; i < 100; ++i)
    {
        left.push_back(i % 3 == 0 ? specials[i % specials.size()] : std::sin(0.41f * float(i)) * 5.0f);
        right.push_back(i % 4 == 1 ? specials[(i / 4) % specials.size()] : std::cos(0.19f * float(i)) * 2.0f);
    }
    for (int op : {BinaryOperator::Add, BinaryOperator::Subtract, BinaryOperator::Multiply})
        for (bool clip : {false, true})
        {
            // Both benches get the same module, parameters and inputs from here, so only the path
            // and the block length can make their outputs differ.
            auto prepare = [&](ModuleBench& bench)
            {
                bench.create("com.zentor.BinaryOperator");
                bench.setParameter(0, double(op));
                bench.setParameter(1, clip ? 1.0 : 0.0);
                bench.setAudioSamples(0, left);
                bench.setAudioSamples(1, right);
            };
            ModuleBench values(44100, 64);
            prepare(values);
            values.runValues(left.size());
            const std::vector<float> expected = values.output(0);
            // The sizes lie on and around multiples of 8 and 16, and most of them do not divide
            // 100: blocks of 33 leave one frame over, blocks of 17 leave 15.
            for (int blockSize : {1, 7, 8, 15, 16, 17, 24, 33, 48, 100})
            {
                ModuleBench bench(44100, blockSize);
                prepare(bench);
                bench.runFrames(left.size());
                const std::vector<float> out = bench.output(0);
                // These outputs come straight from the bench, without the resize that render()
                // does, so their lengths are checked before the loop indexes them.
                ASSERT_GE(out.size(), left.size());
                ASSERT_GE(expected.size(), left.size());
                for (size_t i = 0; i < left.size(); ++i)
                    ASSERT_TRUE(sameFloat(out[i], expected[i]))
                        << "operator " << op << (clip ? " clipped" : "") << ", blocks of " << blockSize
                        << ", sample " << i << ": " << out[i] << " instead of " << expected[i];
            }
        }
}

TEST(UnaryOperator, TableOfResultsOnEveryPath)
{
    const float inf = std::numeric_limits<float>::infinity();
    // This is -2^31, the least 32-bit int, and exact in float. Floor and Truncate are expected to
    // give it for NaN and for values outside the int range such as 3e9, whereas Ceil keeps 3e9 and
    // infinity.
    const float lowest = -2147483648.0f;
    // Reciprocal gives 0 for inputs very near zero, here 1e-10 and -4e-10, and Sqrt gives 0 for
    // negative and NaN input. LogicalNot looks at the integer part: 0.9 counts as zero and gives
    // 1, while 1, 3e9 and NaN give 0. Round takes halves upward, 2.5 to 3 and -2.5 to -2. Ceil of
    // -0.5 must be 0 without the minus sign. The precision results are written as steps times step
    // size plus whole part, so that they carry the same float rounding: 2.0625 has 62.5
    // thousandths, which become 63.
    const OperatorCase cases[] = {
        {UnaryOperator::Inversion, false, {1.5f, -0.0f}, {}, {-1.5f, 0.0f}},
        {UnaryOperator::Reciprocal,
         false,
         {1e-10f, 4.0f, -4e-10f, -2.0f, nan},
         {},
         {0.0f, 0.25f, 0.0f, -0.5f, nan}},
        {UnaryOperator::Abs, false, {-2.5f, 3.0f}, {}, {2.5f, 3.0f}},
        {UnaryOperator::Floor,
         false,
         {-2.5f, 2.5f, 3e9f, -3.0f, nan, -3e9f},
         {},
         {-3.0f, 2.0f, lowest, -3.0f, lowest, lowest}},
        {UnaryOperator::Ceil,
         false,
         {3e9f, -2.5f, 2.5f, -0.5f, 4.0f, inf},
         {},
         {3e9f, -2.0f, 3.0f, 0.0f, 4.0f, inf}},
        {UnaryOperator::Square, false, {-3.0f}, {}, {9.0f}},
        {UnaryOperator::Cube, false, {-2.0f}, {}, {-8.0f}},
        {UnaryOperator::Sqrt, false, {-4.0f, 16.0f, nan}, {}, {0.0f, 4.0f, 0.0f}},
        {UnaryOperator::LogicalNot,
         false,
         {0.9f, -0.9f, 1.0f, 0.0f, nan, 3e9f},
         {},
         {1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f}},
        {UnaryOperator::Round, false, {2.5f, -2.5f, 0.49f, -0.51f}, {}, {3.0f, -2.0f, 0.0f, -1.0f}},
        {UnaryOperator::Truncate, false, {-2.7f, 2.7f, 3e9f, nan}, {}, {-2.0f, 2.0f, lowest, lowest}},
        {UnaryOperator::Precision1,
         false,
         {1.25f, -1.26f, -1.25f},
         {},
         {3 * 0.1f + 1.0f, -3 * 0.1f - 1.0f, -2 * 0.1f - 1.0f}},
        {UnaryOperator::Precision2, false, {0.125f}, {}, {13 * 0.01f + 0.0f}},
        {UnaryOperator::Precision3, false, {2.0625f}, {}, {63 * 0.001f + 2.0f}},
        {UnaryOperator::Inversion, true, {1.5f, -0.5f, nan}, {}, {-1.0f, 0.5f, -1.0f}},
    };
    for (const OperatorCase& c : cases)
        expectOnEveryPath("com.zentor.UnaryOperator", c);
}

TEST(UnaryOperator, PrecisionOperatorsRoundTheFractionHalvesUp)
{
    // Halves go up towards positive infinity: -1.25 has a fraction of -2.5 tenths, which becomes
    // -2 and gives -1.2, while the -2.6 tenths of -1.26 become -3.
    struct
    {
        int op;
        float x;
        float expected;
    } cases[] = {{UnaryOperator::Precision1, 1.25f, 1.3f},
                 {UnaryOperator::Precision1, -1.26f, -1.3f},
                 {UnaryOperator::Precision1, -1.25f, -1.2f},
                 {UnaryOperator::Precision2, 3.14159f, 3.14f}};
    // Calls the operator function directly, without a module. The tolerance is needed since 3 *
    // 0.1f + 1.0f need not be the float nearest to 1.3.
    for (const auto& c : cases)
        EXPECT_NEAR(UnaryOperator::apply(c.op, c.x), c.expected, 1e-6) << c.op << " of " << c.x;
}

TEST(UnaryOperator, LibraryFunctionsAreWithinOneUnitInTheLastPlace)
{
    // The member's type picks the double overload of each function. The ranges stay inside the
    // domains: Tan stops at 1.5, short of its pole near 1.571, and the logarithms start above 0.
    struct
    {
        int op;
        double (*reference)(double);
        float low, high;
    } functions[] = {
        {UnaryOperator::Exp, std::exp, -10.0f, 10.0f},     {UnaryOperator::Log, std::log, 0.01f, 100.0f},
        {UnaryOperator::Log10, std::log10, 0.01f, 100.0f}, {UnaryOperator::Sin, std::sin, -6.0f, 6.0f},
        {UnaryOperator::Cos, std::cos, -6.0f, 6.0f},       {UnaryOperator::Tan, std::tan, -1.5f, 1.5f},
        {UnaryOperator::Asin, std::asin, -1.0f, 1.0f},     {UnaryOperator::Acos, std::acos, -1.0f, 1.0f},
        {UnaryOperator::Atan, std::atan, -10.0f, 10.0f},   {UnaryOperator::Sinh, std::sinh, -5.0f, 5.0f},
        {UnaryOperator::Cosh, std::cosh, -5.0f, 5.0f},     {UnaryOperator::Tanh, std::tanh, -5.0f, 5.0f}};
    for (const auto& f : functions)
    {
        std::vector<float> input;
        // 64 points with both ends included, one full block of 64. For Asin and Acos the last
        // point is exactly 1; a value above it would give NaN.
        for (int i = 0; i < 64; ++i)
            input.push_back(f.low + (f.high - f.low) * float(i) / 63.0f);
        Render r{"com.zentor.UnaryOperator", {{0, double(f.op)}}, {input}, 64};
        for (Path path : {Path::Block64, Path::Values})
        {
            const std::vector<float> out = render(r, path)[0];
            for (size_t i = 0; i < input.size(); ++i)
            {
                // The reference is computed in double and rounded once to float, so the distance
                // measured is almost wholly the module's own error.
                const float expected = float(f.reference(double(input[i])));
                ASSERT_LE(ulps(out[i], expected), 1)
                    << "operator " << f.op << " of " << input[i] << ": " << out[i] << ", " << pathName(path);
            }
        }
    }
}

TEST(Operators, RenameAfterTheChosenOperatorAtTheNextGuiIdle)
{
    DirectModule<BinaryOperator> binary;
    EXPECT_TRUE(binary.idle().empty()) << "initialisation renames nothing";
    // Indexed by operator number, one name for each operator below OperatorCount. These differ
    // from the choice texts in places: "Mod" for "%", "Pow" for "**".
    const char* binaryNames[] = {"+",   "-",   "*",       "/",        "Mod",  "Pow",
                                 "Min", "Max", "Loudest", "Quietest", "Atan2"};
    for (int op = BinaryOperator::OperatorCount - 1; op >= 0; --op)
    {
        binary.set(BinaryOperator::ParameterOperator, op);
        // Going downward, the name still shown is that of the previous round, at op + 1. The first
        // round has none, and index op + 1 would lie past the end of the list, so the module's
        // initial name is expected there.
        EXPECT_EQ(binary->getName(),
                  op == BinaryOperator::OperatorCount - 1 ? "Binary Operator" : binaryNames[op + 1])
            << "the name changes only at GUI idle";
        EXPECT_EQ(binary.idle(), std::vector<std::string>{binaryNames[op]});
        EXPECT_EQ(binary->getName(), binaryNames[op]);
    }
    // The clip option is changed after the last rename has been taken, so any event found here
    // would come from this change.
    binary.set(BinaryOperator::ParameterClip, 1.0);
    EXPECT_TRUE(binary.idle().empty()) << "the clip option renames nothing";

    DirectModule<UnaryOperator> unary;
    EXPECT_TRUE(unary.idle().empty());
    // A sample of names that the numbers alone do not suggest; each pair is set and read back
    // separately, so their order does not matter.
    const std::pair<int, const char*> unaryNames[] = {{UnaryOperator::Inversion, "Inv"},
                                                      {UnaryOperator::Log10, "Log 10"},
                                                      {UnaryOperator::LogicalNot, "Logical Not"},
                                                      {UnaryOperator::Precision3, "Precision 3"}};
    for (const auto& [op, name] : unaryNames)
    {
        unary.set(UnaryOperator::ParameterOperator, op);
        EXPECT_EQ(unary.idle(), std::vector<std::string>{name});
    }
}

} // namespace
} // namespace zentor::test
