/*
 * Implements two ladder low passes that feed the last stage back into the first. MoogVCF takes its
 * coefficients from coefficientsFor, either per frame from audio inputs or per block from the set
 * that parameterUpdate published, and passes each sample through frame. LadderFilter works out its
 * own coefficients per frame and runs its saturating stages twice. Both keep their stage values
 * between blocks and reset them when a block leaves one of them non-finite.
 */
#include "modules/filters/MoogVCF.h"

#include "engine_records/DSPInfo.h"
#include "foundation/Constants.h"
#include "model/parameters/Parameter.h"
#include "modules/common/NyquistRange.h"
#include "modules/filters/Filters.h"

#include <algorithm>
#include <cmath>

namespace zentor
{

MoogVCF::MoogVCF(bool withAudioInputs) : audioInputs(withAudioInputs)
{
    setTypeName("Moog VCF");
    addAudioInputs(audioInputs ? 3 : 1);
    addAudioOutputs(1);
    // The audio-input variant has no parameters of its own, so it drops the editor and the
    // presets.
    if (audioInputs)
    {
        setEditorKind(EditorKindNone);
        setCapabilityFlags(getCapabilityFlags() & ~TrunelFlags::Presets);
    }
    else
    {
        addNumber(ParameterCutoff, "Cutoff Frequency")
            .range(0.0, 1.16)
            .step(0.01)
            .decimals(3)
            .defaultValue(0.58);
        addNumber(ParameterResonance, "Resonance").range(0.0, 4.0).step(0.01).decimals(3).defaultValue(2.0);
    }
}

MoogVCF::Coefficients MoogVCF::coefficientsFor(double f, double q)
{
    Coefficients c;
    // Without the floor, f = 0 would make g in frame 1 and the stages would never decay. NaN also
    // ends at 0.05, since it fails the comparison.
    c.f = f >= 0.05 ? f : 0.05;
    c.q = q;
    c.fb = (1.0 - 0.15 * c.f * c.f) * q;
    // At zero frequency a stage gains 1.3 / f and four gain 2.8561 / f^4; k cancels this, as
    // 0.35013 * 2.8561 is about 1. For f = 0.58 and q = 2, fb is 1.899 and k 0.0396.
    c.k = c.f * c.f * 0.35013 * (c.f * c.f);
    return c;
}

void MoogVCF::initialize()
{
    clearStages();
    // Zeroed sets have k = 0, so the parameter variant is silent until parameterUpdate publishes a
    // set.
    sets[0] = sets[1] = Coefficients{};
    published.store(0, std::memory_order_release);
}

void MoogVCF::clearStages()
{
    in1 = in2 = in3 = in4 = 0.0;
    out1 = out2 = out3 = out4 = 0.0;
}

void MoogVCF::stop()
{
    Trunel::stop();
    clearStages();
}

void MoogVCF::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    // ChannelsCreated is let through so that a first set exists before either parameter is
    // changed.
    if (audioInputs ||
        (id != BuiltinParameter::ChannelsCreated && id != ParameterCutoff && id != ParameterResonance))
        return;
    double f = 0.0, q = 0.0;
    if (Parameter* cutoff = getParameter(ParameterCutoff))
        cutoff->getValue(f);
    if (Parameter* resonance = getParameter(ParameterResonance))
        resonance->getValue(q);
    // Written into the set the processing thread does not read, then published.
    const uint32_t next = 1u - published.load(std::memory_order_acquire);
    sets[next] = coefficientsFor(limitedParameter(f, 0.0, 1.16, 0.0), limitedParameter(q, 0.0, 4.0, 0.0));
    // The release store pairs with the acquire load in process, which makes the finished set
    // visible along with its index.
    published.store(next, std::memory_order_release);
}

void MoogVCF::nameChannels()
{
    if (!audioInputs)
        return;
    const DSPInfo* dsp = getDSPInfo();
    setChannelName(ChannelDirectionInput, 1,
                   withNyquistRange("Cutoff Frequency Input (Hz)", dsp ? dsp->nyquist : 0.0));
    nameInput(2, "Resonance [0, 1.0]");
}

double MoogVCF::frame(double x, const Coefficients& c)
{
    // The feedback uses out4 from the previous frame, a delay of one sample that lets the loop be
    // computed without solving for it.
    const double u = (x - out4 * c.fb) * c.k;
    const double g = 1.0 - c.f;
    // Each stage needs its previous input, so in1 to in4 are replaced just after the stage has
    // used them.
    out1 = g * out1 + (0.3 * in1 + u);
    in1 = u;
    out2 = g * out2 + (0.3 * in2 + out1);
    in2 = out1;
    out3 = g * out3 + (0.3 * in3 + out2);
    in3 = out2;
    out4 = g * out4 + (0.3 * in4 + out3);
    in4 = out3;
    return out4;
}

