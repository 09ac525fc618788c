#pragma once
// Comparisons and logic of two audio-rate signals, sample by sample, with
// one of twelve operators: BinaryLogicOperator outputs 1 where the
// condition holds and 0 elsewhere; LogicGate outputs its "true" input where
// it holds and its "false" input elsewhere. Both rename themselves after
// the chosen operator.
//
// A value is true when it is less than or greater than 0, and two values
// differ when one is less than or greater than the other, so a NaN operand
// is false and equal to the other operand. The order comparisons are
// written as "<" and "<=" and as the negations of "<=" and "<": with a NaN
// operand "<" and "<=" are false and ">" and ">=" are true, on the block and
// the value path alike.
//
// Threads: parameterUpdate writes the operator (an atomic word), the
// processing thread reads it once per block or value; the rename is posted
// to the GUI thread.

#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

enum LogicCondition
{
    LessThan = 0,
    LessOrEqual = 1,
    GreaterThan = 2,
    GreaterOrEqual = 3,
    Equal = 4,
    Different = 5,
    And = 6,
    Or = 7,
    Xor = 8,
    Nand = 9,
    Nor = 10,
    Xnor = 11,
    LogicConditionCount = 12
};

// Whether the condition holds for L and R; false for an index outside the table.
bool logicCondition(int32_t condition, float left, float right);

// The operator parameter, its update and the rename, shared by both types.
class LogicOperatorBase : public Trunel
{
public:
    enum Parameters
    {
        ParameterOperator = 0
    };

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void nameChannels() override;

protected:
    // The two operands come first; `inputs` counts the inputs after them too.
    LogicOperatorBase(const char* name, int32_t inputs);
    int32_t condition() const { return op.load(std::memory_order_relaxed); }
    // out[i] := choose(i, whether the condition holds for l[i] and r[i]) over
    // the block; false, having written nothing, for an unknown condition.
    template <class Choose>
    bool writeWhereHolds(const float* l, const float* r, float* out, Choose&& choose) const;

private:
    std::atomic<int32_t> op{LessThan};
    const int32_t inputs;
};

class BinaryLogicOperator : public LogicOperatorBase
{
public:
    BinaryLogicOperator();
    // Processing thread.
    void process() override;
    void computeValues() override;
};

class LogicGate : public LogicOperatorBase
{
public:
    LogicGate();
    // Processing thread.
    void process() override;
    void computeValues() override;
};

} // namespace zentor
