#include "canvas/PatchWindow.h"

#include "canvas/Scene.h"
#include "canvas/SceneLayout.h"
#include "canvas/Skin.h"
#include "engine/TrunelInstance.h"
#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "model/TrunelGroup.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <optional>

namespace zentor::canvas
{

namespace
{
constexpr int tickTimerId = 2001;
constexpr int retriggerTimerId = 2002;
constexpr int tickMs = 300;

int readSetting(const char* key, int fallback)
{
    int32_t value = fallback;
    return Prefs::readInt(key, &value) ? value : fallback;
}

// The toolkit's defaults for an empty list or one not ended by 0.
const int* attributeList(const std::vector<int>& attributes)
{
    if (attributes.empty() || attributes.front() == 0 || attributes.back() != 0)
        return nullptr;
    return attributes.data();
}

void logGLString(const char* label, GLenum name)
{
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    logInfo(std::string(label) + (text ? text : ""));
}
} // namespace

PatchWindow::PatchWindow(TrunelInstance* instance, TrunelGroup* group, wxWindow* parent,
                         const std::vector<int>& attributes)
    : wxGLCanvas(parent, wxID_ANY, attributeList(attributes), wxDefaultPosition, wxDefaultSize, 0,
                 "Patchbay"),
      instance(instance), group(group), scene(std::make_unique<Scene>(group)),
      policy(readSetting("GL.maxFPS", 30), readSetting("GL.timedRefresh", 0) == 1),
      tickTimer(this, tickTimerId), retriggerTimer(this, retriggerTimerId)
{
    logInfo("Patchbay::Patchbay in");
    scene->setPixelScale(1.0f);
    Bind(wxEVT_PAINT, &PatchWindow::onPaint, this);
    Bind(wxEVT_SIZE, &PatchWindow::onSize, this);
    Bind(wxEVT_ERASE_BACKGROUND, &PatchWindow::onEraseBackground, this);
    Bind(wxEVT_TIMER, &PatchWindow::onTimer, this);
    tickTimer.Start(tickMs);
    if (instance)
        instance->addGuiIdleListener(this);
}

PatchWindow::~PatchWindow()
{
    if (instance)
        instance->removeGuiIdleListener(this);
    tickTimer.Stop();
    retriggerTimer.Stop();
    if (context)
        SetCurrent(*context);
    scene.reset();
    group = nullptr;
}

void PatchWindow::requestRefresh()
{
    redrawFlag = true;
    Refresh(true);
}

void PatchWindow::onGuiIdle(double)
{
    const bool request = instance && instance->isRedrawRequested();
    if (RedrawPolicy::repaintOnIdle(redrawFlag, request))
        Refresh(true);
}

void PatchWindow::onTimer(wxTimerEvent& event)
{
    if (event.GetId() == retriggerTimerId)
    {
        Refresh(false);
        return;
    }
    ++tickCounter;
    if (policy.refreshOnTick())
        requestRefresh();
}

void PatchWindow::onSize(wxSizeEvent& event)
{
    resized = true;
    Refresh(false);
    event.Skip();
}

void PatchWindow::onPaint(wxPaintEvent&)
{
    // Always begin the paint; a refused frame is drawn by the re-trigger.
    wxPaintDC dc(this);
    PaintState state;
    state.redrawFlag = redrawFlag;
    state.instanceRequest = instance && instance->isRedrawRequested();
    state.resized = resized;
    state.inTimerCycle = instance && instance->isInTimerCycle();
    state.glPending = glPending;
    switch (policy.onPaint(state))
    {
    case PaintAction::Skip:
        return;
    case PaintAction::ArmRetrigger:
        if (!retriggerTimer.IsRunning())
            retriggerTimer.StartOnce(policy.retriggerDelayMs());
        return;
    case PaintAction::Draw:
        break;
    }
    if (!makeCurrent())
        return;
    renderFrame();
    glFlush();
    SwapBuffers();
    redrawFlag = false;
    resized = false;
    ++framesDrawn;
}

bool PatchWindow::makeCurrent()
{
    if (!IsShownOnScreen())
        return false;
    if (!context)
    {
        // A legacy context: the fixed-function pipeline the objects draw with.
        context = std::make_unique<wxGLContext>(this);
        if (!context->IsOK())
        {
            context.reset();
            return false;
        }
    }
    if (!SetCurrent(*context))
        return false;
    if (glPending)
        initGL();
    return true;
}

void PatchWindow::initGL()
{
    logInfo("Entering OpenGL scene init");
    const SkinColour background = Skin::instance().getColour(Skin::Background);
    glClearColor(background.red, background.green, background.blue, 1.0f);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    logGLString("OpenGL Version: ", GL_VERSION);
    logGLString("OpenGL Vendor: ", GL_VENDOR);
    logGLString("OpenGL Renderer: ", GL_RENDERER);
    logGLString("OpenGL Extensions: ", GL_EXTENSIONS);
    const int accelerated = readSetting("GL.accelerated", 0);
    int32_t smoothing = 0;
    const bool smooth = antialiasedLines(accelerated, Prefs::readInt("GL.antialiasedlines", &smoothing)
                                                          ? std::optional<int>(smoothing)
                                                          : std::nullopt);
    if (smooth)
    {
        glEnable(GL_LINE_SMOOTH);
        logInfo("Using OpenGL Antialiased Lines");
    }
    else
        logInfo("Not using OpenGL Antialiased Lines");
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    logInfo("Exiting OpenGL scene init");
    glPending = false;
}

void PatchWindow::renderFrame()
{
    const wxSize size = GetClientSize();
    const int width = size.GetWidth();
    const int height = size.GetHeight();
    glViewport(0, 0, width, height);
    // Objects draw untextured unless they bind a texture themselves.
    glDisable(GL_TEXTURE_2D);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(-width / 2.0, width / 2.0, -height / 2.0, height / 2.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const double zoom = group ? group->getZoom() : 1.0;
    glScaled(zoom, zoom, zoom);
    const Vec3f pan = scene->getPan();
    glTranslatef(pan.x, pan.y, 0.0f);
    scene->draw(GL_RENDER, 1.0);
    glTranslatef(-pan.x, -pan.y, 0.0f);
}

bool PatchWindow::readPixel(int x, int y, unsigned char rgb[3])
{
    if (!makeCurrent())
        return false;
    renderFrame();
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    return true;
}

} // namespace zentor::canvas
