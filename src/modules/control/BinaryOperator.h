#pragma once
// Combines two audio-rate signals sample by sample with one of eleven
// operators (L the first input, R the second), optionally clipped to
// [-1, 1], and renames itself after the chosen operator. All arithmetic is
// in single precision; the block and the value path share the formulas.
//
// Threads: parameterUpdate writes the operator and the clip flag (atomic
// words), the processing thread reads them once per block or value; the
// rename is posted to the GUI thread.

#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class BinaryOperator : public Trunel
{
public:
    enum Parameters
    {
        ParameterOperator = 0,
        ParameterClip = 1
    };

    enum Operator
    {
        Add = 0,
        Subtract = 1,
        Multiply = 2,
        Divide = 3,
        Modulo = 4,
        Power = 5,
        Minimum = 6,
        Maximum = 7,
        Loudest = 8,
        Quietest = 9,
        Atan2 = 10,
        OperatorCount = 11
    };

    BinaryOperator();

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    // Processing thread.
    void process() override;
    void computeValues() override;

    // One result of an operator; an index outside the table gives 0.
    static float apply(int32_t op, float left, float right);

private:
    // A block of an operator as plain loops; any operator.
    static void applyPlain(int32_t op, const float* left, const float* right, float* out, uint32_t frames);

    std::atomic<int32_t> op{Add};
    std::atomic<bool> clip{false};
};

// The clip option: above 1 gives 1, below -1 (or NaN) gives -1.
inline float clipToUnit(float r)
{
    if (r > 1.0f)
        return 1.0f;
    if (!(r >= -1.0f))
        return -1.0f;
    return r;
}

} // namespace zentor
