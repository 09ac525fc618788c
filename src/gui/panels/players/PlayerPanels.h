#pragma once
// The file players' panels by the name their module asks for:
// "AudioFileStreamerGUI", "MIDIFilePlayerGUI" and "AudioFileLooper2GUI";
// null for any other name or a module of another class. GUI thread only.

#include <string>

class wxWindow;

namespace zentor
{

class ContainedGUI;
class Trunel;

ContainedGUI* makePlayerPanel(const std::string& panelName, Trunel& module, wxWindow* window);

} // namespace zentor
