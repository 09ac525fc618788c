/*
 * Holds a source's parameters by id, owns them, and carries changes along the links to their
 * listeners. A normal update copies the producer's value into each listener, depth first, and
 * collects the parameters it reached; only then are their owners told and the values sent over
 * OSC. Stepping takes the same path, but moves each listener from its own value by the same number
 * of steps. Links, state listeners and choice listeners are raw pointers keyed by the producer's
 * id, so each walk starts at the owner of the producing parameter and moves to the listener's
 * owner for the next level.
 */
#include "model/parameters/ParameterSource.h"

#include "foundation/Log.h"
#include "foundation/TextConversions.h"
#include "foundation/Translation.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "model/parameters/ParameterServices.h"
#include "model/parameters/VirtualParameter.h"

#include <cmath>

namespace zentor
{

namespace
{

// Removes every entry of the key whose parameter has the same id and owner.
void removeMatching(ParameterSource::ParameterMultimap& map, int32_t key, const Parameter* parameter)
{
    if (!parameter)
        return;
    auto range = map.equal_range(key);
    for (auto it = range.first; it != range.second;)
    {
        const Parameter* entry = it->second;
        // Matches by id and owner, not by address, so an entry added twice goes in one call. Both
        // pointers are read here, so the parameter and the entries under the key must still be
        // alive.
        if (entry && entry->getId() == parameter->getId() && entry->getSource() == parameter->getSource())
            it = map.erase(it);
        else
            ++it;
    }
}

// A listener that is an exported parameter standing for the producer.
bool exportsParameter(Parameter* listener, Parameter* producer)
{
    auto* exported = dynamic_cast<VirtualParameter*>(listener);
    return exported && exported->getTarget() == producer;
}

// The setters' common form: false for a null parameter, else sets it.
template <typename Value> bool setValueOf(Parameter* parameter, const Value& value)
{
    if (!parameter)
        return false;
    // The overload of setValue follows from the type of the value. True only means that there was
    // a parameter to set, not that its value changed.
    parameter->setValue(value);
    return true;
}

} // namespace

// The first inlineCapacity items go into the inline array and later ones into overflow, so item i
// past the limit is overflow[i - inlineCapacity]. count covers both parts.
void ReachedParameters::push_back(Parameter* parameter)
{
    if (count < inlineCapacity)
        inlineItems[count] = parameter;
    else
        overflow.push_back(parameter);
    ++count;
}

const ParameterSource::Listeners ParameterSource::noListeners;

// Made by the first add of a link or listener. The remove methods test the pointer instead of
// calling this, so they don't allocate for a source without listeners.
ParameterSource::Listeners& ParameterSource::ownListeners()
{
    if (!listeners)
        listeners = std::make_unique<Listeners>();
    return *listeners;
}

ParameterSource::~ParameterSource()
{
    // Must come before the deletes below: the pool holds pointers to this source's parameters, in
    // its registry and its links, and has to drop them while they are still valid.
    if (ParameterPool::exists())
        ParameterPool::instance().forgetSource(this);
    listeners.reset();
    for (auto& entry : parameters)
        delete entry.second;
    parameters.clear();
}

Parameter& ParameterSource::adoptParameter(std::unique_ptr<Parameter> parameter)
{
    // A reference to the map's slot, so the assignment below stores into the map. A parameter
    // already held under the id is destroyed, so its links and other pointers to it must be gone
    // before; for a new id the slot is null and the delete does nothing.
    Parameter*& held = parameters[parameter->getId()];
    delete held;
    held = parameter.release();
    return *held;
}

void ParameterSource::getDisplayValue(Parameter* parameter, std::string& out)
{
    if (!parameter)
        return;
    if (parameter->getDisplayCurve() == DisplayCurve::Gain)
    {
        float value = 0.0f;
        parameter->getValue(value);
        // Zero and negative values have no finite logarithm and take the "-oo dB" branch.
        if (value > 0.0f)
        {
            const double decibels = 20.0 * std::log10(static_cast<double>(value));
            // A gain of 2.0 gives 6.0206 and reads "+6.021 dB"; 0.5 reads "-6.021 dB", its sign
            // coming from the number. The limit lies just above 1 so that rounding noise gets no
            // plus: 1.00005 is about 0.0004 dB and would otherwise read "+0.000 dB".
            out = (value > 1.0001f ? "+" : "") + numberToText(decibels, NumberFormat::Fixed, 3) + " dB";
        }
        else
        {
            out = "-oo dB";
        }
        return;
    }
    std::string value;
    parameter->getValue(value);
    out = value + " " + parameter->getUnit();
}

bool ParameterSource::setParameterFrom(Parameter* parameter, Parameter* source)
{
    if (!parameter || !source)
        return false;
    parameter->copyValueFrom(*source);
    return true;
}

bool ParameterSource::setParameterBool(Parameter* parameter, bool value)
{
    return setValueOf(parameter, value);
}

bool ParameterSource::setParameterText(Parameter* parameter, const std::string& value)
{
    return setValueOf(parameter, value);
}

bool ParameterSource::setParameterDouble(Parameter* parameter, double value)
{
    return setValueOf(parameter, value);
}

bool ParameterSource::setParameterInt(Parameter* parameter, int32_t value)
{
    return setValueOf(parameter, static_cast<int>(value));
}

bool ParameterSource::setParameterFloat(Parameter* parameter, float value)
{
    return setValueOf(parameter, value);
}

Parameter* ParameterSource::getParameterOrPlaceholder(int32_t id, const std::string& defaultText)
{
    if (Parameter* existing = getParameter(id))
        return existing;
    // Stored under the id and owned like any other parameter, so the next call with this id
    // returns the same object and its defaultText is ignored.
    auto* placeholder = new Parameter(this, id, translate("Parameter ") + std::to_string(id), defaultText,
                                      GuiType::NoGui, true, "", DisplayCurve::Linear);
    parameters[id] = placeholder;
    return placeholder;
}

namespace
{

// The by-value argument is both the fallback and the output: it comes back as passed when the id
// has no parameter. Its type picks the getValue overload, so each getter above the template's
// calls reads in its own type.
template <class Value> Value parameterValue(const ParameterSource& source, int32_t id, Value value)
{
    if (Parameter* parameter = source.getParameter(id))
        parameter->getValue(value);
    return value;
}

} // namespace

double ParameterSource::getParameterNumber(int32_t id, double fallback) const
{
    return parameterValue(*this, id, fallback);
}

bool ParameterSource::getParameterSwitch(int32_t id, bool fallback) const
{
    return parameterValue(*this, id, fallback);
}

int32_t ParameterSource::getParameterInteger(int32_t id, int32_t fallback) const
{
    return parameterValue(*this, id, fallback);
}

std::string ParameterSource::getParameterText(int32_t id, const std::string& fallback) const
{
    return parameterValue(*this, id, fallback);
}

bool ParameterSource::setParameter(int32_t id, const std::string& text)
{
    return setValueOf(getParameter(id), text);
}

// The upward form; setParameterDoubleNotify2 is the downward one. stepListeners chooses between
// them by direction.
bool ParameterSource::setParameterDoubleNotify(Parameter* parameter, double value, int32_t steps)
{
    if (!parameter)
        return false;
    parameter->setValueStepUp(value, steps);
    return true;
}

bool ParameterSource::setParameterDoubleNotify2(Parameter* parameter, double value, int32_t steps)
{
    if (!parameter)
        return false;
    parameter->setValueStepDown(value, steps);
    return true;
}

// Sets the parameter first, then each mirror through the mirror's own owner, which goes on to the
// mirrors of that one. The recursion ends only at a parameter without state listeners, so they
// must not form a circle, and nothing called here may remove entries from the range being walked.
void ParameterSource::setParameterState(Parameter* parameter, bool enabled)
{
    if (!parameter)
        return;
    parameter->setEnabled(enabled);
    auto range = readListeners().stateListeners.equal_range(parameter->getId());
    for (auto it = range.first; it != range.second; ++it)
        if (Parameter* mirror = it->second)
            if (ParameterSource* owner = mirror->getSource())
                owner->setParameterState(mirror, enabled);
}

// Passes the reset on to the mirrors and does nothing to the parameter itself. As with
// setParameterState, the choice listeners must not form a circle.
void ParameterSource::resetChoices(Parameter* parameter)
{
    if (!parameter)
        return;
    auto range = readListeners().choiceListeners.equal_range(parameter->getId());
    for (auto it = range.first; it != range.second; ++it)
        if (Parameter* mirror = it->second)
            if (ParameterSource* owner = mirror->getSource())
                owner->resetChoices(mirror);
}

Parameter* ParameterSource::getParameter(int32_t id) const
{
    return parameters.lookup(id);
}

// Changes only this source's half of a link and doesn't look for duplicates: a pair added twice
// would be copied and notified twice per update. The circle check is the pool's, in
// linkParameters.
void ParameterSource::addParameterLink(int32_t producerId, Parameter* listener)
{
    ownListeners().links.emplace(producerId, listener);
}

void ParameterSource::removeParameterLink(int32_t producerId, Parameter* listener)
{
    if (listeners)
        removeMatching(listeners->links, producerId, listener);
}

void ParameterSource::addStateListener(int32_t id, Parameter* parameter)
{
    ownListeners().stateListeners.emplace(id, parameter);
}

void ParameterSource::removeStateListener(int32_t id, Parameter* parameter)
{
    if (listeners)
        removeMatching(listeners->stateListeners, id, parameter);
}

void ParameterSource::addChoiceListener(int32_t id, Parameter* parameter)
{
    ownListeners().choiceListeners.emplace(id, parameter);
}

void ParameterSource::removeChoiceListener(int32_t id, Parameter* parameter)
{
    if (listeners)
        removeMatching(listeners->choiceListeners, id, parameter);
}

// ---- update fan-out ------------------------------------------------------

void ParameterSource::fireParameterUpdate(Parameter* parameter, bool notifyOrigin)
{
    fireUpdate(parameter, notifyOrigin, true);
}

void ParameterSource::fireParameterUpdateNoEcho(Parameter* parameter)
{
    fireUpdate(parameter, true, false);
}

// Works in two phases so that every value along the links is set before the first parameterUpdate
// call. With A linked to B and C, and B to D, reached becomes A, B, D, C. notifyOrigin and
// sendOrigin concern A alone: without echo, A's owner is still told, but A isn't sent over OSC
// while B, D and C are.
void ParameterSource::fireUpdate(Parameter* parameter, bool notifyOrigin, bool sendOrigin)
{
    if (!parameter)
        return;
    ReachedParameters reached;
    reached.push_back(parameter);
    moveListeners(parameter, reached);
    notifyReached(reached, parameter, notifyOrigin, sendOrigin);
}

void ParameterSource::fireParameterUpdateQueued(Parameter* parameter, ReachedParameters& reached)
{
    if (!parameter)
        return;
    reached.push_back(parameter);
    moveListeners(parameter, reached);
}

// Must run on the producer's owner, as it looks up the producer's id in this source's links. There
// is no visited set: the recursion ends because the links hold no circle, and a listener reached
// by two paths is pushed, and later told, twice.
void ParameterSource::moveListeners(Parameter* producer, ReachedParameters& reached)
{
    auto range = readListeners().links.equal_range(producer->getId());
    for (auto it = range.first; it != range.second; ++it)
    {
        Parameter* listener = it->second;
        ParameterSource* owner = listener ? listener->getSource() : nullptr;
        if (!owner)
        {
            logError("fireParameterUpdateQueued failed!");
            continue;
        }
        // The copy has to come before the recursion, since the listener is the producer for the
        // next level and its listeners copy from it.
        owner->setParameterFrom(listener, producer);
        owner->fireParameterUpdateQueued(listener, reached);
    }
}

// Relies on reached holding no null, which the null tests before each push ensure. For each
// parameter the owner's parameterUpdate runs before the OSC send, so a value the handler adjusts
// is sent as adjusted.
void ParameterSource::notifyReached(const ReachedParameters& reached, Parameter* origin, bool notifyOrigin,
                                    bool sendOrigin)
{
    OscParameterSink* osc = getOscParameterSink();
    for (size_t i = 0; i < reached.size(); ++i)
    {
        Parameter* parameter = reached[i];
        const bool isOrigin = parameter == origin;
        if (ParameterSource* owner = parameter->getSource())
            if (notifyOrigin || !isOrigin)
                owner->parameterUpdate(parameter->getId(), parameter);
        if (osc && (sendOrigin || !isOrigin))
            osc->sendParameter(parameter);
    }
}

void ParameterSource::publishMirrors() const
{
    for (const auto& entry : parameters)
        entry.second->publishMirror();
}

void ParameterSource::stepLinkedUp(Parameter* parameter, int32_t steps)
{
    stepLinked(parameter, steps, true);
}

void ParameterSource::stepLinkedDown(Parameter* parameter, int32_t steps)
{
    stepLinked(parameter, steps, false);
}

void ParameterSource::stepLinkedUpQueued(Parameter* parameter, int32_t steps, ReachedParameters& reached)
{
    stepLinkedQueued(parameter, steps, true, reached);
}

void ParameterSource::stepLinkedDownQueued(Parameter* parameter, int32_t steps, ReachedParameters& reached)
{
    stepLinkedQueued(parameter, steps, false, reached);
}

// Steps the listeners of a parameter that the caller has already stepped. For A linked to B and B
// to C, with 2 steps up, B is set through setParameterDoubleNotify and C, one level deeper,
// through plain setParameterDouble; then B and C are told. A isn't in reached, so its owner gets
// no call from notifyReached.
void ParameterSource::stepLinked(Parameter* parameter, int32_t steps, bool up)
{
    if (!parameter)
        return;
    ReachedParameters reached;
    stepListeners(parameter, steps, up, true, reached);
    // Every listener reached is told and sent; the stepped parameter was not pushed.
    notifyReached(reached, parameter, true, true);
}

// The level below stepLinked: pushes the listener just handled, then steps its own listeners with
// stepSetters off, so the step-aware setters are used for direct listeners of the first parameter
// only.
void ParameterSource::stepLinkedQueued(Parameter* parameter, int32_t steps, bool up,
                                       ReachedParameters& reached)
{
    if (!parameter)
        return;
    reached.push_back(parameter);
    stepListeners(parameter, steps, up, false, reached);
}

void ParameterSource::stepListeners(Parameter* parameter, int32_t steps, bool up, bool stepSetters,
                                    ReachedParameters& reached)
{
    auto range = readListeners().links.equal_range(parameter->getId());
    for (auto it = range.first; it != range.second; ++it)
    {
        Parameter* listener = it->second;
        ParameterSource* owner = listener ? listener->getSource() : nullptr;
        if (!owner)
            continue;
        // An exported parameter stands for the producer, which has already moved, so it takes over
        // the value; stepping it as well would move it twice. The producer's owner is told at
        // once, before the rest of the links are walked.
        if (exportsParameter(listener, parameter))
        {
            owner->setParameterFrom(listener, parameter);
            if (ParameterSource* producerOwner = parameter->getSource())
                producerOwner->parameterUpdate(parameter->getId(), parameter);
        }
        else if (up ? listener->stepUp(steps) : listener->stepDown(steps))
        {
            // Reads the listener's value back after its step and hands it to the owner's setter,
            // so the owner takes part in the change. When the step reports false, this is skipped.
            double value = 0.0;
            listener->getValue(value);
            if (!stepSetters)
                owner->setParameterDouble(listener, value);
            else if (up)
                owner->setParameterDoubleNotify(listener, value, steps);
            else
                owner->setParameterDoubleNotify2(listener, value, steps);
        }
        // Runs whether or not the listener moved: one that couldn't step is still pushed and told,
        // and its own listeners still get the steps.
        if (up)
            owner->stepLinkedUpQueued(listener, steps, reached);
        else
            owner->stepLinkedDownQueued(listener, steps, reached);
    }
}

// ---- listing -------------------------------------------------------------

void ParameterSource::collectExposedParameters(ParameterList& list)
{
    for (auto& entry : parameters)
        if (entry.second && entry.second->isExposed())
            list.push_back(entry.second);
}

void ParameterSource::collectVisibleParameters(ParameterList& list)
{
    for (auto& entry : parameters)
        if (entry.second && entry.second->isVisible())
            list.push_back(entry.second);
}

void ParameterSource::collectParameters(ParameterList& list)
{
    for (auto& entry : parameters)
        list.push_back(entry.second);
}

// Appends without clearing the list. The producer is found by id, so the first of a pair is null
// if a link was added under an id that has no parameter.
void ParameterSource::getParameterLinks(ParameterLinkList& list) const
{
    for (const auto& entry : readListeners().links)
        list.push_back({getParameter(entry.first), entry.second});
}

void ParameterSource::getParameterLinksOf(int32_t id, ParameterLinkList& list) const
{
    auto range = readListeners().links.equal_range(id);
    for (auto it = range.first; it != range.second; ++it)
        list.push_back({getParameter(id), it->second});
}

} // namespace zentor
