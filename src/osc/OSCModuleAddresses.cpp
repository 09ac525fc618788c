// The module and parameter addresses of the OSC server: the records that tie
// containers to modules and methods to parameters, kept in step with the
// patch through the parameter pool, renames and a full registration.
//
// The records are read and changed on the GUI thread only; every change of
// the tree holds the server lock, so none overlaps a dispatch. Listeners are
// told after the lock is released.

#include "foundation/NamedObject.h"
#include "foundation/ScopedLock.h"
#include "foundation/TextConversions.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "model/services/OSCCallback.h"
#include "osc/OSCAddressListener.h"
#include "osc/OSCArguments.h"
#include "osc/OSCCommands.h"
#include "osc/OSCParameterMessages.h"
#include "osc/OSCServer.h"

#include <algorithm>
#include <functional>

namespace zentor
{

// The bookkeeping beside the tree. The two module maps are inverses of each other and must change
// together; a container made only for a user address is in neither, which is how removeUserMethod
// tells the two sorts apart.
struct OSCAddressRecords
{
    struct ParameterAddress
    {
        OSCContainer* container = nullptr;
        std::string name;
        // The source the parameter belongs to, kept because the container alone does not identify
        // it when the method sits on the root.
        const ParameterSource* owner = nullptr;
        std::string moduleId; // empty on the root
    };

    std::map<std::string, OSCContainer*> containerOfModule;
    std::map<const OSCContainer*, std::string> moduleOfContainer;
    // Keyed by address and never dereferenced for lookup, so an entry must be removed before its
    // parameter is destroyed.
    std::map<const Parameter*, ParameterAddress> parameters;
    std::vector<OSCAddressListener*> listeners;

