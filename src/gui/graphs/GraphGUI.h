#pragma once
// The lookup table's editor: the interpolation and audio-file drop-downs
// and a "Select file(s)" button above a canvas of the 512 points (-1 at
// height 260, 1 at height 20, x from a margin of 7 average characters of
// the small font). The user draws over the curve; a double click opens
// "Graph Settings", which fills a run of points with a linear, exponential
// or log10 curve. The file drop-down follows the media pool while the
// panel is open. GUI thread only.

#include "gui/framework/ContainedGUI.h"
#include "gui/framework/ControlListener.h"
#include "gui/graphs/PointCanvas.h"

#include <wx/panel.h>

class Choice;
class TextBox;

namespace zentor
{

class MediaPoolChoice;
class Trunel;
class ZButton;

// The lookup table's canvas: points -1 .. 1.
class BaseGraphCanvas : public HeightCanvas
{
public:
    static constexpr int kPoints = 512;
    static constexpr int kTop = 20;
    static constexpr int kHeight = 240;

    BaseGraphCanvas(wxWindow* parent, Trunel& module, ContainedGUI& reporter);

private:
    void doubleClicked() override;
    void onPaint(wxPaintEvent& event);
    void applyRun(const TableRun& run);
};

// "Graph Settings" of the lookup table: start and end point, their values
// and the function. OK ends with 5100 only for points 0 .. 511 and values
// -1 .. 1, else as Cancel (5101).
class GraphGUIParamsDialog : public GraphSettingsDialog
{
public:
    explicit GraphGUIParamsDialog(wxWindow* parent);

    // The run read at OK.
    const TableRun& run() const { return taken; }

    TextBox* startPointField() const { return fields[0]; }
    TextBox* startValueField() const { return fields[1]; }
    TextBox* endPointField() const { return fields[2]; }
    TextBox* endValueField() const { return fields[3]; }

private:
    void accept() override;

    TextBox* fields[4] = {};
    TableRun taken;
};

class GraphGUI : public wxPanel, public ContainedGUI, public ControlListener
{
public:
    GraphGUI(Trunel& module, wxWindow* window);

    void refreshParameters(const std::set<int32_t>& parameterIds) override;
    Parameter* getControlParameter(int controlId) override;

    BaseGraphCanvas* canvas() const { return graph; }
    Choice* interpolationChoice() const { return interpolation; }
    MediaPoolChoice* fileChoice() const { return file; }
    ZButton* selectButton() const { return select; }

private:
    void onInterpolation(wxCommandEvent& event);
    void onSelectFiles(wxCommandEvent& event);

    Trunel& module;
    wxFrame* frame = nullptr;
    BaseGraphCanvas* graph = nullptr;
    Choice* interpolation = nullptr;
    MediaPoolChoice* file = nullptr;
    ZButton* select = nullptr;
    int interpolationId = 0;
    int fileId = 0;
    int selectId = 0;
};

} // namespace zentor
