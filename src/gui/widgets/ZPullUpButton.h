#pragma once
// A ZButton that pops up its own menu, below itself, when clicked; the
// commands are the menu's items. The button owns the menu.

#include "gui/widgets/ZButton.h"

class wxMenu;

namespace zentor
{

class ZPullUpButton : public ZButton
{
public:
    // Fitted to its label; the menu may be null.
    ZPullUpButton(wxWindow* parent, wxWindowID id, const wxString& label, wxMenu* menu);
    // Of the given size, with a "v" near its right edge.
    ZPullUpButton(wxWindow* parent, wxWindowID id, const wxSize& size, const wxString& label, wxMenu* menu);
    ~ZPullUpButton() override;

    // Replaces the menu pointer; the button deletes the menu it holds when
    // it is destroyed.
    void setMenu(wxMenu* newMenu) { menu = newMenu; }
    wxMenu* getMenu() const { return menu; }

protected:
    // The menu opens while the button still shows pressed; no command of
    // the button's own.
    void beforeReleaseInside() override;
    void afterReleaseInside(const wxMouseEvent&) override {}

private:
    wxMenu* menu = nullptr;
};

} // namespace zentor
