/*
 * Draws the button from two prepared bitmaps and turns mouse input into commands. Three pieces of
 * state work together: down is the logical state, pressed says the mouse is holding the button,
 * and look selects the picture. A left press captures the mouse, and the release counts as a click
 * only if that capture is still held and the pointer is inside. Changing the label renders both
 * bitmaps again, while changes of state only choose between them.
 */
#include "gui/widgets/ZButton.h"

#include "gui/framework/SkinLook.h"
#include "gui/widgets/ButtonLook.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include <algorithm>

namespace zentor
{

ZButton::ZButton(wxWindow* parent, wxWindowID id, const wxString& label, bool toggle)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER), toggle(toggle)
{
    construct(label, nullptr);
}

ZButton::ZButton(wxWindow* parent, wxWindowID id, const wxSize& size, const wxString& label, bool toggle)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER), toggle(toggle)
{
    construct(label, &size);
}

ZButton::~ZButton()
{
    // The toolkit requires a window to give up the mouse capture before it is destroyed.
    if (HasCapture())
        ReleaseMouse();
}

void ZButton::construct(const wxString& label, const wxSize* size)
{
    SetLabel(label);
    font = wxFont(7, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Verdana");
    if (GetParent())
        SetBackgroundColour(GetParent()->GetBackgroundColour());
    if (size)
    {
        SetInitialSize(*size);
    }
    else
    {
        int textWidth = 0;
        int textHeight = 0;
        GetTextExtent(label, &textWidth, &textHeight, nullptr, nullptr, &font);
        // A label measuring 40 by 12 gives a 50 by 22 button, which leaves 5 pixels before the
        // text drawn at (5, 5).
        SetInitialSize(wxSize(textWidth + 10, textHeight + 10));
    }
    // The bitmaps take the client size, so they are made after the size is set and before either
    // look is rendered. The arrow flag is still false here; a derived class that sets it has to
    // render the looks again.
    makeLookBitmaps();
    renderLook(LookDown);
    renderLook(LookUp);

    // onPaint is virtual, so a derived class's override receives the paints through this binding.
    Bind(wxEVT_PAINT, [this](wxPaintEvent& event) { onPaint(event); });
    for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_LEFT_DCLICK})
        Bind(type, [this](wxMouseEvent& event) { onMouse(event); });
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &ZButton::onCaptureLost, this);
}

void ZButton::makeLookBitmaps()
{
    GetClientSize(&width, &height);
    // A bitmap needs at least one pixel each way, while width and height keep the true client size
    // for the hit test in onMouse.
    const int bitmapWidth = std::max(width, 1);
    const int bitmapHeight = std::max(height, 1);
    upLook = wxBitmap(bitmapWidth, bitmapHeight);
    downLook = wxBitmap(bitmapWidth, bitmapHeight);
}

void ZButton::renderLook(int which)
{
    const bool downLookWanted = which == LookDown;
    wxBitmap& target = downLookWanted ? downLook : upLook;
    if (!target.IsOk())
        return;
    const SkinLook& skin = skinLook();
    wxMemoryDC dc(target);
    dc.SetFont(font);
    dc.SetTextForeground(wxColour(50, 50, 50));
    // The plain fill goes down first, so the button still has a face when the skin has no image
    // for this look.
    const wxColour fill =
        toolkitColour(skin.colour(downLookWanted ? "zbutton.color.down" : "zbutton.color.up"));
    dc.SetBrush(wxBrush(fill));
    dc.SetBackground(wxBrush(fill));
    dc.Clear();

    wxBitmap source = skin.buttonImage(downLookWanted ? SkinLook::ButtonDown : SkinLook::ButtonUp);
    if (source.IsOk())
    {
        wxMemoryDC sourceDC(source);
        for (const SliceCopy& copy :
             buttonSliceCopies(target.GetWidth(), target.GetHeight(), source.GetWidth(), source.GetHeight()))
            dc.Blit(copy.destinationX, copy.destinationY, copy.width, copy.height, &sourceDC, copy.sourceX,
                    copy.sourceY, wxCOPY, false);
        sourceDC.SelectObject(wxNullBitmap);
    }
    // The down look shifts the text one pixel right, which makes the press visible.
    dc.DrawText(GetLabel(), downLookWanted ? 6 : 5, 5);
    if (arrow)
        dc.DrawText("v", target.GetWidth() - 10, 7);
    // Deselecting the bitmap finishes the drawing and frees it for use by another device context.
    dc.SelectObject(wxNullBitmap);
}

