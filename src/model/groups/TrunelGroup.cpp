// The group: children, listeners, sync-following children, the operations
// passed on to the children, exported parameters and destruction. Links are
// in TrunelGroupLinks.cpp, channels and processing in
// TrunelGroupProcessing.cpp.

#include "model/groups/TrunelGroup.h"

#include "engine_records/GraphLockOwner.h"
#include "engine_records/InstanceEvent.h"
#include "engine_records/TrunelContext.h"
#include "foundation/Constants.h"
#include "foundation/Log.h"
#include "foundation/Translation.h"
#include "model/editors/EditorHost.h"
#include "model/groups/TrunelGroupGraphEdit.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "model/parameters/VirtualParameter.h"
#include "model/sync/SyncSourceManager.h"

#include <algorithm>

namespace zentor
{

namespace
{

constexpr int32_t kSyncFollowingKey = TrunelFlags::FollowsSync;
// Longer chains of exports cannot be made; the bound only ends a loop that
// a damaged chain could form.
constexpr int kLongestTargetChain = 256;

Parameter* innermostTarget(Parameter* parameter)
{
    for (int step = 0; step < kLongestTargetChain && parameter; ++step)
    {
        auto* exported = dynamic_cast<VirtualParameter*>(parameter);
        if (!exported)
            return parameter;
        parameter = exported->getTarget();
    }
    return nullptr;
}

ParameterPool* existingPool()
{
    return ParameterPool::exists() ? &ParameterPool::instance() : nullptr;
}

// Out of the pool (and so out of reach of remote control, whose thread calls
// into its parameters) while the whole module is alive, then deleted: the
// base destructor's removal comes after the derived parts are gone.
void retireTrunel(Trunel* module)
{
    if (!module)
        return;
    if (ParameterPool* pool = existingPool())
        pool->removeLinksOf(module);
    delete module;
}

// Gives an exported parameter back its entries in its target's owner when
// they are gone. An exported parameter leaves its target by id and owner, so
// deleting one that another with the same id and owner replaced takes the
// replacement's entries with it.
void reattachToTarget(VirtualParameter* exported)
{
    Parameter* target = exported->getTarget();
    ParameterSource* owner = target ? target->getSource() : nullptr;
    if (!owner)
        return;
    ParameterLinkList entries;
    owner->getParameterLinksOf(target->getId(), entries);
    for (const ParameterLinkPair& entry : entries)
        if (entry.listener == exported)
            return;
    owner->addParameterLink(target->getId(), exported);
    owner->addStateListener(target->getId(), exported);
    if (target->hasAttribute(ParameterAttributes::isDynamicChoice))
        owner->addChoiceListener(target->getId(), exported);
}

std::vector<TrunelGroup*> childGroupsOf(const TrunelGroup& group)
{
    std::vector<TrunelGroup*> inner;
    for (const auto& entry : group.getChildren())
        if (auto* child = dynamic_cast<TrunelGroup*>(entry.second))
            inner.push_back(child);
    return inner;
}

// Deletes the groups nested in top, deepest first, each removed from its
// parent as the destructor removes children: no group's destructor then runs
// inside another's, so a patch nested thousands of levels deep closes with
// the stack of a flat one.
void deleteNestedGroups(TrunelGroup& top)
{
    struct Level
    {
        TrunelGroup* group;
        std::vector<TrunelGroup*> inner;
        size_t next;
    };
    std::vector<Level> path;
    path.push_back({&top, childGroupsOf(top), 0});
    while (path.size() > 1 || path.back().next < path.back().inner.size())
    {
        Level& level = path.back();
        if (level.next < level.inner.size())
        {
            TrunelGroup* inner = level.inner[level.next++];
            path.push_back({inner, childGroupsOf(*inner), 0});
            continue;
        }
        TrunelGroup* done = level.group;
        path.pop_back();
        retireTrunel(path.back().group->removeTrunel(done->getUID(), true, true));
    }
}

} // namespace

bool sameInnermostTarget(Parameter* a, Parameter* b)
{
    Parameter* first = innermostTarget(a);
    Parameter* second = innermostTarget(b);
    if (!first || !second)
        return false;
    return first->getSource() == second->getSource() && first->getId() == second->getId();
}

// --- Construction ---

TrunelGroup::TrunelGroup(TrunelGroup* parent)
{
    setParent(parent);

    auto* setAsCurrent = new Parameter(this, GroupParameter::SetAsCurrent, translate("Set As Current"), false,
                                       GuiType::NoGui, true, DisplayCurve::Linear);
    setAsCurrent->setSaved(false);
    setAsCurrent->setStrictBool(true);
    parameters[setAsCurrent->getId()] = setAsCurrent;

    auto* readOnly = new Parameter(this, GroupParameter::ReadOnly, translate("Read Only"), false,
                                   GuiType::NoGui, false, DisplayCurve::Linear);
    parameters[readOnly->getId()] = readOnly;

    setEditorKind(EditorKindNone);
    setKeepOpenUIParameter(true);
}

TrunelGroup::~TrunelGroup()
{
    logInfoLine() << "Group *" << getName() << "* dtor in";
    closeGUI();
    removeAllExportedParameters();
    // Parameters a replacement displaced and nobody deleted.
    for (auto& entry : displaced)
        delete entry.second.parameter;
    displaced.clear();

    // Sub-groups first, then sinks, under the graph lock: once they are gone
    // nothing pulls the rest.
    deleteNestedGroups(*this);
    std::vector<Trunel*> removed;
    std::vector<std::string> first;
    for (const auto& entry : children)
        if (dynamic_cast<TrunelGroup*>(entry.second) ||
            entry.second->getChannelList(ChannelDirectionOutput).empty())
            first.push_back(entry.first);
    for (const std::string& id : first)
        if (Trunel* module = removeTrunel(id, true, true))
            removed.push_back(module);
    while (!children.empty())
    {
        const std::string id = children.begin()->first;
        Trunel* module = removeTrunel(id, false, true);
        if (!module)
            break;
        removed.push_back(module);
    }
    for (Trunel* module : removed)
        retireTrunel(module);

    auto following = syncFollowing.find(kSyncFollowingKey);
    if (following != syncFollowing.end())
    {
        if (SyncSource* followed = SyncListener::getSource())
            followed->removeListener(static_cast<SyncListener*>(this));
        if (following->second != 0)
            unregisterSyncSource();
        TrunelGroup* parent = getParentGroup();
        if (parent && parent->holdsAsChild(this))
            parent->removeSyncChild();
    }

    if (ParameterPool* pool = existingPool())
        pool->removeLinksOf(this);
    deleteConnectors();
    logInfoLine() << "Group *" << getName() << "* dtor out";
}

GraphLockOwner* TrunelGroup::findInstance() const
{
    return instance ? instance : dynamic_cast<GraphLockOwner*>(getContext());
}

bool TrunelGroup::init(TrunelContext* context, DSPInfo* settings)
{
    setContext(context);
    instance = dynamic_cast<GraphLockOwner*>(context);
    storeDSPInfo(settings);
    setRelaySource(static_cast<SyncSource*>(this));
    setOwner(static_cast<SyncListener*>(this));
    return true;
}

// --- Children ---

bool TrunelGroup::addTrunel(Trunel* module)
{
    if (!module)
        return false;
    const std::string id = module->getUID();
    if (childIndex.count(id) != 0)
    {
        logErrorLine() << "addTrunel - a module with the id " << id << " is already in the group "
                       << getName();
        return false;
    }
    {
        GraphEdit edit(findInstance(), true);
        childIndex.emplace(id, IndexedChild{children.emplace(id, module).first, module});
    }
    postEvent(InstanceEventPatchModified);
    module->setParent(this);
    if (module->hasFlags(TrunelFlags::FollowsSync))
        addSyncChild();
    tellListeners(TrunelGroupEventModuleAdded, module);
    return true;
}

Trunel* TrunelGroup::removeTrunel(const std::string& id, bool lock, bool dropExports)
{
    unlinkAllOf(id, lock);
    auto indexed = childIndex.find(id);
    if (indexed == childIndex.end())
        return nullptr;
    const ChildMap::iterator it = indexed->second.entry;
    Trunel* module = indexed->second.module;
    childIndex.erase(indexed);
    {
        GraphEdit edit(findInstance(), lock);
        children.erase(it);
    }
    postEvent(InstanceEventPatchModified);
    const EditorState editor = noteEditor();
    if (module->hasFlags(TrunelFlags::FollowsSync))
        removeSyncChild();

    if (dropExports)
    {
        std::vector<int32_t> dropped;
        for (const auto& entry : parameters)
        {
            auto* exported = dynamic_cast<VirtualParameter*>(entry.second);
            Parameter* target = exported ? exported->getTarget() : nullptr;
            if (target && target->getSource() && target->getSource()->getUID() == id)
                dropped.push_back(entry.first);
        }
        if (!dropped.empty())
        {
            // Closed once around all removals, so it reopens once.
            closeGUI();
            for (int32_t parameterId : dropped)
                removeExportedParameter(parameterId);
            reopenEditor(editor);
        }
    }

    module->setParent(nullptr);
    tellListeners(TrunelGroupEventModuleRemoved, module);
    return module;
}

Trunel* TrunelGroup::findTrunel(const std::string& id) const
{
    auto it = childIndex.find(id);
    return it == childIndex.end() ? nullptr : it->second.module;
}

bool TrunelGroup::containsTrunel(const std::string& id, bool recursive) const
{
    if (childIndex.count(id) != 0)
        return true;
    if (!recursive)
        return false;
    for (const auto& entry : children)
        if (auto* group = dynamic_cast<const TrunelGroup*>(entry.second))
            if (group->containsTrunel(id, true))
                return true;
    return false;
}

void TrunelGroup::getTrunelIds(std::vector<std::string>& out) const
{
    out.reserve(out.size() + children.size());
    for (const auto& entry : children)
        out.push_back(entry.first);
}

bool TrunelGroup::containsText(const std::string& text) const
{
    if (getName().find(text) != std::string::npos)
        return true;
    for (const auto& entry : children)
    {
        if (auto* group = dynamic_cast<const TrunelGroup*>(entry.second))
        {
            if (group->containsText(text))
                return true;
        }
        else if (entry.second->getName().find(text) != std::string::npos)
        {
            return true;
        }
    }
    return false;
}

bool TrunelGroup::holdsAsChild(const TrunelGroup* group) const
{
    return group && findTrunel(group->getUID()) == group;
}

// --- Listeners ---

void TrunelGroup::addListener(TrunelGroupListener* listener)
{
    if (listener && std::find(groupListeners.begin(), groupListeners.end(), listener) == groupListeners.end())
        groupListeners.push_back(listener);
}

void TrunelGroup::removeListener(TrunelGroupListener* listener)
{
    auto it = std::find(groupListeners.begin(), groupListeners.end(), listener);
    if (it != groupListeners.end())
        groupListeners.erase(it);
}

void TrunelGroup::tellListeners(int32_t kind, Trunel* module)
{
    TrunelGroupEvent event;
    event.kind = kind;
    event.module = module;
    event.group = this;
    // A listener may leave the list while it is told.
    const std::vector<TrunelGroupListener*> listeners = groupListeners;
    for (TrunelGroupListener* listener : listeners)
        listener->groupChanged(event);
}

// --- Sync-following children ---

void TrunelGroup::registerSyncSource()
{
    TrunelContext* context = getContext();
    if (SyncSourceManager* manager = context ? context->getSyncSourceManager() : nullptr)
        manager->addSource(static_cast<SyncSource*>(this));
}

void TrunelGroup::unregisterSyncSource()
{
    TrunelContext* context = getContext();
    if (SyncSourceManager* manager = context ? context->getSyncSourceManager() : nullptr)
        manager->removeSource(static_cast<SyncSource*>(this));
}

int32_t TrunelGroup::getSyncChildCount() const
{
    auto it = syncFollowing.find(kSyncFollowingKey);
    return it == syncFollowing.end() ? 0 : it->second;
}

void TrunelGroup::addSyncChild()
{
    const int32_t count = getSyncChildCount();
    syncFollowing[kSyncFollowingKey] = count + 1;
    if (count > 0)
        return;
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::FollowsSync);
    TrunelGroup* parent = getParentGroup();
    if (!parent)
        return;
    registerSyncSource();
    if (parent->holdsAsChild(this))
        parent->addSyncChild();
}

