/*
 * Draws spectral curves and turns mouse drags and dropped text into bin values. Each curve is a
 * row of positions in reference units, one per bin, which drawing scales to the current window
 * size through a column-to-bin table. The constructors fill the rows from the module, later
 * setPoint calls replace single points, and a change shows at the next repaint. A drag step writes
 * the canvas, the module's bin and, where one exists, the bin's parameter. The drop target writes
 * bins and parameters but touches no canvas row itself.
 */
#include "gui/spectral/SpectralCanvas.h"

#include "engine_records/DSPInfo.h"
#include "foundation/Log.h"
#include "model/editors/SpectralCurves.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <wx/dcclient.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zentor
{

// The drag source and the drop target both build their wxDataFormat from this name; a curve can be
// dropped only while the two agree.
const char* const kCurveFormatName = "application/x-trunel-curve";

namespace
{

// Without DSP info the count is 0: the canvas then keeps no points and its loops over the bins do
// nothing.
int binsOf(const Trunel& module)
{
    const DSPInfo* dsp = module.getDSPInfo();
    return dsp ? int(dsp->bins) : 0;
}

// Half the sample rate is the highest frequency a sampled signal can carry: 48000 gives 24000.
// Without DSP info it is 0.
double halfRateOf(const Trunel& module)
{
    const DSPInfo* dsp = module.getDSPInfo();
    return dsp ? dsp->sampleRate / 2.0 : 0.0;
}

// The module's value of a flat index as a normalized value of its range.
float normalizedOf(const SpectralCurves& curves, int index, float maximum)
{
    return maximum > 0.0f ? curves.getValue(index) / maximum : 0.0f;
}

} // namespace

// Only a display maximum of exactly 1 selects the decibel scale. The curves share one block, row
// after row: with 512 bins, bin 5 of curve 2 is element 2 x 512 + 5 = 1029.
SpectralCanvas::SpectralCanvas(wxWindow* parent, Trunel& module, SpectralCurves& curves,
                               ContainedGUI& reporter, int rows)
    : PointCanvas(parent, module, reporter, wxSize(400, 310), (binsOf(module) + 50) / 10), curves(curves),
      maximumValue(curves.getDisplayMaximum())
{
    geometry.points = binsOf(module);
    geometry.halfRate = halfRateOf(module);
    geometry.left = area.margin;
    geometry.width = geometry.points;
    geometry.height = SpectralPlot::kReferenceHeight;
    geometry.decibels = maximumValue == 1.0f;
    geometry.valueScale = curves.getMaximum();
    area.points = geometry.points;
    area.top = SpectralPlot::kTop;
    area.height = geometry.height;
    columnBins.resize(size_t(geometry.points));
    // Filled once, with as many columns as bins. A resize changes where a column is drawn, not
    // which bin it shows, so onSize leaves the table alone.
    for (int column = 0; column < geometry.points; ++column)
        columnBins[size_t(column)] = geometry.columnToBin(column);
    // At least one row is kept, so curve 0 exists even when rows is 0. The derived constructors
    // overwrite this fill with the module's values.
    points.assign(size_t(geometry.points) * size_t(std::max(rows, 1)), float(SpectralPlot::kTop));
    line.reserve(size_t(geometry.points));
    Bind(wxEVT_PAINT, &SpectralCanvas::onPaint, this);
    Bind(wxEVT_SIZE, &SpectralCanvas::onSize, this);
}

// The plot grows with the window but never shrinks below one pixel per bin or the reference
// height. With 512 bins and a left edge of 56, a width of 800 gives 688, and 600 would give 488
// and so stays at 512. Skipping the event lets the base window handle the size as well.
void SpectralCanvas::onSize(wxSizeEvent& event)
{
    const wxSize size = event.GetSize();
    geometry.width = std::max(geometry.points, size.GetWidth() - 2 * geometry.left);
    geometry.height = std::max(int(SpectralPlot::kReferenceHeight), size.GetHeight() - 70);
    area.height = geometry.height;
    Refresh();
    event.Skip();
}

void SpectralCanvas::onPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    // Must come before draw, which derives the left edge and the label positions from the
    // context's font.
    preparePaint(dc);
    draw(dc);
}

