#include "canvas/menus/TypeMenus.h"

#include "foundation/Log.h"

#include <set>
#include <string>
#include <vector>

namespace zentor::canvas
{

namespace
{

struct SortRecord
{
    int32_t index;
    const TrunelDescription* description;
    std::string lowerPath;
};

// Equal display names order by identifier, different ones by lower-case
// path; a record in neither order with one already listed is dropped.
struct RecordOrder
{
    bool operator()(const SortRecord& a, const SortRecord& b) const
    {
        const TrunelDescription& x = *a.description;
        const TrunelDescription& y = *b.description;
        if (x.displayName == y.displayName)
            return x.identifier < y.identifier;
        return a.lowerPath < b.lowerPath;
    }
};

std::string lowerAscii(const std::string& text)
{
    std::string lower = text;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

} // namespace

std::string typeEntryLabel(const std::string& displayName)
{
    if (displayName.size() < 2 || displayName[0] != '&' || displayName[1] == '&')
        return displayName;
    std::string doubled;
    doubled.reserve(displayName.size() + 4);
    for (char c : displayName)
    {
        doubled += c;
        if (c == '&')
            doubled += '&';
    }
    return doubled;
}

namespace
{

// Every submenu and the entry have a name: no empty piece between tabs or at
// the end; only an entry right at the top ("\tName") starts with a tab.
bool isNamedMenuPath(const std::string& path)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t tab; (tab = path.find('\t', start)) != std::string::npos; start = tab + 1)
        pieces.push_back(path.substr(start, tab - start));
    pieces.push_back(path.substr(start));
    for (size_t i = 1; i < pieces.size(); ++i)
        if (pieces[i].empty())
            return false;
    return !pieces.front().empty() || pieces.size() == 2;
}

} // namespace

TypeMenuBuilder::TypeMenuBuilder(MenuSink& root, TypeMenuRange range) : root(&root), range(range)
{
    paths[std::string()] = this->root;
}

void TypeMenuBuilder::build(const std::vector<TrunelDescription>& descriptions)
{
    std::set<SortRecord, RecordOrder> records;
    for (size_t k = 0; k < descriptions.size(); ++k)
        records.insert(
            SortRecord{static_cast<int32_t>(k), &descriptions[k], lowerAscii(descriptions[k].menuPath)});
    for (const SortRecord& record : records)
    {
        const int64_t id = static_cast<int64_t>(range.idBase) + record.index;
        if (id > range.highestId)
        {
            logError(range.overflowMessage);
            continue;
        }
        const std::string& path = record.description->menuPath;
        if (!isNamedMenuPath(path))
        {
            logError("Module type without a menu name left out of the menu: " +
                     record.description->identifier);
            continue;
        }
        MenuSink& submenu = submenuFor(path);
        const size_t tab = path.rfind('\t');
        if (tab == std::string::npos)
            continue;
        submenu.appendEntry(static_cast<int>(id), typeEntryLabel(path.substr(tab + 1)));
    }
}

MenuSink* TypeMenuBuilder::categoryFor(const std::string& prefix)
{
    if (auto found = paths.find(prefix); found != paths.end())
        return found->second;
    const size_t tab = prefix.rfind('\t');
    if (tab == std::string::npos)
    {
        MenuSink& made = root->appendSubmenu(topCategoryId, prefix);
        paths[prefix] = &made;
        return &made;
    }
    MenuSink* outer = categoryFor(prefix.substr(0, tab));
    MenuSink& made = outer->appendSubmenu(innerCategoryId, prefix.substr(tab + 1));
    paths[prefix] = &made;
    return &made;
}

MenuSink& TypeMenuBuilder::submenuFor(const std::string& menuPath)
{
    const size_t tab = menuPath.rfind('\t');
    if (tab == std::string::npos)
        return *categoryFor(menuPath);
    // The entry's own submenu is the one its path before the last tab names;
    // an entry right at the top ("\tName") sits in the root.
    return *categoryFor(menuPath.substr(0, tab));
}

} // namespace zentor::canvas
