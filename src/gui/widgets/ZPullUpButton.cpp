/*
 * Opens the owned menu at the button's lower edge from the inside-release hook.
 */
#include "gui/widgets/ZPullUpButton.h"

#include "gui/framework/ModalLoops.h"

#include <wx/menu.h>

namespace zentor
{

ZPullUpButton::ZPullUpButton(wxWindow* parent, wxWindowID id, const wxString& label, wxMenu* menu)
    : ZButton(parent, id, label, false), menu(menu)
{
}

ZPullUpButton::ZPullUpButton(wxWindow* parent, wxWindowID id, const wxSize& size, const wxString& label,
                             wxMenu* menu)
    : ZButton(parent, id, size, label, false), menu(menu)
{
    // The arrow flag is set after the base constructor has run, so both looks are rendered here
    // with it.
    arrow = true;
    renderLook(LookDown);
    renderLook(LookUp);
}

ZPullUpButton::~ZPullUpButton()
{
    delete menu;
}

void ZPullUpButton::beforeReleaseInside()
{
    if (!menu)
        return;
    // The scope lives until PopupMenu returns, which is when the menu is dismissed.
    const ModalLoops::Scope seen(ModalLoops::popDown(*menu));
    PopupMenu(menu, 0, height);
}

} // namespace zentor
