#pragma once
// The module-type entries of the canvas menu (to add a module) and of the
// Replace submenu (to replace the selection), built from the factory's
// descriptions: ordered by display name then identifier, or else by the
// lower-case menu path; each type under the submenus its menu path names,
// its id the range's base plus its index in the factory's list. An id past
// the range's top would reach another handler of the window: it is logged
// and gets no entry. GUI thread.

#include "canvas/menus/MenuSink.h"
#include "model/module/TrunelDescription.h"

#include <map>
#include <string>
#include <vector>

namespace zentor::canvas
{

struct TypeMenuRange
{
    int idBase;
    int highestId;
    const char* overflowMessage;
};

inline constexpr TypeMenuRange canvasTypeRange{1000, 19000, "Too many trunels, context menu will not work!"};
inline constexpr TypeMenuRange replaceTypeRange{21999, 34999,
                                                "Too many replace Trunels, contextual menu will not work"};
// The ids of category submenu entries: top level, and deeper.
inline constexpr int topCategoryId = 1;
inline constexpr int innerCategoryId = 2;

// "&Foo" keeps its ampersands on screen ("&&Foo"); "F&oo" keeps its mnemonic.
std::string typeEntryLabel(const std::string& displayName);

class TypeMenuBuilder
{
public:
    TypeMenuBuilder(MenuSink& root, TypeMenuRange range);

    // Appends the entries of the list (the factory's order) under the root.
    void build(const std::vector<TrunelDescription>& descriptions);
    // The submenu that holds the entry of the menu path, made on the way.
    MenuSink& submenuFor(const std::string& menuPath);

private:
    MenuSink* categoryFor(const std::string& prefix);

    MenuSink* root;
    TypeMenuRange range;
    // Path prefixes (parts joined by tabs) to their submenus; "" is the root.
    std::map<std::string, MenuSink*> paths;
};

} // namespace zentor::canvas
