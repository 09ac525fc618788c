// The formula compiler: the language against values computed here, the
// faults it refuses with a position and a text, the history functions,
// numbers under a comma locale, the unavailable compiler, and evaluation
// without allocation.

#include "platform/formula/FormulaCompiler.h"
#include "support/CommaLocale.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

namespace zentor::test
{
namespace
{

using platform::FormulaCompileResult;
using platform::FormulaHistory;

// The factory is asked again on each call, so the compiler used is the one last chosen with
// chooseFormulaCompiler; a test that switches the choice has to switch it back. A history passed
// here is read by the program on later evaluations, so it must live as long as the result is used.
FormulaCompileResult compile(const std::string& text, FormulaHistory* history = nullptr)
{
    return platform::createFormulaCompiler()->compile(text, history);
}

struct ValueCase
{
    const char* formula;
    double x, y, z;
    double expected;
};

// gtest finds this printer by argument-dependent lookup, which is why it sits in the same
// namespace as ValueCase. A failing row is then named by its formula and inputs.
std::ostream& operator<<(std::ostream& out, const ValueCase& c)
{
    return out << '"' << c.formula << "\" at (" << c.x << ", " << c.y << ", " << c.z << ")";
}

class FormulaValues : public ::testing::TestWithParam<ValueCase>
{
};

TEST_P(FormulaValues, EvaluateToTheValueComputedHere)
{
    const ValueCase& c = GetParam();
    FormulaCompileResult result = compile(c.formula);
    // An assertion, not an expectation: it ends the test before a null program could be
    // dereferenced.
    ASSERT_TRUE(result.compiled) << result.errorText;
    ASSERT_NE(result.program, nullptr);
    const double value = result.program->evaluate(c.x, c.y, c.z);
    // NaN compares unequal even to itself, so a right NaN answer would fail EXPECT_DOUBLE_EQ and
    // needs its own branch. The other values may differ by up to four units in the last place.
    if (std::isnan(c.expected))
        EXPECT_TRUE(std::isnan(value)) << value;
    else
        EXPECT_DOUBLE_EQ(value, c.expected);
}

// The operands are picked so that a wrong grouping changes the result. "2^3^2" is 512 only as
// 2^(3^2), since (2^3)^2 is 64; "x-y-z" at 10, 3, 2 is 5 from the left but 9 from the right;
// "-x^2" at 3 is -9, so the power binds tighter than the minus. Both "ln" and "log" are the
// natural logarithm, fmod keeps the sign of its first argument, and 1/0 is expected to be
// infinity.
INSTANTIATE_TEST_SUITE_P(
    Language, FormulaValues,
    ::testing::Values(
        // Variables, precedence, associativity, unary minus.
        ValueCase{"x*y+z", 2, 3, 4, 10}, ValueCase{"x+y*z", 2, 3, 4, 14}, ValueCase{"(x+y)*z", 2, 3, 4, 20},
        ValueCase{"x-y-z", 10, 3, 2, 5}, ValueCase{"x/y/z", 24, 3, 2, 4}, ValueCase{"2^3^2", 0, 0, 0, 512},
        ValueCase{"x^y", 2, 10, 0, 1024}, ValueCase{"-x^2", 3, 0, 0, -9}, ValueCase{"-x*-y", 3, 4, 0, 12},
        ValueCase{"2*-x", 3, 0, 0, -6}, ValueCase{"1.5e2+x", 0.25, 0, 0, 150.25},
        // Comparisons, logic and the choice.
        ValueCase{"x<y", 1, 2, 0, 1}, ValueCase{"x>y", 1, 2, 0, 0}, ValueCase{"x<=y", 2, 2, 0, 1},
        ValueCase{"x>=y", 1, 2, 0, 0}, ValueCase{"x==y", 2, 2, 0, 1}, ValueCase{"x!=y", 2, 2, 0, 0},
        ValueCase{"x>0 && y>0", 1, -1, 0, 0}, ValueCase{"x>0 || y>0", 1, -1, 0, 1},
        ValueCase{"x>y ? x : y", 3, 7, 0, 7}, ValueCase{"x>y ? x : y", 8, 7, 0, 8},
        ValueCase{"x<0 ? -1 : x<1 ? 0 : 1", 0.5, 0, 0, 0},
        // The library's functions.
        ValueCase{"sin(x)", 0.5, 0, 0, std::sin(0.5)}, ValueCase{"cos(x)", 0.5, 0, 0, std::cos(0.5)},
        ValueCase{"tan(x)", 0.5, 0, 0, std::tan(0.5)}, ValueCase{"asin(x)", 0.5, 0, 0, std::asin(0.5)},
        ValueCase{"acos(x)", 0.5, 0, 0, std::acos(0.5)}, ValueCase{"atan(x)", 0.5, 0, 0, std::atan(0.5)},
        ValueCase{"sinh(x)", 0.5, 0, 0, std::sinh(0.5)}, ValueCase{"cosh(x)", 0.5, 0, 0, std::cosh(0.5)},
        ValueCase{"tanh(x)", 0.5, 0, 0, std::tanh(0.5)}, ValueCase{"asinh(x)", 0.5, 0, 0, std::asinh(0.5)},
        ValueCase{"acosh(x)", 1.5, 0, 0, std::acosh(1.5)}, ValueCase{"atanh(x)", 0.5, 0, 0, std::atanh(0.5)},
        ValueCase{"exp(x)", 0.5, 0, 0, std::exp(0.5)}, ValueCase{"ln(x)", 3, 0, 0, std::log(3.0)},
        ValueCase{"log(x)", 3, 0, 0, std::log(3.0)}, ValueCase{"log10(x)", 1000, 0, 0, 3},
        ValueCase{"log2(x)", 8, 0, 0, 3}, ValueCase{"sqrt(x)", 2, 0, 0, std::sqrt(2.0)},
        ValueCase{"abs(x)", -2.5, 0, 0, 2.5}, ValueCase{"sign(x)", -2.5, 0, 0, -1},
        ValueCase{"rint(x)", 2.4, 0, 0, 2}, ValueCase{"rint(x)", 2.6, 0, 0, 3},
        ValueCase{"atan2(y,x)", 1, 1, 0, std::atan2(1.0, 1.0)}, ValueCase{"min(x,y,z)", 3, 1, 2, 1},
        ValueCase{"max(x,y,z)", 3, 1, 2, 3}, ValueCase{"sum(x,y,z)", 3, 1, 2, 6},
        ValueCase{"avg(x,y,z)", 3, 1, 2, 2},
        // Those the layer adds.
        ValueCase{"pow(x,y)", 2, 0.5, 0, std::pow(2.0, 0.5)}, ValueCase{"floor(x)", -1.5, 0, 0, -2},
        ValueCase{"ceil(x)", -1.5, 0, 0, -1}, ValueCase{"fmod(x,y)", 7.5, 2, 0, 1.5},
        ValueCase{"fmod(x,y)", -7.5, 2, 0, -1.5},
        // Outside the functions' domains: not a number, no failure.
        ValueCase{"sqrt(x)", -1, 0, 0, std::nan("")}, ValueCase{"x/y", 1, 0, 0, HUGE_VAL},
        // Without a history the history functions give 0.
        ValueCase{"x+prevX(1)+prevY(2)+prevZ(3)+prevR(4)", 1, 0, 0, 1}));

struct ErrorCase
{
    const char* formula;
};

// The quotes keep the row with the empty formula visible in a failure message.
std::ostream& operator<<(std::ostream& out, const ErrorCase& c)
{
    return out << '"' << c.formula << '"';
}

class FormulaErrors : public ::testing::TestWithParam<ErrorCase>
{
};

// A refusal has to be complete: no program, a position of zero or more, and some text. The wording
// of the text is left open.
TEST_P(FormulaErrors, AreRefusedWithAPositionAndAText)
{
    FormulaCompileResult result = compile(GetParam().formula);
    EXPECT_FALSE(result.compiled);
    EXPECT_EQ(result.program, nullptr);
    EXPECT_NE(result.errorPosition, -1);
    EXPECT_GE(result.errorPosition, 0);
    EXPECT_FALSE(result.errorText.empty());
}

// The rows differ in the kind of fault: a missing operand inside and at the end, an unknown
// function and an unknown variable, a second result after a comma, no text, an open parenthesis,
// too few arguments and a choice without its other branch.
INSTANTIATE_TEST_SUITE_P(Faults, FormulaErrors,
                         ::testing::Values(ErrorCase{"x+*2"}, ErrorCase{"foo(x)"}, ErrorCase{"1,2"},
                                           ErrorCase{""}, ErrorCase{"(x+1"}, ErrorCase{"x+"},
                                           ErrorCase{"pow(x)"}, ErrorCase{"x ? 1"}, ErrorCase{"w"}));

// Positions count characters from zero, so the stray star in "x+*2" is at 2 and the unknown name
// in "foo(x)" at 0.
TEST(FormulaCompiler, FaultsAreReportedWhereTheyAre)
{
    EXPECT_EQ(compile("x+*2").errorPosition, 2);
    EXPECT_EQ(compile("foo(x)").errorPosition, 0);
    EXPECT_EQ(compile("1,2").errorPosition, 1);
    // The comma at 5 separates arguments and is accepted; the fault is the one at 8, outside the
    // parentheses.
    EXPECT_EQ(compile("max(x,y),2").errorPosition, 8);
    EXPECT_EQ(compile("").errorPosition, 0);
}

TEST(FormulaCompiler, HistoryFunctionsReadTheBoundHistoryByTruncatedAge)
{
    FormulaHistory history;
    // Compiled while the history is still empty, so the values below can come only from reading it
    // at evaluation time.
    FormulaCompileResult result = compile("prevX(x)+10*prevR(y)", &history);
    ASSERT_TRUE(result.compiled) << result.errorText;
    // Newest first after the pushes: x 4 3 2 1, result 40 30 20 10.
    for (int i = 1; i <= 4; ++i)
        history.push(i, 0, 0, 10.0 * i);
    // The age is truncated toward zero, with 1 the newest entry: 1.9 reads age 1 and gives 4,
    // while 0.99 becomes 0 and gives 0. Ages below 1, beyond the four pushes, or NaN yield 0. With
    // x at 0 only the second term counts, so y = 4 gives 10 * 10 = 100.
    struct
    {
        double x, y, expected;
    } cases[] = {
        {1, 0, 4}, {1.9, 0, 4},  {2, 0, 3},  {4, 0, 1},   {4.99, 0, 1}, {5, 0, 0},
        {0, 0, 0}, {0.99, 0, 0}, {-1, 0, 0}, {0, 1, 400}, {0, 4, 100},  {std::nan(""), std::nan(""), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(result.program->evaluate(c.x, c.y, 0), c.expected)
            << "prevX(" << c.x << "), prevR(" << c.y << ")";

    // Not folded into a constant: a later push is seen.
    history.push(7, 0, 0, 0);
    // The same arguments gave 4 before the push.
    EXPECT_EQ(result.program->evaluate(1, 0, 0), 7);
}

// Each frame's result must be in the history before the next frame is computed. The single 1 at
// the input then halves from frame to frame: 1, 0.5, 0.25 and so on. These are powers of two,
// exact in float, so plain equality is enough.
TEST(FormulaCompiler, TheBlockFormWithAHistoryFeedsEachFrameToTheNext)
{
    FormulaHistory history;
    FormulaCompileResult result = compile("x+0.5*prevR(1)", &history);
    ASSERT_TRUE(result.compiled) << result.errorText;
    const float x[5] = {1, 0, 0, 0, 0}, zero[5] = {};
    float out[5] = {};
    result.program->evaluateBlock(x, zero, zero, out, 5);
    const float expected[5] = {1, 0.5f, 0.25f, 0.125f, 0.0625f};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;
    // The last frame's result is stored too, ready for the block that follows.
    EXPECT_EQ(history.values[FormulaHistory::SeriesResult][0], 0.0625);
    EXPECT_EQ(history.values[FormulaHistory::SeriesX][4 - 1], 0.0);
}

// A parser that read numbers through the locale would not take the point as decimal sign. Here 3 *
// 0.5 + 1.25 must be 2.75. The test is skipped where the system has no such locale.
TEST(FormulaCompiler, NumbersTakeAPointUnderACommaLocale)
{
    CommaLocale comma;
    if (!comma.available())
        GTEST_SKIP() << "no comma locale";
    FormulaCompileResult result = compile("x*0.5+1.25");
    ASSERT_TRUE(result.compiled) << result.errorText;
    EXPECT_EQ(result.program->evaluate(3, 0, 0), 2.75);
}

TEST(FormulaCompiler, TheUnavailableCompilerIsChosenByTheFactoryAndCompilesNothing)
{
    platform::chooseFormulaCompiler(platform::FormulaCompilerChoice::Unavailable);
    auto missing = platform::createFormulaCompiler();
    // The choice is shared by the whole process, so it is restored before the first check; the
    // compiler already made keeps its kind.
    platform::chooseFormulaCompiler(platform::FormulaCompilerChoice::Library);
    EXPECT_FALSE(missing->isAvailable());
    EXPECT_EQ(missing->name(), "muparser");
    FormulaCompileResult result = missing->compile("x", nullptr);
    EXPECT_FALSE(result.compiled);
    EXPECT_EQ(result.program, nullptr);
    EXPECT_FALSE(result.errorText.empty());
    EXPECT_TRUE(platform::createFormulaCompiler()->isAvailable());
}

// The formula mixes a history function, a library function and one with several arguments, so that
// each of these call paths runs under the guard. Compiling and filling the buffers come before the
// guarded section, where allocating is allowed.
TEST(FormulaCompiler, EvaluationAllocatesNothing)
{
    FormulaHistory history;
    FormulaCompileResult result = compile("x+0.5*prevR(1)+sin(y)*max(x,z)", &history);
    ASSERT_TRUE(result.compiled) << result.errorText;
    float x[512], y[512], z[512], out[512];
    for (int i = 0; i < 512; ++i)
        x[i] = y[i] = z[i] = 0.001f * i;
    RealtimeGuard guard;
    {
        RealtimeSection section;
        for (int block = 0; block < 100; ++block)
            result.program->evaluateBlock(x, y, z, out, 512);
        // The volatile store keeps the result in use, so the single evaluation is exercised as
        // well as the block form.
        volatile double sink = result.program->evaluate(1, 2, 3);
        (void)sink;
    }
    EXPECT_TRUE(guard.takeCounts().clean()) << guard.describe();
}

} // namespace
} // namespace zentor::test
