/*
 * Builds an editor panel around one waveform layer and carries values both ways between its
 * controls and the module parameters. The constructor makes zoom buttons, parameter rows and layer
 * in that order, and binds handlers on windows that are not its children; the destructor takes
 * them off again through weak references. User input runs through onControl or, for the layer's
 * selection, selectionChanged, which set a parameter and report it. Changes from outside come in
 * through refreshParameters, which only updates what is shown. The two module pointers decide
 * which controls exist, so handlers test for a control before using it.
 */
#include "gui/timeline/WaveViewContained.h"

#include "foundation/TextConversions.h"
#include "foundation/Translation.h"
#include "gui/framework/FileSelectorPanel.h"
#include "gui/framework/GUIContainer.h"
#include "gui/panels/PanelIds.h"
#include "gui/widgets/CheckBox.h"
#include "gui/widgets/Choice.h"
#include "gui/widgets/StaticText.h"
#include "gui/widgets/TextBox.h"
#include "gui/widgets/ZButton.h"
#include "gui/widgets/ZToolBar.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterSource.h"

#include <wx/sizer.h>
#include <wx/textentry.h>

namespace zentor
{

namespace
{

// A missing parameter gives an empty label, so that buildRows can lay out a row without testing
// each one.
wxString waveNameOf(const Parameter* parameter)
{
    return parameter ? wxString::FromUTF8(parameter->getName()) : wxString();
}

wxString valueTextOf(const Parameter* parameter)
{
    std::string text;
    if (parameter)
        parameter->getValue(text);
    return wxString::FromUTF8(text);
}

// A missing parameter reads as 0; selectionChanged compares these values with frame numbers, so it
// tests for null itself first.
int intOf(const Parameter* parameter)
{
    int value = 0;
    if (parameter)
        parameter->getValue(value);
    return value;
}

bool boolOf(const Parameter* parameter)
{
    bool value = false;
    if (parameter)
        parameter->getValue(value);
    return value;
}

ZToolBar* makeRow(wxWindow* frame)
{
    return new ZToolBar(frame, wxID_ANY, wxDefaultPosition, wxSize(20, 22), true);
}

void placeRow(GUIContainer* container, ZToolBar* row)
{
    // Made 20 by 22, which would stay its minimum: the row is as large as
    // its controls (a check box and the file selector are higher).
    row->SetMinSize(wxDefaultSize);
    // Drops the cached best size, so that Fit measures the controls added since the row was made.
    // Without a container or its sizer the row is sized but not placed.
    row->InvalidateBestSize();
    row->Fit();
    if (container && container->getSizer())
        container->getSizer()->Add(row, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL, 0);
}

} // namespace

// A frame that is no GUIContainer gives no tool bar and so no zoom buttons, while the zoom keys
// still work, as they are bound to the frame itself.
WaveViewContained::WaveViewContained(wxWindow* frame, WaveViewParent* told, AudioDataProvider* data,
                                     ParameterSource* valueModule, ParameterSource* bufferModule,
                                     AudioContextProvider* context)
    : wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      told(told), valueModule(valueModule), bufferModule(bufferModule), view(*this, LayerHost::Style::Wave)
{
    auto* container = dynamic_cast<GUIContainer*>(frame);
    // One id source for the tool bar buttons and the rows: onZoomButton and onControl tell the
    // controls apart by id alone.
    PanelIds ids(frame);
    toolBar = container ? container->getToolBar() : nullptr;
    if (toolBar)
    {
        plus =
            toolBar->addButton(new ZButton(toolBar, ids.next(), wxString::FromUTF8(translate("+")), false));
        minus =
            toolBar->addButton(new ZButton(toolBar, ids.next(), wxString::FromUTF8(translate("-")), false));
        toolBar->Bind(wxEVT_MENU, &WaveViewContained::onZoomButton, this, plus->GetId());
        toolBar->Bind(wxEVT_MENU, &WaveViewContained::onZoomButton, this, minus->GetId());
        // The weak reference turns null when the tool bar is destroyed, which the destructor
        // relies on; the plain pointer would keep its old value.
        toolBarRef = toolBar;
    }
    if (valueModule || bufferModule)
        buildRows(frame, container, ids);
    if (frame)
    {
        // The zoom keys wherever the keyboard focus is in the window.
        frame->Bind(wxEVT_CHAR_HOOK, &WaveViewContained::onCharHook, this);
        frameRef = frame;
    }
    SetBackgroundColour(*wxWHITE);

    // Selecting is allowed only with a buffer module, whose in and out points take the result.
    auto made = std::make_unique<TLLayerWave>(this, bufferModule != nullptr);
    layer = made.get();
    layer->setLiveSelection(true);
    view.host().addLayer(std::move(made));

    const wxSize size = GetClientSize();
    // An empty or 20 by 20 client area counts as not sized yet and becomes 500 by 250; another
    // size is kept. This comes before the layout, which then works with the final size.
    if (size == wxSize(0, 0) || size == wxSize(20, 20))
        SetSize(500, 250);
    view.layout();
    if (data)
        layer->setAudioDataProvider(data);
    if (context)
        layer->setAudioContextProvider(context);
}

WaveViewContained::~WaveViewContained()
{
    // The buttons and rows belong to the editor window and may outlive
    // this panel: their handlers go with it.
    if (ZToolBar* bar = toolBarRef.get())
    {
        // The buttons are children of the tool bar, so their ids can still be read while the weak
        // reference holds.
        bar->Unbind(wxEVT_MENU, &WaveViewContained::onZoomButton, this, plus->GetId());
        bar->Unbind(wxEVT_MENU, &WaveViewContained::onZoomButton, this, minus->GetId());
    }
    for (auto& row : rowRefs)
        if (ZToolBar* bar = row.get())
            unbindRow(bar);
    if (wxWindow* frame = frameRef.get())
        frame->Unbind(wxEVT_CHAR_HOOK, &WaveViewContained::onCharHook, this);
    if (told)
    {
        WaveViewParent* parent = told;
        // Cleared first, so that a selection change during the call below does not go back to a
        // parent that is letting go of this view.
        told = nullptr;
        parent->waveViewClosing(this);
    }
}

// Command events travel from a control up to its parent windows, so one set of handlers on the row
// serves every control in it.
void WaveViewContained::bindRow(ZToolBar* row)
{
    row->Bind(wxEVT_TEXT_ENTER, &WaveViewContained::onControl, this);
    row->Bind(wxEVT_TEXTBOX_FOCUS_LOST, &WaveViewContained::onControl, this);
    row->Bind(wxEVT_CHOICE, &WaveViewContained::onControl, this);
    row->Bind(wxEVT_MENU, &WaveViewContained::onControl, this);
    row->Bind(wxEVT_CHECKBOX, &WaveViewContained::onControl, this);
}

// Mirrors bindRow line by line: Unbind removes a handler only when event type, method and object
// match. An event type added there has to be added here, or the row would keep calling a destroyed
// panel.
void WaveViewContained::unbindRow(ZToolBar* row)
{
    row->Unbind(wxEVT_TEXT_ENTER, &WaveViewContained::onControl, this);
    row->Unbind(wxEVT_TEXTBOX_FOCUS_LOST, &WaveViewContained::onControl, this);
    row->Unbind(wxEVT_CHOICE, &WaveViewContained::onControl, this);
    row->Unbind(wxEVT_MENU, &WaveViewContained::onControl, this);
    row->Unbind(wxEVT_CHECKBOX, &WaveViewContained::onControl, this);
}

// Fills the first row with the value field, the interpolation list or both, and makes the second
// row only for a buffer module. Labels come from the parameters' own names.
void WaveViewContained::buildRows(wxWindow* frame, GUIContainer* container, PanelIds& ids)
{
    rows[0] = makeRow(frame);
    if (valueModule)
    {
        const Parameter* value = valueModule->getParameter(kValue);
        rows[0]->addControl(new StaticText(rows[0], wxID_ANY, waveNameOf(value)));
        text = new TextBox(rows[0], ids.next(), valueTextOf(value), wxDefaultPosition, wxSize(120, 22),
                           wxTE_PROCESS_ENTER);
        rows[0]->addControl(text);
    }
    if (!bufferModule)
    {
        placeRow(container, rows[0]);
    }
    else
    {
        const Parameter* interpolation = bufferModule->getParameter(kInterpolation);
        rows[0]->addControl(new StaticText(rows[0], wxID_ANY, waveNameOf(interpolation)));
        wxArrayString choices;
        if (interpolation)
            for (const std::string& entry : interpolation->getChoices())
                choices.Add(wxString::FromUTF8(entry));
        choice = new Choice(rows[0], ids.next(), wxDefaultPosition, wxDefaultSize, choices);
        choice->SetSelection(intOf(interpolation));
        rows[0]->addControl(choice);
        placeRow(container, rows[0]);

        rows[1] = makeRow(frame);
        Parameter* path = bufferModule->getParameter(kFile);
        rows[1]->addControl(new StaticText(rows[1], wxID_ANY, waveNameOf(path)));
        // The selector is given the parameter itself; onControl has no case for the file.
        file = new FileSelectorPanel(rows[1], ids.next(), path, false);
        if (path)
            file->setFileName(path->getTextValue());
        rows[1]->addWindow(file);
        const Parameter* save = bufferModule->getParameter(kSave);
        rows[1]->addControl(new StaticText(rows[1], wxID_ANY, waveNameOf(save)));
        send = rows[1]->addButton(
            new ZButton(rows[1], ids.next(), wxString::FromUTF8(translate("Send command")), false));
        send->Enable(save && save->isEnabled());
        for (int which = 0; which < 2; ++which)
        {
            // The flag ids are consecutive: which 0 gives parameter 6 and which 1 gives 7.
            // refreshParameters counts on the same order when it turns an id back into an index.
            const Parameter* flag = bufferModule->getParameter(kFirstFlag + which);
            checks[which] = new CheckBox(rows[1], ids.next(), waveNameOf(flag));
            checks[which]->SetValue(boolOf(flag));
            rows[1]->addControl(checks[which]);
        }
        placeRow(container, rows[1]);
    }
    // Bound last, so that nothing the controls send while they are being filled reaches onControl.
    // Without a buffer module rows[1] is null and is passed over.
    for (int which = 0; which < 2; ++which)
        if (rows[which])
        {
            bindRow(rows[which]);
            rowRefs[which] = rows[which];
        }
}

void WaveViewContained::onZoomButton(wxCommandEvent& event)
{
    // Only the two zoom buttons are bound to this handler, so an id other than minus means plus.
    // The layer gets the same key code as from the keyboard.
    const int key = minus && event.GetId() == minus->GetId() ? '-' : '+';
    if (view.host().keyDown(key))
        Refresh(false);
}

void WaveViewContained::onCharHook(wxKeyEvent& event)
{
    // A text field takes its own '-' and '+'.
    event.Skip();
    if (dynamic_cast<wxTextEntry*>(wxWindow::FindFocus()) || event.HasAnyModifiers())
        return;
    // Keys without a character, such as some on the number pad, have no Unicode value and are
    // known by their key code.
    const int code = event.GetUnicodeKey() != WXK_NONE ? int(event.GetUnicodeKey()) : event.GetKeyCode();
    if (code != '+' && code != '=' && code != '-' && code != WXK_NUMPAD_ADD && code != WXK_NUMPAD_SUBTRACT)
        return;
    // Takes back the Skip above: a zoom key ends here, whether or not the layer had something to
    // change, while the early returns let the other keys travel on.
    event.Skip(false);
    if (view.host().keyDown(code))
        Refresh(false);
}

void WaveViewContained::showValueText()
{
    // ChangeValue, unlike SetValue, sends no text event, so showing a value does not look like
    // typing.
    if (text && valueModule)
        text->ChangeValue(valueTextOf(valueModule->getParameter(kValue)));
}

// Takes the field's text into the value parameter if it is a number within the parameter's limits,
// both included. With limits 0 and 10 and a current value of 4, typing 7 sets and reports 7;
// typing 12 sets nothing.
void WaveViewContained::commitValueText()
{
    Parameter* value = valueModule ? valueModule->getParameter(kValue) : nullptr;
    if (!text || !value)
        return;
    double typed = 0.0;
    const std::string entry = text->GetValue().ToStdString(wxConvUTF8);
    double current = 0.0;
    value->getValue(current);
    // Only a changed value is committed: leaving the field changes nothing.
    if (ZStringToDouble(entry, &typed) && typed >= value->getMin() && typed <= value->getMax() &&
        typed != current)
    {
        value->setValue(typed);
        valueModule->fireParameterUpdate(value, true);
    }
    // Runs in both cases: a refused entry gives way to the current value, and an accepted one is
    // shown as the parameter writes it.
    showValueText();
}

// Finds the parameter behind a control event, sets it and reports it. An event that matches no
// control or parameter is skipped, so that windows further up can still handle it.
void WaveViewContained::onControl(wxCommandEvent& event)
{
    const wxEventType type = event.GetEventType();
    const int id = event.GetId();
    Parameter* changed = nullptr;
    // Leaving a field commits as Enter does, but only for the value field: other text boxes in the
    // rows send the same event.
    if (type == wxEVT_TEXT_ENTER || (type == wxEVT_TEXTBOX_FOCUS_LOST && text && id == text->GetId()))
    {
        commitValueText();
        return;
    }
    if (!bufferModule)
    {
        event.Skip();
        return;
    }
    if (type == wxEVT_CHOICE && choice && id == choice->GetId())
    {
        changed = bufferModule->getParameter(kInterpolation);
        if (changed)
            changed->setValue(int(choice->GetSelection()));
    }
    else if (type == wxEVT_MENU && send && id == send->GetId())
    {
        changed = bufferModule->getParameter(kSave);
        // Each press writes 1 and reports it; the press itself is the message, and nothing here
        // sets the parameter back to 0.
        if (changed)
            changed->setValue(int(1));
    }
    else if (type == wxEVT_CHECKBOX && (checks[0] || checks[1]))
    {
        for (int which = 0; which < 2; ++which)
            if (checks[which] && id == checks[which]->GetId())
            {
                changed = bufferModule->getParameter(kFirstFlag + which);
                if (changed)
                    changed->setValue(bool(checks[which]->GetValue()));
            }
    }
    if (!changed)
    {
        event.Skip();
        return;
    }
    reportParameterChange(bufferModule, changed);
}

// A parent, if present, is told instead of the parameters being set. Otherwise the new frames go
// into the in and out points.
void WaveViewContained::selectionChanged(int32_t start, int32_t end)
{
    if (told)
    {
        told->waveViewSelectionChanged(this, start, end);
        return;
    }
    if (!bufferModule)
        return;
    Parameter* in = bufferModule->getParameter(kInPoint);
    Parameter* out = bufferModule->getParameter(kOutPoint);
    if (!in || !out)
        return;
    const bool inDiffers = intOf(in) != start;
    const bool outDiffers = intOf(out) != end;
    // True when exactly one end moved, and then only that one is reported. From 100..200 to
    // 100..300 only the out point is sent; to 50..300 both are, the in point first. An unchanged
    // selection also sends both.
    if (inDiffers != outDiffers)
    {
        Parameter* changed = inDiffers ? in : out;
        changed->setValue(int(inDiffers ? start : end));
        reportParameterChange(bufferModule, changed);
        return;
    }
    in->setValue(int(start));
    reportParameterChange(bufferModule, in);
    out->setValue(int(end));
    reportParameterChange(bufferModule, out);
}

void WaveViewContained::refreshParameters(const std::set<int32_t>& parameterIds)
{
    // Setting the list, check boxes or text here raises no command event, so an update from
    // outside does not return through onControl as a user's change.
    for (int32_t id : parameterIds)
    {
        if (!bufferModule)
        {
            if (id == kValue)
                showValueText();
            continue;
        }
        switch (id)
        {
        case kValue:
            if (text)
                text->ChangeValue(valueTextOf(bufferModule->getParameter(kValue)));
            break;
        case kInterpolation:
            if (choice)
                choice->SetSelection(intOf(bufferModule->getParameter(kInterpolation)));
            break;
        case kInPoint:
        case kOutPoint:
            // Both ends are read again whichever one changed, as the layer takes them as a pair.
            // With ids 2 and 3 in one set this runs twice with the same values.
            layer->setSelection(intOf(bufferModule->getParameter(kInPoint)),
                                intOf(bufferModule->getParameter(kOutPoint)));
            Refresh(false);
            break;
        case kFile:
            if (file)
            {
                const Parameter* path = bufferModule->getParameter(kFile);
                file->setFileName(path ? path->getTextValue() : std::string());
            }
            break;
        case kSave:
            if (send)
            {
                const Parameter* save = bufferModule->getParameter(kSave);
                send->Enable(save && save->isEnabled());
            }
            break;
        case kFirstFlag:
        case kSecondFlag:
            // Id 6 gives index 0 and id 7 index 1; the box is null when no rows for a buffer
            // module were built.
            if (CheckBox* box = checks[id - kFirstFlag])
                box->SetValue(boolOf(bufferModule->getParameter(id)));
            break;
        default:
            break;
        }
    }
}

} // namespace zentor
