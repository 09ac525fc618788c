/*
 * Interns texts in one process-wide table, so that equal non-empty names share one counted entry.
 * Taking a name finds or creates its entry under the table's mutex, while dropping a count that is
 * not the last needs just an atomic exchange. The table holds no count of its own, so an entry
 * lives exactly as long as its holders.
 */
#include "foundation/SharedName.h"

#include <mutex>
#include <string_view>
#include <unordered_map>

namespace zentor
{

namespace
{

struct NameTable
{
    std::mutex lock;
    // Keyed by a view of each entry's own text.
    std::unordered_map<std::string_view, void*> entries;
};

// Never destroyed: holders in static objects may let go after exit starts.
NameTable& nameTable()
{
    static NameTable* const table = new NameTable();
    return *table;
}

} // namespace

const std::string& SharedName::emptyText() noexcept
{
    static const std::string* const empty = new std::string();
    return *empty;
}

SharedName::Entry* SharedName::take(const std::string& text)
{
    if (text.empty())
        return nullptr;
    NameTable& table = nameTable();
    std::lock_guard<std::mutex> hold(table.lock);
    // The lookup may view the caller's text, as the view is gone before the call returns.
    auto found = table.entries.find(std::string_view(text));
    if (found != table.entries.end())
    {
        auto* held = static_cast<Entry*>(found->second);
        // Relaxed order is enough: an entry is deleted under this same lock, so one found here is
        // still alive.
        held->holders.fetch_add(1, std::memory_order_relaxed);
        return held;
    }
    auto* made = new Entry{text};
    // The key views the entry's own text, which stays put on the heap when the map rehashes.
    table.entries.emplace(std::string_view(made->text), made);
    return made;
}

void SharedName::letGo(Entry* held) noexcept
{
    if (!held)
        return;
    // Another holder stays: nothing to lock.
    uint32_t holders = held->holders.load(std::memory_order_relaxed);
    // A failed exchange reloads the count, so the loop ends once it reads 1.
    while (holders > 1)
        if (held->holders.compare_exchange_weak(holders, holders - 1, std::memory_order_acq_rel))
            return;
    // Perhaps the last: the table decides, as a lookup may take it meanwhile.
    NameTable& table = nameTable();
    std::lock_guard<std::mutex> hold(table.lock);
    // If the count was 1 and a lookup raised it to 2 before the lock was gained, this returns 2
    // and the entry stays.
    if (held->holders.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Erase before delete, since the key points into the entry's text.
    table.entries.erase(std::string_view(held->text));
    delete held;
}

SharedName& SharedName::operator=(const SharedName& other) noexcept
{
    if (entry != other.entry)
    {
        hold(other.entry);
        letGo(entry);
        entry = other.entry;
    }
    return *this;
}

SharedName& SharedName::operator=(SharedName&& other) noexcept
{
    if (this != &other)
    {
        letGo(entry);
        entry = other.entry;
        other.entry = nullptr;
    }
    return *this;
}

SharedName& SharedName::operator=(const std::string& text)
{
    if (text == str())
        return *this;
    // Taken first: if allocation throws, the name keeps its old text.
    Entry* made = take(text);
    letGo(entry);
    entry = made;
    return *this;
}

size_t SharedName::textsHeld()
{
    NameTable& table = nameTable();
    std::lock_guard<std::mutex> hold(table.lock);
    return table.entries.size();
}

} // namespace zentor
