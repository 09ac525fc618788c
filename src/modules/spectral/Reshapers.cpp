/*
 * Turns each incoming spectral frame into an outgoing one by remapping its bins, altering their
 * values or redrawing the curve through them. The constructors declare matching input and output
 * channels and add the parameters. The two scale factors reach process directly through mirrored
 * atomics. Shift, offset and point count also depend on the DSP settings, so they are recomputed
 * on a parameter change and again on a settings change. process loads such a setting once, then
 * loops over the block's frames; no frame depends on the one before it.
 */
#include "modules/spectral/Reshapers.h"

#include "engine_records/DSPInfo.h"
#include "model/parameters/Parameter.h"
#include "modules/spectral/SpectralSupport.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace zentor
{

namespace
{

// Keeps the fallback when the module has no parameter with this id, so the update methods always
// have a number to work with.
double parameterNumber(const Trunel& module, int32_t id, double fallback)
{
    double value = fallback;
    if (Parameter* parameter = module.getParameter(id))
        parameter->getValue(value);
    return value;
}

// A kind other than frequency is treated as magnitude, here and in spectralOut, which lets one
// shifter or stretcher body serve both streams.
float* const* spectralIn(const Trunel& module, int32_t kind)
{
    return kind == ChannelKindFrequency ? module.getFrequencyIn(0) : module.getMagnitudeIn(0);
}

float* spectralOut(const Trunel& module, int32_t kind, uint32_t frame)
{
    return kind == ChannelKindFrequency ? module.getFrequencyOut(0, int32_t(frame))
                                        : module.getMagnitudeOut(0, int32_t(frame));
}

void oneSpectralPair(Trunel& module, int32_t kind)
{
    module.setChannelCount(ChannelDirectionInput, kind, 1);
    module.setChannelCount(ChannelDirectionOutput, kind, 1);
}

} // namespace

// --- Pitch scaler ---

FrequencyScaler::FrequencyScaler()
{
    setTypeName("Pitch Scaler");
    setName("Pitch Scaler");
    oneSpectralPair(*this, ChannelKindFrequency);
    oneSpectralPair(*this, ChannelKindMagnitude);
    addNumber(0, "Scale").range(0, 2).step(0.01).decimals(3).defaultValue(1).unit("x").mirror(scale);
}

void FrequencyScaler::process()
{
    const DSPInfo& dsp = *getDSPInfo();
    const uint32_t bins = dsp.bins;
    // The loop walks destinations and fetches output bin j from input bin j / s, hence the
    // inverse. With s = 2, output bins 6 and 7 both read input bin 3, and its frequency is doubled
    // to suit the new place. A scale that is zero, negative or NaN takes the fixed 10000 instead
    // of a division.
    const float s = float(scale.load(std::memory_order_relaxed));
    // At most the largest float, so that j x inv is a number for every j.
    float inv = s > 0.0f ? float(std::min(1.0 / double(s), double(FLT_MAX))) : 10000.0f;
    if (!(inv == inv))
        inv = 10000.0f;
    for (uint32_t f = 0; f < dsp.framesPerBlock; ++f)
    {
        const float* frequencyIn = getFrequencyIn(0)[f];
        const float* magnitudeIn = getMagnitudeIn(0)[f];
        float* frequencyOut = getFrequencyOut(0, int32_t(f));
        float* magnitudeOut = getMagnitudeOut(0, int32_t(f));
        for (uint32_t j = 0; j < bins; ++j)
        {
            // Cleared first, because a source beyond the frame skips the rest of the body and a
            // silent source bin writes nothing.
            frequencyOut[j] = 0.0f;
            magnitudeOut[j] = 0.0f;
            const float source = float(j) * inv;
            // Compared before converting: a source beyond the frame stays 0.
            if (!(source < float(bins)))
                continue;
            const uint32_t index = uint32_t(source);
            const float m = magnitudeIn[index];
            if (m > 0.0f)
            {
                magnitudeOut[j] = m;
                frequencyOut[j] = s * frequencyIn[index];
            }
            // A bin left without a frequency copies its lower neighbour, which is already final
            // because j rises. One sounding bin can therefore spread upward over a run of silent
            // ones. Bins whose source lies past the frame were skipped above and stay zero.
            if (frequencyOut[j] == 0.0f && j > 0)
            {
                frequencyOut[j] = frequencyOut[j - 1];
                magnitudeOut[j] = magnitudeOut[j - 1];
            }
        }
    }
}

// --- Magnitude scaler ---

MagnitudeScaler::MagnitudeScaler()
{
    setTypeName("Magnitude Scaler");
    setName("Scaler");
    oneSpectralPair(*this, ChannelKindMagnitude);
    addNumber(0, "Scale").range(0, 2).step(0.01).decimals(3).defaultValue(1).unit("x").mirror(scale);
}

// A plain gain without a ceiling: a magnitude of 0.8 at scale 2 leaves as 1.6.
void MagnitudeScaler::process()
{
    const DSPInfo& dsp = *getDSPInfo();
    const float s = float(scale.load(std::memory_order_relaxed));
    for (uint32_t f = 0; f < dsp.framesPerBlock; ++f)
    {
        const float* in = getMagnitudeIn(0)[f];
        float* out = getMagnitudeOut(0, int32_t(f));
        for (uint32_t k = 0; k < dsp.bins; ++k)
            out[k] = s * in[k];
    }
}

// --- Shifters ---

SpectralShifter::SpectralShifter(int32_t channelKind, const char* typeName) : kind(channelKind)
{
    setTypeName(typeName);
    setName("Shifter");
    oneSpectralPair(*this, kind);
    addNumber(ParameterHorizontalShift, "Horizontal Shift").range(-1, 1).step(0.01).decimals(3).unit("x");
    addNumber(ParameterVerticalShift, "Vertical Shift").range(-1, 1).step(0.01).decimals(3);
}

// Turns the horizontal fraction into a signed number of bins: 0.25 of 1024 bins is 256. Without
// DSP info the result is 0.
void SpectralShifter::updateShift()
{
    const DSPInfo* dsp = getDSPInfo();
    const double bins = dsp ? dsp->bins : 0.0;
    binShift.store(float(bins * parameterNumber(*this, ParameterHorizontalShift, 0.0)),
                   std::memory_order_relaxed);
}

// Frequency offsets are counted in bin widths, sampleRate / fftSize: at 48000 Hz and an FFT size
// of 1024, a vertical shift of 0.5 is 23.4375 Hz. Magnitude offsets are used as given.
void SpectralShifter::updateOffset()
{
    const DSPInfo* dsp = getDSPInfo();
    const double vertical = parameterNumber(*this, ParameterVerticalShift, 0.0);
    const double unit = kind == ChannelKindFrequency && dsp ? dsp->sampleRate / dsp->fftSize : 1.0;
    valueOffset.store(float(unit * vertical), std::memory_order_relaxed);
}

// Each parameter refreshes only the value derived from it, while ChannelsCreated refreshes both.
void SpectralShifter::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated || id == ParameterHorizontalShift)
        updateShift();
    if (id == BuiltinParameter::ChannelsCreated || id == ParameterVerticalShift)
        updateOffset();
}