    // Leaves the listeners in place, so they stay subscribed after the addresses are forgotten.
    void clearAddresses()
    {
        containerOfModule.clear();
        moduleOfContainer.clear();
        parameters.clear();
    }
};

namespace
{

constexpr char kRootId[] = "/";

// Returns the name itself when it is free, otherwise the first free one of name_1, name_2 and so
// on. With "gain" and "gain_1" taken, "gain" becomes "gain_2". The test usually reads the tree, so
// callers hold the server lock from this call until the name is in use.
std::string uniqueName(const std::string& safe, const std::function<bool(const std::string&)>& taken)
{
    if (!taken(safe))
        return safe;
    for (int n = 1;; ++n)
    {
        std::string candidate = safe + "_" + std::to_string(n);
        if (!taken(candidate))
            return candidate;
    }
}

// Every container below and including top, deepest last.
void collectTree(OSCContainer* top, std::vector<OSCContainer*>& tree)
{
    tree.push_back(top);
    // The vector grows while it is walked, which yields the tree level by level. An index is used
    // because push_back can invalidate iterators.
    for (size_t i = 0; i < tree.size(); ++i)
        for (const auto& child : tree[i]->children)
            tree.push_back(child.get());
}

// Matches on the user data pointer alone, not on the handler function. The pointer must therefore
// be the same one that was given at registration.
bool hasHandlerFor(const OSCContainer* container, const std::string& name, void* userData)
{
    const OSCMethod* method = findMethod(container, name);
    if (!method)
        return false;
    const auto& data = method->userData;
    return std::find(data.begin(), data.end(), userData) != data.end();
}

} // namespace

// Replaces the separator, the pattern characters and the space one for one, so "Low/Mid 1" becomes
// "Low_Mid_1". Different names can end up equal, which is why the results go through uniqueName.
std::string sanitizeOSCName(const std::string& name)
{
    std::string safe = name;
    for (char& c : safe)
        if (c == ' ' || c == '#' || c == '*' || c == ',' || c == '/' || c == '?' || c == '[' || c == ']' ||
            c == '{' || c == '}')
            c = '_';
    return safe;
}

OSCAddressRecords& OSCServer::addressRecords()
{
    if (!records)
        records = std::make_shared<OSCAddressRecords>();
    return *records;
}

void OSCServer::forgetAddressRecords()
{
    if (records)
        records->clearAddresses();
}

// Finds the module's container or creates it, along with those of its parent groups. A null
// module, or one without a parent group such as the top-level group, maps to the root and gets no
// record. Null comes back only when the server is not running or a container could not be made.
OSCContainer* OSCServer::getModuleContainer(Trunel* module)
{
    if (!isRunning())
        return nullptr;
    if (!module || !module->getParentGroup())
        return root;
    OSCAddressRecords& book = addressRecords();
    const std::string& id = module->getUID();
    if (auto it = book.containerOfModule.find(id); it != book.containerOfModule.end())
        return it->second;
    TrunelGroup* group = module->getParentGroup();
    // The recursion runs before the lock is taken, so missing parents are created, recorded and
    // announced before their children, and no listener is called under the lock.
    OSCContainer* parent = getModuleContainer(group);
    if (!parent)
        return nullptr;
    OSCContainer* container = nullptr;
    std::string name;
    {
        // One hold covers both the search for a free name among the siblings and the creation.
        ScopedLock hold(lock);
        name = uniqueName(sanitizeOSCName(module->getName()),
                          [&](const std::string& candidate) { return hasChild(parent, candidate); });
        container = newContainer(name, parent);
    }
    if (!container)
        return nullptr;
    book.containerOfModule[id] = container;
    book.moduleOfContainer[container] = id;
    // A parent other than the root has been recorded by the recursive call, so this lookup finds
    // its id.
    const std::string parentId = parent == root ? std::string(kRootId) : book.moduleOfContainer[parent];
    // The loop walks a copy, so a listener may add or remove listeners from within its call. The
    // other notification loops do the same.
    for (OSCAddressListener* listener : std::vector<OSCAddressListener*>(book.listeners))
        listener->onModuleAdded(parentId, id, name);
    return container;
}

// Does nothing for a parameter already recorded, so the pool and a full registration can both call
// it. A parameter whose source is not a module gets no address.
void OSCServer::addParameterAddress(Parameter* parameter)
{
    if (!isRunning() || !parameter || !parameter->getSource())
        return;
    Trunel* owner = parameter->getSource()->asTrunel();
    if (!owner)
        return;
    OSCAddressRecords& book = addressRecords();
    if (book.parameters.count(parameter))
        return;
    OSCContainer* container = getModuleContainer(owner);
    if (!container)
        return;
    OSCAddressRecords::ParameterAddress address;
    address.container = container;
    address.owner = parameter->getSource();
    // Left empty for the root, and an empty id is what later keeps the listeners from being told
    // about this parameter.
    if (container != root)
        address.moduleId = owner->getUID();
    {
        ScopedLock hold(lock);
        // Here the name must be free among the container's methods, not its child containers.
        address.name = uniqueName(sanitizeOSCName(parameter->getName()), [&](const std::string& candidate)
                                  { return hasMethod(container, candidate); });
        // The record is written only after this succeeds, so each recorded parameter has a method.
        // The parameter itself is the user data that removal looks for.
        if (!newMethod(address.name, container, oscParameterMessage, parameter))
            return;
    }
    book.parameters[parameter] = address;
    if (!address.moduleId.empty())
        for (OSCAddressListener* listener : std::vector<OSCAddressListener*>(book.listeners))
            listener->onMethodAdded(address.moduleId, address.name);
}

void OSCServer::removeParameterAddress(Parameter* parameter)
{
    if (!isRunning())
        return;
    OSCAddressRecords& book = addressRecords();
    auto it = book.parameters.find(parameter);
    if (it == book.parameters.end())
        return;
    // Copied because erasing the entry would leave a reference dangling, and the fields are still
    // needed for the tree and the listeners.
    const OSCAddressRecords::ParameterAddress address = it->second;
    book.parameters.erase(it);
    {
        ScopedLock hold(lock);
        removeMethodHandler(address.container, address.name, oscParameterMessage, parameter);
    }
    if (!address.moduleId.empty())
        for (OSCAddressListener* listener : std::vector<OSCAddressListener*>(book.listeners))
            listener->onMethodRemoved(address.moduleId, address.name);
}

// Adds the receiver to a method of the module, creating the container when needed. The name is
// used exactly as given, without sanitizing or a number. A receiver already present gives true and
// no second notification.
bool OSCServer::addModuleMethod(const std::string& moduleId, const std::string& name, OSCCallback* receiver)
{
    if (!isRunning() || !receiver)
        return false;
    Trunel* module = Trunel::findTrunelById(moduleId);
    if (!module)
        return false;
    OSCContainer* container = getModuleContainer(module);
    if (!container)
        return false;
    {
        ScopedLock hold(lock);
        if (hasHandlerFor(container, name, receiver))
            return true;
        // A parameter of the same name keeps its method: both are called.
        if (hasMethod(container, name))
            addMethodHandler(container, name, oscModuleMessage, receiver);
        else if (!newMethod(name, container, oscModuleMessage, receiver))
            return false;
    }
    if (container != root)
        for (OSCAddressListener* listener : std::vector<OSCAddressListener*>(addressRecords().listeners))
            listener->onMethodAdded(moduleId, name);
    return true;
}

void OSCServer::removeModuleMethod(const std::string& moduleId, const std::string& name)
{
    if (!isRunning())
        return;
    Trunel* module = Trunel::findTrunelById(moduleId);
    if (!module)
        return;
    OSCAddressRecords& book = addressRecords();
    // By the records: a module taken out of its group has no parent any more.
    auto it = book.containerOfModule.find(moduleId);
    // A module without a record has its methods on the root, so that is where to look.
    OSCContainer* container = it == book.containerOfModule.end() ? root : it->second;
    {
        ScopedLock hold(lock);
        // The cast matters: addModuleMethod stored an OSCCallback pointer as untyped data, and a
        // Trunel pointer to the same object may hold a different address.
        if (!hasHandlerFor(container, name, static_cast<OSCCallback*>(module)))
            return;
        removeMethodHandler(container, name, oscModuleMessage, static_cast<OSCCallback*>(module));
    }
    if (container != root)
        for (OSCAddressListener* listener : std::vector<OSCAddressListener*>(book.listeners))
            listener->onMethodRemoved(moduleId, name);
}

// Clears a module in stages: its own parameters, its handlers on the root, then its container with
// everything nested below. The records go before the container does, so none is left pointing into
// a deleted part of the tree.
void OSCServer::removeModuleAddresses(ParameterSource* module)
{
    if (!isRunning() || !module)
        return;
    OSCAddressRecords& book = addressRecords();
    // The module's own parameters wherever they are (the top-level group's
    // sit on the root) and its handlers on the root.
    std::vector<Parameter*> owned;
    // Gathered first because removeParameterAddress erases from the map this loop walks.
    for (const auto& [parameter, address] : book.parameters)
        if (address.owner == module)
            owned.push_back(const_cast<Parameter*>(parameter));
    for (Parameter* parameter : owned)
        removeParameterAddress(parameter);
    if (Trunel* trunel = module->asTrunel())
    {
        void* receiver = static_cast<OSCCallback*>(trunel);
        ScopedLock hold(lock);
        // Works on a copy of the names, so removing handlers cannot disturb the walk.
        std::vector<std::string> names(root->methodNames.begin(), root->methodNames.end());
        // Repeats until no handler for the receiver is left under this name, since a user address
        // can have added it more than once.
        for (const std::string& name : names)
            while (hasHandlerFor(root, name, receiver))
                removeMethodHandler(root, name, oscModuleMessage, receiver);
    }

    auto found = book.containerOfModule.find(module->getUID());
    // A module that lives on the root, or never got a container, is finished here.
    if (found == book.containerOfModule.end())
        return;
    OSCContainer* container = found->second;
    std::vector<OSCContainer*> tree;
    {
        ScopedLock hold(lock);
        collectTree(container, tree);
    }
    std::vector<std::string> removedIds;
    // Walks from the deepest level upwards, so listeners hear of nested modules before the groups
    // that hold them. Containers without a module id are skipped here but still go with the tree.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it)
    {
        auto id = book.moduleOfContainer.find(*it);
        if (id == book.moduleOfContainer.end())
            continue;
        removedIds.push_back(id->second);
        // This erase reads the id through the iterator, so it has to come before the one that
        // invalidates it.
        book.containerOfModule.erase(id->second);
        book.moduleOfContainer.erase(id);
    }
    // Drops the records of parameters that belong to nested modules. Their methods vanish with the
    // container, and listeners get only onModuleRemoved for them.
    for (auto it = book.parameters.begin(); it != book.parameters.end();)
    {
        if (std::find(tree.begin(), tree.end(), it->second.container) != tree.end())
            it = book.parameters.erase(it);
        else
            ++it;
    }
    {
        ScopedLock hold(lock);
        removeChild(container->parent, container);
    }
    for (const std::string& id : removedIds)
        for (OSCAddressListener* listener : std::vector<OSCAddressListener*>(book.listeners))
            listener->onModuleRemoved(id);
}

bool OSCServer::userAddressPieces(const std::string& address, std::vector<std::string>& pieces) const
{
    if (!isRunning())
        return false;
    splitString(address, "/", pieces);
    return !pieces.empty();
}

// Treats all pieces but the last as containers and the last as the method. For the pieces "a", "b"
// and "c" it finds or creates a and b, then adds c in b. Existing containers are reused, even a
// module's, and an existing method gains another handler. Listeners are not told about user
// addresses.
bool OSCServer::addUserMethod(const std::string& address, OSCCallback* receiver)
{
    std::vector<std::string> pieces;
    if (!receiver || !userAddressPieces(address, pieces))
        return false;
    ScopedLock hold(lock);
    OSCContainer* container = root;
    for (size_t i = 0; i + 1 < pieces.size(); ++i)
    {
        OSCContainer* child = findChild(container, pieces[i]);
        container = child ? child : newContainer(pieces[i], container);
        if (!container)
            return false;
    }
    const std::string& name = pieces.back();
    if (hasMethod(container, name))
        addMethodHandler(container, name, oscModuleMessage, receiver);
    else if (!newMethod(name, container, oscModuleMessage, receiver))
        return false;
    return true;
}

bool OSCServer::removeUserMethod(const std::string& address, OSCCallback* receiver)
{
    std::vector<std::string> pieces;
    if (!userAddressPieces(address, pieces))
        return false;
    ScopedLock hold(lock);
    // Keeps the containers along the path, root first, so that the clean-up below can go back up
    // without searching again.
    std::vector<OSCContainer*> passed{root};
    for (size_t i = 0; i + 1 < pieces.size(); ++i)
    {
        OSCContainer* child = findChild(passed.back(), pieces[i]);
        if (!child)
            return false;
        passed.push_back(child);
    }
    if (!hasHandlerFor(passed.back(), pieces.back(), receiver))
        return false;
    removeMethodHandler(passed.back(), pieces.back(), oscModuleMessage, receiver);
    const OSCAddressRecords& book = addressRecords();
    // Deletes containers from the deepest upwards and stops at the first one still in use. After
    // "a/b/c" is removed, b goes if it is empty, then a if b was all it held. Index 0 is the root,
    // which is never removed.
    for (size_t i = passed.size() - 1; i > 0; --i)
    {
        OSCContainer* container = passed[i];
        // A module's container stays while its module has addresses.
        if (!container->methods.empty() || !container->children.empty() ||
            book.moduleOfContainer.count(container))
            break;
        removeChild(passed[i - 1], container);
    }
    return true;
}

void OSCServer::registerAll()
{
    if (!isRunning())
        return;
    // Parameters come before module methods because of name clashes. A module method joins a
    // parameter's method of the same name, whereas in the other order the parameter would find
    // "gain" taken and become "gain_1".
    if (ParameterPool::exists())
        for (Parameter* parameter : ParameterPool::instance().getParameters())
            addParameterAddress(parameter);
    std::vector<std::string> ids;
    for (const auto& entry : Trunel::getTrunelRegistry())
        ids.push_back(entry.first);
    // Sorting makes the order of registration, and so the numbers given to equal names, depend on
    // the ids and not on the registry's order.
    std::sort(ids.begin(), ids.end());
    for (const std::string& id : ids)
    {
        // Looked up afresh because the loop calls into module code; an id that no longer resolves
        // is skipped.
        Trunel* module = Trunel::findTrunelById(id);
        if (!module)
            continue;
        std::vector<std::string> methods;
        module->getOSCMethods(methods);
        for (const std::string& method : methods)
            addModuleMethod(id, method, module);
        module->registerOSCAddresses();
    }
}

// Renames the method or container in place, so the handlers and the nested addresses stay. Objects
// that are neither parameter nor module, or that have no record, are ignored.
void OSCServer::nameChanged(NamedObject* object, const std::string& oldName, const std::string& newName)
{
    (void)oldName;
    if (!isRunning() || !object)
        return;
    OSCAddressRecords& book = addressRecords();
    if (auto* parameter = dynamic_cast<Parameter*>(object))
    {
        auto it = book.parameters.find(parameter);
        if (it == book.parameters.end())
            return;
        // A reference, so the new name lands in the record itself. The old one is copied first, as
        // both the tree and the listeners need it.
        OSCAddressRecords::ParameterAddress& address = it->second;
        const std::string before = address.name;
        {
            ScopedLock hold(lock);
            address.name = uniqueName(sanitizeOSCName(newName), [&](const std::string& candidate)
                                      { return hasMethod(address.container, candidate); });
            renameMethod(address.container, before, address.name);
        }
        if (!address.moduleId.empty())
            for (OSCAddressListener* listener : std::vector<OSCAddressListener*>(book.listeners))
                listener->onMethodRenamed(address.moduleId, before, address.name);
        return;
    }
    auto* module = dynamic_cast<Trunel*>(object);
    if (!module)
        return;
    auto it = book.containerOfModule.find(module->getUID());
    if (it == book.containerOfModule.end())
        return;
    OSCContainer* container = it->second;
    std::string name;
    {
        ScopedLock hold(lock);
        // Siblings are checked under the container's actual parent in the tree.
        OSCContainer* parent = container->parent;
        name = uniqueName(sanitizeOSCName(newName),
                          [&](const std::string& candidate) { return hasChild(parent, candidate); });
        setChildName(parent, container, name);
    }
    for (OSCAddressListener* listener : std::vector<OSCAddressListener*>(book.listeners))
        listener->onModuleRenamed(module->getUID(), name);
}

// Works whether or not the server is running. A listener added twice is told twice, and
// removeListener takes off one entry at a time.
void OSCServer::addListener(OSCAddressListener* listener)
{
    if (listener)
        addressRecords().listeners.push_back(listener);
}

void OSCServer::removeListener(OSCAddressListener* listener)
{
    auto& listeners = addressRecords().listeners;
    auto it = std::find(listeners.begin(), listeners.end(), listener);
    if (it != listeners.end())
        listeners.erase(it);
}

namespace
{

// Takes "/" as the root and gives null for a module without a container, so a module living on the
// root is found only through "/".
OSCContainer* containerOf(OSCContainer* root, const OSCAddressRecords& book, const std::string& moduleId)
{
    if (moduleId == kRootId)
        return root;
    auto it = book.containerOfModule.find(moduleId);
    return it == book.containerOfModule.end() ? nullptr : it->second;
}

} // namespace

void OSCServer::getChildModules(const std::string& moduleId, std::map<std::string, std::string>& children)
{
    if (!isRunning())
        return;
    const OSCAddressRecords& book = addressRecords();
    ScopedLock hold(lock);
    OSCContainer* container = containerOf(root, book, moduleId);
    if (!container)
        return;
    for (const auto& child : container->children)
    {
        auto id = book.moduleOfContainer.find(child.get());
        // Maps module id to address name. A container made for a user address has no id and is
        // entered under the empty string.
        children[id == book.moduleOfContainer.end() ? std::string() : id->second] = child->name;
    }
}

void OSCServer::getMethodNames(const std::string& moduleId, std::vector<std::string>& names)
{
    if (!isRunning())
        return;
    ScopedLock hold(lock);
    collectMethodNames(containerOf(root, addressRecords(), moduleId), names);
}

void OSCServer::getAddress(const std::string& moduleId, const std::string& method, std::string& address)
{
    if (!isRunning())
        return;
    ScopedLock hold(lock);
    OSCContainer* container = containerOf(root, addressRecords(), moduleId);
    if (!container)
        return;
    getContainerAddress(container, address);
    // The method is appended directly to what getContainerAddress wrote; an unknown module leaves
    // address untouched.
    address += method;
}

// Needs neither a running server nor a registered address, as the root's texts come from the
// command table and the others from the module itself.
bool OSCServer::getMethodDescription(const std::string& moduleId, const std::string& method,
                                     std::string& help)
{
    if (moduleId == kRootId)
        return getBuiltinCommandDescription(method, help);
    Trunel* module = Trunel::findTrunelById(moduleId);
    return module && module->getOSCMethodDescription(method, help);
}

} // namespace zentor
