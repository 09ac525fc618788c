#pragma once
// Real editor windows with the program's panel factories installed: opens a
// module's editor, runs its GUI idle, and types into fields as the toolkit
// delivers Enter.

#include "gui/framework/GUIContainer.h"
#include "gui/panels/PanelFactories.h"
#include "gui/widgets/TextBox.h"
#include "model/editors/EditorHost.h"
#include "model/module/Trunel.h"

#include "support/gui/GuiHarness.h"

#include <gtest/gtest.h>

#include <string>

namespace zentor::test
{

class ControlPanels : public ::testing::Test
{
public:
    void SetUp() override
    {
        setEditorHost(&host);
        setModulePanelFactory(&panels);
        setGenericPanelFactory(&generic);
    }
    void TearDown() override
    {
        pumpEvents(20);
        setGenericPanelFactory(nullptr);
        setModulePanelFactory(nullptr);
        setEditorHost(nullptr);
    }

    // Opens the module's editor window; its panel as Panel, null when the
    // window holds another.
    template <typename Panel> Panel* open(Trunel& module)
    {
        module.showGUI(nullptr);
        GUIContainer* window = editor(module);
        if (!window)
            return nullptr;
        settle();
        pumpEvents(50);
        return dynamic_cast<Panel*>(window->getPanel());
    }
    static GUIContainer* editor(Trunel& module) { return dynamic_cast<GUIContainer*>(module.getGUI()); }
    static void idle(Trunel& module, double elapsedMs = 100.0)
    {
        if (GUIContainer* window = editor(module))
            window->onGuiIdle(elapsedMs);
    }
    static std::string status(Trunel& module)
    {
        GUIContainer* window = editor(module);
        return window ? window->statusText().utf8_string() : std::string();
    }
    // Enter in the field, as the toolkit sends it.
    static void enter(TextBox* field, const std::string& text)
    {
        field->ChangeValue(wxString::FromUTF8(text));
        wxCommandEvent event(wxEVT_TEXT_ENTER, field->GetId());
        event.SetEventObject(field);
        event.SetString(field->GetValue());
        field->GetEventHandler()->ProcessEvent(event);
    }
    static std::string textOf(TextBox* field) { return field->GetValue().utf8_string(); }

    ContainerEditorHost host{EditorWindowServices{}};
    ModulePanelMaker panels;
    GenericPanelMaker generic;
};

} // namespace zentor::test
