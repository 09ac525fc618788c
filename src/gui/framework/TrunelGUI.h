#pragma once
// The base that every top-level window editing one module (or showing one
// group) mixes in beside its toolkit window class: its rectangle as a module
// stores it, the rule that decides whether a stored position can still be
// used on the current displays, and a shown flag. Beside it the helpers of
// almost every window: isPointOnDisplay, centreWindow, applySkinBackground,
// makeSkinnedPanel and imagePath. GUI thread only.
//
// A deriving window's constructor calls applySkinBackground, then
// checkPosition with the module's stored rectangle; once its controls fix its
// size it either calls centreWindow (useDefault) or moves to the position.
// Before it is destroyed it hands getRect to its module when the size is not
// zero.

#include "model/module/Geometry.h"

#include <wx/gdicmn.h>

#include <atomic>

#include <string>

class wxCloseEvent;
class wxPanel;
class wxTopLevelWindow;
class wxWindow;

namespace zentor
{

class Trunel;

// Screen pixels; (-1, -1, 0, 0) is no rectangle.
struct WindowRect
{
    float x = -1.0f;
    float y = -1.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// True when the point lies on a display and not on its task bar (outside the
// display's client area, its bounds included).
bool isPointOnDisplay(int x, int y);
// Centres the window over its parent, or on the screen without one, within
// the display's work area.
void centreWindow(wxTopLevelWindow* window);
// Gives the window the skin's "trunel.window.background.color" unless the
// skin leaves it unset.
void applySkinBackground(wxWindow* window);
// A borderless panel child of parent that takes part in tab traversal, with
// the skin's background: what a dialog's or a tool window's controls sit on.
wxPanel* makeSkinnedPanel(wxWindow* parent);
// The close of a window that stays for the next time: one that can be
// refused only hides the window, any other goes on.
void hideOnClose(wxWindow* window, wxCloseEvent& event);
// "<Application.baseDir_x64>/images/<name>"; "/images/<name>" without the
// setting. Whether the file exists is not checked.
void imagePath(const std::string& name, std::string& path);

class TrunelGUI
{
public:
    virtual ~TrunelGUI() = default;

    // The outer window rectangle in screen pixels, 0 on failure.
    virtual int getWidth() = 0;
    virtual int getHeight() = 0;
    virtual int getX() = 0;
    virtual int getY() = 0;

    // Where to put the window for the stored rectangle: the position, or
    // (-1, -1) with useDefault set. useDefault is only ever set, so the
    // caller clears it first. The position stands when its top-left corner,
    // or the point 25 pixels beyond the right end of its top edge, is on a
    // display; (0, 0) and an x of -1 are no position.
    virtual void checkPosition(const WindowRect& saved, wxPoint& position, bool& useDefault);
    // Reads the four extents into the stored rectangle and returns it.
    virtual const WindowRect& getRect();
    // checkPosition for the module's stored rectangle.
    void checkSavedPosition(const Geometry& saved, wxPoint& position, bool& useDefault);
    // The window at the module's stored place when it is on a display, else
    // centred.
    void placeAtSaved(wxTopLevelWindow* window, const Geometry& saved);
    // The rectangle (getRect) into the module, unless the window has no
    // size on the screen.
    void keepRectIn(wxWindow* window, Trunel& module);
    // Keeps the rectangle when its corner is on a display and it is not
    // empty in both directions; the base does not move the window.
    virtual bool setRect(const WindowRect& rect);
    // Any thread: the flag of the last show or hide, no toolkit call.
    virtual bool isShown() { return shown.load(std::memory_order_relaxed); }
    // The base does nothing; editor windows show or hide themselves and
    // record the flag.
    virtual void setShown(bool show) { (void)show; }

protected:
    WindowRect rect;
    std::atomic<bool> shown{false};
};

} // namespace zentor
