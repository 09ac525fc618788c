// What the polyphonic module forwards to its template voice (voice 0). The
// module's own "Mode", "Randomize", "Mutate" and "Open UI" (the own four)
// and, for most operations, "Use fades" (the own five) act on the module;
// every other parameter id, and the editor, geometry, custom data and
// presets, are the template's. The other voices are never addressed: their
// parameters follow the template's. With no voice left (after
// takeFirstVoice) the operations fall back to the module base.

#include "model/PolyphonicTrunel.h"

#include "model/ParameterListEdit.h"
#include "model/TrunelGroup.h"

#include <algorithm>

namespace zentor
{

// The smallest set, used where "Use fades" belongs to the template: display text, enabled state
// and the parameter links.
bool PolyphonicTrunel::isOwnFour(int32_t id)
{
    return id == BuiltinParameter::OpenUI || id == BuiltinParameter::Mutate ||
           id == BuiltinParameter::Randomize || id == BuiltinParameter::Mode;
}

// The set for getParameter and the value setters. They have to agree on it: a parameter fetched
// from the module under one of these ids is then also written through the module.
bool PolyphonicTrunel::isOwnFive(int32_t id)
{
    return isOwnFour(id) || id == BuiltinParameter::UseFades;
}

// Used by fireParameterUpdate alone, which also keeps "set as current" with the module, although
// getParameter answers that id from the template.
bool PolyphonicTrunel::isOwnSix(int32_t id)
{
    return isOwnFive(id) || id == GroupParameter::SetAsCurrent;
}

void PolyphonicTrunel::getDisplayValue(Parameter* parameter, std::string& out)
{
    TrunelGroup* first = templateVoice();
    // The null test stands before getId(), so a null parameter goes to the module base and is
    // never dereferenced here. The setters below rely on the same order. The choice rests on the
    // id only, not on which module the parameter belongs to.
    if (first == nullptr || parameter == nullptr || isOwnFour(parameter->getId()))
        Trunel::getDisplayValue(parameter, out);
    else
        first->getDisplayValue(parameter, out);
}

// Only the target's id decides who does the work; the source is passed on unexamined and may
// belong to another module.
bool PolyphonicTrunel::setParameterFrom(Parameter* parameter, Parameter* source)
{
    TrunelGroup* first = templateVoice();
    if (first == nullptr || parameter == nullptr || isOwnFive(parameter->getId()))
        return Trunel::setParameterFrom(parameter, source);
    return first->setParameterFrom(parameter, source);
}

bool PolyphonicTrunel::setParameterBool(Parameter* parameter, bool value)
{
    TrunelGroup* first = templateVoice();
    if (first == nullptr || parameter == nullptr || isOwnFive(parameter->getId()))
        return Trunel::setParameterBool(parameter, value);
    return first->setParameterBool(parameter, value);
}

bool PolyphonicTrunel::setParameterText(Parameter* parameter, const std::string& value)
{
    TrunelGroup* first = templateVoice();
    if (first == nullptr || parameter == nullptr || isOwnFive(parameter->getId()))
        return Trunel::setParameterText(parameter, value);
    return first->setParameterText(parameter, value);
}

bool PolyphonicTrunel::setParameterDouble(Parameter* parameter, double value)
{
    TrunelGroup* first = templateVoice();
    if (first == nullptr || parameter == nullptr || isOwnFive(parameter->getId()))
        return Trunel::setParameterDouble(parameter, value);
    return first->setParameterDouble(parameter, value);
}

bool PolyphonicTrunel::setParameterInt(Parameter* parameter, int32_t value)
{
    TrunelGroup* first = templateVoice();
    if (first == nullptr || parameter == nullptr || isOwnFive(parameter->getId()))
        return Trunel::setParameterInt(parameter, value);
    return first->setParameterInt(parameter, value);
}

bool PolyphonicTrunel::setParameterFloat(Parameter* parameter, float value)
{
    TrunelGroup* first = templateVoice();
    if (first == nullptr || parameter == nullptr || isOwnFive(parameter->getId()))
        return Trunel::setParameterFloat(parameter, value);
    return first->setParameterFloat(parameter, value);
}

// Addressed by id, so there is no parameter to test for null. It divides the ids as getParameter
// does.
bool PolyphonicTrunel::setParameter(int32_t id, const std::string& text)
{
    TrunelGroup* first = templateVoice();
    if (first == nullptr || isOwnFive(id))
        return Trunel::setParameter(id, text);
    return first->setParameter(id, text);
}

// Both notifying setters divide the ids like the plain ones, so a value reaches the same object
// whether or not a notification goes with it.
bool PolyphonicTrunel::setParameterDoubleNotify(Parameter* parameter, double value, int32_t steps)
{
    TrunelGroup* first = templateVoice();
    if (first == nullptr || parameter == nullptr || isOwnFive(parameter->getId()))
        return Trunel::setParameterDoubleNotify(parameter, value, steps);
    return first->setParameterDoubleNotify(parameter, value, steps);
}

bool PolyphonicTrunel::setParameterDoubleNotify2(Parameter* parameter, double value, int32_t steps)
{
    TrunelGroup* first = templateVoice();
    if (first == nullptr || parameter == nullptr || isOwnFive(parameter->getId()))
        return Trunel::setParameterDoubleNotify2(parameter, value, steps);
    return first->setParameterDoubleNotify2(parameter, value, steps);
}

void PolyphonicTrunel::setParameterState(Parameter* parameter, bool enabled)
{
    // A null parameter is dropped here, whereas the value setters hand it to the module base.
    if (parameter == nullptr)
        return;
    TrunelGroup* first = templateVoice();
    if (first == nullptr || isOwnFour(parameter->getId()))
        Trunel::setParameterState(parameter, enabled);
    else
        first->setParameterState(parameter, enabled);
}

// No id is tested: while a template exists, it gets the call even for the module's own parameters.
void PolyphonicTrunel::resetChoices(Parameter* parameter)
{
    if (TrunelGroup* first = templateVoice())
        first->resetChoices(parameter);
    else
        Trunel::resetChoices(parameter);
}

// The template's parameter is returned as it is, so its getSource() need not be this module. For
// the own five the result comes from the module base, and the template's parameters with those ids
// cannot be reached this way.
Parameter* PolyphonicTrunel::getParameter(int32_t id) const
{
    TrunelGroup* first = templateVoice();
    if (first == nullptr || isOwnFive(id))
        return Trunel::getParameter(id);
    return first->getParameter(id);
}

// Adding and removing must use the same set of ids. If they differed, a link would be registered
// with one object and looked for in the other.
void PolyphonicTrunel::addParameterLink(int32_t producerId, Parameter* listener)
{
    TrunelGroup* first = templateVoice();
    if (first == nullptr || isOwnFour(producerId))
        Trunel::addParameterLink(producerId, listener);
    else
        first->addParameterLink(producerId, listener);
}

void PolyphonicTrunel::removeParameterLink(int32_t producerId, Parameter* listener)
{
    TrunelGroup* first = templateVoice();
    if (first == nullptr || isOwnFour(producerId))
        Trunel::removeParameterLink(producerId, listener);
    else
        first->removeParameterLink(producerId, listener);
}

// The widest own set applies here: an update of "set as current" is fired by the module, so its
// listeners are notified through the module base and not through the template.
void PolyphonicTrunel::fireParameterUpdate(Parameter* parameter, bool notifyOrigin)
{
    TrunelGroup* first = templateVoice();
    if (first == nullptr || parameter == nullptr || isOwnSix(parameter->getId()))
        Trunel::fireParameterUpdate(parameter, notifyOrigin);
    else
        first->fireParameterUpdate(parameter, notifyOrigin);
}

// The template's parameters come first, then the module's own. With no template the listing holds
// the module's own alone.
void PolyphonicTrunel::collectExposedParameters(ParameterList& list)
{
    listWrappedParameters(*this, templateVoice(), ParameterListing::Exposed, list);
}

void PolyphonicTrunel::collectVisibleParameters(ParameterList& list)
{
    listWrappedParameters(*this, templateVoice(), ParameterListing::Visible, list);
}

// In this listing "Use fades" is also taken out of the template's part, so that the module's
// parameter stands for it, in line with getParameter.
void PolyphonicTrunel::collectParameters(ParameterList& list)
{
    listWrappedParameters(*this, templateVoice(), ParameterListing::All, list);
}

// Works in three steps: take the template's links without those touching its own-four parameters,
// add the module's links, then drop each link that ends at a voice.
void PolyphonicTrunel::getParameterLinks(ParameterLinkList& list) const
{
    // Filtering happens in a separate list, so entries the caller already had in list are left
    // untouched.
    ParameterLinkList found;
    if (TrunelGroup* first = templateVoice())
    {
        first->getParameterLinks(found);
        // True for an end that is one of the template's own four. The source is compared as well,
        // because other modules have parameters with the same ids, and their links have to stay.
        auto hiddenEnd = [first](const Parameter* end)
        {
            if (end == nullptr || end->getSource() != first)
                return false;
            const int32_t id = end->getId();
            return id == BuiltinParameter::Mode || id == BuiltinParameter::Randomize ||
                   id == BuiltinParameter::Mutate || id == BuiltinParameter::OpenUI;
        };
        // One matching end is enough to drop a link. This runs before the module's links are
        // added, so those are not put to this test.
        found.erase(std::remove_if(found.begin(), found.end(),
                                   [&](const ParameterLinkPair& pair)
                                   { return hiddenEnd(pair.producer) || hiddenEnd(pair.listener); }),
                    found.end());
    }
    // Calls the base version by name; these links include the ones that make the voices follow the
    // template, which the next filter takes out.
    ParameterSource::getParameterLinks(found);
    // Looks at the listening end only, so a link from a voice's parameter to an outside listener
    // stays. Voices are recognised by UID, not by address, and voice 0 counts as one. A link whose
    // listener is null or has no source is kept.
    auto toVoice = [this](const ParameterLinkPair& pair)
    {
        const ParameterSource* owner = pair.listener != nullptr ? pair.listener->getSource() : nullptr;
        if (owner == nullptr)
            return false;
        for (const TrunelGroup* voice : voices)
            if (voice->getUID() == owner->getUID())
                return true;
        return false;
    };
    found.erase(std::remove_if(found.begin(), found.end(), toVoice), found.end());
    list.insert(list.end(), found.begin(), found.end());
}

// Every voice gets the parent itself, not this module, so the voices stand in the same group as
// the module.
void PolyphonicTrunel::setParent(TrunelGroup* parent)
{
    Trunel::setParent(parent);
    for (TrunelGroup* voice : voices)
        voice->setParent(parent);
}

void PolyphonicTrunel::applyName(const std::string& name)
{
    Trunel::applyName(name);
    if (TrunelGroup* first = templateVoice())
        first->applyName(name);
}

// The template takes the new UID through its voice and wrapped settings. Each flag is passed back
// with its present value, so that only the UID changes. The other voices are not told.
void PolyphonicTrunel::setUID(const std::string& uid)
{
    Trunel::setUID(uid);
    if (TrunelGroup* first = templateVoice())
    {
        first->setVoice(first->isVoice(), uid);
        first->setWrapped(first->isWrapped(), uid);
    }
}

// The reference leads into the template while there is one. Do not hold it across
// takeFirstVoice(), after which the same call answers from the module base.
Geometry& PolyphonicTrunel::getGeometry(size_t index)
{
    TrunelGroup* first = templateVoice();
    return first != nullptr ? first->getGeometry(index) : Trunel::getGeometry(index);
}

void PolyphonicTrunel::setGeometry(const Geometry& geometry, size_t index)
{
    if (TrunelGroup* first = templateVoice())
        first->setGeometry(geometry, index);
    else
        Trunel::setGeometry(geometry, index);
}

// Goes to the same object as getGeometry and getGeometries, so an added entry is found by the next
// read.
void PolyphonicTrunel::addGeometry(const Geometry& geometry)
{
    if (TrunelGroup* first = templateVoice())
        first->addGeometry(geometry);
    else
        Trunel::addGeometry(geometry);
}

Trunel::GeometryList& PolyphonicTrunel::getGeometries()
{
    TrunelGroup* first = templateVoice();
    return first != nullptr ? first->getGeometries() : Trunel::getGeometries();
}

void PolyphonicTrunel::setGeometries(const GeometryList& list)
{
    if (TrunelGroup* first = templateVoice())
        first->setGeometries(list);
    else
        Trunel::setGeometries(list);
}

int32_t PolyphonicTrunel::getGUIType() const
{
    TrunelGroup* first = templateVoice();
    return first != nullptr ? first->getGUIType() : Trunel::getGUIType();
}

void PolyphonicTrunel::setWindowRect(const Geometry& rect)
{
    if (TrunelGroup* first = templateVoice())
        first->setWindowRect(rect);
    else
        Trunel::setWindowRect(rect);
}

Geometry& PolyphonicTrunel::getWindowRect()
{
    TrunelGroup* first = templateVoice();
    return first != nullptr ? first->getWindowRect() : Trunel::getWindowRect();
}

void PolyphonicTrunel::saveCustomColour()
{
    if (TrunelGroup* first = templateVoice())
        first->saveCustomColour();
    else
        Trunel::saveCustomColour();
}

void PolyphonicTrunel::loadCustomColour()
{
    if (TrunelGroup* first = templateVoice())
        first->loadCustomColour();
    else
        Trunel::loadCustomColour();
}

// Running state does not follow the template as parameters do, so start, stop and offlineChanged
// go to each voice. The module base comes first, then the voices in slot order.
void PolyphonicTrunel::start()
{
    Trunel::start();
    for (TrunelGroup* voice : voices)
        voice->start();
}

void PolyphonicTrunel::stop()
{
    Trunel::stop();
    for (TrunelGroup* voice : voices)
        voice->stop();
}

// Only the module passes notify on; the template is always set with false, so the change is
// announced for the module and not a second time for the template.
void PolyphonicTrunel::setMode(int32_t mode, bool notify)
{
    Trunel::setMode(mode, notify);
    if (TrunelGroup* first = templateVoice())
        first->setMode(mode, false);
}

void PolyphonicTrunel::offlineChanged()
{
    Trunel::offlineChanged();
    for (TrunelGroup* voice : voices)
        voice->offlineChanged();
}

// Stops at the first failure. With four slots, a false from slot 1 leaves slots 2 and 3 uncalled,
// while the module and slots 0 and 1 have already had the call. A false from the module base
// reaches no voice.
bool PolyphonicTrunel::resetDSPInfo(DSPInfo* settings)
{
    bool ok = Trunel::resetDSPInfo(settings);
    for (size_t i = 0; ok && i < voices.size(); ++i)
        ok = voices[i]->resetDSPInfo(settings);
    return ok;
}

TrunelGUI* PolyphonicTrunel::getGUI()
{
    TrunelGroup* first = templateVoice();
    return first != nullptr ? first->getGUI() : Trunel::getGUI();
}

// Unlike getGUI, the three window operations have no fallback: with no template they do nothing.
void PolyphonicTrunel::showGUI(wxWindow* parent)
{
    if (TrunelGroup* first = templateVoice())
        first->showGUI(parent);
}

void PolyphonicTrunel::hideGUI()
{
    if (TrunelGroup* first = templateVoice())
        first->hideGUI();
}

void PolyphonicTrunel::closeGUI()
{
    if (TrunelGroup* first = templateVoice())
        first->closeGUI();
}

bool PolyphonicTrunel::hasFlags(uint32_t mask) const
{
    TrunelGroup* first = templateVoice();
    return first != nullptr ? first->hasFlags(mask) : Trunel::hasFlags(mask);
}

// Reads and writes of custom data choose the same object, so a value set here is found by
// getCustomData and hasCustomData. Values stored in the template leave with it in
// takeFirstVoice().
void PolyphonicTrunel::setCustomData(const std::string& key, const std::string& value)
{
    if (TrunelGroup* first = templateVoice())
        first->setCustomData(key, value);
    else
        Trunel::setCustomData(key, value);
}

std::string& PolyphonicTrunel::getCustomData(const std::string& key)
{
    TrunelGroup* first = templateVoice();
    return first != nullptr ? first->getCustomData(key) : Trunel::getCustomData(key);
}

bool PolyphonicTrunel::hasCustomData(const std::string& key) const
{
    TrunelGroup* first = templateVoice();
    return first != nullptr ? first->hasCustomData(key) : Trunel::hasCustomData(key);
}

std::vector<std::string> PolyphonicTrunel::getCustomDataKeys() const
{
    TrunelGroup* first = templateVoice();
    return first != nullptr ? first->getCustomDataKeys() : Trunel::getCustomDataKeys();
}

// Acts on the template's parameters, although the "Randomize" parameter itself is the module's.
// There is no fallback: without a template nothing changes. mutateParameters() follows the same
// pattern.
void PolyphonicTrunel::randomizeParameters()
{
    if (TrunelGroup* first = templateVoice())
        first->randomizeParameters();
}

void PolyphonicTrunel::mutateParameters()
{
    if (TrunelGroup* first = templateVoice())
        first->mutateParameters();
}

void PolyphonicTrunel::getPresetNames(std::vector<std::string>& names)
{
    if (TrunelGroup* first = templateVoice())
        first->getPresetNames(names);
    else
        Trunel::getPresetNames(names);
}

void PolyphonicTrunel::prepareSavePresets()
{
    if (TrunelGroup* first = templateVoice())
        first->prepareSavePresets();
    else
        Trunel::prepareSavePresets();
}

void PolyphonicTrunel::finishLoadPresets()
{
    if (TrunelGroup* first = templateVoice())
        first->finishLoadPresets();
    else
        Trunel::finishLoadPresets();
}

// The result is the template's own, and the preset operations that take an index hand it to the
// template too, so no index is converted between module and template.
int32_t PolyphonicTrunel::addPreset(bool readOnly, bool withColour)
{
    TrunelGroup* first = templateVoice();
    return first != nullptr ? first->addPreset(readOnly, withColour)
                            : Trunel::addPreset(readOnly, withColour);
}

void PolyphonicTrunel::resetPreset(int32_t index)
{
    if (TrunelGroup* first = templateVoice())
        first->resetPreset(index);
    else
        Trunel::resetPreset(index);
}

void PolyphonicTrunel::copyPreset(int32_t from, int32_t to)
{
    if (TrunelGroup* first = templateVoice())
        first->copyPreset(from, to);
    else
        Trunel::copyPreset(from, to);
}

int32_t PolyphonicTrunel::removePreset(int32_t index)
{
    TrunelGroup* first = templateVoice();
    return first != nullptr ? first->removePreset(index) : Trunel::removePreset(index);
}

void PolyphonicTrunel::renamePreset(int32_t index, const std::string& name)
{
    if (TrunelGroup* first = templateVoice())
        first->renamePreset(index, name);
    else
        Trunel::renamePreset(index, name);
}

void PolyphonicTrunel::reorderPresets(const std::vector<int32_t>& order,
                                      const std::map<int32_t, bool>& readOnly)
{
    if (TrunelGroup* first = templateVoice())
        first->reorderPresets(order, readOnly);
    else
        Trunel::reorderPresets(order, readOnly);
}

// Refers to the template's list itself, so changes made through it show in the other preset
// operations. It must not be kept once the template is taken out.
Trunel::PresetList& PolyphonicTrunel::getPresets()
{
    TrunelGroup* first = templateVoice();
    return first != nullptr ? first->getPresets() : Trunel::getPresets();
}

// The id is not checked against the own sets: entries for the module's own parameters are stored
// in the template's presets as well.
void PolyphonicTrunel::setPresetEntry(int32_t index, int32_t id, Parameter* parameter,
                                      const std::string& value, double userMin, double userMax,
                                      double mutationFactor, bool locked)
{
    if (TrunelGroup* first = templateVoice())
        first->setPresetEntry(index, id, parameter, value, userMin, userMax, mutationFactor, locked);
    else
        Trunel::setPresetEntry(index, id, parameter, value, userMin, userMax, mutationFactor, locked);
}

void PolyphonicTrunel::setPresetEntrySettings(int32_t id, double userMin, double userMax,
                                              double mutationFactor, bool locked)
{
    if (TrunelGroup* first = templateVoice())
        first->setPresetEntrySettings(id, userMin, userMax, mutationFactor, locked);
    else
        Trunel::setPresetEntrySettings(id, userMin, userMax, mutationFactor, locked);
}

void PolyphonicTrunel::setPresetCustomData(int32_t index, const std::string& key, const std::string& value)
{
    if (TrunelGroup* first = templateVoice())
        first->setPresetCustomData(index, key, value);
    else
        Trunel::setPresetCustomData(index, key, value);
}

void PolyphonicTrunel::clearPresets()
{
    if (TrunelGroup* first = templateVoice())
        first->clearPresets();
    else
        Trunel::clearPresets();
}

// Reads the template first, so a rename made directly on the template group shows here at once.
const std::string& PolyphonicTrunel::getName() const
{
    TrunelGroup* first = templateVoice();
    return first != nullptr ? first->getName() : Trunel::getName();
}

// Both names are set, the module's first. The module's copy is what getName() returns once the
// template has been taken out.
void PolyphonicTrunel::setName(const std::string& name)
{
    Trunel::setName(name);
    if (TrunelGroup* first = templateVoice())
        first->setName(name);
}

} // namespace zentor
