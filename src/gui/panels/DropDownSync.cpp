/*
 * Works out list contents, selections and file assignments for drop-downs as plain functions that
 * keep no state between calls. bringItemsInLine edits an existing list through the DropDownItems
 * interface, while initialSelection answers for a list that still equals the choices. For a drop,
 * the paths answered by loadDroppedFiles are suited to be the input of chooseDroppedFiles, and
 * their order decides which file wins.
 */
#include "gui/panels/DropDownSync.h"

#include "media/MediaPool.h"
#include "model/parameters/Parameter.h"

#include <algorithm>
#include <set>

namespace zentor
{

namespace
{

bool isText(const Parameter& parameter)
{
    return parameter.getKind() == ParameterKind::Text;
}

// The selection among count items of a parameter of another kind.
int indexSelection(const Parameter& parameter, size_t count)
{
    // Starts at -1, which already means no selection, and a negative or too large index ends as -1
    // as well.
    int index = -1;
    parameter.getValue(index);
    return index >= 0 && size_t(index) < count ? index : -1;
}

} // namespace

void bringItemsInLine(DropDownItems& items, const Parameter& parameter)
{
    const std::vector<std::string>& choices = parameter.getChoices();
    const bool text = isText(parameter);
    if (text || items.count() != choices.size())
    {
        const std::set<std::string> wanted(choices.begin(), choices.end());
        // Runs from the end because a removal shifts only the items behind it, which have been
        // visited already. With items A, B, C and choices C, D, A, B goes and D is appended,
        // giving A, C, D.
        for (size_t index = items.count(); index-- > 0;)
            if (!wanted.count(items.text(index)))
                items.remove(index);
        std::set<std::string> present;
        for (size_t index = 0; index < items.count(); ++index)
            present.insert(items.text(index));
        for (const std::string& choice : choices)
            if (present.insert(choice).second)
                items.append(choice);
    }
    if (text)
    {
        // Selected by text and not by index, as the items may stand in another order than the
        // choices. Of equal items the first one wins.
        const std::string& stored = parameter.getTextValue();
        int selected = -1;
        if (!stored.empty())
            for (size_t index = 0; index < items.count() && selected < 0; ++index)
                if (items.text(index) == stored)
                    selected = int(index);
        items.select(selected);
        return;
    }
    const int selected = indexSelection(parameter, items.count());
    items.select(selected);
    if (selected >= 0 && size_t(selected) < choices.size() &&
        items.text(size_t(selected)) != choices[size_t(selected)])
    {
        items.setText(size_t(selected), choices[size_t(selected)]);
        // Selects again because replacing an item's text may cost a list its selection.
        items.select(selected);
    }
}

int initialSelection(const Parameter& parameter)
{
    const std::vector<std::string>& choices = parameter.getChoices();
    if (!isText(parameter))
        return indexSelection(parameter, choices.size());
    const std::string& stored = parameter.getTextValue();
    if (stored.empty())
        return -1;
    const auto found = std::find(choices.begin(), choices.end(), stored);
    return found == choices.end() ? -1 : int(found - choices.begin());
}

std::vector<std::string> loadDroppedFiles(const std::vector<std::string>& names,
                                          const std::function<int32_t(const std::string& path)>& load,
                                          DropOrder order)
{
    std::vector<std::string> once;
    if (order == DropOrder::Sorted)
    {
        // The set both sorts and drops repeats: b, a, b becomes a, b. In the dropped order the
        // same names give b, a.
        const std::set<std::string> sorted(names.begin(), names.end());
        once.assign(sorted.begin(), sorted.end());
    }
    else
    {
        std::set<std::string> seen;
        for (const std::string& name : names)
            if (seen.insert(name).second)
                once.push_back(name);
    }
    std::vector<std::string> loaded;
    for (const std::string& name : once)
        if (load(name) == MediaPool::kLoaded)
            loaded.push_back(name);
    return loaded;
}

std::vector<DroppedFileChoice>
chooseDroppedFiles(const std::vector<std::string>& loadedPaths,
                   const std::vector<std::vector<int32_t>>& entryTypes,
                   const std::function<int32_t(const std::string& path)>& typeOf)
{
    // The type of each path is asked for once and kept at the path's index. A -1 matches nothing,
    // since the types below count from 0.
    std::vector<int32_t> types;
    types.reserve(loadedPaths.size());
    for (const std::string& path : loadedPaths)
        types.push_back(typeOf(path));
    std::vector<DroppedFileChoice> chosen;
    // The type is the outer loop, so all entries are served for one type before the next. Take
    // paths x, y, z of types 1, 0, 0, entry 0 listing 0 and 1, and entry 1 listing 0: the choices
    // are y for entry 0, y for entry 1, then x for entry 0.
    for (int32_t type = 0; type < MediaPool::kTypes; ++type)
        for (size_t entry = 0; entry < entryTypes.size(); ++entry)
        {
            const std::vector<int32_t>& listed = entryTypes[entry];
            if (std::find(listed.begin(), listed.end(), type) == listed.end())
                continue;
            for (size_t index = 0; index < loadedPaths.size(); ++index)
                if (types[index] == type)
                {
                    chosen.push_back({entry, loadedPaths[index]});
                    // Stops at the first match, so an entry gets at most one file per type; the
                    // same file may still go to several entries.
                    break;
                }
        }
    return chosen;
}

} // namespace zentor
