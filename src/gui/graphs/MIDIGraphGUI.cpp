#include "gui/graphs/MIDIGraphGUI.h"

#include "foundation/Translation.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/widgets/Choice.h"
#include "gui/widgets/StaticText.h"
#include "gui/widgets/ZButton.h"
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

wxString curveText(const std::string& literal)
{
    return wxString::FromUTF8(translate(literal));
}

} // namespace

MIDIGraphCanvas::MIDIGraphCanvas(wxWindow* parent, Trunel& module, ContainedGUI& reporter)
    : PointCanvas(parent, module, reporter, wxSize(188, 208), 17), heights(kPoints, float(kTop))
{
    area.points = kPoints;
    area.top = kTop;
    area.height = kHeight;
    for (int index = 0; index < kPoints; ++index)
        pointChanged(index);
    Bind(wxEVT_PAINT, &MIDIGraphCanvas::onPaint, this);
}

void MIDIGraphCanvas::pointChanged(int index)
{
    if (index < 0 || index >= kPoints)
        return;
    if (const Parameter* point = module.getParameter(index))
        heights[size_t(index)] = area.heightOf(point->toNormalized());
}

void MIDIGraphCanvas::onPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    preparePaint(dc);
    const int h = dc.GetCharHeight();
    const int w = dc.GetCharWidth();
    area.margin = 7 * w;
    const int x0 = area.margin;
    dc.DrawText(wxString::Format("%f -", kLowest), 0, int(148 - 0.5 * h));
    dc.DrawText(wxString::Format("%f -", kHighest), 0, int(20 - 0.5 * h));
    dc.DrawText("|", int(x0 - 0.1 * w), kMidiAxisBase - 2 * h);
    dc.DrawText("0", int(x0 - 0.25 * w), kMidiAxisBase - h);
    dc.DrawText("|", int(x0 + 128 - 0.1 * w), kMidiAxisBase - 2 * h);
    dc.DrawText("127", int(x0 + 128 - 1.5 * w), kMidiAxisBase - h);
    int first = 0;
    int last = -1;
    visibleColumns(GetUpdateRegion().GetBox(), first, last);
    drawCurve(dc, first, last, [this](int index) { return int(heights[size_t(index)]); });
}

void MIDIGraphCanvas::hover(int x, int y)
{
    const int index = area.indexAt(x);
    if (index >= 0 && y >= area.top && y <= area.bottom())
        showPoint(index, 63);
}

void MIDIGraphCanvas::setPointAt(int index, int y)
{
    heights[size_t(index)] = float(y);
    setPointFloat(module.getParameter(index), float(area.valueAt(y, kLowest, kHighest)));
}

void MIDIGraphCanvas::dragStep(int x, int y)
{
    // A stroke that leaves the plot sets the points up to its edge.
    if (area.indexAt(x) < 0 && lastX >= 0)
        x = area.clampColumn(x);
    const int index = area.indexAt(x);
    if (index < 0)
        return;
    y = area.clampHeight(y);
    showStatus(wxString::Format("%s %d : %f", wxString::FromUTF8(label), index,
                                (1.0 - (y - kTop) * 0.0078125) * (kHighest - kLowest) + kLowest),
               63);
    heights[size_t(index)] = float(y);
    fillSkippedPoints(area, lastX, lastY, x, y,
                      [this](int skipped, int height) { setPointAt(skipped, height); });
    setPointAt(index, y);
    lastX = x;
    lastY = y;
    Refresh();
}

void MIDIGraphCanvas::doubleClicked()
{
    MIDIGraphParamsDialog dialog(this);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const CurveRun& run = dialog.run();
    const int lo = std::min(run.startPoint, run.endPoint);
    const int hi = std::max(run.startPoint, run.endPoint);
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
    for (int j = lo + 1; j < hi; ++j)
    {
        int value = 0;
        if (curveRunValue(run.shape, run.startValue, run.endValue, lo, hi, j, value))
            set(j, value);
    }
    Refresh();
}

