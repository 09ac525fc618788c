/*
 * Builds a menu as a tree in which an entry owns its submenu, itself a MenuModel. Appending goes
 * through add, which also uses up a pending column break. Lookups for has, enable and check
 * descend into submenus through findEntry, while destroy and indexOf stay on this level.
 */
#include "canvas/menus/MenuModel.h"

namespace zentor::canvas
{

// The returned reference is good until entries changes again, since the vector may move its
// elements.
MenuModel::Entry& MenuModel::add(Kind kind, int id, const std::string& label)
{
    Entry entry;
    entry.kind = kind;
    entry.id = id;
    entry.label = label;
    entry.columnBreak = pendingBreak;
    pendingBreak = false;
    entries.push_back(std::move(entry));
    return entries.back();
}

void MenuModel::appendEntry(int id, const std::string& label)
{
    add(Normal, id, label);
}

void MenuModel::appendCheckEntry(int id, const std::string& label)
{
    add(Check, id, label);
}

MenuSink& MenuModel::appendSubmenu(int id, const std::string& label)
{
    Entry& entry = add(Submenu, id, label);
    // The submenu lives on the heap, so the returned sink stays valid when the vector of entries
    // grows.
    entry.submenu = std::make_unique<MenuModel>();
    return *entry.submenu;
}

MenuSink& MenuModel::insertSubmenu(size_t position, int id, const std::string& label)
{
    Entry entry;
    entry.kind = Submenu;
    entry.id = id;
    entry.label = label;
    entry.submenu = std::make_unique<MenuModel>();
    // A position past the end appends: 9 in a menu of 4 entries becomes 4. A pending column break
    // is left for the next appended entry.
    if (position > entries.size())
        position = entries.size();
    auto at = entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(position), std::move(entry));
    return *at->submenu;
}

void MenuModel::appendSeparator()
{
    add(Separator, 0, std::string());
}

MenuModel::Entry* MenuModel::findEntry(int id)
{
    for (Entry& entry : entries)
    {
        // Separators carry id 0 and are passed over, so a search for 0 cannot find one.
        if (entry.kind != Separator && entry.id == id)
            return &entry;
        if (entry.submenu)
            if (Entry* inner = entry.submenu->findEntry(id))
                return inner;
    }
    return nullptr;
}

const MenuModel::Entry* MenuModel::find(int id) const
{
    return const_cast<MenuModel*>(this)->findEntry(id);
}

const MenuModel* MenuModel::submenuOf(int id) const
{
    const Entry* entry = find(id);
    return entry ? entry->submenu.get() : nullptr;
}

void MenuModel::enable(int id, bool on)
{
    if (Entry* entry = findEntry(id))
        entry->enabled = on;
}

void MenuModel::check(int id, bool on)
{
    // If the first entry with the id is not a check entry, nothing changes.
    if (Entry* entry = findEntry(id); entry && entry->kind == Check)
        entry->checked = on;
}

void MenuModel::destroy(int id)
{
    const int at = indexOf(id);
    if (at >= 0)
        entries.erase(entries.begin() + at);
}

int MenuModel::indexOf(int id) const
{
    for (size_t n = 0; n < entries.size(); ++n)
        if (entries[n].kind != Separator && entries[n].id == id)
            return static_cast<int>(n);
    return -1;
}

std::vector<int> MenuModel::columnSizes() const
{
    std::vector<int> sizes;
    for (const Entry& entry : entries)
    {
        // The first entry opens a column even without a break. Two entries, a separator and then a
        // third entry after a break give the sizes 2 and 1.
        if (sizes.empty() || entry.columnBreak)
            sizes.push_back(0);
        if (entry.kind != Separator)
            ++sizes.back();
    }
    return sizes;
}

size_t MenuModel::countAll() const
{
    size_t count = 0;
    for (const Entry& entry : entries)
    {
        // A submenu's own entry counts as well: two plain entries beside a submenu of three make
        // 6.
        if (entry.kind != Separator)
            ++count;
        if (entry.submenu)
            count += entry.submenu->countAll();
    }
    return count;
}

} // namespace zentor::canvas
