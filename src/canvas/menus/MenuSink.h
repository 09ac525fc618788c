#pragma once
// A menu as the patch window's menu builders see it: entries, check
// entries, submenus, separators and column breaks, found again by id to be
// enabled, checked or destroyed. The window hands in the toolkit's menus
// through WxMenuSink; tests and benchmarks build into MenuModel. GUI thread.

#include <cstddef>
#include <string>

namespace zentor::canvas
{

class MenuSink
{
public:
    virtual ~MenuSink() = default;

    virtual void appendEntry(int id, const std::string& label) = 0;
    virtual void appendCheckEntry(int id, const std::string& label) = 0;
    // A new empty submenu under an entry appended with the id; the returned
    // sink belongs to this menu and lives until that entry is destroyed.
    virtual MenuSink& appendSubmenu(int id, const std::string& label) = 0;
    // The same, inserted at the position (from 0, separators counted).
    virtual MenuSink& insertSubmenu(size_t position, int id, const std::string& label) = 0;
    virtual void appendSeparator() = 0;
    // The next entry appended starts a new column.
    virtual void breakColumn() = 0;

    // Whether an entry with the id is in this menu or one of its submenus.
    virtual bool has(int id) const = 0;
    // The first entry with the id, in this menu or its submenus; none, nothing.
    virtual void enable(int id, bool on) = 0;
    virtual void check(int id, bool on) = 0;
    // Removes the first entry of this menu itself with the id, and its submenu.
    virtual void destroy(int id) = 0;
    // Entries of this menu itself, separators counted.
    virtual size_t size() const = 0;
};

} // namespace zentor::canvas
