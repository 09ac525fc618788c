// What every crosspoint matrix shares: the crosspoint parameters, the names
// of inputs and outputs with their commands, OSC methods, custom data,
// presets and panel.

#include "MatrixTestSupport.h"

#include "engine_records/DSPInfo.h"
#include "model/editors/EditorHost.h"
#include "model/parameters/Parameter.h"
#include "modules/matrix/AudioMatrix.h"
#include "modules/matrix/MIDIMatrix.h"
#include "support/ModuleBench.h"
#include "support/RecordingContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Checks what the matrices share whatever they carry: their parameters, the names of their ports
// and their panel. A name can arrive by command, by setIOName, by OSC, or from a preset or
// reopened patch, and shows in the channel names at once, except that OSC only posts commands that
// rename when they are run. Custom data receives the names on preSave. An input or output number
// counts from 0 and covers two channels in a stereo matrix, so input 3 is channels 6 and 7 there.
struct DeclarationCase
{
    const char* type;
    // Inputs and outputs each way, so the crosspoints take ids 0 to size * size - 1.
    int32_t size;
    // In order of id, starting right after the last crosspoint. The list has to be complete, since
    // the test expects no parameter behind it.
    std::vector<std::string> ownParameters;
    // Only the leading names; the test compares as many as are given here.
    std::vector<std::string> firstInputs;
    // Channels in each direction, twice the size for a stereo matrix.
    size_t ports;
};

std::ostream& operator<<(std::ostream& out, const DeclarationCase& c)
{
    return out << c.type;
}

class MatrixDeclarations : public ::testing::TestWithParam<DeclarationCase>
{
};

TEST_P(MatrixDeclarations, CrosspointsThenOwnParametersAndPorts)
{
    const DeclarationCase& c = GetParam();
    ModuleBench bench(44100, 64);
    auto& matrix = dynamic_cast<Matrix2&>(bench.create(c.type));
    EXPECT_EQ(matrix.getSize(), c.size);
    const int32_t n = c.size;
    struct Named
    {
        int32_t id;
        std::string name;
    };
    // The first two ids, the start of the second row and the last one, which together pin down id
    // = (in - 1) * n + (out - 1). For n = 8 they are 0, 1, 8 and 63. The names begin with a space.
    const std::vector<Named> crosspoints = {
        {0, " In 1 Out 1"},
        {1, " In 1 Out 2"},
        {n, " In 2 Out 1"},
        {n * n - 1, " In " + std::to_string(n) + " Out " + std::to_string(n)}};
    for (const Named& crosspoint : crosspoints)
    {
        Parameter* parameter = matrix.getParameter(crosspoint.id);
        ASSERT_NE(parameter, nullptr) << crosspoint.id;
        EXPECT_EQ(parameter->getName(), crosspoint.name);
        EXPECT_EQ(parameter->getKind(), ParameterKind::Bool);
        EXPECT_EQ(parameter->getGuiType(), GuiType::Checkbox);
        // Starts as true so that a getValue that wrote nothing would fail the check for a
        // crosspoint that is off by default.
        bool on = true;
        parameter->getValue(on);
        EXPECT_FALSE(on);
    }
    for (size_t k = 0; k < c.ownParameters.size(); ++k)
    {
        // With n = 8 the own parameters begin at id 64.
        Parameter* parameter = matrix.getParameter(n * n + int32_t(k));
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter->getName(), c.ownParameters[k]);
        EXPECT_EQ(parameter->getKind(), ParameterKind::Bool);
    }
    // The id after the last own parameter must be free: 65 for an 8 x 8 audio matrix, 66 for the
    // MIDI one.
    EXPECT_EQ(matrix.getParameter(n * n + int32_t(c.ownParameters.size())), nullptr);

    const std::vector<std::string> inputs = channelNames(matrix, ChannelDirectionInput);
    // Stops the test on a mismatch, because the loop below indexes the list.
    ASSERT_EQ(inputs.size(), c.ports);
    EXPECT_EQ(channelNames(matrix, ChannelDirectionOutput).size(), c.ports);
    for (size_t k = 0; k < c.firstInputs.size(); ++k)
        EXPECT_EQ(inputs[k], c.firstInputs[k]);
}

