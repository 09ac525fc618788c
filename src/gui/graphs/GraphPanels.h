#pragma once
// The graph editors by the name the module asks the module panel factory
// for: "GraphGUI" (the lookup table), "GraphGUI2" (the FIR table, over
// `points` points) and "MIDIGraphGUI" (the MIDI remap curves). GUI thread.

#include <string>

class wxWindow;

namespace zentor
{

class ContainedGUI;
class Trunel;

// A child of the window (the module's editor window); null for another
// name, or when the module lacks a parameter the editor shows.
ContainedGUI* makeGraphPanel(const std::string& panelName, Trunel& module, wxWindow* window, int points);

} // namespace zentor
