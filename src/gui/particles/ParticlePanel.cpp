/*
 * Builds one row of label and slider or check box for each module parameter that asks for one, and
 * carries values both ways between those controls and the module. Two maps made in the constructor
 * tie control ids to parameter ids: onControl looks up the parameter behind an event, and
 * refreshParameters looks up the control behind a changed parameter. The panel also owns the
 * timing of the particle view: each idle call steps it while it is on screen and silences its
 * simulation while it is not. Nothing here keeps a parameter's value, which is read from the
 * module each time.
 */
#include "gui/particles/ParticlePanel.h"

#include "gui/framework/GUIContainer.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/particles/ParticleView.h"
#include "gui/widgets/CheckBox.h"
#include "gui/widgets/Slider.h"
#include "gui/widgets/StaticText.h"
#include "model/editors/ParticleHitTarget.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterSource.h"

#include <wx/frame.h>
#include <wx/sizer.h>

#include <cmath>

namespace zentor
{

namespace
{
constexpr int kSlider = 1;
constexpr int kCheckBox = 2;

// Maps the normalised value to the slider's 0 to 255 and cuts the fraction: 0.5 gives 127.5 and so
// 127. onControl divides by 255 on the way back, so 127 returns as about 0.498. A missing
// parameter shows as 0.
int sliderPosition(const Parameter* parameter)
{
    return parameter ? int(std::trunc(255.0 * parameter->toNormalized())) : 0;
}

// The value starts as false, so a missing parameter reads as an unset box.
bool flagOf(const Parameter* parameter)
{
    bool value = false;
    if (parameter)
        parameter->getValue(value);
    return value;
}
} // namespace

MIDIParticleArpegiatorGUI::MIDIParticleArpegiatorGUI(Trunel& module, ParticleHitTarget& target,
                                                     wxWindow* window)
    : wxPanel(window, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      module(module), window(window)
{
    applySkinBackground(this);
    auto* container = dynamic_cast<GUIContainer*>(window);
    // Without a GUIContainer above the panel, ids are counted up from here, one for each non-null
    // parameter and the last for the view.
    int nextLocal = 221;
    auto* main = new wxFlexGridSizer(2, 0, 0);
    main->AddGrowableCol(1);
    main->AddGrowableRow(0);
    auto* controls = new wxFlexGridSizer(2, 5, 5);
    controls->Add(0, 5);
    controls->Add(0, 5);
    ParameterList parameters;
    module.collectParameters(parameters);
    for (Parameter* parameter : parameters)
    {
        if (!parameter)
            continue;
        const int id = container ? container->allocateControlIds(0) : nextLocal++;
        const int kind = parameter->getGuiType();
        // The id inside a Control is that of the other side: the parameter's id in controlsById,
        // the control's id in controlsByParameter.
        controlsById[id] = {parameter->getId(), kind};
        controlsByParameter[parameter->getId()] = {id, kind};
        // A parameter of another kind stays in both maps although no widget is made for it, so a
        // map entry alone does not prove that a control exists; controlOf checks the kind for that
        // reason.
        if (kind != kSlider && kind != kCheckBox)
            continue;
        controls->Add(new StaticText(this, wxID_ANY, wxString::FromUTF8(parameter->getName())), 1,
                      wxALIGN_RIGHT | wxLEFT, 5);
        if (kind == kSlider)
        {
            auto* slider = new Slider(this, id, sliderPosition(parameter), 0, 255);
            slider->setControlListener(this);
            slider->Bind(wxEVT_SLIDER, &MIDIParticleArpegiatorGUI::onControl, this);
            controls->Add(slider, 1, wxEXPAND | wxRIGHT, 5);
        }
        else
        {
            auto* box = new CheckBox(this, id, wxString());
            box->SetValue(flagOf(parameter));
            box->setControlListener(this);
            box->Bind(wxEVT_CHECKBOX, &MIDIParticleArpegiatorGUI::onControl, this);
            controls->Add(box, 1, wxALIGN_CENTER | wxRIGHT, 5);
        }
    }
    // The view's id comes from the editor window too, out of the toolkit's automatic range.
    const int viewId = container ? container->allocateControlIds(0) : nextLocal++;
    canvas =
        new MIDIParticleArpegiatorGLCanvas(module, target, this, viewId, wxDefaultPosition, wxSize(300, 300));
    canvas->SetMinSize(wxSize(300, 300));
    canvas->Show();
    main->Add(controls, 1, wxEXPAND);
    main->Add(canvas, 0, wxSHAPED | wxEXPAND);
    SetSizer(main);
    main->SetSizeHints(this);
}

MIDIParticleArpegiatorGUI::~MIDIParticleArpegiatorGUI()
{
    controlsById.clear();
    controlsByParameter.clear();
}

// The kind is checked before the window search, as an id kept for a parameter without a widget
// must not be looked up.
wxWindow* MIDIParticleArpegiatorGUI::controlOf(int32_t parameterId) const
{
    const auto found = controlsByParameter.find(parameterId);
    if (found == controlsByParameter.end() ||
        (found->second.kind != kSlider && found->second.kind != kCheckBox))
        return nullptr;
    return FindWindow(found->second.id);
}

Parameter* MIDIParticleArpegiatorGUI::getControlParameter(int controlId)
{
    const auto found = controlsById.find(controlId);
    return found == controlsById.end() ? nullptr : module.getParameter(found->second.id);
}

void MIDIParticleArpegiatorGUI::onControl(wxCommandEvent& event)
{
    // An event whose id is not in the map ends here with nothing changed.
    const auto found = controlsById.find(event.GetId());
    if (found == controlsById.end())
        return;
    Parameter* parameter = module.getParameter(found->second.id);
    if (!parameter)
        return;
    if (found->second.kind == kSlider)
    {
        auto* slider = dynamic_cast<Slider*>(FindWindow(event.GetId()));
        // Position 204 becomes 204 / 255 = 0.8, the normalised value handed on for the parameter.
        // The frame argument is null when the window given to the constructor is not a wxFrame.
        if (slider)
            setParameterFromControl(&module, parameter, slider->GetValue() * (1.0 / 255.0),
                                    dynamic_cast<wxFrame*>(window));
        return;
    }
    auto* box = dynamic_cast<CheckBox*>(FindWindow(event.GetId()));
    if (!box)
        return;
    // A check box writes its value directly and then reports the change as a separate step, so the
    // order matters: the report must find the new value in place.
    parameter->setValue(box->GetValue());
    reportParameterChange(&module, parameter);
}

void MIDIParticleArpegiatorGUI::refreshParameters(const std::set<int32_t>& parameterIds)
{
    for (const int32_t id : parameterIds)
    {
        const auto found = controlsByParameter.find(id);
        if (found == controlsByParameter.end())
            continue;
        Parameter* parameter = module.getParameter(id);
        wxWindow* control = FindWindow(found->second.id);
        // Both the widget's class and the recorded kind must agree. FindWindow gives null for an
        // entry without a widget, both casts then give null, and the parameter is passed over.
        if (auto* slider = dynamic_cast<Slider*>(control); slider && found->second.kind == kSlider)
            slider->SetValue(sliderPosition(parameter));
        else if (auto* box = dynamic_cast<CheckBox*>(control); box && found->second.kind == kCheckBox)
            box->SetValue(flagOf(parameter));
    }
}

void MIDIParticleArpegiatorGUI::idle(double)
{
    if (!canvas)
        return;
    // A window hidden without a word (its parent hidden) ends its notes too.
    if (!IsShownOnScreen())
    {
        // This runs on every idle call while the panel is off screen. Repeating it sends nothing
        // more, because silence() releases just the particles still marked as sounding.
        windowShown(false);
        return;
    }
    canvas->step();
}

void MIDIParticleArpegiatorGUI::windowShown(bool shown)
{
    if (canvas && !shown)
        canvas->simulation().silence();
}

ContainedGUI* makeParticlePanel(const std::string& panelName, Trunel& module, wxWindow* window)
{
    if (panelName != "MIDIParticleArpegiatorGUI")
        return nullptr;
    // The module must also implement ParticleHitTarget, which the cast finds at run time; a module
    // that does not gets no panel, even under the right name.
    auto* target = dynamic_cast<ParticleHitTarget*>(&module);
    return target ? new MIDIParticleArpegiatorGUI(module, *target, window) : nullptr;
}

} // namespace zentor
