/*
 * Turns the chosen type into one number and holds it ready for the audio output. Parameter
 * updates, DSP-settings changes and media-pool notifications each bring the double in value up to
 * date where they concern the chosen type, then call refreshOutput, which narrows it to the float
 * in output. The processing methods read only that float, so half-finished changes to type and
 * value don't reach the signal. The number parameter is kept equal to value, and parameterUpdate
 * undoes edits to it while a type other than the typed value is chosen.
 */
#include "modules/control/Constant.h"

#include "engine_records/DSPInfo.h"
#include "foundation/Constants.h"
#include "foundation/Singleton.h"
#include "foundation/TextConversions.h"
#include "foundation/Translation.h"
#include "model/parameters/Parameter.h"
#include "modules/control/ChoiceTexts.h"

#include <algorithm>
#include <cmath>

namespace zentor
{

namespace
{
// The largest finite float, so a number within this range stays finite when refreshOutput narrows
// it.
constexpr double largestFloat = 3.4028234663852886e38;
constexpr double userBound = 1e8;

// Each type's choice and, where it differs, its renaming label; type 0 is
// named after its value.
struct ConstantTypeRow
{
    const char* choice;
    const char* label;
};

// Row t serves type t both as choice and as label, so the order must follow ValueType. The array
// is sized by TypeCount: a forgotten row would still compile, with a null choice from which
// typeChoices would build a string.
constexpr ConstantTypeRow constantTypeRows[Constant::TypeCount] = {
    {"Value", ""},
    {"Sample Rate", nullptr},
    {"1/Sample Rate", nullptr},
    {"Nyquist", nullptr},
    {"Buffer Size", nullptr},
    {"1/Buffer Size", nullptr},
    {"Pi", nullptr},
    {"Pi/2", nullptr},
    {"Pi/4", nullptr},
    {"2*Pi", "2Pi"},
    {"12th root of 2", nullptr},
    {"1/12th root of 2", nullptr},
    {"e", nullptr},
    {"FFT Delay", nullptr},
    {"Mediapool number of audio files", "Mediapool audio files"},
    {"Mediapool number of MIDI files", "Mediapool MIDI files"},
    {"Mediapool number of PVOC files", "Mediapool PVOC files"},
    {"FFT Size", nullptr},
    {"FFT Overlap", nullptr},
};

const std::vector<std::string>& typeChoices()
{
    static const std::vector<std::string> choices = []
    {
        std::vector<std::string> texts;
        for (const ConstantTypeRow& row : constantTypeRows)
            texts.emplace_back(row.choice);
        return texts;
    }();
    return choices;
}

// Takes only types from 0 to TypeCount - 1; label checks this first.
const char* typeLabel(int32_t type)
{
    const ConstantTypeRow& row = constantTypeRows[type];
    return row.label ? row.label : row.choice;
}

// The other multiples of pi are this value times 2, 4 or 8, which adds no rounding of its own.
const double quarterPi = std::atan(1.0);
} // namespace

Constant::Constant()
{
    setTypeName("Constant");
    setName("Constant");
    addAudioOutputs(1);
    keepChoiceTexts(
        addChoice(ParameterValueType, "Value Type", typeChoices()).decimals(0).hidden().parameter(),
        typeChoices());
    Parameter& number = addNumber(ParameterValue, "Value")
                            .range(-largestFloat, largestFloat)
                            .step(0.01)
                            .decimals(9)
                            .control(GuiType::Textbox)
                            .hidden()
                            .parameter();
    number.setUserMin(-userBound);
    number.setUserMax(userBound);
    number.setDefaultUserRange(-userBound, userBound);
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::OneSampleBlock);

    MediaPool& pool = Singleton<MediaPool>::instance();
    // Each counter starts from the number of paths the pool holds now; after that its watch moves
    // it by 1 per notification. Three files at construction and one loaded later give 4.
    for (int32_t t = 0; t < MediaPool::kTypes; ++t)
    {
        std::vector<std::string> paths;
        pool.getPaths(t, paths);
        counts[t].store(int32_t(paths.size()));
        pool.addUser(&watches[t], t);
    }
}

Constant::~Constant()
{
    // The pool was given pointers to members of this object, so they are withdrawn before the
    // members go. The check covers a pool that is destroyed first.
    if (Singleton<MediaPool>::exists())
        for (int32_t t = 0; t < MediaPool::kTypes; ++t)
            Singleton<MediaPool>::instance().removeUser(&watches[t], t);
}

