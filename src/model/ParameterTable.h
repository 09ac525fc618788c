#pragma once
// The parameters of one source by id.
//
// A sorted array of (id, parameter) pairs in the parameter area, with the
// part of an ordered map's interface that the owners use: lookup by id,
// insertion under an id, erasure, iteration by ascending id. A module keeps
// a dozen parameters or so; beside its parameters their pairs fill a line
// or two, where map nodes took three times the room. Inserting or erasing
// moves the pairs behind: an iterator or a reference into the table lasts
// until the next insertion or erasure.
//
// Same threads as the owner's parameters: changed by the GUI thread (or a
// constructor), read by any thread while no one changes it.

#include "model/TrunelStorage.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace zentor
{

class Parameter;

class ParameterTable
{
public:
    using value_type = std::pair<int32_t, Parameter*>;
    using Entries = std::vector<value_type, ParameterAreaAllocator<value_type>>;
    using iterator = Entries::iterator;
    using const_iterator = Entries::const_iterator;

    iterator begin() noexcept { return entries.begin(); }
    iterator end() noexcept { return entries.end(); }
    const_iterator begin() const noexcept { return entries.begin(); }
    const_iterator end() const noexcept { return entries.end(); }
    size_t size() const noexcept { return entries.size(); }
    bool empty() const noexcept { return entries.empty(); }
    // Empties the table and gives back its room.
    void clear() noexcept { Entries().swap(entries); }

    iterator lower_bound(int32_t id) noexcept
    {
        return std::lower_bound(entries.begin(), entries.end(), id, idBefore);
    }
    const_iterator lower_bound(int32_t id) const noexcept
    {
        return std::lower_bound(entries.begin(), entries.end(), id, idBefore);
    }
    iterator find(int32_t id) noexcept
    {
        auto it = lower_bound(id);
        return it != entries.end() && it->first == id ? it : entries.end();
    }
    const_iterator find(int32_t id) const noexcept
    {
        auto it = lower_bound(id);
        return it != entries.end() && it->first == id ? it : entries.end();
    }
    size_t count(int32_t id) const noexcept { return find(id) != end() ? 1 : 0; }

    // The parameter held under the id; a null one is inserted when there is
    // none.
    Parameter*& operator[](int32_t id)
    {
        auto it = lower_bound(id);
        if (it != entries.end() && it->first == id)
            return it->second;
        if (entries.size() == entries.capacity())
        {
            // Grows by a few pairs: a module adds its own to the built-ins.
            const size_t index = size_t(it - entries.begin());
            entries.reserve(entries.size() + std::max<size_t>(4, entries.size() / 4));
            it = entries.begin() + std::ptrdiff_t(index);
        }
        return entries.insert(it, value_type(id, nullptr))->second;
    }
    iterator erase(const_iterator it) { return entries.erase(it); }
    size_t erase(int32_t id)
    {
        auto it = find(id);
        if (it == entries.end())
            return 0;
        entries.erase(it);
        return 1;
    }

    // Room for `count` pairs, for an owner that knows how many come.
    void reserve(size_t count) { entries.reserve(count); }
    // No room beyond the pairs held: the owner declared all of them.
    void compact() { Entries(entries.begin(), entries.end()).swap(entries); }

private:
    static bool idBefore(const value_type& entry, int32_t id) noexcept { return entry.first < id; }

    Entries entries;
};

} // namespace zentor
