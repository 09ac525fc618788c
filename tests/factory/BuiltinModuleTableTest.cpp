#include "factory_binder/BuiltinModuleTable.h"
#include "factory_binder/BuiltinModuleClasses.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zentor
{
namespace
{

// The registry as extracted from the registry tables by tools/extract-builtin-registry.
const char* const registryCopyPath = TRUNEL_SOURCE_DIR "/tests/factory/data/builtin_registry.tsv";

std::string escaped(std::string_view text)
{
    std::string out;
    for (char c : text)
    {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// The compiled table in the layout of the checked-in copy.
std::string compiledTableText()
{
    std::string text = "# row\tmenu section\tidentifier\tdisplay name\tmodule class\targuments\tgenerator\n";
    int number = 0;
    for (const BuiltinModuleRow& row : builtinModuleRows())
    {
        std::string arguments;
        for (const ConstantArgument& argument : row.arguments)
            arguments += (arguments.empty() ? "" : ", ") + argumentText(argument);
        text += std::to_string(++number) + "\t" + escaped(row.menuSection) + "\t" + escaped(row.identifier) +
                "\t" + escaped(row.displayName) + "\t" + std::string(row.moduleClass) + "\t" + arguments +
                "\t" + generatorClassName(row.moduleClass, row.generatorShape()) + "\n";
    }
    return text;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

TEST(BuiltinModuleTable, MatchesTheCheckedInCopyByteForByte)
{
    std::ifstream file(registryCopyPath, std::ios::binary);
    ASSERT_TRUE(file) << "cannot open " << registryCopyPath;
    std::ostringstream content;
    content << file.rdbuf();
    const std::string expected = content.str();
    const std::string actual = compiledTableText();

    // Name the first row that differs before comparing the whole text.
    std::vector<std::string> expectedLines = lines(expected);
    std::vector<std::string> actualLines = lines(actual);
    for (std::size_t i = 0; i < std::min(expectedLines.size(), actualLines.size()); ++i)
        ASSERT_EQ(actualLines[i], expectedLines[i]) << "line " << i + 1;
    ASSERT_EQ(actualLines.size(), expectedLines.size());
    EXPECT_TRUE(actual == expected) << "the texts differ in line ends or trailing bytes";
}

TEST(BuiltinModuleTable, IdentifiersAndMenuPathsAreDistinct)
{
    const BuiltinModuleRows rows = builtinModuleRows();
    ASSERT_EQ(rows.size(), 502u);
    std::set<std::string_view> identifiers;
    std::set<std::string> menuPaths;
    for (const BuiltinModuleRow& row : rows)
    {
        EXPECT_TRUE(identifiers.insert(row.identifier).second) << "duplicate " << row.identifier;
        EXPECT_TRUE(menuPaths.insert(row.menuPath()).second) << "duplicate menu path " << row.menuPath();
        EXPECT_EQ(row.identifier.rfind("com.zentor.", 0), 0u) << row.identifier;
        EXPECT_EQ(row.identifier.find_first_of("\t\n "), std::string_view::npos) << row.identifier;
        EXPECT_FALSE(row.displayName.empty());
        EXPECT_EQ(row.displayName.find_first_of("\t\n"), std::string_view::npos) << row.identifier;
        ASSERT_FALSE(row.menuSection.empty());
        EXPECT_EQ(row.menuSection.back(), '\t') << row.identifier;
        EXPECT_EQ(row.menuSection.find("\t\t"), std::string_view::npos) << row.identifier;
        EXPECT_EQ(row.menuPath(), std::string(row.menuSection) + std::string(row.displayName));
    }

    // In the order of the generator map: bytes, capitals before small letters.
    EXPECT_EQ(*identifiers.begin(), "com.zentor.ADSREnvelope");
    EXPECT_EQ(*identifiers.rbegin(), "com.zentor.iFFT");
}

struct SectionRun
{
    const char* section;
    int first;
    int last;
};

// The menu-section runs in registration order (row numbers from 1).
const SectionRun sectionRuns[] = {
    {"Building Blocks\t", 1, 18},
    {"Building Blocks\tAudio File\t", 19, 19},
    {"Building Blocks\tAudio File\tAudio File Player\t", 20, 27},
    {"Building Blocks\tAudio File\tBasic Audio Buffer 2\t", 28, 33},
    {"Building Blocks\tAudio File\tBasic Audio Buffer 2\tComplex\t", 34, 39},
    {"Building Blocks\tOscillators\t", 40, 45},
    {"Building Blocks\tMath\t", 46, 64},
    {"Building Blocks\tMixing\t", 65, 65},
    {"Building Blocks\tEnvelopes\t", 66, 76},
    {"Building Blocks\tFilters\t", 77, 87},
    {"Building Blocks\tOSC\t", 88, 116},
    {"Building Blocks\tMIDI\t", 117, 148},
    {"Building Blocks\tMIDI\tTranspose\t", 149, 152},
    {"Building Blocks\tMonitoring\tWaveViewer\t", 153, 158},
    {"MIDI\t", 159, 179},
    {"MIDI\tModulation\t", 180, 188},
    {"MIDI\tModulation\tPassthrough\t", 189, 197},
    {"MIDI\tTransposers\t", 198, 201},
    {"MIDI File\t", 202, 206},
    {"MIDI\tRemappers\t", 207, 223},
    {"MIDI\tFilters\t", 224, 239},
    {"Audio File\t", 240, 243},
    {"Audio File\tRecorder\t", 244, 275},
    {"Audio File\tPlayer\t", 276, 307},
    {"Effects\t", 308, 312},
    {"Instruments\t", 313, 313},
    {"Misc\t", 314, 320},
    {"Misc\tVariables Multi\t", 321, 330},
    {"Misc\tAudio Dummy\t", 331, 336},
    {"Misc\tAudio Dummy\tTerminal\t", 337, 342},
    {"Misc\t", 343, 350},
    {"Mixing\t", 351, 365},
    {"Mixing\tMulti Gain\t", 366, 370},
    {"Mixing\tSurround\t", 371, 376},
    {"Modulation\t", 377, 382},
    {"Monitoring\t", 383, 394},
    {"Monitoring\tSpectral\t", 395, 402},
    {"Monitoring\tWaveViewer\t", 403, 408},
    {"Routing\tAudio Switchers\t", 409, 416},
    {"Routing\tAudio Matrices\t", 417, 424},
    {"Routing\tMatrix Mixers\t", 425, 430},
    {"Routing\tMIDI Switchers\t", 431, 435},
    {"Routing\tMIDI Matrices\t", 436, 439},
    {"Routing\tAudio Input Selectors\t", 440, 447},
    {"Routing\tAudio Output Selectors\t", 448, 455},
    {"Routing\tMIDI Input Selectors\t", 456, 460},
    {"Routing\tMIDI Output Selectors\t", 461, 465},
    {"Spectral\t", 466, 481},
    {"Spectral\tGraph Analyzer\t", 482, 484},
    {"Spectral\tFrequency\t", 485, 493},
    {"Spectral\tMagnitude\t", 494, 502},
};

TEST(BuiltinModuleTable, MenuSectionsRunAsListed)
{
    struct Run
    {
        std::string_view section;
        int first;
        int last;
    };
    const BuiltinModuleRows rows = builtinModuleRows();
    std::vector<Run> runs;
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        if (i == 0 || rows[i].menuSection != rows[i - 1].menuSection)
            runs.push_back({rows[i].menuSection, static_cast<int>(i) + 1, 0});
        runs.back().last = static_cast<int>(i) + 1;
    }
    ASSERT_EQ(runs.size(), 51u);
    for (std::size_t i = 0; i < runs.size(); ++i)
    {
        EXPECT_EQ(runs[i].section, sectionRuns[i].section) << "run " << i + 1;
        EXPECT_EQ(runs[i].first, sectionRuns[i].first) << sectionRuns[i].section;
        EXPECT_EQ(runs[i].last, sectionRuns[i].last) << sectionRuns[i].section;
    }

    // "Misc\t" is set twice; every other section once.
    std::map<std::string_view, int> settings;
    for (const Run& run : runs)
        ++settings[run.section];
    EXPECT_EQ(settings.size(), 50u);
    EXPECT_EQ(settings["Misc\t"], 2);

    std::set<std::string> topLevel;
    for (const BuiltinModuleRow& row : rows)
        topLevel.emplace(row.menuSection.substr(0, row.menuSection.find('\t')));
    EXPECT_EQ(topLevel, (std::set<std::string>{"Building Blocks", "MIDI", "MIDI File", "Audio File",
                                               "Effects", "Instruments", "Misc", "Mixing", "Modulation",
                                               "Monitoring", "Routing", "Spectral"}));
}

TEST(BuiltinModuleTable, ArgumentAndClassCounts)
{
    std::map<int, int> rowsByArgumentCount;
    std::set<std::string_view> classes;
    int classDiffersFromIdentifier = 0;
    for (const BuiltinModuleRow& row : builtinModuleRows())
    {
        ++rowsByArgumentCount[row.arguments.count];
        classes.insert(row.moduleClass);
        std::string_view lastComponent = row.identifier.substr(row.identifier.rfind('.') + 1);
        if (lastComponent != row.moduleClass)
            ++classDiffersFromIdentifier;
    }
    EXPECT_EQ(rowsByArgumentCount, (std::map<int, int>{{0, 228}, {1, 156}, {2, 116}, {3, 2}}));
    EXPECT_EQ(classes.size(), 262u);
    EXPECT_EQ(classDiffersFromIdentifier, 291);
}

TEST(BuiltinModuleTable, EveryRowUsesAGeneratorOfItsClassAndEveryGeneratorServesARow)
{
    const BuiltinModuleClasses classes = builtinModuleClasses();
    ASSERT_EQ(classes.size(), 262u);
    for (std::size_t i = 1; i < classes.size(); ++i)
        EXPECT_LT(classes[i - 1].name, classes[i].name) << "class table not ordered at " << classes[i].name;

    std::set<std::string> usedGenerators;
    for (const BuiltinModuleRow& row : builtinModuleRows())
    {
        const BuiltinModuleClass* moduleClass = findBuiltinModuleClass(row.moduleClass);
        ASSERT_NE(moduleClass, nullptr) << row.moduleClass;
        EXPECT_TRUE(moduleClass->hasGenerator(row.generatorShape()))
            << row.identifier << ": " << generatorClassName(row.moduleClass, row.generatorShape());
        usedGenerators.insert(generatorClassName(row.moduleClass, row.generatorShape()));

        for (const ConstantArgument& argument : row.arguments)
        {
            switch (argument.type)
            {
            case ArgumentType::Bool:
                EXPECT_TRUE(argument.value == 0 || argument.value == 1) << row.identifier;
                break;
            case ArgumentType::Int:
                EXPECT_TRUE(argument.value >= INT32_MIN && argument.value <= INT32_MAX) << row.identifier;
                break;
            case ArgumentType::UnsignedInt:
                EXPECT_TRUE(argument.value >= 0 && argument.value <= UINT32_MAX) << row.identifier;
                break;
            case ArgumentType::UnsignedShort:
                EXPECT_TRUE(argument.value >= 0 && argument.value <= UINT16_MAX) << row.identifier;
                break;
            }
        }
    }

    std::map<int, int> generatorsByArgumentCount;
    int classesWithOnlyGenerator0 = 0;
    for (const BuiltinModuleClass& moduleClass : classes)
    {
        std::set<int> counts;
        for (const GeneratorShape& shape : moduleClass)
        {
            ++generatorsByArgumentCount[shape.argumentCount];
            EXPECT_TRUE(counts.insert(shape.argumentCount).second) << moduleClass.name;
            EXPECT_EQ(usedGenerators.count(generatorClassName(moduleClass.name, shape)), 1u)
                << generatorClassName(moduleClass.name, shape) << " serves no row";
        }
        if (counts == std::set<int>{0})
            ++classesWithOnlyGenerator0;
    }
    EXPECT_EQ(generatorsByArgumentCount, (std::map<int, int>{{0, 228}, {1, 48}, {2, 21}, {3, 1}}));
    EXPECT_EQ(usedGenerators.size(), 298u);
    EXPECT_EQ(classesWithOnlyGenerator0, 199);
    EXPECT_EQ(findBuiltinModuleClass("Mixer"), nullptr);
    EXPECT_EQ(findBuiltinModuleClass("delayLine"), nullptr);
}

TEST(BuiltinModuleTable, TextsKeepTheirBlanksAndSpelling)
{
    struct Case
    {
        int row;
        const char* identifier;
        const char* displayName;
        const char* menuPath;
        const char* moduleClass;
    };
    const Case cases[] = {
        {1, "com.zentor.DelayLine", "Delay Line", "Building Blocks\tDelay Line", "DelayLine"},
        {75, "com.zentor.basic.GraphicalEnvelope_4", "Graphical (basic)",
         "Building Blocks\tEnvelopes\tGraphical (basic)", "Envelope"},
        {145, "com.zentor.Arpeggiator.basic", "Arpeggiator", "Building Blocks\tMIDI\tArpeggiator",
         "TrunelArpeggiator"},
        {162, "com.zentor.MidiParticleArpegiator", "Particle Arpeggiator", "MIDI\tParticle Arpeggiator",
         "MIDIParticleArpegiator"},
        {175, "com.zentor.Arpeggiator", "Arpeggiator ", "MIDI\tArpeggiator ", "TrunelArpeggiator"},
        {244, "com.zentor.AudioFileOutput_1", " 1 channel", "Audio File\tRecorder\t 1 channel",
         "AudioFileOutput"},
        {284, "com.zentor.AudioFileInput_9", " 9 channels", "Audio File\tPlayer\t 9 channels",
         "AudioFileStreamer"},
        {285, "com.zentor.AudioFileInput_10", "10 channels", "Audio File\tPlayer\t10 channels",
         "AudioFileStreamer"},
        {336, "com.zentor.Dummy", "002 channels", "Misc\tAudio Dummy\t002 channels", "AudioDummy"},
        {355, "com.zentor.FaderCross", "Fader Cross", "Mixing\tFader Cross", "FrossCader"},
        {393, "com.zentor.MIDI.ValueDisplay", "MIDI Value Display", "Monitoring\tMIDI Value Display",
         "MIDIValueDisplay"},
        {482, "com.zentor.SpectralGraphAnalyzer_1", "1 channel", "Spectral\tGraph Analyzer\t1 channel",
         "SpectralGraphAnalyzer"},
        {502, "com.zentor.MagnitudeVariable", "Variable", "Spectral\tMagnitude\tVariable",
         "MagnitudeVariable"},
    };
    const BuiltinModuleRows rows = builtinModuleRows();
    for (const Case& c : cases)
    {
        const BuiltinModuleRow& row = rows[c.row - 1];
        EXPECT_EQ(row.identifier, c.identifier) << "row " << c.row;
        EXPECT_EQ(row.displayName, c.displayName) << "row " << c.row;
        EXPECT_EQ(row.menuPath(), c.menuPath) << "row " << c.row;
        EXPECT_EQ(row.moduleClass, c.moduleClass) << "row " << c.row;
    }

    // Only the audio file channel rows and row 175 carry outer blanks.
    int withOuterBlanks = 0;
    for (const BuiltinModuleRow& row : rows)
        if (row.displayName.front() == ' ' || row.displayName.back() == ' ')
            ++withOuterBlanks;
    EXPECT_EQ(withOuterBlanks, 9 + 9 + 1);
}

} // namespace
} // namespace zentor
