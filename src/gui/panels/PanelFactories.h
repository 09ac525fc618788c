#pragma once
// The program's panel factories: the generic parameter panel, and the
// module panels by name, where every name without a panel of its own gets
// the generic panel, so that no module opens an empty editor. A name is
// asked of each folder's maker in turn: makeOwnPanel (panels/OwnPanels.h,
// with panels/players/ and panels/control/), makeGraphPanel (graphs/),
// makeSpectralPanel (spectral/), makeCellPanel (cells/), makeEnvelopePanel
// (envelope/), makeStepSequencerPanel (stepseq/), makeParticlePanel
// (particles/). GUI thread.

#include "model/editors/EditorHost.h"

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
