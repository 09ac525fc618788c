/*
 * Converts a whole block or a single value with the conversion picked by a choice parameter. The
 * choice is held as an atomic index that process and computeValues load once per call and use to
 * select a switch case. Most conversions go through one shared function; the two that need the
 * sample rate and the decibel to gain one are computed separately by each path. The sample-rate
 * factors start at 0 and are refreshed by initialize and after a settings change, so initialize
 * has to run before those two conversions give anything but 0.
 */
#include "modules/control/UnitConverter.h"

#include "engine_records/DSPInfo.h"
#include "foundation/Constants.h"
#include "foundation/LookupTables.h"
#include "foundation/Translation.h"
#include "model/parameters/Parameter.h"
#include "modules/control/IntegerConversion.h"

#include <cmath>
#include <limits>

namespace zentor
{

namespace
{
// Rows follow the order of the Conversion enum, because the conversion index selects the row. The
// first column is the text of the choice, the second the name the module takes.
const char* const conversionNames[UnitConverter::ConversionCount][2] = {
    {"ms to samples", "ms to samples"},
    {"samples to ms", "samples to ms"},
    {"period of freq to ms", "period of freq to ms"},
    {"ms to period of freq", "ms to period of freq"},
    {"dB to linear", "dB to linear"},
    {"linear to dB", "linear to dB"},
    {"MIDI note to freq", "MIDI note to freq"},
    {"freq to MIDI note", "freq to MIDI note"},
    {"cent to freq ratio", "cent to freq ratio"},
    {"freq ratio to cent", "freq ratio to cent"},
    {"MIDI 7bit to normalized [0,1]", "MIDI to normalized"},
    {"Normalized [0,1] to MIDI 7bit", "Normalized to MIDI"},
    {"MIDI 14bit to normalized [0,1]", "MIDI 14bit to normalized"},
    {"MIDI 14bit to normalized [-1,1]", "MIDI 14bit to normalized"},
    {"Normalized [0,1] to MIDI 14bit", "Normalized to MIDI 14bit"},
    {"Normalized [-1,1] to MIDI 14bit", "Normalized to MIDI 14bit"}};

// 1 / ln(2^(1/12)): semitones per unit of natural logarithm.
const double semitoneLogFactor = 1.0 / std::log(1.0594630943592953);

// Serves both directions, since 1000 / x is its own inverse: 50 Hz gives 20 ms and 20 ms gives 50
// Hz. The sign is dropped, and 0 gives 0 instead of infinity.
float periodToMs(float x)
{
    const float magnitude = std::fabs(x);
    return magnitude != 0.0f ? 1000.0f / magnitude : 0.0f;
}

// Zero, negative input and NaN all fail the test and give the lowest finite float, so no infinity
// reaches the output for silence.
float linearToDecibel(float x)
{
    return x > 0.0f ? 20.0f * std::log10(x) : std::numeric_limits<float>::lowest();
}

float noteToFrequency(float x)
{
    const int32_t n = truncateOrLowest(x);
    return n >= 0 && n < midiNoteCount ? noteFrequency(n) : 0.0f;
}

// Rounds to the nearest note. For 440 Hz the quotient is 64, six octaves or 72 semitones; adding
// 0.5 and taking off 3 gives 69.5, and the floor is note 69.
float frequencyToNote(float x)
{
    // x / 6.875: 6.875 Hz is the A three notes below note 0.
    const double n = std::floor(std::log(double(x) * 0.14545454545454545) * semitoneLogFactor + 0.5 - 3.0);
    // Written as a negation so that NaN, the logarithm of a negative frequency, also ends as 0,
    // like the minus infinity from a frequency of 0.
    if (!(n >= 0.0))
        return 0.0f;
    return n > 127.0 ? 127.0f : static_cast<float>(n);
}

// Rounds to the nearest step: 0.5 becomes 64 and 1.0 becomes 127. Only the low byte is kept and
// read as signed, so 1.01 reaches 128 and comes out as -128.
float unitToMidi7(float x)
{
    const int32_t m = truncateOrLowest(x * 127.0f + 0.5f);
    return static_cast<float>(static_cast<int8_t>(static_cast<uint8_t>(uint32_t(m) & 0xFFu)));
}

// The conversions both paths share (all but 0, 1 and 4).
float convertShared(int32_t conversion, float x)
{
    switch (conversion)
    {
    case UnitConverter::PeriodToMs:
    case UnitConverter::MsToPeriod:
        return periodToMs(x);
    case UnitConverter::LinearToDecibel:
        return linearToDecibel(x);
    case UnitConverter::NoteToFrequency:
        return noteToFrequency(x);
    case UnitConverter::FrequencyToNote:
        return frequencyToNote(x);
    case UnitConverter::CentToRatio:
        // The factor is 1/1200: 1200 cents give a ratio of 2.
        return std::pow(2.0f, x * 0.0008333333535119891f);
    case UnitConverter::RatioToCent:
        // The factor is 1200 / log10(2), so a ratio of 2 gives 1200. A ratio of 0 gives minus
        // infinity and a negative one NaN.
        return static_cast<float>(double(std::log10(x)) * 3986.313713864835);
    case UnitConverter::Midi7ToUnit:
        return x * 0.007874015718698502f;
    case UnitConverter::UnitToMidi7:
        return unitToMidi7(x);
    case UnitConverter::Midi14ToUnit:
        return static_cast<float>(double(x) * 6.103888176768602e-05);
    case UnitConverter::Midi14ToBipolar:
        // Scales by 2/16383 and shifts: 0 gives -1 and 16383 gives 1.
        return static_cast<float>(double(x) * 0.00012207776353537203 - 1.0);
    case UnitConverter::UnitToMidi14:
        return x * 16383.0f;
    case UnitConverter::BipolarToMidi14:
        // Not rounded to a whole step: 0 gives 8191.5.
        return x * 8191.5f + 8191.5f;
    default:
        return 0.0f;
    }
}
} // namespace

UnitConverter::UnitConverter()
{
    setTypeName("Unit Converter");
    setName("Unit Converter");
    addAudioInputs(1);
    addAudioOutputs(1);
    std::vector<std::string> choices;
    for (const auto& names : conversionNames)
        choices.push_back(names[0]);
    addChoice(ParameterOperator, "Operator", choices).decimals(0).mirror(conversion);
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::OneSampleBlock);
    buildStartupTables();
}

