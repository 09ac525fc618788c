#include "platform/keys/XTestKeySynth.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <utility>

namespace zentor::platform
{

XTestKeySynth::XTestKeySynth(Reporter reporter) : reporter(std::move(reporter)) {}

XTestKeySynth::~XTestKeySynth()
{
    if (display)
        XCloseDisplay(static_cast<Display*>(display));
}

bool XTestKeySynth::connect()
{
    if (tried)
        return display != nullptr;
    tried = true;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland && *wayland && reporter)
        reporter(false, "KeySender: Wayland desktop; keystrokes reach only X11 programs through XWayland");
    const char* name = std::getenv("DISPLAY");
    Display* opened = (name && *name) ? XOpenDisplay(name) : nullptr;
    int event = 0, error = 0, major = 0, minor = 0;
    if (opened && !XTestQueryExtension(opened, &event, &error, &major, &minor))
    {
        XCloseDisplay(opened);
        opened = nullptr;
    }
    if (!opened)
    {
        if (reporter)
            reporter(true, "KeySender: no X display with the XTEST extension; keystrokes are not sent");
        return false;
    }
    display = opened;
    return true;
}

void XTestKeySynth::send(int virtualKey, bool down)
{
    const uint32_t keysym = keysymOfVirtualKey(virtualKey);
    if (keysym == 0 || !connect())
        return;
    Display* x = static_cast<Display*>(display);
    const KeyCode code = XKeysymToKeycode(x, KeySym(keysym));
    if (code == 0)
        return;
    XTestFakeKeyEvent(x, code, down ? True : False, CurrentTime);
    XFlush(x);
}

} // namespace zentor::platform
