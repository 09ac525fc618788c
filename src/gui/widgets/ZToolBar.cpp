/*
 * Feeds each added window into one horizontal sizer and refits the panel, so the bar grows as its
 * contents arrive.
 */
#include "gui/widgets/ZToolBar.h"

#include "gui/framework/SkinLook.h"
#include "gui/widgets/ZButton.h"

#include <wx/control.h>
#include <wx/sizer.h>

namespace zentor
{

ZToolBar::ZToolBar(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                   bool useSkinColour)
    : wxPanel(parent, id, position, size, wxNO_BORDER | wxHORIZONTAL, "ZToolBar"),
      sizer(new wxBoxSizer(wxHORIZONTAL))
{
    // The panel owns the sizer from here on and deletes it.
    SetSizer(sizer);
    if (useSkinColour)
        SetBackgroundColour(toolkitColour(skinLook().colour("zbar.color")));
}

ZButton* ZToolBar::addButton(ZButton* button)
{
    addWindow(button);
    return button;
}

void ZToolBar::addControl(wxControl* control)
{
    addWindow(control);
}

void ZToolBar::addWindow(wxWindow* window)
{
    sizer->Add(window, 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
    Fit();
}

// The space enters the bar's size at the next addWindow, so spacers belong between windows.
void ZToolBar::addSpace(int size, bool skip)
{
    if (!skip)
        sizer->Add(size, size, 0);
}

} // namespace zentor
