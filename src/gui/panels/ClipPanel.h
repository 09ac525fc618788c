#pragma once
// The clip module's panel: "Lower Bound" and "Higher Bound" as numbers
// (doubles). A refused entry shows the bound as doubleToString writes it
// ("2.0", "0.250000"). GUI thread only.

#include "gui/panels/BoundsPanel.h"

namespace zentor
{

class ClipGUI : public BoundsPanel
{
public:
    ClipGUI(Trunel& module, wxWindow* window) : BoundsPanel(module, window, Kind::Number) {}
};

} // namespace zentor