// The stereo type has size 8 but 16 ports, with left and right next to each other. The MIDI types
// name their ports differently and have two own parameters instead of one.
INSTANTIATE_TEST_SUITE_P(
    Types, MatrixDeclarations,
    ::testing::Values(
        DeclarationCase{"com.zentor.AudioMatrix", 8, {"Use fade windows"}, {"Input 1", "Input 2"}, 8},
        DeclarationCase{"com.zentor.AudioMatrix2S_8",
                        8,
                        {"Use fade windows"},
                        {"Input 1 Left", "Input 1 Right", "Input 2 Left"},
                        16},
        DeclarationCase{"com.zentor.AudioMatrix2_16", 16, {"Use fade windows"}, {"Input 1", "Input 2"}, 16},
        DeclarationCase{"com.zentor.MIDIMatrix",
                        8,
                        {"Close MIDI Notes", "Close Sustain Pedal"},
                        {"MIDI Input Port 1", "MIDI Input Port 2"},
                        8},
        DeclarationCase{"com.zentor.MIDIMatrix2_32",
                        32,
                        {"Close MIDI Notes", "Close Sustain Pedal"},
                        {"MIDI Input Port 1"},
                        32}));

TEST(MatrixNames, ANamingCommandNamesThePortAndTheNextSaveWritesIt)
{
    ModuleBench bench(44100, 64);
    auto& matrix = dynamic_cast<Matrix2&>(bench.create("com.zentor.AudioMatrix"));
    // The number at the end of the command is the port, counted from 0, and the argument is its
    // new name.
    EXPECT_TRUE(matrix.handleCommand("MATRIX_setInputName_3", "Bass"));
    EXPECT_TRUE(matrix.handleCommand("MATRIX_setOutputName_0", "Main"));
    EXPECT_EQ(channelNames(matrix, ChannelDirectionInput)[3], "Bass");
    EXPECT_EQ(channelNames(matrix, ChannelDirectionOutput)[0], "Main");
    std::string name;
    ASSERT_TRUE(matrix.getIOName(3, true, name));
    EXPECT_EQ(name, "Bass");
    // Inputs and outputs are named apart: input 3 has a name now, output 3 still has none.
    EXPECT_FALSE(matrix.getIOName(3, false, name));
    EXPECT_FALSE(matrix.hasCustomData("InputIOName3")) << "written by the save, not before";

    // Not naming commands, or indices outside the matrix.
    EXPECT_FALSE(matrix.handleCommand("xMATRIX_setInputName_3", "Drums"));
    // The command has to begin with MATRIX_; finding it further in is not enough.
    EXPECT_FALSE(matrix.handleCommand("TRU_MATRIX_setInputName_3", "Drums"));
    // True means that the command was recognised, not that a port was renamed: 8 and -1 lie
    // outside 0 to 7 and change nothing.
    EXPECT_TRUE(matrix.handleCommand("MATRIX_setInputName_8", "Drums"));
    EXPECT_TRUE(matrix.handleCommand("MATRIX_setOutputName_-1", "Drums"));
    EXPECT_EQ(channelNames(matrix, ChannelDirectionInput)[3], "Bass");
    EXPECT_FALSE(matrix.getIOName(8, true, name));
    // No digits read as input 0.
    EXPECT_TRUE(matrix.handleCommand("MATRIX_setInputName_", "Kick"));
    EXPECT_EQ(channelNames(matrix, ChannelDirectionInput)[0], "Kick");

    // Only ports that were given a name are written, each under its direction and number. Input 1
    // still has its default and leaves no entry.
    matrix.preSave();
    EXPECT_EQ(matrix.getCustomData("InputIOName3"), "Bass");
    EXPECT_EQ(matrix.getCustomData("InputIOName0"), "Kick");
    EXPECT_EQ(matrix.getCustomData("OutputIOName0"), "Main");
    EXPECT_FALSE(matrix.hasCustomData("InputIOName1"));
    EXPECT_FALSE(matrix.hasCustomData("InputIOName8"));
}

