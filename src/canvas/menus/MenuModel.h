#pragma once
// A menu held in memory: what the builders made, entry by entry, with
// enabled and checked states and column breaks, for tests and benchmarks.

#include "canvas/menus/MenuSink.h"

#include <memory>
#include <vector>

namespace zentor::canvas
{

class MenuModel : public MenuSink
{
public:
    enum Kind
    {
        Normal,
        Check,
        Submenu,
        Separator
    };
    struct Entry
    {
        Kind kind = Normal;
        int id = 0;
        std::string label;
        bool enabled = true;
        bool checked = false;
        // The entry starts a new column.
        bool columnBreak = false;
        std::unique_ptr<MenuModel> submenu;
    };

    void appendEntry(int id, const std::string& label) override;
    void appendCheckEntry(int id, const std::string& label) override;
    MenuSink& appendSubmenu(int id, const std::string& label) override;
    MenuSink& insertSubmenu(size_t position, int id, const std::string& label) override;
    void appendSeparator() override;
    void breakColumn() override { pendingBreak = true; }
    bool has(int id) const override { return find(id) != nullptr; }
    void enable(int id, bool on) override;
    void check(int id, bool on) override;
    void destroy(int id) override;
    size_t size() const override { return entries.size(); }

    const std::vector<Entry>& getEntries() const { return entries; }
    // The first entry with the id here or in a submenu, depth first; null when none.
    const Entry* find(int id) const;
    // The submenu of the first entry with the id; null when none.
    const MenuModel* submenuOf(int id) const;
    // The position of the entry with the id in this menu itself, or -1.
    int indexOf(int id) const;
    // The number of non-separator entries of each column of this menu.
    std::vector<int> columnSizes() const;
    // The entries of this menu and its submenus, separators not counted.
    size_t countAll() const;

private:
    Entry& add(Kind kind, int id, const std::string& label);
    Entry* findEntry(int id);

    std::vector<Entry> entries;
    bool pendingBreak = false;
};

} // namespace zentor::canvas
