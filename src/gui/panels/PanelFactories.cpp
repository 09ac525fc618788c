/*
 * Chooses a module's panel by trying makers one after another, with the generic panel as the last
 * resort. The first non-null result wins, so the order decides if two makers know the same name.
 */
#include "gui/panels/PanelFactories.h"

#include "gui/cells/CellPanels.h"
#include "gui/envelope/EnvelopeGUI.h"
#include "gui/graphs/GraphPanels.h"
#include "gui/panels/GenericPanel.h"
#include "gui/panels/OwnPanels.h"
#include "gui/particles/ParticlePanel.h"
#include "gui/spectral/SpectralPanels.h"
#include "gui/stepseq/StepSequencerPanel.h"

namespace zentor
{

ContainedGUI* GenericPanelMaker::createGenericPanel(Trunel& module, wxWindow* window)
{
    return new GUIGeneric(module, window);
}

ContainedGUI* ModulePanelMaker::createModulePanel(const std::string& panel, Trunel& module, wxWindow* window,
                                                  int points)
{
    // Null covers a known name whose module does not fit as well as an unknown one.
    // "VariablesMultiGUI" with points 0, for example, is refused here, passes on down the chain
    // and ends at the generic panel if no later maker takes it.
    if (ContainedGUI* own = makeOwnPanel(panel, module, window, points))
        return own;
    if (ContainedGUI* graph = makeGraphPanel(panel, module, window, points))
        return graph;
    if (ContainedGUI* spectral = makeSpectralPanel(panel, module, window))
        return spectral;
    if (ContainedGUI* cells = makeCellPanel(panel, module, window, points))
        return cells;
    if (ContainedGUI* envelope = makeEnvelopePanel(panel, module, window))
        return envelope;
    if (ContainedGUI* sequencer = makeStepSequencerPanel(panel, module, window))
        return sequencer;
    if (ContainedGUI* particles = makeParticlePanel(panel, module, window))
        return particles;
    return new GUIGeneric(module, window);
}

} // namespace zentor
