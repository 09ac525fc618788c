/*
 * Puts up a focused window on an X connection of its own and turns the key events that reach it
 * into press, keysym and Shift records. The constructor waits until the window is mapped before it
 * takes the focus. take() then reads the same connection, so keys beyond one call's count stay
 * queued for the next.
 */
#include "support/XKeyRecorder.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace zentor::test
{

XKeyRecorder::XKeyRecorder(const std::string& name)
{
    Display* x = XOpenDisplay(name.c_str());
    if (!x)
        throw std::runtime_error("cannot open X display " + name);
    display = x;
    const int screen = DefaultScreen(x);
    window = XCreateSimpleWindow(x, RootWindow(x, screen), 0, 0, 120, 80, 0, BlackPixel(x, screen),
                                 WhitePixel(x, screen));
    XSelectInput(x, window, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
    XMapWindow(x, window);
    for (XEvent event;;)
    {
        XNextEvent(x, &event);
        if (event.type == MapNotify)
            break;
    }
    // X answers a focus request for a window that is not yet viewable with an error, hence the
    // wait for MapNotify above. XSync returns only after the server has handled the request.
    XSetInputFocus(x, window, RevertToParent, CurrentTime);
    XSync(x, False);
}

XKeyRecorder::~XKeyRecorder()
{
    Display* x = static_cast<Display*>(display);
    XDestroyWindow(x, window);
    XCloseDisplay(x);
}

std::vector<RecordedKey> XKeyRecorder::take(size_t count, int timeoutMs)
{
    Display* x = static_cast<Display*>(display);
    std::vector<RecordedKey> keys;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (keys.size() < count && std::chrono::steady_clock::now() < end)
    {
        // XNextEvent blocks on an empty queue, which would overrun the deadline.
        if (XPending(x) == 0)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        XEvent event;
        XNextEvent(x, &event);
        if (event.type != KeyPress && event.type != KeyRelease)
            continue;
        KeySym keysym = NoSymbol;
        char text[8];
        XLookupString(&event.xkey, text, sizeof text, &keysym, nullptr);
        const char* name = XKeysymToString(keysym);
        keys.push_back({event.type == KeyPress, name ? name : "", (event.xkey.state & ShiftMask) != 0});
    }
    return keys;
}

} // namespace zentor::test
