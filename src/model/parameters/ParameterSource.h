#pragma once
// The owner of parameters and of the links that leave them.
//
// Every module is a ParameterSource (its primary base). The source owns its
// parameters, keeps the listeners of each of them (parameter links, filled
// by the ParameterPool and by exported parameters) and carries a change
// onward: a caller sets a parameter through a setter, then fires its update;
// the update moves every linked parameter to the producer's normalized
// position, depth first, then tells the owner of every parameter reached
// (parameterUpdate) and the OSC sink, in the order they were reached.
//
// No lock is taken. Updates run synchronously on the caller's thread: the
// GUI thread for controls and documents, the audio thread for modules that
// set their own parameters while processing, the OSC server for incoming
// values. An update walk allocates nothing unless it reaches more than
// ReachedParameters::inlineCapacity parameters.

#include "foundation/NamedObject.h"
#include "model/parameters/ParameterTable.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zentor
{

class Parameter;
class ParameterDeclaration;
class Trunel;

// One parameter link: the listener follows the producer.
struct ParameterLinkPair
{
    Parameter* producer = nullptr;
    Parameter* listener = nullptr;

    bool operator==(const ParameterLinkPair& other) const
    {
        return producer == other.producer && listener == other.listener;
    }
};

using ParameterList = std::vector<Parameter*>;
using ParameterLinkList = std::vector<ParameterLinkPair>;

// The parameters one update walk reached, in order, the origin first. Holds
// inlineCapacity entries in place; more go to the heap.
class ReachedParameters
{
public:
    static constexpr size_t inlineCapacity = 64;

    ReachedParameters() = default;
    ReachedParameters(const ReachedParameters&) = delete;
    ReachedParameters& operator=(const ReachedParameters&) = delete;

    void push_back(Parameter* parameter);
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    Parameter* operator[](size_t index) const
    {
        return index < inlineCapacity ? inlineItems[index] : overflow[index - inlineCapacity];
    }

private:
    Parameter* inlineItems[inlineCapacity];
    size_t count = 0;
    std::vector<Parameter*> overflow;
};

class ParameterSource : public virtual NamedObject
{
public:
    using ParameterMap = ParameterTable;
    using ParameterMultimap = std::multimap<int32_t, Parameter*>;

    ParameterSource() = default;
    // Drops what the parameter pool holds of this source, then deletes the
    // parameters. Other sources' entries for these parameters must be gone.
    ~ParameterSource() override;
    ParameterSource(const ParameterSource&) = delete;
    ParameterSource& operator=(const ParameterSource&) = delete;

    // The owner's unique id text (a module's "UID_" id).
    virtual const std::string& getUID() const = 0;
    // Told that one of its parameters changed.
    virtual void parameterUpdate(int32_t id, Parameter* parameter) = 0;
    // This source as a module; null for a source that is no module. The
    // module class overrides it.
    virtual Trunel* asTrunel() { return nullptr; }

    // The value's display text with its unit; decibels for a Gain curve.
    virtual void getDisplayValue(Parameter* parameter, std::string& out);

    // Setters change the parameter only; fire an update afterwards. Each
    // returns false for a null parameter, true otherwise.
    virtual bool setParameterFrom(Parameter* parameter, Parameter* source);
    virtual bool setParameterBool(Parameter* parameter, bool value);
    virtual bool setParameterText(Parameter* parameter, const std::string& value);
    virtual bool setParameterDouble(Parameter* parameter, double value);
    virtual bool setParameterInt(Parameter* parameter, int32_t value);
    virtual bool setParameterFloat(Parameter* parameter, float value);
    // Sets the parameter with that id from a text; false when there is none.
    virtual bool setParameter(int32_t id, const std::string& text);
    // The parameter's setValueStepUp / setValueStepDown.
    virtual bool setParameterDoubleNotify(Parameter* parameter, double value, int32_t steps);
    virtual bool setParameterDoubleNotify2(Parameter* parameter, double value, int32_t steps);
    // Enables or disables the parameter and every parameter mirroring it.
    virtual void setParameterState(Parameter* parameter, bool enabled);
    // Tells the parameters registered for choice resets of this one.
    virtual void resetChoices(Parameter* parameter);

    virtual Parameter* getParameter(int32_t id) const;
    // The parameter with that id; when there is none, first a placeholder:
    // a Text parameter "Parameter <id>" holding defaultText, with no control,
    // exposed and visible. Keeps the values of ids a module lacks.
    Parameter* getParameterOrPlaceholder(int32_t id, const std::string& defaultText = "0.0");
    // What the parameter with that id holds, as a number, a switch, a whole
    // number (truncated) or its text; fallback when there is none (or, for a
    // text that is no number, for the number forms). Only the text form
    // allocates.
    double getParameterNumber(int32_t id, double fallback = 0.0) const;
    bool getParameterSwitch(int32_t id, bool fallback = false) const;
    int32_t getParameterInteger(int32_t id, int32_t fallback = 0) const;
    std::string getParameterText(int32_t id, const std::string& fallback = std::string()) const;

    // Stores every parameter's value into its mirror (Parameter::setMirror);
    // the module base does it when its channels are made. Allocates nothing.
    void publishMirrors() const;

    // Listener entries; listeners may belong to any source and are not owned.
    virtual void addParameterLink(int32_t producerId, Parameter* listener);
    // Removes every entry of that producer whose listener has the same id and
    // owner as the given one.
    virtual void removeParameterLink(int32_t producerId, Parameter* listener);
    virtual void addStateListener(int32_t id, Parameter* parameter);
    virtual void removeStateListener(int32_t id, Parameter* parameter);
    virtual void addChoiceListener(int32_t id, Parameter* parameter);
    virtual void removeChoiceListener(int32_t id, Parameter* parameter);

    // Announces a change of one of this source's parameters after setting
    // it. With notifyOrigin false the owner's own parameterUpdate is skipped
    // (the parameter still goes to OSC).
    virtual void fireParameterUpdate(Parameter* parameter, bool notifyOrigin);
    // For a change that came in by OSC: everything but sending it back.
    virtual void fireParameterUpdateNoEcho(Parameter* parameter);
    // After stepping the parameter, steps every linked parameter by the same
    // number of its own increments.
    virtual void stepLinkedUp(Parameter* parameter, int32_t steps);
    virtual void stepLinkedDown(Parameter* parameter, int32_t steps);
    // One step of the walks above: appends the parameter and moves its
    // listeners. A parameter reached along two paths is reached twice.
    virtual void fireParameterUpdateQueued(Parameter* parameter, ReachedParameters& reached);
    virtual void stepLinkedUpQueued(Parameter* parameter, int32_t steps, ReachedParameters& reached);
    virtual void stepLinkedDownQueued(Parameter* parameter, int32_t steps, ReachedParameters& reached);

    // Append by ascending id.
    virtual void collectExposedParameters(ParameterList& list);
    virtual void collectVisibleParameters(ParameterList& list);
    virtual void collectParameters(ParameterList& list);
    // {producer, listener} of every entry, or of one producer's entries.
    virtual void getParameterLinks(ParameterLinkList& list) const;
    virtual void getParameterLinksOf(int32_t id, ParameterLinkList& list) const;

protected:
    // The owner inserts its parameters under their ids; owned from then on.
    ParameterMap parameters;

    // Takes the parameter under its id; one held under that id before is
    // deleted. Only while nothing links to that id (a constructor).
    Parameter& adoptParameter(std::unique_ptr<Parameter> parameter);
    friend class ParameterDeclaration;

private:
    void fireUpdate(Parameter* parameter, bool notifyOrigin, bool sendOrigin);
    void moveListeners(Parameter* producer, ReachedParameters& reached);
    void notifyReached(const ReachedParameters& reached, Parameter* origin, bool notifyOrigin,
                       bool sendOrigin);
    void stepLinked(Parameter* parameter, int32_t steps, bool up);
    void stepLinkedQueued(Parameter* parameter, int32_t steps, bool up, ReachedParameters& reached);
    // Moves the listeners of a stepped parameter and walks on from each. An
    // exported parameter copies it (its owner is told); any other listener
    // steps by the same count and takes its value through the step setters
    // (stepSetters) or setParameterDouble.
    void stepListeners(Parameter* parameter, int32_t steps, bool up, bool stepSetters,
                       ReachedParameters& reached);

    // The links and the state and choice listeners. Most sources have none:
    // the maps are made with the first, and a source without them reads
    // noListeners.
    struct Listeners
    {
        ParameterMultimap links;
        ParameterMultimap stateListeners;
        ParameterMultimap choiceListeners;
    };
    static const Listeners noListeners;
    const Listeners& readListeners() const { return listeners ? *listeners : noListeners; }
    Listeners& ownListeners();

    std::unique_ptr<Listeners> listeners;
};

} // namespace zentor
