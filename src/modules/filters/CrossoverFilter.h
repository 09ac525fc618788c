#pragma once
// The crossover filter: splits its input into a low and a high band that add
// up to an allpass-filtered copy of it, in a first-order form (one allpass,
// the bands sum to the input) or a fifth-order Butterworth form built from a
// third- and a second-order allpass (|LP|^2 + |HP|^2 = 1). A state that ends
// a block non-finite is cleared.
//
// Threads: an update on any thread writes the type into one
// atomic word; the state belongs to the processing thread. initialize and
// stop run while the module is not processing.

#include "model/module/Trunel.h"

#include <atomic>

namespace zentor
{

class CrossoverFilter : public Trunel
{
public:
    enum Type
    {
        FirstOrder = 0,
        FifthOrder = 1
    };

    CrossoverFilter();

    void postDSPInfoChanged() override;
    void nameChannels() override;
    // Processing thread.
    void process() override;
    void stop() override;
    void computeValues() override;
    void initialize() override;

    // The first-order allpass coefficient at f: the Taylor polynomial of
    // tan(pi f / Fs - pi / 4).
    static double allpassCoefficient(double frequency, double samplePeriod, double halfRate);
    // c1 .. c5 at f.
    void computeFifthOrder(double frequency);

private:
    void clearState();
    void firstOrderFrame(float x, float& low, float& high);
    void fifthOrderFrame(float x, float& low, float& high);
    // Type 1: coefficients and a cleared state for a new frequency.
    void followFrequency(float f);
    void endBlock();

    std::atomic<int32_t> type{FirstOrder};
    double a = 0.0;
    double h1 = 0.0, y1 = 0.0;
    double c1 = 0.0, c2 = 0.0, c3 = 0.0, c4 = 0.0, c5 = 0.0;
    double u1 = 0.0, u2 = 0.0, u3 = 0.0;
    double p1 = 0.0, p2 = 0.0, p3 = 0.0;
    double q1 = 0.0, q2 = 0.0;
    double lastFrequency = 0.0;
};

} // namespace zentor
