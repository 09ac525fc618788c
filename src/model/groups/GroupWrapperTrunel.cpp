/*
 * Lets a wrapper module stand in for the group it holds: most calls go to the group that
 * forwardedGroup returns, and to the Trunel base when it returns null. A few built-in parameters
 * stay with the wrapper, and isOwnFour, isOwnFive and isOwnUpdateId decide which, depending on the
 * operation. Parameter lists and links are merged from both sides, while names, parent, mode and
 * start or stop are applied to both. The group is looked up again on each call, so a method
 * follows whichever group is current then.
 */
#include "model/groups/GroupWrapperTrunel.h"

#include "model/groups/TrunelGroup.h"
#include "model/parameters/Parameter.h"

#include <algorithm>
#include <initializer_list>

namespace zentor
{

namespace
{

// Removes every entry whose id is one of `ids`; the others keep their order.
void removeParametersWithIds(ParameterList& list, std::initializer_list<int32_t> ids)
{
    // remove_if closes the gaps and erase cuts off the tail, so A, UseFades, B becomes A, B. Only
    // list entries go; the parameters themselves are untouched. Null entries are kept, since they
    // have no id to compare.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Parameter* parameter) {
                                  return parameter != nullptr &&
                                         std::find(ids.begin(), ids.end(), parameter->getId()) != ids.end();
                              }),
               list.end());
}

} // namespace

// The parameters the wrapper keeps in every routed operation. listParameters takes the same four
// out of the group's list, so that the wrapper's own are the ones shown.
bool GroupWrapperTrunel::isOwnFour(int32_t id)
{
    return id == BuiltinParameter::OpenUI || id == BuiltinParameter::Mutate ||
           id == BuiltinParameter::Randomize || id == BuiltinParameter::Mode;
}

// Adds UseFades to the four. Lookup by id and the value setters use this wider set, whereas
// getDisplayValue, setParameterState and the link methods use isOwnFour and pass UseFades to the
// group. Choose the set to match the operation when adding a method.
bool GroupWrapperTrunel::isOwnFive(int32_t id)
{
    return isOwnFour(id) || id == BuiltinParameter::UseFades;
}

// The groups to start, stop, reparent and tell of offline changes, numbered from 0. The loops over
// it end at the first null, so the numbering can have no gaps; here it gives the forwarded group
// at 0, or nothing at all.
TrunelGroup* GroupWrapperTrunel::runningGroup(size_t index) const
{
    return index == 0 ? forwardedGroup() : nullptr;
}

// Asked by fireParameterUpdate alone, apart from the tests the setters use.
bool GroupWrapperTrunel::isOwnUpdateId(int32_t id) const
{
    return isOwnFive(id);
}

// Matches channels by kind and by index within the kind, not by list position. If the wrapper
// lists audio 0 then MIDI 0 and the group lists them the other way round, the wrapper's channel 0
// takes the name at the group's position 1. A channel with no counterpart keeps its name.
void GroupWrapperTrunel::nameChannelsAfter(TrunelGroup& group)
{
    for (int32_t direction : {int32_t(ChannelDirectionInput), int32_t(ChannelDirectionOutput)})
    {
        const ChannelList& own = getChannelList(direction);
        for (size_t i = 0; i < own.size(); ++i)
        {
            const int32_t at =
                group.findChannelOfKind(own[i].kind, own[i].index, direction == ChannelDirectionInput, 0);
            if (at >= 0)
                setChannelName(direction, int32_t(i), group.getChannelList(direction)[size_t(at)].name);
        }
    }
}

// A null parameter goes to the base, as it has no id to route by.
void GroupWrapperTrunel::getDisplayValue(Parameter* parameter, std::string& out)
{
    TrunelGroup* group = forwardedGroup();
    if (group == nullptr || parameter == nullptr || isOwnFour(parameter->getId()))
        Trunel::getDisplayValue(parameter, out);
    else
        group->getDisplayValue(parameter, out);
}