TEST(MatrixNames, NamesComeBackWithTheReopenedPatch)
{
    PatchRoundTrip patch;
    auto* made = new AudioMatrix2(8, true);
    // The object is made with new rather than from a type name, so its type id is given here. The
    // reopened module is expected to be an AudioMatrix2 again.
    made->setTypeId("com.zentor.AudioMatrix2S_8");
    auto& matrix = dynamic_cast<Matrix2&>(patch.add(made));
    matrix.handleCommand("MATRIX_setInputName_3", "Bass");
    matrix.handleCommand("MATRIX_setOutputName_7", "Bus");

    Trunel* reopened = patch.reopen();
    ASSERT_NE(reopened, nullptr);
    // Shows that the name went through the saved text and is not just left over in memory.
    EXPECT_NE(patch.savedText().find("InputIOName3"), std::string::npos);
    auto* copy = dynamic_cast<AudioMatrix2*>(reopened);
    ASSERT_NE(copy, nullptr) << reopened->getTypeId();
    EXPECT_EQ(copy->getCustomData("InputIOName3"), "Bass");
    const std::vector<std::string> inputs = channelNames(*copy, ChannelDirectionInput);
    // Input 3 owns channels 6 and 7, and output 7 owns 14 and 15. The side is added to the stored
    // name, which getIOName returns without it.
    EXPECT_EQ(inputs[6], "Bass Left");
    EXPECT_EQ(inputs[7], "Bass Right");
    EXPECT_EQ(inputs[0], "Input 1 Left");
    EXPECT_EQ(channelNames(*copy, ChannelDirectionOutput)[15], "Bus Right");
    std::string name;
    ASSERT_TRUE(copy->getIOName(7, false, name));
    EXPECT_EQ(name, "Bus");
}

TEST(MatrixNames, OSCNamingPostsTheRenameThenTheRefresh)
{
    DSPInfo dsp(44100, 64, 512, 2, 0, false);
    RecordingContext context(&dsp);
    AudioMatrix2 matrix(8, true);
    ASSERT_TRUE(matrix.init(&context, &dsp));
    // Drops whatever init posted, so the counts below are about the OSC call alone.
    context.takeEvents();

    // The last part of the address picks the method; further down the bare method name without a
    // path works as well.
    matrix.oscCallback("/zentor/matrix/input_name_set",
                       {OSCArgument::fromInt(3), OSCArgument::fromString("Drums")});
    EXPECT_EQ(channelNames(matrix, ChannelDirectionInput)[6], "Input 4 Left")
        << "nothing renamed on the OSC thread";
    const std::vector<InstanceEvent> events = context.takeEvents();
    ASSERT_EQ(events.size(), 2u);
    // Posted events must carry the id of the matrix that was called.
    for (const InstanceEvent& event : events)
        EXPECT_EQ(event.getTrunelId(), matrix.getUID());
    // Runs the commands the events carry, and only this renames the port. The refresh has to come
    // second, or a panel would read the old names again.
    const std::vector<PostedCommand> commands = runPostedCommands(events);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].command, "MATRIX_setInputName_3");
    EXPECT_EQ(commands[0].argument, "Drums");
    EXPECT_EQ(commands[1].command, "UI_CONTAINED_MATRIXGUI_IONames_Refresh");
    EXPECT_EQ(commands[1].argument, "");
    EXPECT_EQ(channelNames(matrix, ChannelDirectionInput)[6], "Drums Left");
    EXPECT_EQ(channelNames(matrix, ChannelDirectionInput)[7], "Drums Right");

    // Output 0 covers channels 0 and 1, so channel 1 is its right side.
    matrix.oscCallback("output_name_set", {OSCArgument::fromInt(0), OSCArgument::fromString("Out")});
    runPostedCommands(context.takeEvents());
    EXPECT_EQ(channelNames(matrix, ChannelDirectionOutput)[1], "Out Right");
}