void SpectralCanvas::draw(wxDC& dc)
{
    const int ch = dc.GetCharHeight();
    const int cw = dc.GetCharWidth();
    // The margin follows the font, so it is set again on each draw; area.margin has to stay equal
    // to it, as the constructor set them.
    geometry.left = 7 * cw;
    area.margin = geometry.left;
    const int h = geometry.height;
    const auto label = [&](const wxString& text, double row)
    { dc.DrawText(text, 0, int(row - double(ch) / 2.0)); };
    if (geometry.decibels)
    {
        label("     0 -", 20.0);
        // Ten equal steps of 10 dB: with h = 300 the -30 label is centred on row 20 + 90 = 110.
        // The bottom edge stands for silence, hence -oo and not -100.
        for (int step = 1; step < 10; ++step)
            label(wxString::Format("  -%d -", step * 10), 20.0 + 0.1 * step * h);
        label("  -oo -", 20.0 + h);
    }
    else
    {
        const double quarter = double(maximumValue) / 4.0;
        label("0.0 -", 20.0 + h);
        // Quarter steps from the bottom up: a maximum of 2 labels 0.50, 1.00, 1.50 and 2.00. The
        // top step prints the maximum itself.
        for (int step = 1; step <= 4; ++step)
        {
            char text[16];
            std::snprintf(text, sizeof text, "%.2f -", step == 4 ? double(maximumValue) : quarter * step);
            label(text, 20.0 + (1.0 - 0.25 * step) * h);
        }
    }

    const std::vector<double> frequencies = geometry.axisFrequencies();
    const int n = int(frequencies.size());
    const int tickRow = h + 50 - 2 * ch;
    const int textRow = h + 50 - ch;
    dc.DrawText("|", int(geometry.left - 0.1 * cw), tickRow);
    dc.DrawText("0", int(geometry.left - 0.25 * cw), textRow);
    // The ticks are equally spaced; the logarithmic scale lies in the frequencies printed below
    // them. With a width of 500 and 10 ticks, tick 3 is at 150 plus the left edge. An empty list
    // skips the loop, and with it the division by n.
    for (int i = 1; i <= n; ++i)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%.2f", frequencies[size_t(i - 1)]);
        const float x = float(geometry.width * i) * (1.0f / float(n)) + float(geometry.left);
        dc.DrawText("|", int(x - 0.1f * float(cw)), tickRow);
        dc.DrawText(text, int(x - float(std::char_traits<char>::length(text)) * float(cw) / 2.0f), textRow);
    }
    drawCurves(dc);
}

// The row is in bin order and the line in column order, so each column looks up its bin first. The
// line buffer is a member to reuse its storage between draws.
void SpectralCanvas::drawCurve(wxDC& dc, int c)
{
    const float* row = curve(c);
    line.clear();
    for (int column = 0; column < geometry.points; ++column)
        line.emplace_back(geometry.columnToPixel(column),
                          geometry.referenceToRow(row[size_t(columnBins[size_t(column)])]));
    // A polyline needs two points, so a single bin is drawn as a dot and an empty curve not at
    // all.
    if (line.size() == 1)
        dc.DrawPoint(line.front());
    else if (line.size() > 1)
        dc.DrawLines(int(line.size()), line.data());
}

// A bin outside the row is dropped; callers rely on this to pass indexes they have not fully
// checked.
void SpectralCanvas::setNormalized(int c, int bin, float normalized)
{
    if (bin >= 0 && bin < geometry.points)
        curve(c)[size_t(bin)] = geometry.referenceOfNormalized(normalized);
}

