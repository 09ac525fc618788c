#pragma once
// Single-parameter mixing modules: Gain scales a stereo pair, Pan places a
// mono signal in a pair by a sine/cosine law, DIV5 places it on five
// loudspeakers by an angle, StereoSqueezer narrows a pair towards mono.
// Gain, Pan and DIV5 glide every change over a linear ramp of
// gainRampLength samples, from silence after creation.
//
// Threads: parameterUpdate runs on the thread that set the parameter and
// publishes the new targets; process and computeValues run on the
// processing thread, which prepares and runs the ramps.

#include "model/module/Trunel.h"
#include "modules/mixers/MixerRamps.h"

#include <atomic>

namespace zentor
{

// Shared by Pan and DIV5: Count gains, each scaling the input it names
// (InputOf) into one output.
template <int Count> class RampedGainModule : public Trunel
{
public:
    void postDSPInfoChanged() override;
    void initialize() override;

protected:
    void publishTargets(const double* values) { handOver.publish(values); }
    // One block: output k = gain k x input inputOf[k].
    void processGains(const int* inputOf);

    TargetHandOver<Count> handOver;
    GainRamp<Count> ramp;
};

class Gain : public Trunel
{
public:
    Gain();
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void postDSPInfoChanged() override;
    void initialize() override;
    void stop() override;
    // Processing thread. A channel whose input has no cable reads the silent
    // block: its output is cleared once and left so while the module runs
    // block after block; in a block other modules write too (pooled
    // outputs), it is cleared every block while a cable or the meters read
    // it.
    void process() override;
    // A ramp on the value path lasts a ramp length of calls.
    void computeValues() override;
    // GUI thread: whether each output has a cable.
    void channelConnectionChange(int32_t direction, int32_t index, bool disconnected) override;

private:
    void beginRamp(const double* targets);
    void settleRamp();
    // The frames of the block a ramp scaled (all of them while it lasts).
    uint32_t rampFrames(const float* const* in, float* const* out, const bool* live, uint32_t frames);
    void forgetCleared() { block.clearedOut[0] = block.clearedOut[1] = nullptr; }

    // What a block without a ramp reads and writes, on one cache line.
    struct alignas(64) BlockState
    {
        TargetHandOver<1> handOver;
        // Processing thread: the outputs last cleared for an input without
        // a cable, and the stamp of the last process.
        float* clearedOut[2] = {};
        CycleStamp processedStamp = kNeverRan;
        // Processing thread: the settled gain, and whether a ramp runs.
        float gain = 0.0f;
        bool ramping = false;
        std::atomic<bool> cabledOut[2] = {};
    } block;
    // Processing thread: read while a ramp runs or a change arrives.
    GainRamp<1> ramp;
};

class Pan : public RampedGainModule<2>
{
public:
    Pan();
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    // "Left Signal", "Both Signals", "Right Signal" or the position in -1 .. 1.
    void getDisplayValue(Parameter* parameter, std::string& out) override;
    void process() override;
};

class DIV5 : public RampedGainModule<5>
{
public:
    DIV5();
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void nameChannels() override;
    void process() override;
};

class StereoSqueezer : public Trunel
{
public:
    StereoSqueezer();
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void process() override;
    void computeValues() override;

private:
    std::atomic<double> direct{1.0};
    std::atomic<double> cross{0.0};
};

} // namespace zentor