// The pattern of the value setters: the base handles the call when there is no group, when the
// parameter is null, or when its id is one of the five; otherwise the group does, and its answer
// is returned. The null test has to come before getId.
bool GroupWrapperTrunel::setParameterFrom(Parameter* parameter, Parameter* source)
{
    TrunelGroup* group = forwardedGroup();
    if (group == nullptr || parameter == nullptr || isOwnFive(parameter->getId()))
        return Trunel::setParameterFrom(parameter, source);
    return group->setParameterFrom(parameter, source);
}

bool GroupWrapperTrunel::setParameterBool(Parameter* parameter, bool value)
{
    TrunelGroup* group = forwardedGroup();
    if (group == nullptr || parameter == nullptr || isOwnFive(parameter->getId()))
        return Trunel::setParameterBool(parameter, value);
    return group->setParameterBool(parameter, value);
}

bool GroupWrapperTrunel::setParameterText(Parameter* parameter, const std::string& value)
{
    TrunelGroup* group = forwardedGroup();
    if (group == nullptr || parameter == nullptr || isOwnFive(parameter->getId()))
        return Trunel::setParameterText(parameter, value);
    return group->setParameterText(parameter, value);
}

bool GroupWrapperTrunel::setParameterDouble(Parameter* parameter, double value)
{
    TrunelGroup* group = forwardedGroup();
    if (group == nullptr || parameter == nullptr || isOwnFive(parameter->getId()))
        return Trunel::setParameterDouble(parameter, value);
    return group->setParameterDouble(parameter, value);
}

bool GroupWrapperTrunel::setParameterInt(Parameter* parameter, int32_t value)
{
    TrunelGroup* group = forwardedGroup();
    if (group == nullptr || parameter == nullptr || isOwnFive(parameter->getId()))
        return Trunel::setParameterInt(parameter, value);
    return group->setParameterInt(parameter, value);
}

bool GroupWrapperTrunel::setParameterFloat(Parameter* parameter, float value)
{
    TrunelGroup* group = forwardedGroup();
    if (group == nullptr || parameter == nullptr || isOwnFive(parameter->getId()))
        return Trunel::setParameterFloat(parameter, value);
    return group->setParameterFloat(parameter, value);
}

// Routed by the id alone, so no Parameter is needed to choose the side.
bool GroupWrapperTrunel::setParameter(int32_t id, const std::string& text)
{
    TrunelGroup* group = forwardedGroup();
    if (group == nullptr || isOwnFive(id))
        return Trunel::setParameter(id, text);
    return group->setParameter(id, text);
}

// Value and steps pass through unchanged; only the receiver is chosen here, as in the plain
// setters.
bool GroupWrapperTrunel::setParameterDoubleNotify(Parameter* parameter, double value, int32_t steps)
{
    TrunelGroup* group = forwardedGroup();
    if (group == nullptr || parameter == nullptr || isOwnFive(parameter->getId()))
        return Trunel::setParameterDoubleNotify(parameter, value, steps);
    return group->setParameterDoubleNotify(parameter, value, steps);
}

bool GroupWrapperTrunel::setParameterDoubleNotify2(Parameter* parameter, double value, int32_t steps)
{
    TrunelGroup* group = forwardedGroup();
    if (group == nullptr || parameter == nullptr || isOwnFive(parameter->getId()))
        return Trunel::setParameterDoubleNotify2(parameter, value, steps);
    return group->setParameterDoubleNotify2(parameter, value, steps);
}

// Unlike the value setters, a null parameter is dropped here and reaches neither side.
void GroupWrapperTrunel::setParameterState(Parameter* parameter, bool enabled)
{
    if (parameter == nullptr)
        return;
    TrunelGroup* group = forwardedGroup();
    if (group == nullptr || isOwnFour(parameter->getId()))
        Trunel::setParameterState(parameter, enabled);
    else
        group->setParameterState(parameter, enabled);
}

// No id is tested: with a group present, even one of the wrapper's own parameters is handed to it.
void GroupWrapperTrunel::resetChoices(Parameter* parameter)
{
    if (TrunelGroup* group = forwardedGroup())
        group->resetChoices(parameter);
    else
        Trunel::resetChoices(parameter);
}

