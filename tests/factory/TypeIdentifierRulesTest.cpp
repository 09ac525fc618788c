#include "factory/TypeIdentifierRules.h"
#include "factory_binder/BuiltinModuleClasses.h"
#include "factory_binder/BuiltinModuleTable.h"

#include <gtest/gtest.h>

namespace zentor
{
namespace
{

TEST(TypeIdentifierRules, EveryRowWithArgumentsGetsItsIdentifier)
{
    int checked = 0;
    for (const BuiltinModuleRow& row : builtinModuleRows())
    {
        std::optional<std::string> identifier = builtinTypeIdentifier(row.moduleClass, row.arguments);
        if (row.arguments.count == 0)
        {
            // Rows without arguments: a class with a rule forms the identifier from its defaults.
            if (identifier)
            {
                EXPECT_EQ(*identifier, row.identifier) << row.moduleClass << " with its defaults";
            }
            continue;
        }
        ASSERT_TRUE(identifier.has_value()) << row.identifier << " (" << row.moduleClass << ")";
        EXPECT_EQ(*identifier, row.identifier);
        ++checked;
    }
    EXPECT_EQ(checked, 156 + 116 + 2);
}

TEST(TypeIdentifierRules, DefaultsOfClassesThatAlsoTakeArguments)
{
    struct Case
    {
        const char* moduleClass;
        const char* identifier;
    };
    const Case cases[] = {
        {"AudioDummy", "com.zentor.Dummy"},
        {"BasicAudioFilePlayer", "com.zentor.BasicAudioFilePlayer"},
        {"InputSelector", "com.zentor.InputSelector"},
        {"MatrixSequencer", "com.zentor.MatrixSequencer_4"},
        {"MIDIMonitor", "com.zentor.MIDIMonitor"},
        {"MIDISwitcher2", "com.zentor.MIDISwitcher2"},
        {"TrunelArpeggiator", "com.zentor.Arpeggiator"},
        {"Envelope", "com.zentor.GraphicalTriggeredEnvelope"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(builtinTypeIdentifier(c.moduleClass, arguments()), c.identifier) << c.moduleClass;
}

TEST(TypeIdentifierRules, ArgumentsOutsideTheTable)
{
    struct Case
    {
        const char* moduleClass;
        ConstantArguments arguments;
        const char* identifier;
    };
    const Case cases[] = {
        {"MatrixSequencer", arguments(unsignedArgument(4), unsignedArgument(4), unsignedArgument(1)),
         "com.zentor.MIDIMatrixSequencer_4"},
        {"MatrixSequencer", arguments(unsignedArgument(3), unsignedArgument(5)),
         "com.zentor.MatrixSequencer_5"},
        {"MIDISwitcher2", arguments(unsignedArgument(16)), "com.zentor.MIDISwitcher2"},
        {"MIDISwitcher2", arguments(unsignedArgument(8)), "com.zentor.MIDISwitcher2_8"},
        {"OSCCreator", arguments(unsignedArgument(8), intArgument(0)), "com.zentor.OSCCreator"},
        {"OSCExtractor2", arguments(unsignedArgument(7), intArgument(0)), "com.zentor.OSCExtractor2_7"},
        {"AudioDummy", arguments(intArgument(2)), "com.zentor.Dummy"},
        {"AudioDummy", arguments(intArgument(1)), "com.zentor.Dummy"},
        {"AudioDummy", arguments(intArgument(3)), "com.zentor.Dummy_3"},
        {"AudioDummy", arguments(unsignedArgument(2), boolArgument(false)), "com.zentor.Dummy"},
        {"BasicAudioFilePlayer", arguments(intArgument(1)), "com.zentor.BasicAudioFilePlayer2"},
        {"BasicAudioFilePlayer", arguments(intArgument(1), unsignedArgument(2)),
         "com.zentor.BasicAudioFilePlayer2"},
        {"InputSelector", arguments(unsignedArgument(8), boolArgument(false)), "com.zentor.InputSelector"},
        {"OutputSelector", arguments(unsignedArgument(4), boolArgument(false)),
         "com.zentor.OutputSelector_4"},
        {"MIDIMonitor2", arguments(intArgument(1)), "com.zentor.MIDIMonitor2"},
        {"MIDIMonitor2", arguments(intArgument(5)), "com.zentor.MIDIMonitor2.Passthrough"},
        {"AudioValueDisplay", arguments(intArgument(2)), "com.zentor.AudioValueDisplay"},
        {"MIDINoteOffToNoteOn", arguments(intArgument(-1)), "com.zentor.MIDINoteOnToNoteOff"},
        {"TrunelArpeggiator", arguments(intArgument(3)), "com.zentor.Arpeggiator"},
        {"MixerStereoOut", arguments(unsignedShortArgument(12), unsignedShortArgument(2)),
         "com.zentor.StereoMixer12"},
        {"MixerStraightOut", arguments(unsignedShortArgument(0)), "com.zentor.MultiGain0"},
        {"ParameterModulator", arguments(unsignedArgument(1), boolArgument(true)),
         "com.zentor.ParameterModulator1Trigger"},
        {"WaveViewer", arguments(unsignedArgument(3), boolArgument(false)), "com.zentor.WaveViewer_3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(builtinTypeIdentifier(c.moduleClass, c.arguments), c.identifier)
            << generatorClassName(c.moduleClass, c.arguments.shape());
}

TEST(TypeIdentifierRules, NoIdentifierWithoutARuleAMatchingGeneratorOrWithAnIdentityFlag)
{
    struct Case
    {
        const char* moduleClass;
        ConstantArguments arguments;
    };
    const Case cases[] = {
        // The identifier of these classes is fixed in the class.
        {"ToneGenerator", arguments()},
        {"MIDIStepSequencer", arguments()},
        // No such class.
        {"Mixer", arguments(unsignedShortArgument(8), unsignedShortArgument(1))},
        {"audioDummy", arguments()},
        // No generator of that shape.
        {"MatrixMixer", arguments()},
        {"MatrixMixer", arguments(intArgument(4), boolArgument(true))},
        {"AudioDummy", arguments(intArgument(4), boolArgument(true))},
        {"InputSelector", arguments(unsignedArgument(16))},
        {"ToneGenerator", arguments(intArgument(1))},
        {"DelayLine", arguments(unsignedArgument(1))},
        // A nonzero identity flag leaves the identifier unset.
        {"OSCCreator", arguments(unsignedArgument(8), intArgument(1))},
        {"Variable", arguments(boolArgument(false), intArgument(-1))},
        {"TrunelValueList", arguments(boolArgument(true), intArgument(2))},
        {"ParameterModulatorRelative", arguments(unsignedArgument(0), intArgument(1))},
        {"MIDIChannelExtractor", arguments(intArgument(1))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(builtinTypeIdentifier(c.moduleClass, c.arguments), std::nullopt)
            << generatorClassName(c.moduleClass, c.arguments.shape());
}

// Each class that takes arguments forms an identifier through every one of its
// generators; a class made only without arguments forms none.
TEST(TypeIdentifierRules, EveryGeneratorOfAClassWithArgumentsIsCovered)
{
    int classesWithRules = 0;
    for (const BuiltinModuleClass& moduleClass : builtinModuleClasses())
    {
        bool takesArguments = moduleClass.longestGenerator().argumentCount > 0;
        classesWithRules += takesArguments ? 1 : 0;
        for (const GeneratorShape& shape : moduleClass)
        {
            ConstantArguments zeros;
            zeros.count = shape.argumentCount;
            for (std::size_t i = 0; i < shape.argumentCount; ++i)
                zeros.values[i] = {shape.argumentTypes[i], 0};
            EXPECT_EQ(builtinTypeIdentifier(moduleClass.name, zeros).has_value(), takesArguments)
                << generatorClassName(moduleClass.name, shape);
        }
    }
    EXPECT_EQ(classesWithRules, 262 - 199);
}

TEST(GeneratorShape, MatchesTheGeneratorTemplateArguments)
{
    static_assert(generatorShapeOf<>() == arguments().shape());
    static_assert(generatorShapeOf<unsigned int, bool>() ==
                  arguments(unsignedArgument(4), boolArgument(true)).shape());
    static_assert(generatorShapeOf<int, bool>() !=
                  arguments(unsignedArgument(4), boolArgument(true)).shape());
    static_assert(generatorShapeOf<int>() != generatorShapeOf<int, int>());
    static_assert(generatorShapeOf<unsigned short, unsigned short>().argumentTypes[1] ==
                  ArgumentType::UnsignedShort);

    EXPECT_EQ(
        generatorClassName("MatrixSequencer", generatorShapeOf<unsigned int, unsigned int, unsigned int>()),
        "Generator3<MatrixSequencer, unsigned int, unsigned int, unsigned int>");
    EXPECT_EQ(generatorClassName("Gain", generatorShapeOf<>()), "Generator0<Gain>");
    EXPECT_EQ(argumentText(boolArgument(false)), "false");
    EXPECT_EQ(argumentText(intArgument(-3)), "-3");
    EXPECT_EQ(argumentText(unsignedArgument(4294967295u)), "4294967295");
}

} // namespace
} // namespace zentor
