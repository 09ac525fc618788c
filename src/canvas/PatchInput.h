#pragma once
// The patch window's input rules that need no window: the wheel (only every
// third notch acts; the smooth scrolling of the desktop sends fractions of a
// notch, which are gathered into whole notches first) and the enabling of
// the edit commands. GUI thread only.

namespace zentor::canvas
{

class ClipboardPort;

class WheelZoom
{
public:
    // rotation and delta as the toolkit reports them; returns the zoom
    // change to apply, 0 when no notch acted or zooming is off. acted is
    // set when a notch acted (the window then repaints).
    double onWheel(int rotation, int delta, bool zoomOn, bool& acted);
    int getCounter() const { return counter; }

private:
    int counter = 0;
    int gathered = 0;
};

struct EditCommandStates
{
    bool cutCopyDelete = false;
    bool paste = false;
};

// Cut, copy and delete with a selection; paste with text on the clipboard.
EditCommandStates editCommandStates(int selectedCount, ClipboardPort* clipboard);

} // namespace zentor::canvas
