#pragma once
// The control ids of a module panel, reserved one at a time: from the
// editor window the panel lives in, or, in any other window, counted from
// the editor window's first panel id. GUI thread only.

class wxWindow;

namespace zentor
{

class GUIContainer;

class PanelIds
{
public:
    explicit PanelIds(wxWindow* window);
    int next();

private:
    GUIContainer* container;
    int nextLocal = 221;
};

} // namespace zentor
