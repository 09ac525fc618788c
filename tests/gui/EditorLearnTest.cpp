// MIDI learn from the module editor window with fake MIDI inputs: which
// inputs are offered, what is asked, arming on a touched control, the link
// made when a controller arrives, a refused link and an input that goes.

#include "gui/framework/ContainedGUI.h"
#include "gui/framework/GUIContainer.h"
#include "gui/widgets/ZToggleButton.h"

#include "support/TempSettings.h"
#include "support/TestModules.h"

#include "GuiFixtures.h"
#include "support/gui/GuiHarness.h"

#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "model/editors/EditorHost.h"
#include "model/groups/TrunelGroup.h"
#include "model/midi/MIDIParamsSource.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"

#include <gtest/gtest.h>

#include <wx/panel.h>

#include <memory>
#include <string>
#include <vector>

namespace zentor
{
namespace
{

// A MIDI input with one controller parameter; arrive() is a controller
// caught by its decoder.
class FakeInput : public MIDIParamsSource
{
public:
    explicit FakeInput(const std::string& name)
    {
        setTypeId("com.zentor.test.Input");
        assignName(name);
        // This is parameter 0, the one that catchLearn(0) reports and that the tests ask for links
        // of. Its name "CC 7" comes back in the status text "Level: CC 7".
        adoptParameter(std::make_unique<Parameter>(this, 0, "CC 7", 0.0, GuiType::Slider, true, std::string(),
                                                   uint16_t(2), 0.0, 1.0, 0.1, DisplayCurve::Linear,
                                                   std::string("0")));
    }
    void process() override {}
    bool pollLearn(Parameter** learned) override
    {
        // Counts the call and then passes it on, so learning runs as usual while a test can tell
        // whether the input was polled again.
        ++polls;
        return MIDIParamsSource::pollLearn(learned);
    }
    void arrive() { catchLearn(0); }
    int polls = 0;
};

class LearnPanel : public wxPanel, public ContainedGUI
{
public:
    explicit LearnPanel(wxWindow* parent) : wxPanel(parent) {}
};

class LearnedModule : public test::TwoSliderModule
{
public:
    LearnedModule() { assignName("Tone"); }
    // Closes the editor while this class is still whole. In a base destructor the createGUI
    // override and the panel member would already be gone.
    ~LearnedModule() override { closeGUI(); }
    ContainedGUI* createGUI(wxWindow* window) override
    {
        // The window passed in becomes the parent and deletes the panel, so the kept pointer is
        // good only while the editor is open.
        panel = new LearnPanel(window);
        return panel;
    }
    LearnPanel* panel = nullptr;
};

class EditorLearn : public ::testing::Test
{
public:
    void SetUp() override
    {
        EditorWindowServices services;
        services.showError = [this](const std::string& text) { errors.push_back(text); };
        services.chooseCCType = [this](const std::string& name, int& type)
        {
            asked.push_back("type for " + name);
            // The two dialogs answer with different types, 3 here and 4 in the other, so a test
            // can tell from the result which of them was used.
            type = 3;
            return true;
        };
        services.chooseLearnSource =
            [this](const std::vector<std::string>& names, bool askType, int& chosen, int& type)
        {
            asked.push_back(std::string(askType ? "source and type" : "source") + " of " +
                            std::to_string(names.size()));
            chosen = choice;
            type = askType ? 4 : 0;
            // A choice of -1 plays the user who cancels; 0 and up is an index into the offered
            // names.
            return choice >= 0;
        };
        host = std::make_unique<ContainerEditorHost>(services);
        setEditorHost(host.get());
        Prefs::writeInt(SettingsKeys::MIDICCSources_advancedCCTypes, 0);
    }
    void TearDown() override
    {
        // The host deletes the window; it goes after the module's editor.
        module.closeGUI();
        test::pumpEvents(20);
        setEditorHost(nullptr);
    }

    GUIContainer* open()
    {
        module.showGUI(nullptr);
        return module.getEditorContainer();
    }
    // A click on the toggle: its look changes, then its command is sent.
    void pressLearn(GUIContainer* editor)
    {
        // The button is switched by hand because the event below carries only the command. The
        // handler thus finds the button already in its new state, as after a real click.
        ZToggleButton* button = editor->learnButton();
        ASSERT_NE(button, nullptr);
        if (button->isDown())
            button->release();
        else
            button->press();
        wxCommandEvent event(wxEVT_MENU, EditorWindowId::MidiLearn);
        editor->ProcessWindowEvent(event);
    }
    FakeInput* addInput(const std::string& name, bool inPatch)
    {
        inputs.push_back(std::make_unique<FakeInput>(name));
        // Only inputs with the group as parent are in the patch; the others exist but must not be
        // offered.
        if (inPatch)
            inputs.back()->setParent(&patch);
        return inputs.back().get();
    }

