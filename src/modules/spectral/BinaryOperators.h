#pragma once
// Bin-by-bin combinations of two spectral streams of one kind. The binary
// operators apply one of six operators and take a newly chosen one at the
// next frame boundary of the instance's frame synchroniser, so one block
// never mixes two operators and every operator of a patch changes on the
// same frame; choosing one renames the module to its symbol at once. The
// breeders cross-fade the streams by a ratio, or by a fresh random weight
// for every bin.
//
// Threads: the pending operator (or the ratio and the switch) is mirrored
// into atomics on whichever thread set the parameter; onFrameBoundary
// runs on the processing thread after a block and makes the pending
// operator the active one, which process reads once per block.

#include "engine_records/FFTSyncListener.h"
#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class SpectralBinaryOperator : public Trunel, public FFTSyncListener
{
public:
    enum Parameters
    {
        ParameterOperator = 0
    };
    enum Operator
    {
        Plus = 0,
        Minus = 1,
        Times = 2,
        Divide = 3,
        Min = 4,
        Max = 5
    };

    ~SpectralBinaryOperator() override;

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void initialize() override;
    void preDSPInfoChanged() override;
    void postDSPInfoChanged() override;
    // Processing thread.
    void process() override;
    // Processing thread, after a block that ends a hop.
    void onFrameBoundary(uint64_t samplePosition) override;

    int32_t getActiveOperator() const { return active.load(std::memory_order_relaxed); }
    int32_t getPendingOperator() const { return pending.load(std::memory_order_relaxed); }

protected:
    // kind: ChannelKindFrequency or ChannelKindMagnitude.
    SpectralBinaryOperator(int32_t kind, const char* typeName);

private:
    int32_t operatorParameterValue() const;

    const int32_t kind;
    std::atomic<int32_t> active{0};
    std::atomic<int32_t> pending{0};
};

class FrequencyBinaryOperator : public SpectralBinaryOperator
{
public:
    FrequencyBinaryOperator();
};

class MagBinaryOperator : public SpectralBinaryOperator
{
public:
    MagBinaryOperator();
};

class SpectralBreeder : public Trunel
{
public:
    enum Parameters
    {
        ParameterBreedRatio = 0,
        ParameterCrazyGenetics = 1
    };

    // Processing thread.
    void process() override;

protected:
    SpectralBreeder(int32_t kind, const char* typeName);

private:
    const int32_t kind;
    std::atomic<double> ratio{0.5};
    std::atomic<bool> crazyGenetics{false};
};

class FrequencyBreeder : public SpectralBreeder
{
public:
    FrequencyBreeder();
};

class MagnitudeBreeder : public SpectralBreeder
{
public:
    MagnitudeBreeder();
};

} // namespace zentor
