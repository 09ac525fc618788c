/*
 * Scales audio by gains that glide to each new target, for a stereo gain, a panner and a
 * five-speaker panner, and mixes two channels for a width control that has no ramp. For the
 * gliding modules, a parameter update computes targets and publishes them, and the processing call
 * takes them at its start, begins a ramp, applies the stepped part and then finishes the block at
 * a constant gain. Gain keeps its own version of this path, with a shortcut for silent inputs and
 * a one-sample form, both sharing one ramp state.
 */
#include "modules/mixers/GainModules.h"

#include "engine_records/DSPInfo.h"
#include "foundation/Constants.h"
#include "foundation/TextConversions.h"
#include "foundation/Translation.h"
#include "model/parameters/Parameter.h"
#include "modules/common/GainParameter.h"

#include <cmath>
#include <cstring>
#include <immintrin.h>

namespace zentor
{

namespace
{

// out = g x in over n frames; in may be out.
void scaleFourWide(const float* in, float* out, float g, uint32_t n)
{
    // Used where the processor lacks AVX2. Each element is read before its own slot is written,
    // which is what lets in and out be the same buffer.
    for (uint32_t i = 0; i < n; ++i)
        out[i] = g * in[i];
}

// The attribute lets this one function use AVX2 instructions while the rest of the file needs
// none, so it may only be called once detection has succeeded.
__attribute__((target("avx2"))) void scaleEightWide(const float* in, float* out, float g, uint32_t n)
{
    const __m256 gains = _mm256_set1_ps(g);
    uint32_t i = 0;
    // The unaligned load and store matter, since process passes pointers moved on by the length of
    // the ramped part. With n = 20 this loop runs twice and the next one handles the last four
    // samples.
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(out + i, _mm256_mul_ps(gains, _mm256_loadu_ps(in + i)));
    for (; i < n; ++i)
        out[i] = g * in[i];
}

bool detectEightWide()
{
    __builtin_cpu_init(); // may run before the library's own detection
    return __builtin_cpu_supports("avx2");
}

// Set once during static initialisation, so processing only reads a constant.
const bool eightWide = detectEightWide();

inline void scale(const float* in, float* out, float g, uint32_t n)
{
    if (eightWide)
        scaleEightWide(in, out, g, n);
    else
        scaleFourWide(in, out, g, n);
}

} // namespace

void fiveSpeakerGains(double b, float gains[5])
{
    const double c1 = std::cos(b), c2 = std::cos(2 * b), c3 = std::cos(3 * b), c4 = std::cos(4 * b);
    const double s1 = std::sin(b), s2 = std::sin(2 * b), s3 = std::sin(3 * b), s4 = std::sin(4 * b);
    gains[0] = float(0.35579 - 0.35965 * c1 + 0.42548 * s1 - 0.06361 * c2 - 0.11778 * s2 + 0.00012 * c3 -
                     0.04692 * s3 + 0.02722 * c4 - 0.06146 * s4);
    gains[1] = float(0.16656 + 0.24162 * c1 + 0.27215 * s1 - 0.05322 * c2 + 0.22189 * s2 - 0.08418 * c3 +
                     0.05939 * s3 - 0.06994 * c4 + 0.08435 * s4);
    gains[2] = float(0.10492 + 0.33223 * c1 + 0.265 * c2 + 0.16902 * c3 + 0.05978 * c4);
    gains[3] = float(0.16656 + 0.24162 * c1 - 0.27215 * s1 - 0.05322 * c2 - 0.22189 * s2 - 0.08418 * c3 -
                     0.05939 * s3 - 0.06994 * c4 - 0.08435 * s4);
    gains[4] = float(0.35579 - 0.35965 * c1 - 0.42548 * s1 - 0.06361 * c2 + 0.11778 * s2 + 0.00012 * c3 +
                     0.04692 * s3 + 0.02722 * c4 + 0.06146 * s4);
}

// --- RampedGainModule ---

template <int Count> void RampedGainModule<Count>::initialize()
{
    ramp.setLength(gainRampLength(getDSPInfo()->sampleRate));
}

template <int Count> void RampedGainModule<Count>::postDSPInfoChanged()
{
    ramp.setLength(gainRampLength(getDSPInfo()->sampleRate));
}

// Entry k of inputOf names the input that feeds output k, so several outputs can share one input,
// each with its own gain.
template <int Count> void RampedGainModule<Count>::processGains(const int* inputOf)
{
    const uint32_t frames = getDSPInfo()->blockSize;
    double targets[Count];
    if (handOver.take(targets))
        ramp.begin(targets);
    const float* in[Count];
    float* out[Count];
    for (int k = 0; k < Count; ++k)
    {
        in[k] = getSampleIn(inputOf[k]);
        out[k] = getSampleOut(k);
    }
    uint32_t f = 0;
    if (ramp.pending)
    {
        // Taken once for the block, before the channel loop, because the channels share one
        // countdown and must all advance by the same m frames.
        const uint32_t m = ramp.takeFrames(frames);
        for (int k = 0; k < Count; ++k)
        {
            double g = ramp.current[k];
            const float step = float(ramp.step[k]);
            for (uint32_t i = 0; i < m; ++i)
            {
                out[k][i] = float(g) * in[k][i];
                g += step;
            }
            // Stored back so that a ramp longer than the block resumes at the gain where this one
            // stopped.
            ramp.current[k] = g;
        }
        f = m;
        if (ramp.countdown > 0)
            return;
        // Must come before the loop below, which takes its constant gains from ramp.current and
        // starts at the first frame after the ramp.
        ramp.settle();
    }
    for (int k = 0; k < Count; ++k)
    {
        const float g = float(ramp.current[k]);
        for (uint32_t i = f; i < frames; ++i)
            out[k][i] = g * in[k][i];
    }
}

// The members are defined in this source file, so each channel count in use needs its
// instantiation here; a new count needs a new line.
template class RampedGainModule<1>;
template class RampedGainModule<2>;
template class RampedGainModule<5>;

// --- Gain ---

Gain::Gain()
{
    setTypeName("Gain");
    setName("Gain");
    addAudioInputs(2);
    addAudioOutputs(2);
    setWritesOutputsEveryBlock();
    gainParameter(addNumber(0, "Amplitude"), 0.01).defaultValue(1.0);
    // The flag is added to those already set, and computeValues supplies the matching one-sample
    // path.
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::OneSampleBlock);
}

