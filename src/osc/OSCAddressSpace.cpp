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
    return name.find('/') == std::string::npos;
}

// Matches the rest of an address (after a "/") below container.
void matchBelow(const OSCContainer& container, std::string_view rest, OSCHandlerList& found,
                OSCPatternBudget& budget)
{
    if (budget.exceeded)
        return;
    size_t slash = rest.find('/');
    std::string_view segment = rest.substr(0, slash);
    bool literal = isLiteralOSCSegment(segment);
    if (slash != std::string_view::npos)
    {
        std::string_view below = rest.substr(slash + 1);
        for (size_t i = 0; i < container.children.size() && !found.full(); ++i)
        {
            const std::string& name = container.childNames[i];
            if (literal ? name == segment : matchOSCPattern(segment, name, budget))
                matchBelow(*container.children[i], below, found, budget);
            if (budget.exceeded)
                break;
        }
        return;
    }
    if (literal)
    {
        auto it = container.methods.find(segment);
        if (it == container.methods.end())
            return;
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
    OSCContainer* result = child.get();
    parent->childNames.push_back(name);
    parent->children.push_back(std::move(child));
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
    auto it = container->methods.find(name);
    if (it == container->methods.end())
    {
        container->methods.emplace(name, std::move(method));
        container->methodNames.push_back(name);
    }
    else
    {
        it->second = std::move(method);
    }
    return result;
}

void addMethodHandler(OSCContainer* container, const std::string& name, OSCMethodHandler handler,
                      void* userData)
{
    if (!container)
        return;
    auto it = container->methods.find(name);
    if (it == container->methods.end())
        return;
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
    for (size_t i = 0; i < container->childNames.size(); ++i)
        if (container->childNames[i] == name)
            return container->children[i].get();
    return nullptr;
}

bool hasMethod(const OSCContainer* container, std::string_view name)
{
    return container && container->methods.find(name) != container->methods.end();
}

void setChildName(OSCContainer* container, const OSCContainer* child, const std::string& name)
{
    if (!container)
        return;
    for (size_t i = 0; i < container->children.size(); ++i)
        if (container->children[i].get() == child)
            container->childNames[i] = name;
}

void removeMethod(OSCContainer* container, const std::string& name)
{
    if (!container || container->methods.erase(name) == 0)
        return;
    auto& names = container->methodNames;
    names.erase(std::find(names.begin(), names.end(), name));
}

void removeMethodHandler(OSCContainer* container, const std::string& name, OSCMethodHandler handler,
                         void* userData)
{
    (void)handler;
    if (!container)
        return;
    auto it = container->methods.find(name);
    if (it == container->methods.end())
        return;
    OSCMethod& method = *it->second;
    auto data = std::find(method.userData.begin(), method.userData.end(), userData);
    if (data == method.userData.end())
        return;
    method.handlers.erase(method.handlers.begin() + (data - method.userData.begin()));
    method.userData.erase(data);
    if (method.handlers.empty())
        removeMethod(container, name);
}

void renameMethod(OSCContainer* container, const std::string& oldName, const std::string& newName)
{
    if (!container)
        return;
    auto it = container->methods.find(oldName);
    if (it == container->methods.end() || oldName == newName)
        return;
    std::unique_ptr<OSCMethod> method = std::move(it->second);
    container->methods.erase(it);
    bool replaced = container->methods.find(newName) != container->methods.end();
    container->methods[newName] = std::move(method);
    auto& names = container->methodNames;
    auto entry = std::find(names.begin(), names.end(), oldName);
    if (replaced)
        names.erase(entry);
    else
        *entry = newName;
}

void removeChild(OSCContainer* parent, OSCContainer* child)
{
    if (!parent)
        return;
    for (size_t i = 0; i < parent->children.size(); ++i)
    {
        if (parent->children[i].get() != child)
            continue;
        parent->children.erase(parent->children.begin() + long(i));
        parent->childNames.erase(parent->childNames.begin() + long(i));
        return;
    }
}

void deleteContainer(OSCContainer* container)
{
    if (!container)
        return;
    container->children.clear();
    container->childNames.clear();
    container->methods.clear();
    container->methodNames.clear();
}

void collectChildren(const OSCContainer* container, std::map<std::string, OSCContainer*>& children)
{
    if (!container)
        return;
    for (size_t i = 0; i < container->children.size(); ++i)
        children[container->childNames[i]] = container->children[i].get();
}

void collectMethodNames(const OSCContainer* container, std::vector<std::string>& names)
{
    if (container)
        names.insert(names.end(), container->methodNames.begin(), container->methodNames.end());
}

void getContainerAddress(const OSCContainer* container, std::string& address)
{
    std::vector<const std::string*> names;
    for (const OSCContainer* node = container; node && node->parent; node = node->parent)
    {
        const OSCContainer* parent = node->parent;
        for (size_t i = 0; i < parent->children.size(); ++i)
            if (parent->children[i].get() == node)
                names.push_back(&parent->childNames[i]);
    }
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
    matchBelow(root, address.substr(1), found, budget);
}

} // namespace zentor
