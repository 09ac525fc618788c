// MIDI learn in the frame of a plug-in editor, with fake MIDI inputs: what
// is asked before learning starts, a parameter touched from another thread
// (a plug-in's automation) that is only recorded until the GUI idle, the
// link made when a controller arrives, "Random" as a learn target and an
// input that goes.

#include "gui/plugins/PluginEditorFrame.h"
#include "gui/widgets/ZToggleButton.h"

#include "support/TempSettings.h"

#include "GuiFixtures.h"
#include "support/gui/GuiHarness.h"

#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "model/groups/TrunelGroup.h"
#include "model/midi/MIDIParamsSource.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zentor
{
namespace
{

// A MIDI input with a single parameter, "CC 7", at index 0. It keeps the real learning logic of
// its base class and adds a poll counter and a way to fake an incoming controller.
class FakeInput : public MIDIParamsSource
{
public:
    explicit FakeInput(const std::string& name)
    {
        setTypeId("com.zentor.test.Input");
        assignName(name);
        adoptParameter(std::make_unique<Parameter>(this, 0, "CC 7", 0.0, GuiType::Slider, true, std::string(),
                                                   uint16_t(2), 0.0, 1.0, 0.1, DisplayCurve::Linear,
                                                   std::string("0")));
    }
    void process() override {}
    bool pollLearn(Parameter** learned) override
    {
        // Counted before the base class does its work, so a test can prove that nobody has polled
        // the input yet.
        ++polls;
        return MIDIParamsSource::pollLearn(learned);
    }
    // Stands in for a controller message: parameter 0 is reported as the one that moved, which
    // counts as a catch once the input is learning.
    void arrive() { catchLearn(0); }
    int polls = 0;
};

class PluginModule : public test::TwoSliderModule
{
public:
    PluginModule() { assignName("Plugin"); }
};

// The plug-in as the frame sees it. File and program calls do nothing; what matters is the
// callback kept in automation, which shows whether the frame is registered for parameter touches
// (non-null) or has let go (null).
class FakePlugin : public PluginEditorModule
{
public:
    Trunel& trunel() override { return module; }
    void renameProgram(const std::string&) override {}
    void loadFile(const std::string&) override {}
    void saveFile(const std::string&) override {}
    std::string displayText(Parameter*) override { return "shown"; }
    void setAutomationCallback(ParameterUpdateCallback* callback) override { automation = callback; }

    PluginModule module;
    ParameterUpdateCallback* automation = nullptr;
};

// Owns all that a frame refers to and replaces the dialogs with lambdas that log each question in
// asked and reply from choice and answer, so no test waits for a user.
class PluginEditorLearn : public ::testing::Test
{
public:
    void SetUp() override
    {
        services.showError = [this](const std::string& text) { errors.push_back(text); };
        services.chooseCCType = [this](const std::string& name, int& type)
        {
            asked.push_back("type for " + name);
            // The type is written even when the answer is a refusal, so the cancelled row, which
            // expects type 0, proves that the frame ignores it then.
            type = 3;
            return answer;
        };
        services.chooseLearnSource =
            [this](const std::vector<std::string>& names, bool askType, int& chosen, int& type)
        {
            asked.push_back(std::string(askType ? "source and type" : "source") + " of " +
                            std::to_string(names.size()));
            chosen = choice;
            // 4 differs from the 3 of the other dialog, so the resulting type tells which of the
            // two was used. A negative choice counts as cancelling.
            type = askType ? 4 : 0;
            return choice >= 0;
        };
        Prefs::writeInt(SettingsKeys::MIDICCSources_advancedCCTypes, 0);
    }
    void TearDown() override { close(); }

    PluginEditorFrame* open()
    {
        close();
        PluginEditorLook look;
        look.learnFromAutomation = true;
        look.loudLinks = false;
        frame = new PluginEditorFrame(plugin, nullptr, wxDefaultPosition, wxDefaultSize, services,
                                      PluginFileKinds{}, look);
        frame->CreateStatusBar(1);
        return frame;
    }
    void close()
    {
        if (!frame)
            return;
        // The frame is shut down while the plug-in and inputs still exist. Destroy() only queues a
        // top-level window for deletion, so events are pumped to let it really go before the
        // caller changes or destroys those objects.
        frame->shutDown();
        frame->Destroy();
        frame = nullptr;
        test::pumpEvents(10);
    }
    void press(int id)
    {
        // A menu event doesn't move the toggle button, so it is flipped by hand first, as a click
        // would do. The event is then handled before press() returns, and tests can check the
        // result at once.
        if (id == PluginEditorId::MidiLearn)
        {
            ZToggleButton* button = frame->learnButton();
            if (button->isDown())
                button->release();
            else
                button->press();
        }
        wxCommandEvent event(wxEVT_MENU, id);
        frame->ProcessWindowEvent(event);
    }
    FakeInput* addInput(const std::string& name, bool inPatch)
    {
        inputs.push_back(std::make_unique<FakeInput>(name));
        if (inPatch)
            inputs.back()->setParent(&patch);
        return inputs.back().get();
    }

    test::TempSettings settings;
    TrunelGroup patch;
    // Declared after patch and so destroyed before it, which keeps the parent pointer given in
    // addInput() valid for as long as an input lives.
    std::vector<std::unique_ptr<FakeInput>> inputs;
    FakePlugin plugin;
    EditorWindowServices services;
    PluginEditorFrame* frame = nullptr;
    std::vector<std::string> errors;
    std::vector<std::string> asked;
    int choice = 0;
    bool answer = true;
};

TEST_F(PluginEditorLearn, WhatIsAskedBeforeLearningStarts)
{
    struct Row
    {
        const char* name;
        int inputs;
        int advanced;
        int choice;
        bool answer;
        std::vector<std::string> asked;
        bool learning;
        int type;
    };
    // The number of inputs and the advanced setting pick the dialog: one input needs no source
    // question, and its type is asked only when advanced is on. Cancelling the type dialog still
    // starts learning with type 0, whereas cancelling the source dialog stops it.
    const Row rows[] = {
        {"no input in the patch", 0, 0, 0, true, {}, false, 0},
        {"one input, plain types", 1, 0, 0, true, {}, true, 0},
        {"one input, advanced types", 1, 1, 0, true, {"type for In 0"}, true, 3},
        {"one input, the type dialog cancelled", 1, 1, 0, false, {"type for In 0"}, true, 0},
        {"two inputs", 2, 0, 1, true, {"source of 2"}, true, 0},
        {"two inputs, advanced types", 2, 1, 1, true, {"source and type of 2"}, true, 4},
        {"two inputs, cancelled", 2, 0, -1, true, {"source of 2"}, false, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The previous row has closed its frame by now, so no editor still refers to the inputs
        // destroyed here.
        inputs.clear();
        asked.clear();
        errors.clear();
        for (int i = 0; i < row.inputs; ++i)
            addInput("In " + std::to_string(i), true);
        // An input outside the patch must not count: with two in the patch the dialog is still
        // offered 2 names, and with none the error still appears.
        addInput("Loose", false);
        Prefs::writeInt(SettingsKeys::MIDICCSources_advancedCCTypes, row.advanced);
        choice = row.choice;
        answer = row.answer;
        open();
        press(PluginEditorId::MidiLearn);
        EXPECT_EQ(asked, row.asked);
        EXPECT_EQ(frame->isLearning(), row.learning);
        // press() has put the button down, so when learning doesn't start the frame has to release
        // it again.
        EXPECT_EQ(frame->learnButton()->isDown(), row.learning);
        EXPECT_EQ(plugin.automation, row.learning ? frame : nullptr);
        EXPECT_EQ(errors.size(), row.inputs == 0 ? 1u : 0u);
        if (row.inputs == 0 && !errors.empty())
        {
            EXPECT_EQ(errors[0],
                      "You need at least a MIDI input in the patchbay\n to control a parameter from a "
                      "MIDI controller");
        }
        if (row.learning)
        {
            ASSERT_NE(frame->learnSourceModule(), nullptr);
            EXPECT_EQ(frame->learnSourceModule()->getName(), "In " + std::to_string(row.choice));
            EXPECT_EQ(frame->learnControllerType(), row.type);
        }
        close();
    }
}

TEST_F(PluginEditorLearn, AutomationFromAnotherThreadIsRecordedAndLinkedOnIdle)
{
    FakeInput* input = addInput("Keys", true);
    open();
    press(PluginEditorId::MidiLearn);
    ASSERT_TRUE(frame->isLearning());
    ASSERT_EQ(plugin.automation, frame);
    Parameter* level = plugin.module.getParameter(0);

    // The plug-in's automation thread only records the parameter.
    std::thread automation([&] { plugin.automation->parameterTouched(level); });
    // Joining before the checks makes them free of races: the touch has surely happened, yet
    // nothing but the record may have changed.
    automation.join();
    EXPECT_EQ(input->polls, 0) << "the input was armed off the GUI thread";
    EXPECT_EQ(frame->statusText(), "");
    EXPECT_EQ(frame->touchedParameter(), nullptr);

    // The idle call, on the GUI thread, is what turns the recorded touch into the target, shows
    // its name and arms the input.
    frame->onGuiIdle(100.0);
    EXPECT_EQ(frame->touchedParameter(), level);
    EXPECT_EQ(frame->statusText(), "Level");
    EXPECT_TRUE(input->isLearning());

    input->arrive();
    // A second idle call picks up the arrival. The link runs from the input's parameter 0 to
    // "Level"; afterwards the target is cleared, but learning stays on for the next parameter.
    frame->onGuiIdle(100.0);
    ParameterLinkList links;
    input->getParameterLinksOf(0, links);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].listener, level);
    EXPECT_EQ(frame->statusText(), "Level: CC 7");
    EXPECT_EQ(frame->touchedParameter(), nullptr);
    EXPECT_TRUE(frame->isLearning());

    // "Random" while learning makes "Randomize" the target.
    press(PluginEditorId::Random);
    ASSERT_NE(frame->touchedParameter(), nullptr);
    EXPECT_EQ(frame->touchedParameter()->getId(), BuiltinParameter::Randomize);

    // The input goes: learning ends, the status empties, automation is let go.
    ParameterPool::instance().removeLinksOf(input);
    // Links are removed from both sides while the input and the module still exist.
    ParameterPool::instance().removeLinksOf(&plugin.module);
    // The frame is still open and no events are pumped after this, so it must end learning during
    // the input's destruction, before it could use a dangling pointer.
    inputs.clear();
    EXPECT_FALSE(frame->isLearning());
    EXPECT_FALSE(frame->learnButton()->isDown());
    EXPECT_EQ(frame->learnSourceModule(), nullptr);
    EXPECT_EQ(frame->statusText(), "");
    EXPECT_EQ(plugin.automation, nullptr);
}

} // namespace
} // namespace zentor