TEST(MatrixNames, OSCNamingOfTheWrongShapeChangesNothing)
{
    DSPInfo dsp(44100, 64, 512, 2, 0, false);
    RecordingContext context(&dsp);
    AudioMatrix2 matrix(8, true);
    ASSERT_TRUE(matrix.init(&context, &dsp));
    context.takeEvents();
    // A call counts only as an integer from 0 to 7 followed by a string and nothing else. The
    // lists break this in turn: number too high, negative, not an integer, one argument too many,
    // one missing, and the two swapped.
    const std::vector<OSCArgumentList> wrong = {
        {OSCArgument::fromInt(8), OSCArgument::fromString("Drums")},
        {OSCArgument::fromInt(-1), OSCArgument::fromString("Drums")},
        {OSCArgument::fromFloat(1.5f), OSCArgument::fromString("Drums")},
        {OSCArgument::fromInt(1), OSCArgument::fromString("Drums"), OSCArgument::fromInt(2)},
        {OSCArgument::fromInt(1)},
        {OSCArgument::fromString("Drums"), OSCArgument::fromInt(1)}};
    for (const OSCArgumentList& arguments : wrong)
    {
        matrix.oscCallback("/m/input_name_set", arguments);
        matrix.oscCallback("/m/output_name_set", arguments);
    }
    // Not even a refresh may be posted for a refused call.
    EXPECT_TRUE(context.takeEvents().empty());
    std::string name;
    // False for both directions means that no port got a name of its own.
    for (int32_t k = 0; k < 8; ++k)
        EXPECT_FALSE(matrix.getIOName(k, true, name) || matrix.getIOName(k, false, name)) << k;

    std::vector<std::string> methods;
    matrix.getOSCMethods(methods);
    // Needed before the subtraction below: size() is unsigned, so size() - 2 would wrap round on a
    // shorter list.
    ASSERT_GE(methods.size(), 2u);
    EXPECT_EQ(methods[methods.size() - 2], "input_name_set");
    EXPECT_EQ(methods.back(), "output_name_set");
    std::string help;
    ASSERT_TRUE(matrix.getOSCMethodDescription("output_name_set", help));
    EXPECT_EQ(help, "Set the name for an output:\n output number: [int] name: [string]");
    // A name that is not one of the methods gives false rather than some other help text.
    EXPECT_FALSE(matrix.getOSCMethodDescription("matrix_clear", help));
}

TEST(MatrixNames, APresetWithoutNamesRestoresTheDefaultsAndRefreshes)
{
    DSPInfo dsp(44100, 64, 512, 2, 0, false);
    RecordingContext context(&dsp);
    AudioMatrix2 matrix(8, true);
    ASSERT_TRUE(matrix.init(&context, &dsp));
    // Both presets are made before any name is given, so preset 1 holds none.
    matrix.addPreset(false, false);
    matrix.addPreset(false, false);
    matrix.setPreset(0);
    // Named while preset 0 is current: its store keeps the name.
    matrix.setIOName(2, true, "Keys");
    matrix.setIOName(1, false, "Aux");
    // Leaves only the events of the preset change to be counted.
    context.takeEvents();

    // Ports without a name in the new preset must fall back to their defaults instead of keeping
    // those of preset 0. Input 2 is channels 4 and 5, and output 1 starts at channel 2.
    matrix.setPreset(1);
    std::vector<std::string> inputs = channelNames(matrix, ChannelDirectionInput);
    EXPECT_EQ(inputs[4], "Input 3 Left");
    EXPECT_EQ(inputs[5], "Input 3 Right");
    EXPECT_EQ(channelNames(matrix, ChannelDirectionOutput)[2], "Output 2 Left");
    std::string name;
    EXPECT_FALSE(matrix.getIOName(2, true, name));
    std::vector<PostedCommand> commands = runPostedCommands(context.takeEvents());
    // One refresh for the whole change, although two names went away.
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].command, "UI_CONTAINED_MATRIXGUI_IONames_Refresh");

    // Going back brings both names in again, which shows that leaving preset 0 had stored them.
    matrix.setPreset(0);
    EXPECT_EQ(channelNames(matrix, ChannelDirectionInput)[4], "Keys Left");
    ASSERT_TRUE(matrix.getIOName(1, false, name));
    EXPECT_EQ(name, "Aux");
}

