/*
 * Edits a table of 512 points on a canvas, with drop-downs for interpolation and audio file above
 * it. A double click runs the modal settings dialog, and applyRun writes the run it read point by
 * point: to the module, then to the canvas, then to the reporter. In the other direction
 * refreshParameters takes changed ids and brings the drop-downs and the canvas into line with the
 * module.
 */
#include "gui/graphs/GraphGUI.h"
#include "gui/panels/ParameterText.h"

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

// Ids 0 to 511 are the curve's points, so these two follow right after them.
constexpr int32_t kInterpolation = 512;
constexpr int32_t kAudioFile = 513;
constexpr double kMinimum = -1.0;
constexpr double kMaximum = 1.0;
constexpr int kAxisBase = 290;

int integerOf(const Parameter* parameter)
{
    int value = 0;
    if (parameter)
        parameter->getValue(value);
    return value;
}

} // namespace

BaseGraphCanvas::BaseGraphCanvas(wxWindow* parent, Trunel& module, ContainedGUI& reporter)
    : HeightCanvas(parent, module, reporter, wxSize(572, 320), 56, kPoints, kTop, kHeight, kMinimum, kMaximum)
{
    Bind(wxEVT_PAINT, &BaseGraphCanvas::onPaint, this);
}

void BaseGraphCanvas::onPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    preparePaint(dc);
    const int h = dc.GetCharHeight();
    const int w = dc.GetCharWidth();
    // Set at each paint because it depends on the character width of the font in dc: a width of 6
    // gives a margin of 42 and puts point 64 at x 106.
    area.margin = 7 * w;

    const double quarter = (kMaximum - kMinimum) / 4.0;
    // Heights for -1 up to 1 in steps of 0.5. They run from kTop + kHeight (260) to kTop (20),
    // with the zero line below at 140, and must change together with those constants.
    const int rows[5] = {260, 200, 140, 80, 20};
    for (int step = 0; step < 5; ++step)
        dc.DrawText(wxString::Format("%f -", kMinimum + step * quarter), 0, int(rows[step] - h / 2.0));
    dc.DrawText("|", int(area.margin - 0.1 * w), kAxisBase - 2 * h);
    dc.DrawText("0", int(area.margin - 0.25 * w), kAxisBase - h);
    for (int grid = 64; grid <= kPoints; grid += 64)
    {
        // The number is centred on its column by taking off half its estimated width: with w at 6,
        // "128" counts as 18 pixels and starts 9 to the left.
        const wxString number = wxString::Format("%d", grid);
        dc.DrawText("|", int(area.margin + grid - 0.1 * w), kAxisBase - 2 * h);
        dc.DrawText(number, int(area.margin + grid - w * double(number.length()) * 0.5), kAxisBase - h);
    }
    dc.DrawLine(area.margin, 140, area.margin + kPoints, 140);
    drawVisibleCurve(dc);
}

void BaseGraphCanvas::doubleClicked()
{
    GraphGUIParamsDialog dialog(this);
    // Cancel and refused input both end here, leaving the curve untouched.
    if (dialog.ShowModal() != wxID_OK)
        return;
    applyRun(dialog.run());
    Refresh();
}

// Writes the two ends first with their exact values, then the points between them. A run from 10
// to 13 sets 10, 13, 11 and 12, the last two with offsets 1 and 2 from the start; neighbouring
// ends leave the loop nothing to do.
void BaseGraphCanvas::applyRun(const TableRun& run)
{
    const auto set = [this](int index, double value)
    {
        Parameter* point = module.getParameter(index);
        // A point the module does not have is skipped without a report.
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
    : GraphSettingsDialog(parent, wxDEFAULT_DIALOG_STYLE)
{
    // Start point, start value, end point, end value: the accessors and accept() rely on this
    // order. The lambda holds the local array by reference, so it must not be called after layOut
    // returns.
    const char* defaults[4] = {"0", "-1.0", "511", "1.0"};
    layOut(
        [this, &defaults](wxPanel* panel, int index)
        {
            fields[index] = new TextBox(panel, wxID_ANY, defaults[index]);
            return fields[index];
        });
}

void GraphGUIParamsDialog::accept()
{
    const auto field = [this](int index) { return fields[index]->GetValue().utf8_string(); };
    const bool accepted =
        readTableRun(field(0), field(1), field(2), field(3), functionChoice()->GetSelection(),
                     BaseGraphCanvas::kPoints, kMinimum, kMaximum, taken);
    EndModal(accepted ? wxID_OK : wxID_CANCEL);
}

// frame is null when the parent is not a wxFrame. The ids are drawn before the controls, which are
// created with them.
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
    // Row 1 is the canvas, which takes the spare height; row 0 with the controls keeps its own.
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
    // An index must name an entry: with 3 choices a stored 3 or -1 is not passed on.
    if (selected >= 0 && unsigned(selected) < interpolation->GetCount())
        interpolation->SetSelection(selected);
    interpolation->setControlListener(this);
    interpolation->Bind(wxEVT_CHOICE, &GraphGUI::onInterpolation, this);
    row->Add(interpolation, 1, wxEXPAND | wxLEFT, 5);

    const MediaFileRow fileRow =
        addMediaFileRow(this, row, fileId, selectId, module, module.getParameter(kAudioFile), *this, this);
    file = fileRow.file;
    select = fileRow.select;
    Bind(wxEVT_MENU, &GraphGUI::onSelectFiles, this, selectId);
    outer->Add(row, 0, wxLEFT | wxTOP, 5);

    graph = new BaseGraphCanvas(this, module, *this);
    graph->setStatusFrame(frame);
    outer->Add(graph, 1, wxEXPAND | wxALL, 5);
    SetSizer(outer);
    outer->Fit(this);
}

// Null for an id that edits no parameter, such as the select button's.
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
    chooseMediaFilesFor(MediaKind::Audio, frame);
}

// Calls no reportParameterChange, as the module already holds the values shown here.
void GraphGUI::refreshParameters(const std::set<int32_t>& parameterIds)
{
    for (int32_t id : parameterIds)
        if (id == kInterpolation)
        {
            const int selected = integerOf(module.getParameter(kInterpolation));
            if (selected >= 0 && unsigned(selected) < interpolation->GetCount())
                interpolation->SetSelection(selected);
        }
        else if (id == kAudioFile && file)
            file->refreshFromParameter();
    graph->pointsChanged(parameterIds);
}

} // namespace zentor