void TrunelGroup::removeSyncChild()
{
    auto it = syncFollowing.find(kSyncFollowingKey);
    if (it == syncFollowing.end())
        return;
    const int32_t count = it->second;
    it->second = count - 1;
    if (count != 1)
        return;
    setCapabilityFlags(getCapabilityFlags() & ~TrunelFlags::FollowsSync);
    if (SyncSource* followed = SyncListener::getSource())
        followed->removeListener(static_cast<SyncListener*>(this));
    unregisterSyncSource();
    TrunelGroup* parent = getParentGroup();
    if (parent && parent->holdsAsChild(this))
        parent->removeSyncChild();
}

void TrunelGroup::setParent(TrunelGroup* parent)
{
    Trunel::setParent(parent);
    if (!parent || !hasFlags(TrunelFlags::FollowsSync))
        return;
    TrunelContext* context = getContext();
    SyncSourceManager* manager = context ? context->getSyncSourceManager() : nullptr;
    if (manager && !manager->contains(static_cast<SyncSource*>(this)))
        manager->addSource(static_cast<SyncSource*>(this));
}

void TrunelGroup::connectListeners()
{
    if (SyncListener::getSource())
        SyncSource::connectListeners();
    else
        disconnectListeners();
}

// --- Editors ---

TrunelGroup::EditorState TrunelGroup::noteEditor()
{
    EditorState state;
    GUIContainer* container = getEditorContainer();
    EditorHost* host = getEditorHost();
    if (container && host && host->isShown(container))
    {
        state.shown = true;
        state.window = host->holdingWindowOf(container);
    }
    return state;
}

