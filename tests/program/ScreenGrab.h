#pragma once
// What the editor layout tests need of the X server beyond the harness:
// part of the screen read straight from the server (fast enough to take
// after every resize of every editor), and a window manager (openbox) run on
// the harness's display for a while, as a user's desktop has one.

#include <wx/gdicmn.h>
#include <wx/image.h>

#include <sys/types.h>

class wxWindow;

namespace zentor::test
{

// The screen's pixels inside the rectangle (held to the screen); invalid
// when the server refused.
wxImage grabScreen(const wxRect& area);
// What the control shows on the screen now.
wxImage controlOnScreen(wxWindow* control);
// Both grabbed, of one size and the same pixels.
bool sameImage(const wxImage& a, const wxImage& b);

// openbox on the display from construction to destruction. running() once
// it announced itself on the root window; the destructor ends it and waits.
class WindowManagerRun
{
public:
    WindowManagerRun();
    ~WindowManagerRun();
    WindowManagerRun(const WindowManagerRun&) = delete;
    WindowManagerRun& operator=(const WindowManagerRun&) = delete;

    bool running() const { return announced; }

private:
    pid_t pid = -1;
    bool announced = false;
};

} // namespace zentor::test
