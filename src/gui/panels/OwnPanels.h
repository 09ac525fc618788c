#pragma once
// The editor panels that module types have of their own, by the panel name
// a module's createGUI asks for ("ClipGUI", "CounterGUI", ...). GUI thread.

#include <string>

class wxWindow;

namespace zentor
{

class ContainedGUI;
class Trunel;

// The panel of that name for the module inside window, or null for a name
// that has no panel here.
ContainedGUI* makeOwnPanel(const std::string& panelName, Trunel& module, wxWindow* window);

} // namespace zentor
