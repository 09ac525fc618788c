/*
 * Decides where a module's window opens and what position it stores back. A saved rectangle runs
 * through checkPosition, which tests it against the current displays, and placeAtSaved then moves
 * or centres the window; keepRectIn goes the other way, from the live window through getRect into
 * the module. The free functions give windows their skin background, close behaviour and image
 * paths.
 */
#include "gui/framework/TrunelGUI.h"

#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "gui/framework/DisplayLayout.h"
#include "gui/framework/SkinLook.h"
#include "model/module/Trunel.h"

#include <wx/panel.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <climits>
#include <cmath>

namespace zentor
{

namespace
{

// Toward zero; a stored rectangle is outside input, so NaN gives 0 and
// values beyond int are held to its range.
int truncateToInt(float value)
{
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<float>(INT_MIN))
        return INT_MIN;
    // INT_MAX as a float rounds up to 2147483648, which an int cannot hold, so the test includes
    // equality.
    if (value >= static_cast<float>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(value);
}

} // namespace

bool isPointOnDisplay(int x, int y)
{
    const DisplayLayout& layout = displayLayout();
    const int display = layout.displayFromPoint(x, y);
    if (display < 0)
        return false;
    return layout.clientArea(display).contains(x, y);
}

void centreWindow(wxTopLevelWindow* window)
{
    if (window)
        window->Centre(wxBOTH);
}

void applySkinBackground(wxWindow* window)
{
    if (!window)
        return;
    const SkinLook& skin = skinLook();
    const SkinColour background = skin.colour("trunel.window.background.color");
    if (skin.isUnset(background))
        return;
    window->SetBackgroundColour(toolkitColour(background));
}

wxPanel* makeSkinnedPanel(wxWindow* parent)
{
    auto* panel =
        new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    applySkinBackground(panel);
    return panel;
}

void hideOnClose(wxWindow* window, wxCloseEvent& event)
{
    if (event.CanVeto())
    {
        // Without the veto, the default close handling could destroy the window that is to be
        // shown again.
        event.Veto();
        window->Hide();
        return;
    }
    event.Skip();
}

void imagePath(const std::string& name, std::string& path)
{
    std::string base;
    Prefs::readString(SettingsKeys::Application_baseDir_x64, &base);
    path = base + "/images/" + name;
}

void TrunelGUI::checkPosition(const WindowRect& saved, wxPoint& position, bool& useDefault)
{
    position = wxPoint(truncateToInt(saved.x), truncateToInt(saved.y));
    // An x of -1 discards y as well: a stored (-1, 300) becomes (-1, -1) and takes the default
    // branch below.
    if (saved.x == -1.0f)
        position = wxPoint(-1, -1);
    // Compares the stored floats, not the truncated ones: (0.5, 0.5) gets past this test and is
    // judged by the displays.
    if (saved.x == 0.0f && saved.y == 0.0f)
    {
        position = wxPoint(-1, -1);
        useDefault = true;
        return;
    }
    if (position == wxPoint(-1, -1))
    {
        useDefault = true;
        return;
    }
    if (isPointOnDisplay(position.x, position.y))
        return;
    // The top-left corner is on no display, but the window may still reach into one from the left.
    // With x -300 and width 280 the tested point is at x 5, and if that is on a display the
    // negative position stands.
    const float rightEnd = static_cast<float>(position.x) + saved.width + 25.0f;
    if (isPointOnDisplay(truncateToInt(rightEnd), position.y))
        return;
    position = wxPoint(-1, -1);
    useDefault = true;
}

void TrunelGUI::checkSavedPosition(const Geometry& saved, wxPoint& position, bool& useDefault)
{
    WindowRect savedRect;
    savedRect.x = saved.x;
    savedRect.y = saved.y;
    savedRect.width = saved.w;
    savedRect.height = saved.h;
    checkPosition(savedRect, position, useDefault);
}

void TrunelGUI::placeAtSaved(wxTopLevelWindow* window, const Geometry& saved)
{
    wxPoint position;
    bool useDefault = false;
    checkSavedPosition(saved, position, useDefault);
    if (useDefault)
        centreWindow(window);
    else
        window->Move(position);
}

void TrunelGUI::keepRectIn(wxWindow* window, Trunel& module)
{
    const wxRect screen = window->GetScreenRect();
    // A window without a size would replace the module's stored rectangle with an empty one.
    if (screen.GetWidth() == 0 || screen.GetHeight() == 0)
        return;
    const WindowRect& now = getRect();
    Geometry stored;
    stored.x = now.x;
    stored.y = now.y;
    stored.w = now.width;
    stored.h = now.height;
    module.setWindowRect(stored);
}

const WindowRect& TrunelGUI::getRect()
{
    const int x = getX();
    const int y = getY();
    const int width = getWidth();
    const int height = getHeight();
    // The returned reference is to this member, so the next getRect or successful setRect changes
    // what the caller sees through it.
    rect = WindowRect{static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                      static_cast<float>(height)};
    return rect;
}

bool TrunelGUI::setRect(const WindowRect& newRect)
{
    if (!isPointOnDisplay(truncateToInt(newRect.x), truncateToInt(newRect.y)))
        return false;
    // Both extents must be empty for a refusal: 0 x 100 is kept.
    if (newRect.width <= 0.0f && newRect.height <= 0.0f)
        return false;
    rect = newRect;
    return true;
}

} // namespace zentor
