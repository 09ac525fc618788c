/*
 * Joins the separate module factories behind one front that lists types and creates modules by
 * identifier or device name. One map leads from an identifier to the description that creates it,
 * and a second from a description to its factory; creation follows both, then falls back to device
 * mappings, aliases and a placeholder. The constructor fills the maps in a fixed factory order,
 * and later scans change them by comparing a factory's list before and after. Listeners are told
 * after the maps have changed, so they can query the new state.
 */
#include "factory/Factory.h"

#include "factory/AudioDeviceFactory.h"
#include "factory/BasicTrunelsFactory.h"
#include "factory/FactoryEnvironment.h"
#include "factory/InstantiationException.h"
#include "factory/MIDIDeviceFactory.h"
#include "factory/PluginFactory.h"
#include "factory/ReWireDeviceFactory.h"
#include "factory/SlaveDeviceFactory.h"
#include "foundation/Log.h"
#include "foundation/Translation.h"
#include "model/module/Trunel.h"
#include "model/module/UnknownTrunel.h"

#include <algorithm>
#include <set>

namespace zentor
{
namespace
{

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// The placeholder of a type that nobody makes; it keeps the identifier.
Trunel* makePlaceholder(const std::string& identifier)
{
    return new UnknownTrunel(identifier);
}

// Replaces a requested unique id that a live module already has.
void replaceTakenUniqueId(std::string& uniqueId)
{
    // Two live modules must not share a unique id, or a search by id could find the wrong one. An
    // empty id means that none was asked for and stays empty.
    if (!uniqueId.empty() && Trunel::findTrunelById(uniqueId))
        Trunel::generateUniqueId(uniqueId);
}

} // namespace

// One step of a mapping of absent device identifiers: the identifier and
// unique id asked for, and the step before (null for the caller's request).
struct Factory::Request
{
    // The references point at the arguments of a create call further up the stack, so a request
    // must not outlive that call.
    const std::string& identifier;
    const std::string& uniqueId;
    const Request* before;
};

Factory::Factory() : Factory(getFactoryEnvironment()) {}

Factory::Factory(FactoryEnvironment& environment) : environment(environment)
{
    logInfo("Factory init");
    // The order of the blocks below matters: a factory entered earlier keeps an identifier that a
    // later one also lists, and its place in the factories list is its rank in passCreationOn.
    if (std::unique_ptr<BasicTrunelsFactory> builtin = environment.makeBuiltinFactory())
    {
        BasicTrunelsFactory* made = builtin.get();
        builtinFactory = adopt(std::move(builtin));
        enterAtConstruction(builtinFactory);
        for (const auto& alias : made->getTypeAliases())
            aliases[alias.first] = alias.second;
    }

    logInfo("Factory init VSTFactory");
    vstFactory = adopt(environment.makeVSTFactory());
    if (vstFactory)
    {
        enterAtConstruction(vstFactory);
        std::map<std::string, TypeAlias> table;
        environment.addVSTTypeAliases(*vstFactory, table);
        // Assignment, not emplace: an alias from the VST table replaces a built-in alias for the
        // same identifier.
        for (const auto& alias : table)
            aliases[alias.first] = alias.second;
    }

    logInfo("Factory init VST3Factory");
    vst3Factory = adopt(environment.makeVST3Factory());
    if (vst3Factory)
        enterAtConstruction(vst3Factory);

    // Read once for the whole construction: slave mode gets the slave device factory, and any
    // other mode gets the audio device and ReWire factories.
    const bool slaveMode = environment.isReWireMode();
    logInfo("Factory init AudioDeviceFactory");
    if (!slaveMode)
        enterAtConstruction(adopt(std::make_unique<AudioDeviceFactory>()));

    logInfo("Factory init MIDIDeviceFactory");
    midiFactory = Singleton<MIDIDeviceFactory>::get();
    if (midiFactory)
    {
        // Entered in the factories list but not adopted, because the singleton owns it; the
        // destructor therefore treats it separately.
        factories.push_back(midiFactory);
        enterAtConstruction(midiFactory);
    }

    logInfo("Factory init RewireDeviceFactory");
    if (!slaveMode)
        enterAtConstruction(adopt(std::make_unique<ReWireDeviceFactory>()));

    logInfo("Factory init SlaveDeviceFactory");
    if (slaveMode)
        enterAtConstruction(adopt(std::make_unique<SlaveDeviceFactory>()));

    logInfo("Factory init GroupFactory1");
    groupFactory = environment.getGroupFactory();
    if (groupFactory)
        factories.push_back(groupFactory);
    logInfo("Factory init GroupFactory2");
    if (groupFactory)
        enterAtConstruction(groupFactory);

    logInfo("Factory init PluginFactory");
    pluginFactory = adopt(std::make_unique<PluginFactory>());
    enterAtConstruction(pluginFactory);

    // MIDI ports that came or went before the front existed.
    if (midiFactory)
    {
        // Additions are entered before removals, so a description in both lists ends up not listed
        // for the MIDI factory. No listener can be registered yet, so these calls only change the
        // maps. Each pending list is cleared once applied, so that it is not applied again.
        std::vector<TrunelDescription> pending;
        midiFactory->getPendingAdded(pending);
        for (const TrunelDescription& description : pending)
            addTrunelEntry(midiFactory, description);
        midiFactory->clearPendingAdded();
        pending.clear();
        midiFactory->getPendingRemoved(pending);
        for (const TrunelDescription& description : pending)
            removeTrunelEntry(description, midiFactory);
        midiFactory->clearPendingRemoved();
    }

    logInfoLine() << "contents size: " << descriptionsByIdentifier.size();
    logInfo("Factory init out");
}

Factory::~Factory()
{
    // The maps and aliases hold plain pointers to the factories, so they are emptied before any
    // factory goes.
    descriptionsByIdentifier.clear();
    aliases.clear();
    factoriesByDescription.clear();
    for (TrunelFactory* factory : factories)
    {
        if (factory == groupFactory)
        {
            // The environment gave out this factory and destroys it; it has no entry in
            // ownedFactories.
            environment.destroyGroupFactory();
            continue;
        }
        if (factory == midiFactory)
        {
            Singleton<MIDIDeviceFactory>::destroy();
            continue;
        }
        factory->clear();
        // Frees the factory at its turn, so factories go in creation order. The emptied slot stays
        // in the vector, which keeps this loop valid.
        for (std::unique_ptr<TrunelFactory>& owned : ownedFactories)
            if (owned.get() == factory)
                owned.reset();
    }
    factories.clear();
    ownedFactories.clear();
}

// Takes ownership and appends the factory to the creation order. Null, for a factory the
// environment does not make, leaves both lists alone, so the factories list never holds a null
// from here.
TrunelFactory* Factory::adopt(std::unique_ptr<TrunelFactory> factory)
{
    if (!factory)
        return nullptr;
    TrunelFactory* made = factory.get();
    ownedFactories.push_back(std::move(factory));
    factories.push_back(made);
    return made;
}

// Unlike enterEntry, this does not replace: if two factories list the same identifier, the one
// entered first creates it. The later factory's description is still listed when it differs from
// the first one's.
void Factory::enterAtConstruction(TrunelFactory* factory)
{
    std::vector<TrunelDescription> list;
    factory->getDescriptions(list);
    for (const TrunelDescription& description : list)
    {
        descriptionsByIdentifier.emplace(description.identifier, description);
        factoriesByDescription.emplace(description, factory);
    }
}

// Asks who creates the identifier now, not who lists it: the identifier's current description must
// lead to the built-in factory.
bool Factory::isBuiltinIdentifier(const std::string& identifier) const
{
    if (!builtinFactory)
        return false;
    auto byIdentifier = descriptionsByIdentifier.find(identifier);
    if (byIdentifier == descriptionsByIdentifier.end())
        return false;
    auto byDescription = factoriesByDescription.find(byIdentifier->second);
    return byDescription != factoriesByDescription.end() && byDescription->second == builtinFactory;
}

void Factory::enterEntry(TrunelFactory* factory, const TrunelDescription& description)
{
    // Another factory may list a built-in identifier, but the built-in
    // factory keeps making it.
    const bool builtinKeeps = factory != builtinFactory && isBuiltinIdentifier(description.identifier);
    if (builtinKeeps)
        logErrorLine() << "Factory: " << description.identifier << " is a built-in type and stays built in";
    else
        descriptionsByIdentifier[description.identifier] = description;

    // A description that differs from those listed gets its own entry, even beside a built-in type
    // with the same identifier. For an equal one only the factory changes, unless the built-in
    // factory holds it and keeps the type.
    auto byDescription = factoriesByDescription.find(description);
    if (byDescription == factoriesByDescription.end())
        factoriesByDescription.emplace(description, factory);
    else if (!(builtinKeeps && byDescription->second == builtinFactory))
        byDescription->second = factory;
}

// Returns whether the removal is to be told. False means that another factory holds the
// description and nothing changed; a description that was not listed gives true.
bool Factory::eraseEntry(const TrunelDescription& description, TrunelFactory* factory)
{
    auto byDescription = factoriesByDescription.find(description);
    if (byDescription != factoriesByDescription.end())
    {
        // With a factory given, only that factory's entry may go. With null, the caller names no
        // factory and any entry may go except one of the built-in factory.
        const bool listedByAnother = factory ? byDescription->second != factory
                                             : builtinFactory && byDescription->second == builtinFactory;
        if (listedByAnother)
            return false;
        // Erased first, because the test below looks for the identifier's description among those
        // still listed.
        factoriesByDescription.erase(byDescription);
    }
    // The identifier's creation goes only when its description is no longer
    // listed; another description of it that still is takes over.
    auto byIdentifier = descriptionsByIdentifier.find(description.identifier);
    if (byIdentifier != descriptionsByIdentifier.end() &&
        factoriesByDescription.find(byIdentifier->second) == factoriesByDescription.end())
    {
        // If the identifier pointed at the removed description, that link is dropped before a
        // successor is sought; passCreationOn uses emplace, which would not replace an old link.
        descriptionsByIdentifier.erase(byIdentifier);
        passCreationOn(description.identifier);
    }
    return true;
}

void Factory::passCreationOn(const std::string& identifier)
{
    // The earliest factory in creation order that still lists the identifier.
    const TrunelDescription* chosen = nullptr;
    // One past the last valid rank. With the built-in factory at 0, VST at 1 and VST3 at 2, an
    // identifier listed by the last two goes to VST. Between equal ranks the first in description
    // order stays.
    std::size_t chosenRank = factories.size();
    for (const auto& entry : factoriesByDescription)
    {
        if (entry.first.identifier != identifier)
            continue;
        const std::size_t rank = static_cast<std::size_t>(
            std::find(factories.begin(), factories.end(), entry.second) - factories.begin());
        if (!chosen || rank < chosenRank)
        {
            // Points at a key inside the map, which stays valid because the map is not changed
            // before the copy below.
            chosen = &entry.first;
            chosenRank = rank;
        }
    }
    if (chosen)
        descriptionsByIdentifier.emplace(identifier, *chosen);
}

void Factory::addTrunelEntry(TrunelFactory* factory, const TrunelDescription& description)
{
    enterEntry(factory, description);
    tellAdded({description});
}

void Factory::removeTrunelEntry(const TrunelDescription& description, TrunelFactory* factory)
{
    if (eraseEntry(description, factory))
        tellRemoved({description});
}

void Factory::removeTrunelEntry(const TrunelDescription& description)
{
    removeTrunelEntry(description, nullptr);
}

// Tells only what changed, with one notice for each description. Before {A, B} and after {B, C}
// removes A, adds C and says nothing of B. Removals come first, so a type whose description
// changed is told as gone and then as new. The sets also drop duplicates within a list.
void Factory::applyDifferences(TrunelFactory* factory, const std::vector<TrunelDescription>& before,
                               const std::vector<TrunelDescription>& after)
{
    const std::set<TrunelDescription> old(before.begin(), before.end());
    const std::set<TrunelDescription> now(after.begin(), after.end());
    for (const TrunelDescription& description : old)
        if (now.find(description) == now.end())
            removeTrunelEntry(description, factory);
    for (const TrunelDescription& description : now)
        if (old.find(description) == old.end())
            addTrunelEntry(factory, description);
}

void Factory::renewVSTAliases()
{
    // Aliases of the VST factory are dropped first, since a rescan may have lost the plugin that
    // one of them leads to. Erasing returns the next position, so the iterator advances by itself
    // only when nothing was erased.
    for (auto it = aliases.begin(); it != aliases.end();)
    {
        if (it->second.owner == vstFactory)
            it = aliases.erase(it);
        else
            ++it;
    }
    std::map<std::string, TypeAlias> table;
    environment.addVSTTypeAliases(*vstFactory, table);
    for (const auto& alias : table)
        aliases[alias.first] = alias.second;
}

void Factory::rescanPlugins()
{
    for (TrunelFactory* factory : factories)
    {
        // A factory that was not made is a null member and matches nothing here, as the list holds
        // no null.
        if (factory != vstFactory && factory != pluginFactory && factory != vst3Factory)
            continue;
        std::vector<TrunelDescription> before;
        factory->getDescriptions(before);
        factory->rescan();
        std::vector<TrunelDescription> after;
        factory->getDescriptions(after);
        // Done before the differences are applied, so a listener told of them already finds the
        // new aliases.
        if (factory == vstFactory)
            renewVSTAliases();
        applyDifferences(factory, before, after);
    }
}

void Factory::rescanGroups()
{
    if (!groupFactory)
        return;
    std::vector<TrunelDescription> before;
    groupFactory->getDescriptions(before);
    groupFactory->rescan();
    std::vector<TrunelDescription> after;
    groupFactory->getDescriptions(after);
    applyDifferences(groupFactory, before, after);
}

void Factory::updatePluginsAndGroups()
{
    for (TrunelFactory* factory : factories)
    {
        if (factory != groupFactory && factory != vstFactory && factory != vst3Factory &&
            factory != pluginFactory)
            continue;
        std::vector<TrunelDescription> before;
        factory->getDescriptions(before);
        // Calls refresh where the rescan functions call rescan; the comparison of the two lists is
        // the same.
        factory->refresh();
        std::vector<TrunelDescription> after;
        factory->getDescriptions(after);
        applyDifferences(factory, before, after);
    }
}

void Factory::reloadVSTPlugins()
{
    if (!vstFactory)
        return;
    std::vector<TrunelDescription> before;
    vstFactory->getDescriptions(before);
    // Goes straight to the maps without a notice for each entry, so that listeners get the whole
    // list in a single call. The old entries are gone, and the listeners told, before the factory
    // reloads; the new list is entered and told afterwards in the same way.
    for (const TrunelDescription& description : before)
        eraseEntry(description, vstFactory);
    tellRemoved(before);

    vstFactory->reload();

    std::vector<TrunelDescription> after;
    vstFactory->getDescriptions(after);
    for (const TrunelDescription& description : after)
        enterEntry(vstFactory, description);
    tellAdded(after);
}

Trunel* Factory::createTrunel(TrunelContext* context, const std::string& identifier,
                              const std::string& uniqueId)
{
    std::string requestedId = uniqueId;
    // Settled once here, so the device mappings below pass on an id that is already free.
    replaceTakenUniqueId(requestedId);
    return create(context, identifier, requestedId, nullptr);
}

// Tries a listed type first, then the mapping of absent devices, then an alias, and last a
// placeholder. Outside slave mode, an unlisted "AudioOutput_3" is retried as "AudioDuplex_0"; if
// that is not listed either, the result is a placeholder for "AudioDuplex_0".
Trunel* Factory::create(TrunelContext* context, const std::string& identifier, const std::string& uniqueId,
                        const Request* mappedFrom)
{
    auto byIdentifier = descriptionsByIdentifier.find(identifier);
    if (byIdentifier != descriptionsByIdentifier.end())
    {
        // A copy, because a listener told during the creation may change the map that holds the
        // original.
        const TrunelDescription description = byIdentifier->second;
        return createListed(context, description, identifier, uniqueId);
    }

    // An absent device maps to another device identifier. In slave mode
    // without a slave duplex device the mapping would go round for ever
    // ("SlaveDuplex_0", "AudioDuplex_0", "SlaveDuplex_0" ...): a mapping back
    // to an identifier already asked for in this request ends in a
    // placeholder for the identifier the caller asked for.
    const Request request{identifier, uniqueId, mappedFrom};
    auto mapTo = [&](const std::string& target, const std::string& targetUniqueId) -> Trunel*
    {
        const Request* first = &request;
        // Example in slave mode without the slave device: "AudioOutput_3" maps to "SlaveDuplex_0",
        // that to "AudioDuplex_0", and that to "SlaveDuplex_0" again. The walk finds the last
        // target among the steps, goes back to the first request and makes a placeholder for
        // "AudioOutput_3" with the caller's unique id.
        for (const Request* step = &request; step; step = step->before)
        {
            if (step->identifier == target)
            {
                while (first->before)
                    first = first->before;
                return placeholder(context, first->identifier, first->uniqueId);
            }
        }
        return create(context, target, targetUniqueId, &request);
    };
    const bool slaveMode = environment.isReWireMode();
    if (contains(identifier, "AudioOutput_"))
        return mapTo(slaveMode ? "SlaveDuplex_0" : "AudioDuplex_0", uniqueId);
    if (contains(identifier, "AudioDuplex_"))
    {
        if (slaveMode)
            return mapTo("SlaveDuplex_0", uniqueId);
        return placeholder(context, identifier, uniqueId);
    }
    // This step passes no unique id, so a module made for the target keeps the id it has.
    if (contains(identifier, "SlaveDuplex_"))
        return mapTo("AudioDuplex_0", std::string());

    // A replaced type; no listener is told and the offline test is not made.
    Trunel* module = nullptr;
    // For example, "com.zentor.Mixer" is asked of its owner as "com.zentor.MonoMixer8". The owner
    // is called directly, so its target need not be in the maps. If it gives null, the placeholder
    // keeps the identifier that was asked for.
    auto alias = aliases.find(identifier);
    if (alias != aliases.end() && alias->second.owner)
        module = alias->second.owner->createTrunel(context, alias->second.identifier);
    if (!module)
        return placeholder(context, identifier, uniqueId);
    if (!uniqueId.empty())
        module->setUID(uniqueId);
    return module;
}

// Makes a type found in the maps. A description without a factory gives a placeholder, but a
// factory that gives null makes the whole call null, so callers must expect both. Exceptions from
// the factory pass through.
Trunel* Factory::createListed(TrunelContext* context, const TrunelDescription& description,
                              const std::string& identifier, const std::string& uniqueId)
{
    std::unique_ptr<Trunel> module;
    auto byDescription = factoriesByDescription.find(description);
    if (byDescription == factoriesByDescription.end() || !byDescription->second)
    {
        module.reset(makePlaceholder(identifier));
        module->setContext(context);
    }
    else
    {
        module.reset(byDescription->second->createTrunel(context, identifier));
        if (!module)
            return nullptr;
    }
    // The flag is read from the module itself, so the test can only follow the creation. A module
    // that fails it is destroyed before the throw, and no listener hears of it.
    if (environment.isOfflineInstance(context) && !module->hasFlags(TrunelFlags::Offline))
    {
        module.reset();
        throw InstantiationException(translate("This trunel cannot be used in offline mode"));
    }
    // Listeners get the type identifier before the requested unique id is set. The module is still
    // owned here, so an exception from a listener frees it.
    tellCreated(module->getTypeId());
    if (!uniqueId.empty())
        module->setUID(uniqueId);
    return module.release();
}

Trunel* Factory::placeholder(TrunelContext* context, const std::string& identifier,
                             const std::string& uniqueId)
{
    Trunel* module = makePlaceholder(identifier);
    module->setContext(context);
    if (!uniqueId.empty())
        module->setUID(uniqueId);
    return module;
}

// Searches twice in identifier order: by display name, then by reference if the first search gave
// no module. Each search asks only the factory of its first match and does not go on to a second
// one. The result may be null; no placeholder is made for a device.
Trunel* Factory::createDeviceTrunel(TrunelContext* context, const std::string& deviceName,
                                    const std::string& identifier, const std::string& uniqueId)
{
    std::string requestedId = uniqueId;
    replaceTakenUniqueId(requestedId);

    Trunel* module = nullptr;
    for (const auto& entry : descriptionsByIdentifier)
    {
        if (entry.second.displayName == deviceName)
        {
            // The entry is not used after this call, and the loop ends at once.
            module = askForDevice(context, entry.second, deviceName, identifier);
            break;
        }
    }
    if (!module)
    {
        for (const auto& entry : descriptionsByIdentifier)
        {
            if (entry.second.reference == deviceName)
            {
                module = askForDevice(context, entry.second, deviceName, identifier);
                break;
            }
        }
    }
    if (!module)
        return nullptr;
    tellCreated(module->getTypeId());
    if (!requestedId.empty())
        module->setUID(requestedId);
    return module;
}

// Gives null when no factory stands behind the description, which the caller treats like a refusal
// by the factory.
Trunel* Factory::askForDevice(TrunelContext* context, const TrunelDescription& description,
                              const std::string& deviceName, const std::string& identifier)
{
    auto byDescription = factoriesByDescription.find(description);
    if (byDescription == factoriesByDescription.end() || !byDescription->second)
        return nullptr;
    return byDescription->second->createDeviceTrunel(context, deviceName, identifier);
}

// Makes the placeholder without consulting the maps, so even a listed identifier gives one.
// Listeners are not told.
Trunel* Factory::createUnknownTrunel(TrunelContext* context, const std::string& identifier,
                                     const std::string& uniqueId)
{
    std::string requestedId = uniqueId;
    replaceTakenUniqueId(requestedId);
    return placeholder(context, identifier, requestedId);
}

// On false the caller's description is left as it was.
bool Factory::getDescription(const std::string& identifier, TrunelDescription& description) const
{
    auto byIdentifier = descriptionsByIdentifier.find(identifier);
    if (byIdentifier == descriptionsByIdentifier.end())
        return false;
    description = byIdentifier->second;
    return true;
}

// Follows the order of creation, listed type before alias, but makes no module and does not map
// absent devices. An alias is asked about under its target identifier. Zero stands for a type
// without a factory as well as for an unknown identifier.
uint64_t Factory::reservedBytesOf(const std::string& identifier) const
{
    if (const auto listed = descriptionsByIdentifier.find(identifier);
        listed != descriptionsByIdentifier.end())
    {
        const auto maker = factoriesByDescription.find(listed->second);
        return maker != factoriesByDescription.end() && maker->second != nullptr
                   ? maker->second->reservedBytesOf(identifier)
                   : 0;
    }
    const auto alias = aliases.find(identifier);
    return alias != aliases.end() && alias->second.owner != nullptr
               ? alias->second.owner->reservedBytesOf(alias->second.identifier)
               : 0;
}

// Reads the map by description, so an identifier listed with two different descriptions appears
// twice, although only one of them creates it. The entries are appended in description order.
void Factory::getDescriptions(std::vector<TrunelDescription>& list) const
{
    list.reserve(list.size() + factoriesByDescription.size());
    for (const auto& entry : factoriesByDescription)
        list.push_back(entry.first);
}

void Factory::addFactoryListener(FactoryListener* listener)
{
    // A second registration is ignored, so one removal is enough. Listeners are not owned and must
    // be removed before they are destroyed.
    if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void Factory::removeFactoryListener(FactoryListener* listener)
{
    auto found = std::find(listeners.begin(), listeners.end(), listener);
    if (found != listeners.end())
        listeners.erase(found);
}

// Each notice walks a copy and skips a listener that left meanwhile, so a
// listener may register or leave while it is told.
template <typename Notice> void Factory::tellListeners(Notice notice)
{
    // A listener that registers during the walk is not in the copy and first hears the next
    // notice.
    const std::vector<FactoryListener*> told = listeners;
    for (FactoryListener* listener : told)
        if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end())
            notice(*listener);
}

void Factory::tellAdded(const std::vector<TrunelDescription>& descriptions)
{
    tellListeners([&](FactoryListener& listener) { listener.trunelsAdded(descriptions); });
}

void Factory::tellRemoved(const std::vector<TrunelDescription>& descriptions)
{
    tellListeners([&](FactoryListener& listener) { listener.trunelsRemoved(descriptions); });
}

void Factory::tellCreated(const std::string& identifier)
{
    tellListeners([&](FactoryListener& listener) { listener.trunelCreated(identifier); });
}

} // namespace zentor
