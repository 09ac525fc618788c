/*
 * Builds, edits and searches the tree that maps OSC addresses to handlers. Each container owns its
 * children in a list and its methods in a map, and keeps further indexes made of iterators, string
 * views and bare pointers into those two. Edits therefore have to change owner and indexes
 * together, and iterators and views are dropped before the entry they refer to. dispatchAddress
 * strips the leading slash and matchBelow follows the rest down the tree, collecting handlers
 * without calling them.
 */
#include "osc/OSCAddressSpace.h"

#include "osc/OSCPatternMatch.h"

#include <algorithm>

namespace zentor
{

namespace
{

std::unique_ptr<OSCContainer> processRoot;

bool validName(const std::string& name)
{
    // A slash separates the levels of an address, so a name holding one could not be matched as a
    // single segment.
    return name.find('/') == std::string::npos;
}

OSCContainer::MethodMap::iterator methodEntry(OSCContainer* container, std::string_view name)
{
    auto indexed = container->methodIndex.find(name);
    // A miss in the hash becomes methods.end(), the value the callers compare with.
    return indexed == container->methodIndex.end() ? container->methods.end() : indexed->second;
}

void eraseMethod(OSCContainer* container, OSCContainer::MethodMap::iterator entry)
{
    // The list goes first because unlinking reads and writes the method's own links. The index
    // goes next because its key views the string in the map entry, which the last line frees.
    container->methodNames.erase(entry->second.get());
    container->methodIndex.erase(entry->first);
    container->methods.erase(entry);
}

OSCMethod* methodNamed(const OSCContainer& container, std::string_view name)
{
    auto indexed = container.methodIndex.find(name);
    return indexed == container.methodIndex.end() ? nullptr : indexed->second->second.get();
}

// The child's entry among the children of its name; end of the bucket when
// it is not a child of container.
using ChildBucket = std::vector<OSCContainer::ChildList::iterator>;

ChildBucket::iterator findInBucket(ChildBucket& bucket, const OSCContainer* child)
{
    return std::find_if(bucket.begin(), bucket.end(),
                        [child](const OSCContainer::ChildList::iterator& entry)
                        { return entry->get() == child; });
}

// Puts the entry among the children of its name, in the order they were added.
void indexChild(OSCContainer* container, OSCContainer::ChildList::iterator entry)
{
    auto named = container->childIndex.try_emplace((*entry)->name).first;
    ChildBucket& bucket = named->second;
    uint64_t order = (*entry)->order;
    // A renamed child can be older than those already in the bucket. If the children of order 0
    // and 1 are named a and b, renaming a to b puts order 0 ahead of order 1.
    auto at = std::find_if(bucket.begin(), bucket.end(),
                           [order](const OSCContainer::ChildList::iterator& other)
                           { return (*other)->order > order; });
    bucket.insert(at, entry);
}

// Takes the child out of the index; the entry it had, or the end of the
// children when it is not a child of container.
OSCContainer::ChildList::iterator unindexChild(OSCContainer* container, const OSCContainer* child)
{
    auto named = container->childIndex.find(child->name);
    if (named == container->childIndex.end())
        return container->children.end();
    auto at = findInBucket(named->second, child);
    if (at == named->second.end())
        return container->children.end();
    OSCContainer::ChildList::iterator entry = *at;
    named->second.erase(at);
    // No empty bucket is left behind, because findChild takes front() without a check.
    if (named->second.empty())
        container->childIndex.erase(named);
    return entry;
}

// Matches the rest of an address (after a "/") below container.
void matchBelow(const OSCContainer& container, std::string_view rest, OSCHandlerList& found,
                OSCPatternBudget& budget)
{
    if (budget.exceeded)
        return;
    // For "mixer/gain" the segment is "mixer" and the part below is "gain". Without a slash the
    // segment stands for a method.
    size_t slash = rest.find('/');
    std::string_view segment = rest.substr(0, slash);
    bool literal = isLiteralOSCSegment(segment);
    if (slash != std::string_view::npos)
    {
        std::string_view below = rest.substr(slash + 1);
        if (literal)
        {
            auto named = container.childIndex.find(segment);
            if (named == container.childIndex.end())
                return;
            // Siblings may share a name, so the whole bucket is searched, oldest first.
            for (size_t i = 0; i < named->second.size() && !found.full() && !budget.exceeded; ++i)
                matchBelow(**named->second[i], below, found, budget);
            return;
        }
        // A pattern has to be tried on the children one by one. One that matches is searched to
        // its full depth before its next sibling is looked at.
        for (const auto& child : container.children)
        {
            if (found.full())
                break;
            if (matchOSCPattern(segment, child->name, budget))
                matchBelow(*child, below, found, budget);
            if (budget.exceeded)
                break;
        }
        return;
    }
    if (literal)
    {
        // The tree beats the hash on the few methods most containers have.
        auto it = container.methods.find(segment);
        if (it == container.methods.end())
            return;
        // The two vectors run in parallel: entry h of userData belongs to entry h of handlers.
        for (size_t h = 0; h < it->second->handlers.size() && !found.full(); ++h)
            found.add(it->second->handlers[h], it->second->userData[h]);
        return;
    }
    for (const auto& [name, method] : container.methods)
    {
        if (found.full())
            return;
        if (!matchOSCPattern(segment, name, budget))
        {
            // A failed match can mean a mismatch or a spent budget, and only a mismatch lets the
            // search go on.
            if (budget.exceeded)
                return;
            continue;
        }
        for (size_t h = 0; h < method->handlers.size() && !found.full(); ++h)
            found.add(method->handlers[h], method->userData[h]);
    }
}

} // namespace

OSCContainer* createAddressSpace()
{
    // A second call deletes the earlier tree, and pointers into it become invalid.
    processRoot = std::make_unique<OSCContainer>();
    return processRoot.get();
}

void destroyAddressSpace()
{
    processRoot.reset();
}

OSCContainer* getAddressSpaceRoot()
{
    return processRoot.get();
}

OSCContainer* newContainer(const std::string& name, OSCContainer* parent)
{
    if (!parent || !validName(name))
        return nullptr;
    auto child = std::make_unique<OSCContainer>();
    child->parent = parent;
    child->name = name;
    // The counter only rises, so the number of a removed child is not given out again and later
    // children sort behind earlier ones.
    child->order = parent->nextChildOrder++;
    OSCContainer* result = child.get();
    // List iterators stay valid while other entries come and go, which is what lets the index
    // store them.
    indexChild(parent, parent->children.insert(parent->children.end(), std::move(child)));
    return result;
}

OSCMethod* newMethod(const std::string& name, OSCContainer* container, OSCMethodHandler handler,
                     void* userData)
{
    if (!container || !validName(name))
        return nullptr;
    auto method = std::make_unique<OSCMethod>();
    method->handlers.push_back(handler);
    method->userData.push_back(userData);
    OSCMethod* result = method.get();
    auto it = methodEntry(container, name);
    if (it == container->methods.end())
    {
        // The name pointer and the index key both refer to the key inside the map node, which
        // stays in place until that entry is erased.
        auto placed = container->methods.emplace(name, std::move(method)).first;
        result->name = &placed->first;
        container->methodNames.add(result);
        container->methodIndex.emplace(placed->first, placed);
    }
    else
    {
        result->name = &it->first;
        // The new method inherits the old one's place in the added order. The links must move
        // before the assignment below, which deletes the old method with all its handlers.
        container->methodNames.replace(it->second.get(), result);
        it->second = std::move(method);
    }
    return result;
}

void addMethodHandler(OSCContainer* container, const std::string& name, OSCMethodHandler handler,
                      void* userData)
{
    if (!container)
        return;
    auto it = methodEntry(container, name);
    if (it == container->methods.end())
        return;
    // Nothing is merged: a handler added twice is collected twice by a match.
    it->second->handlers.push_back(handler);
    it->second->userData.push_back(userData);
}

bool hasChild(const OSCContainer* container, std::string_view name)
{
    return findChild(container, name) != nullptr;
}

OSCContainer* findChild(const OSCContainer* container, std::string_view name)
{
    if (!container)
        return nullptr;
    auto named = container->childIndex.find(name);
    // Of several children with this name, the one added first is returned.
    return named == container->childIndex.end() ? nullptr : named->second.front()->get();
}

bool hasMethod(const OSCContainer* container, std::string_view name)
{
    return findMethod(container, name) != nullptr;
}

OSCMethod* findMethod(const OSCContainer* container, std::string_view name)
{
    return container ? methodNamed(*container, name) : nullptr;
}

void setChildName(OSCContainer* container, const OSCContainer* child, const std::string& name)
{
    if (!container || !child)
        return;
    // Must run while the child still has its old name, since its bucket is looked up by that name.
    // The list entry itself does not move, so the child keeps its place in the matching order.
    OSCContainer::ChildList::iterator entry = unindexChild(container, child);
    if (entry == container->children.end())
        return;
    (*entry)->name = name;
    indexChild(container, entry);
}

void removeMethod(OSCContainer* container, const std::string& name)
{
    if (!container)
        return;
    auto it = methodEntry(container, name);
    if (it != container->methods.end())
        eraseMethod(container, it);
}

void removeMethodHandler(OSCContainer* container, const std::string& name, OSCMethodHandler handler,
                         void* userData)
{
    (void)handler;
    if (!container)
        return;
    auto it = methodEntry(container, name);
    if (it == container->methods.end())
        return;
    OSCMethod& method = *it->second;
    auto data = std::find(method.userData.begin(), method.userData.end(), userData);
    if (data == method.userData.end())
        return;
    // The position found in userData also locates the handler, so both vectors lose the same entry
    // and stay in step.
    method.handlers.erase(method.handlers.begin() + (data - method.userData.begin()));
    method.userData.erase(data);
    if (method.handlers.empty())
        eraseMethod(container, it);
}

void renameMethod(OSCContainer* container, const std::string& oldName, const std::string& newName)
{
    if (!container)
        return;
    auto it = methodEntry(container, oldName);
    if (it == container->methods.end() || oldName == newName)
        return;
    // Moving the method out keeps it and its handlers alive while the old entry is erased. Its
    // name pointer refers to a freed key from then until it is set again below.
    std::unique_ptr<OSCMethod> method = std::move(it->second);
    container->methodIndex.erase(it->first);
    container->methods.erase(it);
    // With a, b and c added in that order, renaming a to c leaves b, c, while renaming a to d
    // gives d, b, c.
    auto replaced = methodEntry(container, newName);
    if (replaced != container->methods.end())
    {
        // The method takes the place of the one it replaces.
        container->methodNames.erase(method.get());
        method->name = &replaced->first;
        container->methodNames.replace(replaced->second.get(), method.get());
        replaced->second = std::move(method);
    }
    else
    {
        auto placed = container->methods.emplace(newName, std::move(method)).first;
        placed->second->name = &placed->first;
        container->methodIndex.emplace(placed->first, placed);
    }
}

void removeChild(OSCContainer* parent, OSCContainer* child)
{
    if (!parent || !child)
        return;
    // A container that is not a child of parent is left alone. Otherwise erasing the entry deletes
    // the child and everything below it.
    OSCContainer::ChildList::iterator entry = unindexChild(parent, child);
    if (entry != parent->children.end())
        parent->children.erase(entry);
}

void deleteContainer(OSCContainer* container)
{
    if (!container)
        return;
    // Each index is cleared before the owner its iterators and views refer to. Clearing
    // methodNames last is possible because it resets only its own ends and count and does not
    // follow the links. The container itself remains and can be filled again.
    container->childIndex.clear();
    container->children.clear();
    container->methodIndex.clear();
    container->methods.clear();
    container->methodNames.clear();
}

void collectChildren(const OSCContainer* container, std::map<std::string, OSCContainer*>& children)
{
    if (!container)
        return;
    // Where siblings share a name the last one added wins here, while findChild returns the first.
    for (const auto& child : container->children)
        children[child->name] = child.get();
}

void collectMethodNames(const OSCContainer* container, std::vector<std::string>& names)
{
    if (container)
        names.insert(names.end(), container->methodNames.begin(), container->methodNames.end());
}

void getContainerAddress(const OSCContainer* container, std::string& address)
{
    std::vector<const std::string*> names;
    // The root has no parent and so adds no name. For b inside a inside the root, names holds b, a
    // and the address becomes "/a/b/". A null container gives "/".
    for (const OSCContainer* node = container; node && node->parent; node = node->parent)
        names.push_back(&node->name);
    address = "/";
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        address += **it + "/";
}

void dispatchAddress(const OSCContainer& root, std::string_view address, OSCHandlerList& found)
{
    OSCPatternBudget budget;
    dispatchAddress(root, address, found, budget);
}

void dispatchAddress(const OSCContainer& root, std::string_view address, OSCHandlerList& found,
                     OSCPatternBudget& budget)
{
    if (address.empty() || address[0] != '/')
        return;
    // Matches are added behind whatever found already holds; it is not cleared here.
    matchBelow(root, address.substr(1), found, budget);
}

} // namespace zentor
