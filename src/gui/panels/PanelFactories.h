#pragma once
// The program's panel factories: the generic parameter panel, and the
// module panels by name, where every name without a panel of its own gets
// the generic panel, so that no module opens an empty editor. GUI thread.

#include "model/EditorHost.h"

namespace zentor
{

class GenericPanelMaker : public GenericPanelFactory
{
public:
    ContainedGUI* createGenericPanel(Trunel& module, wxWindow* window) override;
};

class ModulePanelMaker : public ModulePanelFactory
{
public:
    ContainedGUI* createModulePanel(const std::string& panel, Trunel& module, wxWindow* window,
                                    int points = 0) override;
};

} // namespace zentor
