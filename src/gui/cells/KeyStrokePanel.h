#pragma once
// The key stroke's panel, the module's only source of keys: one line of
// advice, and every key pressed or released while the editor window has the
// focus goes to the module with its code (codes from 300 on, the toolkit's
// special keys such as arrows and function keys, as 0). On GTK keys reach
// the focused child, never the frame, so the panel wants every key and takes
// the focus whenever its window is activated. GUI thread only.

#include "gui/framework/ContainedGUI.h"

#include <wx/panel.h>

class wxActivateEvent;

namespace zentor
{

class KeyStrokeTarget;

class KeyStrokeGUI : public wxPanel, public ContainedGUI
{
public:
    KeyStrokeGUI(KeyStrokeTarget& module, wxWindow* window);
    ~KeyStrokeGUI() override;

    // The code the module gets for a key code of the toolkit.
    static int moduleCode(int keyCode);

private:
    void onKey(wxKeyEvent& event);
    void onActivate(wxActivateEvent& event);

    KeyStrokeTarget& module;
    wxWindow* window;
};

} // namespace zentor