void SpectralShifter::postDSPInfoChanged()
{
    updateShift();
    updateOffset();
}

void SpectralShifter::process()
{
    const DSPInfo& dsp = *getDSPInfo();
    const int64_t bins = dsp.bins;
    // Destinations modulo the bin count, for shifts of any size.
    const double whole =
        std::fmod(std::trunc(double(binShift.load(std::memory_order_relaxed))), double(bins));
    // An infinite or NaN shift comes out of fmod as NaN, fails the self-comparison and counts as
    // no shift; converting NaN to an integer would be undefined.
    const int64_t shift = whole == whole ? int64_t(whole) : 0;
    const float offset = valueOffset.load(std::memory_order_relaxed);
    const float top = kind == ChannelKindFrequency ? dsp.nyquistFloat : 1.0f;
    for (uint32_t f = 0; f < dsp.framesPerBlock; ++f)
    {
        const float* in = spectralIn(*this, kind)[f];
        float* out = spectralOut(*this, kind, f);
        for (int64_t k = 0; k < bins; ++k)
        {
            // The shift lies strictly between -bins and bins, and % keeps the sign of its left
            // operand, so bins is added before the second %. With 1024 bins and a shift of -256,
            // bin 100 gives -156 and lands on 868. A rotation reaches each destination exactly
            // once, so the output needs no clearing.
            const int64_t destination = ((k + shift) % bins + bins) % bins;
            const float value = in[k] + offset;
            // The offset applies to empty bins too. Results at or below zero, and NaN, become 0;
            // larger ones are capped at Nyquist or at 1.
            out[destination] = value > 0.0f ? std::min(value, top) : 0.0f;
        }
    }
}

FrequencyShifter::FrequencyShifter() : SpectralShifter(ChannelKindFrequency, "Frequency Shifter") {}

MagnitudeShifter::MagnitudeShifter() : SpectralShifter(ChannelKindMagnitude, "Magnitude Shifter") {}

// --- Stretchers ---

