/*
 * Looks up four GTK and GObject functions at run time and connects onButton to the button signals
 * of the widgets inside the control's own. forwardNativeRightClicks calls hook for each child,
 * hook goes down into containers, and onButton then receives the clicks. The control's pointer
 * travels as the signal data, so the control must live as long as those connections.
 */
#include "gui/widgets/NativeRightClick.h"

#include <wx/event.h>
#include <wx/window.h>

#include <dlfcn.h>

#include <cstdint>

namespace zentor
{

namespace
{

// The leading fields of GDK's button event.
struct ButtonEvent
{
    // onButton reads GDK's memory through this struct, so the order and type of each field matter,
    // even of those it does not use.
    int type;
    void* window;
    int8_t sendEvent;
    uint32_t time;
    double x;
    double y;
    double* axes;
    unsigned state;
    unsigned button;
    void* device;
    double xRoot;
    double yRoot;
};

// GDK's event type numbers; 5 and 6, between these two, are double and triple presses.
constexpr int buttonPress = 4;
constexpr int buttonRelease = 7;
constexpr unsigned rightButton = 3;

using ForEachChild = void (*)(void* container, void (*callback)(void* widget, void* data), void* data);
using ContainerType = unsigned long (*)();
using IsA = int (*)(void* instance, unsigned long type);
using Connect = unsigned long (*)(void* instance, const char* signal, void* handler, void* data,
                                  void* destroy, int flags);

struct NativeCalls
{
    ForEachChild forEachChild = nullptr;
    ContainerType containerType = nullptr;
    IsA isA = nullptr;
    Connect connect = nullptr;

    bool ready() const { return forEachChild && containerType && isA && connect; }
};

const NativeCalls& nativeCalls()
{
    // Looked up once, at the first call. A function not found in the process stays null, which
    // makes ready() false from then on.
    static const NativeCalls calls = []
    {
        NativeCalls found;
        found.forEachChild = reinterpret_cast<ForEachChild>(dlsym(RTLD_DEFAULT, "gtk_container_forall"));
        found.containerType = reinterpret_cast<ContainerType>(dlsym(RTLD_DEFAULT, "gtk_container_get_type"));
        found.isA = reinterpret_cast<IsA>(dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));
        found.connect = reinterpret_cast<Connect>(dlsym(RTLD_DEFAULT, "g_signal_connect_data"));
        return found;
    }();
    return calls;
}

int onButton(void*, ButtonEvent* event, void* data)
{
    if (!event || event->button != rightButton)
        return 0;
    if (event->type == buttonRelease)
    {
        auto* control = static_cast<wxWindow*>(data);
        // Both sides use screen coordinates, so the root position goes in unconverted.
        wxContextMenuEvent menu(wxEVT_CONTEXT_MENU, control->GetId(),
                                wxPoint(int(event->xRoot), int(event->yRoot)));
        menu.SetEventObject(control);
        control->GetEventHandler()->ProcessEvent(menu);
    }
    // 1 stops GTK's further handling of the event and 0 lets it go on, so double and triple
    // presses pass through.
    return event->type == buttonPress || event->type == buttonRelease ? 1 : 0;
}

void hook(void* widget, void* data)
{
    const NativeCalls& calls = nativeCalls();
    calls.connect(widget, "button-press-event", reinterpret_cast<void*>(&onButton), data, nullptr, 0);
    calls.connect(widget, "button-release-event", reinterpret_cast<void*>(&onButton), data, nullptr, 0);
    // gtk_container_forall visits internal children too, which gtk_container_foreach would leave
    // out.
    if (calls.isA(widget, calls.containerType()))
        calls.forEachChild(widget, &hook, data);
}

} // namespace

void forwardNativeRightClicks(wxWindow* control)
{
    const NativeCalls& calls = nativeCalls();
    if (!control || !control->GetHandle() || !calls.ready())
        return;
    void* widget = control->GetHandle();
    // Starts at the children: the outer widget is not hooked itself, and one that is no container
    // is left alone.
    if (calls.isA(widget, calls.containerType()))
        calls.forEachChild(widget, &hook, control);
}

} // namespace zentor
