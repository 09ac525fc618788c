#include "gui/cells/CellPanels.h"

#include "gui/cells/KeyStrokePanel.h"
#include "gui/cells/MIDIFilterPanel.h"
#include "gui/cells/MapPanel.h"
#include "gui/cells/MatrixPanel.h"
#include "gui/cells/NoteOnValueListPanel.h"
#include "gui/cells/RemapperPanel.h"
#include "gui/cells/StepCellPanels.h"
#include "modules/control/LFSR.h"
#include "modules/keys/KeyStroke.h"
#include "modules/matrix/Matrix2.h"
#include "modules/samplers/SampleMaps.h"
#include "modules/triggers/TriggerProcessors.h"

namespace zentor
{

ContainedGUI* makeCellPanel(const std::string& panelName, Trunel& module, wxWindow* window, int count)
{
    if (panelName == "LFSRGUI")
        return dynamic_cast<LFSR*>(&module) ? new LFSRGUI(module, window) : nullptr;
    if (panelName == "GateTriggerSeqGUI")
    {
        auto* sequencer = dynamic_cast<GateTriggerSequencer*>(&module);
        return sequencer ? new GateTriggerSeqGUI(*sequencer, window) : nullptr;
    }
    if (panelName == "KeyStrokeGUI")
    {
        auto* keys = dynamic_cast<KeyStroke*>(&module);
        return keys ? new KeyStrokeGUI(*keys, window) : nullptr;
    }
    if (panelName == "MapGUI")
    {
        auto* map = dynamic_cast<BaseMap*>(&module);
        return map ? new MapGUI(window, *map) : nullptr;
    }
    if (panelName == "MatrixGUI2")
    {
        auto* matrix = dynamic_cast<Matrix2*>(&module);
        return matrix ? new MatrixGUI2(*matrix, window) : nullptr;
    }
    if (panelName == "MIDIFilterGUI")
        return count > 0 ? new MIDIFilterGUI(window, module, count) : nullptr;
    if (panelName == "MIDIRemapperGUI")
        return count > 0 ? new MIDIRemapperGUI(window, module, count) : nullptr;
    if (panelName == "MIDINoteOnToValueListGUI")
        return new MIDINoteOnToValueListGUI(module, window);
    return nullptr;
}

} // namespace zentor
