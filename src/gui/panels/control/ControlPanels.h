#pragma once
// The panels of the variables, the XY pad, the strip mixers, the absolute
// parameter modulator and the transport, by the name their module asks the
// module-panel factory for. GUI thread only.

#include <string>

class wxWindow;

namespace zentor
{

class ContainedGUI;
class Trunel;

// "VariableGUI", "XYGUI", "MixerGUI", "ParameterModulatorGUI" and
// "SyncTransportGUI" as a child of the module's editor window; null for any
// other name, and for a mixer or transport panel asked for by a module that
// is none.
ContainedGUI* makeControlPanel(const std::string& panelName, Trunel& module, wxWindow* window);

} // namespace zentor
