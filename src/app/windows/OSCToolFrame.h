#pragma once
// What the three OSC tool windows share: a frame named for its class, its
// controls on one skinned panel, and a close box that hides it (a close that
// cannot be vetoed goes on). Each window restores its geometry once built
// and saves it when it leaves its service. GUI thread only.

#include <wx/frame.h>

#include <functional>

class wxPanel;

namespace zentor
{

class OSCToolFrame : public wxFrame
{
public:
    // Leaves the window's service and saves the geometry, once; before
    // Destroy (and from the window's destructor).
    void detach();

protected:
    // The title is translated.
    OSCToolFrame(wxWindow* parent, const char* title, const wxPoint& position, const wxSize& size, long style,
                 const char* name);

    // The frame at least as large as what the panel holds.
    void fitToControls(wxPanel* panel);
    // Once the controls are built: the saved geometry restored, and how the
    // window leaves its service at detach.
    void attach(std::function<void()> leaveService);

private:
    void onClose(wxCloseEvent& event);

    std::function<void()> leave;
};

} // namespace zentor