void TrunelGroup::reopenEditor(const EditorState& state)
{
    if (state.shown)
        showGUI(state.window);
}

void TrunelGroup::refreshEditors(std::vector<Trunel*>& out)
{
    EditorHost* host = getEditorHost();
    for (const auto& entry : children)
    {
        Trunel* child = entry.second;
        if (auto* group = dynamic_cast<TrunelGroup*>(child))
            group->refreshEditors(out);
        GUIContainer* container = child->getEditorContainer();
        if (container && host && host->isShown(container))
        {
            child->setWindowRect(host->windowRectOf(container));
            out.push_back(child);
        }
        child->closeGUI();
    }
}

void TrunelGroup::showGUI(wxWindow* parent)
{
    if (exportedChanged)
    {
        exportedChanged = false;
        setEditorKind(EditorKindNone);
        if (parameters.size() > 1)
        {
            for (const auto& entry : parameters)
            {
                if (entry.first >= 0 && entry.second->getGuiType() != GuiType::NoGui)
                {
                    setEditorKind(EditorKindContainer);
                    break;
                }
            }
        }
    }
    Trunel::showGUI(parent);
}

// --- Parameters ---

void TrunelGroup::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id != GroupParameter::SetAsCurrent || !parameter)
        return;
    bool on = false;
    parameter->getValue(on);
    if (on)
    {
        InstanceEvent event(InstanceEventShowGroup);
        event.setTrunelId(getUID());
        postEvent(InstanceEventShowGroup, event);
    }
    else
    {
        InstanceEvent event(InstanceEventShowTopGroup);
        postEvent(InstanceEventShowTopGroup, event);
    }
}

