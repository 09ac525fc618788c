/*
 * Compares the name with one known panel after another and builds the first match with window as
 * its parent. Where a panel needs more than a Trunel, a dynamic_cast to that interface is the type
 * check, and a failed cast gives null before anything is built. The caller therefore has to expect
 * null even for a name that is known.
 */
#include "gui/cells/CellPanels.h"

#include "gui/cells/KeyStrokePanel.h"
#include "gui/cells/MIDIFilterPanel.h"
#include "gui/cells/MapPanel.h"
#include "gui/cells/MatrixGridPanels.h"
#include "gui/cells/MatrixPanel.h"
#include "gui/cells/NoteOnValueListPanel.h"
#include "gui/cells/RemapperPanel.h"
#include "gui/cells/StepCellPanels.h"
#include "model/editors/EditorPorts.h"
#include "model/module/Trunel.h"

namespace zentor
{

ContainedGUI* makeCellPanel(const std::string& panelName, Trunel& module, wxWindow* window, int count)
{
    if (panelName == "LFSRGUI")
        return new LFSRGUI(module, window);
    if (panelName == "GateTriggerSeqGUI")
    {
        // The panel receives the same object twice, as the module and as its StepPosition side, so
        // both references live exactly as long as the module.
        auto* position = dynamic_cast<StepPosition*>(&module);
        return position ? new GateTriggerSeqGUI(module, *position, window) : nullptr;
    }
    if (panelName == "KeyStrokeGUI")
    {
        auto* keys = dynamic_cast<KeyStrokeTarget*>(&module);
        return keys ? new KeyStrokeGUI(*keys, window) : nullptr;
    }
    if (panelName == "MapGUI")
    {
        auto* map = dynamic_cast<BaseMap*>(&module);
        return map ? new MapGUI(window, *map) : nullptr;
    }
    if (panelName == "MatrixGUI2")
    {
        auto* ports = dynamic_cast<CrosspointPorts*>(&module);
        return ports ? new MatrixGUI2(module, *ports, window) : nullptr;
    }
    // Both grid panels need a CellGrid, so they share one cast and the name is compared again
    // afterwards to choose between them.
    if (panelName == "MatrixMixerGUI" || panelName == "MatrixSequencerGUI")
    {
        auto* grid = dynamic_cast<CellGrid*>(&module);
        if (!grid)
            return nullptr;
        if (panelName == "MatrixMixerGUI")
            return new MatrixMixerGUI(module, *grid, window);
        return new MatrixSequencerGUI(module, *grid, window);
    }
    // Only the two MIDI row panels use count; zero or less gives null instead of a panel without
    // rows.
    if (panelName == "MIDIFilterGUI")
        return count > 0 ? new MIDIFilterGUI(window, module, count) : nullptr;
    if (panelName == "MIDIRemapperGUI")
        return count > 0 ? new MIDIRemapperGUI(window, module, count) : nullptr;
    if (panelName == "MIDINoteOnToValueListGUI")
        return new MIDINoteOnToValueListGUI(module, window);
    return nullptr;
}

} // namespace zentor
