#pragma once
// One-pole lags on an audio signal. The envelope follower rectifies its
// input and follows it with separate attack and release times, with an
// activity output above 0.0001; the smoother lags its input with one time in
// milliseconds; the basic smoother with a time in samples from its second
// input, sample by sample. A step is 99 % covered after the given time. A
// level below 1e-10 at the end of a block (or value) becomes exactly 0.
//
// Threads: parameterUpdate runs on the thread that set the parameter and
// writes the coefficient words; process and computeValues run on the
// processing thread, which owns the level; postDSPInfoChanged and stop run
// while the module is not processing.

#include "model/module/Trunel.h"

#include <atomic>

namespace zentor
{

// exp(ln(0.01) / samples): the lag that covers 99 % of a step in that many samples.
double lagCoefficient(double samples);

class EnvelopeFollower : public Trunel
{
public:
    enum Parameters
    {
        ParameterAttack = 0,
        ParameterRelease = 1
    };

    EnvelopeFollower();

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void postDSPInfoChanged() override;
    void nameChannels() override;
    // Processing thread.
    void process() override;
    void stop() override;
    void computeValues() override;

    // Both coefficients from the parameters.
    void computeCoefficients();
    // For tests.
    double getLevel() const { return level; }

private:
    double coefficientOf(int32_t id) const;

    std::atomic<double> attackCoefficient{0.0};
    std::atomic<double> releaseCoefficient{0.0};
    double level = 0.0;
};

class Smoother : public Trunel
{
public:
    enum Parameters
    {
        ParameterTime = 0
    };

    Smoother();

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void postDSPInfoChanged() override;
    // Processing thread.
    void process() override;
    void stop() override;
    void computeValues() override;

    void computeCoefficient();
    double getLevel() const { return level; }

private:
    std::atomic<double> coefficient{0.0};
    double level = 0.0;
};

// The time input is taken by its magnitude: a negative time lags as the
// positive one does. A time of 0 passes the input through.
class BasicSmoother : public Trunel
{
public:
    enum Inputs
    {
        InputSignal = 0,
        InputTime = 1
    };

    BasicSmoother();

    void nameChannels() override;
    // Processing thread.
    void process() override;
    void computeValues() override;

    double getLevel() const { return level; }
    double getCoefficient() const { return coefficient; }

private:
    // A new time recomputes the coefficient; a NaN never counts as new.
    void takeTime(float time);

    double coefficient = 0.0;
    double level = 0.0;
    float lastTime = 0.0f;
};

} // namespace zentor
