#pragma once
// The canvases of the spectral curve editors: a scrolled window that draws
// one or more curves of a SpectralCurves module, a point per bin, over a
// logarithmic frequency axis (SpectralPlot), in decibels when the module's
// top value is 1 and linearly otherwise.
//
// - SpectralCanvas: the scales, axes and drawing; the mouse through
//   PointCanvas (capture on a left press, drag steps while held, forgotten
//   on release and on capture lost).
// - GraphCanvas: the one curve of a spectral graph or bin delay, drawn with
//   the mouse; the hover shows the bin's frequency and value in field 0.
// - DisplayGraphCanvas: the analyser's curves, one pen each; while its
//   panel is frozen a left press drags the first curve out as curve text.
// - EditorGraphCanvas: the graph EQ's gains (drawn with the mouse), its
//   input and the result (their sum in decibels).
// - CurveDropTarget: curve text dropped on a graph or graph EQ panel.
//
// Curve text travels in the private format kCurveDataFormat (GTK names it
// by kCurveFormatName): each value followed by ";".
//
// GUI thread only; the module's rows are read and written through its
// atomic entries.

#include "gui/graphs/PointCanvas.h"
#include "gui/spectral/SpectralPlot.h"

#include <wx/dnd.h>
#include <wx/pen.h>

#include <vector>

namespace zentor
{

class SpectralCurves;

constexpr int kCurveDataFormat = 31;
extern const char* const kCurveFormatName;

class SpectralCanvas : public PointCanvas
{
public:
    const SpectralPlot& plot() const { return geometry; }
    // The labels, the axis and the curves into the context, whose font
    // sets the plot's left edge (the paint's: the small stock font).
    void draw(wxDC& dc);
    bool isDecibelScale() const { return geometry.decibels; }
    int columnToBin(int column) const { return columnBins[size_t(column)]; }
    // Reference rows of curve c.
    const float* curvePoints(int c) const { return points.data() + size_t(c) * size_t(geometry.points); }

protected:
    // rows: the curves kept; the point count is the module's bin count.
    SpectralCanvas(wxWindow* parent, Trunel& module, SpectralCurves& curves, ContainedGUI& reporter,
                   int rows);

    virtual void drawCurves(wxDC& dc) = 0;
    void drawCurve(wxDC& dc, int c);
    float* curve(int c) { return points.data() + size_t(c) * size_t(geometry.points); }
    // Point b of curve c from a normalized value.
    void setNormalized(int c, int bin, float normalized);
    // A drag step on curve 0: its points and the module's bins.
    void editStep(int x, int y);
    void dragStep(int x, int y) override { editStep(x, y); }
    void hover(int, int) override {}

    SpectralCurves& curves;
    SpectralPlot geometry;
    float maximumValue = 1.0f;

private:
    void onPaint(wxPaintEvent& event);
    void onSize(wxSizeEvent& event);

    std::vector<int> columnBins;
    std::vector<float> points;
    std::vector<wxPoint> line;
};

class GraphCanvas : public SpectralCanvas
{
public:
    // Installs its drop target on the parent panel.
    GraphCanvas(wxWindow* parent, Trunel& module, SpectralCurves& curves, ContainedGUI& reporter);
    // Nothing outside the bins.
    void setPoint(int bin, float normalized);

private:
    void drawCurves(wxDC& dc) override;
    void hover(int x, int y) override;
};

class DisplayGraphCanvas : public SpectralCanvas
{
public:
    DisplayGraphCanvas(wxWindow* parent, Trunel& module, SpectralCurves& curves, ContainedGUI& reporter);
    // index: curve x bins + bin, the curve at most the last.
    void setPoint(int index, float value);
    void setPen(int c, const wxPen& pen);
    const wxPen& pen(int c) const { return pens[size_t(c)]; }
    int curveCount() const { return count; }
    // While set a left press drags the first curve out.
    void setDragOut(bool on) { dragOut = on; }
    // The curve text of the module's first row in the curve format.
    wxCustomDataObject* curveData() const;

private:
    void drawCurves(wxDC& dc) override;
    void dragStep(int, int) override {}
    void onLeftDown(wxMouseEvent& event);

    const int count;
    std::vector<wxPen> pens;
    bool dragOut = false;
};

class EditorGraphCanvas : public SpectralCanvas
{
public:
    EditorGraphCanvas(wxWindow* parent, Trunel& module, SpectralCurves& curves, ContainedGUI& reporter);
    // index below the bins: a gain, below twice the bins: an input; then the
    // result at that bin follows.
    void setPoint(int index, float value);

private:
    void drawCurves(wxDC& dc) override;
};

class CurveDropTarget : public wxDropTarget
{
public:
    CurveDropTarget(Trunel& module, SpectralCurves& curves);

    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult suggested) override;
    // Sets the bins from the text's values; always true.
    bool OnDropText(wxCoord x, wxCoord y, const std::string& text);

private:
    Trunel& module;
    SpectralCurves& curves;
    wxCustomDataObject* data;
};

} // namespace zentor