void Gain::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated || id == 0)
    {
        const double target = getParameterNumber(0);
        // Only published here; process and computeValues each look for a new target, so whichever
        // runs next starts the ramp.
        block.handOver.publish(&target);
    }
}

void Gain::postDSPInfoChanged()
{
    Trunel::postDSPInfoChanged();
    ramp.setLength(gainRampLength(getDSPInfo()->sampleRate));
    // The remembered cleared outputs were zeroed under the old block settings, so process must not
    // rely on them any more.
    forgetCleared();
}

void Gain::initialize()
{
    Trunel::initialize();
    ramp.setLength(gainRampLength(getDSPInfo()->sampleRate));
    forgetCleared();
}

void Gain::stop()
{
    Trunel::stop();
    forgetCleared();
}

void Gain::channelConnectionChange(int32_t direction, int32_t index, bool disconnected)
{
    Trunel::channelConnectionChange(direction, index, disconnected);
    // Just the two audio outputs are tracked, and the index test also keeps the access inside the
    // array.
    if (direction == ChannelDirectionOutput && index >= 0 && index < 2)
        block.cabledOut[index].store(!disconnected, std::memory_order_relaxed);
}

// Start ramps through this method, not through ramp.begin alone: process looks at block.ramping to
// decide whether there is a ramp to run.
void Gain::beginRamp(const double* targets)
{
    ramp.begin(targets);
    block.ramping = true;
}

void Gain::settleRamp()
{
    // Settling comes first because block.gain, which process uses for the constant part, is copied
    // from ramp.current afterwards.
    ramp.settle();
    block.ramping = false;
    block.gain = float(ramp.current[0]);
}

