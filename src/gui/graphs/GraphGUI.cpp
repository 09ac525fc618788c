#include "gui/graphs/GraphGUI.h"
#include "gui/panels/ParameterText.h"

#include "foundation/Translation.h"
#include "gui/framework/MediaFileChooser.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/panels/MediaPoolChoice.h"
#include "gui/panels/PanelIds.h"
#include "gui/widgets/Choice.h"
#include "gui/widgets/StaticText.h"
#include "gui/widgets/TextBox.h"
#include "gui/widgets/ZButton.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/sizer.h>

namespace zentor
{

namespace
{

constexpr int32_t kInterpolation = 512;
constexpr int32_t kAudioFile = 513;
constexpr double kMinimum = -1.0;
constexpr double kMaximum = 1.0;
constexpr int kAxisBase = 290;

wxString text(const std::string& literal)
{
    return wxString::FromUTF8(translate(literal));
}

int integerOf(const Parameter* parameter)
{
    int value = 0;
    if (parameter)
        parameter->getValue(value);
    return value;
}

} // namespace

BaseGraphCanvas::BaseGraphCanvas(wxWindow* parent, Trunel& module, ContainedGUI& reporter)
    : PointCanvas(parent, module, reporter, wxSize(572, 320), 56), heights(kPoints, float(kTop))
{
    area.points = kPoints;
    area.top = kTop;
    area.height = kHeight;
    for (int index = 0; index < kPoints; ++index)
        pointChanged(index);
    Bind(wxEVT_PAINT, &BaseGraphCanvas::onPaint, this);
}

void BaseGraphCanvas::pointChanged(int index)
{
    if (index < 0 || index >= kPoints)
        return;
    if (const Parameter* point = module.getParameter(index))
        heights[size_t(index)] = area.heightOf(point->toNormalized());
}

void BaseGraphCanvas::onPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    preparePaint(dc);
    const int h = dc.GetCharHeight();
    const int w = dc.GetCharWidth();
    area.margin = 7 * w;

    const double quarter = (kMaximum - kMinimum) / 4.0;
    const int rows[5] = {260, 200, 140, 80, 20};
    for (int step = 0; step < 5; ++step)
        dc.DrawText(wxString::Format("%f -", kMinimum + step * quarter), 0, int(rows[step] - h / 2.0));
    dc.DrawText("|", int(area.margin - 0.1 * w), kAxisBase - 2 * h);
    dc.DrawText("0", int(area.margin - 0.25 * w), kAxisBase - h);
    for (int grid = 64; grid <= kPoints; grid += 64)
    {
        const wxString number = wxString::Format("%d", grid);
        dc.DrawText("|", int(area.margin + grid - 0.1 * w), kAxisBase - 2 * h);
        dc.DrawText(number, int(area.margin + grid - w * double(number.length()) * 0.5), kAxisBase - h);
    }
    dc.DrawLine(area.margin, 140, area.margin + kPoints, 140);

    int first = 0;
    int last = -1;
    visibleColumns(GetUpdateRegion().GetBox(), first, last);
    drawCurve(dc, first, last, [this](int index) { return int(heights[size_t(index)]); });
}

void BaseGraphCanvas::hover(int x, int y)
{
    const int index = area.indexAt(x);
    if (index >= 0 && y >= area.top && y <= area.bottom())
        showPoint(index, 63);
}

void BaseGraphCanvas::setPointAt(int index, int y)
{
    heights[size_t(index)] = float(y);
    setPointFloat(module.getParameter(index), float(area.valueAt(y, kMinimum, kMaximum)));
}

