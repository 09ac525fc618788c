#pragma once
// The module panel a module's editor asks the installed panel factory for,
// caught by a factory that records the request and makes no panel.

#include "model/editors/EditorHost.h"
#include "model/module/Trunel.h"

#include <string>

namespace zentor::test
{

struct AskedPanel
{
    // Empty when the module asked for no module panel.
    std::string panel;
    Trunel* asked = nullptr;
    int points = 0;
};

// Calls module.createGUI with a recording factory installed for that call
// alone. GUI thread (no window is made).
inline AskedPanel panelAskedBy(Trunel& module)
{
    struct Recorder : ModulePanelFactory
    {
        ContainedGUI* createModulePanel(const std::string& name, Trunel& from, wxWindow*, int count) override
        {
            request = {name, &from, count};
            return nullptr;
        }
        AskedPanel request;
    } recorder;
    setModulePanelFactory(&recorder);
    module.createGUI(nullptr);
    setModulePanelFactory(nullptr);
    return recorder.request;
}

} // namespace zentor::test
