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
// Threads: changed by one thread at a time (the GUI thread, or a
// constructor); iterated by that thread. Once published (compact(), when the
// module is set up), lookups (find, count, lower_bound on a const table) may
// run on any thread while the table changes: a pair is never moved inside
// the array a lookup may be reading. An id past every other one is appended
// and counted in afterwards; any other insertion or an erasure makes a new
// array, and the old ones are kept until the table is cleared, so that a
// lookup that read the old array still reads live memory.

#include "model/module/TrunelStorage.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace zentor
{

class Parameter;

class ParameterTable
{
public:
    using value_type = std::pair<int32_t, Parameter*>;
    using iterator = value_type*;
    using const_iterator = const value_type*;

    ParameterTable() = default;
    ~ParameterTable() { clear(); }
    ParameterTable(const ParameterTable&) = delete;
    ParameterTable& operator=(const ParameterTable&) = delete;

    // The changing thread's view.
    iterator begin() noexcept { return pairsOf(current()); }
    iterator end() noexcept { return pairsOf(current()) + sizeOf(current()); }
    const_iterator begin() const noexcept { return pairsOf(current()); }
    const_iterator end() const noexcept { return pairsOf(current()) + sizeOf(current()); }
    size_t size() const noexcept { return sizeOf(current()); }
    bool empty() const noexcept { return size() == 0; }

    // Empties the table and gives back its room, the kept arrays too; no
    // lookup may run meanwhile.
    void clear() noexcept;

    iterator lower_bound(int32_t id) noexcept
    {
        Block* block = current();
        return std::lower_bound(pairsOf(block), pairsOf(block) + sizeOf(block), id, idBefore);
    }
    // Any thread.
    const_iterator lower_bound(int32_t id) const noexcept
    {
        const Block* block = current();
        const size_t count = sizeOf(block);
        return std::lower_bound(pairsOf(block), pairsOf(block) + count, id, idBefore);
    }
    iterator find(int32_t id) noexcept
    {
        Block* block = current();
        value_type* last = pairsOf(block) + sizeOf(block);
        value_type* it = std::lower_bound(pairsOf(block), last, id, idBefore);
        return it != last && it->first == id ? it : end();
    }
    // Not found: the end of the array it read, end() on the changing thread.
    const_iterator find(int32_t id) const noexcept
    {
        const Block* block = current();
        const value_type* last = pairsOf(block) + sizeOf(block);
        const value_type* it = std::lower_bound(pairsOf(block), last, id, idBefore);
        return it != last && it->first == id ? it : last;
    }
    // Any thread: the parameter held under the id, or null.
    Parameter* lookup(int32_t id) const noexcept
    {
        const Block* block = current();
        const value_type* last = pairsOf(block) + sizeOf(block);
        const value_type* it = std::lower_bound(pairsOf(block), last, id, idBefore);
        return it != last && it->first == id ? it->second : nullptr;
    }
    // Any thread.
    size_t count(int32_t id) const noexcept
    {
        const Block* block = current();
        const value_type* last = pairsOf(block) + sizeOf(block);
        const value_type* it = std::lower_bound(pairsOf(block), last, id, idBefore);
        return it != last && it->first == id ? 1 : 0;
    }

    // The parameter held under the id; a null one is inserted when there is
    // none.
    Parameter*& operator[](int32_t id)
    {
        Block* block = current();
        value_type* it = lower_bound(id);
        if (it != pairsOf(block) + sizeOf(block) && it->first == id)
            return it->second;
        return insertAt(size_t(it - pairsOf(block)), id)->second;
    }
    iterator erase(const_iterator it) { return eraseAt(size_t(it - pairsOf(current()))); }
    size_t erase(int32_t id)
    {
        Block* block = current();
        value_type* it = lower_bound(id);
        if (it == pairsOf(block) + sizeOf(block) || it->first != id)
            return 0;
        eraseAt(size_t(it - pairsOf(block)));
        return 1;
    }

    // Room for `count` pairs, for an owner that knows how many come.
    void reserve(size_t count);
    // No room beyond the pairs held (the owner declared all of them), and
    // from now on lookups may run on other threads.
    void compact();

private:
    struct Block
    {
        std::atomic<uint32_t> size;
        uint32_t capacity;
        // The next array kept after this one was replaced.
        Block* kept;
        value_type* pairs() noexcept { return reinterpret_cast<value_type*>(this + 1); }
    };
    static_assert(sizeof(Block) % alignof(value_type) == 0, "the pairs follow the header");

    Block* current() const noexcept { return live.load(std::memory_order_acquire); }
    static value_type* pairsOf(Block* block) noexcept { return block ? block->pairs() : nullptr; }
    static const value_type* pairsOf(const Block* block) noexcept
    {
        return block ? const_cast<Block*>(block)->pairs() : nullptr;
    }
    static size_t sizeOf(const Block* block) noexcept
    {
        return block ? block->size.load(std::memory_order_acquire) : 0;
    }
    static bool idBefore(const value_type& entry, int32_t id) noexcept { return entry.first < id; }

    static Block* makeBlock(size_t capacity);
    static void freeBlock(Block* block) noexcept;
    // Makes `replacement` the live array; the old one is freed, or kept
    // once lookups may be reading it.
    void replace(Block* replacement) noexcept;
    value_type* insertAt(size_t index, int32_t id);
    iterator eraseAt(size_t index);

    std::atomic<Block*> live{nullptr};
    Block* kept = nullptr;
    bool published = false;
};

inline ParameterTable::Block* ParameterTable::makeBlock(size_t capacity)
{
    void* room = TrunelStorage::allocateSized(sizeof(Block) + capacity * sizeof(value_type),
                                              TrunelStorage::Area::Parameters);
    Block* block = new (room) Block;
    block->size.store(0, std::memory_order_relaxed);
    block->capacity = uint32_t(capacity);
    block->kept = nullptr;
    return block;
}

inline void ParameterTable::freeBlock(Block* block) noexcept
{
    const size_t bytes = sizeof(Block) + size_t(block->capacity) * sizeof(value_type);
    block->~Block();
    TrunelStorage::releaseSized(block, bytes, TrunelStorage::Area::Parameters);
}

inline void ParameterTable::clear() noexcept
{
    if (Block* block = live.exchange(nullptr, std::memory_order_acq_rel))
        freeBlock(block);
    while (Block* old = kept)
    {
        kept = old->kept;
        freeBlock(old);
    }
    published = false;
}

inline void ParameterTable::replace(Block* replacement) noexcept
{
    Block* old = live.exchange(replacement, std::memory_order_acq_rel);
    if (!old)
        return;
    if (!published)
    {
        freeBlock(old);
        return;
    }
    old->kept = kept;
    kept = old;
}

inline ParameterTable::value_type* ParameterTable::insertAt(size_t index, int32_t id)
{
    Block* block = current();
    const size_t count = sizeOf(block);
    const size_t capacity = block ? block->capacity : 0;
    if (count < capacity && (index == count || !published))
    {
        // An append is counted in after the pair is written; before
        // publishing nobody else reads, so the pairs behind may move.
        value_type* pairs = block->pairs();
        std::memmove(static_cast<void*>(pairs + index + 1), pairs + index,
                     (count - index) * sizeof(value_type));
        pairs[index] = value_type(id, nullptr);
        block->size.store(uint32_t(count + 1), std::memory_order_release);
        return pairs + index;
    }
    // A full array grows: by a quarter, by half once old arrays are kept,
    // so that those add up to a few times the last one. A module adds its
    // own few to the built-ins.
    const size_t room =
        count == capacity ? count + std::max<size_t>(4, published ? count / 2 : count / 4) : capacity;
    Block* replacement = makeBlock(room);
    value_type* to = replacement->pairs();
    const value_type* from = pairsOf(block);
    std::memcpy(static_cast<void*>(to), from, index * sizeof(value_type));
    to[index] = value_type(id, nullptr);
    std::memcpy(static_cast<void*>(to + index + 1), from + index, (count - index) * sizeof(value_type));
    replacement->size.store(uint32_t(count + 1), std::memory_order_relaxed);
    replace(replacement);
    return to + index;
}

inline ParameterTable::iterator ParameterTable::eraseAt(size_t index)
{
    Block* block = current();
    const size_t count = sizeOf(block);
    value_type* pairs = block->pairs();
    if (!published)
    {
        std::memmove(static_cast<void*>(pairs + index), pairs + index + 1,
                     (count - index - 1) * sizeof(value_type));
        block->size.store(uint32_t(count - 1), std::memory_order_release);
        return pairs + index;
    }
    Block* replacement = makeBlock(block->capacity);
    value_type* to = replacement->pairs();
    std::memcpy(static_cast<void*>(to), pairs, index * sizeof(value_type));
    std::memcpy(static_cast<void*>(to + index), pairs + index + 1, (count - index - 1) * sizeof(value_type));
    replacement->size.store(uint32_t(count - 1), std::memory_order_relaxed);
    replace(replacement);
    return to + index;
}

inline void ParameterTable::reserve(size_t count)
{
    Block* block = current();
    if (block && block->capacity >= count)
        return;
    const size_t held = sizeOf(block);
    Block* replacement = makeBlock(std::max(count, held));
    if (held)
        std::memcpy(static_cast<void*>(replacement->pairs()), block->pairs(), held * sizeof(value_type));
    replacement->size.store(uint32_t(held), std::memory_order_relaxed);
    replace(replacement);
}

inline void ParameterTable::compact()
{
    Block* block = current();
    if (!published && block && block->capacity > sizeOf(block))
    {
        const size_t held = sizeOf(block);
        Block* replacement = makeBlock(held);
        std::memcpy(static_cast<void*>(replacement->pairs()), block->pairs(), held * sizeof(value_type));
        replacement->size.store(uint32_t(held), std::memory_order_relaxed);
        replace(replacement);
    }
    published = true;
}

} // namespace zentor