// Applies every write between the last position and this one, so a fast drag can cover several
// bins in one step. With no writes the last position stays, and the next step starts from there.
void SpectralCanvas::editStep(int x, int y)
{
    const std::vector<BinWrite> writes = dragWrites(geometry, lastX, lastY, x, y);
    if (writes.empty())
        return;
    // The last write is taken as the bin under the pointer: it feeds the status text, and its row
    // becomes the start of the next step.
    const BinWrite& under = writes.back();
    showStatus(wxString::FromUTF8(
                   geometry.drawText(curves.getBinFrequency(under.bin), under.row, double(maximumValue))),
               63);
    float* edited = curve(0);
    for (const BinWrite& write : writes)
    {
        const float value = geometry.valueOfRow(write.row);
        Parameter* parameter = module.getParameter(write.bin);
        // A bin without a parameter hears of no change: its point is set here.
        if (write.point || !parameter)
            edited[size_t(write.bin)] = float(geometry.rowToReference(write.row));
        curves.setValue(write.bin, value);
        if (parameter)
            module.setParameterFloat(parameter, value);
    }
    // lastY takes the row that was written, not the raw y, so the next step joins on to the drawn
    // curve.
    lastX = x;
    lastY = under.row;
    Refresh();
}

// The window takes ownership of the drop target, so it is not deleted here. It sits on the parent,
// so the whole panel accepts drops.
GraphCanvas::GraphCanvas(wxWindow* parent, Trunel& module, SpectralCurves& curves, ContainedGUI& reporter)
    : SpectralCanvas(parent, module, curves, reporter, 1)
{
    for (int bin = 0; bin < geometry.points; ++bin)
        curve(0)[size_t(bin)] = geometry.referenceOfNormalized(normalizedOf(curves, bin, maximumValue));
    parent->SetDropTarget(new CurveDropTarget(module, curves));
}

void GraphCanvas::setPoint(int bin, float normalized)
{
    setNormalized(0, bin, normalized);
}

void GraphCanvas::drawCurves(wxDC& dc)
{
    drawCurve(dc, 0);
}

void GraphCanvas::hover(int x, int y)
{
    const int column = geometry.pixelToColumn(x);
    if (column < 0 || y < SpectralPlot::kTop || y > geometry.bottom())
        return;
    const int bin = columnToBin(column);
    showStatus(wxString::FromUTF8(geometry.hoverText(curves.getBinFrequency(bin), curves.getValue(bin))), 63);
}

// A graph count of 0 still gives one curve. Curves after the fourth share the red pen until setPen
// changes it.
DisplayGraphCanvas::DisplayGraphCanvas(wxWindow* parent, Trunel& module, SpectralCurves& curves,
                                       ContainedGUI& reporter)
    : SpectralCanvas(parent, module, curves, reporter, std::max(curves.getGraphCount(), 1)),
      count(std::max(curves.getGraphCount(), 1))
{
    for (int c = 0; c < count; ++c)
        for (int bin = 0; bin < geometry.points; ++bin)
            curve(c)[size_t(bin)] =
                geometry.referenceOfNormalized(normalizedOf(curves, c * geometry.points + bin, maximumValue));
    const wxPen* stock[4] = {wxWHITE_PEN, wxBLACK_PEN, wxGREY_PEN, wxRED_PEN};
    for (int c = 0; c < count; ++c)
        pens.push_back(*stock[std::min(c, 3)]);
    // wxWidgets tries the latest bound handler first, so this one sees the press before those of
    // the base classes, and decides whether they get it.
    Bind(wxEVT_LEFT_DOWN, &DisplayGraphCanvas::onLeftDown, this);
}

// With 2 curves of 512 bins, index 700 is bin 188 of curve 1. Index 1100 is held to curve 1 as bin
// 588, which setNormalized then drops.
void DisplayGraphCanvas::setPoint(int index, float value)
{
    if (geometry.points <= 0 || index < 0)
        return;
    const int c = std::min(index / geometry.points, count - 1);
    setNormalized(c, index - c * geometry.points, value);
}

void DisplayGraphCanvas::setPen(int c, const wxPen& pen)
{
    if (c >= 0 && c < count)
        pens[size_t(c)] = pen;
}

void DisplayGraphCanvas::drawCurves(wxDC& dc)
{
    for (int c = 0; c < count; ++c)
    {
        dc.SetPen(pens[size_t(c)]);
        drawCurve(dc, c);
    }
}

