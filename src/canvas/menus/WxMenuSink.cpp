#include "canvas/menus/WxMenuSink.h"

#include <wx/menu.h>
#include <wx/windowid.h>

#include <algorithm>

namespace zentor::canvas
{

namespace
{
constexpr int firstMovedId = 21999;
constexpr int lastMovedId = 35061;

wxString text(const std::string& label)
{
    return wxString::FromUTF8(label);
}

// Reserved once, so the toolkit hands none of it out for other items.
int movedBase()
{
    static const int base = wxIdManager::ReserveId(lastMovedId - firstMovedId + 1);
    return base;
}
} // namespace

int toolkitMenuId(int windowId)
{
    if (windowId < firstMovedId || windowId > lastMovedId || movedBase() == wxID_NONE)
        return windowId;
    return movedBase() + (windowId - firstMovedId);
}

int windowMenuId(int toolkitId)
{
    const int base = movedBase();
    if (base == wxID_NONE || toolkitId < base || toolkitId > base + (lastMovedId - firstMovedId))
        return toolkitId;
    return firstMovedId + (toolkitId - base);
}

WxMenuSink::WxMenuSink(wxMenu* menu) : menu(menu) {}

WxMenuSink::~WxMenuSink() = default;

void WxMenuSink::appendEntry(int id, const std::string& label)
{
    menu->Append(toolkitMenuId(id), text(label), wxString());
}

void WxMenuSink::appendCheckEntry(int id, const std::string& label)
{
    menu->AppendCheckItem(toolkitMenuId(id), text(label));
}

MenuSink& WxMenuSink::appendSubmenu(int id, const std::string& label)
{
    auto* inner = new wxMenu();
    menu->Append(toolkitMenuId(id), text(label), inner);
    submenus.push_back(std::make_unique<WxMenuSink>(inner));
    return *submenus.back();
}

MenuSink& WxMenuSink::insertSubmenu(size_t position, int id, const std::string& label)
{
    auto* inner = new wxMenu();
    menu->Insert(std::min(position, menu->GetMenuItemCount()), toolkitMenuId(id), text(label), inner);
    submenus.push_back(std::make_unique<WxMenuSink>(inner));
    return *submenus.back();
}

void WxMenuSink::appendSeparator()
{
    menu->AppendSeparator();
}

void WxMenuSink::breakColumn()
{
    menu->Break();
}

bool WxMenuSink::has(int id) const
{
    return menu->FindItem(toolkitMenuId(id)) != nullptr;
}

void WxMenuSink::enable(int id, bool on)
{
    if (wxMenuItem* item = menu->FindItem(toolkitMenuId(id)))
        item->Enable(on);
}

void WxMenuSink::check(int id, bool on)
{
    if (wxMenuItem* item = menu->FindItem(toolkitMenuId(id)); item && item->IsCheckable())
        item->Check(on);
}

void WxMenuSink::destroy(int id)
{
    wxMenuItem* item = menu->FindChildItem(toolkitMenuId(id));
    if (!item)
        return;
    if (wxMenu* inner = item->GetSubMenu())
        submenus.erase(std::remove_if(submenus.begin(), submenus.end(),
                                      [inner](const std::unique_ptr<WxMenuSink>& sink)
                                      { return sink->getMenu() == inner; }),
                       submenus.end());
    menu->Destroy(item);
}

size_t WxMenuSink::size() const
{
    return menu->GetMenuItemCount();
}

} // namespace zentor::canvas