void TrunelGroup::getDisplayValue(Parameter* parameter, std::string& out)
{
    if (auto* exported = dynamic_cast<VirtualParameter*>(parameter))
    {
        Parameter* target = exported->getTarget();
        if (target && target->getSource())
        {
            target->getSource()->getDisplayValue(target, out);
            return;
        }
    }
    ParameterSource::getDisplayValue(parameter, out);
}

// --- Operations passed on to the children ---

Geometry& TrunelGroup::getGeometry(size_t index)
{
    if (index == 0 && !getGeometries().empty())
        return getGeometries().front();
    defaultGeometry = Geometry::unset();
    return defaultGeometry;
}

void TrunelGroup::saveCustomColour()
{
    Trunel::saveCustomColour();
    for (const auto& entry : children)
        entry.second->saveCustomColour();
}

void TrunelGroup::loadCustomColour()
{
    Trunel::loadCustomColour();
    for (const auto& entry : children)
        entry.second->loadCustomColour();
}

void TrunelGroup::acquire()
{
    Trunel::acquire();
    for (const auto& entry : children)
        entry.second->acquire();
}

void TrunelGroup::release()
{
    Trunel::release();
    for (const auto& entry : children)
        entry.second->release();
}

void TrunelGroup::start()
{
    Trunel::start();
    for (const auto& entry : children)
        entry.second->start();
}

