/*
 * Walks an OSC packet and calls the handlers its messages match. acceptOSCPacket puts the whole
 * packet in a queue, then pops elements one by one: a bundle appends its elements to the back,
 * anything else goes to dispatchMessage. The queue, the list of found handlers and the step budget
 * live for one packet and are shared by all its messages. Elements point into the caller's data,
 * which must stay in place until the call returns.
 */
#include "osc/OSCPacket.h"

#include "osc/OSCPatternMatch.h"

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
        // Wraps round: with first at 198 and count 5, the new element goes to slot 3. Neither push
        // nor pop checks the count, so callers test full() or empty() first.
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
    // Sizes are big-endian whatever the machine: bytes 0, 0, 1, 4 give 260. Reading by byte also
    // needs no alignment.
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

bool isBundle(const Element& element)
{
    // Eight bytes are compared, so the zero that ends the tag has to be there too.
    return element.size >= 8 && std::memcmp(element.data, "#bundle", 8) == 0;
}

// Queues the elements of a bundle; a bad size drops it and the rest.
void queueElements(const Element& bundle, ElementQueue& queue, OSCPacketResult& result)
{
    // The elements start after 16 bytes, the 8 of the tag and the 8 of the time tag. A bundle of
    // exactly 16 is valid and empty.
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
        // room is at least 4 here, so the subtraction cannot wrap, while adding 4 to a huge size
        // might. With room 20, a size of 16 fits and 20 is refused. The walk stops at a bad size
        // because the next element can no longer be located; elements queued before it are still
        // dispatched.
        if (size % 4 != 0 || size > room - 4 || queue.full())
        {
            ++result.dropped;
            return;
        }
        queue.push({bundle.data + offset + 4, size});
        offset += 4 + size;
    }
}

// True when the element is a message that dispatchMessage would take
// apart (its address ends within it, padded with zeros).
bool wellFormedMessage(const Element& message)
{
    const void* zero = std::memchr(message.data, 0, message.size);
    if (!zero)
        return false;
    size_t length = size_t(static_cast<const char*>(zero) - message.data);
    // Rounds up past the ending zero to a multiple of 4: an address of 3 characters takes 4 bytes,
    // one of 4 takes 8.
    size_t padded = (length + 4) & ~size_t(3);
    if (padded > message.size)
        return false;
    for (size_t i = length; i < padded; ++i)
        if (message.data[i] != 0)
            return false;
    return true;
}

// Holds the tree's lock, when it has one, for one message.
class MessageHold
{
public:
    explicit MessageHold(Lockable* lock) : lock(lock)
    {
        if (lock)
            lock->lock();
    }
    ~MessageHold()
    {
        if (lock)
            lock->unlock();
    }
    MessageHold(const MessageHold&) = delete;
    MessageHold& operator=(const MessageHold&) = delete;

private:
    Lockable* lock;
};

void dispatchMessage(const OSCTreeAccess& tree, const Element& message, const OSCReturnAddress* sender,
                     OSCMethodHandler unmatched, OSCHandlerList& found, OSCPatternBudget& budget,
                     OSCPacketResult& result)
{
    if (!wellFormedMessage(message))
    {
        ++result.dropped;
        return;
    }
    // The check above found a zero inside the element, so strlen stops there and padded is at most
    // message.size.
    const size_t length = std::strlen(message.data);
    const size_t padded = (length + 4) & ~size_t(3);
    const char* address = message.data;
    const char* arguments = message.data + padded;
    auto argumentLength = static_cast<int32_t>(message.size - padded);
    // Held until the function returns, so the handlers run under the tree's lock as well.
    MessageHold hold(tree.lock);
    const OSCContainer* root = tree.root(tree.context);
    if (!root)
    {
        ++result.dropped;
        return;
    }
    // The list is reused from message to message; handlers left from the last one would be called
    // again.
    found.clear();
    dispatchAddress(*root, std::string_view(address, length), found, budget);
    // Handlers are paid for before the first is called, in 64 bits so that the product cannot
    // wrap. Matching has already drawn on the same budget.
    const uint64_t handlerSteps = uint64_t(found.size()) * kOSCHandlerCallSteps;
    if (budget.exceeded || handlerSteps > budget.steps)
    {
        // Not this message either: none is handled in part.
        budget.steps = 0;
        budget.exceeded = true;
        ++result.overBudget;
        return;
    }
    budget.steps -= uint32_t(handlerSteps);
    ++result.messages;
    if (found.empty())
    {
        ++result.unmatched;
        if (unmatched)
            unmatched(address, nullptr, argumentLength, arguments, kOSCTimeTagImmediately, sender);
        return;
    }
    // Testing before the decrement lets the unsigned index end at 0: three handlers run as 2, 1,
    // 0.
    for (size_t i = found.size(); i-- > 0;)
        found[i].handler(address, found[i].userData, argumentLength, arguments, kOSCTimeTagImmediately,
                         sender);
}

// Counts the messages the packet still holds, as dispatching would reach
// them, without dispatching any.
uint32_t countRemainingMessages(ElementQueue& queue, OSCPacketResult& result)
{
    uint32_t messages = 0;
    while (!queue.empty())
    {
        Element element = queue.pop();
        // Bundles are still opened here so that the messages inside them are counted; malformed
        // elements go to dropped, as in normal dispatch.
        if (isBundle(element))
            queueElements(element, queue, result);
        else if (wellFormedMessage(element))
            ++messages;
        else
            ++result.dropped;
    }
    return messages;
}

const OSCContainer* fixedRoot(void* context)
{
    return static_cast<const OSCContainer*>(context);
}

} // namespace

OSCPacketResult acceptOSCPacket(const OSCContainer& root, const char* data, size_t size,
                                const OSCReturnAddress* sender, OSCMethodHandler unmatched)
{
    OSCTreeAccess tree;
    tree.root = fixedRoot;
    // The const is cast away only to fit the void pointer; fixedRoot puts it back. tree.lock stays
    // null, so MessageHold does nothing.
    tree.context = const_cast<OSCContainer*>(&root);
    return acceptOSCPacket(tree, data, size, sender, unmatched);
}

OSCPacketResult acceptOSCPacket(const OSCTreeAccess& tree, const char* data, size_t size,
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
    OSCPatternBudget budget;
    budget.steps = kOSCPacketStepBudget;
    queue.push({data, size});
    while (!queue.empty())
    {
        // The message that broke the budget has counted itself in overBudget, so only those still
        // queued are added.
        if (budget.exceeded)
        {
            result.overBudget += countRemainingMessages(queue, result);
            break;
        }
        // Popping frees the bundle's slot before its elements are queued, so a lone outer bundle
        // can queue 200; a 201st is dropped with the rest.
        Element element = queue.pop();
        if (isBundle(element))
            queueElements(element, queue, result);
        else
            dispatchMessage(tree, element, sender, unmatched, found, budget, result);
    }
    return result;
}

} // namespace zentor
