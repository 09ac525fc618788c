#pragma once
// Crossfaders over nine gain curves (A's curve / B's curve: "Cos/Sin",
// "Linear/Linear", ...). CrossFader mixes signal A and B under its "Fader"
// angle, FrossCader sends one signal to destination A and B, both gliding
// each change over a linear ramp; BasicCrossFader fades under an audio-rate
// fade input in [0, 1], sample by sample, without ramps.
//
// Threads: parameterUpdate runs on the thread that set the parameter and
// publishes the target gains or the curve; process runs on the processing
// thread, which prepares and runs the ramps.

#include "model/module/Trunel.h"
#include "modules/mixers/MixerRamps.h"

#include <atomic>
#include <string>
#include <vector>

namespace zentor
{

// The choice texts of "Crossfade Type", in index order.
const std::vector<std::string>& crossfadeCurveNames();
// The gains of A and B for curve `curve` at fade angle x (f = x / (pi/2));
// false for an index outside 0 to 8.
bool crossfadeGains(int curve, double x, double& a, double& b);

// The common part of CrossFader and FrossCader.
class RampedCrossFader : public Trunel
{
public:
    enum Parameters
    {
        ParameterFader = 0,
        ParameterCurve = 1
    };

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    // "Left Signal", "Both Signals", "Right Signal" or the position in -1 .. 1.
    void getDisplayValue(Parameter* parameter, std::string& out) override;
    void postDSPInfoChanged() override;
    void initialize() override;

    // The target gains from "Fader" and "Crossfade Type".
    void computeGains();

protected:
    RampedCrossFader();
    // Runs the block with gain a on A and b on B.
    template <class Frame> void processRamped(Frame frame);

private:
    TargetHandOver<2> handOver;
    GainRamp<2> ramp;
    double targets[2] = {};
};

class CrossFader : public RampedCrossFader
{
public:
    CrossFader();
    // Processing thread.
    void process() override;
};

class FrossCader : public RampedCrossFader
{
public:
    FrossCader();
    void process() override;
};

class BasicCrossFader : public Trunel
{
public:
    BasicCrossFader();
    void nameChannels() override;
    void process() override;

private:
    std::atomic<int32_t> curve{0};
};

} // namespace zentor
