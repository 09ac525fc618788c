#pragma once
// Control ids of a cell panel: single ids and blocks from the editor window
// the panel lives in, or, in any other window, counted from the editor
// window's first panel id. GUI thread only.

class wxWindow;

namespace zentor
{

class GUIContainer;
class ZToolBar;

class CellPanelIds
{
public:
    explicit CellPanelIds(wxWindow* window);
    int next() { return block(1); }
    // The first of `count` consecutive ids.
    int block(int count);
    // The editor window's lower tool bar; null outside an editor window.
    ZToolBar* toolBar() const;
    // After buttons were added: the tool bar's least size holds them all, so
    // that the window opens wide enough to show them.
    void refitToolBar() const;

private:
    GUIContainer* container;
    int nextLocal = 221;
};

} // namespace zentor
