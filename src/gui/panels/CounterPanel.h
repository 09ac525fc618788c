#pragma once
// The counter module's panel: "Min Value" and "Max Value" as base-10
// integers; 3.5 or 7a is refused and the field shows the bound as an
// integer again. GUI thread only.

#include "gui/panels/BoundsPanel.h"

namespace zentor
{

class CounterGUI : public BoundsPanel
{
public:
    CounterGUI(Trunel& module, wxWindow* window) : BoundsPanel(module, window, Kind::Integer) {}
};

} // namespace zentor
