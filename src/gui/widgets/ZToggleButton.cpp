/*
 * Keeps one picture beyond the base's up and down images, the down look with the up label. The
 * constructor renders it first and copies it before the down label is drawn; shownImage chooses it
 * when disabled and up, and onPaint leaves the other cases to the base.
 */
#include "gui/widgets/ZToggleButton.h"

#include <wx/dcclient.h>

#include <algorithm>

namespace zentor
{

ZToggleButton::ZToggleButton(wxWindow* parent, wxWindowID id, const wxString& upLabel,
                             const wxString& downLabel)
    : ZButton(parent, id, upLabel, true), upLabel(upLabel), downLabel(downLabel)
{
    int upWidth = 0;
    int upHeight = 0;
    int downWidth = 0;
    int downHeight = 0;
    GetTextExtent(upLabel, &upWidth, &upHeight, nullptr, nullptr, &font);
    GetTextExtent(downLabel, &downWidth, &downHeight, nullptr, nullptr, &font);
    // The smaller height, as the looks were always drawn.
    SetInitialSize(wxSize(std::max(upWidth, downWidth) + 10, std::min(upHeight, downHeight) + 10));
    makeLookBitmaps();
    SetLabel(upLabel);
    renderLook(LookDown);
    // A sub-bitmap copies the pixels; plain assignment would share them with the look rendered
    // again below.
    if (downImage().IsOk())
        disabledUpLook = downImage().GetSubBitmap(wxRect(wxPoint(0, 0), downImage().GetSize()));
    SetLabel(downLabel);
    renderLook(LookDown);
    SetLabel(upLabel);
    renderLook(LookUp);
}

const wxBitmap& ZToggleButton::shownImage() const
{
    if (getLook() == LookDisabled && !isDown() && disabledUpLook.IsOk())
        return disabledUpLook;
    return showsDownImage() ? downImage() : upImage();
}

void ZToggleButton::onPaint(wxPaintEvent& event)
{
    // Compares addresses, not pixels.
    if (&shownImage() != &disabledUpLook)
    {
        ZButton::onPaint(event);
        return;
    }
    wxPaintDC dc(this);
    dc.DrawBitmap(disabledUpLook, 0, 0, false);
}

} // namespace zentor
