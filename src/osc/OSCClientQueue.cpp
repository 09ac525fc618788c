/*
 * Stores text arguments in a record, reads records back in writing order and moves them through
 * the ring. A producer reserves a cell, fills it and publishes it (push does all three); the
 * consumer peeks, then pops. A cell's sequence tells whose turn it is: equal to the position it is
 * free, one more it is published, and pop moves it on by a whole lap.
 */
#include "osc/OSCClientQueue.h"

namespace zentor
{

bool OSCSendRecord::addText(std::string_view text)
{
    // Tag and closing zero need two bytes beyond the text. Checked together, so addZeroTerminated
    // cannot fail once the tag is written. With 1000 bytes used, 22 characters fit and 23 do not.
    if (text.size() + 2 > kBytes - used)
        return false;
    bytes[used++] = OSCSendText;
    addZeroTerminated(text);
    ++arguments;
    return true;
}

const char* OSCSendRecordReader::text()
{
    const char* start = record.bytes + offset;
    offset += std::strlen(start) + 1;
    return start;
}

char OSCSendRecordReader::tag()
{
    return record.bytes[offset++];
}

float OSCSendRecordReader::floatValue()
{
    float value = 0;
    // Copied bytewise, as a value behind a one-byte tag may be unaligned.
    std::memcpy(&value, record.bytes + offset, sizeof value);
    offset += sizeof value;
    return value;
}

int32_t OSCSendRecordReader::integerValue()
{
    int32_t value = 0;
    std::memcpy(&value, record.bytes + offset, sizeof value);
    offset += sizeof value;
    return value;
}

OSCSendQueue::OSCSendQueue(size_t capacity)
{
    size_t size = 1;
    // 1500 becomes 2048, so that position & mask can replace a division.
    while (size < capacity)
        size <<= 1;
    cells.reset(new Cell[size]);
    for (size_t i = 0; i < size; ++i)
        cells[i].sequence.store(i, std::memory_order_relaxed);
    mask = size - 1;
}

bool OSCSendQueue::push(const OSCSendRecord& record, OSCTargetEndpoint* endpoint)
{
    size_t position = 0;
    OSCSendRecord* copy = reserve(position);
    if (!copy)
        return false;
    copy->endpoint = endpoint;
    copy->pieces = record.pieces;
    copy->arguments = record.arguments;
    copy->textTwin = record.textTwin;
    copy->retire = record.retire;
    copy->used = record.used;
    std::memcpy(copy->bytes, record.bytes, record.used);
    publish(position);
    return true;
}

OSCSendRecord* OSCSendQueue::reserve(size_t& position)
{
    position = enqueue.load(std::memory_order_relaxed);
    for (;;)
    {
        Cell& cell = cells[position & mask];
        const size_t sequence = cell.sequence.load(std::memory_order_acquire);
        // In a ring of 8, position 8 falls on cell 0. Sequence 8 means popped and free; 1 means
        // the last lap's record is still there, and the difference of -7 reports a full ring.
        const intptr_t difference = intptr_t(sequence) - intptr_t(position);
        if (difference == 0)
        {
            // A failed exchange loads the current position, and the loop tries again with that
            // one.
            if (enqueue.compare_exchange_weak(position, position + 1, std::memory_order_seq_cst,
                                              std::memory_order_relaxed))
                return &cell.record;
        }
        else if (difference < 0)
        {
            return nullptr;
        }
        else
        {
            position = enqueue.load(std::memory_order_relaxed);
        }
    }
}

void OSCSendQueue::publish(size_t position)
{
    cells[position & mask].sequence.store(position + 1, std::memory_order_release);
}

OSCSendRecord* OSCSendQueue::peek(size_t ahead)
{
    const size_t position = dequeue + ahead;
    Cell& cell = cells[position & mask];
    if (cell.sequence.load(std::memory_order_acquire) != position + 1)
        return nullptr;
    return &cell.record;
}

void OSCSendQueue::pop()
{
    Cell& cell = cells[dequeue & mask];
    cell.sequence.store(dequeue + mask + 1, std::memory_order_release);
    ++dequeue;
}

bool OSCSendQueue::empty() const
{
    // A claimed cell counts before it is published, so this can be false while front() returns
    // null.
    return enqueue.load(std::memory_order_seq_cst) == dequeue;
}

} // namespace zentor
