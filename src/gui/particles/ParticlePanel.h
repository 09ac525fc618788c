#pragma once
// The particle arpeggiator's editor panel: a labelled slider or check box
// for each parameter that asks for one, beside the particle view, whose
// simulation the panel steps on every idle call. GUI thread only.

#include "gui/framework/ContainedGUI.h"
#include "gui/framework/ControlListener.h"

#include <wx/panel.h>

#include <map>
#include <string>

class wxWindow;

namespace zentor
{

class MIDIParticleArpegiatorGLCanvas;
class ParticleHitTarget;
class Trunel;

class MIDIParticleArpegiatorGUI : public wxPanel, public ContainedGUI, public ControlListener
{
public:
    MIDIParticleArpegiatorGUI(Trunel& module, ParticleHitTarget& target, wxWindow* window);
    ~MIDIParticleArpegiatorGUI() override;

    void refreshParameters(const std::set<int32_t>& parameterIds) override;
    // Steps the view while it is on screen.
    void idle(double elapsedMs) override;
    // A hidden or closing window ends the notes its particles sound.
    void windowShown(bool shown) override;
    Parameter* getControlParameter(int controlId) override;

    MIDIParticleArpegiatorGLCanvas* view() const { return canvas; }
    // The control of a parameter, null when it has none.
    wxWindow* controlOf(int32_t parameterId) const;

    void onControl(wxCommandEvent& event);

private:
    struct Control
    {
        int id;
        int kind;
    };

    Trunel& module;
    wxWindow* window;
    MIDIParticleArpegiatorGLCanvas* canvas = nullptr;
    std::map<int, Control> controlsById;            // control id: {parameter id, kind}
    std::map<int32_t, Control> controlsByParameter; // parameter id: {control id, kind}
};

// "MIDIParticleArpegiatorGUI" for a module that takes particle hits; null
// for any other name.
ContainedGUI* makeParticlePanel(const std::string& panelName, Trunel& module, wxWindow* window);

} // namespace zentor
