#pragma once
// What the three OSC tool windows share: a frame named for its class, its
// controls on one skinned panel, and a close box that hides it (a close that
// cannot be vetoed goes on). Each window restores its geometry once built
// and saves it when it leaves its service. GUI thread only.

#include <wx/frame.h>

class wxPanel;

namespace zentor
{

class OSCToolFrame : public wxFrame
{
protected:
    // The title is translated.
    OSCToolFrame(wxWindow* parent, const char* title, const wxPoint& position, const wxSize& size, long style,
                 const char* name);

    // The skinned panel the controls sit on.
    wxPanel* makeControlPanel();

private:
    void onClose(wxCloseEvent& event);
};

} // namespace zentor