void TrunelGroup::stop()
{
    Trunel::stop();
    for (const auto& entry : children)
        entry.second->stop();
}

bool TrunelGroup::isActive() const
{
    for (const auto& entry : children)
        if (!entry.second->isActive())
            return false;
    return true;
}

void TrunelGroup::setActive(bool on)
{
    Trunel::setActive(on);
    for (const auto& entry : children)
        entry.second->setActive(on);
    if (inputConnector)
        inputConnector->setActive(on);
    if (outputConnector)
        outputConnector->setActive(on);
}

bool TrunelGroup::isSink(const Trunel* module)
{
    return module->getChannelList(ChannelDirectionOutput).empty() &&
           !module->getChannelList(ChannelDirectionInput).empty();
}

void TrunelGroup::setMode(int32_t mode, bool notify)
{
    // Telling the mode parameter's listeners comes back here through
    // parameterUpdate. The children are reached by the outer call alone:
    // were the inner call to reach them too, every level would set its
    // sub-groups twice, 2^depth calls for a chain of groups.
    if (settingMode)
    {
        Trunel::setMode(mode, notify);
        return;
    }
    settingMode = true;
    Trunel::setMode(mode, notify);
    settingMode = false;
    for (const auto& entry : children)
        if (dynamic_cast<TrunelGroup*>(entry.second) || isSink(entry.second))
            entry.second->setMode(mode, true);
}

void TrunelGroup::setSinksMode(int32_t mode)
{
    for (const auto& entry : children)
    {
        if (auto* group = dynamic_cast<TrunelGroup*>(entry.second))
            group->setSinksMode(mode);
        else if (isSink(entry.second))
            entry.second->setMode(mode, false);
    }
}

void TrunelGroup::setSinksProcessing()
{
    setSinksMode(ProcessingModeProcess);
}

void TrunelGroup::setSinksBypassed()
{
    setSinksMode(ProcessingModeBypass);
}

void TrunelGroup::offlineChanged()
{
    Trunel::offlineChanged();
    for (const auto& entry : children)
        entry.second->offlineChanged();
    if (inputConnector)
        inputConnector->offlineChanged();
    if (outputConnector)
        outputConnector->offlineChanged();
}

void TrunelGroup::preDSPInfoChanged()
{
    Trunel::preDSPInfoChanged();
    for (const auto& entry : children)
        entry.second->preDSPInfoChanged();
    if (inputConnector)
        inputConnector->preDSPInfoChanged();
    if (outputConnector)
        outputConnector->preDSPInfoChanged();
}

bool TrunelGroup::hasFlags(uint32_t mask) const
{
    if (mask != TrunelFlags::Offline && mask != TrunelFlags::OneSampleBlock)
        return Trunel::hasFlags(mask);
    bool allOffline = true;
    bool allOneSample = true;
    for (const auto& entry : children)
    {
        allOffline = allOffline && entry.second->hasFlags(TrunelFlags::Offline);
        allOneSample = allOneSample && entry.second->hasFlags(TrunelFlags::OneSampleBlock);
    }
    uint32_t flags = getCapabilityFlags() & ~(TrunelFlags::Offline | TrunelFlags::OneSampleBlock);
    if (allOffline)
        flags |= TrunelFlags::Offline;
    if (allOneSample)
        flags |= TrunelFlags::OneSampleBlock;
    return (flags & mask) == mask;
}

void TrunelGroup::configChanged(const std::string& key, const std::string& value)
{
    Trunel::configChanged(key, value);
    for (const auto& entry : children)
        entry.second->configChanged(key, value);
}

void TrunelGroup::sendParametersOSC()
{
    Trunel::sendParametersOSC();
    for (const auto& entry : children)
        entry.second->sendParametersOSC();
}

// --- Exported parameters ---

void TrunelGroup::eraseFromPresets(int32_t id)
{
    for (const auto& preset : getPresets())
        preset->values.erase(id);
}

