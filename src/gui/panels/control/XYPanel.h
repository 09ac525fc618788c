#pragma once
// The XY module's panel: a pad on which the user places a cross with the
// mouse, and the "Origin at bottom left" check box. The cross's text box
// lies at (cross x, cross y), each 0 to 250 pixels, one pixel standing for
// 0.004 of "X" and "Y"; with the origin at the bottom the rows count from
// the bottom edge. A press on the cross only picks it up; a press elsewhere
// makes it jump to the mouse; a drag moves it, clamped to the pad, and each
// move sets "X", then "Y", and writes " X: <x> Y: <y>" into the editor
// window's status. GUI thread only.

#include "gui/framework/ContainedGUI.h"

#include <wx/panel.h>

class CheckBox;
class wxFrame;

namespace zentor
{

class Parameter;
class Trunel;
class XYGUI;

class XYCanvas : public wxPanel
{
public:
    XYCanvas(XYGUI* parent, Trunel& module);
    ~XYCanvas() override;

    void setStatusFrame(wxFrame* frame) { statusFrame = frame; }
    void setXValue(float x);
    void setYValue(float y);
    void setOriginAtBottom(bool flag) { originAtBottom = flag; }

    int getCrossX() const { return crossX; }
    int getCrossY() const { return crossY; }
    bool isDragging() const { return dragging; }
    // The values the cross stands for.
    float xOfCross() const;
    float yOfCross() const;
    // " X: %.3f Y: %.3f" into the status field.
    void showReadout(float x, float y);

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouseEvent(wxMouseEvent& event);
    bool onCross(int mx, int my) const;
    void moveCross(int mx, int my);

    int crossX = 0;
    int crossY = 0;
    Trunel& module;
    wxFrame* statusFrame = nullptr;
    bool dragging = false;
    XYGUI* parentPanel;
    bool originAtBottom = false;
    Parameter* xParameter;
    Parameter* yParameter;
};

class XYGUI : public wxPanel, public ContainedGUI
{
public:
    XYGUI(Trunel& module, wxWindow* window);

    void refreshParameters(const std::set<int32_t>& parameterIds) override;

    XYCanvas* pad() const { return canvas; }
    CheckBox* originBox() const { return origin; }

private:
    void onCommand(wxCommandEvent& event);

    Trunel& module;
    wxFrame* frame;
    XYCanvas* canvas = nullptr;
    int originId = 0;
    CheckBox* origin = nullptr;
};

} // namespace zentor
