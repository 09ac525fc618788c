#pragma once
// The module panels of their own that this folder builds, by the name the
// module asks the module panel factory for. GUI thread only.

#include <string>

class wxWindow;

namespace zentor
{

class ContainedGUI;
class Trunel;

// "ClipGUI", "CounterGUI", "CommentGUI", "MIDIMonitorGUI",
// "AudioLevelMeterGUI" (for a module that is a LevelMeterSource),
// "VariablesMultiGUI" (for a bank of `count` values, none without) and
// "WaveViewContained" (for a module that is a WaveViewSource) as a child of
// the window (the module's editor window), and those of makeControlPanel;
// null for any other name.
ContainedGUI* makeOwnPanel(const std::string& panelName, Trunel& module, wxWindow* window, int count = 0);

} // namespace zentor