void Gain::process()
{
    // The same gain on both channels.
    double targets[1];
    if (block.handOver.take(targets))
        beginRamp(targets);
    const DSPInfo& dsp = *getDSPInfo();
    const uint32_t frames = dsp.blockSize;
    const float* in[2] = {getSampleIn(0), getSampleIn(1)};
    float* out[2] = {getSampleOut(0), getSampleOut(1)};
    // The silent block times a gain is silence. An output cleared by the last
    // block is still clear when no other mode wrote it since (the module's
    // last run was that process) and no other module writes its block. The
    // pool's flag is read last: it lies on a line the pull does not touch.
    const bool unbroken = getLastStamp() == block.processedStamp;
    // Overwritten only after the comparison above, which needs the stamp left by the previous
    // process call.
    block.processedStamp = getCurrentStamp();
    // Silence is recognised by the address of the shared silent block, not by looking at samples;
    // another buffer full of zeros is still scaled as live.
    const bool live[2] = {in[0] != dsp.silentBlock, in[1] != dsp.silentBlock};
    for (int k = 0; k < 2; ++k)
    {
        // The output is about to receive signal, so the mark is dropped and the next silent block
        // clears it again.
        if (live[k])
            block.clearedOut[k] = nullptr;
        else if (!unbroken || block.clearedOut[k] != out[k] ||
                 ((block.cabledOut[k].load(std::memory_order_relaxed) || isMonitoring()) &&
                  hasPooledOutputs()))
        {
            // Reached on the first silent block, after another mode ran, when the output address
            // changed, or when a cabled or monitored output lies in the pool. Otherwise the zeros
            // of the last block are still there and the write is saved.
            std::memset(out[k], 0, dsp.blockBytes);
            block.clearedOut[k] = out[k];
        }
    }
    // f is the first frame at constant gain: 0 without a ramp, the full block while a ramp goes
    // on. If a ramp ends after 20 of 64 frames, f is 20 and scale handles the other 44.
    const uint32_t f = block.ramping ? rampFrames(in, out, live, frames) : 0;
    for (int k = 0; k < 2; ++k)
        if (live[k] && f < frames)
            scale(in[k] + f, out[k] + f, block.gain, frames - f);
}

uint32_t Gain::rampFrames(const float* const* in, float* const* out, const bool* live, uint32_t frames)
{
    const uint32_t m = ramp.takeFrames(frames);
    const double from = ramp.current[0];
    const float step = float(ramp.step[0]);
    double g = from;
    for (int k = 0; k < 2; ++k)
    {
        if (!live[k])
            continue;
        // Each channel restarts from the same gain, so left and right get identical values frame
        // by frame.
        g = from;
        for (uint32_t i = 0; i < m; ++i)
        {
            out[k][i] = float(g) * in[k][i];
            g += step;
        }
    }
    // With both inputs silent no channel loop has moved g, yet the ramp must keep its pace. Adding
    // the step m times also gives the same rounding as a block with signal.
    if (!live[0] && !live[1])
        for (uint32_t i = 0; i < m; ++i)
            g += step;
    ramp.current[0] = g;
    // Returning the full block size tells process that nothing is left for the constant gain.
    if (ramp.countdown > 0)
        return frames;
    settleRamp();
    return m;
}

void Gain::computeValues()
{
    double targets[1];
    if (block.handOver.take(targets))
        beginRamp(targets);
    // The sample uses the gain before it is stepped, as in the block loops: at 0.5 with a step of
    // 0.1, this sample gets 0.5 and the next 0.6.
    const double g = ramp.current[0];
    outputValue(0) = float(getInputValue(0) * g);
    outputValue(1) = float(getInputValue(1) * g);
    if (block.ramping)
    {
        ramp.current[0] += ramp.step[0];
        // A countdown already at 0 (new settings mid-ramp) ends the ramp too.
        if (--ramp.countdown <= 0)
            settleRamp();
    }
}

// --- Pan ---

Pan::Pan()
{
    setTypeName("Pan");
    setName("Pan");
    addAudioInputs(1);
    addAudioOutputs(2);
    addNumber(0, "Pan").range(0.0, kHalfPi).step(0.01).decimals(3).defaultValue(kQuarterPi);
}

