// The constant and the change detector: declarations, every value type on
// both paths, the FFT delay table, DSP-settings changes, renames, the
// media-pool counts and the OSC methods; the change detector's directions.

#include "modules/control/Constant.h"
#include "ControlPaths.h"
#include "engine_records/DSPInfo.h"
#include "foundation/Singleton.h"
#include "media/MediaPool.h"
#include "media/ZxAudioFile.h"
#include "model/parameters/Parameter.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

double parameterValue(Trunel& module, int32_t id)
{
    double value = 0.0;
    module.getParameter(id)->getValue(value);
    return value;
}

TEST(Constant, DeclaresItsOutputParametersAndFlags)
{
    ModuleBench bench(48000, 64);
    Trunel& constant = bench.create("com.zentor.Constant");
    EXPECT_EQ(constant.getName(), "Constant");
    EXPECT_TRUE(constant.getChannelList(ChannelDirectionInput).empty());
    ASSERT_EQ(constant.getChannelList(ChannelDirectionOutput).size(), 1u);
    EXPECT_EQ(constant.getChannelList(ChannelDirectionOutput)[0].name, "Sample Output Channel 1");
    EXPECT_TRUE(
        constant.hasFlags(TrunelFlags::OneSampleBlock | TrunelFlags::Presets | TrunelFlags::RandomizeMutate));

    Parameter* type = constant.getParameter(Constant::ParameterValueType);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->getName(), "Value Type");
    EXPECT_EQ(type->getGuiType(), GuiType::Choice);
    // The 19 choices are numbered 0 to 18, which is also the parameter's range and the range that
    // the OSC type method accepts further down.
    ASSERT_EQ(type->getChoices().size(), 19u);
    EXPECT_EQ(type->getChoices()[9], "2*Pi");
    EXPECT_EQ(type->getChoices()[14], "Mediapool number of audio files");
    EXPECT_EQ(type->getMax(), 18.0);
    EXPECT_FALSE(type->isExposed());

    Parameter* value = constant.getParameter(Constant::ParameterValue);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->getName(), "Value");
    EXPECT_EQ(value->getGuiType(), GuiType::Textbox);
    EXPECT_EQ(value->getDecimals(), 9);
    // This is the largest finite float written as a double, so any value the parameter can store
    // fits the float output without becoming infinite. The user range of 1e8 either way is a
    // narrower one on top of it.
    EXPECT_EQ(value->getMax(), 3.4028234663852886e38);
    EXPECT_EQ(value->getMin(), -3.4028234663852886e38);
    EXPECT_EQ(value->getUserMin(), -1e8);
    EXPECT_EQ(value->getUserMax(), 1e8);
    EXPECT_EQ(value->getDefaultUserMin(), -1e8);
    EXPECT_EQ(value->getDefaultUserMax(), 1e8);
}

// Types 0 and 14 to 16 are left out because their numbers do not follow from the bench's settings
// or a fixed constant alone; the edited value and the audio file count have tests of their own.
TEST(Constant, EveryValueTypeOutputsItsNumberOnBothPaths)
{
    // The multiples of pi are built from atan(1) with powers of two, which change only the
    // exponent. They add no rounding, so the exact comparison with the parameter's double holds.
    const double quarterPi = std::atan(1.0);
    struct
    {
        int type;
        double expected;
    } cases[] = {
        {1, 48000.0},
        {2, 1.0 / 48000.0},
        {3, 24000.0},
        {4, 64.0},
        {5, 1.0 / 64},
        {6, 4 * quarterPi},
        {7, 2 * quarterPi},
        {8, quarterPi},
        {9, 8 * quarterPi},
        {10, 1.0594630943592953},
        {11, 0.9438743126816934},
        {12, 2.718281828459045},
        {13, 1920.0},
        {17, 2048.0},
        {18, 16.0},
    };
    for (const auto& c : cases)
        for (Path path : {Path::Block64, Path::Values})
        {
            // The last two arguments are the FFT size and the overlap. They stand behind the 2048
            // and 16 of types 17 and 18, and together give the delay of type 13: 2048 * 15 / 16 =
            // 1920.
            ModuleBench bench(48000, 64, 2048, 16);
            Trunel& constant = bench.create("com.zentor.Constant");
            bench.setParameter(Constant::ParameterValueType, c.type);
            path == Path::Values ? bench.runValues(3) : bench.run(2);
            const std::vector<float>& out = bench.output(0);
            ASSERT_FALSE(out.empty());
            for (float sample : out)
                ASSERT_EQ(sample, float(c.expected)) << "type " << c.type << ", " << pathName(path);
            // The output is rounded to float, but the parameter has to keep the full double, so
            // the two are checked separately.
            EXPECT_EQ(parameterValue(constant, Constant::ParameterValue), c.expected) << "type " << c.type;
        }
}

