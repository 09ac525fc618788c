/*
 * Draws and edits a 128-point remap curve, with each point an integer parameter that is also
 * cached as a pixel height. Strokes and hovering are handled by the base canvas; this code adds
 * the axis labels and the double click. That opens a modal dialog, whose choices become a run that
 * is written to the module point by point, reported through the panel and read back into the
 * cache. Changes made elsewhere come in through the panel's refresh, which updates the same cache.
 */
#include "gui/graphs/MIDIGraphGUI.h"

#include "gui/framework/TrunelGUI.h"
#include "gui/widgets/Choice.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <algorithm>

namespace zentor
{

namespace
{

constexpr double kLowest = 0.0;
constexpr double kHighest = 127.0;
constexpr int kMidiAxisBase = 178;

} // namespace

MIDIGraphCanvas::MIDIGraphCanvas(wxWindow* parent, Trunel& module, ContainedGUI& reporter)
    : HeightCanvas(parent, module, reporter, wxSize(188, 208), 17, kPoints, kTop, kHeight, kLowest, kHighest)
{
    Bind(wxEVT_PAINT, &MIDIGraphCanvas::onPaint, this);
}

void MIDIGraphCanvas::onPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    preparePaint(dc);
    const int h = dc.GetCharHeight();
    const int w = dc.GetCharWidth();
    // The margin is measured again with the paint's font before anything is placed by it. Labels,
    // curve and pointer lookup all use this one value, so they stay aligned.
    area.margin = 7 * w;
    const int x0 = area.margin;
    // The lines sit at the plot's bottom, 20 + 128 = 148, and its top, 20; taking off half the
    // character height centres each label on its line.
    dc.DrawText(wxString::Format("%f -", kLowest), 0, int(148 - 0.5 * h));
    dc.DrawText(wxString::Format("%f -", kHighest), 0, int(20 - 0.5 * h));
    dc.DrawText("|", int(x0 - 0.1 * w), kMidiAxisBase - 2 * h);
    dc.DrawText("0", int(x0 - 0.25 * w), kMidiAxisBase - h);
    dc.DrawText("|", int(x0 + 128 - 0.1 * w), kMidiAxisBase - 2 * h);
    dc.DrawText("127", int(x0 + 128 - 1.5 * w), kMidiAxisBase - h);
    drawVisibleCurve(dc);
}

void MIDIGraphCanvas::doubleClicked()
{
    MIDIGraphParamsDialog dialog(this);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const CurveRun& run = dialog.run();
    const int lo = std::min(run.startPoint, run.endPoint);
    const int hi = std::max(run.startPoint, run.endPoint);
    // The order matters: pointChanged reads the parameter back, so it has to follow the setter. A
    // point the module does not have is skipped.
    const auto set = [this](int index, int value)
    {
        Parameter* point = module.getParameter(index);
        if (!point)
            return;
        module.setParameterInt(point, value);
        reporter.reportParameterChange(&module, point);
        pointChanged(index);
    };
    set(lo, run.startValue);
    set(hi, run.endValue);
    // The end points are already set, so only the columns between them are computed. When both
    // ends are the same point, the loop does not run and the end value, written second, stays.
    for (int j = lo + 1; j < hi; ++j)
    {
        int value = 0;
        if (curveRunValue(run.shape, run.startValue, run.endValue, lo, hi, j, value))
            set(j, value);
    }
    Refresh();
}

MIDIGraphParamsDialog::MIDIGraphParamsDialog(wxWindow* parent)
    : GraphSettingsDialog(parent, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    wxArrayString numbers;
    for (int value = 0; value < 128; ++value)
        numbers.Add(wxString::Format("%3d", value));
    // The preset run goes from point 0 with value 0 to point 127 with value 127; under the linear
    // function that maps each input to itself.
    const int selections[4] = {0, 0, 127, 127};
    layOut(
        [this, &numbers, &selections](wxPanel* panel, int index)
        {
            lists[index] =
                new CachedChoice("0127", panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, numbers);
            lists[index]->SetSelection(selections[index]);
            return lists[index];
        });
}

void MIDIGraphParamsDialog::accept()
{
    // The lists hold 0 to 127 in order, so a selection index is the number itself. No selection
    // gives -1, which is taken as 0.
    const auto selected = [this](int list) { return std::max(lists[list]->GetSelection(), 0); };
    taken.startPoint = selected(0);
    taken.startValue = selected(1);
    taken.endPoint = selected(2);
    taken.endValue = selected(3);
    const int shape = functionChoice()->GetSelection();
    taken.shape = shape >= 0 && shape <= int(RampShape::Log10) ? RampShape(shape) : RampShape::Linear;
    EndModal(wxID_OK);
}

MIDIGraphGUI::MIDIGraphGUI(Trunel& module, wxWindow* window)
    : wxPanel(window, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      module(module)
{
    applySkinBackground(this);
    graph = new MIDIGraphCanvas(this, module, *this);
    // The cast gives null when the window is not a frame; the canvas then shows no status text.
    graph->setStatusFrame(dynamic_cast<wxFrame*>(window));
    auto* sizer = new wxFlexGridSizer(1, 5, 5);
    sizer->AddGrowableCol(0);
    sizer->Add(graph, 0, wxEXPAND | wxALL, 5);
    SetSizer(sizer);
    sizer->Fit(this);
}

void MIDIGraphGUI::refreshParameters(const std::set<int32_t>& parameterIds)
{
    graph->pointsChanged(parameterIds);
}

} // namespace zentor