MIDIGraphParamsDialog::MIDIGraphParamsDialog(wxWindow* parent)
    : ModalDialog(parent, wxID_ANY, curveText("Graph Settings"), wxDefaultPosition, wxDefaultSize,
                  wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    auto* panel =
        new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    applySkinBackground(panel);
    auto* outer = new wxFlexGridSizer(1, 5, 5);
    outer->AddGrowableRow(0);
    outer->AddGrowableCol(0);
    auto* grid = new wxFlexGridSizer(4, 5, 5);
    wxArrayString numbers;
    for (int value = 0; value < 128; ++value)
        numbers.Add(wxString::Format("%3d", value));
    const char* labels[4] = {"Start Point ", "Value ", "End Point ", "Value "};
    const int selections[4] = {0, 0, 127, 127};
    for (int list = 0; list < 4; ++list)
    {
        grid->Add(new StaticText(panel, wxID_ANY, curveText(labels[list])), 1, 0, 5);
        lists[list] = new CachedChoice("0127", panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, numbers);
        lists[list]->SetSelection(selections[list]);
        grid->Add(lists[list], 0);
    }
    grid->Add(new StaticText(panel, wxID_ANY, curveText("Function ")), 1, 0, 5);
    wxArrayString shapes;
    for (const char* shape : {"linear", "exponential", "log10"})
        shapes.Add(curveText(shape));
    function = new Choice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, shapes);
    function->SetSelection(0);
    grid->Add(function, 0);
    outer->Add(grid, 1, wxALL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new ZButton(panel, wxID_OK, curveText("OK"), false), 1, wxALL, 5);
    buttons->Add(new ZButton(panel, wxID_CANCEL, curveText("Cancel"), false), 1, wxALL, 5);
    outer->Add(buttons, 1, wxALIGN_CENTER | wxALL, 5);
    panel->SetSizer(outer);
    outer->Fit(panel);
    outer->SetSizeHints(this);
    Bind(wxEVT_MENU, &MIDIGraphParamsDialog::onOK, this, wxID_OK);
    Bind(wxEVT_MENU, &MIDIGraphParamsDialog::onCancel, this, wxID_CANCEL);
    centreWindow(this);
}

void MIDIGraphParamsDialog::onOK(wxCommandEvent&)
{
    const auto selected = [this](int list) { return std::max(lists[list]->GetSelection(), 0); };
    taken.startPoint = selected(0);
    taken.startValue = selected(1);
    taken.endPoint = selected(2);
    taken.endValue = selected(3);
    const int shape = function->GetSelection();
    taken.shape = shape >= 0 && shape <= int(RampShape::Log10) ? RampShape(shape) : RampShape::Linear;
    EndModal(wxID_OK);
}

void MIDIGraphParamsDialog::onCancel(wxCommandEvent&)
{
    EndModal(wxID_CANCEL);
}

MIDIGraphGUI::MIDIGraphGUI(Trunel& module, wxWindow* window)
    : wxPanel(window, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      module(module)
{
    applySkinBackground(this);
    graph = new MIDIGraphCanvas(this, module, *this);
    graph->setStatusFrame(dynamic_cast<wxFrame*>(window));
    auto* sizer = new wxFlexGridSizer(1, 5, 5);
    sizer->AddGrowableCol(0);
    sizer->Add(graph, 0, wxEXPAND | wxALL, 5);
    SetSizer(sizer);
    sizer->Fit(this);
}

void MIDIGraphGUI::refreshParameters(const std::set<int32_t>& parameterIds)
{
    int lastPoint = -1;
    for (int32_t id : parameterIds)
        if (id >= 0 && id < MIDIGraphCanvas::kPoints)
        {
            graph->pointChanged(id);
            lastPoint = id;
        }
    if (lastPoint < 0)
        return;
    graph->Refresh();
    graph->showPoint(lastPoint, 63);
}

} // namespace zentor
