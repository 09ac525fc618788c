/*
 * Finds the X11 window and display behind a wxWindow through GTK functions looked up by name in
 * the running process. Both public functions use one table of pointers, filled on first use, and
 * report nothing found unless the whole table was resolved.
 */
#include "gui/plugins/NativeWindow.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <wx/window.h>

namespace zentor
{
namespace
{

// dlsym gives null for a name that no loaded library exports, so each pointer may be null and
// complete() has to be asked before a call.
struct GdkCalls
{
    void (*realize)(void* widget) = nullptr;
    void* (*windowOf)(void* widget) = nullptr;
    int (*ensureNative)(void* window) = nullptr;
    unsigned long (*xidOf)(void* window) = nullptr;
    void* (*defaultDisplay)() = nullptr;
    void* (*xDisplayOf)(void* display) = nullptr;

    GdkCalls()
    {
        realize = reinterpret_cast<void (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_widget_realize"));
        windowOf = reinterpret_cast<void* (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
        ensureNative = reinterpret_cast<int (*)(void*)>(dlsym(RTLD_DEFAULT, "gdk_window_ensure_native"));
        xidOf = reinterpret_cast<unsigned long (*)(void*)>(dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
        defaultDisplay = reinterpret_cast<void* (*)()>(dlsym(RTLD_DEFAULT, "gdk_display_get_default"));
        xDisplayOf = reinterpret_cast<void* (*)(void*)>(dlsym(RTLD_DEFAULT, "gdk_x11_display_get_xdisplay"));
    }
    bool complete() const
    {
        return realize && windowOf && ensureNative && xidOf && defaultDisplay && xDisplayOf;
    }
};

const GdkCalls& gdkCalls()
{
    // Looked up at the first call and kept, missing names included, so GTK must be loaded by then.
    static const GdkCalls calls;
    return calls;
}

} // namespace

unsigned long nativeWindowOf(wxWindow* window)
{
    const GdkCalls& gdk = gdkCalls();
    void* widget = window ? window->GetHandle() : nullptr;
    if (!widget || !gdk.complete())
        return 0;
    // A widget has no GDK window until it is realised, so this precedes windowOf.
    gdk.realize(widget);
    void* native = gdk.windowOf(widget);
    // GDK can keep a child window purely on the client side; this call gives it an X window of its
    // own.
    if (!native || !gdk.ensureNative(native))
        return 0;
    // Waits until the server has handled the requests so far; otherwise another connection could
    // be given an id the server does not know yet. False keeps the queued events.
    if (void* display = gdk.xDisplayOf(gdk.defaultDisplay()))
        XSync(static_cast<Display*>(display), False);
    return gdk.xidOf(native);
}

void* nativeDisplay()
{
    const GdkCalls& gdk = gdkCalls();
    return gdk.complete() ? gdk.xDisplayOf(gdk.defaultDisplay()) : nullptr;
}

} // namespace zentor
