#pragma once
// Exponential envelopes: a trigger input that is not 0 sets the value to 1,
// which then decays to 1 % in (decay + 1) milliseconds. ExpEnvelope takes the
// decay from a parameter, BasicExpEnvelope from an audio input read once per
// block (or value); a decay input held at exactly 0 never computes a
// coefficient, so the value falls from 1 to 0 on the sample after the
// trigger. The activity output is 1 while the value is above 0.0001.
//
// Threads: parameterUpdate runs on the thread that set the parameter and
// writes the coefficient word; process and computeValues run on the
// processing thread, which owns the value.

#include "model/module/Trunel.h"

#include <atomic>

namespace zentor
{

// exp(ln(0.01) / ((decay + 1) ms in samples)).
double exponentialDecayCoefficient(double decayMilliseconds, double samplesPerMs);

class ExpEnvelope : public Trunel
{
public:
    enum Parameters
    {
        ParameterDecay = 0
    };

    ExpEnvelope();

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void postDSPInfoChanged() override;
    void nameChannels() override;
    // Processing thread.
    void process() override;
    void start() override;
    void computeValues() override;

    void computeCoefficient();
    double getValue() const { return value; }

private:
    std::atomic<double> coefficient{0.0};
    double value = 0.0;
};

class BasicExpEnvelope : public Trunel
{
public:
    enum Inputs
    {
        InputTrigger = 0,
        InputDecay = 1
    };

    BasicExpEnvelope();

    void postDSPInfoChanged() override;
    void nameChannels() override;
    // Processing thread.
    void process() override;
    void start() override;
    void computeValues() override;

private:
    void takeDecay(float decayInput);

    double value = 0.0;
    double coefficient = 0.0;
    double lastDecayTime = 0.0;
};

} // namespace zentor
