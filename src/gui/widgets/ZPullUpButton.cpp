#include "gui/widgets/ZPullUpButton.h"

#include <wx/menu.h>

namespace zentor
{

ZPullUpButton::ZPullUpButton(wxWindow* parent, wxWindowID id, const wxString& label, wxMenu* menu)
    : ZButton(parent, id, label, false), menu(menu)
{
}

ZPullUpButton::ZPullUpButton(wxWindow* parent, wxWindowID id, const wxSize& size, const wxString& label,
                             wxMenu* menu)
    : ZButton(parent, id, size, label, false), menu(menu)
{
    arrow = true;
    renderLook(LookDown);
    renderLook(LookUp);
}

ZPullUpButton::~ZPullUpButton()
{
    delete menu;
}

void ZPullUpButton::onMouse(wxMouseEvent& event)
{
    if (!enabled)
    {
        Refresh(false);
        return;
    }
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK)
    {
        if (type == wxEVT_LEFT_DCLICK && pressed)
            return;
        pressed = true;
        if (!toggle)
        {
            down = true;
            look = LookDown;
        }
        if (!HasCapture())
            CaptureMouse();
        Refresh(false);
        return;
    }
    if (type == wxEVT_LEFT_UP)
    {
        if (!HasCapture())
        {
            pressed = false;
            return;
        }
        ReleaseMouse();
        const wxPoint at = event.GetPosition();
        if (at.x >= 0 && at.x < width && at.y >= 0 && at.y < height)
        {
            // Shown pressed while the menu is open.
            if (menu)
                PopupMenu(menu, 0, height);
            pressed = false;
            if (toggle && !down)
            {
                down = true;
                look = LookDown;
            }
            else
            {
                down = false;
                look = LookUp;
            }
            if (!enabled)
                look = LookDisabled;
        }
        else
        {
            pressed = false;
            if (!toggle)
            {
                down = false;
                look = LookUp;
            }
        }
        Refresh(false);
        return;
    }
    Refresh(false);
}

} // namespace zentor