// A formula cannot stand in for the table. Size * (overlap - 1) / overlap fits 4096 / 8 with 3584
// and 8192 / 16 with 7680, but it would give 3840 for 4096 / 16, where 3850 is expected. Pairs
// that the table does not hold, such as 256 / 2 or an overlap of 3, give 0.
TEST(Constant, FFTDelayFollowsItsTable)
{
    struct
    {
        uint32_t size, overlap;
        double delay;
    } cases[] = {{4096, 16, 3850},   {4096, 2, 4096},  {4096, 8, 3584}, {512, 2, 256}, {2048, 4, 1536},
                 {16384, 16, 16384}, {8192, 16, 7680}, {256, 2, 0},     {4096, 3, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(Constant::fftDelay(c.size, c.overlap), c.delay) << c.size << " / " << c.overlap;

    ModuleBench bench(48000, 64, 4096, 16);
    bench.create("com.zentor.Constant");
    bench.setParameter(Constant::ParameterValueType, Constant::TypeFFTDelay);
    bench.run(1);
    EXPECT_EQ(bench.output(0).back(), 3850.0f);
}

TEST(Constant, SampleRateFollowsTheDSPSettingsFromTheNextBlock)
{
    ModuleBench bench(48000, 64);
    Trunel& constant = bench.create("com.zentor.Constant");
    bench.setParameter(Constant::ParameterValueType, Constant::TypeSampleRate);
    bench.run(2);
    for (float sample : bench.output(0))
        ASSERT_EQ(sample, 48000.0f);

    DSPInfo slower(44100, 64, 512, 2, 0, false);
    // The settings are changed on the module alone, without the bench's own, so only this call can
    // tell it of the new rate. The number must follow without the type being set again.
    ASSERT_TRUE(constant.resetDSPInfo(&slower));
    bench.clearOutputs();
    bench.run(2);
    for (float sample : bench.output(0))
        ASSERT_EQ(sample, 44100.0f);
    EXPECT_EQ(parameterValue(constant, Constant::ParameterValue), 44100.0);
    // Puts the bench's settings back, since slower is a local object that is destroyed before the
    // bench and its module.
    ASSERT_TRUE(constant.resetDSPInfo(&bench.dsp()));
}

TEST(Constant, ValueCannotBeEditedUnderAnotherType)
{
    ModuleBench bench(48000, 4);
    Trunel& constant = bench.create("com.zentor.Constant");
    bench.setParameter(Constant::ParameterValueType, Constant::TypeNyquist);
    // Under the Nyquist type the value is derived, here 48000 / 2 = 24000. An edit must be undone
    // at once, before any block runs, so that the parameter keeps showing what the output gives.
    bench.setParameter(Constant::ParameterValue, 5.0);
    EXPECT_EQ(parameterValue(constant, Constant::ParameterValue), 24000.0);
    bench.run(1);
    EXPECT_EQ(bench.output(0), std::vector<float>(4, 24000.0f));

    // The type has to go back to the plain value first; in the other order the edit to -2.5 would
    // be refused like the one above.
    bench.setParameter(Constant::ParameterValueType, Constant::TypeValue);
    bench.setParameter(Constant::ParameterValue, -2.5);
    bench.clearOutputs();
    bench.run(1);
    EXPECT_EQ(bench.output(0), std::vector<float>(4, -2.5f));
}

// A change does not rename the module on the spot. The new name shows up at the next idle call,
// which returns the renames made in it, so each check calls idle once after each change.
TEST(Constant, RenamesAfterTheTypeOrTheValueOnGuiIdle)
{
    DirectModule<Constant> constant;
    EXPECT_TRUE(constant.idle().empty()) << "initialisation renames nothing";
    struct
    {
        int type;
        double value;
        const char* name;
    } cases[] = {{Constant::TypeTwoPi, 0.0, "2Pi"},
                 {Constant::TypeAudioFiles, 0.0, "Mediapool audio files"},
                 {Constant::TypeSampleRate, 0.0, "Sample Rate"}};
    for (const auto& c : cases)
    {
        constant.set(Constant::ParameterValueType, c.type);
        EXPECT_EQ(constant.idle(), std::vector<std::string>{c.name});
        EXPECT_EQ(constant->getName(), c.name);
    }
    constant.set(Constant::ParameterValueType, Constant::TypeValue);
    // Uses up the rename caused by the change of type, so that the next check sees only the one
    // caused by the value.
    constant.idle();
    constant.set(Constant::ParameterValue, 0.5);
    // Fractions are written with six decimals and whole numbers with one, so 0.5 becomes
    // "0.500000" and 3 becomes "3.0".
    EXPECT_EQ(constant.idle(), std::vector<std::string>{"0.500000"});
    constant.set(Constant::ParameterValue, 3.0);
    EXPECT_EQ(constant.idle(), std::vector<std::string>{"3.0"});
    constant.set(Constant::ParameterValue, 3.0);
    EXPECT_TRUE(constant.idle().empty()) << "an unchanged value keeps the name";
    EXPECT_EQ(constant->getName(), "3.0");
}

// An audio file in the pool for the scope of a test.
struct PoolFile
{
    explicit PoolFile(const std::string& file) : path(file)
    {
        EXPECT_TRUE(Singleton<MediaPool>::instance().addAudioFile(
            std::make_unique<ZxAudioFile>(path, 44100.0, std::vector<std::vector<float>>{{0.0f, 1.0f}})));
    }
    // The pool is shared by the whole process, so a file left behind would raise the counts that
    // later tests expect.
    ~PoolFile() { Singleton<MediaPool>::instance().removeFile(path); }
    std::string path;
};

// The first file joins the pool before the module exists, so the count has to come from the pool
// itself and not from load messages received since creation. The expected 1 also needs a pool that
// was empty before.
TEST(Constant, CountsTheMediaPoolsAudioFiles)
{
    PoolFile before("/tmp/constant-before.wav");
    ModuleBench bench(48000, 4);
    Trunel& constant = bench.create("com.zentor.Constant");
    bench.setParameter(Constant::ParameterValueType, Constant::TypeAudioFiles);
    bench.run(1);
    EXPECT_EQ(bench.output(0).back(), 1.0f);
    {
        PoolFile added("/tmp/constant-added.wav");
        bench.clearOutputs();
        bench.run(1);
        // All four samples of the first block after the load have the new count; the module may
        // not lag by a sample or need an idle call.
        EXPECT_EQ(bench.output(0), std::vector<float>(4, 2.0f));
        EXPECT_EQ(parameterValue(constant, Constant::ParameterValue), 2.0);
    }
    bench.clearOutputs();
    // The added file left the pool at the end of the scope above, so the count drops back to 1,
    // this time read on the value path.
    bench.runValues(2);
    EXPECT_EQ(bench.output(0), std::vector<float>(2, 1.0f));

    bench.setParameter(Constant::ParameterValueType, Constant::TypeMIDIFiles);
    PoolFile other("/tmp/constant-other.wav");
    bench.clearOutputs();
    bench.run(1);
    EXPECT_EQ(bench.output(0).back(), 0.0f) << "an audio file is no MIDI file";
}

TEST(Constant, OSCSetsTheValueAndTheType)
{
    DirectModule<Constant> constant;
    std::vector<std::string> methods;
    constant->getOSCMethods(methods);
    ASSERT_GE(methods.size(), 2u);
    EXPECT_EQ(methods[methods.size() - 2], "constant_value_set");
    EXPECT_EQ(methods.back(), "constant_type_set");
    std::string help;
    EXPECT_TRUE(constant->getOSCMethodDescription("constant_value_set", help));
    EXPECT_EQ(help, "Set the constant value :\n[float|int]");
    EXPECT_TRUE(constant->getOSCMethodDescription("constant_type_set", help));
    EXPECT_EQ(help, "Set the constant type :\n[int]");

    constant->oscCallback("/trunel/Constant/constant_value_set", {OSCArgument::fromFloat(0.25f)});
    EXPECT_EQ(constant.idle(), std::vector<std::string>{"0.250000"});
    constant->computeValues();
    EXPECT_EQ(constant->outputValue(0), 0.25f);
    constant->oscCallback("/trunel/Constant/constant_value_set", {OSCArgument::fromInt(7)});
    constant->computeValues();
    EXPECT_EQ(constant->outputValue(0), 7.0f);
    // The value method also takes text that holds a number, unlike the type method, which ignores
    // every argument that is not an integer.
    constant->oscCallback("/trunel/Constant/constant_value_set", {OSCArgument::fromString("1.5")});
    constant->computeValues();
    EXPECT_EQ(constant->outputValue(0), 1.5f);
    constant->oscCallback("/trunel/Constant/constant_value_set", {});
    // Uses up the renames still waiting from the values 7 and 1.5. Otherwise the first pass of the
    // loop below would find a name and blame it on an ignored argument.
    constant.idle();

    // 19 and -1 lie just outside the valid types 0 to 18. The others have the wrong kind of
    // argument or none, and each must leave both the type and the name alone.
    const OSCArgumentList ignored[] = {{OSCArgument::fromInt(19)},
                                       {OSCArgument::fromInt(-1)},
                                       {OSCArgument::fromFloat(1.0f)},
                                       {OSCArgument::fromString("1")},
                                       {}};
    for (const OSCArgumentList& arguments : ignored)
    {
        constant->oscCallback("constant_type_set", arguments);
        EXPECT_EQ(parameterValue(*constant, Constant::ParameterValueType), 0.0);
        EXPECT_TRUE(constant.idle().empty());
    }
    constant->oscCallback("constant_type_set", {OSCArgument::fromInt(Constant::TypeSampleRate)});
    EXPECT_EQ(constant.idle(), std::vector<std::string>{"Sample Rate"});
    constant->computeValues();
    EXPECT_EQ(constant->outputValue(0), 48000.0f);
}

TEST(Change, DeclaresItsPortsAndHasNoEditor)
{
    ModuleBench bench(48000, 64);
    Trunel& change = bench.create("com.zentor.Change");
    ASSERT_EQ(change.getChannelList(ChannelDirectionInput).size(), 1u);
    EXPECT_EQ(change.getChannelList(ChannelDirectionInput)[0].name, "Value Input");
    EXPECT_EQ(change.getChannelList(ChannelDirectionOutput)[0].name, "Change Output");
    EXPECT_TRUE(change.hasFlags(TrunelFlags::OneSampleBlock));
    EXPECT_FALSE(change.hasFlags(TrunelFlags::RandomizeMutate));
    EXPECT_FALSE(change.hasFlags(TrunelFlags::Presets));
    EXPECT_EQ(change.getGUIType(), EditorKindNone);
    ParameterList listed;
    // A module without an editor, presets or randomizing must not offer the built-in parameters
    // for them, so the exposed list is searched for all three.
    change.collectExposedParameters(listed);
    for (Parameter* parameter : listed)
        EXPECT_TRUE(parameter->getId() != BuiltinParameter::OpenUI &&
                    parameter->getId() != BuiltinParameter::PresetNumber &&
                    parameter->getId() != BuiltinParameter::Randomize)
            << parameter->getName();
}

TEST(Change, GivesTheDirectionAcrossBlocksOnEveryPath)
{
    // Only the direction is given, not the size: 0.2 to 3.0 is 1 and 3.0 to -1.0 is -1. The first
    // sample is compared with 0. With blocks of 4, sample 4 opens a new block and gives 0 only if
    // the 0.2 before it was carried over.
    const std::vector<float> input = {0.0f, 0.5f, 0.5f, 0.2f, 0.2f, 3.0f, -1.0f, -1.0f};
    const std::vector<float> expected = {0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 1.0f, -1.0f, 0.0f};
    for (Path path : allPaths)
        EXPECT_EQ(render({"com.zentor.Change", {}, {input}, 8}, path)[0], expected) << pathName(path);
}

} // namespace
} // namespace zentor::test
