#pragma once
// The toolkit's menu behind the menu-sink interface: entries become menu
// items with the ids the window routes, a column break is wxMenu::Break.
// The toolkit takes item ids below 0x7fff or in its own automatic range
// only, so the window's ids from 21999 up (the Replace types and the fixed
// entries) stand there for a block reserved in the automatic range.
// The sink does not own its menu; the sinks of submenus it made are its
// own and go with their entries. GUI thread.

#include "canvas/menus/MenuSink.h"

#include <memory>
#include <vector>

class wxMenu;

namespace zentor::canvas
{

// The toolkit's id of a window menu id, and back; ids outside the moved
// range are their own.
int toolkitMenuId(int windowId);
int windowMenuId(int toolkitId);

class WxMenuSink : public MenuSink
{
public:
    explicit WxMenuSink(wxMenu* menu);
    ~WxMenuSink() override;

    wxMenu* getMenu() const { return menu; }

    void appendEntry(int id, const std::string& label) override;
    void appendCheckEntry(int id, const std::string& label) override;
    MenuSink& appendSubmenu(int id, const std::string& label) override;
    MenuSink& insertSubmenu(size_t position, int id, const std::string& label) override;
    void appendSeparator() override;
    void breakColumn() override;
    bool has(int id) const override;
    void enable(int id, bool on) override;
    void check(int id, bool on) override;
    void destroy(int id) override;
    size_t size() const override;

private:
    wxMenu* menu;
    std::vector<std::unique_ptr<WxMenuSink>> submenus;
};

} // namespace zentor::canvas
