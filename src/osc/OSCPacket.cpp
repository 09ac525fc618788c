#include "osc/OSCPacket.h"

#include <cstring>

namespace zentor
{

namespace
{

struct Element
{
    const char* data;
    size_t size;
};

// A ring of waiting elements.
class ElementQueue
{
public:
    bool full() const { return count == kOSCPacketQueueEntries; }
    bool empty() const { return count == 0; }
    void push(Element element)
    {
        entries[(first + count) % kOSCPacketQueueEntries] = element;
        ++count;
    }
    Element pop()
    {
        Element element = entries[first];
        first = (first + 1) % kOSCPacketQueueEntries;
        --count;
        return element;
    }

private:
    Element entries[kOSCPacketQueueEntries];
    size_t first = 0;
    size_t count = 0;
};

uint32_t readSize(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

bool isBundle(const Element& element)
{
    return element.size >= 8 && std::memcmp(element.data, "#bundle", 8) == 0;
}

// Queues the elements of a bundle; a bad size drops it and the rest.
void queueElements(const Element& bundle, ElementQueue& queue, OSCPacketResult& result)
{
    if (bundle.size < 16)
    {
        ++result.dropped;
        return;
    }
    size_t offset = 16;
    while (offset < bundle.size)
    {
        size_t room = bundle.size - offset;
        if (room < 4)
        {
            ++result.dropped;
            return;
        }
        uint32_t size = readSize(bundle.data + offset);
        if (size % 4 != 0 || size > room - 4 || queue.full())
        {
            ++result.dropped;
            return;
        }
        queue.push({bundle.data + offset + 4, size});
        offset += 4 + size;
    }
}

void dispatchMessage(const OSCContainer& root, const Element& message, const OSCReturnAddress* sender,
                     OSCMethodHandler unmatched, OSCHandlerList& found, OSCPacketResult& result)
{
    const void* zero = std::memchr(message.data, 0, message.size);
    if (!zero)
    {
        ++result.dropped;
        return;
    }
    size_t length = size_t(static_cast<const char*>(zero) - message.data);
    size_t padded = (length + 4) & ~size_t(3);
    if (padded > message.size)
    {
        ++result.dropped;
        return;
    }
    for (size_t i = length; i < padded; ++i)
        if (message.data[i] != 0)
        {
            ++result.dropped;
            return;
        }
    const char* address = message.data;
    const char* arguments = message.data + padded;
    auto argumentLength = static_cast<int32_t>(message.size - padded);
    ++result.messages;
    found.clear();
    dispatchAddress(root, std::string_view(address, length), found);
    if (found.empty())
    {
        ++result.unmatched;
        if (unmatched)
            unmatched(address, nullptr, argumentLength, arguments, kOSCTimeTagImmediately, sender);
        return;
    }
    for (size_t i = found.size(); i-- > 0;)
        found[i].handler(address, found[i].userData, argumentLength, arguments, kOSCTimeTagImmediately,
                         sender);
}

} // namespace

OSCPacketResult acceptOSCPacket(const OSCContainer& root, const char* data, size_t size,
                                const OSCReturnAddress* sender, OSCMethodHandler unmatched)
{
    OSCPacketResult result;
    if (!data || size == 0 || size % 4 != 0)
    {
        ++result.dropped;
        return result;
    }
    ElementQueue queue;
    OSCHandlerList found;
    queue.push({data, size});
    while (!queue.empty())
    {
        Element element = queue.pop();
        if (isBundle(element))
            queueElements(element, queue, result);
        else
            dispatchMessage(root, element, sender, unmatched, found, result);
    }
    return result;
}

} // namespace zentor