void BaseGraphCanvas::dragStep(int x, int y)
{
    // A stroke that leaves the plot sets the points up to its edge.
    if (area.indexAt(x) < 0 && lastX >= 0)
        x = area.clampColumn(x);
    const int index = area.indexAt(x);
    if (index < 0)
        return;
    y = area.clampHeight(y);
    showStatus(
        wxString::Format("%s %d : %f", wxString::FromUTF8(label), index, area.valueAt(y, kMinimum, kMaximum)),
        63);
    heights[size_t(index)] = float(y);
    fillSkippedPoints(area, lastX, lastY, x, y,
                      [this](int skipped, int height) { setPointAt(skipped, height); });
    setPointAt(index, y);
    lastX = x;
    lastY = y;
    Refresh();
}

void BaseGraphCanvas::doubleClicked()
{
    GraphGUIParamsDialog dialog(this);
    if (dialog.ShowModal() != wxID_OK)
        return;
    applyRun(dialog.run());
    Refresh();
}

void BaseGraphCanvas::applyRun(const TableRun& run)
{
    const auto set = [this](int index, double value)
    {
        Parameter* point = module.getParameter(index);
        if (!point)
            return;
        module.setParameterDouble(point, value);
        pointChanged(index);
        reporter.reportParameterChange(&module, point);
    };
    set(run.first, run.firstValue);
    set(run.last, run.lastValue);
    for (int index = run.first + 1; index < run.last; ++index)
        set(index, tableRunValue(run, index - run.first, kMinimum, kMaximum));
}

GraphGUIParamsDialog::GraphGUIParamsDialog(wxWindow* parent)
    : ModalDialog(parent, wxID_ANY, text("Graph Settings"), wxDefaultPosition, wxDefaultSize,
                  wxDEFAULT_DIALOG_STYLE)
{
    auto* panel =
        new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    applySkinBackground(panel);
    auto* outer = new wxFlexGridSizer(1, 5, 5);
    outer->AddGrowableRow(0);
    outer->AddGrowableCol(0);
    auto* grid = new wxFlexGridSizer(4, 5, 5);
    const char* labels[4] = {"Start Point ", "Value ", "End Point ", "Value "};
    const char* defaults[4] = {"0", "-1.0", "511", "1.0"};
    for (int field = 0; field < 4; ++field)
    {
        grid->Add(new StaticText(panel, wxID_ANY, text(labels[field])), 1);
        fields[field] = new TextBox(panel, wxID_ANY, defaults[field]);
        grid->Add(fields[field], 0);
    }
    grid->Add(new StaticText(panel, wxID_ANY, text("Function ")), 1);
    wxArrayString shapes;
    for (const char* shape : {"linear", "exponential", "log10"})
        shapes.Add(text(shape));
    function = new Choice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, shapes);
    function->SetSelection(0);
    grid->Add(function, 0);
    outer->Add(grid, 1, wxALL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new ZButton(panel, wxID_OK, text("OK"), false), 1, wxALL, 5);
    buttons->Add(new ZButton(panel, wxID_CANCEL, text("Cancel"), false), 1, wxALL, 5);
    outer->Add(buttons, 1, wxALIGN_CENTER | wxALL, 5);
    panel->SetSizer(outer);
    outer->Fit(panel);
    outer->SetSizeHints(this);
    Bind(wxEVT_MENU, &GraphGUIParamsDialog::onOK, this, wxID_OK);
    Bind(wxEVT_MENU, &GraphGUIParamsDialog::onCancel, this, wxID_CANCEL);
    centreWindow(this);
}

void GraphGUIParamsDialog::onOK(wxCommandEvent&)
{
    const auto field = [this](int index) { return fields[index]->GetValue().utf8_string(); };
    const bool accepted = readTableRun(field(0), field(1), field(2), field(3), function->GetSelection(),
                                       BaseGraphCanvas::kPoints, kMinimum, kMaximum, taken);
    EndModal(accepted ? wxID_OK : wxID_CANCEL);
}

void GraphGUIParamsDialog::onCancel(wxCommandEvent&)
{
    EndModal(wxID_CANCEL);
}