void MoogVCF::process()
{
    const DSPInfo& dsp = *getDSPInfo();
    const uint32_t frames = dsp.blockSize;
    const float* in = getSampleIn(0);
    float* out = getSampleOut(0);
    if (audioInputs)
    {
        const float* cutoff = getSampleIn(1);
        const float* resonance = getSampleIn(2);
        const float half = dsp.nyquistFloat;
        for (uint32_t n = 0; n < frames; ++n)
        {
            // Written so that a NaN control becomes 0 and does not reach the stages.
            const float r = resonance[n] > 0.0f ? std::min(resonance[n], 1.0f) : 0.0f;
            const float c = cutoff[n] > 0.0f ? std::min(cutoff[n], half) : 0.0f;
            // Maps 0 to half the rate onto f of 0 to 1.16, and resonance 0 to 1 onto q of 0 to 4:
            // 12000 Hz of 24000 gives 0.58.
            const Coefficients k = coefficientsFor(double(c) / double(half) * 1.16, 4.0 * double(r));
            out[n] = static_cast<float>(frame(in[n], k));
        }
    }
    else
    {
        // Copied once, so a whole block runs on one set.
        const Coefficients k = sets[published.load(std::memory_order_acquire)];
        for (uint32_t n = 0; n < frames; ++n)
            out[n] = static_cast<float>(frame(in[n], k));
    }
    const double state[] = {in1, in2, in3, in4, out1, out2, out3, out4};
    for (double v : state)
        if (!std::isfinite(v))
        {
            clearStages();
            break;
        }
}

LadderFilter::LadderFilter()
{
    setTypeName("Ladder Filter");
    addAudioInputs(3);
    addAudioOutputs(1);
    setEditorKind(EditorKindNone);
    setCapabilityFlags(getCapabilityFlags() & ~TrunelFlags::Presets);
}

void LadderFilter::nameChannels()
{
    const DSPInfo* dsp = getDSPInfo();
    setChannelName(ChannelDirectionInput, 1,
                   withNyquistRange("Cutoff Frequency Input (Hz)", dsp ? dsp->nyquist : 0.0));
    nameInput(2, "Resonance [0, 1.0]");
}

void LadderFilter::process()
{
    const DSPInfo& dsp = *getDSPInfo();
    const uint32_t frames = dsp.blockSize;
    const float* in = getSampleIn(0);
    const float* cutoff = getSampleIn(1);
    const float* resonance = getSampleIn(2);
    float* out = getSampleOut(0);
    // The factor is 1 / 40000 and t multiplies by 40000 again, so for small signals a stage is a
    // plain one-pole step of size 1 - e.
    auto T = [](double v) { return std::tanh(v * 0.000025); };
    for (uint32_t n = 0; n < frames; ++n)
    {
        const double x = in[n];
        // The cap at 0.994 keeps R below 4.
        const double r = resonance[n] > 0.0f ? std::min(double(resonance[n]), 0.994) : 0.0;
        const double c = cutoff[n] > 0.0f ? std::min(double(cutoff[n]), dsp.nyquist) : 0.0;
        const double phi = c * dsp.samplePeriod;
        const double p = phi * phi * phi * 1.873 + phi * phi * 0.4955 - phi * 0.649 + 0.9988;
        // The phase is halved because the stages run twice per sample. A cutoff of 0 gives e = 1
        // and t = 0, so the stages hold their values.
        const double e = std::exp(p * -kTwoPi * (phi * 0.5));
        const double t = (1.0 - e) * 40000.0;
        const double a = 1.8409 * phi - 3.9364 * phi * phi + 0.9968;
        const double R = 4.0 * r;

        // First pass: the feedback is s5 from the previous sample, and each later stage takes the
        // new value of the one before it.
        const double u0 = s0 + t * (std::tanh((x - R * s5 * a) * 0.000025) - T(s0));
        const double u1 = s1 + t * (T(u0) - T(s1));
        const double u2 = s2 + t * (T(u1) - T(s2));
        const double u3 = s3 + t * (T(u2) - T(s3));
        // Averages the last stage over two successive passes, a delay of half a pass. It must be
        // taken before s4 is overwritten.
        const double h = (u3 + s4) * 0.5;
        s4 = u3;

        // Second pass: the same input x again, now with the feedback h from the first.
        const double w0 = u0 + t * (std::tanh((x - R * h * a) * 0.000025) - T(u0));
        const double w1 = u1 + t * (T(w0) - T(u1));
        const double w2 = u2 + t * (T(w1) - T(u2));
        const double w3 = u3 + t * (T(w2) - T(u3));
        s0 = w0, s1 = w1, s2 = w2, s3 = w3;
        s5 = (w3 + s4) * 0.5;
        s4 = w3;
        out[n] = static_cast<float>(s5);
    }
    const double state[] = {s0, s1, s2, s3, s4, s5};
    for (double v : state)
        if (!std::isfinite(v))
        {
            s0 = s1 = s2 = s3 = s4 = s5 = 0.0;
            break;
        }
}

} // namespace zentor