void TrunelGroup::removeParentReExport(Parameter* parameter)
{
    TrunelGroup* parent = getParentGroup();
    if (parent && parent->hasExportedTarget(parameter))
        parent->removeExportOf(parameter);
}

std::vector<TrunelGroup*> TrunelGroup::groupChain()
{
    std::vector<TrunelGroup*> chain;
    for (TrunelGroup* group = this; group && chain.size() < size_t(kLongestTargetChain);
         group = group->getParentGroup())
        chain.push_back(group);
    return chain;
}

void TrunelGroup::addExportedParameter(Parameter* parameter)
{
    exportedChanged = true;
    if (!parameter)
        return;
    const int32_t id = parameter->getId();
    parameters[id] = parameter;
    for (const auto& preset : getPresets())
        parameter->storePresetValue(preset->values[id], true);
}

void TrunelGroup::removeExportedParameter(int32_t id)
{
    exportedChanged = true;
    auto it = parameters.find(id);
    if (it == parameters.end())
        return;
    Parameter* parameter = it->second;
    parameters.erase(it);
    eraseFromPresets(id);
    if (ParameterPool* pool = existingPool())
        pool->removeParameter(parameter);
    const EditorState editor = noteEditor();
    closeGUI();
    removeParentReExport(parameter);
    delete parameter;
    reopenEditor(editor);
}

bool TrunelGroup::hasExportedTarget(Parameter* target) const
{
    for (const auto& entry : parameters)
    {
        auto* exported = dynamic_cast<VirtualParameter*>(entry.second);
        if (exported && exported->getTarget() == target)
            return true;
    }
    return false;
}

void TrunelGroup::removeExportOf(Parameter* target)
{
    for (const auto& entry : parameters)
    {
        auto* exported = dynamic_cast<VirtualParameter*>(entry.second);
        if (exported && exported->getTarget() == target)
        {
            removeExportedParameter(entry.first);
            return;
        }
    }
}

void TrunelGroup::removeAllExportedParameters()
{
    exportedChanged = true;
    closeGUI();
    clearCurrentPreset();
    std::vector<VirtualParameter*> exported;
    for (const auto& entry : parameters)
        if (auto* parameter = dynamic_cast<VirtualParameter*>(entry.second))
            exported.push_back(parameter);
    for (VirtualParameter* parameter : exported)
    {
        const int32_t id = parameter->getId();
        eraseFromPresets(id);
        if (ParameterPool* pool = existingPool())
            pool->removeParameter(parameter);
        parameters.erase(id);
        removeParentReExport(parameter);
        delete parameter;
    }
}

void TrunelGroup::clearExportedParameterMaps()
{
    for (TrunelGroup* group : groupChain())
        group->displaced.clear();
}

void TrunelGroup::deleteExportedParameters()
{
    // From the top down: a re-export above is deleted while the parameter
    // it targets still exists.
    std::vector<TrunelGroup*> chain = groupChain();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        DisplacedMap gone;
        gone.swap((*it)->displaced);
        for (auto& entry : gone)
            (*it)->deleteReplaced(entry.second.parameter);
    }
}

void TrunelGroup::deleteReplaced(Parameter* parameter)
{
    auto it = parameters.find(parameter->getId());
    auto* current = it == parameters.end() || it->second == parameter
                        ? nullptr
                        : dynamic_cast<VirtualParameter*>(it->second);
    delete parameter;
    if (current)
        reattachToTarget(current);
}

