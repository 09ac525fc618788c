// What the DSP adapter forwards to its group. The adapter's own "Mode",
// "Randomize", "Mutate" and "Open UI" (the own four) and, for most
// operations, "Use fades" (the own five) act on the adapter; every other
// parameter id, and the editor, geometry, custom data and presets, are the
// group's. Operations fall back to the module base once the group was
// released. GUI thread, except fireParameterUpdate and the setters, which
// run on whichever thread changes a parameter.

#include "model/DSPAdapter.h"

#include "model/ParameterListEdit.h"
#include "model/TrunelGroup.h"

namespace zentor
{

bool DSPAdapter::isOwnFour(int32_t id)
{
    return id == BuiltinParameter::OpenUI || id == BuiltinParameter::Mutate ||
           id == BuiltinParameter::Randomize || id == BuiltinParameter::Mode;
}

bool DSPAdapter::isOwnFive(int32_t id)
{
    return isOwnFour(id) || id == BuiltinParameter::UseFades;
}

void DSPAdapter::getDisplayValue(Parameter* parameter, std::string& out)
{
    if (group == nullptr || parameter == nullptr || isOwnFour(parameter->getId()))
        Trunel::getDisplayValue(parameter, out);
    else
        group->getDisplayValue(parameter, out);
}

bool DSPAdapter::setParameterFrom(Parameter* parameter, Parameter* source)
{
    if (group == nullptr || parameter == nullptr || isOwnFive(parameter->getId()))
        return Trunel::setParameterFrom(parameter, source);
    return group->setParameterFrom(parameter, source);
}

bool DSPAdapter::setParameterBool(Parameter* parameter, bool value)
{
    if (group == nullptr || parameter == nullptr || isOwnFive(parameter->getId()))
        return Trunel::setParameterBool(parameter, value);
    return group->setParameterBool(parameter, value);
}

bool DSPAdapter::setParameterText(Parameter* parameter, const std::string& value)
{
    if (group == nullptr || parameter == nullptr || isOwnFive(parameter->getId()))
        return Trunel::setParameterText(parameter, value);
    return group->setParameterText(parameter, value);
}

bool DSPAdapter::setParameterDouble(Parameter* parameter, double value)
{
    if (group == nullptr || parameter == nullptr || isOwnFive(parameter->getId()))
        return Trunel::setParameterDouble(parameter, value);
    return group->setParameterDouble(parameter, value);
}

bool DSPAdapter::setParameterInt(Parameter* parameter, int32_t value)
{
    if (group == nullptr || parameter == nullptr || isOwnFive(parameter->getId()))
        return Trunel::setParameterInt(parameter, value);
    return group->setParameterInt(parameter, value);
}

bool DSPAdapter::setParameterFloat(Parameter* parameter, float value)
{
    if (group == nullptr || parameter == nullptr || isOwnFive(parameter->getId()))
        return Trunel::setParameterFloat(parameter, value);
    return group->setParameterFloat(parameter, value);
}

bool DSPAdapter::setParameter(int32_t id, const std::string& text)
{
    if (group == nullptr || isOwnFive(id))
        return Trunel::setParameter(id, text);
    return group->setParameter(id, text);
}

bool DSPAdapter::setParameterDoubleNotify(Parameter* parameter, double value, int32_t steps)
{
    if (group == nullptr || parameter == nullptr || isOwnFive(parameter->getId()))
        return Trunel::setParameterDoubleNotify(parameter, value, steps);
    return group->setParameterDoubleNotify(parameter, value, steps);
}

bool DSPAdapter::setParameterDoubleNotify2(Parameter* parameter, double value, int32_t steps)
{
    if (group == nullptr || parameter == nullptr || isOwnFive(parameter->getId()))
        return Trunel::setParameterDoubleNotify2(parameter, value, steps);
    return group->setParameterDoubleNotify2(parameter, value, steps);
}

void DSPAdapter::setParameterState(Parameter* parameter, bool enabled)
{
    if (parameter == nullptr)
        return;
    if (group == nullptr || isOwnFour(parameter->getId()))
        Trunel::setParameterState(parameter, enabled);
    else
        group->setParameterState(parameter, enabled);
}

void DSPAdapter::resetChoices(Parameter* parameter)
{
    if (group == nullptr)
        Trunel::resetChoices(parameter);
    else
        group->resetChoices(parameter);
}

Parameter* DSPAdapter::getParameter(int32_t id) const
{
    if (group == nullptr || isOwnFive(id))
        return Trunel::getParameter(id);
    return group->getParameter(id);
}

void DSPAdapter::addParameterLink(int32_t producerId, Parameter* listener)
{
    if (group == nullptr || isOwnFour(producerId))
        Trunel::addParameterLink(producerId, listener);
    else
        group->addParameterLink(producerId, listener);
}

void DSPAdapter::removeParameterLink(int32_t producerId, Parameter* listener)
{
    if (group == nullptr || isOwnFour(producerId))
        Trunel::removeParameterLink(producerId, listener);
    else
        group->removeParameterLink(producerId, listener);
}

void DSPAdapter::fireParameterUpdate(Parameter* parameter, bool notifyOrigin)
{
    if (group == nullptr || parameter == nullptr || isOwnFive(parameter->getId()))
        Trunel::fireParameterUpdate(parameter, notifyOrigin);
    else
        group->fireParameterUpdate(parameter, notifyOrigin);
}

void DSPAdapter::collectExposedParameters(ParameterList& list)
{
    listWrappedParameters(*this, group, ParameterListing::Exposed, list);
}

void DSPAdapter::collectVisibleParameters(ParameterList& list)
{
    listWrappedParameters(*this, group, ParameterListing::Visible, list);
}

void DSPAdapter::collectParameters(ParameterList& list)
{
    listWrappedParameters(*this, group, ParameterListing::All, list);
}

void DSPAdapter::getParameterLinks(ParameterLinkList& list) const
{
    if (group != nullptr)
        group->getParameterLinks(list);
    ParameterSource::getParameterLinks(list);
}

void DSPAdapter::setParent(TrunelGroup* parent)
{
    Trunel::setParent(parent);
    if (group != nullptr)
        group->setParent(parent);
}

void DSPAdapter::applyName(const std::string& name)
{
    Trunel::applyName(name);
    if (group != nullptr)
        group->applyName(name);
}

void DSPAdapter::setUID(const std::string& uid)
{
    Trunel::setUID(uid);
    if (group != nullptr)
        group->setWrapped(group->isWrapped(), uid);
}

Geometry& DSPAdapter::getGeometry(size_t index)
{
    return group != nullptr ? group->getGeometry(index) : Trunel::getGeometry(index);
}

void DSPAdapter::setGeometry(const Geometry& geometry, size_t index)
{
    if (group != nullptr)
        group->setGeometry(geometry, index);
    else
        Trunel::setGeometry(geometry, index);
}

void DSPAdapter::addGeometry(const Geometry& geometry)
{
    if (group != nullptr)
        group->addGeometry(geometry);
    else
        Trunel::addGeometry(geometry);
}

Trunel::GeometryList& DSPAdapter::getGeometries()
{
    return group != nullptr ? group->getGeometries() : Trunel::getGeometries();
}

void DSPAdapter::setGeometries(const GeometryList& list)
{
    if (group != nullptr)
        group->setGeometries(list);
    else
        Trunel::setGeometries(list);
}

int32_t DSPAdapter::getGUIType() const
{
    return group != nullptr ? group->getGUIType() : Trunel::getGUIType();
}

void DSPAdapter::setWindowRect(const Geometry& rect)
{
    if (group != nullptr)
        group->setWindowRect(rect);
    else
        Trunel::setWindowRect(rect);
}

Geometry& DSPAdapter::getWindowRect()
{
    return group != nullptr ? group->getWindowRect() : Trunel::getWindowRect();
}

void DSPAdapter::saveCustomColour()
{
    if (group != nullptr)
        group->saveCustomColour();
    else
        Trunel::saveCustomColour();
}

void DSPAdapter::loadCustomColour()
{
    if (group != nullptr)
        group->loadCustomColour();
    else
        Trunel::loadCustomColour();
}

void DSPAdapter::start()
{
    Trunel::start();
    if (group != nullptr)
        group->start();
}

void DSPAdapter::stop()
{
    Trunel::stop();
    if (group != nullptr)
        group->stop();
}

void DSPAdapter::setMode(int32_t mode, bool notify)
{
    Trunel::setMode(mode, notify);
    if (group != nullptr)
        group->setMode(mode, false);
}

void DSPAdapter::offlineChanged()
{
    if (group != nullptr)
        group->offlineChanged();
}

TrunelGUI* DSPAdapter::getGUI()
{
    return group != nullptr ? group->getGUI() : Trunel::getGUI();
}

void DSPAdapter::showGUI(wxWindow* parent)
{
    if (group != nullptr)
        group->showGUI(parent);
    else
        Trunel::showGUI(parent);
}

void DSPAdapter::hideGUI()
{
    if (group != nullptr)
        group->hideGUI();
    else
        Trunel::hideGUI();
}

void DSPAdapter::closeGUI()
{
    if (group != nullptr)
        group->closeGUI();
    else
        Trunel::closeGUI();
}

bool DSPAdapter::hasFlags(uint32_t mask) const
{
    return group != nullptr ? group->hasFlags(mask) : Trunel::hasFlags(mask);
}

void DSPAdapter::setCustomData(const std::string& key, const std::string& value)
{
    if (group != nullptr)
        group->setCustomData(key, value);
    else
        Trunel::setCustomData(key, value);
}

std::string& DSPAdapter::getCustomData(const std::string& key)
{
    return group != nullptr ? group->getCustomData(key) : Trunel::getCustomData(key);
}

bool DSPAdapter::hasCustomData(const std::string& key) const
{
    return group != nullptr ? group->hasCustomData(key) : Trunel::hasCustomData(key);
}

std::vector<std::string> DSPAdapter::getCustomDataKeys() const
{
    return group != nullptr ? group->getCustomDataKeys() : Trunel::getCustomDataKeys();
}

void DSPAdapter::randomizeParameters()
{
    if (group != nullptr)
        group->randomizeParameters();
}

void DSPAdapter::mutateParameters()
{
    if (group != nullptr)
        group->mutateParameters();
}

void DSPAdapter::getPresetNames(std::vector<std::string>& names)
{
    if (group != nullptr)
        group->getPresetNames(names);
    else
        Trunel::getPresetNames(names);
}

void DSPAdapter::prepareSavePresets()
{
    if (group != nullptr)
        group->prepareSavePresets();
    else
        Trunel::prepareSavePresets();
}

void DSPAdapter::finishLoadPresets()
{
    if (group != nullptr)
        group->finishLoadPresets();
    else
        Trunel::finishLoadPresets();
}

int32_t DSPAdapter::addPreset(bool readOnly, bool withColour)
{
    return group != nullptr ? group->addPreset(readOnly, withColour)
                            : Trunel::addPreset(readOnly, withColour);
}

void DSPAdapter::resetPreset(int32_t index)
{
    if (group != nullptr)
        group->resetPreset(index);
    else
        Trunel::resetPreset(index);
}

void DSPAdapter::copyPreset(int32_t from, int32_t to)
{
    if (group != nullptr)
        group->copyPreset(from, to);
    else
        Trunel::copyPreset(from, to);
}

int32_t DSPAdapter::removePreset(int32_t index)
{
    return group != nullptr ? group->removePreset(index) : Trunel::removePreset(index);
}

void DSPAdapter::renamePreset(int32_t index, const std::string& name)
{
    if (group != nullptr)
        group->renamePreset(index, name);
    else
        Trunel::renamePreset(index, name);
}

void DSPAdapter::reorderPresets(const std::vector<int32_t>& order, const std::map<int32_t, bool>& readOnly)
{
    if (group != nullptr)
        group->reorderPresets(order, readOnly);
    else
        Trunel::reorderPresets(order, readOnly);
}

Trunel::PresetList& DSPAdapter::getPresets()
{
    return group != nullptr ? group->getPresets() : Trunel::getPresets();
}

void DSPAdapter::setPresetEntry(int32_t index, int32_t id, Parameter* parameter, const std::string& value,
                                double userMin, double userMax, double mutationFactor, bool locked)
{
    if (group != nullptr)
        group->setPresetEntry(index, id, parameter, value, userMin, userMax, mutationFactor, locked);
    else
        Trunel::setPresetEntry(index, id, parameter, value, userMin, userMax, mutationFactor, locked);
}

void DSPAdapter::setPresetEntrySettings(int32_t id, double userMin, double userMax, double mutationFactor,
                                        bool locked)
{
    if (group != nullptr)
        group->setPresetEntrySettings(id, userMin, userMax, mutationFactor, locked);
    else
        Trunel::setPresetEntrySettings(id, userMin, userMax, mutationFactor, locked);
}

void DSPAdapter::setPresetCustomData(int32_t index, const std::string& key, const std::string& value)
{
    if (group != nullptr)
        group->setPresetCustomData(index, key, value);
    else
        Trunel::setPresetCustomData(index, key, value);
}

void DSPAdapter::clearPresets()
{
    if (group != nullptr)
        group->clearPresets();
    else
        Trunel::clearPresets();
}

const std::string& DSPAdapter::getName() const
{
    return group != nullptr ? group->getName() : Trunel::getName();
}

void DSPAdapter::setName(const std::string& name)
{
    Trunel::setName(name);
    if (group != nullptr)
        group->setName(name);
}

} // namespace zentor
