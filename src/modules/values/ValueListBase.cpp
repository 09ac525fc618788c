/*
 * Turns parameter updates into changes of the two lists. Text is parsed into local vectors first,
 * then swapped in under the lock, and listChanged tells the derived class before the lock is
 * released. A new permutation is also written back as text. A list sent over OSC takes a longer
 * way: oscCallback leaves it in oscText and posts a command, and handleCommand sets it as the text
 * of parameter 0 and fires the update.
 */
#include "modules/values/ValueListBase.h"

#include "foundation/ScopedLock.h"
#include "model/parameters/Parameter.h"
#include "modules/values/ValueListText.h"

#include <utility>

namespace zentor
{

ValueListBase::ValueListBase(const char* lockName, int32_t useShuffledId, int32_t shuffleId,
                             int32_t shuffledTextId)
    : lock(lockName), useShuffledId(useShuffledId), shuffleId(shuffleId), shuffledTextId(shuffledTextId)
{
    setCapabilityFlags(getCapabilityFlags() & ~TrunelFlags::RandomizeMutate);
    values.reserve(32);
    addText(0, "Values").control(GuiType::Textarea);
    addToggle(useShuffledId, "Use shuffled version");
    // A press, not a state, so it is not saved; the permutation it makes is kept by the text
    // parameter below.
    Parameter& shuffle = addToggle(shuffleId, "Shuffle").control(GuiType::Button).parameter();
    shuffle.setStrictBool(true);
    shuffle.setSaved(false);
    addText(shuffledTextId, "Shuffled version").control(GuiType::Textarea).parameter().setExposed(false);
}

std::vector<float> ValueListBase::getValues()
{
    ScopedLock hold(lock);
    return values;
}

std::vector<float> ValueListBase::getShuffledValues()
{
    ScopedLock hold(lock);
    return shuffled;
}

void ValueListBase::generateShuffle()
{
    // Starts from the typed list and not from the last permutation, so both lists have the same
    // length afterwards. The caller must hold the lock.
    shuffled = values;
    shuffleValueList(shuffled);
    Parameter* text = getParameter(shuffledTextId);
    setParameterText(text, writeValueList(shuffled));
    // parameterUpdate has no branch for this id, so this update does not cause another shuffle.
    fireParameterUpdate(text, true);
}

void ValueListBase::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated)
        readStoredLists();
    else if (id == 0)
        readValuesParameter();
    else if (id == useShuffledId)
        useShuffledChanged();
    else if (id == shuffleId)
        shufflePressed();
}

void ValueListBase::readValuesParameter()
{
    std::vector<float> read;
    read.reserve(32);
    std::string text;
    getParameter(0)->getValue(text);
    readValueList(text, read);
    // Declared after read, so the lock is released before the old entries, swapped into read, are
    // freed.
    ScopedLock hold(lock);
    values.swap(read);
    if (usingShuffled())
        generateShuffle();
    listChanged();
}

void ValueListBase::readStoredLists()
{
    std::vector<float> read, readShuffled;
    read.reserve(32);
    std::string text, shuffledText;
    getParameter(0)->getValue(text);
    getParameter(shuffledTextId)->getValue(shuffledText);
    readValueList(text, read);
    readValueList(shuffledText, readShuffled);
    // Both lists and the switch change under one lock, so a block cannot pair a new list with an
    // old permutation. With "1;2;3" and "3;1;2;" stored and the switch on, position 0 reads 3.
    ScopedLock hold(lock);
    values.swap(read);
    shuffled.swap(readShuffled);
    useShuffled.store(getParameterSwitch(useShuffledId), std::memory_order_relaxed);
    listChanged();
}

void ValueListBase::useShuffledChanged()
{
    const bool on = getParameterSwitch(useShuffledId);
    ScopedLock hold(lock);
    if (on)
    {
        // A permutation that is already there is kept, so a repeated "on" does not reorder the
        // list.
        if (shuffled.empty())
            generateShuffle();
        useShuffled.store(true, std::memory_order_relaxed);
        listChanged();
        return;
    }
    // Emptying the list here is what makes the next "on" draw a new permutation.
    shuffled.clear();
    useShuffled.store(false, std::memory_order_relaxed);
    listChanged();
    Parameter* text = getParameter(shuffledTextId);
    setParameterText(text, "");
    fireParameterUpdate(text, true);
}

void ValueListBase::shufflePressed()
{
    if (!usingShuffled())
        return;
    ScopedLock hold(lock);
    generateShuffle();
    // The length of the typed list is unchanged, so a position inside it stays valid, though the
    // entry there may differ.
    listChanged();
}

void ValueListBase::getOSCMethods(std::vector<std::string>& methods)
{
    Trunel::getOSCMethods(methods);
    methods.push_back(kSetMethod);
}

bool ValueListBase::getOSCMethodDescription(const std::string& method, std::string& help)
{
    if (Trunel::getOSCMethodDescription(method, help))
        return true;
    if (method != kSetMethod)
        return false;
    help = "Set the value list :\n[string]";
    return true;
}

void ValueListBase::oscCallback(const std::string& address, const OSCArgumentList& arguments)
{
    const std::string method = oscMethodName(address);
    if (address.empty() || method != kSetMethod)
    {
        Trunel::oscCallback(address, arguments);
        return;
    }
    // The text is read on the GUI thread: set there.
    const bool text = !arguments.empty() && arguments[0].kind == OSCArgument::String;
    // The text travels in oscText and the command's own argument stays empty; the command is
    // posted only when hand returns true.
    if (oscText.hand(text ? arguments[0].text : std::string()))
        postCommand(kSetValuesCommand, "");
}

bool ValueListBase::handleCommand(const std::string& command, const std::string& argument)
{
    if (command != kSetValuesCommand)
        return Trunel::handleCommand(command, argument);
    std::string text;
    // With no text to take there is nothing to set, but the command still counts as handled.
    if (!oscText.take(text))
        return true;
    Parameter* list = getParameter(0);
    setParameterText(list, text);
    fireParameterUpdate(list, true);
    return true;
}

} // namespace zentor
