#pragma once
// Resonant four-pole ladder low passes. MoogVCF is a linear four-stage
// recursion with feedback (each stage (1 + 0.3 z^-1) / (1 - (1 - f) z^-1)),
// its cutoff and resonance on audio inputs at every frame (the audio-input
// variant) or from two parameters. LadderFilter is the non-linear ladder with
// a tanh saturation in every stage, run twice per sample, its cutoff (Hz) and
// resonance on audio inputs. A state that ends a block non-finite is cleared.
//
// Threads: the parameter variant's coefficients are written by
// parameterUpdate on any thread as one published set; everything else
// belongs to the processing thread.

#include "model/module/Trunel.h"

#include <atomic>

namespace zentor
{

class MoogVCF : public Trunel
{
public:
    enum Parameters
    {
        ParameterCutoff = 0,
        ParameterResonance = 1
    };

    MoogVCF() : MoogVCF(false) {}
    explicit MoogVCF(bool audioInputs);

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void nameChannels() override;
    // Processing thread.
    void process() override;
    void stop() override;
    void initialize() override;

    struct Coefficients
    {
        double f = 0.0, q = 0.0, fb = 0.0, k = 0.0;
    };
    // Normalised cutoff and resonance to f, fb and k.
    static Coefficients coefficientsFor(double f, double q);

private:
    double frame(double x, const Coefficients& c);
    void clearStages();

    const bool audioInputs;
    // The parameter variant's set, written whole by parameterUpdate.
    std::atomic<uint32_t> published{0};
    Coefficients sets[2];
    double in1 = 0.0, in2 = 0.0, in3 = 0.0, in4 = 0.0;
    double out1 = 0.0, out2 = 0.0, out3 = 0.0, out4 = 0.0;
};

class LadderFilter : public Trunel
{
public:
    LadderFilter();

    void nameChannels() override;
    // Processing thread.
    void process() override;

private:
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0, s5 = 0.0;
};

} // namespace zentor
