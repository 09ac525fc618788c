/*
 * Reads pixels back from the X server the GUI tests draw on, and keeps an openbox window manager
 * running for the lifetime of an object. grabScreen copies part of the root window into a wxImage,
 * which controlOnScreen uses for a single control and sameImage can compare. WindowManagerRun
 * starts the process, waits for its announcement on the root window and ends it on destruction.
 * Both use one shared connection. Failure shows as an invalid image or as announced staying false.
 */
#include "ScreenGrab.h"

#include "support/gui/GuiHarness.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/window.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace zentor::test
{
namespace
{

Display* serverConnection()
{
    // Opened once, on first use. A failed attempt is kept as null too, so callers check for it.
    static Display* display = XOpenDisplay(guiDisplay().c_str());
    return display;
}

bool windowManagerAnnounced(Display* display)
{
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                                          &type, &format, &count, &after, &data);
    const bool found = status == Success && type == XA_WINDOW && count == 1;
    if (data)
        XFree(data);
    return found;
}

} // namespace

wxImage grabScreen(const wxRect& area)
{
    Display* display = serverConnection();
    if (!display)
        return wxImage();
    const Window root = DefaultRootWindow(display);
    const wxRect screen(0, 0, DisplayWidth(display, DefaultScreen(display)),
                        DisplayHeight(display, DefaultScreen(display)));
    // XGetImage fails for a rectangle reaching outside the screen. An area at x -10 and 50 wide
    // becomes 40 wide from x 0, so the image can be smaller than asked for.
    const wxRect part = area.Intersect(screen);
    if (part.IsEmpty())
        return wxImage();
    XImage* grabbed = XGetImage(display, root, part.x, part.y, unsigned(part.width), unsigned(part.height),
                                AllPlanes, ZPixmap);
    if (!grabbed)
        return wxImage();
    wxImage image(part.width, part.height, false);
    unsigned char* out = image.GetData();
    // In this layout a pixel 0x112233 lies in memory as 33 22 11 and a fourth byte, hence the
    // offsets 2, 1, 0 for red, green, blue.
    const bool direct = grabbed->bits_per_pixel == 32 && grabbed->byte_order == LSBFirst &&
                        grabbed->red_mask == 0xff0000 && grabbed->green_mask == 0xff00 &&
                        grabbed->blue_mask == 0xff;
    for (int y = 0; y < part.height; ++y)
    {
        const auto* row = reinterpret_cast<const unsigned char*>(grabbed->data + y * grabbed->bytes_per_line);
        for (int x = 0; x < part.width; ++x)
        {
            if (direct)
            {
                *out++ = row[4 * x + 2];
                *out++ = row[4 * x + 1];
                *out++ = row[4 * x];
                continue;
            }
            const unsigned long pixel = XGetPixel(grabbed, x, y);
            *out++ = static_cast<unsigned char>((pixel & grabbed->red_mask) >> 16);
            *out++ = static_cast<unsigned char>((pixel & grabbed->green_mask) >> 8);
            *out++ = static_cast<unsigned char>(pixel & grabbed->blue_mask);
        }
    }
    XDestroyImage(grabbed);
    return image;
}

wxImage controlOnScreen(wxWindow* control)
{
    return grabScreen(control->GetScreenRect());
}

bool sameImage(const wxImage& a, const wxImage& b)
{
    // Validity and size come first because the comparison reads the same number of bytes from
    // both. Two invalid images are not the same.
    return a.IsOk() && b.IsOk() && a.GetSize() == b.GetSize() &&
           std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
}

WindowManagerRun::WindowManagerRun()
{
    // The harness points DISPLAY at its server.
    char* arguments[] = {const_cast<char*>("openbox"), const_cast<char*>("--sm-disable"), nullptr};
    if (posix_spawnp(&pid, "openbox", nullptr, nullptr, arguments, environ) != 0)
    {
        // Tells the destructor there is no process to stop.
        pid = -1;
        return;
    }
    Display* display = serverConnection();
    if (!display)
        return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!announced && std::chrono::steady_clock::now() < until)
    {
        // Handles events while waiting, so the program's windows keep responding.
        pumpEvents(20);
        announced = windowManagerAnnounced(display);
    }
    // Let it take over the windows there are.
    pumpEvents(300);
}

WindowManagerRun::~WindowManagerRun()
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // waitpid gives 0 while the process still runs. After five seconds it is killed, and the
    // blocking call then reaps it.
    while (waitpid(pid, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > until)
        {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        pumpEvents(20);
    }
    pumpEvents(200);
}

} // namespace zentor::test