void TrunelGroup::rebuildExportedParameters(int32_t id, VirtualParameter* replacement)
{
    exportedChanged = true;
    if (!replacement)
        return;
    ParameterPool& pool = ParameterPool::instance();
    const int32_t newId = replacement->getId();

    auto found = parameters.find(id);
    Parameter* old = found == parameters.end() ? nullptr : found->second;
    const bool sameTarget = dynamic_cast<VirtualParameter*>(old) && sameInnermostTarget(old, replacement);
    auto displacedEntry = displaced.find(id);
    if (!sameTarget && displacedEntry != displaced.end())
        old = displacedEntry->second.parameter;

    PresetValues kept;
    PresetList& presetList = getPresets();
    if (sameTarget)
    {
        parameters.erase(found);
        for (size_t i = 0; i < presetList.size(); ++i)
        {
            auto value = presetList[i]->values.find(id);
            if (value == presetList[i]->values.end())
                continue;
            kept[int32_t(i)] = value->second;
            presetList[i]->values.erase(value);
        }
    }
    else if (displacedEntry != displaced.end())
    {
        kept = displacedEntry->second.presetValues;
    }
    if (!old)
        return;

    // The links of the replaced parameter, by owner id and parameter id.
    struct End
    {
        std::string owner;
        int32_t id = 0;
    };
    std::vector<std::pair<End, End>> recorded;
    if (sameTarget)
    {
        ParameterLinkList list;
        pool.getLinksOfParameter(old, list);
        auto endOf = [](const Parameter* parameter)
        {
            End end;
            if (parameter && parameter->getSource())
                end.owner = parameter->getSource()->getUID();
            end.id = parameter ? parameter->getId() : 0;
            return end;
        };
        for (const ParameterLinkPair& link : list)
            recorded.emplace_back(endOf(link.producer), endOf(link.listener));
        pool.removeParameter(old);
    }

    auto current = parameters.find(newId);
    if (current != parameters.end())
        pool.removeParameter(current->second);

    const EditorState editor = noteEditor();
    closeGUI();
    pool.addParameter(replacement);

    current = parameters.find(newId);
    if (current != parameters.end())
    {
        DisplacedParameter pushedOut;
        pushedOut.parameter = current->second;
        for (size_t i = 0; i < presetList.size(); ++i)
        {
            auto value = presetList[i]->values.find(newId);
            if (value != presetList[i]->values.end())
                pushedOut.presetValues[int32_t(i)] = value->second;
        }
        displaced[newId] = pushedOut;
    }
    parameters[newId] = replacement;
    for (const auto& entry : kept)
        if (entry.first >= 0 && size_t(entry.first) < presetList.size())
            presetList[entry.first]->values[newId] = entry.second;

    if (sameTarget)
    {
        // The replaced end becomes the new parameter. An end on another
        // module is found again by its owner's id; links among this group's
        // own parameters are made again by the caller.
        const std::string& ownId = getUID();
        const int32_t oldId = old->getId();
        auto resolve = [&](const End& end) -> Parameter*
        {
            if (end.owner == ownId)
                return end.id == oldId ? replacement : nullptr;
            Trunel* module = findTrunelById(end.owner);
            return module ? module->getParameter(end.id) : nullptr;
        };
        for (const auto& link : recorded)
        {
            Parameter* producer = resolve(link.first);
            Parameter* listener = resolve(link.second);
            if (producer && listener && (producer == replacement || listener == replacement))
                pool.relinkParameters(producer, listener);
        }
    }

    TrunelGroup* parent = getParentGroup();
    if (parent && parent->hasExportedTarget(old))
    {
        std::vector<VirtualParameter*> reExports;
        for (const auto& entry : parent->parameters)
        {
            auto* exported = dynamic_cast<VirtualParameter*>(entry.second);
            if (exported && exported->getTarget() == old)
                reExports.push_back(exported);
        }
        for (VirtualParameter* reExport : reExports)
        {
            if (ParameterSource* oldOwner = old->getSource())
                oldOwner->removeParameterLink(old->getId(), reExport);
            auto* follower = new VirtualParameter(parent, reExport->getId(), replacement, reExport->getName(),
                                                  replacement->getGuiType());
            parent->rebuildExportedParameters(reExport->getId(), follower);
        }
    }

    if (sameTarget)
        deleteReplaced(old);
    reopenEditor(editor);
}

// --- Handles ---

GroupHandle& GroupHandle::operator=(GroupHandle&& other) noexcept
{
    if (this != &other)
    {
        reset();
        held = other.held;
        other.held = nullptr;
    }
    return *this;
}

void GroupHandle::reset()
{
    delete held;
    held = nullptr;
}

void GroupHandle::assign(TrunelGroup* group, bool deleteOld)
{
    if (group == held)
        return;
    if (deleteOld)
        delete held;
    held = group;
}

GroupHandle makeGroupHandle(TrunelGroup* group)
{
    return GroupHandle(group);
}

void createRootGroup(GroupHandle& out)
{
    out.assign(new TrunelGroup(nullptr));
}

} // namespace zentor
