// The comparison and logic operators: declarations, the condition table on
// the block path (blocks of 4 and 64) and the value path, the gate's choice
// between its true and false inputs, NaN operands alike on every path, and
// the rename after the operator.

#include "ControlPaths.h"
#include "model/parameters/Parameter.h"
#include "modules/control/LogicOperators.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Checks the two-input condition module and the gate that selects between two further inputs, both
// against one table. For each row the first module must give 1 or 0, and the gate, fed the same
// operands, must pass its true or false sample at the same frames. Operators are chosen by number
// through parameter 0, so the enumerators, the choice list and the rename labels have to keep one
// order. The rename test leaves the bench aside and applies the queued events by hand.
const float quietNan = std::numeric_limits<float>::quiet_NaN();

TEST(LogicOperators, DeclareTheirPortsAndOperator)
{
    ModuleBench bench(48000, 64);
    Trunel& binary = bench.create("com.zentor.BinaryLogicOperator");
    EXPECT_EQ(binary.getName(), "Binary Logic Operator");
    EXPECT_EQ(channelNames(binary, ChannelDirectionInput),
              (std::vector<std::string>{"Left-Side Argument Input", "Right-Side Argument Input"}));
    EXPECT_EQ(channelNames(binary, ChannelDirectionOutput), std::vector<std::string>{"Result Output"});
    EXPECT_TRUE(binary.hasFlags(TrunelFlags::OneSampleBlock | TrunelFlags::Default));
    Parameter* choice = binary.getParameter(LogicOperatorBase::ParameterOperator);
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->getName(), "Operator");
    EXPECT_EQ(
        choice->getChoices(),
        (std::vector<std::string>{"Less than", "Less than or equal", "Greater than", "Greater than or equal",
                                  "Equal", "Different", "And", "Or", "XOR", "NAND", "NOR", "XNOR"}));

    ModuleBench other(48000, 64);
    Trunel& gate = other.create("com.zentor.LogicGate");
    EXPECT_EQ(gate.getName(), "Logic Gate");
    EXPECT_EQ(channelNames(gate, ChannelDirectionInput),
              (std::vector<std::string>{"Left-Side Argument Input", "Right-Side Argument Input",
                                        "Value for True Input", "Value for False Input"}));
    EXPECT_TRUE(gate.hasFlags(TrunelFlags::OneSampleBlock));
}

TEST(LogicOperators, ConditionTableOnEveryPath)
{
    // And and Or count any nonzero operand as true: 0.001 And -5 gives 1. XOR and XNOR compare the
    // values themselves, so 1 XOR 2 is 1 although both operands are nonzero. Negative zero equals
    // zero.
    struct
    {
        int op;
        std::vector<float> left, right, expected;
    } cases[] = {
        {LessThan, {0.2f, 0.3f, 0.4f}, {0.3f, 0.3f, 0.3f}, {1, 0, 0}},
        {LessOrEqual, {0.2f, 0.3f, 0.4f}, {0.3f, 0.3f, 0.3f}, {1, 1, 0}},
        {GreaterThan, {0.2f, 0.3f, 0.4f}, {0.3f, 0.3f, 0.3f}, {0, 0, 1}},
        {GreaterOrEqual, {0.2f, 0.3f, 0.4f}, {0.3f, 0.3f, 0.3f}, {0, 1, 1}},
        {Equal, {1.0f, 1.0f, -0.0f}, {1.0f, 2.0f, 0.0f}, {1, 0, 1}},
        {Different, {1.0f, 1.0f, -0.0f}, {1.0f, 2.0f, 0.0f}, {0, 1, 0}},
        {And, {0.001f, 0.0f, 1.0f, 0.0f}, {-5.0f, -5.0f, 0.0f, 0.0f}, {1, 0, 0, 0}},
        {Or, {0.001f, 0.0f, 1.0f, 0.0f}, {-5.0f, -5.0f, 0.0f, 0.0f}, {1, 1, 1, 0}},
        {Xor, {1.0f, 1.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 2.0f, 0.0f, 3.0f, 0.0f}, {0, 1, 0, 1, 1}},
        {Nand, {1.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0, 1, 1}},
        {Nor, {1.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0, 0, 1}},
        {Xnor, {0.0f, 1.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 2.0f, 1.0f}, {1, 1, 0, 0}},
    };
    for (const auto& c : cases)
        for (Path path : allPaths)
        {
            Render r{
                "com.zentor.BinaryLogicOperator", {{0, double(c.op)}}, {c.left, c.right}, c.expected.size()};
            EXPECT_EQ(render(r, path)[0], c.expected) << "operator " << c.op << ", " << pathName(path);

            // The gate passes T where the condition holds, else F.
            std::vector<float> t, f, gated;
            for (size_t i = 0; i < c.expected.size(); ++i)
            {
                // Both samples change with the frame, 0.5, 1.5, 2.5 against -0.5, -1.5, -2.5, so a
                // wrong side and a sample taken from a neighbouring frame both fail. Halves are
                // exact in float, which allows comparing the vectors with ==.
                t.push_back(0.5f + float(i));
                f.push_back(-0.5f - float(i));
                gated.push_back(c.expected[i] == 1.0f ? t.back() : f.back());
            }
            Render g{"com.zentor.LogicGate", {{0, double(c.op)}}, {c.left, c.right, t, f}, c.expected.size()};
            EXPECT_EQ(render(g, path)[0], gated) << "gate operator " << c.op << ", " << pathName(path);
        }
}

