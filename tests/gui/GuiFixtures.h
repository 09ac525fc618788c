#pragma once
// A shown frame for widget tests, the menu-command events that reach it,
// and mouse events made by hand (for sequences a real mouse cannot be
// trusted to produce, such as GTK's doubled press).

#include "model/parameters/Parameter.h"
#include "support/TestModules.h"
#include "support/gui/GuiHarness.h"

#include <wx/frame.h>
#include <wx/panel.h>

#include <dlfcn.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace zentor::test
{

struct MenuCommand
{
    int id;
    int integer;
    long modifiers;

    bool operator==(const MenuCommand& other) const
    {
        return id == other.id && integer == other.integer && modifiers == other.modifiers;
    }
};

inline std::ostream& operator<<(std::ostream& out, const MenuCommand& command)
{
    return out << "{" << command.id << ", " << command.integer << ", " << command.modifiers << "}";
}

class ShownFrame
{
public:
    explicit ShownFrame(const wxSize& size = wxSize(500, 200))
        : frame(new wxFrame(nullptr, wxID_ANY, "widgets", wxPoint(60, 60), size)), panel(new wxPanel(frame))
    {
        frame->Bind(wxEVT_MENU,
                    [this](wxCommandEvent& event) {
                        commands.push_back({event.GetId(), event.GetInt(), event.GetExtraLong()});
                    });
        frame->Show();
        settle();
    }
    ~ShownFrame()
    {
        frame->Destroy();
        pumpEvents(20);
    }
    ShownFrame(const ShownFrame&) = delete;
    ShownFrame& operator=(const ShownFrame&) = delete;

    wxFrame* frame;
    wxPanel* panel;
    std::vector<MenuCommand> commands;
};

enum Modifier
{
    NoModifier = 0,
    Shift = 1,
    Control = 2,
    Alt = 4,
};

inline void sendMouse(wxWindow* window, wxEventType type, wxPoint at, int modifiers = NoModifier,
                      long timestamp = 0)
{
    wxMouseEvent event(type);
    event.SetEventObject(window);
    event.SetId(window->GetId());
    event.SetPosition(at);
    event.SetShiftDown(modifiers & Shift);
    event.SetControlDown(modifiers & Control);
    event.SetAltDown(modifiers & Alt);
    event.SetTimestamp(timestamp);
    window->GetEventHandler()->ProcessEvent(event);
}

// Gives the window's top-level window the X input focus (no window manager
// runs), through the GTK, GDK and Xlib calls the toolkit has loaded.
inline void focusWindow(wxWindow& window)
{
    using WidgetWindow = void* (*)(void*);
    using WindowId = unsigned long (*)(void*);
    using OpenDisplay = void* (*)(const char*);
    using SetFocus = int (*)(void*, unsigned long, int, unsigned long);
    using Sync = int (*)(void*, int);
    using CloseDisplay = int (*)(void*);
    static auto widgetWindow = reinterpret_cast<WidgetWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    static auto windowId = reinterpret_cast<WindowId>(dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
    static auto openDisplay = reinterpret_cast<OpenDisplay>(dlsym(RTLD_DEFAULT, "XOpenDisplay"));
    static auto setFocus = reinterpret_cast<SetFocus>(dlsym(RTLD_DEFAULT, "XSetInputFocus"));
    static auto sync = reinterpret_cast<Sync>(dlsym(RTLD_DEFAULT, "XSync"));
    static auto closeDisplay = reinterpret_cast<CloseDisplay>(dlsym(RTLD_DEFAULT, "XCloseDisplay"));
    wxWindow* top = wxGetTopLevelParent(&window);
    if (!top || !top->GetHandle() || !widgetWindow || !windowId || !openDisplay || !setFocus || !sync ||
        !closeDisplay)
        return;
    void* gdkWindow = widgetWindow(top->GetHandle());
    void* display = gdkWindow ? openDisplay(guiDisplay().c_str()) : nullptr;
    if (!display)
        return;
    // RevertToPointerRoot, CurrentTime.
    setFocus(display, windowId(gdkWindow), 1, 0);
    sync(display, 0);
    closeDisplay(display);
    pumpEvents(60);
}

// The centre of a window in screen pixels.
inline wxPoint screenCentre(wxWindow* window)
{
    const wxSize size = window->GetClientSize();
    return window->ClientToScreen(wxPoint(size.x / 2, size.y / 2));
}

// A gain module with two sliders from 0 to 1 at 0.5: "Level" (id 0) and
// "Depth" (id 1).
class TwoSliderModule : public test::GainModule
{
protected:
    TwoSliderModule()
    {
        int32_t id = 0;
        for (const char* name : {"Level", "Depth"})
            adoptParameter(std::make_unique<Parameter>(this, id++, name, 0.5, GuiType::Slider, true,
                                                       std::string(), uint16_t(2), 0.0, 1.0, 0.1,
                                                       DisplayCurve::Linear, std::string("0.5")));
    }
};

} // namespace zentor::test
