#pragma once
// Opens modules' editor windows with the program's panel factory, and the
// small doubles the cell panel tests share: a dialog runner that answers as
// scripted and records what it was offered.

#include "gui/framework/GUIContainer.h"
#include "gui/framework/ParameterDialogs.h"
#include "gui/panels/PanelFactories.h"
#include "gui/widgets/ZToolBar.h"
#include "model/editors/EditorHost.h"

#include "gui/GuiFixtures.h"
#include "support/gui/GuiHarness.h"

#include <gtest/gtest.h>

#include <wx/textctrl.h>

#include <string>
#include <vector>

namespace zentor::test
{

class ScriptedRunner : public ParameterDialogRunner
{
public:
    bool enterNumber(const std::string&, const std::string&, double, double&) override { return false; }
    void manageParameterLinks(const ParameterLinkList&) override {}
    bool renameText(wxWindow*, const std::string& current, std::string& entered) override
    {
        offered.push_back(current);
        entered = answer;
        return answerOK;
    }
    bool selectRange(wxWindow*, const std::vector<std::string>& labels, int& from, int& to) override
    {
        rangeLabels = labels;
        from = rangeFrom;
        to = rangeTo;
        return answerOK;
    }

    bool answerOK = true;
    std::string answer;
    int rangeFrom = 0;
    int rangeTo = 0;
    std::vector<std::string> offered;
    std::vector<std::string> rangeLabels;
};

class CellPanels : public ::testing::Test
{
public:
    void SetUp() override
    {
        setEditorHost(&host);
        setModulePanelFactory(&panels);
        setParameterDialogRunner(&runner);
    }
    void TearDown() override
    {
        pumpEvents(20);
        setParameterDialogRunner(nullptr);
        setModulePanelFactory(nullptr);
        setEditorHost(nullptr);
    }

    // Opens the module's editor window; its panel, null when not a Panel.
    template <typename Panel> Panel* open(Trunel& module)
    {
        module.showGUI(nullptr);
        auto* editor = dynamic_cast<GUIContainer*>(module.getGUI());
        if (!editor)
            return nullptr;
        settle();
        pumpEvents(50);
        return dynamic_cast<Panel*>(editor->getPanel());
    }
    static GUIContainer* editorOf(Trunel& module) { return dynamic_cast<GUIContainer*>(module.getGUI()); }
    static void idle(Trunel& module)
    {
        if (GUIContainer* editor = editorOf(module))
            editor->onGuiIdle(100.0);
    }
    // Enter in a field, as the toolkit sends it.
    static void enter(wxTextCtrl* field, const std::string& text)
    {
        field->ChangeValue(wxString::FromUTF8(text));
        wxCommandEvent event(wxEVT_TEXT_ENTER, field->GetId());
        event.SetEventObject(field);
        event.SetString(field->GetValue());
        field->GetEventHandler()->ProcessEvent(event);
    }
    // A click of a tool-bar button, as the button sends it.
    static void pressToolButton(GUIContainer& editor, int id)
    {
        wxCommandEvent command(wxEVT_MENU, id);
        editor.getToolBar()->GetEventHandler()->ProcessEvent(command);
    }
    // Whether the tool-bar button lies wholly inside its editor window.
    static bool buttonShown(GUIContainer& editor, int id)
    {
        wxWindow* button = editor.getToolBar()->FindWindow(id);
        return button && editor.GetScreenRect().Contains(button->GetScreenRect());
    }
    static bool flag(Trunel& module, int32_t id)
    {
        bool on = false;
        module.getParameter(id)->getValue(on);
        return on;
    }
    static int integer(Trunel& module, int32_t id)
    {
        int value = -1;
        module.getParameter(id)->getValue(value);
        return value;
    }

    ContainerEditorHost host{EditorWindowServices{}};
    ModulePanelMaker panels;
    ScriptedRunner runner;
};

} // namespace zentor::test