// Uses the same five ids as the setters, so a parameter looked up here and then set goes back to
// the side it came from. PresetNumber is not among them and is looked up in the group.
Parameter* GroupWrapperTrunel::getParameter(int32_t id) const
{
    TrunelGroup* group = forwardedGroup();
    if (group == nullptr || isOwnFive(id))
        return Trunel::getParameter(id);
    return group->getParameter(id);
}

// The producer's id picks the side that stores the link. removeParameterLink must use the same
// test, or a link would be searched for on the side that never had it.
void GroupWrapperTrunel::addParameterLink(int32_t producerId, Parameter* listener)
{
    TrunelGroup* group = forwardedGroup();
    if (group == nullptr || isOwnFour(producerId))
        Trunel::addParameterLink(producerId, listener);
    else
        group->addParameterLink(producerId, listener);
}

void GroupWrapperTrunel::removeParameterLink(int32_t producerId, Parameter* listener)
{
    TrunelGroup* group = forwardedGroup();
    if (group == nullptr || isOwnFour(producerId))
        Trunel::removeParameterLink(producerId, listener);
    else
        group->removeParameterLink(producerId, listener);
}

// A null parameter goes to the base. The choice rests on isOwnUpdateId, so the ids announced by
// the wrapper can be changed without touching where values are set.
void GroupWrapperTrunel::fireParameterUpdate(Parameter* parameter, bool notifyOrigin)
{
    TrunelGroup* group = forwardedGroup();
    if (group == nullptr || parameter == nullptr || isOwnUpdateId(parameter->getId()))
        Trunel::fireParameterUpdate(parameter, notifyOrigin);
    else
        group->fireParameterUpdate(parameter, notifyOrigin);
}

// Appends the group's parameters first and the wrapper's own after them, leaving what the caller
// already had in the list. The filters keep a built-in parameter that both sides have from showing
// twice: the group gives up the four, the wrapper gives up PresetNumber.
void GroupWrapperTrunel::listParameters(Listing listing, ParameterList& list)
{
    if (TrunelGroup* group = forwardedGroup())
    {
        // Filtered in a list of its own, because filtering the caller's list would also remove
        // matching entries that were there before.
        ParameterList inner;
        switch (listing)
        {
        case Listing::Exposed:
            group->collectExposedParameters(inner);
            break;
        case Listing::Visible:
            group->collectVisibleParameters(inner);
            break;
        case Listing::All:
            group->collectParameters(inner);
            // For the full listing the wrapper's own UseFades stands for both, in line with
            // getParameter.
            removeParametersWithIds(inner, {BuiltinParameter::UseFades});
            break;
        }
        removeParametersWithIds(inner, {GroupParameter::SetAsCurrent, BuiltinParameter::OpenUI,
                                        BuiltinParameter::Mutate, BuiltinParameter::Randomize,
                                        BuiltinParameter::Mode});
        list.insert(list.end(), inner.begin(), inner.end());
    }
    // Collected with or without a group. The qualified base calls below bypass virtual dispatch,
    // which would lead back into this method.
    ParameterList own;
    switch (listing)
    {
    case Listing::Exposed:
        Trunel::collectExposedParameters(own);
        break;
    case Listing::Visible:
        Trunel::collectVisibleParameters(own);
        break;
    case Listing::All:
        ParameterSource::collectParameters(own);
        break;
    }
    // Removed even when no group is there, so the wrapper's own PresetNumber is never listed.
    removeParametersWithIds(own, {BuiltinParameter::PresetNumber});
    list.insert(list.end(), own.begin(), own.end());
}

void GroupWrapperTrunel::collectExposedParameters(ParameterList& list)
{
    listParameters(Listing::Exposed, list);
}

void GroupWrapperTrunel::collectVisibleParameters(ParameterList& list)
{
    listParameters(Listing::Visible, list);
}

void GroupWrapperTrunel::collectParameters(ParameterList& list)
{
    listParameters(Listing::All, list);
}

