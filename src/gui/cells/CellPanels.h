#pragma once
// The panels of this folder by the name a module asks the module panel
// factory for: "LFSRGUI", "GateTriggerSeqGUI", "KeyStrokeGUI", "MapGUI",
// "MatrixGUI2", "MatrixMixerGUI" and "MatrixSequencerGUI" (for a module
// that is a CellGrid), "MIDIFilterGUI" and "MIDIRemapperGUI" (both with the
// count of their rows) and "MIDINoteOnToValueListGUI". Null for any other name, or
// for a module that is not of the panel's type. GUI thread only.

#include <string>

class wxWindow;

namespace zentor
{

class ContainedGUI;
class Trunel;

ContainedGUI* makeCellPanel(const std::string& panelName, Trunel& module, wxWindow* window, int count);

} // namespace zentor
