// The trigger, the modulators, the clock display, the comment and the
// stacks: their ports, parameters, flags and editor kinds; then the editor
// panels the family's classes ask the module-panel factory for, and the
// data those panels read and write.

#include "model/editors/EditorHost.h"
#include "model/parameters/Parameter.h"
#include "modules/triggers/ParameterModulators.h"
#include "modules/triggers/TriggerProcessors.h"
#include "modules/triggers/XY.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Walks the ids up from 0 until getParameter gives null, so it relies on ids without gaps and on a
// null for the first id past the end. A module without parameters gives an empty list.
std::vector<std::string> parameterNames(const Trunel& module)
{
    std::vector<std::string> out;
    for (int32_t id = 0; const Parameter* parameter = module.getParameter(id); ++id)
        out.push_back(parameter->getName());
    return out;
}

TEST(TriggerModules, TheTriggerModulatorsClockCommentAndStacksDeclareTheirPortsParametersAndFlags)
{
    const std::vector<std::string> signal = {"Sample Input Channel 1"};
    const std::vector<std::string> signalAndTrigger = {"Sample Input Channel 1", "Trigger Input"};
    const std::vector<std::string> passed = {"Sample Output Channel 1"};
    const std::vector<std::string> none;
    // The name lists are compared in order, so a port or parameter that changes place fails like
    // one that is renamed. The absolute modulators have presets and a container editor; the two
    // relative ones have neither. A "Trigger" variant differs from its plain form by the second
    // input, a "Passthrough" one by the output.
    struct
    {
        const char* type;
        const char* typeName;
        std::vector<std::string> inputs;
        std::vector<std::string> outputs;
        std::vector<std::string> parameters;
        bool followsSync;
        bool oneSample;
        bool randomize;
        bool presets;
        int32_t editor;
    } cases[] = {
        {"com.zentor.Trigger",
         "Trigger",
         none,
         {"Trigger Output"},
         {"Trigger at", "Send Trigger"},
         true,
         true,
         true,
         true,
         EditorKindContainer},
        {"com.zentor.ParameterModulator",
         "Parameter Modulator (abs)",
         signal,
         none,
         {"Modulation"},
         false,
         false,
         false,
         true,
         EditorKindContainer},
        {"com.zentor.ParameterModulatorTrigger",
         "Parameter Modulator (abs) Trigger",
         signalAndTrigger,
         none,
         {"Modulation"},
         false,
         false,
         false,
         true,
         EditorKindContainer},
        {"com.zentor.ParameterModulator1",
         "Parameter Modulator Passthrough (abs)",
         signal,
         passed,
         {"Modulation"},
         false,
         false,
         false,
         true,
         EditorKindContainer},
        {"com.zentor.ParameterModulator1Trigger",
         "Parameter Modulator Passthrough (abs) Trigger",
         signalAndTrigger,
         passed,
         {"Modulation"},
         false,
         false,
         false,
         true,
         EditorKindContainer},
        {"com.zentor.ParameterModulatorRelative",
         "Parameter Modulator (rel)",
         signal,
         none,
         {"Relative Modulation"},
         false,
         false,
         false,
         false,
         EditorKindNone},
        {"com.zentor.ParameterModulatorRelative1",
         "Parameter Modulator Passthrough (rel)",
         signal,
         passed,
         {"Relative Modulation"},
         false,
         false,
         false,
         false,
         EditorKindNone},
        {"com.zentor.Clock",
         "Clock",
         none,
         none,
         {"Time", "Musical Time", "Reset clock"},
         true,
         false,
         false,
         false,
         EditorKindContainer},
        {"com.zentor.Comment",
         "Comment",
         none,
         none,
         {"Comment: "},
         false,
         true,
         false,
         true,
         EditorKindContainer},
        {"com.zentor.SampleStack",
         "Stack",
         {"Value Input", "Pop Trigger Input", "Push Trigger Input"},
         {"Value Output", "Empty Stack Trigger Output"},
         {"Stack Type"},
         false,
         false,
         true,
         true,
         EditorKindContainer},
        {"com.zentor.MIDIStack",
         "MIDI Stack",
         {"Pop Trigger Input", "Push Trigger Input", "Event Input"},
         {"Empty Stack Trigger Output", "Event Output"},
         {"Stack Type"},
         false,
         false,
         true,
         true,
         EditorKindContainer},
    };
    // A new bench for each row, so no module meets ports or settings left by the one before. The
    // type goes with the checks as a message because a failure would not otherwise tell which row
    // it came from.
    for (const auto& c : cases)
    {
        ModuleBench bench(48000, 64);
        Trunel& module = bench.create(c.type);
        EXPECT_EQ(module.getTypeName(), c.typeName);
        EXPECT_EQ(channelNames(module, ChannelDirectionInput), c.inputs) << c.type;
        EXPECT_EQ(channelNames(module, ChannelDirectionOutput), c.outputs) << c.type;
        EXPECT_EQ(parameterNames(module), c.parameters) << c.type;
        EXPECT_EQ(module.hasFlags(TrunelFlags::FollowsSync), c.followsSync) << c.type;
        EXPECT_EQ(module.hasFlags(TrunelFlags::OneSampleBlock), c.oneSample) << c.type;
        EXPECT_EQ(module.hasFlags(TrunelFlags::RandomizeMutate), c.randomize) << c.type;
        EXPECT_EQ(module.hasFlags(TrunelFlags::Presets), c.presets) << c.type;
        EXPECT_EQ(module.getGUIType(), c.editor) << c.type;
    }
}

