#pragma once
// The program's owner-drawn push button, optionally two-state. Both looks
// (up and down) are rendered ahead from the skin's button images at the
// button's size, so a paint is one bitmap copy. A click sends the toolkit's
// menu-command event with the button's id, so windows handle buttons and
// menu items alike: integer 1 for a press (only with fires-on-press), 0 for
// a release inside the button, whose long value holds the modifiers (1 Alt
// or Meta, 2 Control, 4 Shift). GUI thread only.

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/panel.h>

namespace zentor
{

class ZButton : public wxPanel
{
public:
    enum Look
    {
        LookUp = 0,
        LookDown = 2,
        LookDisabled = 3,
    };

    // Fitted to its label (text extent + 10 each way).
    ZButton(wxWindow* parent, wxWindowID id, const wxString& label, bool toggle);
    // Of the given size.
    ZButton(wxWindow* parent, wxWindowID id, const wxSize& size, const wxString& label, bool toggle);
    ~ZButton() override;

    // Shows the button held down, or releases it (and the mouse), at once.
    void press();
    void release();
    void setDown(bool down);
    bool isDown() const { return down; }
    void setFiresOnPress(bool fires) { firesOnPress = fires; }
    // Renders both looks again with the new label (no resize).
    void setLabelText(const wxString& label);
    bool Enable(bool enable = true) override;

    int getLook() const { return look; }
    // Whether a paint copies the down image: down look, held, or disabled.
    bool showsDownImage() const { return look == LookDown || pressed || look == LookDisabled; }
    bool isPressed() const { return pressed; }
    // The two rendered looks.
    const wxBitmap& upImage() const { return upLook; }
    const wxBitmap& downImage() const { return downLook; }

protected:
    virtual void onPaint(wxPaintEvent& event);
    void onMouse(wxMouseEvent& event);
    // A release inside the button: before it is let go and its look changes
    // (nothing here), and after (the command is sent).
    virtual void beforeReleaseInside() {}
    virtual void afterReleaseInside(const wxMouseEvent& event) { sendCommand(0, modifierBits(event)); }

    // Makes both bitmaps at the client size.
    void makeLookBitmaps();
    void renderLook(int which);
    // Sends the menu-command event through the button's own handler.
    void sendCommand(int integer, long modifiers);
    static long modifierBits(const wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);

    int width = 0;
    int height = 0;
    bool down = false;
    bool pressed = false;
    bool enabled = true;
    bool toggle = false;
    int look = LookUp;
    wxFont font;
    wxBitmap upLook;
    wxBitmap downLook;
    bool firesOnPress = false;
    bool arrow = false;

private:
    void construct(const wxString& label, const wxSize* size);
};

} // namespace zentor
