/*
 * Passes spare requests between threads without a lock. A cell's sequence number tells whose turn
 * it is: equal to a position, it awaits that position's push; one above, that position's pop.
 * RequestPool puts a count and a keep limit over one ring, and clear destroys what it holds.
 */
#include "media/RequestRing.h"

#include "foundation/AlignedMemory.h"

namespace zentor
{

void IORequest::destroy(IORequest* request)
{
    if (!request)
        return;
    alignedFree(request->data);
    delete request;
}

RequestRing::RequestRing(size_t capacity)
{
    // At least two cells are needed: with one, "filled for this position" and "free for the next"
    // would be the same number. A capacity of 5 gives 8.
    size_t size = 2;
    while (size < capacity)
        size <<= 1;
    cells = std::make_unique<Cell[]>(size);
    for (size_t i = 0; i < size; ++i)
        cells[i].sequence.store(i, std::memory_order_relaxed);
    mask = size - 1;
}

bool RequestRing::push(IORequest* request)
{
    size_t position = tail.load(std::memory_order_relaxed);
    for (;;)
    {
        Cell& cell = cells[position & mask];
        const size_t sequence = cell.sequence.load(std::memory_order_acquire);
        // Below 0 the cell has not been emptied since one lap back, so the ring is full; above 0
        // another push took this position.
        const auto difference = static_cast<std::ptrdiff_t>(sequence) - static_cast<std::ptrdiff_t>(position);
        if (difference == 0)
        {
            if (tail.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
            {
                cell.value = request;
                // This release pairs with the acquire in pop, so the value is visible before the
                // cell counts as filled.
                cell.sequence.store(position + 1, std::memory_order_release);
                return true;
            }
        }
        else if (difference < 0)
            return false;
        else
            position = tail.load(std::memory_order_relaxed);
    }
}

IORequest* RequestRing::pop()
{
    size_t position = head.load(std::memory_order_relaxed);
    for (;;)
    {
        Cell& cell = cells[position & mask];
        const size_t sequence = cell.sequence.load(std::memory_order_acquire);
        const auto difference =
            static_cast<std::ptrdiff_t>(sequence) - static_cast<std::ptrdiff_t>(position + 1);
        if (difference == 0)
        {
            if (head.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
            {
                IORequest* value = cell.value;
                // Opens the cell for the push one lap on: of 8 cells, cell 3 goes from 4 after the
                // push at position 3 to 11.
                cell.sequence.store(position + mask + 1, std::memory_order_release);
                return value;
            }
        }
        else if (difference < 0)
            return nullptr;
        else
            position = head.load(std::memory_order_relaxed);
    }
}

IORequest* RequestPool::take()
{
    IORequest* request = ring.pop();
    if (request)
        count.fetch_sub(1, std::memory_order_relaxed);
    return request;
}

bool RequestPool::give(IORequest* request)
{
    if (count.load(std::memory_order_relaxed) >= keepLimit.load(std::memory_order_relaxed))
        return false;
    if (!ring.push(request))
        return false;
    count.fetch_add(1, std::memory_order_relaxed);
    return true;
}

bool RequestPool::add(IORequest* request)
{
    if (!ring.push(request))
        return false;
    count.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void RequestPool::clear()
{
    while (IORequest* request = take())
        IORequest::destroy(request);
}

} // namespace zentor
