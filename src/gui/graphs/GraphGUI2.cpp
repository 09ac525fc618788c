/*
 * Edits a curve with a caller-chosen number of points together with its audio file, length and
 * fade. The canvas draws from values, its own normalised copy of the points; a stroke writes both
 * the copy and the parameter, while changes made elsewhere arrive by id through refreshParameters,
 * which has the canvas reread them. Length is shown by a slider and a text field, and the handler
 * of each updates the other from the parameter.
 */
#include "gui/graphs/GraphGUI2.h"
#include "gui/panels/ParameterText.h"

#include "gui/framework/MediaFileChooser.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/panels/MediaPoolChoice.h"
#include "gui/panels/OwnPanelText.h"
#include "gui/panels/PanelIds.h"
#include "gui/widgets/CheckBox.h"
#include "gui/widgets/Slider.h"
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

// Point ids run from 0 to points - 1; these lie far above, so refreshParameters can tell a point
// by id < points.
constexpr int32_t kGraph2AudioFile = 1560000;
constexpr int32_t kLength = 1560002;
constexpr int32_t kFade = 1560003;

// Maps 0..1 to the slider's 0..255, truncating: 0.5 gives 127. A missing parameter gives 0.
int sliderPosition(const Parameter* parameter)
{
    return parameter ? int(255.0 * parameter->toNormalized()) : 0;
}

} // namespace

BaseGraphCanvas2::BaseGraphCanvas2(wxWindow* parent, Trunel& module, ContainedGUI& reporter, int points)
    : PointCanvas(parent, module, reporter, wxSize(580, 400), (points + 50) / 10), values(size_t(points), 0.0)
{
    area.margin = kMargin;
    // pointChanged checks its index against area.points, so this must be set before the loop that
    // fills values.
    area.points = points;
    area.top = 0;
    area.height = 400;
    for (int index = 0; index < points; ++index)
        pointChanged(index);
    Bind(wxEVT_PAINT, &BaseGraphCanvas2::onPaint, this);
}

void BaseGraphCanvas2::pointChanged(int index)
{
    if (index < 0 || index >= area.points)
        return;
    // A missing parameter leaves the copy as it was, 0.0 at first.
    if (const Parameter* point = module.getParameter(index))
        values[size_t(index)] = point->toNormalized();
}

// Pixel rows grow downward, so the value is taken off the height: at height 400, 0.25 lies on row
// 300 and 1.0 on row 0. The index is not checked here.
int BaseGraphCanvas2::heightAt(int index) const
{
    const int h = area.height;
    return h - int(h * values[size_t(index)]);
}

void BaseGraphCanvas2::onPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    draw(dc, GetUpdateRegion().GetBox());
}

void BaseGraphCanvas2::draw(wxDC& dc, const wxRect& update)
{
    preparePaint(dc);
    // Follows the window's size. heightAt and setPointAt both use this height, so the curve and
    // the mouse agree again from the first paint after a resize.
    area.height = GetClientSize().GetHeight();
    const int h = area.height;
    const int th = dc.GetCharHeight();
    dc.DrawText("-1.0 _", 0, h - th);
    dc.DrawText("-0.5 -", 0, int(0.75 * h - th / 2.0));
    dc.DrawText("0.0 -", 0, int(0.5 * h - th / 2.0));
    dc.DrawText("0.5 -", 0, int(0.25 * h - th / 2.0));
    dc.DrawText("1.0", 0, 0);
    int first = 0;
    int last = -1;
    visibleColumns(update, first, last);
    drawCurve(dc, first, last, [this](int index) { return heightAt(index); });
}

void BaseGraphCanvas2::hover(int x, int)
{
    const int index = area.indexAt(x);
    if (index >= 0)
        showPoint(index, 31);
}

void BaseGraphCanvas2::setPointAt(int index, int y)
{
    // The reverse of heightAt: row 100 of 400 gives 0.75. The caller clamps y first, as a row
    // outside the plot would give a value outside 0..1.
    const double normalized = double(area.height - y) / area.height;
    values[size_t(index)] = normalized;
    Parameter* point = module.getParameter(index);
    double value = 0.0;
    if (point && point->fromNormalized(normalized, value))
        setPointDouble(point, value);
}

