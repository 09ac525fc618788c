/*
 * Gives the tool windows their close handling, their least size and a single departure from their
 * service. The function stored by attach doubles as the mark that the window is still attached;
 * detach clears it and then runs it.
 */
#include "app/windows/OSCToolFrame.h"

#include "foundation/Translation.h"
#include "gui/framework/TrunelGUI.h"

#include <wx/panel.h>

#include <utility>

namespace zentor
{

OSCToolFrame::OSCToolFrame(wxWindow* parent, const char* title, const wxPoint& position, const wxSize& size,
                           long style, const char* name)
    : wxFrame(parent, wxID_ANY, wxString::FromUTF8(translate(title)), position, size, style, name)
{
    Bind(wxEVT_CLOSE_WINDOW, &OSCToolFrame::onClose, this);
}

void OSCToolFrame::fitToControls(wxPanel* panel)
{
    const wxSize needed = panel->GetBestSize();
    SetMinClientSize(needed);
    wxSize inside = GetClientSize();
    // Raises each side on its own: 330 by 200 with 300 by 260 needed becomes 330 by 260.
    inside.IncTo(needed);
    SetClientSize(inside);
}

void OSCToolFrame::attach(std::function<void()> leaveService)
{
    restoreFrameGeometry(this);
    leave = std::move(leaveService);
}

void OSCToolFrame::detach()
{
    if (!leave)
        return;
    // Taken out and cleared before the call, so a nested or later detach returns at once.
    const std::function<void()> leaving = std::move(leave);
    leave = nullptr;
    leaving();
    saveFrameGeometry(this);
}

void OSCToolFrame::onClose(wxCloseEvent& event)
{
    hideOnClose(this, event);
}

} // namespace zentor
