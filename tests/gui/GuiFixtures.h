#pragma once
// A shown frame for widget tests, the menu-command events that reach it,
// and mouse events made by hand (for sequences a real mouse cannot be
// trusted to produce, such as GTK's doubled press).

#include "support/gui/GuiHarness.h"

#include <wx/frame.h>
#include <wx/panel.h>

#include <ostream>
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

// The centre of a window in screen pixels.
inline wxPoint screenCentre(wxWindow* window)
{
    const wxSize size = window->GetClientSize();
    return window->ClientToScreen(wxPoint(size.x / 2, size.y / 2));
}

} // namespace zentor::test