void ZButton::press()
{
    down = true;
    look = LookDown;
    Refresh();
    // Paints immediately instead of waiting for the event loop, so the change shows even if the
    // caller goes on working.
    Update();
}

void ZButton::release()
{
    down = false;
    look = LookUp;
    // Once the capture is gone, a later left release takes the no-capture path in onMouse and
    // sends no command.
    if (HasCapture())
        ReleaseMouse();
    Refresh();
    Update();
}

void ZButton::setDown(bool isDown)
{
    if (isDown)
        press();
    else
        release();
}

void ZButton::setLabelText(const wxString& label)
{
    SetLabel(label);
    renderLook(LookDown);
    renderLook(LookUp);
    Refresh(false);
}

bool ZButton::Enable(bool enable)
{
    enabled = enable;
    if (enable)
    {
        // Enabling again restores the look from down, which disabling leaves alone, so a two-state
        // button keeps its state.
        look = down ? LookDown : LookUp;
    }
    else
    {
        look = LookDisabled;
        pressed = false;
        if (HasCapture())
            ReleaseMouse();
    }
    Refresh(true);
    return wxPanel::Enable(enable);
}

void ZButton::onPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    // Refreshes the size that the inside test in onMouse uses.
    GetClientSize(&width, &height);
    const wxBitmap& picture = showsDownImage() ? downLook : upLook;
    if (picture.IsOk())
        dc.DrawBitmap(picture, 0, 0, false);
}

long ZButton::modifierBits(const wxMouseEvent& event)
{
    // The bits add up: Control with Shift gives 6.
    long bits = 0;
    if (event.AltDown() || event.MetaDown())
        bits |= 1;
    if (event.ControlDown())
        bits |= 2;
    if (event.ShiftDown())
        bits |= 4;
    return bits;
}

void ZButton::sendCommand(int integer, long modifiers)
{
    wxCommandEvent command(wxEVT_MENU, GetId());
    command.SetEventObject(this);
    command.SetInt(integer);
    command.SetExtraLong(modifiers);
    GetEventHandler()->ProcessEvent(command);
}

void ZButton::onMouse(wxMouseEvent& event)
{
    if (!enabled)
    {
        Refresh(false);
        return;
    }
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK)
    {
        // GTK reports the second press of a double-click twice, as a press
        // and then as a double-click: the button is still held for the twin.
        if (type == wxEVT_LEFT_DCLICK && pressed)
            return;
        pressed = true;
        // A two-state button does not change its state on the press; it only shows the down image
        // through pressed until the release decides.
        if (!toggle)
        {
            down = true;
            look = LookDown;
        }
        if (!HasCapture())
            CaptureMouse();
        if (firesOnPress)
            sendCommand(1, 0);
        Refresh(false);
        return;
    }
    if (type == wxEVT_LEFT_UP)
    {
        // Without the capture the press began elsewhere or was cancelled, so this release is not a
        // click.
        if (!HasCapture())
        {
            pressed = false;
            return;
        }
        ReleaseMouse();
        const wxPoint at = event.GetPosition();
        // The capture delivers releases from outside the window too, hence the bounds test; the
        // right and bottom edges are exclusive.
        if (at.x >= 0 && at.x < width && at.y >= 0 && at.y < height)
        {
            beforeReleaseInside();
            pressed = false;
            // A two-state button flips here: up becomes down and down becomes up. An ordinary
            // button always ends up.
            if (toggle && !down)
            {
                down = true;
                look = LookDown;
            }
            else
            {
                down = false;
                look = LookUp;
            }
            // The state is updated before the command goes out, so a handler that asks isDown gets
            // the new value. Members are read after it returns, so the button has to outlive the
            // call.
            afterReleaseInside(event);
            // The handler may have disabled the button; its look then has to stay the disabled
            // one.
            if (!enabled)
                look = LookDisabled;
        }
        else
        {
            pressed = false;
            if (!toggle)
            {
                down = false;
                look = LookUp;
            }
        }
        Refresh(false);
        return;
    }
    Refresh(false);
}

// The toolkit requires windows that capture the mouse to handle this event. The capture is already
// gone, so ReleaseMouse is not called here, and no command is sent.
void ZButton::onCaptureLost(wxMouseCaptureLostEvent&)
{
    // Like a release outside the button.
    pressed = false;
    if (!toggle)
    {
        down = false;
        look = enabled ? LookUp : LookDisabled;
    }
    Refresh(false);
}

} // namespace zentor
