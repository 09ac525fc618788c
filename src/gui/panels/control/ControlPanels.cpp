/*
 * Turns a panel name into a new panel by comparing it with the known names in turn. The panel is
 * created as a child of the given window, and wxWidgets destroys children with their parent, so
 * the caller must not delete it.
 */
#include "gui/panels/control/ControlPanels.h"

#include "gui/panels/control/MixerPanel.h"
#include "gui/panels/control/ParameterModulatorPanel.h"
#include "gui/panels/control/TransportPanel.h"
#include "gui/panels/control/VariablePanel.h"
#include "gui/panels/control/XYPanel.h"
#include "model/editors/StripMixerModule.h"
#include "model/editors/TransportModule.h"
#include "model/module/Trunel.h"

namespace zentor
{

ContainedGUI* makeControlPanel(const std::string& panelName, Trunel& module, wxWindow* window)
{
    if (panelName == "VariableGUI")
        return new VariableGUI(module, window);
    if (panelName == "XYGUI")
        return new XYGUI(module, window);
    if (panelName == "ParameterModulatorGUI")
        return new ParameterModulatorGUI(module, window);
    // A failed cast is no error here: control falls through the remaining comparison to the null
    // at the end.
    if (panelName == "MixerGUI")
        if (auto* mixer = dynamic_cast<StripMixerModule*>(&module))
            return new MixerGUI(module, *mixer, window);
    if (panelName == "SyncTransportGUI")
        if (auto* transport = dynamic_cast<TransportModule*>(&module))
            return new SyncTransportGUI(module, *transport, window);
    return nullptr;
}

} // namespace zentor
