/*
 * Ties the simulation to an OpenGL canvas: step() copies the module's parameters into the current
 * settings, advances the particles and asks for a repaint, and onPaint draws the result with those
 * same settings. Mouse drags change just the view's rotation, never the simulation. The GL objects
 * wait for the first paint on screen, because they need the canvas's context to be current.
 */
#include "gui/particles/ParticleView.h"

#include "foundation/TrackballMath.h"
#include "gui/particles/ParticleScene.h"
#include "model/editors/ParticleHitTarget.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <wx/dcclient.h>

#include <GL/gl.h>
#include <GL/glu.h>

namespace zentor
{

namespace
{
// The value starts as the fallback, which therefore stands when the module has no parameter with
// this id.
int integerOf(Trunel& module, int32_t id, int fallback)
{
    int value = fallback;
    if (Parameter* parameter = module.getParameter(id))
        parameter->getValue(value);
    return value;
}

double numberOf(Trunel& module, int32_t id, double fallback)
{
    double value = fallback;
    if (Parameter* parameter = module.getParameter(id))
        parameter->getValue(value);
    return value;
}

bool flagOf(Trunel& module, int32_t id)
{
    bool value = false;
    if (Parameter* parameter = module.getParameter(id))
        parameter->getValue(value);
    return value;
}
} // namespace

MIDIParticleArpegiatorGLCanvas::MIDIParticleArpegiatorGLCanvas(Trunel& module, ParticleHitTarget& target,
                                                               wxWindow* parent, wxWindowID id,
                                                               const wxPoint& position, const wxSize& size,
                                                               IntervalClock::TimeSource time,
                                                               ParticleSimulation::RandomSource random)
    : wxGLCanvas(parent, id, nullptr, position, size, 0, "MidiParticleArpegiatorGLCanvas"), module(module),
      particles(&target, time, random)
{
    context = std::make_unique<wxGLContext>(this);
    // Read once here, so that settings() and a paint before the first step already have the
    // module's values.
    readSettings();
    Bind(wxEVT_SIZE, [](wxSizeEvent&) {});
    Bind(wxEVT_PAINT, &MIDIParticleArpegiatorGLCanvas::onPaint, this);
    // Handled without Skip(), so the background is not cleared before a paint, which would
    // flicker.
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    for (const wxEventTypeTag<wxMouseEvent>& type :
         {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_MIDDLE_DOWN,
          wxEVT_MIDDLE_UP, wxEVT_MOUSEWHEEL, wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW})
        Bind(type, &MIDIParticleArpegiatorGLCanvas::onMouse, this);
}

MIDIParticleArpegiatorGLCanvas::~MIDIParticleArpegiatorGLCanvas()
{
    if (quadric)
    {
        // The quadric is deleted in the destructor's body, while the context member still exists.
        // The context is made current just for a canvas on screen.
        if (context && IsShownOnScreen())
            SetCurrent(*context);
        gluDeleteQuadric(quadric);
    }
}

void MIDIParticleArpegiatorGLCanvas::readSettings()
{
    current.numParticles = integerOf(module, 0, 64);
    current.flow = numberOf(module, 1, 50.0);
    // For a module without the parameter, the fallbacks given here count and not the defaults in
    // ParticleSettings: gravity is -5.0 instead of -9.8, and the point size below is 5 instead of
    // 3.
    current.gravity = numberOf(module, 2, -5.0);
    current.showBalls = flagOf(module, 3);
    current.spectrumColours = flagOf(module, 4);
    current.mode = integerOf(module, 5, 0);
    current.pointSize = integerOf(module, 6, 5);
}

void MIDIParticleArpegiatorGLCanvas::step()
{
    readSettings();
    // Idle calls between two periods change no particle and so ask for no repaint.
    if (particles.step(current))
        Refresh(false);
}

void MIDIParticleArpegiatorGLCanvas::onPaint(wxPaintEvent&)
{
    // wxWidgets needs a wxPaintDC in every paint handler, even one that returns early; without it
    // the area stays invalid and paint events can keep coming.
    wxPaintDC dc(this);
    if (!context || !IsShownOnScreen())
        return;
    SetCurrent(*context);
    // The scene's states belong to the context, so they are set once, after SetCurrent and before
    // the first draw.
    if (firstPaint)
    {
        firstPaint = false;
        setUpParticleScene();
        quadric = gluNewQuadric();
    }
    const wxSize client = GetClientSize();
    drawParticleScene(particles, current, orientation, quadric, client.x, client.y);
    SwapBuffers();
    paintError = int(glGetError());
    ++paints;
}

void MIDIParticleArpegiatorGLCanvas::onMouse(wxMouseEvent& event)
{
    const int x = event.GetX();
    const int y = event.GetY();
    if (event.Dragging() && event.ButtonIsDown(wxMOUSE_BTN_ANY))
    {
        const wxSize client = GetClientSize();
        const float w = float(client.x > 0 ? client.x : 1);
        const float h = float(client.y > 0 ? client.y : 1);
        float drag[4];
        // Pixels become coordinates from -1 to 1 with y pointing up. In a canvas 300 wide and
        // high, x = 225 gives (450 - 300) / 300 = 0.5, and y = 75 also gives 0.5. The size is at
        // least 1 to avoid dividing by zero.
        trackballRotation(drag, (2.0f * lastX - w) / w, (h - 2.0f * lastY) / h, (2.0f * x - w) / w,
                          (h - 2.0f * y) / h);
        composeRotations(drag, orientation, orientation);
        Refresh(false);
    }
    // Stored for every mouse event, including the button press, so a drag starts from where the
    // button went down.
    lastX = x;
    lastY = y;
    event.Skip();
}

} // namespace zentor
