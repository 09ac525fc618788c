#pragma once
// Maps one audio-rate signal sample by sample through one of twenty-six
// functions, optionally clipped to [-1, 1], and renames itself after the
// chosen function. Conversions to an integer follow IntegerConversion.h;
// the standard functions are the single-precision ones of the C library.
//
// Threads: as BinaryOperator.

#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class UnaryOperator : public Trunel
{
public:
    enum Parameters
    {
        ParameterOperator = 0,
        ParameterClip = 1
    };

    enum Operator
    {
        Inversion = 0,
        Reciprocal = 1,
        Abs = 2,
        Floor = 3,
        Ceil = 4,
        Square = 5,
        Cube = 6,
        Sqrt = 7,
        Exp = 8,
        Log = 9,
        Log10 = 10,
        Sin = 11,
        Cos = 12,
        Tan = 13,
        Asin = 14,
        Acos = 15,
        Atan = 16,
        Sinh = 17,
        Cosh = 18,
        Tanh = 19,
        LogicalNot = 20,
        Round = 21,
        Truncate = 22,
        Precision1 = 23,
        Precision2 = 24,
        Precision3 = 25,
        OperatorCount = 26
    };

    UnaryOperator();

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    // Processing thread.
    void process() override;
    void computeValues() override;

    // One result of a function; an index outside the table gives 0.
    static float apply(int32_t op, float x);

private:
    std::atomic<int32_t> op{Inversion};
    std::atomic<bool> clip{false};
};

} // namespace zentor