void UnitConverter::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id != ParameterOperator)
        return;
    const int32_t index = conversion.load();
    // The index is checked before it selects a row; one outside the table leaves the name
    // unchanged.
    if (index >= 0 && index < ConversionCount)
        setName(translate(conversionNames[index][1]));
}

void UnitConverter::initialize()
{
    Trunel::initialize();
    updateFactors();
}

void UnitConverter::postDSPInfoChanged()
{
    Trunel::postDSPInfoChanged();
    updateFactors();
}

// At 48000 Hz the factors are 48 and about 0.02083. They are stored one after the other without a
// lock, which is enough because a conversion uses just one of them. Without settings the previous
// factors stay.
void UnitConverter::updateFactors()
{
    const DSPInfo* dsp = getDSPInfo();
    if (!dsp)
        return;
    samplesPerMs.store(dsp->sampleRate * 0.001);
    msPerSample.store((1.0 / dsp->sampleRate) * 1000.0);
}

float UnitConverter::convert(int32_t index, float x, double perMs, double msPer)
{
    switch (index)
    {
    case MsToSamples:
        return static_cast<float>(double(x) * perMs);
    case SamplesToMs:
        return static_cast<float>(double(x) * msPer);
    case DecibelToLinear:
        return static_cast<float>(std::pow(10.0, double(x) * 0.05));
    default:
        return convertShared(index, x);
    }
}

void UnitConverter::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    const float* in = getSampleIn(0);
    float* out = getSampleOut(0);
    // Loaded once, so a change of the parameter during the block takes effect at the next one.
    const int32_t index = conversion.load(std::memory_order_relaxed);
    float factor = 0.0f;
    switch (index)
    {
    case MsToSamples:
    case SamplesToMs:
        factor = static_cast<float>(index == MsToSamples ? samplesPerMs.load(std::memory_order_relaxed)
                                                         : msPerSample.load(std::memory_order_relaxed));
        for (uint32_t i = 0; i < frames; ++i)
            out[i] = in[i] * factor;
        break;
    case DecibelToLinear:
        for (uint32_t i = 0; i < frames; ++i)
            out[i] = std::pow(10.0f, in[i] * 0.05f);
        break;
    default:
        for (uint32_t i = 0; i < frames; ++i)
            out[i] = convertShared(index, in[i]);
        break;
    }
}

void UnitConverter::computeValues()
{
    outputValue(0) =
        convert(conversion.load(std::memory_order_relaxed), getInputValue(0),
                samplesPerMs.load(std::memory_order_relaxed), msPerSample.load(std::memory_order_relaxed));
}

} // namespace zentor