GraphGUI::GraphGUI(Trunel& module, wxWindow* window)
    : wxPanel(window, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      module(module), frame(dynamic_cast<wxFrame*>(window))
{
    PanelIds ids(window);
    interpolationId = ids.next();
    fileId = ids.next();
    selectId = ids.next();
    applySkinBackground(this);

    auto* outer = new wxFlexGridSizer(1, 5, 5);
    outer->AddGrowableRow(1);
    outer->AddGrowableCol(0);
    auto* row = new wxFlexGridSizer(5, 5, 5);
    Parameter* interpolationParameter = module.getParameter(kInterpolation);
    row->Add(new StaticText(this, wxID_ANY, parameterName(interpolationParameter)), 1, wxALIGN_RIGHT | wxLEFT,
             5);
    wxArrayString choices;
    if (interpolationParameter)
        for (const std::string& choice : interpolationParameter->getChoices())
            choices.Add(wxString::FromUTF8(choice));
    interpolation = new Choice(this, interpolationId, wxDefaultPosition, wxDefaultSize, choices);
    const int selected = integerOf(interpolationParameter);
    if (selected >= 0 && unsigned(selected) < interpolation->GetCount())
        interpolation->SetSelection(selected);
    interpolation->setControlListener(this);
    interpolation->Bind(wxEVT_CHOICE, &GraphGUI::onInterpolation, this);
    row->Add(interpolation, 1, wxEXPAND | wxLEFT, 5);

    Parameter* fileParameter = module.getParameter(kAudioFile);
    row->Add(new StaticText(this, wxID_ANY, parameterName(fileParameter)), 1, wxALIGN_RIGHT | wxLEFT, 5);
    if (fileParameter)
        file = static_cast<MediaPoolChoice*>(
            createMediaPoolControl(this, fileId, module, *fileParameter, *this, this));
    if (file)
        row->Add(file, 1, wxEXPAND | wxLEFT, 5);
    else
        row->AddSpacer(0);
    select = new ZButton(this, selectId, text("Select file(s)"), false);
    Bind(wxEVT_MENU, &GraphGUI::onSelectFiles, this, selectId);
    row->Add(select, 0, wxLEFT, 5);
    outer->Add(row, 0, wxLEFT | wxTOP, 5);

    graph = new BaseGraphCanvas(this, module, *this);
    graph->setStatusFrame(frame);
    outer->Add(graph, 1, wxEXPAND | wxALL, 5);
    SetSizer(outer);
    outer->Fit(this);
}

Parameter* GraphGUI::getControlParameter(int controlId)
{
    if (controlId == interpolationId)
        return module.getParameter(kInterpolation);
    if (controlId == fileId)
        return module.getParameter(kAudioFile);
    return nullptr;
}

void GraphGUI::onInterpolation(wxCommandEvent&)
{
    Parameter* parameter = module.getParameter(kInterpolation);
    const int selected = interpolation->GetSelection();
    if (!parameter || selected == wxNOT_FOUND)
        return;
    parameter->setValue(selected);
    reportParameterChange(&module, parameter);
}

void GraphGUI::onSelectFiles(wxCommandEvent&)
{
    chooseMediaFiles(MediaKind::Audio,
                     [this](const std::string& message)
                     {
                         if (frame && frame->GetStatusBar())
                             frame->SetStatusText(wxString::FromUTF8(message), 0);
                     });
}

void GraphGUI::refreshParameters(const std::set<int32_t>& parameterIds)
{
    int lastPoint = -1;
    for (int32_t id : parameterIds)
    {
        if (id >= 0 && id < BaseGraphCanvas::kPoints)
        {
            graph->pointChanged(id);
            lastPoint = id;
        }
        else if (id == kInterpolation)
        {
            const int selected = integerOf(module.getParameter(kInterpolation));
            if (selected >= 0 && unsigned(selected) < interpolation->GetCount())
                interpolation->SetSelection(selected);
        }
        else if (id == kAudioFile && file)
            file->refreshFromParameter();
    }
    if (lastPoint < 0)
        return;
    graph->showPoint(lastPoint, 63);
    graph->Refresh();
}

} // namespace zentor