// Looks up the row by size and the column by overlap: 1024 with 4 is row 1, column 2, giving 768.
// The entries don't follow one formula (512 with 2 gives 256, 2048 with 2 gives 2048), so other
// pairs can't be derived from them.
double Constant::fftDelay(uint32_t fftSize, uint32_t overlap)
{
    static const uint32_t sizes[] = {512, 1024, 2048, 4096, 8192, 16384};
    static const uint32_t overlaps[] = {1, 2, 4, 8, 16};
    static const double delays[6][5] = {{512, 256, 384, 448, 480},      {1024, 512, 768, 896, 960},
                                        {2048, 2048, 1536, 1792, 1920}, {4096, 4096, 4096, 3584, 3850},
                                        {8192, 8192, 8192, 8192, 7680}, {16384, 16384, 16384, 16384, 16384}};
    const auto row = std::find(std::begin(sizes), std::end(sizes), fftSize);
    const auto column = std::find(std::begin(overlaps), std::end(overlaps), overlap);
    if (row == std::end(sizes) || column == std::end(overlaps))
        return 0.0;
    return delays[row - std::begin(sizes)][column - std::begin(overlaps)];
}

bool Constant::followsDSPSettings(int32_t t)
{
    return (t >= TypeSampleRate && t <= TypeBufferInverse) || t == TypeFFTDelay || t == TypeFFTSize ||
           t == TypeFFTOverlap;
}

double Constant::typeValue(int32_t t) const
{
    const DSPInfo* dsp = getDSPInfo();
    // Only the types that read the DSP settings need them; the mathematical constants and file
    // counts are available without.
    if (followsDSPSettings(t) && !dsp)
        return 0.0;
    switch (t)
    {
    case TypeSampleRate:
        return dsp->sampleRate;
    case TypeSamplePeriod:
        return dsp->samplePeriod;
    case TypeNyquist:
        return dsp->nyquist;
    case TypeBufferSize:
        return dsp->blockSize;
    case TypeBufferInverse:
        return dsp->blockInverse;
    case TypePi:
        return 4.0 * quarterPi;
    case TypeHalfPi:
        return 2.0 * quarterPi;
    case TypeQuarterPi:
        return quarterPi;
    case TypeTwoPi:
        return 8.0 * quarterPi;
    case TypeSemitoneRatio:
        return 1.0594630943592953;
    case TypeInverseSemitoneRatio:
        return 0.9438743126816934;
    case TypeE:
        return 2.718281828459045;
    case TypeFFTDelay:
        return fftDelay(dsp->fftSize, dsp->overlap);
    case TypeAudioFiles:
    case TypeMIDIFiles:
    case TypePVOCFiles:
        // The three file types are consecutive and in the order of the pool's type numbers: type
        // 15 reads counts[1].
        return counts[t - TypeAudioFiles].load();
    case TypeFFTSize:
        return dsp->fftSize;
    case TypeFFTOverlap:
        return dsp->overlap;
    default:
        return 0.0;
    }
}

// A type outside the table keeps the current name.
std::string Constant::label(int32_t t, double number) const
{
    if (t == TypeValue)
        return doubleToString(number);
    if (t > TypeValue && t < TypeCount)
        return translate(typeLabel(t));
    return getName();
}

double Constant::valueParameter() const
{
    double number = 0.0;
    if (Parameter* parameter = getParameter(ParameterValue))
        parameter->getValue(number);
    return number;
}

void Constant::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    Parameter* number = getParameter(ParameterValue);
    // Both events recompute everything from the chosen type, but only a change of type renames the
    // module; creating the channels leaves its name alone.
    if (id == BuiltinParameter::ChannelsCreated || id == ParameterValueType)
    {
        int32_t chosen = 0;
        if (Parameter* choice = getParameter(ParameterValueType))
            choice->getValue(chosen);
        type.store(chosen);
        const double v = chosen == TypeValue ? valueParameter() : typeValue(chosen);
        value.store(v);
        // The number parameter receives a constant too, so it holds what is being output.
        setParameterDouble(number, v);
        if (id == ParameterValueType)
            setName(label(chosen, v));
    }
    else if (id == ParameterValue)
    {
        // An edit while a constant is chosen is put back: with Pi selected, entering 5 restores
        // 3.14159...
        if (type.load() != TypeValue)
            setParameterDouble(number, value.load());
        else
        {
            const double v = valueParameter();
            // The exchange yields the old number in the same step, so an update that brings the
            // same value again doesn't rename the module.
            const double previous = value.exchange(v);
            if (v < previous || v > previous)
                setName(doubleToString(v));
        }
    }
    refreshOutput();
}

