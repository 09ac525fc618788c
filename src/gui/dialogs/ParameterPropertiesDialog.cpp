/*
 * Edits one parameter of a module at a time: the selected list row leads through rows to a
 * parameter id, and that parameter's user range, mutation factor and lock are copied into the
 * fields. Typed text has no effect until a button runs apply() or reset(), which write to the
 * parameter, read back the bounds it kept, bring its value into range through settle() and refresh
 * the fields. The members hold ids and not model pointers, so each action looks the module and
 * parameter up again. List index, rows and selected must stay in step. Gain parameters are edited
 * in decibels but stored in their own units.
 */
#include "gui/dialogs/ParameterPropertiesDialog.h"

#include "foundation/TextConversions.h"
#include "foundation/Translation.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/widgets/CheckBox.h"
#include "gui/widgets/StaticText.h"
#include "gui/widgets/TextBox.h"
#include "gui/widgets/ZButton.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zentor
{

namespace
{

constexpr int32_t kMediaPoolShortcut = 8;
// Shown for a gain of zero or less, which has no logarithm. Read back by apply() it gives
// 10^(-4999.95), which underflows to 0, so silence comes back as silence.
constexpr double kSilence = -99999.0;
constexpr double kDefaultMutation = 0.1;

wxString tr(const std::string& text)
{
    return wxString::FromUTF8(translate(text));
}

wxString number(double value)
{
    return wxString::FromUTF8(doubleToString(value, false));
}

// Decides the unit in both directions, in shown() on the way to the fields and in apply() on the
// way back, so the two cannot disagree.
bool inDecibels(const Parameter& parameter)
{
    return parameter.getDisplayCurve() == DisplayCurve::Gain;
}

// 0.5 gives about -6.02 and 2.0 about 6.02. The inverse is the 10^(x / 20) in apply().
double toDecibels(double value)
{
    return value > 0.0 ? 20.0 * std::log10(value) : kSilence;
}

// A bound as its field shows it.
double shown(const Parameter& parameter, double value)
{
    return inDecibels(parameter) ? toDecibels(value) : value;
}

bool listed(const Parameter& parameter)
{
    return parameter.getId() >= 0 && parameter.getKind() != ParameterKind::Text &&
           parameter.getGuiType() != kMediaPoolShortcut && !parameter.getName().empty();
}

// The field's number, else the fallback.
double read(const TextBox& field, double fallback)
{
    // The fallback must be in the field's own unit, decibels for a Gain parameter, because apply()
    // converts the result whichever way it came. Text that is no number then stands for the
    // setting already in force.
    double value = 0.0;
    return ZStringToDouble(field.GetValue().utf8_string(), &value) ? value : fallback;
}

} // namespace

ParameterPropertiesDialog::ParameterPropertiesDialog(wxWindow* parent, Trunel& owner)
    : ModalDialog(parent, wxID_ANY, tr("Parameters properties")), moduleId(owner.getUID())
{
    auto* panel = new wxPanel(this);
    applySkinBackground(panel);
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* top = new wxBoxSizer(wxHORIZONTAL);

    list = new wxListCtrl(panel, listId, wxDefaultPosition, wxSize(205, 320),
                          wxLC_REPORT | wxLC_SINGLE_SEL | wxSUNKEN_BORDER);
    list->InsertColumn(0, tr("Name"), wxLIST_FORMAT_LEFT, 200);
    top->Add(list, 0, wxALL, 5);

    auto* box = new wxStaticBoxSizer(wxVERTICAL, panel, tr("Properties"));
    auto* grid = new wxFlexGridSizer(5, 3, 5, 5);
    auto label = [&](const std::string& text) { grid->Add(new StaticText(panel, wxID_ANY, tr(text))); };
    label("Min Value");
    minimum = new TextBox(panel, minimumId, "0");
    grid->Add(minimum);
    lowerLimit = new StaticText(panel, wxID_ANY, " ");
    grid->Add(lowerLimit);
    label("Max Value");
    maximum = new TextBox(panel, maximumId, "0");
    grid->Add(maximum);
    upperLimit = new StaticText(panel, wxID_ANY, " ");
    grid->Add(upperLimit);
    label("Mutation Factor");
    mutation = new TextBox(panel, mutationId, "0");
    grid->Add(mutation);
    grid->Add(new StaticText(panel, wxID_ANY, "%"));
    label("Locked");
    locked = new CheckBox(panel, lockedId, wxString());
    grid->Add(locked);
    grid->AddSpacer(0);
    label("Increment");
    increment = new StaticText(panel, wxID_ANY, " ");
    grid->Add(increment);
    grid->AddSpacer(0);
    box->Add(grid, 0, wxALL, 5);

    auto* buttons = new wxFlexGridSizer(2, 2, 3, 3);
    applyButton = new ZButton(panel, applyId, tr("Apply"), false);
    resetButton = new ZButton(panel, resetId, tr("Reset"), false);
    applyAllButton = new ZButton(panel, applyAllId, tr("Apply to All Presets"), false);
    resetAllButton = new ZButton(panel, resetAllId, tr("Reset All Presets"), false);
    for (wxWindow* button : {applyButton, resetButton, applyAllButton, resetAllButton})
        buttons->Add(button, 0, wxEXPAND);
    box->Add(buttons, 0, wxALL, 5);
    top->Add(box, 0, wxALL, 5);
    column->Add(top);

    auto* closing = new wxBoxSizer(wxHORIZONTAL);
    closing->Add(new ZButton(panel, wxID_OK, tr("OK"), false), 0, wxALL, 5);
    closing->Add(new ZButton(panel, wxID_CANCEL, tr("Cancel"), false), 0, wxALL, 5);
    column->Add(closing, 0, wxALIGN_CENTER);
    panel->SetSizer(column);

    // The commands, Cancel included, are taken as menu events. Cancel is bound as a button event
    // too, which is how wxWidgets reports a dialog's close box.
    Bind(wxEVT_MENU, &ParameterPropertiesDialog::onButton, this);
    Bind(wxEVT_BUTTON, &ParameterPropertiesDialog::onButton, this, wxID_CANCEL);
    list->Bind(wxEVT_LIST_ITEM_SELECTED, &ParameterPropertiesDialog::onSelected, this);
    list->Bind(wxEVT_LIST_ITEM_DESELECTED, &ParameterPropertiesDialog::onDeselected, this);

    ParameterList parameters;
    owner.collectParameters(parameters);
    // A skipped parameter gets neither a list row nor an entry in rows, so list index i and
    // rows[i] mean the same parameter. With ids 4, 7 and 9, where 7 is not listed, row 1 is id 9.
    for (Parameter* parameter : parameters)
    {
        if (!listed(*parameter))
            continue;
        const long row = list->InsertItem(list->GetItemCount(), wxString::FromUTF8(parameter->getName()));
        list->SetItemData(row, long(rows.size()));
        rows.push_back(parameter->getId());
    }
    // Nothing is selected yet. This must follow the creation of the controls, because it
    // dereferences them.
    enableControls(false);

    auto* whole = new wxBoxSizer(wxVERTICAL);
    whole->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(whole);
    centreWindow(this);
}

Trunel* ParameterPropertiesDialog::module() const
{
    return Trunel::findTrunelById(moduleId);
}

// A non-null result also shows that module() finds the module, which apply() and reset() rely on
// when they dereference it without a check of their own.
Parameter* ParameterPropertiesDialog::selectedParameter() const
{
    Trunel* owner = module();
    if (!owner || selected < 0 || size_t(selected) >= rows.size())
        return nullptr;
    return owner->getParameter(rows[size_t(selected)]);
}

void ParameterPropertiesDialog::enableControls(bool enable)
{
    // The element type is spelled out because the pointers are of different classes, from which
    // the compiler could not deduce a common one.
    for (wxWindow* control : std::initializer_list<wxWindow*>{minimum, maximum, lowerLimit, upperLimit,
                                                              mutation, locked, applyButton, resetButton})
        control->Enable(enable);
    // The preset buttons need more than a selection: they stay disabled when the module is gone or
    // has no presets.
    Trunel* owner = module();
    const bool presets = enable && owner && !owner->getPresets().empty();
    applyAllButton->Enable(presets);
    resetAllButton->Enable(presets);
}

void ParameterPropertiesDialog::showBounds(const Parameter& parameter)
{
    minimum->ChangeValue(number(shown(parameter, parameter.getUserMin())));
    maximum->ChangeValue(number(shown(parameter, parameter.getUserMax())));
}

void ParameterPropertiesDialog::show(int row)
{
    // Set first, because selectedParameter() reads it. When the module or the parameter is gone,
    // clear() puts it back to -1, so a dead row does not stay selected.
    selected = row;
    Parameter* parameter = selectedParameter();
    if (!parameter)
    {
        clear();
        return;
    }
    enableControls(true);
    showBounds(*parameter);
    lowerLimit->SetLabel(number(shown(*parameter, parameter->getMin())));
    upperLimit->SetLabel(number(shown(*parameter, parameter->getMax())));
    // The factor is held as a fraction and edited as a percentage: 0.1 shows as 10.
    mutation->ChangeValue(number(parameter->getMutationFactor() * 100.0));
    locked->SetValue(parameter->isLockedForRandom());
    increment->SetLabel(number(parameter->getStep()));
}

void ParameterPropertiesDialog::clear()
{
    for (TextBox* field : {minimum, maximum, mutation})
        field->ChangeValue("0");
    for (StaticText* text : {lowerLimit, upperLimit, increment})
        text->SetLabel(" ");
    locked->SetValue(false);
    selected = -1;
    enableControls(false);
}

// Runs after the user range has been changed, since it measures the value against the new bounds.
// The update fires even when the value was already inside and stays the same.
void ParameterPropertiesDialog::settle(Trunel& owner, Parameter& parameter)
{
    double value = 0.0;
    parameter.getValue(value);
    if (value < parameter.getUserMin() || value > parameter.getUserMax())
        parameter.fromNormalized(parameter.toNormalized(), value);
    // A whole-number parameter (a choice's index among them) stays whole,
    // within the range.
    const double lowest = std::ceil(parameter.getUserMin());
    const double highest = std::floor(parameter.getUserMax());
    // With a user range of 2.5 to 7.8 the whole numbers allowed are 3 to 7, so a value of 7.8
    // rounds to 8 and is clamped to 7. A range of 3.2 to 3.8 holds no whole number (4 > 3): the
    // value stays as it is, and std::clamp is not called with reversed bounds, which would be
    // undefined.
    if (parameter.getKind() == ParameterKind::Int && lowest <= highest)
        value = std::clamp(std::round(value), lowest, highest);
    owner.setParameterDouble(&parameter, value);
    owner.fireParameterUpdate(&parameter, true);
}

// Does nothing without a selected parameter; OK relies on this to close the dialog when no row is
// selected.
void ParameterPropertiesDialog::apply(bool allPresets)
{
    Parameter* parameter = selectedParameter();
    if (!parameter)
        return;
    Trunel& owner = *module();
    const bool decibels = inDecibels(*parameter);
    double low = read(*minimum, shown(*parameter, parameter->getUserMin()));
    double high = read(*maximum, shown(*parameter, parameter->getUserMax()));
    double percent = read(*mutation, parameter->getMutationFactor() * 100.0);
    // Keeps the stored factor within 0 to 1: 250 is cut to 100 and stored as 1.0, and -5 becomes
    // 0. A NaN fails the comparison and also ends as 0.
    percent = percent > 0.0 ? std::min(percent, 100.0) : 0.0;
    parameter->setMutationFactor(percent * 0.01);
    // Exchanging the bounds before the conversion is enough, because the step from decibels to
    // gain keeps their order.
    if (low > high)
        std::swap(low, high);

    double lo = 0.0;
    double hi = 0.0;
    if (decibels)
    {
        // An entry above 10 dB is ignored and the present bound stays. Otherwise -6 becomes about
        // 0.501 and 0 becomes 1.
        lo = low > 10.0 ? parameter->getUserMin() : std::pow(10.0, low / 20.0);
        hi = high > 10.0 ? parameter->getUserMax() : std::pow(10.0, high / 20.0);
        // The negated test also catches a NaN, which would pass a plain "less than" unnoticed.
        if (!(lo >= parameter->getMin()))
            lo = parameter->getMin();
        if (hi > parameter->getMax())
            hi = parameter->getMax();
    }
    else
    {
        lo = std::max(low, parameter->getMin());
        hi = std::min(high, parameter->getMax());
    }
    parameter->setUserMin(lo);
    parameter->setUserMax(hi);
    // A bound the parameter refused is not what it holds: show and store
    // what it has.
    lo = parameter->getUserMin();
    hi = parameter->getUserMax();
    settle(owner, *parameter);
    showBounds(*parameter);
    mutation->ChangeValue(number(percent));
    parameter->setLockedForRandom(locked->GetValue());
    // The presets get the bounds the parameter accepted, in its own units and not in decibels, and
    // the factor as a fraction.
    if (allPresets)
        owner.setPresetEntrySettings(parameter->getId(), lo, hi, percent * 0.01, locked->GetValue());
}

// Writes at once, like apply(), and ignores what is typed in the fields. The bounds are read back
// after setting them, so the fields and the presets show what the parameter really holds.
void ParameterPropertiesDialog::reset(bool allPresets)
{
    Parameter* parameter = selectedParameter();
    if (!parameter)
        return;
    Trunel& owner = *module();
    parameter->setUserMin(parameter->getMin());
    parameter->setUserMax(parameter->getMax());
    const double lo = parameter->getUserMin();
    const double hi = parameter->getUserMax();
    settle(owner, *parameter);
    showBounds(*parameter);
    parameter->setMutationFactor(kDefaultMutation);
    // This is kDefaultMutation as a percentage (0.1 * 100); the two must change together.
    mutation->ChangeValue("10.0");
    parameter->setLockedForRandom(false);
    locked->SetValue(false);
    if (allPresets)
        owner.setPresetEntrySettings(parameter->getId(), lo, hi, kDefaultMutation, false);
}

void ParameterPropertiesDialog::finish(int code)
{
    // EndModal() may be called only while the modal loop runs. A dialog shown without one is
    // hidden instead, and the code set here remains as its return code.
    SetReturnCode(code);
    if (IsModal())
        EndModal(code);
    else
        Hide();
}

void ParameterPropertiesDialog::onButton(wxCommandEvent& event)
{
    const int id = event.GetId();
    // Cancel needs no module, so it goes on to the switch even when the module is gone.
    if (id != wxID_CANCEL && !module())
    {
        finish(wxID_CANCEL);
        return;
    }
    switch (id)
    {
    case applyId:
    case applyAllId:
        apply(id == applyAllId);
        break;
    case resetId:
    case resetAllId:
        reset(id == resetAllId);
        break;
    case wxID_OK:
        // Only the selected row is applied. Text typed for another row and not applied was already
        // lost when show() refilled the fields.
        apply(false);
        finish(wxID_OK);
        break;
    case wxID_CANCEL:
        finish(wxID_CANCEL);
        break;
    default:
        event.Skip();
        break;
    }
}

void ParameterPropertiesDialog::onSelected(wxListEvent& event)
{
    show(int(event.GetIndex()));
}

void ParameterPropertiesDialog::onDeselected(wxListEvent&)
{
    clear();
}

} // namespace zentor
