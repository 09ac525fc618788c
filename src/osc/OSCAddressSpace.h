#pragma once
// The OSC address space: a tree of containers whose leaves are methods, each
// method a list of handlers with the user data they are called with.
//
// None of these functions locks. While the server runs, the receiving thread
// reads the tree under the server lock "OSCO" (OSCServer::getLock), so any
// other thread changes it only with that lock held.

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zentor
{

// Who sent a message, and the socket it came in on.
struct OSCReturnAddress
{
    sockaddr_in address{};
    socklen_t length = 0;
    int socket = -1;
};

// The time tag that means "at once", the one every handler is given.
constexpr uint64_t kOSCTimeTagImmediately = 1;

// A handler of a method: the address as received, its user data, the
// argument block (the bytes after the address string), the time tag and the
// sender (null when unknown). Runs on the receiving thread.
using OSCMethodHandler = void (*)(const char* address, void* userData, int32_t argumentLength,
                                  const char* arguments, uint64_t timeTag, const OSCReturnAddress* sender);

struct OSCMethod
{
    std::vector<OSCMethodHandler> handlers;
    std::vector<void*> userData;
    // Its name (its key in the container's methods) and its neighbours in
    // the container's methodNames.
    const std::string* name = nullptr;
    OSCMethod* previousAdded = nullptr;
    OSCMethod* nextAdded = nullptr;
};

// The names of a container's methods in the order they were added, linked
// through the methods themselves: adding and removing one is constant.
class OSCNameList
{
public:
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string;
        using difference_type = std::ptrdiff_t;
        using pointer = const std::string*;
        using reference = const std::string&;

        explicit const_iterator(const OSCMethod* at = nullptr) : at(at) {}
        reference operator*() const { return *at->name; }
        pointer operator->() const { return at->name; }
        const_iterator& operator++()
        {
            at = at->nextAdded;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            at = at->nextAdded;
            return before;
        }
        bool operator==(const const_iterator& other) const { return at == other.at; }
        bool operator!=(const const_iterator& other) const { return at != other.at; }

    private:
        const OSCMethod* at;
    };
    using value_type = std::string;
    using iterator = const_iterator;

    const_iterator begin() const { return const_iterator(first); }
    const_iterator end() const { return const_iterator(); }
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    void add(OSCMethod* method)
    {
        method->previousAdded = last;
        method->nextAdded = nullptr;
        (last ? last->nextAdded : first) = method;
        last = method;
        ++count;
    }
    void erase(OSCMethod* method)
    {
        (method->previousAdded ? method->previousAdded->nextAdded : first) = method->nextAdded;
        (method->nextAdded ? method->nextAdded->previousAdded : last) = method->previousAdded;
        method->previousAdded = method->nextAdded = nullptr;
        --count;
    }
    // The method takes the place of one in the list.
    void replace(OSCMethod* old, OSCMethod* method)
    {
        method->previousAdded = old->previousAdded;
        method->nextAdded = old->nextAdded;
        (old->previousAdded ? old->previousAdded->nextAdded : first) = method;
        (old->nextAdded ? old->nextAdded->previousAdded : last) = method;
        old->previousAdded = old->nextAdded = nullptr;
    }
    void clear()
    {
        first = last = nullptr;
        count = 0;
    }

    friend bool operator==(const OSCNameList& list, const std::vector<std::string>& other)
    {
        return std::equal(list.begin(), list.end(), other.begin(), other.end());
    }

private:
    OSCMethod* first = nullptr;
    OSCMethod* last = nullptr;
    size_t count = 0;
};

// Children are kept in the order added (the order they are matched and
// listed in) and indexed by name, each name's children in that same order.
// Methods are matched in name order and also hashed by name for adding and
// removing (a key views its entry's name); methodNames keeps the order added.
struct OSCContainer
{
    using ChildList = std::list<std::unique_ptr<OSCContainer>>;
    using ChildIndex = std::map<std::string, std::vector<ChildList::iterator>, std::less<>>;
    using MethodMap = std::map<std::string, std::unique_ptr<OSCMethod>, std::less<>>;

    // What a match reads first, side by side.
    std::string name; // empty on the root
    MethodMap methods;
    ChildList children;
    OSCContainer* parent = nullptr;
    ChildIndex childIndex;
    OSCNameList methodNames;
    std::unordered_map<std::string_view, MethodMap::iterator> methodIndex;
    // Where it stands among its parent's children (rising in the order added).
    uint64_t order = 0;
    uint64_t nextChildOrder = 0;
};

// The process-wide root: made by createAddressSpace, deleted by
// destroyAddressSpace (null outside).
OSCContainer* createAddressSpace();
void destroyAddressSpace();
OSCContainer* getAddressSpaceRoot();

// Null when the name holds "/" or the parent is null.
OSCContainer* newContainer(const std::string& name, OSCContainer* parent);
// Null when the name holds "/" or the container is null. An existing method
// of that name is replaced.
OSCMethod* newMethod(const std::string& name, OSCContainer* container, OSCMethodHandler handler,
                     void* userData);
void addMethodHandler(OSCContainer* container, const std::string& name, OSCMethodHandler handler,
                      void* userData);
bool hasChild(const OSCContainer* container, std::string_view name);
OSCContainer* findChild(const OSCContainer* container, std::string_view name);
bool hasMethod(const OSCContainer* container, std::string_view name);
OSCMethod* findMethod(const OSCContainer* container, std::string_view name);
void setChildName(OSCContainer* container, const OSCContainer* child, const std::string& name);
void removeMethod(OSCContainer* container, const std::string& name);
// Removes the first handler whose user data is userData; the method goes
// with its last handler.
void removeMethodHandler(OSCContainer* container, const std::string& name, OSCMethodHandler handler,
                         void* userData);
void renameMethod(OSCContainer* container, const std::string& oldName, const std::string& newName);
void removeChild(OSCContainer* parent, OSCContainer* child);
// Deletes the children and methods of the container.
void deleteContainer(OSCContainer* container);
void collectChildren(const OSCContainer* container, std::map<std::string, OSCContainer*>& children);
void collectMethodNames(const OSCContainer* container, std::vector<std::string>& names);
// "/" for the root, else the parent's address, the name and "/".
void getContainerAddress(const OSCContainer* container, std::string& address);

struct OSCHandlerCall
{
    OSCMethodHandler handler = nullptr;
    void* userData = nullptr;
};

// The handlers one message reaches, in a fixed array: at most kCapacity,
// matches beyond it are left out. Never allocates.
class OSCHandlerList
{
public:
    static constexpr size_t kCapacity = 100;

    bool full() const { return count == kCapacity; }
    bool empty() const { return count == 0; }
    size_t size() const { return count; }
    void clear() { count = 0; }
    void add(OSCMethodHandler handler, void* userData)
    {
        if (count < kCapacity)
            calls[count++] = {handler, userData};
    }
    // In the order found; the handlers are called from the last to the first.
    const OSCHandlerCall& operator[](size_t index) const { return calls[index]; }

private:
    OSCHandlerCall calls[kCapacity];
    size_t count = 0;
};

struct OSCPatternBudget;

// Fills the list, in the order found, with the handlers of every method below
// root that the address matches; nothing when it does not begin with "/".
// The pattern steps come out of the budget (a fresh one of its own when
// none is given); once it is spent the match stops where it is. Never
// allocates.
void dispatchAddress(const OSCContainer& root, std::string_view address, OSCHandlerList& found);
void dispatchAddress(const OSCContainer& root, std::string_view address, OSCHandlerList& found,
                     OSCPatternBudget& budget);

} // namespace zentor
