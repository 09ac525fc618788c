#pragma once
// Spectral gates. The logic gates compare two argument streams bin by bin
// and pass, for each bin, the frequency and magnitude of the true pair of
// inputs where the condition holds and of the false pair elsewhere. The
// band gates keep the bins whose value lies between two bounds and zero the
// others: the frequency gate moves from its old bounds to new ones across
// the bins of the next block's frames, the magnitude gate applies the
// bounds read in the block before.
//
// Threads: the operator and the bounds are mirrored into atomics on
// whichever thread set them; process reads them once per block (the
// operator once per frame) and alone keeps the previous bounds.

#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class SpectralLogicGate : public Trunel
{
public:
    enum Condition
    {
        LessThan = 0,
        LessThanOrEqual = 1,
        GreaterThan = 2,
        GreaterThanOrEqual = 3,
        Equal = 4,
        Different = 5,
        And = 6,
        Or = 7,
        Xor = 8,
        Nand = 9,
        Nor = 10,
        Xnor = 11
    };

    void nameChannels() override;
    // Processing thread.
    void process() override;

    // Whether the condition of the code holds for the arguments.
    static bool holds(int32_t code, float left, float right);

protected:
    // kind: the kind of the two argument streams.
    SpectralLogicGate(int32_t kind, const char* typeName);

private:
    const int32_t kind;
    std::atomic<int32_t> code{0};
};

class FrequencyLogicGate : public SpectralLogicGate
{
public:
    FrequencyLogicGate();
};

class MagnitudeLogicGate : public SpectralLogicGate
{
public:
    MagnitudeLogicGate();
};

class SpectralGate : public Trunel
{
public:
    enum Parameters
    {
        ParameterBound1 = 0,
        ParameterBound2 = 1
    };

    void initialize() override;
    void postDSPInfoChanged() override;
    // Processing thread.
    void process() override;

protected:
    SpectralGate(int32_t kind, const char* typeName);

private:
    const int32_t kind;
    std::atomic<double> bound1{0.0};
    std::atomic<double> bound2{0.0};
    // Processing thread.
    float previous1 = 0.0f;
    float previous2 = 0.0f;
};

class FrequencyGate : public SpectralGate
{
public:
    FrequencyGate();
};

class MagnitudeGate : public SpectralGate
{
public:
    MagnitudeGate();
};

} // namespace zentor
