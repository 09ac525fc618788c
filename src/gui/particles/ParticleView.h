#pragma once
// The particle arpeggiator's OpenGL view: its simulation, stepped by the
// panel's idle share, drawn with its own context once the window is shown,
// turned with the mouse like a trackball. No attribute list: the toolkit's
// default format, under the process's renderer choice. GUI thread only.

#include "gui/particles/ParticleSimulation.h"

#include <wx/glcanvas.h>

#include <memory>

struct GLUquadric;

namespace zentor
{

class ParticleHitTarget;
class Trunel;

class MIDIParticleArpegiatorGLCanvas : public wxGLCanvas
{
public:
    MIDIParticleArpegiatorGLCanvas(Trunel& module, ParticleHitTarget& target, wxWindow* parent, wxWindowID id,
                                   const wxPoint& position, const wxSize& size,
                                   IntervalClock::TimeSource time = nullptr,
                                   ParticleSimulation::RandomSource random = nullptr);
    ~MIDIParticleArpegiatorGLCanvas() override;

    // One simulation step when a period has passed; repaints then.
    void step();

    const ParticleSimulation& simulation() const { return particles; }
    ParticleSimulation& simulation() { return particles; }
    const ParticleSettings& settings() const { return current; }
    const float* rotation() const { return orientation; }
    // The GL error after the last paint (GL_NO_ERROR, 0, when fine); -1
    // before a paint.
    int lastPaintError() const { return paintError; }
    int paintCount() const { return paints; }

private:
    void readSettings();
    void onPaint(wxPaintEvent& event);
    void onMouse(wxMouseEvent& event);

    Trunel& module;
    ParticleSimulation particles;
    ParticleSettings current;
    std::unique_ptr<wxGLContext> context;
    GLUquadric* quadric = nullptr;
    bool firstPaint = true;
    float orientation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int lastX = 0;
    int lastY = 0;
    int paintError = -1;
    int paints = 0;
};

} // namespace zentor