TEST(MatrixNames, NamesOutliveAChangeOfSampleRate)
{
    DSPInfo dsp(44100, 64, 512, 2, 0, false);
    // Sample rate and block size both differ from the first setup, so the reset has a real change
    // to work through.
    DSPInfo faster(96000, 128, 512, 2, 0, false);
    RecordingContext context(&dsp);
    AudioMatrix2 matrix(8, true);
    ASSERT_TRUE(matrix.init(&context, &dsp));
    matrix.setIOName(0, true, "Vox");
    matrix.setIOName(7, false, "Last");
    ASSERT_TRUE(matrix.resetDSPInfo(&faster));
    const std::vector<std::string> inputs = channelNames(matrix, ChannelDirectionInput);
    EXPECT_EQ(inputs[0], "Vox Left");
    EXPECT_EQ(inputs[1], "Vox Right");
    // A port without a name keeps its default next to the named ones.
    EXPECT_EQ(inputs[2], "Input 2 Left");
    EXPECT_EQ(channelNames(matrix, ChannelDirectionOutput)[15], "Last Right");
}

// Records the panels asked for.
class RecordingPanelFactory : public ModulePanelFactory
{
public:
    // Registers itself for as long as it lives; the destructor puts null back, so no pointer to a
    // dead factory stays behind for later tests.
    RecordingPanelFactory() { setModulePanelFactory(this); }
    ~RecordingPanelFactory() override { setModulePanelFactory(nullptr); }
    ContainedGUI* createModulePanel(const std::string& panel, Trunel& module, wxWindow*, int) override
    {
        asked.push_back(panel);
        modules.push_back(&module);
        // The address of marker only serves as a recognisable value. It points to no panel and
        // must be compared, never used as one.
        return reinterpret_cast<ContainedGUI*>(&marker);
    }
    std::vector<std::string> asked;
    std::vector<Trunel*> modules;
    int marker = 0;
};

TEST(MatrixPanel, TheEditorIsTheMatrixPanelOverSizeAndNames)
{
    ModuleBench bench(44100, 64);
    auto& matrix = dynamic_cast<Matrix2&>(bench.create("com.zentor.MIDIMatrix2_16"));
    EXPECT_EQ(matrix.createGUI(nullptr), nullptr) << "no panel without a GUI library";
    // Declared after the first createGUI on purpose: its constructor registers the factory, and
    // the check above needs none to be there.
    RecordingPanelFactory panels;
    EXPECT_EQ(matrix.createGUI(nullptr), reinterpret_cast<ContainedGUI*>(&panels.marker));
    ASSERT_EQ(panels.asked.size(), 1u);
    EXPECT_EQ(panels.asked[0], "MatrixGUI2");
    EXPECT_EQ(panels.modules[0], &matrix);

    // What the panel reads and writes.
    EXPECT_EQ(matrix.getSize(), 16);
    // Filled beforehand to show that a failed getIOName leaves the string as it was.
    std::string name = "unchanged";
    EXPECT_FALSE(matrix.getIOName(15, true, name));
    EXPECT_EQ(name, "unchanged");
    matrix.setIOName(15, true, "Pads");
    // Numbers outside 0 to 15 are ignored, in both directions.
    matrix.setIOName(16, true, "Nowhere");
    matrix.setIOName(-1, false, "Nowhere");
    ASSERT_TRUE(matrix.getIOName(15, true, name));
    EXPECT_EQ(name, "Pads");
    EXPECT_EQ(channelNames(matrix, ChannelDirectionInput)[15], "Pads") << "a MIDI matrix names its MIDI port";
    EXPECT_FALSE(matrix.getIOName(16, true, name));
}

} // namespace
} // namespace zentor::test