// Both sides are needed, because addParameterLink stores links of the four in the wrapper and the
// others in the group. The base part is added even without a group.
void GroupWrapperTrunel::getParameterLinks(ParameterLinkList& list) const
{
    if (TrunelGroup* group = forwardedGroup())
        group->getParameterLinks(list);
    ParameterSource::getParameterLinks(list);
}

// The group gets the wrapper's parent, not the wrapper itself, so from inside it appears to sit
// where the wrapper sits.
void GroupWrapperTrunel::setParent(TrunelGroup* parent)
{
    Trunel::setParent(parent);
    for (size_t i = 0; TrunelGroup* group = runningGroup(i); ++i)
        group->setParent(parent);
}

void GroupWrapperTrunel::applyName(const std::string& name)
{
    Trunel::applyName(name);
    if (TrunelGroup* group = forwardedGroup())
        group->applyName(name);
}

// setWrapped takes the flag and the id together; passing the current flag back changes the id
// alone.
void GroupWrapperTrunel::setUID(const std::string& uid)
{
    Trunel::setUID(uid);
    if (TrunelGroup* group = forwardedGroup())
        group->setWrapped(group->isWrapped(), uid);
}

// The reference points into whichever side answered, so it should not be kept across a change of
// group.
Geometry& GroupWrapperTrunel::getGeometry(size_t index)
{
    TrunelGroup* group = forwardedGroup();
    return group != nullptr ? group->getGeometry(index) : Trunel::getGeometry(index);
}

void GroupWrapperTrunel::setGeometry(const Geometry& geometry, size_t index)
{
    if (TrunelGroup* group = forwardedGroup())
        group->setGeometry(geometry, index);
    else
        Trunel::setGeometry(geometry, index);
}

void GroupWrapperTrunel::addGeometry(const Geometry& geometry)
{
    if (TrunelGroup* group = forwardedGroup())
        group->addGeometry(geometry);
    else
        Trunel::addGeometry(geometry);
}

// As with getGeometry, the list belongs to the group or to the base; edits through it reach that
// side only.
Trunel::GeometryList& GroupWrapperTrunel::getGeometries()
{
    TrunelGroup* group = forwardedGroup();
    return group != nullptr ? group->getGeometries() : Trunel::getGeometries();
}

void GroupWrapperTrunel::setGeometries(const GeometryList& list)
{
    if (TrunelGroup* group = forwardedGroup())
        group->setGeometries(list);
    else
        Trunel::setGeometries(list);
}

int32_t GroupWrapperTrunel::getGUIType() const
{
    TrunelGroup* group = forwardedGroup();
    return group != nullptr ? group->getGUIType() : Trunel::getGUIType();
}

void GroupWrapperTrunel::setWindowRect(const Geometry& rect)
{
    if (TrunelGroup* group = forwardedGroup())
        group->setWindowRect(rect);
    else
        Trunel::setWindowRect(rect);
}

const Geometry& GroupWrapperTrunel::getWindowRect()
{
    TrunelGroup* group = forwardedGroup();
    return group != nullptr ? group->getWindowRect() : Trunel::getWindowRect();
}

void GroupWrapperTrunel::saveCustomColour()
{
    if (TrunelGroup* group = forwardedGroup())
        group->saveCustomColour();
    else
        Trunel::saveCustomColour();
}

void GroupWrapperTrunel::loadCustomColour()
{
    if (TrunelGroup* group = forwardedGroup())
        group->loadCustomColour();
    else
        Trunel::loadCustomColour();
}

// The base starts first, then the groups in index order. stop keeps this order too and does not
// reverse it.
void GroupWrapperTrunel::start()
{
    Trunel::start();
    for (size_t i = 0; TrunelGroup* group = runningGroup(i); ++i)
        group->start();
}

void GroupWrapperTrunel::stop()
{
    Trunel::stop();
    for (size_t i = 0; TrunelGroup* group = runningGroup(i); ++i)
        group->stop();
}

