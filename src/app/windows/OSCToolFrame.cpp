#include "app/windows/OSCToolFrame.h"

#include "foundation/Translation.h"
#include "gui/framework/TrunelGUI.h"

#include <wx/panel.h>

namespace zentor
{

OSCToolFrame::OSCToolFrame(wxWindow* parent, const char* title, const wxPoint& position, const wxSize& size,
                           long style, const char* name)
    : wxFrame(parent, wxID_ANY, wxString::FromUTF8(translate(title)), position, size, style, name)
{
    Bind(wxEVT_CLOSE_WINDOW, &OSCToolFrame::onClose, this);
}

wxPanel* OSCToolFrame::makeControlPanel()
{
    auto* panel =
        new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    applySkinBackground(panel);
    return panel;
}

void OSCToolFrame::onClose(wxCloseEvent& event)
{
    if (event.CanVeto())
    {
        event.Veto();
        Hide();
        return;
    }
    event.Skip();
}

} // namespace zentor
