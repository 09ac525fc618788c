#pragma once
// The OpenGL window that shows one group of the running patch. It stays
// thin: when to draw is RedrawPolicy's answer, the objects are the Scene's.
// The GL context is made current only once the window is shown and
// realised, on its first paint. GUI thread only.

#include "canvas/RedrawPolicy.h"
#include "foundation/IdleListeners.h"

#include <wx/dcclient.h>
#include <wx/glcanvas.h>
#include <wx/timer.h>

#include <memory>
#include <vector>

namespace zentor
{
class TrunelGroup;
class TrunelInstance;
} // namespace zentor

namespace zentor::canvas
{

class Scene;

class PatchWindow : public wxGLCanvas, public GuiIdleListener
{
public:
    // attributes: the toolkit's list ended by 0, the software request already
    // stripped; empty for the toolkit's defaults.
    // instance may be null (no idle listener, no instance flags).
    PatchWindow(TrunelInstance* instance, TrunelGroup* group, wxWindow* parent,
                const std::vector<int>& attributes);
    ~PatchWindow() override;

    TrunelGroup* currentGroup() const { return group; }
    Scene* getScene() const { return scene.get(); }
    // Sets the redraw flag and repaints the whole window.
    void requestRefresh();
    void onGuiIdle(double elapsedMs) override;

    int getFramesDrawn() const { return framesDrawn; }
    bool isGLPending() const { return glPending; }
    // Draws a frame into the back buffer and reads one pixel (RGB, y from
    // the bottom); false before the window can draw.
    bool readPixel(int x, int y, unsigned char rgb[3]);

private:
    void onPaint(wxPaintEvent& event);
    void onSize(wxSizeEvent& event);
    void onEraseBackground(wxEraseEvent&) {}
    void onTimer(wxTimerEvent& event);
    bool makeCurrent();
    void initGL();
    void renderFrame();

    TrunelInstance* instance;
    TrunelGroup* group;
    std::unique_ptr<Scene> scene;
    std::unique_ptr<wxGLContext> context;
    RedrawPolicy policy;
    wxTimer tickTimer;
    wxTimer retriggerTimer;
    unsigned int tickCounter = 0;
    bool redrawFlag = true;
    bool glPending = true;
    bool resized = false;
    int framesDrawn = 0;
};

} // namespace zentor::canvas
