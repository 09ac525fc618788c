/*
 * Keeps an ordered registry of parameters and a list of the links between them, and passes changes
 * on to the registered windows and, where one is set, to the OSC sink. The registry is a pair of
 * maps that must change together: one sorted by key, the other leading from a parameter to its
 * place in the first. Links are held twice, by the producer's owner and in the pool's own list, so
 * linking and unlinking update both. Cycles are refused before a link is stored. The two group
 * walks at the end apply the per-module add and remove steps to a whole tree and can take the
 * pool's lock; the other methods take no lock themselves.
 */
#include "model/parameters/ParameterPool.h"

#include "foundation/Log.h"
#include "foundation/ScopedLock.h"
#include "foundation/Translation.h"
#include "model/groups/TrunelGroup.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterServices.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace zentor
{

namespace
{

// Two owners with the same unique id text (both absent counts as the same).
bool sameUID(const ParameterSource* a, const ParameterSource* b)
{
    if (!a || !b)
        return a == b;
    // The pointer test comes first, so the texts are compared only for two different owners.
    return a == b || a->getUID() == b->getUID();
}

} // namespace

// Sorts by UID text, then owner, then id, then parameter address. Parameters of one owner
// therefore stand together in ascending id order, and two parameters with the same owner and id
// still get separate entries.
bool ParameterPool::RegistrationKey::operator<(const RegistrationKey& other) const
{
    if (int order = uid.compare(other.uid))
        return order < 0;
    // std::less gives a total order even for pointers into unrelated objects, which the built-in <
    // does not promise.
    if (owner != other.owner)
        return std::less<const ParameterSource*>()(owner, other.owner);
    if (id != other.id)
        return id < other.id;
    return std::less<const Parameter*>()(parameter, other.parameter);
}

ParameterPool::ParameterPool() : lock("PPMutex") {}

ParameterPool::~ParameterPool()
{
    // This map holds iterators into `registered`, so it is emptied first. The parameters and
    // windows themselves are not deleted here.
    registeredByParameter.clear();
    registered.clear();
    windows.clear();
    links.clear();
}

// ---- registry ------------------------------------------------------------

bool ParameterPool::registerParameter(Parameter* parameter)
{
    // Refuses null and a second registration; a parameter has at most one entry.
    if (!parameter || isRegistered(parameter))
        return false;
    const ParameterSource* owner = parameter->getSource();
    // The key copies the UID text as it is now. A later change of the owner's UID does not reach
    // it, which is why sourceUIDChanged has to register the parameters again.
    RegistrationKey key{owner ? owner->getUID() : std::string(), owner, parameter->getId(), parameter};
    auto inserted = registered.emplace(std::move(key), parameter);
    registeredByParameter[parameter] = inserted.first;
    return true;
}

// Finds the entry by address and erases it through the stored iterator, so neither the parameter
// nor its owner is read and a key with an outdated UID does no harm.
bool ParameterPool::unregisterParameter(const Parameter* parameter)
{
    auto it = registeredByParameter.find(parameter);
    if (it == registeredByParameter.end())
        return false;
    // The sorted entry goes first, because the iterator to it is stored in the element that the
    // next line erases.
    registered.erase(it->second);
    registeredByParameter.erase(it);
    return true;
}

bool ParameterPool::isRegistered(const Parameter* parameter) const
{
    return registeredByParameter.count(parameter) != 0;
}

std::vector<Parameter*> ParameterPool::getParameters() const
{
    std::vector<Parameter*> list;
    list.reserve(registered.size());
    for (const auto& entry : registered)
        list.push_back(entry.second);
    return list;
}

void ParameterPool::addParameter(Parameter* parameter)
{
    // A null or already registered parameter stops here, so windows and the OSC sink are not told
    // of it twice.
    if (!registerParameter(parameter))
        return;
    for (ParameterPoolWindow* window : windowsExcept(nullptr))
        window->addParameterToTrees(parameter, true);
    if (OscParameterSink* osc = getOscParameterSink())
        osc->addParameterAddress(parameter);
}

// Judges by the first exposed parameter alone; a module that exposes none counts as not
// registered.
bool ParameterPool::isTrunelRegistered(ParameterSource* module)
{
    if (!module)
        return false;
    ParameterList exposed;
    module->collectExposedParameters(exposed);
    return !exposed.empty() && isRegistered(exposed.front());
}

// Call this once the source already returns its new UID, since registering reads it again. With a
// change from "a" to "b", the entries keyed "a" are erased and made anew under "b", which moves
// them to their new sorted place.
void ParameterPool::sourceUIDChanged(ParameterSource* source)
{
    // Collected first, because registering again erases and inserts in the map that this loop
    // walks.
    std::vector<Parameter*> moved;
    for (const auto& entry : registered)
        if (entry.first.owner == source)
            moved.push_back(entry.second);
    for (Parameter* parameter : moved)
    {
        unregisterParameter(parameter);
        registerParameter(parameter);
    }
}

// ---- windows -------------------------------------------------------------

int32_t ParameterPool::addWindow(ParameterPoolWindow* window)
{
    // 0 is the answer for a null window.
    if (!window)
        return 0;
    const int32_t number = ++windowCount;
    windows[number] = window;
    // A window that joins late receives a row for each link made so far.
    for (const ParameterLinkPair& link : links)
        window->addLinkRow(link.producer, link.listener);
    return number;
}

void ParameterPool::removeWindow(ParameterPoolWindow* window)
{
    // Removes every number under which the window was added, not just the first. erase returns the
    // next iterator, so the loop stays valid.
    for (auto it = windows.begin(); it != windows.end();)
        it = it->second == window ? windows.erase(it) : std::next(it);
}

ParameterPoolWindow* ParameterPool::findWindow(int32_t number) const
{
    auto it = windows.find(number);
    return it == windows.end() ? nullptr : it->second;
}

// Returns a copy, so a window that adds or removes windows while being called does not disturb the
// caller's loop. Null leaves out none.
std::vector<ParameterPoolWindow*> ParameterPool::windowsExcept(const ParameterPoolWindow* window) const
{
    std::vector<ParameterPoolWindow*> list;
    for (const auto& entry : windows)
        if (entry.second != window)
            list.push_back(entry.second);
    return list;
}

// ---- links ---------------------------------------------------------------

void ParameterPool::showError(const std::string& text) const
{
    if (ErrorReporter* reporter = getErrorReporter())
        reporter->showError(text, 0, 2);
    else
        logError(text);
}

bool ParameterPool::linkParameters(Parameter* producer, Parameter* listener, ParameterPoolWindow* window,
                                   bool quiet)
{
    if (!producer || !listener || !producer->getSource())
        return false;
    ParameterSource* producerOwner = producer->getSource();

    // The producer's owner is asked, not the pool's list, so a link that was made directly at the
    // owner is found too.
    ParameterLinkList existing;
    producerOwner->getParameterLinksOf(producer->getId(), existing);
    for (const ParameterLinkPair& link : existing)
    {
        if (link.producer != producer || link.listener != listener)
            continue;
        // `quiet` suppresses only the message; the result is false either way.
        if (!quiet)
        {
            std::string text = translate("Already linked") + "\n";
            text += producerOwner->getName() + "." + producer->getName();
            text += " to ";
            if (ParameterSource* listenerOwner = listener->getSource())
                text += listenerOwner->getName() + "." + listener->getName();
            showError(text);
        }
        return false;
    }

    // A new link producer to listener closes a circle exactly when the listener already leads to
    // the producer. With A to B and B to C in place, linking C to A asks whether A reaches C: A,
    // B, C, so it is refused. Linking a parameter to itself is refused as well, since a parameter
    // reaches itself.
    if (reaches(listener, producer))
    {
        if (!quiet)
            showError(translate("Circular link detected") + "\n" + translate("Will not link parameters"));
        return false;
    }

    producerOwner->addParameterLink(producer->getId(), listener);
    // The window passed in gets no call; its own row is left to the caller.
    for (ParameterPoolWindow* other : windowsExcept(window))
        other->addLinkRow(producer, listener);
    links.push_back({producer, listener});
    return true;
}

// Unlike linkParameters, an existing link counts as success here, and then neither the windows nor
// the pool's list are touched.
bool ParameterPool::relinkParameters(Parameter* producer, Parameter* listener)
{
    if (!producer || !listener || !producer->getSource())
        return false;
    ParameterLinkList existing;
    producer->getSource()->getParameterLinksOf(producer->getId(), existing);
    for (const ParameterLinkPair& link : existing)
        if (link.producer == producer && link.listener == listener)
            return true;
    return linkParameters(producer, listener, nullptr, false);
}

void ParameterPool::unlinkParameters(Parameter* producer, Parameter* listener, ParameterPoolWindow* window)
{
    if (!producer || !listener)
        return;
    if (ParameterSource* producerOwner = producer->getSource())
        producerOwner->removeParameterLink(producer->getId(), listener);
    for (ParameterPoolWindow* other : windowsExcept(window))
        other->removeLinkRow(producer, listener);
    removeFirstLink({producer, listener});
}

// Takes out one occurrence only; an equal pair further on stays.
bool ParameterPool::removeFirstLink(const ParameterLinkPair& pair)
{
    auto it = std::find(links.begin(), links.end(), pair);
    if (it == links.end())
        return false;
    links.erase(it);
    return true;
}

// Matches by UID text rather than by object. A link with both ends in the module is listed once,
// and the list is appended to, not cleared.
void ParameterPool::getLinksOfTrunel(ParameterSource* module, ParameterLinkList& list) const
{
    if (!module)
        return;
    const std::string& uid = module->getUID();
    auto belongs = [&](const Parameter* parameter)
    { return parameter && parameter->getSource() && parameter->getSource()->getUID() == uid; };
    for (const ParameterLinkPair& link : links)
        if (belongs(link.producer) || belongs(link.listener))
            list.push_back(link);
}

void ParameterPool::getLinksOfParameter(Parameter* parameter, ParameterLinkList& list) const
{
    if (!parameter)
        return;
    auto matches = [&](const Parameter* end) {
        return end && end->getId() == parameter->getId() && sameUID(end->getSource(), parameter->getSource());
    };
    for (const ParameterLinkPair& link : links)
        if (matches(link.producer) || matches(link.listener))
            list.push_back(link);
}

bool ParameterPool::reaches(Parameter* a, Parameter* b) const
{
    std::set<Parameter*> visited;
    return reaches(a, b, visited);
}

// Depth first; a parameter explored once is not explored again, which keeps
// the walk short on wide link graphs and finite even on a circle that was
// made past the pool.
bool ParameterPool::reaches(Parameter* a, Parameter* b, std::set<Parameter*>& visited) const
{
    if (a == b)
        return true;
    // insert reports false for a parameter seen before, which ends this branch.
    if (!a || !visited.insert(a).second)
        return false;
    ParameterSource* owner = a->getSource();
    if (!owner)
        return false;
    ParameterLinkList outgoing;
    owner->getParameterLinksOf(a->getId(), outgoing);
    for (const ParameterLinkPair& link : outgoing)
        if (link.listener && reaches(link.listener, b, visited))
            return true;
    return false;
}

// ---- modules -------------------------------------------------------------

void ParameterPool::addTrunelParameters(ParameterSource* module)
{
    if (!module)
        return;
    ParameterList exposed;
    module->collectExposedParameters(exposed);
    // Windows receive the parameters in reverse order and only the newly registered ones; the OSC
    // sink below receives all exposed ones in forward order.
    for (auto it = exposed.rbegin(); it != exposed.rend(); ++it)
        if (registerParameter(*it))
            for (ParameterPoolWindow* window : windowsExcept(nullptr))
                window->addParameterToTrees(*it, false);
    OscParameterSink* osc = getOscParameterSink();
    if (!osc)
        return;
    for (Parameter* parameter : exposed)
        osc->addParameterAddress(parameter);
    if (module->asTrunel())
        osc->addTrunelMethods(module);
}

void ParameterPool::removeParameter(Parameter* parameter)
{
    if (!parameter)
        return;
    // Walks a copy, since removeFirstLink erases from `links` during the loop.
    const ParameterLinkList current = links;
    for (const ParameterLinkPair& link : current)
    {
        if (link.producer != parameter && link.listener != parameter)
            continue;
        if (link.producer && link.producer->getSource())
            link.producer->getSource()->removeParameterLink(link.producer->getId(), link.listener);
        removeFirstLink(link);
    }
    unregisterParameter(parameter);
    for (ParameterPoolWindow* window : windowsExcept(nullptr))
        window->removeParameterFromTrees(parameter, true);
    if (OscParameterSink* osc = getOscParameterSink())
        osc->removeParameterAddress(parameter);
}

void ParameterPool::removeLinksOf(ParameterSource* module)
{
    if (!module)
        return;
    ParameterLinkList own;
    getLinksOfTrunel(module, own);
    for (const ParameterLinkPair& link : own)
    {
        if (link.producer && link.producer->getSource())
            link.producer->getSource()->removeParameterLink(link.producer->getId(), link.listener);
        removeFirstLink(link);
    }

    // Owners come from the parameters themselves, as an exposed parameter may have a source other
    // than this module. Each UID is kept once, so windows and the OSC sink are called once per
    // owner.
    std::vector<ParameterSource*> owners;
    std::set<std::string> ownerIds;
    auto remember = [&](const Parameter* parameter)
    {
        ParameterSource* owner = parameter->getSource();
        if (owner && ownerIds.insert(owner->getUID()).second)
            owners.push_back(owner);
    };
    ParameterList exposed;
    module->collectExposedParameters(exposed);
    for (Parameter* parameter : exposed)
        if (unregisterParameter(parameter))
            remember(parameter);
    // A parameter registered while exposed and hidden since must go too, or
    // the registry would keep it after its module is gone.
    std::vector<Parameter*> others;
    for (const auto& entry : registered)
        if (entry.first.owner == module)
            others.push_back(entry.second);
    for (Parameter* parameter : others)
    {
        unregisterParameter(parameter);
        remember(parameter);
    }

    for (ParameterPoolWindow* window : windowsExcept(nullptr))
        for (ParameterSource* owner : owners)
            window->removeTrunelFromTrees(owner);
    OscParameterSink* osc = getOscParameterSink();
    if (!osc)
        return;
    if (module->asTrunel())
        osc->removeTrunelMethods(module);
    for (ParameterSource* owner : owners)
        osc->removeTrunel(owner);
}

// Unlike removeLinksOf, this matches the source by address, so another object with the same UID
// keeps its links and entries.
void ParameterPool::forgetSource(ParameterSource* source)
{
    if (!source)
        return;
    for (ParameterPoolWindow* window : windowsExcept(nullptr))
        window->forgetSource(source);
    auto ownedBySource = [&](const Parameter* parameter)
    { return parameter && parameter->getSource() == source; };
    const ParameterLinkList current = links;
    for (const ParameterLinkPair& link : current)
    {
        if (!ownedBySource(link.producer) && !ownedBySource(link.listener))
            continue;
        ParameterSource* producerOwner = link.producer ? link.producer->getSource() : nullptr;
        // Only other owners are asked to drop their links into this source; the source's own link
        // table is left as it is.
        if (producerOwner && producerOwner != source)
            producerOwner->removeParameterLink(link.producer->getId(), link.listener);
        removeFirstLink(link);
    }
    std::vector<Parameter*> owned;
    for (const auto& entry : registered)
        if (entry.first.owner == source)
            owned.push_back(entry.second);
    for (Parameter* parameter : owned)
        unregisterParameter(parameter);
}

// ---- group trees ---------------------------------------------------------

void ParameterPool::addTrunelTree(TrunelGroup* group, int32_t, bool takeLock)
{
    if (!group)
        return;
    // The lock is taken once, in the outermost call, and held until that call returns; the
    // recursion passes false.
    std::optional<ScopedLock> hold;
    if (takeLock)
        hold.emplace(lock);
    // A group without a parent is not added itself, only its children.
    if (group->getParentGroup())
        addTrunelParameters(group);
    std::vector<std::string> ids;
    group->getTrunelIds(ids);
    for (const std::string& id : ids)
    {
        Trunel* child = Trunel::findTrunelById(id);
        // An id that finds no module gives null, fails both tests and is skipped.
        if (auto* subGroup = dynamic_cast<TrunelGroup*>(child))
            addTrunelTree(subGroup, 0, false);
        else if (child)
            addTrunelParameters(child);
    }
}

void ParameterPool::removeTrunelLinks(TrunelGroup* group, int32_t, bool whole, bool takeLock)
{
    if (!group)
        return;
    std::optional<ScopedLock> hold;
    if (takeLock)
        hold.emplace(lock);
    // `whole` lets a group without a parent be removed too. Subgroups are passed false and qualify
    // through their parent.
    if (whole || group->getParentGroup())
        removeLinksOf(group);
    std::vector<std::string> ids;
    group->getTrunelIds(ids);
    for (const std::string& id : ids)
    {
        Trunel* child = Trunel::findTrunelById(id);
        if (auto* subGroup = dynamic_cast<TrunelGroup*>(child))
            removeTrunelLinks(subGroup, 0, false, false);
        else if (child)
            removeLinksOf(child);
    }
}

} // namespace zentor