void Pan::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated || id == 0)
    {
        const double x = getParameterNumber(0);
        // Cosine and sine keep the sum of the squared gains at 1, so the power stays level across
        // the range; the default pi/4 gives about 0.707 on each side. The cast rounds the targets
        // to float, the precision in which they are applied.
        const double targets[2] = {double(float(std::cos(x))), double(float(std::sin(x)))};
        publishTargets(targets);
    }
}

void Pan::getDisplayValue(Parameter* parameter, std::string& out)
{
    if (!parameter || parameter->getId() != 0)
    {
        Trunel::getDisplayValue(parameter, out);
        return;
    }
    double v = 0.0;
    parameter->getValue(v);
    out = leftRightAngleText(v);
}

void Pan::process()
{
    // Both outputs read the single mono input.
    static const int inputOf[2] = {0, 0};
    processGains(inputOf);
}

// --- DIV5 ---

DIV5::DIV5()
{
    setTypeName("Continuous Surround Panner");
    setName("Continuous Surround Panner");
    addAudioInputs(1);
    addAudioOutputs(5);
    addNumber(0, "angle").range(-180.0, 180.0).step(0.01).decimals(3).defaultValue(0.0);
}

void DIV5::nameChannels()
{
    // The order must match the gains from fiveSpeakerGains, whose mirrored pairs are Ls with Rs
    // and Lf with Rf.
    const char* names[5] = {"Ls", "Lf", "C", "Rf", "Rs"};
    for (int k = 0; k < 5; ++k)
        nameOutput(k, names[k]);
}

void DIV5::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated || id == 0)
    {
        float gains[5];
        // Degrees become radians with the sign turned, so positive angles move to the right: +90
        // gives b = -pi/2, with about 0.919 on Rs and 0.363 on Rf.
        fiveSpeakerGains(-(kPi * getParameterNumber(0) * (1.0 / 180.0)), gains);
        double targets[5];
        for (int k = 0; k < 5; ++k)
            targets[k] = gains[k];
        publishTargets(targets);
    }
}

void DIV5::process()
{
    static const int inputOf[5] = {0, 0, 0, 0, 0};
    processGains(inputOf);
}

// --- StereoSqueezer ---

StereoSqueezer::StereoSqueezer()
{
    setTypeName("Stereo Squeezer");
    setName("Stereo Squeezer");
    addAudioInputs(2);
    addAudioOutputs(2);
    addNumber(0, "Width").range(0.0, 1.0).step(0.01).decimals(3).defaultValue(1.0);
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::OneSampleBlock);
}

void StereoSqueezer::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated || id == 0)
    {
        const double w = getParameterNumber(0);
        // The two factors add up to 1. Width 1 gives 1 and 0, which leaves the channels as they
        // are; width 0.5 gives 0.75 and 0.25; width 0 gives 0.5 each, the same mono mix on both
        // sides.
        direct.store(w * 0.5 + 0.5, std::memory_order_relaxed);
        cross.store((1.0 - w) * 0.5, std::memory_order_relaxed);
    }
}

void StereoSqueezer::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    const float d = float(direct.load(std::memory_order_relaxed));
    const float c = float(cross.load(std::memory_order_relaxed));
    const float* left = getSampleIn(0);
    const float* right = getSampleIn(1);
    float* outLeft = getSampleOut(0);
    float* outRight = getSampleOut(1);
    for (uint32_t i = 0; i < frames; ++i)
    {
        // Both inputs are read before either output is written, so an output that shares an
        // input's buffer does not disturb the mix of this frame.
        const float l = left[i], r = right[i];
        outLeft[i] = r * c + l * d;
        outRight[i] = l * c + r * d;
    }
}

void StereoSqueezer::computeValues()
{
    // The same mix as process for a single sample, computed in double and rounded only at the
    // output.
    const double d = direct.load(std::memory_order_relaxed);
    const double c = cross.load(std::memory_order_relaxed);
    const double l = getInputValue(0), r = getInputValue(1);
    outputValue(0) = float(r * c + l * d);
    outputValue(1) = float(r * d + l * c);
}

} // namespace zentor