TEST(TriggerModules, TheModulationParametersRangesAndControls)
{
    // Three benches, all kept to the end of the test, because the references taken below point
    // into modules the benches created.
    ModuleBench absolute(48000, 64);
    const Parameter& modulation = *absolute.create("com.zentor.ParameterModulator").getParameter(0);
    // Two ranges are kept apart here: the hard limits, wide enough for practically any target
    // value, and the user range of -1 to 1 inside them, which is the one a user narrows or widens.
    // The default user range is checked as well, since it is stored as a value of its own.
    EXPECT_EQ(modulation.getMin(), -3.4028234663852886e38);
    EXPECT_EQ(modulation.getMax(), 3.4028234663852886e38);
    EXPECT_EQ(modulation.getUserMin(), -1.0);
    EXPECT_EQ(modulation.getUserMax(), 1.0);
    EXPECT_EQ(modulation.getDefaultUserMin(), -1.0);
    EXPECT_EQ(modulation.getDefaultUserMax(), 1.0);
    EXPECT_EQ(modulation.getDecimals(), 3);
    EXPECT_EQ(modulation.getGuiType(), GuiType::NoGui);
    EXPECT_TRUE(modulation.isExposed()) << "linkable";
    ModuleBench relative(48000, 64);
    const Parameter& steps = *relative.create("com.zentor.ParameterModulatorRelative").getParameter(0);
    // Unlike the absolute modulation, which reaches below zero, this one has its hard minimum at
    // 0.
    EXPECT_EQ(steps.getMin(), 0.0);
    EXPECT_EQ(steps.getUserMax(), 1.0);
    EXPECT_EQ(steps.getGuiType(), GuiType::NoGui);
    ModuleBench trigger(48000, 64);
    const Parameter& button = *trigger.create("com.zentor.Trigger").getParameter(1);
    EXPECT_EQ(button.getGuiType(), GuiType::Button);
    EXPECT_TRUE(button.isStrictBool());
}

// Records the panels asked for.
class RecordingPanelFactory : public ModulePanelFactory
{
public:
    // The object installs itself for as long as it lives, and its destructor puts null back, not
    // the factory that was there before. Two of them must therefore not overlap: the end of one
    // would also remove the other.
    RecordingPanelFactory() { setModulePanelFactory(this); }
    ~RecordingPanelFactory() override { setModulePanelFactory(nullptr); }
    // Builds no panel. It notes the request and returns the address of marker dressed up as a
    // panel pointer, good for comparing and never to be dereferenced or deleted. The modules are
    // noted as plain pointers and are not owned.
    ContainedGUI* createModulePanel(const std::string& panel, Trunel& module, wxWindow*, int points) override
    {
        asked.push_back(panel);
        modules.push_back(&module);
        counts.push_back(points);
        return reinterpret_cast<ContainedGUI*>(&marker);
    }
    // The three lists grow together, so the same index in each belongs to the same request.
    std::vector<std::string> asked;
    std::vector<Trunel*> modules;
    std::vector<int> counts;
    // Its value is never read. Its address is a pointer that cannot be null and that nothing but
    // this factory hands out.
    int marker = 0;
};

TEST(TriggerModulePanels, EachClassWithAPanelOfItsOwnAsksTheFactoryForIt)
{
    // A null panel means the factory must not be asked at all. The four absolute modulators share
    // one panel, so the panel name alone does not tell the variants apart; the module passed along
    // does.
    struct
    {
        const char* type;
        const char* panel; // null: the generic panel
    } cases[] = {
        {"com.zentor.Clip", "ClipGUI"},
        {"com.zentor.Comment", "CommentGUI"},
        {"com.zentor.GateTriggerSequencer_32", "GateTriggerSeqGUI"},
        {"com.zentor.ParameterModulator", "ParameterModulatorGUI"},
        {"com.zentor.ParameterModulatorTrigger", "ParameterModulatorGUI"},
        {"com.zentor.ParameterModulator1", "ParameterModulatorGUI"},
        {"com.zentor.ParameterModulator1Trigger", "ParameterModulatorGUI"},
        {"com.zentor.XY", "XYGUI"},
        {"com.zentor.Trigger", nullptr},
        {"com.zentor.Clock", nullptr},
        {"com.zentor.SampleStack", nullptr},
        {"com.zentor.TriggerClock", nullptr},
    };
    for (const auto& c : cases)
    {
        ModuleBench bench(48000, 64);
        Trunel& module = bench.create(c.type);
        // This has to come before the recording factory is made. It also holds for the later rows,
        // because the factory of the previous pass has taken itself out again at the end of its
        // scope.
        EXPECT_EQ(module.createGUI(nullptr), nullptr) << c.type << ": no panel without a GUI library";
        // Declared inside the loop and after the bench, so it is removed before the module goes,
        // and each row starts with empty lists.
        RecordingPanelFactory panels;
        ContainedGUI* panel = module.createGUI(nullptr);
        if (!c.panel)
        {
            // Only the absence of a request is checked. What createGUI returns for these types is
            // left open here.
            EXPECT_TRUE(panels.asked.empty()) << c.type;
            continue;
        }
        EXPECT_EQ(panel, reinterpret_cast<ContainedGUI*>(&panels.marker)) << c.type;
        // Ends the test on a mismatch, since the two lines below read element 0 of lists that
        // would be empty if no request had come. Comparing the whole list also catches a panel
        // asked for twice.
        ASSERT_EQ(panels.asked, (std::vector<std::string>{c.panel})) << c.type;
        EXPECT_EQ(panels.modules[0], &module);
        EXPECT_EQ(panels.counts[0], 0);
    }
}