// The caller owns the returned object. The text is stored without a terminating zero, so a reader
// must go by the size.
wxCustomDataObject* DisplayGraphCanvas::curveData() const
{
    const std::string text = curveText(geometry.points, [this](int bin) { return curves.getValue(bin); });
    auto* data = new wxCustomDataObject(wxDataFormat(kCurveFormatName));
    data->SetData(text.size(), text.data());
    return data;
}

void DisplayGraphCanvas::onLeftDown(wxMouseEvent& event)
{
    if (!dragOut)
    {
        event.Skip();
        return;
    }
    wxCustomDataObject* data = curveData();
    {
        // DoDragDrop returns only when the drag is over. The source does not own the data, so its
        // scope ends before the data is deleted.
        wxDropSource source(*data, this);
        source.DoDragDrop(wxDrag_AllowMove);
    }
    delete data;
}

EditorGraphCanvas::EditorGraphCanvas(wxWindow* parent, Trunel& module, SpectralCurves& curves,
                                     ContainedGUI& reporter)
    : SpectralCanvas(parent, module, curves, reporter, 3)
{
    // Always decibels: the gains run from 0 to 1.
    geometry.decibels = true;
    // Rows 0 and 1 come from the module's first two rows; row 2 is computed from them and has no
    // counterpart that is read from the module.
    for (int c = 0; c < 2; ++c)
        for (int bin = 0; bin < geometry.points; ++bin)
            curve(c)[size_t(bin)] =
                geometry.referenceOfNormalized(normalizedOf(curves, c * geometry.points + bin, 1.0f));
    for (int bin = 0; bin < geometry.points; ++bin)
        curve(2)[size_t(bin)] =
            productReference(curve(0)[size_t(bin)], curve(1)[size_t(bin)], geometry.height);
    parent->SetDropTarget(new CurveDropTarget(module, curves));
}

// With 512 bins, index 600 is bin 88 of the input row. Either row changes the product, so the
// result is recomputed at that bin. With 0 bins the range check returns before the modulo could
// divide by zero.
void EditorGraphCanvas::setPoint(int index, float value)
{
    const int bins = geometry.points;
    if (index < 0 || index >= 2 * bins)
        return;
    const int bin = index % bins;
    setNormalized(index / bins, bin, value);
    curve(2)[size_t(bin)] = productReference(curve(0)[size_t(bin)], curve(1)[size_t(bin)], geometry.height);
}

void EditorGraphCanvas::drawCurves(wxDC& dc)
{
    drawCurve(dc, 0);
    dc.SetPen(*wxWHITE_PEN);
    drawCurve(dc, 1);
    dc.SetPen(*wxGREY_PEN);
    drawCurve(dc, 2);
}

CurveDropTarget::CurveDropTarget(Trunel& module, SpectralCurves& curves)
    : module(module), curves(curves), data(new wxCustomDataObject(wxDataFormat(kCurveFormatName)))
{
    // The base class owns the data object from here on; the member is a borrowed pointer for
    // reading it.
    SetDataObject(data);
}

wxDragResult CurveDropTarget::OnData(wxCoord x, wxCoord y, wxDragResult suggested)
{
    // GetData copies the dropped bytes into the data object, so it has to run before the size is
    // looked at.
    if (!GetData() || data->GetSize() == 0)
        return wxDragNone;
    const std::string text(static_cast<const char*>(data->GetData()), data->GetSize());
    return OnDropText(x, y, text) ? suggested : wxDragNone;
}

bool CurveDropTarget::OnDropText(wxCoord, wxCoord, const std::string& text)
{
    const CurveText curve = parseCurveText(text, binsOf(module));
    for (int bad = 0; bad < curve.badPieces; ++bad)
        logError("GraphCanvas::OnDropText");
    // Bins beyond the end of the text keep their values. The module's bin is written even when it
    // has no parameter.
    for (size_t bin = 0; bin < curve.values.size(); ++bin)
    {
        curves.setValue(int(bin), curve.values[bin]);
        if (Parameter* parameter = module.getParameter(int(bin)))
            module.setParameterFloat(parameter, curve.values[bin]);
    }
    return true;
}

} // namespace zentor
