#include "factory/TypeIdentifierRules.h"

#include "factory_binder/BuiltinModuleClasses.h"

#include <array>
#include <cstdint>

namespace zentor
{
namespace
{

// The values of a constructor's leading parameters, converted to the parameter
// types (bools as 0 or 1).
using Parameters = std::array<std::int64_t, maxGeneratorArguments>;

struct ParameterDefault
{
    bool present = false;
    std::int64_t value = 0;
};

constexpr ParameterDefault defaultsTo(std::int64_t value)
{
    return {true, value};
}

struct ClassRule;
using Form = std::string (*)(const ClassRule& rule, const Parameters& p);

// How one class forms its identifier. `name` and `variant` are identifier names
// after "com.zentor."; which one a form uses, and how, is the form's business.
struct ClassRule
{
    std::string_view moduleClass;
    std::array<ParameterDefault, maxGeneratorArguments> defaults;
    // Index of the int identity flag among the parameters, or -1.
    int identityFlag;
    Form form;
    std::string_view name;
    std::string_view variant;
};

std::string prefixed(std::string_view name)
{
    std::string identifier = "com.zentor.";
    identifier += name;
    return identifier;
}

// The count in decimal, without leading zeros.
std::string decimal(std::int64_t n)
{
    return std::to_string(n);
}

std::string numbered(std::string_view name, std::int64_t n)
{
    return prefixed(name) + "_" + decimal(n);
}

// The name, whatever the arguments.
std::string fixed(const ClassRule& rule, const Parameters&)
{
    return prefixed(rule.name);
}

// The variant when the first parameter is 1, else the name.
std::string variantWhenOne(const ClassRule& rule, const Parameters& p)
{
    return prefixed(p[0] == 1 ? rule.variant : rule.name);
}

// The variant when the first parameter is nonzero (true), else the name.
std::string variantWhenSet(const ClassRule& rule, const Parameters& p)
{
    return prefixed(p[0] != 0 ? rule.variant : rule.name);
}

// The variant unless the first parameter is 1.
std::string variantUnlessOne(const ClassRule& rule, const Parameters& p)
{
    return prefixed(p[0] != 1 ? rule.variant : rule.name);
}

// "<name>_n" from the count in the first parameter.
std::string counted(const ClassRule& rule, const Parameters& p)
{
    return numbered(rule.name, p[0]);
}

// "<name>n" from the count in the first parameter, no separator.
std::string countedJoined(const ClassRule& rule, const Parameters& p)
{
    return prefixed(rule.name) + decimal(p[0]);
}

// "<name>_n", or "<variant>_n" when the second parameter is set.
std::string countedVariantWhenSecondSet(const ClassRule& rule, const Parameters& p)
{
    return numbered(p[1] != 0 ? rule.variant : rule.name, p[0]);
}

// "<name>" for the count 8, else "<name>_n".
std::string countedUnlessEight(const ClassRule& rule, const Parameters& p)
{
    return p[0] == 8 ? prefixed(rule.name) : numbered(rule.name, p[0]);
}

// Selectors: "<name>" for 8 mono ports, else "<name>_n" or, for stereo, "<variant>_n".
std::string selector(const ClassRule& rule, const Parameters& p)
{
    if (p[0] == 8 && p[1] == 0)
        return prefixed(rule.name);
    return countedVariantWhenSecondSet(rule, p);
}

// Channels above 2 append "_n" to the name, or to the variant when the second
// parameter (terminal) is set.
std::string audioDummy(const ClassRule& rule, const Parameters& p)
{
    std::string identifier = prefixed(p[1] != 0 ? rule.variant : rule.name);
    if (p[0] > 2)
        identifier += "_" + decimal(p[0]);
    return identifier;
}

// Version 1 takes the variant; channels above 2 append "_n".
std::string basicAudioFilePlayer(const ClassRule& rule, const Parameters& p)
{
    std::string identifier = prefixed(p[0] == 1 ? rule.variant : rule.name);
    if (p[1] > 2)
        identifier += "_" + decimal(p[1]);
    return identifier;
}

// Rows, columns, kind: named by the columns, the variant for kind 1.
std::string matrixSequencer(const ClassRule& rule, const Parameters& p)
{
    return numbered(p[2] == 1 ? rule.variant : rule.name, p[1]);
}

// "<name>" for 16 outputs, else "<name>_n".
std::string midiSwitcher2(const ClassRule& rule, const Parameters& p)
{
    return p[0] == 16 ? prefixed(rule.name) : numbered(rule.name, p[0]);
}

// Inputs, channels per input: "<name>n" for mono, "<variant>n" for 2 channels.
std::string stereoMixer(const ClassRule& rule, const Parameters& p)
{
    return prefixed(p[1] == 2 ? rule.variant : rule.name) + decimal(p[0]);
}

// Outputs (0 or 1), trigger: "1" appended for one output, then "Trigger".
std::string parameterModulator(const ClassRule& rule, const Parameters& p)
{
    return prefixed(rule.name) + (p[0] == 1 ? "1" : "") + (p[1] != 0 ? "Trigger" : "");
}

// Mode 0 full, 1 basic, 2 trigger.
std::string arpeggiator(const ClassRule& rule, const Parameters& p)
{
    return prefixed(rule.name) + (p[0] == 1 ? ".basic" : p[0] == 2 ? ".trigger" : "");
}

// A parameter that every generator of the class passes.
constexpr ParameterDefault noDefault{};
constexpr int noFlag = -1;

// One entry per class whose identifier depends on its constructor arguments.
// clang-format off
constexpr ClassRule rules[] = {
    {"AudioDummy",                 {defaultsTo(2), defaultsTo(0)},                noFlag, audioDummy,                  "Dummy",                      "DummyTerminal"},
    {"AudioFileOutput",            {noDefault},                                   noFlag, counted,                     "AudioFileOutput",            {}},
    {"AudioFileStreamer",          {noDefault},                                   noFlag, counted,                     "AudioFileInput",             {}},
    {"AudioMatrix2",               {noDefault, defaultsTo(0)},                    noFlag, countedVariantWhenSecondSet, "AudioMatrix2",               "AudioMatrix2S"},
    {"AudioStats",                 {defaultsTo(0)},                               noFlag, variantWhenSet,              "AudioStats",                 "AudioStats.passthrough"},
    {"AudioSwitcher2",             {noDefault, defaultsTo(0)},                    noFlag, countedVariantWhenSecondSet, "AudioSwitcher2",             "AudioSwitcher2S"},
    {"AudioValueDisplay",          {noDefault},                                   noFlag, variantWhenOne,              "AudioValueDisplay",          "AudioValueDisplay.Terminal"},
    {"BasicAudioBuffer2",          {noDefault, defaultsTo(0)},                    noFlag, countedVariantWhenSecondSet, "BasicAudioBuffer2",          "BasicAudioBuffer2Ex"},
    {"BasicAudioFilePlayer",       {defaultsTo(0), defaultsTo(2)},                noFlag, basicAudioFilePlayer,        "BasicAudioFilePlayer",       "BasicAudioFilePlayer2"},
    {"DelayLine",                  {defaultsTo(0)},                               noFlag, variantWhenOne,              "DelayLine",                  "DelayLine2"},
    {"Envelope",                   {defaultsTo(0)},                               noFlag, variantWhenOne,              "GraphicalTriggeredEnvelope", "basic.GraphicalEnvelope_4"},
    {"FrequencyValueDisplay",      {noDefault},                                   noFlag, variantWhenOne,              "FrequencyValueDisplay",      "FrequencyValueDisplay.Terminal"},
    {"FrequencyValueExtractor",    {noDefault},                                   noFlag, variantWhenOne,              "FrequencyValueExtractor",    "FrequencyValueExtractor.Terminal"},
    {"GateTriggerSequencer",       {noDefault},                                   noFlag, counted,                     "GateTriggerSequencer",       {}},
    {"InputSelector",              {defaultsTo(8), defaultsTo(0)},                noFlag, selector,                    "InputSelector",              "InputSelectorS"},
    {"MagnitudeValueDisplay",      {noDefault},                                   noFlag, variantWhenOne,              "MagnitudeValueDisplay",      "MagnitudeValueDisplay.Terminal"},
    {"MagnitudeValueExtractor",    {noDefault},                                   noFlag, variantWhenOne,              "MagnitudeValueExtractor",    "MagnitudeValueExtractor.Terminal"},
    {"MatrixMixer",                {noDefault, noDefault},                        noFlag, countedVariantWhenSecondSet, "MatrixMixer",                "MatrixMixerS"},
    {"MatrixSequencer",            {defaultsTo(4), defaultsTo(4), defaultsTo(0)}, noFlag, matrixSequencer,             "MatrixSequencer",            "MIDIMatrixSequencer"},
    {"MIDIAftertouchToParams",     {defaultsTo(0)},                               noFlag, variantWhenSet,              "MIDIAftertouchToParams",     "MIDIAftertouchToParams1"},
    {"MIDICCToParams",             {defaultsTo(0)},                               noFlag, variantWhenSet,              "MIDICCToParams",             "MIDICCToParams1"},
    {"MIDICPToParam",              {defaultsTo(0)},                               noFlag, variantWhenSet,              "MIDICPToParam",              "MIDICPToParam1"},
    {"MIDIChannelExtractor",       {noDefault},                                   0,      fixed,                       "MIDIChannelExtractor",       {}},
    {"MIDIDummy",                  {defaultsTo(0)},                               noFlag, variantWhenSet,              "MIDIDummy",                  "MIDIDummyTerminal"},
    {"MIDIFileLooper",             {noDefault},                                   noFlag, counted,                     "MIDIFileLooper",             {}},
    {"MIDIFilePlayer",             {noDefault},                                   noFlag, counted,                     "MIDIFilePlayer",             {}},
    {"MIDIInputSelector",          {noDefault},                                   noFlag, counted,                     "MIDIInputSelector",          {}},
    {"MIDIMatrix2",                {noDefault},                                   noFlag, counted,                     "MIDIMatrix2",                {}},
    {"MIDIMonitor",                {defaultsTo(1)},                               noFlag, variantUnlessOne,            "MIDIMonitor",                "MIDIMonitor.Passthrough"},
    {"MIDIMonitor2",               {defaultsTo(1)},                               noFlag, variantUnlessOne,            "MIDIMonitor2",               "MIDIMonitor2.Passthrough"},
    {"MIDINRPNToParams",           {defaultsTo(0)},                               noFlag, variantWhenSet,              "MIDINRPNToParams",           "MIDINRPNToParams1"},
    {"MIDINoteNumberToParam",      {defaultsTo(0)},                               noFlag, variantWhenSet,              "MIDINoteNumberToParam",      "MIDINoteNumberToParam1"},
    {"MIDINoteOffToNoteOn",        {defaultsTo(0)},                               noFlag, variantWhenSet,              "MIDINoteOffToNoteOn",        "MIDINoteOnToNoteOff"},
    {"MIDINoteOnToValueList",      {defaultsTo(0)},                               noFlag, variantWhenSet,              "MIDINoteOnToValueList",      "MIDINoteOnToValueList1"},
    {"MIDINoteVelocityRemapper",   {defaultsTo(0)},                               noFlag, variantWhenOne,              "MIDINoteVelocityRemapper",   "MIDINoteOffVelocityRemapper"},
    {"MIDINoteVelocityToParams",   {defaultsTo(0)},                               noFlag, variantWhenSet,              "MIDINoteVelocityToParams",   "MIDINoteVelocityToParams1"},
    {"MIDIOutputSelector",         {noDefault},                                   noFlag, counted,                     "MIDIOutputSelector",         {}},
    {"MIDIPCToParam",              {defaultsTo(0)},                               noFlag, variantWhenSet,              "MIDIPCToParam",              "MIDIPCToParam1"},
    {"MIDIQuantizer",              {defaultsTo(0)},                               noFlag, variantWhenSet,              "MIDIQuantizer",              "MIDIQuantizer.basic"},
    {"MIDIRPNToParams",            {defaultsTo(0)},                               noFlag, variantWhenSet,              "MIDIRPNToParams",            "MIDIRPNToParams1"},
    {"MIDISwitcher2",              {defaultsTo(16)},                              noFlag, midiSwitcher2,               "MIDISwitcher2",              {}},
    {"MIDIValueDisplay",           {noDefault},                                   noFlag, variantWhenOne,              "MIDI.ValueDisplay",          "MIDI.ValueDisplay.Terminal"},
    // Formed for one channel per input, the only kind of ITU mixer.
    {"MixerITUOut",                {noDefault, noDefault},                        noFlag, countedJoined,               "MonoITUMixer",               {}},
    {"MixerStereoOut",             {noDefault, noDefault},                        noFlag, stereoMixer,                 "MonoMixer",                  "StereoMixer"},
    {"MixerStraightOut",           {noDefault},                                   noFlag, countedJoined,               "MultiGain",                  {}},
    {"MoogVCF",                    {defaultsTo(0)},                               noFlag, variantWhenSet,              "MoogVCF",                    "BasicMoogVCF"},
    {"NoiseGenerator",             {defaultsTo(0)},                               noFlag, variantWhenOne,              "Noise",                      "Noise.trigger"},
    {"OSCCreator",                 {noDefault, defaultsTo(0)},                    1,      countedUnlessEight,          "OSCCreator",                 {}},
    {"OSCCreator2",                {noDefault, defaultsTo(0)},                    1,      countedUnlessEight,          "OSCCreator2",                {}},
    {"OSCExtractor",               {noDefault, defaultsTo(0)},                    1,      countedUnlessEight,          "OSCExtractor",               {}},
    {"OSCExtractor2",              {noDefault, defaultsTo(0)},                    1,      countedUnlessEight,          "OSCExtractor2",              {}},
    {"OutputSelector",             {defaultsTo(8), defaultsTo(0)},                noFlag, selector,                    "OutputSelector",             "OutputSelectorS"},
    // Its identity flag is a third constructor parameter that no generator passes.
    {"ParameterModulator",         {noDefault, noDefault},                        noFlag, parameterModulator,          "ParameterModulator",         {}},
    {"ParameterModulatorRelative", {noDefault, defaultsTo(0)},                    1,      variantWhenOne,              "ParameterModulatorRelative", "ParameterModulatorRelative1"},
    {"SpectralBinDelay",           {noDefault},                                   noFlag, variantWhenSet,              "SpectralBinDelay",           "SpectralBinDelay2"},
    {"SpectralGraphAnalyzer",      {noDefault},                                   noFlag, counted,                     "SpectralGraphAnalyzer",      {}},
    {"TrunelArpeggiator",          {defaultsTo(0)},                               noFlag, arpeggiator,                 "Arpeggiator",                {}},
    {"TrunelFunction",             {defaultsTo(0)},                               noFlag, variantWhenOne,              "Function",                   "RecursiveFunction"},
    {"TrunelMIDIEcho",             {defaultsTo(0)},                               noFlag, variantWhenSet,              "MIDIEcho",                   "MIDIEcho.basic"},
    {"TrunelValueList",            {noDefault, defaultsTo(0)},                    1,      variantWhenSet,              "ValueList",                  "ValueList2"},
    {"Variable",                   {noDefault, defaultsTo(0)},                    1,      variantWhenSet,              "Variable",                   "VariableInt"},
    {"VariablesMulti",             {noDefault, noDefault},                        noFlag, countedVariantWhenSecondSet, "VariablesMulti",             "VariablesMulti2"},
    {"WaveViewer",                 {noDefault, defaultsTo(0)},                    noFlag, countedVariantWhenSecondSet, "WaveViewer",                 "BasicWaveViewer"},
};
// clang-format on

const ClassRule* findRule(std::string_view moduleClass)
{
    for (const ClassRule& rule : rules)
        if (rule.moduleClass == moduleClass)
            return &rule;
    return nullptr;
}

// A value as the constructor parameter of that type receives it.
std::int64_t convertTo(ArgumentType type, std::int64_t value)
{
    switch (type)
    {
    case ArgumentType::Int:
        return static_cast<int>(value);
    case ArgumentType::UnsignedInt:
        return static_cast<unsigned int>(value);
    case ArgumentType::Bool:
        return value != 0 ? 1 : 0;
    case ArgumentType::UnsignedShort:
        return static_cast<unsigned short>(value);
    }
    return value;
}

} // namespace

std::optional<std::string> builtinTypeIdentifier(std::string_view moduleClass,
                                                 const ConstantArguments& arguments)
{
    const BuiltinModuleClass* moduleClassEntry = findBuiltinModuleClass(moduleClass);
    const ClassRule* rule = findRule(moduleClass);
    if (!moduleClassEntry || !rule || !moduleClassEntry->hasGenerator(arguments.shape()))
        return std::nullopt;

    const GeneratorShape& parameterTypes = moduleClassEntry->longestGenerator();
    Parameters parameters{};
    for (std::size_t i = 0; i < parameterTypes.argumentCount; ++i)
    {
        if (i < arguments.count)
            parameters[i] = convertTo(parameterTypes.argumentTypes[i], arguments[i].value);
        else if (rule->defaults[i].present)
            parameters[i] = rule->defaults[i].value;
        else
            return std::nullopt;
    }
    if (rule->identityFlag >= 0 && parameters[static_cast<std::size_t>(rule->identityFlag)] != 0)
        return std::nullopt;
    return rule->form(*rule, parameters);
}

} // namespace zentor
