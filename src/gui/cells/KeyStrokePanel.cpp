/*
 * Binds one key handler to both the panel and its window, translates each key code and passes it
 * to the module with a pressed or released flag. Activating the window moves the focus back to the
 * panel, so keys keep arriving after the user returns from another window.
 */
#include "gui/cells/KeyStrokePanel.h"

#include "foundation/Translation.h"
#include "gui/cells/CellPanelIds.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/widgets/StaticText.h"
#include "model/editors/EditorPorts.h"

#include <wx/event.h>
#include <wx/settings.h>

namespace zentor
{

KeyStrokeGUI::KeyStrokeGUI(KeyStrokeTarget& module, wxWindow* window) : module(module), window(window)
{
    CellPanelIds ids(window);
    const int panelId = ids.next();
    const int labelId = ids.next();
    // wxWANTS_CHARS lets the panel receive keys such as Tab and Enter that would otherwise serve
    // for navigation.
    Create(window, panelId, wxDefaultPosition, wxSize(200, 200),
           wxTAB_TRAVERSAL | wxNO_BORDER | wxWANTS_CHARS);
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    applySkinBackground(this);
    new StaticText(
        this, labelId,
        wxString::FromUTF8(translate("This window must have focus for keystrokes to work properly")));
    Bind(wxEVT_KEY_DOWN, &KeyStrokeGUI::onKey, this);
    Bind(wxEVT_KEY_UP, &KeyStrokeGUI::onKey, this);
    // The window's own keys, for a toolkit that gives them to the frame.
    window->Bind(wxEVT_KEY_DOWN, &KeyStrokeGUI::onKey, this);
    window->Bind(wxEVT_KEY_UP, &KeyStrokeGUI::onKey, this);
    window->Bind(wxEVT_ACTIVATE, &KeyStrokeGUI::onActivate, this);
    SetFocus();
}

KeyStrokeGUI::~KeyStrokeGUI()
{
    // These handlers are stored in the window and point at this panel, so they must go before the
    // panel does; otherwise a later key would reach a destroyed object.
    window->Unbind(wxEVT_KEY_DOWN, &KeyStrokeGUI::onKey, this);
    window->Unbind(wxEVT_KEY_UP, &KeyStrokeGUI::onKey, this);
    window->Unbind(wxEVT_ACTIVATE, &KeyStrokeGUI::onActivate, this);
}

int KeyStrokeGUI::moduleCode(int keyCode)
{
    // Negative codes become 0 too: 65 stays 65, while 300 and -1 both give 0.
    return keyCode >= 0 && keyCode < WXK_START ? keyCode : 0;
}

void KeyStrokeGUI::onKey(wxKeyEvent& event)
{
    module.onKey(moduleCode(event.GetKeyCode()), event.GetEventType() == wxEVT_KEY_DOWN);
}

void KeyStrokeGUI::onActivate(wxActivateEvent& event)
{
    if (event.GetActive())
        SetFocus();
    // Skip lets the window's own activation handling run as well.
    event.Skip();
}

} // namespace zentor