TEST(TriggerModulePanels, TheSequencerPanelReadsTheStepCountAndTheStepPlayedLast)
{
    ModuleBench bench(48000, 64);
    auto& sequencer = dynamic_cast<GateTriggerSequencer&>(bench.create("com.zentor.GateTriggerSequencer_32"));
    EXPECT_EQ(sequencer.stepCount(), 32);
    // The 32 ids from 0 to 31 come before these two, so the place of the start and end points
    // depends on the step count: a sequencer of another length would have them elsewhere.
    EXPECT_EQ(sequencer.getParameter(32)->getName(), "Start Point");
    EXPECT_EQ(sequencer.getParameter(33)->getName(), "End Point");
    EXPECT_EQ(sequencer.currentStep(), 0);
    // Six gates in the block from the start: steps 1 to 6 (0-based) are played.
    bench.setAudioInput(0, [](uint64_t frame) { return frame % 10 == 5 ? 1.0f : 0.0f; });
    // The block has 64 frames and the input is high on frames 5, 15, 25, 35, 45 and 55; the next
    // would be 65, already in another block. The first gate moves from step 0 to step 1, so the
    // sixth lands on 6.
    bench.run(1);
    EXPECT_EQ(sequencer.currentStep(), 6);
}

TEST(TriggerModulePanels, TheModulatorPanelsUserRangeHoldsTheValuesSent)
{
    // The input is limited to the user range, not scaled into it: 5 in -0.5 to 0.25 sends 0.25,
    // while 0.125 lies inside and goes out unchanged, as does 40 once the range is widened to 100.
    // The fractions here are exact in binary, so the float input and the double result can be
    // compared for equality.
    struct
    {
        float input;
        double userMin;
        double userMax;
        double sent;
    } cases[] = {
        {5.0f, -1.0, 1.0, 1.0},    {-5.0f, -1.0, 1.0, -1.0},    {5.0f, -0.5, 0.25, 0.25},
        {-5.0f, -0.5, 0.25, -0.5}, {0.125f, -0.5, 0.25, 0.125}, {40.0f, 0.0, 100.0, 40.0},
    };
    for (const auto& c : cases)
    {
        ModuleBench bench(48000, 64);
        Trunel& modulator = bench.create("com.zentor.ParameterModulator1");
        Parameter* modulation = modulator.getParameter(ParameterModulator::ParameterModulation);
        // What the panel's "Min" and "Max" fields do.
        ASSERT_TRUE(modulation->setUserMax(c.userMax));
        // Both setters report whether the limit was taken. A refused one ends the test here, as
        // the value checked below would then be held by some other range.
        ASSERT_TRUE(modulation->setUserMin(c.userMin));
        bench.setAudioInput(0, c.input);
        bench.run(1);
        // The type of the variable picks the getValue overload, here the number and not the text.
        double value = 0.0;
        modulation->getValue(value);
        EXPECT_EQ(value, c.sent) << c.input << " in " << c.userMin << " to " << c.userMax;
    }
}

TEST(TriggerModulePanels, ThePadPanelSetsXAndYThatTheOutputsFollow)
{
    ModuleBench bench(48000, 64);
    Trunel& pad = bench.create("com.zentor.XY");
    for (int32_t id : {XY::ParameterX, XY::ParameterY})
    {
        const Parameter* parameter = pad.getParameter(id);
        EXPECT_EQ(parameter->getMin(), 0.0);
        EXPECT_EQ(parameter->getMax(), 1.0);
        EXPECT_EQ(parameter->getDecimals(), 3);
    }
    // X and Y get different values so that swapped axes or outputs would show. Both are exact as
    // floats, which allows the plain comparison below.
    bench.setParameter(XY::ParameterX, 0.75);
    bench.setParameter(XY::ParameterY, 0.125);
    bench.run(1);
    // Looks at the last frame of the block: by then the output must have arrived at the value set.
    // How the earlier frames get there is not tested.
    EXPECT_EQ(bench.output(0).back(), 0.75f);
    EXPECT_EQ(bench.output(1).back(), 0.125f);
}

} // namespace
} // namespace zentor::test