    test::TempSettings settings;
    // Declared before the inputs, so it is destroyed after them and outlives every input that has
    // it as parent.
    TrunelGroup patch;
    std::vector<std::unique_ptr<FakeInput>> inputs;
    LearnedModule module;
    std::unique_ptr<ContainerEditorHost> host;
    std::vector<std::string> errors;
    std::vector<std::string> asked;
    int choice = 0;
};

TEST_F(EditorLearn, WithNoInputInThePatchTheToggleGoesBackUp)
{
    // An input does exist, but outside the patch, so it must not count as one to learn from.
    addInput("Loose", false);
    GUIContainer* editor = open();
    ASSERT_NE(editor, nullptr);
    pressLearn(editor);
    EXPECT_FALSE(editor->isLearning());
    EXPECT_FALSE(editor->learnButton()->isDown());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(
        errors[0],
        "You need at least a MIDI input in the patchbay\n to control a parameter from a MIDI controller");
    EXPECT_TRUE(asked.empty());
}

TEST_F(EditorLearn, WhatIsAskedBeforeLearningStarts)
{
    struct Row
    {
        const char* name;
        int inputs;
        int advanced;
        int choice;
        std::vector<std::string> asked;
        bool learning;
        int type;
    };
    const Row rows[] = {
        {"one input, plain types", 1, 0, 0, {}, true, 0},
        {"one input, advanced types", 1, 1, 0, {"type for In 0"}, true, 3},
        {"two inputs", 2, 0, 1, {"source of 2"}, true, 0},
        {"two inputs, advanced types", 2, 1, 1, {"source and type of 2"}, true, 4},
        {"two inputs, cancelled", 2, 0, -1, {"source of 2"}, false, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Drops the inputs of the row before. Its editor was closed at the end of that row, so no
        // window is learning from them any more.
        inputs.clear();
        asked.clear();
        for (int i = 0; i < row.inputs; ++i)
            addInput("In " + std::to_string(i), true);
        // The loose input is there in each row, so "source of 2" also proves that it was left out;
        // otherwise the count would be 3.
        addInput("Loose", false);
        Prefs::writeInt(SettingsKeys::MIDICCSources_advancedCCTypes, row.advanced);
        choice = row.choice;
        GUIContainer* editor = open();
        ASSERT_NE(editor, nullptr);
        pressLearn(editor);
        EXPECT_EQ(asked, row.asked);
        EXPECT_EQ(editor->isLearning(), row.learning);
        EXPECT_EQ(editor->learnButton()->isDown(), row.learning);
        if (row.learning)
        {
            ASSERT_NE(editor->learnSourceModule(), nullptr);
            // The chosen index must lead to the input of that place: choice 1 out of "In 0" and
            // "In 1" is "In 1".
            EXPECT_EQ(editor->learnSourceModule()->getName(), "In " + std::to_string(row.choice));
            EXPECT_EQ(editor->learnControllerType(), row.type);
            EXPECT_EQ(module.panel->getParameterUpdateCallback(), editor);
        }
        module.closeGUI();
        test::pumpEvents(10);
    }
}

TEST_F(EditorLearn, ATouchedControlIsLinkedToTheControllerThatArrives)
{
    FakeInput* input = addInput("Keys", true);
    GUIContainer* editor = open();
    ASSERT_NE(editor, nullptr);
    pressLearn(editor);
    ASSERT_TRUE(editor->isLearning());
    Parameter* level = module.getParameter(0);
    Parameter* depth = module.getParameter(1);

    // The panel reports the touched control; the same one again does not re-arm.
    module.panel->reportParameterChange(&module, level);
    // The count is taken after the first touch has armed the input. Touching the same control
    // again must leave it unchanged.
    const int armed = input->polls;
    EXPECT_TRUE(input->isLearning());
    module.panel->reportParameterChange(&module, level);
    EXPECT_EQ(input->polls, armed);
    EXPECT_EQ(editor->statusText(), "Level");

    // The window picks up a caught controller in its idle call. This first call finds nothing, so
    // the touched control stays chosen; the one after arrive() makes the link and clears the
    // choice.
    editor->onGuiIdle(100.0);
    EXPECT_EQ(editor->touchedParameter(), level) << "nothing arrived yet";
    input->arrive();
    editor->onGuiIdle(100.0);
    ParameterLinkList links;
    input->getParameterLinksOf(0, links);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].listener, level);
    EXPECT_EQ(editor->statusText(), "Level: CC 7");
    EXPECT_EQ(editor->touchedParameter(), nullptr);
    EXPECT_TRUE(editor->isLearning()) << "learning stays on for the next control";

    // The same link again is refused: the choice stays for the next try.
    module.panel->reportParameterChange(&module, level);
    input->arrive();
    editor->onGuiIdle(100.0);
    EXPECT_EQ(editor->touchedParameter(), level);
    links.clear();
    input->getParameterLinksOf(0, links);
    EXPECT_EQ(links.size(), 1u);

    // Another control moves the choice.
    module.panel->reportParameterChange(&module, depth);
    EXPECT_EQ(editor->touchedParameter(), depth);
    // The pool is shared by the whole program and outlives this test, so the links of both ends
    // are taken out before the input and the module are destroyed.
    ParameterPool::instance().removeLinksOf(input);
    ParameterPool::instance().removeLinksOf(&module);
}

TEST_F(EditorLearn, AnInputThatGoesEndsLearning)
{
    addInput("Keys", true);
    GUIContainer* editor = open();
    ASSERT_NE(editor, nullptr);
    pressLearn(editor);
    ASSERT_TRUE(editor->isLearning());
    module.panel->reportParameterChange(&module, module.getParameter(0));
    // Destroys the input while it is armed. No idle call or event pumping follows, so the
    // destruction itself has to end learning in the window.
    inputs.clear();
    EXPECT_FALSE(editor->isLearning());
    EXPECT_FALSE(editor->learnButton()->isDown());
    EXPECT_EQ(editor->learnSourceModule(), nullptr);
    EXPECT_EQ(editor->statusText(), "");
    // With the callback gone, the panel no longer reports touched controls to the window.
    EXPECT_EQ(module.panel->getParameterUpdateCallback(), nullptr);
}

} // namespace
} // namespace zentor