void Constant::postDSPInfoChanged()
{
    Trunel::postDSPInfoChanged();
    const int32_t t = type.load();
    if (!followsDSPSettings(t))
    {
        refreshOutput();
        return;
    }
    const double v = typeValue(t);
    // Stored before the update is fired: when that comes back through parameterUpdate, the
    // parameter is set from value, and a stale value would replace the new one.
    value.store(v);
    if (Parameter* number = getParameter(ParameterValue))
    {
        number->setValue(v);
        fireParameterUpdate(number, true);
    }
    refreshOutput();
}

void Constant::PoolWatch::mediaFileLoaded(const std::string&, const std::string&)
{
    owner.mediaCountChanged(type, 1);
}

void Constant::PoolWatch::mediaFileUnloaded(const std::string&, const std::string&)
{
    owner.mediaCountChanged(type, -1);
}

void Constant::mediaCountChanged(int32_t t, int32_t change)
{
    // fetch_add returns the count before the change, so adding the change gives the count this
    // notification produced: 3 and -1 give 2. The counter is kept up even while another type is
    // chosen, so a later switch to it finds the right number.
    const int32_t count = counts[t].fetch_add(change) + change;
    if (type.load() == TypeAudioFiles + t)
    {
        value.store(count);
        setParameterInt(getParameter(ParameterValue), count);
    }
    refreshOutput();
}

void Constant::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    const float v = output.load(std::memory_order_relaxed);
    float* out = getSampleOut(0);
    // The first sample stands for the whole block because the fill gives all frames the same
    // number. A buffer cleared to 0 is refilled unless the value is 0 itself.
    if (out[0] < v || out[0] > v)
        std::fill_n(out, frames, v);
}

void Constant::computeValues()
{
    outputValue(0) = output.load(std::memory_order_relaxed);
}

void Constant::getOSCMethods(std::vector<std::string>& methods)
{
    Trunel::getOSCMethods(methods);
    methods.push_back(OscMethods::constant_value_set);
    methods.push_back(OscMethods::constant_type_set);
}

bool Constant::getOSCMethodDescription(const std::string& method, std::string& help)
{
    // The base class answers first; help stays untouched here when the method is unknown to both.
    if (Trunel::getOSCMethodDescription(method, help))
        return true;
    if (method == OscMethods::constant_value_set)
        help = "Set the constant value :\n[float|int]";
    else if (method == OscMethods::constant_type_set)
        help = "Set the constant type :\n[int]";
    else
        return false;
    return true;
}

void Constant::oscCallback(const std::string& address, const OSCArgumentList& arguments)
{
    std::vector<std::string> pieces;
    splitString(address, "/", pieces);
    // Only the last piece of the address selects the method.
    const std::string method = pieces.empty() ? std::string() : pieces.back();
    if (method == OscMethods::constant_value_set)
    {
        Parameter* number = getParameter(ParameterValue);
        if (arguments.empty() || !number)
            return;
        const OSCArgument& argument = arguments[0];
        if (argument.kind == OSCArgument::Int32)
            setParameterInt(number, argument.intValue);
        else if (argument.kind == OSCArgument::Float)
            setParameterFloat(number, argument.floatValue);
        else if (argument.kind == OSCArgument::String)
            setParameterText(number, argument.text);
        else
            return;
        // Setting the parameter alone doesn't reach value; firing the update lets parameterUpdate
        // take the number over, or put it back if a constant is chosen.
        fireParameterUpdate(number, true);
    }
    else if (method == OscMethods::constant_type_set)
    {
        Parameter* choice = getParameter(ParameterValueType);
        // The type must be an integer from 0 to 18; other messages are dropped before the
        // parameter changes.
        if (arguments.empty() || !choice || arguments[0].kind != OSCArgument::Int32 ||
            arguments[0].intValue < 0 || arguments[0].intValue >= TypeCount)
            return;
        setParameterInt(choice, arguments[0].intValue);
        fireParameterUpdate(choice, true);
    }
    else
        Trunel::oscCallback(address, arguments);
}

} // namespace zentor
