#pragma once
// The editor of the MIDI remap curves (128 points, each an output value 0 to
// 127): a canvas of 128 columns, 0 at height 148 and 127 at height 20, x
// from a margin of 7 average characters of the small font. The user draws
// over the curve; a double click opens "Graph Settings", which fills a
// stretch with a linear, exponential or log10 ramp. GUI thread only.

#include "gui/framework/ContainedGUI.h"
#include "gui/graphs/PointCanvas.h"

#include <wx/panel.h>

class CachedChoice;

namespace zentor
{

class Trunel;

class MIDIGraphCanvas : public HeightCanvas
{
public:
    static constexpr int kPoints = 128;
    static constexpr int kTop = 20;
    static constexpr int kHeight = 128;

    MIDIGraphCanvas(wxWindow* parent, Trunel& module, ContainedGUI& reporter);

private:
    void doubleClicked() override;
    void onPaint(wxPaintEvent& event);
};

// The remap's run at OK: start point, start value, end point, end value and
// the function, each list's selection.
struct CurveRun
{
    int startPoint = 0;
    int startValue = 0;
    int endPoint = 0;
    int endValue = 0;
    RampShape shape = RampShape::Linear;
};

class MIDIGraphParamsDialog : public GraphSettingsDialog
{
public:
    explicit MIDIGraphParamsDialog(wxWindow* parent);

    const CurveRun& run() const { return taken; }
    // Start point, start value, end point, end value.
    CachedChoice* numberList(int index) const { return lists[index]; }

private:
    void accept() override;

    CachedChoice* lists[4] = {};
    CurveRun taken;
};

class MIDIGraphGUI : public wxPanel, public ContainedGUI
{
public:
    MIDIGraphGUI(Trunel& module, wxWindow* window);

    void refreshParameters(const std::set<int32_t>& parameterIds) override;

    MIDIGraphCanvas* canvas() const { return graph; }

private:
    Trunel& module;
    MIDIGraphCanvas* graph = nullptr;
};

} // namespace zentor
