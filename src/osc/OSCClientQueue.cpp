#include "osc/OSCClientQueue.h"

namespace zentor
{

bool OSCSendRecord::append(const void* data, size_t length)
{
    if (length > kBytes - used)
        return false;
    std::memcpy(bytes + used, data, length);
    used = uint16_t(used + length);
    return true;
}

bool OSCSendRecord::addPiece(std::string_view text)
{
    const char zero = 0;
    if (text.size() + 1 > kBytes - used)
        return false;
    append(text.data(), text.size());
    append(&zero, 1);
    ++pieces;
    return true;
}

bool OSCSendRecord::addAddress(std::string_view text)
{
    const char zero = 0;
    if (text.size() + 1 > kBytes - used)
        return false;
    append(text.data(), text.size());
    return append(&zero, 1);
}

bool OSCSendRecord::addFloat(float value)
{
    if (5 > kBytes - used)
        return false;
    const char tag = OSCSendFloat;
    append(&tag, 1);
    append(&value, sizeof value);
    ++arguments;
    return true;
}

bool OSCSendRecord::addInteger(int32_t value)
{
    if (5 > kBytes - used)
        return false;
    const char tag = OSCSendInteger;
    append(&tag, 1);
    append(&value, sizeof value);
    ++arguments;
    return true;
}

bool OSCSendRecord::addText(std::string_view text)
{
    const char zero = 0;
    if (text.size() + 2 > kBytes - used)
        return false;
    const char tag = OSCSendText;
    append(&tag, 1);
    append(text.data(), text.size());
    append(&zero, 1);
    ++arguments;
    return true;
}

bool OSCSendRecord::addTwinText(std::string_view text)
{
    const char zero = 0;
    if (text.size() + 1 > kBytes - used)
        return false;
    append(text.data(), text.size());
    append(&zero, 1);
    textTwin = true;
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
    while (size < capacity)
        size <<= 1;
    cells.reset(new Cell[size]);
    for (size_t i = 0; i < size; ++i)
        cells[i].sequence.store(i, std::memory_order_relaxed);
    mask = size - 1;
}

bool OSCSendQueue::push(const OSCSendRecord& record, OSCTargetEndpoint* endpoint)
{
    size_t position = enqueue.load(std::memory_order_relaxed);
    for (;;)
    {
        Cell& cell = cells[position & mask];
        const size_t sequence = cell.sequence.load(std::memory_order_acquire);
        const intptr_t difference = intptr_t(sequence) - intptr_t(position);
        if (difference == 0)
        {
            if (enqueue.compare_exchange_weak(position, position + 1, std::memory_order_seq_cst,
                                              std::memory_order_relaxed))
            {
                OSCSendRecord& copy = cell.record;
                copy.endpoint = endpoint;
                copy.pieces = record.pieces;
                copy.arguments = record.arguments;
                copy.textTwin = record.textTwin;
                copy.retire = record.retire;
                copy.used = record.used;
                std::memcpy(copy.bytes, record.bytes, record.used);
                cell.sequence.store(position + 1, std::memory_order_release);
                return true;
            }
        }
        else if (difference < 0)
        {
            return false;
        }
        else
        {
            position = enqueue.load(std::memory_order_relaxed);
        }
    }
}

OSCSendRecord* OSCSendQueue::front()
{
    Cell& cell = cells[dequeue & mask];
    if (cell.sequence.load(std::memory_order_acquire) != dequeue + 1)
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
    return enqueue.load(std::memory_order_seq_cst) == dequeue;
}

} // namespace zentor