SpectralStretcher::SpectralStretcher(int32_t channelKind, const char* typeName) : kind(channelKind)
{
    setTypeName(typeName);
    setName("Stretcher");
    oneSpectralPair(*this, kind);
    addNumber(0, "Stretch").range(0, 1).step(0.01).decimals(3).defaultValue(1).unit("x");
}

// Converts the stretch into a number of sample points: 0.25 of 1024 bins gives 256. A count of
// zero is raised to 1 because process divides by it. NaN counts as 1.0, and without DSP info the
// stored count is kept.
void SpectralStretcher::updatePoints()
{
    const DSPInfo* dsp = getDSPInfo();
    if (!dsp)
        return;
    // Held to the range, so the points never outnumber the bins.
    double stretch = parameterNumber(*this, 0, 1.0);
    stretch = stretch == stretch ? std::clamp(stretch, 0.0, 1.0) : 1.0;
    const int32_t count = int32_t(double(dsp->bins) * stretch);
    points.store(count > 0 ? count : 1, std::memory_order_relaxed);
}

void SpectralStretcher::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated || id == 0)
        updatePoints();
}

void SpectralStretcher::postDSPInfoChanged()
{
    updatePoints();
}

// Draws straight lines between evenly spaced samples of the input frame. With as many points as
// bins each segment is one bin long and the frame is copied unchanged; with a single point, one
// line runs from the first bin towards the last.
void SpectralStretcher::process()
{
    const DSPInfo& dsp = *getDSPInfo();
    const uint32_t bins = dsp.bins;
    const uint32_t count = std::min(uint32_t(points.load(std::memory_order_relaxed)), bins);
    for (uint32_t f = 0; f < dsp.framesPerBlock; ++f)
    {
        const float* in = spectralIn(*this, kind)[f];
        float* out = spectralOut(*this, kind, f);
        if (kind == ChannelKindFrequency)
        {
            // Segments have a fractional length here, so their starts and ends are truncated
            // separately. For 1024 bins and 300 points b is about 3.41: the first segment fills
            // bins 0 to 3, and the second starts at bin 3 and overwrites it.
            const float b = float(bins) / float(count);
            const float inv = float(1.0 / double(b));
            for (uint32_t j = 0; j < count; ++j)
            {
                const uint32_t s = std::min(uint32_t(float(j) * b), bins - 1);
                const uint32_t e = std::min(uint32_t(float(j + 1) * b), bins - 1);
                const float c = in[s];
                const float slope = (in[e] - c) * inv;
                for (uint32_t n = 0; float(n) < b && s + n < bins; ++n)
                    out[s + n] = float(n) * slope + c;
            }
            continue;
        }
        // Segments are whole bins here: 1024 bins and 256 points give 4 bins each. The last one
        // would end at bin 1024, so it aims at bin 1023 instead.
        const uint32_t n = bins / count;
        const float inv = float(1.0 / double(n));
        for (uint32_t j = 0; j < count; ++j)
        {
            const float c = in[j * n];
            const float d = (j + 1) * n >= bins ? in[bins - 1] : in[(j + 1) * n];
            const float slope = (d - c) * inv;
            for (uint32_t k = 0; k < n; ++k)
                out[j * n + k] = float(k) * slope + c;
        }
    }
}

FrequencyStretcher::FrequencyStretcher() : SpectralStretcher(ChannelKindFrequency, "Frequency Stretcher") {}

MagnitudeStretcher::MagnitudeStretcher() : SpectralStretcher(ChannelKindMagnitude, "Magnitude Stretcher") {}

// --- Inversion ---

FrequencyInversion::FrequencyInversion()
{
    setTypeName("Frequency Inversion");
    setName("Inversion");
    oneSpectralPair(*this, ChannelKindFrequency);
    setEditorKind(EditorKindNone);
    // Masking the current flags drops these two capabilities and leaves the others as they were.
    setCapabilityFlags(getCapabilityFlags() & ~(TrunelFlags::RandomizeMutate | TrunelFlags::Presets));
}

// Takes two passes, since no bin can be written before the frame's peak is known: 100, 300 and
// 1000 Hz become 900, 700 and 0. The peak starts at 0, so an all-zero frame stays zero.
void FrequencyInversion::process()
{
    const DSPInfo& dsp = *getDSPInfo();
    for (uint32_t f = 0; f < dsp.framesPerBlock; ++f)
    {
        const float* in = getFrequencyIn(0)[f];
        float* out = getFrequencyOut(0, int32_t(f));
        float largest = 0.0f;
        for (uint32_t k = 0; k < dsp.bins; ++k)
            if (in[k] > largest)
                largest = in[k];
        for (uint32_t k = 0; k < dsp.bins; ++k)
            out[k] = largest - in[k];
    }
}

} // namespace zentor