// Both sides take the mode, but the group is always told not to notify, so one change is not
// announced a second time by the group.
void GroupWrapperTrunel::setMode(int32_t mode, bool notify)
{
    Trunel::setMode(mode, notify);
    if (TrunelGroup* group = forwardedGroup())
        group->setMode(mode, false);
}

void GroupWrapperTrunel::offlineChanged()
{
    Trunel::offlineChanged();
    for (size_t i = 0; TrunelGroup* group = runningGroup(i); ++i)
        group->offlineChanged();
}

TrunelGUI* GroupWrapperTrunel::getGUI()
{
    TrunelGroup* group = forwardedGroup();
    return group != nullptr ? group->getGUI() : Trunel::getGUI();
}

// Without a group the base editor is used only if hasEditorWithoutGroup allows it; otherwise the
// call does nothing. hideGUI and closeGUI make the same test, so the three agree on whose editor
// is meant.
void GroupWrapperTrunel::showGUI(wxWindow* parent)
{
    if (TrunelGroup* group = forwardedGroup())
        group->showGUI(parent);
    else if (hasEditorWithoutGroup())
        Trunel::showGUI(parent);
}

void GroupWrapperTrunel::hideGUI()
{
    if (TrunelGroup* group = forwardedGroup())
        group->hideGUI();
    else if (hasEditorWithoutGroup())
        Trunel::hideGUI();
}

void GroupWrapperTrunel::closeGUI()
{
    if (TrunelGroup* group = forwardedGroup())
        group->closeGUI();
    else if (hasEditorWithoutGroup())
        Trunel::closeGUI();
}

// The group's flags replace the wrapper's; the two are not combined.
bool GroupWrapperTrunel::hasFlags(uint32_t mask) const
{
    TrunelGroup* group = forwardedGroup();
    return group != nullptr ? group->hasFlags(mask) : Trunel::hasFlags(mask);
}

// The four custom data methods choose their side alike, so a key is read where it was written as
// long as the group stays the same. Nothing here carries keys over when a group comes or goes.
void GroupWrapperTrunel::setCustomData(const std::string& key, const std::string& value)
{
    if (TrunelGroup* group = forwardedGroup())
        group->setCustomData(key, value);
    else
        Trunel::setCustomData(key, value);
}

// Returns a reference that can be written through, into the group's data when there is a group.
std::string& GroupWrapperTrunel::getCustomData(const std::string& key)
{
    TrunelGroup* group = forwardedGroup();
    return group != nullptr ? group->getCustomData(key) : Trunel::getCustomData(key);
}

bool GroupWrapperTrunel::hasCustomData(const std::string& key) const
{
    TrunelGroup* group = forwardedGroup();
    return group != nullptr ? group->hasCustomData(key) : Trunel::hasCustomData(key);
}

std::vector<std::string> GroupWrapperTrunel::getCustomDataKeys() const
{
    TrunelGroup* group = forwardedGroup();
    return group != nullptr ? group->getCustomDataKeys() : Trunel::getCustomDataKeys();
}

// Without a group nothing happens; unlike most methods here, there is no fallback to the base. The
// same holds for mutateParameters.
void GroupWrapperTrunel::randomizeParameters()
{
    if (TrunelGroup* group = forwardedGroup())
        group->randomizeParameters();
}

void GroupWrapperTrunel::mutateParameters()
{
    if (TrunelGroup* group = forwardedGroup())
        group->mutateParameters();
}

// From here to clearPresets all preset calls go to one side, the group if there is one. Splitting
// them would break the indexes: a number from addPreset has meaning only in the list that made it.
void GroupWrapperTrunel::getPresetNames(std::vector<std::string>& names)
{
    if (TrunelGroup* group = forwardedGroup())
        group->getPresetNames(names);
    else
        Trunel::getPresetNames(names);
}

void GroupWrapperTrunel::prepareSavePresets()
{
    if (TrunelGroup* group = forwardedGroup())
        group->prepareSavePresets();
    else
        Trunel::prepareSavePresets();
}