void BaseGraphCanvas2::dragStep(int x, int y)
{
    // A stroke that leaves the plot sets the points up to its edge.
    if (area.indexAt(x) < 0 && lastX >= 0)
        x = area.clampColumn(x);
    // Still negative when lastX is below 0, that is, without an earlier position: a stroke that
    // starts outside the plot sets nothing until it enters.
    const int index = area.indexAt(x);
    if (index < 0)
        return;
    const int clamped = area.clampHeight(y);
    showStatus(wxString::Format("%s %d : %f", wxString::FromUTF8(label), index,
                                double(area.height - clamped) / area.height),
               31);
    setPointAt(index, clamped);
    // The last position keeps the pointer's own height.
    fillSkippedPoints(area, lastX, lastY, x, y,
                      [this](int skipped, int height) { setPointAt(skipped, height); });
    // Updated after the fill, which needs the previous position as its start.
    lastX = x;
    lastY = y;
    Refresh();
}

GraphGUI2::GraphGUI2(Trunel& module, wxWindow* window, int points)
    : wxPanel(window, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      module(module), frame(dynamic_cast<wxFrame*>(window)), points(points)
{
    PanelIds ids(window);
    fileId = ids.next();
    selectId = ids.next();
    sliderId = ids.next();
    fieldId = ids.next();
    fadeId = ids.next();
    applySkinBackground(this);

    auto* outer = new wxFlexGridSizer(1, 5, 5);
    outer->AddGrowableRow(1);
    outer->AddGrowableCol(0);
    auto* grid = new wxFlexGridSizer(6, 5, 5);
    file = addMediaFileRow(this, grid, fileId, selectId, module, module.getParameter(kGraph2AudioFile), *this,
                           this)
               .file;
    Bind(wxEVT_MENU, &GraphGUI2::onSelectFiles, this, selectId);

    Parameter* length = module.getParameter(kLength);
    grid->Add(new StaticText(this, wxID_ANY, parameterName(length)), 1, wxALIGN_RIGHT | wxLEFT, 5);
    // The slider runs over 0..255 whatever the parameter's own range; onSlider divides by 255 to
    // get a normalised value.
    slider = new Slider(this, sliderId, sliderPosition(length), 0, 255);
    slider->setControlListener(this);
    slider->Bind(wxEVT_SLIDER, &GraphGUI2::onSlider, this);
    grid->Add(slider, 1, wxEXPAND);
    field = new TextBox(this, fieldId, parameterValueText(length), wxDefaultPosition, wxDefaultSize,
                        wxTE_PROCESS_ENTER);
    // Enter and loss of focus share one handler, so a valid entry confirmed with Enter is stored
    // and reported again when the field loses the focus.
    field->Bind(wxEVT_TEXT_ENTER, &GraphGUI2::onLengthText, this);
    field->Bind(wxEVT_TEXTBOX_FOCUS_LOST, &GraphGUI2::onLengthText, this);
    grid->Add(field, 1, wxEXPAND);

    Parameter* fadeParameter = module.getParameter(kFade);
    grid->Add(new StaticText(this, wxID_ANY, parameterName(fadeParameter)), 1, wxALIGN_RIGHT | wxLEFT, 5);
    fade = new CheckBox(this, fadeId, wxEmptyString);
    bool fadeOn = false;
    if (fadeParameter)
        fadeParameter->getValue(fadeOn);
    fade->SetValue(fadeOn);
    fade->setControlListener(this);
    fade->Bind(wxEVT_CHECKBOX, &GraphGUI2::onFade, this);
    grid->Add(fade, 1, wxALIGN_CENTER);
    outer->Add(grid, 0, wxLEFT | wxTOP, 5);

    graph = new BaseGraphCanvas2(this, module, *this, points);
    graph->setStatusFrame(frame);
    outer->Add(graph, 1, wxEXPAND | wxALL, 5);
    SetSizer(outer);
    outer->Fit(this);
    // Files dropped on the controls or on the graph.
    SetDropTarget(new MediaPoolDropTarget(this, DropOrder::AsDropped));
    // A wxWindow owns its drop target and deletes it, so the panel and the graph each need an
    // object of their own.
    graph->SetDropTarget(new MediaPoolDropTarget(this, DropOrder::AsDropped));
}

// The child windows are destroyed later, by the base class destructor, so field is still valid in
// this body. By the time they go, the GraphGUI2 part of the object has ended and its handlers must
// not run.
GraphGUI2::~GraphGUI2()
{
    // A field that loses the focus while the window tree goes must not
    // reach this panel any more.
    field->Unbind(wxEVT_TEXT_ENTER, &GraphGUI2::onLengthText, this);
    field->Unbind(wxEVT_TEXTBOX_FOCUS_LOST, &GraphGUI2::onLengthText, this);
}

// The slider and the field answer with the same parameter; the select button's id gives null.
Parameter* GraphGUI2::getControlParameter(int controlId)
{
    if (controlId == fileId)
        return module.getParameter(kGraph2AudioFile);
    if (controlId == sliderId || controlId == fieldId)
        return module.getParameter(kLength);
    if (controlId == fadeId)
        return module.getParameter(kFade);
    return nullptr;
}

void GraphGUI2::onSelectFiles(wxCommandEvent&)
{
    chooseMediaFilesFor(MediaKind::Audio, frame);
}

void GraphGUI2::onSlider(wxCommandEvent&)
{
    Parameter* length = module.getParameter(kLength);
    if (!length)
        return;
    // Position 51 is passed as 0.2.
    setParameterFromControl(&module, length, slider->GetValue() / 255.0, frame);
    // Read back from the parameter, so the field shows the stored value rather than the one the
    // slider asked for.
    field->ChangeValue(parameterValueText(length));
}

void GraphGUI2::onLengthText(wxCommandEvent& event)
{
    // Comes first so that each return path below lets the event go on to the control's own
    // handling, which a native text field needs when it loses the focus.
    event.Skip();
    Parameter* length = module.getParameter(kLength);
    if (!length)
        return;
    int32_t entered = 0;
    if (!readIntegerBound(field->GetValue().utf8_string(), length->getUserMin(), length->getUserMax(),
                          entered))
    {
        // Refused text is replaced by the stored value; the parameter and the slider stay as they
        // were.
        field->ChangeValue(parameterValueText(length));
        return;
    }
    length->setValue(int(entered));
    // The position is computed from the parameter, so the new value must be stored before this.
    slider->SetValue(sliderPosition(length));
    reportParameterChange(&module, length);
}

void GraphGUI2::onFade(wxCommandEvent&)
{
    if (Parameter* parameter = module.getParameter(kFade))
    {
        parameter->setValue(fade->GetValue());
        reportParameterChange(&module, parameter);
    }
}

// Brings both controls to the module's value without a report, unlike the two handlers above.
void GraphGUI2::showLength()
{
    const Parameter* length = module.getParameter(kLength);
    slider->SetValue(sliderPosition(length));
    field->ChangeValue(parameterValueText(length));
}

void GraphGUI2::refreshParameters(const std::set<int32_t>& parameterIds)
{
    // A std::set iterates in ascending order, so this ends as the highest changed point: ids 3, 7
    // and 1560002 leave 7 here and update the length on the way.
    int lastPoint = -1;
    for (int32_t id : parameterIds)
    {
        if (id >= 0 && id < points)
        {
            graph->pointChanged(id);
            lastPoint = id;
        }
        else if (id == kGraph2AudioFile && file)
            file->refreshFromParameter();
        else if (id == kLength)
            showLength();
        else if (id == kFade)
        {
            // Stays false, and so clears the box, when the module has no fade parameter.
            bool on = false;
            if (const Parameter* parameter = module.getParameter(kFade))
                parameter->getValue(on);
            fade->SetValue(on);
        }
    }
    // Without a changed point the curve needs no redraw; otherwise the one Refresh below serves
    // the whole set.
    if (lastPoint < 0)
        return;
    graph->showPoint(lastPoint, 31);
    graph->Refresh();
}

} // namespace zentor