TEST(LogicOperators, GateGreaterThanPassesTrueOrFalse)
{
    for (Path path : allPaths)
    {
        // Inputs 2 and 3 carry the true and the false values: 2 > 1 holds and passes 0.5, 1 > 2
        // does not and passes -0.5.
        Render g{"com.zentor.LogicGate",
                 {{0, double(GreaterThan)}},
                 {{2.0f, 1.0f}, {1.0f, 2.0f}, {0.5f, 0.5f}, {-0.5f, -0.5f}},
                 2};
        EXPECT_EQ(render(g, path)[0], (std::vector<float>{0.5f, -0.5f})) << pathName(path);
    }
}

TEST(LogicOperators, NaNOperandsGiveTheSameResultOnEveryPathAndBlockSize)
{
    // A NaN is false and equal to the other operand; "<" and "<=" do not
    // hold, ">" and ">=" do. 72 frames cover full blocks of 64 and of 4.
    const int expectedByOp[LogicConditionCount] = {0, 0, 1, 1, 1, 0, 0, 1, 0, 1, 0, 1};
    std::vector<float> left(72, quietNan), right(72, 1.0f);
    for (int op = 0; op < LogicConditionCount; ++op)
    {
        // Only the operands are NaN; the results are 0 or 1, so the vectors can be compared with
        // ==.
        Render r{"com.zentor.BinaryLogicOperator", {{0, double(op)}}, {left, right}, 72};
        for (Path path : allPaths)
            EXPECT_EQ(render(r, path)[0], std::vector<float>(72, float(expectedByOp[op])))
                << "operator " << op << ", " << pathName(path);
    }
}

TEST(LogicOperators, RenameAfterTheOperatorAtTheNextGuiIdle)
{
    DirectModule<BinaryLogicOperator> binary;
    EXPECT_TRUE(binary.idle().empty()) << "initialisation renames nothing";
    // Indexed by operator number, so it needs one label per condition in the enumerators' order.
    // These are the names the module takes on, which differ from the choice texts for the
    // comparisons: "<" for "Less than".
    const char* labels[] = {"<", "<=", ">", ">=", "==", "!=", "And", "Or", "XOR", "NAND", "NOR", "XNOR"};
    for (int op = 0; op < LogicConditionCount; ++op)
    {
        binary.set(LogicOperatorBase::ParameterOperator, op);
        // idle() returns the renames queued since its last call, so a list of exactly one name
        // shows that one change posts one rename.
        EXPECT_EQ(binary.idle(), std::vector<std::string>{labels[op]});
    }
    EXPECT_EQ(binary->getName(), "XNOR");

    DirectModule<LogicGate> gate;
    gate.set(LogicOperatorBase::ParameterOperator, Different);
    // The old name still stands: the change has only queued the rename, and idle() below applies
    // it.
    EXPECT_EQ(gate->getName(), "Logic Gate");
    EXPECT_EQ(gate.idle(), std::vector<std::string>{"!="});
    EXPECT_EQ(gate->getName(), "!=");
}

} // namespace
} // namespace zentor::test