void GroupWrapperTrunel::finishLoadPresets()
{
    if (TrunelGroup* group = forwardedGroup())
        group->finishLoadPresets();
    else
        Trunel::finishLoadPresets();
}

int32_t GroupWrapperTrunel::addPreset(bool readOnly, bool withColour)
{
    TrunelGroup* group = forwardedGroup();
    return group != nullptr ? group->addPreset(readOnly, withColour)
                            : Trunel::addPreset(readOnly, withColour);
}

void GroupWrapperTrunel::resetPreset(int32_t index)
{
    if (TrunelGroup* group = forwardedGroup())
        group->resetPreset(index);
    else
        Trunel::resetPreset(index);
}

void GroupWrapperTrunel::copyPreset(int32_t from, int32_t to)
{
    if (TrunelGroup* group = forwardedGroup())
        group->copyPreset(from, to);
    else
        Trunel::copyPreset(from, to);
}

// The answer comes from the side that held the preset and is passed on unchanged.
int32_t GroupWrapperTrunel::removePreset(int32_t index)
{
    TrunelGroup* group = forwardedGroup();
    return group != nullptr ? group->removePreset(index) : Trunel::removePreset(index);
}

void GroupWrapperTrunel::renamePreset(int32_t index, const std::string& name)
{
    if (TrunelGroup* group = forwardedGroup())
        group->renamePreset(index, name);
    else
        Trunel::renamePreset(index, name);
}

void GroupWrapperTrunel::reorderPresets(const std::vector<int32_t>& order,
                                        const std::map<int32_t, bool>& readOnly)
{
    if (TrunelGroup* group = forwardedGroup())
        group->reorderPresets(order, readOnly);
    else
        Trunel::reorderPresets(order, readOnly);
}

// Gives access to the actual list of the side in use, so changes made through it bypass the other
// preset methods.
Trunel::PresetList& GroupWrapperTrunel::getPresets()
{
    TrunelGroup* group = forwardedGroup();
    return group != nullptr ? group->getPresets() : Trunel::getPresets();
}

// The id is not compared with the wrapper's own parameters: an entry for one of the four is also
// stored in the group's preset.
void GroupWrapperTrunel::setPresetEntry(int32_t index, int32_t id, Parameter* parameter,
                                        const std::string& value, double userMin, double userMax,
                                        double mutationFactor, bool locked)
{
    if (TrunelGroup* group = forwardedGroup())
        group->setPresetEntry(index, id, parameter, value, userMin, userMax, mutationFactor, locked);
    else
        Trunel::setPresetEntry(index, id, parameter, value, userMin, userMax, mutationFactor, locked);
}

void GroupWrapperTrunel::setPresetEntrySettings(int32_t id, double userMin, double userMax,
                                                double mutationFactor, bool locked)
{
    if (TrunelGroup* group = forwardedGroup())
        group->setPresetEntrySettings(id, userMin, userMax, mutationFactor, locked);
    else
        Trunel::setPresetEntrySettings(id, userMin, userMax, mutationFactor, locked);
}

void GroupWrapperTrunel::setPresetCustomData(int32_t index, const std::string& key, const std::string& value)
{
    if (TrunelGroup* group = forwardedGroup())
        group->setPresetCustomData(index, key, value);
    else
        Trunel::setPresetCustomData(index, key, value);
}

void GroupWrapperTrunel::clearPresets()
{
    if (TrunelGroup* group = forwardedGroup())
        group->clearPresets();
    else
        Trunel::clearPresets();
}

// The group's name wins while there is one. setName and applyName write both sides, so the wrapper
// still has the name to give when it has no group.
const std::string& GroupWrapperTrunel::getName() const
{
    TrunelGroup* group = forwardedGroup();
    return group != nullptr ? group->getName() : Trunel::getName();
}

// The base is set first and the group second; setting the base alone would not show, since getName
// asks the group.
void GroupWrapperTrunel::setName(const std::string& name)
{
    Trunel::setName(name);
    if (TrunelGroup* group = forwardedGroup())
        group->setName(name);
}

} // namespace zentor
